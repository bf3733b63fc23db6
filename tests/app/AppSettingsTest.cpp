// The application object's settings: defaults written into the document, the
// command-line TCP/IP set for one run only, texts read as stored.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "GuiTestRunner.h"
#include "TestSupport.h"
#include "VarnelApp.h"

wxIMPLEMENT_APP_NO_MAIN(VarnelApp);
void RunEditionDialog(VarnelApp&) {}

namespace {

const char* const kExe = "/opt/varnel/bin/Varnel";

TEST(AppSettings, MissingKeysGetTheirDefaults) {
    VarnelApp& app = wxGetApp();
    app.m_config.DeleteGroup("Internal/");
    app.PrepareSettings(nullptr, kExe);  // no file yet in the fresh folder
    EXPECT_EQ(app.m_port, 50001);
    EXPECT_EQ(app.m_port2, 50002);
    EXPECT_EQ(app.m_ip, "0.0.0.0");
    EXPECT_EQ(app.m_logPath, "/opt/varnel/bin");
    EXPECT_EQ(app.m_markerPos, -9);
    EXPECT_TRUE(app.m_offset9dB);
    EXPECT_FALSE(app.m_autoRun);
    EXPECT_EQ(app.m_tcpIpSetOverride, -1);
    // Every key is in the document now, with its default.
    for (const char* key : {"Port", "IP", "Port2", "IP2", "ActiveTCP/IPset", "LogPath", "ImportPath",
                            "ImportOutPath", "RangeStart", "RangeEnd", "SelRangeStart", "SelRangeEnd", "LogScale",
                            "ShowMarker", "Offset9dB", "AutoIP", "AutoIP2", "MarkerPos", "ShowAsLUFS",
                            "UseFileselector", "AutoRun", "UpdateServerHost", "UpdateInfoKey"})
        EXPECT_NE(app.m_config.GetEntryType("Internal", key), -1) << key;
    EXPECT_EQ(app.m_updateServerHost, "");
    EXPECT_EQ(app.m_updateInfoKey, "");
    wxString stored;
    app.m_config.ReadString("Internal", "LogPath", stored);
    EXPECT_EQ(stored, "/opt/varnel/bin");
}

TEST(AppSettings, CommandLineSetHoldsForThisRunOnly) {
    VarnelApp& app = wxGetApp();
    app.PrepareSettings(nullptr, kExe);
    app.m_config.WriteInt("Internal", "ActiveTCP/IPset", 1);
    app.m_config.WriteString("Internal", "IP", "not an address");
    ASSERT_TRUE(app.SaveConfig());
    struct Case {
        const char* arg;  // null: no argument
        int active;
        int override_;
    } cases[] = {{nullptr, 1, -1}, {"0", 0, 0},  {"1x", 1, 1}, {"2", 1, -1},
                 {"7", 1, -1},     {"-1", 1, -1}, {"abc", 0, 0}};
    for (const auto& c : cases) {
        const wxString arg = c.arg ? c.arg : "";
        app.PrepareSettings(c.arg ? &arg : nullptr, kExe);
        const char* what = c.arg ? c.arg : "(none)";
        EXPECT_EQ(app.m_activeTcpIpSet, c.active) << what;
        EXPECT_EQ(app.m_tcpIpSetOverride, c.override_) << what;
        int stored = -5;
        app.m_config.ReadInt("Internal", "ActiveTCP/IPset", stored);
        EXPECT_EQ(stored, 1) << what;
        EXPECT_EQ(app.m_ip, "not an address") << what;
    }
}

// A configuration that cannot be saved at exit is shown to the user with the
// reason; the program still ends with status 0, and a save that works shows nothing.
TEST(AppSettings, SaveFailureAtExitIsShownWithItsReason) {
    VarnelApp& app = wxGetApp();
    app.PrepareSettings(nullptr, kExe);
    const wxString path = app.m_config.ResolvePath(wxEmptyString);
    wxRemoveFile(path);
    // A folder in the file's place: the new file cannot replace it.
    ASSERT_TRUE(wxFileName::Mkdir(path));
    std::vector<wxString> shown;
    app.m_showSaveError = [&](const wxString& message) { shown.push_back(message); };
    const int status = app.OnRun();
    wxFileName::Rmdir(path);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].Contains(path)) << shown[0];
    EXPECT_TRUE(shown[0].Contains(strerror(EISDIR))) << shown[0];

    shown.clear();
    EXPECT_EQ(app.OnRun(), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(wxFileName::FileExists(path));
    app.m_showSaveError = nullptr;
}

TEST(AppSettings, ChannelColours) {
    const VarnelApp& app = wxGetApp();
    EXPECT_EQ(app.ChannelColour(0), wxColour(255, 0, 0));
    EXPECT_EQ(app.ChannelColour(4), wxColour(0, 255, 255));
    EXPECT_EQ(app.ChannelColour(15), wxColour(128, 64, 0));
    EXPECT_EQ(app.ChannelColour(16), wxColour(192, 192, 192));
    EXPECT_EQ(app.ChannelColour(255), wxColour(192, 192, 192));
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTestsInFreshHome(argc, argv, &wxCreateApp); }
