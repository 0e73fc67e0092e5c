// The command line as users run it: the program as a process, without a display, checked with the
// tools that read its files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/Opus.h"
#include "support/Tools.h"

using quillmar::testing::readAll;
using quillmar::testing::runTool;
using quillmar::testing::TempFolder;
using quillmar::testing::ToolRun;
namespace fs = std::filesystem;

namespace {

// The expected text is kept byte for byte, so a change to the program's usage has to be repeated
// here. \xC2\xB7 is the UTF-8 form of the middle dot, and the space after it ends the hex escape.
// The literal carries no final newline; the tests add one where they compare.
const std::string usage =
    "Velun Studio CLI \xC2\xB7 Linux\n"
    "  --cli capabilities [TASK_ID]\n"
    "  --cli catalog\n"
    "  --cli studio --help\n"
    "  --cli render [--from blank|rock|classical|canon|jade|stars|FILE.json] [--js FILE.js | --abc FILE.abc]\n"
    "               [--transcribe AUDIO] [--voice AUDIO] [--out DIRECTORY] [--stems 0,1,3|all]\n"
    "  --cli live '{\"action\":\"status\"}'\n"
    "  --cli apply FILE.js|FILE.abc [--play]\n"
    "  --cli push FILE.json [--play]\n"
    "Use - instead of a script filename for stdin. Running without --out validates and prints a summary.\n"
    "Export creates song.json, mix.wav, score.mid and optional stems. Use a new folder for each version.";

// The command line with private settings that choose English.
ToolRun cli(std::vector<std::string> arguments) {
    // Both statics are set up on the first call and then shared by later calls in the same test
    // process. The tests that go through here therefore see one settings folder, and a test that
    // needs another language or a clean home has to build its own environment, as the language
    // tests below do.
    static const TempFolder home;
    const std::string h = home.path().string();
    // The static initialiser makes the folder and file writing happen once. The stream is a
    // temporary, so it is flushed and closed at the end of its statement, before the first process
    // can look for the settings.
    static const bool stored = [&] {
        std::filesystem::create_directories(home.path() / "config" / "Quillmar");
        std::ofstream(home.path() / "config" / "Quillmar" / "defaults.json") << R"({"english":{"bool":true}})";
        return true;
    }();
    (void)stored;
    // The order matters to env: first its -u options, then the NAME=value pairs, then the first
    // word that is neither, which it takes as the program to start. A variable added after
    // QUILLMAR_PROGRAM would reach the program as an argument instead.
    std::vector<std::string> argv{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + h,
                                  "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_HOME=" + h + "/data",
                                  "XDG_CACHE_HOME=" + h + "/cache", QUILLMAR_PROGRAM, "--cli"};
    // The caller's words follow --cli, so cli({}) runs the program with --cli alone, which is the
    // no-argument case of the usage test.
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runTool(argv);
}

// The text as `jq -S` prints it, so two JSON texts compare whatever their layout.
std::string normalised(const std::string& json) {
    // jq reads the text from a file, so quotes and non-ASCII letters in it need no shell escaping.
    // Text that jq cannot parse fails the expectation here; without that, two unreadable texts
    // could both come back empty and compare as equal.
    TempFolder folder;
    std::ofstream(folder.file("in.json")) << json;
    const ToolRun run = runTool({"jq", "-S", ".", folder.file("in.json")});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// Runs a shell line and returns what it printed, with the trailing newline kept, which is why the
// expected strings end in \n. The check is EXPECT because gtest's ASSERT macros need a function
// that returns void, so a failed command is recorded and the test goes on. In a pipeline the shell
// reports the status of the last command, so a failure further left shows up only through the
// output.
std::string sh(const std::string& command) {
    const ToolRun run = runTool({"sh", "-c", command});
    EXPECT_EQ(run.status, 0) << command << "\n" << run.err;
    return run.out;
}

}  // namespace

// Separates asking for help from misuse: the same text goes to standard output with status 0 in
// the first case, and to standard error with status 1 in the second. The stream that should stay
// silent is compared with the empty string each time, so text leaking into the wrong one fails.
TEST(CommandLine, UsageTextIsPrintedForNoArgumentAndHelpAndRefusedWordsGetItOnStandardError) {
    // This checks the copy in this test, not the program, so an accidental edit of the literal is
    // told apart from a change in the program's output. size() counts bytes, so the middle dot
    // counts as two.
    EXPECT_EQ(usage.size(), 595u);
    // The first, empty list stands for --cli with nothing after it.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"help"}, {"--help"}}) {
        const ToolRun run = cli(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, usage + "\n");
        EXPECT_EQ(run.err, "");
    }
    // "Help" differs from the accepted "help" only in its capital, so subcommand words are matched
    // with case. The rest are an unknown word, missing or surplus arguments, a live request that
    // is a JSON list, an option without its value, an option given twice, a pair that excludes
    // each other, and an unknown option.
    const std::vector<std::vector<std::string>> refused{
        {"Help"},
        {"frobnicate"},
        // Every subcommand counts its arguments: a word too many is a misuse, not an answer.
        {"help", "x", "y"},
        {"help", "--bogus"},
        {"--help", "x"},
        {"catalog", "--bogus", "x"},
        {"catalog", "ignored"},
        {"capabilities", "notes", "tempo"},
        {"live"},
        {"live", "{}", "{}"},
        {"live", "[1,2]"},
        {"apply", "x.js", "--loud"},
        {"push"},
        {"push", "rock", "--play", "again"},
        {"render", "--from"},
        {"render", "--out", "a", "--out", "b"},
        {"render", "--js", "a.js", "--abc", "b.abc"},
        {"render", "--colour", "red"},
    };
    // The whole of standard error is compared, so a refusal may not add a line of its own before
    // or after the usage text. The trace shows just the first word, and cases that share it, such
    // as the render ones, carry the same label.
    for (const auto& arguments : refused) {
        SCOPED_TRACE(arguments.empty() ? "" : arguments[0]);
        const ToolRun run = cli(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, usage + "\n");
    }
}

TEST(CommandLine, CapabilitiesReportAllTasksOrOneAndRefuseAnUnknownOne) {
    // ASSERT ends the test on a failed run, since the checks below would otherwise feed an empty
    // text to jq.
    const ToolRun all = cli({"capabilities"});
    ASSERT_EQ(all.status, 0) << all.err;
    // The program's output is pasted into the shell line between single quotes, which works as
    // long as it holds no single quote itself. printf '%s' passes backslashes and percent signs
    // through unchanged, where using the output as the format would interpret them.
    EXPECT_EQ(sh("printf '%s' '" + all.out + "' | jq -c '.tasks | keys | length'"), "20\n");
    EXPECT_EQ(sh("printf '%s' '" + all.out + "' | jq -c '.policy.fullActions | length'"), "27\n");
    EXPECT_EQ(sh("printf '%s' '" + all.out + "' | jq -c '.tasks.practice'"),
              "{\"commands\":[],\"edits\":[],\"invitation\":[],\"javascript\":\"none\",\"live\":[],\"methods\":[],"
              "\"skillCLI\":\"none\"}\n");
    // The printed text is already sorted and compact: jq -S -c gives it back unchanged.
    EXPECT_EQ(sh("printf '%s' '" + all.out + "' | jq -S -c ."), all.out);

    const ToolRun transport = cli({"capabilities", "transport"});
    ASSERT_EQ(transport.status, 0) << transport.err;
    // Both sides go through jq -S, so the fixture may be laid out for reading; a changed value, a
    // missing key or a different order within a list still fails.
    EXPECT_EQ(normalised(transport.out), normalised(readAll(fs::path(QUILLMAR_FIXTURES) / "automation" /
                                                            "capabilities-transport.json")));

    // An unknown task is not treated as misuse of the command: the refusal is its own single line,
    // not the usage text, and nothing reaches standard output.
    const ToolRun unknown = cli({"capabilities", "Notes"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "Unknown task. Run capabilities to list task IDs.\n");
}

// Pins names, identifiers and their order in the catalogue. Lists compared whole, such as the
// rooms and effects, fail when an entry is added, renamed or moved, while for the instruments the
// number of entries and the keys of the first one are checked. Adding an instrument therefore
// means changing the count here.
TEST(CommandLine, CatalogListsRoomsPianosEffectsPresetsGuitarsAndInstruments) {
    const ToolRun run = cli({"catalog"});
    ASSERT_EQ(run.status, 0) << run.err;
    TempFolder folder;
    // The temporary stream closes at the end of this statement, so the complete text is on disk
    // before jq opens it.
    std::ofstream(folder.file("c.json")) << run.out;
    const std::string file = folder.file("c.json");
    EXPECT_EQ(sh("jq -c '[.rooms[].en]' " + file), "[\"Wood room\",\"Chamber\",\"Concert hall\",\"Valley\",\"Cathedral\"]\n");
    EXPECT_EQ(sh("jq -c '.rooms[0]' " + file), "{\"en\":\"Wood room\",\"index\":0,\"zh\":\"木质琴房\"}\n");
    // The piano is picked by position, so inserting one before it breaks this line even when the
    // entry itself is unchanged.
    EXPECT_EQ(sh("jq -c '.pianos[6]' " + file), "{\"en\":\"Tine Piano\",\"id\":\"tines\",\"zh\":\"电钢琴 · 簧片\"}\n");
    EXPECT_EQ(sh("jq -c '[.effects[].id]' " + file),
              "[\"gate\",\"compressor\",\"wah\",\"overdrive\",\"distortion\",\"fuzz\",\"amp\",\"eq\",\"chorus\","
              "\"flanger\",\"tremolo\",\"delay\",\"reverb\"]\n");
    // For each effect the filter emits two numbers, the count of its parameters and the count of
    // its defaults, and unique folds equal ones together. The 13 effects give 26 numbers, and [3]
    // means that all of them are 3; one effect with four parameters would give [3,4].
    EXPECT_EQ(sh("jq -c '[.effects[] | (.parameters | length), (.defaults | length)] | unique' " + file), "[3]\n");
    EXPECT_EQ(sh("jq -c '[.presets[].en]' " + file),
              "[\"British Crunch\",\"Heavy Rhythm\",\"Blues Lead\",\"Garage Fuzz\",\"Clean Chorus\",\"Muted Funk\","
              "\"Acoustic\",\"Recital\",\"Direct\"]\n");
    EXPECT_EQ(sh("jq -c '.guitars' " + file), "[\"electric\",\"muted\",\"steel\",\"nylon\"]\n");
    EXPECT_EQ(sh("jq -c '.instruments | length' " + file), "107\n");
    // jq's keys sorts the names, so the expected list is alphabetical whatever order the program
    // writes them in.
    EXPECT_EQ(sh("jq -c '.instruments[0] | keys' " + file),
              "[\"en\",\"family\",\"high\",\"id\",\"low\",\"modeled\",\"zh\"]\n");
}

TEST(CommandLine, RenderAloneSummarisesTheBlankSongAndJadeIsTheShippedCanon) {
    const ToolRun blank = cli({"render"});
    ASSERT_EQ(blank.status, 0) << blank.err;
    EXPECT_EQ(normalised(blank.out),
              normalised(R"({"bars":4,"bpm":96,"events":0,"ok":true,"seconds":10,"title":"Untitled","tracks":[]})"));

    const ToolRun jade = cli({"render", "--from", "jade"});
    ASSERT_EQ(jade.status, 0) << jade.err;
    // The title alone identifies the piece, so the rest of its summary can change without touching
    // this test.
    EXPECT_NE(jade.out.find("\"title\":\"玉阶听泉 · D 大调卡农\""), std::string::npos) << jade.out;
}

// Takes one export through independent readers: jq for the song and summary, ffprobe and sox for
// the audio, mido and fluidsynth for the score. The stem names to check come from the summary, so
// the test also proves that each track it announces has a file. The second export at the end
// relies on the folder the first one left behind.
TEST(CommandLine, RenderExportsSongMixScoreAndStemsThatOtherToolsRead) {
    TempFolder folder;
    const std::string out = folder.file("rock");
    const ToolRun run = cli({"render", "--from", "rock", "--out", out, "--stems", "all"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string summary = folder.file("summary.json");
    std::ofstream(summary) << run.out;
    const std::string tracks = sh("jq -c '.tracks' " + summary);
    EXPECT_EQ(sh("jq -r '.files[0]' " + summary), out + "/song.json\n");
    // jq fills each track number into the name, so track 0 becomes track-0.wav, and -r prints the
    // names raw, one to a line.
    const std::string stems = sh("jq -r '.tracks[] | \"track-\\(.).wav\"' " + summary);
    // With no stems the loop below would look at mix.wav alone and still pass, so an empty list
    // stops the test here.
    ASSERT_FALSE(stems.empty()) << tracks;

    std::vector<std::string> wavs{"mix.wav"};
    // Splits the names at newlines. For "track-0.wav\ntrack-1.wav\n" the first end is 11 and the
    // next search starts at 12; the second end is 23, and the search from 24 finds nothing and
    // ends the loop. A last name without a newline would be dropped, but jq -r ends each with one.
    for (std::size_t at = 0, end; (end = stems.find('\n', at)) != std::string::npos; at = end + 1)
        wavs.push_back(stems.substr(at, end - at));
    for (const std::string& name : wavs) {
        SCOPED_TRACE(name);
        const std::string path = out + "/" + name;
        // The stems have to match the mix in format: each file is 16-bit at 44,100 Hz. Two
        // separate tools read the header, so a file that merely one of them tolerates does not
        // pass.
        EXPECT_EQ(sh("ffprobe -v error -show_entries stream=sample_rate,bits_per_sample -of csv=p=0 '" + path + "'"),
                  "44100,16\n");
        EXPECT_EQ(sh("sox --i -r '" + path + "'"), "44100\n");
        EXPECT_EQ(sh("sox --i -b '" + path + "'"), "16\n");
    }
    // The system's python3, which python3-mido installs into (a python3 of the user's own may lack it).
    const std::string mido = sh("/usr/bin/python3 -c 'import mido,sys; m=mido.MidiFile(sys.argv[1], clip=False); "
                                "print(m.type, m.ticks_per_beat, sum(1 for t in m.tracks for e in t if e.type==\"note_on\" and e.velocity>0) > 0)' '" +
                                out + "/score.mid'");
    EXPECT_EQ(mido, "1 960 True\n");
    const std::string rendered = folder.file("fluid.wav");
    // -ni runs fluidsynth without MIDI input and without its shell, so it renders the score to the
    // file and exits. Its messages are discarded, but sh() still checks its exit status. The sound
    // font has to be installed at this path.
    sh("fluidsynth -ni -g 1 -F '" + rendered + "' -r 44100 /usr/share/sounds/sf2/FluidR3_GM.sf2 '" + out +
       "/score.mid' >/dev/null 2>&1");
    // sox prints its statistics on standard error, hence the redirection before the pipe. awk
    // turns the peak into 1 or 0, so the check is that the score makes sound, not how loud it is.
    const std::string peak = sh("sox '" + rendered + "' -n stat 2>&1 | awk '/Maximum amplitude/ {print ($3 > 0.01)}'");
    EXPECT_EQ(peak, "1\n");

    // A second export into the same folder refuses before writing and leaves the files alone.
    const auto before = fs::last_write_time(out + "/mix.wav");
    // The trailing slash spells the same folder differently, and the refusal has to hold for that
    // spelling too.
    const ToolRun again = cli({"render", "--from", "rock", "--out", out + "/"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "Output exists. Choose a new directory.\n");
    EXPECT_EQ(fs::last_write_time(out + "/mix.wav"), before);
}

// The refused stem lists share one output path, and the check after the loop proves that none of
// them created it. The first accepted export then uses that same path, which works only because it
// is still free: an existing folder is refused.
TEST(CommandLine, RenderRefusesBadStemsAndLargeOrForeignFilesBeforeWriting) {
    TempFolder folder;
    const std::string out = folder.file("never");
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // The message repeats the offending piece as it was typed. "0,0" fails on the repeated 0, "0,"
    // on the empty piece after the comma, so its message ends in a space, and " 0" keeps its own
    // space, which gives two in a row.
    const std::vector<Case> cases{
        {{"render", "--from", "rock", "--stems", "all"}, "Stems require --out"},
        {{"render", "--from", "rock", "--out", out, "--stems", "0,0"}, "Empty or invalid stem 0"},
        {{"render", "--from", "rock", "--out", out, "--stems", "0,"}, "Empty or invalid stem "},
        {{"render", "--from", "rock", "--out", out, "--stems", "x"}, "Empty or invalid stem x"},
        {{"render", "--from", "rock", "--out", out, "--stems", " 0"}, "Empty or invalid stem  0"},
        {{"render", "--from", "rock", "--out", out, "--stems", "21"}, "Empty or invalid stem 21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const ToolRun run = cli(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.error + "\n");
    }
    EXPECT_FALSE(fs::exists(out));

    // A leading plus names a track that has notes.
    const ToolRun plus = cli({"render", "--from", "rock", "--out", out, "--stems", "+0"});
    EXPECT_EQ(plus.status, 0) << plus.err;
    // The file is named by the number, track-0.wav, without the plus that was typed.
    EXPECT_TRUE(fs::exists(out + "/track-0.wav"));

    const std::string large = folder.file("large.json");
    // truncate sets the length without writing content, so the file of 140,000,001 bytes takes
    // next to no time to create.
    sh("truncate -s 140000001 '" + large + "'");
    const ToolRun tooLarge = cli({"render", "--from", large});
    EXPECT_EQ(tooLarge.err, "--from: File too large\n");
    EXPECT_EQ(tooLarge.status, 1);

    const std::string latin = folder.file("latin.js");
    // A lone \xE9 opens a three-byte sequence in UTF-8, but a quote follows it, so the text is
    // invalid. Scripts are refused for this, whereas the tune below is accepted with a
    // replacement.
    std::ofstream(latin, std::ios::binary) << "song.title = '\xE9';";
    const ToolRun foreign = cli({"render", "--js", latin});
    EXPECT_EQ(foreign.err, "Expected UTF-8\n");
    // A tune in Latin-1 renders as Project → Open reads it, the stray byte replaced.
    const std::string tune = folder.file("latin.abc");
    std::ofstream(tune, std::ios::binary) << "X:1\nT:Caf\xE9\nM:4/4\nL:1/4\nK:C\nCDEF|\n";
    const ToolRun latinTune = cli({"render", "--abc", tune, "--out", folder.file("tune")});
    EXPECT_EQ(latinTune.status, 0) << latinTune.err;
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, so the title shows where
    // the byte was lost and the output stays valid UTF-8.
    EXPECT_NE(latinTune.out.find("Caf\xEF\xBF\xBD"), std::string::npos) << latinTune.out;

    // A well-formed script reaches the score-script runner, whose refusal passes through.
    const std::string script = folder.file("ok.js");
    std::ofstream(script) << "band.note(60)";
    const ToolRun scripted = cli({"render", "--js", script});
    EXPECT_EQ(scripted.status, 1);
    EXPECT_EQ(scripted.out, "");
    // Only the presence of a message is required, because its wording belongs to the runner.
    EXPECT_FALSE(scripted.err.empty());
}

// A score export that cannot write every stroke still writes the score, and its summary and standard
// error say how many strokes it left out and where, in the command line's language; an export that
// writes every stroke says nothing of it.
TEST(CommandLine, StudioScoreSaysTheStrokesItLeftOut) {
    TempFolder folder;
    // 200 strokes of one key in 0.8 beats of a one-bar 1/4 piece: four voices write 95 of them.
    quillmar::document::Opus crowded;
    // One bar of 1/4 holds a single beat. The last of the 200 strokes starts at 199 × 0.004 =
    // 0.796 and ends at 0.996, so all of them fit in bar 1 and the notice names that bar alone.
    crowded.bars.edit().resize(1);
    auto& bar = crowded.bars.edit()[0];
    bar.n = 1;
    bar.d = 4;
    std::vector<quillmar::document::Tone3> stack;
    for (int i = 0; i < 200; ++i) {
        quillmar::document::Tone3 t;
        t.id = quillmar::Uuid::make();
        t.pitch = 60;
        // A stroke lasts 0.2 beats and the next starts 0.004 later, so up to 50 strokes of the
        // same key sound at once. That is what exhausts the voices; with starts further apart than
        // the duration there would be no overlap, and the count of 105 (200 less the 95 written)
        // would no longer hold.
        t.start = i * 0.004;
        t.duration = 0.2;
        stack.push_back(t);
    }
    crowded.parts.edit()[0].name = "Drums";
    crowded.parts.edit()[0].notes.set(stack);
    crowded = crowded.checked();
    quillmar::document::Opus plain = crowded;
    // Four overlapping strokes are one for each of the four voices, so nothing is left out. The
    // crowded project is written to its file after this edit and still has to yield 105, so the
    // test also relies on the copy being independent of it.
    plain.parts.edit()[0].notes.set(std::vector<quillmar::document::Tone3>(stack.begin(), stack.begin() + 4));
    // A track name that would split the notice and turn the terminal red.
    quillmar::document::Opus hostile = crowded;
    hostile.parts.edit()[0].name = "line1\nline2\r\x1b[31mred";
    const std::string crowdedFile = folder.file("crowded.json"), plainFile = folder.file("plain.json"),
                      hostileFile = folder.file("hostile.json");
    std::ofstream(crowdedFile) << crowded.data3().view();
    std::ofstream(plainFile) << plain.data3().view();
    std::ofstream(hostileFile) << hostile.checked().data3().view();

    // A case without a fourth value gets the name Drums from the default. The name is written as
    // jq prints it inside a JSON string, so control characters appear there as escapes.
    struct Case {
        std::string file;
        bool english;
        std::string err;
        std::string name = "Drums";  // as the summary's JSON holds it
    };
    const Case cases[] = {
        {crowdedFile, true, "MusicXML left out 105 repeated strokes: part P1 (Drums), bar 1\n"},
        {crowdedFile, false, "MusicXML 省略了 105 个同音击键：声部 P1（Drums）第 1 小节\n"},
        {plainFile, true, ""},
        {hostileFile, true, "MusicXML left out 105 repeated strokes: part P1 (line1?line2??[31mred), bar 1\n",
         "line1\\nline2\\r\\u001b[31mred"},
        {hostileFile, false, "MusicXML 省略了 105 个同音击键：声部 P1（line1?line2??[31mred）第 1 小节\n",
         "line1\\nline2\\r\\u001b[31mred"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err.empty() ? "nothing left out" : c.err);
        // A new home for each case, because the language is read from the settings there and the
        // shared one behind cli() is fixed to English.
        const TempFolder home;
        const std::string h = home.path().string();
        fs::create_directories(home.path() / "config" / "Quillmar");
        std::ofstream(home.path() / "config" / "Quillmar" / "defaults.json")
            << (c.english ? R"({"english":{"bool":true}})" : R"({"english":{"bool":false}})");
        // The counter gives each case its own output folder, so the score and report examined
        // below cannot come from an earlier case.
        const std::string out = folder.file("out" + std::to_string(n++));
        const ToolRun run = runTool({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + h,
                                     "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_HOME=" + h + "/data",
                                     "XDG_CACHE_HOME=" + h + "/cache", QUILLMAR_PROGRAM, "--cli", "studio", "--from",
                                     c.file, "--only", "score", "--out", out});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(fs::is_regular_file(out + "/score.musicxml"));
        const std::string summary = folder.file("summary.json");
        std::ofstream(summary) << run.out;
        // jq prints null for a key that is absent as well as for one set to null, so either form
        // passes when nothing was left out.
        EXPECT_EQ(sh("jq -S -c '.musicxmlLeftOut' " + summary),
                  c.err.empty() ? "null\n"
                                : "[{\"bar\":1,\"name\":\"" + c.name + "\",\"part\":\"P1\",\"strokes\":105}]\n");
        // The summary printed to the caller and the report kept beside the score have to hold the
        // same data; sorting the keys leaves the layout of each free.
        EXPECT_EQ(sh("jq -S . " + summary), sh("jq -S . " + out + "/report.json"));
    }
}

// Points the program at a socket folder that does not exist, so there is no studio to answer
// whatever else runs on the machine.
TEST(CommandLine, LiveWithoutAStudioSaysLiveControlIsOff) {
    TempFolder folder;
    const std::string missing = folder.file("none");
    const ToolRun run = runTool({"env", "QUILLMAR_SOCKET_DIR=" + missing, QUILLMAR_PROGRAM, "--cli", "live",
                                 R"({"action":"status"})"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Live control is off\n");
    // The request has no action. There is still no studio, yet the message must not be the one
    // about live control, which shows that the request is checked before a connection is tried.
    const ToolRun malformed = runTool({"env", "QUILLMAR_SOCKET_DIR=" + missing, QUILLMAR_PROGRAM, "--cli", "live", "{"});
    EXPECT_EQ(malformed.status, 1);
    EXPECT_EQ(malformed.out, "");
    EXPECT_NE(malformed.err, "Live control is off\n");
}

// A voice take becomes one event on track 4 whose length in steps follows the recording. At
// 0.15625 s a step, 1 s is 6.4 steps and rounds up to 7; 12 s would be 76.8 steps and is cut to
// the 64 that the blank song has. The files made in the loop are used again after it, so the
// one-second case has to stay.
TEST(CommandLine, RenderAddsAVoiceTakeOfTheRecordingsLengthAndTranscribesAMelody) {
    TempFolder folder;
    struct Case {
        const char* seconds;
        int steps;  // the blank song: 4 bars of 16 steps at 96 BPM, a step 0.15625 s
    };
    for (const Case& c : {Case{"1", 7}, Case{"12", 64}}) {
        SCOPED_TRACE(c.seconds);
        const std::string voice = folder.file(std::string("voice-") + c.seconds + ".wav");
        // Synthesises a mono 16-bit sine of 220 Hz at volume 0.3, which is steady enough to serve
        // below as the input for the melody search.
        sh("sox -n -r 44100 -c 1 -b 16 '" + voice + "' synth " + c.seconds + " sine 220 vol 0.3");
        const std::string out = folder.file(std::string("out-") + c.seconds);
        const ToolRun run = cli({"render", "--voice", voice, "--out", out, "--stems", "4"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("\"tracks\":[4]"), std::string::npos) << run.out;
        // All events are listed, so the equality also proves that there is exactly one. Its fourth
        // number is the length in steps worked out above.
        EXPECT_EQ(sh("jq -c '[.events[] | [.t, .n, .s, .d, .v]]' '" + out + "/song.json'"),
                  "[[4,0,0," + std::to_string(c.steps) + ",112]]\n");
        EXPECT_EQ(sh("jq -r '.voice | length > 0' '" + out + "/song.json'"), "true\n");
        // The stem has to carry the recording itself: a peak above 0.05 is well under the 0.3 of
        // the source but rules out a silent track.
        EXPECT_EQ(sh("sox '" + out + "/track-4.wav' -n stat 2>&1 | awk '/Maximum amplitude/ {print ($3 > 0.05)}'"),
                  "1\n");
    }
    // A steady tone is a melody of one note; silence has none to find.
    const ToolRun transcribed = cli({"render", "--transcribe", folder.file("voice-1.wav")});
    EXPECT_EQ(transcribed.status, 0) << transcribed.err;
    // The comma after the 1 keeps counts such as 10 or 12 from matching.
    EXPECT_NE(transcribed.out.find("\"events\":1,"), std::string::npos) << transcribed.out;
    const std::string silence = folder.file("silence.wav");
    // With no input file sox yields silence, and trim 0 2 ends it after two seconds.
    sh("sox -n -r 44100 -c 1 -b 16 '" + silence + "' trim 0 2");
    const ToolRun silent = cli({"render", "--transcribe", silence});
    EXPECT_EQ(silent.status, 1);
    EXPECT_EQ(silent.out, "");
    EXPECT_EQ(silent.err, "No stable melody found\n");

    // The song exported by the one-second case serves as a file that exists and can be read but is
    // not audio.
    const ToolRun notAudio = cli({"render", "--voice", folder.file("out-1/song.json")});
    EXPECT_EQ(notAudio.status, 1);
    EXPECT_EQ(notAudio.out, "");
    EXPECT_TRUE(notAudio.err.starts_with("--voice: " + folder.file("out-1/song.json") + ": ")) << notAudio.err;
    // The first newline has to be the last character, so the message is exactly one line even when
    // an audio library supplied part of it.
    EXPECT_TRUE(notAudio.err.ends_with("\n") && notAudio.err.find('\n') == notAudio.err.size() - 1) << notAudio.err;
    EXPECT_EQ(notAudio.err.find("The operation couldn't be completed."), std::string::npos) << notAudio.err;
}

// What the studio could not hold as a project is refused before anything is sent to it.
TEST(CommandLine, PushRefusesASongNoProjectCanHold) {
    TempFolder folder;
    const std::string path = folder.file("long-title.json");
    // The JSON is put together from three pieces: the first ends with the quote that opens the
    // title, then come 100,000 letters, far above the 1,024 bytes allowed, and the last closes the
    // string and the object.
    std::ofstream(path) << R"({"chords":["C"],"title":")" << std::string(100'000, 'x') << R"("})";
    ASSERT_EQ(cli({"render", "--from", path}).status, 0) << "the stage itself takes the song";
    const ToolRun run = cli({"push", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string chinese = "曲名最多 1024 字节\n", english = "A title holds at most 1,024 bytes.\n";
    // Either language passes, so this check does not depend on the stored setting.
    EXPECT_TRUE(run.err == chinese || run.err == english) << run.err;
}

// Closes the circle between export and import: the song.json that render writes has to be readable
// by render --from, with its title intact.
TEST(CommandLine, StandardInputIsReadForADashAndAStageSongFileIsAccepted) {
    TempFolder folder;
    const std::string out = folder.file("from-file");
    ASSERT_EQ(cli({"render", "--from", "classical", "--out", out}).status, 0);
    const ToolRun again = cli({"render", "--from", out + "/song.json"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("\"title\":\"庭院小夜曲\""), std::string::npos) << again.out;
    // "-" as a script reads standard input.
    const ToolRun piped = runTool(
        {"sh", "-c", std::string("printf \"band.title('Piped');\" | ") + QUILLMAR_PROGRAM + " --cli render --js -"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(piped.out.find("\"title\":\"Piped\""), std::string::npos) << piped.out;
}

// Each broken song goes through render and push and has to give the same message: the path, a
// fixed phrase and the rule with the offending value. For push this also means the song is checked
// without a studio being there.
TEST(CommandLine, AStageSongThatBreaksARuleIsRefusedNamingTheRule) {
    TempFolder folder;
    struct Case {
        const char* song;
        std::string rule;
    };
    // Each song breaks one rule, so the expected text does not depend on the order in which the
    // rules are checked. For an event the message gives its index, as in events[0].
    const std::vector<Case> cases{
        {R"({"chords":["C"],"bpm":0})", "bpm 0 outside 50 to 210"},
        {R"({"chords":["C","F","G","C","Am"]})", "2 markers for 1 sections"},
        {R"({"chords":["C"],"events":[{"id":"6B1D2A4C-1111-4C2B-9A8E-000000000001","t":0,"n":60,"s":0,"d":4,"v":0,"lag":0}]})",
         "events[0]: velocity 0 outside 1 to 127"},
        {R"({"title":"no chords"})", "chords: missing or not a list"},
    };
    const std::string path = folder.file("song.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.song);
        // The same path is rewritten for each case, and the file is closed at the end of the
        // statement, before the program reads it.
        std::ofstream(path, std::ios::trunc) << c.song;
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"render", "--from", path}, std::vector<std::string>{"push", path}}) {
            const ToolRun run = cli(arguments);
            EXPECT_EQ(run.status, 1) << arguments[0];
            EXPECT_EQ(run.out, "") << arguments[0];
            EXPECT_EQ(run.err, path + ": invalid stage song: " + c.rule + "\n") << arguments[0];
        }
    }
    // A parse error keeps the parser's own words.
    std::ofstream(path, std::ios::trunc) << R"({"chords":["C"],"title":5})";
    const ToolRun typed = cli({"render", "--from", path});
    EXPECT_EQ(typed.status, 1);
    EXPECT_EQ(typed.err.find("invalid stage song"), std::string::npos) << typed.err;
    EXPECT_NE(typed.err, "The operation couldn't be completed.\n");
}

// Success needs ok to be the JSON value true; the number 1 is not enough. The reply is then
// printed compactly with sorted keys, so b, a arrives and a, b is shown. Otherwise the error is
// printed if it is a string, and a general message if it is missing or, like 7, of another type. A
// reply that is not an object has its own message.
TEST(CommandLine, LiveRepliesWithoutOkTrueFailWithTheirErrorTextOrLiveRequestFailed) {
    struct Case {
        const char* reply;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {R"({"ok":true,"b":"/x","a":1})", 0, "{\"a\":1,\"b\":\"/x\",\"ok\":true}\n", ""},
        {R"({"ok":false,"error":"Unknown action"})", 1, "", "Unknown action\n"},
        {R"({"ok":false,"error":7})", 1, "", "Live request failed\n"},
        {R"({"ok":1})", 1, "", "Live request failed\n"},
        {R"({"error":"no ok"})", 1, "", "no ok\n"},
        {R"([1])", 1, "", "Expected a JSON object\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        TempFolder folder;
        // The program is told just the folder, through QUILLMAR_SOCKET_DIR, so the socket has to
        // carry the name it looks for there.
        const std::string sock = folder.file("live.sock");
        // A one-shot stand-in for the studio: it answers the first request with the given line.
        const std::string server =
            "import socket,sys\n"
            "s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(1)\n"
            "print('ready', flush=True)\n"
            "c,_=s.accept(); c.recv(65536); c.sendall(sys.argv[2].encode()+b'\\n'); c.close()\n";
        std::ofstream(folder.file("server.py")) << server;
        // The server runs in the background while the loop polls for "ready" up to 100 times, 0.05
        // s apart, about 5 s in all. The program's status is saved before wait, which would
        // overwrite $?. The server ends after one accepted connection, so each case has to connect
        // for wait to return, and a reply must not contain a single quote because it is pasted
        // between two.
        const std::string command = "/usr/bin/python3 '" + folder.file("server.py") + "' '" + sock + "' '" + c.reply +
                                    "' > '" + folder.file("ready") + "' & "
                                    "for i in $(seq 100); do grep -q ready '" + folder.file("ready") +
                                    "' 2>/dev/null && break; sleep 0.05; done; "
                                    "QUILLMAR_SOCKET_DIR='" + folder.path().string() + "' " + QUILLMAR_PROGRAM +
                                    " --cli live '{\"action\":\"status\"}'; status=$?; wait; exit $status";
        const ToolRun run = runTool({"sh", "-c", command});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// Every command speaks one language: the one stored in the settings, else the locale's, whichever command
// it is and whoever raised the message.
TEST(CommandLine, EveryCommandSpeaksTheStoredLanguageElseTheLocales) {
    TempFolder home;
    const std::string h = home.path().string();
    const std::string song = home.file("slow.json");
    std::ofstream(song) << R"({"chords":["C"],"bpm":0})";
    const fs::path settings = home.path() / "config" / "Quillmar" / "defaults.json";
    struct Setting {
        const char* stored;  // the settings file's text, or none
        const char* locale;
        bool english;
    };
    // The first two rows store nothing, so the locale decides. In the last two the stored choice
    // contradicts the locale and has to win.
    const Setting settingsCases[] = {
        {nullptr, "zh_CN", false},
        {nullptr, "en_US", true},
        {R"({"english":{"bool":true}})", "zh_CN", true},
        {R"({"english":{"bool":false}})", "en_US", false},
    };
    for (const Setting& c : settingsCases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "nothing stored") + " " + c.locale);
        // Removing a file that is not there is no error for fs::remove, so the first round works
        // although the folder has not been created yet.
        fs::remove(settings);
        if (c.stored) {
            fs::create_directories(settings.parent_path());
            std::ofstream(settings) << c.stored;
        }
        // Checks what the three commands have in common, status 1 and an empty standard output,
        // and returns standard error for the caller to compare. It takes h and c by reference and
        // is built inside the loop, so the locale is that of the current setting.
        auto run = [&](std::vector<std::string> arguments) {
            std::vector<std::string> argv{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + h,
                                          "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_HOME=" + h + "/data",
                                          "XDG_CACHE_HOME=" + h + "/cache", std::string("LANGUAGE=") + c.locale,
                                          QUILLMAR_PROGRAM, "--cli"};
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            const ToolRun result = runTool(argv);
            EXPECT_EQ(result.status, 1) << arguments[0];
            EXPECT_EQ(result.out, "") << arguments[0];
            return result.err;
        };
        // render puts the file's path before the message and studio does not, which is why the
        // same broken song has two expected texts. The Chinese ones use the full-width colon.
        EXPECT_EQ(run({"render", "--from", song}),
                  song + (c.english ? ": invalid stage song: bpm 0 outside 50 to 210\n" : "：舞台歌曲无效：速度 0 超出 50 到 210\n"));
        EXPECT_EQ(run({"studio", "--from", song}),
                  c.english ? "Invalid stage song: bpm 0 outside 50 to 210\n" : "舞台歌曲无效：速度 0 超出 50 到 210\n");
        EXPECT_EQ(run({"studio", "--rate", "1"}),
                  c.english ? "--rate: must be 44100, 48000 or 96000\n" : "--rate：须为 44100、48000 或 96000\n");
        if (c.stored) {
            // The stored text has to come back byte for byte after three runs, so a program that
            // rewrites its settings on exit would fail here.
            EXPECT_EQ(readAll(settings.string()), c.stored) << "the setting is only read";
        }
    }
}

// A project or file that cannot be opened is refused in the session's language by every command that
// reads one, with the texts the window shows: the project checks', the JSON reader's, the MIDI and
// MusicXML readers' and the audio reader's. A text that exists in Chinese only stays Chinese.
TEST(CommandLine, ProjectAndFileRefusalsSpeakTheSessionsLanguage) {
    TempFolder home;
    const std::string h = home.path().string();
    const fs::path settings = home.path() / "config" / "Quillmar" / "defaults.json";
    // LC_ALL and LANG are removed as well, so the language of the machine running the tests cannot
    // mix with the LANGUAGE given here.
    const auto program = [&](const std::string& locale, std::vector<std::string> arguments) {
        std::vector<std::string> argv{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "LC_ALL", "-u", "LANG",
                                      "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/config",
                                      "XDG_DATA_HOME=" + h + "/data", "XDG_CACHE_HOME=" + h + "/cache",
                                      "LANGUAGE=" + locale, QUILLMAR_PROGRAM, "--cli"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runTool(argv);
    };

    // The program's own blank project, then copies of it that each fail one check.
    const std::string blank = home.file("blank");
    const ToolRun made = program("en_US", {"studio", "--from", "blank", "--only", "project", "--out", blank});
    // The edited copies below all derive from this project, so without it nothing further can be
    // tested.
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string project = blank + "/project.json";
    // The filter sets one field and jq prints the whole project with that change, so each copy
    // should fail for a single reason. Filters stand between single quotes in the shell, so they
    // may hold double quotes, as the one for the pitch does, but no single ones.
    const auto edited = [&](const std::string& name, const std::string& filter) {
        const std::string path = home.file(name);
        std::ofstream(path) << sh("jq -c '" + filter + "' '" + project + "'");
        return path;
    };
    const std::string master = edited("master.json", ".master.ceiling = 5");
    const std::string mix = edited("mix.json", ".parts[0].volume = 9");
    const std::string tempo = edited("tempo.json", ".bars[0].bpm = 999");
    const std::string version = edited("version.json", ".version = 99");
    // The note is complete apart from its pitch: 55.5 is a number but not an integer. That makes
    // it an error of the JSON reader, which names the path to the value, and not one of the
    // project checks.
    const std::string pitch = edited("pitch.json", ".parts[0].notes = [{\"id\": \"8A9598A2-3F84-48E2-9965-D45BF0E791A3\", "
                                                   "\"pitch\": 55.5, \"start\": 1, \"duration\": 0.5, \"velocity\": 72, "
                                                   "\"bend\": 0, \"lag\": 0, \"style\": \"normal\"}]");
    // Writes the bytes unchanged and returns the path. The string carries its own length, so zero
    // bytes inside it are written too.
    const auto file = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(home.file(name), std::ios::binary) << bytes;
        return home.file(name);
    };
    // The length is given because the text contains zero bytes and would otherwise end at the
    // first: 4 letters, 4 bytes of size and 6 of content make 14. The track strings below are
    // counted the same way, and an edit to one has to adjust its number.
    const std::string header("MThd\0\0\0\6\0\0\0\1\1\xe0", 14);
    // The track announces 3 bytes and has them, but they end in the middle of a note event. The
    // next file differs from it in the tag alone, MTrx for MTrk, and the one after announces 16
    // bytes while 2 follow; each leads to a different message.
    const std::string truncated = file("truncated.mid", header + std::string("MTrk\0\0\0\3\0\x90\x3c", 11));
    const std::string chunk = file("chunk.mid", header + std::string("MTrx\0\0\0\3\0\x90\x3c", 11));
    const std::string beyond = file("beyond.mid", header + std::string("MTrk\0\0\0\x10\0\x90", 10));
    const std::string entity = file("entity.musicxml", "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY a \"b\">]>\n<score-partwise/>\n");
    const std::string timewise = file("timewise.musicxml", "<?xml version=\"1.0\"?>\n<score-timewise/>\n");
    const std::string broken = file("broken.musicxml", "<?xml version=\"1.0\"?>\n<score-partwise>\n<part-list>\n");
    // The note has a pitch but no duration element. The part's name and the measure's number are
    // there because the message quotes them.
    const std::string part = "<?xml version=\"1.0\"?>\n<score-partwise><part-list><score-part id=\"P1\"><part-name>Piano</part-name>"
                             "</score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes><divisions>1"
                             "</divisions></attributes><note><pitch><step>C</step><octave>4</octave></pitch></note>"
                             "</measure></part></score-partwise>\n";
    const std::string timeless = file("timeless.musicxml", part);
    const std::string song = file("song.json", R"({"chords":["C"],"bpm":90.5})");
    const std::string noise = file("noise.wav", std::string(2000, '\x5a'));

    struct Case {
        std::vector<std::string> arguments;
        std::string en;
        std::string zh;
    };
    // Each case gives the arguments and the full message in both languages. Two of them pass an
    // output folder named never, which the last line of the test expects not to exist. The project
    // with the bad mastering value appears twice, the second time with --scope and --context, and
    // has to be refused with the same words.
    const std::vector<Case> cases{
        {{"studio", "--from", master}, "Reverb or mastering parameters are out of range.", "混响或母带参数越界"},
        {{"studio", "--from", mix, "--out", home.file("never")}, "Mix parameters out of range.", "混音参数越界"},
        {{"studio", "--from", tempo}, "Check the meter and tempo (20–320 BPM).", "请检查拍号与速度（20–320 BPM）"},
        {{"studio", "--from", version}, "Invalid project version or title.", "工程版本或曲名不正确"},
        {{"studio", "--from", master, "--scope", "0", "1", "0", "--context"},
         "Reverb or mastering parameters are out of range.", "混响或母带参数越界"},
        {{"studio", "--from", pitch}, "JSON: expected an integer, found a number at parts[0].notes[0].pitch",
         "JSON：parts[0].notes[0].pitch 处应为整数，却是数字"},
        {{"studio", "--from", truncated}, "Truncated MIDI data.", "MIDI 数据截断"},
        {{"studio", "--from", chunk, "--only", "score", "--out", home.file("never")}, "Unrecognized MIDI chunk.",
         "无法识别 MIDI 区块"},
        // The readers' general refusal has no English.
        {{"studio", "--from", beyond}, "谱面数据不完整或超出工程范围", "谱面数据不完整或超出工程范围"},
        {{"studio", "--from", entity},
         "Choose a UTF-8 MusicXML file of at most 32 MB without entity declarations.",
         "请选择 32 MB 以内、不含实体声明的 UTF-8 MusicXML"},
        {{"studio", "--from", timewise}, "Choose an uncompressed partwise MusicXML file (score-partwise).",
         "请选择未压缩的分谱式 MusicXML（score-partwise）"},
        {{"studio", "--from", broken}, "MusicXML line 4 could not be parsed.", "MusicXML 第 4 行解析失败"},
        {{"studio", "--from", timeless}, "A MusicXML note has no valid duration: part P1 (Piano), bar 1.",
         "MusicXML 缺少合法时值：声部 P1（Piano）第 1 小节"},
        {{"studio", "--from", "blank", "--irA", noise}, "--irA: Choose valid mono or stereo audio.",
         "--irA：请使用有效的单声道或立体声音频"},
        {{"render", "--from", song}, "JSON: expected an integer, found a number at bpm", "JSON：bpm 处应为整数，却是数字"},
        {{"push", song}, "JSON: expected an integer, found a number at bpm", "JSON：bpm 处应为整数，却是数字"},
    };
    struct Setting {
        const char* stored;  // the settings file's text, or none
        const char* locale;
        bool english;
    };
    // In the first two setups the stored choice and the locale disagree, so a reader that asked
    // the locale for its language would be caught.
    const Setting setups[] = {
        {R"({"english":{"bool":true}})", "zh_CN", true},
        {R"({"english":{"bool":false}})", "en_US", false},
        {nullptr, "en_US", true},
    };
    for (const Setting& setup : setups) {
        fs::remove(settings);
        if (setup.stored) {
            fs::create_directories(settings.parent_path());
            std::ofstream(settings) << setup.stored;
        }
        for (const Case& c : cases) {
            // The label holds the setup and all arguments, since many of the cases begin with the
            // same two words.
            std::string shown = std::string(setup.stored ? setup.stored : "nothing stored") + " " + setup.locale + ":";
            for (const std::string& a : c.arguments) shown += " " + a;
            SCOPED_TRACE(shown);
            const ToolRun run = program(setup.locale, c.arguments);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            // The whole of standard error is compared, so an extra line, a second message or a
            // text in the other language fails.
            EXPECT_EQ(run.err, (setup.english ? c.en : c.zh) + "\n");
        }
    }
    // Checked after all setups, so this covers the refused exports in each language: a project or
    // file that cannot be opened leaves no output folder behind.
    EXPECT_FALSE(fs::exists(home.file("never")));
}
