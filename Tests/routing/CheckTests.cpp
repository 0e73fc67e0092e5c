// The patch checks: structure, endpoints, topology, publication and readiness, in both languages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Failure.h"
#include "core/Lang.h"
#include "platform/audio/VirtualDevices.h"
#include "quillmar/AppIds.h"
#include "routing/LoopChecks3.h"
#include "routing/LoopPatch3.h"

using namespace quillmar;
using namespace quillmar::routing;

namespace {

// Puts a test into English for one scope and gives back the earlier language on destruction, so an
// early return or a thrown exception can't leave the switch on for the tests after it.
struct English {
    // Read before the constructor body runs, so it holds the language from before
    // setEnglish(true).
    bool was = Lang::english();
    English() { Lang::setEnglish(true); }
    ~English() { Lang::setEnglish(was); }
};

// Turns the outcome of a check into a string that a table can compare: empty when f returns,
// "<invalid>" for a Failure whose isInvalid() holds, otherwise the Failure's message. Other
// exception types aren't caught here and fail the test.
template <class F>
std::string refusal(F&& f) {
    try {
        f();
    } catch (const Failure& e) {
        return e.isInvalid() ? "<invalid>" : e.message();
    }
    return "";
}

// The expected text for each structural refusal, in English, so comparing against it needs the
// English guard to be alive.
const std::string wiring = "Check the wiring, levels and channels.";

std::string structure(const LoopPatch3& p) {
    return refusal([&] { p.validateStructure(); });
}

// One bus recording the main device's channel 0.
LoopPatch3 wired() {
    auto p = LoopPatch3::standard();
    // The same id as the "desk" port in the readiness and publication tests, so the cable from
    // channel 0 finds its device there. The structure case with an interface on the main device
    // relies on it too.
    p.graph.device = "desk";
    p.connect(LoopSource3::input(0), p.graph.buses[0].id);
    return p;
}

// A device as the checks see it. Tests set a name or labels only where the wording decides the
// result; readiness cases leave both at their defaults.
devices::AudioPort3 port(std::string id, int channels, std::string name = "Device",
                         std::vector<std::string> labels = {}) {
    devices::AudioPort3 d;
    d.id = std::move(id);
    d.name = std::move(name);
    d.channels = channels;
    d.labels = std::move(labels);
    return d;
}

}  // namespace

// Each case makes one edit to a fresh wired patch. Limits are mostly tried from both sides: a bus
// gain of 12 passes and 12.0001 is refused, channel 95 passes and 96 is refused.
TEST(LoopChecks, StructureRanges) {
    English en;
    // Every ordered comparison with NaN is false, so a check asking only whether a value lies
    // below the minimum or above the maximum would let it through. The gain and pan cases demand a
    // refusal.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        // A std::function rather than a plain function pointer, because the NaN cases capture a
        // value.
        std::function<void(LoopPatch3&)> edit;
        bool passes;
    };
    const Case cases[] = {
        {"bus gain 12", [](LoopPatch3& p) { p.graph.buses[0].gainDB = 12; }, true},
        {"bus gain -60", [](LoopPatch3& p) { p.graph.buses[0].gainDB = -60; }, true},
        {"bus gain 12.0001", [](LoopPatch3& p) { p.graph.buses[0].gainDB = 12.0001; }, false},
        {"bus gain NaN", [=](LoopPatch3& p) { p.graph.buses[0].gainDB = nan; }, false},
        {"pan 1", [](LoopPatch3& p) { p.graph.cables[0].pan = 1; }, true},
        {"pan -1", [](LoopPatch3& p) { p.graph.cables[0].pan = -1; }, true},
        {"pan 1.01", [](LoopPatch3& p) { p.graph.cables[0].pan = 1.01; }, false},
        {"pan NaN", [=](LoopPatch3& p) { p.graph.cables[0].pan = nan; }, false},
        {"cable gain -61", [](LoopPatch3& p) { p.graph.cables[0].gainDB = -61; }, false},
        {"33 Chinese characters",
         [](LoopPatch3& p) {
             // The character takes three bytes in UTF-8, so 33 of them make 99 bytes, which still
             // passes. The standard name is cleared first so that it doesn't add to the length.
             p.graph.buses[0].name.clear();
             for (int i = 0; i < 33; ++i) p.graph.buses[0].name += "混";
         },
         true},
        {"34 Chinese characters",
         [](LoopPatch3& p) {
             // One character more makes 102 bytes, and the name is refused.
             p.graph.buses[0].name.clear();
             for (int i = 0; i < 34; ++i) p.graph.buses[0].name += "混";
         },
         false},
        {"empty bus name", [](LoopPatch3& p) { p.graph.buses[0].name.clear(); }, false},
        {"no bus",
         [](LoopPatch3& p) {
             // The cables go as well, since a leftover one would point at a missing bus and be a
             // second reason to refuse.
             p.graph.buses.clear();
             p.graph.cables.clear();
         },
         false},
        {"nine buses",
         [](LoopPatch3& p) {
             // The standard patch already has one bus, so eight more make nine.
             for (int i = 0; i < 8; ++i) p.graph.buses.push_back(LoopBus3::make("B"));
         },
         false},
        {"eight buses",
         [](LoopPatch3& p) {
             // Seven more make eight, the largest count that passes. They all share the name "B",
             // which shows that names may repeat while ids may not.
             for (int i = 0; i < 7; ++i) p.graph.buses.push_back(LoopBus3::make("B"));
         },
         true},
        {"a bus id twice", [](LoopPatch3& p) { p.graph.buses.push_back(p.graph.buses[0]); }, false},
        {"a cable id twice",
         [](LoopPatch3& p) {
             // The second cable starts from another channel, so the copied id is the only thing
             // the two have in common that breaks a rule.
             p.connect(LoopSource3::input(1), p.graph.buses[0].id);
             p.graph.cables[1].id = p.graph.cables[0].id;
         },
         false},
        {"two cables from one source to one bus",
         [](LoopPatch3& p) {
             // The reverse of the case before: the copy gets an id of its own, which leaves the
             // repeated pair of source and bus as the only fault.
             auto c = p.graph.cables[0];
             c.id = Uuid::make();
             p.graph.cables.push_back(c);
         },
         false},
        {"a source twice", [](LoopPatch3& p) { p.sources.push_back(LoopSource3::input(0)); }, false},
        {"a cable from an unlisted source", [](LoopPatch3& p) { p.sources.clear(); }, false},
        {"a cable to a missing bus", [](LoopPatch3& p) { p.connect(LoopSource3::input(1), Uuid::make()); }, false},
        {"channel 95", [](LoopPatch3& p) { p.sources.push_back(LoopSource3::input(95)); }, true},
        {"channel 96", [](LoopPatch3& p) { p.sources.push_back(LoopSource3::input(96)); }, false},
        {"interface on the main device", [](LoopPatch3& p) { p.sources.push_back(LoopSource3::interface("desk", 1)); },
         false},
        {"interface without id", [](LoopPatch3& p) { p.sources.push_back(LoopSource3::interface("", 1)); }, false},
        {"application side 2", [](LoopPatch3& p) { p.sources.push_back(LoopSource3::application("a", 2)); }, false},
        {"application id of 513 bytes",
         [](LoopPatch3& p) { p.sources.push_back(LoopSource3::application(std::string(513, 'a'), 0)); }, false},
        {"system side -1", [](LoopPatch3& p) { p.sources.push_back(LoopSource3::system(-1)); }, false},
        {"97 sources",
         [](LoopPatch3& p) {
             // Input 0 is already listed, so the 96 apps from a1 to a96 bring the total to 97.
             // Their ids differ so that no source appears twice.
             for (int i = 1; i < 97; ++i) p.sources.push_back(LoopSource3::application("a" + std::to_string(i), 0));
         },
         false},
        {"device of 1,025 bytes", [](LoopPatch3& p) { p.graph.output = std::string(1025, 'o'); }, false},
        {"a trim under application side 1",
         [](LoopPatch3& p) {
             // Listing the source first rules out the refusal for an unlisted one; what remains is
             // a trim keyed by side 1.
             p.sources.push_back(LoopSource3::application("a", 1));
             // The map has to exist before the next line dereferences it. That line then writes
             // the entry directly, while the other trim cases go through setMix.
             p.graph.sourceMix.emplace();
             (*p.graph.sourceMix)[LoopSource3::application("a", 1)] = {-3, false};
         },
         false},
        {"a trim of an unlisted source",
         [](LoopPatch3& p) {
             // Only input 0 is listed in the wired patch, so this trim belongs to no source.
             p.graph.setMix({-3, false}, LoopSource3::input(9));
         },
         false},
        {"a trim of a listed source",
         [](LoopPatch3& p) {
             p.graph.setMix({-3, false}, LoopSource3::input(0));
         },
         true},
        {"a trim of 13 dB",
         [](LoopPatch3& p) {
             // The same listed source as in the passing case above, so the level alone causes the
             // refusal.
             p.graph.setMix({13, false}, LoopSource3::input(0));
         },
         false},
    };
    // All structural refusals read the same, so the message can't show which rule fired. A new
    // case should therefore break one rule only and say which in its label.
    for (const auto& c : cases) {
        auto p = wired();
        c.edit(p);
        EXPECT_EQ(structure(p), c.passes ? "" : wiring) << c.what;
    }
}

TEST(LoopChecks, EndpointsRefuseTheProgramAndTooManyApps) {
    English en;
    auto p = LoopPatch3::standard();
    const auto bus = p.graph.buses[0].id;
    // Connects both sides of eight apps, sixteen sources in all. They pass because the limit
    // counts apps, not sides.
    for (int i = 0; i < 8; ++i) {
        p.connect(LoopSource3::application("app" + std::to_string(i), 0), bus);
        p.connect(LoopSource3::application("app" + std::to_string(i), 1), bus);
    }
    EXPECT_EQ(refusal([&] { p.validateMacEndpoints(); }), "");
    // Works on a copy so that the patch at the limit stays as it was. One side of a ninth app is
    // enough to go over.
    auto nine = p;
    nine.connect(LoopSource3::application("app8", 0), bus);
    EXPECT_EQ(refusal([&] { nine.validateMacEndpoints(); }), "Connect up to eight apps or choose system audio alone.");

    // A single app is far below the limit, so the refusal here comes from combining it with system
    // audio.
    auto mixed = LoopPatch3::standard();
    mixed.connect(LoopSource3::system(0), bus);
    mixed.connect(LoopSource3::application("app", 0), bus);
    EXPECT_EQ(refusal([&] { mixed.validateMacEndpoints(); }), "Connect up to eight apps or choose system audio alone.");

    // Both of the program's own ids are refused as soon as they are listed, even without a cable,
    // and with the wiring message rather than the one about eight apps.
    for (std::string self : {std::string(appIds::studio), std::string(appIds::companion)}) {
        auto own = LoopPatch3::standard();
        own.sources.push_back(LoopSource3::application(self, 1));  // listed, no cable
        EXPECT_EQ(refusal([&] { own.validateMacEndpoints(); }), wiring) << self;
    }
}

// Gains, pans, mutes and trims may differ between two patches that still match; names, flags,
// devices, sources, cables and the order of buses may not. Live edits in the undo history depend
// on this line between levels and wiring.
TEST(LoopChecks, TopologyIgnoresOnlyLevels) {
    auto p = wired();
    // A second bus with its own cable gives the cases an index 1 to edit and two buses to swap.
    p.graph.buses.push_back(LoopBus3::make("Two"));
    p.connect(LoopSource3::system(1), p.graph.buses[1].id);
    struct Case {
        const char* what;
        std::function<void(LoopPatch3&)> edit;
        bool same;
    };
    const Case cases[] = {
        {"cable gain", [](LoopPatch3& q) { q.graph.cables[0].gainDB = -9; }, true},
        {"cable pan and mute",
         [](LoopPatch3& q) {
             q.graph.cables[1].pan = 0;
             q.graph.cables[1].muted = true;
         },
         true},
        {"bus gain and mute",
         [](LoopPatch3& q) {
             q.graph.buses[1].gainDB = 3;
             q.graph.buses[1].muted = true;
         },
         true},
        {"one more trim",
         [](LoopPatch3& q) {
             // Only side 1 of system audio is listed here, yet the patches still match: the
             // contents of the trim table play no part in the comparison.
             q.graph.setMix({-1, false}, LoopSource3::system(0));
         },
         true},
        {"bus monitor", [](LoopPatch3& q) { q.graph.buses[0].monitor = true; }, false},
        {"bus record", [](LoopPatch3& q) { q.graph.buses[1].record = false; }, false},
        {"bus name", [](LoopPatch3& q) { q.graph.buses[1].name = "Three"; }, false},
        {"monitor output", [](LoopPatch3& q) { q.graph.output = "speakers"; }, false},
        {"another cable", [](LoopPatch3& q) { q.connect(LoopSource3::input(1), q.graph.buses[0].id); }, false},
        {"a listed source", [](LoopPatch3& q) { q.sources.push_back(LoopSource3::input(4)); }, false},
        {"bus order", [](LoopPatch3& q) { std::swap(q.graph.buses[0], q.graph.buses[1]); }, false},
    };
    for (const auto& c : cases) {
        auto q = p;
        c.edit(q);
        EXPECT_EQ(p.topologyMatches(q), c.same) << c.what;
        // Asked in both directions, because a comparison that only looked for its own cables in
        // the other patch would miss an extra one from one side.
        EXPECT_EQ(q.topologyMatches(p), c.same) << c.what;
    }
}

// Runs ready() against fixed lists of devices and running apps. Comparing the whole message shows
// not only that a patch is refused but which check answered.
TEST(LoopChecks, ReadinessInOrder) {
    English en;
    // Channels count from zero: desk offers 0 and 1, so input 2 is refused, while usb offers 0 to
    // 3, so its channel 3 is accepted.
    const std::vector<devices::AudioPort3> inputs{port("desk", 2), port("usb", 4)};
    // The input device appears here as a stereo output too. The feedback case is thus refused for
    // using the same device on both ends, not for a missing output.
    const std::vector<devices::AudioPort3> outputs{port("speakers", 2), port("mono", 1), port("desk", 2)};
    const std::set<std::string> running{"org.example.player"};
    struct Case {
        const char* what;
        std::function<void(LoopPatch3&)> edit;
        std::string message;
    };
    // A bus fresh from LoopBus3::make already records, so adding one without a cable is enough to
    // leave an active bus unfed.
    const Case cases[] = {
        {"recording bus fed", [](LoopPatch3&) {}, ""},
        {"nothing active", [](LoopPatch3& p) { p.graph.buses[0].record = false; },
         "Connect a source to each active bus."},
        {"no cables", [](LoopPatch3& p) { p.graph.cables.clear(); }, "Connect a source to each active bus."},
        {"an unfed recording bus", [](LoopPatch3& p) { p.graph.buses.push_back(LoopBus3::make("Two")); },
         "Connect a source to each active bus."},
        {"an app not running",
         [](LoopPatch3& p) { p.connect(LoopSource3::application("org.example.gone", 0), p.graph.buses[0].id); },
         "Launch the selected apps or disconnect their cables."},
        {"a running app",
         [](LoopPatch3& p) { p.connect(LoopSource3::application("org.example.player", 0), p.graph.buses[0].id); }, ""},
        {"a missing device", [](LoopPatch3& p) { p.graph.device = "gone"; },
         "Input or channel unavailable. Refresh devices."},
        {"a channel beyond the device", [](LoopPatch3& p) { p.connect(LoopSource3::input(2), p.graph.buses[0].id); },
         "Input or channel unavailable. Refresh devices."},
        {"an interface channel",
         [](LoopPatch3& p) { p.connect(LoopSource3::interface("usb", 3), p.graph.buses[0].id); }, ""},
        {"the virtual bus as input", [](LoopPatch3& p) { p.graph.device = std::string(platform::virtualBusNode); },
         "Input or channel unavailable. Refresh devices."},
        {"monitoring on the input device",
         [](LoopPatch3& p) {
             // Monitoring has to be on for the refusal; with the same output and no monitored bus,
             // the next case passes.
             p.graph.buses[0].monitor = true;
             p.graph.output = "desk";
         },
         "To prevent feedback, monitor on a different device."},
        {"the input device as output, unmonitored", [](LoopPatch3& p) { p.graph.output = "desk"; }, ""},
        {"a mono monitor",
         [](LoopPatch3& p) {
             // The output exists but has one channel, so being listed isn't enough for a monitor.
             p.graph.buses[0].monitor = true;
             p.graph.output = "mono";
         },
         "Choose an available stereo monitor output."},
        {"no monitor output", [](LoopPatch3& p) { p.graph.buses[0].monitor = true; },
         "Choose an available stereo monitor output."},
        {"a stereo monitor",
         [](LoopPatch3& p) {
             p.graph.buses[0].monitor = true;
             p.graph.output = "speakers";
         },
         ""},
        {"structure first",
         [](LoopPatch3& p) {
             // Two faults at once. A bus that doesn't record would ask for a source on each active
             // bus, but the gain of 20 is reported instead, which proves that structure is checked
             // before activity.
             p.graph.buses[0].record = false;
             p.graph.buses[0].gainDB = 20;
         },
         wiring},
    };
    for (const auto& c : cases) {
        auto p = wired();
        c.edit(p);
        EXPECT_EQ(refusal([&] { p.ready(inputs, outputs, running, std::nullopt); }), c.message) << c.what;
    }
}

// Sharing a bus with a receiving app must not send that app its own sound, nor pass on an
// interface's return. The cases try each path by which this could happen.
TEST(LoopChecks, PublicationRefusals) {
    English en;
    // Labels go by channel index: desk's channel 1 is "Stereo Mix" and is refused, while channel 0
    // passes. The usb device has no labels, so its name alone marks it as a loop-back.
    const std::vector<devices::AudioPort3> inputs{port("desk", 2, "Desk", {"In 1", "Stereo Mix"}),
                                                  port("usb", 2, "USB Loop-Back"), port("mic", 1, "Mic")};
    struct Case {
        const char* what;
        // Takes the share as well as the patch, since some cases change the bus or the receiver
        // and others the wiring.
        std::function<void(LoopPatch3&, LoopPublish3&)> edit;
        std::string message;
    };
    const Case cases[] = {
        {"a plain channel", [](LoopPatch3&, LoopPublish3&) {}, ""},
        {"an unknown bus", [](LoopPatch3&, LoopPublish3& s) { s.bus = Uuid::make(); },
         "Connect a source to the bus before sharing."},
        {"an unfed bus", [](LoopPatch3& p, LoopPublish3&) { p.graph.cables.clear(); },
         "Connect a source to the bus before sharing."},
        {"no receiver", [](LoopPatch3&, LoopPublish3& s) { s.excluding.clear(); },
         "Disconnect system audio, the virtual return or the receiving app from this mix."},
        {"the receiver feeds it",
         [](LoopPatch3& p, LoopPublish3& s) { p.connect(LoopSource3::application(s.excluding, 1), s.bus); },
         "Disconnect system audio, the virtual return or the receiving app from this mix."},
        {"system audio",
         [](LoopPatch3& p, LoopPublish3&) {
             // System audio feeds a second bus that isn't the shared one, and sharing is still
             // refused: this rule covers the whole patch, not just the published mix.
             p.graph.buses.push_back(LoopBus3::make("L"));
             p.connect(LoopSource3::system(0), p.graph.buses[1].id);
         },
         "Disconnect system audio, the virtual return or the receiving app from this mix."},
        {"monitoring on the virtual bus",
         [](LoopPatch3& p, LoopPublish3&) { p.graph.output = std::string(platform::virtualBusNode); },
         "Disconnect system audio, the virtual return or the receiving app from this mix."},
        {"a Stereo Mix label", [](LoopPatch3& p, LoopPublish3& s) { p.connect(LoopSource3::input(1), s.bus); },
         "Move the interface return to a separate local bus."},
        {"a loop-back device",
         [](LoopPatch3& p, LoopPublish3& s) { p.connect(LoopSource3::interface("usb", 0), s.bus); },
         "Move the interface return to a separate local bus."},
        {"a vanished device",
         [](LoopPatch3& p, LoopPublish3& s) { p.connect(LoopSource3::interface("gone", 0), s.bus); }, "<invalid>"},
        {"a channel beyond the device",
         [](LoopPatch3& p, LoopPublish3& s) { p.connect(LoopSource3::interface("mic", 1), s.bus); }, "<invalid>"},
    };
    for (const auto& c : cases) {
        auto p = wired();
        // Built after the patch, whose bus id it needs, and before the edit, which may replace it.
        // The receiver feeds nothing unless a case connects it.
        LoopPublish3 share{p.graph.buses[0].id, "org.example.call"};
        c.edit(p, share);
        EXPECT_EQ(refusal([&] { share.validate(p, inputs); }), c.message) << c.what;
    }
}

TEST(LoopChecks, MessagesFollowTheLanguageWhenRaised) {
    // Set directly instead of relying on the language that an earlier test left behind.
    Lang::setEnglish(false);
    auto p = wired();
    p.graph.buses[0].gainDB = 40;
    EXPECT_EQ(structure(p), "请检查线路、音量和通道。");
    EXPECT_EQ(loopCheckText(LoopCheck3::loopReturn), "请把声卡回环接到单独的监听总线。");
    // The patch is unchanged from here on, so the different text shows that the language is read
    // when the check fails, not when the patch is made.
    English en;
    EXPECT_EQ(structure(p), wiring);
}
