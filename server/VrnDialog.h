// The server edition's main window: server state and log folder, the event log,
// the client list, one live meter per session slot in a scrolled area, and the
// buttons "Run", "Viewer...", "Settings...", "About..." and "Quit".
//
// The sessions, their sockets and their lock live in a SessionServer that the
// window owns; the window is its SessionEffects and shows what it reports (log
// lines, sessions starting and ending, readings on the meters and the client
// list's activity lights). The code texts of the sender codes are reachable as
// VrnDialog::GetModeText and so on.
#pragma once

#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/icon.h>
#include <wx/timer.h>

#include "CodeTexts.h"
#include "SessionEngine.h"

class ClientListCtrl;
class RtPlotter;
class UpdateChecker;
class UpdaterDlg;
class SessionServer;
class kroButton;
class wxImageList;
class wxListBox;
class wxScrolledWindow;
class wxSplitterWindow;
class wxStaticText;

class VrnDialog : public wxDialog, public VrnCodeTexts, private SessionEffects {
public:
    enum {
        ID_VRNDIALOG = 10000,
        ID_RUN = 10001,
        ID_STATUS = 10002,
        ID_CLIENTLIST = 10003,
        ID_SETTINGS = 10006,
        ID_LOGLIST = 10009,
        ID_LOGPATH = 10010,
        ID_PLOT_FIRST = 10011,  // .. 10018
        ID_METERAREA = 10019,
        ID_VIEWER = 10023,
        ID_UPPER = 10041,
        ID_SPLITTER = 10058,
        ID_LOWER = 10059,
        ID_ICON_TIMER = 2,
        ID_AUTORUN_TIMER = 11,
    };
    static const int kSlots = 8;
    // Modal result of "Quit".
    static const int kQuitCode = 1;
    static const long kDefaultStyle;

    VrnDialog();
    VrnDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(700, 700), long style = kDefaultStyle);
    // Stops a listening server first (every registered sender gets the stop byte,
    // its acknowledged readings are written and its file closed).
    ~VrnDialog() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(700, 700), long style = kDefaultStyle);
    void Init();
    void CreateControls();

    // One event-log line with the local date and time in front; at most 1000 lines.
    // Control characters in the text show as U+FFFD (ShowableText), so a line
    // stays one line whatever a sender's name holds.
    void AddLog(const wxString& text) override;
    // Display settings for all eight meters.
    void SetLogScale(bool logScale);
    void SetMarker(bool shown, float level);
    void SetOffset9dB(bool on);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    // The program icon for "res/Varnel.xpm", else the null icon.
    wxIcon GetIconResource(const wxString& name);

    // Starts listening on the active TCP/IP set; the status label shows the address.
    bool StartServer();
    // Ends every session (stop byte to each registered sender), stops listening and
    // the icon animation.
    void StopAll();

    // Handlers (public so tests drive them as the toolkit would).
    void OnInitDialog(wxInitDialogEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnRun(wxCommandEvent& event);
    void OnViewerUpdateUI(wxUpdateUIEvent& event);
    void OnViewer(wxCommandEvent& event);
    void OnSettingsUpdateUI(wxUpdateUIEvent& event);
    void OnSettings(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    // The online update: the check runs on the checker's worker and ends in
    // OnUpdateCheckDone; on "Yes" a folder is chosen and the download window
    // opened. manual: "No update available!" is reported.
    void CheckForUpdate(bool manual);
    void OnUpdateCheckDone(wxNotifyEvent& event);
    void OnDownloadUpdate();
    void OnQuit(wxCommandEvent& event);
    void OnClientToggled(wxCommandEvent& event);
    void OnIconTimer(wxTimerEvent& event);
    void OnAutoRunTimer(wxTimerEvent& event);
    void OnLogDoubleClick(wxMouseEvent& event);
    void OnMeterAreaErase(wxEraseEvent& event);
    void OnSplitterPaint(wxPaintEvent& event);
    void OnCharHook(wxKeyEvent& event);

    // Takes back the values of an accepted settings dialog into the application,
    // the meters, the configuration store and the log-path label.
    void ApplySettings(class Settings& dlg);
    // Fills a settings dialog from the application's settings.
    static void FillSettings(class Settings& dlg);

    // Controls (owned by the window hierarchy).
    wxSplitterWindow* m_splitter;
    int m_sashSize = -1;  // the theme's sash thickness, asked once per theme
    wxStaticText* m_statusLabel;
    wxStaticText* m_logPathLabel;
    wxListBox* m_logList;
    ClientListCtrl* m_clientList;
    wxScrolledWindow* m_meterArea;
    RtPlotter* m_plots[kSlots];
    kroButton* m_runButton;
    kroButton* m_viewerButton;
    kroButton* m_settingsButton;
    kroButton* m_aboutButton;
    kroButton* m_quitButton;
    wxTimer m_autoRunTimer;
    RtPlotter* m_meters[kSlots];  // the meter of each session slot
    UpdateChecker* m_updateChecker;  // owned while a check runs
    UpdaterDlg* m_updaterDlg;        // the last download window; it closes itself, never used after
    wxImageList* m_iconImages;    // owned: six frames of the animated icon
    std::vector<wxIcon> m_iconFrames;  // the same frames as icons, made once (set 4 times a second)
    wxTimer m_iconTimer;
    unsigned char m_iconFrame;

    // The sessions and their sockets.
    SessionServer& Server() { return *m_server; }

private:
    // SessionEffects
    void SessionStarted(const SessionInfo& info) override;
    void SessionEnded(int slot, const wxString& name) override;
    void ShowError(const wxString& message) override;
    void Activity(int slot, const wxString& name) override;
    void AddValues(int slot, unsigned count, const float* values, const wxString& timeText) override;

    void SetStatus(const wxColour& colour, const wxString& text);
    void StoreWindowPosition();
    void RestoreWindowPosition(const wxSize& defaultSize);
    void LayoutMeters();

    std::unique_ptr<SessionServer> m_server;

    wxDECLARE_DYNAMIC_CLASS(VrnDialog);
    wxDECLARE_EVENT_TABLE();
};
