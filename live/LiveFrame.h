// Paces the repaints of the live controls (meters and client list). Worker
// threads only mark a control as having something new to show; the
// user-interface thread then refreshes every marked control in one pass, at most
// once per 40 ms frame however fast the readings come. While nothing is marked
// the clock does nothing at all: no timer runs.
//
// Threads: MarkDue may be called from any thread (it touches atomics and queues
// one call to the user-interface thread, at most one outstanding); everything
// else runs on the user-interface thread. A client attaches when its window is
// created and detaches before it is destroyed; MarkDue must not be called for a
// client once its destruction has begun.
#pragma once

#include <atomic>
#include <chrono>
#include <vector>
#include <wx/event.h>
#include <wx/timer.h>

class LiveFrameClient {
public:
    virtual ~LiveFrameClient() = default;
    // User-interface thread: once per frame in which the client was marked.
    virtual void OnLiveFrame() = 0;

private:
    friend class LiveFrameClock;
    std::atomic<bool> m_frameDue{false};
};

class LiveFrameClock : public wxEvtHandler {
public:
    static constexpr int kFrameMs = 40;

    // The clock shared by all live controls: made by the first Attach, freed by
    // the last Detach (so it never outlives the toolkit).
    static LiveFrameClock* Attach(LiveFrameClient* client);
    static void Detach(LiveFrameClient* client);
    // The shared clock, or null when no client is attached.
    static LiveFrameClock* Get();

    // Any thread: the client has something new to show in the next frame.
    void MarkDue(LiveFrameClient* client);

    // Frames run since the clock was made (for tests and benchmarks).
    unsigned long FrameCount() const { return m_frames; }

private:
    LiveFrameClock();
    ~LiveFrameClock() override;

    void OnRequest();
    void OnTimer(wxTimerEvent& event);
    void RunFrame();

    std::vector<LiveFrameClient*> m_clients;
    std::atomic<bool> m_requested{false};
    wxTimer m_timer;
    std::chrono::steady_clock::time_point m_lastFrame;
    unsigned long m_frames = 0;
};
