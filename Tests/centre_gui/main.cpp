// The duet page and the learning centre over exercise desks of fakes, with every studio view registered
// as the program registers them.
#include "support/StudioTestMain.h"

int main(int argc, char** argv) { return quillmar::test::runStudioTests(argc, argv); }
