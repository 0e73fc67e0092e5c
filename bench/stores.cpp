// The settings stores that grow with a person's use, at sizes far beyond daily ones: guitar presets
// (1,000 / 5,000 / 100,000), lesson progress with names of lessons this build does not know (20,000 /
// 200,000) and routing presets (6,000). For each it times the work that grows with the store: reading
// and listing it as its panel does when shown, and writing it back with one entry more. It prints the
// median time per entry of each step and the ratio of that time to the smallest size's, so a step that
// grows faster than the store shows as a ratio well above 1. Goal: ratios near 1, and a guitar library
// of 100,000 presets read and listed in under a second.
//
// --quick runs each store once at a hundredth of the sizes so that the program keeps building and running
// under ctest; it checks no timings.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Median.h"
#include "core/GuitarRig.h"
#include "core/Json.h"
#include "learning/LessonAttempt3.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopPresets3.h"
#include "scenes/PedalChain3.h"

using namespace quillmar;
namespace fs = std::filesystem;

namespace {

struct Step {
    std::string name;
    std::function<void()> work;
};

struct Size {
    std::size_t entries;
    std::vector<double> seconds;  // one per step
};

// Times each step of each size and prints a table: seconds in all, µs per entry, ratio per entry to the
// first size.
void report(const char* store, const std::vector<std::size_t>& sizes, int runs,
            const std::function<std::vector<Step>(std::size_t)>& steps) {
    std::vector<Size> measured;
    std::vector<std::string> names;
    for (std::size_t n : sizes) {
        const std::vector<Step> all = steps(n);
        Size size{n, {}};
        names.clear();
        for (const Step& step : all) {
            names.push_back(step.name);
            size.seconds.push_back(bench::medianSeconds(runs, step.work));
        }
        measured.push_back(size);
    }
    std::printf("%s\n", store);
    for (std::size_t s = 0; s < names.size(); ++s) {
        for (const Size& size : measured) {
            const double perEntry = size.seconds[s] / double(size.entries);
            const double first = measured.front().seconds[s] / double(measured.front().entries);
            std::printf("  %-28s %8zu entries  %9.4f s  %8.3f µs/entry  ratio %6.2f\n", names[s].c_str(), size.entries,
                        size.seconds[s], perEntry * 1e6, first > 0 ? perEntry / first : 0.0);
        }
    }
    std::fflush(stdout);
}

std::string presetLibrary(std::size_t n) {
    // Rigs of one to three pedals, as people save them, under names of about a dozen characters.
    json::Value root = json::Value::object(n);
    for (std::size_t i = 0; i < n; ++i) {
        GuitarRig rig;
        rig.pedals.clear();
        for (std::size_t k = 0; k <= i % 3; ++k)
            rig.pedals.push_back(Pedal::make(allEffectKinds[(i + k) % allEffectKinds.size()]));
        root.set("Preset " + std::to_string(i), rig.toJson());
    }
    return json::writeEscapingSlashes(root);
}

std::vector<Step> guitarSteps(std::size_t n) {
    auto defaults = std::make_shared<platform::MemoryDefaults>();
    const std::string library = presetLibrary(n);
    defaults->set(scenes::presetLibraryKey, library);
    GuitarRig current;
    return {
        // What the pedalboard reads when it is shown: the names, the title of the current rig, the note
        // on what could not be read.
        {"guitar: show",
         [defaults, current, n] {
             const scenes::StoredPresets stored = scenes::readPresets(*defaults);
             std::size_t names = 0;
             for (const auto& entry : stored.presets) names += entry.first.size();
             const std::string title = scenes::presetTitle(current, stored.presets, true);
             const std::string note = scenes::unreadNote(stored, true);
             if (names == 0 && n > 0) std::abort();
         }},
        // Saving one more and deleting it again: each rewrites the whole library.
        {"guitar: save and delete",
         [defaults, current] {
             scenes::storePreset(*defaults, "Bench preset", current);
             scenes::storePreset(*defaults, "Bench preset", std::nullopt);
         }},
    };
}

std::vector<Step> lessonSteps(std::size_t n) {
    // Every lesson of this build done, then names of a newer build's lessons.
    std::string stored;
    for (learning::Lesson3 lesson : learning::allLessons) stored += std::string(learning::rawValue(lesson)) + ",";
    for (std::size_t i = 0; i < n; ++i) stored += "future-lesson-" + std::to_string(i) + (i + 1 < n ? "," : "");
    return {
        {"lessons: read and list",
         [stored] {
             const learning::LearningProgress3 progress(stored);
             if (progress.next() || progress.unknown.empty()) std::abort();
         }},
        {"lessons: write back",
         [stored] {
             learning::LearningProgress3 progress(stored);
             if (progress.storage().size() < stored.size() / 2) std::abort();
         }},
    };
}

std::vector<Step> routingSteps(std::size_t n, const fs::path& folder) {
    const fs::path file = folder / ("Patches-" + std::to_string(n) + ".json");
    json::Value root = json::Value::object(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto patch = routing::LoopPatch3::standard();
        patch.connect(routing::LoopSource3::input(std::int64_t(i % 8)), patch.graph.buses[0].id);
        root.set("Patch " + std::to_string(i), patch.toJson());
    }
    {
        const std::string text = json::write(root);
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size()) std::abort();
        std::fclose(out);
    }
    return {
        // The companion lists the presets as it starts.
        {"routing: read and list",
         [file] {
             try {
                 const auto names = routing::LoopPresets3::names(routing::LoopPresets3::read(file));
                 if (names.empty()) std::abort();
             } catch (const std::exception& e) {
                 std::printf("  routing presets refused: %s\n", e.what());
             }
         }},
    };
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const std::size_t scale = quick ? 100 : 1;
    const int runs = quick ? 1 : 3;
    const auto sized = [&](std::vector<std::size_t> sizes) {
        for (auto& s : sizes) s = std::max<std::size_t>(1, s / scale);
        return sizes;
    };

    report("guitar presets", sized({1'000, 5'000, 100'000}), runs, guitarSteps);
    report("lesson progress (unknown names)", sized({20'000, 200'000}), runs, lessonSteps);

    char base[] = "/tmp/quillmar-stores-XXXXXX";
    if (!mkdtemp(base)) return 1;
    const fs::path folder = base;
    report("routing presets", sized({1'000, 6'000}), runs,
           [&](std::size_t n) { return routingSteps(n, folder); });
    fs::remove_all(folder);
    return 0;
}
