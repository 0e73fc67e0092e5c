// The studio put together as the program does it, offscreen.
#include "support/StudioTestMain.h"

int main(int argc, char** argv) { return quillmar::test::runStudioTests(argc, argv); }
