// The real `Varnel` executable under Xvfb, with its configuration in a temporary
// folder: a sender streams into it, the window is closed the way a person would
// (a close request from the window system, or Escape), and afterwards the exit
// status, the protocol files and the configuration file are checked. Also the
// command-line TCP/IP set and a first start without any configuration.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "DataLogFile.h"
#include "ProgramRun.h"
#include "TestSender.h"
#include "TestSupport.h"
#include "ZebConfig.h"

namespace {

using namespace programrun;
using testsupport::FreePort;

// Path of the executable under test, fixed at build time; WriteConfig also hands it to SetAppPath,
// and the first-start test expects the default log folder to be its directory.
const char* const kExe = VARNEL_EXECUTABLE;

// Each test gets a fresh temporary home, and Program points HOME and XDG_CONFIG_HOME at it, so the
// program reads and writes Varnel/Varnel.zebc there. Each of the two TCP/IP sets gets its own port
// from FreePort.
struct ExeFixture : ::testing::Test {
    testsupport::TempDir home;
    std::string logs = home.file("logs");
    std::string configFile = home.file("Varnel/Varnel.zebc");
    int port = FreePort();
    int port2 = FreePort();

    // The folders must exist before WriteConfig saves into Varnel and before the program writes
    // protocol files into logs. The mkdir results are not checked.
    ExeFixture() {
        mkdir(logs.c_str(), 0755);
        mkdir(home.file("Varnel").c_str(), 0755);
    }

    // ASSERT_TRUE inside this void helper returns only from the helper, so a failed Save does not
    // by itself stop the calling test.
    void WriteConfig(bool autoRun, int activeSet = 0) {
        ZebConfig c;
        c.SetAppPath(kExe);
        c.m_compressed = true;
        c.WriteInt("Internal", "Port", port);
        c.WriteInt("Internal", "Port2", port2);
        c.WriteInt("Internal", "ActiveTCP/IPset", activeSet);
        c.WriteBool("Internal", "AutoRun", autoRun);
        c.WriteString("Internal", "LogPath", wxString::FromUTF8(logs.c_str()));
        ASSERT_TRUE(c.Save(wxString::FromUTF8(configFile.c_str())));
    }

    // Uses the same m_compressed setting as WriteConfig, so the file is read the way it is
    // written.
    bool LoadConfig(ZebConfig& c) {
        c.m_compressed = true;
        return c.Load(wxString::FromUTF8(configFile.c_str()));
    }
};

// Every record of every protocol file of one sender, in file order.
std::vector<testsender::Reading> ReadBack(const std::string& folder, const std::string& name) {
    // Sorting the file names fixes the order in which the records of several files are joined.
    wxArrayString files;
    wxDir::GetAllFiles(wxString::FromUTF8(folder.c_str()), &files, wxString::FromUTF8((name + "_*.ldf").c_str()));
    files.Sort();
    std::vector<testsender::Reading> out;
    for (const wxString& f : files) {
        DataLogFile file;
        // An unreadable file is reported and skipped, so the later size comparison against what
        // was sent fails as well.
        if (!file.Open(f, 1) || file.ReadHeader() != 0) {
            ADD_FAILURE() << "unreadable protocol file " << f.utf8_str();
            continue;
        }
        EXPECT_TRUE(file.IsComplete()) << f.utf8_str();
        for (uint32_t i = 0; i < file.m_recordCount; ++i) {
            RawRecordTime t;
            wxString values;
            // A bad record ends this file's loop, which drops its remaining records and makes the
            // counts differ.
            if (file.ReadRecordAt(i, t, values, false) != 0) {
                ADD_FAILURE() << "record " << i << " of " << f.utf8_str();
                break;
            }
            char text[16];
            // Same text form as the sender's timeText, e.g. 9 h 5 min 3 s 7 ms gives
            // "09:05:03.007".
            snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", t.hour, t.minute, t.second, t.millisecond);
            out.push_back({text, std::string(values.utf8_str())});
        }
    }
    return out;
}

TEST_F(ExeFixture, StreamsTenSecondsThenClosesCleanly) {
    WriteConfig(true);
    Program prog(kExe, home.path());
    ASSERT_GT(prog.Pid(), 0);
    // AutoRun makes the program listen without any click. Up to 15 s are allowed for start-up.
    ASSERT_TRUE(WaitFor([&] { return Accepts(port); }, 15000)) << "AutoRun did not start listening";

    std::vector<testsender::SenderSetup> setups(2);
    setups[0].name = "Studio1";
    setups[0].mode = 4;
    setups[0].valuesPerChannel = 5;
    setups[0].types = {4, 4};
    setups[1].name = "Backup";
    setups[1].types = {0, 1, 3};
    std::vector<std::future<testsender::StreamResult>> runs;
    for (const auto& s : setups) {
        testsender::StreamPlan plan;
        plan.setup = s;
        plan.readingsPerSecond = 20;
        plan.seconds = 10;
        // std::launch::async gives each sender its own thread, so the two streams overlap. The
        // plan and port are captured by value for that thread.
        runs.push_back(std::async(std::launch::async,
                                  [plan, p = port] { return testsender::RunStream("127.0.0.1", p, plan); }));
    }
    std::vector<testsender::StreamResult> results;
    // get() blocks until both streams have ended, so the close below never cuts a stream short.
    for (auto& r : runs) results.push_back(r.get());

    // Closing only after all data was sent, with exit status 0, means every written reading must
    // already be in the protocol files.
    ASSERT_TRUE(RequestClose(prog.Pid())) << "no window to close";
    EXPECT_EQ(prog.Wait(15000), 0);

    for (size_t i = 0; i < setups.size(); ++i) {
        const auto& r = results[i];
        EXPECT_FALSE(r.failed) << r.error;
        // Nominally 20 × 10 = 200 readings are sent; more than 150 leaves room for a slow start.
        EXPECT_GT(r.written.size(), 150u) << setups[i].name;
        const auto stored = ReadBack(logs, setups[i].name);
        // The record-by-record loop below indexes both vectors, so equal sizes are asserted first.
        ASSERT_EQ(stored.size(), r.written.size()) << setups[i].name;
        for (size_t k = 0; k < stored.size(); ++k) {
            EXPECT_EQ(stored[k].timeText, r.written[k].timeText) << setups[i].name << " record " << k;
            EXPECT_EQ(stored[k].values, r.written[k].values) << setups[i].name << " record " << k;
        }
    }

    ZebConfig c;
    ASSERT_TRUE(LoadConfig(c));
    // Each key must be present in the saved file after a normal close; GetEntryType answering -1
    // is treated as missing.
    for (const char* key : {"Port", "IP", "Port2", "IP2", "ActiveTCP/IPset", "LogPath", "ImportPath", "ImportOutPath",
                            "RangeStart", "RangeEnd", "SelRangeStart", "SelRangeEnd", "LogScale", "ShowMarker",
                            "Offset9dB", "AutoIP", "AutoIP2", "MarkerPos", "ShowAsLUFS", "UseFileselector", "AutoRun",
                            "WindowPos"})
        EXPECT_NE(c.GetEntryType("Internal", key), -1) << key;
}

// "1" must listen on port2 and "-1" or "abc" on port. In every case the saved ActiveTCP/IPset
// stays 0.
TEST_F(ExeFixture, CommandLineSetHoldsForOneRun) {
    struct Case {
        const char* arg;
        bool secondSet;
    } cases[] = {{"1", true}, {"-1", false}, {"abc", false}};
    for (const auto& c : cases) {
        // The configuration is rewritten for each case, so one run's saved file cannot shape the
        // next.
        WriteConfig(true, 0);
        Program prog(kExe, home.path(), {c.arg});
        ASSERT_GT(prog.Pid(), 0);
        const int expected = c.secondSet ? port2 : port;
        const int other = c.secondSet ? port : port2;
        EXPECT_TRUE(WaitFor([&] { return Accepts(expected); }, 15000)) << "argument " << c.arg;
        EXPECT_FALSE(Accepts(other)) << "argument " << c.arg;
        // Escape closes the window here instead of a close request from the window system.
        ASSERT_TRUE(PressEscape(prog.Pid())) << "argument " << c.arg;
        EXPECT_EQ(prog.Wait(15000), 0) << "argument " << c.arg;
        ZebConfig cfg;
        ASSERT_TRUE(LoadConfig(cfg));
        // Starts at -5, not 0, so that an untouched value cannot pass as 0.
        int stored = -5;
        cfg.ReadInt("Internal", "ActiveTCP/IPset", stored);
        EXPECT_EQ(stored, 0) << "argument " << c.arg;
    }
}

// No WriteConfig: the program starts with no configuration file and must write its own defaults on
// close.
TEST_F(ExeFixture, FirstStartWritesEveryDefault) {
    Program prog(kExe, home.path());
    ASSERT_GT(prog.Pid(), 0);
    ASSERT_TRUE(RequestClose(prog.Pid()));
    EXPECT_EQ(prog.Wait(15000), 0);
    ZebConfig c;
    ASSERT_TRUE(LoadConfig(c));
    int p = 0, p2 = 0, set = -1, marker = 0, rangeEnd = 0;
    // The starting values differ from the expected defaults, so a value that was never read cannot
    // pass.
    bool autoRun = true, offset = false, autoIP = false;
    wxString logPath, ip;
    c.ReadInt("Internal", "Port", p);
    c.ReadInt("Internal", "Port2", p2);
    c.ReadInt("Internal", "ActiveTCP/IPset", set);
    c.ReadInt("Internal", "MarkerPos", marker);
    c.ReadInt("Internal", "RangeEnd", rangeEnd);
    c.ReadBool("Internal", "AutoRun", autoRun);
    c.ReadBool("Internal", "Offset9dB", offset);
    c.ReadBool("Internal", "AutoIP", autoIP);
    c.ReadString("Internal", "LogPath", logPath);
    c.ReadString("Internal", "IP", ip);
    EXPECT_EQ(p, 50001);
    EXPECT_EQ(p2, 50002);
    EXPECT_EQ(set, 0);
    EXPECT_EQ(marker, -9);
    EXPECT_EQ(rangeEnd, 180);
    EXPECT_FALSE(autoRun);
    EXPECT_TRUE(offset);
    EXPECT_TRUE(autoIP);
    EXPECT_EQ(ip, "0.0.0.0");
    EXPECT_EQ(logPath, wxFileName(kExe).GetPath());  // the executable's folder, no trailing "/"
    EXPECT_NE(c.GetEntryType("Internal", "WindowPos"), -1);
}

}  // namespace
