// kroChoice: a skinned drop-down choice. A kroButton whose label shows the
// selected item; a click pops up all items as check items right below it.
// Picking one selects it, relabels the button and sends
// wxEVT_COMMAND_CHOICE_SELECTED (id = the choice's id, int = the index) to the
// parent at once. Owners read m_selection and m_items directly.
#pragma once

#include <wx/arrstr.h>
#include <wx/dynarray.h>
#include <wx/menu.h>

#include "kroButton.h"

class kroChoice : public kroButton {
public:
    // Menu command ids: item i is FIRST_MENU_ID + i. Items past LAST_MENU_ID are
    // shown in the menu but cannot be picked.
    enum { FIRST_MENU_ID = 13000, LAST_MENU_ID = 13050 };

    kroChoice();
    // style: ignored (kept for callers that pass a style word).
    kroChoice(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
              const wxArrayString& items, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                const wxArrayString& items, long style = 0);

    // Selects item n without an event; -1 or an index outside the items shows
    // an empty label (and selects nothing).
    void SetSelection(int n);
    int GetSelection() const { return m_selection; }
    // Index of the first item equal to text (ignoring letter case unless
    // caseSensitive), -1 when none. Suffixes are not searched.
    int FindString(const wxString& text, bool caseSensitive = false) const;
    // Width = widest item text in the label font + 30, height unchanged; the
    // skin is rendered again at that size.
    void FitToItems();
    // Keeps a copy of the style and applies it at the fitted width, with the
    // label left-aligned (and icons right-aligned). False when the style cannot
    // be rendered (the choice keeps its look).
    bool SetStyle(const kroButtonStyle& style);
    // Appends an item (suffix: shown after the text in the menu only); refit
    // re-applies the skin to the new width. Returns the new item's index.
    int Append(const wxString& text, bool refit = false, int value = 0,
               const wxString& suffix = wxEmptyString, int suffixValue = 0);

    // Pops up the item menu (instead of sending a click).
    void DoClick() override;
    // The popup menu: one check item per item, the selected one checked. The
    // caller owns it.
    wxMenu* BuildMenu() const;

    kroButtonStyle m_style;
    wxArrayString m_items;
    wxArrayString m_itemSuffixes;
    wxArrayInt m_itemValues;
    wxArrayInt m_suffixValues;
    int m_selection;

protected:
    void OnMenu(wxCommandEvent& event);
    void OnMenuHighlight(wxMenuEvent& event);
    // Renders the skin again at the control's current size.
    void ReapplySkin();

    bool m_haveStyle = false;  // SetStyle has been given a style that renders

private:
    wxDECLARE_DYNAMIC_CLASS(kroChoice);
    wxDECLARE_EVENT_TABLE();
};
