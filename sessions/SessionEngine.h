// The sessions of the log server without sockets or windows: bytes of sender
// connections go in, replies, log lines and window effects come out.
//
// Connections are numbered by the engine (ConnectionId, never reused). A
// connection takes a session slot (0..7) only when it registers; it may register
// several senders. Every data message for a slot of its own is answered with 0xA4
// at once, its day of the calendar is fixed right then from the server's clock,
// and the reading is queued for the one worker, UpdateThread, which writes it to
// the session's protocol file (opening the next day's file first when the day has
// changed) and hands one display value per channel to the meter. A session that
// ends, for whatever reason, first gets every reading it has acknowledged written,
// then its file closed.
//
// Threads and the lock:
// - The "user-interface thread" is the one thread that calls the public operations
//   (except Lock, WaitIdle and the const queries, which any thread may call).
// - The engine's lock (re-entrant) guards the slots, their files and the queue. The
//   user-interface thread holds it while it handles input, a loss or a stop; the
//   worker holds it while it processes one reading. No modal window is ever shown
//   while it is held: message boxes come through SessionEffects::ShowError after
//   it has been released.
// - Work of the worker that must reach a window (the end of a session after a
//   failed write, its message box) is queued; the worker calls
//   SessionTransport::WakeUi, and the host answers by calling RunUiPass on the
//   user-interface thread. Queued window work names its session by slot and
//   generation and does nothing once that session's slot has moved on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "ClientData.h"
#include "RepeatLog.h"
#include "SenderProtocol.h"

using ConnectionId = uint64_t;  // 0 is never a connection

// What a registered session shows: handed to SessionEffects::SessionStarted and
// available through SessionEngine::GetSession.
struct SessionInfo {
    int slot = -1;
    uint32_t generation = 0;
    wxString name;
    wxString sampleRate;         // as the sender sent it (caption: "... - 48000 Hz - ...")
    uint8_t mode = 0;
    uint8_t integration = 0;
    uint8_t sender = 0;
    uint8_t valuesPerChannel = 0;
    uint8_t channelCount = 0;
    uint8_t channelTypes[8] = {};
    wxDateTime fileStart;        // local start of the current file
    wxString fileStartText;      // "%Y-%m-%d %H:%M:%S" of it (client list column 2)
    wxString filePath;
    uint32_t recordCount = 0;
};

// The window side. Implemented by the server window (and by recorders in tests).
// No operation may throw.
class SessionEffects {
public:
    virtual ~SessionEffects() = default;

    // User-interface thread, usually with the engine lock held (the server's own
    // start and stop lines come without it). Must not show modal windows.
    // A line for the event log; the host puts date and time in front. The text may
    // hold a sender's name: never use it as a format.
    virtual void AddLog(const wxString& text) = 0;
    // A session was registered: set the slot's meter caption and colour, clear its
    // curves and add one curve per channel, add the client-list row (name, sender
    // text, file start), show the meter and lay out the meter area.
    virtual void SessionStarted(const SessionInfo& info) = 0;
    // A session has ended: hide and clear the slot's meter, remove the client-list
    // row of name, lay out the meter area.
    virtual void SessionEnded(int slot, const wxString& name) = 0;

    // User-interface thread, engine lock NOT held: a modal message box titled
    // "Error" with an OK button ("Could not create output file!", "Could not write
    // to output file!"). The engine never asks for a second one while one is still
    // open (every such message is also logged with the sender's name).
    virtual void ShowError(const wxString& message) = 0;

    // The worker (or the user-interface thread), engine lock held. Must be safe on
    // any thread and never wait for the user-interface thread.
    // A reading of the session arrived: light its client-list row.
    virtual void Activity(int slot, const wxString& name) = 0;
    // One display value per channel for the slot's meter, with the reading's time of
    // day "%H:%M:%S".
    virtual void AddValues(int slot, unsigned count, const float* values, const wxString& timeText) = 0;
};

// The connection side. Implemented by SessionServer (and by recorders in tests).
class SessionTransport {
public:
    virtual ~SessionTransport() = default;
    // User-interface thread, engine lock held.
    virtual bool IsConnected(ConnectionId id) = 0;
    // Close the connection; the engine has forgotten it already.
    virtual void Disconnect(ConnectionId id) = 0;
    // User-interface thread, engine lock held or not. An id the transport does not
    // know (any more) is ignored.
    virtual void Send(ConnectionId id, const uint8_t* bytes, size_t count) = 0;
    // Any thread, lock possibly held: call SessionEngine::RunUiPass on the
    // user-interface thread soon (a posted call; never call it from here).
    virtual void WakeUi() = 0;
};

// The server's local wall clock. The default reads the system clock; tests
// substitute a simulated one.
struct LocalNow {
    SenderProtocol::CivilDate date;
    uint32_t msOfDay = 0;  // milliseconds since local midnight
};
class SessionClock {
public:
    virtual ~SessionClock() = default;
    virtual LocalNow Now() const = 0;  // any thread
    // A clock that never jumps, in milliseconds (for the pacing of log summaries).
    virtual int64_t SteadyMs() const;
};

class UpdateThread;

class SessionEngine {
public:
    static constexpr int kSlots = 8;
    // Readings waiting for the worker. Beyond this the user-interface thread writes
    // the oldest one itself before it queues another, so memory stays bounded and
    // nothing acknowledged is dropped.
    static constexpr size_t kMaxQueued = 65536;

    // effects and transport must outlive the engine. clock null: the system clock.
    // startWorker false: no UpdateThread; readings wait until RunQueued (tests that
    // want every step on one thread). When the system refuses the thread, readings
    // are written on the user-interface thread as they arrive.
    SessionEngine(SessionEffects& effects, SessionTransport& transport, const SessionClock* clock = nullptr,
                  bool startWorker = true);
    // Ends every session (their acknowledged readings written, files closed; no
    // replies sent) and stops the worker.
    ~SessionEngine();
    SessionEngine(const SessionEngine&) = delete;
    SessionEngine& operator=(const SessionEngine&) = delete;

    // Folder of the protocol files (no trailing "/"; empty: the current folder).
    void SetLogFolder(const wxString& folder);
    wxString GetLogFolder() const;

    // Registrations are refused (0xA2) while the server does not listen.
    void SetListening(bool listening);
    bool IsListening() const;

    // A connection was accepted; returns its id.
    ConnectionId AddConnection();
    // Bytes arrived on a connection: every complete message is handled in order,
    // the rest is kept for the next call. Unknown connections are ignored.
    void Input(ConnectionId id, const uint8_t* bytes, size_t count);
    // The connection is gone: logs "Client <name> has disconnected." and ends each
    // of its sessions, in slot order, then forgets it. The caller destroys the socket.
    void ConnectionLost(ConnectionId id);
    // The server stops: for every registered slot in order, 0xA3 to its connection
    // and the session ends; then each such connection is disconnected once.
    // Connections that never registered stay.
    void StopAll();

    // User-interface thread: carries out the window work queued by the worker.
    void RunUiPass();

    // Log lines a faulty peer can cause once per message ("Invalid data from ...",
    // "Invalid ID:n", "Unknown command received!") go through a RepeatLog: the first
    // per connection and kind at once, then a summary line with the repeat count at
    // most every RepeatLog::kPeriodMs, and one when the repeats stop or the
    // connection ends. The host calls FlushRepeatedLogs (user-interface thread)
    // when RepeatedLogsDueInMs says so (-1: nothing waiting).
    void LogRepeating(ConnectionId id, const std::string& kind, const wxString& head, const wxString& line);
    void FlushRepeatedLogs();
    int64_t RepeatedLogsDueInMs() const;
    // Whether the connection holds a session slot (any thread).
    bool IsRegistered(ConnectionId id) const;

    // Processes every queued reading on the calling thread (no worker needed).
    void RunQueued();
    // Waits until the worker has processed every queued reading; false on timeout.
    bool WaitIdle(int timeoutMs);

    // Queries (any thread; taken under the lock).
    bool GetSession(int slot, SessionInfo& out) const;
    int RegisteredCount() const;
    size_t QueuedReadings() const;
    uint64_t ReadingsWritten() const;   // records written since construction
    bool HasWorker() const;

    // The lock that guards the sessions. The server window may take it around its
    // own reads of session state; it is re-entrant.
    std::recursive_mutex& Lock() const { return m_lock; }

private:
    friend class UpdateThread;

    struct Connection {
        SenderProtocol::Decoder decoder;
    };
    struct Job {
        int slot = 0;
        uint32_t generation = 0;
        SenderProtocol::CivilDate day;
        RawRecordTime time;
        std::string values;
    };
    struct UiWork {
        int slot = -1;
        uint32_t generation = 0;  // the generation the slot showed; ignored for messages
        wxString log;             // a log line, when not empty
        wxString error;           // a message box, when not empty
        bool ended = false;       // the session of slot/generation has ended
    };

    // All with m_lock held.
    void HandleMessage(ConnectionId id, SenderProtocol::Message& msg, std::string& replies);
    void HandleRegister(ConnectionId id, const SenderProtocol::Message& msg, std::string& replies);
    void HandleData(ConnectionId id, const SenderProtocol::Message& msg, std::string& replies);
    void Refuse(const wxString& name, const wxString& reason, std::string& replies);
    bool IsNameFree(const wxString& name) const;
    int FindFreeSlot() const;
    // Opens the slot's next protocol file for readings of day; start is the
    // moment the file counts as started. On failure the caller ends the session.
    bool OpenLogFile(int slot, const SenderProtocol::CivilDate& day, uint32_t startMsOfDay);
    // Writes the slot's queued readings, closes its file, frees the slot. The window
    // effect runs now (user-interface thread) or is queued (worker).
    void CloseSession(int slot, bool onUiThread);
    void ProcessJob(Job& job, bool onUiThread);
    void EndSessionAfterFailure(int slot, const wxString& message, bool onUiThread);
    void DrainSlot(int slot, bool onUiThread);
    void QueueUi(UiWork work);
    void RunPendingUiLocked(std::vector<wxString>& errors);
    void ShowErrors(std::vector<wxString>& errors);
    SessionInfo InfoOf(int slot) const;
    void EmitStarted(int slot);
    void EmitEnded(int slot, uint32_t generation);
    void WorkerLoop();  // UpdateThread::Entry
    LocalNow Now() const;
    void AddLogs(const std::vector<wxString>& lines);
    // The connection is forgotten: its repeat summaries are logged first.
    void ForgetConnection(ConnectionId id);

    SessionEffects& m_effects;
    SessionTransport& m_transport;
    const SessionClock* m_clock;
    mutable std::recursive_mutex m_lock;
    std::condition_variable_any m_wake;  // a job was queued, or stop
    std::condition_variable_any m_idle;  // the queue became empty

    ClientData m_slots[kSlots];
    uint32_t m_shownGeneration[kSlots] = {};  // generation whose window effects are shown; 0 none
    wxString m_shownName[kSlots];               // the name shown for it
    std::map<ConnectionId, Connection> m_connections;
    RepeatLog m_repeats;
    ConnectionId m_nextConnection = 1;
    std::deque<Job> m_queue;
    std::vector<UiWork> m_uiWork;
    bool m_errorBoxOpen = false;
    bool m_listening = false;
    bool m_stopping = false;
    bool m_workerBusy = false;
    bool m_workerWaiting = false;  // the worker sleeps on m_wake
    bool m_processInline = false;  // no worker could be started: write at receipt
    uint64_t m_written = 0;
    wxString m_logFolder;
    UpdateThread* m_worker = nullptr;
};
