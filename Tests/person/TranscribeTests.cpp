// A sung line in a person's hands: picked in the desk's Transcribe mode, analysed, and written over the
// piano track of the stage song, where the pitches are the ones sung.
#include "Person.h"

#include <algorithm>
#include <cmath>

#include "core/Song.h"
#include "frame/Language.h"
#include "platform/defaults/Defaults.h"
#include "stage/Studio.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

// C4 D4 E4 F4 G4, half a second each: a softened sawtooth with a tremolo, like a voice on a microphone.
constexpr int sung[] = {60, 62, 64, 65, 67};

bool sing(const std::filesystem::path& wav) {
    QStringList join{QStringLiteral("-q")};
    for (const int pitch : sung) {
        const auto piece = wav.parent_path() / ("sung" + std::to_string(pitch) + ".wav");
        const double hz = 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
        if (run(QStringLiteral("sox"),
                {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                 QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), QString::fromStdString(piece.string()),
                 QStringLiteral("synth"), QStringLiteral("0.5"), QStringLiteral("sawtooth"), QString::number(hz),
                 QStringLiteral("lowpass"), QStringLiteral("1800"), QStringLiteral("tremolo"), QStringLiteral("5.5"),
                 QStringLiteral("20"), QStringLiteral("fade"), QStringLiteral("0.02"), QStringLiteral("0.5"),
                 QStringLiteral("0.04"), QStringLiteral("vol"), QStringLiteral("0.6")}) != 0)
            return false;
        join << QString::fromStdString(piece.string());
    }
    join << QString::fromStdString(wav.string());
    return run(QStringLiteral("sox"), join) == 0;
}

}  // namespace

class TranscribeByHand : public Person {};

TEST_F(TranscribeByHand, PickASungLineAnalyseAndReplaceThePiano) {
    const auto home = std::filesystem::path(std::getenv("HOME"));
    const auto wav = home / "sung.wav";
    ASSERT_TRUE(sing(wav)) << "sox made no sung line";

    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    auto* stage = dynamic_cast<stage::Studio*>(app().studio());
    ASSERT_TRUE(stage);

    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
    settle(1000);
    if (!find(QStringLiteral("stage.mode.2"))) click(QStringLiteral("stage.layout"));
    QQuickItem* mode = waitForItem(QStringLiteral("stage.mode.2"));
    ASSERT_TRUE(mode) << "no Transcribe on the desk with the tracks shown";
    click(mode);
    QQuickItem* pick = waitForItem(QStringLiteral("transcribe.file"));
    ASSERT_TRUE(pick) << "the Transcribe mode shows no Audio file";
    shot("transcribe");

    // The open panel lists the home folder; the sung line is clicked and opened.
    click(pick);
    QQuickItem* listed = showing(QStringLiteral("sung.wav"));
    shot("open-panel");
    ASSERT_TRUE(listed) << "the open panel does not list sung.wav";
    click(listed);
    QQuickItem* open = labelled(QStringLiteral("Open"));
    ASSERT_TRUE(open);
    click(open);

    QQuickItem* analyze = waitForItem(QStringLiteral("transcribe.analyze"));
    ASSERT_TRUE(analyze);
    ASSERT_TRUE(waitFor([&] { return analyze->isEnabled(); })) << "the opened line leaves Analyze off";
    click(analyze);
    ASSERT_TRUE(waitFor([&] { return !stage->analysis().empty() && !stage->busy(); }))
        << "the analysis finds no notes";
    shot("analysed");
    QQuickItem* replace = waitForItem(QStringLiteral("transcribe.replace"));
    ASSERT_TRUE(replace);
    // At the window's own size the result and its buttons come into sight by themselves: no wheel, no
    // other layout.
    QQuickItem* panel = find(QStringLiteral("Transcribe"));
    ASSERT_TRUE(panel);
    const auto inSight = [&](QQuickItem* item) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QRectF p = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        return item->isVisible() && r.top() >= 0 && r.bottom() <= window()->height() && r.top() >= p.top() &&
               r.bottom() <= p.bottom();
    };
    EXPECT_EQ(window()->width(), 1380);
    EXPECT_EQ(window()->height(), 900);
    for (const char* name : {"transcribe.result", "transcribe.preview", "transcribe.merge", "transcribe.replace"}) {
        QQuickItem* item = find(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        EXPECT_TRUE(waitFor([&] { return inSight(item); })) << name << " is out of sight";
    }
    shot("results");
    // The transcription view scrolls itself: the desk's page stays at its top, its top bar whole in sight.
    QQuickItem* title = find(QStringLiteral("stage.title"));
    ASSERT_TRUE(title);
    QQuickItem* page = title->parentItem();
    while (page && !page->inherits("QQuickFlickable")) page = page->parentItem();
    ASSERT_TRUE(page);
    const QRectF shown = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
    EXPECT_TRUE(shown.contains(title->mapRectToScene(QRectF(0, 0, title->width(), title->height()))))
        << "Analyze scrolls the desk's top bar away";
    EXPECT_EQ(page->property("contentY").toDouble(), 0.0) << "Analyze scrolls the desk's page";
    const std::vector<Note> found = stage->analysis();
    for (const Note& n : found) EXPECT_EQ(n.t, 0) << "a found note is not for the piano track";
    // Where the line goes: the song's own notes there are replaced.
    std::int64_t from = INT64_MAX, to = 0;
    for (const Note& n : found) {
        from = std::min(from, n.s);
        to = std::max(to, n.s + n.d);
    }
    click(replace);
    // Written, the desk goes to Edit.
    ASSERT_TRUE(waitFor([&] { return stage->mode() == 1; })) << "Replace writes nothing";
    shot("written");

    std::vector<Note> piano;
    for (const Note& n : stage->song().events)
        if (n.t == 0 && n.s >= from && n.s < to) piano.push_back(n);
    std::sort(piano.begin(), piano.end(), [](const Note& a, const Note& b) { return a.s < b.s; });
    std::vector<std::int64_t> pitches;
    for (const Note& n : piano)
        if (pitches.empty() || pitches.back() != n.n) pitches.push_back(n.n);
    const std::vector<std::int64_t> expected(std::begin(sung), std::end(sung));
    EXPECT_EQ(pitches, expected) << "the piano track holds other pitches than the ones sung";
}
