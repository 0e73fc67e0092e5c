// The source picker in a person's hands, inside the companion window's routing workspace: a search that
// hides and brings back the system audio row, the system audio added to the bus, then the fixture's test
// input opened and two of its channels routed as a stereo pair through its channel sheet. The outcome is
// read from the session's patch and from the presets file the toolbar's save writes; in Chinese under a
// dark skin and in English under a light one.
#include "Companion.h"

#include "support/Fits.h"
#include "support/Tools.h"
#include "routing/LoopPresets3.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

// The companion's workspace with the picker open on its system audio row.
class SourcesByHand : public InEachLook<CompanionHands> {
protected:
    void openPicker() {
        open();
        ASSERT_TRUE(waitShown(QStringLiteral("audio.welcome")));
        press(shown(QStringLiteral("audio.addSource")));
        ASSERT_TRUE(waitShown(QStringLiteral("audioSources")));
        ASSERT_TRUE(waitShown(QStringLiteral("systemAudio")));
    }
};

using Kind = routing::LoopSource3::Kind;

int sourcesOf(const routing::LoopPatch3& patch, Kind kind) {
    int n = 0;
    for (const auto& s : patch.sources) n += s.kind == kind;
    return n;
}

}  // namespace

TEST_P(SourcesByHand, SearchAddSystemAudioAndPairTwoInputChannels) {
    std::error_code ignored;
    std::filesystem::remove(routing::LoopPresets3::file(), ignored);
    ASSERT_NO_FATAL_FAILURE(openPicker());
    QQuickItem* search = shown(QStringLiteral("sourcesSearch"));
    ASSERT_TRUE(search);
    press(search);
    type(QStringLiteral("zzqq"));
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("systemAudio")); })) << "a query that names nothing keeps the row";
    shot("sources-search-nothing");
    key(QStringLiteral("ctrl+a"));
    key(QStringLiteral("BackSpace"));
    ASSERT_TRUE(waitShown(QStringLiteral("systemAudio")));
    shot("sources-picker");

    press(shown(QStringLiteral("systemAudio")));
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("audioSources")); })) << "the picker closes itself";
    ASSERT_TRUE(waitFor([&] { return patch() && sourcesOf(*patch(), Kind::system) == 2; }));
    {
        const auto& p = *patch();
        ASSERT_EQ(p.graph.buses.size(), 1u);
        int fed = 0;
        for (const auto& c : p.graph.cables) fed += c.source.kind == Kind::system && c.bus == p.graph.buses[0].id;
        EXPECT_EQ(fed, 2) << "both sides of the system audio reach the bus";
    }
    shot("sources-system-added");

    // The fixture's four-channel test input: its first two channels become one stereo pair. With sources
    // on the canvas the toolbar's own button opens the picker.
    press(shown(QStringLiteral("audio.primary")));
    ASSERT_TRUE(waitShown(QStringLiteral("audioSources")));
    QQuickItem* device = waitTestInput();
    ASSERT_TRUE(device) << "the test input is listed";
    const QString deviceId = device->objectName().mid(QStringLiteral("interface.").size());
    press(device);
    ASSERT_TRUE(waitShown(QStringLiteral("audioInputs")));
    std::vector<QQuickItem*> pairs;
    shownAll(QStringLiteral("stereo."), pairs);
    ASSERT_FALSE(pairs.empty());
    QQuickItem* firstPair = pairs.front();
    const int first = firstPair->objectName().mid(QStringLiteral("stereo.").size()).toInt();
    press(firstPair);
    shot("sources-input-pair");
    press(shown(QStringLiteral("inputsApply")));
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("audioInputs")) && !shown(QStringLiteral("audioSources")); }));
    // The device's channels are listed as its own or, once it is the main input, as input channels.
    ASSERT_TRUE(waitFor([&] {
        return patch() && sourcesOf(*patch(), Kind::interface) + sourcesOf(*patch(), Kind::input) == 2;
    }));
    {
        const auto& p = *patch();
        std::map<std::int64_t, double> pans;
        for (const auto& c : p.graph.cables)
            if (c.source.kind == Kind::interface || c.source.kind == Kind::input) {
                EXPECT_EQ(c.source.kind == Kind::input ? p.graph.device : c.source.id, deviceId.toStdString());
                pans[c.source.index] = c.pan;
            }
        ASSERT_EQ(pans.size(), 2u);
        EXPECT_EQ(pans.begin()->first + 1, std::next(pans.begin())->first) << "two neighbouring channels";
        EXPECT_EQ(pans.begin()->second, -1.0);
        EXPECT_EQ(std::next(pans.begin())->second, 1.0);
        EXPECT_EQ(sourcesOf(p, Kind::system), 2) << "the earlier sources stay";
        (void)first;
    }
    ASSERT_TRUE(waitShown(QStringLiteral("LoopCanvas3")));
    shot("sources-canvas");

    // Saved as a preset, the patch carries both kinds of source.
    session()->savePreset(QStringLiteral("Stereo pair"));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(routing::LoopPresets3::file()); }));
    const std::string stored = quillmar::testing::readAll(routing::LoopPresets3::file());
    EXPECT_NE(stored.find("Stereo pair"), std::string::npos);
    EXPECT_NE(stored.find(deviceId.toStdString()), std::string::npos);
    EXPECT_NE(stored.find("system"), std::string::npos);
    std::filesystem::remove(routing::LoopPresets3::file(), ignored);
}

// The picker opens on its search: typing finds at once, and Escape closes it at the first press.
TEST_P(SourcesByHand, OpensOnItsSearchAndEscapeClosesItAtOnce) {
    ASSERT_NO_FATAL_FAILURE(openPicker());
    QQuickItem* search = shown(QStringLiteral("sourcesSearch"));
    ASSERT_TRUE(search);
    EXPECT_TRUE(waitFor([&] { return search->hasActiveFocus(); })) << "the search field has no focus";
    type(QStringLiteral("zzqq"));
    EXPECT_TRUE(waitFor([&] { return search->property("text").toString() == QStringLiteral("zzqq"); }))
        << "typing reaches no search field";
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("systemAudio")); }));
    shot("sources-typed");
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("audioSources")); })) << "one Escape leaves the picker open";
    if (shown(QStringLiteral("audioSources"))) press(shown(QStringLiteral("sourcesClose")));
    ASSERT_TRUE(waitFor([&] { return !shown(QStringLiteral("audioSources")); }));

    // Opened again, it takes the keys again.
    press(shown(QStringLiteral("audio.addSource")));
    ASSERT_TRUE(waitShown(QStringLiteral("audioSources")));
    search = shown(QStringLiteral("sourcesSearch"));
    ASSERT_TRUE(search);
    EXPECT_TRUE(waitFor([&] { return search->hasActiveFocus(); })) << "the search field has no focus the second time";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("audioSources")); })) << "one Escape leaves the picker open";
}

// At the window's own size and at its smallest the sheet lies under the title row and the menus, inside
// the window, with its title, search, close and rows whole inside it.
TEST_P(SourcesByHand, TheSheetLiesUnderTheTitleRowInsideTheWindow) {
    ASSERT_NO_FATAL_FAILURE(openPicker());
    for (const QSize size : {QSize(880, 436), companion->minimumSize()}) {
        companion->resize(size);
        ASSERT_TRUE(waitFor([&] { return companion->size() == size; }));
        settle(300);
        QQuickItem* sheet = shown(QStringLiteral("audioSources"));
        QQuickItem* title = shown(QStringLiteral("studio.titleBar"));
        QQuickItem* menus = shown(QStringLiteral("audio.menuBarPlace"));
        ASSERT_TRUE(sheet && title && menus);
        const auto bottom = [](QQuickItem* item) { return item->mapToScene(QPointF(0, item->height())).y(); };
        const double top = sheet->mapToScene(QPointF(0, 0)).y();
        shot(size == companion->minimumSize() ? "sources-sheet-small" : "sources-sheet");
        EXPECT_GE(top, bottom(title) - 0.5) << "the sheet starts over the title row at " << size.width() << "×" << size.height();
        EXPECT_GE(top, bottom(menus) - 0.5) << "the sheet starts over the menus at " << size.width() << "×" << size.height();
        EXPECT_EQ(quillmar::testing::clipped(sheet), "");
        for (const char* name : {"sourcesTitle", "sourcesSearch", "sourcesClose", "systemAudio"}) {
            QQuickItem* part = shown(QString::fromLatin1(name));
            ASSERT_TRUE(part) << name;
            EXPECT_EQ(quillmar::testing::clipped(part, sheet), "") << size.width() << "×" << size.height();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, SourcesByHand, ::testing::ValuesIn(quillmar::testing::looks), lookName);
