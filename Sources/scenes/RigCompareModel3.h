#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <stop_token>

#include "core/Uuid.h"
#include "scenes/RigComparison3.h"

namespace quillmar::desk {
class Desk3;
}
namespace quillmar::devices {
class Preview3;
}

namespace quillmar::scenes {

// The rig comparison sheet for QML: the passage and two presets of the desk's track, the render on a
// worker, the three versions played loudness-matched, and a version heard in full kept.
class RigCompareModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY deskChanged)
    Q_PROPERTY(bool english READ english NOTIFY changed)
    Q_PROPERTY(QString trackName READ trackName NOTIFY changed)
    Q_PROPERTY(int first READ first WRITE setFirst NOTIFY changed)
    Q_PROPERTY(int a READ a WRITE setA NOTIFY changed)
    Q_PROPERTY(int b READ b WRITE setB NOTIFY changed)
    Q_PROPERTY(int lastBar READ lastBar NOTIFY changed)
    Q_PROPERTY(QString bars READ bars NOTIFY changed)
    Q_PROPERTY(QStringList presets READ presets NOTIFY changed)
    Q_PROPERTY(QString pedalsA READ pedalsA NOTIFY changed)
    Q_PROPERTY(QString pedalsB READ pedalsB NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool preparing READ preparing NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(int selected READ selected NOTIFY changed)
    // One map per version: name, playing, state ("Unavailable", "Heard" or the gain read-out), heard.
    Q_PROPERTY(QVariantList versions READ versions NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool canKeep READ canKeep NOTIFY changed)
    Q_PROPERTY(QString keepTitle READ keepTitle NOTIFY changed)

public:
    explicit RigCompareModel3(QObject* parent = nullptr);
    ~RigCompareModel3() override;

    QObject* deskObject() const;
    void setDeskObject(QObject* desk);

    bool english() const;
    QString trackName() const;
    int first() const { return first_; }
    void setFirst(int first);
    int a() const { return a_; }
    void setA(int a);
    int b() const { return b_; }
    void setB(int b);
    int lastBar() const;
    QString bars() const;
    QStringList presets() const;
    QString pedalsA() const;
    QString pedalsB() const;
    bool ready() const { return comparison_.has_value(); }
    bool preparing() const { return preparing_; }
    bool playing() const;
    int selected() const { return selected_; }
    QVariantList versions() const;
    QString status() const { return status_; }
    bool canKeep() const;
    QString keepTitle() const;

    RigRequest3 request() const;

    Q_INVOKABLE void stop();
    Q_INVOKABLE void listen(int index);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void prepare();
    // True when the version was kept and the sheet may close.
    Q_INVOKABLE bool keep();
    Q_INVOKABLE QString versionName(int index) const;
    // The scene phase (0 active): anything else stops playback.
    Q_INVOKABLE void setPhase(int phase);

    // For tests: the comparison as it stands, and a stand-in for a playback run to its end.
    const std::optional<RigComparison3>& comparison() const noexcept { return comparison_; }
    void finishedForTest(int index, bool ok) { played(index, ok); }

signals:
    void deskChanged();
    void changed();

private:
    QString t(const char* zh, const char* en) const;
    QString shown(const std::string& text) const;
    void requestChanged();
    void played(int index, bool ok);
    void timedOut();
    QString pedals(int preset) const;

    QPointer<desk::Desk3> desk_;
    int first_ = 0;
    int a_ = 2;
    int b_ = 4;
    std::optional<RigComparison3> comparison_;
    int selected_ = 0;
    std::unique_ptr<devices::Preview3> player_;
    bool preparing_ = false;
    std::stop_source render_;
    Uuid generation_ = Uuid::make();
    QString status_;
    std::optional<RigRequest3> last_;
};

}  // namespace quillmar::scenes
