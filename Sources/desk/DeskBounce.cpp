/*
 * Renders the project on a worker thread and brings the outcome back to the main thread as
 * playback, a meter reading or an export. `bounce` stops what ran before, takes the token that
 * `stop` has just renewed and starts the worker, whose posted reports land in `Bounce::progress`,
 * `complete` or `fail`. A finished "play" render goes on to `play`, where the player's reports and
 * a delayed start check carry the same token. `stop` makes the old token stale, so late callbacks
 * need no cancelling.
 */
#include "desk/Desk3.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "core/Failure.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "desk/FilesDeliver.h"
#include "frame/Language.h"
#include "document/BeatClock3.h"

namespace quillmar::desk {

using document::Opus;

namespace {

constexpr std::string_view renderingHint = "正在离线处理";
constexpr std::string_view renderedHint = "处理完成";
constexpr std::string_view endedHint = "播放结束";
constexpr std::string_view timedOut = "音频未响应，请检查输出或导出 WAV";
constexpr std::string_view stemPrefix = "分轨 · ";
constexpr double startCheck = 3.0;  // seconds a player may stay silent after a play request
constexpr int playRate = 44100;
constexpr int playBits = 16;

// These kinds go through the offline renderer. Any other kind is handed to `files::deliver`, which
// gets neither a progress callback nor a stop token.
bool isRenderKind(std::string_view kind) {
    return kind == "play" || kind == "stem" || kind == "wav" || kind == "meter";
}

// Runs `task` on the main thread, after the current event; nothing once the application is gone.
void toMain(std::function<void()> task) {
    // Queued calls to the one application object run in the order they were posted, so a render's
    // progress reports arrive before its result and cannot bring the progress display back after
    // `complete` cleared it.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}


// What a failed render shows. Engine code refuses some requests without words of its own.
std::string renderMessage(const std::exception& e, bool writing, int rate, int bits) {
    // Exceptions of other types show their own text. A `Failure` does so only when it is not the
    // invalid kind and has a message; otherwise the wording depends on how far the render got.
    const auto* failure = dynamic_cast<const Failure*>(&e);
    if (!failure) return e.what();
    if (!failure->isInvalid() && !failure->message().empty()) return failure->message();
    // The rate is tested before the depth, so 22050 Hz with 20 bits reports the rate. With both in
    // range, the general WAV message follows.
    if (writing && (rate != 44100 && rate != 48000 && rate != 96000))
        return tr2("无法写出 WAV：采样率须为 44100、48000 或 96000 Hz",
                   "Cannot write the WAV file: the sample rate must be 44,100, 48,000 or 96,000 Hz.");
    if (writing && (bits != 16 && bits != 24 && bits != 32))
        return tr2("无法写出 WAV：位深须为 16、24 或 32 位", "Cannot write the WAV file: the bit depth must be 16, 24 or 32.");
    if (writing) return tr2("无法写出 WAV 文件", "Cannot write the WAV file.");
    return tr2("离线处理失败", "The offline render failed.");
}

}  // namespace

// The render's way back to the desk: every report is posted to the main thread with the token the
// render started with and applies only while the desk exists and still holds that token.
struct Desk3::Bounce {
    // What the worker hands over, filled on its thread and then moved into the posted task.
    // `meters` stays empty for exports that were not rendered, `data` stays empty for "meter", and
    // `notice` is set only for those unrendered exports.
    struct Result {
        std::string kind;
        Bytes data;
        std::optional<std::string> meters;
        std::string title;
        std::string suffix;
        std::string notice;
        Uuid track;  // the focused track the render began with
    };

    // The pointer test must come first: `QPointer` turns null once the desk is destroyed, and only
    // then is reading `generation_` ruled out.
    static bool current(const QPointer<Desk3>& desk, const Uuid& token) {
        return desk && desk->generation_ == token;
    }

    static void progress(const QPointer<Desk3>& desk, const Uuid& token, double fraction) {
        if (!current(desk, token)) return;
        desk->presentation_.setProgress(fraction);
    }

    static void complete(const QPointer<Desk3>& desk, const Uuid& token, Result result) {
        if (!current(desk, token)) return;
        Desk3& d = *desk;
        d.presentation_.setProgress(std::nullopt);
        d.setHint(std::string(renderedHint));
        // Each render kind brings a reading, "play" included, so a first playback also refreshes
        // the meters while a replay from the cache does not. Only a stem's reading is tied to a
        // track; a reading of the whole mix clears that tie.
        if (result.meters) {
            d.setMeters(result.kind == "stem" ? std::string(stemPrefix) + *result.meters : *result.meters);
            d.metersTrack_ = result.kind == "stem" ? std::optional<Uuid>(result.track) : std::nullopt;
        }
        if (result.kind == "play") {
            // The cache takes its copy before the bytes are moved into the player. `play` does not
            // renew the token, so the playback continues under the one this render began with.
            d.cache_ = result.data;
            d.play(std::move(result.data));
        } else if (result.kind != "meter") {
            d.exportFile(std::move(result.data), result.kind, result.title, result.suffix, std::move(result.notice));
        }
    }

    static void fail(const QPointer<Desk3>& desk, const Uuid& token, std::string message) {
        if (!current(desk, token)) return;
        desk->presentation_.setProgress(std::nullopt);
        desk->setError(std::move(message));
    }

    // A player report; a player that has ended or been stopped reports nothing more that applies.
    static void report(const QPointer<Desk3>& desk, const Uuid& token, std::optional<double> beat,
                       std::optional<std::string> failure) {
        if (!current(desk, token) || !desk->playing_) return;
        Desk3& d = *desk;
        // A report with a beat is a position. Without one, playback is over: with a failure text
        // it broke off, with neither it reached its end.
        if (beat) {
            // The first position proves that sound has started. Clearing `pending` also makes the
            // start check a no-op.
            if (d.playbackFeedback_.pending) {
                d.playbackFeedback_.pending = false;
                d.playbackFeedback_.setStartedAt(d.services_.clock->now());
            }
            d.writeCursor(*beat);
            d.setHint(std::string(playingHint));
            return;
        }
        // `generation_` stays as it is here, so the cleared `playing_` is what turns away further
        // reports from this player.
        d.playbackFeedback_.setStartedAt(std::nullopt);
        d.playbackFeedback_.pending = false;
        d.setPlaying(false);
        d.setPlaybackFailure(failure);
        d.setHint(failure ? *failure : std::string(endedHint));
        // A normal end returns the cursor to the start; a failure leaves it at the last position
        // written.
        if (!failure) d.writeCursor(0);
    }

    // A player still silent when the start check runs is given up and replaced.
    static void checkStart(const QPointer<Desk3>& desk, const Uuid& token) {
        // The timer is not cancelled by `stop`, hence the token test. Play at 0 s, stop at 1 s and
        // play again at 2 s: the check at 3 s finds a stale token and does nothing, and the one at
        // 5 s judges the second playback.
        if (!current(desk, token) || !desk->playing_ || !desk->playbackFeedback_.pending) return;
        Desk3& d = *desk;
        // `stop` has to run while `player_` still holds the silent player, since it silences it.
        // The hint and failure texts can follow because `stop` touches neither.
        d.stop();
        d.retire(std::move(d.player_));
        d.player_ = d.services_.makePlayer();
        d.setHint(std::string(timedOut));
        d.setPlaybackFailure(std::string(timedOut));
    }
};

void Desk3::stop() {
    emit stopAudition();
    // From here on, callbacks holding the earlier token are ignored, even those already queued on
    // the main thread.
    generation_ = Uuid::make();
    if (render_) {
        // This only asks the render to end. Its thread stays in `renders_`, so dropping the stop
        // source does not wait for it.
        render_->request_stop();
        render_.reset();
    }
    if (player_) player_->stop();
    playbackFeedback_.setStartedAt(std::nullopt);
    playbackFeedback_.pending = false;
    setPlaying(false);
    presentation_.setProgress(std::nullopt);
}

// The view points into `hint_` unless the initial hint is returned, so it must not be kept across
// a change of the hint.
std::string_view Desk3::shownHint() const noexcept {
    if (!playing_ && (hint_ == playingHint || hint_ == connectingHint)) return initialHint;
    if (hintRevision_ && *hintRevision_ != session_.scoreRevision()) return initialHint;
    return hint_;
}

void Desk3::retire(std::unique_ptr<DeskPlayer3> player) {
    if (!player) return;
    if (!retired_) retired_ = std::make_unique<SerialQueue>("studio.quillmar.retired");
    // The task holds the only reference, so the player ends on the queue's thread.
    retired_->async([player = std::shared_ptr<DeskPlayer3>(std::move(player))]() mutable { player.reset(); });
}

void Desk3::bounce(std::string_view kindView) {
    // Must precede reading the token below; otherwise the new render would share its token with
    // the work being stopped.
    stop();
    const std::string kind(kindView);
    if (kind == "play") {
        setPlaybackFailure(std::nullopt);
        // An earlier "play" render is reused as it is, with no new render, and starts from the
        // present cursor.
        if (cache_) {
            play(*cache_);
            return;
        }
    }

    const Uuid token = generation_;
    // The worker owns this copy and does not read the session, so edits made during the render do
    // not reach its result.
    Opus copy = session_.current().score;
    // `index()` gives 0 when the focus names no track, so a stem then renders the first one. The
    // parts must not be empty.
    const document::Part3& focused = (*copy.parts)[static_cast<std::size_t>(index())];
    const Uuid focusId = focused.id;
    const std::string suffix = kind == "stem" ? focused.name : kind;
    // Playback uses its own fixed format and no tail; the user's rate, depth and tail settings
    // apply to the other render kinds.
    const int rate = kind == "play" ? playRate : rate_;
    const int bits = kind == "play" ? playBits : bits_;
    const double tail = kind == "play" ? 0.0 : static_cast<double>(wavTail_);
    // The language is read here, on the main thread, for the file the render writes.
    const bool english = Lang::english();

    presentation_.setProgress(0.0);
    setHint(std::string(renderingHint));

    // Erasing a worker joins its thread. Only those whose flag is set are erased, and they have
    // just their last cleanup left, so the main thread is not held up by a running render.
    std::erase_if(renders_, [](const RenderWorker& w) { return w.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::jthread worker([renderer = services_.renderer, desk = QPointer<Desk3>(this), token, copy = std::move(copy),
                         kind, focusId, suffix, rate, bits, tail, english, done](std::stop_token stop) {
        // A destructor sets the flag, so it is set on the success path and after either catch
        // block alike.
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag.store(true); }
        } marker{*done};
        bool writing = false;
        try {
            Bounce::Result result{kind, {}, std::nullopt, copy.title, suffix, {}, focusId};
            if (isRenderKind(kind)) {
                // Starts below any real fraction, so a first report of 0 is posted too. Reports of
                // 0, 0.5, 0.5 and 1 make three trips.
                double last = -1;
                auto progress = [&last, desk, token](double fraction) {
                    // Only a changed value is worth a trip to the main thread.
                    if (fraction == last) return;
                    last = fraction;
                    toMain([desk, token, fraction] { Bounce::progress(desk, token, fraction); });
                };
                const std::optional<Uuid> solo = kind == "stem" ? std::optional<Uuid>(focusId) : std::nullopt;
                engine::Bounce3 mix = renderer->bounce(copy, solo, tail, progress, stop);
                result.meters = metersLine(mix.lufs, mix.peakDB);
                if (kind != "meter") {
                    // Set between mixing and writing so that the handler can tell a failed WAV
                    // write from a failed mix.
                    writing = true;
                    result.data = mix.wav(rate, bits, stop);
                }
            } else {
                std::vector<Exchange3::LeftOut> leftOut;
                result.data = files::deliver(copy, kind, english, &leftOut);
                result.notice = Exchange3::leftOutNotice(leftOut, english);
            }
            toMain([desk, token, result = std::move(result)]() mutable {
                Bounce::complete(desk, token, std::move(result));
            });
        } catch (const std::exception& e) {
            std::string message = renderMessage(e, writing, rate, bits);
            toMain([desk, token, message = std::move(message)]() mutable {
                Bounce::fail(desk, token, std::move(message));
            });
        } catch (...) {
            toMain([desk, token] { Bounce::fail(desk, token, tr2("离线处理失败", "The offline render failed.")); });
        }
    });
    // Taken before the thread is moved into `renders_`, as `worker` has no stop state of its own
    // afterwards.
    render_ = worker.get_stop_source();
    // The desk never waits for a render: stopping asks it to end, and whatever it posts then is stale.
    renders_.push_back({std::move(worker), std::move(done)});
}

void Desk3::play(Bytes wav) {
    const Uuid token = generation_;
    const double from = session_.current().at;
    // `playing_` and `pending` are set before the player starts, because `report` drops whatever
    // arrives while `playing_` is false. `player_` must exist by now.
    setPlaying(true);
    playbackFeedback_.setStartedAt(std::nullopt);
    playbackFeedback_.pending = true;
    setHint(std::string(connectingHint));
    const QPointer<Desk3> desk(this);
    player_->play(std::move(wav), from, document::BeatClock3(session_.current().score.bars), device_,
                  session_.current().loop,
                  [desk, token](std::optional<double> beat, std::optional<std::string> failure) {
                      Bounce::report(desk, token, beat, std::move(failure));
                  });
    services_.clock->after(startCheck, [desk, token] { Bounce::checkStart(desk, token); });
}

std::string Desk3::exportExtension(std::string_view kind) {
    if (kind == "staff" || kind == "number" || kind == "tab") return "html";
    if (kind == "stem") return "wav";
    return std::string(kind);
}

std::string Desk3::exportFilename(std::string_view title, std::string_view suffix, std::string_view extension) {
    const std::size_t suffixLength = text::graphemeCount(suffix);
    // Keeps title, dash and suffix within 64 characters: a suffix of 5 leaves 58 for the title,
    // one of 62 leaves 1. The test also keeps the unsigned subtraction from wrapping for suffixes
    // longer than 63.
    const std::size_t keep = suffixLength >= 62 ? 1 : 63 - suffixLength;
    std::string name(text::graphemePrefix(title, keep));
    name += '-';
    name += text::graphemePrefix(suffix, 62);
    name += '.';
    // The extension too: a kind handed in from outside must not turn the name into a path.
    name += extension;
    for (char& c : name)
        if (c == '/') c = '-';
    return name;
}

// For example, -14.26 and -1.034 give "-14.3 LUFS   ·   -1.03 dBTP".
std::string Desk3::metersLine(double lufs, double peakDB) {
    return text::fixed(lufs, 1) + " LUFS   ·   " + text::fixed(peakDB, 2) + " dBTP";
}

void Desk3::exportFile(Bytes data, std::string_view kind, std::string_view title, std::string_view suffix,
                       std::string notice) {
    const std::string extension = exportExtension(kind);
    // The proposed name reads in the interface language: an English desk offers "Untitled-Piano.wav".
    const bool english = Lang::english();
    filename = exportFilename(frame::label(title, english), frame::label(suffix, english), extension);
    exportNotice = std::move(notice);
    // An extension that names no known format is exported as plain data. `setSaving` comes last,
    // so whoever reacts to it finds the name, notice and output in place.
    setOutput(ExportFile3{std::move(data), parseExportFormat(extension).value_or(ExportFile3::Format::data)});
    setSaving(true);
}

}  // namespace quillmar::desk
