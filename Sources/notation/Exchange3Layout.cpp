// Notes laid out as notation: cut at barlines into tied pieces, gathered into chords and voices, and
// matched to written values. Shared by the MusicXML writer and the printable pages.
#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <cmath>

#include "core/Text.h"
#include "notation/Exchange3.h"

namespace quillmar::Exchange3 {

using document::Part3;
using document::Tone3;
using notation::ExchangeError3;
namespace messages = notation::messages;

namespace {

constexpr std::size_t chordLimit = 128;
constexpr std::size_t voiceLimit = 64;

std::int64_t tick(double beats) { return static_cast<std::int64_t>(std::llround(beats * 960.0)); }

}  // namespace

namespace {

constexpr std::int64_t shortestValue = 40;

std::int64_t snapped(std::int64_t t) { return (t + writtenGrid / 2) / writtenGrid * writtenGrid; }

// One note as written: its span on the grid and its voice.
struct Written {
    std::int64_t start = 0;
    std::int64_t end = 0;
    const Tone3* note = nullptr;
    std::int64_t voice = 0;
    std::vector<std::int64_t> cuts;  // inside the span, where it meets the other notes of its voice
    bool folded = false;             // written as part of the note of its pitch it sounds within
    const Written* ends = nullptr;   // the earlier note of its pitch that this stroke ends
};

// The written span of every note, in note start order.
std::vector<Written> spans(const std::vector<const Tone3*>& order, const std::vector<std::int64_t>& starts) {
    const std::int64_t end = starts.back();
    std::vector<std::int64_t> onsets;
    onsets.reserve(order.size());
    std::vector<Written> result;
    result.reserve(order.size());
    for (const Tone3* note : order) {
        const std::int64_t s = std::min(tick(note->start), end - 1);
        const std::int64_t e = std::max(std::min(tick(note->start + note->duration), end), s + 1);
        result.push_back({s, e, note, 0, {}, false, nullptr});
        onsets.push_back(s);
    }
    std::sort(onsets.begin(), onsets.end());
    onsets.erase(std::unique(onsets.begin(), onsets.end()), onsets.end());
    // At least the shortest value long, and no piece shorter than it on either side of a barline.
    const auto fit = [&](Written& w) {
        if (w.end - w.start < shortestValue) {
            w.end = w.start + shortestValue;
            if (w.end > end) {
                w.end = end;
                w.start = end - shortestValue;
            }
        }
        const auto bar = std::upper_bound(starts.begin(), starts.end(), w.start);
        if (bar != starts.end() && *bar < w.end && *bar - w.start < shortestValue) {
            w.start = *bar;
            w.end = std::max(w.end, w.start + shortestValue);
        }
        const auto last = std::lower_bound(starts.begin(), starts.end(), w.end) - 1;
        if (*last > w.start && w.end - *last < shortestValue) w.end = *last;
    };
    for (Written& w : result) {
        // A note that stops just short of the next onset, or just after it, ends on it.
        auto next = std::lower_bound(onsets.begin(), onsets.end(), w.end);
        std::int64_t target = -1;
        if (next != onsets.end() && *next - w.end < shortestValue) target = *next;
        if (next != onsets.begin() && *(next - 1) > w.start && w.end - *(next - 1) < shortestValue &&
            (target < 0 || w.end - *(next - 1) < target - w.end))
            target = *(next - 1);
        if (target >= 0 && target - w.start >= shortestValue) w.end = target;
        w.start = snapped(w.start);
        w.end = std::min(snapped(w.end), end);
        fit(w);
    }
    // A key struck again ends its earlier sound, as on every instrument: a note ends where its pitch is
    // next struck, so that every stroke is written and none hides under a sounding one. Strokes closer
    // than the shortest value to it are one stroke for this and may sound together.
    std::vector<Written*> byPitch;
    byPitch.reserve(result.size());
    for (Written& w : result) byPitch.push_back(&w);
    const auto keyThenStart = [](const Written* a, const Written* b) {
        if (a->note->pitch != b->note->pitch) return a->note->pitch < b->note->pitch;
        return a->start < b->start;
    };
    std::stable_sort(byPitch.begin(), byPitch.end(), keyThenStart);
    // Four voices hold four strokes of one key sounding together. Every stroke past the fourth within
    // the shortest value is written that value after the stroke four before it, which it then ends, so
    // that it is a note of its own in that one's voice; later strokes of the key keep their order. Only
    // where the piece ends too soon for that does a stroke stay where it sounds in all four voices.
    for (std::size_t k = readableVoices; k < byPitch.size(); ++k) {
        Written& w = *byPitch[k];
        if (byPitch[k - readableVoices]->note->pitch != w.note->pitch) continue;
        const std::int64_t earliest =
            std::max(byPitch[k - readableVoices]->start + shortestValue, byPitch[k - 1]->start);
        if (w.start >= earliest || earliest + shortestValue > end) continue;
        w.end = std::max(w.end, earliest + shortestValue);
        w.start = earliest;
        fit(w);
    }
    std::stable_sort(byPitch.begin(), byPitch.end(), keyThenStart);
    // next: the first stroke of the pitch at least the shortest value after the note; it only moves on.
    for (std::size_t i = 0, next = 0; i < byPitch.size(); ++i) {
        Written& w = *byPitch[i];
        next = std::max(next, i + 1);
        while (next < byPitch.size() && byPitch[next]->note->pitch == w.note->pitch &&
               byPitch[next]->start - w.start < shortestValue)
            ++next;
        const std::size_t j = next;
        if (j == byPitch.size() || byPitch[j]->note->pitch != w.note->pitch || byPitch[j]->start >= w.end) continue;
        w.end = byPitch[j]->start;
        byPitch[j]->ends = &w;
        const auto last = std::lower_bound(starts.begin(), starts.end(), w.end) - 1;
        if (*last > w.start && w.end - *last < shortestValue) w.end = *last;
    }
    return result;
}

// A shared voice's notes moved so that its edges (where a note starts or ends) and the barlines lie at
// least the shortest value apart, then cut into tied pieces at every edge inside them: the pieces of
// notes sounding together are one chord, and no piece or rest is too short to write.
void evenEdges(const std::vector<Written*>& notes, const std::vector<std::int64_t>& starts) {
    std::vector<std::int64_t> edges;
    for (const Written* w : notes) {
        edges.push_back(w->start);
        edges.push_back(w->end);
    }
    const std::int64_t from = *std::min_element(edges.begin(), edges.end());
    const std::int64_t to = *std::max_element(edges.begin(), edges.end());
    // The barlines around them too, so that nothing ends just short of one.
    const auto first = std::upper_bound(starts.begin(), starts.end(), from);
    const auto last = std::upper_bound(starts.begin(), starts.end(), to);
    edges.insert(edges.end(), first == starts.begin() ? first : first - 1, last == starts.end() ? last : last + 1);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // kept: the edges that stay, in order; slot: for every edge, the kept edge it moves to.
    std::vector<std::int64_t> kept;
    std::vector<bool> barline;
    std::map<std::int64_t, std::size_t> slot;
    for (const std::int64_t x : edges) {
        const bool atBar = std::binary_search(starts.begin(), starts.end(), x);
        if (!kept.empty() && x - kept.back() < shortestValue) {
            if (!atBar || barline.back()) {
                slot[x] = kept.size() - 1;
                continue;
            }
            // Too close before a barline: that edge moves onto the barline.
            kept.back() = x;
            barline.back() = true;
            slot[x] = kept.size() - 1;
            continue;
        }
        kept.push_back(x);
        barline.push_back(atBar);
        slot[x] = kept.size() - 1;
    }
    for (Written* w : notes) {
        std::size_t a = slot[w->start], b = slot[w->end];
        if (b <= a) {
            if (a + 1 < kept.size()) b = a + 1;
            else a = b - 1;
        }
        w->start = kept[a];
        w->end = kept[b];
        w->cuts.assign(kept.begin() + static_cast<std::ptrdiff_t>(a) + 1, kept.begin() + static_cast<std::ptrdiff_t>(b));
    }
}

// Voices for the whole track, first-fit in start order (longer first, then by pitch): a note joins a
// voice after its last chord or into that chord when it has the same span and no note of its pitch; a
// stroke that ends the earlier note of its pitch goes to that note's voice, shared when it must be.
// Readers keep four voices of a staff, so beyond four a note shares a voice where its pitch is not
// sounding, cut into tied pieces where it meets the voice's other notes; where its pitch sounds in all
// four (strokes closer together than the shortest value), it lengthens the note of its pitch that
// sounds on longest, as one key struck again sounds. Then
// every rest shorter than the shortest value is given to the note before it, or at a barline to the
// note after it; in a shared voice every edge closer than the shortest value to the one before joins it.
void assignVoices(std::vector<Written>& notes, const std::vector<std::int64_t>& starts) {
    std::vector<Written*> sorted;
    sorted.reserve(notes.size());
    for (Written& w : notes) sorted.push_back(&w);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Written* a, const Written* b) {
        if (a->start != b->start) return a->start < b->start;
        if (a->end != b->end) return a->end > b->end;
        return a->note->pitch < b->note->pitch;
    });
    struct Lane {
        std::vector<Written*> notes;
        std::int64_t end = 0;  // of everything in it
        std::map<std::int64_t, std::int64_t> sounding;  // pitch -> the end of its last note
        bool shared = false;   // holds overlapping notes
    };
    std::vector<Lane> lanes;
    const auto free = [](const Lane& lane, const Written* w) {
        if (lane.notes.empty() || lane.end <= w->start) return true;
        const Written* last = lane.notes.back();
        if (lane.shared || last->start != w->start || last->end != w->end) return false;
        const auto pitch = lane.sounding.find(w->note->pitch);
        return pitch == lane.sounding.end() || pitch->second <= w->start;
    };
    for (Written* w : sorted) {
        std::size_t v = 0;
        const auto sounding = [&](std::size_t lane) {
            const auto pitch = lanes[lane].sounding.find(w->note->pitch);
            return pitch != lanes[lane].sounding.end() && pitch->second > w->start;
        };
        if (w->ends && !w->ends->folded && !sounding(static_cast<std::size_t>(w->ends->voice))) {
            // A stroke that ends its pitch's earlier note follows it in its voice, so that the one's end
            // and the other's start stay one edge there and never cross where edges move.
            v = static_cast<std::size_t>(w->ends->voice);
            if (!free(lanes[v], w)) lanes[v].shared = true;
        } else {
            while (v < lanes.size() && !free(lanes[v], w)) ++v;
        }
        if (v == lanes.size() && lanes.size() >= readableVoices) {
            for (v = 0; v < lanes.size(); ++v)
                if (!sounding(v)) break;
            if (v == lanes.size()) {
                std::size_t longest = 0;
                for (std::size_t k = 1; k < lanes.size(); ++k)
                    if (lanes[k].sounding[w->note->pitch] > lanes[longest].sounding[w->note->pitch]) longest = k;
                Lane& lane = lanes[longest];
                for (auto it = lane.notes.rbegin(); it != lane.notes.rend(); ++it)
                    if ((*it)->note->pitch == w->note->pitch && (*it)->end > w->start) {
                        (*it)->end = std::max((*it)->end, w->end);
                        break;
                    }
                lane.end = std::max(lane.end, w->end);
                lane.sounding[w->note->pitch] = std::max(lane.sounding[w->note->pitch], w->end);
                lane.shared = true;
                w->folded = true;
                continue;
            }
            lanes[v].shared = true;
        }
        if (v == lanes.size()) lanes.emplace_back();
        Lane& lane = lanes[v];
        w->voice = static_cast<std::int64_t>(v);
        lane.notes.push_back(w);
        lane.end = std::max(lane.end, w->end);
        lane.sounding[w->note->pitch] = std::max(lane.sounding[w->note->pitch], w->end);
    }
    const std::int64_t end = starts.back();
    for (Lane& lane : lanes) {
        if (lane.shared) {
            evenEdges(lane.notes, starts);
            continue;
        }
        // The voice's chords: spans between consecutive boundaries where something sounds.
        std::vector<std::int64_t> edges;
        for (const Written* w : lane.notes) {
            edges.push_back(w->start);
            edges.push_back(w->end);
        }
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        struct Chord {
            std::int64_t start, end;
            std::vector<Written*> first;  // notes that begin here
            std::vector<Written*> last;   // notes that end here
        };
        std::vector<Chord> chords;
        std::map<std::int64_t, std::size_t> byStart;
        for (Written* w : lane.notes) {
            std::vector<std::int64_t> pieces{w->start};
            pieces.insert(pieces.end(), w->cuts.begin(), w->cuts.end());
            pieces.push_back(w->end);
            for (std::size_t j = 0; j + 1 < pieces.size(); ++j) {
                auto [at, fresh] = byStart.try_emplace(pieces[j], chords.size());
                if (fresh) chords.push_back({pieces[j], pieces[j + 1], {}, {}});
                if (j == 0) chords[at->second].first.push_back(w);
                if (j + 2 == pieces.size()) chords[at->second].last.push_back(w);
            }
        }
        std::sort(chords.begin(), chords.end(), [](const Chord& a, const Chord& b) { return a.start < b.start; });
        const auto moveStart = [](Chord& c, std::int64_t s) {
            for (Written* x : c.first) x->start = s;
        };
        const auto moveEnd = [](Chord& c, std::int64_t e) {
            for (Written* x : c.last) x->end = e;
        };
        for (std::size_t k = 0; k <= chords.size(); ++k) {
            const std::int64_t from = k == 0 ? 0 : chords[k - 1].end;
            const std::int64_t to = k == chords.size() ? end : chords[k].start;
            if (to <= from) continue;
            // The rest's first and last pieces, split at the barlines.
            const std::int64_t headEnd = std::min(*std::upper_bound(starts.begin(), starts.end(), from), to);
            if (headEnd - from < shortestValue) {
                if (std::binary_search(starts.begin(), starts.end(), from)) moveStart(chords[k], from);
                else moveEnd(chords[k - 1], headEnd);
                if (headEnd == to) continue;
            }
            const std::int64_t tailStart = *(std::lower_bound(starts.begin(), starts.end(), to) - 1);
            if (tailStart > from && to - tailStart < shortestValue) moveStart(chords[k], tailStart);
        }
    }
}

}  // namespace

std::vector<std::int64_t> spelled(std::int64_t ticks) {
    constexpr std::int64_t span = 3 * 5760;
    // best[t]: the fewest values summing to t, and the longest value that starts such a chain.
    static const std::vector<std::pair<std::int32_t, std::int32_t>> best = [] {
        std::vector<std::pair<std::int32_t, std::int32_t>> table(span + 1, {-1, 0});
        table[0] = {0, 0};
        for (std::int64_t t = 1; t <= span; ++t)
            for (const Value& v : values()) {  // longest first, so the first of equal counts is kept
                if (v.ticks > t || table[static_cast<std::size_t>(t - v.ticks)].first < 0) continue;
                const auto count = table[static_cast<std::size_t>(t - v.ticks)].first + 1;
                auto& cell = table[static_cast<std::size_t>(t)];
                if (cell.first < 0 || count < cell.first) cell = {count, static_cast<std::int32_t>(v.ticks)};
            }
        return table;
    }();
    std::vector<std::int64_t> chain;
    if (ticks <= 0) return chain;
    const std::int64_t longest = values().front().ticks;
    while (ticks > span) {
        chain.push_back(longest);
        ticks -= longest;
    }
    if (best[static_cast<std::size_t>(ticks)].first < 0) return {};
    while (ticks > 0) {
        const std::int64_t v = best[static_cast<std::size_t>(ticks)].second;
        chain.push_back(v);
        ticks -= v;
    }
    std::stable_sort(chain.begin(), chain.end(), std::greater<>());
    return chain;
}

std::vector<std::vector<Fragment>> partition(const Part3& part, const std::vector<std::int64_t>& starts,
                                             std::int64_t& budget, std::vector<std::int64_t>* strokes) {
    const std::size_t measures = starts.empty() ? 0 : starts.size() - 1;
    std::vector<std::vector<Fragment>> result(measures);
    if (strokes) strokes->assign(measures, 0);
    if (measures == 0) return result;
    std::vector<const Tone3*> order;
    order.reserve(part.notes->size());
    for (const Tone3& note : *part.notes) order.push_back(&note);
    std::stable_sort(order.begin(), order.end(), [](const Tone3* a, const Tone3* b) { return a->start < b->start; });
    std::vector<Written> notes = spans(order, starts);
    assignVoices(notes, starts);
    for (const Written& w : notes) {
        // Written starts may have moved past those of later notes: the measure is looked up, not walked to.
        const std::size_t i = static_cast<std::size_t>(
            std::upper_bound(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(measures), w.start) -
            starts.begin() - 1);
        if (strokes) ++(*strokes)[i];
        if (w.folded) continue;
        std::vector<std::int64_t> edges{w.start};
        edges.insert(edges.end(), w.cuts.begin(), w.cuts.end());
        for (std::size_t k = i + 1; k < measures && starts[k] < w.end; ++k) edges.push_back(starts[k]);
        edges.push_back(w.end);
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        std::size_t k = i;
        for (std::size_t j = 0; j + 1 < edges.size(); ++j) {
            while (starts[k + 1] <= edges[j]) ++k;
            std::int64_t at = edges[j];
            for (const std::int64_t length : spelled(edges[j + 1] - at)) {
                if (budget <= 0) throw ExchangeError3(messages::ties);
                --budget;
                result[k].push_back({at - starts[k], at + length - starts[k], *w.note, w.start < at,
                                     at + length < w.end, w.voice});
                at += length;
            }
        }
    }
    return result;
}

std::vector<Voice> voices(const std::vector<Fragment>& fragments) {
    std::vector<const Fragment*> sorted;
    sorted.reserve(fragments.size());
    for (const Fragment& f : fragments) sorted.push_back(&f);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Fragment* a, const Fragment* b) {
        if (a->start != b->start) return a->start < b->start;
        if (a->end != b->end) return a->end > b->end;
        if (a->voice != b->voice) return a->voice < b->voice;
        return a->note.pitch < b->note.pitch;
    });
    struct Chord {
        Group group;
        std::int64_t voice = 0;
    };
    std::vector<Chord> groups;
    for (const Fragment* f : sorted) {
        const auto same = std::find_if(groups.rbegin(), groups.rend(), [&](const Chord& c) {
            return c.group.start == f->start && c.group.end == f->end && c.voice == f->voice;
        });
        if (same != groups.rend()) {
            if (same->group.notes.size() >= chordLimit) throw ExchangeError3(messages::chord);
            same->group.notes.push_back(*f);
        } else {
            groups.push_back({{f->start, f->end, {*f}}, f->voice});
        }
    }
    std::vector<Voice> result;
    for (Chord& chord : groups) {
        auto v = static_cast<std::size_t>(std::max<std::int64_t>(chord.voice, 0));
        while (v < result.size() && !result[v].empty() && result[v].back().end > chord.group.start) ++v;
        if (v >= result.size()) {
            if (v >= voiceLimit) throw ExchangeError3(messages::voices);
            result.resize(v + 1);
        }
        result[v].push_back(std::move(chord.group));
    }
    if (result.empty()) result.emplace_back();
    return result;
}

const Value& value(std::int64_t ticks) {
    const auto& table = values();
    const Value* best = &table.front();
    std::int64_t distance = std::abs(best->ticks - ticks);
    for (const Value& v : table) {
        const std::int64_t d = std::abs(v.ticks - ticks);
        if (d < distance) {
            best = &v;
            distance = d;
        }
    }
    return *best;
}

std::string kind(std::int64_t ticks) {
    for (const Value& v : values()) {
        if (v.ticks != ticks) continue;
        std::string text = "<type>" + v.type + "</type>";
        if (v.dot) text += "<dot/>";
        if (v.triplet) text += "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
        return text;
    }
    return {};
}

bool bass(const Part3& part) {
    if (part.instrument == 3) return false;
    static constexpr std::int64_t low[] = {2, 11, 12, 16, 19, 20, 21, 43, 44, 45, 46};
    if (std::find(std::begin(low), std::end(low), part.instrument) != std::end(low)) return true;
    const auto& notes = *part.notes;
    const std::size_t count = std::min<std::size_t>(notes.size(), 64);
    if (count == 0) return false;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += notes[i].pitch;
    return sum < 56 * static_cast<std::int64_t>(count);
}

std::string escaped(std::string_view raw) {
    // Repaired first, so the code point walk below only ever meets well-formed sequences.
    const std::string text = text::validUtf8(raw) ? std::string(raw) : text::replacingInvalidUtf8(raw);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n') continue;
        // U+FFFE and U+FFFF: EF BF BE / EF BF BF.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
            i += 2;
            continue;
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += static_cast<char>(c);
        }
    }
    return out;
}

std::string real(double v) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos && std::isfinite(v)) text += ".0";
    return text;
}

}  // namespace quillmar::Exchange3
