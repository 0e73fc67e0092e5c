// Builds the built-in sample set from a General MIDI soundfont:
//   quillmar_samplesets --soundfont FluidR3_GM.sf2 --out FOLDER [--license FILE]
//   quillmar_samplesets --version
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "Builder.h"

// Turns the command line into three paths, checks the two required ones and hands all three to
// `run`. Exits with 2 for bad usage, 1 for a missing folder or an exception, 0 otherwise.
int main(int argc, char** argv) {
    std::filesystem::path soundfont, out, license;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--version") {
            std::printf("%s\n", quillmar::samplesets::versionText().c_str());
            return 0;
        }
        // A flag given last has no value, so it falls through to the unknown-argument branch;
        // `++i` keeps a value from being parsed as a flag.
        if (i + 1 < argc && a == "--soundfont") soundfont = argv[++i];
        else if (i + 1 < argc && a == "--out") out = argv[++i];
        else if (i + 1 < argc && a == "--license") license = argv[++i];
        else {
            std::fprintf(stderr, "samplesets: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (soundfont.empty() || out.empty()) {
        std::fprintf(stderr, "usage: quillmar_samplesets --soundfont FILE --out FOLDER [--license FILE]\n");
        return 2;
    }
    std::error_code error;
    // The `error_code` overload reports a failed lookup as false instead of throwing, which
    // matters outside the `try`.
    if (!std::filesystem::is_directory(out, error)) {
        std::fprintf(stderr, "samplesets: %s is not a folder\n", out.c_str());
        return 1;
    }
    try {
        // `license` is still empty here when the option was not given.
        quillmar::samplesets::run(soundfont, out, license);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "samplesets: %s: %s\n", soundfont.c_str(), e.what());
        return 1;
    }
    return 0;
}
