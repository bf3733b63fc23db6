/*
 * Starts wxWidgets by hand around a GoogleTest run, so that GUI tests share one application and
 * never enter wxApp::OnRun. The toolkit is started and set up for tests, and its OnInit is called.
 * The tests then run under a temporarily activated GUI event loop, and OnExit runs before
 * wxEntryCleanup on the way out.
 */
#include "GuiTestRunner.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "TestSupport.h"

namespace {

class PlainTestApp : public wxApp {
public:
    // The base OnInit would parse gtest's own arguments and reject them.
    bool OnInit() override { return true; }
};

wxAppConsole* CreatePlainApp() { return new PlainTestApp; }

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion in " << func.utf8_str() << ": "
                                          << cond.utf8_str() << " " << msg.utf8_str();
}

}  // namespace

namespace testsupport {

int RunGuiTests(int argc, char** argv, wxAppInitializerFunction create) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "GUI test: no DISPLAY; run it under xvfb-run (see README)\n");
        return 1;
    }
    wxApp::SetInitializerFunction(create ? create : &CreatePlainApp);
    // argv no longer holds GoogleTest's flags, because InitGoogleTest removed them.
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "GUI test: the toolkit did not start\n");
        return 1;
    }
    // Toolkit start-up may adopt the environment's locale, so this puts back '.' as the decimal
    // separator for numbers that tests print and parse.
    std::setlocale(LC_NUMERIC, "C");
    // SetActiveTarget returns the previous target, which is deleted here.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(FailOnAssert);
    wxInitAllImageHandlers();
    // wxEntryStart does not run OnInit, so it is called here, and a failure still needs
    // wxEntryCleanup.
    if (!wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "GUI test: application OnInit failed\n");
        wxEntryCleanup();
        return 1;
    }
    int rc;
    {
        // An active loop makes CallAfter, timers, Yield and posted events work
        // while the tests run outside wxApp::OnRun.
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        // Events still queued when the tests end are dispatched while the loop is still active.
        rc = RUN_ALL_TESTS();
        while (loop.Pending()) loop.Dispatch();
    }
    // OnRun never ran, so OnExit is called by hand before wxEntryCleanup destroys the application.
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}

int RunGuiTestsInFreshHome(int argc, char** argv, wxAppInitializerFunction create) {
    // Declared before the ScopedEnv objects, so both variables are restored before the directory
    // is removed.
    TempDir home;
    ScopedEnv xdg("XDG_CONFIG_HOME", home.path().c_str());
    ScopedEnv h("HOME", home.path().c_str());
    return RunGuiTests(argc, argv, create);
}

}  // namespace testsupport
