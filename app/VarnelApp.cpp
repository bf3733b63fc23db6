#include "VarnelApp.h"

#include "Edition.h"

#include <clocale>
#include <cstdio>

#include <wx/image.h>
#include <wx/socket.h>
#include <wx/stdpaths.h>
#include <wx/uilocale.h>

#include "ServerText.h"
#include "Version.h"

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
    // Saved however the dialog was closed; a failed save still ends normally
    // (the user was told on stderr, and the old file is intact).
    SaveConfig();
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
}

bool VarnelApp::SaveConfig() {
    m_saved = true;
    if (m_config.Save()) return true;
    std::fprintf(stderr, "Varnel: could not save the configuration to %s\n",
                 static_cast<const char*>(m_config.ResolvePath(wxEmptyString).utf8_str()));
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
