#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string_view>

#include "platform/defaults/Defaults.h"

namespace quillmar::frame {

// What a window says when a setting could not be written (a read-only or full settings folder, a store
// at its size limit): what was not saved and why, once per cause in the process. The change stays in
// memory for the run, so the message says so. Whichever window's notice takes a failure first shows it;
// failures raised on any thread arrive on the main thread.
class UnsavedSettings3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString dismiss READ dismiss NOTIFY changed)

public:
    // Over the process-wide settings.
    explicit UnsavedSettings3(QObject* parent = nullptr);
    UnsavedSettings3(platform::Defaults& defaults, QObject* parent);
    ~UnsavedSettings3() override;

    bool pending() const noexcept { return failure_.has_value(); }
    QString title() const;
    QString text() const;
    QString dismiss() const;

    // Puts the shown failure away and takes the next one waiting, if any.
    Q_INVOKABLE void next();

    // The message for one failure, in one language.
    static QString message(const platform::DefaultsWriteFailure& failure, bool english);
    // What the person knows the setting under `key` as.
    static QString subject(std::string_view key, bool english);

signals:
    void changed();
    // A failure waits to be shown.
    void arrived();

private:
    void take();

    platform::Defaults& defaults_;
    int watch_ = 0;
    // Alive while this object is: a failure reported on another thread reaches it only through this.
    std::shared_ptr<UnsavedSettings3*> self_;
    std::optional<platform::DefaultsWriteFailure> failure_;
};

}  // namespace quillmar::frame
