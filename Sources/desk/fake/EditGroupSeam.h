#pragma once

#include "desk/Desk3.h"

namespace quillmar::desk::testing {

// Holds an edit group open on a desk's session while it lives, as a drag in progress does, so a test can
// see what a caller refuses or allows mid-gesture.
struct EditGroupSeam {
    explicit EditGroupSeam(Desk3& desk) : desk_(desk) { desk_.session_.openGroup(); }
    ~EditGroupSeam() { desk_.session_.closeGroup(); }
    EditGroupSeam(const EditGroupSeam&) = delete;
    EditGroupSeam& operator=(const EditGroupSeam&) = delete;

    static int depth(const Desk3& desk) { return desk.session_.commands().depth; }

private:
    Desk3& desk_;
};

}  // namespace quillmar::desk::testing
