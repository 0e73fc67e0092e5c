// The instrument stage in a real window over the real stage and live engine, to be played by hand (or
// with xdotool): instrument_play [track] [skin]. The computer keyboard plays as the desk will make it
// play (letters by `PerformanceKeys`, Shift for sharps, Z / X octave). Every change of the held notes is
// printed with the live mixer's sounds, so a session shows what reached the engine.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>
#include <memory>
#include <mutex>

#include "frame/PerformanceKeys.h"
#include "frame/StudioTypes.h"
#include "instruments/InstrumentViews3.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "stage/SongEdits.h"
#include "stage/Studio.h"
#include "strings/StringBoardView3.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_StringsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_InstrumentsPlugin)

using namespace quillmar;

namespace {

// Letters to key presses on the stage, under contact keys 1000 + index.
class ComputerKeys : public QObject {
public:
    // Holds plain references, so the studio and the view must outlive this filter.
    ComputerKeys(stage::Studio& studio, QQuickView& view) : studio_(studio), view_(view) {}
    std::int64_t octave = 4;

protected:
    // Returning true swallows the event and false lets it through to the view. Keys that play or
    // shift the octave are swallowed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A key held down repeats its press, and passing that on would strike the note again and
        // again.
        if (key->isAutoRepeat()) return true;
        const QString text = key->text().toLower();
        const bool down = event->type() == QEvent::KeyPress;
        if (down && (text == "z" || text == "x")) {
            // Held to 1 … 7, so X at 7 and Z at 1 change nothing.
            octave = std::clamp<std::int64_t>(octave + (text == "x" ? 1 : -1), 1, 7);
            view_.rootObject()->setProperty("computerOctave", int(octave));
            return true;
        }
        const auto index = frame::PerformanceKeys::letters.find(text.toStdString());
        // The length test is needed because searching for an empty text finds position 0, so a
        // bare Shift would otherwise play the first letter.
        if (text.size() != 1 || index == std::string_view::npos) return QObject::eventFilter(watched, event);
        // The contact depends on the letter alone. A release therefore ends the right note even if
        // the octave or Shift changed while the key was down.
        const std::int64_t contact = 1000 + std::int64_t(index);
        if (!down) {
            studio_.release(contact);
            return true;
        }
        const auto note = frame::PerformanceKeys{.track = studio_.track()}.note(std::int64_t(index),
                                                                               key->modifiers() & Qt::ShiftModifier, octave);
        if (note) studio_.hit(contact, *note, 0.6);
        return true;
    }

private:
    stage::Studio& studio_;
    QQuickView& view_;
};

}  // namespace

int main(int argc, char** argv) {
    // Settings live in memory and are installed before anything reads them, so a session leaves no
    // stored settings behind.
    auto defaults = std::make_shared<platform::MemoryDefaults>();
    platform::installDefaults(defaults);
    QGuiApplication app(argc, argv);
    frame::registerStudioTypes();
    strings::registerStringViews();
    instrument::registerInstrumentViews();
    const int track = argc > 1 ? std::atoi(argv[1]) : 0;
    const QString skin = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("classic");

    // Declared before the studio, so it is destroyed after it and the studio's folder exists for
    // as long as the studio does.
    platform::TemporaryFolder folder{"instrument-play"};
    stage::Studio studio(false, folder.path() / "stage", *defaults);
    studio.setProducing(false);
    // Tracks from 5 up are toggled into the song before they are selected.
    if (track >= 5) {
        Song song = studio.song();
        stage::toggle(song, track);
        studio.setSong(song);
    }
    studio.select(track, 0);
    studio.audio().start();

    QObject::connect(&studio, &stage::Studio::heldChanged, [&] {
        auto& mix = studio.audio().mix();
        std::size_t live = 0;
        {
            std::lock_guard guard(mix.lock);
            // A sound counts as live while its stop point lies beyond the mixer's counter.
            for (const auto& s : mix.sounds()) live += s->stop > mix.counter();
        }
        std::printf("held:");
        for (const auto& [key, note] : studio.held()) std::printf(" %lld→%s", (long long)key, pitch(note.n).c_str());
        std::printf("  | sounds %zu live %zu | silent %d\n", mix.sounds().size(), live, int(studio.silent()));
        std::fflush(stdout);
    });

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Initial properties must be set before setSource(), which creates the root object.
    view.setInitialProperties({{"stage", QVariant::fromValue<QObject*>(&studio)}, {"skinName", skin}});
    view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_PLAY_QML)));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1200, 460);
    // Declared after the view and the studio, so it is destroyed before both.
    ComputerKeys keys(studio, view);
    view.installEventFilter(&keys);
    view.show();
    return app.exec();
}
