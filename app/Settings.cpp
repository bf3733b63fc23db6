/*
 * Builds and runs the settings dialog shared by both editions. Create first nulls every pointer
 * and sets defaults through Init, then builds the controls, then takes the app's +9 dB flag and
 * fills the marker list. The caller then overwrites the value members and shows the dialog
 * modally. Validators bind most value members to controls: OnInitDialog selects the active radio
 * button and lets the default handling move the members into the controls, and OnOk records the
 * radio choice before AcceptAndClose validates and moves the values back. The two "Active" radio
 * buttons have no validator, so m_activeSet is handled only by those two handlers.
 */
#include "Settings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

#include "VarnelApp.h"

#if !defined(VARNEL_SERVER_EDITION) && !defined(VARNEL_VIEWER_EDITION)
#error "Settings.cpp is compiled into an edition: define VARNEL_SERVER_EDITION or VARNEL_VIEWER_EDITION"
#endif

// A dynamic class needs the default constructor, which leaves Create to be called later.
wxIMPLEMENT_DYNAMIC_CLASS(Settings, wxDialog);

wxBEGIN_EVENT_TABLE(Settings, wxDialog)
    EVT_INIT_DIALOG(Settings::OnInitDialog)
    EVT_UPDATE_UI(Settings::ID_IP1, Settings::OnIp1UpdateUI)
    EVT_UPDATE_UI(Settings::ID_IP2, Settings::OnIp2UpdateUI)
    EVT_BUTTON(Settings::ID_LOGPATH_BROWSE, Settings::OnSelectLogPath)
    EVT_BUTTON(Settings::ID_IMPORTPATH_BROWSE, Settings::OnSelectImportPath)
    EVT_BUTTON(Settings::ID_IMPORTOUTPATH_BROWSE, Settings::OnSelectImportOutPath)
    EVT_CHECKBOX(Settings::ID_OFFSET9DB, Settings::OnOffset9dBClick)
    EVT_BUTTON(wxID_OK, Settings::OnOk)
wxEND_EVENT_TABLE()

Settings::Settings() { Init(); }

Settings::Settings(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                   const wxSize& size, long style) {
    // Init runs before Create so every control pointer is null until it exists; the update-UI
    // handlers rely on that null test.
    Init();
    Create(parent, id, caption, pos, size, style);
}

Settings::~Settings() = default;

void Settings::Init() {
    m_set1Sizer = nullptr;
    m_ipModeChoice1 = nullptr;
    m_activeRadio1 = nullptr;
    m_set1Line = nullptr;
    m_set2Sizer = nullptr;
    m_ipModeChoice2 = nullptr;
    m_activeRadio2 = nullptr;
    m_set2Line = nullptr;
    m_logPathText = nullptr;
    m_importPathText = nullptr;
    m_importOutPathText = nullptr;
    m_markerChoice = nullptr;
    m_logScaleCheck = nullptr;
    m_filesRadioBox = nullptr;
    m_autoRunSizer = nullptr;
    m_autoRunCheck = nullptr;

    m_offset9dB = false;
    m_ip1 = "127.0.0.1";
    m_ip2 = "127.0.0.1";
    m_activeSet = 0;
    m_ipMode1 = 0;
    m_ipMode2 = 0;
    m_autoRun = false;
    m_fileSelector = 0;
    m_logScale = false;
    m_markerPos = "0 db";
    m_port1 = "50001";
    m_port2 = "50002";
    m_showMarker = true;
    m_showAsLUFS = 0;
}

bool Settings::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                      const wxSize& size, long style) {
    // wxWS_EX_BLOCK_EVENTS keeps command events from the dialog's controls from propagating on to
    // the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    // Fits the dialog to its sizer's minimum size and makes that the minimum, so rows hidden for
    // the viewer edition take no space.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    // This replaces Init's false and must come before FillMarkerChoice, whose item texts depend on
    // it.
    m_offset9dB = wxGetApp().m_offset9dB;
    FillMarkerChoice();
    return true;
}

namespace {

// The numeric filter of the address and port fields: digits, signs, separators
// and the exponent letters.
wxTextValidator NumericValidator(wxString* value) {
    // The include list is checked both while typing and on validation, so a field holding any
    // other character, such as a letter of a host name, is refused at OK.
    wxTextValidator v(wxFILTER_INCLUDE_CHAR_LIST, value);
    v.SetCharIncludes("0123456789+-,.eE");
    return v;
}

}  // namespace

void Settings::CreateControls() {
    Settings* dlg = this;
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    dlg->SetSizer(top);

    // One TCP/IP set: address row (label, field, Auto/Manual) and port row
    // (label, field, "Active" radio button).
    auto makeSet = [&](wxFlexGridSizer*& grid, int ipId, wxChoice*& mode, int modeId, int portId,
                       wxRadioButton*& active, int activeId, long radioStyle) {
        // Three columns, so the six items added below wrap into the address row and the port row.
        grid = new wxFlexGridSizer(3, 0, 0);
        top->Add(grid, 0, wxEXPAND, 0);
        grid->Add(new wxStaticText(dlg, wxID_STATIC, _("Server IP:")), 0,
                  wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        wxTextCtrl* ip = new wxTextCtrl(dlg, ipId, wxEmptyString);
        // The field starts disabled; OnIp1UpdateUI or OnIp2UpdateUI enables it while the mode
        // choice is on "Manual".
        ip->Enable(false);
        grid->Add(ip, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        wxArrayString modes;
        modes.Add(_("Auto"));
        modes.Add(_("Manual"));
        mode = new wxChoice(dlg, modeId, wxDefaultPosition, wxDefaultSize, modes);
        grid->Add(mode, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        grid->Add(new wxStaticText(dlg, wxID_STATIC, _("TCP/IP port:")), 0,
                  wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 5);
        grid->Add(new wxTextCtrl(dlg, portId, wxEmptyString), 0,
                  wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        // The first set passes wxRB_GROUP and the second passes 0, so the second button joins the
        // first one's group, and checking one unchecks the other.
        active = new wxRadioButton(dlg, activeId, _("Active"), wxDefaultPosition, wxDefaultSize, radioStyle);
        grid->Add(active, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 5);
    };

    // The two "Active" buttons form one group: the first starts it.
    makeSet(m_set1Sizer, ID_IP1, m_ipModeChoice1, ID_IPMODE1, ID_PORT1, m_activeRadio1, ID_ACTIVE1, wxRB_GROUP);
    m_set1Line = new wxStaticLine(dlg, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    top->Add(m_set1Line, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    makeSet(m_set2Sizer, ID_IP2, m_ipModeChoice2, ID_IPMODE2, ID_PORT2, m_activeRadio2, ID_ACTIVE2, 0);
    m_set2Line = new wxStaticLine(dlg, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    top->Add(m_set2Line, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // Folders: read-only fields changed only through their "..." choosers.
    wxFlexGridSizer* paths = new wxFlexGridSizer(3, 0, 0);
    // Column 1 holds the path fields, so they take any extra width when the dialog is resized.
    paths->AddGrowableCol(1);
    top->Add(paths, 0, wxEXPAND, 0);
    auto makePath = [&](const wxString& label, int fieldId, int buttonId) {
        paths->Add(new wxStaticText(dlg, wxID_STATIC, label), 0,
                   wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 5);
        wxTextCtrl* field = new wxTextCtrl(dlg, fieldId, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                                           wxTE_READONLY);
        field->SetBackgroundColour(wxColour(255, 255, 221));
        paths->Add(field, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 5);
        paths->Add(new wxButton(dlg, buttonId, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
                   wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM, 5);
        return field;
    };
    m_logPathText = makePath(_("Log path:"), ID_LOGPATH, ID_LOGPATH_BROWSE);
    m_importPathText = makePath(_("Import input path:"), ID_IMPORTPATH, ID_IMPORTPATH_BROWSE);
    m_importOutPathText = makePath(_("Import output path:"), ID_IMPORTOUTPATH, ID_IMPORTOUTPATH_BROWSE);

    // Marker: shown or not, and its level.
    wxFlexGridSizer* marker = new wxFlexGridSizer(2, 2, 0, 0);
    top->Add(marker, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    wxCheckBox* showMarker = new wxCheckBox(dlg, ID_SHOWMARKER, _("Show horizontal marker"));
    marker->Add(showMarker, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 5);
    m_markerChoice = new wxChoice(dlg, ID_MARKER);
    marker->Add(m_markerChoice, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxBoxSizer* scaleRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(scaleRow, 0, wxEXPAND | wxALL, 5);
    m_logScaleCheck = new wxCheckBox(dlg, ID_LOGSCALE, _("Logarithmic meter scale"));
    scaleRow->Add(m_logScaleCheck, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxCheckBox* offset = new wxCheckBox(dlg, ID_OFFSET9DB, _("+9 dB scale"));
    scaleRow->Add(offset, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxBoxSizer* unitRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(unitRow, 0, wxALL, 5);
    unitRow->Add(new wxStaticText(dlg, wxID_STATIC, _("EBU-I loudness display mode:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 5);
    wxArrayString units;
    units.Add(_("LU"));
    units.Add(_("LUFS"));
    wxChoice* unit = new wxChoice(dlg, ID_LUFS, wxDefaultPosition, wxDefaultSize, units);
    unitRow->Add(unit, 0, wxALIGN_CENTER_VERTICAL, 0);

    wxArrayString files;
    files.Add(_("Date selector"));
    files.Add(_("File selector"));
    m_filesRadioBox = new wxRadioBox(dlg, ID_FILES, _("Files"), wxDefaultPosition, wxDefaultSize, files, 1,
                                     wxRA_SPECIFY_ROWS);
    // Hidden here, and sizers skip hidden windows; only the viewer edition shows it again at the
    // end.
    m_filesRadioBox->Show(false);
    top->Add(m_filesRadioBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);

    m_autoRunSizer = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_autoRunSizer, 0, wxLEFT | wxRIGHT, 5);
    m_autoRunCheck = new wxCheckBox(dlg, ID_AUTORUN, _("Auto run server after start"));
    m_autoRunSizer->Add(m_autoRunCheck, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    top->Add(new wxStaticLine(dlg, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
             wxEXPAND | wxALL, 5);

    wxStdDialogButtonSizer* buttons = new wxStdDialogButtonSizer;
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    wxButton* ok = new wxButton(dlg, wxID_OK, _("&OK"));
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(dlg, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    // Makes OK the button that Enter activates.
    ok->SetDefault();

    // The address fields' enable rules run even where the program asks for
    // update-UI events only from the windows that want them.
    for (int id : {ID_IP1, ID_IP2}) {
        wxWindow* w = FindWindow(id);
        // With wxWS_EX_PROCESS_UI_UPDATES the window gets update-UI events even when the update
        // mode is wxUPDATE_UI_PROCESS_SPECIFIED.
        w->SetExtraStyle(w->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    }

    // Validators move the value members into the controls and back.
    FindWindow(ID_IP1)->SetValidator(NumericValidator(&m_ip1));
    // A generic validator on a choice with an int moves the selection index: 0 is "Auto" and 1 is
    // "Manual".
    m_ipModeChoice1->SetValidator(wxGenericValidator(&m_ipMode1));
    FindWindow(ID_PORT1)->SetValidator(NumericValidator(&m_port1));
    FindWindow(ID_IP2)->SetValidator(NumericValidator(&m_ip2));
    m_ipModeChoice2->SetValidator(wxGenericValidator(&m_ipMode2));
    FindWindow(ID_PORT2)->SetValidator(NumericValidator(&m_port2));
    m_logPathText->SetValidator(wxTextValidator(wxFILTER_NONE, &m_logPath));
    m_importPathText->SetValidator(wxTextValidator(wxFILTER_NONE, &m_importPath));
    m_importOutPathText->SetValidator(wxTextValidator(wxFILTER_NONE, &m_importOutPath));
    showMarker->SetValidator(wxGenericValidator(&m_showMarker));
    // With a wxString member, the marker choice's item is matched by its text, so m_markerPos must
    // use the same "%d dB" form that FillMarkerChoice writes.
    m_markerChoice->SetValidator(wxGenericValidator(&m_markerPos));
    m_logScaleCheck->SetValidator(wxGenericValidator(&m_logScale));
    offset->SetValidator(wxGenericValidator(&m_offset9dB));
    unit->SetValidator(wxGenericValidator(&m_showAsLUFS));
    m_filesRadioBox->SetValidator(wxGenericValidator(&m_fileSelector));
    m_autoRunCheck->SetValidator(wxGenericValidator(&m_autoRun));

#if defined(VARNEL_VIEWER_EDITION)
    // The viewer has no server: no TCP/IP sets and no AutoRun, but a choice of
    // how protocol files are picked.
    top->Hide(m_set1Sizer, true);
    top->Hide(m_set2Sizer, true);
    top->Hide(m_autoRunSizer, true);
    m_set1Line->Hide();
    m_set2Line->Hide();
    m_filesRadioBox->Show();
#endif
}

void Settings::FillMarkerChoice() {
    if (!m_markerChoice) return;
    m_markerChoice->Clear();
    // Item index i always stands for level -(i+1). With the offset off the items read "-1 dB" to
    // "-24 dB"; with it on they read "8 dB" to "-15 dB". For example, index 8 is level -9, shown
    // as "-9 dB" or "0 dB".
    for (int n = -1; n >= -24; --n) m_markerChoice->Append(wxString::Format("%d dB", m_offset9dB ? n + 9 : n));
}

// The dialog uses no bitmaps or icons, so both lookups return the null object whatever the name.
wxBitmap Settings::GetBitmapResource(const wxString&) { return wxNullBitmap; }

wxIcon Settings::GetIconResource(const wxString&) { return wxNullIcon; }

void Settings::OnInitDialog(wxInitDialogEvent& event) {
    // Checking one button of the group unchecks the other. Any nonzero m_activeSet therefore
    // selects set 2, and OnOk writes back only 0 or 1.
    if (m_activeSet != 0)
        m_activeRadio2->SetValue(true);
    else
        m_activeRadio1->SetValue(true);
    // Skipping lets the default init-dialog handling run TransferDataToWindow and the first UI
    // update.
    event.Skip();  // validators move the members into the controls
}

void Settings::OnIp1UpdateUI(wxUpdateUIEvent& event) {
    // A selection of 1 means "Manual". "Auto" (0) and no selection (wxNOT_FOUND, -1) both keep the
    // address field disabled.
    event.Enable(m_ipModeChoice1 && m_ipModeChoice1->GetSelection() > 0);
}

void Settings::OnIp2UpdateUI(wxUpdateUIEvent& event) {
    event.Enable(m_ipModeChoice2 && m_ipModeChoice2->GetSelection() > 0);
}

void Settings::SelectFolder(const wxString& title, wxString& member, wxTextCtrl* field) {
    // The chooser opens at the member's current folder; on cancel, neither the member nor the
    // field changes.
    wxDirDialog chooser(this, title, wxEmptyString, wxDD_DEFAULT_STYLE);
    chooser.SetPath(member);
    if (chooser.ShowModal() == wxID_OK) {
        member = chooser.GetPath();
        field->SetValue(member);
    }
}

void Settings::OnSelectLogPath(wxCommandEvent&) { SelectFolder(_("Select log path"), m_logPath, m_logPathText); }

void Settings::OnSelectImportPath(wxCommandEvent&) {
    SelectFolder(_("Select import input path"), m_importPath, m_importPathText);
}

void Settings::OnSelectImportOutPath(wxCommandEvent&) {
    SelectFolder(_("Select import output path"), m_importOutPath, m_importOutPathText);
}

void Settings::OnOffset9dBClick(wxCommandEvent& event) {
    // Stores the new state at once so the rebuilt list uses it; the checkbox's validator later
    // moves the same value.
    m_offset9dB = event.IsChecked();
    // The index is kept across the rebuild because each index keeps its level. For example, index
    // 8 stays level -9 while its text changes between "-9 dB" and "0 dB".
    const int selected = m_markerChoice->GetSelection();
    FillMarkerChoice();
    if (selected != wxNOT_FOUND) m_markerChoice->SetSelection(selected);
}

void Settings::OnOk(wxCommandEvent&) {
    // Read before AcceptAndClose because the radio buttons have no validator. It is written even
    // when a refused field keeps the dialog open, and is read again on the next OK.
    m_activeSet = m_activeRadio1->GetValue() ? 0 : 1;
    // Validate every control, move the values into the members, end with wxID_OK;
    // a refused field keeps the dialog open.
    AcceptAndClose();
}
