// Tests of controllers need one Qt application object for their timers and queued calls, and settings
// and folders that never reach the user's.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/PrivateFolders.h"

int main(int argc, char** argv) {
#ifdef QUILLMAR_SHARED_RUNTIME
    const quillmar::test::PrivateFolders folders(quillmar::test::PrivateFolders::Runtime::shared);
#else
    const quillmar::test::PrivateFolders folders;
#endif
    auto defaults = std::make_shared<quillmar::platform::MemoryDefaults>();
    // The interface language starts Chinese, whatever the machine's locale; tests that want English say so.
    defaults->set("english", false);
    quillmar::platform::installDefaults(defaults);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
