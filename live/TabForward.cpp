#include "TabForward.h"

#include <wx/event.h>
#include <wx/window.h>

void ForwardTabToParent(wxWindow* control, wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_TAB) {
        event.Skip();
        return;
    }
    wxNavigationKeyEvent nav;
    nav.SetFromTab(true);
    nav.SetDirection(!event.ShiftDown());
    nav.SetEventObject(control);
    if (wxWindow* parent = control->GetParent()) parent->GetEventHandler()->ProcessEvent(nav);
}
