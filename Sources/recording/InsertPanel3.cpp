/*
 * Drives a sheet that puts an effect and an instrument plug-in on one track. A copy of the track
 * is taken, the plug-ins are scanned, the chosen one is loaded for its controls, and the edited
 * setup can be tested offline before the whole track is handed back. Scans, loads and tests run on
 * detached threads and report to the main thread, where `ticket_` decides whether a result still
 * counts: starting new work or timing out replaces it. Each slot has its own draft, so switching
 * between the slots keeps the settings of both until `apply` or `cancel`.
 */
#include "recording/InsertPanel3.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

#include "core/Failure.h"
#include "core/Text.h"
#include "desk/Desk3.h"
#include "frame/Language.h"
#include "frame/StudioLanguage.h"
#include "frame/ViewRegistry3.h"

namespace quillmar::recording {

using document::Part3;
using engine::AUSource3;
namespace Plugins3 = engine::Plugins3;

namespace {

bool english() { return frame::StudioLanguage::shared().english(); }

// Picks the language at the moment of the call, so a text stored in `status_` does not change when
// the language is switched later.
std::string t(std::string_view zh, std::string_view en) { return std::string(english() ? en : zh); }

// A `Failure` carries its own message, which is preferred; other exceptions fall back to `what()`.
std::string messageOf(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const Failure*>(&error)) return failure->message();
    return error.what();
}

// Length of the test signal and the index of its one non-zero sample; `impulseAt` must stay below
// `impulseFrames`, because `test` writes there unchecked.
constexpr std::int64_t impulseFrames = 132'300;
constexpr std::size_t impulseAt = 441;

}  // namespace

// What a load thread brings back. When `failure` is set, `loaded` reports it and ignores the two
// lists.
struct InsertPanel3::Loaded {
    std::optional<std::string> failure;
    std::vector<Plugins3::Knob> knobs;
    std::vector<AUSource3::Preset> presets;
};

// Without an `Apply` the panel still works, since `apply` checks the callback before it calls it;
// setting a desk supplies one.
InsertPanel3::InsertPanel3(QObject* parent) : InsertPanel3(Part3{}, nullptr, parent) {}

// Nothing is scanned here; the work starts with `appear`, once the track to edit is known.
InsertPanel3::InsertPanel3(Part3 part, Apply apply, QObject* parent)
    : QObject(parent), part_(std::move(part)), apply_(std::move(apply)),
      status_(t("正在扫描已安装的效果器…", "Scanning effects…")) {
    // Labels follow the language switch at once; `status` keeps the language it was set in.
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &InsertPanel3::changed);
}

InsertPanel3::~InsertPanel3() = default;

// Null once the desk is destroyed, because `desk_` is a guarded pointer.
QObject* InsertPanel3::deskObject() const { return desk_.data(); }

// The track is taken when the desk is set, before the sheet appears: the panel never follows later edits.
void InsertPanel3::setDeskObject(QObject* object) {
    auto* desk = qobject_cast<desk::Desk3*>(object);
    if (desk_ == desk) return;
    desk_ = desk;
    if (desk) {
        const auto& parts = *desk->session().current().score.parts;
        if (!parts.empty()) {
            // The index is forced into the list: with four parts, -1 gives part 0 and 9 gives part
            // 3. The size check above is needed because an empty list would make the upper bound
            // -1.
            const auto i = static_cast<std::size_t>(std::clamp<int>(desk->index(), 0, static_cast<int>(parts.size()) - 1));
            part_ = parts[i];
        }
        // Holds the desk through a `QPointer`, so applying after the desk is gone does nothing
        // instead of reaching a dead object.
        apply_ = [target = QPointer<desk::Desk3>(desk)](const Part3& part) {
            if (target) target->apply(part);
        };
    }
    emit deskChanged();
    emit changed();
}

// ---- Slots and drafts ----

std::string InsertPanel3::slot() const { return instrument_ ? t("乐器", "Instrument") : t("效果器", "Effect"); }

// The draft of the slot now shown, or an empty string if that slot has no plug-in.
std::string InsertPanel3::savedID() const {
    const auto& draft = instrument_ ? sourceDraft_ : effectDraft_;
    return draft.value_or(std::string());
}

// Writes to the slot that `instrument_` names now, so it has to run before that flag changes. With
// nothing selected it clears the draft.
void InsertPanel3::saveSlot() { (instrument_ ? sourceDraft_ : effectDraft_) = encoded(); }

// Packs the selected plug-in and its edited values into one string, the form that the drafts, the
// track and `choose` use. No selection gives no value rather than an empty configuration.
std::optional<std::string> InsertPanel3::encoded() const {
    if (selected_.empty()) return std::nullopt;
    return Plugins3::configuration(selected_, values_);
}

// Does not notify the view; callers emit `changed` once the rest of their state is set too.
void InsertPanel3::setStatus(std::string text) { status_ = std::move(text); }

// ---- Work off the main thread ----

template <typename Work, typename Done>
void InsertPanel3::background(Work work, Done done) {
    // `work` runs off the main thread and must neither touch the panel nor let an exception out,
    // which would end the process. That is why the callers copy what they need into it and catch
    // inside.
    std::thread([panel = QPointer<InsertPanel3>(this), work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        // Posted to the application object, not the panel, because the panel may be destroyed
        // while the thread runs. The guarded pointer is then tested on the main thread, just
        // before `done` uses it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [panel, done = std::move(done), result = std::move(result)]() mutable {
                if (panel) done(*panel, std::move(result));
            },
            Qt::QueuedConnection);
    }).detach();
}

// The panel is the timer's context, so a destroyed panel gets no call. A pending step cannot be
// cancelled otherwise, so each one compares its ticket first.
void InsertPanel3::after(std::chrono::milliseconds wait, std::function<void()> step) {
    QTimer::singleShot(wait, this, std::move(step));
}

// ---- Showing and hiding ----

void InsertPanel3::appear() {
    // Both drafts must be filled before `scan`, which may read the plug-in to reload from them.
    effectDraft_ = part_.au;
    sourceDraft_ = part_.auInstrument;
    selected_ = part_.au ? Plugins3::base(*part_.au) : std::string();
    scan();
}

void InsertPanel3::disappear() {
    // A fresh ticket makes results and timeouts still under way fall through once the sheet is
    // hidden; the threads themselves run on to their end.
    ticket_ = Uuid::make();
    loading_ = false;
}

// ---- Scan ----

void InsertPanel3::scan(bool reload) {
    // A loaded plug-in comes back with its current edits after the scan. If none is validly
    // loaded, the slot's saved draft is used instead. This must be read before `valid_` is cleared
    // below.
    std::string again = valid_ ? encoded().value_or(std::string()) : savedID();
    const bool slot = instrument_;
    // From here on, any earlier scan, load or test is out of date and its result will be dropped.
    const auto ticket = ticket_ = Uuid::make();
    setStatus(slot ? t("正在扫描已安装的乐器…", "Scanning instruments…")
                   : t("正在扫描已安装的效果器…", "Scanning effects…"));
    valid_ = false;
    testing_ = false;
    loading_ = false;
    emit changed();
    background(
        [slot, reload] {
            try {
                if (reload) Plugins3::rescan();
                return Plugins3::list(slot);
            } catch (const std::exception&) {
                // A failed scan counts as an empty list, so the panel goes on and a saved plug-in
                // is still tried.
                return std::vector<Plugins3::Item>{};
            }
        },
        [ticket, again](InsertPanel3& panel, std::vector<Plugins3::Item> list) {
            panel.scanned(ticket, again, std::move(list));
        });
    // A scan that finishes in time leads to `choose`, which replaces the ticket and so disarms
    // this timer.
    after(scanLimit, [this, ticket] {
        if (ticket_ != ticket) return;
        // Replacing the ticket keeps a list that arrives late from overwriting the timeout
        // message.
        ticket_ = Uuid::make();
        setStatus(t("扫描超时，可重新扫描或移除效果", "Scan timed out. Rescan or clear the plug-in."));
        // Having no plug-in needs no scan to be valid; a selected one has not been loaded, so it
        // stays invalid.
        valid_ = selected_.empty();
        emit changed();
    });
}

// Continues the scan on the main thread: stores the list, then reloads the plug-in that was noted
// before the scan began.
void InsertPanel3::scanned(const Uuid& ticket, std::string again, std::vector<Plugins3::Item> list) {
    if (ticket_ != ticket) return;
    plugins_ = std::move(list);
    choose(again);
}

// ---- Choice and loading ----

void InsertPanel3::idleStatus() {
    // Shown when no plug-in is chosen; the Chinese text also names the slot, the English one gives
    // just the count.
    if (plugins_.empty()) {
        setStatus(t("未发现可用插件，请检查系统 LV2 插件设置",
                    "No plug-ins found. Check the system LV2 plug-in settings."));
    } else if (english()) {
        setStatus("Available plug-ins · " + std::to_string(plugins_.size()));
    } else {
        setStatus("已发现 " + std::to_string(plugins_.size()) + " 个" + slot());
    }
}

// `id` may be a bare plug-in id or a full configuration. `selected_` keeps just the base, while
// the whole `id` travels to the load thread and on to `loaded`, which takes the saved values from
// it.
void InsertPanel3::choose(const std::string& id) {
    selected_ = Plugins3::base(id);
    presets_.clear();
    knobs_.clear();
    values_.clear();
    search_.clear();
    // Choosing nothing is valid at once; a plug-in becomes valid when `loaded` succeeds.
    valid_ = selected_.empty();
    testing_ = false;
    const auto ticket = ticket_ = Uuid::make();
    loading_ = !selected_.empty();
    if (selected_.empty()) {
        idleStatus();
        emit changed();
        return;
    }
    setStatus(t("正在载入插件…", "Loading plug-in…"));
    emit changed();
    after(loadLimit, [this, ticket] {
        // A finished load keeps its ticket, so the ticket alone cannot tell whether the load is
        // over; `valid_` and `loading_` do. Without them the timer would report a timeout on a
        // plug-in that loaded or failed long before.
        if (ticket_ != ticket || valid_ || !loading_) return;
        ticket_ = Uuid::make();
        loading_ = false;
        setStatus(t("插件载入超时，请更换插件", "Loading timed out. Try another plug-in."));
        emit changed();
    });
    const bool slot = instrument_;
    background(
        [id, slot] {
            Loaded result;
            try {
                // An instrument is inspected for controls and presets together; an effect is
                // opened for its controls alone, so its preset list stays empty.
                if (slot) {
                    auto [knobs, presets] = AUSource3::inspect(id);
                    result.knobs = std::move(knobs);
                    result.presets = std::move(presets);
                } else {
                    // Released here too: freeing an instance takes the host's lock, which a plug-in still
                    // hanging in its loading may hold.
                    auto unit = Plugins3::open(id, false);
                    result.knobs = Plugins3::knobs(*unit);
                    unit.reset();
                }
            } catch (const std::exception& error) {
                result.failure = messageOf(error);
            }
            return result;
        },
        [ticket, id](InsertPanel3& panel, Loaded result) { panel.loaded(ticket, id, std::move(result)); });
}

// Completes `choose`. On failure `valid_` stays false and the selection is kept, so the sheet
// still shows which plug-in could not be loaded.
void InsertPanel3::loaded(const Uuid& ticket, const std::string& id, Loaded result) {
    if (ticket_ != ticket) return;
    loading_ = false;
    if (result.failure) {
        setStatus(t("载入失败 · ", "Could not load · ") + frame::displayStatus(*result.failure, english()));
        emit changed();
        return;
    }
    knobs_ = std::move(result.knobs);
    presets_ = std::move(result.presets);
    try {
        // The values come from the configuration, not from the plug-in. If it cannot be decoded,
        // the plug-in still counts as loaded and `shown` falls back to each control's initial
        // value.
        values_ = Plugins3::decode(id).second;
    } catch (const std::exception&) {
        values_.clear();
    }
    valid_ = true;
    const auto n = std::to_string(knobs_.size());
    std::string text = english() ? "Loaded · " + n + " controls" : "已载入 · " + n + " 个可调参数";
    if (instrument_) text += t(" · 离线回放及导出生效", " · offline playback and export");
    setStatus(std::move(text));
    emit changed();
}

void InsertPanel3::setInstrument(bool instrument) {
    // Must come before `instrument_` changes, or the settings would land in the other slot. If the
    // plug-in never loaded, the older draft is kept rather than overwritten with empty values.
    if (valid_) saveSlot();
    ticket_ = Uuid::make();
    instrument_ = instrument;
    selected_ = Plugins3::base(savedID());
    query_.clear();
    knobs_.clear();
    values_.clear();
    presets_.clear();
    plugins_.clear();
    // Makes `scan` take the new slot's draft; with `valid_` still true it would encode the values
    // just cleared.
    valid_ = false;
    scan();
}

void InsertPanel3::reset() {
    // Loads again from the bare id, which drops the edited values. The copy matters because
    // `choose` takes a reference and assigns `selected_` while it still needs the id.
    if (!selected_.empty()) choose(std::string(selected_));
}

// ---- Parameters ----

float InsertPanel3::shown(const Plugins3::Knob& knob) const {
    // `values_` holds just what was saved or edited, so a control without an entry shows its
    // initial value.
    const auto found = values_.find(knob.id);
    return found == values_.end() ? knob.initial : found->second;
}

void InsertPanel3::setValue(std::uint64_t id, float value) {
    // NaN has to be stopped here, since `std::clamp` would pass it through.
    if (!std::isfinite(value)) return;
    const auto knob = std::find_if(knobs_.begin(), knobs_.end(), [&](const auto& k) { return k.id == id; });
    if (knob == knobs_.end()) return;
    // Limits the value to the control's range: for a control from 0 to 1, 1.7 is stored as 1.
    values_[id] = std::clamp(value, knob->low, knob->high);
    setStatus(t("参数已修改 · 可验证渲染", "Settings changed · ready to test"));
    emit changed();
}

// The id arrives as text because it has 64 bits, and a number in QML is a double, exact only up to
// 2^53. Text that is not a number is ignored.
void InsertPanel3::setKnob(const QString& id, double value) {
    bool ok = false;
    const auto key = id.toULongLong(&ok);
    if (ok) setValue(key, static_cast<float>(value));
}

void InsertPanel3::typeKnob(const QString& id, const QString& text) {
    bool ok = false;
    // Reads the number by the user's locale, the same one `fieldText` writes with.
    const float value = QLocale().toFloat(text.trimmed(), &ok);
    if (ok) setKnob(id, value);
    else emit changed();  // the field shows the stored value again
}

// Writes up to five decimals without trailing zeros: 0.5 becomes "0.50000" and then "0.5", and 3
// becomes "3.00000", "3." and then "3".
QString InsertPanel3::fieldText(float value) {
    QString text = QLocale().toString(static_cast<double>(value), 'f', 5);
    const QString point = QLocale().decimalPoint();
    // Zeros are cut only behind a decimal point; otherwise a text such as "100" would shrink to
    // "1".
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    // A tiny negative value rounds to "-0.00000" and is trimmed to "-0", so the sign is dropped
    // here.
    if (text == QStringLiteral("-0")) text = QStringLiteral("0");
    return text;
}

std::vector<Plugins3::Knob> InsertPanel3::shownKnobs() const {
    const auto search = search_.toStdString();
    std::vector<Plugins3::Knob> shown;
    for (const auto& knob : knobs_)
        if (text::contains(knob.name, search)) shown.push_back(knob);
    return shown;
}

// ---- Presets and the GM sound ----

bool InsertPanel3::showGM() const noexcept {
    // `valid_` is part of the test because `selected_` is already set while the plug-in is still
    // loading.
    return instrument_ && valid_ && selected_ == Plugins3::gm && part_.instrument != 3;
}

int InsertPanel3::preset() const {
    const auto found = values_.find(Plugins3::presetAddress);
    if (found == values_.end()) return -1;
    const float v = found->second;
    // Settings are floats, so only a whole number within the range of `int` counts as a preset:
    // 12.0 gives 12, 12.5 gives -1. The upper bound is excluded because 2147483648 is one more
    // than an `int` holds, and casting it would be undefined.
    if (!std::isfinite(v) || v != std::trunc(v) || v < -2147483648.0f || v >= 2147483648.0f) return -1;
    return static_cast<int>(v);
}

int InsertPanel3::program() const {
    const auto found = values_.find(Plugins3::programAddress);
    // Written as a negated comparison so that NaN gives 0 too, as negative values do.
    if (found == values_.end() || !(found->second > 0)) return 0;
    return static_cast<int>(std::min(found->second, 127.0f));
}

void InsertPanel3::setProgram(int program) {
    // Stored directly, not through `setValue`, which would ignore an address that is missing from
    // `knobs_`.
    values_[Plugins3::programAddress] = static_cast<float>(std::clamp(program, 0, 127));
    setStatus(t("已修改 GM 音色", "GM sound changed"));
    emit changed();
}

void InsertPanel3::choosePreset(int number) {
    // Starts from empty settings, so edits made before do not carry over into the preset. A
    // negative number, the "Default" entry, stores no preset at all.
    Settings settings;
    if (number >= 0) settings[Plugins3::presetAddress] = static_cast<float>(number);
    choose(Plugins3::configuration(selected_, settings));
}

// Sixteen groups of eight names make 128 entries, and the position is the program number: index 40
// is the first name of the sixth group, "Violin". The list is built once, on first use.
const std::vector<std::string>& InsertPanel3::gmEnglish() {
    static const std::vector<std::string> names = [] {
        static const char* const groups[16] = {
            "Acoustic Grand Piano|Bright Piano|Electric Grand|Honky-tonk|Electric Piano 1|Electric Piano 2|Harpsichord|Clavinet",
            "Celesta|Glockenspiel|Music Box|Vibraphone|Marimba|Xylophone|Tubular Bells|Dulcimer",
            "Drawbar Organ|Percussive Organ|Rock Organ|Pipe Organ|Reed Organ|Accordion|Harmonica|Tango Accordion",
            "Nylon Guitar|Steel Guitar|Jazz Guitar|Clean Guitar|Muted Guitar|Overdrive Guitar|Distortion Guitar|Guitar Harmonics",
            "Acoustic Bass|Finger Bass|Pick Bass|Fretless Bass|Slap Bass 1|Slap Bass 2|Synth Bass 1|Synth Bass 2",
            "Violin|Viola|Cello|Contrabass|Tremolo Strings|Pizzicato Strings|Harp|Timpani",
            "Strings 1|Strings 2|Synth Strings 1|Synth Strings 2|Choir Aahs|Voice Oohs|Synth Voice|Orchestra Hit",
            "Trumpet|Trombone|Tuba|Muted Trumpet|French Horn|Brass Section|Synth Brass 1|Synth Brass 2",
            "Soprano Sax|Alto Sax|Tenor Sax|Baritone Sax|Oboe|English Horn|Bassoon|Clarinet",
            "Piccolo|Flute|Recorder|Pan Flute|Blown Bottle|Shakuhachi|Whistle|Ocarina",
            "Square Lead|Saw Lead|Calliope|Chiff|Charang|Voice Lead|Fifths|Bass + Lead",
            "Fantasy|Warm Pad|Polysynth|Choir Pad|Bowed Pad|Metallic Pad|Halo|Sweep",
            "Rain|Soundtrack|Crystal|Atmosphere|Brightness|Goblins|Echoes|Sci-Fi",
            "Sitar|Banjo|Shamisen|Koto|Kalimba|Bagpipe|Fiddle|Shanai",
            "Tinkle Bell|Agogo|Steel Drums|Woodblock|Taiko|Melodic Tom|Synth Drum|Reverse Cymbal",
            "Fret Noise|Breath|Seashore|Birdsong|Telephone|Helicopter|Applause|Gunshot",
        };
        std::vector<std::string> all;
        for (const char* group : groups) {
            std::string_view rest = group;
            while (true) {
                const auto bar = rest.find('|');
                // When no bar is left, `bar` is `npos` and `substr` takes the rest, so the last
                // name of a group is added before the loop ends.
                all.emplace_back(rest.substr(0, bar));
                if (bar == std::string_view::npos) break;
                rest.remove_prefix(bar + 1);
            }
        }
        return all;
    }();
    return names;
}

// ---- Test render ----

void InsertPanel3::test() {
    // The test works on a copy of the settings as they are now; later edits do not reach the
    // running render.
    const auto configuration = encoded();
    if (!configuration) return;
    const bool slot = instrument_;
    const auto ticket = ticket_ = Uuid::make();
    testing_ = true;
    setStatus(slot ? t("正在离线测试音符响应…", "Testing note response offline…")
                   : t("正在离线测试脉冲响应…", "Testing impulse response offline…"));
    emit changed();
    using Outcome = std::pair<std::optional<float>, std::string>;
    background(
        [c = *configuration, slot]() -> Outcome {
            try {
                if (slot) return {AUSource3::audition(c), {}};
                std::vector<float> impulse(impulseFrames, 0.0f);
                // An effect gets silence with a single sample of 0.5, and the peak of what it
                // returns tells whether a signal comes through. An instrument has no input to
                // feed, so it is auditioned instead.
                impulse[impulseAt] = 0.5f;
                const auto mix = Plugins3::render(impulse, std::nullopt, c).first;
                float peak = 0;
                for (const float x : mix)
                    if (!std::isnan(x)) peak = std::max(peak, std::fabs(x));
                return {peak, {}};
            } catch (const std::exception& error) {
                // No peak together with a message means failure, which `tested` keeps apart from a
                // render that ran but was silent.
                return {std::nullopt, messageOf(error)};
            }
        },
        [ticket](InsertPanel3& panel, Outcome outcome) {
            panel.tested(ticket, outcome.first, std::move(outcome.second));
        });
    after(testLimit, [this, ticket] {
        // `tested` leaves the ticket as it is, so `testing_` shows whether the result came before
        // this limit.
        if (ticket_ != ticket || !testing_) return;
        ticket_ = Uuid::make();
        testing_ = false;
        setStatus(t("插件未及时响应", "Plug-in timed out"));
        emit changed();
    });
}

void InsertPanel3::tested(const Uuid& ticket, std::optional<float> peak, std::string failure) {
    if (ticket_ != ticket) return;
    testing_ = false;
    if (!peak) {
        setStatus(t("渲染失败 · ", "Render failed · ") + frame::displayStatus(failure, english()));
    } else if (*peak > 0) {
        // Full scale is 1.0, so a peak of 0.5 reads as -6.0 dBFS. The branch for values above zero
        // keeps zero away from the logarithm.
        const float db = 20.0f * std::log10(*peak);
        setStatus(QString::asprintf(english() ? "Rendered · peak %.1f dBFS" : "渲染通过 · 峰值 %.1f dBFS",
                                    static_cast<double>(db))
                      .toStdString());
    } else {
        setStatus(t("测试结果静音，请检查参数", "No signal. Check the settings."));
    }
    emit changed();
}

// ---- Apply and Cancel ----

void InsertPanel3::apply() {
    if (!canApply()) return;
    // Hands over the whole track with both slots: the visible one from the current edits, the
    // hidden one from its draft. An effect edited before switching to the instrument slot is
    // therefore applied as well.
    Part3 copy = part_;
    if (instrument_) {
        copy.au = effectDraft_;
        copy.auInstrument = encoded();
    } else {
        copy.au = encoded();
        copy.auInstrument = sourceDraft_;
    }
    if (apply_) apply_(copy);
    if (dismiss) dismiss();
    emit closed();
}

// The drafts live in the panel alone, so closing without calling `apply_` leaves the track as it
// was.
void InsertPanel3::cancel() {
    if (dismiss) dismiss();
    emit closed();
}

// ---- What the sheet shows ----

std::vector<InsertPanel3::Entry> InsertPanel3::pickerEntries() const {
    std::vector<Entry> entries;
    entries.push_back({"", instrument_ ? t("内置音源与轨道采样", "Built-in sounds and samples")
                                       : t("无插入效果", "No insert effect")});
    // A selected plug-in that the scan did not list still gets an entry, so the picker can show
    // the current choice, for example after a failed scan.
    const bool listed = std::any_of(plugins_.begin(), plugins_.end(), [&](const auto& p) { return p.id == selected_; });
    if (!selected_.empty() && !listed) entries.push_back({selected_, t("当前插件 · ", "Current plug-in · ") + selected_});
    const auto query = query_.toStdString();
    // The filter looks at name and maker together, and the selected plug-in stays in the list even
    // when it does not match.
    for (const auto& item : plugins_)
        if (item.id == selected_ || text::contains(item.name + " " + item.maker, query))
            entries.push_back({item.id, item.name + "  ·  " + item.maker});
    return entries;
}

void InsertPanel3::setQuery(const QString& query) {
    // Setting the same text again sends no signal, which spares the view a pointless refresh.
    if (query_ == query) return;
    query_ = query;
    emit changed();
}

void InsertPanel3::setSearch(const QString& search) {
    if (search_ == search) return;
    search_ = search;
    emit changed();
}

QString InsertPanel3::trackName() const { return QString::fromStdString(frame::label(part_.name, english())); }

QVariantList InsertPanel3::entries() const {
    QVariantList list;
    for (const auto& entry : pickerEntries())
        list.push_back(QVariantMap{{"tag", QString::fromStdString(entry.tag)},
                                   {"label", QString::fromStdString(entry.label)}});
    return list;
}

QVariantList InsertPanel3::rows() const {
    QVariantList list;
    for (const auto& knob : shownKnobs()) {
        const float value = shown(knob);
        // The id goes out as text and comes back through `setKnob` or `typeKnob`, so it has to be
        // the plain decimal form that `toULongLong` reads.
        list.push_back(QVariantMap{{"id", QString::number(knob.id)},
                                   {"name", QString::fromStdString(knob.name)},
                                   {"unit", QString::fromStdString(knob.unit)},
                                   {"low", knob.low},
                                   {"high", knob.high},
                                   {"value", value},
                                   {"text", fieldText(value)}});
    }
    return list;
}

QVariantList InsertPanel3::presetEntries() const {
    // The value -1 is what `preset` returns when no usable preset is stored, so this entry is the
    // one shown then.
    QVariantList list{QVariantMap{{"value", -1}, {"label", QString::fromStdString(t("默认", "Default"))}}};
    for (const auto& preset : presets_)
        list.push_back(QVariantMap{{"value", static_cast<qlonglong>(preset.id)},
                                   {"label", QString::fromStdString(preset.name)}});
    return list;
}

QVariantList InsertPanel3::gmEntries() const {
    QVariantList list;
    const auto& names = english() ? gmEnglish() : AUSource3::gmNames();
    // The value counts from 0 as `setProgram` expects, while the label counts from 1: value 40
    // reads "41  Violin" in English.
    for (std::size_t i = 0; i < names.size(); ++i)
        list.push_back(QVariantMap{{"value", static_cast<int>(i)},
                                   {"label", QString::number(i + 1) + QStringLiteral("  ") + QString::fromStdString(names[i])}});
    return list;
}


}  // namespace quillmar::recording
