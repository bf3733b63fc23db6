// The worker of the session engine: takes the accepted readings off the engine's
// queue in the order they were read and processes them one at a time (record
// written, day change, meter values), holding the engine's lock for each. One
// worker serves every session, so the readings of a session are never reordered
// and the number of threads stays fixed however fast readings arrive.
//
// A plain std::thread: it calls no wx function that needs wx's thread
// bookkeeping, and its start and join are visible to ThreadSanitizer.
#pragma once

#include <thread>

class SessionEngine;

class UpdateThread {
public:
    explicit UpdateThread(SessionEngine& engine);
    ~UpdateThread();  // joins; the engine must have told the loop to stop
    UpdateThread(const UpdateThread&) = delete;
    UpdateThread& operator=(const UpdateThread&) = delete;

    // Starts the thread; false when the system refuses a new thread.
    bool Run();
    // Waits for the loop to end (after the engine has set its stop flag).
    void Wait();

private:
    void Entry();

    SessionEngine& m_engine;
    std::thread m_thread;
};
