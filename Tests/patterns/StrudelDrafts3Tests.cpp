/*
 * Runs the draft store against temporary folders and compares what it leaves on disk, in its
 * accessors and in its error text with fixed expectations. A test builds a project, loads it into
 * a store, edits, and calls flush or lets the autosave timer run, because edits reach the disk
 * only through a save. Python and sha256sum serve as outside readers, so the index format, the
 * source hash and the Unicode rules are not checked merely against the code that produced them.
 * Replaceable file operations record the order of writes and inject failures. The interface
 * language is process-wide and decides which error strings match.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <sstream>

#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "patterns/Strudel3.h"
#include "patterns/StrudelDrafts3.h"
#include "support/Tools.h"

namespace {

using quillmar::Bytes;
using quillmar::Failure;
using quillmar::Uuid;
using quillmar::document::Opus;
using quillmar::patterns::StrudelDrafts3;
using quillmar::testing::runTool;
using quillmar::testing::TempFolder;
namespace fs = std::filesystem;

// QCoreApplication keeps a reference to argc and uses argv for as long as it exists, so all three
// are static. The instance is created on the first call and shared by the later tests of the
// process; the autosave timer needs it to run.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "patterns_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// Returns bare file names, sorted because directory iteration has no fixed order, so two listings
// can be compared with ==. A folder that does not exist yet gives an empty list instead of an
// exception.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    if (!fs::exists(folder)) return out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// With -c, Python puts the first extra argument in sys.argv[1], so the scripts count from there.
// The status check is EXPECT rather than ASSERT, since ASSERT cannot be used in a function that
// returns a value; after a failure the caller goes on with whatever was printed.
std::string python(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto run = runTool(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

}  // namespace

TEST(StrudelDrafts3, DefaultDraftSavesOnFirstChangeAndPythonReadsTheIndex) {
    app();
    quillmar::Lang::setEnglish(true);
    TempFolder root;
    // The marker line sets the cycle count to 2 and the last argument sets the start bar to 3. The
    // load below passes bar 5, yet the draft reports 3: the bar stored with the project's source
    // wins over the one handed to load.
    Opus project = quillmar::patterns::Strudel3::read(Bytes(std::string("// Quillmar cycles 2\nnote(\"c4\")")),
                                                      std::nullopt, Opus(), 3);
    StrudelDrafts3 store(root.path());
    store.load(project, 5);
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.name(), "Imported source copy");
    EXPECT_EQ(store.bar(), 3);
    EXPECT_EQ(store.cycles(), 2);
    ASSERT_TRUE(store.items()[0].origin);
    store.flush();
    EXPECT_FALSE(fs::exists(root.path() / project.id.text()));  // opening alone writes nothing

    // One added space makes the text differ from the project's source. That starts the autosave
    // timer, and flush then saves at once without waiting for it. The draft keeps its link to the
    // source it was copied from.
    store.setText(store.text() + " ");
    EXPECT_TRUE(store.autosave().isActive());
    store.flush();
    const fs::path folder = root.path() / project.id.text();
    const auto files = filesIn(folder);
    // One draft takes two files: the index and one text file named after sourceID, which is a
    // separate id from the draft's own.
    ASSERT_EQ(files.size(), 2u);
    const std::string read = python(
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "i=d['items'][0]\n"
        "print(len(d['items']), d['selected']==i['id'], i['name'], i['bar'], i['cycles'], i['sourceID'],"
        " i['origin']['sourceHash'], sorted(i['position'].items()))",
        {(folder / "index.plist").string()});
    const auto& item = store.items()[0];
    // Python prints integers and reals differently, so this also pins the stored types: location
    // and length come back as 0, scrollY as 0.0. The final newline comes from print.
    EXPECT_EQ(read, "1 True Imported source copy 3 2 " + item.sourceID->text() + " " + item.origin->sourceHash +
                        " [('length', 0), ('location', 0), ('scrollY', 0.0)]\n");
    // printf '%s' adds no newline, so exactly the source's bytes are hashed. The extra "sh" fills
    // $0 and the source arrives as $1. sha256sum prints 64 hex digits before the file name, hence
    // the substr. The expected value is the hash of the project's source, not of the edited draft.
    const auto sum = runTool({"sh", "-c", "printf '%s' \"$1\" | sha256sum", "sh", project.strudelOriginal->string()});
    EXPECT_EQ(sum.out.substr(0, 64), item.origin->sourceHash);
    EXPECT_EQ(quillmar::testing::readAll(folder / (item.sourceID->text() + ".strudel")), store.text());

    // Another store reads the same drafts back.
    StrudelDrafts3 again(root.path());
    again.load(project, 0);
    EXPECT_FALSE(again.storageBlocked());
    EXPECT_EQ(again.items(), store.items());
    EXPECT_EQ(again.text(), store.text());
    quillmar::Lang::setEnglish(false);
}

TEST(StrudelDrafts3, SavesInTheWriteOrderAndAFailedIndexKeepsTheOldPair) {
    app();
    TempFolder root;
    const Opus project;
    StrudelDrafts3 store(root.path());
    std::vector<std::string> calls;
    bool failIndex = false;
    auto real = StrudelDrafts3::FileOps::real();
    // The recording operations pass each call on to the real ones, so the order is noted while the
    // files still change. They capture by reference, which lets the test switch failIndex on and
    // off after the store has taken its copy of the callbacks.
    StrudelDrafts3::FileOps ops;
    ops.makeFolder = [&](const fs::path& p) { real.makeFolder(p); };
    ops.writeNew = [&](const fs::path& p, std::string_view d) {
        calls.push_back("new " + p.extension().string());
        real.writeNew(p, d);
    };
    ops.write = [&](const fs::path& p, std::string_view d) {
        calls.push_back("index");
        // Thrown before the real write, so the index on disk keeps its old bytes. By then the new
        // text file has already been written.
        if (failIndex) throw Failure("disk full");
        real.write(p, d);
    };
    ops.remove = [&](const fs::path& p) {
        calls.push_back("delete " + p.extension().string());
        real.remove(p);
    };
    store.setFileOps(ops);
    store.load(project, 0);
    store.setText("note(\"c4\")");
    store.flush();
    // The first save has no earlier text file to delete. The second one writes the new text under
    // a new name, then the index, then deletes the old text. With that order the index on disk
    // names an existing file at each point; deleting first would leave it pointing at nothing if
    // the index write failed.
    EXPECT_EQ(calls, (std::vector<std::string>{"new .strudel", "index"}));
    calls.clear();
    store.setText("note(\"d4\")");
    store.flush();
    EXPECT_EQ(calls, (std::vector<std::string>{"new .strudel", "index", "delete .strudel"}));

    const fs::path folder = root.path() / project.id.text();
    const auto before = filesIn(folder);
    const std::string index = quillmar::testing::readAll(folder / "index.plist");
    failIndex = true;
    store.setText("note(\"e4\")");
    store.flush();
    EXPECT_TRUE(store.needsExport());
    EXPECT_EQ(store.error(), "草稿未保存，请先导出。");
    // The same list of names as before means the text file written just ahead of the failed index
    // was taken away again, and the old text file was kept. The old index therefore still matches
    // its text.
    EXPECT_EQ(filesIn(folder), before);
    EXPECT_EQ(quillmar::testing::readAll(folder / "index.plist"), index);
    // The edit stays dirty after the failure, so a plain second flush retries it. Success then
    // clears both the export warning and the error, and two files remain.
    EXPECT_TRUE(store.dirty());
    failIndex = false;
    store.flush();
    EXPECT_FALSE(store.needsExport());
    EXPECT_EQ(store.error(), "");
    EXPECT_EQ(filesIn(folder).size(), 2u);
}

TEST(StrudelDrafts3, MalformedIndexesBlockSaving) {
    app();
    TempFolder root;
    const Opus project;
    const fs::path folder = root.path() / project.id.text();
    fs::create_directories(folder);
    const std::string a = "11111111-1111-4111-8111-111111111111", b = "22222222-2222-4222-8222-222222222222";
    quillmar::testing::writeAll(folder / (a + ".strudel"), "note(\"c4\")");
    // The byte 0xFF cannot occur in UTF-8, so this file exists but cannot be read as text. The
    // case that selects the second draft relies on it.
    quillmar::testing::writeAll(folder / (b + ".strudel"), "note(\"\xff\")");
    // Python source for a function that builds one index entry from an id, a source id and an
    // optional name. The cases start from its well-formed result and drop a key, replace a value,
    // repeat an id or pad the name.
    const std::string item = "lambda i,s,n='d': {'id':i,'name':n,'bar':0,'cycles':1,'sourceID':s,"
                             "'position':{'location':0,'length':0,'scrollY':0.0}}";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"garbage", "b'not a plist'"},
        {"xml form", "plistlib.dumps({'items':[I(A,A)],'selected':A})"},
        {"no drafts", "B({'items':[],'selected':A})"},
        {"nine drafts", "B({'items':[I(A,A)]+[I(str(uuid.uuid4()),str(uuid.uuid4())) for _ in range(8)],'selected':A})"},
        {"repeated id", "B({'items':[I(A,A),I(A,B)],'selected':A})"},
        {"repeated source", "B({'items':[I(A,A),I(B,A)],'selected':A})"},
        {"missing source", "B({'items':[{k:v for k,v in I(A,A).items() if k!='sourceID'}],'selected':A})"},
        {"source outside", "B({'items':[I(A,'../x')],'selected':A})"},
        {"wrong type", "B({'items':[dict(I(A,A),bar='0')],'selected':A})"},
        {"position lacks scrollY", "B({'items':[dict(I(A,A),position={'location':0,'length':0})],'selected':A})"},
        {"no such selected", "B({'items':[I(A,A)],'selected':B})"},
        {"selected text not UTF-8", "B({'items':[I(A,A),I(B,B)],'selected':B})"},
        {"selected text missing", "B({'items':[I(A,'33333333-3333-4333-8333-333333333333')],'selected':A})"},
        {"too large", "B({'items':[I(A,A,'x'*70000)],'selected':A})"},
    };
    for (const auto& [name, expression] : cases) {
        SCOPED_TRACE(name);
        python("import plistlib,sys,uuid\nA=sys.argv[2];B_=sys.argv[3]\nB=lambda v: plistlib.dumps(v,fmt=plistlib.FMT_BINARY)\n"
               "I=" + item + "\nglobals()['B_id']=B_\n" +
                   "open(sys.argv[1],'wb').write(" +
                   [&] {
                       std::string e = expression;
                       // B as an id inside the expressions is the second UUID.
                       std::string out;
                       // B is already the name of the plist function, so a B not followed by "("
                       // is rewritten to B_. For example, "B({'items':[I(A,A)],'selected':B})"
                       // becomes "B({'items':[I(A,A)],'selected':B_})".
                       for (std::size_t i = 0; i < e.size(); ++i) {
                           if (e[i] == 'B' && (i + 1 == e.size() || e[i + 1] != '(')) out += "B_";
                           else out += e[i];
                       }
                       return out;
                   }() + ")",
               {(folder / "index.plist").string(), a, b});
        const auto files = filesIn(folder);
        const std::string index = quillmar::testing::readAll(folder / "index.plist");
        StrudelDrafts3 store(root.path());
        store.load(project, 0);
        EXPECT_TRUE(store.storageBlocked());
        EXPECT_TRUE(store.needsExport());
        EXPECT_EQ(store.error(), "本机草稿无法读取。已暂停保存，请导出副本。");
        // A blocked store still offers one draft in memory so the user can go on typing and
        // export. The edit and flush that follow must leave both the file list and the index bytes
        // as they were, or the unreadable drafts could be lost.
        EXPECT_EQ(store.items().size(), 1u);
        store.setText("note(\"g4\")");
        store.flush();
        EXPECT_EQ(filesIn(folder), files);
        EXPECT_EQ(quillmar::testing::readAll(folder / "index.plist"), index);
    }
}

TEST(StrudelDrafts3, TypingSavesOnceAfterThePause) {
    app();
    TempFolder root;
    const Opus project;
    StrudelDrafts3 store(root.path());
    int writes = 0;
    auto real = StrudelDrafts3::FileOps::real();
    auto ops = real;
    // Counts index writes alone; text files go through writeNew. One write in total therefore
    // means one save for the five keys.
    ops.write = [&](const fs::path& p, std::string_view d) {
        ++writes;
        real.write(p, d);
    };
    store.setFileOps(ops);
    store.load(project, 0);
    QElapsedTimer clock;
    clock.start();
    qint64 lastKey = 0;  // read before the key, so a slow machine only makes the wait look longer
    // Each key changes the text and lets events run, as real typing does. If a key did not restart
    // the pause, a save could come in between and the count would pass 1.
    for (int key = 0; key < 5; ++key) {
        lastKey = clock.elapsed();
        store.setText(store.text() + "x");
        QCoreApplication::processEvents();
    }
    while (store.dirty() && clock.elapsed() < 30'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(writes, 1);
    EXPECT_GE(clock.elapsed() - lastKey, StrudelDrafts3::autosaveMilliseconds - 5);

    // One byte over the limit. The store refuses the whole text and keeps the previous one instead
    // of cutting it.
    std::string huge(quillmar::patterns::Strudel3::limit + 1, 'x');
    const std::string kept = store.text();
    store.setText(huge);
    EXPECT_EQ(store.text(), kept);
    EXPECT_EQ(store.error(), "每份草稿最多 256 KiB。已保留原稿。");
}

TEST(StrudelDrafts3, NameRulesAgreeWithPythonsUnicodeData) {
    // Which code points become spaces, and which pairs are the same text, as Python's unicodedata says.
    // Only code points Python knows are compared, since the two Unicode versions may differ.
    std::string sample;
    std::vector<char32_t> points;
    // Takes each code point below U+0300, where the control characters lie, and each seventh one
    // from there up to U+3100.
    for (char32_t cp = 1; cp < 0x3100; cp += (cp < 0x300 ? 1 : 7)) {
        if (cp >= 0xD800 && cp < 0xE000) continue;
        points.push_back(cp);
    }
    // Format characters added by hand because a stride of seven can jump over them. U+00AD was
    // already taken in the dense part; a repeat does no harm, since both sides walk the same list
    // in the same order.
    for (char32_t cp : {0x200B, 0x200D, 0x2060, 0xFEFF, 0x061C, 0x00AD}) points.push_back(cp);
    std::string listed;
    for (char32_t cp : points) listed += std::to_string(static_cast<std::uint32_t>(cp)) + " ";
    // Python answers with the number and a mark: "=" for control and format characters, which must
    // turn into a space, and "." for the others. Unassigned points and white space are left out,
    // so white space is tested by the names further down.
    const std::string expected = python(
        "import sys,unicodedata\n"
        "out=[]\n"
        "for t in sys.argv[1].split():\n"
        "  c=chr(int(t)); cat=unicodedata.category(c)\n"
        "  if cat=='Cn' or c.isspace(): continue\n"
        "  out.append(t+('=' if cat in ('Cc','Cf') else '.'))\n"
        "print(' '.join(out))",
        {listed});
    std::string got;
    std::istringstream in(expected);
    std::string token;
    while (in >> token) {
        const auto cp = static_cast<char32_t>(std::stoul(token.substr(0, token.size() - 1)));
        // The character is put between two letters so that trimming at the ends cannot hide it.
        // For 173 the name becomes "a b" and gives "173="; for 65 it stays "aAb" and gives "65.".
        std::string one = "a";
        quillmar::text::appendUtf8(cp, one);
        one += "b";
        const std::string titled = StrudelDrafts3::normalizedName(one);
        const bool spaced = titled == "a b";
        got += token.substr(0, token.size() - 1) + (spaced ? "=" : ".") + " ";
    }
    if (!got.empty()) got.pop_back();
    EXPECT_EQ(got + "\n", expected);

    const std::vector<std::pair<std::string, std::string>> names = {
        {"  Drum\tloop\n", "Drum loop"},
        {"\xe2\x80\x8b\xe3\x80\x80名字\xe2\x80\xa8", "名字"},
        {std::string(60, 'x'), std::string(48, 'x')},
        {"", ""},
    };
    for (const auto& [raw, want] : names) EXPECT_EQ(StrudelDrafts3::normalizedName(raw), want) << raw;
    // 48 clusters of 11 bytes each (a letter and five combining marks) are over 512 bytes.
    std::string heavy;
    for (int i = 0; i < 48; ++i) heavy += "e\xcc\x81\xcc\x82\xcc\x83\xcc\x84\xcc\x85";
    // 48 clusters pass the cluster limit, but 48 × 11 = 528 bytes exceed 512, and the result is an
    // empty name rather than a shorter one. 46 clusters make 506 bytes and come back unchanged.
    EXPECT_EQ(StrudelDrafts3::normalizedName(heavy), "");
    EXPECT_EQ(StrudelDrafts3::normalizedName(heavy.substr(0, 11 * 46)), heavy.substr(0, 11 * 46));
    // A joiner is a format character: it becomes a space like any other.
    EXPECT_EQ(StrudelDrafts3::normalizedName("a\xe2\x80\x8d" "b"), "a b");
    std::string decomposed;
    // Fifty clusters of two code points each. The cut leaves 48 clusters, so the limit counts what
    // a reader sees as characters, not code points or bytes.
    for (int i = 0; i < 50; ++i) decomposed += "e\xcc\x81";
    EXPECT_EQ(quillmar::text::graphemeCount(StrudelDrafts3::normalizedName(decomposed)), 48u);

    const std::string nfc = python("import unicodedata;print(unicodedata.normalize('NFC','Cafe\\u0301'))", {});
    EXPECT_EQ(nfc, "Caf\xc3\xa9\n");
    EXPECT_TRUE(quillmar::text::sameText("Cafe\xcc\x81", "Caf\xc3\xa9"));
    EXPECT_FALSE(quillmar::text::sameText("cafe", "Cafe"));
    // The composed and decomposed spellings count as the same name, so the new one gets a number.
    // Numbers are tried upwards from 2: with "Beat" and "Beat 2" taken the result is "Beat 3".
    EXPECT_EQ(StrudelDrafts3::uniqueName("Caf\xc3\xa9", {"Cafe\xcc\x81"}), "Caf\xc3\xa9 2");
    EXPECT_EQ(StrudelDrafts3::uniqueName("Beat", {"Beat", "Beat 2"}), "Beat 3");
    // A full-length base is cut to 45 characters before " 2" is added, so the result has 47
    // characters and not 48.
    EXPECT_EQ(StrudelDrafts3::uniqueName(std::string(48, 'n'), {std::string(48, 'n')}), std::string(45, 'n') + " 2");
    EXPECT_EQ(StrudelDrafts3::uniqueName("Free", {"Beat"}), "Free");
}
// Choosing another draft while the current one still waits to be saved saves it first and then opens
// the chosen one, with its own text and place.
TEST(StrudelDrafts3, ChoosingADraftWhileTheCurrentOneWaitsToBeSaved) {
    app();
    TempFolder root;
    StrudelDrafts3 drafts(root.path());
    drafts.load(Opus().checked(), 0);
    drafts.setText("abc\n");
    drafts.setPosition({2, 0, 0});
    const Uuid first = drafts.selected();
    // insert selects the new draft while the first one still has unsaved text and an unsaved
    // position, so both have to be kept before the switch.
    drafts.insert("s(\"bd\")\n", "Short");
    drafts.setPosition({1, 0, 0});  // unsaved when the first is chosen again
    const Uuid second = drafts.selected();
    ASSERT_NE(first, second);
    drafts.select(first);
    EXPECT_EQ(drafts.selected(), first);
    EXPECT_EQ(drafts.text(), "abc\n");
    EXPECT_EQ(drafts.position(), (quillmar::patterns::StrudelPosition3{2, 0, 0}));
    // Coming back shows that the second draft's position, which was not saved when the first was
    // chosen, was stored by that choice and not dropped.
    drafts.select(second);
    EXPECT_EQ(drafts.selected(), second);
    EXPECT_EQ(drafts.position(), (quillmar::patterns::StrudelPosition3{1, 0, 0}));
}
