// The lesson page over real exercise desks with fakes, with every studio view registered as the program
// registers them.
#include "support/StudioTestMain.h"

int main(int argc, char** argv) { return quillmar::test::runStudioTests(argc, argv); }
