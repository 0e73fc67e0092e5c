/*
 * Checks which Qt messages count as failures by passing their type and text straight to
 * detail::breaks, so no message has to be logged and no QML loaded. A table covers the default
 * rule. The other two tests each put a local object in scope that shifts the rule: AllowMessage
 * lets one text pass, AnyWarningFails makes plain warnings fail too.
 */
#include "support/QmlWarnings.h"

#include <gtest/gtest.h>

namespace quillmar::test {
namespace {

struct GateCase {
    QtMsgType type;
    const char* message;
    bool fails;
};

TEST(QmlWarningsGate, FailsOnEveryQmlWarningAndPassesOthers) {
    // Type and text decide together: the Pad.qml path fails as a warning but passes as a debug
    // line, while a critical message fails without naming any QML.
    const GateCase cases[] = {
        {QtWarningMsg, "qrc:/qt/qml/Quillmar/Frame/Pad.qml:15:18: QML Face: Cannot find member data", true},
        {QtWarningMsg, "file:///tmp/Sheet.qml:3:5: QML Rectangle: Detected anchors on an item that is managed by a layout.", true},
        {QtWarningMsg, "qrc:/qt/qml/Quillmar/Frame/Strip.qml:9: TypeError: Cannot read property 'x' of null", true},
        {QtWarningMsg, "<Unknown File>: QML Connections: Implicitly defined onFoo properties are deprecated", true},
        {QtWarningMsg, "Cannot find member data", true},
        {QtWarningMsg, "Binding loop detected for property \"width\"", true},
        {QtCriticalMsg, "anything critical", true},
        {QtWarningMsg, "This plugin does not support raise()", false},
        {QtWarningMsg, "QSocketNotifier: Can only be used with threads started with QThread", false},
        {QtDebugMsg, "qrc:/qt/qml/Quillmar/Frame/Pad.qml:3: a console.log line", false},
        {QtInfoMsg, "QML Item: an informational note", false},
    };
    for (const GateCase& c : cases)
        EXPECT_EQ(detail::breaks(c.type, QString::fromLatin1(c.message)), c.fails) << c.message;
}

TEST(QmlWarningsGate, AllowedTextPassesOnlyWhileAllowed) {
    const QString warning = QStringLiteral("qrc:/qt/qml/Quillmar/Frame/Pad.qml:15:18: QML Face: expected here");
    {
        // Part of the message is enough to allow it. The inner block ends this object's life, so
        // the same warning must fail again below.
        AllowMessage expected(QStringLiteral("expected here"));
        EXPECT_FALSE(detail::breaks(QtWarningMsg, warning));
    }
    EXPECT_TRUE(detail::breaks(QtWarningMsg, warning));
}

TEST(QmlWarningsGate, StrictModeFailsAnyWarningButTheOffscreenNotes) {
    // Without this object, warnings from outside QML such as the QSocketNotifier row above pass.
    AnyWarningFails strict;
    EXPECT_TRUE(detail::breaks(QtWarningMsg, QStringLiteral("QSocketNotifier: a plain warning")));
    EXPECT_FALSE(detail::breaks(QtWarningMsg, QStringLiteral("This plugin does not support propagateSizeHints()")));
}

}  // namespace
}  // namespace quillmar::test
