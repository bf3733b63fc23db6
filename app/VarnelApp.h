// The application object of both editions. It owns the configuration store and
// holds every setting as a plain member for the whole run; other code reads and
// writes the members through wxGetApp().
//
// Start-up: OnInit takes the command-line TCP/IP set, loads the configuration
// (writing the defaults of missing keys into it), starts sockets and the image
// handlers. OnRun runs the edition's main dialog modally (RunEditionDialog, defined
// by the edition's own unit), then saves the configuration, whatever way the
// dialog was closed, and the process ends with status 0. A save that fails there
// is shown in a message box with its reason before the program ends.
#pragma once

#include <functional>

#include <wx/app.h>
#include <wx/colour.h>
#include <wx/string.h>

#include "ZebConfig.h"

class VarnelApp : public wxApp {
public:
    VarnelApp();
    ~VarnelApp() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    // OnInit without the toolkit parts: the command-line set from the first
    // argument (none when empty), the store named after exePath and loaded, every
    // setting read. Tests use it with their own paths.
    void PrepareSettings(const wxString* firstArg, const wxString& exePath);
    // Loads the configuration file and reads every key into its member; keys the
    // file lacks get their defaults, written into the document too.
    void LoadSettings();
    // Saves the configuration to its default location; false when it could not be
    // written, with the reason in *reason (when given) and on stderr.
    bool SaveConfig(wxString* reason = nullptr);

    // How a configuration that could not be saved at exit is reported to the user:
    // a message box titled "Error" when empty. Tests put a recorder here.
    std::function<void(const wxString& message)> m_showSaveError;

    ZebConfig m_config;
    int m_port = 50001;
    wxString m_ip;
    wxString m_logPath;
    wxString m_importPath;
    wxString m_importOutPath;
    int m_port2 = 50002;
    wxString m_ip2;
    bool m_offset9dB = true;
    bool m_logScale = false;
    int m_rangeStart = 0;
    int m_rangeEnd = 180;
    int m_selRangeStart = 0;
    int m_selRangeEnd = 180;
    bool m_showMarker = true;
    int m_markerPos = -9;
    bool m_autoIP = true;
    bool m_autoIP2 = true;
    bool m_showAsLUFS = false;
    bool m_useFileselector = true;
    bool m_autoRun = false;
    int m_activeTcpIpSet = 0;
    int m_tcpIpSetOverride = -1;
    // The online update: the web server ("host" or "host:port"; "https://" in
    // front for a server that offers it) and the 24-character key of the
    // enciphered fields of its update information. Both empty by default: the
    // update check then says that it is not set up.
    wxString m_updateServerHost;
    wxString m_updateInfoKey;
    wxColour m_channelColours[16];

    // Colour of a channel type's curve; types beyond the table get a fixed grey.
    wxColour ChannelColour(unsigned type) const {
        return type < 16 ? m_channelColours[type] : wxColour(192, 192, 192);
    }

private:
    bool m_saved = false;

    wxDECLARE_CLASS(VarnelApp);
    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(VarnelApp);

// The edition's main dialog, created without a parent and run modally; returns
// when it has closed and been destroyed. Each executable's own unit defines it.
void RunEditionDialog(VarnelApp& app);

// Group of every setting in the configuration.
#define VARNEL_CONFIG_GROUP "Internal"
