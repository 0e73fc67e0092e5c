/*
 * Exercises the ideas desk over a real stage and a desk of fakes: choosing a phrase, inviting a
 * local agent over a Unix socket, and exporting and keeping the takes that come of it.
 * IdeaDeskTest builds the desk with its model unavailable and sends requests through an outside
 * tool while the test's thread runs the event loop. ReviewTest adds a second ideas desk over the
 * same studio and desk, whose session renders small made-up WAVs, so the rules for export and keep
 * need no real audio. Both ideas desks share one project, so a score installed there concerns
 * both. The live-control listener is shared too, and teardown stops it.
 */
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "automation/LiveControl.h"
#include "core/Json.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "engine/Bounce3.h"
#include "ideadesk/IdeaDesk3.h"
#include "ideas/IdeasFixture.h"
#include "ideas/NoteProposal3.h"
#include "document/StudioAction3.h"
#include "platform/model/fake/FakeModel3.h"
#include "stage/StageFixture.h"
#include "support/EventLoop.h"
#include "support/Tools.h"

namespace quillmar::ideadesk {
namespace {

using namespace std::chrono_literals;
using automation::LiveControl;
using ideas::fixture::Language;
using ideas::fixture::Project;

// The ideas desk over a real stage on fakes and an exercise desk of the four-bar fixture, with the
// live-control socket in a fresh 0700 folder of the test.
class IdeaDeskTest : public stage::testing::StageTest {
public:
    quillmar::testing::TempFolder sockets;
    // Built from `sockets`, which therefore has to be declared before it.
    std::string folder = sockets.file("s");
    Project f;
    desk::testing::FakeDeskServices3 fakes;
    std::unique_ptr<stage::Studio> studio;
    std::shared_ptr<desk::Desk3> desk;
    // Shared with the ideas desk, so a test can still change its availability from outside.
    std::shared_ptr<platform::FakeModel3> model = std::make_shared<platform::FakeModel3>();
    std::unique_ptr<IdeaDesk3> ideas;

    void SetUp() override {
        ::mkdir(folder.c_str(), 0700);
        ::setenv("QUILLMAR_SOCKET_DIR", folder.c_str(), 1);
        // The folder exists and is named in the environment before anything that might open a
        // socket is built.
        studio = make();
        studio->setSong(song({}));
        desk = desk::Desk3::exercise(f.opus, fakes.services());
        studio->setDesk(desk);
        // Agent requests are answered only while this sheet is up; with the loop sheet in its
        // place they get "Invalid command or project".
        desk->setSheet(desk::Sheet3::assistant);
        model->setAvailable(false);
        ideas = std::make_unique<IdeaDesk3>(*studio, *desk, model);
    }
    void TearDown() override {
        // The ideas desk goes first, while the studio and desk it was built on still exist. The
        // stop then ends a listener that a test left open, before the variable naming its folder
        // is removed.
        ideas.reset();
        LiveControl::shared().stop();
        ::unsetenv("QUILLMAR_SOCKET_DIR");
    }
    bool socketThere() const {
        const std::string path = LiveControl::shared().socketPath();
        return !path.empty() && std::filesystem::exists(path);
    }
    // One line to the socket through socat while the main thread serves; its reply line.
    quillmar::testing::ToolRun agent(const std::string& line) {
        // Read here on the main thread and passed to the worker by value, so the worker never
        // touches LiveControl.
        const std::string path = LiveControl::shared().socketPath();
        const std::string input = sockets.file("line");
        {
            // The line goes through a file, not the command line: its quotes need no shell
            // escaping, and a line of more than 2 MiB still gets through.
            std::ofstream out(input, std::ios::binary | std::ios::trunc);
            out << line << '\n';
        }
        auto run = std::async(std::launch::async, [input, path] {
            // In the shell command $0 is the input file and $1 the socket path. With -t 5, socat
            // waits up to five seconds for the reply once its input has ended.
            return quillmar::testing::runTool(
                {"sh", "-c", "socat -t 5 - UNIX-CONNECT:\"$1\" < \"$0\"", input, path});
        });
        // The zero wait only polls, and between polls the event loop can answer the request.
        // Waiting on the future directly would block the very thread that has to reply.
        quillmar::testing::spin([&] { return run.wait_for(0s) == std::future_status::ready; }, 20000ms);
        // If the spin ran out of time, this still blocks until the tool ends.
        return run.get();
    }
    // Changes one velocity in a copy of the current score and installs the copy, which makes it an
    // edit of the score itself, unlike setLoop.
    void editNote() {
        document::Opus score = desk->session().current().score;
        auto& notes = score.parts.edit()[0].notes.edit();
        notes[0].velocity = 40;
        desk->install(score);
    }
};

TEST_F(IdeaDeskTest, LoadsThePhraseAndRefusesStaleOrUnreadableChoices) {
    Language english(true);
    EXPECT_EQ(ideas->first(), 0);
    EXPECT_EQ(ideas->count(), 4);
    // The text counts bars from 1 and names the last one included, so first 0 with count 4 reads
    // 1–4.
    EXPECT_EQ(ideas->scopeText(), QStringLiteral("Bars 1–4  ·  Piano"));
    EXPECT_EQ(ideas->scopeIssue(), std::nullopt);
    EXPECT_FALSE(ideas->modelAvailable());
    // The voice track cannot be checked; a removed track refuses the phrase.
    ideas->toggleTrack(QString::fromStdString(f.voice.text()));
    EXPECT_EQ(ideas->phrase().tracks.size(), 1u);
    ideas->toggleTrack(QString::fromStdString(f.bass.text()));
    document::Opus score = desk->session().current().score;
    auto parts = *score.parts;
    // Index 1 has to be the bass here, since its id is the one the project must no longer know
    // below.
    parts.erase(parts.begin() + 1);
    score.parts.set(parts);
    // A marker: the message checked after the install can then only have come from the install.
    ideas->session().setStatus("kept");
    desk->install(score);
    EXPECT_EQ(ideas->session().status(), "The project changed. Select the phrase again.");
    // The reload takes the focused track again, so put the stale id back by hand.
    ideas->toggleTrack(QString::fromStdString(f.bass.text()));
    EXPECT_EQ(ideas->phrase().tracks.size(), 1u) << "an id the project lacks is not taken";

    ideas->setPrompt(QString(257, QChar('a')));
    EXPECT_EQ(ideas->requestIssueText(), QStringLiteral("Use one positive direction, or clear the request and pick one."));
    // Short but made of unknown words, so it gets a different answer from the long request above.
    ideas->setPrompt(QStringLiteral("zzqx blorp"));
    ideas->setModel(true);
    EXPECT_FALSE(ideas->model()) << "no switch without the model";
    EXPECT_EQ(ideas->requestIssueText(),
              QStringLiteral("Unrecognized request. Rephrase it or clear the text and select a direction."));
}

TEST_F(IdeaDeskTest, AnAvailableModelReadsUnrecognisedRequests) {
    model->setAvailable(true);
    // Built after the model became available, and local to the test, so it is gone before the
    // fixture's studio and desk.
    IdeaDesk3 withModel(*studio, *desk, model);
    EXPECT_TRUE(withModel.modelAvailable());
    withModel.setPrompt(QStringLiteral("zzqx blorp"));
    // Availability alone does not admit the text. The same request passes only once the switch is
    // on.
    EXPECT_FALSE(withModel.requestIssueText().isEmpty());
    withModel.setModel(true);
    EXPECT_TRUE(withModel.requestIssueText().isEmpty());
}

TEST_F(IdeaDeskTest, AScoreEditResetsWhileALoopEditOrANewChoiceOnlyClearsTheStatus) {
    Language english(true);
    ideas->session().setStatus("before");
    // The loop is part of the project but not of the score, so the phrase chosen here stays valid.
    desk->setLoop(BarLoop3{1, 2});
    EXPECT_EQ(ideas->session().status(), "before") << "a loop edit resets nothing";
    // With four bars and a start at index 2 only 4 − 2 = 2 bars remain, so the count falls from 4
    // to 2.
    ideas->setFirst(2);
    EXPECT_EQ(ideas->session().status(), "");
    EXPECT_EQ(ideas->count(), 2) << "the count stays inside the project";
    editNote();
    EXPECT_EQ(ideas->session().status(), "The project changed. Select the phrase again.");
    // The reset takes the start from the desk's bar again and drops the 2 chosen above.
    EXPECT_EQ(ideas->first(), desk->bar());
}

TEST_F(IdeaDeskTest, AnInvitationTakesOneProposalFromALocalAgentOverTheSocket) {
    Language english(true);
    EXPECT_THROW(LiveControl::request(json::parse(R"({"action":"studioProposalContext"})")), std::exception)
        << "nothing listens before the invitation";
    // Piano is already chosen, so the invitation covers both tracks.
    ideas->toggleTrack(QString::fromStdString(f.bass.text()));
    ideas->invite();
    ASSERT_TRUE(ideas->offered()) << ideas->session().status();
    ASSERT_TRUE(socketThere());
    struct stat info {};
    ASSERT_EQ(::stat(LiveControl::shared().socketPath().c_str(), &info), 0);
    // The mask leaves only the permission bits: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Asked twice, because reading the context must not use up the invitation.
    for (int i = 0; i < 2; ++i) {
        const auto context = agent(R"({"action":"studioProposalContext"})");
        const json::Value reply = json::parse(context.output());
        EXPECT_TRUE(reply.find("ok") && reply.find("ok")->boolean()) << context.output();
        EXPECT_NE(reply.find("context"), nullptr) << context.output();
    }
    EXPECT_NE(agent(R"({"action":"status"})").output().find("Action unavailable in a proposal session"),
              std::string::npos);
    // The proposal here is a string that holds an object, not an object, and that is refused.
    const auto bad = agent(R"({"action":"studioPropose","proposal":"{}"})");
    EXPECT_NE(bad.output().find("\"ok\":false"), std::string::npos) << bad.output();
    EXPECT_TRUE(ideas->offered()) << "a refused proposal leaves the invitation open";

    // The copy keeps the note's id and changes only its velocity, so the write alters an existing
    // note and adds none.
    document::Tone3 t = f.part(f.piano).notes->at(1);
    t.velocity = 33;
    // The base names the score revision the invitation was made for; a proposal with another base
    // is refused.
    const std::string proposal = json::write(
        ideas::NoteProposal3{1, desk->invitation()->base, {ideas::fixture::write(f.piano, t)}}.toJson());
    const auto accepted = agent(R"({"action":"studioPropose","proposal":)" + proposal + "}");
    EXPECT_NE(accepted.output().find("\"ok\":true"), std::string::npos) << accepted.output();
    // The reply only accepts the proposal. The idea may turn up in the session later, so the loop
    // runs until it does.
    quillmar::testing::spin([&] { return !ideas->session().ideas().empty(); }, 10000ms);
    ASSERT_EQ(ideas->session().ideas().size(), 1u) << ideas->session().status();
    EXPECT_EQ(ideas->session().origin(), "Local agent");
    // The first accepted proposal ends the invitation and takes the socket file away with it.
    EXPECT_FALSE(ideas->offered());
    EXPECT_FALSE(socketThere());
    EXPECT_EQ(desk->session().current().score, f.opus) << "nothing is applied before a keep";
    EXPECT_THROW(LiveControl::request(json::parse(R"({"action":"studioProposalContext"})")), std::exception);
}

TEST_F(IdeaDeskTest, RevokeTheDeadlineAndAScoreEditEachStopTheListener) {
    ideas->invite();
    ASSERT_TRUE(ideas->offered());
    ideas->revoke();
    EXPECT_FALSE(ideas->offered());
    EXPECT_FALSE(LiveControl::shared().listening());
    EXPECT_FALSE(desk->invitation());

    ideas->inviteSeconds = 0.3;
    ideas->invite();
    ASSERT_TRUE(ideas->offered());
    // Shows that inviteSeconds set the deadline: 0.3 s stays under this bound of one second, while
    // the 300 s used below would not.
    EXPECT_LE(desk->inviteDeadline, desk::Desk3::Clock::now() + 1s);
    EXPECT_TRUE(quillmar::testing::spin([&] { return !ideas->offered(); }, 5000ms));
    EXPECT_FALSE(LiveControl::shared().listening());

    // Long enough that only the score edit can be what ends this invitation.
    ideas->inviteSeconds = 300;
    ideas->invite();
    ASSERT_TRUE(ideas->offered());
    editNote();
    EXPECT_FALSE(ideas->offered());
    EXPECT_FALSE(LiveControl::shared().listening());
    EXPECT_EQ(ideas->scopeIssue(), std::nullopt) << "the setup is usable again";
}

TEST_F(IdeaDeskTest, AnInvitationThatCannotStartChangesNothing) {
    Language english(true);
    // Piano is the one track chosen at the start, so this toggle takes it out and leaves the
    // phrase empty.
    ideas->toggleTrack(QString::fromStdString(f.piano.text()));  // no track left
    ideas->invite();
    EXPECT_FALSE(ideas->offered());
    EXPECT_EQ(ideas->session().status(), "Select existing bars and instrument tracks.");
    EXPECT_FALSE(desk->invitation());
    EXPECT_FALSE(LiveControl::shared().listening());
}


// An audition player that never starts: takes become keepable here only through an export.
struct SilentPlayer final : ideas::IdeaSession3::Player {
    // Both callbacks are dropped uncalled, so a play never reports back to the session.
    void run(Bytes, double, double, float, std::string, std::function<void(bool)>,
             std::function<void(std::optional<std::string>)>) override {}
    void stop() override {}
    double position() const override { return -1; }
};

// A tenth of a second of stereo at the render rate and the given level, as the audition writes a take.
Bytes takeWav(float level) {
    engine::Bounce3 take;
    // 4,410 frames at 44,100 a second last 0.1 s. Both channels are alike, so reading the left one
    // is enough.
    take.left.assign(4410, level);
    take.right = take.left;
    return take.wav(engine::Bounce3::renderRate, 24);
}

// The sample rate a WAV's header states.
std::uint32_t rateOf(const Bytes& wav) {
    // The rate sits in bytes 24 to 27, lowest byte first, so a shorter file has none. For 48,000
    // the first two are 128 and 187: 128 + 187 × 256 = 48,000.
    if (wav.size() < 28) return 0;
    const auto* b = wav.data();
    return std::uint32_t(b[24]) | std::uint32_t(b[25]) << 8 | std::uint32_t(b[26]) << 16 | std::uint32_t(b[27]) << 24;
}

// The frames of a 24-bit stereo WAV and the left sample of its middle frame: a take resampled to the
// session's rate lasts as long as it did and keeps its level, whatever its header says.
struct Heard {
    // Both fields stay 0 for data too short to hold a header.
    std::size_t frames = 0;
    double middle = 0;
};
Heard heardIn(const Bytes& wav) {
    if (wav.size() < 44) return {};
    const auto* b = reinterpret_cast<const unsigned char*>(wav.data());
    Heard out;
    // This counts on a plain 44-byte header with the samples right behind it. A frame is two
    // channels of three bytes, so 28,844 bytes give 28,800 / 6 = 4,800 frames.
    out.frames = (wav.size() - 44) / 6;
    // Halving before multiplying keeps the offset on the start of a frame: five frames give 5 / 2
    // = 2, hence 44 + 12 and not 44 + 15.
    const std::size_t at = 44 + out.frames / 2 * 6;
    // The three bytes fill the top of a 32-bit word, so the shift back down by 8 carries the sign
    // along: FF FF FF becomes −1, not 16,777,215.
    const std::int32_t v = std::int32_t(std::uint32_t(b[at]) << 8 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 24) >> 8;
    // 8,388,608 is 2 to the power 23, the full scale of 24 bits, so a stored 4,194,304 reads as
    // 0.5.
    out.middle = double(v) / 8'388'608.0;
    return out;
}

// The ideas desk whose session renders a take per candidate at once, each a distinct small WAV.
class ReviewTest : public IdeaDeskTest {
public:
    // Lives beside the fixture's own `ideas` and watches the same desk.
    std::unique_ptr<IdeaDesk3> review;

    void SetUp() override {
        IdeaDeskTest::SetUp();
        ideas::IdeaSession3::Seams seams;
        seams.player = [] { return std::make_shared<SilentPlayer>(); };
        // Delayed calls are dropped, so nothing the session puts off through this seam ever
        // happens during a test.
        seams.after = [](double, std::function<void()>) {};
        seams.render = [](const document::Opus&, const std::vector<ideas::Candidate3>& c, bool, std::stop_token) {
            // One clip more than there are candidates: clip 0 is the original and clip i belongs
            // to candidate i. The order must match what select() takes, where 0 is the original
            // and 1 the first candidate.
            std::vector<ideas::Audition3::Clip> clips(c.size() + 1);
            for (std::size_t i = 0; i < clips.size(); ++i) {
                // Levels rise by clip, 0.1 for the original and 0.2 for the first candidate, so an
                // exported WAV shows which clip it came from.
                clips[i].wav = takeWav(0.1f * float(i + 1));
                clips[i].seconds = 8;
                // Not 1 on purpose of the checks below: an export that applied this gain would
                // come out at 0.18 where 0.2 is expected.
                clips[i].gain = 0.9f;
            }
            return clips;
        };
        seams.model = model;
        review = std::make_unique<IdeaDesk3>(*studio, *desk, model, std::make_unique<ideas::IdeaSession3>(seams));
    }
    void TearDown() override {
        // Reset before the base teardown stops the listener, in the same order that teardown uses
        // for `ideas`.
        review.reset();
        IdeaDeskTest::TearDown();
    }
    // A candidate changing the velocity of the piano's second note, made against `base`.
    ideas::Candidate3 candidate(std::string base, std::int64_t velocity = 33) {
        const ideas::Selection3 chosen = review->selection();
        // Takes bars and tracks from the review's selection but the revision from the caller, so a
        // test can make a candidate whose base is not the current score.
        const ideas::Selection3 scope(desk->session().current().score, base, chosen.first, chosen.count, chosen.tracks);
        document::Tone3 t = f.part(f.piano).notes->at(1);
        t.velocity = velocity;
        return ideas::Candidate3(desk->session().current().score, scope,
                                 ideas::NoteProposal3{1, base, {ideas::fixture::write(f.piano, t)}}, "A");
    }
    // The session holds `candidates` and has rendered them.
    void offer(std::vector<ideas::Candidate3> candidates) {
        review->session().prepare(desk->session().current().score, std::move(candidates), "Local agent");
        // Rendering may end after prepare() has returned, so the loop runs until the session is
        // idle. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(quillmar::testing::spin([&] { return !review->session().busy(); }, 5000ms));
        ASSERT_FALSE(review->session().clips().empty()) << review->session().status();
    }
    // Asked for anew after each install, because a candidate has to name the revision that is
    // current when it is kept.
    std::string base() const { return desk->session().scoreRevision().text(); }
    // "Export WAV" saved for the selected take, then the outside listen confirmed.
    void exportAndConfirm() {
        // The order counts: exportTake() opens the save, exportFinished(true) marks the take as
        // exported, and only then can confirmExternal() make it keepable.
        review->exportTake();
        review->exportFinished(true);
        review->session().confirmExternal();
    }
};

TEST_F(ReviewTest, ExportOffersTheTakesWavAndMarksOnlyASaveOfTheCurrentTakes) {
    offer({candidate(base())});
    // Kept for later, when the set of exported takes must hold this very id.
    const std::string id = review->session().candidate()->id;
    review->exportTake();
    EXPECT_TRUE(review->saving());
    EXPECT_EQ(review->output().format, desk::ExportFile3::Format::previewWAV);
    // The take's WAV at the session's rate, like every other export of the session.
    ASSERT_EQ(desk->rate(), 48000);
    EXPECT_EQ(rateOf(review->output().data), 48000u);
    // A tenth of a second at 48 kHz, at the take's level.
    EXPECT_EQ(heardIn(review->output().data).frames, 4'800u);
    // The selected candidate is clip 1, at 0.1 × (1 + 1) = 0.2. The tolerance leaves room for
    // resampling and for rounding to 24 bits.
    EXPECT_NEAR(heardIn(review->output().data).middle, 0.2, 1e-3);
    EXPECT_EQ(review->exportName(), QStringLiteral("Velun-1.wav"));
    review->exportFinished(false);  // cancelled or failed
    EXPECT_FALSE(review->saving());
    // The end of a save, good or not, puts the output back to an empty default.
    EXPECT_EQ(review->output(), desk::ExportFile3{});
    EXPECT_TRUE(review->session().exported().empty());

    // The original's WAV can be saved, but there is no take to mark.
    review->session().select(0);
    review->exportTake();
    EXPECT_EQ(rateOf(review->output().data), 48000u);
    EXPECT_EQ(heardIn(review->output().data).frames, 4'800u);
    EXPECT_NEAR(heardIn(review->output().data).middle, 0.1, 1e-3) << "the original's own level";
    review->exportFinished(true);
    EXPECT_TRUE(review->session().exported().empty());

    review->session().select(1);
    review->exportTake();
    review->exportFinished(true);
    EXPECT_EQ(review->session().exported(), std::set<std::string>{id});
    EXPECT_FALSE(review->session().canKeep()) << "a saved WAV is not yet a listen";
    review->session().confirmExternal();
    EXPECT_TRUE(review->session().canKeep());

    // A session at the render rate hands over the take's own file.
    desk->setRate(44100);
    review->exportTake();
    // Equal byte for byte, so at this rate the take is neither resampled nor encoded again.
    EXPECT_EQ(review->output().data, takeWav(0.2f));
    review->exportFinished(false);
}

TEST_F(ReviewTest, ASaveThatFinishesAfterTheTakesChangedMarksNothing) {
    struct Case {
        const char* what;
        // Runs between the opening of the save and its end, and gets the fixture as an argument
        // because the table's lambdas capture nothing.
        std::function<void(ReviewTest&)> meanwhile;
    };
    const std::vector<Case> cases{
        {"prepared again", [](ReviewTest& t) { t.offer({t.candidate(t.base(), 34)}); }},
        {"discarded", [](ReviewTest& t) { t.review->session().reset(); }},
        {"score edited", [](ReviewTest& t) { t.editNote(); }},
        {"panel closed", [](ReviewTest& t) { t.review->dismiss(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the original score back, since an earlier case may have edited it. It comes before
        // base(), which must name the revision in force for this round.
        desk->install(f.opus);
        offer({candidate(base())});
        review->exportTake();
        c.meanwhile(*this);
        // Reports a file that really was saved, but the takes it belonged to are no longer the
        // current ones, so the success must not mark their successors.
        review->exportFinished(true);
        EXPECT_TRUE(review->session().exported().empty());
        EXPECT_FALSE(review->saving());
        EXPECT_FALSE(review->exporting());
    }
}

TEST_F(ReviewTest, AHeardTakeIsKeptAsOneUndoableProposalEdit) {
    Language english(true);
    // Made against another revision: heard, but refused, and nothing changes.
    offer({candidate("00000000-0000-0000-0000-000000000000")});
    exportAndConfirm();
    // Being heard is enough for canKeep(). The revision is compared only in keep(), which is why
    // the next call can still refuse.
    ASSERT_TRUE(review->session().canKeep());
    EXPECT_FALSE(review->keep());
    EXPECT_EQ(review->session().status(), "Audition this candidate against the current project.");
    EXPECT_EQ(desk->session().current().score, f.opus);
    EXPECT_FALSE(review->session().ideas().empty()) << "the panel stays with its takes";

    offer({candidate(base())});
    // The new offer starts unheard: the export and confirmation given to the previous candidate do
    // not carry over.
    EXPECT_FALSE(review->keep()) << "not heard yet";
    EXPECT_EQ(desk->session().current().score, f.opus);
    exportAndConfirm();
    // A copy taken beforehand, so the comparison does not depend on what keep() leaves in the
    // session.
    const document::Opus kept = review->session().candidate()->score;
    EXPECT_TRUE(review->keep());
    EXPECT_EQ(desk->session().current().score, kept);
    EXPECT_EQ(desk->session().commands().undoAction(), document::StudioAction3::proposal);
    // False steps back and undoes. The keep has to be a single step, for one call must bring back
    // the whole original score.
    desk->history(false);
    EXPECT_EQ(desk->session().current().score, f.opus) << "one undo step restores the project";
}

TEST_F(ReviewTest, TheChangeListNamesTracksOfTheCurrentProjectAndBothNotes) {
    Language english(true);
    offer({candidate(base())});
    EXPECT_EQ(review->changeHeader(), QStringLiteral("A   ·   1 change"));
    const QVariantList changes = review->changeList();
    ASSERT_EQ(changes.size(), 1);
    const QVariantMap change = changes[0].toMap();
    EXPECT_EQ(change["track"].toString(), QStringLiteral("Piano"));
    // This line and the next differ only in the velocity, 100 before and 33 after, the one thing
    // the candidate changes.
    EXPECT_EQ(change["before"].toString(), QStringLiteral("−  C♯4 (61)  @1.0  ×1.0  v100  Normal  +0.0s  ↗0.0"));
    EXPECT_EQ(change["after"].toString(), QStringLiteral("+  C♯4 (61)  @1.0  ×1.0  v33  Normal  +0.0s  ↗0.0"));
    {
        Language chinese(false);
        // The same takes without a new offer: the header is worded in the language in force when
        // it is asked for.
        EXPECT_EQ(review->changeHeader(), QStringLiteral("A   ·   1 项改动"));
    }
    review->session().select(0);
    EXPECT_TRUE(review->changeList().isEmpty()) << "the original changes nothing";
    EXPECT_EQ(review->changeHeader(), QString());

    // A track gone from the project leaves the name empty. The candidate stays for the check.
    ideas::Candidate3 gone = candidate(base());
    // Altered after construction, so the proposal was still made for the piano and only the entry
    // in the change list points to an unknown track.
    gone.changes.front().trackId = Uuid::make();
    offer({gone});
    ASSERT_EQ(review->changeList().size(), 1);
    EXPECT_EQ(review->changeList()[0].toMap()["track"].toString(), QString());
}

// The header counts in the right number, an erase or an added note shows only the side it has, and the
// conflict note is there only for two ideas that could not be merged.
TEST_F(ReviewTest, CountsSidesAndTheConflictNoteSayOnlyWhatHolds) {
    Language english(true);
    const ideas::Selection3 scope = review->selection();
    const document::Opus& score = desk->session().current().score;
    const auto& notes = *f.part(f.piano).notes;
    ASSERT_GE(notes.size(), 2u);
    document::Tone3 added = notes.at(0);
    // A fresh id makes the write an added note; with the copied id it would be a change to the
    // first one.
    added.id = Uuid::make();
    added.start += 0.5;
    const auto make = [&](std::vector<ideas::NoteProposal3::Edit> edits, const char* name) {
        return ideas::Candidate3(score, scope, ideas::NoteProposal3{1, scope.base, std::move(edits)}, name);
    };
    // One erase and one write make two changes, and the list is expected to keep that order.
    const ideas::Candidate3 both = make({ideas::fixture::erase(f.piano, notes.at(1).id), ideas::fixture::write(f.piano, added)}, "A");
    offer({both});
    EXPECT_EQ(review->changeHeader(), QStringLiteral("A   ·   2 changes"));
    const QVariantList changes = review->changeList();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_TRUE(changes[0].toMap()["before"].toString().startsWith(QStringLiteral("−  ")));
    EXPECT_EQ(changes[0].toMap()["after"].toString(), QString()) << "an erase draws an empty + line";
    EXPECT_EQ(changes[1].toMap()["before"].toString(), QString()) << "an added note draws an empty − line";
    EXPECT_TRUE(changes[1].toMap()["after"].toString().startsWith(QStringLiteral("+  ")));
    {
        Language chinese(false);
        EXPECT_EQ(review->changeHeader(), QStringLiteral("A   ·   2 项改动"));
    }

    EXPECT_FALSE(review->conflict()) << "one idea";
    // Touches the first note, which `both` leaves alone, so the two ideas can be merged.
    document::Tone3 softer = notes.at(0);
    softer.velocity = 20;
    const ideas::Candidate3 other = make({ideas::fixture::write(f.piano, softer)}, "B");
    offer({both, other});
    EXPECT_FALSE(review->conflict()) << "two ideas that merge";
    // Changes the second note, which `both` erases, so the two cannot both hold.
    document::Tone3 gone = notes.at(1);
    gone.velocity = 20;
    const ideas::Candidate3 clash = make({ideas::fixture::write(f.piano, gone)}, "B");
    // Checks the premise first: if these two merged, the conflict asked for below would prove
    // nothing.
    ASSERT_ANY_THROW(both.merged(clash, score)) << "the case shows nothing: the two merge";
    offer({both, clash});
    EXPECT_TRUE(review->conflict()) << "two ideas that could not be merged";
}

TEST_F(IdeaDeskTest, AnotherProcessHoldingTheLiveLockLeavesTheInvitationClosed) {
    Language english(true);
    const std::string lock = folder + "/live.lock";
    // The shell opens the lock file as descriptor 9, locks it, and then becomes the sleep, which
    // inherits the descriptor. The lock so lasts exactly as long as this one process, and ending
    // the pid frees it.
    const pid_t holder = quillmar::testing::startTool({"sh", "-c", "exec 9>>\"$0\"; flock 9; exec sleep 30", lock});
    ASSERT_GT(holder, 0);
    const bool held = quillmar::testing::spin([&] {
        const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        // A lock belongs to one opening of the file, so this fresh descriptor collides with the
        // holder's. If the attempt succeeds the holder is not ready yet, and the close gives the
        // lock straight back for the next round.
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return taken;
    }, 5000ms);
    // A plain if and no ASSERT, because the holder must be ended and reaped below even when it
    // never took the lock.
    if (held) {
        ideas->invite();
        EXPECT_FALSE(ideas->offered());
        EXPECT_EQ(ideas->session().status(), "Live control is already in use");
        EXPECT_FALSE(desk->invitation());
        EXPECT_FALSE(LiveControl::shared().listening());
        // The failed start leaves no deadline behind either, so nothing of an invitation remains
        // on the desk.
        EXPECT_EQ(desk->inviteDeadline, desk::Desk3::distantPast);
    }
    ::kill(holder, SIGTERM);
    ::waitpid(holder, nullptr, 0);
    ASSERT_TRUE(held) << "the other process never took the lock";
    ideas->invite();
    EXPECT_TRUE(ideas->offered()) << "free again once the other process ends";
}

TEST_F(IdeaDeskTest, HostileAgentRequestsAreRefusedAndChangeNothing) {
    Language english(true);
    ideas->setCount(2);  // bars 1–2: beats 0 to 8
    ideas->invite();
    ASSERT_TRUE(ideas->offered()) << ideas->session().status();
    const std::string base = desk->invitation()->base;
    auto proposalWith = [&](const std::vector<ideas::NoteProposal3::Edit>& edits) {
        return json::write(ideas::NoteProposal3{1, base, edits}.toJson());
    };
    // A change the invitation would allow. The cases that reuse it are refused for the one thing
    // each of them adds or alters.
    document::Tone3 piano = f.part(f.piano).notes->at(1);
    piano.velocity = 33;
    // A sound edit in itself, but the bass was never toggled in, so it is outside the invitation.
    document::Tone3 bass = f.part(f.bass).notes->at(0);
    bass.velocity = 33;
    document::Tone3 late = f.part(f.piano).notes->at(1);
    // Beat 15 is in the fourth bar: inside the project, but beyond the end of the invited bars at
    // beat 8.
    late.start = 15;  // past the invited bars
    std::vector<ideas::NoteProposal3::Edit> many;
    for (int i = 0; i < 513; ++i) {
        // The last tone starts at beat 0.01 × 512 = 5.12, still before beat 8, and pitches run
        // from 30 to 89. All lie in the invited bars, so their position gives no ground for
        // refusal.
        document::Tone3 t = ideas::fixture::tone(0.01 * i, 30 + i % 60, 0.01);
        many.push_back(ideas::fixture::write(f.piano, t));
    }
    std::string withExtra = proposalWith({ideas::fixture::write(f.piano, piano)});
    // Position 1 is just behind the opening brace, so the text stays valid JSON with one field
    // more: {"extra":1, and then the rest.
    withExtra.insert(1, R"("extra":1,)");
    const std::vector<std::pair<const char*, std::string>> cases{
        {"malformed JSON", R"({"action":"studioPropose","proposal":)"},
        {"not an object", R"(["studioPropose"])"},
        {"extra key", R"({"action":"studioProposalContext","token":"x"})"},
        {"proposal not an object", R"({"action":"studioPropose","proposal":"{}"})"},
        {"unknown field", R"({"action":"studioPropose","proposal":)" + withExtra + "}"},
        {"track not invited", R"({"action":"studioPropose","proposal":)" +
                                  proposalWith({ideas::fixture::write(f.bass, bass)}) + "}"},
        {"outside the bars", R"({"action":"studioPropose","proposal":)" +
                                 proposalWith({ideas::fixture::write(f.piano, late)}) + "}"},
        {"stale base", R"({"action":"studioPropose","proposal":)" +
                           json::write(ideas::NoteProposal3{1, "00000000-0000-0000-0000-000000000000",
                                                            {ideas::fixture::write(f.piano, piano)}}.toJson()) + "}"},
        {"513 edits", R"({"action":"studioPropose","proposal":)" + proposalWith(many) + "}"},
        {"over 2 MiB", R"({"action":"studioProposalContext","pad":")" + std::string(2 * 1024 * 1024 + 16, 'x') + "\"}"},
    };
    for (const auto& [what, line] : cases) {
        SCOPED_TRACE(what);
        const auto reply = agent(line);
        EXPECT_EQ(reply.output().find("\"ok\":true"), std::string::npos) << reply.output().substr(0, 300);
        // Needed beside the check above: an empty output holds no "ok":true either, and only this
        // line demands an actual refusal.
        EXPECT_NE(reply.output().find("\"ok\":false"), std::string::npos) << reply.output().substr(0, 300);
        EXPECT_TRUE(ideas->offered()) << "a refusal leaves the invitation open";
        EXPECT_TRUE(socketThere());
    }
    EXPECT_EQ(desk->session().current().score, f.opus);
    EXPECT_TRUE(ideas->session().ideas().empty());

    // Another sheet over the desk, then the deadline passed: refused while the listener still runs.
    desk->setSheet(desk::Sheet3::loop);
    EXPECT_NE(agent(R"({"action":"studioProposalContext"})").output().find("Invalid command or project"),
              std::string::npos);
    desk->setSheet(desk::Sheet3::assistant);
    // Moves only the desk's deadline into the past, so this shows the deadline being checked for
    // each request as well.
    desk->inviteDeadline = desk::Desk3::Clock::now() - 1s;
    // The same piano edit inside the invited bars and on the right base, so the passed deadline is
    // what is left to refuse it.
    const auto expired = agent(R"({"action":"studioPropose","proposal":)" +
                               proposalWith({ideas::fixture::write(f.piano, piano)}) + "}");
    EXPECT_NE(expired.output().find("Invalid command or project"), std::string::npos) << expired.output();
    EXPECT_EQ(desk->session().current().score, f.opus);
    EXPECT_TRUE(ideas->session().ideas().empty());
}

}  // namespace
}  // namespace quillmar::ideadesk
