#pragma once

// The output device and WAV export options of a desk. It keeps its own list of output devices, listed on
// a worker when shown and on request; a refresh never changes the desk's device.

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

#include "desk/Desk3.h"
#include "devices/AudioPort3.h"
#include "frame/PreferenceHistory3.h"

#include "frame/Links3.h"

namespace quillmar::panels {

struct OutputEntry3 {
    std::string tag;
    std::string text;
    friend bool operator==(const OutputEntry3&, const OutputEntry3&) = default;
};

// "System default", then "Device offline" only for a stored id that is not listed, then the devices.
std::vector<OutputEntry3> outputEntries(const std::string& device, const std::vector<devices::AudioPort3>& ports,
                                        bool english);

class OutputOptions3 : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(OutputOptionsState3)
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY changed)
    Q_PROPERTY(QObject* preferences READ preferencesObject WRITE setPreferencesObject NOTIFY changed)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(int current READ current NOTIFY changed)
    Q_PROPERTY(int rate READ rate NOTIFY changed)
    Q_PROPERTY(int bits READ bits NOTIFY changed)

public:
    explicit OutputOptions3(QObject* parent = nullptr);

    QObject* deskObject() const { return desk_.data(); }
    void setDeskObject(QObject* desk);
    QObject* preferencesObject() const { return preferences_.data(); }
    void setPreferencesObject(QObject* history);
    bool english() const { return english_; }
    void setEnglish(bool value);
    QVariantList entries() const;
    int current() const;
    int rate() const { return desk_ ? desk_->rate() : 44100; }
    int bits() const { return desk_ ? desk_->bits() : 16; }

    // Stops playback, then writes the device; never a preference step.
    Q_INVOKABLE void choose(const QString& tag);
    Q_INVOKABLE void setRate(int rate);
    Q_INVOKABLE void setBits(int bits);
    Q_INVOKABLE void refresh();

    void setDevices(std::vector<devices::AudioPort3> ports);
    const std::vector<devices::AudioPort3>& devices() const { return ports_; }

signals:
    void changed();
    void refreshed();

private:
    void write(bool rate, int value);

    QPointer<desk::Desk3> desk_;
    QPointer<frame::PreferenceHistory3> preferences_;
    frame::Links3 watch_;
    bool english_ = false;
    std::vector<devices::AudioPort3> ports_;
};

}  // namespace quillmar::panels
