/*
 * Tells a caller that the system is about to sleep, by way of logind's PrepareForSleep signal on
 * the system bus. The source makes a receiver, moves it to the application's thread and connects
 * it; the watch it returns then owns that receiver and undoes the connection when destroyed.
 * Without an application object, a bus or a subscription the caller gets null.
 */
#include "platform/power/linux/LogindSleep.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include "platform/power/Sleep.h"

namespace quillmar::platform {

namespace {

constexpr const char* service = "org.freedesktop.login1";
constexpr const char* path = "/org/freedesktop/login1";
constexpr const char* interface = "org.freedesktop.login1.Manager";

class LogindWatch final : public SleepWatch {
public:
    explicit LogindWatch(LogindSleepReceiver* receiver) : receiver_(receiver) {}
    ~LogindWatch() override {
        // Comes first: cut() waits for a callback still running on the receiver's thread, and a
        // signal already queued then finds nothing to call.
        receiver_->cut();
        QDBusConnection::systemBus().disconnect(service, path, interface, "PrepareForSleep", receiver_,
                                                SLOT(prepare(bool)));
        receiver_->deleteLater();
    }

private:
    LogindSleepReceiver* receiver_;
};

class LogindSleepSource final : public SleepSource {
public:
    std::unique_ptr<SleepWatch> watch(std::function<void()> onSleep) override {
        auto* app = QCoreApplication::instance();
        if (!app) return nullptr;
        auto bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) return nullptr;
        auto* receiver = new LogindSleepReceiver(std::move(onSleep));
        receiver->moveToThread(app->thread());
        if (!bus.connect(service, path, interface, "PrepareForSleep", receiver, SLOT(prepare(bool)))) {
            // The receiver already belongs to the application's thread, so its deletion is left to
            // that thread.
            receiver->deleteLater();
            return nullptr;
        }
        return std::make_unique<LogindWatch>(receiver);
    }
};

}  // namespace

std::shared_ptr<SleepSource> makeLogindSleepSource() { return std::make_shared<LogindSleepSource>(); }

}  // namespace quillmar::platform
