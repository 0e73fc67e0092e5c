/*
 * Sends JSON requests to Desk3::proposeRemote and checks what it answers, what it refuses and what
 * it leaves alone. The Invited fixture brings a desk to a state in which requests are admitted:
 * assistant sheet open, invitation set, deadline ahead. The refusal table then spoils that state
 * or the request and expects an error, no incoming idea and an unchanged score. The last test
 * follows the accepted path from context to proposal to incoming idea. A separate test ties the
 * desk's clock, on which the deadline is measured, to the system's boot clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "core/BootClock.h"
#include "core/Failure.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "IdeasFixture.h"

namespace quillmar::ideas {
namespace {

using namespace fixture;
using desk::Desk3;
using desk::Sheet3;
using namespace std::chrono_literals;

// An exercise desk with the ideas sheet open and an invitation of five minutes over bar 1.
struct Invited {
    Project f;
    desk::testing::FakeDeskServices3 fakes;
    // Built from f and fakes, so it has to be declared after them. Members are destroyed in
    // reverse order, so this pointer is released before the services handed to the desk.
    std::shared_ptr<Desk3> desk = Desk3::exercise(f.opus, fakes.services());

    Invited() {
        desk->setSheet(Sheet3::assistant);
        // The base is the revision of the score the desk holds at this moment, so a proposal
        // quoting it matches until the score changes.
        desk->setInvitation(Selection3(f.opus, desk->session().scoreRevision().text(), 1, 1, {f.piano, f.bass}));
        desk->inviteDeadline = Desk3::Clock::now() + 5min;
    }
    std::string base() const { return desk->invitation()->base; }
    // A proposal that softens the piano's note on beat 5.
    std::string proposal(const std::string& base) const {
        // A copy, so the fixture's project keeps its own note. Beat 5 lies in bar 1, which spans
        // beats 4 to 8, so the edit stays inside the invitation.
        Tone3 t = f.part(f.piano).notes->at(5);
        t.velocity = 33;
        return json::write(NoteProposal3{1, base, {write(f.piano, t)}}.toJson());
    }
    json::Value propose(const std::string& proposalText) const {
        // The text goes in unquoted: it must already be valid JSON, and an object arrives as an
        // object rather than as a string.
        return parsed(R"({"action":"studioPropose","proposal":)" + proposalText + "}");
    }
    // Parsed strings point into their text, so the texts live as long as the fixture.
    json::Value parsed(std::string text) const {
        // A deque leaves its elements in place when one is pushed at the back. A growing vector
        // would move short strings together with their characters, and values parsed earlier would
        // point at freed memory.
        texts.push_back(std::move(text));
        return json::parse(texts.back());
    }
    mutable std::deque<std::string> texts;
};

TEST(BootClockTest, IsSteadyAndCountsLikeTheBootClock) {
    static_assert(Desk3::Clock::is_steady);
    static_assert(std::is_same_v<Desk3::Clock, BootClock>);
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    // Read ahead of BootClock, so now cannot be the smaller one. 12 s and 500,000,000 ns add up to
    // 12.5 s.
    const auto before = std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    const auto now = BootClock::now().time_since_epoch();
    EXPECT_GE(now, before);
    // The order alone would also hold for a clock with a much earlier origin; this bound pins the
    // epoch as well.
    EXPECT_LT(now - before, 1s);
    EXPECT_LT(Desk3::distantPast, BootClock::now());
}

TEST(ProposeRemoteTest, RefusesEveryRequestNoOpenInvitationAdmitsAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(Invited&)> arrange;
        std::function<json::Value(const Invited&)> request;
        // Selects the expected error: invalid means a Failure whose isInvalid() holds, the other
        // two an OpusError with the message of NoteProposal3 or Candidate3. Rows that name none
        // get invalid.
        enum { invalid, proposal, candidate } refusal = invalid;
    };
    auto context = [](const Invited&) { return json::parse(R"({"action":"studioProposalContext"})"); };
    auto good = [](const Invited& i) { return i.propose(i.proposal(i.base())); };
    auto text = [](const char* t) { return [t](const Invited&) { return json::parse(t); }; };
    const std::vector<Case> cases{
        {"no invitation", [](Invited& i) { i.desk->closeInvitation(); }, context},
        {"after the deadline", [](Invited& i) { i.desk->inviteDeadline = Desk3::Clock::now() - 1ns; }, context},
        {"deadline at the distant past", [](Invited& i) { i.desk->inviteDeadline = Desk3::distantPast; }, good},
        {"after a score edit",
         [](Invited& i) {
             // Invitation and deadline are copied before install() and put back after it. With
             // both present again, the changed score is what is left to refuse the context
             // request.
             Opus changed = i.desk->session().current().score;
             changed.parts.edit()[0].notes.edit()[0].velocity = 1;
             const auto invitation = i.desk->invitation();
             const auto deadline = i.desk->inviteDeadline;
             i.desk->install(changed);
             i.desk->setInvitation(invitation);  // as if it had survived
             i.desk->inviteDeadline = deadline;
         },
         context},
        {"another sheet open", [](Invited& i) { i.desk->setSheet(Sheet3::loop); }, context},
        {"no sheet open", [](Invited& i) { i.desk->setSheet(std::nullopt); }, good},
        {"an empty request", {}, text("{}")},
        {"not an object", {}, text("[]")},
        {"action not a string", {}, text(R"({"action":1})")},
        {"no action", {}, text(R"({"proposal":{}})")},
        {"an unknown action", {}, text(R"({"action":"studioStatus"})")},
        {"context with an extra key", {}, text(R"({"action":"studioProposalContext","x":1})")},
        {"propose without a proposal", {}, text(R"({"action":"studioPropose"})")},
        {"a proposal that is a string", {}, text(R"({"action":"studioPropose","proposal":"{}"})")},
        {"a third key",
         {},
         [](const Invited& i) {
             json::Value r = i.propose(i.proposal(i.base()));
             r.set("x", 1);
             return r;
         }},
        {"an unknown proposal field",
         {},
         [](const Invited& i) {
             // Inserts before the closing brace, so {"v":1} would become {"v":1,"comment":"hi"}
             // and still parse.
             std::string p = i.proposal(i.base());
             p.insert(p.size() - 1, R"(,"comment":"hi")");
             return i.propose(p);
         },
         Case::proposal},
        {"513 edits",
         {},
         [](const Invited& i) {
             NoteProposal3 p{1, i.base(), {}};
             // The ids are freshly made and match no note in the score, yet the proposal's message
             // is expected, not the candidate's: the number of edits is judged before they are
             // matched to notes.
             for (int n = 0; n < 513; ++n) p.edits.push_back(erase(i.f.piano, Uuid::make()));
             return i.propose(json::write(p.toJson()));
         },
         Case::proposal},
        {"a stale base", {}, [](const Invited& i) { return i.propose(i.proposal("stale")); }, Case::candidate},
    };
    for (const Case& c : cases) {
        for (bool english : {false, true}) {
            Language language(english);
            // A new desk for each case and language, so nothing an arrange step did reaches the
            // next round.
            Invited i;
            if (c.arrange) c.arrange(i);
            // Taken after arrange, because one case installs a changed score itself; only changes
            // made by the request should show.
            const Opus before = i.desk->session().current().score;
            const json::Value request = c.request(i);
            try {
                i.desk->proposeRemote(request);
                ADD_FAILURE() << c.name << ": answered";
            } catch (const OpusError& e) {
                // The type counts as well as the text: an OpusError in an invalid case ends in the
                // last branch and fails.
                if (c.refusal == Case::proposal)
                    EXPECT_EQ(e.message(), NoteProposal3::message(english)) << c.name;
                else if (c.refusal == Case::candidate)
                    EXPECT_EQ(e.message(), Candidate3::message(english)) << c.name;
                else
                    ADD_FAILURE() << c.name << ": " << e.message();
            } catch (const Failure& e) {
                EXPECT_TRUE(e.isInvalid() && c.refusal == Case::invalid) << c.name << ": " << e.message();
            }
            EXPECT_EQ(i.desk->incomingIdea(), std::nullopt) << c.name;
            EXPECT_EQ(i.desk->session().current().score, before) << c.name;
        }
    }
}

TEST(ProposeRemoteTest, ContextAnswersAsOftenAsAskedAndOneProposalBecomesTheIncomingIdea) {
    for (bool english : {false, true}) {
        Language language(english);
        Invited i;
        const json::Value contextRequest = json::parse(R"({"action":"studioProposalContext"})");
        // Asking for the context does not use up the invitation, so the second round must get the
        // same answer.
        for (int n = 0; n < 2; ++n) {
            const json::Value reply = i.parsed(json::write(i.desk->proposeRemote(contextRequest)));
            EXPECT_EQ(reply.members().size(), 2U);
            EXPECT_TRUE(reply.find("ok")->boolean());
            // Compared as written text, so the order of keys and the form of numbers have to agree
            // too.
            EXPECT_EQ(json::write(*reply.find("context")),
                      json::write(i.desk->invitation()->context(i.desk->session().current().score)));
        }

        const json::Value reply = i.parsed(json::write(i.desk->proposeRemote(i.propose(i.proposal(i.base())))));
        EXPECT_EQ(reply.members().size(), 2U);
        EXPECT_TRUE(reply.find("ok")->boolean());
        ASSERT_TRUE(i.desk->incomingIdea());
        const Candidate3& idea = *i.desk->incomingIdea();
        EXPECT_EQ(idea.name, english ? "Local proposal" : "本机提案");
        // The invitation is still there after the proposal was taken, so its absence is not what
        // refuses the second one below.
        EXPECT_EQ(idea.selection, *i.desk->invitation());
        EXPECT_EQ(json::write(*reply.find("preview")), json::write(idea.summary()));
        EXPECT_EQ(reply.find("preview")->find("proposalId")->string(), idea.id);
        EXPECT_EQ(i.desk->session().current().score, i.f.opus);  // shown for audition, not installed

        // One proposal per invitation.
        try {
            // The score has not changed, so the base is still current and cannot be the reason for
            // this refusal.
            i.desk->proposeRemote(i.propose(i.proposal(i.base())));
            ADD_FAILURE() << "took a second proposal";
        } catch (const Failure& e) {
            EXPECT_TRUE(e.isInvalid());
        }
        EXPECT_EQ(i.desk->incomingIdea()->id, idea.id);
    }
}

}  // namespace
}  // namespace quillmar::ideas
