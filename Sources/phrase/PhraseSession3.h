#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>

#include "core/Uuid.h"
#include "devices/Keyboard3.h"
#include "phrase/PhrasePlayer3.h"
#include "phrase/PhraseRecording3.h"
#include "phrase/PhraseSelection3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::phrase {

// The controller behind the phrase panel: one operation at a time, a recording pass (count-in and four
// bars over the project's backing, the playing recorded and monitored) or a preview of the last take with
// the project. It validates, has the backing rendered off the main thread, plays it, watches that the
// sound really starts and ends, and publishes the take or marks it heard.
//
// Main thread only. Every answer that arrives later (render, player, watchdog) carries the token of the
// operation it belongs to and is dropped when `cancel` has renewed it since.
class PhraseSession3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool recording READ hasRecording NOTIFY recordingChanged)
    // The take's id, track name and note count; undefined without a take.
    Q_PROPERTY(QVariant take READ takeValue NOTIFY takeChanged)
    // The id of the take last heard to its end; empty when none.
    Q_PROPERTY(QString auditioned READ auditionedText NOTIFY auditionedChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool reviewing READ reviewing NOTIFY reviewingChanged)
    Q_PROPERTY(QVariantList pressed READ pressedList NOTIFY pressedChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)

public:
    using MakePlayer = std::function<std::shared_ptr<PhraseTransport3>()>;
    using Renderer = std::function<PhraseBuffer(const document::Opus&, const PhraseTiming3&, bool countIn,
                                                std::stop_token)>;

    // Covers making the stream, routing and scheduling.
    static constexpr std::chrono::seconds startWatch{8};
    // Allowed past the buffer's own length before the end report counts as missing.
    static constexpr std::chrono::seconds endSlack{3};

    // Defaults: a new `PhrasePlayer3` per play, the system clock, `PhrasePlayer3::render`.
    explicit PhraseSession3(MakePlayer makePlayer = {},
                            std::shared_ptr<devices::KeyboardClock3> clock = devices::systemKeyboardClock(),
                            Renderer renderer = {}, QObject* parent = nullptr);
    ~PhraseSession3() override;

    void start(const PhraseSelection3& selection, const desk::Desk3& desk, std::int64_t instrument, bool preview);
    // The pitch under an on-screen contact, or none when it was lifted.
    void touch(std::int64_t id, std::optional<std::int64_t> pitch);
    // Ends the current operation at once; the take, its audition and the backing stay.
    Q_INVOKABLE void cancel();
    // `cancel`, then forgets the take and its audition.
    Q_INVOKABLE void discard();

    // Published state.
    const std::shared_ptr<PhraseRecording3>& recording() const noexcept { return recording_; }
    bool hasRecording() const noexcept { return recording_ != nullptr; }
    const std::optional<PhraseTake3>& take() const noexcept { return take_; }
    void setTake(std::optional<PhraseTake3> take);
    const std::optional<Uuid>& auditioned() const noexcept { return auditioned_; }
    void setAuditioned(std::optional<Uuid> id);
    bool active() const noexcept { return active_; }
    bool reviewing() const noexcept { return reviewing_; }
    const std::set<std::int64_t>& pressed() const noexcept { return pressed_; }
    void setPressed(std::set<std::int64_t> pitches);
    const std::string& message() const noexcept { return message_; }
    void setMessage(std::string text);
    // The message for an error: its own words, in English through the label table and fragments.
    static std::string describe(std::exception_ptr error);

    devices::KeyboardClock3& clock() noexcept { return *clock_; }
    // Whether a recording backing is kept, for tests.
    bool hasBacking() const noexcept { return backing_.has_value(); }

    QVariant takeValue() const;
    QString auditionedText() const;
    QVariantList pressedList() const;
    QString messageText() const { return QString::fromStdString(message_); }

signals:
    void recordingChanged();
    void takeChanged();
    void auditionedChanged();
    void activeChanged();
    void reviewingChanged();
    void pressedChanged();
    void messageChanged();

private:
    struct Backing {
        Uuid revision;
        std::int64_t first = 0;
        PhraseBuffer buffer;
    };

    void rendered(const Uuid& token, PhraseBuffer buffer, std::exception_ptr error);
    void ready(const Uuid& token, std::optional<std::uint64_t> start, std::exception_ptr error);
    void finished(const Uuid& token);
    void arm(std::chrono::nanoseconds delay);
    void fail(std::exception_ptr error);
    void setActive(bool on);
    void setReviewing(bool on);
    void setRecording(std::shared_ptr<PhraseRecording3> recording);
    void refreshPressed();

    MakePlayer makePlayer_;
    std::shared_ptr<devices::KeyboardClock3> clock_;
    Renderer renderer_;

    std::shared_ptr<PhraseRecording3> recording_;
    std::optional<PhraseTake3> take_;
    std::optional<Uuid> auditioned_;
    bool active_ = false;
    bool reviewing_ = false;
    std::set<std::int64_t> pressed_;
    std::string message_;

    std::shared_ptr<PhraseTransport3> player_;
    std::optional<std::stop_source> render_;
    // The backing render; joined before another starts and when the session goes, so no render outlives
    // the session or the program.
    std::thread worker_;
    std::optional<Backing> backing_;
    std::optional<std::uint64_t> expectedEnd_;
    std::optional<Uuid> timeout_;
    Uuid token_ = Uuid::make();

    // What the operation under way works on.
    struct Operation {
        PhraseSelection3 selection;
        std::int64_t instrument = 0;
        bool preview = false;
        std::optional<Uuid> heard;  // the previewed take
        std::string device;
        std::int64_t first = 0;
    };
    std::optional<Operation> operation_;
};

}  // namespace quillmar::phrase
