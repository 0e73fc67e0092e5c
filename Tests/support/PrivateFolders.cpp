// Linked into a test program whose tests all need private folders, the runtime folder included.
#include "support/PrivateFolders.h"

namespace {

const quillmar::test::PrivateFolders folders;

}  // namespace
