/*
 * Checks how an export format becomes a file type, a dialog filter, an offered transfer and
 * finally a file on disk. Type lookups go through one interface with two sources behind it: the
 * desktop's MIME database for real answers, and a fake filled by hand where the test must decide
 * which types exist. The save test carries its state from step to step, because its first save
 * supplies the bytes that the later failures must leave alone.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/AtomicFile.h"
#include "desk/ExportFile3.h"
#include "platform/filetypes/fake/FakeFileTypes.h"
#include "platform/filetypes/linux/MimeFileTypes.h"
#include "support/Tools.h"

namespace quillmar::desk {
namespace {

using Format = ExportFile3::Format;
using platform::FileType;

TEST(ExportFile3, RawNamesAreExact) {
    // Parsing forgives neither case nor stray spaces: "MID" and " mid" both fail. The empty string
    // fails too, although the extension of Format::data is empty.
    for (const char* name : {"MusicXML", "wave", "MID", " mid", "previewwav", ""})
        EXPECT_FALSE(parseExportFormat(name)) << name;
    for (Format format : allExportFormats) EXPECT_EQ(parseExportFormat(raw(format)), format);
    EXPECT_EQ(ExportFile3{}.format, Format::data);
    EXPECT_TRUE(ExportFile3{}.data.empty());
}

TEST(ExportFile3, TypesFromTheDesktopDatabase) {
    const platform::MimeFileTypes types;
    EXPECT_EQ(type(Format::wav, types).name, "audio/x-wav");
    EXPECT_EQ(type(Format::previewWAV, types), type(Format::wav, types));
    EXPECT_EQ(type(Format::mid, types).name, "audio/midi");
    EXPECT_EQ(type(Format::json, types).name, "application/json");
    EXPECT_EQ(type(Format::html, types).name, "text/html");
    EXPECT_EQ(type(Format::data, types), platform::genericData());
    EXPECT_EQ(platform::genericData().filter, "All files (*)");
    // Only the presence of *.mid is checked, because the wording and the other patterns depend on
    // the database installed.
    EXPECT_NE(type(Format::mid, types).filter.find("*.mid"), std::string::npos);
    // Whatever the database knows of scripts, they are never generic data.
    EXPECT_NE(type(Format::js, types).name, "application/octet-stream");
    EXPECT_NE(type(Format::abc, types).name, "application/octet-stream");
}

TEST(ExportFile3, FallbacksWithoutRegisteredTypes) {
    platform::FakeFileTypes types;
    types.add({"text/plain", "Plain text (*.txt)"}, {"txt"});
    // With no extension listed, this type can be found by name but not by extension. That tells
    // the two lookups apart: previewWAV gets audio/x-wav, while wav ends at generic data.
    types.add({"audio/x-wav", "WAV audio (*.wav)"}, {});
    EXPECT_EQ(type(Format::js, types).name, "text/plain");
    EXPECT_EQ(type(Format::abc, types).name, "text/plain");
    // text/plain is registered here, yet these two formats skip it and go straight to generic
    // data, unlike js and abc.
    EXPECT_EQ(type(Format::mid, types), platform::genericData());
    EXPECT_EQ(type(Format::musicxml, types), platform::genericData());
    // The preview takes the WAV type by name even where no extension maps to it.
    EXPECT_EQ(type(Format::previewWAV, types).name, "audio/x-wav");
    EXPECT_EQ(type(Format::wav, types), platform::genericData());
}

// The panel's type entry names the format in the interface language, never a content type's internal name,
// with the format's own pattern first and the database's other spellings of it after.
TEST(ExportFile3, TypeEntriesNameTheFormat) {
    platform::FakeFileTypes types;
    // The description repeats the internal name and puts *.xml first. The expected entry does
    // neither: it reads MusicXML and starts with *.musicxml.
    types.add({"application/vnd.recordare.musicxml+xml", "application/vnd.recordare.musicxml+xml (*.xml *.musicxml)"},
              {"musicxml"});
    types.add({"audio/midi", "MIDI audio (*.mid *.midi *.kar)"}, {"mid"});
    // js falls back to this type, yet its expected entry lists *.js alone, so the patterns of a
    // fallback type must not leak into the entry.
    types.add({"text/plain", "Plain text (*.txt)"}, {"txt"});
    struct Case {
        Format format;
        const char* zh;
        const char* en;
    };
    for (const Case& c : {Case{Format::musicxml, "MusicXML (*.musicxml *.xml)", "MusicXML (*.musicxml *.xml)"},
                          Case{Format::mid, "MIDI 文件 (*.mid *.midi *.kar)", "MIDI file (*.mid *.midi *.kar)"},
                          Case{Format::wav, "WAV 音频 (*.wav)", "WAV audio (*.wav)"},
                          Case{Format::previewWAV, "WAV 音频 (*.wav)", "WAV audio (*.wav)"},
                          Case{Format::js, "JavaScript (*.js)", "JavaScript (*.js)"},
                          Case{Format::abc, "ABC 乐谱 (*.abc)", "ABC notation (*.abc)"},
                          Case{Format::html, "HTML 网页 (*.html)", "HTML page (*.html)"},
                          Case{Format::json, "JSON 文件 (*.json)", "JSON file (*.json)"},
                          Case{Format::data, "所有文件 (*)", "All files (*)"}}) {
        EXPECT_EQ(nameFilter(c.format, false, types), c.zh);
        EXPECT_EQ(nameFilter(c.format, true, types), c.en);
    }
    EXPECT_EQ(extension(Format::previewWAV), "wav");
    EXPECT_EQ(extension(Format::data), "");
}

TEST(ExportFile3, OffersOnlyItsOwnRepresentation) {
    const platform::MimeFileTypes types;
    const ExportFile3 file{Bytes(std::string("MThd")), Format::mid};
    const auto offered = transferRepresentation(file, types);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].format, Format::mid);
    EXPECT_EQ(offered[0].type.name, "audio/midi");
    EXPECT_EQ(offered[0].data, file.data);
    EXPECT_EQ(transferFormats.front(), Format::previewWAV);
    EXPECT_EQ(transferFormats.back(), Format::data);
    // Empty content still yields one representation; the count does not depend on there being
    // bytes.
    for (Format format : allExportFormats)
        EXPECT_EQ(transferRepresentation(ExportFile3{{}, format}, types).size(), 1u);
}

TEST(ExportFile3, SavingWritesTheBytesOrLeavesTheOldFile) {
    testing::TempFolder folder;
    // The explicit length is needed because the first byte is NUL: without it the string would end
    // there and be empty. The 7 bytes are NUL, 0xFF, the four letters and the newline.
    const std::string bytes("\x00\xFFMThd\n", 7);
    const auto target = folder.path() / "song.mid";
    saveExportFile3(target, ExportFile3{Bytes(bytes), Format::mid});
    EXPECT_EQ(testing::readAll(target), bytes);

    const ExportFile3 other{Bytes(std::string("new")), Format::mid};
    // The callback throws while the save is under way. The failure must reach the caller, and the
    // target must still hold the 7 bytes of the first save.
    EXPECT_THROW(saveExportFile3(target, other, [] { throw SystemFailure("disk full", 28); }), Failure);
    EXPECT_EQ(testing::readAll(target), bytes);
    EXPECT_THROW(saveExportFile3(folder.path() / "missing" / "a.mid", other), Failure);
    // A directory already sits at the target path, so the save must fail and leave it a directory.
    std::filesystem::create_directory(folder.path() / "taken.mid");
    EXPECT_THROW(saveExportFile3(folder.path() / "taken.mid", other), Failure);
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "taken.mid"));
    // Nothing but the two entries made here is left behind.
    std::size_t entries = 0;
    // The iterator skips the dot entries but does list hidden names, so a leftover temporary file
    // beside song.mid and taken.mid would raise the count above 2.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 2u);
}

}  // namespace
}  // namespace quillmar::desk
