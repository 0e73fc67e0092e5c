/*
 * Installs the built tree once with cmake and then looks at the result from outside: which files
 * land in the prefix, whether the desktop and metainfo files pass their validators, and how the
 * installed program answers when it is started. Installed does the install in SetUpTestSuite, and
 * every test reads the same static prefix, so a test must leave that tree as it found it. The
 * tests that start the program give it a TempFolder of their own for its home and XDG folders,
 * then judge the ToolRun by exit status, output and files written.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/Tools.h"

using namespace quillmar::testing;
namespace fs = std::filesystem;

namespace {

// One install into a private prefix outside the source tree, shared by the tests of this file.
class Installed : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        // Held by pointer so that TearDownTestSuite decides when the folder ends, not static
        // destruction at program exit.
        folder = new TempFolder;
        prefix = folder->path() / "opt" / "quillmar";
        // --prefix overrides the prefix configured in the build tree, so the install lands in the
        // temporary folder and not in a system location.
        const ToolRun run = runTool({"cmake", "--install", QUILLMAR_BUILD_DIR, "--prefix", prefix.string()});
        // A cmake that cannot start or fails is reported here with its output; the tests below
        // would only show missing files.
        ASSERT_TRUE(run.started && run.status == 0) << run.output();
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static TempFolder* folder;
    static fs::path prefix;
};
TempFolder* Installed::folder = nullptr;
fs::path Installed::prefix;

}  // namespace

TEST_F(Installed, TheLayoutTheUpdaterReplaces) {
    // directory_iterator gives no fixed order, so the names go into a set. Comparing whole sets
    // makes an extra file fail as well as a missing one.
    std::set<std::string> top;
    for (const auto& e : fs::directory_iterator(prefix)) top.insert(e.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"bin", "share", "bundle.json"}));
    std::set<std::string> bin;
    for (const auto& e : fs::directory_iterator(prefix / "bin")) bin.insert(e.path().filename().string());
    EXPECT_EQ(bin, (std::set<std::string>{"quillmar"}));
    // lstat does not follow links: a symlink in place of the program fails the S_ISREG check.
    // S_IXUSR asks for the owner's execute bit.
    struct stat info {};
    ASSERT_EQ(lstat((prefix / "bin" / "quillmar").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR));
    const std::string bundle = readAll(prefix / "bundle.json");
    // Searched as plain text, so bundle.json must be written without a space after the colon.
    EXPECT_NE(bundle.find(R"("CFBundleIdentifier":"studio.quillmar.Studio")"), std::string::npos) << bundle;
    EXPECT_NE(bundle.find(R"("CFBundleExecutable":"quillmar")"), std::string::npos) << bundle;
    // Unlike the two sets above, this list is not exhaustive: other files under share pass
    // unnoticed. EXPECT lets the loop go on, so one run names all that are missing.
    for (const char* file : {"share/doc/quillmar/LICENSE", "share/doc/quillmar/THIRD-PARTY-NOTICES.txt",
                             "share/metainfo/studio.quillmar.Studio.metainfo.xml",
                             "share/applications/studio.quillmar.Studio.desktop",
                             "share/applications/studio.quillmar.Studio.audio.desktop",
                             "share/icons/hicolor/256x256/apps/studio.quillmar.Studio.png",
                             "share/quillmar/generated/scripts/strudel.js"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    EXPECT_EQ(readAll(prefix / "share/doc/quillmar/LICENSE"), readAll(fs::path(QUILLMAR_SOURCE) / "LICENSE"));
}

TEST_F(Installed, DesktopEntriesAndMetainfoValidate) {
    for (const char* id : {"studio.quillmar.Studio", "studio.quillmar.Studio.audio"}) {
        const fs::path entry = prefix / "share" / "applications" / (std::string(id) + ".desktop");
        runToolOrFail({"desktop-file-validate", entry.string()});
        const std::string text = readAll(entry);
        // The entry must carry the prefix given at install time, absolute and in quotes. For the
        // prefix /tmp/x/opt/quillmar it is Exec="/tmp/x/opt/quillmar/bin/quillmar"; a path fixed
        // when the build was configured would fail.
        const std::string exec = "Exec=\"" + (prefix / "bin" / "quillmar").string() + "\"";
        EXPECT_NE(text.find(exec), std::string::npos) << text;
        // Compares two booleans, so it tests both directions: the .audio entry must contain
        // --audio and the main entry must not.
        EXPECT_EQ(text.find("--audio") != std::string::npos, std::string(id).ends_with(".audio")) << text;
    }
    // --no-net keeps the validator from looking up URLs, so the result depends on the file alone.
    runToolOrFail({"appstreamcli", "validate", "--no-net",
                   (prefix / "share/metainfo/studio.quillmar.Studio.metainfo.xml").string()});
    EXPECT_NE(readAll(prefix / "share/metainfo/studio.quillmar.Studio.metainfo.xml")
                  .find("<project_license>AGPL-3.0-or-later</project_license>"),
              std::string::npos);
}

// A new asset folder without its line in the notices fails here.
TEST_F(Installed, EveryAssetFolderHasItsNotice) {
    const std::string notices = readAll(prefix / "share/doc/quillmar/THIRD-PARTY-NOTICES.txt");
    const fs::path share = prefix / "share" / "quillmar";
    // The root is put in by hand, because the recursive iterator gives only what lies below it.
    std::vector<fs::path> folders{share};
    for (const auto& e : fs::recursive_directory_iterator(share))
        if (e.is_directory()) folders.push_back(e.path());
    for (const fs::path& f : folders) {
        // Relative to the prefix, as in share/quillmar/generated/scripts/. The closing slash keeps
        // a folder from matching a longer name that merely begins the same way.
        const std::string name = f.lexically_relative(prefix).string() + "/";
        EXPECT_NE(notices.find(name), std::string::npos) << name << " has no notice";
    }
}

TEST_F(Installed, TheInstalledProgramFindsItsResources) {
    TempFolder out;
    for (const char* name : {"config", "data", "cache", "home"}) fs::create_directories(out.path() / name);
    // With QUILLMAR_RESOURCES removed, a setting in the developer's shell cannot point the program
    // at other resources. The fresh home and XDG folders keep personal settings out of the render.
    const std::vector<std::string> argv{"env", "-u", "QUILLMAR_RESOURCES", "HOME=" + (out.path() / "home").string(),
                                        "XDG_CONFIG_HOME=" + (out.path() / "config").string(),
                                        "XDG_DATA_HOME=" + (out.path() / "data").string(),
                                        "XDG_CACHE_HOME=" + (out.path() / "cache").string(),
                                        (prefix / "bin" / "quillmar").string(), "--cli", "render", "--from", "rock",
                                        "--out", (out.path() / "render").string()};
    const ToolRun run = runTool(argv);
    ASSERT_TRUE(run.started && run.status == 0) << run.output();
    EXPECT_TRUE(fs::is_regular_file(out.path() / "render" / "mix.wav"));
    // A floor, not the expected size: it catches a file that is little more than a header.
    EXPECT_GT(fs::file_size(out.path() / "render" / "mix.wav"), 100'000u);
}

// As from a terminal over SSH: no display at all. A window role says why it cannot start instead of
// aborting in Qt; the answers that need no window still come.
TEST_F(Installed, WithoutADisplayTheWindowRolesSaySoAndTheAnswersStillCome) {
    TempFolder out;
    for (const char* name : {"config", "data", "cache", "home"}) fs::create_directories(out.path() / name);
    // Runs the program without the three variables that lead Qt to a display. The order of the
    // words matters: env takes its -u options first, then the assignments, and treats the first
    // word without an equals sign as the command.
    const auto run = [&](std::vector<std::string> arguments) {
        std::vector<std::string> argv{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                      "HOME=" + (out.path() / "home").string(),
                                      "XDG_CONFIG_HOME=" + (out.path() / "config").string(),
                                      "XDG_DATA_HOME=" + (out.path() / "data").string(),
                                      "XDG_CACHE_HOME=" + (out.path() / "cache").string(),
                                      (prefix / "bin" / "quillmar").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runTool(argv);
    };
    const std::string refusal =
        "quillmar needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set); use quillmar --cli for "
        "work without one.\n";
    // The display has to be checked before the arguments are judged, since even the unknown
    // --bogus must end in the same refusal.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--audio"}, {"song.json"}, {"--bogus"}}) {
        const ToolRun r = run(arguments);
        const std::string shown = arguments.empty() ? "(none)" : arguments[0];
        EXPECT_EQ(r.status, 1) << shown << ": " << r.output();
        // Compared whole, so one extra Qt warning on stderr fails the test.
        EXPECT_EQ(r.err, refusal) << shown;
        EXPECT_EQ(r.out, "") << shown;
    }
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.status, 0) << help.output();
    EXPECT_NE(help.out.find("quillmar --cli"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("quillmar --audio"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    const ToolRun version = run({"--version"});
    EXPECT_EQ(version.status, 0) << version.output();
    EXPECT_TRUE(version.out.starts_with("quillmar ") && version.out.ends_with("\n")) << version.out;
    // Asks for at least one character of version text: "quillmar 1\n" has 11 characters against
    // the 10 of the bare frame.
    EXPECT_GT(version.out.size(), std::string("quillmar \n").size());
}

// A display the environment names but that is not there (a stale DISPLAY after ssh or a closed session, a
// Wayland socket that is gone, a platform Qt does not have): one line naming it and the command line,
// status 1, never Qt's abort.
TEST_F(Installed, AStaleDisplayIsAClearRefusal) {
    TempFolder out;
    for (const char* name : {"config", "data", "cache", "home", "runtime"}) fs::create_directories(out.path() / name);
    // Qt warns on stderr when the runtime folder is open to others, and that would break the exact
    // comparison of err below.
    fs::permissions(out.path() / "runtime", fs::perms::owner_all);
    struct Row {
        std::vector<std::string> environment;
        std::string line;
    };
    const std::string cli = "; use quillmar --cli for work without one.\n";
    // Each message names just the variables its row sets: "at" introduces the display and "with"
    // the platform. A row with QT_QPA_PLATFORM alone has no "at" part.
    const std::vector<Row> rows{
        {{"DISPLAY=:987"}, "quillmar could not open a graphical session at DISPLAY=:987" + cli},
        {{"WAYLAND_DISPLAY=nowhere-0"}, "quillmar could not open a graphical session at WAYLAND_DISPLAY=nowhere-0" + cli},
        {{"WAYLAND_DISPLAY=nowhere-0", "QT_QPA_PLATFORM=wayland"},
         "quillmar could not open a graphical session at WAYLAND_DISPLAY=nowhere-0 with QT_QPA_PLATFORM=wayland" + cli},
        {{"QT_QPA_PLATFORM=bogus"}, "quillmar could not open a graphical session with QT_QPA_PLATFORM=bogus" + cli},
        {{"DISPLAY=:987", "QT_QPA_PLATFORM=bogus"},
         "quillmar could not open a graphical session at DISPLAY=:987 with QT_QPA_PLATFORM=bogus" + cli},
    };
    for (const Row& row : rows) {
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--audio"}}) {
            // XDG_SESSION_TYPE goes too, because Qt consults it when it picks a platform plugin
            // and the developer's own session would otherwise leak in.
            std::vector<std::string> argv{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                          "-u", "XDG_SESSION_TYPE",
                                          "HOME=" + (out.path() / "home").string(),
                                          "XDG_CONFIG_HOME=" + (out.path() / "config").string(),
                                          "XDG_DATA_HOME=" + (out.path() / "data").string(),
                                          "XDG_CACHE_HOME=" + (out.path() / "cache").string(),
                                          "XDG_RUNTIME_DIR=" + (out.path() / "runtime").string()};
            // env removes first and assigns afterwards, so DISPLAY=:987 survives the -u DISPLAY
            // before it.
            argv.insert(argv.end(), row.environment.begin(), row.environment.end());
            argv.push_back((prefix / "bin" / "quillmar").string());
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            const ToolRun r = runTool(argv);
            // front() requires that a row has at least one assignment.
            const std::string shown = row.environment.front() + (arguments.empty() ? "" : " --audio");
            EXPECT_EQ(r.status, 1) << shown << ": " << r.output();
            EXPECT_EQ(r.err, row.line) << shown;
            EXPECT_EQ(r.out, "") << shown;
        }
    }
}
