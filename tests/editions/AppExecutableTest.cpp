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
#include "TestSender.h"
#include "TestSupport.h"
#include "ZebConfig.h"

extern char** environ;

namespace {

using testsupport::FreePort;

const char* const kExe = VARNEL_EXECUTABLE;

bool Accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

// One run of the program with HOME and XDG_CONFIG_HOME in a folder of its own.
class Program {
public:
    Program(const std::string& home, const std::vector<std::string>& args) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            if (kv.rfind("HOME=", 0) != 0 && kv.rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(kv);
        }
        env.push_back("HOME=" + home);
        env.push_back("XDG_CONFIG_HOME=" + home);
        std::vector<char*> envp, argv;
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> a{kExe};
        a.insert(a.end(), args.begin(), args.end());
        for (auto& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, kExe, nullptr, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
    }
    ~Program() {
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t Pid() const { return m_pid; }
    // The exit status, or -1 when it has not ended within timeoutMs (or died by a signal).
    int Wait(int timeoutMs) {
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeoutMs);
        if (!ended) return -1;
        m_done = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    bool m_done = false;
};

// The program's mapped top-level window, found by the process id GTK stores on it.
Window FindWindowOf(Display* d, pid_t pid) {
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes attr;
        if (!XGetWindowAttributes(d, children[i], &attr) || attr.map_state != IsViewable) continue;
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* prop = nullptr;
        if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &prop) == Success &&
            prop) {
            if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(prop)) == pid) found = children[i];
            XFree(prop);
        }
    }
    if (children) XFree(children);
    return found;
}

// What the window manager sends when a person clicks the close box.
bool RequestClose(pid_t pid) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Window w = 0;
    WaitFor([&] { return (w = FindWindowOf(d, pid)) != 0; }, 10000);
    if (w) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &ev);
        XFlush(d);
    }
    XCloseDisplay(d);
    return w != 0;
}

// Escape typed into the window (xdotool, from Debian's packages).
bool PressEscape(pid_t pid) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Window w = 0;
    WaitFor([&] { return (w = FindWindowOf(d, pid)) != 0; }, 10000);
    XCloseDisplay(d);
    if (!w) return false;
    const std::string cmd = "xdotool windowfocus --sync " + std::to_string(w) + " key Escape";
    return std::system(cmd.c_str()) == 0;
}

struct ExeFixture : ::testing::Test {
    testsupport::TempDir home;
    std::string logs = home.file("logs");
    std::string configFile = home.file("Varnel/Varnel.zebc");
    int port = FreePort();
    int port2 = FreePort();

    ExeFixture() {
        mkdir(logs.c_str(), 0755);
        mkdir(home.file("Varnel").c_str(), 0755);
    }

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

    bool LoadConfig(ZebConfig& c) {
        c.m_compressed = true;
        return c.Load(wxString::FromUTF8(configFile.c_str()));
    }
};

// Every record of every protocol file of one sender, in file order.
std::vector<testsender::Reading> ReadBack(const std::string& folder, const std::string& name) {
    wxArrayString files;
    wxDir::GetAllFiles(wxString::FromUTF8(folder.c_str()), &files, wxString::FromUTF8((name + "_*.ldf").c_str()));
    files.Sort();
    std::vector<testsender::Reading> out;
    for (const wxString& f : files) {
        DataLogFile file;
        if (!file.Open(f, 1) || file.ReadHeader() != 0) {
            ADD_FAILURE() << "unreadable protocol file " << f.utf8_str();
            continue;
        }
        EXPECT_TRUE(file.IsComplete()) << f.utf8_str();
        for (uint32_t i = 0; i < file.m_recordCount; ++i) {
            RawRecordTime t;
            wxString values;
            if (file.ReadRecordAt(i, t, values, false) != 0) {
                ADD_FAILURE() << "record " << i << " of " << f.utf8_str();
                break;
            }
            char text[16];
            snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", t.hour, t.minute, t.second, t.millisecond);
            out.push_back({text, std::string(values.utf8_str())});
        }
    }
    return out;
}

TEST_F(ExeFixture, StreamsTenSecondsThenClosesCleanly) {
    WriteConfig(true);
    Program prog(home.path(), {});
    ASSERT_GT(prog.Pid(), 0);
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
        runs.push_back(std::async(std::launch::async,
                                  [plan, p = port] { return testsender::RunStream("127.0.0.1", p, plan); }));
    }
    std::vector<testsender::StreamResult> results;
    for (auto& r : runs) results.push_back(r.get());

    ASSERT_TRUE(RequestClose(prog.Pid())) << "no window to close";
    EXPECT_EQ(prog.Wait(15000), 0);

    for (size_t i = 0; i < setups.size(); ++i) {
        const auto& r = results[i];
        EXPECT_FALSE(r.failed) << r.error;
        EXPECT_GT(r.written.size(), 150u) << setups[i].name;
        const auto stored = ReadBack(logs, setups[i].name);
        ASSERT_EQ(stored.size(), r.written.size()) << setups[i].name;
        for (size_t k = 0; k < stored.size(); ++k) {
            EXPECT_EQ(stored[k].timeText, r.written[k].timeText) << setups[i].name << " record " << k;
            EXPECT_EQ(stored[k].values, r.written[k].values) << setups[i].name << " record " << k;
        }
    }

    ZebConfig c;
    ASSERT_TRUE(LoadConfig(c));
    for (const char* key : {"Port", "IP", "Port2", "IP2", "ActiveTCP/IPset", "LogPath", "ImportPath", "ImportOutPath",
                            "RangeStart", "RangeEnd", "SelRangeStart", "SelRangeEnd", "LogScale", "ShowMarker",
                            "Offset9dB", "AutoIP", "AutoIP2", "MarkerPos", "ShowAsLUFS", "UseFileselector", "AutoRun",
                            "WindowPos"})
        EXPECT_NE(c.GetEntryType("Internal", key), -1) << key;
}

TEST_F(ExeFixture, CommandLineSetHoldsForOneRun) {
    struct Case {
        const char* arg;
        bool secondSet;
    } cases[] = {{"1", true}, {"-1", false}, {"abc", false}};
    for (const auto& c : cases) {
        WriteConfig(true, 0);
        Program prog(home.path(), {c.arg});
        ASSERT_GT(prog.Pid(), 0);
        const int expected = c.secondSet ? port2 : port;
        const int other = c.secondSet ? port : port2;
        EXPECT_TRUE(WaitFor([&] { return Accepts(expected); }, 15000)) << "argument " << c.arg;
        EXPECT_FALSE(Accepts(other)) << "argument " << c.arg;
        ASSERT_TRUE(PressEscape(prog.Pid())) << "argument " << c.arg;
        EXPECT_EQ(prog.Wait(15000), 0) << "argument " << c.arg;
        ZebConfig cfg;
        ASSERT_TRUE(LoadConfig(cfg));
        int stored = -5;
        cfg.ReadInt("Internal", "ActiveTCP/IPset", stored);
        EXPECT_EQ(stored, 0) << "argument " << c.arg;
    }
}

TEST_F(ExeFixture, FirstStartWritesEveryDefault) {
    Program prog(home.path(), {});
    ASSERT_GT(prog.Pid(), 0);
    ASSERT_TRUE(RequestClose(prog.Pid()));
    EXPECT_EQ(prog.Wait(15000), 0);
    ZebConfig c;
    ASSERT_TRUE(LoadConfig(c));
    int p = 0, p2 = 0, set = -1, marker = 0, rangeEnd = 0;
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
