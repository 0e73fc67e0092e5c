/*
 * Range-checks a set of seven numbers and carries them to and from a JSON object; fromJson takes
 * any number, and valid() judges ranges separately.
 */
#include "core/Master3.h"

namespace quillmar {

namespace {
// Written so that NaN fails every comparison.
bool within(double v, double low, double high) { return v >= low && v <= high; }
}  // namespace

bool Master3::valid() const {
    // Bounds are inclusive: a ratio of 1 passes, 0.99 fails.
    return within(gainDB, -60, 24) && within(threshold, -80, 0) && within(ratio, 1, 40) &&
           within(ceiling, -30, 0) && within(lowDB, -24, 24) && within(midDB, -24, 24) && within(highDB, -24, 24);
}

json::Value Master3::toJson() const {
    json::Value v = json::Value::object();
    v.set("gainDB", gainDB);
    v.set("threshold", threshold);
    v.set("ratio", ratio);
    v.set("ceiling", ceiling);
    v.set("lowDB", lowDB);
    v.set("midDB", midDB);
    v.set("highDB", highDB);
    return v;
}

Master3 Master3::fromJson(const json::In& in) {
    Master3 m;
    // Each lookup throws for a missing, null or non-number member, so a partly read object is
    // never returned.
    m.gainDB = in["gainDB"].number();
    m.threshold = in["threshold"].number();
    m.ratio = in["ratio"].number();
    m.ceiling = in["ceiling"].number();
    m.lowDB = in["lowDB"].number();
    m.midDB = in["midDB"].number();
    m.highDB = in["highDB"].number();
    return m;
}

}  // namespace quillmar
