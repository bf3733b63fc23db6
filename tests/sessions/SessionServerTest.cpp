// The socket layer over loopback, driven by the scripted test sender: real
// sockets, the real event loop, the real worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/thread.h>

#include "DataLogFile.h"
#include "SessionServer.h"
#include "TestSender.h"
#include "TestSupport.h"

using testsupport::OffThread;
using testsupport::PumpUntil;
using testsupport::TempDir;

namespace {

// Window effects as the server window would get them; checks the thread rules.
class EffectsRecorder : public SessionEffects {
public:
    void AddLog(const wxString& text) override {
        CheckUiThread();
        std::lock_guard<std::mutex> lk(m_mutex);
        logs.push_back(text);
    }
    void SessionStarted(const SessionInfo& info) override {
        CheckUiThread();
        std::lock_guard<std::mutex> lk(m_mutex);
        ++started;
        shown[info.slot] = true;
    }
    void SessionEnded(int slot, const wxString&) override {
        CheckUiThread();
        std::lock_guard<std::mutex> lk(m_mutex);
        ++ended;
        shown[slot] = false;
    }
    void ShowError(const wxString& message) override {
        CheckUiThread();
        std::lock_guard<std::mutex> lk(m_mutex);
        errors.push_back(message);
    }
    void Activity(int, const wxString&) override { ++activity; }
    void AddValues(int, unsigned, const float*, const wxString&) override { ++valueRows; }

    int CountLogs(const wxString& part) {
        std::lock_guard<std::mutex> lk(m_mutex);
        return static_cast<int>(std::count_if(logs.begin(), logs.end(), [&](const wxString& l) { return l.Contains(part); }));
    }
    void CheckUiThread() {
        if (!wxIsMainThread()) ++wrongThread;
    }

    std::mutex m_mutex;
    std::vector<wxString> logs;
    std::vector<wxString> errors;
    std::map<int, bool> shown;
    int started = 0;
    int ended = 0;
    std::atomic<int> activity{0};
    std::atomic<int> valueRows{0};
    std::atomic<int> wrongThread{0};
};

struct FileReading {
    std::string time;
    std::string values;
};

// Every reading in the protocol files of one sender, files in the order they were
// started (header time, then the name's collision suffix).
std::vector<FileReading> ReadSenderFiles(const wxString& folder, const std::string& name, int* files = nullptr) {
    wxArrayString all;
    wxDir::GetAllFiles(folder, &all, wxString::FromUTF8((name + "_*.ldf").c_str()), wxDIR_FILES);
    struct F {
        wxDateTime start;
        wxString path;
    };
    std::vector<F> list;
    for (const wxString& p : all) {
        DataLogFile f;
        if (f.Open(p, 1) && f.ReadHeader() == LOG_OK) list.push_back({f.m_time, p});
    }
    auto suffix = [](const wxString& p) {
        const wxString t = wxFileName(p).GetName().AfterLast('_');  // "hh-mm-ss" or "hh-mm-ss-N"
        long n = 1;
        if (t.Freq('-') == 3) t.AfterLast('-').ToLong(&n);
        return n;
    };
    std::sort(list.begin(), list.end(), [&](const F& a, const F& b) {
        if (a.start != b.start) return a.start.IsEarlierThan(b.start);
        return suffix(a.path) < suffix(b.path);
    });
    if (files) *files = static_cast<int>(list.size());
    std::vector<FileReading> out;
    for (const F& entry : list) {
        DataLogFile f;
        if (!f.Open(entry.path, 1) || f.ReadHeader() != LOG_OK) continue;
        EXPECT_TRUE(f.IsComplete()) << entry.path;
        for (uint32_t i = 0; i < f.m_recordCount; ++i) {
            RawRecordTime t;
            std::string v;
            if (f.ReadRecordBytes(t, v) != LOG_OK) {
                ADD_FAILURE() << "record " << i << " of " << entry.path;
                break;
            }
            while (!v.empty() && v.back() == ' ') v.pop_back();
            char buf[32];
            std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", t.hour, t.minute, t.second, t.millisecond);
            out.push_back({buf, v});
        }
    }
    return out;
}

// Connects to the server and registers a sender of that name; the reply is empty
// when the connection cannot be made.
testsender::RegisterResult ConnectAndRegister(testsender::Connection& c, int port, const std::string& name,
                                              int timeoutMs) {
    testsender::RegisterResult reg;
    if (c.Connect("127.0.0.1", port, timeoutMs)) {
        testsender::SenderSetup setup;
        setup.name = name;
        reg = c.Register(setup, timeoutMs);
    }
    return reg;
}

// A server with its window effects recorded and its protocol files in a folder of
// its own; Listen() starts it on loopback at a port the system picks.
class SessionServerTest : public ::testing::Test {
protected:
    bool Listen() {
        server.SetLogFolder(dir.wxPath());
        if (!server.StartOnLoopback()) return false;
        port = server.GetPort();
        return true;
    }

    TempDir dir;
    EffectsRecorder effects;
    SessionServer server{effects};
    int port = 0;
};

}  // namespace

TEST_F(SessionServerTest, RefusesPortsAndAddressesItCannotUse) {
    EXPECT_FALSE(server.Start(0, true, ""));
    EXPECT_FALSE(server.Start(65536, true, ""));
    EXPECT_FALSE(server.Start(50001, false, "no.such.host.example"));
    EXPECT_FALSE(server.IsListening());
    EXPECT_EQ(effects.CountLogs("Could not listen at the specified port!"), 3);
}

// Eight senders stream at 50 readings/s for 20 s: one mixes in garbage, one drops
// its connection and comes back, a ninth is refused. Afterwards every protocol
// file holds exactly the well-formed readings answered 0xA4, in order, byte for
// byte; a stop sends 0xA3 once per slot; listening again at once works.
TEST_F(SessionServerTest, EightSendersStreamAndNothingAcknowledgedIsLost) {
    ASSERT_TRUE(Listen());
    ASSERT_GT(port, 0);
    EXPECT_EQ(server.GetAddressText(), "127.0.0.1");

    constexpr int kSenders = 8;
    std::atomic<int> holding{0};
    std::atomic<int> finished{0};
    std::vector<testsender::StreamResult> results(kSenders);
    std::vector<std::thread> threads;
    for (int i = 0; i < kSenders; ++i) {
        testsender::StreamPlan plan;
        plan.setup.name = "Studio" + std::to_string(i + 1);
        plan.setup.mode = i % 2 ? 4 : 0;
        plan.setup.valuesPerChannel = i % 2 ? 5 : 1;
        plan.setup.types = i % 2 ? std::vector<int>{4, 4} : std::vector<int>{0, 3};
        plan.setup.sender = i == 3 ? 3 : 0;
        plan.readingsPerSecond = 50;
        plan.seconds = 20;
        plan.holdAfterMs = 30000;
        plan.holding = &holding;
        if (i == 0) plan.garbageEvery = 7;
        if (i == 1) plan.reconnectAfter = 8;
        threads.emplace_back([&, i, plan] {
            results[i] = testsender::RunStream("127.0.0.1", port, plan);
            ++finished;
        });
    }
    // The ninth comes while all eight hold their slots: as soon as the eighth has
    // registered (the second sender leaves only after 8 s of streaming).
    testsender::RegisterResult ninth;
    std::atomic<bool> ninthDone{false};
    threads.emplace_back([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (server.Engine().RegisteredCount() < kSenders && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        testsender::Connection c;
        ninth = ConnectAndRegister(c, port, "Studio9", 3000);
        ninthDone = true;
    });

    ASSERT_TRUE(PumpUntil([&] { return holding.load() + finished.load() >= kSenders && ninthDone.load(); }, 60000));
    EXPECT_TRUE(server.Engine().WaitIdle(10000));
    EXPECT_EQ(server.Engine().RegisteredCount(), kSenders);
    server.Stop();
    ASSERT_TRUE(PumpUntil([&] { return finished.load() == kSenders; }, 20000));
    for (auto& t : threads) t.join();

    EXPECT_EQ(ninth.reply, 0xA2);
    for (int i = 0; i < kSenders; ++i) {
        SCOPED_TRACE("Studio" + std::to_string(i + 1));
        const auto& r = results[i];
        EXPECT_FALSE(r.failed) << r.error;
        EXPECT_EQ(r.unexpected, 0u);
        ASSERT_FALSE(r.registrations.empty());
        EXPECT_EQ(r.registrations.back().reply, 0xA0);
        EXPECT_EQ(r.registrations.back().extra, i == 3);
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.afterStop, "");  // 0xA3 once, then the close
        EXPECT_GT(r.written.size(), 900u);

        int files = 0;
        const auto inFiles = ReadSenderFiles(dir.wxPath(), "Studio" + std::to_string(i + 1), &files);
        EXPECT_EQ(files, i == 1 ? 2 : 1);
        ASSERT_EQ(inFiles.size(), r.written.size());
        for (size_t j = 0; j < inFiles.size(); ++j) {
            ASSERT_EQ(inFiles[j].time, r.written[j].timeText) << "reading " << j;
            ASSERT_EQ(inFiles[j].values, r.written[j].values) << "reading " << j;
        }
    }
    EXPECT_GT(results[0].garbageMessages, 100u);
    EXPECT_GE(effects.CountLogs("Unknown command received!"), 1);
    EXPECT_GE(effects.CountLogs("Invalid ID:"), 1);
    EXPECT_EQ(effects.CountLogs("Client Studio2 has disconnected."), 1);
    EXPECT_EQ(effects.wrongThread.load(), 0);
    EXPECT_GT(effects.valueRows.load(), 8 * 900);
    EXPECT_EQ(effects.started, 9);
    EXPECT_EQ(effects.ended, 9);
    EXPECT_TRUE(effects.errors.empty());

    // Listening again at once, on the same port, works.
    ASSERT_TRUE(server.Start(port, false, "127.0.0.1"));
    const auto afterRestart = OffThread(
        [&] {
            testsender::Connection c;
            return ConnectAndRegister(c, port, "Studio1", 3000);
        },
        10000);
    EXPECT_EQ(afterRestart.reply, 0xA0);
    EXPECT_EQ(afterRestart.slot, 0);
}

// Broken input from one peer: the server logs it, keeps serving that peer and
// everyone else, and a peer that goes mid-message leaves nothing behind.
TEST_F(SessionServerTest, BrokenBytesDoNotDisturbOtherSenders) {
    ASSERT_TRUE(Listen());

    std::string bad1, good;
    OffThread([&] {
        testsender::Connection a, b;
        if (!a.Connect("127.0.0.1", port, 3000) || !b.Connect("127.0.0.1", port, 3000)) return;
        testsender::SenderSetup setup;
        setup.name = "Good";
        const auto reg = a.Register(setup, 3000);
        // Garbage, a data message for a slot it does not own, and a register whose
        // length byte promises more than ever comes before the peer leaves.
        b.SendBytes(std::string("\x00\xFF\xFE\x10", 4) + testsender::DataMessage(0, "12:00:00.000|1;2") +
                    std::string("\xB0\x00\x00\x00\x01\x02\xFF" "abc", 10));
        bad1 = b.ReadAvailable(500);
        b.Close();
        // The good sender carries on undisturbed.
        good = reg.bytes;
        for (int i = 0; i < 20; ++i) {
            const int c = a.SendReading(static_cast<uint8_t>(reg.slot), "12:00:00.000|-1.0;-2.0", 3000);
            good += static_cast<char>(c);
        }
    });
    EXPECT_EQ(bad1, "");
    EXPECT_EQ(good, std::string("\xA0\x00", 2) + std::string(20, '\xA4'));
    EXPECT_GE(effects.CountLogs("Unknown command received!"), 1);
    EXPECT_EQ(effects.CountLogs("Invalid ID:0"), 1);
    // Both peers have gone (the sender thread closed the good one on leaving).
    ASSERT_TRUE(PumpUntil([&] { return server.ConnectionCount() == 0; }, 5000));
    EXPECT_EQ(effects.CountLogs("Client Good has disconnected."), 1);
    ASSERT_TRUE(server.Engine().WaitIdle(5000));
    EXPECT_EQ(server.Engine().ReadingsWritten(), 20u);
}

// A write that fails on the worker reaches the window through the event loop: the
// session ends on the user-interface thread with one message box, and the
// sender's next reading for that slot is no longer answered.
TEST_F(SessionServerTest, WorkerFailureReachesTheWindowThroughTheEventLoop) {
    ASSERT_TRUE(Listen());

    testsender::Connection c;
    ASSERT_TRUE(c.Connect("127.0.0.1", port, 3000));
    testsender::SenderSetup setup;
    setup.name = "Full";
    const auto reg = OffThread([&] { return c.Register(setup, 5000); }, 10000);
    ASSERT_EQ(reg.reply, 0xA0);
    SessionInfo info;
    ASSERT_TRUE(server.Engine().GetSession(reg.slot, info));
    const size_t headerSize = testsupport::ReadFileBytes(std::string(info.filePath.utf8_str())).size();

    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = headerSize;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    std::atomic<int> first{-3};
    std::thread sender([&] {
        first = c.SendReading(static_cast<uint8_t>(reg.slot), "12:00:00.000|-10.0;-11.0", 5000);
    });
    const bool ended = PumpUntil([&] { return effects.ended == 1 && !effects.errors.empty(); }, 10000);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    sender.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(first.load(), 0xA4);
    EXPECT_EQ(effects.errors, std::vector<wxString>{"Could not write to output file!"});
    EXPECT_EQ(effects.wrongThread.load(), 0);
    EXPECT_EQ(server.Engine().RegisteredCount(), 0);

    const int second =
        OffThread([&] { return c.SendReading(static_cast<uint8_t>(reg.slot), "12:00:01.000|-1.0;-1.0", 500); }, 5000);
    EXPECT_EQ(second, -1);  // no answer: the slot is no longer this connection's
    EXPECT_EQ(effects.CountLogs("Invalid ID:"), 1);
}

// Idle connections are bounded, but cannot lock senders out: at the limit a new
// connection makes the oldest one that has not registered close, while a
// registered sender, older than all of them, keeps its connection and streams on.
TEST_F(SessionServerTest, AtTheLimitTheOldestUnregisteredConnectionMakesRoom) {
    ASSERT_TRUE(Listen());
    testsender::Connection kept;
    const auto keptReg = OffThread([&] { return ConnectAndRegister(kept, port, "Kept", 5000); }, 10000);
    ASSERT_EQ(keptReg.reply, 0xA0);

    // Connections are opened on a thread while this one runs the event loop.
    std::vector<std::unique_ptr<testsender::Connection>> idle;
    const int failures = OffThread(
        [&] {
            int failed = 0;
            for (size_t i = 0; i + 1 < SessionServer::kMaxConnections; ++i) {
                idle.push_back(std::make_unique<testsender::Connection>());
                if (!idle.back()->Connect("127.0.0.1", port, 5000)) ++failed;
            }
            return failed;
        },
        60000);
    ASSERT_EQ(failures, 0);
    ASSERT_TRUE(PumpUntil([&] { return server.ConnectionCount() == SessionServer::kMaxConnections; }, 10000));
    EXPECT_EQ(effects.CountLogs("Too many open connections"), 0);

    // One more: the first idle connection is closed, the newcomer stays and
    // registers, the registered one is untouched.
    testsender::Connection extra;
    struct Outcome {
        int oldestIdle = 0;
        int secondIdle = 0;
        testsender::RegisterResult extraReg;
        int keptReading = 0;
    };
    const Outcome got = OffThread(
        [&] {
            Outcome o;
            if (!extra.Connect("127.0.0.1", port, 5000)) return o;
            o.oldestIdle = idle[0]->ReadByte(5000);
            o.secondIdle = idle[1]->ReadByte(300);
            testsender::SenderSetup setup;
            setup.name = "Extra";
            o.extraReg = extra.Register(setup, 5000);
            o.keptReading = kept.SendReading(static_cast<uint8_t>(keptReg.slot), "12:00:00.000|-1.0;-2.0", 5000);
            return o;
        },
        20000);
    EXPECT_EQ(got.oldestIdle, -2);  // closed by the server
    EXPECT_EQ(got.secondIdle, -1);  // still open, nothing to read
    EXPECT_EQ(got.extraReg.reply, 0xA0);
    EXPECT_EQ(got.keptReading, 0xA4);
    EXPECT_EQ(server.ConnectionCount(), SessionServer::kMaxConnections);
    EXPECT_EQ(effects.CountLogs("Too many open connections"), 1);
    EXPECT_EQ(server.Engine().RegisteredCount(), 2);
}

// 300 idle connections, some with half a header sent, then one sender: it gets
// in, registers and streams, and every reading is acknowledged and written.
TEST_F(SessionServerTest, ThreeHundredIdleConnectionsDoNotKeepASenderOut) {
    ASSERT_TRUE(Listen());
    std::vector<std::unique_ptr<testsender::Connection>> idle;
    const int failures = OffThread(
        [&] {
            int failed = 0;
            for (int i = 0; i < 300; ++i) {
                idle.push_back(std::make_unique<testsender::Connection>());
                if (!idle.back()->Connect("127.0.0.1", port, 5000)) ++failed;
                else if (i % 3 == 0) idle.back()->SendBytes(std::string("\xB0\x00\x00", 3));
            }
            return failed;
        },
        60000);
    ASSERT_EQ(failures, 0);
    ASSERT_TRUE(PumpUntil([&] { return server.ConnectionCount() == SessionServer::kMaxConnections; }, 10000));

    testsender::StreamPlan plan;
    plan.setup.name = "Sender";
    plan.readingsPerSecond = 100;
    plan.seconds = 3;
    const auto r = OffThread([&] { return testsender::RunStream("127.0.0.1", port, plan); }, 30000);
    EXPECT_FALSE(r.failed) << r.error;
    ASSERT_EQ(r.registrations.size(), 1u);
    EXPECT_EQ(r.registrations[0].reply, 0xA0);
    EXPECT_GT(r.sent, 200u);
    EXPECT_EQ(r.acknowledged, r.sent);
    EXPECT_EQ(r.written.size(), r.sent);
    ASSERT_TRUE(PumpUntil([&] { return server.Engine().RegisteredCount() == 0; }, 5000));
    ASSERT_TRUE(server.Engine().WaitIdle(5000));
    const auto inFile = ReadSenderFiles(dir.wxPath(), "Sender");
    EXPECT_EQ(inFile.size(), r.written.size());
    // The evictions are summed up in the log, not listed one by one.
    EXPECT_GE(effects.CountLogs("Too many open connections"), 1);
    EXPECT_LE(effects.CountLogs("Too many open connections"), 3);
}
