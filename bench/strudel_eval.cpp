// Pattern evaluation against the cost of the script libraries themselves.
//
// Times, as medians in one run: `Strudel3::read` of the built-in example at 8 cycles into a new project;
// a dense four-voice pattern at 64 cycles; and a bare context that only evaluates the "production" and
// "strudel" libraries (the least any evaluation must do, since nothing is cached between calls). Prints
// read ÷ bare for the example (goal: at most 3) and the dense pattern's time per 1,000 notes.
//
// --quick evaluates each once to prove that the program still works; it checks no timings.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/Files3.h"
#include "engine/Resources.h"
#include "patterns/Strudel3.h"
#include "platform/script/ScriptContext.h"
#include "Median.h"

using namespace quillmar;

namespace {

std::string library(std::string_view name) {
    for (const auto& folder : engine::Resources::main().folders()) {
        const engine::Resources scripts({folder / "scripts"});
        if (auto path = scripts.find(name, "js")) return Files3::read(*path).string();
    }
    std::fprintf(stderr, "missing %.*s.js\n", static_cast<int>(name.size()), name.data());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 1 : 15;
    const std::string example =
        "stack(\n  note(\"d4 ~ [f#4 a4] <e4 g4>\").s(\"piano\"),\n  s(\"bd [hh hh] sd hh\")\n)";
    const std::string dense =
        "stack(\n  note(\"c4 e4 g4 b4 d5 f5 a5 c6 e4 g4 b4 d5 f5 a5 c6 e6\").s(\"piano\"),\n"
        "  note(\"c2*8 [e2 g2]*4\").s(\"bass\"),\n  note(\"{c5 d5 e5, g5 a5}%16\").s(\"gm_flute\"),\n"
        "  s(\"bd*4, [~ sd]*2, hh*16\")\n)";
    const std::string production = library("production");
    const std::string strudel = library("strudel");

    const double read = quillmar::bench::medianSeconds(runs, [&] { patterns::Strudel3::read(Bytes(example), 8, std::nullopt, 0); });
    std::size_t notes = 0;
    const double denseTime = quillmar::bench::medianSeconds(runs, [&] {
        const auto project = patterns::Strudel3::read(Bytes(dense), 64, std::nullopt, 0);
        notes = static_cast<std::size_t>(project.noteCount());
    });
    const double bare = quillmar::bench::medianSeconds(runs, [&] {
        platform::script::ScriptContext context(std::chrono::seconds(10));
        context.setJson("score", R"({"bars":[],"parts":[]})");
        context.setJson("catalog", "[]");
        context.setJson("defaultPart", "{}");
        context.evaluate(production);
        context.evaluate(strudel);
    });
    std::printf("strudel_eval: example at 8 cycles %.2f ms, bare libraries %.2f ms, read / bare %.2f (goal <= 3)\n",
                read * 1e3, bare * 1e3, read / bare);
    std::printf("strudel_eval: dense pattern at 64 cycles, %zu notes, %.2f ms, %.3f ms per 1,000 notes\n", notes,
                denseTime * 1e3, denseTime * 1e3 / (static_cast<double>(notes) / 1000));
    return 0;
}
