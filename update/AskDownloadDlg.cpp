/*
 * Builds and runs the yes/no dialog that offers a found update. Create sets up the window, and
 * CreateControls lays out a label for the question, a read-only multi-line box for the offer's
 * details, a separator and the Yes/No buttons. It binds the label and the box to m_message and
 * m_info through generic validators. Those strings must be filled in before ShowModal, because the
 * init-dialog handler copies them into the controls and then resizes the dialog to the real text.
 * Yes, No, Escape and the close box each end the modal loop with their own return code.
 */
#include "AskDownloadDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

const long AskDownloadDlg::kDefaultStyle =
    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL;

wxIMPLEMENT_DYNAMIC_CLASS(AskDownloadDlg, wxDialog);

wxBEGIN_EVENT_TABLE(AskDownloadDlg, wxDialog)
    EVT_INIT_DIALOG(AskDownloadDlg::OnInitDialog)
    EVT_BUTTON(wxID_YES, AskDownloadDlg::OnYes)
    EVT_BUTTON(wxID_NO, AskDownloadDlg::OnNo)
    EVT_CHAR_HOOK(AskDownloadDlg::OnCharHook)
    EVT_CLOSE(AskDownloadDlg::OnClose)
wxEND_EVENT_TABLE()

AskDownloadDlg::AskDownloadDlg() { Init(); }

AskDownloadDlg::AskDownloadDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style) {
    Init();
    Create(parent, id, caption, pos, size, style);
}

AskDownloadDlg::~AskDownloadDlg() = default;

void AskDownloadDlg::Init() {
    m_messageLabel = nullptr;
    m_infoText = nullptr;
}

bool AskDownloadDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                            const wxSize& size, long style) {
    // Keeps command events of the dialog's controls from propagating to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    // Makes the sizer's minimum the dialog's minimum size and fits the dialog to it.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void AskDownloadDlg::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    // The placeholder text and the 200 x 60 size only shape the first layout; OnInitDialog
    // replaces both.
    m_messageLabel = new wxStaticText(this, wxID_STATIC, _("(VERSION)"), wxDefaultPosition, wxSize(200, 60),
                                      wxALIGN_CENTRE_HORIZONTAL);
    top->Add(m_messageLabel, 0, wxEXPAND | wxALL, 5);

    m_infoText = new wxTextCtrl(this, ID_INFO_TEXT, wxEmptyString, wxDefaultPosition, wxSize(200, 100),
                                wxTE_MULTILINE | wxTE_READONLY);
    m_infoText->SetBackgroundColour(wxColour(236, 236, 255));
    // Proportion 1: when the dialog grows, only this box takes the extra height.
    top->Add(m_infoText, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);

    top->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
             wxEXPAND | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_YES, _("&Yes")));
    buttons->AddButton(new wxButton(this, wxID_NO, _("&No")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // The validators copy m_message and m_info into the controls when data is transferred to the
    // window.
    m_messageLabel->SetValidator(wxGenericValidator(&m_message));
    m_infoText->SetValidator(wxGenericValidator(&m_info));
}

void AskDownloadDlg::OnInitDialog(wxInitDialogEvent& event) {
    wxDialog::OnInitDialog(event);  // the two texts into their controls
    // The question is longer than the placeholder the sizes were made for: let
    // the label take the room it needs (at least its 200 x 60), so no line is cut.
    m_messageLabel->SetMinSize(wxDefaultSize);
    const wxSize best = m_messageLabel->GetBestSize();
    m_messageLabel->SetMinSize(wxSize(std::max(200, best.x), std::max(60, best.y)));
    // An empty info text removes the box from the layout, so the dialog shrinks to the question.
    if (m_info.empty()) m_infoText->Hide();
    GetSizer()->Layout();
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

void AskDownloadDlg::OnYes(wxCommandEvent&) { EndModal(wxYES); }

void AskDownloadDlg::OnNo(wxCommandEvent&) { EndModal(wxNO); }

// There is no Cancel button: Escape and the close box end the question
// themselves, as a No that the caller can tell apart.
void AskDownloadDlg::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && IsModal()) {
        EndModal(wxID_CANCEL);
        return;
    }
    event.Skip();
}

void AskDownloadDlg::OnClose(wxCloseEvent& event) {
    if (IsModal()) {
        EndModal(wxID_CANCEL);
        return;
    }
    event.Skip();
}
