// The program's entry. For now it runs headless: it stores a blank project and reads it back, the round
// trip every later mode is built on.
#include <cstdio>
#include <exception>
#include <string>

#include "core/AtomicFile.h"
#include "core/Failure.h"
#include "core/Files3.h"
#include "document/Opus.h"
#include "platform/defaults/Folders.h"

namespace {

using quillmar::document::Opus;

int run() {
    quillmar::platform::TemporaryFolder folder("quillmar");
    const auto file = folder.path() / "project.json";

    const Opus blank;
    const quillmar::Bytes written = blank.data3();
    quillmar::AtomicFile::write(file, written.view(), 0600);

    const quillmar::Bytes data = quillmar::Files3::read(file);
    const Opus project = Opus::read(data);

    std::printf("title: %s\n", project.title.c_str());
    std::printf("bars: %zu\n", project.bars->size());
    std::printf("tracks: %zu\n", project.parts->size());
    std::printf("length: %g beats\n", project.length());
    std::printf("duration: %g s\n", project.duration());
    std::printf("bytes: %zu\n", data.size());
    std::printf("sha256: %s\n", quillmar::Files3::hash(data).c_str());
    return 0;
}

}  // namespace

int main() {
    try {
        return run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
