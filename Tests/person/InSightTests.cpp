// The window at its narrowest and lowest, in Chinese under a dark skin and in English under a light one:
// a text field a person reaches with Tab below the edge of a scrolled panel comes into sight before they
// type, and the notice that confirms a saved version leaves the versions card's buttons uncovered.
#include <functional>

#include "Person.h"
#include "stage/Studio.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class InSight : public InEachLook<Person> {
protected:
    QRectF sceneRect(QQuickItem* item) const { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    // Where `field` lies out of sight (outside the window, or outside a scrolling view around it); empty
    // when a person sees all of it.
    std::string outOfSight(QQuickItem* field) const {
        const QRectF r = sceneRect(field);
        const auto at = " at " + std::to_string(int(r.x())) + "," + std::to_string(int(r.y())) + " " +
                        std::to_string(int(r.width())) + "×" + std::to_string(int(r.height()));
        if (!QRectF(0, 0, window()->width(), window()->height()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(r))
            return "outside the window" + at;
        for (QQuickItem* up = field->parentItem(); up; up = up->parentItem())
            if (up->inherits("QQuickFlickable") && !sceneRect(up).adjusted(-0.5, -0.5, 0.5, 0.5).contains(r))
                return "outside its scrolled view" + at;
        return {};
    }
    // Presses Tab until `name` takes the keyboard; false when it never does.
    bool tabTo(const QString& name) {
        for (int press = 0; press < 60; ++press) {
            key(QStringLiteral("Tab"));
            QQuickItem* focus = window()->activeFocusItem();
            if (focus && focus->objectName() == name) return true;
        }
        return false;
    }
    // Tabs to the field `name`, found below the edge, and sees it come into sight.
    void tabIntoSight(const QString& name, const std::string& step) {
        QQuickItem* field = waitForItem(name);
        ASSERT_TRUE(field) << "no field " << name.toStdString();
        settle(800);
        shot(step + "-opened");
        ASSERT_NE(outOfSight(field), "") << name.toStdString() << " is in sight before Tab: the case shows nothing";
        ASSERT_TRUE(tabTo(name)) << "Tab never reaches " << name.toStdString();
        EXPECT_TRUE(waitFor([&] { return outOfSight(field).empty(); }))
            << name.toStdString() << " takes the keyboard out of sight: " << outOfSight(field);
        shot(step + "-tabbed");
        // What the person types lands in the field they see. Plain letters in either language: xdotool types
        // a Chinese character by binding it to a spare key for an instant, which a busy window reads too late,
        // and what is checked here is where the keys go, not how characters are composed.
        const QString text = QStringLiteral("Rain");
        type(text);
        EXPECT_TRUE(waitFor([&] { return field->property("text").toString().endsWith(text); }))
            << "typing does not reach " << name.toStdString();
    }
};

}  // namespace

// A field of the stage's reverb panel, below the desk's edge, and the prompt at the foot of the
// assistant's card.
TEST_P(InSight, AFieldTabbedIntoBelowTheEdgeComesIntoSight) {
    startStudio();
    ASSERT_TRUE(sizeWindow(true)) << "the window does not take its narrowest size";
    desk()->setSheetValue(QStringLiteral("assistant"));
    tabIntoSight(QStringLiteral("ideas.prompt"), "assistant");
    desk()->setSheetValue(QString());
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("ideas.prompt")); })) << "the assistant stays open";

    click(QStringLiteral("studio.instruments"));
    QQuickItem* rack = waitForItem(QStringLiteral("Rack"));
    ASSERT_TRUE(rack) << "no performance desk";
    settle(1200);
    auto* studio = qobject_cast<stage::Studio*>(rack->property("studio").value<QObject*>());
    ASSERT_TRUE(studio);
    studio->setSheet("reverb");
    tabIntoSight(QStringLiteral("sceneName"), "reverb");
}

// Saved from the versions card, a version is confirmed where it covers none of the card's controls: the
// person chooses the version and restores it while the notice still shows.
TEST_P(InSight, RestoreStaysUncoveredWhileAVersionIsConfirmed) {
    startStudio();
    ASSERT_TRUE(sizeWindow(true)) << "the window does not take its narrowest size";
    desk()->setSheetValue(QStringLiteral("versions"));
    QQuickItem* snapshot = waitForItem(QStringLiteral("versions.snapshot"));
    ASSERT_TRUE(snapshot) << "the versions card does not open";
    QQuickItem* notice = nullptr;
    const QString said = t("版本已存入工程库", "Saved a project version.");
    const auto confirmed = [&] {
        return (notice = find(QStringLiteral("studio.notice"))) && notice->property("text").toString() == said;
    };
    const auto covered = [&] {
        std::vector<std::string> out;
        const QRectF over = sceneRect(notice);
        for (QQuickItem* item : findAll(QStringLiteral("versions.")))
            if (item->inherits("QQuickAbstractButton") && sceneRect(item).intersects(over))
                out.push_back(item->objectName().toStdString());
        return out;
    };
    settle(800);
    click(snapshot);
    ASSERT_TRUE(waitFor(confirmed)) << "the saved version is confirmed nowhere";
    // The notice stays up for as long as the test needs: its clock is the test's, not the machine's.
    notice->setProperty("duration", 600000);
    settle(400);
    shot("saved");
    EXPECT_EQ(covered(), std::vector<std::string>()) << "the notice covers the card's controls";
    EXPECT_TRUE(QRectF(0, 0, window()->width(), window()->height()).contains(sceneRect(notice))) << "the notice is cut";

    // Chosen, the version can be restored: Restore lights up beneath where the notice was.
    const auto rows = findAll(QStringLiteral("versions.row."));
    ASSERT_FALSE(rows.empty()) << "the saved version is not listed";
    click(rows.front());
    QQuickItem* restore = find(QStringLiteral("versions.restore"));
    ASSERT_TRUE(restore);
    ASSERT_TRUE(waitFor([&] { return restore->isEnabled(); })) << "choosing the version offers no restore";
    ASSERT_TRUE(confirmed()) << "the notice went before the person reached Restore";
    settle(400);
    shot("chosen");
    EXPECT_EQ(covered(), std::vector<std::string>()) << "the notice covers the card's controls";
    click(restore);
    EXPECT_TRUE(waitFor([&] { return desk()->property("sheet").toString().isEmpty(); }))
        << "a click on Restore under the notice restores nothing";
    shot("restored");
}

INSTANTIATE_TEST_SUITE_P(Narrowest, InSight,
                         ::testing::Values(quillmar::testing::Look{"NarrowestChineseDark", false, "candy", true},
                                           quillmar::testing::Look{"NarrowestEnglishLight", true, "rose", true}),
                         lookName);
