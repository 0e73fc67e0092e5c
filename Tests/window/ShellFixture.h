#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <memory>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Vault3.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "stage/StageFixture.h"
#include "window/StudioView3.h"

namespace quillmar::window::testing {

// A real desk over a temporary vault and fake services, and a stage over a fake sound server.
class ShellTest : public stage::testing::StageTest {
public:
    platform::TemporaryFolder vaultFolder{"shell-vault"};
    desk::testing::FakeDeskServices3 fakes;
    std::unique_ptr<stage::Studio> studio = make();
    std::shared_ptr<document::Vault3> vault =
        std::make_shared<document::Vault3>(vaultFolder.path(), document::Vault3::studioByteLimit);
    std::shared_ptr<desk::Desk3> desk = std::make_shared<desk::Desk3>(vault, fakes.services());
    platform::MemoryDefaults windowDefaults;

    std::unique_ptr<StudioView3> view() {
        auto v = std::make_unique<StudioView3>(studio.get(), desk, windowDefaults);
        // No Jade in the test's resources unless a test puts one there.
        v->setResources(engine::Resources({vaultFolder.path() / "resources"}));
        return v;
    }

    int tracks() const { return static_cast<int>(desk->session().current().score.parts->size()); }
    std::size_t steps() const { return desk->session().commands().ledger.past.size(); }
};

}  // namespace quillmar::window::testing
