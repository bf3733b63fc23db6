#include "TabForward.h"

#include <wx/event.h>
#include <wx/window.h>

void ForwardTabToParent(wxWindow* control, wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_TAB || event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    // A navigation event sent to the parent is ignored where the toolkit does its
    // own traversal; Navigate goes through that traversal.
    control->Navigate((event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward) |
                      wxNavigationKeyEvent::FromTab);
}
