/*
 * Runs JavaScript in a JavaScriptCore context of its own and bounds the running time of an
 * evaluation. The constructor makes group and context and evaluates the script that silences the
 * console; unless all of that worked, the setters and evaluate() refuse. evaluate() arms the
 * group's time limit, whose callback shares State with it: the callback renews the limit slice by
 * slice until the allowance is spent, then sets `fired`, by which evaluate() tells a time-out from
 * an ordinary exception.
 */
#include "platform/script/linux/Engine.h"

#include "core/Text.h"

#include <JavaScriptCore/JavaScript.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

// The watchdog entry points are exported by the library but their header is not installed.
extern "C" {
// These must match the library by hand: C symbols carry no types, so a wrong signature would still
// link. The callback returns true to end the script and false to let it go on.
typedef bool (*JSShouldTerminateCallback)(JSContextRef, void*);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef, double limit, JSShouldTerminateCallback,
                                                   void* context);
JS_EXPORT void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef);
}

namespace quillmar::platform::script {

namespace {

// The watchdog wakes this often to look at the allowance.
constexpr double sliceSeconds = 0.25;

// Replaces the engine's console before anything else runs: its output would reach the program's own.
constexpr std::string_view silentConsole =
    "(function(){var n=function(){};var c={};"
    "['log','info','warn','error','debug','trace','dir','dirxml','table','group','groupCollapsed','groupEnd',"
    "'time','timeEnd','timeLog','assert','count','countReset','profile','profileEnd','clear'].forEach("
    "function(k){c[k]=n;});"
    "Object.defineProperty(globalThis,'console',{value:c,writable:true,configurable:true,enumerable:false});"
    "})();";

// Owns one reference to an engine string and releases it at the end of the scope; a copy would
// release it twice.
struct JSText {
    JSStringRef ref;
    explicit JSText(std::string_view utf8text) {
        const std::u16string units = text::utf16(utf8text);
        ref = JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(units.data()), units.size());
    }
    // Takes over a reference the caller already holds, without retaining it again.
    explicit JSText(JSStringRef adopted) : ref(adopted) {}
    ~JSText() {
        if (ref) JSStringRelease(ref);
    }
    JSText(const JSText&) = delete;
    JSText& operator=(const JSText&) = delete;
};

std::string toUtf8(JSStringRef s) {
    // The engine's buffer has no terminator, so its length must go along.
    const JSChar* chars = JSStringGetCharactersPtr(s);
    return text::utf8(std::u16string_view(reinterpret_cast<const char16_t*>(chars), JSStringGetLength(s)));
}

// String(value), or nothing when the conversion throws.
std::optional<std::string> stringOf(JSContextRef ctx, JSValueRef value) {
    JSValueRef exception = nullptr;
    // Converting an object can run the script's own toString, which may throw.
    JSStringRef s = JSValueToStringCopy(ctx, value, &exception);
    if (!s || exception) {
        if (s) JSStringRelease(s);
        return std::nullopt;
    }
    JSText owned(s);
    return toUtf8(s);
}

}  // namespace

// The watchdog holds this object's address, so it must stay in place while a limit is set on the
// group.
struct Engine::State {
    JSContextGroupRef group = nullptr;
    JSGlobalContextRef context = nullptr;
    double allowance = 0;
    std::chrono::steady_clock::time_point started;
    bool fired = false;
    bool ready = false;

    // The first slice of every evaluation: the whole allowance when that is shorter.
    double firstSlice() const { return std::clamp(allowance, 0.001, sliceSeconds); }

    void arm(double seconds) { JSContextGroupSetExecutionTimeLimit(group, seconds, &State::shouldTerminate, this); }

    static bool shouldTerminate(JSContextRef, void* info) {
        auto* self = static_cast<State*>(info);
        // Steady-clock time, so time spent waiting counts against the allowance too.
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - self->started).count();
        // A millisecond of slack: the watchdog may wake a hair before the slice it was given.
        if (elapsed + 0.001 >= self->allowance) {
            self->fired = true;
            return true;
        }
        // The engine's watchdog fires once per limit it is given: without a new one the script would run
        // unwatched from here on.
        self->arm(std::clamp(self->allowance - elapsed, 0.001, sliceSeconds));
        return false;
    }
};

Engine::Engine(ScriptContext::Allowance allowance) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.allowance = std::max(0.0, allowance.count());
    s.group = JSContextGroupCreate();
    if (!s.group) return;
    s.context = JSGlobalContextCreateInGroup(s.group, nullptr);
    if (!s.context) return;
    // Set early because evaluate() refuses to run while this is false; the console script's
    // outcome then decides the lasting value.
    s.ready = true;
    s.ready = evaluate(silentConsole).ok();
}

bool Engine::start() {
    JSContextGroupRef group = JSContextGroupCreate();
    if (!group) return false;
    JSContextGroupRelease(group);
    return true;
}

Engine::~Engine() {
    State& s = *state_;
    // The callback points into State, which goes with this object, so the limit is cleared before
    // anything is released.
    if (s.group) JSContextGroupClearExecutionTimeLimit(s.group);
    if (s.context) JSGlobalContextRelease(s.context);
    if (s.group) JSContextGroupRelease(s.group);
}

bool Engine::ready() const noexcept { return state_->ready; }

bool Engine::setString(std::string_view name, std::string_view text) {
    if (!state_->ready) return false;
    JSContextRef ctx = state_->context;
    JSText key(name), value(text);
    JSValueRef exception = nullptr;
    JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), key.ref, JSValueMakeString(ctx, value.ref),
                        kJSPropertyAttributeNone, &exception);
    return exception == nullptr;
}

bool Engine::setJson(std::string_view name, std::string_view json) {
    if (!state_->ready) return false;
    JSContextRef ctx = state_->context;
    JSText key(name), text(json);
    // Null here means the text did not parse; the JSON text `null` gives a real value and is
    // accepted.
    JSValueRef value = JSValueMakeFromJSONString(ctx, text.ref);
    if (!value) return false;
    JSValueRef exception = nullptr;
    JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), key.ref, value, kJSPropertyAttributeNone, &exception);
    return exception == nullptr;
}

Evaluation Engine::evaluate(std::string_view source) {
    Evaluation result;
    State& s = *state_;
    if (!s.ready) {
        result.status = Evaluation::Status::exception;
        return result;
    }
    JSContextRef ctx = s.context;
    JSText script(source);
    // A timed-out evaluation leaves the flag set, and it must not colour this one.
    s.fired = false;
    s.arm(s.firstSlice());
    s.started = std::chrono::steady_clock::now();
    JSValueRef exception = nullptr;
    JSValueRef value = JSEvaluateScript(ctx, script.ref, nullptr, nullptr, 1, &exception);
    // `fired` alone is not enough: a script that still completed keeps its value.
    if (s.fired && (exception || !value)) {
        result.status = Evaluation::Status::timedOut;
        return result;
    }
    s.fired = false;
    if (exception || !value) {
        result.status = Evaluation::Status::exception;
        if (exception) {
            result.exceptionText = stringOf(ctx, exception);
            JSValueRef lineValue = nullptr;
            if (JSValueIsObject(ctx, exception)) {
                // Kept apart from `exception`, so a `line` getter that throws only leaves the line
                // absent and the first error stands.
                JSValueRef thrown = nullptr;
                JSObjectRef object = JSValueToObject(ctx, exception, &thrown);
                JSText key("line");
                if (object && !thrown) lineValue = JSObjectGetProperty(ctx, object, key.ref, &thrown);
                if (thrown) lineValue = nullptr;
            } else {
                // A thrown primitive has no "line" of its own.
                lineValue = JSValueMakeUndefined(ctx);
            }
            if (lineValue) result.exceptionLine = stringOf(ctx, lineValue);
        }
        return result;
    }
    // Other values succeed without text: `1+1` gives none, `String(1+1)` gives "2".
    if (JSValueIsString(ctx, value)) result.text = stringOf(ctx, value);
    return result;
}

}  // namespace quillmar::platform::script
