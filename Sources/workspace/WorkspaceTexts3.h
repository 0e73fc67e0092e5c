#pragma once

#include <optional>
#include <string>
#include <vector>

#include "routing/LoopPatch3.h"

// The routing workspace's read-outs and naming rules, as plain functions so tables can check them.
namespace quillmar::workspace {

// "mm:ss" of the whole seconds; minutes are not capped. A non-finite or negative time reads 00:00.
std::string clock(double seconds);
// "12.3 / 900.0 s"; a non-finite or negative value reads 0.0.
std::string elapsedTip(double elapsed, double seconds);
// "%+.1f dB" with a full stop whatever the locale.
std::string gainReadout(double db);
// "C" within 0.01 of the centre, else L or R and the whole percent.
std::string panReadout(double pan);
// Where "Reset gain and pan" puts a source: app and system sides hard left and right, channels centred.
double defaultPan(const routing::LoopSource3& source);
// The first of "Mix 2"…"Mix 9" that no bus carries; none when all are taken.
std::optional<std::string> nextBusName(const std::vector<routing::LoopBus3>& buses);

// The monitor picker's texts.
struct MonitorTexts3 {
    std::string caption;   // "Shared monitor" with two or more monitored buses
    std::string device;    // the current port's name, or "Device offline"
    std::string buses;     // display names joined with ", "
    std::string summary;   // device · buses
    bool offline = false;
};
MonitorTexts3 monitorTexts(const routing::LoopGraph3& graph, const std::vector<devices::AudioPort3>& outputs,
                           bool english);

// What the transport's scope and status lines read of the session.
struct TransportFacts3 {
    bool armed = false;        // a bus records
    bool monitored = false;    // a bus is monitored
    bool wholeSystem = false;  // whole-system audio feeds a bus
    bool waiting = false;      // starting or stopping
    bool running = false;
    bool shared = false;            // a bus id is published to the virtual bus
    std::optional<std::string> sharedName;  // that bus's display name, when a bus still has the id
};
// One line of what the routing does.
std::string scope(const TransportFacts3& facts, bool english);
// The window's status line.
std::string windowStatus(const TransportFacts3& facts, bool english);
TransportFacts3 transportFacts(const routing::LoopPatch3& patch, const std::optional<Uuid>& sharedBus, bool waiting,
                               bool running, bool english);

// The take row's line: how many takes are held and how many of them are saved.
std::string takeStatus(std::size_t takes, std::size_t saved, bool allSaved, bool english);

}  // namespace quillmar::workspace
