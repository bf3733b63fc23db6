// What the X server shows of a window, for tests that must see whether a paint
// came at all (a fresh drawing of the widget would only show what a paint ought
// to draw), and comparing such pictures.
#pragma once

#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/window.h>

struct _XDisplay;

namespace testsupport {

// A window's client area as the X server shows it: whatever the window's paints
// left there, stale pixels included. The window must be on screen and not covered.
class ScreenPixels {
public:
    ScreenPixels();  // opens $DISPLAY
    ~ScreenPixels();
    ScreenPixels(const ScreenPixels&) = delete;
    ScreenPixels& operator=(const ScreenPixels&) = delete;
    bool ok() const { return display_ != nullptr; }

    // An invalid image when the display could not be read.
    wxImage Read(wxWindow* w) const;

private:
    _XDisplay* display_;
};

// Equal pictures apart from the rectangles in skip; otherwise the first pixel
// that differs and both colours.
::testing::AssertionResult SamePixels(const wxImage& drawn, const wxImage& expected,
                                      const std::vector<wxRect>& skip = {});

// Pumps events until window drawn shows on screen what window reference shows
// (apart from the rectangles in skip) and done() holds, or timeoutMs passes. Each
// round first calls feed() (for what a test keeps doing meanwhile). On failure the
// result tells the difference seen last.
::testing::AssertionResult PumpUntilDrawnAlike(
    const ScreenPixels& screen, wxWindow* drawn, wxWindow* reference, const std::vector<wxRect>& skip = {},
    const std::function<bool()>& done = [] { return true; }, const std::function<void()>& feed = [] {},
    int timeoutMs = 5000);

}  // namespace testsupport
