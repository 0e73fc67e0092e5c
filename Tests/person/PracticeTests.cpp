// Ear practice in a person's hands: opened from the tool directory, the phrase heard on the sink, a wrong
// key, a hint, the phrase played back on the computer keys, a rest for an ending heard and stopped with the
// space bar, the ending exported through the save panel as a MIDI file and the way back to the studio.
#include "Person.h"

#include <set>
#include <sstream>

#include "frame/Language.h"
#include "frame/PerformanceKeys.h"
#include "platform/defaults/Defaults.h"
#include "stage/Studio.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class PracticeByHand : public Person {
protected:
    stage::Studio* studio() const {
        QQuickItem* panel = find(QStringLiteral("practice.panel"));
        return panel ? qobject_cast<stage::Studio*>(panel->property("studio").value<QObject*>()) : nullptr;
    }
    QString status() const {
        QQuickItem* line = find(QStringLiteral("practice.status"));
        return line ? line->property("text").toString() : QString();
    }
    bool statusBecomes(const QString& text) {
        const bool ok = waitFor([&] { return status() == text; });
        EXPECT_TRUE(ok) << "the status reads \"" << status().toStdString() << "\", not \"" << text.toStdString() << "\"";
        return ok;
    }
    // The computer key that plays `pitch` now, as xdotool names it.
    QString keyFor(std::int64_t pitch) {
        // The computer keys reach down to B3 for a five-note question, else they start at C4.
        const auto& game = *studio()->practice();
        const auto hints = frame::PerformanceKeys{.track = 0}.pianoHints(game.length == 5 && !game.high ? 4 : 5);
        const auto found = hints.find(pitch);
        if (found == hints.end()) return {};
        std::string letters = found->second.substr(0, found->second.find('/'));
        static const std::map<std::string, std::string> names{
            {";", "semicolon"}, {"'", "apostrophe"}, {"[", "bracketleft"}, {"]", "bracketright"},
            {",", "comma"},     {".", "period"},     {"/", "slash"},       {"-", "minus"}, {"=", "equal"}};
        if (auto n = names.find(letters); n != names.end()) letters = n->second;
        return QString::fromStdString(letters).toLower();
    }
    void play(std::int64_t pitch) {
        const QString k = keyFor(pitch);
        ASSERT_FALSE(k.isEmpty()) << "no computer key plays " << pitch;
        key(k);
        settle(150);
    }
    // Files under HOME with the extension, as they are now.
    std::set<std::filesystem::path> filesEndingIn(const std::string& extension) const {
        std::set<std::filesystem::path> out;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(std::getenv("HOME"), error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file() && it->path().extension() == extension) out.insert(it->path());
        return out;
    }
};

}  // namespace

TEST_F(PracticeByHand, HearPlayHintWriteARestExportAndLeave) {
    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    const std::size_t tracks = project().parts->size();

    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(waitForItem(QStringLiteral("toolDirectory3"))) << "Ctrl+K shows no tool directory";
    QQuickItem* cell = waitForItem(QStringLiteral("tool.earPractice"));
    ASSERT_TRUE(cell) << "the directory does not list ear practice";
    ASSERT_TRUE(reveal(cell, find(QStringLiteral("tools.scroll"))));
    click(cell);
    ASSERT_TRUE(waitForItem(QStringLiteral("practice.panel"))) << "no practice panel";
    ASSERT_TRUE(studio() && studio()->practice());
    settle(800);
    shot("opened");
    EXPECT_TRUE(statusBecomes(QStringLiteral("Listen, then play at your own pace. Pitch only.")));
    EXPECT_EQ(find(QStringLiteral("practice.back"))->property("text").toString(), QStringLiteral("Studio"));

    // Listen: the phrase sounds on the sink, and the panel waits until it ends.
    {
        SinkRecorder recorder(file("phrase.wav"));
        click(QStringLiteral("practice.listen"));
        EXPECT_TRUE(waitFor([&] { return studio()->practice()->playback.has_value(); }));
        shot("listening");
        EXPECT_TRUE(waitFor([&] { return !studio()->practice()->playback; })) << "the phrase never ends";
        settle(400);
        recorder.stop();
        EXPECT_GT(peak(recorder.wav()), 0.02) << "the phrase plays nothing on the sink";
    }

    // The keyboard plays into the game once the desk has the focus.
    click(QStringLiteral("practiceLayer"), 0.04, 0.5);
    play(60);
    EXPECT_TRUE(statusBecomes(QStringLiteral("Try again or ask for a hint.")));
    click(QStringLiteral("practice.hint"));
    EXPECT_TRUE(statusBecomes(QStringLiteral("Try 6 semitones higher")));
    shot("hint");
    for (std::int64_t p : {66, 64, 62, 61}) play(p);
    EXPECT_TRUE(statusBecomes(QStringLiteral("You played it! Try another octave or write an ending.")));
    EXPECT_EQ(studio()->practice()->matched, 4);
    shot("played");

    // A rest for an ending, heard and stopped with the space bar.
    click(QStringLiteral("practice.ending"));
    QQuickItem* rest = labelled(QStringLiteral("Rest on the last beat"));
    ASSERT_TRUE(rest) << "the ending menu offers no rest";
    click(rest);
    EXPECT_TRUE(statusBecomes(QStringLiteral("A rest on the last beat. Compare both versions.")));
    click(QStringLiteral("practice.answer"));
    EXPECT_TRUE(waitFor([&] { return studio()->practice()->playback == stage::Practice3::Playback::answer; }));
    key(QStringLiteral("space"));
    EXPECT_TRUE(waitFor([&] { return !studio()->practice()->playback; })) << "space leaves the ending playing";
    shot("rest");

    // Back with an unexported ending asks first; Export MIDI offers the file.
    const auto before = filesEndingIn(".mid");
    click(QStringLiteral("practice.back"));
    ASSERT_TRUE(showing(QStringLiteral("Keep your ending before leaving?"))) << "leaving loses the ending without asking";
    shot("leave");
    QQuickItem* exportButton = waitForItem(QStringLiteral("practice.leaveExport"));
    ASSERT_TRUE(exportButton);
    click(exportButton);
    QQuickItem* save = labelled(QStringLiteral("Save"), 2 * patience);
    ASSERT_TRUE(save) << "the ending shows no save panel";
    settle(300);
    shot("save");
    click(save);
    std::filesystem::path written;
    waitFor([&] {
        for (const auto& f : filesEndingIn(".mid"))
            if (!before.count(f) && std::filesystem::file_size(f) > 0) written = f;
        return !written.empty();
    });
    ASSERT_FALSE(written.empty()) << "no MIDI file written";
    EXPECT_EQ(written.filename().string(), "Jade Steps - My ending.mid");
    EXPECT_EQ(notesOf(written), (std::vector<int>{66, 64, 62}));
    ASSERT_TRUE(waitFor([&] { return studio() && studio()->practice() && studio()->practice()->exported; }));

    // Exported: Back returns to the studio at once, its project untouched.
    click(QStringLiteral("practice.back"));
    ASSERT_TRUE(waitForItem(QStringLiteral("studio.project"))) << "Back does not return to the studio";
    shot("studio");
    EXPECT_EQ(project().parts->size(), tracks);
}
