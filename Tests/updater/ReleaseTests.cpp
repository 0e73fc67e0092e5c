/*
 * Exercises the path from a release description to a checked, cached download: version text is
 * parsed and ordered, a JSON release is decoded and narrowed to one asset, and that asset is
 * verified, stored and checked against a signature. Several expected results come from
 * python3-semver, sha256sum and openssl, so those tools must be present on the machine that runs
 * the tests. The UpdaterEnv tests keep their files under root.path(). Refusals reported as an
 * UpdateFailure3 go through issueOf, while version parsing, key parsing and signedBy answer with
 * an empty or false result instead.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <random>

#include "UpdaterEnv.h"
#include "core/Failure.h"

using namespace quillmar;
using namespace quillmar::updater;
using namespace quillmar::updater::test;
using quillmar::testing::mustRun;
using quillmar::testing::writeAll;

namespace {

// Runs f and hands back the issue carried by the UpdateFailure3 it throws. Any other exception
// type passes through to the test framework, so a wrong kind of error is not mistaken for a
// refusal.
UpdateIssue3 issueOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const UpdateFailure3& e) {
        return e.issue();
    }
    ADD_FAILURE() << "no update failure";
    // Reached only when f returned normally. The test has already been marked as failed, so this
    // value merely completes the function; it also differs from the feed and integrity issues that
    // the callers compare with.
    return UpdateIssue3::file;
}

}  // namespace

TEST(MacVersion, ParsesTheGrammarAndNothingElse) {
    for (const char* good : {"1.2.3", "0.0.0", "10.20.30-rc.1", "1.2.3-beta-2.x", "1.0.0-0", "99999999999999999999.0.0"})
        EXPECT_TRUE(MacVersion3::parse(good)) << good;
    // Six characters of prefix and 59 letters make 65, one over the accepted length. The same text
    // cut to 64 must parse, which pins the limit from both sides.
    const std::string long65 = "1.2.3-" + std::string(59, 'a');
    // Leading zeros are refused in the core and in numeric pre-release identifiers, so 1.2.3-01
    // fails while a lone zero, as in 1.0.0-0, is accepted above.
    for (const std::string& bad : std::vector<std::string>{"1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-beta..1", "1.2.3-01", "1.2.3+build", "v1.2.3",
                            "", "1..3", "1.2.3-é", " 1.2.3", long65})
        EXPECT_FALSE(MacVersion3::parse(bad)) << bad;
    EXPECT_TRUE(MacVersion3::parse(long65.substr(0, 64)));
    const auto v = MacVersion3::parse("10.20.30-rc.1");
    EXPECT_EQ(v->text(), "10.20.30-rc.1");
    EXPECT_EQ(v->coreText(), "10.20.30");
    EXPECT_EQ(v->prerelease(), (std::vector<std::string>{"rc", "1"}));
}

TEST(MacVersion, OrdersByPrecedence) {
    // Sorted from lowest to highest, so an index stands for a rank. Numeric identifiers compare as
    // numbers (beta.2 before beta.11) and rank below words (alpha.1 before alpha.beta), and a
    // pre-release comes before its plain version. The last entry does not fit in 64 bits, so a
    // fixed-width integer conversion would break the order.
    const std::vector<std::string> ordered{"1.2.3-alpha", "1.2.3-alpha.1", "1.2.3-alpha.beta", "1.2.3-beta",
                                           "1.2.3-beta.2", "1.2.3-beta.11", "1.2.3-rc.1",      "1.2.3",
                                           "1.2.10",       "1.10.0",        "2.0.0",           "9.0.0",
                                           "10000000000000000000.0.0", "99999999999999999999.0.0"};
    // Comparing each entry with each other one, itself included, checks both directions: the
    // smaller must be less, the larger must not be, and no version is less than itself.
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (std::size_t j = 0; j < ordered.size(); ++j)
            EXPECT_EQ(*MacVersion3::parse(ordered[i]) < *MacVersion3::parse(ordered[j]), i < j)
                << ordered[i] << " < " << ordered[j];
}

// python3-semver is an independent implementation of the same order.
TEST(MacVersion, AgreesWithSemverOnRandomPairs) {
    std::mt19937 random(57);
    auto number = [&] {
        // Kind 0 gives a plain zero, kinds 1 and 2 give one or two digits, and kind 3 gives twenty
        // digits, which is beyond a signed 64-bit integer. The first digit is otherwise 1 to 9,
        // because a leading zero would not parse.
        const int kind = random() % 4;
        if (kind == 0) return std::string("0");
        std::string n(1, static_cast<char>('1' + random() % 9));
        const int more = kind == 3 ? 19 : static_cast<int>(random() % 2);
        for (int i = 0; i < more; ++i) n += static_cast<char>('0' + random() % 10);
        return n;
    };
    auto identifier = [&] {
        // The upper-case word sorts before the lower-case ones in ASCII order, and the word with a
        // hyphen checks that a hyphen inside an identifier does not split it.
        static const std::vector<std::string> words{"alpha", "beta", "rc", "a-b", "x1", "A"};
        return random() % 2 ? number() : words[random() % words.size()];
    };
    auto version = [&] {
        // Major and minor stay within 0 to 2 and patch is cut to one digit. Equal cores are
        // therefore frequent, and the pre-release part often has to decide the order.
        std::string v = std::to_string(random() % 3) + "." + std::to_string(random() % 3) + "." + number().substr(0, 1);
        if (random() % 2) {
            v += "-" + identifier();
            // Adds up to two more identifiers, so a pre-release has one to three of them and lists
            // of unequal length get compared.
            for (unsigned i = random() % 3; i > 0; --i) v += "." + identifier();
        }
        return v;
    };
    // One interpreter compares the whole batch and prints one result per argument, in argument
    // order. Splitting on a space works because the generated versions contain none.
    std::string script = "import semver,sys\nfor line in sys.argv[1:]:\n a,b=line.split(' ')\n print(semver.compare(a,b))\n";
    std::vector<std::string> argv{"/usr/bin/python3", "-c", script};
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < 400; ++i) {
        // About one draw in five reuses the first version of the previous pair as the second one
        // here. The very first pair has no predecessor and takes a fresh version instead.
        pairs.emplace_back(version(), random() % 5 == 0 ? pairs.empty() ? version() : pairs.back().first : version());
        argv.push_back(pairs.back().first + " " + pairs.back().second);
    }
    const std::string out = mustRun(argv);
    std::istringstream lines(out);
    // The results carry no labels, so they must be read in the order in which the pairs were added
    // to argv.
    for (const auto& [a, b] : pairs) {
        int c = 2;
        lines >> c;
        const auto va = MacVersion3::parse(a), vb = MacVersion3::parse(b);
        ASSERT_TRUE(va && vb) << a << " " << b;
        // Both directions are needed to tell equality apart: when c is 0, neither version may be
        // less than the other.
        EXPECT_EQ(*va < *vb, c < 0) << a << " vs " << b;
        EXPECT_EQ(*vb < *va, c > 0) << a << " vs " << b;
    }
}

TEST_F(UpdaterEnv, StampedAndInstalledVersionsFollowTheBundle) {
    // The bundle's keys, the packaged version expected from them if there is one, and the text
    // expected from installed().
    struct Case {
        FixedBundle3::Keys keys;
        std::optional<std::string> packaged;
        std::string installed;
    };
    // A two-part short version is filled up to three, so 2.1 becomes 2.1.0-dev, while 7 or a word
    // falls back to 0.0.0-dev. The release key counts only when it parses and its core text equals
    // the short version: 2.1.0-beta.1 is accepted beside 2.1.0 but not beside 2.1.
    const std::vector<Case> cases{
        {{{"CFBundleShortVersionString", "2.1"}}, std::nullopt, "2.1.0-dev"},
        {{{"CFBundleShortVersionString", "2.1.3"}}, std::nullopt, "2.1.3-dev"},
        {{{"CFBundleShortVersionString", "word"}}, std::nullopt, "0.0.0-dev"},
        {{{"CFBundleShortVersionString", "7"}}, std::nullopt, "0.0.0-dev"},
        {{}, std::nullopt, "0.0.0-dev"},
        {{{"CFBundleShortVersionString", "2.1.0"}, {"VelunReleaseVersion", "2.1.0-beta.1"}}, "2.1.0-beta.1",
         "2.1.0-beta.1"},
        {{{"CFBundleShortVersionString", "2.1"}, {"VelunReleaseVersion", "2.1.0-beta.1"}}, std::nullopt, "2.1.0-dev"},
        {{{"CFBundleShortVersionString", "2.1.0"}, {"VelunReleaseVersion", "garbage"}}, std::nullopt, "2.1.0-dev"},
    };
    for (const Case& c : cases) {
        // Works on a copy, so the fixture's own settings keep their bundle. The copy has to be
        // installed before packaged() and installed() are asked, since their answers depend on it.
        UpdaterSettings3 s = settings;
        s.bundle = std::make_shared<FixedBundle3>(c.keys);
        install(s);
        const auto& packaged = MacVersion3::packaged();
        EXPECT_EQ(packaged.has_value(), c.packaged.has_value()) << c.installed;
        if (packaged && c.packaged) { EXPECT_EQ(packaged->text(), *c.packaged); }
        EXPECT_EQ(MacVersion3::installed().text(), c.installed);
    }
}

TEST_F(UpdaterEnv, ReleaseDecodingAndTheCandidateRule) {
    const fs::path zip = root.path() / "a.zip";
    writeAll(zip, "PK\x03\x04 body");
    const MacRelease3 good = releaseOf("2.0.0", zip);
    const auto after = *MacVersion3::parse("1.0.0");
    ASSERT_EQ(good.candidate(UpdateChannel3::stable, after), good.downloads[0]);
    EXPECT_EQ(MacRelease3::decode(good.encode()), good);
    // A release that is not newer than the given version is an ordinary empty answer, not a
    // failure. The malformed releases below must throw instead.
    EXPECT_FALSE(good.candidate(UpdateChannel3::stable, *MacVersion3::parse("2.0.0")));

    using Change = std::function<void(MacRelease3&)>;
    // Each entry makes one change to a release that was just accepted, so a refusal can be traced
    // to that change.
    const std::vector<std::pair<const char*, Change>> refusals{
        {"no v", [](MacRelease3& r) { r.version = "2.0.0"; }},
        {"bad version", [](MacRelease3& r) { r.version = "v2.0"; }},
        {"other channel", [](MacRelease3& r) { r.channel = UpdateChannel3::preview; }},
        {"stable with pre-release", [](MacRelease3& r) { r.version = "v2.0.0-rc.1"; }},
        {"notarized unsigned", [](MacRelease3& r) { r.isSigned = false; }},
        {"no matching asset", [](MacRelease3& r) { r.downloads[0].name += "x"; }},
        {"two matching assets", [](MacRelease3& r) { r.downloads.push_back(r.downloads[0]); }},
        {"url in other case", [](MacRelease3& r) { r.downloads[0].url[7] = 'X'; }},
        {"url elsewhere", [](MacRelease3& r) { r.downloads[0].url = "https://evil.example/" + r.downloads[0].name; }},
        {"size 0", [](MacRelease3& r) { r.downloads[0].bytes = 0; }},
        {"size too large", [](MacRelease3& r) { r.downloads[0].bytes = 536'870'913; }},
        {"upper-case digest", [](MacRelease3& r) { r.downloads[0].sha256[0] = 'A'; }},
        {"short digest", [](MacRelease3& r) { r.downloads[0].sha256.pop_back(); }},
        {"no signature", [](MacRelease3& r) { r.downloads[0].signature.reset(); }},
        {"malformed signature", [](MacRelease3& r) { r.downloads[0].signature->pop_back(); }},
    };
    for (const auto& [name, change] : refusals) {
        // A fresh copy for each entry keeps the changes from adding up.
        MacRelease3 r = good;
        change(r);
        EXPECT_EQ(issueOf([&] { (void)r.candidate(UpdateChannel3::stable, after); }), UpdateIssue3::feed) << name;
    }
    MacRelease3 big = good;
    // Exactly 512 MiB is still accepted; the table above refuses one byte more.
    big.downloads[0].bytes = 536'870'912;
    EXPECT_TRUE(big.candidate(UpdateChannel3::stable, after));

    const std::string valid = good.encode();
    for (std::string bad : {std::string("not json"), std::string("{}"),
                            std::string(R"({"version":"v2.0.0","channel":"beta","signed":true,"notarized":true,"downloads":[]})"),
                            std::string(R"({"version":"v2.0.0","channel":"stable","signed":"yes","notarized":true,"downloads":[]})"),
                            std::string(R"({"version":2,"channel":"stable","signed":true,"notarized":true,"downloads":[]})"),
                            std::string(R"({"version":"v2.0.0","channel":"stable","signed":true,"notarized":true,"downloads":[{"name":"a"}]})")})
        EXPECT_EQ(issueOf([&] { MacRelease3::decode(bad); }), UpdateIssue3::feed) << bad;
    std::string extra = valid;
    // Position 1 is just behind the opening brace, so the new key becomes the first member.
    // Unknown keys are skipped and the decoded release stays equal to the original.
    extra.insert(1, R"("unknown":[1,2],)");
    EXPECT_EQ(MacRelease3::decode(extra), good);
    // A key given twice means two things to two readers: refused at the top and inside an asset.
    std::string twice = valid;
    twice.insert(1, R"("version":"v9.0.0",)");
    EXPECT_EQ(issueOf([&] { MacRelease3::decode(twice); }), UpdateIssue3::feed);
    std::string assetTwice = valid;
    // Inserting directly before the name key puts the second url into the same asset object. This
    // relies on encode() writing no space before the colon; otherwise find() returns npos and
    // insert() throws.
    assetTwice.insert(assetTwice.find(R"("name":)"), R"("url":"https://evil.example/a.zip",)");
    EXPECT_EQ(issueOf([&] { MacRelease3::decode(assetTwice); }), UpdateIssue3::feed);
}

TEST_F(UpdaterEnv, VerifyAgreesWithSha256sumAndRefusesEveryMismatch) {
    const fs::path file = root.path() / "big.zip";
    std::string bytes = "PK\x03\x04";
    std::mt19937 random(3);
    // Growing the string keeps the four ZIP bytes at the front. The extra 123 bytes leave a
    // partial last block for a reader that works in power-of-two chunks.
    bytes.resize(5 * 1024 * 1024 + 123);
    for (std::size_t i = 4; i < bytes.size(); ++i) bytes[i] = static_cast<char>(random());
    writeAll(file, bytes);
    // sha256sum prints the 64 hex digits first and the file name after them, so the cut leaves the
    // digest alone.
    const std::string tool = mustRun({"sha256sum", file.string()}).substr(0, 64);
    MacRelease3::Asset asset{"big.zip", tool, "u", static_cast<std::int64_t>(bytes.size()), std::nullopt};
    EXPECT_NO_THROW(asset.verify(file));

    auto refused = [&](const std::string& content, const MacRelease3::Asset& a) {
        const fs::path f = root.path() / "other.zip";
        // Removing the previous case's file first means that nothing of its content can remain. On
        // the first call there is nothing to remove, which is not an error.
        fs::remove(f);
        writeAll(f, content);
        return issueOf([&] { a.verify(f); });
    };
    MacRelease3::Asset longer = asset;
    // Only the declared size changes while the digest still fits the content, so the size has to
    // be compared in its own right.
    longer.bytes += 1;
    EXPECT_EQ(refused(bytes, longer), UpdateIssue3::integrity) << "one byte short";
    MacRelease3::Asset shorter = asset;
    shorter.bytes -= 1;
    EXPECT_EQ(refused(bytes, shorter), UpdateIssue3::integrity) << "one byte long";
    std::string changed = bytes;
    // Flips one bit far into the file. Size and leading bytes still match, so only a digest over
    // the whole content notices it.
    changed[3'000'000] ^= 1;
    EXPECT_EQ(refused(changed, asset), UpdateIssue3::integrity) << "one changed byte";
    std::string noZip = bytes;
    noZip[0] = 'X';
    EXPECT_EQ(refused(noZip, asset), UpdateIssue3::integrity) << "no ZIP signature";
    const fs::path link = root.path() / "link.zip";
    fs::create_symlink(file, link);
    EXPECT_EQ(issueOf([&] { asset.verify(link); }), UpdateIssue3::integrity) << "a link to the right file";
    EXPECT_TRUE(fs::exists(file)) << "verification deletes nothing";

    std::stop_source stop;
    // The stop is requested before the call and the file is the valid one, so cancellation is the
    // only reason for verify to throw here.
    stop.request_stop();
    try {
        asset.verify(file, stop.get_token());
        ADD_FAILURE() << "not cancelled";
    } catch (const Failure& f) {
        EXPECT_TRUE(f.isCancelled());
    }
}

TEST_F(UpdaterEnv, StoreMovesIntoAPrivateCacheWithItsOrigin) {
    const fs::path file = root.path() / "new.zip";
    writeAll(file, "PK\x03\x04 first");
    // Digest and size are read from the file now, because store() moves it away and the cache path
    // is built from the digest.
    MacRelease3::Asset asset{"Velun-Studio-2.0.0-linux-x86_64-signed.zip", fileSha256(file),
                             "https://example/releases/v2.0.0/x.zip", static_cast<std::int64_t>(fs::file_size(file)), std::nullopt};
    asset.store(file);
    const fs::path cached = asset.cache();
    EXPECT_EQ(cached, root.path() / "cache" / "studio.quillmar.Test" / "Updates" / asset.sha256 / asset.name);
    EXPECT_TRUE(fs::is_regular_file(cached));
    EXPECT_FALSE(fs::exists(file));
    // Walks up from the digest folder through Updates to the application's folder; each must be
    // open to its owner only.
    for (const fs::path& folder : {cached.parent_path(), cached.parent_path().parent_path(),
                                   cached.parent_path().parent_path().parent_path()}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    char origin[256] = {};
    const ssize_t n = getxattr(cached.c_str(), "user.xdg.origin.url", origin, sizeof origin);
    // A negative length means the attribute could not be read, as on a file system without user
    // attributes, and the comparison is skipped. The value has no terminating null, so its length
    // comes from n.
    if (n >= 0) { EXPECT_EQ(std::string(origin, static_cast<std::size_t>(n)), asset.url); }

    // The same content has the same digest and so leads to the same cache path. Storing it again
    // must succeed, use up the source file and leave a regular file in the cache.
    writeAll(file, "PK\x03\x04 first");
    const auto inodeBefore = fs::hard_link_count(cached);
    asset.store(file);
    EXPECT_EQ(fs::hard_link_count(cached), inodeBefore);
    EXPECT_TRUE(fs::is_regular_file(cached));
    EXPECT_FALSE(fs::exists(file));
}

// RFC 8032, section 7.1, tests 1 to 3: libsodium's check through our own key parsing.
TEST(ReleaseSignature, Rfc8032Vectors) {
    struct Vector {
        const char* key;
        const char* message;
        const char* signature;
    };
    const Vector vectors[] = {
        {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
        {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    };
    for (const Vector& v : vectors) {
        const auto key = releaseKey(v.key);
        ASSERT_TRUE(key) << v.key;
        std::string message;
        // Turns two hex digits at a time into one byte, so af82 becomes the two bytes af and 82,
        // and the empty text of the first vector gives an empty message. The digits must come in
        // pairs.
        for (std::size_t i = 0; v.message[i]; i += 2) message += static_cast<char>(std::stoi(std::string(v.message + i, 2), nullptr, 16));
        unsigned char sig[64];
        sodium_hex2bin(sig, 64, v.signature, 128, nullptr, nullptr, nullptr);
        EXPECT_EQ(crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                              key->data()),
                  0);
    }
    EXPECT_FALSE(releaseKey(""));
    EXPECT_FALSE(releaseKey(std::string(64, 'g')));
    // The first vector's key in upper case: the bytes are the same, so it is the spelling that is
    // refused.
    EXPECT_FALSE(releaseKey("D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A"));
    EXPECT_FALSE(releaseKey(std::string(64, '0'))) << "a small-order point is no key";
}

// The statement signed by openssl (independent of libsodium) verifies; another key, another statement and
// no signature do not.
TEST_F(UpdaterEnv, SignaturesFromOpensslVerify) {
    const fs::path pem = root.path() / "key.pem";
    mustRun({"openssl", "genpkey", "-algorithm", "ed25519", "-out", pem.string()});
    const std::string der = mustRun({"openssl", "pkey", "-in", pem.string(), "-pubout", "-outform", "DER"});
    ASSERT_GE(der.size(), 32u);
    // The DER form of an Ed25519 public key ends with the 32 raw key bytes, and the size check
    // above keeps this pointer inside the buffer.
    const std::string publicHex =
        hex(reinterpret_cast<const unsigned char*>(der.data() + der.size() - 32), 32);
    // No download exists for this asset. The signature covers the text from statement(), so a
    // made-up digest is enough.
    MacRelease3::Asset asset{"Velun-Studio-2.0.0-linux-x86_64-signed.zip", std::string(64, 'a'), "u", 1234, std::nullopt};
    const fs::path statement = root.path() / "statement";
    writeAll(statement, asset.statement());
    const fs::path sig = root.path() / "sig";
    // With -rawin openssl signs the statement itself instead of expecting a ready-made digest,
    // which matches how Ed25519 takes its message.
    mustRun({"openssl", "pkeyutl", "-sign", "-rawin", "-inkey", pem.string(), "-in", statement.string(), "-out",
             sig.string()});
    const std::string raw = quillmar::testing::readAll(sig);
    ASSERT_EQ(raw.size(), 64u);
    // The asset holds its signature as text, so the 64 raw bytes become 128 hex digits.
    asset.signature = hex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    EXPECT_TRUE(asset.signedBy(publicHex));
    EXPECT_FALSE(asset.signedBy(keys.publicHex())) << "another key";
    MacRelease3::Asset changed = asset;
    // The signature stays the same while the size moves from 1234 to 1235. Verification must fail,
    // which shows that the size is part of the signed statement.
    changed.bytes += 1;
    EXPECT_FALSE(changed.signedBy(publicHex)) << "a changed statement";
    MacRelease3::Asset unsignedAsset = asset;
    unsignedAsset.signature.reset();
    EXPECT_FALSE(unsignedAsset.signedBy(publicHex)) << "no signature";
    EXPECT_FALSE(asset.signedBy("")) << "no key";
}
