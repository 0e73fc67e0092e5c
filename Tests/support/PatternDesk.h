// The project behind a pattern workspace: a desk over an exercise project (no vault, never writes a file)
// and the pattern drafts in a folder of their own, loaded at the project's first bar; takes are built
// against the desk's current project and revision, as the panel builds them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "desk/Desk3.h"
#include "document/Opus.h"
#include "patterns/StrudelDrafts3.h"
#include "patterns/StrudelTake3.h"
#include "support/Tools.h"

namespace quillmar::testing {

struct PatternDesk {
    TempFolder root;
    std::shared_ptr<desk::Desk3> desk;
    patterns::StrudelDrafts3 drafts{root.path()};

    explicit PatternDesk(document::Opus opus = document::Opus().checked())
        : desk(desk::Desk3::exercise(std::move(opus))) {
        drafts.load(project(), 0);
    }

    const document::Opus& project() const { return desk->session().current().score; }

    patterns::StrudelTake3 take(const std::string& text, std::int64_t bar, std::int64_t cycles,
                                bool replacing = false) const {
        return patterns::StrudelTake3::build(text, project(), desk->session().scoreRevision(), bar, cycles, replacing);
    }
};

}  // namespace quillmar::testing
