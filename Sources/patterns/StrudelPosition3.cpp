#include "patterns/StrudelPosition3.h"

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

}  // namespace quillmar::patterns
