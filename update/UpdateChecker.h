// One update check: fetches the update information from the web server and
// decides whether it offers a newer version than the running one.
//
// The server window runs it on the checker's own worker thread (StartCheck):
// Entry fetches with time-outs, stores the result and posts EVT_UPDATE_CHECKED
// (id 0, allowed, integer m_manual) to m_target. Until that event has arrived
// the creator reads none of the results. Deleting the checker cancels a running
// fetch and waits for the thread (at most about a second).
//
// Failures are results of their own (m_status, m_error), never an empty
// version alone: a check that could not ask the server must not read as "no
// update".
#pragma once

#include <atomic>

#include <wx/object.h>
#include <wx/string.h>
#include <wx/thread.h>
#include <wx/window.h>

#include "HttpFetch.h"

class UpdateChecker : public wxObject, public wxThreadHelper {
public:
    enum Status {
        CHECK_OK = 0,           // the server answered with update information
        CHECK_NO_CONNECTION,    // malformed URL, unreachable, time-out
        CHECK_HTTP_ERROR,       // the server answered with an error status
        CHECK_BAD_REPLY,        // the reply is no update information
        CHECK_CANCELLED,
    };

    UpdateChecker();
    ~UpdateChecker() override;

    // Fetches and reads the update information at url on the calling thread (it
    // blocks until the reply is in or the time-outs end it). Sets m_info (also
    // when the offer is not newer), m_status and m_error, and clears m_manual on
    // a failure. Returns the offered version (trimmed) when it is newer than
    // currentVersion, else an empty text.
    wxString GetNewVersion(const wxString& url, const wxString& currentVersion);

    // Starts Entry on a new joinable thread, once per checker; false when the
    // thread could not start.
    bool StartCheck();
    // Thread body: GetNewVersion(m_url, m_currentVersion) into m_newVersion, then
    // EVT_UPDATE_CHECKED to m_target (when set).
    wxThread::ExitCode Entry() override;

    wxString m_url;
    wxString m_currentVersion;
    wxString m_newVersion;
    wxString m_info;
    wxWindow* m_target = nullptr;
    bool m_manual = false;

    int m_status = CHECK_OK;
    wxString m_error;       // the reason of a failure (no secrets), for the log
    http::Limits m_limits;  // time-outs of the fetch

private:
    std::atomic<bool> m_cancel{false};
    bool m_started = false;  // the thread runs or ran and is still to be joined
};
