// The stage's score editor by hand, in each language: a script whose note lies outside its instrument is
// typed and applied; the panel stays open on the refusal, which names the script's line in the window's
// language.
#include "Person.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class ScorePanelByHand : public InEachLook<Person> {
protected:
    // The entry of an open menu that shows exactly `text`.
    QQuickItem* menuEntry(const QString& text) const {
        for (QQuickItem* item : findAll(QString()))
            if (item->inherits("QQuickMenuItem") && item->property("text").toString() == text) return item;
        return nullptr;
    }
    // Types `lines` into the editor as a person does, Return after each line but the last, until it holds
    // exactly them (xdotool drops a character now and then).
    bool typeLines(QQuickItem* field, const QStringList& lines) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            click(field);
            key(QStringLiteral("ctrl+a"));
            key(QStringLiteral("BackSpace"));
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0) key(QStringLiteral("Return"));
                type(lines[i]);
            }
            if (waitFor([&] { return field->property("text").toString() == lines.join(QLatin1Char('\n')); }, 1500))
                return true;
        }
        return false;
    }
};

}  // namespace

TEST_P(ScorePanelByHand, ANoteOutsideItsInstrumentIsRefusedOnItsLine) {
    startStudio();
    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
    settle(1000);
    // The full desk hides its header: "Show tracks" brings it back with the Project menu.
    if (!find(QStringLiteral("stage.project"))) click(QStringLiteral("stage.layout"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stage.project"))) << "no Project menu on the desk";
    settle(500);
    click(QStringLiteral("stage.project"));
    ASSERT_TRUE(waitFor([&] { return menuEntry(t("进阶工具", "Advanced")) != nullptr; })) << "no project menu";
    settle(400);
    click(menuEntry(t("进阶工具", "Advanced")));
    const QString editor = t("脚本编曲 · ABC / JS", "Score editor · ABC / JS");
    ASSERT_TRUE(waitFor([&] { return menuEntry(editor) != nullptr; })) << "Advanced opens no submenu";
    settle(400);
    click(menuEntry(editor));
    QQuickItem* field = waitForItem(QStringLiteral("scriptPanel.code"));
    ASSERT_TRUE(field) << "the score editor does not open";

    ASSERT_TRUE(typeLines(field, {QStringLiteral("function low() {"), QStringLiteral("band.note(0, 20, 0, 4, 90);"),
                                  QStringLiteral("}"), QStringLiteral("low();")}))
        << "the script cannot be typed: " << field->property("text").toString().toStdString();
    shot("typed");
    click(QStringLiteral("scriptPanel.apply"));
    QQuickItem* message = nullptr;
    ASSERT_TRUE(waitFor([&] { return (message = find(QStringLiteral("scriptPanel.message"))) &&
                                     !message->property("text").toString().isEmpty(); }))
        << "applying the script shows no message";
    shot("refused");
    EXPECT_EQ(message->property("text").toString().toStdString(),
              t("band.note：音高 20 超出音轨 0（钢琴）的 21 到 108 · line 2",
                "band.note: pitch 20 outside 21 to 108 for track 0 (Piano) · line 2").toStdString());
    EXPECT_TRUE(find(QStringLiteral("scriptPanel.code"))) << "the panel closes on a refused script";
}

// Both languages in the studio's own skin.
INSTANTIATE_TEST_SUITE_P(Languages, ScorePanelByHand,
                         ::testing::Values(quillmar::testing::Look{"ChineseDark", false, "candy"},
                                           quillmar::testing::Look{"EnglishDark", true, "candy"}),
                         lookName);
