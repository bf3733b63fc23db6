// The settings dialog of both editions. The caller fills the value members, runs
// the dialog modally and, only after wxID_OK, reads the members back (they are
// moved into and out of the controls by validators). Which rows it shows is fixed
// when the edition is built: the server edition shows both TCP/IP sets and the
// AutoRun row, the viewer edition the "Files" choice instead.
#pragma once

#include <wx/dialog.h>

class wxBoxSizer;
class wxCheckBox;
class wxChoice;
class wxFlexGridSizer;
class wxRadioBox;
class wxRadioButton;
class wxStaticLine;
class wxTextCtrl;

class Settings : public wxDialog {
public:
    enum {
        ID_SETTINGS = 10006,
        ID_IP1 = 10039,
        ID_IPMODE1 = 10040,
        ID_PORT1 = 10008,
        ID_ACTIVE1 = 10051,
        ID_IP2 = 10003,
        ID_IPMODE2 = 10004,
        ID_PORT2 = 10005,
        ID_ACTIVE2 = 10002,
        ID_LOGPATH = 10000,
        ID_LOGPATH_BROWSE = 10001,
        ID_IMPORTPATH = 10007,
        ID_IMPORTPATH_BROWSE = 10009,
        ID_IMPORTOUTPATH = 10010,
        ID_IMPORTOUTPATH_BROWSE = 10011,
        ID_SHOWMARKER = 10036,
        ID_MARKER = 10035,
        ID_LOGSCALE = 10034,
        ID_OFFSET9DB = 10038,
        ID_LUFS = 10046,
        ID_FILES = 10049,
        ID_AUTORUN = 10050,
    };

    Settings();
    Settings(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxSize(400, 300),
             long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    ~Settings() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    void Init();
    void CreateControls();
    // Rebuilds the marker choice's 24 items for the current m_offset9dB; nothing
    // is selected afterwards.
    void FillMarkerChoice();

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    // Controls and sizers (owned by the window hierarchy).
    wxFlexGridSizer* m_set1Sizer;
    wxChoice* m_ipModeChoice1;
    wxRadioButton* m_activeRadio1;
    wxStaticLine* m_set1Line;
    wxFlexGridSizer* m_set2Sizer;
    wxChoice* m_ipModeChoice2;
    wxRadioButton* m_activeRadio2;
    wxStaticLine* m_set2Line;
    wxTextCtrl* m_logPathText;
    wxTextCtrl* m_importPathText;
    wxTextCtrl* m_importOutPathText;
    wxChoice* m_markerChoice;
    wxCheckBox* m_logScaleCheck;
    wxRadioBox* m_filesRadioBox;
    wxBoxSizer* m_autoRunSizer;
    wxCheckBox* m_autoRunCheck;

    // Values, filled by the caller and read back after wxID_OK.
    bool m_offset9dB;
    wxString m_ip1;
    wxString m_ip2;
    int m_activeSet;  // read: 0 set 1, anything else set 2; written 0 or 1
    int m_ipMode1;    // 0 "Auto", 1 "Manual"
    int m_ipMode2;
    bool m_autoRun;
    int m_fileSelector;  // 0 "Date selector", 1 "File selector"
    wxString m_logPath;
    bool m_logScale;
    wxString m_markerPos;  // text of the selected marker item, e.g. "-9 dB"
    wxString m_port1;
    wxString m_port2;
    bool m_showMarker;
    int m_showAsLUFS;  // 0 "LU", 1 "LUFS"
    wxString m_importOutPath;
    wxString m_importPath;

    // Handlers (public so tests can drive them like the toolkit does).
    void OnInitDialog(wxInitDialogEvent& event);
    void OnIp1UpdateUI(wxUpdateUIEvent& event);
    void OnIp2UpdateUI(wxUpdateUIEvent& event);
    void OnSelectLogPath(wxCommandEvent& event);
    void OnSelectImportPath(wxCommandEvent& event);
    void OnSelectImportOutPath(wxCommandEvent& event);
    void OnOffset9dBClick(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

private:
    // The folder chooser behind a "..." button: on OK the member and its field
    // take the chosen folder together.
    void SelectFolder(const wxString& title, wxString& member, wxTextCtrl* field);

    wxDECLARE_DYNAMIC_CLASS(Settings);
    wxDECLARE_EVENT_TABLE();
};
