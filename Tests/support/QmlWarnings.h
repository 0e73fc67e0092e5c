#pragma once
// The one gate of every GUI test program: every warning the QML engine gives about a view (an assignment to
// a property the view lacks, a binding loop, a script error, a refused value, any message at a QML file's
// location) and every qCritical fail the test that is running. A test program's main calls `installQmlWarnings()` after InitGoogleTest.
#include <gtest/gtest.h>

#include <QLatin1String>
#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <mutex>

namespace quillmar::test {

namespace detail {

struct GateState {
    std::mutex lock;
    QStringList allowed;
    int strict = 0;
    std::atomic<bool> running{false};
    QtMessageHandler previous = nullptr;
};

inline GateState& gate() {
    static GateState state;
    return state;
}

// Whether `message` of `type` fails the test.
inline bool breaks(QtMsgType type, const QString& message) {
    GateState& g = gate();
    std::lock_guard<std::mutex> hold(g.lock);
    for (const QString& a : g.allowed)
        if (message.contains(a)) return false;
    if (type == QtCriticalMsg || type == QtFatalMsg) return true;
    if (type != QtWarningMsg) return false;
    // The offscreen platform's own notes (it cannot raise windows) are no fault of the views.
    if (g.strict > 0) return !message.startsWith(QLatin1String("This plugin does not support"));
    // Every message the QML engine gives about a view: those carry the file's location or the type's name.
    if (message.startsWith(QLatin1String("qrc:/")) || message.startsWith(QLatin1String("file:"))) return true;
    static const char* const kinds[] = {"Cannot assign to non-existent property", "Binding loop", "ReferenceError",
                                        "TypeError", "Unable to assign", "Cannot find member", "QML "};
    for (const char* k : kinds)
        if (message.contains(QLatin1String(k))) return true;
    return false;
}

inline void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    GateState& g = gate();
    if (g.running && breaks(type, message)) {
        const char* kind = type == QtWarningMsg ? "warning" : "critical";
        ADD_FAILURE() << "Qt " << kind << ": " << message.toStdString();
    }
    if (g.previous) g.previous(type, context, message);
}

class GateListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override { gate().running = true; }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { gate().running = false; }
};

}  // namespace detail

// Installs the gate: once per program, after InitGoogleTest and before RUN_ALL_TESTS.
inline void installQmlWarnings() {
    detail::GateState& g = detail::gate();
    g.previous = qInstallMessageHandler(detail::handle);
    ::testing::UnitTest::GetInstance()->listeners().Append(new detail::GateListener);
}

// While one lives, messages containing `text` pass: a test that provokes one on purpose says so.
class AllowMessage {
public:
    explicit AllowMessage(const QString& text) : text_(text) {
        std::lock_guard<std::mutex> hold(detail::gate().lock);
        detail::gate().allowed << text_;
    }
    ~AllowMessage() {
        std::lock_guard<std::mutex> hold(detail::gate().lock);
        detail::gate().allowed.removeOne(text_);
    }
    AllowMessage(const AllowMessage&) = delete;
    AllowMessage& operator=(const AllowMessage&) = delete;

private:
    QString text_;
};

// While one lives, every warning fails, not only those of the kinds above.
class AnyWarningFails {
public:
    AnyWarningFails() {
        std::lock_guard<std::mutex> hold(detail::gate().lock);
        ++detail::gate().strict;
    }
    ~AnyWarningFails() {
        std::lock_guard<std::mutex> hold(detail::gate().lock);
        --detail::gate().strict;
    }
    AnyWarningFails(const AnyWarningFails&) = delete;
    AnyWarningFails& operator=(const AnyWarningFails&) = delete;
};

}  // namespace quillmar::test
