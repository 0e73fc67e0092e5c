// The focused track's rig edited in the blueprint (its Undo seen to wait until there is a step): a node
// added and the rig bypassed by hand, Done, and the whole edit taken back with one undo in the arrangement.
#include "Person.h"

#include "frame/Language.h"
#include "platform/defaults/Defaults.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class RigByHand : public Person {
protected:
    GuitarRig trackRig() const {
        const document::Opus opus = project();
        const auto i = static_cast<std::size_t>(desk()->index());
        return opus.parts->at(i < opus.parts->size() ? i : 0).rig;
    }
};

}  // namespace

TEST_F(RigByHand, AddBypassDoneUndoAtOnce) {
    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    const GuitarRig before = trackRig();

    // Found in the tool directory by its name, as a person finds it.
    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(typeInto(waitForItem(QStringLiteral("tools.search")), QStringLiteral("blueprint")));
    click(QStringLiteral("tool.blueprint"));
    QQuickItem* editorView = waitForItem(QStringLiteral("Blueprint"));
    ASSERT_TRUE(editorView) << "no blueprint";
    QObject* editor = editorView->property("editor").value<QObject*>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitFor([&] { return editor->property("zoom").toDouble() != 1 || find(QStringLiteral("terminal.in")); }));
    shot("opened");

    // With nothing to undo the blueprint's Undo waits, and is seen to.
    QQuickItem* undo = find(QStringLiteral("blueprint.undo"));
    ASSERT_TRUE(undo);
    EXPECT_FALSE(undo->isEnabled());
    const QImage waiting = pixels(undo);

    // A gate from the add menu, then the whole rig bypassed.
    const int pedals = editor->property("pedalCount").toInt();
    click(QStringLiteral("blueprint.add"));
    QQuickItem* gate = waitForItem(QStringLiteral("blueprint.add.0"));
    ASSERT_TRUE(gate) << "no add menu";
    click(gate);
    ASSERT_TRUE(waitFor([&] { return editor->property("pedalCount").toInt() == pedals + 1; })) << "no pedal added";
    ASSERT_TRUE(waitFor([&] { return undo->isEnabled(); })) << "an added pedal leaves nothing to undo";
    EXPECT_GT(changedShare(waiting, pixels(undo)), 0.25) << "the blueprint's Undo looks the same with and without a step to undo";
    click(QStringLiteral("blueprint.bypass"));
    ASSERT_TRUE(waitFor([&] { return editor->property("bypass").toBool() != before.bypass; })) << "bypass not switched";
    shot("edited");
    // Nothing reaches the project before Done.
    EXPECT_EQ(trackRig(), before);

    click(QStringLiteral("blueprint.done"));
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("Blueprint")); })) << "the sheet stays after Done";
    const GuitarRig after = trackRig();
    EXPECT_EQ(after.pedals.size(), before.pedals.size() + 1);
    EXPECT_EQ(after.pedals.back().kind, EffectKind::gate);
    EXPECT_NE(after.bypass, before.bypass);
    shot("applied");

    // One project undo takes back both edits.
    clickAt(onScreen(window()->contentItem(), 0.5, 0.005));
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return trackRig() == before; })) << "one undo does not restore the rig";
    shot("undone");
}
