#include "UpdateThread.h"

#include <system_error>

#include "SessionEngine.h"

UpdateThread::UpdateThread(SessionEngine& engine) : m_engine(engine) {}

UpdateThread::~UpdateThread() { Wait(); }

bool UpdateThread::Run() {
    try {
        m_thread = std::thread(&UpdateThread::Entry, this);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void UpdateThread::Wait() {
    if (m_thread.joinable()) m_thread.join();
}

void UpdateThread::Entry() {
    try {
        m_engine.WorkerLoop();
    } catch (...) {
        // Nothing may leave a thread function; the engine's destructor still
        // writes whatever is left in its queue.
    }
}
