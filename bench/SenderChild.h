// The senders of the loopback benchmarks: 8 threads of the scripted test sender
// in a child process forked before wx starts, so that the CPU time of the
// benchmark's own process is the server's alone. The parent sends one line per
// phase ("run PORT PERSECOND SECONDS TAG") and reads one line back
// ("ACKED P50US P99US FAILED ELAPSED"); "quit" ends the child.
#pragma once

#include <sys/types.h>

#include <string>

#include "TestSender.h"

namespace benchchild {

bool ReadLine(int fd, std::string& line);
bool WriteAll(int fd, const std::string& s);

// CPU time (user + system) of this process so far, in seconds.
double CpuSeconds();

struct Phase {
    bool ok = false;
    unsigned long long acked = 0;
    double p50 = 0, p99 = 0, elapsed = 0;  // latencies in microseconds, elapsed in seconds
    int failed = 0;
};

class SenderChild {
public:
    // Forks the child; every sender registers as base says, named TAG1..TAG8.
    // Call before wx starts. False when the child could not be started.
    bool Start(const testsender::SenderSetup& base);
    // Asks the child to run one phase; ReadResult waits for its answer.
    bool SendRun(int port, double perSecond, double seconds, const char* tag);
    bool ReadResult(Phase& phase);
    // Ends the child ("quit", then waits) or, with kill, stops it at once.
    void Stop(bool kill = false);

private:
    int m_cmdFd = -1, m_resultFd = -1;
    pid_t m_pid = -1;
};

}  // namespace benchchild
