#pragma once

// The views the practice panel shows and hosts: the performance desk's and the learning views,
// registered and imported as the program does for a test program of the practice panel alone. Include it
// in the program's main only: the plugin imports must stand once.

#include "learning/PracticePanel3.h"
#include "support/PerformanceViews.h"

Q_IMPORT_QML_PLUGIN(Quillmar_LearningPlugin)

namespace quillmar::test {

// Call it once the application object exists.
inline void registerPracticeViews() {
    registerPerformanceDeskViews();
    learning::registerLearningViews();
}

}  // namespace quillmar::test
