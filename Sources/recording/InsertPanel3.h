#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Uuid.h"
#include "document/Opus.h"
#include "engine/AUSource3.h"
#include "engine/Plugins3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::recording {

// The sheet in which the user gives one track an LV2 instrument (the source slot) and an LV2 insert effect
// (the effect slot). It works on its own copy of the track: scans, loads and test renders run on threads
// of their own and never touch the project; only Apply commits, both slots in one step.
//
// Every asynchronous request remembers `ticket` when it starts and acts only while it still matches, so
// a late answer never overwrites a newer choice; superseded work is never cancelled or joined, its result
// is simply dropped. Each request also has a main-thread time-out, so a plug-in that never answers leaves
// the panel usable. Status texts are composed in the language of the moment they are set.
class InsertPanel3 : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(InsertPanelState3)
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY deskChanged)
    Q_PROPERTY(QString status READ statusValue NOTIFY changed)
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString selected READ selectedValue NOTIFY changed)
    Q_PROPERTY(QString slot READ slotValue NOTIFY changed)
    Q_PROPERTY(bool instrument READ instrument WRITE setInstrument NOTIFY changed)
    Q_PROPERTY(QString query READ queryValue WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString search READ searchValue WRITE setSearch NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList presetEntries READ presetEntries NOTIFY changed)
    Q_PROPERTY(QVariantList gmEntries READ gmEntries NOTIFY changed)
    Q_PROPERTY(int knobCount READ knobCount NOTIFY changed)
    Q_PROPERTY(bool showSwitch READ showSwitch NOTIFY changed)
    Q_PROPERTY(bool showFilter READ showFilter NOTIFY changed)
    Q_PROPERTY(bool showPresets READ showPresets NOTIFY changed)
    Q_PROPERTY(bool showGM READ showGM NOTIFY changed)
    Q_PROPERTY(int preset READ preset NOTIFY changed)
    Q_PROPERTY(int program READ program NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(QString trackName READ trackName NOTIFY changed)

public:
    using Settings = engine::Plugins3::Settings;
    using Apply = std::function<void(const document::Part3&)>;

    explicit InsertPanel3(QObject* parent = nullptr);
    InsertPanel3(document::Part3 part, Apply apply, QObject* parent = nullptr);
    ~InsertPanel3() override;

    // The three waits of the panel (8, 14 and 15 s); tests shorten them.
    std::chrono::milliseconds scanLimit{8000};
    std::chrono::milliseconds loadLimit{14000};
    std::chrono::milliseconds testLimit{15000};
    // Closes the sheet (the host's); Apply and Cancel call it last.
    std::function<void()> dismiss;

    // The desk whose focused track the panel edits, committing through `Desk3::apply`.
    QObject* deskObject() const;
    void setDeskObject(QObject* desk);

    // ---- State ----
    const document::Part3& part() const noexcept { return part_; }
    const std::vector<engine::Plugins3::Item>& plugins() const noexcept { return plugins_; }
    const std::string& selected() const noexcept { return selected_; }
    const std::vector<engine::Plugins3::Knob>& knobs() const noexcept { return knobs_; }
    const Settings& values() const noexcept { return values_; }
    const std::vector<engine::AUSource3::Preset>& presets() const noexcept { return presets_; }
    const std::string& status() const noexcept { return status_; }
    bool valid() const noexcept { return valid_; }
    bool testing() const noexcept { return testing_; }
    bool loading() const noexcept { return loading_; }
    bool instrument() const noexcept { return instrument_; }
    const Uuid& ticket() const noexcept { return ticket_; }
    const std::optional<std::string>& effectDraft() const noexcept { return effectDraft_; }
    const std::optional<std::string>& sourceDraft() const noexcept { return sourceDraft_; }

    std::string slot() const;
    std::string savedID() const;
    void saveSlot();
    std::optional<std::string> encoded() const;

    // ---- Operations ----
    // The sheet was shown: the drafts from the track, its effect chosen, then a scan.
    Q_INVOKABLE void appear();
    // The sheet went away: nothing pending changes the panel any more.
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void scan() { scan(false); }
    // The Rescan button: the same, reading the installed plug-ins again first.
    Q_INVOKABLE void rescan() { scan(true); }
    void choose(const std::string& id);
    Q_INVOKABLE void chooseValue(const QString& id) { choose(id.toStdString()); }
    void setInstrument(bool instrument);
    Q_INVOKABLE void reset();
    // A value from a slider or the number field: ignored unless finite, then clamped.
    void setValue(std::uint64_t id, float value);
    Q_INVOKABLE void setKnob(const QString& id, double value);
    // The number field's text, read in the user's locale; text that is no finite number is ignored.
    Q_INVOKABLE void typeKnob(const QString& id, const QString& text);
    // The value a row shows: its entry in `values`, else the knob's initial value.
    float shown(const engine::Plugins3::Knob& knob) const;
    Q_INVOKABLE void setProgram(int program);
    Q_INVOKABLE void choosePreset(int number);
    Q_INVOKABLE void test();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void cancel();

    // ---- What the sheet shows ----
    struct Entry {
        std::string tag;
        std::string label;
    };
    std::vector<Entry> pickerEntries() const;
    // The knobs that pass the parameter filter.
    std::vector<engine::Plugins3::Knob> shownKnobs() const;
    bool showSwitch() const noexcept { return part_.instrument != 4; }
    bool showFilter() const noexcept { return knobs_.size() > 8; }
    bool showPresets() const noexcept { return instrument_ && valid_ && !selected_.empty() && !presets_.empty(); }
    bool showGM() const noexcept;
    int preset() const;
    int program() const;
    bool canApply() const noexcept { return valid_ && !testing_; }
    // The track's name, through the label table in English.
    QString trackName() const;
    // A value as the number field shows it: 0 to 5 fraction digits in the default locale.
    static QString fieldText(float value);
    // The 128 English General MIDI names.
    static const std::vector<std::string>& gmEnglish();

    QString statusValue() const { return QString::fromStdString(status_); }
    QString selectedValue() const { return QString::fromStdString(selected_); }
    QString slotValue() const { return QString::fromStdString(slot()); }
    QString queryValue() const { return query_; }
    void setQuery(const QString& query);
    QString searchValue() const { return search_; }
    void setSearch(const QString& search);
    QVariantList entries() const;
    QVariantList rows() const;
    QVariantList presetEntries() const;
    QVariantList gmEntries() const;
    int knobCount() const noexcept { return static_cast<int>(knobs_.size()); }

signals:
    void changed();
    void deskChanged();
    // Apply or Cancel: the host closes the sheet.
    void closed();

private:
    struct Loaded;
    void scan(bool reload);
    void setStatus(std::string text);
    void idleStatus();
    void scanned(const Uuid& ticket, std::string again, std::vector<engine::Plugins3::Item> list);
    void loaded(const Uuid& ticket, const std::string& id, Loaded result);
    void tested(const Uuid& ticket, std::optional<float> peak, std::string failure);
    // Runs `work` on a thread of its own and hands its result to `done` on the main thread, if the
    // panel still exists then.
    template <typename Work, typename Done>
    void background(Work work, Done done);
    void after(std::chrono::milliseconds wait, std::function<void()> step);

    document::Part3 part_;
    Apply apply_;
    QPointer<desk::Desk3> desk_;
    std::vector<engine::Plugins3::Item> plugins_;
    std::string selected_;
    std::vector<engine::Plugins3::Knob> knobs_;
    Settings values_;
    QString query_;
    std::string status_;
    bool valid_ = false;
    Uuid ticket_ = Uuid::make();
    bool testing_ = false;
    QString search_;
    bool instrument_ = false;
    std::optional<std::string> effectDraft_;
    std::optional<std::string> sourceDraft_;
    std::vector<engine::AUSource3::Preset> presets_;
    // Set by `choose` while a load is out; its result clears it, so the load time-out can tell a load
    // that never answered from one that failed, whatever the language is now.
    bool loading_ = false;
};

// Registers the panel's view in the frame's view registry ("InsertPanel3"). Call once from the main thread.
void registerRecordingViews();

}  // namespace quillmar::recording
