// Throughput and latency of the session server over loopback.
//
// The senders (8 threads of the scripted test sender) run in a child process
// forked before wx starts, so the server's CPU time (this process: the
// user-interface thread, the worker and wx) is measured on its own. Phases:
//   server, saturated   8 senders send as fast as acknowledgements come back
//   server, 8 x 10/s    8 senders at 10 readings per second each
//   bare, saturated     a wx socket loop that answers each message with one byte
//   bare, 8 x 10/s      and writes nothing: the ceiling
// Run under Xvfb:  xvfb-run -a build/bench/sessions_bench [seconds]
// Window effects are not drawn (no meters): the figures are the protocol, the
// queue and the protocol files.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/socket.h>

#include "SenderChild.h"
#include "SenderProtocol.h"
#include "SessionServer.h"
#include "TestSender.h"

namespace {

using benchchild::CpuSeconds;

// ---- parent: the servers ----------------------------------------------------

class NullEffects : public SessionEffects {
public:
    void AddLog(const wxString&) override {}
    void SessionStarted(const SessionInfo&) override {}
    void SessionEnded(int, const wxString&) override {}
    void ShowError(const wxString& message) override {
        std::fprintf(stderr, "error: %s\n", static_cast<const char*>(message.utf8_str()));
    }
    void Activity(int, const wxString&) override {}
    void AddValues(int, unsigned, const float*, const wxString&) override {}
};

// The ceiling: wx socket events, one reply byte per message, nothing else.
class BareServer : public wxEvtHandler {
public:
    bool Start() {
        wxIPV4address addr;
        addr.Hostname("127.0.0.1");
        addr.Service(0);
        m_server = new wxSocketServer(addr, wxSOCKET_REUSEADDR | wxSOCKET_NOWAIT);
        if (!m_server->IsOk()) return false;
        m_server->SetEventHandler(*this, 1);
        m_server->SetNotify(wxSOCKET_CONNECTION_FLAG);
        m_server->Notify(true);
        Bind(wxEVT_SOCKET, &BareServer::OnServer, this, 1);
        Bind(wxEVT_SOCKET, &BareServer::OnSocket, this, 2);
        return true;
    }
    ~BareServer() override {
        for (auto& c : m_decoders) {
            c.first->Notify(false);
            c.first->Destroy();
        }
        if (m_server) m_server->Destroy();
    }
    int Port() {
        wxIPV4address a;
        m_server->GetLocal(a);
        return a.Service();
    }

private:
    void OnServer(wxSocketEvent&) {
        wxSocketBase* s = m_server->Accept(false);
        if (!s) return;
        s->SetFlags(wxSOCKET_NOWAIT);
        s->SetEventHandler(*this, 2);
        s->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG);
        s->Notify(true);
        m_decoders[s];
    }
    void OnSocket(wxSocketEvent& e) {
        wxSocketBase* s = e.GetSocket();
        auto it = m_decoders.find(s);
        if (it == m_decoders.end()) return;
        if (e.GetSocketEvent() == wxSOCKET_LOST) {
            m_decoders.erase(it);
            s->Notify(false);
            s->Destroy();
            return;
        }
        uint8_t buf[4096];
        s->Read(buf, sizeof buf);
        const size_t n = s->LastReadCount();
        it->second.Append(buf, n);
        std::string replies;
        SenderProtocol::Message m;
        while (it->second.Next(m)) {
            if (m.kind == SenderProtocol::Message::Register) {
                replies += '\xA0';
                replies += '\x00';
            } else if (m.kind == SenderProtocol::Message::Data) {
                replies += '\xA4';
            }
        }
        if (!replies.empty()) s->Write(replies.data(), static_cast<wxUint32>(replies.size()));
    }

    wxSocketServer* m_server = nullptr;
    std::map<wxSocketBase*, SenderProtocol::Decoder> m_decoders;
};

struct PhaseResult : benchchild::Phase {
    double cpu = 0;
};

// Sends the command to the child and runs a real event loop (as the server
// window's modal loop would) until the child answers.
PhaseResult RunPhase(benchchild::SenderChild& senders, int port, double perSecond, double seconds, const char* tag) {
    PhaseResult r;
    const double cpu0 = CpuSeconds();
    if (!senders.SendRun(port, perSecond, seconds, tag)) return r;
    wxGUIEventLoop loop;
    std::thread waiter([&] {
        senders.ReadResult(r);
        wxTheApp->CallAfter([&loop] { loop.Exit(); });
    });
    loop.Run();
    waiter.join();
    r.cpu = CpuSeconds() - cpu0;
    return r;
}

void Print(const char* what, const PhaseResult& r) {
    if (!r.ok) {
        std::printf("%-26s failed\n", what);
        return;
    }
    std::printf("%-26s %9.0f readings/s  ack p50 %7.1f us  p99 %8.1f us  server CPU %6.1f us/reading%s\n", what,
                r.acked / r.elapsed, r.p50, r.p99, r.acked ? r.cpu * 1e6 / r.acked : 0.0,
                r.failed ? "  (some senders failed)" : "");
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    benchchild::SenderChild senders;
    if (!senders.Start(testsender::SenderSetup())) return 1;

    wxApp::SetInitializerFunction([]() -> wxAppConsole* { return new wxApp; });
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "sessions_bench: no display (run it under xvfb-run)\n");
        senders.Stop(true);
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    {
        char tmpl[] = "/tmp/varnel-bench-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        if (!dir) return 1;
        std::printf("sessions_bench: 8 senders, %.0f s per phase, protocol files in %s\n", seconds, dir);

        {
            NullEffects effects;
            SessionServer server(effects);
            server.SetLogFolder(dir);
            if (!server.StartOnLoopback()) return 1;
            Print("server, saturated", RunPhase(senders, server.GetPort(), 0, seconds, "S"));
            Print("server, 8 x 10/s", RunPhase(senders, server.GetPort(), 10, seconds, "T"));
            std::printf("%-26s %llu readings written\n", "", static_cast<unsigned long long>(server.Engine().ReadingsWritten()));
            server.Stop();
        }
        {
            BareServer bare;
            if (!bare.Start()) return 1;
            Print("bare loop, saturated", RunPhase(senders, bare.Port(), 0, seconds, "B"));
            Print("bare loop, 8 x 10/s", RunPhase(senders, bare.Port(), 10, seconds, "C"));
        }
        senders.Stop();
        // The files are the benchmark's own; remove them.
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }
    wxEntryCleanup();
    return 0;
}
