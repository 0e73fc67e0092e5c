// The agent bridge on a real desk over fakes, reached as live control reaches it.
#include <gtest/gtest.h>

#include "automation/AgentBridge.h"
#include "automation/LiveFixture.h"
#include "automation/Patch3.h"
#include "desk/fake/EditGroupSeam.h"
#include "document/Vault3.h"
#include "scripts/Production3.h"

using namespace quillmar;
using namespace quillmar::automation;
using automation::testing::LiveTest;

namespace {

// Whether the change list of the production-script library is in this build; until it is, every preview
// and apply is refused with the stand-in's invalid-data error and changes nothing.
bool differencesAvailable() {
    try {
        // Two equal default projects are enough, since only whether the call throws matters.
        scripts::differences(document::Opus(), document::Opus(), false);
        return true;
    } catch (const Failure&) {
        return false;
    }
}

struct BridgeTest : LiveTest {
    std::shared_ptr<desk::Desk3> desk;

    void SetUp() override {
        LiveTest::SetUp();
        desk = attachDesk();
    }

    // Sends one request given as JSON text straight to the bridge, without live control in
    // between. A refusal comes out as a Failure.
    json::Value call(const std::string& text) {
        const auto source = std::make_shared<std::string>(text);
        const json::Value request = json::parse(*source);
        return remote(*desk, request);
    }
    // Folds the outcome of a request into one string that a check can compare: "ok", "invalid" for
    // the general invalid-data failure, or else the failure's own message. Other exceptions pass
    // through and fail the test.
    std::string refusal(const std::string& text) {
        try {
            call(text);
            return "ok";
        } catch (const Failure& failure) {
            return failure.isInvalid() ? "invalid" : failure.message();
        }
    }
    std::string revision() { return desk->session().controlRevision().text(); }
    // The token is read when the text is built, so a request put together before a change is stale
    // after it. Tests use this both ways: they build anew for a valid request and keep the old
    // text for a conflict.
    std::string withRevision(std::string body) { return R"({"revision":")" + revision() + "\"," + body + "}"; }

    // Repeats one edit as a list: a count of 2 gives "edits":[e,e], and 0 gives an empty list.
    static std::string edits(std::size_t count, const std::string& edit) {
        std::string out = "\"edits\":[";
        for (std::size_t i = 0; i < count; ++i) out += (i ? "," : "") + edit;
        return out + "]";
    }
};

}  // namespace

TEST_F(BridgeTest, ATokenHoldsUntilTheProjectChangesAndEachReplyCarriesTheNextOne) {
    const json::Value status = call(R"({"action":"studioStatus"})");
    // The numbers of fields are pinned here and for a track below, so a field added to or dropped
    // from the status has to be changed here as well.
    EXPECT_EQ(status.members().size(), 12u);
    const std::string token(status.find("revision")->string());
    EXPECT_EQ(token, revision());
    EXPECT_EQ(status.find("tracks")->items().size(), 1u);
    EXPECT_EQ(status.find("tracks")->items()[0].members().size(), 10u);

    // The user changes the project: the agent's token is stale.
    document::Opus renamed = desk->session().current().score;
    renamed.title = "User";
    ASSERT_TRUE(desk->commit(document::ProjectSession3::Edit::score(renamed)));
    const std::string stale = R"({"action":"studioUndo","revision":")" + token + "\"}";
    EXPECT_EQ(refusal(stale), "版本冲突，请重新读取 studioStatus");
    // A missing token is refused with the same words as a stale one.
    EXPECT_EQ(refusal(R"({"action":"studioUndo"})"), "版本冲突，请重新读取 studioStatus");
    const json::Value undone = call(withRevision(R"("action":"studioUndo")"));
    EXPECT_EQ(desk->session().current().score.title, document::Opus().title);
    EXPECT_EQ(std::string(undone.find("revision")->string()), revision());
    EXPECT_TRUE(undone.find("canRedo")->boolean());
    // The redo uses the token from the undo's reply without asking for the status again, which is
    // how an agent can chain its steps.
    const json::Value redone = call(R"({"action":"studioRedo","revision":")" +
                                    std::string(undone.find("revision")->string()) + "\"}");
    EXPECT_EQ(desk->session().current().score.title, "User");

    const std::string before = revision();
    // Built once and sent twice: the first time the token is current, the second time the apply
    // itself has made it stale.
    const std::string apply =
        withRevision(R"("action":"studioApply","edits":[{"op":"title","name":"Agent"},{"op":"add","instrument":1.0}])");
    // Without the change list the apply must fail as a whole, leaving title and token as they
    // were. The checks after this need a successful apply.
    if (!differencesAvailable()) {
        EXPECT_EQ(refusal(apply), "invalid");
        EXPECT_EQ(desk->session().current().score.title, "User");
        EXPECT_EQ(revision(), before);
        return;
    }
    const json::Value applied = call(apply);
    EXPECT_EQ(desk->session().current().score.title, "Agent");
    // The default project has one track and the edit added the second, named after its instrument.
    EXPECT_EQ(desk->session().current().score.parts->size(), 2u);
    EXPECT_EQ(desk->session().current().score.parts->back().name, cn()[1]);
    // The step is marked as the agent's, so the history can tell it from the user's own edits.
    EXPECT_EQ(desk->session().commands().undoAction(), document::StudioAction3::agent);
    EXPECT_NE(std::string(applied.find("revision")->string()), before);
    EXPECT_EQ(std::string(applied.find("revision")->string()), revision());
    EXPECT_FALSE(applied.find("changes")->items().empty());
    EXPECT_EQ(refusal(apply), "版本冲突，请重新读取 studioStatus");
}

TEST_F(BridgeTest, ModalPanelAndOpenGroupAreRefusedBeforeTheTokenButStatusAndStopPass) {
    desk->setSheet(desk::Sheet3::rig);
    // The stale token is sent on purpose. If the token were checked before the panel, the answer
    // would be the version conflict.
    EXPECT_EQ(refusal(R"({"action":"studioUndo","revision":"stale"})"), "请先退出正在使用的编辑面板");
    EXPECT_EQ(refusal(R"({"action":"studioStatus"})"), "ok");
    EXPECT_EQ(refusal(R"({"action":"studioStop"})"), "ok");
    desk->setSheet(std::nullopt);
    {
        // The group is open until the end of this block. The request after it is the same, and now
        // gets as far as the token.
        desk::testing::EditGroupSeam group(*desk);
        EXPECT_EQ(refusal(R"({"action":"studioUndo","revision":"stale"})"), "请先结束正在进行的编辑");
        EXPECT_EQ(refusal(R"({"action":"studioStatus"})"), "ok");
    }
    EXPECT_EQ(refusal(R"({"action":"studioUndo","revision":"stale"})"), "版本冲突，请重新读取 studioStatus");
}

TEST_F(BridgeTest, EditListsOf1To512AreTakenAndAFailingEditChangesNothing) {
    const std::string rename = R"({"op":"rename","track":0,"name":"A"})";
    // Zero and 513 are the first counts outside the range on either side, and 512 further down is
    // the last one inside it.
    EXPECT_EQ(refusal(withRevision(R"("action":"studioPreview",)" + edits(0, rename))), "invalid");
    EXPECT_EQ(refusal(withRevision(R"("action":"studioPreview",)" + edits(513, rename))), "invalid");
    EXPECT_EQ(refusal(withRevision(R"("action":"studioPreview","edits":[1])")), "invalid");
    const std::string before = revision();
    const std::string preview512 = withRevision(R"("action":"studioPreview",)" + edits(512, rename));
    if (differencesAvailable()) {
        const json::Value preview = call(preview512);
        // A preview answers with the token it was given, because it works out the changes without
        // committing them.
        EXPECT_EQ(std::string(preview.find("revision")->string()), before);
        EXPECT_FALSE(preview.find("changes")->items().empty());
    } else {
        EXPECT_EQ(refusal(preview512), "invalid");  // 512 decode and apply; the change list is not here yet
    }
    EXPECT_NE(desk->session().current().score.parts->front().name, "A");
    EXPECT_EQ(revision(), before);

    struct Case {
        const char* name;
        std::string third;
        std::string expected;
    };
    // The expected text shows which stage refuses: "invalid" for an edit that makes no sense for
    // this project, a message of its own for a value out of range, and "other" for a field of the
    // wrong type.
    const std::vector<Case> cases{
        {"track out of range", R"({"op":"rename","track":5,"name":"x"})", "invalid"},
        {"unknown op", R"({"op":"explode","track":0})", "invalid"},
        {"erase of an id no note has", R"({"op":"erase","track":0,"id":"00000000-0000-0000-0000-000000000001"})",
         "invalid"},
        {"bad tempo ramp", R"({"op":"tempoRamp","bar":0,"count":2,"bpm":500,"endBPM":90})", "拍号或速度超出支持范围"},
        {"volume out of range, refused by the project check", R"({"op":"mix","track":0,"channel":"volume","value":7})",
         "混音参数越界"},
        {"wrong-typed field", R"({"op":"rename","track":true,"name":"x"})", "other"},
        {"fractional index", R"({"op":"rename","track":0.5,"name":"x"})", "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const document::Opus project = desk->session().current().score;
        const std::string token = revision();
        // The bad edit comes third, after two that work alone. If edits reached the project one at
        // a time, the new title or track name would show in the comparison below.
        const std::string list = R"("edits":[{"op":"title","name":"T"},{"op":"rename","track":0,"name":"B"},)" +
                                 c.third + "]";
        std::string got = refusal(withRevision(R"("action":"studioApply",)" + list));
        // The wording of a type error is not pinned, so any message of its own counts as "other";
        // being accepted or plain invalid still fails the case.
        if (c.expected == "other" && got != "ok" && got != "invalid") got = "other";
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(desk->session().current().score, project);
        EXPECT_EQ(revision(), token);
    }
}

TEST_F(BridgeTest, TrackJsonIsSentUpToItsLimitAndUndoAndSaveAnswerAsTheSessionAllows) {
    // There is one track, so index 1 is already out of range. A whole number written as 0.0 is
    // taken as an index, while 0.5 and true are not.
    EXPECT_EQ(refusal(withRevision(R"("action":"studioTrack","track":1)")), "invalid");
    EXPECT_EQ(refusal(withRevision(R"("action":"studioTrack")")), "invalid");
    EXPECT_EQ(refusal(withRevision(R"("action":"studioTrack","track":true)")), "invalid");
    EXPECT_EQ(refusal(withRevision(R"("action":"studioTrack","track":0.5)")), "invalid");
    EXPECT_EQ(refusal(withRevision(R"("action":"studioTrack","track":0.0)")), "ok");
    // A new desk has no history to undo, and this one was attached without a vault to save into.
    EXPECT_EQ(refusal(withRevision(R"("action":"studioUndo")")), "没有对应的历史记录，请重新读取 studioStatus");
    EXPECT_EQ(refusal(withRevision(R"("action":"studioSave")")), "当前会话无法保存版本");
    EXPECT_EQ(refusal(withRevision(R"("action":"studioTeleport")")), "invalid");

    // A track whose JSON is exactly the limit, then one byte more.
    document::Opus project = desk->session().current().score;
    document::Part3& part = project.parts.edit()[0];
    // Measures the track as compact JSON, the same form that is compared with the limit after
    // sending.
    auto size = [&] { return json::write(part.toJson()).size(); };
    auto& notes = part.notes.edit();
    auto fill = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            document::Tone3 tone;
            tone.id = Uuid::make();
            notes.push_back(tone);
        }
    };
    // The first note has no comma before it, so its size says little about the others. The second
    // is added to measure a note together with its comma.
    fill(1);
    const std::size_t one = size();
    fill(1);
    const std::size_t perNote = size() - one;  // every default note with its comma takes the same bytes
    // Leaves room for at least one whole note, but less than two, to be filled byte by byte. With
    // 200 bytes per note and 1,050 missing, 5 - 1 = 4 notes are added and 250 bytes remain.
    fill((maxTrackBytes - size()) / perNote - 1);
    // Each pass stretches one note by at most 15 bytes: the point and 14 digits. For 250 missing
    // bytes, 16 notes take 240 and the next takes the last 10 with 9 digits. Fourteen digits stay
    // within what a double keeps exactly, so the number is written back at the same length. If 15
    // digits would be needed, 14 are used and the next note's pitch supplies the last byte.
    for (std::size_t i = 0; size() < maxTrackBytes; ++i) {
        const std::size_t missing = maxTrackBytes - size();
        // "0" → "0.1…1" adds one byte per digit; pitch 60 → 100 adds exactly one.
        if (missing == 1) notes[i].pitch = 100;
        else notes[i].lag = std::stod("0." + std::string(std::min<std::size_t>(missing - 1, 14), '1'));
    }
    ASSERT_EQ(size(), maxTrackBytes);
    ASSERT_TRUE(desk->commit(document::ProjectSession3::Edit::score(project)));
    const json::Value sent = call(withRevision(R"("action":"studioTrack","track":0)"));
    // A track of exactly the limit is still sent, and sent whole.
    EXPECT_EQ(json::write(*sent.find("part")).size(), maxTrackBytes);

    // One byte more, written through a fresh copy: the committed notes are shared with the session.
    project.parts.edit()[0].notes.edit().back().pitch = 100;
    ASSERT_TRUE(desk->commit(document::ProjectSession3::Edit::score(project)));
    EXPECT_EQ(refusal(withRevision(R"("action":"studioTrack","track":0)")), "轨道过大，请使用本地工程文件");
}

TEST_F(BridgeTest, SaveWithAVaultIsQueuedAndPlayStartsTheMix) {
    quillmar::testing::TempFolder store;
    auto vault = std::make_shared<document::Vault3>(store.path(), document::Vault3::studioByteLimit);
    // The fixture's desk is replaced by one with a vault. The helpers read their token through the
    // same member, so they now follow the new desk.
    desk = attachDesk(vault);
    const json::Value saved = call(withRevision(R"("action":"studioSave")"));
    // The reply comes when the save is queued and does not report that it has been written.
    EXPECT_EQ(std::string(saved.find("saveStatus")->string()), "queued");

    // Counted before the request, so the wait below can only be met by a render that the request
    // caused.
    const std::size_t renders = fakes.renderer->calls();
    const std::string token = revision();
    const json::Value played = call(withRevision(R"("action":"studioPlay","at":1000)"));
    EXPECT_TRUE(fakes.renderer->waitForCalls(renders + 1));
    // Playing moves the position but does not change the project, so the token stays valid.
    EXPECT_EQ(std::string(played.find("revision")->string()), token);
    EXPECT_DOUBLE_EQ(played.find("at")->number(), desk->session().current().at);
    // Position 1000 was asked for, and it must have been brought back to the end of the project if
    // that is shorter.
    EXPECT_LE(desk->session().current().at, desk->session().current().score.length());
    // Ends playback before the desk and its fakes are taken down.
    call(R"({"action":"studioStop"})");
}

TEST_F(BridgeTest, LiveControlHandsStudioActionsToTheBridgeAndWordsItsRefusals) {
    quillmar::testing::application();
    live.start(*studio, false);
    // From here on, requests go through live control, which turns a Failure into an error field of
    // the reply instead of throwing.
    const LiveMessage status = ask(R"({"action":"studioStatus"})");
    EXPECT_EQ(text(status.find("revision")), revision());
    const LiveMessage conflict = ask(R"({"action":"studioApply","revision":"x","edits":[{"op":"title","name":"T"}]})");
    EXPECT_EQ(text(conflict.find("error")), "版本冲突，请重新读取 studioStatus");
    const LiveMessage invalid = ask(withRevision(R"("action":"studioApply","edits":[])"));
    // The empty edit list is a general invalid-data failure. It has no message of its own, so the
    // reply carries the general wording.
    EXPECT_EQ(text(invalid.find("error")), "操作无法完成。");
}

TEST(Patch3, EditsFollowTheirRulesAndLeaveTheProjectAloneOnFailure) {
    // Decodes one edit without a desk, a token or a limit on the list. Decoding can throw by
    // itself, before edit is called on a project.
    auto patch = [](const std::string& text) {
        const auto source = std::make_shared<std::string>(text);
        const json::Value value = json::parse(*source);
        return Patch3::fromJson(json::In(value));
    };
    document::Opus opus;
    // An empty title is a valid title; only a missing name is refused.
    patch(R"({"op":"title","name":""})").edit(opus);
    EXPECT_EQ(opus.title, "");
    EXPECT_THROW(patch(R"({"op":"title"})").edit(opus), Failure);

    document::Tone3 tone;
    tone.id = Uuid::make();
    opus.parts.edit()[0].notes.edit().push_back(tone);
    opus.parts.edit()[0].notes.edit().push_back(tone);  // two notes under one id
    document::Tone3 other;
    other.id = Uuid::make();
    opus.parts.edit()[0].notes.edit().push_back(other);
    // A note whose id is already in the track replaces that note in its place, so there are still
    // three and the last one has the new pitch.
    patch(R"({"op":"note","track":0,"note":)" + json::write([&] {
              document::Tone3 t = other;
              t.pitch = 72;
              return t.toJson();
          }()) + "}")
        .edit(opus);
    ASSERT_EQ(opus.parts->front().notes->size(), 3u);
    EXPECT_EQ(opus.parts->front().notes->back().pitch, 72);
    patch(R"({"op":"erase","track":0,"id":")" + tone.id.text() + "\"}").edit(opus);
    // Erasing takes every note with the id: both twins go and only the other note is left.
    EXPECT_EQ(opus.parts->front().notes->size(), 1u);

    // A switch sent as a number is on for 0.5 too, so it need not be exactly 1.
    patch(R"({"op":"mix","track":0,"channel":"solo","value":0.5})").edit(opus);
    EXPECT_TRUE(opus.parts->front().solo);
    EXPECT_THROW(patch(R"({"op":"mix","track":0,"channel":"gain","value":1})").edit(opus), Failure);

    const Hall before = opus.halls[0];
    Hall wide = before;
    // Picks a value that surely differs from the current one, so the comparison cannot pass on an
    // edit that did nothing.
    wide.mix = before.mix == 0.5 ? 0.25 : 0.5;
    patch(R"({"op":"room","track":0,"hall":)" + json::write(wide.toJson()) + "}").edit(opus);
    EXPECT_EQ(opus.halls[0], wide);
    EXPECT_EQ(opus.parts->front().name, document::Opus().parts->front().name);

    while (opus.parts->size() < 95) patch(R"({"op":"add","instrument":0})").edit(opus);
    // The loop above stops at 95 tracks, and the clone fills the last place. At 96 both ways of
    // adding a track must fail.
    patch(R"({"op":"clone","track":0})").edit(opus);
    EXPECT_EQ(opus.parts->size(), 96u);
    const document::Opus full = opus;
    EXPECT_THROW(patch(R"({"op":"add","instrument":0})").edit(opus), Failure);
    EXPECT_THROW(patch(R"({"op":"clone","track":0})").edit(opus), Failure);
    EXPECT_THROW(patch(R"({"op":"add","instrument":107})").edit(opus), Failure);
    // Compares the whole project, so a refused edit may not leave even part of a track behind.
    EXPECT_EQ(opus, full);

    // These two throw while decoding: an instrument must be a whole number, and no edit is run.
    EXPECT_THROW(patch(R"({"op":"add","instrument":true})"), Failure);
    EXPECT_THROW(patch(R"({"op":"add","instrument":1.5})"), Failure);
    // A whole number written with a fraction of zero is accepted, and a key the edit does not know
    // is ignored.
    EXPECT_EQ(*patch(R"({"op":"add","instrument":2.0,"unknown":[1]})").instrument, 2);
}
