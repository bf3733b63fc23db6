// The server edition's About box: program picture, name with version and build,
// rights notice, product title, toolkit badge, maker logo, a link to the maker's
// web site and "Check for updates...". The caller sets the three texts before
// ShowModal. Results: wxID_OK for "OK", kCheckForUpdates for "Check for
// updates...", wxID_CANCEL for Escape and the close box.
#pragma once

#include <wx/dialog.h>

class AboutDlg : public wxDialog {
public:
    enum { ID_ABOUT = 10004, ID_HYPERLINK = 10001, ID_CHECK_UPDATES = 10043 };
    // The modal result that asks the caller to run the update check.
    static const int kCheckForUpdates = 22;

    AboutDlg();
    AboutDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxSize(400, 300),
             long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    void CreateControls();

    static bool ShowToolTips() { return true; }
    // "res/Varnel32.xpm", "res/wxwidgets.xpm" and "res/CorvLogo.xpm" name the
    // program picture, the toolkit badge and the maker logo; others the null bitmap.
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    wxString m_version;  // shown in place of "[Version]"
    wxString m_notice;   // shown in place of "[Copyright]"
    wxString m_name;     // shown in place of "[Name]" and in the caption

    void OnInitDialog(wxInitDialogEvent& event);
    void OnCheckForUpdates(wxCommandEvent& event);
    // Escape ends the box with wxID_CANCEL (it has no Cancel button that the
    // toolkit would press for it).
    void OnCharHook(wxKeyEvent& event);

private:
    wxDECLARE_DYNAMIC_CLASS(AboutDlg);
    wxDECLARE_EVENT_TABLE();
};
