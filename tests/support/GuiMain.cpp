/*
 * Hands the whole test run to RunGuiTests with a plain application object.
 */
#include "GuiTestRunner.h"

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
