#pragma once

// A real desk over a vault in a folder of its own and desk services of fakes, holding a project of empty
// bars of 4/4 at 96 (12 of them last 30 s).

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "core/Uuid.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "document/Vault3.h"
#include "support/Tools.h"

namespace quillmar::test {

class ProjectDesk {
public:
    quillmar::testing::TempFolder folder;
    desk::testing::FakeDeskServices3 fakes;
    std::shared_ptr<document::Vault3> vault =
        std::make_shared<document::Vault3>(folder.path(), document::Vault3::studioByteLimit);
    std::shared_ptr<desk::Desk3> desk = desk::Desk3::make(vault, fakes.services());

    // Installs `bars` empty bars and `parts` parts of ids of their own as the desk's project. A fixture's
    // SetUp calls it in ASSERT_NO_FATAL_FAILURE: a desk that refuses it fails the test.
    void install(std::size_t bars = 12, std::size_t parts = 0) {
        document::Opus score;
        score.bars.set(std::vector<document::Bar3>(bars));
        if (parts) {
            score.parts.edit().resize(parts);
            for (auto& part : score.parts.edit()) part.id = Uuid::make();
        }
        desk->install(score.checked(), document::StudioAction3::project);
        ASSERT_EQ(desk->error(), "");
    }
};

}  // namespace quillmar::test
