/*
 * Runs one script in a single engine context and turns each way it can fail into an exception of
 * the caller's flavour. The constructor checks the size and the engine, then sets the first
 * global. Loading a library, binding JSON and fetching the result all go through eval, so its
 * status checks cover them as well as the script itself. Globals made by one step stay for the
 * next, so libraries have to be loaded before the text that calls them.
 */
#include "scripts/ScriptHost.h"

#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "scripts/ScoreScript.h"

namespace quillmar::scripts {

const engine::Resources& shippedLibraries() {
    // Built once, on the first call, even when several worker threads arrive together; hosts keep
    // a reference to it.
    static const engine::Resources libraries = [] {
        std::vector<std::filesystem::path> folders;
        for (const auto& folder : engine::Resources::main().folders()) folders.push_back(folder / "scripts");
        return engine::Resources(std::move(folders));
    }();
    return libraries;
}

std::string ScriptFlavour::Words::text() const { return tr2(zh, en); }

const ScriptFlavour& ScriptFlavour::score() {
    static const ScriptFlavour flavour{Error::score,
                                       true,
                                       {"脚本运行失败", "Script execution failed"},
                                       {"缺少脚本库 ", "Missing script library "},
                                       8'388'608,
                                       {"脚本运行超时", "Script timed out"}};
    return flavour;
}

const ScriptFlavour& ScriptFlavour::production() {
    static const ScriptFlavour flavour{Error::production,
                                       false,
                                       {"脚本错误", "Script error"},
                                       {"缺少脚本资源 ", "Missing script resource "},
                                       64'000'000,
                                       {"脚本运行超时", "Script timed out"}};
    return flavour;
}

void ScriptFlavour::fail(std::string message) const {
    if (error == Error::score) throw ScoreError(std::move(message));
    throw OpusError(std::move(message));
}

void ScriptFlavour::oversize() const {
    if (error == Error::score)
        throw ScoreError(tr2("脚本过大（最多 1 MiB）或引擎不可用", "Script too large (at most 1 MiB) or engine unavailable"));
    // Production gets the same general failure here as for a bad result, while the score flavour
    // words the two cases differently.
    throw Failure::invalid();
}

void ScriptFlavour::invalidResult() const {
    if (error == Error::score) throw ScoreError(tr2("歌曲结果无效", "Invalid song result"));
    throw Failure::invalid();
}

namespace {
// Returns the flavour so that the check can sit in the initialiser of flavour_, the first member,
// which runs before context_ is made. Exactly 1,048,576 bytes pass; one more is refused.
const ScriptFlavour& sized(const ScriptFlavour& flavour, std::string_view source) {
    // Before any context exists: a huge text costs nothing but its length.
    if (source.size() > maxSourceBytes) flavour.oversize();
    return flavour;
}
}  // namespace

// The source is only measured here and must be handed in again through text or eval. Libraries
// given in the settings are held by reference, so they must outlive the host.
ScriptHost::ScriptHost(const ScriptFlavour& flavour, std::string_view source, const ScriptSettings& settings)
    : flavour_(sized(flavour, source)),
      libraries_(settings.libraries ? *settings.libraries : shippedLibraries()),
      context_(settings.allowance, settings.stop) {
    if (!context_.ready()) flavour_.oversize();
    // Read by the libraries as they load, to word their refusals.
    text("interfaceLanguage", Lang::english() ? "en" : "zh");
}

std::string ScriptHost::handle(const platform::script::Evaluation& e) const {
    std::string text = e.exceptionText.value_or("JavaScript error");
    if (flavour_.lineText) text += " · line " + e.exceptionLine.value_or("?");
    return text;
}

std::optional<std::string> ScriptHost::eval(std::string_view source) {
    const platform::script::Evaluation e = context_.evaluate(source);
    using Status = platform::script::Evaluation::Status;
    if (e.status == Status::timedOut) flavour_.fail(flavour_.timedOut.text());
    if (e.status == Status::outOfMemory) flavour_.fail(platform::script::ScriptContext::outOfMemoryMessage());
    if (e.status == Status::failed) flavour_.fail(platform::script::ScriptContext::failedMessage());
    // Stored rather than thrown at once: a filled box_ fails the next test, and the last line
    // throws it. After an exception, this host therefore refuses later evaluations too, even ones
    // that succeed.
    if (e.status == Status::exception) box_ = handle(e);
    if (e.ok() && !box_) return e.text;
    flavour_.fail(box_ ? *box_ : flavour_.defaultText.text());
}

void ScriptHost::bind(std::string_view name, std::string_view json) {
    text("payload", json);
    // The JSON travels as a string value, so quotes or line breaks in it cannot change the code.
    // The name is pasted into the source and must be a plain identifier.
    eval("var " + std::string(name) + "=JSON.parse(payload);payload=undefined;");
}

void ScriptHost::load(std::string_view name) {
    const auto path = libraries_.find(name, "js");
    if (!path) flavour_.fail(flavour_.missingPrefix.text() + std::string(name));
    const Bytes source = Files3::read(*path);
    eval(source.view());
}

void ScriptHost::text(std::string_view name, std::string_view value) {
    if (!context_.setString(name, value)) flavour_.fail(flavour_.defaultText.text());
}

std::string ScriptHost::result(std::string_view wrapper) {
    std::optional<std::string> value = eval(wrapper);
    // An empty string still counts as a value and passes; a text of exactly resultCap bytes does
    // too.
    if (!value || value->size() > flavour_.resultCap) flavour_.invalidResult();
    return std::move(*value);
}

}  // namespace quillmar::scripts
