#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>

#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Lang.h"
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

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "patterns_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    if (!fs::exists(folder)) return out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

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

    store.setText(store.text() + " ");
    EXPECT_TRUE(store.autosave().isActive());
    store.flush();
    const fs::path folder = root.path() / project.id.text();
    const auto files = filesIn(folder);
    ASSERT_EQ(files.size(), 2u);
    const std::string read = python(
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "i=d['items'][0]\n"
        "print(len(d['items']), d['selected']==i['id'], i['name'], i['bar'], i['cycles'], i['sourceID'],"
        " i['origin']['sourceHash'], sorted(i['position'].items()))",
        {(folder / "index.plist").string()});
    const auto& item = store.items()[0];
    EXPECT_EQ(read, "1 True Imported source copy 3 2 " + item.sourceID->text() + " " + item.origin->sourceHash +
                        " [('length', 0), ('location', 0), ('scrollY', 0.0)]\n");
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
    StrudelDrafts3::FileOps ops;
    ops.makeFolder = [&](const fs::path& p) { real.makeFolder(p); };
    ops.writeNew = [&](const fs::path& p, std::string_view d) {
        calls.push_back("new " + p.extension().string());
        real.writeNew(p, d);
    };
    ops.write = [&](const fs::path& p, std::string_view d) {
        calls.push_back("index");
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
    EXPECT_EQ(filesIn(folder), before);
    EXPECT_EQ(quillmar::testing::readAll(folder / "index.plist"), index);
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
    quillmar::testing::writeAll(folder / (b + ".strudel"), "note(\"\xff\")");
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
    ops.write = [&](const fs::path& p, std::string_view d) {
        ++writes;
        real.write(p, d);
    };
    store.setFileOps(ops);
    store.load(project, 0);
    QElapsedTimer clock;
    clock.start();
    for (int key = 0; key < 5; ++key) {
        store.setText(store.text() + "x");
        QCoreApplication::processEvents();
    }
    const qint64 lastKey = clock.elapsed();
    while (store.dirty() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(writes, 1);
    EXPECT_GE(clock.elapsed() - lastKey, StrudelDrafts3::autosaveMilliseconds - 5);

    std::string huge(quillmar::patterns::Strudel3::limit + 1, 'x');
    const std::string kept = store.text();
    store.setText(huge);
    EXPECT_EQ(store.text(), kept);
    EXPECT_EQ(store.error(), "每份草稿最多 256 KiB。已保留原稿。");
}
