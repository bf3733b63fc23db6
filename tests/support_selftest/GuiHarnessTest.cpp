/*
 * Checks that PumpUntil dispatches a CallAfter queued on a shown frame, then destroys the frame
 * and pumps briefly so the destruction completes.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "TestSupport.h"

TEST(GuiHarness, CallAfterRunsWhilePumping) {
    wxFrame* f = new wxFrame(nullptr, wxID_ANY, "harness", wxDefaultPosition, wxSize(200, 100));
    f->Show();
    bool ran = false;
    f->CallAfter([&ran] { ran = true; });
    EXPECT_TRUE(testsupport::PumpUntil([&] { return ran; }, 2000));
    f->Destroy();
    testsupport::PumpFor(10);
}
