// Runs the GoogleTest suite inside a GTK application: one wxApp per process,
// tests run with an active event loop, logging to stderr, a wx assertion fails
// the current test. Without a display it fails (never skips).
#pragma once

#include <wx/app.h>

namespace testsupport {

// create: the application object to use (a plain wxApp when null). Its OnInit is
// called; it must not show modal windows.
int RunGuiTests(int argc, char** argv, wxAppInitializerFunction create = nullptr);

// RunGuiTests with HOME and XDG_CONFIG_HOME pointing at a fresh temporary folder,
// so the application reads and stores its settings there and never in the user's.
int RunGuiTestsInFreshHome(int argc, char** argv, wxAppInitializerFunction create = nullptr);

}  // namespace testsupport
