// Keyboard traversal for the live controls (RtPlotter, ClientListCtrl). Both take
// the keys themselves, so Tab would stop at them: this moves the focus on through
// the toolkit's own traversal, as the skinned button does.
#pragma once

class wxWindow;
class wxKeyEvent;

// Tab moves the focus from control to the next control that takes it (Shift+Tab:
// the previous one) and is consumed, so it is not handled a second time; any other
// key is skipped so the usual handling sees it.
void ForwardTabToParent(wxWindow* control, wxKeyEvent& event);
