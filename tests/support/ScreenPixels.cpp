/*
 * Reads a window's client area back from the X server's root window and compares two such pictures
 * pixel by pixel. It can also pump events until two windows look the same. Each ScreenPixels
 * object opens one X connection and closes it when destroyed.
 */
#include "ScreenPixels.h"

#include <algorithm>

#include "TestSupport.h"

// After the wx headers: Xlib defines names (Status, Bool) that they use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

// XOpenDisplay(nullptr) uses $DISPLAY. When that fails, display_ stays null and every Read returns
// an invalid image.
ScreenPixels::ScreenPixels() : display_(XOpenDisplay(nullptr)) {}

ScreenPixels::~ScreenPixels() {
    if (display_) XCloseDisplay(display_);
}

wxImage ScreenPixels::Read(wxWindow* w) const {
    if (!display_) return wxImage();
    const wxSize size = w->GetClientSize();
    if (size.x <= 0 || size.y <= 0) return wxImage();
    // The client origin in screen coordinates, which are also the root window's coordinates.
    const wxPoint origin = w->ClientToScreen(wxPoint(0, 0));
    // Reading from the root window gives what is actually visible at that spot, so a window
    // covering this one would end up in the picture.
    XImage* xi = XGetImage(display_, DefaultRootWindow(display_), origin.x, origin.y, unsigned(size.x),
                           unsigned(size.y), AllPlanes, ZPixmap);
    if (!xi) return wxImage();
    wxImage img(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const unsigned long p = XGetPixel(xi, x, y);
            // Red, green and blue are taken from bits 16-23, 8-15 and 0-7, so the pixel 0xFF8040
            // becomes 255/128/64.
            img.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    XDestroyImage(xi);
    return img;
}

::testing::AssertionResult SamePixels(const wxImage& drawn, const wxImage& expected, const std::vector<wxRect>& skip) {
    if (!drawn.IsOk() || !expected.IsOk() || drawn.GetSize() != expected.GetSize())
        return ::testing::AssertionFailure() << "pictures missing or of different sizes";
    for (int y = 0; y < drawn.GetHeight(); ++y)
        for (int x = 0; x < drawn.GetWidth(); ++x) {
            if (std::any_of(skip.begin(), skip.end(), [&](const wxRect& r) { return r.Contains(x, y); })) continue;
            const unsigned char a[3] = {drawn.GetRed(x, y), drawn.GetGreen(x, y), drawn.GetBlue(x, y)};
            const unsigned char b[3] = {expected.GetRed(x, y), expected.GetGreen(x, y), expected.GetBlue(x, y)};
            if (std::equal(a, a + 3, b)) continue;
            // Rows are scanned top to bottom, so the difference reported is the topmost, leftmost
            // one.
            return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << int(a[0]) << "/" << int(a[1])
                                                 << "/" << int(a[2]) << ", expected " << int(b[0]) << "/" << int(b[1])
                                                 << "/" << int(b[2]);
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PumpUntilDrawnAlike(const ScreenPixels& screen, wxWindow* drawn, wxWindow* reference,
                                               const std::vector<wxRect>& skip, const std::function<bool()>& done,
                                               const std::function<void()>& feed, int timeoutMs) {
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "nothing compared";
    const bool ok = PumpUntil(
        [&] {
            feed();
            // Both windows are read again in every round, after the pump and after feed().
            last = SamePixels(screen.Read(drawn), screen.Read(reference), skip);
            // Pixels are compared before done() is asked, so last always holds this round's
            // comparison.
            return last && done();
        },
        timeoutMs);
    if (ok) return ::testing::AssertionSuccess();
    // A timeout with matching pixels means done() never held. Otherwise the difference seen last
    // is returned.
    return last ? ::testing::AssertionFailure() << "drawn alike, but not done" : last;
}

}  // namespace testsupport
