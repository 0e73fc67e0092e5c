// What the script worker costs against running the engine in this process, in one run.
//
// Times, as medians: a small score script, and a pattern evaluation of the kind each edit triggers (the
// project's globals, the "production" and "strudel" libraries, one pattern), each through a warm worker
// (`ScriptContext`) and in process (`Engine`); a cold worker's start (a context made while every warm
// worker is taken) against the start of /bin/true. Prints warm ÷ in process for the pattern evaluation
// (goal: at most 1.3) and cold start ÷ /bin/true (goal: at most 20).
//
// --quick runs each once to prove that the program still works; it checks no timings.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Files3.h"
#include "engine/Resources.h"
#include "platform/script/ScriptContext.h"
#include "platform/script/linux/Engine.h"
#include "Median.h"

using namespace quillmar;
using platform::script::Engine;
using platform::script::ScriptContext;

extern char** environ;

namespace {

std::string library(std::string_view name) {
    for (const auto& folder : engine::Resources::main().folders()) {
        const engine::Resources scripts({folder / "scripts"});
        if (auto path = scripts.find(name, "js")) return Files3::read(*path).string();
    }
    std::fprintf(stderr, "missing %.*s.js\n", static_cast<int>(name.size()), name.data());
    std::exit(1);
}

// The steps of one evaluation, on either kind of context.
template <class Context>
void pattern(Context& context, const std::string& production, const std::string& strudel) {
    context.evaluate("globalThis.performance = {now: function () { return Date.now(); }};"
                     "globalThis.process = {env: {NODE_ENV: 'production'}};");
    context.setJson("score", R"({"bars":[],"parts":[]})");
    context.setJson("catalog", "[]");
    context.setJson("defaultPart", "{}");
    context.evaluate(production);
    context.evaluate(strudel);
    context.setString("patternText", "stack(note(\"d4 ~ [f#4 a4] <e4 g4>\").s(\"piano\"), s(\"bd [hh hh] sd hh\"))");
    context.evaluate("typeof strudel3");
}

template <class Context>
void score(Context& context) {
    context.setJson("song", R"({"title":"x","bpm":96,"events":[]})");
    context.evaluate("var n = []; for (let i = 0; i < 64; i++) n.push({t: 0, n: 60 + i % 12, s: i, d: 1, v: 100});"
                     "JSON.stringify({title: song.title, events: n})");
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 1 : 21;
    const std::string production = library("production");
    const std::string strudel = library("strudel");
    const auto allowance = std::chrono::seconds(10);

    { ScriptContext warmUp(allowance); }  // the first worker, so the timings below find it warm
    const double workerPattern = quillmar::bench::medianSeconds(runs, [&] {
        ScriptContext context(allowance);
        pattern(context, production, strudel);
    });
    const double localPattern = quillmar::bench::medianSeconds(runs, [&] {
        Engine context(allowance);
        pattern(context, production, strudel);
    });
    const double workerScore = quillmar::bench::medianSeconds(runs, [&] {
        ScriptContext context(allowance);
        score(context);
    });
    const double localScore = quillmar::bench::medianSeconds(runs, [&] {
        Engine context(allowance);
        score(context);
    });

    // Every context held, so each new one starts a worker of its own.
    std::vector<std::unique_ptr<ScriptContext>> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<ScriptContext>(allowance));
    const double cold = quillmar::bench::medianSeconds(quick ? 1 : 9, [&] { held.push_back(std::make_unique<ScriptContext>(allowance)); });
    held.clear();
    const double trueStart = quillmar::bench::medianSeconds(quick ? 1 : 21, [] {
        char name[] = "true";
        char* args[] = {name, nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, "/bin/true", nullptr, nullptr, args, environ) == 0) ::waitpid(pid, nullptr, 0);
    });

    std::printf("script_worker: pattern evaluation %.2f ms warm worker, %.2f ms in process, ratio %.2f (goal <= 1.3)\n",
                workerPattern * 1e3, localPattern * 1e3, workerPattern / localPattern);
    std::printf("script_worker: small score script %.3f ms warm worker, %.3f ms in process, ratio %.2f\n",
                workerScore * 1e3, localScore * 1e3, workerScore / localScore);
    std::printf("script_worker: cold worker start %.2f ms, /bin/true %.2f ms, ratio %.1f (goal <= 20)\n", cold * 1e3,
                trueStart * 1e3, cold / trueStart);
    return 0;
}
