#pragma once

// The mixer: one strip per track with volume, pan, two sends, three equaliser bands, mute, solo and a
// sidechain key. Every action builds a copy of the whole track and hands it to the desk as one undo step.

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <vector>

#include "desk/Desk3.h"
#include "document/Opus.h"

#include "frame/Links3.h"

namespace quillmar::panels {

struct Strip3 {
    // Whether the track holds the lane with at least one point.
    static bool curve(const document::Part3& part, std::string_view lane);
    // The lowest and highest value of a lane when its curve is offset.
    static std::pair<double, double> laneRange(std::string_view lane);
    // Sets a field and moves the lane's whole curve by the same amount, each point clamped to the lane.
    static void set(document::Part3& part, std::string_view lane, double document::Part3::*field, double value);
    // The key track's name, or "关闭"/"Off" when there is none or it names no track.
    static std::string keyName(const document::Part3& part, const std::vector<document::Part3>& sources, bool english);
    // Choosing a key (none disables the sidechain and keeps the depth); a new key with no depth gets 0.4.
    static void choose(document::Part3& part, std::optional<Uuid> key);
};

class MixerState3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY changed)
    Q_PROPERTY(bool narrow READ narrow WRITE setNarrow NOTIFY changed)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(QVariantList strips READ strips NOTIFY stripsChanged)
    Q_PROPERTY(int focusIndex READ focusIndex NOTIFY stripsChanged)
    Q_PROPERTY(double stripWidth READ stripWidth NOTIFY changed)

public:
    explicit MixerState3(QObject* parent = nullptr);

    QObject* deskObject() const { return desk_.data(); }
    void setDeskObject(QObject* desk);
    bool narrow() const { return narrow_; }
    void setNarrow(bool value);
    bool english() const { return english_; }
    void setEnglish(bool value);
    const QVariantList& strips() const { return strips_; }
    int focusIndex() const { return focus_; }
    double stripWidth() const { return narrow_ ? 108 : 166; }
    std::size_t builds() const { return builds_; }

    // Commits, each on the track as the desk holds it now (a track gone by then changes nothing).
    Q_INVOKABLE void setVolume(const QString& id, double value);
    Q_INVOKABLE void setPan(const QString& id, double value);
    Q_INVOKABLE void setSend(const QString& id, bool b, double value);
    // band 0 Hi, 1 Mid, 2 Lo; curves untouched.
    Q_INVOKABLE void setBand(const QString& id, int band, double value);
    Q_INVOKABLE void toggleMute(const QString& id);
    Q_INVOKABLE void toggleSolo(const QString& id);
    // An empty key disables the sidechain.
    Q_INVOKABLE void chooseKey(const QString& id, const QString& key);
    Q_INVOKABLE void setDucking(const QString& id, double value);
    Q_INVOKABLE void focus(const QString& id);
    // The contentX that centres the focused strip, clamped to the content.
    Q_INVOKABLE double centre(double viewWidth) const;

    // The controls' rules for QML.
    Q_INVOKABLE QString dialNumber(double v, double lower, double upper, bool pan) const;
    Q_INVOKABLE double dialDrag(double amount, double lower, double upper, double dy) const;
    Q_INVOKABLE double dialStep(double amount, double lower, double upper, bool up) const;
    Q_INVOKABLE QString volumeDb(double v) const;
    Q_INVOKABLE double volumeDrag(double value, double dy) const;
    Q_INVOKABLE double volumeStep(double value, bool up) const;
    Q_INVOKABLE double volumePosition(double value) const;

signals:
    void changed();
    void stripsChanged();

private:
    void pull();
    template <class Edit>
    void edit(const QString& id, Edit&& change);

    QPointer<desk::Desk3> desk_;
    frame::Links3 watch_;
    bool narrow_ = false;
    bool english_ = false;
    int focus_ = 0;
    std::string key_;
    QVariantList strips_;
    std::size_t builds_ = 0;
};

}  // namespace quillmar::panels
