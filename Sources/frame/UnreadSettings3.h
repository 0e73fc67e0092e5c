#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <optional>

#include "platform/defaults/Defaults.h"

namespace quillmar::frame {

// What the window that opens first says about a settings file that could not be read at start: the
// defaults are in use, and where the file was kept. The first of these made in the process takes the news
// from the settings; every later one (another window, the next start) has nothing to say.
class UnreadSettings3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pending READ pending CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // The label of the button that puts the notice away.
    Q_PROPERTY(QString dismiss READ dismiss NOTIFY changed)

public:
    // Over the process-wide settings.
    explicit UnreadSettings3(QObject* parent = nullptr);
    UnreadSettings3(platform::Defaults& defaults, QObject* parent);

    bool pending() const noexcept { return kept_.has_value(); }
    QString title() const;
    QString text() const;
    QString dismiss() const;

    // The message for a file kept at `kept`, in one language.
    static QString message(const std::filesystem::path& kept, bool english);

signals:
    void changed();

private:
    std::optional<std::filesystem::path> kept_;
};

}  // namespace quillmar::frame
