// Speed of the pitch tracker and of the stage's melody vote, as × realtime (seconds of audio per second of
// work). The tracker runs on a FluidSynth-rendered violin melody of 900 s at 12 kHz beside aubio's yinfft
// tracker on the same file (goal: ours takes at most 3 × aubio's time); the vote runs on 616 s of 16 kHz
// noise above its loudness floor, the worst case for its dip search (goal: 20 × realtime), and on a tone.
// Audio to notes in the window: the review panel of the audio clip editor, run as the window runs it (its
// view made twice, the result landing through the event loop), on a sung line made by sox, beside the
// command line's path on the same file (decode at 16 kHz, then the vote); goal: at most 5 × its time.
// `--quick` uses short inputs so the program keeps building and running under ctest; it checks no timings.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "core/Bytes.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "platform/media/Media.h"
#include "transcription/AudioScorePanel3.h"
#include "transcription/AudioTranscription3.h"
#include "transcription/Melody.h"

extern char** environ;

using namespace quillmar;
using quillmar::transcription::AudioTranscription3;

namespace {

constexpr double trackerGoal = 3;  // ours ÷ aubio, in time
constexpr double voteGoal = 20;    // × realtime on noise
constexpr double windowGoal = 5;   // the window's path ÷ the command line's, in time

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs a program (no shell) with its output thrown away; true when it exits with 0.
bool run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A format-0 MIDI file of a looping violin phrase lasting `seconds`, at 120 BPM (960 ticks a second).
std::string melody(double seconds) {
    const int steps[] = {0, 2, 4, 5, 7, 9, 7, 5, 4, 2, 0, -3, -1, 0, 4, 7};
    std::string track("\x00\xff\x51\x03\x07\xa1\x20\x00\xc0\x28", 10);  // tempo; programme 41, violin
    auto delta = [&](std::uint32_t v) {
        std::string bytes(1, char(v & 0x7f));
        while (v >>= 7) bytes.insert(bytes.begin(), char(0x80 | (v & 0x7f)));
        track += bytes;
    };
    const int count = static_cast<int>(seconds / 0.5);
    for (int i = 0; i < count; ++i) {
        const char pitch = char(64 + steps[i % std::size(steps)]);
        delta(i == 0 ? 0 : 48);  // 50 ms between notes
        track += std::string{char(0x90), pitch, char(96)};
        delta(432);  // 450 ms
        track += std::string{char(0x80), pitch, char(0)};
    }
    track += std::string("\x00\xff\x2f\x00", 4);
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    return std::string("MThd", 4) + be32(6) + std::string("\x00\x00\x00\x01\x01\xe0", 6) + "MTrk" +
           be32(static_cast<std::uint32_t>(track.size())) + track;
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int tracker(double seconds, const std::filesystem::path& folder) {
    const auto mid = folder / "melody.mid", rendered = folder / "melody-44k.wav", wav = folder / "melody.wav";
    std::ofstream(mid, std::ios::binary) << melody(seconds);
    if (!run({"fluidsynth", "-ni", "-q", "-g", "0.6", "-r", "44100", "-F", rendered.string(),
              "/usr/share/sounds/sf2/FluidR3_GM.sf2", mid.string()}) ||
        !run({"sox", rendered.string(), "-r", "12000", "-c", "1", "-b", "16", wav.string(), "trim", "0",
              std::to_string(seconds)})) {
        std::fprintf(stderr, "pitch_tracker: fluidsynth or sox failed\n");
        return 1;
    }
    const Bytes data(readAll(wav));
    // The decoder refuses beyond 616 s, so the samples are read whole through the reader.
    auto reader = platform::media().open(data.span());
    std::vector<float> samples;
    std::vector<float> block(8192);
    float* planes[] = {block.data()};
    while (const std::size_t got = reader->read(planes, block.size())) samples.insert(samples.end(), block.begin(), block.begin() + got);
    const double length = static_cast<double>(samples.size()) / 12000;

    double start = now();
    const auto events = AudioTranscription3::analyze(samples, 12000, 28, 100, AudioTranscription3::noteLimit);
    const double ours = now() - start;

    start = now();
    const bool aubioRan = run({"aubiopitch", "-i", wav.string(), "-p", "yinfft", "-u", "midi"});
    const double aubio = now() - start;

    std::printf("pitch tracker on %.0f s of a FluidSynth violin at 12 kHz: %zu notes\n", length, events.size());
    std::printf("  ours   %8.1f × realtime (%.2f s)\n", length / ours, ours);
    if (!aubioRan) {
        std::printf("  aubiopitch -p yinfft did not run\n");
        return 1;
    }
    std::printf("  aubio  %8.1f × realtime (%.2f s, yinfft, process start included)\n", length / aubio, aubio);
    std::printf("  ours ÷ aubio in time: %.2f (goal: at most %.0f)\n", ours / aubio, trackerGoal);
    return 0;
}

void vote(double seconds) {
    constexpr double rate = 16000;
    const auto n = static_cast<std::size_t>(seconds * rate);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.3f, 0.3f);  // rms 0.17, far above the 0.004 floor
    std::vector<float> noise(n), tone(n);
    for (std::size_t i = 0; i < n; ++i) {
        noise[i] = uniform(random);
        tone[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rate));
    }
    const double step = 15.0 / 120;  // sixteenths at 120 BPM
    const auto steps = static_cast<std::int64_t>(seconds / step);
    std::printf("melody vote on %.0f s at 16 kHz:\n", seconds);
    for (const auto& [name, x] : {std::pair<const char*, const std::vector<float>*>{"noise", &noise}, {"tone", &tone}}) {
        const double start = now();
        const auto notes = transcription::melody(*x, 0, step, steps);
        const double took = now() - start;
        std::printf("  %-5s %8.1f × realtime (%.2f s, %zu notes)", name, seconds / took, took, notes.size());
        if (std::strcmp(name, "noise") == 0) std::printf("  goal: at least %.0f", voteGoal);
        std::printf("\n");
    }
}

// A sung line of `seconds`: C4 D4 E4 F4 G4 over and over, half a second each, a softened sawtooth with a
// tremolo, 44.1 kHz 16-bit mono.
bool sungLine(double seconds, const std::filesystem::path& file, const std::filesystem::path& folder) {
    const int pitches[] = {60, 62, 64, 65, 67};
    std::vector<std::string> join{"sox"};
    for (const int p : pitches) {
        const auto piece = (folder / ("sung" + std::to_string(p) + ".wav")).string();
        if (!run({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", piece, "synth", "0.5", "sawtooth",
                  std::to_string(440 * std::pow(2.0, (p - 69) / 12.0)), "lowpass", "1800", "tremolo", "5.5", "20",
                  "fade", "0.02", "0.5", "0.04", "vol", "0.6"}))
            return false;
        join.push_back(piece);
    }
    const auto once = (folder / "sung-once.wav").string();
    if (!run([&] { auto a = join; a.push_back(once); return a; }())) return false;
    std::vector<std::string> repeat{"sox"};
    for (int i = 0; i < static_cast<int>(std::ceil(seconds / 2.5)); ++i) repeat.push_back(once);
    repeat.push_back(file.string());
    return run(repeat);
}

int window(double seconds, const std::filesystem::path& folder) {
    const auto wav = folder / "sung.wav";
    if (!sungLine(seconds, wav, folder)) {
        std::fprintf(stderr, "pitch_tracker: sox failed\n");
        return 1;
    }
    const Bytes data(readAll(wav));

    // The command line: `render --transcribe` over a song long enough for the whole line.
    double start = now();
    const std::vector<float> samples = platform::decode(data.span(), 16000);
    const double step = 15.0 / 120;
    const auto cli = transcription::melody(samples, 0, step, static_cast<std::int64_t>(std::ceil(seconds / step)));
    const double commandLine = now() - start;

    // The window: a recording on the focused track, the whole clip selected, the sheet's panel.
    document::Opus opus;
    document::Clip3 clip;
    clip.id = Uuid::make();
    clip.name = "sung.wav";
    clip.audio = data;
    clip.duration = static_cast<double>(samples.size()) / 16000;
    document::Part3 voice;
    voice.id = Uuid::make();
    voice.name = "Voice";
    voice.instrument = 4;
    voice.clips.set({clip});
    opus.parts.set({(*opus.parts)[0], voice});
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(opus.checked(), fakes.services());
    desk.setFocus(voice.id);

    start = now();
    transcription::AudioScorePanel3 panel(desk, transcription::AudioSelection3(desk, clip, 0, clip.duration));
    panel.appear();
    panel.disappear();  // the sheet's first view goes
    panel.appear();
    while (panel.loading() && now() - start < 600) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    const double windowPath = now() - start;
    if (panel.loading()) {
        std::printf("audio to notes in the window did not finish in 600 s\n");
        return 1;
    }
    std::printf("audio to notes on %.0f s of a sung line:\n", clip.duration);
    std::printf("  command line %8.3f s (%zu notes)\n", commandLine, cli.size());
    std::printf("  window       %8.3f s (%d notes, review panel)\n", windowPath, panel.count());
    std::printf("  window ÷ command line in time: %.2f (goal: at most %.0f)\n", windowPath / commandLine, windowGoal);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto defaults = std::make_shared<platform::MemoryDefaults>();
    platform::installDefaults(defaults);
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmar-pitch-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path folder = pattern;
    int status = tracker(quick ? 20 : 900, folder);
    if (window(quick ? 5 : 120, folder) != 0) status = 1;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    vote(quick ? 5 : 616);
    return status;
}
