#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "platform/appicons/fake/FakeDesktopEntries.h"
#include "platform/audio/fake/FakeAudio.h"

namespace quillmar::appaudio::test {

// A fake sound server and fake application folders, installed for one test.
struct FakeServer {
    std::shared_ptr<platform::FakeAudio> audio = std::make_shared<platform::FakeAudio>();
    std::shared_ptr<platform::FakeDesktopEntries> entries = std::make_shared<platform::FakeDesktopEntries>();
    std::shared_ptr<platform::AudioSystem> previousAudio;
    std::shared_ptr<platform::DesktopEntries> previousEntries;
    platform::AudioGraph graph;
    std::uint32_t next = 100;

    FakeServer() {
        previousAudio = platform::installAudioSystem(audio);
        previousEntries = platform::installDesktopEntries(entries);
        platform::AudioNodeInfo sink;
        sink.id = 1;
        sink.name = "quillmar-test-sink";
        sink.mediaClass = "Audio/Sink";
        graph.nodes.push_back(sink);
        audio->setGraph(graph);
    }
    ~FakeServer() {
        platform::installAudioSystem(previousAudio);
        platform::installDesktopEntries(previousEntries);
    }

    // A client of process `pid` saying `appId` (and `binary`), with one output stream in `state`; with
    // `onStream` the id is stated by the stream only, as pw-play does.
    std::uint32_t client(std::int64_t pid, std::string appId, std::string binary = {},
                         platform::NodeState state = platform::NodeState::running, bool onStream = false) {
        platform::AudioClientInfo c;
        c.id = next++;
        c.pid = pid;
        if (!onStream) c.appId = appId;
        c.binary = std::move(binary);
        graph.clients.push_back(c);
        platform::AudioNodeInfo n;
        n.id = next++;
        n.name = "stream." + std::to_string(n.id);
        n.mediaClass = "Stream/Output/Audio";
        n.client = c.id;
        n.state = state;
        if (onStream) n.appId = appId;
        graph.nodes.push_back(n);
        audio->setGraph(graph);
        return n.id;
    }

    static std::int64_t ownPid() { return ::getpid(); }
};

}  // namespace quillmar::appaudio::test
