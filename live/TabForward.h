// Keyboard traversal for the live controls (RtPlotter, ClientListCtrl). Both take
// the keys themselves, so Tab would stop at them; this hands Tab and Shift+Tab on
// to the parent as a navigation event, the way the toolkit's own controls move
// the focus along.
#pragma once

class wxWindow;
class wxKeyEvent;

// Tab goes to control's parent as a navigation event (forward, or backward with
// Shift); any other key is skipped so the usual handling sees it.
void ForwardTabToParent(wxWindow* control, wxKeyEvent& event);
