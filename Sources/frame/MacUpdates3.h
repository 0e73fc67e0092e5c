#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "platform/defaults/Defaults.h"

namespace quillmar::frame {

class MacUpdates3;

// One running observation of the updater: it runs until cancelled or destroyed (with the window that
// owns it), then reports `finished` once.
class UpdateObservation3 : public QObject {
    Q_OBJECT
public:
    ~UpdateObservation3() override;
    bool running() const { return running_; }
    void cancel();
signals:
    void finished();

private:
    friend class MacUpdates3;
    UpdateObservation3(MacUpdates3* updates, QObject* owner);
    QPointer<MacUpdates3> updates_;
    bool running_ = true;
};

// The updater, with its settings in the given store. Release checks, downloads and the update window's
// content come with the updater; for now observing checks nothing.
class MacUpdates3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(int observers READ observers NOTIFY observersChanged)
    Q_PROPERTY(QString installed READ installed CONSTANT)

public:
    explicit MacUpdates3(platform::Defaults& defaults, QObject* parent = nullptr);

    // The version of this build, as the update window shows it.
    static QString installed();
    // Asks for a check now (the update window's button); `background` checks are the periodic ones.
    // Nothing to ask yet: the release service comes with the updater.
    Q_INVOKABLE void check(bool background);

    // Checks for updates for as long as the returned observation runs; it belongs to `owner`.
    UpdateObservation3* observe(QObject* owner);
    int observers() const { return observers_; }

signals:
    void observersChanged();

private:
    friend class UpdateObservation3;
    platform::Defaults& defaults_;
    int observers_ = 0;
};

// The installer's half at launch: takes a pending installation stored under "studio.updates.nextLaunch",
// swaps the staged copy in and starts it. True when the new copy was started (this process must end
// without windows). Nothing stored (or, in this version, anything at all) gives false and changes nothing.
struct MacInstall3 {
    static constexpr const char* nextLaunchKey = "studio.updates.nextLaunch";
    static bool installOnLaunch(platform::Defaults& defaults);
};

// The update commands of the studio menu: the updater, the action that opens the update window and the
// "english" setting the titles follow.
class MacUpdateCommands3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)
    Q_PROPERTY(QString title READ title NOTIFY englishChanged)

public:
    MacUpdateCommands3(MacUpdates3* updates, std::function<void()> openWindow, bool english,
                       QObject* parent = nullptr);

    bool english() const { return english_; }
    void setEnglish(bool english);
    // "检查更新…" / "Check for Updates…"
    QString title() const;
    Q_INVOKABLE void open();

signals:
    void englishChanged();

private:
    QPointer<MacUpdates3> updates_;
    std::function<void()> openWindow_;
    bool english_ = false;
};

}  // namespace quillmar::frame
