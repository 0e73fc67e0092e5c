/*
 * Keeps changes of stored settings as undoable steps and gives QML objects that read and write one
 * setting by key. A written value is first checked against the setting's kind, then goes through a
 * binding on the store; with a history attached, the value it replaces is captured before the
 * write. Undo and redo call the same binding directly, so they record nothing new. Each write
 * through a binding announces its key on one shared emitter, and the setting objects with that key
 * then signal a changed value.
 */
#include "frame/PreferenceHistory3.h"

#include <QtDebug>

#include "core/Lang.h"
#include "frame/StudioSkin.h"

namespace quillmar::frame {

// A Value holds only std::function members, which cannot be compared with each other, so the
// predicate answers false for any pair.
PreferenceHistory3::PreferenceHistory3(QObject* parent)
    : EditSource3(parent), commands_(limit, [](const Value&, const Value&) { return false; }) {}

bool PreferenceHistory3::canUndo() const { return commands_.pending || !commands_.ledger.past.empty(); }

// A pending command blocks redo even when the ledger still has future entries; for undo the same
// command counts as a step.
bool PreferenceHistory3::canRedo() const { return !commands_.pending && !commands_.ledger.future.empty(); }

QString PreferenceHistory3::title(bool forward, bool english) const {
    if (forward) return english ? QStringLiteral("Redo setting") : QStringLiteral("重做设置");
    return english ? QStringLiteral("Undo setting") : QStringLiteral("撤销设置");
}

document::EditTarget3 PreferenceHistory3::target() {
    document::EditTarget3 t;
    const bool english = Lang::english();
    // Titles and flags are copies taken at this moment; editTargetChanged tells holders to fetch a
    // new target after a capture or a step.
    t.undoTitle = title(false, english).toStdString();
    t.redoTitle = title(true, english).toStdString();
    t.canUndo = canUndo();
    t.canRedo = canRedo();
    t.step = [history = QPointer<PreferenceHistory3>(this)](bool forward) {
        if (history) history->step(forward);
    };
    return t;
}

void PreferenceHistory3::capture(Value value) {
    commands_.capture(std::move(value), true);
    emit commandsChanged();
    emit editTargetChanged();
}

void PreferenceHistory3::step(bool forward) {
    const Value* next = commands_.peek(forward);
    if (!next) return;
    // Copied because the pointer leads into the history, which closeGroup and advance modify
    // below.
    const Value target = *next;
    // Must be read before the restore overwrites it. With a setting changed from 3 to 5, undo
    // finds 3 as the target, reads 5 as the inverse for the redo side, then writes 3.
    Value inverse = target.read();
    commands_.closeGroup();
    const Commands::Command* taken = commands_.ledger.peek(forward);
    if (!taken) return;
    const bool label = taken->label;
    commands_.ledger.advance(forward, Commands::Command{std::move(inverse), label});
    // Runs after the ledger has moved, so whatever reacts to this write already sees the new undo
    // and redo state.
    target.restore();
    emit commandsChanged();
    emit editTargetChanged();
}

// Created on first use and never deleted, so setting objects destroyed late in the run can still
// disconnect from it.
SettingChanges3& SettingChanges3::shared() {
    static SettingChanges3* const instance = new SettingChanges3;
    return *instance;
}

TrackedSetting3::TrackedSetting3(QObject* parent) : QObject(parent) {
    // The key is compared when the signal arrives, so setKey needs no new connection.
    connect(&SettingChanges3::shared(), &SettingChanges3::changed, this, [this](const QString& key) {
        if (key == key_) emit valueChanged();
    });
}

TrackedSetting3::TrackedSetting3(platform::Defaults& defaults, QString key, Kind kind, QVariant fallback,
                                 PreferenceHistory3* history, QObject* parent)
    : TrackedSetting3(parent) {
    defaults_ = &defaults;
    key_ = std::move(key);
    kind_ = kind;
    fallback_ = std::move(fallback);
    history_ = history;
}

// A store passed to the constructor is held by pointer, also inside bindings a history keeps, so
// it must outlive both.
platform::Defaults& TrackedSetting3::defaults() const { return defaults_ ? *defaults_ : platform::defaults(); }

void TrackedSetting3::setKey(const QString& key) {
    if (key == key_) return;
    key_ = key;
    emit keyChanged();
    emit valueChanged();
}

void TrackedSetting3::setKind(Kind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    emit kindChanged();
    emit valueChanged();
}

void TrackedSetting3::setFallback(const QVariant& fallback) {
    fallback_ = fallback;
    emit fallbackChanged();
    emit valueChanged();
}

void TrackedSetting3::setHistory(PreferenceHistory3* history) {
    if (history == history_) return;
    history_ = history;
    emit historyChanged();
}

namespace {

QVariant readSetting(const platform::Defaults& store, const QString& key, TrackedSetting3::Kind kind,
                     const QVariant& fallback) {
    using Kind = TrackedSetting3::Kind;
    const std::optional<platform::DefaultsValue> stored = store.object(key.toStdString());
    switch (kind) {
    // The fallback plays no part for a skin.
    case Kind::skin: return QString::fromUtf8(rawValue(storedSkin(stored)).data());
    case Kind::boolean:
        if (stored && std::holds_alternative<bool>(*stored)) return std::get<bool>(*stored);
        return QVariant(fallback.isValid() && fallback.toBool());
    case Kind::integer:
        // The stored type must match exactly: a stored bool or string is not converted to a number
        // but gives the fallback, or 0 without one.
        if (stored && std::holds_alternative<std::int64_t>(*stored)) return qlonglong(std::get<std::int64_t>(*stored));
        return QVariant(fallback.isValid() ? fallback.toLongLong() : qlonglong(0));
    case Kind::text:
        if (stored && std::holds_alternative<std::string>(*stored)) {
            return QString::fromStdString(std::get<std::string>(*stored));
        }
        return QVariant(fallback.isValid() ? fallback.toString() : QString());
    }
    return fallback;
}

}  // namespace

QVariant TrackedSetting3::value() const {
    // Without a key the fallback is returned as it is, not converted to the kind.
    if (key_.isEmpty()) return fallback_;
    return readSetting(defaults(), key_, kind_, fallback_);
}

std::optional<QVariant> TrackedSetting3::accepted(const QVariant& value) const {
    switch (kind_) {
    case Kind::boolean:
        if (value.typeId() != QMetaType::Bool) return std::nullopt;
        return value;
    case Kind::integer: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        // QVariant would turn true into 1 and "12" into 12, so both types are refused explicitly.
        if (!ok || value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::QString) return std::nullopt;
        // Numbers from QML may arrive as doubles: 2.0 passes and is stored as 2, while 2.5 differs
        // from any integer it converts to and is refused.
        if (value.canConvert<double>() && value.toDouble() != static_cast<double>(n)) return std::nullopt;
        return QVariant(n);
    }
    case Kind::skin: {
        if (value.typeId() != QMetaType::QString) return std::nullopt;
        if (!parseSkin(value.toString().toStdString())) return std::nullopt;
        return value;
    }
    case Kind::text:
        if (value.typeId() != QMetaType::QString) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

Binding3<QVariant> TrackedSetting3::binding() const {
    platform::Defaults* store = &defaults();
    const QString key = key_;
    // Everything is captured by value, so a later setKey or setKind does not redirect a step
    // already recorded.
    auto get = [store, key, kind = kind_, fallback = fallback_] { return readSetting(*store, key, kind, fallback); };
    // Writes straight to the store, so an undo still lands after the window that made the change closed.
    auto set = [store, key, kind = kind_](const QVariant& v) {
        const std::string k = key.toStdString();
        // A store that cannot be written keeps the value for the run and tells the window itself.
        switch (kind) {
        case Kind::boolean: store->set(k, v.toBool()); break;
        case Kind::integer: store->set(k, static_cast<std::int64_t>(v.toLongLong())); break;
        case Kind::skin:
        case Kind::text: store->set(k, v.toString().toStdString()); break;
        }
        // Sent after the store is written, because listeners read the value again at once.
        emit SettingChanges3::shared().changed(key);
    };
    return Binding3<QVariant>{std::move(get), std::move(set)};
}

void TrackedSetting3::setValue(const QVariant& value) {
    if (key_.isEmpty()) return;
    const std::optional<QVariant> stored = accepted(value);
    if (!stored) {
        qWarning("Refused a value of the wrong kind for the setting %s", qPrintable(key_));
        return;
    }
    Binding3<QVariant> raw = binding();
    if (history_) {
        // The tracked binding skips equal values itself; the branch without a history has to make
        // that comparison on its own.
        history_->track(raw).set(*stored);
    } else if (raw.get() != *stored) {
        raw.set(*stored);
    }
}

}  // namespace quillmar::frame
