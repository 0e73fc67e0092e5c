#pragma once

namespace quillmar::audiokit {

// The kit's registered views: the source picker "AudioSources3".
void registerAudioKitViews();

}  // namespace quillmar::audiokit
