#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "canvas/LoopGeometry3.h"
#include "canvas/LoopPin3.h"
#include "core/Uuid.h"
#include "frame/StudioSkin.h"
#include "routing/LoopPatch3.h"

// Where the cards, sockets and cables of the patch canvas sit for one offered size: source cards on the
// left, bus cards on the right, both columns centred on one middle line. Built anew for every redraw.
namespace quillmar::canvas {

struct LoopLayout3 {
    // The drawing area: at least 680 wide, and as high as the cards need when they need more than offered.
    Size size;
    // Of every card, source and bus alike.
    double width = 0;
    // The y about which both columns are centred.
    double middle = 0;
    // The source cards from top to bottom, each with its sources in socket order.
    std::vector<std::vector<routing::LoopSource3>> groups;
    // One source pin per source, card by card.
    std::vector<LoopPin3> left;
    // One bus pin per bus, in the graph's order.
    std::vector<LoopPin3> right;
    // The centre of every pin's socket.
    std::unordered_map<LoopPin3, Point, LoopPinHash> sockets;

    // Card spacing and pitches.
    static constexpr double cardHeight = 100;
    static constexpr double busHeight = 154;
    static constexpr double minimumWidth = 680;
    static constexpr double inset = 26;
    // Sockets of a card with more than one source sit this far above and below its centre.
    static constexpr double socketOffset = 18;

    // `sources` in the patch's order; a cable whose source is not listed still gets a card after them.
    // A size that is negative or not finite lays out as 0.
    LoopLayout3(Size given, const std::vector<routing::LoopSource3>& sources, const routing::LoopGraph3& graph);

    std::optional<Point> socket(const LoopPin3& pin) const;
    // The x of the source sockets (`width` + 26).
    double sourceX() const noexcept { return width + inset; }
    // The y of a card's centre: its first socket's y, 18 lower when it carries more than one source.
    double cardCentre(std::size_t card) const;

    // The cable's curve from its source socket to its bus socket; none when either has no socket.
    std::optional<Cubic> path(const routing::LoopCable3& cable) const;
    // The socket a cable end dragged from `from` and dropped at `at` attaches to: the vertically nearest
    // of the other kind whose band and card reach the point.
    std::optional<LoopPin3> target(const LoopPin3& from, Point at) const;
    // The cable under the point: tried 4, then 10, then 20 wide, later cables first; repeated on a spot
    // where several overlap, it steps from the selected one to the next.
    std::optional<Uuid> hit(Point point, const std::vector<routing::LoopCable3>& cables,
                            const std::optional<Uuid>& selected) const;
};

// The colour of a source's cables, card accents and ports: in the companion's own window the colour of
// its key, so it never changes with its place; embedded, the track colour of its card's position.
std::uint32_t wire(frame::StudioSkin skin, bool standalone, const routing::LoopSource3& source,
                   const LoopLayout3& layout);

}  // namespace quillmar::canvas
