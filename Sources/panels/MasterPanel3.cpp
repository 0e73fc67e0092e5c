/*
 * Exposes the master bus to QML through one table of rows, which both the reading and the writing
 * side walk. Reads look up the desk's current score each time, so a change made elsewhere shows
 * once changed() fires. Writes copy that score, alter its master part and install the copy.
 * Without a desk, reads give defaults and actions do nothing.
 */
#include "panels/MasterPanel3.h"

#include <QVariantMap>

#include "frame/Language.h"

namespace quillmar::panels {

// Each row ties a QML key to a Master3 member through a member pointer, so a new row here reaches
// both fields() and set(). The table is built on the first call and lives until exit, which keeps
// the returned reference valid.
const std::vector<MasterField3>& masterFields() {
    static const std::vector<MasterField3> fields{
        {"lowDB", "低频 dB", "Low dB", -24, 24, &Master3::lowDB},
        {"midDB", "中频 dB", "Mid dB", -24, 24, &Master3::midDB},
        {"highDB", "高频 dB", "High dB", -24, 24, &Master3::highDB},
        {"gainDB", "增益 dB", "Gain dB", -60, 24, &Master3::gainDB},
        {"threshold", "阈值 dB", "Thresh dB", -80, 0, &Master3::threshold},
        {"ratio", "压缩比", "Ratio", 1, 40, &Master3::ratio},
        {"ceiling", "上限 dB", "Ceiling dB", -30, 0, &Master3::ceiling},
    };
    return fields;
}

Master3 masterReset() {
    Master3 m;
    m.gainDB = 0;
    m.threshold = -12;
    m.ratio = 2;
    m.ceiling = -1;
    m.lowDB = m.midDB = m.highDB = 0;
    return m;
}

MasterState3::MasterState3(QObject* parent) : QObject(parent) {}

// The cast gives null for null or for an object of another type, and either detaches the panel.
// Links to the former desk are cleared before new ones are added.
void MasterState3::setDeskObject(QObject* object) {
    auto* desk = qobject_cast<desk::Desk3*>(object);
    if (desk == desk_) return;
    watch_.clear();
    desk_ = desk;
    if (desk) {
        watch_.add(connect(desk, &desk::Desk3::sessionChanged, this, &MasterState3::changed));
        // Meter updates raise the same signal as edits, because all four properties share it.
        watch_.add(connect(desk, &desk::Desk3::metersChanged, this, &MasterState3::changed));
    }
    emit changed();
}

void MasterState3::setEnglish(bool value) {
    if (value == english_) return;
    english_ = value;
    emit changed();
}

QVariantList MasterState3::fields() const {
    QVariantList out;
    // With no desk the rows still appear, filled from a default Master3.
    const Master3 master = desk_ ? desk_->session().current().score.master : Master3{};
    for (const auto& f : masterFields())
        out.push_back(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(f.key.data(), static_cast<qsizetype>(f.key.size()))},
                                  {QStringLiteral("name"), QString::fromUtf8(english_ ? f.en.data() : f.zh.data(),
                                                                             static_cast<qsizetype>((english_ ? f.en : f.zh).size()))},
                                  {QStringLiteral("value"), master.*f.field},
                                  {QStringLiteral("from"), f.lower},
                                  {QStringLiteral("to"), f.upper}});
    return out;
}

QString MasterState3::meters() const {
    if (!desk_) return {};
    return QString::fromStdString(frame::displayStatus(desk_->metersValue().toStdString(), english_));
}

// A key that matches no row changes nothing and emits nothing. For example, "ratio" with 4 writes
// 4 to the ratio of the copy.
void MasterState3::set(const QString& key, double value) {
    if (!desk_) return;
    for (const auto& f : masterFields()) {
        if (key.toStdString() != f.key) continue;
        document::Opus copy = desk_->session().current().score;
        copy.master.*f.field = value;
        desk_->install(std::move(copy));
        // Emitted whatever install() did, so the controls read back the value the session now
        // holds.
        emit changed();
        return;
    }
}

void MasterState3::reset() {
    if (!desk_) return;
    document::Opus copy = desk_->session().current().score;
    copy.master = masterReset();
    desk_->install(std::move(copy));
    emit changed();
}

void MasterState3::measure() {
    if (desk_) desk_->bounce("meter");
}

void MasterState3::exportMix() {
    if (desk_) desk_->bounce("wav");
}

}  // namespace quillmar::panels
