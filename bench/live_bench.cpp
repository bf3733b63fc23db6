// What the live display costs: the real server window (VrnDialog, with its
// meters and client list) under Xvfb, fed by 8 scripted senders over loopback.
//
// The senders run in a child process forked before wx starts, so the figures for
// this process are the server's alone: the user-interface thread (sockets,
// meters, client list, icon), the session worker and the toolkit. Phases:
//   idle              the window open, not listening, nobody connected (10 s)
//   meters visible    8 senders x 10 readings/s, mode 4, 10 values per channel,
//                     PEAK + LOUDNESS, every meter shown
//   meters hidden     the same, each meter hidden through its client-list check
//                     box as soon as its sender registers (the floor: protocol,
//                     files, client list, no meter painting)
// Each loaded phase prints the CPU time of this process per second of wall time,
// the acknowledgement latency p50/p99 the senders saw, and the X server's CPU
// over the same time (drawing done by the X server is not free either; shown when
// the X server's process can be found).
//
// Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" build/bench/live_bench [seconds] [--tall]
// seconds: length of each loaded phase (default 20). --tall: a 1000-pixel-high
// window, so that more meters are on screen at once.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/timer.h>

#include "ClientListCtrl.h"
#include "SenderChild.h"
#include "SessionServer.h"
#include "TestSender.h"
#include "VarnelApp.h"
#include "VrnDialog.h"
#include "kroButton.h"

wxIMPLEMENT_APP_NO_MAIN(VarnelApp);
void RunEditionDialog(VarnelApp&) {}  // the benchmark opens the window itself

namespace {

using benchchild::CpuSeconds;

// ---- parent: the server window -------------------------------------------------

// The X server of $DISPLAY (an Xvfb started by xvfb-run), or 0.
pid_t FindXServer() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    std::string want = display;
    if (const size_t dot = want.find('.', want.find(':')); dot != std::string::npos) want.resize(dot);
    if (!want.empty() && want[0] != ':') want = want.substr(want.find(':'));
    DIR* d = opendir("/proc");
    if (!d) return 0;
    pid_t found = 0;
    while (dirent* e = readdir(d)) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream f(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        std::stringstream ss(all);
        for (std::string a; std::getline(ss, a, '\0');) args.push_back(a);
        if (args.empty() || args[0].find("Xvfb") == std::string::npos) continue;
        if (std::find(args.begin(), args.end(), want) != args.end()) {
            found = pid;
            break;
        }
    }
    closedir(d);
    return found;
}

// CPU seconds of another process (user + system), -1 when unknown.
double ProcessCpuSeconds(pid_t pid) {
    if (pid <= 0) return -1;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::stringstream ss(s.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && ss >> field; ++i) {
        if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A loopback port that nothing listens on now (the window listens on the
// any-address with a fixed port, as configured).
int PickPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

struct PhaseResult : benchchild::Phase {
    double cpu = 0, wall = 0, xcpu = -1;
};

// Unticks every ticked client-list row through the check box, as a user's click
// would: the window hides that row's meter.
void UntickAll(VrnDialog* dlg) {
    ClientListCtrl* list = dlg->m_clientList;
    for (int row = 0; row < list->CountRows(); ++row) {
        if (!list->IsChecked(row)) continue;
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(wxPoint(24, row * 17 + 8 - list->GetVisibleRowsBegin() * 17));
        down.SetEventObject(list);
        list->HandleWindowEvent(down);
    }
}

// Sends the command to the child and runs the event loop until it answers.
PhaseResult RunPhase(VrnDialog* dlg, pid_t xserver, benchchild::SenderChild& senders, int port, double seconds,
                     const char* tag, bool hideMeters) {
    PhaseResult r;
    wxTimer untick;
    if (hideMeters) {
        untick.Bind(wxEVT_TIMER, [dlg](wxTimerEvent&) { UntickAll(dlg); });
        untick.Start(20);
    }
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds();
    const double x0 = ProcessCpuSeconds(xserver);
    if (!senders.SendRun(port, 10.0, seconds, tag)) return r;
    wxGUIEventLoop loop;
    std::thread waiter([&] {
        senders.ReadResult(r);
        wxTheApp->CallAfter([&loop] { loop.Exit(); });
    });
    loop.Run();
    waiter.join();
    untick.Stop();
    r.cpu = CpuSeconds() - cpu0;
    const double x1 = ProcessCpuSeconds(xserver);
    r.xcpu = x0 >= 0 && x1 >= 0 ? x1 - x0 : -1;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

void Print(const char* what, const PhaseResult& r) {
    if (!r.ok) {
        std::printf("%-16s failed\n", what);
        return;
    }
    std::printf("%-16s %6.0f readings/s  server CPU %5.2f %% of a core  ack p50 %6.0f us  p99 %6.0f us", what,
                r.acked / r.elapsed, 100.0 * r.cpu / r.wall, r.p50, r.p99);
    if (r.xcpu >= 0) std::printf("  X server %5.2f %%", 100.0 * r.xcpu / r.wall);
    std::printf("%s\n", r.failed ? "  (some senders failed)" : "");
}

void RunLoopFor(int ms) {
    wxGUIEventLoop loop;
    wxTimer t;
    t.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    t.StartOnce(ms);
    loop.Run();
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20.0;
    bool tall = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tall") == 0)
            tall = true;
        else
            seconds = std::atof(argv[i]);
    }
    if (!(seconds > 0)) seconds = 20.0;

    testsender::SenderSetup base;
    base.mode = 4;
    base.sender = 1;
    base.valuesPerChannel = 10;
    base.types = {0, 4};  // PEAK, LOUDNESS
    benchchild::SenderChild senders;
    if (!senders.Start(base)) return 1;

    // The benchmark's own settings and protocol files, never the user's.
    char tmpl[] = "/tmp/varnel-livebench-XXXXXX";
    const char* home = mkdtemp(tmpl);
    if (!home) return 1;
    const std::string homeDir = home, logDir = homeDir + "/logs";
    ::mkdir(logDir.c_str(), 0700);
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (homeDir + "/config").c_str(), 1);

    int fakeArgc = 1;
    char* fakeArgv[] = {argv[0], nullptr};
    wxApp::SetInitializerFunction([]() -> wxAppConsole* { return new VarnelApp; });
    if (!wxEntryStart(fakeArgc, fakeArgv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "live_bench: no display (run it under xvfb-run)\n");
        senders.Stop(true);
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const pid_t xserver = FindXServer();
    {
        VarnelApp& app = wxGetApp();
        app.m_logPath = wxString::FromUTF8(logDir.c_str());
        app.m_autoRun = false;
        app.m_activeTcpIpSet = 0;
        app.m_autoIP = true;
        app.m_port = PickPort();
        app.m_logScale = true;
        auto* dlg = new VrnDialog(nullptr, VrnDialog::ID_VRNDIALOG, "Varnel", wxDefaultPosition,
                                  tall ? wxSize(900, 1000) : wxSize(700, 700));
        if (tall) dlg->SetSize(900, 1000);
        dlg->Show();
        dlg->WarpPointer(2, 2);  // the pointer off the meters
        RunLoopFor(500);
        std::printf("live_bench: server window %dx%d, 8 senders x 10 readings/s, mode 4, 10 values, %.0f s\n",
                    dlg->GetSize().x, dlg->GetSize().y, seconds);

        const double idleSeconds = 10.0;
        const double cpu0 = CpuSeconds();
        const double x0 = ProcessCpuSeconds(xserver);
        const auto t0 = std::chrono::steady_clock::now();
        RunLoopFor(int(idleSeconds * 1000));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-16s server CPU %5.2f %% of a core over %.0f s", "idle window", 100.0 * (CpuSeconds() - cpu0) / wall,
                    wall);
        if (xserver) std::printf("  X server %5.2f %%", 100.0 * (ProcessCpuSeconds(xserver) - x0) / wall);
        std::printf("\n");

        dlg->m_runButton->SetValue(true);
        wxCommandEvent click(EVT_KRO_BUTTON, VrnDialog::ID_RUN);
        dlg->OnRun(click);
        if (!dlg->Server().IsListening()) {
            std::fprintf(stderr, "live_bench: the window could not listen on port %d\n", app.m_port);
        } else {
            RunLoopFor(300);
            Print("meters visible", RunPhase(dlg, xserver, senders, app.m_port, seconds, "V", false));
            RunLoopFor(1000);  // the sessions end
            Print("meters hidden", RunPhase(dlg, xserver, senders, app.m_port, seconds, "H", true));
            RunLoopFor(1000);
            const double c1 = CpuSeconds();
            const auto t1 = std::chrono::steady_clock::now();
            RunLoopFor(int(idleSeconds * 1000));
            const double w1 = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
            std::printf("%-16s server CPU %5.2f %% of a core over %.0f s (listening, nobody connected)\n",
                        "idle, listening", 100.0 * (CpuSeconds() - c1) / w1, w1);
            dlg->StopAll();
        }
        dlg->Destroy();
        RunLoopFor(100);
    }
    senders.Stop();
    wxEntryCleanup();
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    return 0;
}
