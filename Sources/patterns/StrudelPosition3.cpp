/*
 * Converts an editor position to and from JSON and fits it to a given text, where the stored
 * numbers may no longer match that text.
 */
#include "patterns/StrudelPosition3.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace quillmar::patterns {

json::Value StrudelPosition3::toJson() const {
    json::Value v = json::Value::object();
    v.set("location", location);
    v.set("length", length);
    v.set("scrollY", scrollY);
    return v;
}

StrudelPosition3 StrudelPosition3::fromJson(const json::In& in) {
    return {in["location"].integer(), in["length"].integer(), in["scrollY"].number()};
}

// The start snaps back before the length is applied, so the length counts from the snapped start.
// With a, a surrogate pair and b, location 2 and length 1 give start 1 and end 2, widened to 3:
// the result is {1, 2}.
std::pair<qsizetype, qsizetype> StrudelPosition3::range(const QString& text) const {
    const qsizetype size = text.size();
    qsizetype at = std::clamp<qsizetype>(static_cast<qsizetype>(location), 0, size);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    if (at < size) {
        graphemes.setPosition(at);
        if (!graphemes.isAtBoundary()) at = std::max<qsizetype>(graphemes.toPreviousBoundary(), 0);
    }
    const qsizetype span = std::clamp<qsizetype>(static_cast<qsizetype>(length), 0, size - at);
    if (span == 0) return {at, 0};
    qsizetype end = at + span;
    graphemes.setPosition(end);
    if (!graphemes.isAtBoundary()) {
        const qsizetype next = graphemes.toNextBoundary();
        end = next < 0 ? size : next;
    }
    return {at, end - at};
}

}  // namespace quillmar::patterns
