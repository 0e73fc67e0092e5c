// MusicXML and notation pages.
//
// 1. A 96-track project of 100,000 notes written as MusicXML and as a staff page, and the MusicXML read
//    back; the read against a bare expat pass with empty handlers over the same bytes (goal: at most 4).
// 2. A 32,000,000-byte file holding one measure of nearly 2,500,000 empty elements, read to its end:
//    peak resident-memory growth over the file's size (goal: at most 8).
//
// --quick runs both on small inputs and checks no timings.
#include <expat.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "notation/Exchange3.h"
#include "notation/Notation3.h"

namespace {

using namespace quillmar;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double bare(const std::string& data) {
    const auto start = Clock::now();
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    if (XML_Parse(parser, data.data(), static_cast<int>(data.size()), XML_TRUE) != XML_STATUS_OK)
        std::fprintf(stderr, "bare pass failed: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
    XML_ParserFree(parser);
    return seconds(start);
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

document::Opus project(int tracks, int notesPerTrack) {
    document::Opus o;
    o.title = "Bench";
    std::vector<document::Bar3> bars(128);
    for (auto& bar : bars) bar.bpm = bar.endBPM = 320;
    o.bars = bars;
    std::vector<document::Part3> parts;
    for (int t = 0; t < tracks; ++t) {
        document::Part3 part;
        part.id = Uuid::make();
        part.name = "Track " + std::to_string(t + 1);
        part.instrument = t % 3 == 2 ? 3 : 0;
        std::vector<document::Tone3> notes;
        for (int i = 0; i < notesPerTrack; ++i) {
            document::Tone3 note;
            note.id = Uuid::make();
            // Three-note chords, one a beat.
            note.pitch = part.instrument == 3 ? (i % 3) * 3 + (i / 3) % 2 : 48 + (i % 3) * 4 + ((i / 3) * 5 + t) % 24;
            note.start = (i / 3) * 1.0 + ((i / 3) % 4 == 3 ? 0.5 : 0.0);
            note.duration = (i / 3) % 2 ? 0.5 : 1.0 / 3.0;
            note.velocity = 40 + i % 80;
            notes.push_back(note);
        }
        part.notes = notes;
        parts.push_back(part);
    }
    o.parts = parts;
    return o;
}

std::string hostile(std::size_t size, std::size_t elements) {
    std::string out = "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\"><measure>";
    out.reserve(size);
    for (std::size_t i = 0; i < elements; ++i) out += "<abcdefghi/>";
    out += "</measure></part></score-partwise>";
    if (out.size() + 7 < size) out += "<!--" + std::string(size - out.size() - 7, ' ') + "-->";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;

    // The hostile file first, so the peak it sets is its own.
    const std::size_t size = quick ? 320'000 : 32'000'000;
    const std::string big = hostile(size, quick ? 24'990 : 2'499'990);
    const long before = peakKilobytes();
    auto start = Clock::now();
    try {
        (void)Exchange3::readXML(big);
    } catch (const std::exception& e) {
        std::printf("hostile file: %s\n", e.what());
    }
    const double hostileTime = seconds(start);
    const double growth = static_cast<double>(peakKilobytes() - before) * 1024.0 / static_cast<double>(big.size());
    std::printf("hostile measure: %zu bytes read in %.3f s; peak memory growth / size = %.2f (goal <= 8)\n", big.size(),
                hostileTime, growth);

    const auto o = quick ? project(4, 50) : project(96, 1041);
    start = Clock::now();
    const Bytes xml = Exchange3::xml(o);
    const double writeTime = seconds(start);
    start = Clock::now();
    const Bytes page = Notation3::html(o, "staff");
    const double pageTime = seconds(start);
    start = Clock::now();
    const auto back = Exchange3::readXML(xml);
    const double readTime = seconds(start);
    const double bareTime = bare(std::string(xml.view()));
    std::printf("%lld notes: MusicXML %zu bytes written in %.3f s, staff page %zu bytes in %.3f s\n",
                static_cast<long long>(o.noteCount()), xml.size(), writeTime, page.size(), pageTime);
    std::printf("readXML %.3f s, bare expat pass %.3f s: ratio %.2f (goal <= 4); %lld notes read back\n", readTime, bareTime,
                readTime / bareTime, static_cast<long long>(back.noteCount()));
    return 0;
}
