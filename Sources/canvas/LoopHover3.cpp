/*
 * Works out what lies under the pointer from its horizontal zone: a cable in the gap, or a card
 * and perhaps one of its source sockets at the sides. `hover` computes all three afresh, so
 * leaving a zone clears what it had set, and the returned bits tell which fields changed. `traced`
 * then reads those fields to pick the emphasised cables.
 */
#include "canvas/LoopHover3.h"

#include <cmath>

namespace quillmar::canvas {

using routing::LoopCable3;
using routing::LoopSource3;

namespace {

// How near the pointer must be, inclusive: to a source card's centre, a source socket, a bus socket.
constexpr double cardReach = 50;
constexpr double portReach = 17;
constexpr double busReach = 76;

template <typename T>
unsigned write(std::optional<T>& field, std::optional<T> value, LoopHover3::Change change) {
    if (field == value) return LoopHover3::none;
    field = std::move(value);
    return change;
}

}  // namespace

unsigned LoopHover3::hover(Point p, const LoopLayout3& layout, const std::vector<LoopCable3>& cables,
                           const std::optional<Uuid>& selected) {
    // A NaN x would fail every comparison below and end up in the bus branch.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return none;
    const double sx = layout.sourceX();
    const double w = layout.size.width;
    const double inset = LoopLayout3::inset;
    std::optional<LoopPin3> newCard;
    std::optional<Uuid> newCable;
    std::optional<LoopSource3> newPort;
    // With `sx` 300 and a width of 1000 the gap is 317 < x < 683. The empty branch after it makes
    // the outer margins match nothing.
    if (sx + portReach < p.x && p.x < w - sx - portReach) {
        newCable = layout.hit(p, cables, selected);
    } else if (p.x < inset || p.x > w - inset) {
    } else if (p.x <= sx + portReach) {
        for (std::size_t i = 0; i < layout.groups.size(); ++i) {
            const auto& group = layout.groups[i];
            if (group.empty() || std::abs(layout.cardCentre(i) - p.y) > cardReach) continue;
            // Stored under the card key because `traced` compares against `cardKey` of a cable's
            // source.
            newCard = LoopPin3::source(cardKey(group.front()));
            if (p.x >= sx - portReach)
                for (const auto& source : group) {
                    const auto place = layout.socket(LoopPin3::source(source));
                    if (place && std::abs(place->y - p.y) <= portReach) {
                        newPort = source;
                        break;
                    }
                }
            break;
        }
    } else {
        for (const auto& pin : layout.right) {
            const auto place = layout.socket(pin);
            if (place && std::abs(place->y - p.y) <= busReach) {
                newCard = pin;
                break;
            }
        }
    }
    // The bitwise operator runs all three writes; a short-circuiting one would skip fields.
    return write(cable, std::move(newCable), cableChanged) | write(card, std::move(newCard), cardChanged) |
           write(port, std::move(newPort), portChanged);
}

unsigned LoopHover3::clear() {
    return write(cable, std::optional<Uuid>{}, cableChanged) | write(card, std::optional<LoopPin3>{}, cardChanged) |
           write(port, std::optional<LoopSource3>{}, portChanged);
}

bool LoopHover3::traced(const LoopCable3& c, bool standalone) const {
    if (!standalone) return false;
    // The socket outranks its card, which is set too, so the card's other sources stay plain.
    if (port) return c.source == *port;
    return (cable && *cable == c.id) || (card && *card == LoopPin3::source(cardKey(c.source))) ||
           (card && *card == LoopPin3::bus(c.bus));
}

}  // namespace quillmar::canvas
