// The download window: fetches the update information again, deciphers the
// download's location, file name and credentials, and downloads the file into
// the chosen folder on its own worker thread while showing the file, its size,
// the amount received, a gauge and the target path. It closes itself at the
// end with a message; "Cancel" (or Escape) asks before aborting; the close box
// does nothing. It takes input beside the modal server window (a GTK window
// group of its own) and its message boxes are modal over it alone.
//
// The worker runs twice: first it fetches the update information, then (after
// the user-interface thread has checked the target) it downloads. It never
// touches a control: it posts EVT_UPDATE_INFO_READY, EVT_DOWNLOAD_STARTED,
// EVT_DOWNLOAD_PROGRESS and EVT_DOWNLOAD_DONE to the window, which reads the
// atomic counters and, after the event, the results. The download goes to a
// temporary file that is renamed when complete; failures and cancelling remove
// it and say so. Nothing downloaded is run or made executable.
#pragma once

#include <atomic>
#include <cstdint>

#include <wx/frame.h>
#include <wx/thread.h>

#include "HttpFetch.h"

class wxButton;
class wxGauge;
class wxStaticText;
class wxTextCtrl;

wxDECLARE_EVENT(EVT_DOWNLOAD_STARTED, wxNotifyEvent);
wxDECLARE_EVENT(EVT_DOWNLOAD_PROGRESS, wxNotifyEvent);
wxDECLARE_EVENT(EVT_DOWNLOAD_DONE, wxNotifyEvent);
// The update information has been fetched (or could not be).
wxDECLARE_EVENT(EVT_UPDATE_INFO_READY, wxNotifyEvent);

class UpdaterDlg : public wxFrame, public wxThreadHelper {
public:
    enum {
        ID_UPDATERDLG = 10000,
        ID_GAUGE = 10001,
        ID_INSTALL = 10002,
        ID_TARGET_TEXT = 10003,
        ID_PANEL = 10004,
    };
    static const long kDefaultStyle;

    UpdaterDlg();
    UpdaterDlg(wxWindow* parent, wxWindowID id = ID_UPDATERDLG, const wxString& caption = "Online Update",
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
               long style = kDefaultStyle);
    // Cancels a running worker and waits for it.
    ~UpdaterDlg() override;

    // Creates the controls and posts the init-dialog event, which starts the
    // work once the creator has set the members below and shown the window.
    bool Create(wxWindow* parent, wxWindowID id = ID_UPDATERDLG, const wxString& caption = "Online Update",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = kDefaultStyle);
    void Init();
    void CreateControls();

    // Worker: fetches the update information named uviName from m_host and
    // decodes the download's fields; false (m_error set) when that failed.
    // Fills m_version, m_remotePath, m_fileName, m_data3, m_user, m_password.
    bool FetchUpdateInfo(const wxString& uviName);
    // Field codec with m_key (see UpdateInfo): false for a field that is no
    // hexadecimal text.
    bool DecodeField(wxString& text) const;
    bool CryptField(wxString& text, bool decode) const;

    wxThread::ExitCode Entry() override;

    void OnInitDialog(wxInitDialogEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);  // Escape acts as "Cancel"
    void OnInfoReady(wxNotifyEvent& event);
    void OnDownloadStarted(wxNotifyEvent& event);
    void OnDownloadProgress(wxNotifyEvent& event);
    void OnDownloadDone(wxNotifyEvent& event);

    // Controls (owned by the window).
    wxTextCtrl* m_fileText;
    wxStaticText* m_sizeLabel;
    wxStaticText* m_downloadedLabel;
    wxGauge* m_gauge;
    wxTextCtrl* m_targetText;
    wxButton* m_cancelButton;

    // Set by the creator before the window is shown.
    wxString m_targetPath;  // the folder (empty: the temporary folder); then the target file
    bool m_install;         // kept; nothing is ever run
    wxString m_uviName;     // "Varnel.uvi"
    wxString m_host;        // "UpdateServerHost"
    wxString m_key;         // "UpdateInfoKey"
    http::Limits m_fetchLimits;
    http::Limits m_downloadLimits{10000, 0, 30};

    // From the update information (written by the worker before its event).
    wxString m_remotePath;  // URL of the download
    wxString m_user;
    wxString m_password;
    wxString m_version;
    wxString m_fileName;
    wxString m_data3;
    wxString m_error;       // why the fetch or the download failed (no secrets)

    // Shared with the worker while it downloads.
    std::atomic<uint32_t> m_fileSize;
    std::atomic<uint32_t> m_downloaded;
    std::atomic<bool> m_sizeKnown;

private:
    enum Phase { PHASE_FETCH, PHASE_DOWNLOAD };
    bool StartWorker(Phase phase);
    void JoinWorker();
    void Finish(const wxString& message, const wxString& caption, long style);

    Phase m_phase;
    bool m_workerStarted;  // a worker thread ran and is still to be joined
    bool m_replace;        // the user agreed to replace an existing target
    bool m_downloadOk;
    bool m_cancelled;
    std::atomic<bool> m_cancel;
    std::atomic<bool> m_progressPending;
    bool m_asking;         // a question is open; worker events wait for it
    bool m_finishing;      // the window is closing
    bool m_badFields;      // the fetch failed on the decoded fields, not the server
    wxEvent* m_deferred = nullptr;  // a worker event that came during a question

    wxDECLARE_DYNAMIC_CLASS(UpdaterDlg);
    wxDECLARE_EVENT_TABLE();
};
