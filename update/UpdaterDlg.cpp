/*
 * Runs the download window as a sequence driven by posted events. Create posts an init event,
 * which checks the host and key and starts the worker in its fetch phase. The worker posts
 * EVT_UPDATE_INFO_READY, and that handler joins the worker, works out the target, asks before
 * replacing an existing file and starts the worker again in its download phase. That phase posts
 * EVT_DOWNLOAD_STARTED, EVT_DOWNLOAD_PROGRESS and EVT_DOWNLOAD_DONE, and the last of these ends
 * the window through Finish. While the Cancel question is open, a worker's final event is kept in
 * m_deferred and handled once the question closes.
 */
#include "UpdaterDlg.h"

#include <algorithm>
#include <climits>
#include <dlfcn.h>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "UpdateInfo.h"
#include "UpdateUi.h"
#include "ZebConfig.h"

wxDEFINE_EVENT(EVT_DOWNLOAD_STARTED, wxNotifyEvent);
wxDEFINE_EVENT(EVT_DOWNLOAD_PROGRESS, wxNotifyEvent);
wxDEFINE_EVENT(EVT_DOWNLOAD_DONE, wxNotifyEvent);
wxDEFINE_EVENT(EVT_UPDATE_INFO_READY, wxNotifyEvent);

namespace {

// The integer of EVT_UPDATE_INFO_READY.
enum { INFO_OK = 1, INFO_FETCH_FAILED = 0, INFO_BAD_FIELDS = 2 };

// The gauge counts 4096-byte steps: a 1,048,576-byte file gives a range of 256.
constexpr unsigned kBlock = 4096;  // one gauge step

// Whole kilobytes, rounded down: 1,536 bytes show as "1 Kb".
wxString Kb(uint64_t bytes) { return wxString::Format("%d Kb", static_cast<int>(bytes / 1024)); }

// The server window runs modally, and GTK's modal grab keeps pointer and
// keyboard input from every other window of its window group: a download window
// there would get no clicks, and its keys would go to the server window. A
// window group of its own limits that grab to the server window's group, so the
// download window takes input while the server window stays modal and goes on
// serving its senders. Message boxes made transient for the download window
// join its group and are modal within it only. The GTK functions are looked up
// in the process (the toolkit has loaded them), so no GTK headers are needed.
void UseOwnWindowGroup(wxTopLevelWindow* w) {
    using GroupNew = void* (*)();
    using GroupAdd = void (*)(void*, void*);
    using Unref = void (*)(void*);
    // Looked up once per process; when a symbol is absent (no GTK in the process) the function
    // returns without changing the window.
    static const auto groupNew = reinterpret_cast<GroupNew>(dlsym(RTLD_DEFAULT, "gtk_window_group_new"));
    static const auto groupAdd = reinterpret_cast<GroupAdd>(dlsym(RTLD_DEFAULT, "gtk_window_group_add_window"));
    static const auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    // GetHandle is null while no native window exists yet.
    if (!groupNew || !groupAdd || !unref || !w->GetHandle()) return;
    void* group = groupNew();
    groupAdd(group, w->GetHandle());
    unref(group);  // the window holds the group from now on
}

}  // namespace

// No resize border and no minimize or maximize box; the close box is vetoed in OnClose.
const long UpdaterDlg::kDefaultStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL;

wxIMPLEMENT_DYNAMIC_CLASS(UpdaterDlg, wxFrame);

wxBEGIN_EVENT_TABLE(UpdaterDlg, wxFrame)
    EVT_INIT_DIALOG(UpdaterDlg::OnInitDialog)
    EVT_CLOSE(UpdaterDlg::OnClose)
    EVT_BUTTON(wxID_CANCEL, UpdaterDlg::OnCancel)
    EVT_CHAR_HOOK(UpdaterDlg::OnCharHook)
    wx__DECLARE_EVT1(EVT_UPDATE_INFO_READY, wxID_ANY, wxNotifyEventHandler(UpdaterDlg::OnInfoReady))
    wx__DECLARE_EVT1(EVT_DOWNLOAD_STARTED, wxID_ANY, wxNotifyEventHandler(UpdaterDlg::OnDownloadStarted))
    wx__DECLARE_EVT1(EVT_DOWNLOAD_PROGRESS, wxID_ANY, wxNotifyEventHandler(UpdaterDlg::OnDownloadProgress))
    wx__DECLARE_EVT1(EVT_DOWNLOAD_DONE, wxID_ANY, wxNotifyEventHandler(UpdaterDlg::OnDownloadDone))
wxEND_EVENT_TABLE()

UpdaterDlg::UpdaterDlg() { Init(); }

// Init runs first so every member has a defined value before Create builds the controls.
UpdaterDlg::UpdaterDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style) {
    Init();
    Create(parent, id, caption, pos, size, style);
}

// The flag is set before the join so a running download stops instead of being waited out; the
// window owns a deferred event that was never replayed.
UpdaterDlg::~UpdaterDlg() {
    m_cancel = true;
    JoinWorker();
    delete m_deferred;
}

void UpdaterDlg::Init() {
    m_fileText = nullptr;
    m_sizeLabel = nullptr;
    m_downloadedLabel = nullptr;
    m_gauge = nullptr;
    m_targetText = nullptr;
    m_cancelButton = nullptr;
    m_install = false;
    m_fileSize = 0;
    m_downloaded = 0;
    m_sizeKnown = false;
    m_phase = PHASE_FETCH;
    m_workerStarted = false;
    m_replace = false;
    m_downloadOk = false;
    m_cancelled = false;
    m_cancel = false;
    m_progressPending = false;
    m_asking = false;
    m_finishing = false;
    m_badFields = false;
}

bool UpdaterDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style) {
    // Keeps command events from propagating past this window to its parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxFrame::Create(parent, id, caption, pos, size, style, "frame");
    // Called after wxFrame::Create, because the native handle must exist before it can join a
    // group.
    UseOwnWindowGroup(this);
    CreateControls();
    // Fits the frame to the minimum size of its sizer.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    wxInitDialogEvent init(0);
    init.SetEventObject(this);
    // Posted rather than processed, so it runs from the event loop after the creator has set
    // m_host, m_key, m_targetPath and the other members.
    GetEventHandler()->AddPendingEvent(init);
    return true;
}

void UpdaterDlg::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* panel = new wxPanel(this, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    top->Add(panel, 0, wxEXPAND | wxALL, 5);
    auto* box = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(box);

    auto* fileRow = new wxFlexGridSizer(0, 2, 0, 0);
    fileRow->AddGrowableCol(1);
    fileRow->Add(new wxStaticText(panel, wxID_STATIC, _("File:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_fileText = new wxTextCtrl(panel, wxID_STATIC, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    fileRow->Add(m_fileText, 1, wxEXPAND | wxALL, 5);
    box->Add(fileRow, 0, wxEXPAND | wxALL, 5);

    auto* sizeRow = new wxFlexGridSizer(0, 5, 0, 0);
    sizeRow->Add(new wxStaticText(panel, wxID_STATIC, _("Size:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The placeholder label is replaced in OnDownloadStarted.
    m_sizeLabel = new wxStaticText(panel, wxID_STATIC, _("Static text"), wxDefaultPosition, wxSize(100, -1));
    sizeRow->Add(m_sizeLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    sizeRow->Add(5, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    sizeRow->Add(new wxStaticText(panel, wxID_STATIC, _("Downloaded:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_downloadedLabel = new wxStaticText(panel, wxID_STATIC, _("Static text"), wxDefaultPosition, wxSize(100, -1));
    sizeRow->Add(m_downloadedLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    box->Add(sizeRow, 0, wxALL, 5);

    // The range of 100 is replaced when the download starts.
    m_gauge = new wxGauge(panel, ID_GAUGE, 100, wxDefaultPosition, wxSize(-1, 16), wxGA_HORIZONTAL);
    m_gauge->SetValue(0);
    box->Add(m_gauge, 0, wxEXPAND | wxALL, 5);

    // The check box is always off and disabled, and no member refers to it.
    auto* install = new wxCheckBox(panel, ID_INSTALL, _("Install after download"));
    install->SetValue(false);
    install->Enable(false);
    box->Add(install, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* targetRow = new wxFlexGridSizer(0, 3, 0, 0);
    targetRow->AddGrowableCol(1);
    targetRow->Add(new wxStaticText(panel, wxID_STATIC, _("Target:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_targetText = new wxTextCtrl(panel, ID_TARGET_TEXT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY);
    targetRow->Add(m_targetText, 1, wxEXPAND | wxALL, 5);
    box->Add(targetRow, 0, wxEXPAND | wxALL, 5);

    box->Add(new wxStaticLine(panel, wxID_STATIC), 0, wxEXPAND | wxALL, 5);
    m_cancelButton = new wxButton(panel, wxID_CANCEL, _("Cancel"));
    box->Add(m_cancelButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

bool UpdaterDlg::DecodeField(wxString& text) const { return CryptField(text, true); }

bool UpdaterDlg::CryptField(wxString& text, bool decode) const {
    if (!decode) {
        // Encoding cannot fail.
        text = UpdateInfo::EncodeField(text, m_key);
        return true;
    }
    wxString plain;
    // On failure text keeps its enciphered value.
    if (!UpdateInfo::DecodeField(text, m_key, plain)) return false;
    text = plain;
    return true;
}

bool UpdaterDlg::FetchUpdateInfo(const wxString& uviName) {
    const wxString url = UpdateInfo::ServerUrl(m_host, UpdateInfo::InfoFolder + uviName);
    std::string reply;
    // Receives the cancel flag and the document size limit from ZebConfig.
    const http::Result r =
        http::Get(std::string(url.utf8_str()), m_fetchLimits, ZebConfig::MaxDocumentBytes(), reply, &m_cancel);
    if (!r.ok) {
        m_error = wxString::FromUTF8(r.error.c_str());
        return false;
    }
    UpdateInfo::Values v;
    wxString why;
    if (!UpdateInfo::Parse(reply, v, why)) {
        m_error = "the reply is no update information (" + why + ")";
        return false;
    }
    // The version is kept even when the fields then fail to decode.
    m_version = v.version;
    UpdateInfo::Download d;
    if (!UpdateInfo::DecodeDownload(v, m_key, d, why)) {
        m_error = why;
        // This tells Entry to report INFO_BAD_FIELDS instead of INFO_FETCH_FAILED.
        m_badFields = true;
        return false;
    }
    m_remotePath = UpdateInfo::ServerUrl(m_host, d.serverPath + d.fileName);
    m_fileName = d.fileName;
    m_data3 = d.data3;
    m_user = d.user;
    m_password = d.password;
    return true;
}

wxThread::ExitCode UpdaterDlg::Entry() {
    // Events are queued with wxQueueEvent, which may be called from this thread; no control is
    // touched here.
    wxEvtHandler* const target = GetEventHandler();
    if (m_phase == PHASE_FETCH) {
        int result = INFO_OK;
        if (!FetchUpdateInfo(m_uviName)) result = m_badFields ? INFO_BAD_FIELDS : INFO_FETCH_FAILED;
        auto* e = new wxNotifyEvent(EVT_UPDATE_INFO_READY, 0);
        e->SetInt(result);
        wxQueueEvent(target, e);
        return 0;
    }

    http::DownloadRequest req;
    req.url = std::string(m_remotePath.utf8_str());
    req.user = std::string(m_user.utf8_str());
    req.password = std::string(m_password.utf8_str());
    req.target = std::string(m_targetPath.utf8_str());
    req.replace = m_replace;
    req.limits = m_downloadLimits;
    http::DownloadCallbacks cb;
    cb.started = [this, target](uint64_t length, bool known) {
        // Clamped so that a length above 4 GiB shows as UINT32_MAX bytes instead of wrapping.
        m_fileSize = static_cast<uint32_t>(std::min<uint64_t>(length, UINT32_MAX));
        m_sizeKnown = known;
        wxQueueEvent(target, new wxNotifyEvent(EVT_DOWNLOAD_STARTED, 0));
    };
    cb.progress = [this, target](uint64_t received) {
        m_downloaded = static_cast<uint32_t>(std::min<uint64_t>(received, UINT32_MAX));
        // One progress event in the queue at a time: the handler shows the
        // count current when it runs.
        if (!m_progressPending.exchange(true)) wxQueueEvent(target, new wxNotifyEvent(EVT_DOWNLOAD_PROGRESS, 0));
    };
    // Blocks until the download completes, fails or sees m_cancel.
    const http::Result r = http::Download(req, cb, &m_cancel);
    // The results are written before the DONE event is queued, so the handler reads them complete.
    m_downloadOk = r.ok;
    m_cancelled = r.cancelled;
    m_error = wxString::FromUTF8(r.error.c_str());
    wxQueueEvent(target, new wxNotifyEvent(EVT_DOWNLOAD_DONE, 0));
    return 0;
}

// Joins the previous phase first, because the helper holds a single thread.
bool UpdaterDlg::StartWorker(Phase phase) {
    JoinWorker();
    m_phase = phase;
    if (CreateThread(wxTHREAD_JOINABLE) != wxTHREAD_NO_ERROR) return false;
    // m_workerStarted is set only after a successful Run, so JoinWorker never waits on a thread
    // that did not start.
    m_workerStarted = GetThread()->Run() == wxTHREAD_NO_ERROR;
    return m_workerStarted;
}

void UpdaterDlg::JoinWorker() {
    if (!m_workerStarted) return;
    GetThread()->Wait();
    m_workerStarted = false;
}

// m_finishing is set first, so Cancel or Escape during the final message does nothing; Destroy
// deletes the window later, and the destructor joins any worker.
void UpdaterDlg::Finish(const wxString& message, const wxString& caption, long style) {
    m_finishing = true;
    m_cancelButton->Disable();
    // Over the window, in its window group: the server window stays usable.
    if (!message.empty()) UpdateUi::Message(message, caption, style, this);
    Destroy();
}

void UpdaterDlg::OnInitDialog(wxInitDialogEvent&) {
    // Checked before any network access.
    if (!UpdateInfo::IsValidHost(m_host) || !UpdateInfo::IsValidKey(m_key)) {
        Finish("Could not connect to server\n\nThe update server or key is not set up.", "Error", wxOK | wxCENTRE);
        return;
    }
    if (!StartWorker(PHASE_FETCH)) Finish("Could not connect to server", "Error", wxOK | wxCENTRE);
}

void UpdaterDlg::OnInfoReady(wxNotifyEvent& event) {
    if (m_asking) {  // the Cancel question is open: handled when it closes
        m_deferred = event.Clone();
        return;
    }
    // The join comes before the worker's members are read.
    JoinWorker();
    // Cancel was confirmed during the fetch: the window closes without a message.
    if (m_cancel) {
        Finish(wxEmptyString, wxEmptyString, 0);
        return;
    }
    if (event.GetInt() == INFO_FETCH_FAILED) {
        Finish("Could not connect to server\n\n" + m_error, "Error", wxOK | wxCENTRE);
        return;
    }
    if (event.GetInt() == INFO_BAD_FIELDS) {
        Finish("The update information names no valid download.\n\n" + m_error, "Error",
               wxOK | wxICON_ERROR | wxCENTRE);
        return;
    }
    // From here m_targetPath names the file, not the folder: "/tmp/dl" and "a.zip" give
    // "/tmp/dl/a.zip", and an empty folder gives the temporary folder.
    m_targetPath = UpdateInfo::TargetPath(m_targetPath, m_fileName);
    m_targetText->SetValue(m_targetPath);
    // GetName drops the extension: "a.zip" with version "1.7.141" shows "a V1.7.141".
    m_fileText->SetValue(wxFileName(m_fileName).GetName() + " V" + m_version);
    if (wxFileName::Exists(m_targetPath)) {
        // While this question is open, m_asking makes Cancel do nothing; no worker is running at
        // this point.
        m_asking = true;
        const int answer = UpdateUi::Message(
            wxString::Format("The file\n%s\nexists already. Replace it?", m_targetPath), GetTitle(),
            wxYES_NO | wxICON_QUESTION | wxCENTRE, this);
        m_asking = false;
        if (answer != wxYES) {
            Finish(wxEmptyString, wxEmptyString, 0);
            return;
        }
        // Passed to the download request as req.replace.
        m_replace = true;
    }
    if (!StartWorker(PHASE_DOWNLOAD)) Finish("Could not download file.", "Error", wxOK | wxICON_ERROR | wxCENTRE);
}

void UpdaterDlg::OnDownloadStarted(wxNotifyEvent&) {
    // The atomic is read once, so the label and the range use the same value.
    const uint32_t size = m_fileSize;
    m_sizeLabel->SetLabel(m_sizeKnown ? Kb(size) : _("unknown"));
    m_downloadedLabel->SetLabel(Kb(0));
    // 1,000,000 bytes give 244 steps, and under 4096 bytes give 1; an unknown size gets 100 and a
    // pulsing gauge.
    m_gauge->SetRange(m_sizeKnown ? std::max<int>(1, static_cast<int>(size / kBlock)) : 100);
    m_gauge->SetValue(0);
}

void UpdaterDlg::OnDownloadProgress(wxNotifyEvent&) {
    // Cleared before reading, so a callback after this point queues a fresh event and no count is
    // lost.
    m_progressPending = false;
    const uint32_t got = m_downloaded;
    m_downloadedLabel->SetLabel(Kb(got));
    if (m_sizeKnown)
        m_gauge->SetValue(std::min<int>(m_gauge->GetRange(), static_cast<int>(got / kBlock)));
    else
        m_gauge->Pulse();
}

void UpdaterDlg::OnDownloadDone(wxNotifyEvent& event) {
    // Replayed by OnCancel once the question closes.
    if (m_asking) {
        m_deferred = event.Clone();
        return;
    }
    JoinWorker();
    if (m_downloadOk) {
        // With a known size the label shows the announced size, otherwise the bytes received; the
        // gauge is filled to its full range, which is 1 when the size is unknown.
        m_downloadedLabel->SetLabel(Kb(m_sizeKnown ? m_fileSize.load() : m_downloaded.load()));
        if (!m_sizeKnown) m_gauge->SetRange(1);
        m_gauge->SetValue(m_gauge->GetRange());
        Finish(wxString::Format("Your file has been saved to:\n%s", m_targetPath), "Message", wxOK | wxCENTRE);
    } else if (m_cancelled) {
        Finish("The download has been cancelled. The partial file has been deleted.", "Message", wxOK | wxCENTRE);
    } else {
        Finish("Could not download file.\n\n" + m_error + "\nNothing has been saved.", "Error",
               wxOK | wxICON_ERROR | wxCENTRE);
    }
}

void UpdaterDlg::OnCancel(wxCommandEvent&) {
    // Once: a question already open, a stop already asked for or the end
    // under way leave nothing to cancel.
    if (m_finishing || m_asking || m_cancel) return;
    // No worker is running, so there is nothing to stop and the window closes at once.
    if (!m_workerStarted) {
        Finish(wxEmptyString, wxEmptyString, 0);
        return;
    }
    // m_asking makes the worker's final events wait in m_deferred while the question is open.
    m_asking = true;
    // Modal over this window only (see UseOwnWindowGroup).
    const int answer = UpdateUi::Message("Abort download?", GetTitle(), wxYES_NO | wxICON_QUESTION, this);
    m_asking = false;
    if (answer == wxYES) {
        // The worker notices within a second, removes its partial file and
        // posts its last event, which closes the window.
        m_cancel = true;
        // The button is disabled so Escape no longer reaches OnCancel.
        m_cancelButton->Disable();
    }
    // A worker event that arrived during the question is handled now. After a Yes, a deferred info
    // event closes the window silently, and a deferred done event still reports what the download
    // reached. The unique_ptr frees the event after handling.
    if (m_deferred) {
        std::unique_ptr<wxEvent> e(m_deferred);
        m_deferred = nullptr;
        GetEventHandler()->ProcessEvent(*e);
    }
}

void UpdaterDlg::OnCharHook(wxKeyEvent& event) {
    // Escape is this window's "Cancel" (a frame has no dialog's Escape
    // handling); it never reaches the server window.
    if (event.GetKeyCode() == WXK_ESCAPE) {
        // The button is disabled once finishing or after a confirmed cancel, and Escape is then
        // simply swallowed.
        if (m_cancelButton->IsEnabled()) {
            wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
            click.SetEventObject(m_cancelButton);
            m_cancelButton->GetEventHandler()->ProcessEvent(click);
        }
        // Not skipped, so Escape goes no further.
        return;
    }
    event.Skip();
}

void UpdaterDlg::OnClose(wxCloseEvent& event) {
    // A vetoable close (the close box) is refused; Finish is the way out. A close that cannot be
    // vetoed goes on to the default handling.
    if (event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}
