// The TCP side of the log server: the listening socket, the accepted connections
// and their input, output and loss events, all on the user-interface thread, with
// the session logic in a SessionEngine.
//
// The server window owns one SessionServer and gives it its SessionEffects. The
// SessionServer is its own event handler: socket events (ids 4711 for the
// listening socket, 4712 for sender connections) go to it, not to the window, and
// the worker's window work reaches the user-interface thread through CallAfter on
// it. Sockets never block: replies that the peer does not take at once wait in a
// per-connection buffer; a peer that lets that buffer pass kMaxPendingOutput is
// treated as lost.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <wx/event.h>
#include <wx/socket.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "SessionEngine.h"

class SessionServer : public wxEvtHandler, private SessionTransport {
public:
    static constexpr int kServerId = 4711;
    static constexpr int kConnectionId = 4712;
    static constexpr size_t kMaxPendingOutput = 64 * 1024;
    // Open connections at most, so a flood of idle connections cannot use up the
    // process's descriptors. At the limit a new connection makes the oldest one that
    // has not registered close; a registered connection is never closed for it, so
    // idle connections cannot lock senders out.
    static constexpr size_t kMaxConnections = 256;
    static constexpr int kRepeatTimerId = 4713;
    // Connections accepted per connection event at most.
    static constexpr int kAcceptsPerEvent = 16;

    // effects must outlive the server. clock null: the system clock.
    explicit SessionServer(SessionEffects& effects, const SessionClock* clock = nullptr);
    // Stops a listening server (Stop), closes every remaining connection and ends
    // the worker.
    ~SessionServer() override;
    SessionServer(const SessionServer&) = delete;
    SessionServer& operator=(const SessionServer&) = delete;

    // Starts listening on IPv4: the any-address when anyAddress is set, else the
    // dotted address text (names are not looked up, which would block). A port
    // outside 1..65535 or an address that does not parse does not listen. Logs
    // "Server is listening." or "Could not listen at the specified port!". A server
    // that listens already is stopped first.
    bool Start(int port, bool anyAddress, const wxString& address);
    // For tests and benchmarks: listens on 127.0.0.1 with a port the system picks
    // (read it with GetPort).
    bool StartOnLoopback();
    // Stops: 0xA3 and the end of the session to every registered sender, its
    // connection closed; the listening socket destroyed; logs "Server has stopped.".
    // Connections that never registered stay open. Nothing happens when not listening.
    void Stop();

    bool IsListening() const { return m_server != nullptr; }
    // The listening address (" IP:%s Port:%d" of the status label); "" and 0 when not listening.
    wxString GetAddressText() const;
    int GetPort() const;

    void SetLogFolder(const wxString& folder) { m_engine.SetLogFolder(folder); }
    SessionEngine& Engine() { return m_engine; }
    // Open sender connections (registered or not).
    size_t ConnectionCount() const { return m_sockets.size(); }

private:
    struct Conn {
        wxSocketBase* socket = nullptr;
        std::string pendingOutput;  // replies the peer has not taken yet
        bool doomed = false;        // to be dropped; nothing more is read or sent
    };

    bool Listen(wxIPV4address& addr);
    void OnServerEvent(wxSocketEvent& event);
    void Adopt(wxSocketBase* socket);
    void OnSocketEvent(wxSocketEvent& event);
    void ReadInput(ConnectionId id);
    void FlushOutput(Conn& conn);
    void DropConnection(ConnectionId id);
    void DestroySocket(wxSocketBase* socket);
    void OnWake();
    Conn* Find(ConnectionId id);
    // Runs the summary timer of repeated log lines while one is waiting.
    void ScheduleRepeatedLogs();
    void OnRepeatTimer(wxTimerEvent& event);

    // SessionTransport
    bool IsConnected(ConnectionId id) override;
    void Send(ConnectionId id, const uint8_t* bytes, size_t count) override;
    void Disconnect(ConnectionId id) override;
    void WakeUi() override;

    SessionEffects& m_effects;
    wxSocketServer* m_server = nullptr;
    std::map<ConnectionId, Conn> m_conns;
    std::map<wxSocketBase*, ConnectionId> m_sockets;
    std::shared_ptr<bool> m_alive;
    std::atomic<bool> m_wakePosted{false};
    std::atomic<bool> m_closing{false};
    wxTimer m_repeatTimer;
    SessionEngine m_engine;  // last: it is destroyed (and its worker stopped) first
};
