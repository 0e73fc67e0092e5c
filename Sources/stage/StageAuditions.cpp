/*
 * Plays short previews of rigs, halls and instruments, exports the song, and moves the studio
 * between its performance and production modes. Rig and instrument previews build notes on a copy
 * of the song and queue them in the mix from its current counter, so the stored song stays as it
 * was. An export works on its own copy in a background thread and posts its result back to the
 * application's thread, where the studio's state is changed. Opening an instrument that the song
 * lacks adds it provisionally and remembers the earlier state.
 */
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <thread>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/SongMidi.h"
#include "desk/Desk3.h"
#include "engine/SongWav.h"
#include "frame/Language.h"
#include "platform/media/Media.h"
#include "stage/SongEdits.h"
#include "stage/SongJson.h"
#include "stage/Studio.h"

namespace quillmar::stage {

namespace {

// Guards the lookups in the per-instrument tables, which are indexed without a check of their own.
bool inCatalogue(std::int64_t index) { return index >= 0 && index < catalogueSize; }

// Text that goes into a proposed file name with no "/" or control character left in it.
std::string plain(const std::string& text) {
    std::string out;
    // Taking bytes as unsigned keeps UTF-8 bytes from 0x80 up from looking negative and being
    // replaced. "A/B" becomes "A-B".
    for (unsigned char c : text) out.push_back(c == '/' || c < 0x20 || c == 0x7f ? '-' : char(c));
    return out;
}

// The title as one file-name component: an opened song may carry any title, so no "/" or control
// character survives and the name is never "." or "..".
std::string safeTitle(const std::string& title) {
    std::string out = plain(title);
    if (out.empty() || out == "." || out == "..") return "Untitled";
    return out;
}

}  // namespace

void Studio::auditionRig(std::optional<GuitarRig> rig) {
    Song copy = song_;
    if (rig) copy.rig = *rig;
    auto& mix = audio_->mix();
    // Leftover notes are cleared when nothing is playing; during playback the chord sounds on top.
    if (!running_) mix.clear();
    audio_->start();
    setSilent(audio_->fallback());
    mix.setGuitar(copy, false);
    const bool six = copy.rig.source == GuitarSource::steel || copy.rig.source == GuitarSource::nylon;
    // As MIDI pitches these are an open E minor chord over six strings for steel and nylon, and a
    // three-note E5 for the other sources.
    const std::vector<std::int64_t> pitches =
        six ? std::vector<std::int64_t>{40, 47, 52, 55, 59, 64} : std::vector<std::int64_t>{40, 47, 52};
    std::int64_t start = 0;
    {
        // The counter is read under the mix's lock, and the block ends the lock before any notes
        // are added.
        std::lock_guard guard(mix.lock);
        start = mix.counter();
    }
    for (std::size_t i = 0; i < pitches.size(); ++i) {
        const Note note{.t = 1, .n = pitches[i], .s = 0, .d = 6, .v = 98 - 4 * std::int64_t(i), .lag = 0};
        // Each string starts 640 later than the one before, like a strum, so the sixth comes 3,200
        // after the first.
        mix.add(note, start + 640 * std::int64_t(i), 41'895, copy, std::make_shared<const std::vector<float>>(), 1.0f);
    }
}

void Studio::auditionHall(std::int64_t bar) {
    stop(true, false);
    // At least 0 even for a song without chords, since std::clamp needs an upper bound that is not
    // below the lower one.
    const auto last = std::max<std::int64_t>(std::int64_t(song_.chords.size()) - 1, 0);
    setBar(int(std::clamp<std::int64_t>(bar, 0, last)));
    start(false, true, false);
}

void Studio::auditionInstrument(std::int64_t index, std::optional<PianoVoice> voice) {
    if (!inCatalogue(index)) return;
    stop(true, false);
    audio_->start();
    setSilent(audio_->fallback());
    Song copy = song_;
    if (voice) copy.piano = *voice;
    // Without a recording there is nothing to preview on the voice track, though playback has
    // already been stopped by this point.
    if (index == 4 && mic_->empty()) return;

    std::vector<std::int64_t> pitches;
    std::int64_t length = 19'300;
    if (index == 3) {
        pitches = {0, 2, 1};
    } else if (index == 4) {
        pitches = {0};
        length = 132'300;
    } else {
        const std::int64_t lo = low()[std::size_t(index)];
        const std::int64_t hi = high()[std::size_t(index)];
        // Picks 60 as the root, lowered if needed so that root + 7 fits under the top of the
        // range, but not below its bottom. A range of 40 to 64 gives 57, 61, 64.
        const std::int64_t r = std::min(std::max(lo, hi - 7), std::max(lo, std::int64_t(60)));
        pitches = {r, r + 4, r + 7};
    }
    auto& mix = audio_->mix();
    std::int64_t start = 0;
    {
        std::lock_guard guard(mix.lock);
        start = mix.counter();
    }
    for (std::size_t i = 0; i < pitches.size(); ++i) {
        const Note note{.t = index, .n = pitches[i], .s = 0, .d = 4, .v = 88, .lag = 0};
        mix.add(note, start + 11'025 * std::int64_t(i), length, copy, mic_, 1.0f);
    }
}

void Studio::output(const std::string& format, std::optional<std::int64_t> track) {
    if (track && !inCatalogue(*track)) return;
    stop(true, false);
    setBusy(true);
    // The thread gets its own song, so edits made while it runs do not reach the export.
    const Song copy = song_;
    // A demo's stored Chinese title reads in English on an English stage ("Starlight-wav.wav").
    std::string name = safeTitle(frame::label(copy.title, enMode_));
    if (track) name += "-" + plain(en()[std::size_t(*track)]);
    // The format word comes from the caller too; it must not make the name a path either.
    setFilename(name + "." + plain(format));

    // Becomes null if the studio is destroyed before the thread is done, which the posted function
    // tests first.
    QPointer<Studio> self(this);
    std::thread([self, copy, format, track] {
        desk::ExportFile3 made;
        // Worded on the main thread, where the interface language is read.
        std::exception_ptr failure;
        // An exception leaving a thread's function ends the program, so it is caught here and
        // carried over as a pointer.
        try {
            if (format == "wav") {
                made = {engine::wav(copy, track), desk::ExportFile3::Format::wav};
            } else if (format == "mid") {
                made = {midi(copy), desk::ExportFile3::Format::mid};
            } else {
                // Formats other than wav and mid carry the song's JSON text, and an unknown format
                // word is labelled as data.
                made = {Bytes(encode(copy)), desk::parseExportFormat(format).value_or(desk::ExportFile3::Format::data)};
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued to the application object, so the function runs on that object's thread and not
        // on this one.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, made = std::move(made), failure = std::move(failure)] {
                if (!self) return;
                if (failure) {
                    std::string text;
                    try {
                        std::rethrow_exception(failure);
                    } catch (const std::exception& error) {
                        text = self->describe(error);
                    } catch (...) {
                        text = self->describe(Failure::invalid());
                    }
                    self->setBusy(false);
                    self->setAlert(text);
                    return;
                }
                // The file is set before exporting is switched on, so it is in place when the
                // export is announced.
                self->setFile(made);
                self->setBusy(false);
                self->setExporting(true);
            },
            Qt::QueuedConnection);
    }).detach();
}

void Studio::openInstruments(std::int64_t index) {
    std::int64_t instrument = index;
    // The voice and unknown indices fall back to the current track, or to track 0 when the current
    // one is the voice.
    if (index == 4 || !inCatalogue(index)) instrument = track_ == 4 ? 0 : track_;
    const auto tracks = song_.tracks();
    if (std::find(tracks.begin(), tracks.end(), instrument) == tracks.end()) {
        // The row is only auditioned: the stage says so, leaving puts the song back, and only a save
        // makes it part of the performance, as one undo step. Coming to the stage is no step of its own.
        AuditionBase base{song_, track_, history_, instrument};
        // The earlier state is saved above, before the track is switched on in a copy that then
        // replaces the song.
        Song next = song_;
        toggle(next, instrument);
        setSong(std::move(next));
        auditionBase_ = std::move(base);
        emit stageChanged();
    }
    select(instrument, bar_);
    setMode(0);
    setFull(true);
    setProducing(false);
}

std::string Studio::audition() const {
    if (!auditionBase_) return {};
    const auto& names = enMode_ ? en() : cn();
    const auto k = static_cast<std::size_t>(auditionBase_->instrument);
    const std::string name = k < names.size() ? names[k] : std::string();
    return enMode_ ? "Auditioning " + name + " · Save adds it to the performance; Studio takes it away"
                   : "正在试听" + name + " · 保存后加入演奏，回到制作台即移除";
}

void Studio::applyScript(Song song, bool play) {
    engine::Take samples = mic_;
    // Compares the recordings' contents, so an unchanged voice keeps its decoded samples and is
    // not decoded again.
    const bool same = (!song.voice && !song_.voice) || (song.voice && song_.voice && *song.voice == *song_.voice);
    if (!same) {
        if (!song.voice) {
            samples = std::make_shared<const std::vector<float>>();
        } else {
            try {
                // Decoding comes before playback is stopped or the song replaced, so a recording
                // that cannot be decoded raises an alert and leaves the current song in place.
                samples = std::make_shared<const std::vector<float>>(platform::decode(song.voice->span(), rate));
            } catch (const std::exception& error) {
                setAlert(describe(error));
                return;
            }
        }
    }
    stop(true, false);
    // Taken while the old song is still in place; after setSong it would capture the new one.
    snapshot(document::StudioAction3::script);
    setLastTake(std::nullopt);
    // Must be read before the song is moved from below. A song without events selects track 0.
    const std::int64_t first = song.events.empty() ? 0 : song.events.front().t;
    setSong(std::move(song));
    mic_ = std::move(samples);
    emit micChanged();
    setPage(0);
    setMode(0);
    select(first, 0);
    if (play) start(false, false, false);
}

void Studio::returnToStudio() {
    // If the performance cannot be finished, the studio stays on the stage.
    if (!finishPerformance(true)) return;
    if (dirty_ && recoveryEnabled_) {
        if (const auto desk = this->desk()) {
            desk->setHint(enMode_ ? "Performance draft saved. Studio project unchanged." : "演奏草稿已保存，制作台工程未变。");
        }
    }
    setProducing(true);
}

}  // namespace quillmar::stage
