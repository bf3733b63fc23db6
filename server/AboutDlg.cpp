/*
 * Builds and runs the server's About box. Create makes the dialog, builds its controls in
 * CreateControls, and sizes the dialog to fit them. Validators bind the name, version and notice
 * labels to m_name, m_version and m_notice, so the caller's texts reach the labels only when
 * OnInitDialog transfers data; after that the box is resized and centred again. Pictures come from
 * the embedded PNG table through GetBitmapResource. The box ends with wxID_OK from "OK",
 * kCheckForUpdates from the update button, or wxID_CANCEL from Escape.
 */
#include "AboutDlg.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/valgen.h>

#include "VarnelRes.h"
#include "Version.h"

wxIMPLEMENT_DYNAMIC_CLASS(AboutDlg, wxDialog);

// Only init, the update button and the key hook are routed here; "OK" ends the modal loop through
// the dialog's default wxID_OK handling.
wxBEGIN_EVENT_TABLE(AboutDlg, wxDialog)
    EVT_INIT_DIALOG(AboutDlg::OnInitDialog)
    EVT_BUTTON(AboutDlg::ID_CHECK_UPDATES, AboutDlg::OnCheckForUpdates)
    EVT_CHAR_HOOK(AboutDlg::OnCharHook)
wxEND_EVENT_TABLE()

AboutDlg::AboutDlg() = default;

AboutDlg::AboutDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                   const wxSize& size, long style) {
    Create(parent, id, caption, pos, size, style);
}

bool AboutDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                      const wxSize& size, long style) {
    // Command events from the controls stop at this dialog instead of travelling on to the parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    // The close box ends the box with wxID_CANCEL, not by pressing "OK".
    SetEscapeId(wxID_NONE);
    CreateControls();
    // Sizes the box to the controls while they still hold the placeholder texts; OnInitDialog
    // repeats this once the real texts are in.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void AboutDlg::CreateControls() {
    AboutDlg* dlg = this;
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    dlg->SetSizer(top);

    // Two columns, as many rows as the eight cells need.
    wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
    // Column 1 holds the texts and takes any extra width when the box is resized; column 0 keeps
    // the width of its widest picture.
    grid->AddGrowableCol(1);
    top->Add(grid, 0, wxEXPAND | wxALL, 0);

    const wxFont bold10(wxFontInfo(10).Family(wxFONTFAMILY_SWISS).Bold());
    const wxFont bold9(wxFontInfo(9).Family(wxFONTFAMILY_SWISS).Bold());

    // Row 1 holds the program picture, then the name and version side by side.
    grid->Add(new wxStaticBitmap(dlg, wxID_STATIC, GetBitmapResource("res/Varnel32.xpm"), wxDefaultPosition,
                                 wxSize(32, 32), 0, "staticBitmap"),
              0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxTOP, 5);
    wxBoxSizer* nameLine = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(nameLine, 1, wxALIGN_CENTER_VERTICAL | wxALL, 0);
    wxStaticText* name = new wxStaticText(dlg, wxID_STATIC, _("[Name]"), wxDefaultPosition, wxDefaultSize, 0,
                                          "staticText");
    name->SetFont(bold10);
    nameLine->Add(name, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP, 5);
    wxStaticText* version = new wxStaticText(dlg, wxID_STATIC, _("[Version]"));
    version->SetFont(bold10);
    nameLine->Add(version, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxTOP, 5);

    // Row 2 starts with an empty cell, so the notice lines up under the name column.
    grid->Add(0, 0, 0, wxALIGN_CENTER | wxALL, 0);
    wxStaticText* notice = new wxStaticText(dlg, wxID_STATIC, _("[Copyright]"));
    grid->Add(notice, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);

    // Row 3 starts with a 5 x 5 spacer, then the product title in the smaller bold font.
    grid->Add(5, 5, 0, wxALIGN_CENTER | wxALL, 0);
    wxStaticText* title = new wxStaticText(dlg, wxID_STATIC, _(PRODUCT_TITLE));
    title->SetFont(bold9);
    grid->Add(title, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxTOP, 5);

    // Row 4 holds the toolkit badge and its line; the four rows fill the eight cells of the grid.
    grid->Add(new wxStaticBitmap(dlg, wxID_STATIC, GetBitmapResource("res/wxwidgets.xpm"), wxDefaultPosition,
                                 wxSize(88, 31)),
              0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    grid->Add(new wxStaticText(dlg, wxID_STATIC, _("Built with the wxWidgets cross-platform toolkit.")), 0,
              wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);

    // Below the grid, centred across the whole box: maker logo, web link and update button.
    top->Add(new wxStaticBitmap(dlg, wxID_STATIC, GetBitmapResource("res/CorvLogo.xpm"), wxDefaultPosition,
                                wxSize(209, 73)),
             0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 5);
    top->Add(new wxHyperlinkCtrl(dlg, ID_HYPERLINK, _("https://varnel.example.org"), "https://varnel.example.org",
                                 wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink"),
             0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    top->Add(new wxButton(dlg, ID_CHECK_UPDATES, _("Check for updates..."), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, "button"),
             0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    wxButton* ok = new wxButton(dlg, wxID_OK, _("OK"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    // Return presses "OK": it is the default button and gets the focus when the box
    // opens (the first control, the web link, would otherwise take it).
    ok->SetDefault();
    buttons->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // The validators copy m_name, m_version and m_notice into these labels when the dialog
    // transfers data to its window, which happens in OnInitDialog. The caller must set the members
    // before ShowModal; changes made later are not shown.
    name->SetValidator(wxGenericValidator(&m_name));
    version->SetValidator(wxGenericValidator(&m_version));
    notice->SetValidator(wxGenericValidator(&m_notice));
}

wxBitmap AboutDlg::GetBitmapResource(const wxString& name) {
    // Each picture name maps to one embedded PNG. LoadBitmap gives an invalid bitmap if that PNG
    // is missing or does not decode.
    if (name == "res/Varnel32.xpm") return VarnelRes::LoadBitmap("app_icon32.png");
    if (name == "res/wxwidgets.xpm") return VarnelRes::LoadBitmap("about_toolkit.png");
    if (name == "res/CorvLogo.xpm") return VarnelRes::LoadBitmap("about_maker.png");
    return wxNullBitmap;
}

wxIcon AboutDlg::GetIconResource(const wxString&) { return wxNullIcon; }

void AboutDlg::OnInitDialog(wxInitDialogEvent& event) {
    wxDialog::OnInitDialog(event);  // texts into the controls, first UI update
    // The caption is built from m_name as the caller set it, so an empty name leaves just "About
    // ".
    SetTitle("About " + m_name);
    // The texts have changed: the box may need to grow.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->SetFocus();
}

// Ends the modal loop with kCheckForUpdates; the caller reads that result from ShowModal and runs
// the check itself.
void AboutDlg::OnCheckForUpdates(wxCommandEvent&) { EndDialog(kCheckForUpdates); }

void AboutDlg::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        EndDialog(wxID_CANCEL);
        return;
    }
    // Every other key goes on to normal processing, including Return for the default "OK" button.
    event.Skip();
}
