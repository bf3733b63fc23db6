/*
 * Runs the server's main window. It starts and stops a SessionServer and shows each live session
 * as a meter in one of kSlots slots and as a row in the client list. It also keeps a timestamped
 * event log. The server is handed this window as its SessionEffects, and the session callbacks
 * below update the meters, list and log from what it reports; so the window must outlive the
 * server, and the destructor stops it first. Settings go between the application object and its
 * config group through the Settings dialog. The About, viewer and update dialogs are opened from
 * the button row; the update check returns as an event.
 */
#include "VrnDialog.h"

#include <mutex>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include "AboutDlg.h"
#include "ClientListCtrl.h"
#include "RtPlotter.h"
#include "ServerText.h"
#include "SessionServer.h"
#include "Settings.h"
#include "StrHlp.h"
#include "AskDownloadDlg.h"
#include "UpdateChecker.h"
#include "UpdateInfo.h"
#include "UpdateUi.h"
#include "UpdaterDlg.h"
#include "VarnelApp.h"
#include "VarnelRes.h"
#include "VrnViewerDlg.h"
#include "Version.h"
#include "kroButton.h"

namespace {

// Colours of the dark skin: pane and state-field backgrounds, label texts, red and green for the
// stopped and running states, and the meter captions.
const wxColour kPaneBackground(64, 64, 96);
const wxColour kLabelText(255, 255, 220);
const wxColour kLabelHighlight(255, 255, 255);
const wxColour kLabelDisabled(64, 64, 64);
const wxColour kStateBackground(32, 32, 48);
const wxColour kStateRed(255, 0, 0);
const wxColour kStateGreen(0, 255, 0);
const wxColour kMeterCaption(0, 192, 255);
// The config group under which every setting and the window position are read and written.
const wxString kGroup = VARNEL_CONFIG_GROUP;

}  // namespace

// Unlike the other dialogs, this window has minimize and maximize boxes and is resizable.
const long VrnDialog::kDefaultStyle =
    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL;

wxIMPLEMENT_DYNAMIC_CLASS(VrnDialog, wxDialog);

// Run, Viewer, Settings, About and Quit are kroButtons, so their clicks arrive as EVT_KRO_BUTTON
// rather than button events. The update check's answer arrives as EVT_UPDATE_CHECKED from any id.
wxBEGIN_EVENT_TABLE(VrnDialog, wxDialog)
    EVT_INIT_DIALOG(VrnDialog::OnInitDialog)
    EVT_CLOSE(VrnDialog::OnClose)
    EVT_KRO_BUTTON(VrnDialog::ID_RUN, VrnDialog::OnRun)
    EVT_UPDATE_UI(VrnDialog::ID_VIEWER, VrnDialog::OnViewerUpdateUI)
    EVT_KRO_BUTTON(VrnDialog::ID_VIEWER, VrnDialog::OnViewer)
    EVT_UPDATE_UI(VrnDialog::ID_SETTINGS, VrnDialog::OnSettingsUpdateUI)
    EVT_KRO_BUTTON(VrnDialog::ID_SETTINGS, VrnDialog::OnSettings)
    EVT_KRO_BUTTON(wxID_ABOUT, VrnDialog::OnAbout)
    wx__DECLARE_EVT1(EVT_UPDATE_CHECKED, wxID_ANY, wxNotifyEventHandler(VrnDialog::OnUpdateCheckDone))
    EVT_KRO_BUTTON(wxID_CANCEL, VrnDialog::OnQuit)
    EVT_CHECKLISTBOX(VrnDialog::ID_CLIENTLIST, VrnDialog::OnClientToggled)
    EVT_TIMER(VrnDialog::ID_ICON_TIMER, VrnDialog::OnIconTimer)
    EVT_TIMER(VrnDialog::ID_AUTORUN_TIMER, VrnDialog::OnAutoRunTimer)
    EVT_CHAR_HOOK(VrnDialog::OnCharHook)
wxEND_EVENT_TABLE()

VrnDialog::VrnDialog() { Init(); }

VrnDialog::VrnDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style) {
    Init();
    Create(parent, id, caption, pos, size, style);
}

VrnDialog::~VrnDialog() {
    // The sessions end while the meters, lists and labels they report to exist.
    if (m_server && m_server->IsListening()) StopAll();
    // The server is released before the update checker and the timers go, so no session callback
    // can arrive after the controls start to disappear.
    m_server.reset();
    delete m_updateChecker;  // cancels a running check and waits for its thread
    m_iconTimer.Stop();
    m_autoRunTimer.Stop();
    // Deleting a null pointer does nothing, so a window whose Create never ran also ends here
    // without harm.
    delete m_iconImages;
}

// Every pointer starts null so that the destructor and the null checks in AddLog and the meter
// setters hold whether or not Create has run.
void VrnDialog::Init() {
    m_updateChecker = nullptr;
    m_updaterDlg = nullptr;
    m_splitter = nullptr;
    m_statusLabel = nullptr;
    m_logPathLabel = nullptr;
    m_logList = nullptr;
    m_clientList = nullptr;
    m_meterArea = nullptr;
    for (int i = 0; i < kSlots; ++i) m_plots[i] = m_meters[i] = nullptr;
    m_runButton = m_viewerButton = m_settingsButton = m_aboutButton = m_quitButton = nullptr;
    m_iconFrame = 0;
    // Six 16 x 16 frames cut from the strip; made when the window is created
    // (bitmaps need the toolkit).
    m_iconImages = nullptr;
}

bool VrnDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style) {
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");

    // The image list holds 16 x 16 images with masks. The strip is cut into as many frames as it
    // has whole 16-pixel columns: a 96-pixel strip gives 6, a 40-pixel strip gives 2. A strip that
    // fails to load leaves the list empty, and OnIconTimer then does nothing.
    m_iconImages = new wxImageList(16, 16, true, 1);
    const wxImage strip = VarnelRes::LoadImage("app_icon_anim.png");
    if (strip.IsOk())
        for (int f = 0; f < strip.GetWidth() / 16; ++f)
            m_iconImages->Add(wxBitmap(strip.GetSubImage(wxRect(f * 16, 0, 16, strip.GetHeight()))));

    // The server is made before CreateControls. AddLog needs both the server and the log list, so
    // it works as soon as the controls exist.
    m_server = std::make_unique<SessionServer>(static_cast<SessionEffects&>(*this));

    CreateControls();
    SetIcon(GetIconResource("res/Varnel.xpm"));
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);

    VarnelApp& app = wxGetApp();
    for (int i = 0; i < kSlots; ++i) {
        // m_meters is filled only here, after CreateControls has made the plots. The setters,
        // session callbacks and OnInitDialog all go through m_meters, so none of them may run
        // before this loop.
        m_meters[i] = m_plots[i];
        m_meters[i]->SetLogScale(app.m_logScale);
        m_meters[i]->SetOffset9dB(app.m_offset9dB);
    }
    m_iconTimer.SetOwner(this, ID_ICON_TIMER);
    m_autoRunTimer.SetOwner(this, ID_AUTORUN_TIMER);
    // The stored position is applied last, so that when one is usable it replaces the centring
    // done just above.
    RestoreWindowPosition(size);
    return true;
}

void VrnDialog::CreateControls() {
    VrnDialog* dlg = this;
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    dlg->SetSizer(top);

    m_splitter = new wxSplitterWindow(dlg, ID_SPLITTER, wxDefaultPosition, wxSize(100, 100),
                                      wxSP_3D | wxNO_BORDER, "splitter");
    // Dragging the sash can never squeeze either pane below 185 pixels.
    m_splitter->SetMinimumPaneSize(185);
    m_splitter->SetBackgroundColour(kPaneBackground);

    // Upper pane: state row and the two lists.
    wxPanel* upper = new wxPanel(m_splitter, ID_UPPER, wxDefaultPosition, wxDefaultSize,
                                 wxNO_BORDER | wxTAB_TRAVERSAL, "panel");
    upper->SetBackgroundColour(kPaneBackground);
    wxBoxSizer* upperSizer = new wxBoxSizer(wxVERTICAL);
    upper->SetSizer(upperSizer);

    // Three columns: status field, caption and log path. Only the path column takes spare width.
    wxFlexGridSizer* stateRow = new wxFlexGridSizer(1, 3, 0, 0);
    stateRow->AddGrowableCol(2);
    upperSizer->Add(stateRow, 0, wxEXPAND | wxALL, 0);
    // The status field is fixed at 210 wide without auto-resize, so switching its text between "
    // Not running!" and the address line does not reflow the row.
    m_statusLabel = new wxStaticText(upper, ID_STATUS, _(" Not running!"), wxDefaultPosition, wxSize(210, -1),
                                     wxST_NO_AUTORESIZE | wxBORDER_DOUBLE, "staticText");
    m_statusLabel->SetForegroundColour(kStateRed);
    m_statusLabel->SetBackgroundColour(kStateBackground);
    stateRow->Add(m_statusLabel, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxStaticText* logPathCaption = new wxStaticText(upper, wxID_STATIC, _("Log path:"));
    logPathCaption->SetForegroundColour(kLabelText);
    stateRow->Add(logPathCaption, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM,
                  5);
    m_logPathLabel = new wxStaticText(upper, ID_LOGPATH, _(" No log path specified!"), wxDefaultPosition,
                                      wxDefaultSize, wxBORDER_DOUBLE);
    m_logPathLabel->SetForegroundColour(kStateRed);
    m_logPathLabel->SetBackgroundColour(kStateBackground);
    stateRow->Add(m_logPathLabel, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxFlexGridSizer* listsRow = new wxFlexGridSizer(1, 2, 0, 0);
    // The log column takes the extra width and the row takes the extra height; the client list
    // keeps its 350-pixel width.
    listsRow->AddGrowableRow(0);
    listsRow->AddGrowableCol(0);
    upperSizer->Add(listsRow, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 0);

    wxBoxSizer* logColumn = new wxBoxSizer(wxVERTICAL);
    listsRow->Add(logColumn, 0, wxEXPAND | wxLEFT, 5);
    wxStaticText* logCaption = new wxStaticText(upper, wxID_STATIC, _("Log:"));
    logCaption->SetForegroundColour(kLabelText);
    logColumn->Add(logCaption, 0, wxLEFT | wxRIGHT | wxBOTTOM, 1);
    m_logList = new wxListBox(upper, ID_LOGLIST, wxDefaultPosition, wxSize(300, 100), 0, nullptr,
                              wxLB_SINGLE | wxBORDER_DOUBLE, wxDefaultValidator, "listBox");
    logColumn->Add(m_logList, 1, wxEXPAND | wxBOTTOM, 1);

    wxBoxSizer* clientColumn = new wxBoxSizer(wxVERTICAL);
    listsRow->Add(clientColumn, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    wxStaticText* clientCaption = new wxStaticText(upper, wxID_STATIC, _("Connected Clients:"));
    clientCaption->SetForegroundColour(kLabelText);
    clientColumn->Add(clientCaption, 0, wxLEFT | wxRIGHT | wxBOTTOM, 1);
    m_clientList = new ClientListCtrl(upper, ID_CLIENTLIST, wxDefaultPosition, wxSize(350, 100), wxBORDER_DOUBLE);
    clientColumn->Add(m_clientList, 1, wxBOTTOM, 1);

    // Lower pane: the meters and the buttons.
    wxPanel* lower = new wxPanel(m_splitter, ID_LOWER, wxDefaultPosition, wxDefaultSize,
                                 wxNO_BORDER | wxTAB_TRAVERSAL, "panel");
    lower->SetBackgroundColour(kPaneBackground);
    wxBoxSizer* lowerSizer = new wxBoxSizer(wxVERTICAL);
    lower->SetSizer(lowerSizer);
    // A 5 x 1 spacer puts a little room above the meter area.
    lowerSizer->Add(5, 1, 0, wxALIGN_CENTER_HORIZONTAL, 5);

    m_meterArea = new wxScrolledWindow(lower, ID_METERAREA, wxDefaultPosition, wxSize(100, 150),
                                       wxHSCROLL | wxVSCROLL | wxBORDER_DOUBLE, "panel");
    lowerSizer->Add(m_meterArea, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    m_meterArea->SetBackgroundColour(kStateBackground);
    // Scrolling moves in steps of one pixel. The virtual size is left to the sizer and is set each
    // time FitInside runs.
    m_meterArea->SetScrollbars(1, 1, 0, 0);
    wxBoxSizer* meterSizer = new wxBoxSizer(wxVERTICAL);
    m_meterArea->SetSizer(meterSizer);
    // One plotter per slot, each hidden until a session takes its slot. Showing or hiding a
    // plotter changes the sizer, so LayoutMeters or a Layout call must follow.
    for (int i = 0; i < kSlots; ++i) {
        m_plots[i] = new RtPlotter(m_meterArea, ID_PLOT_FIRST + i, wxDefaultPosition, wxSize(300, 100),
                                   wxBORDER_SIMPLE);
        m_plots[i]->Show(false);
        meterSizer->Add(m_plots[i], 1, wxEXPAND | wxLEFT | wxRIGHT, 0);
    }
    m_meterArea->FitInside();

    wxBoxSizer* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    lowerSizer->Add(buttonRow, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 5);
    // Builds one button in the row. Only "Run" is a toggle: its pressed state means the server is
    // listening, and its pressed label is green instead of white.
    auto makeButton = [&](int id, const wxString& label, bool toggle) {
        kroButton* b = new kroButton(lower, id);
        b->SetAutoRepeat(false);
        b->SetToggle(toggle);
        b->SetValue(false);
        b->m_labelDisabled = wxColour(128, 128, 128);
        b->m_hoverEffect = true;
        b->m_labelHover = kLabelHighlight;
        b->SetLabel(label);
        b->m_labelNormal = kLabelText;
        b->m_labelPressed = toggle ? kStateGreen : kLabelHighlight;
        b->m_fixedImage = false;
        b->Refresh();
        buttonRow->Add(b, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return b;
    };
    m_runButton = makeButton(ID_RUN, _("Run"), true);
    // Spacers set "Run" apart from the three dialog buttons, and those from "Quit".
    buttonRow->Add(5, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_viewerButton = makeButton(ID_VIEWER, _("Viewer..."), false);
    m_settingsButton = makeButton(ID_SETTINGS, _("Settings..."), false);
    m_aboutButton = makeButton(wxID_ABOUT, _("About..."), false);
    buttonRow->Add(5, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_quitButton = makeButton(wxID_CANCEL, _("Quit"), false);

    // One skin for all five: the four command buttons at 80 x 25, "Run" larger
    // with a green pressed label.
    kroButtonStyle style;
    style.Init();
    style.UseDefaultFace();
    style.m_imageCount = 3;
    style.m_borderX = 5;
    style.m_borderY = 5;
    style.m_expandStates = true;
    style.m_stateCount = 6;
    style.m_focusColour = kLabelDisabled;
    style.m_useLabelColours = true;
    style.m_labelNormal = kLabelText;
    style.m_labelPressed = kLabelHighlight;
    style.m_labelDisabled = kLabelDisabled;
    style.m_labelHover = kLabelHighlight;
    style.m_width = 80;
    style.m_height = 25;
    // The four command buttons share the 80 x 25 skin. The same style object is then changed and
    // applied to "Run", so the order of these calls matters.
    for (kroButton* b : {m_viewerButton, m_settingsButton, m_aboutButton, m_quitButton}) b->ApplyStyle(style);
    style.m_width = 100;
    style.m_height = 30;
    style.m_labelPressed = kStateGreen;
    m_runButton->ApplyStyle(style);
    m_runButton->m_boldLabel = true;
    m_runButton->Refresh();

    // The sash's thickness comes from the GTK theme (a fixed size is not honoured).
    m_splitter->SplitHorizontally(upper, lower, 50);
    m_splitter->SetBackgroundColour(kPaneBackground);
    upper->SetBackgroundColour(kPaneBackground);
    lower->SetBackgroundColour(kPaneBackground);
    top->Add(m_splitter, 1, wxEXPAND, 5);

    wxWindowList keepRed;
    keepRed.Append(m_statusLabel);
    keepRed.Append(m_logPathLabel);
    // Every static text in the upper pane gets the light label colour except the two state fields,
    // whose red or highlight colour shows the state.
    SetForegroundOfKindExcept(upper, CK_STATICTEXT, kLabelText, keepRed);

    // The windows under the live controls are painted with every live frame: their
    // font and text colour fixed once, else each paint asks the theme for them.
    for (wxWindow* w : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(m_splitter), static_cast<wxWindow*>(upper),
                        static_cast<wxWindow*>(lower), static_cast<wxWindow*>(m_meterArea)}) {
        w->SetOwnFont(w->GetFont());
        w->SetOwnForegroundColour(w->GetForegroundColour());
    }
    SetOwnBackgroundColour(GetBackgroundColour());

    // A double click on the log clears all its lines.
    m_logList->Bind(wxEVT_LEFT_DCLICK, &VrnDialog::OnLogDoubleClick, this);
    m_meterArea->Bind(wxEVT_ERASE_BACKGROUND, &VrnDialog::OnMeterAreaErase, this);
    m_splitter->Bind(wxEVT_PAINT, &VrnDialog::OnSplitterPaint, this);
    m_splitter->Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        m_sashSize = -1;  // a new theme may bring another sash
        event.Skip();
    });

    // The enable rules of "Viewer..." and "Settings..." are the window's only
    // update-UI handlers: only these two buttons (and the settings dialog's own
    // controls that ask for it) get update-UI events, not every window of the
    // tree after every event the loop handles.
    for (wxWindow* w : {static_cast<wxWindow*>(m_viewerButton), static_cast<wxWindow*>(m_settingsButton)})
        w->SetExtraStyle(w->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    // This mode applies to the whole application, not only to this window. OnViewer widens it
    // while the viewer is open and then puts it back.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
}

wxBitmap VrnDialog::GetBitmapResource(const wxString&) { return wxNullBitmap; }

// Only "res/Varnel.xpm" gives an icon: the still 16 x 16 picture that StopAll puts back after the
// animation.
wxIcon VrnDialog::GetIconResource(const wxString& name) {
    if (name == "res/Varnel.xpm") {
        wxIcon icon;
        icon.CopyFromBitmap(VarnelRes::LoadBitmap("app_icon16.png"));
        return icon;
    }
    return wxNullIcon;
}

// ---------------------------------------------------------------------------
// Event log, display settings

void VrnDialog::AddLog(const wxString& text) {
    // Does nothing before CreateControls has made the list or after the server has been released.
    if (!m_logList || !m_server) return;
    // The engine's lock keeps log lines in order with the session work that also holds it. Because
    // the mutex is recursive, a caller already holding the lock can log without deadlock.
    std::lock_guard<std::recursive_mutex> hold(m_server->Engine().Lock());
    // Log lines carry sender names as the senders sent them: a line break or tab
    // in one would split the line or shift what follows.
    ServerText::AppendLogLine(*m_logList, ServerText::LogLine(wxDateTime::Now(), ShowableText(text)));
}

void VrnDialog::SetLogScale(bool logScale) {
    // Entries of m_meters stay null until Create fills them, hence the check here and in the two
    // setters below.
    for (RtPlotter* m : m_meters)
        if (m) m->SetLogScale(logScale);
}

void VrnDialog::SetMarker(bool shown, float level) {
    for (RtPlotter* m : m_meters)
        if (m) {
            m->SetMarkerPos(level);
            m->SetShowMarker(shown);
        }
}

void VrnDialog::SetOffset9dB(bool on) {
    for (RtPlotter* m : m_meters)
        if (m) m->SetOffset9dB(on);
}

void VrnDialog::OnLogDoubleClick(wxMouseEvent&) { m_logList->Clear(); }

// Paints the meter area grey under the plots. Because the event is not skipped, the default erase
// never runs, even when the event carries no DC and nothing is drawn.
void VrnDialog::OnMeterAreaErase(wxEraseEvent& event) {
    wxDC* dc = event.GetDC();
    if (!dc) return;
    dc->SetBrush(wxBrush(wxColour(128, 128, 128)));
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->DrawRectangle(wxPoint(0, 0), GetClientSize());
}

void VrnDialog::OnSplitterPaint(wxPaintEvent& event) {
    // The toolkit asks every ancestor of a damaged window to paint too, so the
    // splitter is asked with each activity light and each meter frame. Its only
    // drawing is the sash, which costs more than a light: it is drawn only when
    // the damage touches it (the paint is clipped to the damage in any case).
    const wxSize size = m_splitter->GetClientSize();
    const int pos = m_splitter->GetSashPosition();
    const int margin = 2;
    // The sash size is read once and cached. The colour-change handler sets it back to -1 so the
    // next paint reads it again.
    if (m_sashSize < 0) m_sashSize = m_splitter->GetSashSize();
    // For a horizontal split at position 50 with a 5-pixel sash, the checked strip is wxRect(0,
    // 48, width, 9), covering rows 48 to 56.
    const int thickness = m_sashSize + 2 * margin;
    const wxRect sash = m_splitter->GetSplitMode() == wxSPLIT_VERTICAL
                            ? wxRect(pos - margin, 0, thickness, size.y)
                            : wxRect(0, pos - margin, size.x, thickness);
    // No paint DC is needed to leave a paint undone on this toolkit.
    if (m_splitter->IsSplit() && m_splitter->GetUpdateRegion().Contains(sash) == wxOutRegion) return;
    // Skipping lets the splitter's own handler draw the sash.
    event.Skip();
}

// ---------------------------------------------------------------------------
// Window life

void VrnDialog::OnInitDialog(wxInitDialogEvent& event) {
    // The caption is made from the product title and the build number.
    SetTitle(ServerText::WindowCaption(_(PRODUCT_TITLE), SERVER_BUILD_NUMBER));
    VarnelApp& app = wxGetApp();
    // With an empty log path the field keeps its red " No log path specified!" text.
    if (!app.m_logPath.empty()) {
        m_logPathLabel->SetForegroundColour(kLabelHighlight);
        m_logPathLabel->SetLabel(" " + app.m_logPath);
    }
    for (RtPlotter* m : m_meters) {
        m->SetMarkerPos(static_cast<float>(app.m_markerPos));
        m->SetShowMarker(app.m_showMarker);
    }
    // Auto-run fires once, half a second later, so the server starts only after the window has
    // finished its setup.
    if (app.m_autoRun) m_autoRunTimer.StartOnce(500);
    event.Skip();  // the first update of the buttons' enabled states
}

void VrnDialog::StoreWindowPosition() {
    // A minimized window is restored first, so the stored geometry is that of the normal window.
    if (IsIconized()) Iconize(false);
    wxGetApp().m_config.StoreWindow(kGroup, "WindowPos", this);
}

void VrnDialog::RestoreWindowPosition(const wxSize& defaultSize) {
    ZebWindowPos pos;
    // A stored width or height outside 1..20000 is treated as unusable.
    bool usable = wxGetApp().m_config.ReadWindowPos(kGroup, "WindowPos", pos) && pos.width > 0 &&
                  pos.height > 0 && pos.width <= 20000 && pos.height <= 20000;
    // A position that no screen shows any more (a display was removed) is not used.
    if (usable) usable = wxDisplay::GetFromPoint(wxPoint(pos.x + pos.width / 2, pos.y + 8)) != wxNOT_FOUND;
    // For a stored x 100, y 50 and width 800, the probe point is (500, 58), near the middle of the
    // top edge. The stored rectangle is applied only when a display holds that point.
    if (usable) {
        SetSize(pos.x, pos.y, pos.width, pos.height, wxSIZE_AUTO);
        return;
    }
    // Otherwise the caller's default size is used, grown to at least the minimum size the sizers
    // set, and the window is centred.
    const wxSize min = GetMinSize();
    SetSize(wxSize(std::max(defaultSize.x, min.x), std::max(defaultSize.y, min.y)));
    Centre(wxBOTH);
}

void VrnDialog::OnClose(wxCloseEvent& event) {
    // The position is stored on every close, so the next start can restore it.
    StoreWindowPosition();
    event.Skip();  // the dialog's own close handling ends the modal loop
}

void VrnDialog::OnQuit(wxCommandEvent&) {
    StoreWindowPosition();
    // kQuitCode tells the caller that "Quit" was pressed; Escape and the close box end the loop
    // with wxID_CANCEL.
    EndDialog(kQuitCode);
}

void VrnDialog::OnCharHook(wxKeyEvent& event) {
    // Escape closes the window like a Cancel button would ("Quit" is a custom
    // control, which the toolkit does not press for Escape).
    if (event.GetKeyCode() == WXK_ESCAPE) {
        EndDialog(wxID_CANCEL);
        return;
    }
    event.Skip();
}

// ---------------------------------------------------------------------------
// Server start and stop

void VrnDialog::SetStatus(const wxColour& colour, const wxString& text) {
    m_statusLabel->SetForegroundColour(colour);
    m_statusLabel->SetLabel(text);
    // The label is repainted so a change of colour shows even when the text stays the same.
    m_statusLabel->Refresh();
}

bool VrnDialog::StartServer() {
    VarnelApp& app = wxGetApp();
    // An m_activeTcpIpSet of 0 selects the port, auto-IP flag and address of set 1; any other
    // value selects those of set 2.
    const bool second = app.m_activeTcpIpSet != 0;
    // The log folder is passed on before Start, so it is in place from the first session.
    m_server->SetLogFolder(app.m_logPath);
    const bool listening = second ? m_server->Start(app.m_port2, app.m_autoIP2, app.m_ip2)
                                  : m_server->Start(app.m_port, app.m_autoIP, app.m_ip);
    // A failed start is not reported here; OnRun resets the button and the status field.
    if (!listening) return false;
    SetStatus(kStateGreen, wxString::Format(" IP:%s Port:%d", m_server->GetAddressText(), m_server->GetPort()));
    // The window icon animates at 250 ms a frame for as long as the server listens.
    m_iconTimer.Start(250);
    return true;
}

void VrnDialog::StopAll() {
    m_server->Stop();
    m_iconTimer.Stop();
    // The still icon replaces whichever animation frame was showing.
    SetIcon(GetIconResource("res/Varnel.xpm"));
}

void VrnDialog::OnRun(wxCommandEvent&) {
    // The toggle has already changed state when this runs: pressed means start, released means
    // stop.
    if (m_runButton->GetValue()) {
        if (StartServer()) {
            m_runButton->SetLabel(_("Running"));
            return;
        }
        // If the start fails, the button pops back up and the code falls through to the "Run"
        // label and the red status, the same as a stop.
        m_runButton->SetValue(false);
    } else {
        StopAll();
    }
    m_runButton->SetLabel(_("Run"));
    SetStatus(kStateRed, _(" Not running!"));
}

void VrnDialog::OnAutoRunTimer(wxTimerEvent&) {
    // Presses the toggle and calls OnRun directly, as a click would. The event is built only for
    // form, since OnRun reads the button's value and not the event.
    m_runButton->SetValue(true);
    wxCommandEvent click(EVT_KRO_BUTTON, ID_RUN);
    click.SetInt(1);
    click.SetEventObject(m_runButton);
    OnRun(click);
}

void VrnDialog::OnIconTimer(wxTimerEvent&) {
    // Nothing is animated when the strip failed to load and the list is empty.
    if (!m_iconImages || m_iconImages->GetImageCount() == 0) return;
    // On the first tick the icons are made from the image list and kept in m_iconFrames, so later
    // ticks only pick one.
    if (m_iconFrames.empty())
        for (int f = 0; f < m_iconImages->GetImageCount(); ++f) m_iconFrames.push_back(m_iconImages->GetIcon(f));
    // With 6 frames, m_iconFrame starts at 0 from Init and shows frames 1, 2, 3, 4, 5, 0, 1 and so
    // on.
    m_iconFrame = static_cast<unsigned char>((m_iconFrame + 1) % m_iconFrames.size());
    SetIcon(m_iconFrames[m_iconFrame]);
}

// ---------------------------------------------------------------------------
// Sessions shown in the window

void VrnDialog::LayoutMeters() {
    // FitInside sets the scroll size for the plots now shown, then Layout spreads them over the
    // area.
    m_meterArea->FitInside();
    m_meterArea->GetSizer()->Layout();
}

void VrnDialog::SessionStarted(const SessionInfo& info) {
    // A slot outside 0..kSlots-1 is ignored: no meter, caption or list row is made for it.
    if (info.slot < 0 || info.slot >= kSlots) return;
    RtPlotter* meter = m_meters[info.slot];
    meter->SetCaptionColour(kMeterCaption);
    // The caption reads name, mode, rate, then integration, e.g. "<name> - <mode> - 48000 Hz -
    // <integration>", with the rate shown as sent.
    meter->SetCaption(wxString::Format("%s - %s - %s Hz - %s", info.name, GetModeText(info.mode), info.sampleRate,
                                       GetIntegrationText(info.integration, info.sender, info.mode)));
    meter->ClearCurves();
    const VarnelApp& app = wxGetApp();
    // At most 8 curves are drawn, however many channels the session reports.
    for (unsigned c = 0; c < info.channelCount && c < 8; ++c)
        meter->AddCurve(GetTypeText(info.channelTypes[c]), app.ChannelColour(info.channelTypes[c]));
    // The list row keeps only the name. SessionEnded, Activity and OnClientToggled find the row
    // again through FindByName.
    const int row = m_clientList->Add(info.name);
    m_clientList->SetItemText(row, 1, GetSenderText(info.sender));
    m_clientList->SetItemText(row, 2, info.fileStartText);
    meter->Show(true);
    LayoutMeters();
}

void VrnDialog::SessionEnded(int slot, const wxString& name) {
    // The row is looked up by name. If the name is not in the list, the list stays unchanged, but
    // the slot's meter is still hidden and cleared.
    const int row = m_clientList->FindByName(name);
    if (slot >= 0 && slot < kSlots) {
        m_meters[slot]->Show(false);
        m_meters[slot]->ClearCurves();
    }
    if (row >= 0) m_clientList->Delete(row);
    LayoutMeters();
}

void VrnDialog::ShowError(const wxString& message) {
    wxMessageBox(message, "Error", wxOK | wxCENTRE, this);
}

// The slot is not used; the activity light is found by name alone.
void VrnDialog::Activity(int, const wxString& name) {
    const int row = m_clientList->FindByName(name);
    if (row >= 0) m_clientList->Activity(row);
}

void VrnDialog::AddValues(int slot, unsigned count, const float* values, const wxString& timeText) {
    // Values for a slot outside 0..kSlots-1 are dropped.
    if (slot >= 0 && slot < kSlots) m_meters[slot]->AddValues(count, values, timeText);
}

void VrnDialog::OnClientToggled(wxCommandEvent& event) {
    // The toggled row comes in the event's int. Its slot is found by matching each live session's
    // name against that row.
    const int row = event.GetInt();
    int slot = -1;
    {
        // The engine lock keeps sessions from starting or ending while the slots are scanned.
        std::lock_guard<std::recursive_mutex> hold(m_server->Engine().Lock());
        SessionInfo info;
        for (int s = 0; s < kSlots && slot < 0; ++s)
            if (m_server->Engine().GetSession(s, info) && m_clientList->FindByName(info.name) == row) slot = s;
    }
    // If no live session matches the row, nothing changes.
    if (slot < 0) return;
    // A nonzero extra long shows the meter and zero hides it. Only the sizer is laid out again;
    // the scroll size is not recomputed.
    m_meters[slot]->Show(event.GetExtraLong() != 0);
    m_meterArea->GetSizer()->Layout();
}

// ---------------------------------------------------------------------------
// Commands

void VrnDialog::OnViewerUpdateUI(wxUpdateUIEvent& event) { event.Enable(!wxGetApp().m_logPath.empty()); }

void VrnDialog::OnViewer(wxCommandEvent&) {
    // Modal: the sessions keep running on this thread while the viewer is open.
    VrnViewerDlg dlg(this, VrnViewerDlg::ID_VRNVIEWERDLG, _("Razedere Vadive"), wxDefaultPosition, wxSize(400, 300),
                     VrnViewerDlg::kDefaultStyle);
    dlg.m_logPath = wxGetApp().m_logPath;
    // The viewer's enable rules (and those of the print preview it opens) are
    // update-UI handlers of many windows: while it is open every window gets
    // update-UI events again, not only the few this window asked for.
    const wxUpdateUIMode mode = wxUpdateUIEvent::GetMode();
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_ALL);
    dlg.ShowModal();
    wxUpdateUIEvent::SetMode(mode);
}

// "Settings..." is disabled while the run toggle is pressed.
void VrnDialog::OnSettingsUpdateUI(wxUpdateUIEvent& event) { event.Enable(!m_runButton->GetValue()); }

void VrnDialog::FillSettings(Settings& dlg) {
    const VarnelApp& app = wxGetApp();
    dlg.m_port1 = ServerText::PortText(app.m_port);
    dlg.m_ip1 = app.m_ip;
    dlg.m_port2 = ServerText::PortText(app.m_port2);
    dlg.m_ip2 = app.m_ip2;
    dlg.m_logPath = app.m_logPath;
    dlg.m_importPath = app.m_importPath;
    dlg.m_importOutPath = app.m_importOutPath;
    dlg.m_logScale = app.m_logScale;
    dlg.m_showMarker = app.m_showMarker;
    // IP mode 0 means automatic address and 1 the given address; the LUFS choice goes over as 1 or
    // 0.
    dlg.m_ipMode1 = app.m_autoIP ? 0 : 1;
    dlg.m_ipMode2 = app.m_autoIP2 ? 0 : 1;
    dlg.m_showAsLUFS = app.m_showAsLUFS ? 1 : 0;
    dlg.m_autoRun = app.m_autoRun;
    dlg.m_activeSet = app.m_activeTcpIpSet;
    // The marker text depends on the 9 dB offset, so the same level can read differently with the
    // offset on or off.
    dlg.m_markerPos = ServerText::MarkerText(app.m_markerPos, app.m_offset9dB);
    dlg.m_offset9dB = app.m_offset9dB;
}

void VrnDialog::ApplySettings(Settings& dlg) {
    VarnelApp& app = wxGetApp();
    // The ports are parsed back from the dialog's text by PortFromText; the IP modes map back as 0
    // to automatic.
    app.m_port = ServerText::PortFromText(dlg.m_port1);
    app.m_autoIP = dlg.m_ipMode1 == 0;
    app.m_port2 = ServerText::PortFromText(dlg.m_port2);
    app.m_autoIP2 = dlg.m_ipMode2 == 0;
    app.m_activeTcpIpSet = dlg.m_activeSet;
    app.m_showAsLUFS = dlg.m_showAsLUFS == 1;
    app.m_ip = dlg.m_ip1;
    app.m_ip2 = dlg.m_ip2;
    app.m_logScale = dlg.m_logScale;
    // Each display change reaches the meters at once, not only at the next start.
    SetLogScale(app.m_logScale);

    app.m_showMarker = dlg.m_showMarker;
    // The offset is stored before the marker text is parsed, because MarkerLevelFromText reads the
    // new offset.
    app.m_offset9dB = dlg.m_offset9dB;
    app.m_autoRun = dlg.m_autoRun;
    app.m_markerPos = ServerText::MarkerLevelFromText(dlg.m_markerPos, app.m_offset9dB);
    SetMarker(app.m_showMarker, static_cast<float>(app.m_markerPos));
    SetOffset9dB(app.m_offset9dB);

    app.m_logPath = ServerText::FolderFromDialog(dlg.m_logPath);
    app.m_importPath = ServerText::FolderFromDialog(dlg.m_importPath);
    app.m_importOutPath = ServerText::FolderFromDialog(dlg.m_importOutPath);

    // Every setting of the dialog is written to the config group; the window position is written
    // separately by StoreWindowPosition.
    ZebConfig& c = app.m_config;
    c.WriteInt(kGroup, "Port", app.m_port);
    c.WriteString(kGroup, "IP", app.m_ip);
    c.WriteInt(kGroup, "Port2", app.m_port2);
    c.WriteString(kGroup, "IP2", app.m_ip2);
    c.WriteInt(kGroup, "ActiveTCP/IPset", app.m_activeTcpIpSet);
    c.WriteString(kGroup, "LogPath", app.m_logPath);
    c.WriteString(kGroup, "ImportPath", app.m_importPath);
    c.WriteString(kGroup, "ImportOutPath", app.m_importOutPath);
    c.WriteBool(kGroup, "LogScale", app.m_logScale);
    c.WriteBool(kGroup, "ShowMarker", app.m_showMarker);
    c.WriteInt(kGroup, "MarkerPos", app.m_markerPos);
    c.WriteBool(kGroup, "Offset9dB", app.m_offset9dB);
    c.WriteBool(kGroup, "AutoIP", app.m_autoIP);
    c.WriteBool(kGroup, "AutoIP2", app.m_autoIP2);
    c.WriteBool(kGroup, "ShowAsLUFS", app.m_showAsLUFS);
    c.WriteBool(kGroup, "AutoRun", app.m_autoRun);

    // The field is relabelled only for a non-empty path; the server always gets the new folder.
    if (!app.m_logPath.empty()) m_logPathLabel->SetLabel(" " + app.m_logPath);
    m_server->SetLogFolder(app.m_logPath);
}

void VrnDialog::OnSettings(wxCommandEvent&) {
    // The button is disabled while the server runs; a click still queued from
    // before changes nothing under a listening server either.
    if (m_runButton->GetValue()) return;
    Settings dlg(this, Settings::ID_SETTINGS, _("Settings"), wxDefaultPosition, wxSize(400, 300),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    FillSettings(dlg);
    // Only "OK" applies and stores the values; any other result discards them.
    if (dlg.ShowModal() == wxID_OK) ApplySettings(dlg);
}

void VrnDialog::OnAbout(wxCommandEvent&) {
    AboutDlg dlg(this, AboutDlg::ID_ABOUT, _("About"), wxDefaultPosition, wxSize(400, 300),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    dlg.m_version = ServerText::VersionLine(SERVER_BUILD_NUMBER);
    dlg.m_notice = _("Copyright (C) the Varnel developers. All rights reserved.");
    dlg.m_name = PRODUCT_NAME;
    // The About box's update button starts a check marked as manual.
    if (dlg.ShowModal() == AboutDlg::kCheckForUpdates) CheckForUpdate(true);
}

void VrnDialog::CheckForUpdate(bool manual) {
    const VarnelApp& app = wxGetApp();
    if (m_updateChecker) return;  // one check at a time; its answer is on the way
    // The settings are checked here so that a missing one is named; the key's
    // value is never shown.
    if (!UpdateInfo::IsValidHost(app.m_updateServerHost)) {
        UpdateUi::Message("No update server is set up (setting \"UpdateServerHost\").", "Message", wxOK | wxCENTRE);
        return;
    }
    if (!UpdateInfo::IsValidKey(app.m_updateInfoKey)) {
        UpdateUi::Message("The update key (setting \"UpdateInfoKey\") must be 24 ASCII characters.", "Message",
                          wxOK | wxCENTRE);
        return;
    }
    // The checker stays in m_updateChecker until OnUpdateCheckDone or the destructor deletes it.
    auto* checker = new UpdateChecker;
    checker->m_manual = manual;
    // The URL is built from the configured host plus the info folder and file name.
    checker->m_url = UpdateInfo::ServerUrl(app.m_updateServerHost,
                                           wxString(UpdateInfo::InfoFolder) + UpdateInfo::InfoFileName);
    checker->m_currentVersion = UpdateInfo::RunningVersion(VERSION_TEXT, SERVER_BUILD_NUMBER);
    checker->m_target = this;
    m_updateChecker = checker;
    // The window keeps serving the senders; the answer comes as EVT_UPDATE_CHECKED.
    if (!checker->StartCheck()) {
        // A check that never started is deleted at once, so a later request can try again.
        delete checker;
        m_updateChecker = nullptr;
        AddLog(_("The update check could not start."));
    }
}

void VrnDialog::OnUpdateCheckDone(wxNotifyEvent& event) {
    // An answer that arrives after the checker is gone is ignored.
    if (!m_updateChecker) return;
    // The checker's thread has posted its last act; joining it costs nothing.
    std::unique_ptr<UpdateChecker> checker(m_updateChecker);
    m_updateChecker = nullptr;
    const wxString current = UpdateInfo::RunningVersion(VERSION_TEXT, SERVER_BUILD_NUMBER);
    const wxString v = checker->m_newVersion;
    if (checker->m_status != UpdateChecker::CHECK_OK) {
        // A cancelled check ends without any message or log line.
        if (checker->m_status == UpdateChecker::CHECK_CANCELLED) return;
        AddLog(_("Update check failed: ") + checker->m_error);
        // A bad reply gets its own message; every other failure is reported as a connection
        // problem, after the error is logged.
        if (checker->m_status == UpdateChecker::CHECK_BAD_REPLY)
            UpdateUi::Message("The update server did not answer with update information.", "Connection Error",
                              wxOK | wxICON_ERROR | wxCENTRE);
        else
            UpdateUi::Message("Could not connect to server!\nPlease check your internet connection.",
                              "Connection Error", wxOK | wxICON_ERROR | wxCENTRE);
        return;
    }
    // An empty new version means there is no update. This is reported only when the event's int is
    // 1; otherwise nothing is shown.
    if (v.empty()) {
        if (event.GetInt() == 1) UpdateUi::Message("No update available!", "Message", wxOK | wxCENTRE);
        return;
    }
    AskDownloadDlg ask(this, AskDownloadDlg::ID_ASKDOWNLOADDLG, _("Online Update"), wxDefaultPosition,
                       wxSize(450, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    ask.m_message = wxString::Format("New version available!\nCurrent: %s <-> New: %s \n\nDownload?", current, v);
    ask.m_info = checker->m_info;
    // The download starts only on wxYES from the question box.
    if (ask.ShowModal() == wxYES) OnDownloadUpdate();
}

void VrnDialog::OnDownloadUpdate() {
    wxString folder;
    // Cancelling the folder choice ends here with nothing downloaded.
    if (UpdateUi::ChooseFolder(this, _("Please select download path"), folder) != wxID_OK) return;
    const VarnelApp& app = wxGetApp();
    // Modeless, with this window as parent: this window stays modal and keeps
    // serving its senders, the download window takes input beside it (it has a
    // GTK window group of its own), and it goes with this window, its download
    // stopped and the partial file removed, when this window closes.
    auto* w = new UpdaterDlg(this, UpdaterDlg::ID_UPDATERDLG, _("Online Update"), wxDefaultPosition,
                             wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    w->m_uviName = UpdateInfo::InfoFileName;
    w->m_targetPath = folder;
    w->m_install = false;
    w->m_host = app.m_updateServerHost;
    w->m_key = app.m_updateInfoKey;
    // The download window is kept in m_updaterDlg and shown without waiting for it.
    m_updaterDlg = w;
    w->Show();
}
