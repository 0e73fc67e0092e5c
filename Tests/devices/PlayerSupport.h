#pragma once

// Shared by the player tests: an application object for the main-thread callbacks, a loop that runs its
// events while waiting, WAV data made by the program's own writer, and a fake sound server with two sinks.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/Bytes.h"
#include "support/EventLoop.h"
#include "document/BeatClock3.h"
#include "engine/Bounce3.h"
#include "platform/audio/fake/FakeAudio.h"

namespace quillmar::devices::playertest {

using quillmar::testing::application;
using quillmar::testing::spin;

// A 16-bit stereo WAV at 44,100 Hz whose bar i (of `bar` frames each) holds the constant (i + 1) / 8 on
// the left and its negation on the right.
inline Bytes steps(std::size_t bars, std::size_t bar) {
    engine::Bounce3 mix;
    for (std::size_t i = 0; i < bars * bar; ++i) {
        float v = float(i / bar + 1) / 8.0f;
        mix.left.push_back(v);
        mix.right.push_back(-v);
    }
    return mix.wav(44100, 16);
}

// Bars of 4/4 at `bpm`.
inline document::BeatClock3 clock(std::size_t bars, double bpm) {
    document::Bar3 b;
    b.bpm = b.endBPM = bpm;
    return document::BeatClock3(std::vector<document::Bar3>(bars, b));
}

// A fake sound server for the process: "desk" (the default, id 40) and "phones" (41).
struct WithFakeServer : ::testing::Test {
    std::shared_ptr<platform::FakeAudio> fake = std::make_shared<platform::FakeAudio>();
    std::shared_ptr<platform::AudioSystem> previous;

    void SetUp() override {
        application();
        platform::AudioGraph g;
        for (auto [id, name] : {std::pair{40u, "desk"}, std::pair{41u, "phones"}}) {
            platform::AudioNodeInfo n;
            n.id = id;
            n.name = name;
            n.description = name;
            n.mediaClass = "Audio/Sink";
            n.positions = {"FL", "FR"};
            n.rate = 48000;
            g.nodes.push_back(n);
        }
        g.defaultSink = "desk";
        fake->setGraph(g);
        previous = platform::installAudioSystem(fake);
    }
    void TearDown() override { platform::installAudioSystem(previous); }

    // The newest stream, once one exists.
    platform::FakeOutputStream* newest() {
        auto list = fake->streams();
        return list.empty() ? nullptr : list.back();
    }
    std::size_t streamCount() { return fake->streams().size(); }
    // The stream still exists and runs (a player that is let go takes its stream with it).
    bool sounding(platform::FakeOutputStream* stream) {
        for (auto* s : fake->streams())
            if (s == stream) return s->running();
        return false;
    }
};

}  // namespace quillmar::devices::playertest
