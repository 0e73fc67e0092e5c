#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Bytes.h"
#include "document/Opus.h"
#include "scripts/ScriptHost.h"

// Production scripts rewrite a copy of the whole project; the script sees every field but never the
// audio, which it reaches only through tokens that stand for the project's own assets.
namespace quillmar::scripts {

// Runs a production script against a copy of `opus` and returns the edited project, validated. `opus`
// itself is never changed. Throws `OpusError` with the script's message, `Failure::invalid()` for a source
// over 1 MiB or an unusable result, or the decoder's or validator's error.
document::Opus scripted(const document::Opus& opus, std::string_view source);
document::Opus scripted(const document::Opus& opus, std::string_view source, const ScriptSettings& settings);

// Replaces every audio asset in this order: the impulse responses, then per track its sample (when
// present), the audio of its zones and of its clips. The first exception of `transform` ends the walk.
void mapAssets(document::Opus& opus, const std::function<Bytes(const Bytes&)>& transform);

// The JSON of a new track with default values and a fresh id.
std::string defaultPartJson();

// How `newer` differs from `earlier`, one line per change in the interface language; empty when they
// are the same.
std::vector<std::string> differences(const document::Opus& newer, const document::Opus& earlier, bool english);

}  // namespace quillmar::scripts
