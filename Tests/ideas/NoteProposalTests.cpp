#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Failure.h"
#include "ideas/NoteProposal3.h"
#include "IdeasFixture.h"

namespace quillmar::ideas {
namespace {

using namespace fixture;

const std::string track = "0F8C5D0A-3E4B-4C2D-9A1B-2C3D4E5F6A7B";
const std::string noteId = "11111111-2222-4333-8444-555555555555";

std::string noteObject(const std::string& extra = "", const std::string& id = noteId) {
    return R"({"id":")" + id + R"(","pitch":62,"start":1,"duration":0.5,"velocity":90,"style":"normal","bend":0,"lag":0)" +
           extra + "}";
}
std::string noteEdit(const std::string& note = noteObject()) {
    return R"({"op":"note","trackId":")" + track + R"(","id":")" + noteId + R"(","note":)" + note + "}";
}
std::string eraseEdit(const std::string& extra = "") {
    return R"({"op":"erase","trackId":")" + track + R"(","id":")" + noteId + "\"" + extra + "}";
}
std::string proposal(const std::string& edits, const std::string& v = "1", const std::string& extra = "") {
    return R"({"v":)" + v + R"(,"base":"rev","edits":[)" + edits + "]" + extra + "}";
}
std::string many(std::size_t n) {
    std::string edits;
    for (std::size_t i = 0; i < n; ++i) edits += (i ? "," : "") + eraseEdit();
    return edits;
}
// Pads a document with spaces to exactly `size` bytes.
std::string sized(std::string text, std::size_t size) {
    text.insert(text.size() - 1, size - text.size(), ' ');
    return text;
}

enum class Outcome { accepted, refused, reader };

Outcome outcome(const std::string& text) {
    try {
        NoteProposal3::parse(text);
        return Outcome::accepted;
    } catch (const OpusError& e) {
        EXPECT_EQ(e.message(), "提案格式无效或包含未授权字段。");
        return Outcome::refused;
    } catch (const Failure& e) {
        EXPECT_NE(std::string(e.what()), "");
        return Outcome::reader;
    }
}

TEST(NoteProposal3Test, ParseRefusesEveryFaultOfSizeShapeKeysCountOperationAndVersion) {
    struct Case {
        const char* name;
        std::string text;
        Outcome outcome;
    };
    const std::string deep = std::string(10'000, '[') + std::string(10'000, ']');
    std::string tiny = "[";
    while (tiny.size() < 1'048'570) tiny += "0,";
    tiny += "0]";
    const std::vector<Case> cases{
        {"a note edit", proposal(noteEdit()), Outcome::accepted},
        {"an erase edit", proposal(eraseEdit()), Outcome::accepted},
        {"exactly 1 MiB", sized(proposal(noteEdit()), 1'048'576), Outcome::accepted},
        {"one byte over 1 MiB", sized(proposal(noteEdit()), 1'048'577), Outcome::refused},
        {"512 edits", proposal(many(512)), Outcome::accepted},
        {"513 edits", proposal(many(513)), Outcome::refused},
        {"no edit", proposal(""), Outcome::refused},
        {"malformed", "{\"v\":1,", Outcome::reader},
        {"empty", "", Outcome::reader},
        {"a bare array", "[]", Outcome::refused},
        {"an extra top-level key", proposal(noteEdit(), "1", R"(,"comment":"x")"), Outcome::refused},
        {"a missing top-level key", R"({"v":1,"edits":[)" + eraseEdit() + "]}", Outcome::refused},
        {"a repeated key", R"({"v":1,"v":1,"base":"rev","edits":[)" + eraseEdit() + "]}", Outcome::reader},
        {"edits not an array", R"({"v":1,"base":"rev","edits":{}})", Outcome::refused},
        {"an edit not an object", proposal("1"), Outcome::refused},
        {"an empty edit", proposal("{}"), Outcome::refused},
        {"op not a string", proposal(R"({"op":1,"trackId":"x","id":"y"})"), Outcome::refused},
        {"op Note", proposal(R"({"op":"Note","trackId":"x","id":"y","note":{}})"), Outcome::refused},
        {"op ERASE", proposal(R"({"op":"ERASE","trackId":"x","id":"y"})"), Outcome::refused},
        {"an unknown op", proposal(R"({"op":"move","trackId":"x","id":"y"})"), Outcome::refused},
        {"erase carrying a note", proposal(eraseEdit(",\"note\":" + noteObject())), Outcome::refused},
        {"erase with a null note", proposal(eraseEdit(",\"note\":null")), Outcome::refused},
        {"note without note", proposal(eraseEdit().replace(7, 5, "note")), Outcome::refused},
        {"note null", proposal(noteEdit("null")), Outcome::refused},
        {"note missing lag", proposal(noteEdit(noteObject().replace(noteObject().find(",\"lag\":0"), 8, ""))),
         Outcome::refused},
        {"note with an extra key", proposal(noteEdit(noteObject(R"(,"gain":1)"))), Outcome::refused},
        {"a bad trackId", proposal(R"({"op":"erase","trackId":"track-1","id":")" + noteId + "\"}"), Outcome::reader},
        {"a lower-case UUID", proposal(noteEdit(noteObject("", "11111111-2222-4333-8444-55555555555a"))),
         Outcome::accepted},
        {"v 2", proposal(eraseEdit(), "2"), Outcome::refused},
        {"v 1.0", proposal(eraseEdit(), "1.0"), Outcome::accepted},
        {"v as a string", proposal(eraseEdit(), "\"1\""), Outcome::reader},
        {"v true", proposal(eraseEdit(), "true"), Outcome::reader},
        {"an overflowing number", proposal(eraseEdit(), "1e400"), Outcome::reader},
        {"pitch 62.5", proposal(noteEdit(noteObject().replace(noteObject().find("62"), 2, "62.5"))), Outcome::reader},
        {"pitch 62.0", proposal(noteEdit(noteObject().replace(noteObject().find("62"), 2, "62.0"))), Outcome::accepted},
        {"velocity a string", proposal(noteEdit(noteObject().replace(noteObject().find("90"), 2, "\"90\""))),
         Outcome::reader},
        {"nesting ten thousand deep", proposal(eraseEdit(), "1", ",\"x\":" + deep), Outcome::reader},
        {"a megabyte of brackets", std::string(1'048'576, '['), Outcome::reader},
        {"a megabyte of tiny values", tiny, Outcome::reader},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.outcome) << c.name;
}

TEST(NoteProposal3Test, ParseReadsTheEditsAndTheRefusalFollowsTheLanguageAtTheCall) {
    const NoteProposal3 p = NoteProposal3::parse(proposal(noteEdit() + "," + eraseEdit()));
    EXPECT_EQ(p.v, 1);
    EXPECT_EQ(p.base, "rev");
    ASSERT_EQ(p.edits.size(), 2U);
    EXPECT_EQ(p.edits[0].op, "note");
    EXPECT_EQ(p.edits[0].trackId.text(), track);
    ASSERT_TRUE(p.edits[0].note);
    EXPECT_EQ(p.edits[0].note->pitch, 62);
    EXPECT_EQ(p.edits[0].note->duration, 0.5);
    EXPECT_EQ(p.edits[0].note->velocity, 90);
    EXPECT_EQ(p.edits[1].op, "erase");
    EXPECT_FALSE(p.edits[1].note);

    Language english(true);
    try {
        NoteProposal3::parse(proposal(eraseEdit(), "2"));
        ADD_FAILURE() << "accepted version 2";
    } catch (const OpusError& e) {
        EXPECT_EQ(e.message(), "Invalid proposal or unexpected field.");
    }
}

TEST(NoteProposal3Test, EncodingWritesNoteOnlyWhenThereIsOneAndReadsBackTheSame) {
    const NoteProposal3 p = NoteProposal3::parse(proposal(noteEdit() + "," + eraseEdit()));
    const std::string text = json::write(p.toJson());
    EXPECT_EQ(NoteProposal3::parse(text), p);
    const json::Value back = json::parse(text);
    const auto& edits = back.find("edits")->items();
    EXPECT_EQ(edits[0].members().size(), 4U);
    EXPECT_EQ(edits[1].members().size(), 3U);
    EXPECT_EQ(edits[1].find("trackId")->string(), track);  // upper case
}

}  // namespace
}  // namespace quillmar::ideas
