/*
 * Formats bus names and routing or playback facts as the short English or Chinese texts of the
 * audio views. The free functions work from their arguments alone. The QObject keeps the facts its
 * setters receive, adds the live counts of a playback desk, and formats again after each setter
 * that changes something, desk signal or language switch. It compares the new text with the last
 * one, so summaryChanged fires only when the words differ.
 */
#include "audiokit/AudioTexts3.h"

#include <charconv>
#include <cstdint>
#include <unordered_set>

#include "appaudio/PlaybackDesk3.h"
#include "frame/StudioLanguage.h"

namespace quillmar::audiokit {

namespace {

// `one` is the whole English text with its number, while `many` and `zh` are suffixes put after n.
// Zero takes the plural: "0 apps", "1 app", "2 apps".
std::string count(std::size_t n, bool english, const char* one, const char* many, const char* zh) {
    if (english) return n == 1 ? std::string(one) : std::to_string(n) + many;
    return std::to_string(n) + zh;
}

}  // namespace

std::string displayName(std::string_view name, bool english) {
    if (name == "Mix") return english ? "Main mix" : "主混音";
    constexpr std::string_view prefix = "Mix ";
    // The strict comparison leaves at least one character in rest, so front() is valid; "Mix "
    // with nothing behind it stays unchanged.
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
        std::string_view rest = name.substr(prefix.size());
        // from_chars takes a minus but no plus; exactly one plus is ours to drop.
        const bool plus = rest.front() == '+';
        if (plus) rest.remove_prefix(1);
        std::int64_t n = 0;
        // Dropping the plus may empty rest, as in "Mix +", so it is tested again. "++5" and "+-5"
        // are refused here, while "-5" alone is parsed.
        if (!rest.empty() && rest.front() != '+' && !(plus && rest.front() == '-')) {
            const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
            // The error test refuses values outside 64 bits, the end test refuses trailing
            // characters. "Mix +07" parses to 7 and reads "Mix 7"; "Mix 2a" stops at the a and
            // stays as it is.
            if (error == std::errc() && end == rest.data() + rest.size())
                return (english ? "Mix " : "混音 ") + std::to_string(n);
        }
    }
    return std::string(name);
}

// The first case that fits wins, so the order of the tests is the priority. On the playback pane,
// 3 apps, idle, no takes and 2 states read "3 apps · 2 routed"; with idle false the same facts
// read "3 apps · Capture active".
std::string audioSummary(const AudioSummaryFacts3& facts, bool english) {
    const char* dot = " · ";
    if (facts.pane == AudioSummaryFacts3::Pane::playback) {
        if (facts.scanning && facts.apps == 0) return english ? "Finding apps…" : "正在查找应用…";
        std::string base = count(facts.apps, english, "1 app", " apps", " 个应用");
        if (!facts.idle) return base + dot + (english ? "Capture active" : "正在采集");
        if (facts.hasTakes) return base + dot + (english ? "Takes ready" : "录音待处理");
        if (facts.states == 0) return base;
        return base + dot + std::to_string(facts.states) + (english ? " routed" : " 个已接管");
    }
    std::size_t k = 0, b = 0;
    if (facts.patch) {
        // Counted as the canvas shows them: both sides of an application or of the system audio are one card.
        std::unordered_set<routing::LoopSource3> seen;
        // The set is the union of listed and wired sources: one that is both counts once, and one
        // that is wired but not listed still counts.
        for (const auto& source : facts.patch->sources) seen.insert(source.trimKey());
        for (const auto& source : facts.patch->graph.connectedSources()) seen.insert(source.trimKey());
        k = seen.size();
        b = facts.patch->graph.buses.size();
    }
    std::string base = count(k, english, "1 source", " sources", " 个音源");
    if (facts.states != 0) return base + dot + (english ? "App mixer active" : "应用混音中");
    // This needs exactly one bus; no sources and two buses read "0 sources · 2 buses".
    if (k == 0 && b == 1) return english ? "Ready" : "准备就绪";
    return base + dot + count(b, english, "1 bus", " buses", " 条总线");
}

std::string audioSummary(const routing::LoopSession3& session, bool english) {
    const auto& playback = session.playback();
    // The values are positional and must keep the field order of AudioSummaryFacts3. The two
    // counts stand side by side with the same type, so swapping them would still compile.
    return audioSummary({session.pane(), session.phase() == routing::LoopSession3::Phase::idle,
                         !session.takes().empty(), playback.apps().size(), playback.states().size(),
                         playback.scanning(), &session.edits().patch},
                        english);
}

AudioTexts3::AudioTexts3(QObject* parent) : QObject(parent) {
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &AudioTexts3::refresh);
    refresh();
}

QObject* AudioTexts3::desk() const { return desk_.data(); }

void AudioTexts3::setDesk(QObject* desk) {
    auto* typed = qobject_cast<appaudio::PlaybackDesk3*>(desk);
    if (typed == desk_) return;
    for (const auto& c : watching_) disconnect(c);
    watching_.clear();
    desk_ = typed;
    if (typed) {
        // The destroyed connection is queued, so refresh runs from the event loop once the desk is
        // gone. desk_ is null by then, and the counts fall back to the zeros in facts_.
        watching_ << connect(typed, &appaudio::PlaybackDesk3::appsChanged, this, &AudioTexts3::refresh)
                  << connect(typed, &appaudio::PlaybackDesk3::statesChanged, this, &AudioTexts3::refresh)
                  << connect(typed, &appaudio::PlaybackDesk3::scanningChanged, this, &AudioTexts3::refresh)
                  << connect(typed, &QObject::destroyed, this, &AudioTexts3::refresh, Qt::QueuedConnection);
    }
    emit deskChanged();
    refresh();
}

void AudioTexts3::setPlaybackPane(bool on) {
    const auto pane = on ? AudioSummaryFacts3::Pane::playback : AudioSummaryFacts3::Pane::canvas;
    if (facts_.pane == pane) return;
    facts_.pane = pane;
    emit factsChanged();
    refresh();
}

void AudioTexts3::setIdle(bool on) {
    if (facts_.idle == on) return;
    facts_.idle = on;
    emit factsChanged();
    refresh();
}

void AudioTexts3::setHasTakes(bool on) {
    if (facts_.hasTakes == on) return;
    facts_.hasTakes = on;
    emit factsChanged();
    refresh();
}

void AudioTexts3::setPatch(const routing::LoopPatch3* patch) {
    // The pointer is not compared with the old one, because the same patch may hold new content;
    // calling this again recounts it.
    facts_.patch = patch;
    refresh();
}

QString AudioTexts3::busName(const QString& name, bool english) const {
    return QString::fromStdString(displayName(name.toStdString(), english));
}

void AudioTexts3::refresh() {
    // The desk's counts go into a copy, so facts_ keeps no stale numbers after the desk is lost.
    AudioSummaryFacts3 facts = facts_;
    if (desk_) {
        facts.apps = desk_->apps().size();
        facts.states = desk_->states().size();
        facts.scanning = desk_->scanning();
    }
    const QString now = QString::fromStdString(audioSummary(facts, frame::StudioLanguage::shared().english()));
    if (now == summary_) return;
    summary_ = now;
    emit summaryChanged();
}

}  // namespace quillmar::audiokit
