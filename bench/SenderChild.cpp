/*
 * Runs the benchmark's senders in a forked child and talks to it over two pipes, one line per
 * message. Start forks; the child loops in ChildMain, and for each "run" line starts 8 RunStream
 * threads, waits for all of them and writes back one line of totals. The parent pairs each SendRun
 * with one ReadResult, then calls Stop, which sends "quit" or SIGTERM and waits for the child to
 * exit.
 */
#include "SenderChild.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace benchchild {

// Reads one byte per call, so nothing past the newline is taken from the pipe. Returns false at
// end of file or on error, which also drops a last line that has no newline.
bool ReadLine(int fd, std::string& line) {
    line.clear();
    char c;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
        if (c == '\n') return true;
        line += c;
    }
}

// Loops over partial writes and retries on EINTR; a write of zero bytes counts as failure.
bool WriteAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

double CpuSeconds() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

namespace {

int ChildMain(int cmdFd, int resultFd, const testsender::SenderSetup& base) {
    std::string line;
    while (ReadLine(cmdFd, line)) {
        if (line == "quit") break;
        int port = 0;
        double perSecond = 0, seconds = 0;
        char tag[32] = {};
        // A line that is not "quit" and has fewer than four fields ends the child; the tag keeps
        // at most 31 characters.
        if (std::sscanf(line.c_str(), "run %d %lf %lf %31s", &port, &perSecond, &seconds, tag) != 4) break;
        std::vector<testsender::StreamResult> results(8);
        std::vector<std::thread> threads;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 8; ++i) {
            // The lambda captures the loop's locals by reference, which holds because every thread
            // is joined before they go out of scope; each thread writes only its own slot of
            // results.
            threads.emplace_back([&, i] {
                testsender::StreamPlan plan;
                plan.setup = base;
                plan.setup.name = std::string(tag) + std::to_string(i + 1);
                plan.readingsPerSecond = perSecond;
                plan.seconds = seconds;
                results[i] = testsender::RunStream("127.0.0.1", port, plan);
            });
        }
        for (auto& t : threads) t.join();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::vector<double> lat;
        uint64_t acked = 0;
        int failed = 0;
        for (const auto& r : results) {
            acked += r.acknowledged;
            lat.insert(lat.end(), r.latencyUs.begin(), r.latencyUs.end());
            failed += r.failed ? 1 : 0;
            if (r.failed) std::fprintf(stderr, "sender: %s\n", r.error.c_str());
        }
        std::sort(lat.begin(), lat.end());
        const double p50 = lat.empty() ? 0 : lat[lat.size() / 2];
        // With 1000 latencies, p50 is index 500 and p99 is index min(999, 990) = 990; with a
        // single latency, both are index 0.
        const double p99 = lat.empty() ? 0 : lat[std::min(lat.size() - 1, lat.size() * 99 / 100)];
        char out[160];
        std::snprintf(out, sizeof out, "%llu %.1f %.1f %d %.3f\n", static_cast<unsigned long long>(acked), p50, p99,
                      failed, elapsed);
        if (!WriteAll(resultFd, out)) break;
    }
    return 0;
}

}  // namespace

bool SenderChild::Start(const testsender::SenderSetup& base) {
    int cmdPipe[2], resultPipe[2];
    if (pipe(cmdPipe) != 0 || pipe(resultPipe) != 0) return false;
    m_pid = fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
        ::close(cmdPipe[1]);
        ::close(resultPipe[0]);
        // _exit skips the atexit handlers and the stdio flushing inherited from the parent.
        _exit(ChildMain(cmdPipe[0], resultPipe[1], base));
    }
    ::close(cmdPipe[0]);
    ::close(resultPipe[1]);
    m_cmdFd = cmdPipe[1];
    m_resultFd = resultPipe[0];
    // Ignoring SIGPIPE makes a write to a dead child fail, so WriteAll returns false instead of
    // the signal ending the parent.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

bool SenderChild::SendRun(int port, double perSecond, double seconds, const char* tag) {
    char cmd[128];
    std::snprintf(cmd, sizeof cmd, "run %d %.3f %.3f %s\n", port, perSecond, seconds, tag);
    return WriteAll(m_cmdFd, cmd);
}

bool SenderChild::ReadResult(Phase& phase) {
    std::string line;
    if (!ReadLine(m_resultFd, line)) return false;
    phase.ok = std::sscanf(line.c_str(), "%llu %lf %lf %d %lf", &phase.acked, &phase.p50, &phase.p99, &phase.failed,
                           &phase.elapsed) == 5;
    return phase.ok;
}

void SenderChild::Stop(bool kill) {
    // Resetting m_pid below makes a second Stop, or a Stop without a successful Start, do nothing.
    if (m_pid <= 0) return;
    if (kill) ::kill(m_pid, SIGTERM);
    else WriteAll(m_cmdFd, "quit\n");
    int status = 0;
    waitpid(m_pid, &status, 0);
    ::close(m_cmdFd);
    ::close(m_resultFd);
    m_pid = -1;
}

}  // namespace benchchild
