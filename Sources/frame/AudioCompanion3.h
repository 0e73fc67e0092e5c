#pragma once

namespace quillmar::frame {

// The audio companion application: its own window until the user closes it. The routing workspace
// comes with the companion; none of the studio's objects are made here.
struct AudioCompanion3 {
    static int run(int& argc, char** argv);
};

}  // namespace quillmar::frame
