/*
 * Exercises the skin chooser's model directly, without a window or QML. The tests cover the card
 * order and the index of the current skin, the texts per language and compact mode, and the open
 * and choose cycle. Choosing only emits a signal and closes; the skin changes through setSkin
 * alone, so whoever owns the model has to write the choice back.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "frame/SkinChooser.h"

using quillmar::frame::SkinChooser;

TEST(SkinChooserModel, CardsInOrderAndTheCurrentOneCentred) {
    SkinChooser chooser;
    EXPECT_EQ(chooser.cards(), (QStringList{"classic", "celadon", "candy", "candyPink", "candyBlue", "candyGreen",
                                            "rose", "sky", "mint"}));
    EXPECT_EQ(chooser.skin(), QStringLiteral("candy"));
    // Zero-based position in cards(): candy is third, so 2, and mint is last of nine, so 8.
    EXPECT_EQ(chooser.centerIndex(), 2);
    chooser.setSkin(QStringLiteral("mint"));
    EXPECT_EQ(chooser.centerIndex(), 8);
    EXPECT_TRUE(chooser.isCurrent(QStringLiteral("mint")));
    EXPECT_FALSE(chooser.isCurrent(QStringLiteral("Mint")));
    // An unknown name falls back to candy rather than keeping mint, the skin set before it.
    chooser.setSkin(QStringLiteral("nonsense"));
    EXPECT_EQ(chooser.skin(), QStringLiteral("candy"));
}

TEST(SkinChooserModel, TextsFollowLanguageAndCompact) {
    struct Case { bool english; bool compact; const char* label; const char* button; const char* close; const char* value; };
    // Compact empties only the button's text; the label stays, so the control still has a name.
    const Case cases[] = {
        {false, false, "皮肤", "皮肤", "关闭", "糖果乐团 · 紫"},
        {true, false, "Themes", "Themes", "Close", "Candy Purple"},
        {false, true, "皮肤", "", "关闭", "糖果乐团 · 紫"},
        {true, true, "Themes", "", "Close", "Candy Purple"},
    };
    for (const Case& c : cases) {
        SkinChooser chooser;
        chooser.setEnglish(c.english);
        chooser.setCompact(c.compact);
        EXPECT_EQ(chooser.label(), QString::fromUtf8(c.label));
        EXPECT_EQ(chooser.buttonText(), QString::fromUtf8(c.button));
        EXPECT_EQ(chooser.closeLabel(), QString::fromUtf8(c.close));
        EXPECT_EQ(chooser.value(), QString::fromUtf8(c.value));
    }
}

TEST(SkinChooserModel, ACardAnnouncesItsSkinAndCloses) {
    SkinChooser chooser;
    chooser.setSkin(QStringLiteral("rose"));
    QSignalSpy chosen(&chooser, &SkinChooser::chosen);
    QSignalSpy showing(&chooser, &SkinChooser::showingChanged);
    chooser.open();
    chooser.open();  // pressing the button again keeps it open
    EXPECT_TRUE(chooser.showing());
    EXPECT_EQ(showing.count(), 1);

    // The skin already chosen is announced again; the chooser itself never changes `skin`.
    chooser.choose(QStringLiteral("rose"));
    // Must stop the test on failure, since at(0) needs a recorded signal.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("rose"));
    EXPECT_FALSE(chooser.showing());

    chooser.open();
    chooser.choose(QStringLiteral("sky"));
    // The spy keeps earlier signals, so this second choice is at index 1.
    EXPECT_EQ(chosen.at(1).at(0).toString(), QStringLiteral("sky"));
    EXPECT_EQ(chooser.skin(), QStringLiteral("rose"));

    // A name that is no skin writes nothing but still closes.
    chooser.open();
    chooser.choose(QStringLiteral("plaid"));
    // Still the two signals from rose and sky; plaid added none.
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_FALSE(chooser.showing());
}
