/*
 * Lists the output devices a desk can play through and hands the user's device, rate and bits
 * choices to that desk. The stored desk, language and port list are the inputs: setting one emits
 * changed, and entries and current then rebuild the same list from them. A device choice goes
 * straight to the desk, while rate and bits pass through the preference history when one is set.
 * New ports arrive from a worker thread by way of setDevices.
 */
#include "panels/OutputOptions3.h"

#include <QVariantMap>
#include <algorithm>
#include <thread>

#include <QCoreApplication>

namespace quillmar::panels {

using devices::AudioPort3;

// The empty tag means the system default and comes first, so the result always has a row. With "x"
// stored and ports "a" and "b", the tags run "", "x", "a", "b"; once "x" is a port itself, the
// offline row is gone.
std::vector<OutputEntry3> outputEntries(const std::string& device, const std::vector<AudioPort3>& ports, bool english) {
    std::vector<OutputEntry3> out{{"", english ? "System default" : "系统默认"}};
    const bool listed = std::any_of(ports.begin(), ports.end(), [&](const AudioPort3& p) { return p.id == device; });
    if (!device.empty() && !listed) out.push_back({device, english ? "Device offline" : "设备未连接"});
    for (const auto& p : ports) out.push_back({p.id, p.description()});
    return out;
}

OutputOptions3::OutputOptions3(QObject* parent) : QObject(parent) {}

void OutputOptions3::setDeskObject(QObject* object) {
    // An object of another type casts to null and so detaches the desk, just as null does.
    auto* desk = qobject_cast<desk::Desk3*>(object);
    if (desk == desk_) return;
    watch_.clear();
    desk_ = desk;
    if (desk) {
        watch_.add(connect(desk, &desk::Desk3::deviceChanged, this, &OutputOptions3::changed));
        watch_.add(connect(desk, &desk::Desk3::rateChanged, this, &OutputOptions3::changed));
        watch_.add(connect(desk, &desk::Desk3::bitsChanged, this, &OutputOptions3::changed));
    }
    emit changed();
}

void OutputOptions3::setPreferencesObject(QObject* history) {
    preferences_ = qobject_cast<frame::PreferenceHistory3*>(history);
    emit changed();
}

void OutputOptions3::setEnglish(bool value) {
    if (value == english_) return;
    english_ = value;
    emit changed();
}

QVariantList OutputOptions3::entries() const {
    QVariantList out;
    const std::string device = desk_ ? desk_->deviceValue().toStdString() : std::string();
    for (const auto& e : outputEntries(device, ports_, english_))
        out.push_back(QVariantMap{{QStringLiteral("tag"), QString::fromStdString(e.tag)},
                                  {QStringLiteral("text"), QString::fromStdString(e.text)}});
    return out;
}

// Searches the list that entries shows, so the index fits its rows: ports "a" and "b" with "b"
// stored give 2.
int OutputOptions3::current() const {
    const std::string device = desk_ ? desk_->deviceValue().toStdString() : std::string();
    const auto list = outputEntries(device, ports_, english_);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].tag == device) return static_cast<int>(i);
    return 0;
}

void OutputOptions3::choose(const QString& tag) {
    if (!desk_) return;
    desk_->stop();
    desk_->setDeviceValue(tag);
}

void OutputOptions3::write(bool isRate, int value) {
    if (!desk_) return;
    // The closures copy the QPointer, not a raw pointer: should the binding outlive the desk,
    // reading gives 0 and writing does nothing.
    frame::Binding3<int> binding{
        [desk = desk_, isRate] { return desk ? (isRate ? desk->rate() : desk->bits()) : 0; },
        [desk = desk_, isRate](const int& v) {
            if (!desk) return;
            if (isRate) desk->setRate(v);
            else desk->setBits(v);
        }};
    if (preferences_) binding = preferences_->track(binding);
    binding.set(value);
}

void OutputOptions3::setRate(int rate) { write(true, rate); }

void OutputOptions3::setBits(int bits) { write(false, bits); }

void OutputOptions3::setDevices(std::vector<AudioPort3> ports) {
    ports_ = std::move(ports);
    emit changed();
    emit refreshed();
}

// Listing asks the sound server and may take a while: a worker lists, the result comes back queued to
// this object only while it still exists.
void OutputOptions3::refresh() {
    std::thread([target = QPointer<OutputOptions3>(this)] {
        auto ports = AudioPort3::hardware(true);
        // Posting to qApp keeps the worker from touching a target that may be gone; the pointer is
        // tested on the application's thread, right before use.
        QMetaObject::invokeMethod(
            qApp, [target, ports = std::move(ports)]() mutable {
                if (target) target->setDevices(std::move(ports));
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace quillmar::panels
