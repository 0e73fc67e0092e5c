// Float WAV files whose samples are no sound (not a number, infinite, absurdly large) offered as a clip,
// a sample layer and an impulse response: the decoder refuses each in its own words and the project
// stays as it was, so nothing that cannot render enters it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "desk/OpusCheckImpulse.h"
#include "desk/OpusLoadAudio.h"
#include "document/Opus.h"

namespace quillmar::desk::opus {
namespace {

void put(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A mono 32-bit float WAV at 8 kHz of `samples`.
std::string floatWav(const std::vector<float>& samples) {
    std::string data(samples.size() * 4, '\0');
    std::memcpy(data.data(), samples.data(), data.size());
    std::string out = "RIFF";
    put(out, static_cast<std::uint32_t>(36 + data.size()), 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 3, 2);  // IEEE float
    put(out, 1, 2);
    put(out, 8000, 4);
    put(out, 8000 * 4, 4);
    put(out, 4, 2);
    put(out, 32, 2);
    out += "data";
    put(out, static_cast<std::uint32_t>(data.size()), 4);
    return out + data;
}

std::string failureOf(document::Opus& opus, const Bytes& data, const char* kind) {
    try {
        loadAudio(opus, data, "a", kind, 0, 0, 60, 127);
    } catch (const Failure& e) {
        return e.message().empty() ? "(invalid)" : e.message();
    }
    return "(no failure)";
}

TEST(UnrenderableAudio, IsRefusedAsAClipALayerAndAnImpulse) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float bad;
    };
    for (const Case c : {Case{"NaN", nan}, Case{"infinity", inf}, Case{"minus infinity", -inf}, Case{"1e5", 1e5f}}) {
        std::vector<float> samples(4000, 0.25f);
        samples[3999] = c.bad;  // the very last sample, past anything read for a look at the header
        const Bytes data(floatWav(samples));
        for (const char* kind : {"clip", "zone", "A"}) {
            SCOPED_TRACE(std::string(c.what) + " as " + kind);
            document::Opus opus;
            opus.parts.edit().push_back(document::Part3{});
            const document::Opus before = opus;
            EXPECT_EQ(failureOf(opus, data, kind), "请使用有效的单声道或立体声音频");
            EXPECT_EQ(opus, before);
        }
        EXPECT_EQ(checkImpulse(data), "请使用有效的单声道或立体声音频") << c.what;
    }
    // Loud but finite float samples are sound: accepted.
    std::vector<float> loud(4000, 0.25f);
    loud[100] = 8.0f;
    document::Opus opus;
    opus.parts.edit().push_back(document::Part3{});
    EXPECT_EQ(failureOf(opus, Bytes(floatWav(loud)), "clip"), "(no failure)");
    EXPECT_EQ(checkImpulse(Bytes(floatWav(loud))), std::nullopt);
}

TEST(UnrenderableAudio, AFileThatIsNoAudioIsNoImpulseResponse) {
    EXPECT_EQ(checkImpulse(Bytes(std::string("hello, this is not a sound file at all"))),
              "请使用有效的单声道或立体声音频");
}

}  // namespace
}  // namespace quillmar::desk::opus
