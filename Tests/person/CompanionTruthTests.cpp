// The companion says what is so while real applications come and go: two small players (pw-play stating
// an application id that a desktop entry in the private data folder names) and a recorder-only one are
// started by the test. Both players are routed; one quits, Start is refused, and it starts again: its
// card finds it with no Refresh and the route records. The title counts the two stereo cards as two
// sources, the Export WAV menu opens inside the window, and the virtual bus panel offers the recorder as
// the receiver and names the bus's sources as the cards do.
#include "Companion.h"

#include <QProcess>

#include <fstream>

#include "support/Tools.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

constexpr const char* toneA = "org.quillmar.ToneA";
constexpr const char* toneB = "org.quillmar.ToneB";
constexpr const char* recorderId = "org.quillmar.TestRecorder";

using Phase = routing::LoopSession3::Phase;

class CompanionTruth : public InEachLook<CompanionHands> {
protected:
    std::filesystem::path folder;
    std::map<std::string, std::unique_ptr<QProcess>> running;

    void SetUp() override {
        InEachLook<CompanionHands>::SetUp();
        folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "companion-truth";
        std::filesystem::create_directories(folder);
        const auto apps = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "applications";
        std::filesystem::create_directories(apps);
        for (const auto& [id, name, exec] : {std::tuple{toneA, "Tone A", "pw-play %f"}, std::tuple{toneB, "Tone B", "pw-play %f"},
                                             std::tuple{recorderId, "Test Recorder", "pw-record %f"}})
            std::ofstream(apps / (std::string(id) + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec << "\n";
        const auto made = quillmar::testing::runTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "32", "-e",
                                                      "floating-point", (folder / "tone.wav").string(), "synth", "120",
                                                      "sine", "440", "vol", "0.3"});
        ASSERT_EQ(made.status, 0) << made.output();
    }
    void TearDown() override {
        for (auto& [id, process] : running) stop(*process);
        running.clear();
        CompanionHands::TearDown();
    }
    static void stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished();
    }
    // The application `id` as a new process: a player, or (`record`) a recorder.
    void launch(const char* id, bool record = false) {
        auto process = std::make_unique<QProcess>();
        const QString props = QStringLiteral("{ application.id = \"%1\" }").arg(QString::fromUtf8(id));
        if (record)
            process->start(QStringLiteral("pw-record"),
                           {QStringLiteral("-P"), props, QString::fromStdString((folder / "recorded.wav").string())});
        else
            process->start(QStringLiteral("pw-play"),
                           {QStringLiteral("-P"), props, QString::fromStdString((folder / "tone.wav").string())});
        ASSERT_TRUE(process->waitForStarted());
        running[id] = std::move(process);
    }
    void quit(const char* id) {
        auto found = running.find(id);
        ASSERT_NE(found, running.end());
        stop(*found->second);
        running.erase(found);
    }
    bool listed(const char* id) const {
        const auto& apps = app->session().apps();
        return std::any_of(apps.begin(), apps.end(), [&](const auto& a) { return a.id == id; });
    }
    // The titles of the source cards shown, in their order.
    QStringList cardTitles() const {
        std::vector<QQuickItem*> cards;
        shownAll(QStringLiteral("canvas.source."), cards);
        QStringList out;
        for (QQuickItem* card : cards)
            if (QQuickItem* title = within(card, QStringLiteral("canvas.sourceTitle"))) out << title->property("text").toString();
        return out;
    }
    QString summary() const {
        QQuickItem* title = shown(QStringLiteral("audio.workspaceTitle"));
        auto* face = title ? title->property("contentItem").value<QQuickItem*>() : nullptr;
        return face ? face->property("detail").toString() : QString();
    }
    // Adds application `id` from the source picker, opened by `button`.
    void addApp(const QString& button, const char* id) {
        press(waitShown(button));
        ASSERT_TRUE(waitShown(QStringLiteral("audioSources")));
        QQuickItem* row = waitShown(QStringLiteral("app.") + QString::fromUtf8(id));
        ASSERT_TRUE(row) << id << " is not in the source picker";
        press(row);
        ASSERT_TRUE(waitFor([&] { return !shown(QStringLiteral("audioSources")); }));
    }
    // The shown menu entries under `item` whose text holds `part`, in tree order.
    std::vector<QQuickItem*> shownWith(const QString& part, QQuickItem* item) const {
        std::vector<QQuickItem*> out;
        if (!item->isVisible()) return out;
        if (item->inherits("QQuickMenuItem") && item->property("text").toString().contains(part)) out.push_back(item);
        for (QQuickItem* child : item->childItems())
            for (QQuickItem* found : shownWith(part, child)) out.push_back(found);
        return out;
    }
    bool insideWindow(QQuickItem* item) const {
        const QPointF topLeft = item->mapToScene(QPointF(0, 0));
        const QRectF rect(topLeft, QSizeF(item->width(), item->height()));
        return rect.left() >= 0 && rect.top() >= 0 && rect.right() <= companion->width() + 0.5 &&
               rect.bottom() <= companion->height() + 0.5;
    }
};

}  // namespace

TEST_P(CompanionTruth, ARestartedAppIsFoundAgainAndEveryLineNamesItAsItsCard) {
    ASSERT_NO_FATAL_FAILURE(launch(toneA));
    ASSERT_NO_FATAL_FAILURE(launch(toneB));
    ASSERT_NO_FATAL_FAILURE(launch(recorderId, true));
    ASSERT_NO_FATAL_FAILURE(open());
    routing::LoopSession3& s = app->session();
    ASSERT_TRUE(waitShown(QStringLiteral("audio.welcome")));
    ASSERT_NO_FATAL_FAILURE(addApp(QStringLiteral("audio.addSource"), toneA));
    ASSERT_NO_FATAL_FAILURE(addApp(QStringLiteral("audio.primary"), toneB));
    ASSERT_TRUE(waitFor([&] { return s.edits().patch.graph.cables.size() == 4; }));

    // Two stereo cards: named without a side, and counted as two sources.
    EXPECT_TRUE(waitFor([&] { return cardTitles() == QStringList{"Tone A", "Tone B"}; })) << cardTitles().join(", ").toStdString();
    EXPECT_EQ(summary(), t("2 个音源 · 1 条总线", "2 sources · 1 bus"));
    shot("truth-two-cards");

    // A connection of both sides is named once: in the card's menu, and in the row of the cable chosen there.
    const QString named = QStringLiteral("Tone A → ") + t("主混音", "Main mix");
    std::vector<QQuickItem*> cards;
    shownAll(QStringLiteral("canvas.source."), cards);
    ASSERT_FALSE(cards.empty());
    press(within(cards.front(), QStringLiteral("canvas.sourceMenu")));
    QQuickItem* remove = waitShown(QStringLiteral("canvas.removeSource"));
    ASSERT_TRUE(remove) << "the card's menu did not open";
    std::vector<QQuickItem*> entries = shownWith(QStringLiteral(" → "), remove->parentItem());
    QStringList lines;
    for (QQuickItem* entry : entries) lines << entry->property("text").toString();
    EXPECT_EQ(lines, QStringList{named}) << lines.join(" | ").toStdString();
    shot("truth-card-menu");
    ASSERT_FALSE(entries.empty());
    press(entries.front());
    QQuickItem* cableLabel = waitShown(QStringLiteral("audio.cableLabel"));
    ASSERT_TRUE(cableLabel) << "no row for the cable chosen from the menu";
    EXPECT_EQ(cableLabel->property("text").toString(), named);
    shot("truth-cable-row");
    s.deselect();
    ASSERT_TRUE(waitFor([&] { return !shown(QStringLiteral("audio.cableLabel")); }));

    // Tone A quits; Start is refused while it is gone.
    ASSERT_NO_FATAL_FAILURE(quit(toneA));
    QQuickItem* transport = waitShown(QStringLiteral("audio.transport"));
    ASSERT_TRUE(transport);
    ASSERT_TRUE(waitFor([&] { return !listed(toneA) || transport->isEnabled(); }));
    press(transport);
    ASSERT_TRUE(waitFor([&] { return !listed(toneA); })) << "the application that quit is still listed";
    EXPECT_TRUE(waitFor([&] { return cardTitles().value(0) == QString::fromUtf8(toneA); })) << cardTitles().join(", ").toStdString();
    EXPECT_EQ(s.phase(), Phase::idle);
    shot("truth-app-gone");

    // It starts again as a new process with new nodes: its card finds it, with no Refresh.
    ASSERT_NO_FATAL_FAILURE(launch(toneA));
    EXPECT_TRUE(waitFor([&] { return cardTitles().value(0) == QStringLiteral("Tone A"); }))
        << "the card still reads " << cardTitles().value(0).toStdString();
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("audio.message")) || s.message().empty() ||
                                     s.message().find(toneA) == std::string::npos; }));
    shot("truth-app-back");

    // The route records from the new process.
    ASSERT_TRUE(waitFor([&] { return transport->isEnabled(); }));
    press(transport);
    ASSERT_TRUE(waitFor([&] { return s.phase() == Phase::running; })) << s.message();
    settle(800);
    press(waitShown(QStringLiteral("audio.transport")));
    ASSERT_TRUE(waitFor([&] { return !s.takes().empty() && s.phase() == Phase::idle; })) << s.message();

    // The Export WAV menu opens inside the window, at its default size and at its smallest.
    for (const QSize size : {companion->size(), companion->minimumSize()}) {
        companion->resize(size);
        ASSERT_TRUE(waitFor([&] { return companion->size() == size; }));
        settle(300);
        press(waitShown(QStringLiteral("audio.exportMenu")));
        QQuickItem* entry = nullptr;
        ASSERT_TRUE(waitFor([&] { return (entry = shown(QStringLiteral("audio.export.Mix"))) != nullptr && entry->opacity() == 1.0; }));
        settle(300);
        shot(size == companion->minimumSize() ? "truth-export-small" : "truth-export");
        const QPointF at = entry->mapToScene(QPointF(0, 0));
        EXPECT_TRUE(insideWindow(entry)) << "the export entry lies at " << at.x() << "," << at.y() << " " << entry->width()
                                         << "×" << entry->height() << " in a window of " << companion->width() << "×"
                                         << companion->height();
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(waitFor([&] { return !shown(QStringLiteral("audio.export.Mix")); }));
    }
    s.discard();
    ASSERT_TRUE(waitFor([&] { return s.takes().empty(); }));

    // The virtual bus panel: the recorder can receive, and the bus's sources are named as the cards are.
    press(waitShown(QStringLiteral("audio.virtualBus")));
    QQuickItem* panel = waitShown(QStringLiteral("virtualSendPanel"), 3000);
    if (!panel) {
        // The window's first click after a menu only gives it the keys back.
        press(waitShown(QStringLiteral("audio.virtualBus")));
        panel = waitShown(QStringLiteral("virtualSendPanel"));
    }
    ASSERT_TRUE(panel);
    if (!s.busInstalled()) GTEST_SKIP() << "no virtual bus on this server";
    QQuickItem* receivers = waitShown(QStringLiteral("appPicker"));
    ASSERT_TRUE(receivers);
    QStringList offered;
    for (const QVariant& entry : receivers->property("model").toList()) offered << entry.toMap().value("name").toString();
    EXPECT_TRUE(offered.contains(QStringLiteral("Test Recorder"))) << offered.join(", ").toStdString();
    QQuickItem* buses = waitShown(QStringLiteral("busPicker"));
    ASSERT_TRUE(buses);
    press(buses);
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    QQuickItem* feed = nullptr;
    ASSERT_TRUE(waitFor([&] { return (feed = shown(QStringLiteral("feedLine"))) != nullptr; })) << "no feed line";
    const QString line = feed->property("text").toString();
    EXPECT_TRUE(line.contains(QStringLiteral("Tone A")) && line.contains(QStringLiteral("Tone B"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("org.quillmar"))) << line.toStdString();
    shot("truth-virtual-bus");
    key(QStringLiteral("Escape"));
}

INSTANTIATE_TEST_SUITE_P(Looks, CompanionTruth, ::testing::ValuesIn(quillmar::testing::looks), lookName);
