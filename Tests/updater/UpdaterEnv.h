#pragma once

// What the updater tests share: private XDG folders, a release key pair made by the test, settings
// pointing at a loopback server, the test server itself and archives made with Python's zipfile.

#include <gtest/gtest.h>

#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Sha256.h"
#include "core/Uuid.h"
#include "support/Tools.h"
#include "updater/MacInstall3.h"
#include "updater/MacRelease3.h"
#include "updater/UpdaterSettings3.h"

namespace quillmar::updater::test {

namespace fs = std::filesystem;
using quillmar::testing::TempFolder;

inline std::string hex(const unsigned char* data, std::size_t size) {
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

inline std::string fileSha256(const fs::path& path) {
    return Sha256::hex(Sha256::of(quillmar::testing::readAll(path)));
}

// A release key pair of the test's own; nothing secret is ever written to the repository.
struct KeyPair {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    KeyPair() {
        sodiumReady();
        crypto_sign_keypair(publicKey, secretKey);
    }
    std::string publicHex() const { return hex(publicKey, sizeof publicKey); }
    std::string sign(const std::string& text) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(), secretKey);
        return hex(sig, sizeof sig);
    }
};

inline std::shared_ptr<FixedBundle3> stampedBundle(const std::string& version) {
    FixedBundle3::Keys keys{{"CFBundleShortVersionString", version.substr(0, version.find('-'))}};
    if (!version.empty()) keys.emplace("VelunReleaseVersion", version);
    return std::make_shared<FixedBundle3>(keys);
}

// Private folders for everything the updater touches, and settings over them.
class UpdaterEnv : public ::testing::Test {
public:
    static constexpr const char* variables[] = {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                                                "HOME"};
    void SetUp() override {
        for (const char* v : variables) {
            const char* was = std::getenv(v);
            saved.emplace_back(was ? std::optional<std::string>(was) : std::nullopt);
        }
        for (const char* name : {"cache", "config", "data", "runtime", "home"}) fs::create_directories(root.path() / name);
        chmod((root.path() / "runtime").c_str(), 0700);
        setenv("XDG_CACHE_HOME", (root.path() / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root.path() / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root.path() / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root.path() / "runtime").c_str(), 1);
        setenv("HOME", (root.path() / "home").c_str(), 1);
        install(base("http://127.0.0.1:9/"));
    }
    void TearDown() override {
        installUpdaterSettings(UpdaterSettings3::build());
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (saved[i]) setenv(variables[i], saved[i]->c_str(), 1);
            else unsetenv(variables[i]);
        }
    }

    UpdaterSettings3 base(const std::string& server) const {
        UpdaterSettings3 s = UpdaterSettings3::build();
        s.feedBase = server + "feed/";
        s.downloadBase = server + "releases/";
        s.notesBase = "https://notes.example/releases/";
        s.releaseKey = keys.publicHex();
        s.studioId = "studio.quillmar.Test";
        s.architecture = "x86_64";
        s.bundle = stampedBundle("1.0.0");
        s.executable = root.path() / "opt" / "quillmar" / "bin" / "quillmar";
        // A new build has all the time it needs; the tests that want a silent one cut off say so.
        s.startWait = std::chrono::minutes(10);
        return s;
    }
    // A stamped 1.0.0 install folder of our layout at the settings' executable.
    fs::path makeInstallFolder() const {
        const fs::path folder = settings.executable.parent_path().parent_path();
        fs::create_directories(folder / "bin");
        fs::create_directories(folder / "share" / "quillmar");
        fs::copy_file("/bin/true", folder / "bin" / "quillmar", fs::copy_options::overwrite_existing);
        quillmar::testing::writeAll(folder / "bundle.json",
                                    R"({"CFBundleExecutable":"quillmar","CFBundleIdentifier":"studio.quillmar.Test",)"
                                    R"("CFBundleShortVersionString":"1.0.0","VelunReleaseVersion":"1.0.0"})");
        quillmar::testing::writeAll(folder / "share" / "quillmar" / "old.txt", "old build");
        return folder;
    }
    void install(UpdaterSettings3 s) {
        settings = s;
        installUpdaterSettings(std::move(s));
    }

    // A release of the version whose one asset is `archive`, signed with the test key.
    MacRelease3 releaseOf(const std::string& version, const fs::path& archive, bool isSigned = true) const {
        MacRelease3 r;
        r.version = "v" + version;
        r.channel = version.find('-') == std::string::npos ? UpdateChannel3::stable : UpdateChannel3::preview;
        r.isSigned = isSigned;
        r.notarized = isSigned;
        MacRelease3::Asset a;
        a.name = "Velun-Studio-" + version + "-linux-x86_64-" + (isSigned ? "signed" : "unsigned") + ".zip";
        a.url = settings.downloadBase + r.version + "/" + a.name;
        a.bytes = static_cast<std::int64_t>(fs::file_size(archive));
        a.sha256 = fileSha256(archive);
        if (isSigned) a.signature = keys.sign(a.statement());
        r.downloads.push_back(a);
        return r;
    }

    std::vector<std::optional<std::string>> saved;
    TempFolder root;
    KeyPair keys;
    UpdaterSettings3 settings;
};

// The test server (Tests/fixtures/updater/serve.py) on 127.0.0.1, serving `folder`.
class Server {
public:
    explicit Server(const fs::path& folder) {
        const fs::path script = fs::path(QUILLMAR_FIXTURES) / "updater" / "serve.py";
        const fs::path before = fs::current_path();
        fs::current_path(folder);
        int out = -1;
        pid_ = quillmar::testing::startToolReading({"/usr/bin/python3", "-u", script.string()}, out);
        fs::current_path(before);
        std::string line;
        char c;
        while (::read(out, &c, 1) == 1 && c != '\n') line += c;
        ::close(out);
        const auto at = line.rfind("port ");
        if (at == std::string::npos) throw std::runtime_error("no port from the test server: " + line);
        port_ = std::stoi(line.substr(at + 5));
    }
    ~Server() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Writes a ZIP from a JSON list of entries (Tests/fixtures/updater/makezip.py).
inline void makeZip(const fs::path& out, const std::string& entries) {
    const fs::path script = fs::path(QUILLMAR_FIXTURES) / "updater" / "makezip.py";
    quillmar::testing::mustRun({"/usr/bin/python3", script.string(), out.string(), entries});
}

// The record an installer leaves while it waits for the new build of `version` ("v9.9.9") to confirm its
// start: the install folder, and where the old build waits inside the work folder. Gives the work folder,
// made with the old build in it, beside `folder`.
inline fs::path waitingInstall(const fs::path& folder, const std::string& version) {
    const fs::path work = folder.parent_path() / (".Velun-Update-" + Uuid::make().text());
    const fs::path previous = work / ("Velun-Studio-" + version.substr(1) + "-linux-x86_64-signed") / "Velun";
    fs::create_directories(folder / "bin");
    fs::create_directories(previous / "bin");
    quillmar::testing::writeAll(previous / "bundle.json", "the old build");
    const fs::path record = MacInstall3::stateFolder() / "install.json";
    fs::create_directories(record.parent_path());
    quillmar::testing::writeAll(record, R"({"child":0,"folder":")" + folder.string() + R"(","previous":")" +
                                            previous.string() + R"(","version":")" + version + R"(","work":")" +
                                            work.string() + R"("})");
    return work;
}

// Names and contents (links as their targets) of everything under a folder, for before/after checks.
inline std::string listingOf(const fs::path& folder) {
    std::string out;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::none, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path p = it->path();
        out += p.lexically_relative(folder).string();
        if (fs::is_symlink(p)) {
            out += " -> " + fs::read_symlink(p).string();
        } else if (fs::is_regular_file(p)) {
            out += " " + fileSha256(p) + " " + std::to_string(fs::status(p).permissions() == fs::perms::none);
        }
        out += "\n";
    }
    return out;
}

}  // namespace quillmar::updater::test
