// The parts of the store that act on windows: storing and restoring a top-level
// window's position, and showing the document in a tree control. They need a
// display and run on the UI thread.
#include "ZebConfig.h"

#include <vector>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

bool ZebConfig::StoreWindow(const wxString& group, const wxString& name, wxTopLevelWindow* win) {
    if (!win) return false;
    ZebWindowPos pos;
    pos.active = win->IsActive();
    pos.visible = win->IsShown();
    if (win->IsMaximized()) {
        // Measure the normal geometry, which is what a restore needs. (On GTK the
        // window manager applies this asynchronously, so a window that is
        // maximised at this moment may still report its maximised size.)
        pos.maximized = 1;
        win->Maximize(false);
    }
    const wxPoint at = win->GetPosition();
    const wxSize size = win->GetSize();
    pos.x = at.x;
    pos.y = at.y;
    pos.width = size.x;
    pos.height = size.y;
    return WriteWindowPos(group, name, pos);
}

bool ZebConfig::RestoreWindow(const wxString& group, const wxString& name, wxTopLevelWindow* win) {
    if (!win) return false;
    ZebWindowPos pos;
    // Nothing stored (first start) or a broken record: the window keeps the
    // place and size its owner gave it rather than vanishing at 0,0 with size 0.
    if (!ReadWindowPos(group, name, pos)) return false;
    // Position and size are set while the window is still in its old state and
    // it is not hidden first: under GTK/X11 a hidden window that is moved and
    // shown again can come back at its old place.
    // -1 keeps the current position or takes the best size.
    win->SetSize(pos.x, pos.y, pos.width, pos.height, wxSIZE_AUTO);
    if (pos.maximized == 1) win->Maximize(true);
    win->Show(pos.visible);
    if (pos.active) win->SetFocus();
    return true;
}

void ZebConfig::FillTree(wxTreeCtrl* tree, bool showInternal) {
    if (!tree || !m_doc.GetRoot()) return;
    tree->DeleteAllItems();
    const wxTreeItemId root = tree->AddRoot(m_treeRootLabel);
    FillTreeLevel(tree, root, m_doc.GetRoot(), showInternal);
    tree->ExpandAll();
}

void ZebConfig::FillTreeLevel(wxTreeCtrl* tree, const wxTreeItemId& parent, wxXmlNode* element,
                              bool showInternal) {
    if (!tree || !element) return;
    for (wxXmlNode* c = element->GetChildren(); c; c = c->GetNext()) {
        if (c->GetType() != wxXML_ELEMENT_NODE) continue;
        if (!showInternal && c->GetName().Lower() == "internal") continue;
        wxString label = c->GetName();
        label.Replace("_", " ");
        const wxTreeItemId item = tree->AppendItem(parent, label);
        bool group = false;
        for (wxXmlNode* g = c->GetChildren(); g && !group; g = g->GetNext())
            group = g->GetType() == wxXML_ELEMENT_NODE;
        if (group) FillTreeLevel(tree, item, c, showInternal);
    }
}

bool ZebConfig::GetTreeItemKey(wxTreeCtrl* tree, const wxTreeItemId& item, wxString& group,
                               wxString& name) const {
    if (!tree || !item.IsOk()) return false;
    const wxTreeItemId root = tree->GetRootItem();
    if (item == root) return false;
    std::vector<wxString> ancestors;  // bottom up
    for (wxTreeItemId p = tree->GetItemParent(item); p.IsOk() && p != root; p = tree->GetItemParent(p))
        ancestors.push_back(tree->GetItemText(p));
    wxString path;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) path += *it + "/";
    name = MakeKeyName(tree->GetItemText(item));
    group = MakeGroupPath(path);
    return !tree->ItemHasChildren(item);
}
