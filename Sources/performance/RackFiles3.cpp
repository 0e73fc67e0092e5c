/*
 * Carries files between the desk and the stage. Imported bytes are loaded under a size cap, then
 * become either analysis input or a new performance. Failures on that path travel as exceptions to
 * one catch, which words them in the stage's language.
 */
#include "performance/RackFiles3.h"

#include <QTimer>

#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Files3.h"
#include "stage/SongJson.h"
#include "stage/Studio.h"

namespace quillmar::performance {

Bytes readImport(const std::filesystem::path& path) {
    try {
        return Files3::read(path, stage::maxSongBytes);
    } catch (const FileTooLarge&) {
        throw Failure::invalid();
    }
}

bool importInto(stage::Studio& studio, const std::filesystem::path& path) {
    try {
        Bytes bytes = readImport(path);
        if (studio.inputMode()) {
            studio.setInput(std::move(bytes), path.filename().string());
            studio.setAnalysis({});
        } else {
            // Parsing finishes before the replacement is called, so bytes that fail to parse throw
            // while the old performance is still in place.
            studio.replacePerformance(stage::read(bytes.view()));
        }
        return true;
    } catch (const std::exception& error) {
        studio.setAlert(describeFailure(error, studio.enMode()));
        return false;
    }
}

void exportedFrom(stage::Studio& studio, desk::ExportFile3::Format format, const std::optional<std::string>& error) {
    if (error) {
        studio.setAlert(*error);
        return;
    }
    // The save button says so for a moment, as it does after a save.
    const std::string notice = studio.enMode() ? "Exported" : "已导出";
    studio.setNotice(notice);
    // The studio is the timer's context object, so the callback is dropped if the studio is
    // destroyed first. Comparing the text keeps a different, newer notice from being erased.
    QTimer::singleShot(1600, &studio, [&studio, notice] {
        if (studio.notice() == notice) studio.setNotice("");
    });
    if (format != desk::ExportFile3::Format::mid || !studio.practice()) return;
    studio.updatePractice([](stage::Practice3& game) {
        if (const auto answer = game.answer())
            game.exported = stage::Practice3::ExportedEnding{*answer, game.bpm()};
        else
            game.exported.reset();
    });
}

}  // namespace quillmar::performance
