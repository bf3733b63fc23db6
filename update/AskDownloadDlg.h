// The question after an update check that found a newer version: the caller's
// question text, the offer's information text in a read-only box (hidden when
// empty) and "Yes" / "No". ShowModal returns wxYES (2) for "Yes", wxNO (8) for
// "No", and wxID_CANCEL for the close box and Escape, which callers take as No.
#pragma once

#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

class AskDownloadDlg : public wxDialog {
public:
    enum { ID_ASKDOWNLOADDLG = 10033, ID_INFO_TEXT = 10035 };
    static const long kDefaultStyle;

    AskDownloadDlg();
    AskDownloadDlg(wxWindow* parent, wxWindowID id = ID_ASKDOWNLOADDLG, const wxString& caption = "Online Update",
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(450, 300),
                   long style = kDefaultStyle);
    ~AskDownloadDlg() override;

    bool Create(wxWindow* parent, wxWindowID id = ID_ASKDOWNLOADDLG, const wxString& caption = "Online Update",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(450, 300),
                long style = kDefaultStyle);
    void Init();
    void CreateControls();

    void OnInitDialog(wxInitDialogEvent& event);
    void OnYes(wxCommandEvent& event);
    void OnNo(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);

    wxStaticText* m_messageLabel;
    wxTextCtrl* m_infoText;
    wxString m_message;  // set before ShowModal
    wxString m_info;     // set before ShowModal; empty hides the box

    wxDECLARE_DYNAMIC_CLASS(AskDownloadDlg);
    wxDECLARE_EVENT_TABLE();
};
