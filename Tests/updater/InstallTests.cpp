/*
 * Drives the install step that runs at program start, plus the unpacker beneath it, against real
 * folders, archives and child processes. Most tests build a zip holding a small marker program,
 * sign it and put it in the download cache, then store the encoded release in an in-memory
 * settings store and call `installOnLaunch`. They then judge the result by the folder listing, the
 * failure keys, the leftover work folders and the marker file that the started build writes. The
 * launched build learns how to behave from environment variables, so these have to be set before
 * the call that starts it.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <thread>

#include "UpdaterEnv.h"
#include "core/Uuid.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "updater/MacInstall3.h"

using namespace quillmar;
using namespace quillmar::updater;
using namespace quillmar::updater::test;
using quillmar::testing::readAll;
using quillmar::testing::ToolRun;
using quillmar::testing::writeAll;

namespace {

// Builds the small JSON text that stands as a build's bundle file. Without a stamp both version
// keys are left out, which makes an unstamped build. The values go in unescaped, so they must hold
// no quotes or backslashes.
std::string bundleJson(const std::string& id, const std::optional<std::string>& stamp, bool audioOnly = false,
                       const std::string& executable = "quillmar") {
    std::string s = R"({"CFBundleExecutable":")" + executable + R"(","CFBundleIdentifier":")" + id + "\"";
    if (stamp) {
        // The short version is the stamp up to its first dash: "9.9.9-beta" gives "9.9.9". With no
        // dash, `find` returns `npos` and `substr` takes the whole stamp.
        s += R"(,"CFBundleShortVersionString":")" + stamp->substr(0, stamp->find('-')) + "\"";
        s += R"(,"VelunReleaseVersion":")" + *stamp + "\"";
    }
    if (audioOnly) s += R"(,"VelunAudioOnly":true)";
    return s + "}";
}

// An unpacked size no test archive comes near unless it means to.
constexpr std::uint64_t roomy = 1ull << 30;

// Waits for the marker to say `text`, with no bound: the test's own time limit ends a run that hangs.
void waitFor(const fs::path& file, const std::string& text) {
    while (!fs::exists(file) || readAll(file) != text) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Gives every test a fresh install folder, a marker path and an empty settings store. The members
// are public because the table rows below are plain lambdas that receive the fixture by reference.
class Installs : public UpdaterEnv {
public:
    void SetUp() override {
        // The base set-up comes first because `root` is used right after it for the marker path.
        UpdaterEnv::SetUp();
        folder = makeInstallFolder();
        marker = root.path() / "marker";
        // Child processes inherit this variable, which is how a build started from the install
        // folder knows where to write its mark.
        setenv("QUILLMAR_TEST_MARKER", marker.c_str(), 1);
        // A start mode left in the environment would make the new build hang or exit in a test
        // that expects it to confirm.
        unsetenv("QUILLMAR_TEST_START");
    }
    void TearDown() override {
        unsetenv("QUILLMAR_TEST_START");
        UpdaterEnv::TearDown();
    }

    // What a test may vary in the archive. The defaults describe a build that installs, so each
    // test changes just the part it is about.
    struct Build {
        std::string version = "9.9.9";
        std::string bundle;
        fs::path executable = QUILLMAR_MARKER_HELPER;
        // A file of this many zero bytes besides (it packs small and unpacks large).
        std::size_t large = 0;
        // More entries under Velun/, as "path": "type".
        std::vector<std::pair<std::string, std::string>> extra;
    };
    // The archive of a new build, stored in the cache as a download would, and its release.
    MacRelease3 cached(Build build, const KeyPair* signer = nullptr) {
        // By default the bundle carries the same version as the release. A test that wants the two
        // to disagree passes its own bundle text.
        if (build.bundle.empty()) build.bundle = bundleJson("studio.quillmar.Test", build.version);
        const std::string name = "Velun-Studio-" + build.version + "-linux-x86_64-signed";
        const fs::path zip = root.path() / (name + ".zip");
        // Tests that loop over a table call this again with the same version, and so the same
        // path; each call starts without the earlier archive.
        fs::remove(zip);
        // Lays out one top folder named after the archive, with Velun/ inside it. Mode 493 is
        // octal 0755, so the program comes out executable. The bundle text is itself JSON inside a
        // JSON string and therefore goes through `quoted`.
        makeZip(zip, R"([{"name":")" + name + R"(/","type":"dir"},{"name":")" + name + R"(/Velun/","type":"dir"},)" +
                         R"({"name":")" + name + R"(/Velun/bin/","type":"dir"},)" + R"({"name":")" + name +
                         R"(/Velun/bin/quillmar","from":")" + build.executable.string() + R"(","mode":493},)" +
                         R"({"name":")" + name + R"(/Velun/bundle.json","data":)" + quoted(build.bundle) + "}," +
                         R"({"name":")" + name + R"(/Velun/share/quillmar/new.txt","data":"new build"})" +
                         (build.large ? R"(,{"name":")" + name + R"(/Velun/share/quillmar/large.dat","zeros":)" +
                                            std::to_string(build.large) + "}"
                                      : std::string()) +
                         extraEntries(name, build.extra) + "]");
        MacRelease3 release = releaseOf(build.version, zip);
        // Only the signature is replaced, and it covers the same statement, so the release differs
        // from a good one in nothing but the key that signed it.
        if (signer) release.downloads[0].signature = signer->sign(release.downloads[0].statement());
        // The cache is given a copy, so the archive under its own name stays in place whatever
        // `store` does with the file it gets.
        const fs::path copy = root.path() / "download.zip";
        fs::copy_file(zip, copy, fs::copy_options::overwrite_existing);
        release.downloads[0].store(copy);
        return release;
    }
    // Each piece starts with a comma, so the result can follow the last fixed entry, and an empty
    // list adds nothing to the JSON.
    static std::string extraEntries(const std::string& name,
                                    const std::vector<std::pair<std::string, std::string>>& extra) {
        std::string out;
        for (const auto& [path, type] : extra)
            out += R"(,{"name":")" + name + "/Velun/" + path + R"(","type":")" + type + R"("})";
        return out;
    }
    // Escapes quotes and backslashes only: {"a":1} becomes "{\"a\":1}". Control characters such as
    // a line break would pass through and spoil the JSON.
    static std::string quoted(const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    // Puts the release where `installOnLaunch` looks for it, in the same encoded form that it
    // reads back.
    void schedule(const MacRelease3& release) { defaults.set(MacInstall3::nextLaunchKey, Bytes(release.encode())); }
    // A launcher of its own installs `release` over a new build that never confirms, and is killed while it
    // waits.
    void killLauncherWhileItWaits(const MacRelease3& release) {
        // Set before the fork so that the launcher, and the build it starts, both inherit it.
        setenv("QUILLMAR_TEST_START", "hang", 1);
        // This fills the store of the test process. The forked launcher uses up only its own
        // entry, so the one here stays until the caller removes it.
        schedule(release);
        const pid_t launcher = fork();
        // A failed assertion returns from this helper only, not from the test. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_GE(launcher, 0);
        if (launcher == 0) {
            platform::MemoryDefaults own;
            own.set(MacInstall3::nextLaunchKey, Bytes(release.encode()));
            MacInstall3::installOnLaunch(own);
            // Leaves without running the exit handlers or flushing the buffers copied from the
            // test process, which would otherwise act a second time.
            _exit(0);
        }
        // The new build writes this text once it runs, so the kill lands after the swap and before
        // any confirmation.
        waitFor(marker, "waiting");
        ASSERT_EQ(kill(launcher, SIGKILL), 0);
        int status = 0;
        // Killing a process that has ended but was not yet reaped also succeeds, so the result of
        // `kill` proves little. The wait status tells death by signal from a normal exit.
        waitpid(launcher, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the launcher ended before it was killed";
    }
    // Lists entries beside the install folder by name prefix alone. Plain files and folders that
    // merely share the prefix are counted too.
    std::vector<std::string> workFolders() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder.parent_path()))
            if (e.path().filename().string().rfind(".Velun-Update-", 0) == 0) names.push_back(e.path().string());
        return names;
    }

    fs::path folder;
    fs::path marker;
    platform::MemoryDefaults defaults;
};

}  // namespace

TEST_F(Installs, NothingScheduledChangesNothing) {
    EXPECT_FALSE(MacInstall3::installOnLaunch(defaults));
    EXPECT_TRUE(defaults.stored().empty());
}

// Covers bytes that are not JSON and a value of the wrong type. Either way the entry must be gone
// afterwards, or the same bad value would come up again at each start.
TEST_F(Installs, GarbageScheduledIsConsumedAndRecorded) {
    for (platform::DefaultsValue garbage : {platform::DefaultsValue(Bytes(std::string("{not json"))),
                                            platform::DefaultsValue(std::string("text"))}) {
        defaults.set(MacInstall3::nextLaunchKey, garbage);
        EXPECT_FALSE(MacInstall3::installOnLaunch(defaults));
        EXPECT_FALSE(defaults.object(MacInstall3::nextLaunchKey));
        EXPECT_TRUE(defaults.boolean(MacInstall3::lastFailureKey));
    }
}

TEST_F(Installs, ASignedNewerBuildReplacesTheFolderAndStarts) {
    const MacRelease3 release = cached({});
    schedule(release);
    // A failure noted by an earlier attempt, set here to show that a successful install clears it.
    defaults.set(MacInstall3::lastFailureKey, true);
    ASSERT_TRUE(MacInstall3::installOnLaunch(defaults));
    // The new build confirmed its start while the old one was still there to come back.
    EXPECT_EQ(readAll(marker), "started");
    // `is_empty` throws for a path that does not exist, so this also shows that the lock file
    // stays behind, with no content.
    EXPECT_TRUE(fs::is_empty(MacInstall3::stateFolder() / "install.lock"));
    EXPECT_FALSE(fs::exists(MacInstall3::stateFolder() / "install.json"));
    EXPECT_FALSE(fs::exists(MacInstall3::stateFolder() / "started"));
    EXPECT_EQ(readAll(folder / "share" / "quillmar" / "new.txt"), "new build");
    // The folder is replaced as a whole and not merged: a file that only the old build had must
    // not survive.
    EXPECT_FALSE(fs::exists(folder / "share" / "quillmar" / "old.txt"));
    EXPECT_NE(readAll(folder / "bundle.json").find("9.9.9"), std::string::npos);
    EXPECT_TRUE(workFolders().empty());
    EXPECT_FALSE(defaults.object(MacInstall3::lastFailureKey));
    EXPECT_FALSE(defaults.object(MacInstall3::nextLaunchKey));
}

// Each row spoils one condition of an install that would otherwise succeed, and the loop below
// checks the same outcome for all of them: folder untouched, failure noted, entry used up, no work
// folder, nothing started.
TEST_F(Installs, RefusalsLeaveTheFolderAsItWas) {
    struct Row {
        const char* name;
        std::function<MacRelease3(Installs&)> prepare;
    };
    const std::vector<Row> rows{
        {"unstamped build",
         [](Installs& t) {
             UpdaterSettings3 s = t.settings;
             // The running build has a short version but no release stamp.
             s.bundle = std::make_shared<FixedBundle3>(FixedBundle3::Keys{{"CFBundleShortVersionString", "1.0.0"}});
             t.install(s);
             return t.cached({});
         }},
        {"not notarized",
         [](Installs& t) {
             MacRelease3 r = t.cached({});
             r.notarized = false;
             return r;
         }},
        {"not newer",
         [](Installs& t) {
             UpdaterSettings3 s = t.settings;
             // The running build already has the version on offer. An equal version does not count
             // as newer.
             s.bundle = stampedBundle("9.9.9");
             t.install(s);
             return t.cached({});
         }},
        {"cached archive changed",
         [](Installs& t) {
             MacRelease3 r = t.cached({});
             const fs::path cache = r.downloads[0].cache();
             std::string bytes = readAll(cache);
             // Flipping one bit keeps the size the same, so a check of the length alone would not
             // notice the change.
             bytes[bytes.size() / 2] ^= 1;
             fs::remove(cache);
             writeAll(cache, bytes);
             return r;
         }},
        {"foreign key",
         [](Installs& t) {
             KeyPair other;
             return t.cached({}, &other);
         }},
        {"empty key",
         [](Installs& t) {
             MacRelease3 r = t.cached({});
             UpdaterSettings3 s = t.settings;
             s.releaseKey = "";
             t.install(s);
             return r;
         }},
        {"another machine",
         [](Installs& t) {
             std::string elf = readAll(QUILLMAR_MARKER_HELPER);
             elf[18] = static_cast<char>(183);  // EM_AARCH64 (or, on Arm, anything else)
             elf[19] = 0;
             if (std::string(QUILLMAR_MARKER_HELPER).empty()) return t.cached({});
             const fs::path other = t.root.path() / "other-machine";
             writeAll(other, elf);
             fs::permissions(other, fs::perms::owner_all);
             Build b;
             b.executable = other;
             return t.cached(b);
         }},
        {"companion-only build",
         [](Installs& t) {
             Build b;
             // The id and the stamp both match here; the audio-only flag is the only thing to
             // refuse.
             b.bundle = bundleJson("studio.quillmar.Test", "9.9.9", true);
             return t.cached(b);
         }},
        {"another stamp",
         [](Installs& t) {
             Build b;
             // The release and the archive name say 9.9.9 while the bundle inside says 9.9.8.
             b.bundle = bundleJson("studio.quillmar.Test", "9.9.8");
             return t.cached(b);
         }},
        {"another id",
         [](Installs& t) {
             Build b;
             b.bundle = bundleJson("org.example.Other", "9.9.9");
             return t.cached(b);
         }},
        {"a FIFO in the build",
         [](Installs& t) {
             Build b;
             b.extra = {{"share/quillmar/pipe", "fifo"}};
             return t.cached(b);
         }},
        {"a device in the build",
         [](Installs& t) {
             Build b;
             b.extra = {{"share/quillmar/tty", "chr"}};
             return t.cached(b);
         }},
        {"foreign file in the folder",
         [](Installs& t) {
             // This file belongs to no build. Replacing the whole folder would lose it, so the
             // install has to refuse.
             writeAll(t.folder / "notes.txt", "mine");
             return t.cached({});
         }},
        {"failing start",
         [](Installs& t) {
             UpdaterSettings3 s = t.settings;
             // Stands in for starting a process: it returns an error number as a failed start
             // would, and leaves the process id unset.
             s.spawn = [](const fs::path&, pid_t&) { return ENOEXEC; };
             t.install(s);
             return t.cached({});
         }},
    };
    for (const Row& row : rows) {
        // Rows install settings of their own, so each pass begins by putting the standard ones
        // back and clearing the files an earlier row may have left.
        install(base("http://127.0.0.1:9/"));
        fs::remove(folder / "notes.txt");
        fs::remove(marker);
        const MacRelease3 release = row.prepare(*this);
        // Taken after `prepare`, because a row may add to the folder itself; notes.txt is then
        // part of what must stay.
        const std::string before = listingOf(folder);
        schedule(release);
        // Cleared on each pass so that the check below sees this row's failure and not the one
        // before it.
        defaults.remove(MacInstall3::lastFailureKey);
        EXPECT_FALSE(MacInstall3::installOnLaunch(defaults)) << row.name;
        EXPECT_EQ(listingOf(folder), before) << row.name;
        EXPECT_TRUE(defaults.boolean(MacInstall3::lastFailureKey)) << row.name;
        EXPECT_FALSE(defaults.object(MacInstall3::nextLaunchKey)) << row.name;
        EXPECT_TRUE(workFolders().empty()) << row.name;
        // No marker means that no new build got as far as running.
        EXPECT_FALSE(fs::exists(marker)) << row.name;
        // An archive changed or signed by another key since it was checked is not kept for another try.
        const bool tampered = std::string(row.name) == "cached archive changed" || std::string(row.name) == "foreign key";
        // The other refusals keep the download: a release that is not notarized, for one, still
        // has its archive in the cache afterwards.
        EXPECT_EQ(fs::exists(release.downloads[0].cache()), !tampered) << row.name;
    }
}

// A disk that fills up while the build is unpacked: the file-size limit makes writes past 1 MiB fail as a
// full disk would.
TEST_F(Installs, AFullDiskMidUnpackChangesNothing) {
    Build b;
    // 4 MiB of zeros packs far below the 1 MiB limit, so copying the archive still works and the
    // limit is reached only when the large file is written out.
    b.large = 4 << 20;
    const MacRelease3 release = cached(b);
    const std::string before = listingOf(folder);
    schedule(release);
    struct sigaction ignore {}, was {};
    // Going past the file-size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write fails with an error that the installer can handle.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &was);
    rlimit limit{}, saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    // Only the soft limit goes down. The hard limit stays, because a process without privileges
    // could not raise it again afterwards.
    limit.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is kept and checked later, so that the limit and the signal handler are restored
    // before any assertion runs or writes output.
    const bool installed = MacInstall3::installOnLaunch(defaults);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &was, nullptr);
    EXPECT_FALSE(installed);
    EXPECT_EQ(listingOf(folder), before);
    EXPECT_TRUE(defaults.boolean(MacInstall3::lastFailureKey));
    EXPECT_TRUE(workFolders().empty());
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(Installs, AnotherProcessFromTheFolderBlocks) {
    // `copy_file` without options fails when the target exists, so the old program has to go
    // first.
    fs::remove(folder / "bin" / "quillmar");
    fs::copy_file("/bin/sleep", folder / "bin" / "quillmar");
    // The copied program sleeps for 30 seconds, well past the install attempt, and is ended at the
    // bottom of the test.
    const pid_t running = quillmar::testing::startTool({(folder / "bin" / "quillmar").string(), "30"});
    // Until the child runs the copy (its exec done), however long a busy machine takes to get there.
    for (const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < limit;) {
        char target[4096] = {};
        const std::string exe = "/proc/" + std::to_string(running) + "/exe";
        // `readlink` adds no terminating zero and returns -1 on failure, so the string is built
        // from the returned length, and only when that is positive.
        const ssize_t n = readlink(exe.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, n).find("/opt/quillmar/") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const MacRelease3 release = cached({});
    const std::string before = listingOf(folder);
    schedule(release);
    EXPECT_FALSE(MacInstall3::installOnLaunch(defaults));
    EXPECT_EQ(listingOf(folder), before);
    EXPECT_TRUE(defaults.boolean(MacInstall3::lastFailureKey));
    // Ended only after the checks, since it has to be running during the install attempt; the wait
    // then reaps it.
    kill(running, SIGTERM);
    int status = 0;
    waitpid(running, &status, 0);
}

TEST_F(Installs, HostileArchivesAreRefusedBeforeAnythingLands) {
    const std::string base = "Velun-Studio-9.9.9-linux-x86_64-signed";
    // The two folder entries with a trailing comma and no opening bracket. A row adds the bracket
    // and one bad entry.
    const std::string top = R"({"name":")" + base + R"(/","type":"dir"},{"name":")" + base + R"(/Velun/","type":"dir"},)";
    struct Row {
        const char* name;
        std::string entries;
        // Bad entries are reported as `install`. An archive with no real Velun folder, because it
        // is absent or is a link, is reported as `signature`.
        UpdateIssue3 issue;
    };
    const std::vector<Row> rows{
        {"dot-dot", "[" + top + R"({"name":"../x","data":"x"}])", UpdateIssue3::install},
        {"dot-dot inside", "[" + top + R"({"name":")" + base + R"(/Velun/../../x","data":"x"}])", UpdateIssue3::install},
        {"absolute", "[" + top + R"({"name":"/abs","data":"x"}])", UpdateIssue3::install},
        {"Velun as a link", R"([{"name":")" + base + R"(/","type":"dir"},{"name":")" + base +
                                R"(/Velun","type":"link","data":"/tmp"}])",
         UpdateIssue3::signature},
        {"link out", "[" + top + R"({"name":")" + base + R"(/Velun/lib","type":"link","data":"../../outside"}])",
         UpdateIssue3::install},
        {"absolute link", "[" + top + R"({"name":")" + base + R"(/Velun/lib","type":"link","data":"/etc"}])",
         UpdateIssue3::install},
        {"character device", "[" + top + R"({"name":")" + base + R"(/Velun/dev","type":"chr"}])", UpdateIssue3::install},
        {"block device", "[" + top + R"({"name":")" + base + R"(/Velun/disk","type":"blk"}])", UpdateIssue3::install},
        {"fifo", "[" + top + R"({"name":")" + base + R"(/Velun/pipe","type":"fifo"}])", UpdateIssue3::install},
        {"socket", "[" + top + R"({"name":")" + base + R"(/Velun/sock","type":"sock"}])", UpdateIssue3::install},
        {"fifo in a folder", "[" + top + R"({"name":")" + base + R"(/Velun/share/","type":"dir"},{"name":")" + base +
                                 R"(/Velun/share/pipe","type":"fifo"}])",
         UpdateIssue3::install},
        {"outside the top folder", "[" + top + R"({"name":"Other/x","data":"x"}])", UpdateIssue3::install},
        {"beside Velun", "[" + top + R"({"name":")" + base + R"(/readme","data":"x"}])", UpdateIssue3::install},
        {"no Velun", R"([{"name":")" + base + R"(/","type":"dir"}])", UpdateIssue3::signature},
    };
    const fs::path parent = root.path() / "unpack";
    for (const Row& row : rows) {
        fs::remove_all(parent);
        fs::create_directories(parent / "work");
        // Sits beside the work folder, so the listing shows whether unpacking changed or added
        // anything outside the place it was given. An entry "../x" would land right here.
        writeAll(parent / "keep.txt", "keep");
        const fs::path zip = root.path() / "hostile.zip";
        fs::remove(zip);
        makeZip(zip, row.entries);
        const std::string before = listingOf(parent);
        try {
            MacInstall3::unpack(zip, parent / "work", base, roomy);
            ADD_FAILURE() << row.name << " was unpacked";
        } catch (const UpdateFailure3& f) {
            EXPECT_EQ(f.issue(), row.issue) << row.name;
        }
        // Unpacking may leave pieces inside its own work folder. That folder is emptied again so
        // that the comparison covers only what lies around it.
        fs::remove_all(parent / "work");
        fs::create_directories(parent / "work");
        EXPECT_EQ(listingOf(parent), before) << row.name;
        EXPECT_FALSE(fs::exists(root.path() / "x")) << row.name;
        EXPECT_FALSE(fs::exists("/abs")) << row.name;
    }
}

// Past 65,535 entries the central directory is found through the ZIP64 records: its entries are checked
// there too, and a plain archive of that size still unpacks.
TEST_F(Installs, AZip64ArchiveIsCheckedEntryByEntry) {
    const std::string base = "Velun-Studio-9.9.9-linux-x86_64-signed";
    // 65,536 files and two folders make 65,538 entries, more than the 16-bit count in a plain ZIP
    // end record can hold.
    const std::string many = R"([{"name":")" + base + R"(/","type":"dir"},{"name":")" + base +
                             R"(/Velun/","type":"dir"},{"name":")" + base + R"(/Velun/f","data":"x","count":65536})";
    fs::create_directories(root.path() / "work");
    const fs::path plain = root.path() / "plain.zip";
    makeZip(plain, many + "]");
    const fs::path velun = MacInstall3::unpack(plain, root.path() / "work", base, roomy);
    // The files are numbered from 0, so f65535 is the last one; reading it shows that the unpacker
    // did not stop at the 16-bit limit.
    EXPECT_EQ(readAll(velun / "f65535"), "x");

    const fs::path pipe = root.path() / "pipe.zip";
    // The FIFO is the last entry, after all the ordinary ones, so a check that covered only the
    // first 65,535 would pass over it.
    makeZip(pipe, many + R"(,{"name":")" + base + R"(/Velun/pipe","type":"fifo"}])");
    fs::remove_all(root.path() / "work");
    fs::create_directories(root.path() / "work");
    try {
        MacInstall3::unpack(pipe, root.path() / "work", base, roomy);
        ADD_FAILURE() << "a FIFO in a ZIP64 archive was unpacked";
    } catch (const UpdateFailure3& f) {
        EXPECT_EQ(f.issue(), UpdateIssue3::install);
    }
    // Nothing may be written before the last entry has been checked, although more than 65,000
    // good ones come before it.
    EXPECT_TRUE(fs::is_empty(root.path() / "work"));
}

TEST_F(Installs, InsideLinksAndExecutableBitsSurvive) {
    const std::string base = "Velun-Studio-9.9.9-linux-x86_64-signed";
    const fs::path zip = root.path() / "good.zip";
    // Names no entries for lib/ or bin/, only for files inside them. Mode 3565 is octal 06755:
    // set-user-id and set-group-id on top of 0755.
    makeZip(zip, R"([{"name":")" + base + R"(/","type":"dir"},{"name":")" + base + R"(/Velun/","type":"dir"},)" +
                     R"({"name":")" + base + R"(/Velun/lib/libx.so.1","data":"lib"},)" + R"({"name":")" + base +
                     R"(/Velun/lib/libx.so","type":"link","data":"libx.so.1"},)" + R"({"name":")" + base +
                     R"(/Velun/bin/tool","data":"#!","mode":3565}])");
    fs::create_directories(root.path() / "work");
    const fs::path velun = MacInstall3::unpack(zip, root.path() / "work", base, roomy);
    EXPECT_EQ(velun, root.path() / "work" / base / "Velun");
    // The link has to stay a link with its relative target. A copy of the library would pass the
    // next check but fail this one.
    EXPECT_EQ(fs::read_symlink(velun / "lib" / "libx.so"), "libx.so.1");
    EXPECT_EQ(readAll(velun / "lib" / "libx.so"), "lib");
    struct stat info {};
    ASSERT_EQ(stat((velun / "bin" / "tool").c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    EXPECT_FALSE(info.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) << "no set-id bits";
}

// Starts from a release that may be scheduled and then breaks one condition at a time, going back
// to the good values in between.
TEST_F(Installs, CanScheduleNeedsEverything) {
    const MacRelease3 release = cached({});
    EXPECT_TRUE(MacInstall3::canSchedule(release, release.downloads[0]));
    MacRelease3 unsignedRelease = release;
    unsignedRelease.isSigned = false;
    EXPECT_FALSE(MacInstall3::canSchedule(unsignedRelease, release.downloads[0]));
    MacRelease3::Asset foreign = release.downloads[0];
    KeyPair other;
    // The signature fits the statement but comes from another key, so it must be checked against
    // the configured key.
    foreign.signature = other.sign(foreign.statement());
    EXPECT_FALSE(MacInstall3::canSchedule(release, foreign));
    UpdaterSettings3 s = settings;
    s.releaseKey = "";
    install(s);
    EXPECT_FALSE(MacInstall3::canSchedule(release, release.downloads[0]));
    EXPECT_THROW(MacInstall3::host(), UpdateFailure3);
    s.releaseKey = std::string(64, '0');
    install(s);
    EXPECT_THROW(MacInstall3::host(), UpdateFailure3) << "not a valid point";
    s = settings;
    // The program now appears to run from a folder that is not an installed one, which alone rules
    // out scheduling.
    s.executable = root.path() / "build" / "quillmar";
    install(s);
    EXPECT_FALSE(MacInstall3::canSchedule(release, release.downloads[0])) << "a development build's folder";
}

// A new build that does not really start leaves the old one in place, byte for byte, and says why.
TEST_F(Installs, ANewBuildThatDoesNotStartIsUndone) {
    struct Row {
        const char* start;
        std::chrono::milliseconds wait;
        const char* reason;
    };
    const std::vector<Row> rows{
        {"exit", std::chrono::minutes(10), "The new build exited with status 1 before it had started."},
        {"hang", std::chrono::milliseconds(0), "The new build did not confirm its start in time."},
    };
    for (const Row& row : rows) {
        UpdaterSettings3 s = base("http://127.0.0.1:9/");
        s.startWait = row.wait;
        install(s);
        fs::remove(marker);
        // Has to be in the environment before the install, since the new build reads it after it
        // is started from there.
        setenv("QUILLMAR_TEST_START", row.start, 1);
        const MacRelease3 release = cached({});
        const std::string before = listingOf(folder);
        schedule(release);
        EXPECT_FALSE(MacInstall3::installOnLaunch(defaults)) << row.start;
        EXPECT_EQ(listingOf(folder), before) << row.start;
        EXPECT_TRUE(defaults.boolean(MacInstall3::lastFailureKey)) << row.start;
        EXPECT_EQ(defaults.string(MacInstall3::lastFailureReasonKey), row.reason);
        EXPECT_TRUE(workFolders().empty()) << row.start;
        EXPECT_FALSE(fs::exists(MacInstall3::stateFolder() / "install.json")) << row.start;
        // The old build starts as usual: nothing is left for the next start to do.
        defaults.remove(MacInstall3::lastFailureKey);
        // The scheduled entry was used up by the first call, so a failure noted here could only
        // come from something the undo had left behind.
        EXPECT_FALSE(MacInstall3::installOnLaunch(defaults));
        EXPECT_FALSE(defaults.object(MacInstall3::lastFailureKey)) << row.start;
    }
}

// The launcher is killed while it waits for a new build that never confirms: the next start puts the
// old build back before anything else and ends the silent one.
TEST_F(Installs, AKilledLauncherIsUndoneAtTheNextStart) {
    const MacRelease3 release = cached({});
    const std::string before = listingOf(folder);
    ASSERT_NO_FATAL_FAILURE(killLauncherWhileItWaits(release));
    // Without this check the test could pass with no swap made, and so with nothing to undo.
    EXPECT_NE(listingOf(folder), before) << "the new build was in place when the launcher died";

    unsetenv("QUILLMAR_TEST_START");
    // The killed launcher used up the entry in its own store only. Left here, it would make the
    // next call install the release again after putting the old build back.
    defaults.remove(MacInstall3::nextLaunchKey);
    EXPECT_FALSE(MacInstall3::installOnLaunch(defaults));
    EXPECT_EQ(listingOf(folder), before);
    EXPECT_TRUE(defaults.boolean(MacInstall3::lastFailureKey));
    EXPECT_EQ(defaults.string(MacInstall3::lastFailureReasonKey),
              "The installer ended before the new build confirmed its start.");
    EXPECT_TRUE(workFolders().empty());
    EXPECT_FALSE(fs::exists(MacInstall3::stateFolder() / "install.json"));
}

// A build that confirms after its launcher died keeps its place; its old build goes at that moment.
TEST_F(Installs, AConfirmationWithoutItsLauncherFinishesTheInstall) {
    ASSERT_NO_FATAL_FAILURE(killLauncherWhileItWaits(cached({})));
    // The one work folder still holds the old build, which is kept until the new one confirms.
    ASSERT_EQ(workFolders().size(), 1u);
    // The new build answers now, as the real one does at its first frame.
    fs::remove(marker);
    unsetenv("QUILLMAR_TEST_START");
    const ToolRun run = quillmar::testing::runTool({(folder / "bin" / "quillmar").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readAll(marker), "started");
    EXPECT_TRUE(workFolders().empty());
    EXPECT_EQ(readAll(folder / "share" / "quillmar" / "new.txt"), "new build");
    defaults.remove(MacInstall3::nextLaunchKey);
    // With the entry removed this is an ordinary start. It must not undo a build that has
    // confirmed, nor note a failure.
    EXPECT_FALSE(MacInstall3::installOnLaunch(defaults));
    EXPECT_EQ(readAll(folder / "share" / "quillmar" / "new.txt"), "new build");
    EXPECT_FALSE(defaults.object(MacInstall3::lastFailureKey));
    // The killed launcher can no longer end the build it started. The process whose number lies
    // beside the marker is killed here so that it does not outlive the test.
    kill(std::stoi(readAll(marker.string() + ".pid")), SIGKILL);
}

TEST_F(Installs, AnArchivePastItsUnpackedBoundIsRefused) {
    const std::string base = "Velun-Studio-9.9.9-linux-x86_64-signed";
    const std::string top = R"([{"name":")" + base + R"(/","type":"dir"},{"name":")" + base + R"(/Velun/","type":"dir"},)";
    struct Row {
        const char* name;
        std::string entries;
        bool refused;
    };
    // The bound passed below is 1 MiB, or 1,048,576 bytes, for the archive as a whole. Five files
    // of 262,144 bytes make 1,310,720 and are refused although each is small; three make 786,432
    // and pass.
    const std::vector<Row> rows{
        {"one large member", top + R"({"name":")" + base + R"(/Velun/big","zeros":2097152}])", true},
        {"many members", top + R"({"name":")" + base + R"(/Velun/f","zeros":262144,"count":5}])", true},
        {"within the bound", top + R"({"name":")" + base + R"(/Velun/f","zeros":262144,"count":3}])", false},
    };
    for (const Row& row : rows) {
        const fs::path work = root.path() / "work";
        fs::remove_all(work);
        fs::create_directories(work);
        const fs::path zip = root.path() / "bomb.zip";
        fs::remove(zip);
        makeZip(zip, row.entries);
        bool refused = false;
        try {
            MacInstall3::unpack(zip, work, base, 1 << 20);
        } catch (const UpdateFailure3& f) {
            refused = true;
            EXPECT_EQ(f.issue(), UpdateIssue3::install) << row.name;
        }
        EXPECT_EQ(refused, row.refused) << row.name;
    }
    // A packed size of 100 MiB must allow at least 800 MiB unpacked, eight times as much.
    EXPECT_GE(MacInstall3::unpackLimit(100 << 20), 800ull << 20) << "a real build is never refused";
}

// A record of an installation that cannot be read (cut short, of another shape, naming folders that are
// not an installer's) is left as it is, and nothing it names is touched.
TEST_F(Installs, AnUnreadableRecordIsLeftAloneAndActedOnByNobody) {
    const std::string before = listingOf(folder);
    const fs::path record = MacInstall3::stateFolder() / "install.json";
    fs::create_directories(record.parent_path());
    const fs::path other = root.path() / "opt" / "mine";
    fs::create_directories(other);
    writeAll(other / "keep.txt", "mine");
    // The first text breaks off inside a string. The second has the version key twice. The third
    // is well formed, but its work folder is a person's own folder and not one that an installer
    // made.
    for (const std::string& text :
         {std::string(R"({"version":"v9.9.9","folder":")"),
          std::string(R"({"version":"v9.9.9","version":"v9.9.8","folder":")") + folder.string() + R"(","previous":")" +
              (other / "x").string() + R"(","work":")" + other.string() + R"(","child":0})",
          std::string(R"({"version":"v9.9.9","folder":")") + folder.string() + R"(","previous":")" +
              (other / "x").string() + R"(","work":")" + other.string() + R"(","child":0})"}) {
        writeAll(record, text);
        EXPECT_FALSE(MacInstall3::installOnLaunch(defaults)) << text;
        EXPECT_EQ(readAll(record), text);
        EXPECT_EQ(listingOf(folder), before) << text;
        EXPECT_EQ(readAll(other / "keep.txt"), "mine") << text;
        // No failure is noted, as no work folder lies beside the installation that could hold an
        // old build. The later test with such a folder expects the opposite.
        EXPECT_FALSE(defaults.object(MacInstall3::lastFailureKey)) << text;
    }
}

// What an earlier run left in the updater's state folder: a start-mark folder with something in it is
// cleared before the wait (the new build could never write its mark over it); a folder where the lock
// file belongs refuses with that reason and touches nothing.
TEST_F(Installs, AStaleStartMarkFolderIsClearedBeforeTheWait) {
    const fs::path state = MacInstall3::stateFolder();
    fs::create_directories(state / "started" / "inner");
    // A file two levels down, so that removing a single file or an empty folder is not enough to
    // clear the way.
    writeAll(state / "started" / "inner" / "old", "from an earlier run");
    schedule(cached({}));
    ASSERT_TRUE(MacInstall3::installOnLaunch(defaults));
    EXPECT_EQ(readAll(marker), "started");
    EXPECT_EQ(readAll(folder / "share" / "quillmar" / "new.txt"), "new build");
    EXPECT_FALSE(fs::exists(state / "started"));
}

TEST_F(Installs, AFolderWhereTheLockFileBelongsRefusesWithTheReason) {
    const fs::path state = MacInstall3::stateFolder();
    const std::string before = listingOf(folder);
    fs::remove_all(state / "install.lock");
    // The inner folder makes it non-empty, and the last check of the test looks for it to show
    // that the installer did not clear the path on its own.
    fs::create_directories(state / "install.lock" / "inner");
    schedule(cached({}));
    EXPECT_FALSE(MacInstall3::installOnLaunch(defaults));
    EXPECT_EQ(listingOf(folder), before);
    EXPECT_TRUE(workFolders().empty());
    EXPECT_TRUE(defaults.boolean(MacInstall3::lastFailureKey));
    EXPECT_EQ(defaults.string(MacInstall3::lastFailureReasonKey),
              "A folder is where the install lock file " + (state / "install.lock").string() +
                  " should be, so the update was not installed. Remove that folder and schedule it again.");
    EXPECT_TRUE(fs::is_directory(state / "install.lock" / "inner"));
}

// An unreadable record beside a work folder: nothing is touched, and the folder that may hold the old build
// is named for the person.
TEST_F(Installs, AnOldBuildLeftAfterAnUnreadableRecordIsNamed) {
    const fs::path record = MacInstall3::stateFolder() / "install.json";
    fs::create_directories(record.parent_path());
    writeAll(record, R"({"version":"v9.9.9","folder":)");
    // Has the same form as the names an installer gives its work folders, the prefix and then a
    // UUID, so it may hold the only copy of the old build.
    const fs::path work = folder.parent_path() / (".Velun-Update-" + Uuid::make().text());
    fs::create_directories(work / "Velun");
    writeAll(work / "Velun" / "old.txt", "the old build");
    EXPECT_FALSE(MacInstall3::installOnLaunch(defaults));
    EXPECT_EQ(readAll(work / "Velun" / "old.txt"), "the old build");
    EXPECT_TRUE(defaults.boolean(MacInstall3::lastFailureKey));
    const auto reason = defaults.string(MacInstall3::lastFailureReasonKey);
    // Stops the test here if no reason was stored, because the next lines read through the value.
    ASSERT_TRUE(reason);
    EXPECT_NE(reason->find(work.string()), std::string::npos) << *reason;
    EXPECT_NE(reason->find(record.string()), std::string::npos) << *reason;
}

// Settings that cannot be written at start: the scheduled update is not attempted (its one-shot removal
// would not hold, so it would run at every start) and the studio starts.
TEST_F(Installs, AnUnwritableSettingsStoreSkipsTheScheduledUpdate) {
    const std::string before = listingOf(folder);
    // Scheduled while the store still accepts writes; after the next line this would fail too.
    schedule(cached({}));
    defaults.failWrites(true);
    EXPECT_FALSE(MacInstall3::installOnLaunch(defaults));
    EXPECT_EQ(listingOf(folder), before);
    EXPECT_TRUE(workFolders().empty());
    // The failed write is the one that touches the scheduled entry, so the installer stopped at
    // the removal and went no further.
    EXPECT_EQ(defaults.takeWriteFailure()->key, MacInstall3::nextLaunchKey);
}

// A launcher killed before its swap (while it copied or unpacked) leaves its work folder; the next start
// removes it, unless a launcher is at work right now, and leaves alone what only looks like one.
TEST_F(Installs, AKilledLaunchersWorkFolderIsRemovedAtTheNextStart) {
    const fs::path parent = folder.parent_path();
    // Makes what a launcher leaves when it dies early: a half-copied archive and a half-unpacked
    // folder, with no install record.
    auto leftover = [&] {
        const fs::path work = parent / (".Velun-Update-" + Uuid::make().text());
        fs::create_directories(work / "Velun-Studio-9.9.9-linux-x86_64-signed" / "Velun");
        writeAll(work / "Velun-Studio-9.9.9-linux-x86_64-signed.zip", "PK half a copy");
        return work;
    };
    const fs::path stale = leftover();
    // Shares the prefix but has no UUID after it. The file below has the full name form but is not
    // a folder. Both must stay.
    fs::create_directories(parent / ".Velun-Update-notes");
    const fs::path file = parent / (".Velun-Update-" + Uuid::make().text());
    writeAll(file, "a file");
    const std::string before = listingOf(folder);
    EXPECT_FALSE(MacInstall3::installOnLaunch(defaults));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::is_directory(parent / ".Velun-Update-notes"));
    EXPECT_EQ(readAll(file), "a file");
    EXPECT_EQ(listingOf(folder), before);
    // Clearing up after a launcher that never reached its swap is no failed update, so nothing is
    // reported.
    EXPECT_FALSE(defaults.object(MacInstall3::lastFailureKey));

    // Another launcher holds its lock: its work folder is in use.
    const fs::path busy = leftover();
    // Opened without O_CREAT, so the lock file must already be there from the call above.
    const int lock = open((MacInstall3::stateFolder() / "install.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    // The lock belongs to this open file and not to the process, so a second open of the same path
    // is refused even here. That lets the test play the other launcher.
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    EXPECT_FALSE(MacInstall3::installOnLaunch(defaults));
    EXPECT_TRUE(fs::exists(busy / "Velun-Studio-9.9.9-linux-x86_64-signed.zip"));
    // Closing the only descriptor releases the lock. The same folder that was left alone a moment
    // ago now counts as abandoned and is removed.
    close(lock);
    EXPECT_FALSE(MacInstall3::installOnLaunch(defaults));
    EXPECT_FALSE(fs::exists(busy));
}
