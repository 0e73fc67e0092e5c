// A string board, keyboard or drum kit in a real window over the real stage and live engine, to be played
// by hand (or with xdotool): strings_play harp|guzheng|guqin|keys|kit. Every change of the held notes is
// printed with the live mixer's sounds, so a session shows what reached the engine.
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/defaults/Defaults.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "stage/SongEdits.h"
#include "stage/Studio.h"
#include "frame/StudioTypes.h"
#include "strings/StringBoardView3.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_StringsPlugin)

using namespace quillmar;

int main(int argc, char** argv) {
    auto defaults = std::make_shared<platform::MemoryDefaults>();
    platform::installDefaults(defaults);
    QGuiApplication app(argc, argv);
    frame::registerStudioTypes();
    strings::registerStringViews();
    const std::string kind = argc > 1 ? argv[1] : "harp";

    platform::TemporaryFolder folder{"strings-play"};
    stage::Studio studio(false, folder.path() / "stage", *defaults);
    studio.setProducing(false);
    const std::int64_t track = kind == "harp" ? 6 : kind == "guqin" ? strings::guqinIndex3 : kind == "kit" ? 3 : kind == "keys" ? 0 : 7;
    // Tracks beyond the five standing ones join the song before they can sound.
    if (track != 0 && track != 3) {
        Song song = studio.song();
        stage::toggle(song, track);
        studio.setSong(song);
    }
    studio.select(track, 0);

    QVariantList pitches;
    for (std::int64_t p = 0; p < 128; ++p) {
        const auto pc = p % 12;
        if (track == 6 && p >= 24 && p <= 103 && pc != 1 && pc != 3 && pc != 6 && pc != 8 && pc != 10) pitches << qlonglong(p);
        if (track == 7 && p >= 38 && p <= 86 && (pc == 2 || pc == 4 || pc == 6 || pc == 9 || pc == 11)) pitches << qlonglong(p);
        if (track == 0 && p >= 48 && p < 72) pitches << qlonglong(p);
    }

    QObject::connect(&studio, &stage::Studio::heldChanged, [&] {
        auto& mix = studio.audio().mix();
        std::size_t live = 0;
        {
            std::lock_guard guard(mix.lock);
            for (const auto& s : mix.sounds()) live += s->stop > mix.counter();
        }
        std::printf("held:");
        for (const auto& [key, note] : studio.held()) std::printf(" %lld→%s", (long long)key, pitch(note.n).c_str());
        std::printf("  | sounds %zu live %zu | voices %zu | silent clock %d\n", mix.sounds().size(), live,
                    studio.stageStrings().motion().voices().size(), int(studio.silent()));
        std::fflush(stdout);
    });

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setInitialProperties({{"stage", QVariant::fromValue<QObject*>(&studio)}, {"pitches", pitches},
                               {"kind", QString::fromStdString(kind)}});
    view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_PLAY_QML)));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1000, track == 6 ? 440 : 500);
    view.show();
    return app.exec();
}
