#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "automation/LiveControl.h"
#include "core/Json.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "ideadesk/IdeaDesk3.h"
#include "ideas/IdeasFixture.h"
#include "ideas/NoteProposal3.h"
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
    std::string folder = sockets.file("s");
    Project f;
    desk::testing::FakeDeskServices3 fakes;
    std::unique_ptr<stage::Studio> studio;
    std::shared_ptr<desk::Desk3> desk;
    std::shared_ptr<platform::FakeModel3> model = std::make_shared<platform::FakeModel3>();
    std::unique_ptr<IdeaDesk3> ideas;

    void SetUp() override {
        ::mkdir(folder.c_str(), 0700);
        ::setenv("QUILLMAR_SOCKET_DIR", folder.c_str(), 1);
        studio = make();
        studio->setSong(song({}));
        desk = desk::Desk3::exercise(f.opus, fakes.services());
        studio->setDesk(desk);
        desk->setSheet(desk::Sheet3::assistant);
        model->setAvailable(false);
        ideas = std::make_unique<IdeaDesk3>(*studio, *desk, model);
    }
    void TearDown() override {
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
        const std::string path = LiveControl::shared().socketPath();
        auto run = std::async(std::launch::async, [line, path] {
            return quillmar::testing::runTool(
                {"sh", "-c", "printf '%s\\n' \"$0\" | socat -t 5 - UNIX-CONNECT:\"$1\"", line, path});
        });
        quillmar::testing::spin([&] { return run.wait_for(0s) == std::future_status::ready; }, 20000ms);
        return run.get();
    }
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
    EXPECT_EQ(ideas->scopeText(), QStringLiteral("Bars 1–4  ·  Piano"));
    EXPECT_EQ(ideas->scopeIssue(), std::nullopt);
    EXPECT_FALSE(ideas->modelAvailable());
    // The voice track cannot be checked; a removed track refuses the phrase.
    ideas->toggleTrack(QString::fromStdString(f.voice.text()));
    EXPECT_EQ(ideas->phrase().tracks.size(), 1u);
    ideas->toggleTrack(QString::fromStdString(f.bass.text()));
    document::Opus score = desk->session().current().score;
    auto parts = *score.parts;
    parts.erase(parts.begin() + 1);
    score.parts.set(parts);
    ideas->session().setStatus("kept");
    desk->install(score);
    EXPECT_EQ(ideas->session().status(), "The project changed. Select the phrase again.");
    // The reload takes the focused track again, so put the stale id back by hand.
    ideas->toggleTrack(QString::fromStdString(f.bass.text()));
    EXPECT_EQ(ideas->phrase().tracks.size(), 1u) << "an id the project lacks is not taken";

    ideas->setPrompt(QString(257, QChar('a')));
    EXPECT_EQ(ideas->requestIssueText(), QStringLiteral("Use one positive direction, or clear the request and pick one."));
    ideas->setPrompt(QStringLiteral("zzqx blorp"));
    ideas->setModel(true);
    EXPECT_FALSE(ideas->model()) << "no switch without the model";
    EXPECT_EQ(ideas->requestIssueText(),
              QStringLiteral("Unrecognized request. Rephrase it or clear the text and select a direction."));
}

TEST_F(IdeaDeskTest, AnAvailableModelReadsUnrecognisedRequests) {
    model->setAvailable(true);
    IdeaDesk3 withModel(*studio, *desk, model);
    EXPECT_TRUE(withModel.modelAvailable());
    withModel.setPrompt(QStringLiteral("zzqx blorp"));
    EXPECT_FALSE(withModel.requestIssueText().isEmpty());
    withModel.setModel(true);
    EXPECT_TRUE(withModel.requestIssueText().isEmpty());
}

TEST_F(IdeaDeskTest, AScoreEditResetsWhileALoopEditOrANewChoiceOnlyClearsTheStatus) {
    Language english(true);
    ideas->session().setStatus("before");
    desk->setLoop(BarLoop3{1, 2});
    EXPECT_EQ(ideas->session().status(), "before") << "a loop edit resets nothing";
    ideas->setFirst(2);
    EXPECT_EQ(ideas->session().status(), "");
    EXPECT_EQ(ideas->count(), 2) << "the count stays inside the project";
    editNote();
    EXPECT_EQ(ideas->session().status(), "The project changed. Select the phrase again.");
    EXPECT_EQ(ideas->first(), desk->bar());
}

TEST_F(IdeaDeskTest, AnInvitationTakesOneProposalFromALocalAgentOverTheSocket) {
    Language english(true);
    EXPECT_THROW(LiveControl::request(json::parse(R"({"action":"studioProposalContext"})")), std::exception)
        << "nothing listens before the invitation";
    ideas->toggleTrack(QString::fromStdString(f.bass.text()));
    ideas->invite();
    ASSERT_TRUE(ideas->offered()) << ideas->session().status();
    ASSERT_TRUE(socketThere());
    struct stat info {};
    ASSERT_EQ(::stat(LiveControl::shared().socketPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    for (int i = 0; i < 2; ++i) {
        const auto context = agent(R"({"action":"studioProposalContext"})");
        const json::Value reply = json::parse(context.output());
        EXPECT_TRUE(reply.find("ok") && reply.find("ok")->boolean()) << context.output();
        EXPECT_NE(reply.find("context"), nullptr) << context.output();
    }
    EXPECT_NE(agent(R"({"action":"status"})").output().find("Action unavailable in a proposal session"),
              std::string::npos);
    const auto bad = agent(R"({"action":"studioPropose","proposal":"{}"})");
    EXPECT_NE(bad.output().find("\"ok\":false"), std::string::npos) << bad.output();
    EXPECT_TRUE(ideas->offered()) << "a refused proposal leaves the invitation open";

    document::Tone3 t = f.part(f.piano).notes->at(1);
    t.velocity = 33;
    const std::string proposal = json::write(
        ideas::NoteProposal3{1, desk->invitation()->base, {ideas::fixture::write(f.piano, t)}}.toJson());
    const auto accepted = agent(R"({"action":"studioPropose","proposal":)" + proposal + "}");
    EXPECT_NE(accepted.output().find("\"ok\":true"), std::string::npos) << accepted.output();
    quillmar::testing::spin([&] { return !ideas->session().ideas().empty(); }, 10000ms);
    ASSERT_EQ(ideas->session().ideas().size(), 1u) << ideas->session().status();
    EXPECT_EQ(ideas->session().origin(), "Local agent");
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
    EXPECT_LE(desk->inviteDeadline, desk::Desk3::Clock::now() + 1s);
    EXPECT_TRUE(quillmar::testing::spin([&] { return !ideas->offered(); }, 5000ms));
    EXPECT_FALSE(LiveControl::shared().listening());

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
    ideas->toggleTrack(QString::fromStdString(f.piano.text()));  // no track left
    ideas->invite();
    EXPECT_FALSE(ideas->offered());
    EXPECT_EQ(ideas->session().status(), "Select existing bars and instrument tracks.");
    EXPECT_FALSE(desk->invitation());
    EXPECT_FALSE(LiveControl::shared().listening());
}

}  // namespace
}  // namespace quillmar::ideadesk
