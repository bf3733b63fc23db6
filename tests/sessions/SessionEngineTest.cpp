// The session engine without sockets or windows: bytes in, replies, log lines,
// window effects and protocol files out. Most tests run every step on the test
// thread (no worker); the last ones run the real UpdateThread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>

#include "ClientData.h"
#include "DataLogFile.h"
#include "SessionEngine.h"
#include "TestSupport.h"

using namespace SenderProtocol;
using testsupport::TempDir;

namespace {

uint32_t Ms(int h, int m, int s, int ms) { return static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 1000 + ms); }

class SimClock : public SessionClock {
public:
    LocalNow Now() const override {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_now;
    }
    void Set(const CivilDate& d, uint32_t ms) {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_now.date = d;
        m_now.msOfDay = ms;
    }
    int64_t SteadyMs() const override {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_steady;
    }
    void Advance(int64_t ms) {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_steady += ms;
    }

private:
    mutable std::mutex m_mutex;
    LocalNow m_now;
    int64_t m_steady = 1000000;
};

// Records every effect and every byte sent. Worker calls (Activity, AddValues)
// happen under the engine's lock; the test reads them after WaitIdle/RunQueued,
// which take the same lock.
class Recorder : public SessionEffects, public SessionTransport {
public:
    void AddLog(const wxString& text) override { logs.push_back(text); }
    void SessionStarted(const SessionInfo& info) override { started.push_back(info); }
    void SessionEnded(int slot, const wxString& name) override { ended.emplace_back(slot, name); }
    void ShowError(const wxString& message) override {
        errors.push_back(message);
        if (onShowError) onShowError();
    }
    void Activity(int, const wxString&) override { ++activity; }
    void AddValues(int slot, unsigned count, const float* v, const wxString& timeText) override {
        values.push_back({slot, std::vector<float>(v, v + count), timeText});
    }

    bool IsConnected(ConnectionId id) override { return !gone.count(id); }
    void Send(ConnectionId id, const uint8_t* bytes, size_t count) override {
        sent[id].append(reinterpret_cast<const char*>(bytes), count);
    }
    void Disconnect(ConnectionId id) override { disconnected.push_back(id); }
    void WakeUi() override { ++wakes; }

    std::string Take(ConnectionId id) {
        std::string s = sent[id];
        sent[id].clear();
        return s;
    }
    int CountLogs(const wxString& part) const {
        return static_cast<int>(std::count_if(logs.begin(), logs.end(), [&](const wxString& l) { return l.Contains(part); }));
    }

    struct Values {
        int slot;
        std::vector<float> v;
        wxString time;
    };
    std::vector<wxString> logs;
    std::vector<SessionInfo> started;
    std::vector<std::pair<int, wxString>> ended;
    std::vector<wxString> errors;
    std::function<void()> onShowError;
    int activity = 0;
    std::vector<Values> values;
    std::map<ConnectionId, std::string> sent;
    std::vector<ConnectionId> disconnected;
    std::set<ConnectionId> gone;
    std::atomic<int> wakes{0};
};

struct FileRecord {
    RawRecordTime time;
    std::string values;
};
struct FileContent {
    bool ok = false;
    wxString name;
    wxDateTime start;
    uint32_t count = 0;
    std::vector<FileRecord> records;
};

FileContent ReadLogFile(const wxString& path) {
    FileContent out;
    DataLogFile f;
    if (!f.Open(path, 1) || f.ReadHeader() != LOG_OK) return out;
    out.name = f.m_name;
    out.start = f.m_time;
    out.count = f.m_recordCount;
    for (uint32_t i = 0; i < f.m_recordCount; ++i) {
        FileRecord r;
        if (f.ReadRecordBytes(r.time, r.values) != LOG_OK) return out;
        while (!r.values.empty() && r.values.back() == ' ') r.values.pop_back();
        out.records.push_back(r);
    }
    out.ok = true;
    return out;
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

std::string TimeOf(const RawRecordTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", t.hour, t.minute, t.second, t.millisecond);
    return buf;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.Set({2015, 5, 3}, Ms(14, 5, 9, 0));
        MakeEngine(false);
    }
    void MakeEngine(bool worker) {
        engine.reset();
        engine = std::make_unique<SessionEngine>(rec, rec, &clock, worker);
        engine->SetLogFolder(dir.wxPath());
        engine->SetListening(true);
    }
    std::string Feed(ConnectionId id, const std::string& bytes) {
        engine->Input(id, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return Hex(rec.Take(id));
    }
    std::string Register(ConnectionId id, const std::string& text, uint8_t n = 2, uint8_t k = 1, uint8_t mode = 0,
                         uint8_t sender = 0, uint8_t integration = 0) {
        return Feed(id, EncodeRegister(mode, integration, sender, k, n, text));
    }
    std::vector<wxString> Files() const {
        wxArrayString names;
        wxDir::GetAllFiles(dir.wxPath(), &names, "*.ldf", wxDIR_FILES);
        std::vector<wxString> out(names.begin(), names.end());
        std::sort(out.begin(), out.end());
        return out;
    }
    static wxString Base(const wxString& path) { return wxFileName(path).GetFullName(); }

    TempDir dir;
    SimClock clock;
    Recorder rec;
    std::unique_ptr<SessionEngine> engine;
};

}  // namespace

TEST(ClientDataTest, FreshSlotAndRegistrationHistories) {
    ClientData c;
    EXPECT_TRUE(c.IsFree());
    EXPECT_EQ(c.m_file, nullptr);
    EXPECT_FALSE(c.m_fileStart.IsValid());
    for (const auto& h : c.m_history) {
        ASSERT_EQ(h.size(), 15u);
        EXPECT_TRUE(std::all_of(h.begin(), h.end(), [](float v) { return v == 0.0f; }));
    }
    c.m_valuesPerChannel = 10;
    c.m_channelCount = 2;
    c.ResetHistories();
    EXPECT_EQ(c.m_history[0].size(), 30u);
    EXPECT_EQ(c.m_history[1].front(), -200.0f);
    EXPECT_EQ(c.m_history[2].size(), 30u);
    EXPECT_EQ(c.m_history[2].front(), 0.0f);
}

// Each case starts on a fresh engine with Studio1 registered in slot 0 (2
// channels, k = 1) and feeds its chunks in order.
TEST_F(EngineTest, ByteStreamTable) {
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        std::vector<std::string> replies;  // hex, per chunk
        std::vector<std::string> records;  // values texts written, in order
        const char* log;                   // a line that must appear ("" for none)
    };
    const std::string d1 = EncodeData(0, "14:05:09.200|-23.1;-22.8");
    const std::string d2 = EncodeData(0, "14:05:09.400|-20.0;-21.5");
    const std::string reg2 = EncodeRegister(0, 0, 0, 1, 1, "Second|48000|0");
    const std::string long255 = "12:00:00.000|" + std::string(242, '1');
    const std::vector<Case> cases = {
        {"two data messages in one read", {d1 + d2}, {"A4 A4"}, {"-23.1;-22.8", "-20.0;-21.5"}, ""},
        {"a data message split over reads", {d1.substr(0, 5), d1.substr(5)}, {"", "A4"}, {"-23.1;-22.8"}, ""},
        {"a registration split over reads", {reg2.substr(0, 4), reg2.substr(4)}, {"", "A0 01"}, {}, "Second has connected."},
        {"text length 0", {EncodeData(0, "")}, {"A4"}, {}, "Invalid data from Studio1"},
        {"text length 255", {EncodeData(0, long255)}, {"A4"}, {std::string(242, '1')}, ""},
        {"zero byte inside the text", {EncodeData(0, std::string("14:05:10.000|-1.0;-2.0\0-9.9", 27))}, {"A4"},
         {"-1.0;-2.0"}, ""},
        {"garbage bytes, then data", {std::string("\x01\x02\xFF\x7F", 4) + d1}, {"A4"}, {"-23.1;-22.8"},
         "Unknown command received!"},
        {"bad time", {EncodeData(0, "24:00:00.000|-1.0;-2.0")}, {"A4"}, {}, "time out of range"},
        {"values not printable", {EncodeData(0, "12:00:00.000|-1.0;\x7F")}, {"A4"}, {}, "values not printable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir caseDir;
        Recorder r;
        SessionEngine e(r, r, &clock, false);
        e.SetLogFolder(caseDir.wxPath());
        e.SetListening(true);
        const ConnectionId id = e.AddConnection();
        const std::string reg = EncodeRegister(0, 0, 0, 1, 2, "Studio1|48000|0@0");
        e.Input(id, reinterpret_cast<const uint8_t*>(reg.data()), reg.size());
        ASSERT_EQ(Hex(r.Take(id)), "A0 00");
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            e.Input(id, reinterpret_cast<const uint8_t*>(c.chunks[i].data()), c.chunks[i].size());
            EXPECT_EQ(Hex(r.Take(id)), c.replies[i]) << "chunk " << i;
        }
        e.RunQueued();
        SessionInfo info;
        ASSERT_TRUE(e.GetSession(0, info));
        const FileContent fc = ReadLogFile(info.filePath);
        std::vector<std::string> got;
        for (const auto& rec : fc.records) got.push_back(rec.values);
        EXPECT_EQ(got, c.records);
        EXPECT_EQ(fc.count, c.records.size());
        if (*c.log) {
            EXPECT_EQ(r.CountLogs(c.log), 1) << c.log;
        }
    }
}

TEST_F(EngineTest, SlotRules) {
    std::vector<ConnectionId> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back(engine->AddConnection());
        char expect[8];
        std::snprintf(expect, sizeof expect, "A0 %02X", i);
        EXPECT_EQ(Register(ids[i], "Studio" + std::to_string(i + 1) + "|48000|0@0"), expect);
    }
    EXPECT_EQ(rec.CountLogs("Studio8 has connected."), 1);
    ASSERT_EQ(rec.started.size(), 8u);
    EXPECT_EQ(rec.started[0].name, "Studio1");
    EXPECT_EQ(rec.started[0].fileStartText, "2015-05-03 14:05:09");

    const ConnectionId ninth = engine->AddConnection();
    EXPECT_EQ(Register(ninth, "Studio9|48000|0@0"), "A2");
    EXPECT_EQ(Register(ninth, "STUDIO1|48000|0@0"), "A1");   // compared without case
    EXPECT_EQ(Register(ninth, "|48000|0@0"), "A2");          // empty name, no slot free

    // The lowest free slot goes to the next registration.
    engine->ConnectionLost(ids[2]);
    EXPECT_EQ(rec.CountLogs("Client Studio3 has disconnected."), 1);
    ASSERT_EQ(rec.ended.size(), 1u);
    EXPECT_EQ(rec.ended[0], std::make_pair(2, wxString("Studio3")));
    EXPECT_EQ(Register(ninth, "|48000|0@0"), "A1");          // empty name while a slot is free
    EXPECT_EQ(Register(ninth, "Dravik|48000|0@0", 2, 1, 0, 3), "A5 01 A0 02");
    EXPECT_EQ(engine->RegisteredCount(), 8);

    // One connection holding two slots loses both, in slot order.
    engine->ConnectionLost(ids[5]);
    const ConnectionId multi = engine->AddConnection();
    EXPECT_EQ(Register(multi, "A|1|0@0"), "A0 05");
    engine->ConnectionLost(ids[6]);
    EXPECT_EQ(Register(multi, "B|1|0@0"), "A0 06");
    rec.ended.clear();
    engine->ConnectionLost(multi);
    ASSERT_EQ(rec.ended.size(), 2u);
    EXPECT_EQ(rec.ended[0].first, 5);
    EXPECT_EQ(rec.ended[1].first, 6);
}

TEST_F(EngineTest, RefusedRegistrationsTakeNoSlotAndMakeNoFile) {
    struct Case {
        const char* what;
        uint8_t n, k;
        const char* text;
        const char* log;
    };
    const Case cases[] = {
        {"no channels", 0, 1, "R|48000|", "0 channels"},
        {"nine channels", 9, 1, "R|48000|0@0@0@0@0@0@0@0@0", "9 channels"},
        {"no values per channel", 2, 0, "R|48000|0@0", "no values per channel"},
        {"records too wide", 8, 6, "R|48000|0@0@0@0@0@0@0@0", "287 characters"},
    };
    const ConnectionId id = engine->AddConnection();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Feed(id, EncodeRegister(0, 0, 0, c.k, c.n, c.text)), "A2");
        EXPECT_EQ(rec.CountLogs(c.log), 1);
    }
    // The widest that fits: 8 channels of type 3 with k = 6 is 8 x 24 + 47 = 239.
    EXPECT_EQ(Feed(id, EncodeRegister(0, 0, 0, 6, 8, "Wide|48000|3@3@3@3@3@3@3@3")), "A0 00");
    engine->ConnectionLost(id);
    const size_t filesBefore = Files().size();

    engine->SetListening(false);
    const ConnectionId late = engine->AddConnection();
    EXPECT_EQ(Register(late, "Late|48000|0@0"), "A2");
    EXPECT_EQ(rec.CountLogs("not running"), 1);
    engine->SetListening(true);

    // The log folder is a regular file: the protocol file cannot be created.
    const std::string notADir = dir.file("plainfile");
    ASSERT_TRUE(testsupport::WriteFileBytes(notADir, "x"));
    engine->SetLogFolder(wxString::FromUTF8(notADir.c_str()));
    EXPECT_EQ(Register(late, "NoFile|48000|0@0"), "A2");
    EXPECT_EQ(rec.CountLogs("could not create output file"), 1);
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0], "Could not create output file!");
    EXPECT_EQ(engine->RegisteredCount(), 0);
    EXPECT_EQ(Files().size(), filesBefore);
    // Its data is refused like any foreign slot's.
    EXPECT_EQ(Feed(late, EncodeData(0, "12:00:00.000|1;2")), "");
    EXPECT_EQ(rec.CountLogs("Invalid ID:0"), 1);
}

TEST_F(EngineTest, AtMostOneErrorBoxAtATime) {
    engine->SetLogFolder("/nonexistent-varnel-folder/sub");
    const ConnectionId id = engine->AddConnection();
    const ConnectionId other = engine->AddConnection();
    int nested = 0;
    // The box's modal loop lets more input in: its failure is logged, not boxed.
    rec.onShowError = [&] {
        if (nested++ == 0) {
            EXPECT_EQ(Register(other, "Second|48000|0@0"), "A2");
        }
    };
    EXPECT_EQ(Register(id, "First|48000|0@0"), "A2");
    EXPECT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.CountLogs("could not create output file"), 2);
    rec.onShowError = nullptr;
    EXPECT_EQ(Register(id, "Third|48000|0@0"), "A2");  // and later ones get their box again
    EXPECT_EQ(rec.errors.size(), 2u);
}

TEST_F(EngineTest, DataForInvalidOrForeignSlotsIsLoggedAndNotAnswered) {
    const ConnectionId a = engine->AddConnection();
    const ConnectionId b = engine->AddConnection();
    ASSERT_EQ(Register(a, "A|48000|0@0"), "A0 00");
    ASSERT_EQ(Register(b, "B|48000|0@0"), "A0 01");
    EXPECT_EQ(Feed(a, EncodeData(9, "12:00:00.000|1;2")), "");
    EXPECT_EQ(Feed(a, EncodeData(200, "12:00:00.000|1;2")), "");
    EXPECT_EQ(Feed(a, EncodeData(1, "12:00:00.000|1;2")), "");  // B's slot
    EXPECT_EQ(Feed(a, EncodeData(3, "12:00:00.000|1;2")), "");  // nobody's
    EXPECT_EQ(rec.CountLogs("Invalid ID:9"), 1);
    EXPECT_EQ(rec.CountLogs("Invalid ID:-56"), 1);
    EXPECT_EQ(rec.CountLogs("Invalid ID:1"), 1);
    EXPECT_EQ(rec.CountLogs("Invalid ID:3"), 1);
    // A connection that is no longer established gets no 0xA4, its reading is kept.
    rec.gone.insert(b);
    EXPECT_EQ(Feed(b, EncodeData(1, "12:00:00.000|1;2")), "");
    engine->RunQueued();
    SessionInfo info;
    ASSERT_TRUE(engine->GetSession(1, info));
    EXPECT_EQ(info.recordCount, 1u);
    SessionInfo infoA;
    ASSERT_TRUE(engine->GetSession(0, infoA));
    EXPECT_EQ(infoA.recordCount, 0u);
}

// One faulty sender at 10 messages/s must not flood the 1000-line event log: per
// connection and kind the first line comes at once, then at most one summary with
// the repeat count per 10 s, and one more when the repeats stop or the connection
// ends. Every repeat is counted, and the real events stay in the log.
TEST_F(EngineTest, RepeatedFaultsAreSummarisedNotLoggedEachTime) {
    const auto summed = [&](const wxString& head, int* lines) {
        long total = 0;
        *lines = 0;
        for (const wxString& l : rec.logs) {
            if (!l.StartsWith(head)) continue;
            ++*lines;
            const int at = l.Find(" - repeated ");
            long n = 0;
            if (at != wxNOT_FOUND) {
                EXPECT_TRUE(l.Mid(at + 12).BeforeFirst(' ').ToLong(&n)) << l;
            } else {
                n = 1;  // the first occurrence, logged in full
            }
            total += n;
        }
        return total;
    };
    const ConnectionId bad = engine->AddConnection();
    const ConnectionId good = engine->AddConnection();
    ASSERT_EQ(Register(bad, "Studio1|48000|0@0"), "A0 00");
    ASSERT_EQ(Register(good, "Studio2|48000|0@0"), "A0 01");

    // 1,000 readings with a time out of range, 100 ms apart, then the sender leaves.
    // Studio2 keeps streaming, and a third sender comes half-way.
    const ConnectionId late = engine->AddConnection();
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(Feed(bad, EncodeData(0, "25:00:00.000|-1.0;-2.0")), "A4");
        if (i % 10 == 0) {
            EXPECT_EQ(Feed(good, EncodeData(1, "12:00:00.000|-1.0;-2.0")), "A4");
        }
        if (i == 500) {
            EXPECT_EQ(Register(late, "Studio3|48000|0@0"), "A0 02");
        }
        clock.Advance(100);
    }
    engine->ConnectionLost(bad);
    int lines = 0;
    EXPECT_EQ(summed("Invalid data from Studio1 dropped (time out of range)", &lines), 1000);
    EXPECT_GE(lines, 2);
    EXPECT_LE(lines, 1 + 10 + 1);  // the first, one per 10 s of the 100 s, the end
    EXPECT_EQ(rec.CountLogs("Invalid data from Studio1 dropped (time out of range): 25:00:00.000|-1.0;-2.0"), 1);
    EXPECT_EQ(rec.CountLogs("Studio2 has connected."), 1);
    EXPECT_EQ(rec.CountLogs("Studio3 has connected."), 1);
    EXPECT_EQ(rec.CountLogs("Client Studio1 has disconnected."), 1);
    EXPECT_LE(rec.logs.size(), 20u);
    engine->RunQueued();
    SessionInfo info;
    ASSERT_TRUE(engine->GetSession(1, info));
    EXPECT_EQ(info.recordCount, 100u);

    // Data for a slot not its own, 1,000 times in 20 s: the summary while it goes
    // on comes without further input once its period is over, the last one when
    // the repeats have stopped; a repeat much later is news again.
    rec.logs.clear();
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(Feed(good, EncodeData(9, "12:00:00.000|1;2")), "");
        clock.Advance(20);
    }
    EXPECT_EQ(engine->RepeatedLogsDueInMs(), 0);
    engine->FlushRepeatedLogs();
    EXPECT_EQ(engine->RepeatedLogsDueInMs(), -1);
    EXPECT_EQ(summed("Invalid ID:9", &lines), 1000);
    EXPECT_LE(lines, 4);
    EXPECT_EQ(rec.CountLogs("Invalid ID:9 - repeated "), lines - 1);
    clock.Advance(RepeatLog::kPeriodMs);
    engine->FlushRepeatedLogs();
    const size_t before = rec.logs.size();
    EXPECT_EQ(Feed(good, EncodeData(9, "12:00:00.000|1;2")), "");
    ASSERT_EQ(rec.logs.size(), before + 1);
    EXPECT_EQ(rec.logs.back(), "Invalid ID:9");
    // Another kind on the same connection is logged at once as well.
    EXPECT_EQ(Feed(good, EncodeData(7, "12:00:00.000|1;2")), "");
    EXPECT_EQ(rec.logs.back(), "Invalid ID:7");
}

// Readings keep the sender's time of day; their day is fixed at receipt and
// decides the file.
TEST_F(EngineTest, MidnightOpensTheNextDaysFile) {
    clock.Set({2015, 5, 3}, Ms(23, 59, 58, 0));
    const ConnectionId exact = engine->AddConnection();
    const ConnectionId lag = engine->AddConnection();
    const ConnectionId ahead = engine->AddConnection();
    ASSERT_EQ(Register(exact, "Exact|48000|0@0"), "A0 00");
    ASSERT_EQ(Register(lag, "Lag|48000|0@0"), "A0 01");
    ASSERT_EQ(Register(ahead, "Ahead|48000|0@0"), "A0 02");
    const ConnectionId early = engine->AddConnection();
    ASSERT_EQ(Register(early, "Early|48000|0@0"), "A0 03");

    auto at = [&](int day, uint32_t ms) { clock.Set({2015, 5, day}, ms); };
    // Server 23:59:59.500: the exact sender, a sender one second ahead (already
    // past midnight) and one a second behind.
    at(3, Ms(23, 59, 59, 500));
    // Written while the server is still on the 3rd: the file is named after the
    // reading's day and time of day, never after the day before.
    Feed(early, EncodeData(3, "00:00:00.500|-0.5;-0.5"));
    engine->RunQueued();
    Feed(exact, EncodeData(0, "23:59:59.500|-1.0;-1.0"));
    Feed(lag, EncodeData(1, "23:59:58.500|-2.0;-2.0"));
    Feed(ahead, EncodeData(2, "00:00:00.500|-3.0;-3.0"));
    // Processed late, after midnight: the day stays the one fixed at receipt.
    at(4, Ms(0, 0, 0, 100));
    engine->RunQueued();
    // Server 00:00:00.100: a reading stamped before midnight still belongs to the 3rd.
    Feed(exact, EncodeData(0, "23:59:59.900|-4.0;-4.0"));
    Feed(lag, EncodeData(1, "23:59:59.100|-5.0;-5.0"));
    Feed(ahead, EncodeData(2, "00:00:01.100|-6.0;-6.0"));
    at(4, Ms(0, 0, 0, 600));
    Feed(exact, EncodeData(0, "00:00:00.600|-7.0;-7.0"));
    Feed(lag, EncodeData(1, "23:59:59.600|-8.0;-8.0"));
    at(4, Ms(0, 0, 1, 600));
    Feed(lag, EncodeData(1, "00:00:00.600|-9.0;-9.0"));
    engine->RunQueued();
    engine->StopAll();

    std::map<wxString, std::vector<std::string>> byFile;
    for (const wxString& path : Files()) {
        const FileContent fc = ReadLogFile(path);
        ASSERT_EQ(fc.count, fc.records.size()) << path;
        byFile[Base(path)];
        for (const auto& r : fc.records) byFile[Base(path)].push_back(TimeOf(r.time) + "|" + r.values);
        // The header's date is the date in the name.
        EXPECT_TRUE(Base(path).Contains(fc.start.Format("_%Y-%m-%d_"))) << path;
    }
    const std::map<wxString, std::vector<std::string>> expected = {
        {"Exact_2015-05-03_23-59-58.ldf", {"23:59:59.500|-1.0;-1.0", "23:59:59.900|-4.0;-4.0"}},
        // Opened when the worker got to it, at 00:00:01.
        {"Exact_2015-05-04_00-00-01.ldf", {"00:00:00.600|-7.0;-7.0"}},
        {"Lag_2015-05-03_23-59-58.ldf", {"23:59:58.500|-2.0;-2.0", "23:59:59.100|-5.0;-5.0", "23:59:59.600|-8.0;-8.0"}},
        {"Lag_2015-05-04_00-00-01.ldf", {"00:00:00.600|-9.0;-9.0"}},
        // Its registration file; its first reading already belonged to the 4th.
        {"Ahead_2015-05-03_23-59-58.ldf", {}},
        {"Ahead_2015-05-04_00-00-00.ldf", {"00:00:00.500|-3.0;-3.0", "00:00:01.100|-6.0;-6.0"}},
        {"Early_2015-05-03_23-59-58.ldf", {}},
        {"Early_2015-05-04_00-00-00.ldf", {"00:00:00.500|-0.5;-0.5"}},
    };
    EXPECT_EQ(byFile.size(), expected.size());
    for (const auto& [name, lines] : expected) {
        SCOPED_TRACE(std::string(name.utf8_str()));
        auto it = byFile.find(name);
        ASSERT_NE(it, byFile.end());
        EXPECT_EQ(it->second, lines);
    }
    // The client list keeps the registration time: no new SessionStarted at the change.
    EXPECT_EQ(rec.started.size(), 4u);
}

TEST_F(EngineTest, NameCollisionsWithinOneSecondGetASuffix) {
    for (int i = 0; i < 3; ++i) {
        const ConnectionId id = engine->AddConnection();
        ASSERT_EQ(Register(id, "Studio1|48000|0@0"), "A0 00");
        Feed(id, EncodeData(0, "14:05:09.000|-1.0;-" + std::to_string(i) + ".0"));
        engine->RunQueued();
        engine->ConnectionLost(id);
    }
    // The same name in another case shares the file name's slot too.
    const ConnectionId id = engine->AddConnection();
    ASSERT_EQ(Register(id, "Studio/1|48000|0@0"), "A0 00");
    std::vector<wxString> names;
    for (const wxString& f : Files()) names.push_back(Base(f));
    EXPECT_EQ(names, (std::vector<wxString>{"Studio-1_2015-05-03_14-05-09.ldf", "Studio1_2015-05-03_14-05-09-2.ldf",
                                            "Studio1_2015-05-03_14-05-09-3.ldf", "Studio1_2015-05-03_14-05-09.ldf"}));
    // Nothing was overwritten: each file kept its own reading.
    EXPECT_EQ(ReadLogFile(dir.wxPath() + "/Studio1_2015-05-03_14-05-09.ldf").records.at(0).values, "-1.0;-0.0");
    EXPECT_EQ(ReadLogFile(dir.wxPath() + "/Studio1_2015-05-03_14-05-09-3.ldf").records.at(0).values, "-1.0;-2.0");
    // The viewer's date field (second-last "_" part) is intact.
    EXPECT_EQ(wxString("Studio1_2015-05-03_14-05-09-2.ldf").BeforeLast('_').AfterLast('_'), "2015-05-03");
}

// Mode 4, k = 5: type-4 channels show the energy mean over the 15-value history,
// other types the greatest of the previous message's values (at least -144).
TEST_F(EngineTest, ModeFourDisplayValuesMatchARecomputation) {
    const ConnectionId id = engine->AddConnection();
    ASSERT_EQ(Register(id, "Studio1|48000|4@0", 2, 5, 4), "A0 00");
    ASSERT_EQ(rec.started.size(), 1u);
    EXPECT_EQ(rec.started[0].channelTypes[0], 4);

    std::vector<double> hist0(15, -200.0), hist1(15, -200.0);
    const std::vector<std::vector<double>> messages = {
        {-20, -21, -22, -23, -24, -30, -31, -32, -33, -34},
        {-10, -10, -10, -10, -10, -40, -41, -42, -43, -44},
        {-15, -16, -17, -18, -19, -50, -51, -52, -53, -54},
        {-25, -25, -25, -25, -25, -60, -61, -62, -63, -64},
    };
    for (size_t m = 0; m < messages.size(); ++m) {
        std::string text = "12:00:0" + std::to_string(m) + ".000|";
        for (size_t j = 0; j < 10; ++j) text += (j ? ";" : "") + std::to_string(static_cast<int>(messages[m][j])) + ".0";
        EXPECT_EQ(Feed(id, EncodeData(0, text)), "A4");
        for (int j = 0; j < 5; ++j) {
            hist0.erase(hist0.begin());
            hist0.push_back(messages[m][j]);
            hist1.erase(hist1.begin());
            hist1.push_back(messages[m][5 + j]);
        }
        double sum = 0;
        for (double v : hist0) sum += std::pow(10.0, v / 10.0);
        const double expect0 = 10.0 * std::log10(sum / 15.0);
        double expect1 = -144.0;
        for (int j = 5; j < 10; ++j) expect1 = std::max(expect1, hist1[j]);

        engine->RunQueued();
        ASSERT_EQ(rec.values.size(), m + 1);
        ASSERT_EQ(rec.values[m].v.size(), 2u);
        EXPECT_NEAR(rec.values[m].v[0], expect0, 1e-3) << "message " << m;
        EXPECT_FLOAT_EQ(rec.values[m].v[1], static_cast<float>(expect1)) << "message " << m;
        EXPECT_EQ(rec.values[m].time, "12:00:0" + std::to_string(m));
    }
    // The first message: 10 empty values dilute the mean by 10 log10(3), about 4.8 dB.
    double sumNew = 0;
    for (int j = 0; j < 5; ++j) sumNew += std::pow(10.0, messages[0][j] / 10.0);
    EXPECT_NEAR(rec.values[0].v[0], 10.0 * std::log10(sumNew / 5.0) - 10.0 * std::log10(3.0), 1e-3);
    EXPECT_EQ(rec.values[0].v[1], -144.0f);
    // Every value of every message is in the file, as sent.
    SessionInfo info;
    ASSERT_TRUE(engine->GetSession(0, info));
    const FileContent fc = ReadLogFile(info.filePath);
    ASSERT_EQ(fc.records.size(), 4u);
    EXPECT_EQ(fc.records[1].values, "-10.0;-10.0;-10.0;-10.0;-10.0;-40.0;-41.0;-42.0;-43.0;-44.0");
}

TEST_F(EngineTest, OtherModesShowEachChannelsFirstValue) {
    const ConnectionId id = engine->AddConnection();
    ASSERT_EQ(Register(id, "M2|48000|0@1@2", 3, 3, 2), "A0 00");
    Feed(id, EncodeData(0, "12:00:00.000|-1;-2;-3;-4;-5;-6;-7;-8;-9"));
    Feed(id, EncodeData(0, "12:00:00.100|-1;-2;-3;-4"));  // fewer values than needed: 0
    Feed(id, EncodeData(0, "12:00:00.200|x;-2;-3;-4;-5;-6;-7"));
    engine->RunQueued();
    ASSERT_EQ(rec.values.size(), 3u);
    EXPECT_EQ(rec.values[0].v, (std::vector<float>{-1, -4, -7}));
    EXPECT_EQ(rec.values[1].v, (std::vector<float>{-1, -4, 0}));
    EXPECT_EQ(rec.values[2].v, (std::vector<float>{0, -4, -7}));
}

TEST_F(EngineTest, EndingASessionWritesEveryAcknowledgedReadingFirst) {
    const ConnectionId a = engine->AddConnection();
    const ConnectionId b = engine->AddConnection();
    ASSERT_EQ(Register(a, "A|48000|0@0"), "A0 00");
    ASSERT_EQ(Register(b, "B|48000|0@0"), "A0 01");
    const ConnectionId idle = engine->AddConnection();  // never registers
    std::string acksA, acksB;
    for (int i = 0; i < 50; ++i) {
        acksA += Feed(a, EncodeData(0, "12:00:00.000|-" + std::to_string(i) + ".0;-1.0"));
        acksB += Feed(b, EncodeData(1, "12:00:00.000|-" + std::to_string(i) + ".5;-1.0"));
    }
    EXPECT_EQ(engine->QueuedReadings(), 100u);
    SessionInfo infoA, infoB;
    ASSERT_TRUE(engine->GetSession(0, infoA));
    ASSERT_TRUE(engine->GetSession(1, infoB));

    engine->ConnectionLost(a);  // A's 50 readings are written before its file closes
    EXPECT_EQ(engine->QueuedReadings(), 50u);
    engine->StopAll();          // and B's by the stop
    EXPECT_EQ(engine->QueuedReadings(), 0u);
    EXPECT_EQ(rec.Take(b), "\xA3");  // once per slot
    EXPECT_EQ(rec.disconnected, std::vector<ConnectionId>{b});
    EXPECT_EQ(rec.Take(idle), "");  // a connection that never registered is left alone

    for (const auto& [path, frac] : {std::make_pair(infoA.filePath, ".0"), std::make_pair(infoB.filePath, ".5")}) {
        const FileContent fc = ReadLogFile(path);
        ASSERT_EQ(fc.records.size(), 50u);
        for (int i = 0; i < 50; ++i) EXPECT_EQ(fc.records[i].values, "-" + std::to_string(i) + frac + ";-1.0");
    }
    EXPECT_EQ(engine->RegisteredCount(), 0);
    EXPECT_EQ(rec.ended.size(), 2u);
}

// A file that can no longer grow: the session ends with one message box, later
// data for its slot is refused, and nothing is reported as written that was not.
TEST_F(EngineTest, WriteFailureEndsTheSession) {
    const ConnectionId id = engine->AddConnection();
    ASSERT_EQ(Register(id, "Full|48000|0@0", 2, 1), "A0 00");
    SessionInfo info;
    ASSERT_TRUE(engine->GetSession(0, info));
    const uint64_t headerSize = testsupport::ReadFileBytes(std::string(info.filePath.utf8_str())).size();
    const uint64_t recordSize = 11 + 11;  // W = 11 for two type-0 channels, k = 1

    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = headerSize + 2 * recordSize;  // room for two records
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Feed(id, EncodeData(0, "12:00:00.000|-1.0;-2.0")), "A4");
    engine->RunQueued();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(rec.errors, std::vector<wxString>{"Could not write to output file!"});
    EXPECT_EQ(rec.CountLogs("Full: Could not write to output file!"), 1);
    ASSERT_EQ(rec.ended.size(), 1u);
    EXPECT_EQ(engine->RegisteredCount(), 0);
    EXPECT_EQ(engine->ReadingsWritten(), 2u);
    const FileContent fc = ReadLogFile(info.filePath);
    EXPECT_EQ(fc.count, 2u);
    EXPECT_EQ(fc.records.size(), 2u);
    EXPECT_EQ(Feed(id, EncodeData(0, "12:00:00.000|-1.0;-2.0")), "");
    EXPECT_EQ(rec.CountLogs("Invalid ID:0"), 1);
}

// The worker: many sessions streaming at once, a loss in the middle, a stop at
// the end; every acknowledged reading lands in its file, in order.
TEST_F(EngineTest, WorkerKeepsOrderAndLosesNothing) {
    MakeEngine(true);
    ASSERT_TRUE(engine->HasWorker());
    constexpr int kSenders = 4, kReadings = 1500;
    std::vector<ConnectionId> ids;
    std::vector<wxString> paths;
    for (int s = 0; s < kSenders; ++s) {
        ids.push_back(engine->AddConnection());
        ASSERT_EQ(Register(ids[s], "W" + std::to_string(s) + "|48000|4@4", 2, 5, 4), "A0 0" + std::to_string(s));
        SessionInfo info;
        ASSERT_TRUE(engine->GetSession(s, info));
        paths.push_back(info.filePath);
    }
    auto values = [](int s, int i) {
        std::string v;
        for (int j = 0; j < 10; ++j) v += (j ? ";" : "") + std::to_string(-(s * 10 + (i + j) % 90)) + ".0";
        return v;
    };
    const int half = kReadings / 2;
    for (int i = 0; i < kReadings; ++i) {
        for (int s = 0; s < kSenders; ++s) {
            if (s == 0 && i > half) continue;
            ASSERT_EQ(Feed(ids[s], EncodeData(static_cast<uint8_t>(s), "12:00:00.000|" + values(s, i))), "A4");
        }
        if (i == half) engine->ConnectionLost(ids[0]);  // W0 goes half-way, readings still queued
    }
    ASSERT_TRUE(engine->WaitIdle(20000));
    EXPECT_GT(rec.values.size(), 0u);
    engine->StopAll();

    for (int s = 0; s < kSenders; ++s) {
        const FileContent fc = ReadLogFile(paths[s]);
        const int expected = s == 0 ? half + 1 : kReadings;
        ASSERT_EQ(fc.records.size(), static_cast<size_t>(expected)) << s;
        for (int i = 0; i < expected; ++i) ASSERT_EQ(fc.records[i].values, values(s, i)) << s << " " << i;
    }
    EXPECT_EQ(engine->ReadingsWritten(), static_cast<uint64_t>(half + 1 + 3 * kReadings));
}

// The worker ends a session after a failed write: its window work waits for the
// user-interface thread and names the session's generation. A new registration
// in the same slot first sees the old session ended, then its own start, and
// the late window work changes nothing any more.
TEST_F(EngineTest, WindowWorkOfAnEndedSessionNeverTouchesItsSuccessor) {
    MakeEngine(true);
    const ConnectionId id = engine->AddConnection();
    ASSERT_EQ(Register(id, "Full|48000|0@0", 2, 1), "A0 00");
    SessionInfo info;
    ASSERT_TRUE(engine->GetSession(0, info));
    const uint64_t headerSize = testsupport::ReadFileBytes(std::string(info.filePath.utf8_str())).size();

    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = headerSize;  // not one record fits
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    const int wakesBefore = rec.wakes.load();
    EXPECT_EQ(Feed(id, EncodeData(0, "12:00:00.000|-1.0;-2.0")), "A4");
    ASSERT_TRUE(engine->WaitIdle(10000));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(engine->RegisteredCount(), 0);
    EXPECT_GT(rec.wakes.load(), wakesBefore);  // the host was asked for a pass
    EXPECT_TRUE(rec.ended.empty());            // nothing touched a window from the worker
    EXPECT_TRUE(rec.errors.empty());

    const ConnectionId next = engine->AddConnection();
    ASSERT_EQ(Register(next, "New|48000|0@0"), "A0 00");
    ASSERT_EQ(rec.ended.size(), 1u);
    EXPECT_EQ(rec.ended[0], std::make_pair(0, wxString("Full")));
    ASSERT_EQ(rec.started.size(), 2u);
    EXPECT_EQ(rec.started[1].name, "New");
    EXPECT_GT(rec.started[1].generation, rec.started[0].generation);
    EXPECT_EQ(rec.errors, std::vector<wxString>{"Could not write to output file!"});

    engine->RunUiPass();  // the host's late pass
    EXPECT_EQ(rec.ended.size(), 1u);
    EXPECT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(Feed(next, EncodeData(0, "12:00:01.000|-3.0;-4.0")), "A4");
    ASSERT_TRUE(engine->WaitIdle(10000));
    EXPECT_EQ(engine->ReadingsWritten(), 1u);
}

// A sender's name is data: never a format, never a path.
TEST_F(EngineTest, HostileNamesStayInsideTheLogFolderAndTheLog) {
    const ConnectionId id = engine->AddConnection();
    ASSERT_EQ(Register(id, "%s%n%d|48000|0@0"), "A0 00");
    EXPECT_EQ(rec.CountLogs("%s%n%d has connected."), 1);
    ASSERT_EQ(Register(id, "../../escape|48000|0@0"), "A0 01");
    ASSERT_EQ(Register(id, "con\x01trol:name|48000|0@0"), "A0 02");
    std::vector<wxString> names;
    for (const wxString& f : Files()) names.push_back(Base(f));
    // Every file is visible to a folder listing: none starts with ".".
    EXPECT_EQ(names, (std::vector<wxString>{"%s%n%d_2015-05-03_14-05-09.ldf", "---..-escape_2015-05-03_14-05-09.ldf",
                                            "con-trol-name_2015-05-03_14-05-09.ldf"}));
    // The header keeps the name as sent.
    SessionInfo info;
    ASSERT_TRUE(engine->GetSession(1, info));
    EXPECT_EQ(ReadLogFile(info.filePath).name, "../../escape");
    EXPECT_FALSE(wxFileName::Exists(wxFileName(dir.wxPath()).GetPath() + "/escape_2015-05-03_14-05-09.ldf"));
}
