#include "SessionServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>

#include <wx/intl.h>

namespace {

// Per input event at most this many bytes are read; the rest raises the next event,
// so one busy sender cannot starve the others.
constexpr size_t kReadChunk = 4096;
constexpr int kReadRoundsPerEvent = 16;

}  // namespace

SessionServer::SessionServer(SessionEffects& effects, const SessionClock* clock)
    : m_effects(effects), m_alive(std::make_shared<bool>(true)), m_engine(effects, *this, clock) {
    Bind(wxEVT_SOCKET, &SessionServer::OnServerEvent, this, kServerId);
    Bind(wxEVT_SOCKET, &SessionServer::OnSocketEvent, this, kConnectionId);
    m_repeatTimer.SetOwner(this, kRepeatTimerId);
    Bind(wxEVT_TIMER, &SessionServer::OnRepeatTimer, this, kRepeatTimerId);
}

SessionServer::~SessionServer() {
    m_repeatTimer.Stop();
    try {
        Stop();
        {
            // From here on the worker must not post to this object any more.
            std::lock_guard<std::recursive_mutex> lk(m_engine.Lock());
            m_closing = true;
        }
        for (auto& entry : m_conns) DestroySocket(entry.second.socket);
        m_conns.clear();
        m_sockets.clear();
    } catch (...) {
    }
    m_alive.reset();
}

bool SessionServer::Start(int port, bool anyAddress, const wxString& address) {
    wxIPV4address addr;
    bool ok = port >= 1 && port <= 65535;
    if (ok) {
        if (anyAddress) {
            ok = addr.AnyAddress();
        } else {
            // Only a dotted address: looking a name up would block this thread.
            struct in_addr parsed;
            ok = inet_pton(AF_INET, address.ToStdString().c_str(), &parsed) == 1 && addr.Hostname(address);
        }
    }
    if (ok) ok = addr.Service(static_cast<unsigned short>(port));
    if (!ok) {
        if (m_server) Stop();
        m_effects.AddLog(_("Could not listen at the specified port!"));
        return false;
    }
    return Listen(addr);
}

bool SessionServer::StartOnLoopback() {
    wxIPV4address addr;
    addr.Hostname("127.0.0.1");
    addr.Service(0);
    return Listen(addr);
}

bool SessionServer::Listen(wxIPV4address& addr) {
    if (m_server) Stop();
    auto* server = new wxSocketServer(addr, wxSOCKET_REUSEADDR | wxSOCKET_NOWAIT);
    if (!server->IsOk()) {
        server->Destroy();
        m_effects.AddLog(_("Could not listen at the specified port!"));
        return false;
    }
    // wx listens with a queue of 5; senders that all come back at once after a
    // restart would find it full and wait a second for their retry.
    ::listen(server->GetSocket(), SOMAXCONN);
    server->SetEventHandler(*this, kServerId);
    server->SetNotify(wxSOCKET_CONNECTION_FLAG);
    server->Notify(true);
    m_server = server;
    m_engine.SetListening(true);
    m_effects.AddLog(_("Server is listening."));
    return true;
}

void SessionServer::Stop() {
    if (!m_server) return;
    m_engine.SetListening(false);
    m_server->Notify(false);
    m_server->Destroy();
    m_server = nullptr;
    m_engine.StopAll();
    m_effects.AddLog(_("Server has stopped."));
}

wxString SessionServer::GetAddressText() const {
    wxIPV4address addr;
    if (!m_server || !m_server->GetLocal(addr)) return wxString();
    return addr.IPAddress();
}

int SessionServer::GetPort() const {
    wxIPV4address addr;
    if (!m_server || !m_server->GetLocal(addr)) return 0;
    return addr.Service();
}

SessionServer::Conn* SessionServer::Find(ConnectionId id) {
    auto it = m_conns.find(id);
    return it == m_conns.end() ? nullptr : &it->second;
}

void SessionServer::OnServerEvent(wxSocketEvent& event) {
    try {
        if (!m_server || event.GetSocketEvent() != wxSOCKET_CONNECTION) return;
        // Everything that is waiting, within reason: the system's queue of
        // connections not yet accepted is short, and senders that come back together
        // after a network failure should not wait for its retries.
        for (int i = 0; i < kAcceptsPerEvent && m_server; ++i) {
            wxSocketBase* socket = m_server->Accept(false);
            if (!socket) {
                if (i == 0) m_effects.AddLog(_("Error: couldn't accept a new connection!"));
                return;
            }
            Adopt(socket);
        }
    } catch (...) {
    }
}

void SessionServer::Adopt(wxSocketBase* socket) {
    if (m_conns.size() >= kMaxConnections) {
        // Senders hold at most 8 slots; this many open connections is a flood. The
        // oldest connection that has not registered (ids grow with every accept)
        // makes room, so a sender that comes now still gets in.
        ConnectionId oldest = 0;
        for (const auto& entry : m_conns)
            if (!entry.second.doomed && !m_engine.IsRegistered(entry.first)) {
                oldest = entry.first;
                break;
            }
        if (oldest == 0) {
            socket->Notify(false);
            socket->Destroy();
            m_effects.AddLog("Connection refused: too many open connections.");
            return;
        }
        const wxString line = "Too many open connections: the oldest one that has not registered was closed.";
        m_engine.LogRepeating(0, "evicted", line.BeforeLast('.'), line);
        DropConnection(oldest);
        ScheduleRepeatedLogs();
    }
    socket->SetFlags(wxSOCKET_NOWAIT);
    int one = 1;
    socket->SetOption(IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const ConnectionId id = m_engine.AddConnection();
    Conn& conn = m_conns[id];
    conn.socket = socket;
    m_sockets[socket] = id;
    socket->SetEventHandler(*this, kConnectionId);
    socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_OUTPUT_FLAG | wxSOCKET_LOST_FLAG);
    socket->Notify(true);
    m_effects.AddLog(_("New connection requested."));
}

void SessionServer::OnSocketEvent(wxSocketEvent& event) {
    try {
        auto it = m_sockets.find(event.GetSocket());
        if (it == m_sockets.end()) return;  // a connection we have let go already
        const ConnectionId id = it->second;
        Conn* conn = Find(id);
        if (!conn) return;
        switch (event.GetSocketEvent()) {
        case wxSOCKET_INPUT:
            if (!conn->doomed) ReadInput(id);
            break;
        case wxSOCKET_OUTPUT:
            FlushOutput(*conn);
            break;
        case wxSOCKET_LOST:
            DropConnection(id);
            break;
        default:
            break;
        }
    } catch (...) {
    }
}

void SessionServer::ReadInput(ConnectionId id) {
    uint8_t buf[kReadChunk];
    for (int round = 0; round < kReadRoundsPerEvent; ++round) {
        // Looked up again each round: handling input may show a message box, whose
        // event loop can drop this very connection.
        Conn* conn = Find(id);
        if (!conn || conn->doomed) return;
        conn->socket->Read(buf, sizeof buf);
        const size_t n = conn->socket->LastReadCount();
        if (n > 0) {
            m_engine.Input(id, buf, n);
            ScheduleRepeatedLogs();
        }
        if (n < sizeof buf) return;
    }
}

void SessionServer::ScheduleRepeatedLogs() {
    if (m_closing || m_repeatTimer.IsRunning()) return;
    const int64_t due = m_engine.RepeatedLogsDueInMs();
    if (due < 0) return;
    // Summaries only ever fall due later than the ones waiting, so one timer for
    // the earliest is enough.
    m_repeatTimer.StartOnce(static_cast<int>(std::min<int64_t>(due, RepeatLog::kPeriodMs)) + 1);
}

void SessionServer::OnRepeatTimer(wxTimerEvent&) {
    try {
        m_engine.FlushRepeatedLogs();
        ScheduleRepeatedLogs();
    } catch (...) {
    }
}

void SessionServer::FlushOutput(Conn& conn) {
    while (!conn.pendingOutput.empty()) {
        conn.socket->Write(conn.pendingOutput.data(), static_cast<wxUint32>(conn.pendingOutput.size()));
        const size_t n = conn.socket->LastWriteCount();
        if (n == 0) return;  // would block: the next output event continues
        conn.pendingOutput.erase(0, n);
    }
}

void SessionServer::DestroySocket(wxSocketBase* socket) {
    if (!socket) return;
    socket->Notify(false);
    socket->Destroy();
}

void SessionServer::DropConnection(ConnectionId id) {
    Conn* conn = Find(id);
    if (!conn) return;
    wxSocketBase* socket = conn->socket;
    m_sockets.erase(socket);
    m_conns.erase(id);
    DestroySocket(socket);
    m_engine.ConnectionLost(id);
}

bool SessionServer::IsConnected(ConnectionId id) {
    Conn* conn = Find(id);
    return conn && !conn->doomed && conn->socket->IsConnected();
}

void SessionServer::Send(ConnectionId id, const uint8_t* bytes, size_t count) {
    Conn* conn = Find(id);
    if (!conn || conn->doomed || count == 0) return;
    if (conn->pendingOutput.empty()) {
        conn->socket->Write(bytes, static_cast<wxUint32>(count));
        const size_t n = conn->socket->LastWriteCount();
        if (n >= count) return;
        bytes += n;
        count -= n;
    }
    conn->pendingOutput.append(reinterpret_cast<const char*>(bytes), count);
    if (conn->pendingOutput.size() > kMaxPendingOutput) {
        // The peer does not read its replies. It is dropped later, outside the
        // engine's handling of its input.
        conn->doomed = true;
        std::weak_ptr<bool> alive = m_alive;
        CallAfter([this, alive, id] {
            if (!alive.expired()) DropConnection(id);
        });
    }
}

void SessionServer::Disconnect(ConnectionId id) {
    Conn* conn = Find(id);
    if (!conn) return;
    wxSocketBase* socket = conn->socket;
    socket->Notify(false);
    FlushOutput(*conn);
    // Unread input would turn the close into a reset, which can overtake the 0xA3.
    uint8_t buf[kReadChunk];
    for (int round = 0; round < kReadRoundsPerEvent; ++round) {
        socket->Read(buf, sizeof buf);
        if (socket->LastReadCount() < sizeof buf) break;
    }
    m_sockets.erase(socket);
    m_conns.erase(id);
    socket->Destroy();
}

void SessionServer::WakeUi() {
    if (m_closing || m_wakePosted.exchange(true)) return;
    std::weak_ptr<bool> alive = m_alive;
    CallAfter([this, alive] {
        if (alive.expired()) return;
        m_wakePosted = false;
        try {
            m_engine.RunUiPass();
        } catch (...) {
        }
    });
}
