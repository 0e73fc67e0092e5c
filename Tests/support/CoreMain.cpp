// Tests of controllers need one Qt application object for their timers and queued calls, and settings
// that never reach the user's file.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"

int main(int argc, char** argv) {
    auto defaults = std::make_shared<quillmar::platform::MemoryDefaults>();
    // The interface language starts Chinese, whatever the machine's locale; tests that want English say so.
    defaults->set("english", false);
    quillmar::platform::installDefaults(defaults);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
