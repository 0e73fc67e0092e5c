// What the companion's window says is so, in each language: its Edit menu draws an entry that cannot be
// chosen dimmed, and the source picker opens on an empty search, so a new search is never typed onto the
// last one.
#include "Companion.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class CompanionStates : public InEachLook<CompanionHands> {
protected:
    QQuickItem* heading(const QString& title) const {
        std::vector<QQuickItem*> all;
        shownAll(QString(), all);
        for (QQuickItem* item : all)
            if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == title) return item;
        return nullptr;
    }
    // The colour an entry's text is drawn in.
    static QColor ink(QQuickItem* entry) {
        auto* label = entry->property("contentItem").value<QQuickItem*>();
        return label ? label->property("color").value<QColor>() : QColor();
    }
};

}  // namespace

TEST_P(CompanionStates, TheEditMenuDimsWhatCannotBeChosen) {
    open();
    QQuickItem* edit = heading(t("编辑", "Edit"));
    ASSERT_TRUE(edit) << "no Edit menu on the companion's bar";
    press(edit);
    // Nothing done yet: Undo is there and cannot be chosen.
    QQuickItem* undo = waitShown(QStringLiteral("audio.editEntry0"));
    ASSERT_TRUE(undo) << "the Edit menu lists no Undo";
    settle(400);
    shot("edit-menu");
    ASSERT_FALSE(undo->isEnabled());
    const QColor drawn = ink(undo);
    ASSERT_TRUE(drawn.isValid());
    EXPECT_LT(drawn.alphaF(), 0.6) << "the unavailable Undo is drawn at full strength (" << drawn.name(QColor::HexArgb).toStdString()
                                   << ")";
    key(QStringLiteral("Escape"));
}

TEST_P(CompanionStates, TheSourcePickerOpensOnAnEmptySearch) {
    open();
    ASSERT_TRUE(waitShown(QStringLiteral("audio.welcome")));
    press(waitShown(QStringLiteral("audio.addSource")));
    QQuickItem* search = waitShown(QStringLiteral("sourcesSearch"));
    ASSERT_TRUE(search) << "the picker has no search";
    settle(300);
    type(QStringLiteral("zzqq"));
    ASSERT_TRUE(waitFor([&] { return search->property("text").toString() == QStringLiteral("zzqq"); }))
        << "the keys do not reach the search as the picker opens";
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return !shown(QStringLiteral("audioSources")); })) << "Escape leaves the picker open";

    press(waitShown(QStringLiteral("audio.addSource")));
    search = waitShown(QStringLiteral("sourcesSearch"));
    ASSERT_TRUE(search);
    settle(300);
    type(QStringLiteral("ab"));
    shot("picker-again");
    EXPECT_TRUE(waitFor([&] { return search->property("text").toString() == QStringLiteral("ab"); }))
        << "the new search reads " << search->property("text").toString().toStdString();
    key(QStringLiteral("Escape"));
}

INSTANTIATE_TEST_SUITE_P(Looks, CompanionStates, ::testing::ValuesIn(quillmar::testing::looks), lookName);
