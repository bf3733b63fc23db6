// Pictures of windows for GUI tests.
#pragma once

#include <wx/image.h>
#include <wx/window.h>

namespace testsupport {

// Draws the window's widgets into an image through GTK itself, so the picture does
// not depend on what the X server shows at that moment. An image of the window's
// size left black when the drawing functions cannot be found.
wxImage CaptureScreen(wxWindow* w);

}  // namespace testsupport
