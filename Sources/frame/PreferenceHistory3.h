#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

#include "core/CommandHistory3.h"
#include "document/EditTarget3.h"
#include "frame/FocusRegistry3.h"
#include "platform/defaults/Defaults.h"

namespace quillmar::frame {

// Two-way access to one setting.
template <class T>
struct Binding3 {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

// Makes changes of settings undoable: each change through a tracked binding becomes one step, and the
// Edit menu reaches them through `target()`.
class PreferenceHistory3 : public EditSource3 {
    Q_OBJECT
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY commandsChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY commandsChanged)

public:
    // A way back to one earlier value of a setting.
    struct Value {
        std::function<void()> restore;  // writes that value back, recording nothing
        std::function<Value()> read;    // a Value for the setting's value at the time of calling
    };
    using Commands = CommandHistory3<Value, bool>;
    static constexpr std::int64_t limit = 40;

    explicit PreferenceHistory3(QObject* parent = nullptr);

    const Commands& commands() const noexcept { return commands_; }
    bool canUndo() const;
    bool canRedo() const;

    // "撤销设置"/"Undo setting" and "重做设置"/"Redo setting" in the interface language; its step reaches
    // this history only while it exists.
    document::EditTarget3 target();
    // The undo (false) or redo (true) title in the given language, for buttons bound to the switch.
    Q_INVOKABLE QString title(bool forward, bool english) const;
    document::EditTarget3 editTarget() override { return target(); }

    // One undo (false) or redo (true) step: the setting goes back to the stored value and the value it
    // had takes the other side.
    Q_INVOKABLE void step(bool forward);

    // A binding whose writes become steps: writing the current value does nothing; a different value is
    // recorded first (while this history exists), then written.
    template <class T>
    Binding3<T> track(Binding3<T> binding) {
        return Binding3<T>{binding.get, [history = QPointer<PreferenceHistory3>(this), binding](const T& value) {
                               if (binding.get() == value) return;
                               if (history) history->capture(snapshot(binding));
                               binding.set(value);
                           }};
    }

    // The present value of a binding as a way back to it.
    template <class T>
    static Value snapshot(const Binding3<T>& binding) {
        T now = binding.get();
        return Value{[binding, now] { binding.set(now); }, [binding] { return snapshot(binding); }};
    }

signals:
    void commandsChanged();

private:
    void capture(Value value);

    Commands commands_;
};

// One setting of the user's settings for QML, optionally tracked by a preference history: `value` reads
// the stored setting (a stored value of the wrong type reads as the fallback) and writes it. A skin reads
// as one of the nine raw values (anything else as "candy") and only a raw value can be written. Every
// object of the same key hears a write through any of them, including undo and redo.
class TrackedSetting3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QVariant fallback READ fallback WRITE setFallback NOTIFY fallbackChanged)
    Q_PROPERTY(PreferenceHistory3* history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)

public:
    enum class Kind { boolean, integer, skin, text };
    Q_ENUM(Kind)

    // Over the process-wide settings (QML), or over `defaults` (tests).
    explicit TrackedSetting3(QObject* parent = nullptr);
    TrackedSetting3(platform::Defaults& defaults, QString key, Kind kind, QVariant fallback,
                    PreferenceHistory3* history = nullptr, QObject* parent = nullptr);

    QString key() const { return key_; }
    void setKey(const QString& key);
    Kind kind() const { return kind_; }
    void setKind(Kind kind);
    QVariant fallback() const { return fallback_; }
    void setFallback(const QVariant& fallback);
    PreferenceHistory3* history() const { return history_; }
    void setHistory(PreferenceHistory3* history);

    QVariant value() const;
    void setValue(const QVariant& value);

signals:
    void keyChanged();
    void kindChanged();
    void fallbackChanged();
    void historyChanged();
    void valueChanged();

private:
    platform::Defaults& defaults() const;
    Binding3<QVariant> binding() const;
    // The value to store for `value`, or none when it is not one of this setting's values.
    std::optional<QVariant> accepted(const QVariant& value) const;

    platform::Defaults* defaults_ = nullptr;
    QString key_;
    Kind kind_ = Kind::boolean;
    QVariant fallback_;
    QPointer<PreferenceHistory3> history_;
};

// Tells every setting object that a key was written.
class SettingChanges3 : public QObject {
    Q_OBJECT
public:
    static SettingChanges3& shared();
signals:
    void changed(const QString& key);
};

}  // namespace quillmar::frame
