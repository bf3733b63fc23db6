#include "LiveFrame.h"

#include <algorithm>

namespace {

LiveFrameClock* g_clock = nullptr;

}  // namespace

LiveFrameClock::LiveFrameClock() {
    m_timer.SetOwner(this);
    Bind(wxEVT_TIMER, &LiveFrameClock::OnTimer, this);
    // The first frame may run at once.
    m_lastFrame = std::chrono::steady_clock::now() - std::chrono::milliseconds(kFrameMs);
}

LiveFrameClock::~LiveFrameClock() { m_timer.Stop(); }

LiveFrameClock* LiveFrameClock::Attach(LiveFrameClient* client) {
    if (!g_clock) g_clock = new LiveFrameClock;
    if (std::find(g_clock->m_clients.begin(), g_clock->m_clients.end(), client) == g_clock->m_clients.end())
        g_clock->m_clients.push_back(client);
    return g_clock;
}

void LiveFrameClock::Detach(LiveFrameClient* client) {
    if (!g_clock) return;
    std::vector<LiveFrameClient*>& c = g_clock->m_clients;
    c.erase(std::remove(c.begin(), c.end(), client), c.end());
    if (c.empty()) {
        // A call still queued for the clock is discarded with it.
        delete g_clock;
        g_clock = nullptr;
    }
}

LiveFrameClock* LiveFrameClock::Get() { return g_clock; }

void LiveFrameClock::MarkDue(LiveFrameClient* client) {
    // Marked first: a frame that has already cleared m_requested but not yet
    // looked at this client still sees the mark; one that looked already leaves
    // m_requested clear, so this call asks for the next frame.
    client->m_frameDue.store(true);
    if (m_requested.exchange(true)) return;
    CallAfter(&LiveFrameClock::OnRequest);
}

void LiveFrameClock::OnRequest() {
    if (m_timer.IsRunning()) return;
    const auto since = std::chrono::steady_clock::now() - m_lastFrame;
    const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    if (ms >= kFrameMs || ms < 0)
        RunFrame();
    else
        m_timer.StartOnce(int(kFrameMs - ms));
}

void LiveFrameClock::OnTimer(wxTimerEvent&) { RunFrame(); }

void LiveFrameClock::RunFrame() {
    m_requested.store(false);
    m_lastFrame = std::chrono::steady_clock::now();
    ++m_frames;
    // A copy: a client may attach or detach from inside its frame.
    const std::vector<LiveFrameClient*> clients = m_clients;
    for (LiveFrameClient* c : clients) {
        if (g_clock != this) return;  // the last client left: the clock is gone
        if (std::find(m_clients.begin(), m_clients.end(), c) == m_clients.end()) continue;
        if (c->m_frameDue.exchange(false)) {
            try {
                c->OnLiveFrame();
            } catch (...) {
                // Nothing may escape into the toolkit.
            }
        }
    }
}
