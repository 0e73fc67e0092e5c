#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "rigs/BlueprintEditor3.h"
#include "stage/StageFixture.h"

namespace quillmar::rigs::testing {

// A stage on the fake sound server and a desk over a project of two tracks, the second focused.
class RigTest : public stage::testing::StageTest {
public:
    std::unique_ptr<stage::Studio> studio = make();
    desk::testing::FakeDeskServices3 fakes;
    std::unique_ptr<desk::Desk3> desk;

    RigTest() {
        document::Opus opus;
        auto& parts = opus.parts.edit();
        parts.resize(1);
        parts[0].id = Uuid::make();
        parts[0].name = "Piano";
        document::Part3 guitar;
        guitar.id = Uuid::make();
        guitar.name = "Lead Guitar";
        guitar.rig = GuitarRig::crunch();
        parts.push_back(guitar);
        desk = std::make_unique<desk::Desk3>(opus.checked(), fakes.services());
        desk->setFocus(guitar.id);
    }

    const document::Part3& track(std::size_t i) const { return desk->session().current().score.parts->at(i); }

    // An editor over the desk (or the stage) on a sized canvas, with refits run at once.
    std::unique_ptr<BlueprintEditor3> editor(bool withDesk = false, frame::BlueprintSize3 size = {1320, 800}) {
        auto e = std::make_unique<BlueprintEditor3>(*studio, withDesk ? desk.get() : nullptr, defaults);
        e->setDeferRefit(false);
        e->setReduced(true);
        e->resize(size);
        return e;
    }
};

// A rig of `count` pedals of kind `kind`, no cables or positions of its own.
inline GuitarRig pedals(std::size_t count, EffectKind kind = EffectKind::overdrive) {
    GuitarRig rig;
    for (std::size_t i = 0; i < count; ++i) rig.pedals.push_back(Pedal::make(kind));
    return rig;
}

}  // namespace quillmar::rigs::testing
