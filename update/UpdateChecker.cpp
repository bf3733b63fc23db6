/*
 * Runs one update check, either directly through GetNewVersion or on its own thread through
 * StartCheck and Entry. GetNewVersion fetches with http::Get, sorts any failure into a Status and
 * parses the reply with UpdateInfo. Entry stores the version it returns and posts the finish
 * event.
 */
#include "UpdateChecker.h"

#include <wx/event.h>

#include "UpdateInfo.h"
#include "ZebConfig.h"

UpdateChecker::UpdateChecker() = default;

UpdateChecker::~UpdateChecker() {
    // A joinable thread that ran is joined, finished or not (the fetch sees
    // the cancel within a second).
    m_cancel = true;
    if (m_started) GetThread()->Wait();
}

wxString UpdateChecker::GetNewVersion(const wxString& url, const wxString& currentVersion) {
    m_error.clear();
    m_status = CHECK_OK;
    if (!url.StartsWith("http://") && !url.StartsWith("https://")) {
        m_status = CHECK_NO_CONNECTION;
        m_error = "the address of the update information is malformed";
        m_manual = false;
        return wxString();
    }
    std::string reply;
    const http::Result r =
        http::Get(std::string(url.utf8_str()), m_limits, ZebConfig::MaxDocumentBytes(), reply, &m_cancel);
    if (!r.ok) {
        // Order matters: a cancel wins, any answered status other than 200 (such as 404) is an
        // HTTP error, an oversized 200 reply is a bad reply, and the rest (no answer at all) is no
        // connection.
        m_status = r.cancelled                        ? CHECK_CANCELLED
                   : r.status != 0 && r.status != 200 ? CHECK_HTTP_ERROR
                   : r.tooLarge                       ? CHECK_BAD_REPLY
                                                      : CHECK_NO_CONNECTION;
        m_error = wxString::FromUTF8(r.error.c_str());
        m_manual = false;
        return wxString();
    }
    UpdateInfo::Values v;
    wxString why;
    if (!UpdateInfo::Parse(reply, v, why)) {
        m_status = CHECK_BAD_REPLY;
        m_error = "the reply is no update information (" + why + ")";
        m_manual = false;
        return wxString();
    }
    m_info = v.info;
    // An offer equal to or older than the running version, or one without a version, returns empty
    // while m_status stays CHECK_OK.
    if (v.version.empty() || !UpdateInfo::IsNewer(v.version, currentVersion)) return wxString();
    return v.version;
}

bool UpdateChecker::StartCheck() {
    if (m_started || CreateThread(wxTHREAD_JOINABLE) != wxTHREAD_NO_ERROR) return false;
    m_started = GetThread()->Run() == wxTHREAD_NO_ERROR;
    return m_started;
}

wxThread::ExitCode UpdateChecker::Entry() {
    m_newVersion = GetNewVersion(m_url, m_currentVersion);
    if (m_target) {
        auto* e = new wxNotifyEvent(EVT_UPDATE_CHECKED, 0);
        e->Allow();
        e->SetInt(m_manual ? 1 : 0);
        // wxQueueEvent takes ownership of the event and may be called from this worker thread.
        wxQueueEvent(m_target->GetEventHandler(), e);
    }
    return 0;
}
