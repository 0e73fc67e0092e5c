#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Uuid.h"
#include "stage/PerformanceTake3.h"

#include "frame/Links3.h"

namespace quillmar::desk {
class Desk3;
}
namespace quillmar::stage {
class Studio;
}

namespace quillmar::instrument {

// The take sheet of the studio window: inserts the stage's last performance into the open project as new
// tracks, at the cursor or at a bar start. It is prepared against the take, the score revision, the cursor
// and the bar it saw when it opened and never re-reads them, so a changed take or project turns it stale
// instead of inserting into something the user did not see.
class TakeInsert3 : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(TakeInsertState3)
    Q_PROPERTY(QObject* studio READ studioObject WRITE setStudioObject NOTIFY inputsChanged)
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY inputsChanged)
    Q_PROPERTY(bool hasTake READ hasTake NOTIFY changed)
    Q_PROPERTY(bool byBar READ byBar WRITE setByBar NOTIFY changed)
    Q_PROPERTY(int bar READ bar WRITE setBar NOTIFY changed)
    Q_PROPERTY(int bars READ bars NOTIFY changed)
    Q_PROPERTY(double start READ start NOTIFY changed)
    Q_PROPERTY(bool stale READ stale NOTIFY changed)
    Q_PROPERTY(QString failure READ failureText NOTIFY changed)
    Q_PROPERTY(bool english READ english NOTIFY changed)
    Q_PROPERTY(bool interfaceEnglish READ interfaceEnglish NOTIFY changed)
    Q_PROPERTY(QString projectTitle READ projectTitle NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(QString tempoLine READ tempoLine NOTIFY changed)
    Q_PROPERTY(QString microphoneLine READ microphoneLine NOTIFY changed)
    Q_PROPERTY(QString soloLine READ soloLine NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    explicit TakeInsert3(QObject* parent = nullptr);
    // Opened at once over these, as the window opens it.
    TakeInsert3(stage::Studio& studio, desk::Desk3& desk, QObject* parent = nullptr);
    ~TakeInsert3() override;

    void classBegin() override {}
    void componentComplete() override;

    QObject* studioObject() const;
    void setStudioObject(QObject* studio);
    QObject* deskObject() const;
    void setDeskObject(QObject* desk);

    // Takes the take, the revision, the cursor and the bar; only the first call counts.
    void open();

    bool hasTake() const noexcept { return take_.has_value(); }
    const std::optional<stage::PerformanceTake3>& take() const noexcept { return take_; }
    const Uuid& revision() const noexcept { return revision_; }
    double cursor() const noexcept { return cursor_; }
    bool byBar() const noexcept { return byBar_; }
    void setByBar(bool on);
    int bar() const noexcept { return bar_; }
    // Steps within the project's bars, 0 … bars − 1.
    void setBar(int bar);
    int bars() const;
    double start() const;
    bool stale() const;
    const std::string& failure() const noexcept { return failure_; }
    QString failureText() const { return QString::fromStdString(failure_); }

    bool english() const;
    bool interfaceEnglish() const;
    QString projectTitle() const;
    // One row per track of the take: {name, value}.
    QVariantList rows() const;
    QString positionText() const;
    QString tempoLine() const;
    QString microphoneLine() const;
    QString soloLine() const;
    // The stale warning, else the failure as shown, else nothing.
    QString message() const;

    // "Add tracks": true when the take went in and the sheet may close.
    Q_INVOKABLE bool add();
    Q_INVOKABLE void step(int by) { setBar(bar_ + by); }

signals:
    void inputsChanged();
    void changed();
    void dismissed();

private:
    void link();
    void setFailure(std::string text);

    QPointer<stage::Studio> studio_;
    QPointer<desk::Desk3> desk_;
    frame::Links3 links_;
    bool opened_ = false;
    bool complete_ = false;
    std::optional<stage::PerformanceTake3> take_;
    Uuid revision_;
    double cursor_ = 0;
    int bar_ = 0;
    bool byBar_ = false;
    std::string failure_;
};

}  // namespace quillmar::instrument
