/*
 * Shows a skinned drop-down: a button whose label is the selected item and whose click pops up
 * every item as a check item just below it, with item i on command id FIRST_MENU_ID + i. A pick
 * selects the item and sends a choice event to the parent. FitToItems sets the width from the
 * widest label, then ReapplySkin renders the skin at that size. It uses the style SetStyle
 * accepted, or the default skin.
 */
#include "kroChoice.h"

#include <algorithm>
#include <memory>

#include "kroSkinRenderer.h"

wxIMPLEMENT_DYNAMIC_CLASS(kroChoice, kroButton);

wxBEGIN_EVENT_TABLE(kroChoice, kroButton)
    EVT_MENU_RANGE(kroChoice::FIRST_MENU_ID, kroChoice::LAST_MENU_ID, kroChoice::OnMenu)
    EVT_MENU_HIGHLIGHT_ALL(kroChoice::OnMenuHighlight)
wxEND_EVENT_TABLE()

kroChoice::kroChoice() : m_selection(-1) { m_style.Init(); }

kroChoice::kroChoice(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     const wxArrayString& items, long style)
    : m_selection(-1) {
    m_style.Init();
    Create(parent, id, pos, size, items, style);
}

bool kroChoice::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       const wxArrayString& items, long /*style*/) {
    // The base button is created at its default size; the requested size is handled below once the
    // items are known.
    if (!kroButton::Create(parent, id, pos, wxDefaultSize)) return false;
    // Set before FitToItems, which measures item widths in the bold font.
    m_boldLabel = true;
    Refresh();
    for (const wxString& item : items) {
        m_items.Add(item);
        // One empty suffix per item keeps BuildMenu's suffix lookup in step with the item index.
        m_itemSuffixes.Add(wxEmptyString);
    }
    if (!m_items.empty()) {
        FitToItems();
        return true;
    }
    // No items: the given size, with the skin rendered to fill it.
    const wxSize now = GetSize();
    // A requested side is raised to at least 11, e.g. 5 becomes 11; 0 or a negative side keeps the
    // current one.
    const int w = size.x > 0 ? std::max(size.x, 11) : now.x;
    const int h = size.y > 0 ? std::max(size.y, 11) : now.y;
    // The skin is rendered again only when the size actually changes.
    if (w != now.x || h != now.y) ApplyDefaultSkin(w, h);
    return true;
}

void kroChoice::SetSelection(int n) {
    // Example: with three items, n = 3 or n = -5 both give -1 and an empty label.
    m_selection = (n >= 0 && n < int(m_items.size())) ? n : -1;
    SetLabel(m_selection >= 0 ? m_items[size_t(m_selection)] : wxString());
}

int kroChoice::FindString(const wxString& text, bool caseSensitive) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (caseSensitive ? m_items[i] == text : m_items[i].IsSameAs(text, false)) return int(i);
    return -1;
}

void kroChoice::ReapplySkin() {
    const wxSize sz = GetSize();
    if (m_haveStyle) {
        // A copy is used so the stored style keeps its own width, height and alignment.
        kroButtonStyle copy = m_style;
        copy.m_leftLabel = true;
        copy.m_width = sz.x;
        if (copy.m_height == 0) copy.m_height = sz.y;
        if (ApplyStyle(copy)) return;
    }
    // Used when no style was accepted or ApplyStyle fails.
    ApplyDefaultSkin(sz.x, sz.y);
}

void kroChoice::FitToItems() {
    wxFont font = GetFont();
    if (m_boldLabel) font.SetWeight(wxFONTWEIGHT_BOLD);
    int widest = 0;
    for (const wxString& item : m_items) {
        int w = 0, h = 0;
        GetTextExtent(item, &w, &h, nullptr, nullptr, &font);
        widest = std::max(widest, w);
    }
    // Example: widest label 70 px gives width 100, capped at kMaxSide.
    const wxSize size(std::min(widest + 30, int(kroSkinRenderer::kMaxSide)), GetSize().y);
    // Old limits are cleared so SetSize is not clamped to the previous skin's size.
    SetMinSize(wxDefaultSize);
    SetMaxSize(wxDefaultSize);
    SetSize(size);
    ReapplySkin();  // fixes size, minimum and maximum to the new images
    Refresh();
}

bool kroChoice::SetStyle(const kroButtonStyle& style) {
    const kroButtonStyle oldStyle = m_style;
    const bool hadStyle = m_haveStyle;
    kroButtonStyle copy = style;
    // Same height rule as ReapplySkin, so the probe tests what will be applied.
    if (copy.m_height == 0) copy.m_height = GetSize().y;
    // Refuse a style that cannot be rendered before anything changes.
    kroSkinRenderer probe(copy);
    if (!probe.IsOk()) return false;
    m_style = style;
    m_haveStyle = true;
    FitToItems();
    // Restores the previous style and flag.
    if (GetStateImageCount() == 0) {  // not expected once the probe passed
        m_style = oldStyle;
        m_haveStyle = hadStyle;
        return false;
    }
    return true;
}

int kroChoice::Append(const wxString& text, bool refit, int value, const wxString& suffix, int suffixValue) {
    const int index = int(m_items.size());
    m_items.Add(text);
    m_itemValues.Add(value);
    m_itemSuffixes.Add(suffix);
    m_suffixValues.Add(suffixValue);
    if (refit) FitToItems();
    return index;
}

wxMenu* kroChoice::BuildMenu() const {
    auto* menu = new wxMenu;
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Example: item 3 gets id 13003; OnMenu subtracts FIRST_MENU_ID to get it back.
        const int id = FIRST_MENU_ID + int(i);
        const wxString suffix = i < m_itemSuffixes.size() ? m_itemSuffixes[i] : wxString();
        menu->AppendCheckItem(id, m_items[i] + suffix, wxEmptyString);
        if (int(i) == m_selection) menu->Check(id, true);
    }
    return menu;
}

void kroChoice::DoClick() {
    std::unique_ptr<wxMenu> menu(BuildMenu());
    // The menu opens at the control's bottom-left corner; the unique_ptr deletes it after it
    // closes.
    PopupMenu(menu.get(), 0, GetSize().y);  // returns when the menu has closed
    // The menu's grab took the pointer without a leave reaching the choice.
    UpdateHover();
    Refresh();
}

void kroChoice::OnMenu(wxCommandEvent& event) {
    const int index = event.GetId() - FIRST_MENU_ID;
    // Only our own menu sends these ids; anything past the items is not a pick.
    if (index < 0 || index >= int(m_items.size())) return;
    SetSelection(index);
    // Sent straight to the parent's handler with the choice's id, so the parent sees it at once.
    wxCommandEvent out(wxEVT_CHOICE, GetId());
    out.SetInt(index);
    out.SetEventObject(this);
    if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(out);
}

// Skipped so highlight events keep their default handling.
void kroChoice::OnMenuHighlight(wxMenuEvent& event) { event.Skip(); }
