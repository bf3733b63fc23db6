#include "VarnelApp.h"

#include "Edition.h"

#include <clocale>
#include <cstdio>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/socket.h>
#include <wx/stdpaths.h>
#include <wx/uilocale.h>

#include "ServerText.h"
#include "Version.h"

namespace {

// While it exists, error and warning messages logged on this thread are collected
// instead of going to the previous log target, which gets them back afterwards.
class LogCollector : public wxLog {
public:
    LogCollector() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCollector() override { wxLog::SetActiveTarget(m_previous); }
    const wxString& Text() const { return m_text; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        if (level > wxLOG_Warning) return;
        if (!m_text.empty()) m_text += "\n";
        m_text += msg;
    }

private:
    wxLog* m_previous = nullptr;
    wxString m_text;
};

}  // namespace

wxIMPLEMENT_CLASS(VarnelApp, wxApp);

wxBEGIN_EVENT_TABLE(VarnelApp, wxApp)
wxEND_EVENT_TABLE()

VarnelApp::VarnelApp() : m_config(wxEmptyString) {
    // The listening address used when a set is not on "Auto": the any-address.
    m_ip = "0.0.0.0";
    m_ip2 = "0.0.0.0";
    static const unsigned char colours[16][3] = {
        {255, 0, 0},   {255, 255, 0}, {255, 255, 0}, {0, 255, 0},   {0, 255, 255}, {255, 0, 255},
        {0, 255, 255}, {255, 128, 0}, {128, 0, 0},   {128, 0, 128}, {0, 128, 128}, {0, 128, 0},
        {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {128, 64, 0},
    };
    for (int i = 0; i < 16; ++i) m_channelColours[i] = wxColour(colours[i][0], colours[i][1], colours[i][2]);
    // The configuration folder is named after the program, not the edition.
    SetAppName("Varnel");
}

VarnelApp::~VarnelApp() = default;

bool VarnelApp::OnInit() {
    // UTF-8 conversions need the user's locale; numbers stay in the C form.
    wxUILocale::UseDefault();
    std::setlocale(LC_NUMERIC, "C");

    // The program's own arguments only: the toolkit's parser would refuse "1",
    // "-1" or "abc" with a usage message.
    wxString first;
    const bool hasArg = argc > 1;
    if (hasArg) first = argv[1];
    PrepareSettings(hasArg ? &first : nullptr, wxStandardPaths::Get().GetExecutablePath());

    wxSocketBase::Initialize();
    wxInitAllImageHandlers();
    return true;
}

int VarnelApp::OnRun() {
    RunEditionDialog(*this);
    // Saved however the dialog was closed. A failed save still ends normally (the
    // old file is intact), but the user learns that the changed settings are lost.
    wxString reason;
    if (!SaveConfig(&reason)) {
        const wxString message = "The settings could not be saved to \"" + m_config.ResolvePath(wxEmptyString) +
                                 "\":\n" + reason + "\nChanges made in this session are lost.";
        if (m_showSaveError)
            m_showSaveError(message);
        else
            wxMessageBox(message, "Error", wxOK | wxCENTRE);
    }
    return 0;
}

int VarnelApp::OnExit() {
    if (!m_saved) SaveConfig();
    return wxApp::OnExit();
}

void VarnelApp::PrepareSettings(const wxString* firstArg, const wxString& exePath) {
    m_tcpIpSetOverride = -1;
    if (firstArg) m_tcpIpSetOverride = ServerText::TcpIpSetFromArg(*firstArg);
    m_config.SetAppPath(exePath);
    m_config.m_compressed = true;
    LoadSettings();
}

void VarnelApp::LoadSettings() {
    const wxString g = VARNEL_CONFIG_GROUP;
    m_config.Load();
    m_config.ReadInt(g, "Port", m_port, true);
    m_config.ReadString(g, "IP", m_ip, true);
    m_config.ReadInt(g, "Port2", m_port2, true);
    m_config.ReadString(g, "IP2", m_ip2, true);
    m_config.ReadInt(g, "ActiveTCP/IPset", m_activeTcpIpSet, true);
    // The command-line set holds for this run only: the document keeps its value.
    if (m_tcpIpSetOverride != -1) m_activeTcpIpSet = m_tcpIpSetOverride;

    m_logPath = ServerText::DefaultLogFolder(m_config.m_fileTemplate);
    m_config.ReadString(g, "LogPath", m_logPath, true);
    m_config.ReadString(g, "ImportPath", m_importPath, true);
    m_config.ReadString(g, "ImportOutPath", m_importOutPath, true);
    m_config.ReadInt(g, "RangeStart", m_rangeStart, true);
    m_config.ReadInt(g, "RangeEnd", m_rangeEnd, true);
    m_config.ReadInt(g, "SelRangeStart", m_selRangeStart, true);
    m_config.ReadInt(g, "SelRangeEnd", m_selRangeEnd, true);
    m_config.ReadBool(g, "LogScale", m_logScale, true);
    m_config.ReadBool(g, "ShowMarker", m_showMarker, true);
    m_config.ReadBool(g, "Offset9dB", m_offset9dB, true);
    m_config.ReadBool(g, "AutoIP", m_autoIP, true);
    m_config.ReadBool(g, "AutoIP2", m_autoIP2, true);
    m_config.ReadInt(g, "MarkerPos", m_markerPos, true);
    m_config.ReadBool(g, "ShowAsLUFS", m_showAsLUFS, true);
    m_config.ReadBool(g, "UseFileselector", m_useFileselector, true);
    m_config.ReadBool(g, "AutoRun", m_autoRun, true);
    m_config.ReadString(g, "UpdateServerHost", m_updateServerHost, true);
    m_config.ReadString(g, "UpdateInfoKey", m_updateInfoKey, true);
}

bool VarnelApp::SaveConfig(wxString* reason) {
    m_saved = true;
    bool ok;
    wxString why;
    {
        // The store reports why it failed through the log; catch that text here
        // rather than let it wait for a log window that no longer comes.
        LogCollector collect;
        ok = m_config.Save();
        why = collect.Text();
    }
    if (ok) return true;
    if (why.empty()) why = "The configuration folder could not be found or created.";
    std::fprintf(stderr, "Varnel: could not save the configuration to %s: %s\n",
                 static_cast<const char*>(m_config.ResolvePath(wxEmptyString).utf8_str()),
                 static_cast<const char*>(why.utf8_str()));
    if (reason) *reason = why;
    return false;
}

// Defined beside the application object, whose unit every program links, so
// that libraries built once for both editions find them whatever the link order.
#if defined(VARNEL_VIEWER_EDITION)
bool IsViewerEdition() { return true; }
#else
bool IsViewerEdition() { return false; }
#endif

int EditionBuildNumber() { return BUILD_NUMBER; }
