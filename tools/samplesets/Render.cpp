/*
 * Plays a single note through FluidSynth without a sound device and returns it as 16-bit mono. The
 * order matters: the settings are complete before the synthesizer is made from them, and the
 * soundfont and programme are in place before the note starts. The held part and the release are
 * rendered by two calls into the same buffers, with the note-off between them.
 */
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Builder.h"
#include "core/Failure.h"

namespace quillmar::samplesets {

namespace {

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};

// Also used on the soundfont's id, since loading returns the same failure value in place of an id.
void check(int result, const char* what) {
    if (result == FLUID_FAILED) throw Failure(std::string("FluidSynth: ") + what + " failed");
}

}  // namespace

std::vector<std::int16_t> renderNote(const std::filesystem::path& soundfont, int program, int key, double hold,
                                     double tail) {
    // Only offline rendering: no audio driver, no MIDI driver, no shell.
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
    if (!settings) throw Failure("FluidSynth: no settings");
    check(fluid_settings_setnum(settings.get(), "synth.sample-rate", 44100.0), "sample rate");
    check(fluid_settings_setint(settings.get(), "synth.reverb.active", 0), "reverb off");
    check(fluid_settings_setint(settings.get(), "synth.chorus.active", 0), "chorus off");
    check(fluid_settings_setint(settings.get(), "synth.cpu-cores", 1), "one thread");
    check(fluid_settings_setnum(settings.get(), "synth.gain", 1.0), "gain");
    // Declared after `settings` so that it is destroyed first; a synthesizer must not outlive its
    // settings.
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth(new_fluid_synth(settings.get()));
    if (!synth) throw Failure("FluidSynth: no synthesizer");
    const int id = fluid_synth_sfload(synth.get(), soundfont.c_str(), 1);
    check(id, "loading the soundfont");
    check(fluid_synth_program_select(synth.get(), 0, id, 0, program), "programme select");

    // A hold of 2.6 s is 114,660 frames.
    const auto on = static_cast<int>(std::lround(hold * 44100));
    const auto off = static_cast<int>(std::lround(tail * 44100));
    std::vector<float> left(static_cast<std::size_t>(on + off)), right(left.size());
    check(fluid_synth_noteon(synth.get(), 0, key, 100), "note on");
    check(fluid_synth_write_float(synth.get(), on, left.data(), 0, 1, right.data(), 0, 1), "render");
    check(fluid_synth_noteoff(synth.get(), 0, key), "note off");
    // Continues at frame `on`, right behind the held part.
    check(fluid_synth_write_float(synth.get(), off, left.data() + on, 0, 1, right.data() + on, 0, 1), "render");

    std::vector<std::int16_t> out(left.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The file's last 441 frames fade out, so a tail that still rings ends without a click.
        const double fade = std::min(1.0, static_cast<double>(out.size() - i) / 441.0);
        // Averages the two channels. The clamp comes before scaling, as a louder peak would not
        // fit 16 bits; 1.0 becomes 32,767.
        const double x = std::clamp((left[i] + right[i]) * 0.5 * fade, -1.0, 1.0);
        out[i] = static_cast<std::int16_t>(std::lround(x * 32767.0));
    }
    return out;
}

}  // namespace quillmar::samplesets
