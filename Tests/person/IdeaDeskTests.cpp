// The loop set from its card and the ideas sheet opened from the tool directory: a local agent invited
// and the invitation revoked by hand, then the sheet closed.
#include "Person.h"

#include "automation/LiveControl.h"
#include "frame/Language.h"
#include "platform/defaults/Defaults.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class IdeaDeskByHand : public Person {};

}  // namespace

TEST_F(IdeaDeskByHand, SetALoopInviteRevokeAndClose) {
    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();

    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(typeInto(waitForItem(QStringLiteral("tools.search")), QStringLiteral("loop")));
    click(QStringLiteral("tool.loop"));
    ASSERT_TRUE(waitForItem(QStringLiteral("LoopEditor3"))) << "no loop card";
    shot("loop");
    click(QStringLiteral("loop.set"));
    ASSERT_TRUE(waitFor([&] { return desk()->session().current().loop.has_value(); })) << "no loop set";
    EXPECT_EQ(desk()->session().current().loop->count, 1);
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("LoopEditor3")); })) << "the card stays";

    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(typeInto(waitForItem(QStringLiteral("tools.search")), QStringLiteral("arrange")));
    click(QStringLiteral("tool.arrange"));
    ASSERT_TRUE(waitForItem(QStringLiteral("IdeaDesk3"))) << "no ideas sheet";
    shot("setup");
    // The invitation sits at the end of the setup: scrolled to with the wheel, as a person does.
    QQuickItem* column = waitForItem(QStringLiteral("ideas.setupColumn"));
    ASSERT_TRUE(column);
    const QPoint middle = onScreen(column);
    xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y())});
    for (int i = 0; i < 12; ++i) xdotool({QStringLiteral("click"), QStringLiteral("5")});
    settle(400);
    // The local agent's section starts collapsed.
    EXPECT_FALSE(find(QStringLiteral("ideas.invite")));
    click(waitForItem(QStringLiteral("ideas.agent")));
    for (int i = 0; i < 12; ++i) xdotool({QStringLiteral("click"), QStringLiteral("5")});
    settle(400);
    QQuickItem* invite = waitForItem(QStringLiteral("ideas.invite"));
    ASSERT_TRUE(invite);
    ASSERT_TRUE(invite->isEnabled()) << "the phrase is refused";
    click(invite);
    ASSERT_TRUE(waitFor([] { return automation::LiveControl::shared().listening(); })) << "not listening";
    ASSERT_TRUE(waitForItem(QStringLiteral("ideas.waiting")));
    EXPECT_TRUE(desk()->invitation().has_value());
    shot("invited");
    click(QStringLiteral("ideas.revoke"));
    EXPECT_TRUE(waitFor([] { return !automation::LiveControl::shared().listening(); })) << "still listening";
    EXPECT_FALSE(desk()->invitation().has_value());
    click(QStringLiteral("ideas.close"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("IdeaDesk3")); })) << "the sheet stays";
    EXPECT_TRUE(desk()->session().current().loop.has_value()) << "closing the sheet changes nothing";
}
