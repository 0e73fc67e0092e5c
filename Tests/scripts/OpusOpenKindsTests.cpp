/*
 * Checks what scripts::opus::open says when it refuses a file, and that a project under an unknown
 * extension is still recognised by its content. Each refusal is turned into text by one helper and
 * compared, first in Chinese and then in English. The language is shared state, so each switch to
 * English is undone before the next Chinese expectation.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Failure.h"
#include "core/Lang.h"
#include "document/Opus.h"
#include "scripts/OpusOpen.h"

namespace quillmar {
namespace {

// Gives the message of the Failure, or a fixed text when the data opened, so a file accepted by
// mistake shows up as a mismatch. Exceptions that are no Failure pass through and fail the test.
std::string refusal(const Bytes& data, std::string_view ext) {
    try {
        scripts::opus::open(data, ext);
    } catch (const Failure& e) {
        return e.message();
    }
    return "(no failure)";
}

// Files no reader here takes are named with what opens, whatever bytes they hold; a JSON file keeps the
// project reader's own message.
TEST(OpusOpen, FilesOfOtherKindsSayWhatOpens) {
    const std::string opens = "。可以打开：MIDI（.mid .midi）、MusicXML（.musicxml .xml）、ABC（.abc）、Strudel 片段（.strudel）"
                              "和工程或舞台歌曲（.json）。";
    // The length is passed because the text holds zero bytes, at which a plain C string would end.
    const Bytes zip(std::string("PK\x03\x04\x14\0\0\0", 8));
    const Bytes smf(std::string("MThd\0\0\0\x06\0\0\0\x01\x03\xC0", 14));
    struct Case {
        Bytes data;
        std::string ext;
        std::string message;
    };
    // The two mxl rows differ in case alone, so the extension must be matched without regard to
    // case.
    const Case cases[] = {
        {zip, "mxl", "不能打开压缩的 MusicXML 文件（.mxl），请先存为未压缩的 MusicXML（.musicxml）" + opens},
        {zip, "MXL", "不能打开压缩的 MusicXML 文件（.mxl），请先存为未压缩的 MusicXML（.musicxml）" + opens},
        {smf, "kar", "不能打开卡拉 OK MIDI 文件（.kar），请先将扩展名改为 .mid" + opens},
        {zip, "docx", "不能打开 .docx 文件" + opens},
        {Bytes(std::string("plain words")), "txt", "不能打开 .txt 文件" + opens},
        {Bytes(std::string("plain words")), "", "不能打开没有扩展名的文件" + opens},
    };
    for (const Case& c : cases) {
        const std::string message = refusal(c.data, c.ext);
        EXPECT_EQ(message, c.message) << c.ext;
        EXPECT_EQ(message.find("byte"), std::string::npos);
    }
    Lang::setEnglish(true);
    EXPECT_EQ(refusal(zip, "mxl"),
              "Cannot open compressed MusicXML files (.mxl); save them as uncompressed MusicXML (.musicxml) first. Opens "
              "MIDI (.mid .midi), MusicXML (.musicxml .xml), ABC (.abc), Strudel patterns (.strudel) and projects or "
              "stage songs (.json).");
    Lang::setEnglish(false);
    // A project saved under another name still opens.
    document::Opus project;
    project.title = "P";
    EXPECT_EQ(scripts::opus::open(project.data3(), "bak"), project);
    // The reader's own detail says where, in the window's language.
    EXPECT_NE(refusal(Bytes(std::string("plain words")), "json").find("第 0 字节处"), std::string::npos);
    Lang::setEnglish(true);
    EXPECT_NE(refusal(Bytes(std::string("plain words")), "json").find("at byte 0"), std::string::npos);
    Lang::setEnglish(false);
}

}  // namespace
}  // namespace quillmar
