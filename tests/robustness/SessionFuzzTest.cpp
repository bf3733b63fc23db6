// Random and mutated sender byte streams through the decoder and the session
// engine: whatever arrives, the server answers only with protocol replies that
// fit the messages it was sent, never holds more than eight sessions, and keeps
// no more than one incomplete message per connection.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Mutator.h"
#include "SenderProtocol.h"
#include "SessionEngine.h"
#include "TestSupport.h"

using namespace SenderProtocol;
using robust::Mutator;

namespace {

class FixedClock : public SessionClock {
public:
    LocalNow Now() const override { return now; }
    LocalNow now;
};

class Recorder : public SessionEffects, public SessionTransport {
public:
    void AddLog(const wxString&) override { ++logs; }
    void SessionStarted(const SessionInfo& info) override {
        EXPECT_GE(info.slot, 0);
        EXPECT_LT(info.slot, SessionEngine::kSlots);
    }
    void SessionEnded(int, const wxString&) override {}
    void ShowError(const wxString&) override { ++errors; }
    void Activity(int, const wxString&) override {}
    void AddValues(int slot, unsigned count, const float*, const wxString&) override {
        EXPECT_LT(slot, SessionEngine::kSlots);
        EXPECT_LE(count, 8u);
    }
    bool IsConnected(ConnectionId) override { return true; }
    void Send(ConnectionId id, const uint8_t* bytes, size_t count) override {
        sent[id].append(reinterpret_cast<const char*>(bytes), count);
    }
    void Disconnect(ConnectionId id) override { disconnected.insert(id); }
    void WakeUi() override {}

    std::map<ConnectionId, std::string> sent;
    std::set<ConnectionId> disconnected;
    int logs = 0;
    int errors = 0;
};

std::vector<Message> DecodeAll(const std::string& bytes) {
    Decoder d;
    d.Append(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::vector<Message> out;
    Message m;
    while (d.Next(m)) out.push_back(m);
    return out;
}

// Plausible messages with random fields, some of them well-formed, mixed with
// stray bytes; half of the streams are mutated afterwards.
std::string RandomStream(Mutator& r) {
    static const char* const kNames[] = {"Studio1", "studio1", "B", "", "Ü|x", "a/b", "Studio1 ", "C"};
    std::string s;
    const uint32_t count = r.Between(1, 30);
    for (uint32_t i = 0; i < count; ++i) {
        switch (r.Between(0, 5)) {
        case 0:
        case 1: {
            const uint8_t n = static_cast<uint8_t>(r.OneIn(4) ? r.Between(0, 12) : r.Between(1, 8));
            const uint8_t k = static_cast<uint8_t>(r.OneIn(4) ? r.Between(0, 255) : r.Between(1, 10));
            std::string text = std::string(kNames[r.Between(0, 7)]) + "|" + std::to_string(r.Between(0, 96000)) + "|";
            for (int c = 0; c < n; ++c) text += (c ? "@" : "") + std::to_string(r.Between(0, 4));
            s += EncodeRegister(static_cast<uint8_t>(r.Between(0, 3)), static_cast<uint8_t>(r.Between(0, 3)),
                                static_cast<uint8_t>(r.Between(0, 4)), k, n, text);
            break;
        }
        case 2:
        case 3: {
            char time[32];
            std::snprintf(time, sizeof time, "%02u:%02u:%02u.%03u|", r.Between(0, 25), r.Between(0, 60),
                          r.Between(0, 60), r.Between(0, 1000));
            std::string text = time;
            const uint32_t values = r.Between(0, 20);
            for (uint32_t v = 0; v < values; ++v)
                text += (v ? ";" : "") + std::to_string(-static_cast<int>(r.Between(0, 200))) + ".5";
            if (r.OneIn(8)) text = r.RandomBytes(r.Between(0, 300));
            // Low slots most often, so that many data messages reach a session.
            const uint32_t slot = r.OneIn(8) ? r.Byte() : r.OneIn(2) ? r.Between(0, 1) : r.Between(0, 8);
            s += EncodeData(static_cast<uint8_t>(slot), text);
            break;
        }
        case 4:
            s += r.RandomBytes(r.Between(1, 8));
            break;
        default: {  // a header that promises more bytes than follow
            std::string m = r.OneIn(2) ? EncodeData(0, std::string(200, '1')) : EncodeRegister(0, 0, 0, 1, 1, "X|1|0");
            s += m.substr(0, r.Between(1, static_cast<uint32_t>(m.size())));
            break;
        }
        }
    }
    if (r.OneIn(2)) r.Mutate(s, 6);
    return s;
}

std::vector<std::string> SplitRandomly(Mutator& r, const std::string& s) {
    std::vector<std::string> chunks;
    size_t pos = 0;
    while (pos < s.size()) {
        // Mostly small reads; now and then one large enough that the decoder
        // has to compact its buffer behind the messages it handed out.
        const size_t len = r.OneIn(4) ? 1 : r.OneIn(10) ? r.Between(4097, 12000) : r.Between(1, 300);
        chunks.push_back(s.substr(pos, len));
        pos += len;
    }
    return chunks;
}

bool SameMessage(const Message& a, const Message& b) {
    return a.kind == b.kind && a.command == b.command && a.mode == b.mode && a.integration == b.integration &&
           a.sender == b.sender && a.valuesPerChannel == b.valuesPerChannel && a.channelCount == b.channelCount &&
           a.slot == b.slot && a.text == b.text;
}

// Walks a connection's replies alongside the messages it sent: a registration
// gets 0xA0 slot (0xA5 0x01 before it for sender code 3), 0xA1 or 0xA2; a data
// message gets 0xA4 exactly when its slot was registered by this connection;
// anything else gets nothing. Returns the slots the connection holds at the end.
struct ReplyCounts {
    int registered = 0;
    int accepted = 0;
};

std::set<int> CheckReplies(const std::vector<Message>& msgs, const std::string& replies, const std::string& trace,
                           ReplyCounts& counts) {
    SCOPED_TRACE(trace);
    std::set<int> owned;
    size_t at = 0;
    auto next = [&]() -> int { return at < replies.size() ? static_cast<uint8_t>(replies[at++]) : -1; };
    for (size_t i = 0; i < msgs.size(); ++i) {
        const Message& m = msgs[i];
        if (m.kind == Message::Register) {
            int b = next();
            if (b == kReplyExtra) {
                EXPECT_EQ(m.sender, 3) << "message " << i;
                EXPECT_EQ(next(), kReplyExtraValue) << "message " << i;
                b = next();
                EXPECT_EQ(b, kReplyRegistered) << "message " << i;
            }
            if (b == kReplyRegistered) {
                const int slot = next();
                EXPECT_GE(slot, 0) << "message " << i;
                EXPECT_LT(slot, SessionEngine::kSlots) << "message " << i;
                EXPECT_TRUE(owned.insert(slot).second) << "slot " << slot << " handed out twice, message " << i;
                ++counts.registered;
                EXPECT_GE(m.channelCount, 1);
                EXPECT_LE(m.channelCount, kMaxChannels);
                EXPECT_GE(m.valuesPerChannel, 1);
            } else {
                EXPECT_TRUE(b == kReplyNameInUse || b == kReplyRefused) << "message " << i << " reply " << b;
            }
        } else if (m.kind == Message::Data && owned.count(m.slot)) {
            EXPECT_EQ(next(), kReplyAccepted) << "message " << i;
            ++counts.accepted;
        }
        if (::testing::Test::HasFailure()) return owned;
    }
    EXPECT_EQ(at, replies.size()) << "replies without a message";
    return owned;
}

}  // namespace

TEST(SenderDecoderFuzz, SplittingTheStreamAnywhereGivesTheSameMessages) {
    Mutator r(robust::Seed(20150402));
    for (int iter = 0; iter < 1000; ++iter) {
        SCOPED_TRACE("iteration " + std::to_string(iter));
        std::string stream;
        for (uint32_t k = r.Between(1, 8); k > 0; --k) stream += RandomStream(r);
        if (r.OneIn(3)) stream = r.RandomBytes(r.Between(0, 2000));
        const std::vector<Message> whole = DecodeAll(stream);
        std::vector<Message> split;
        Decoder d;
        for (const std::string& chunk : SplitRandomly(r, stream)) {
            d.Append(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
            Message m;
            while (d.Next(m)) {
                EXPECT_LE(m.text.size(), 255u);
                split.push_back(m);
            }
            ASSERT_LT(d.Buffered(), kMaxMessageBytes) << "more than one incomplete message kept";
        }
        ASSERT_EQ(split.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i) ASSERT_TRUE(SameMessage(split[i], whole[i])) << "message " << i;
        // Every byte belongs to a message or to the incomplete tail.
        size_t used = 0;
        for (const Message& m : whole) {
            ASSERT_EQ(m.command, static_cast<uint8_t>(stream[used]));
            used += m.kind == Message::Register ? kRegisterFixedBytes + static_cast<uint8_t>(stream[used + 6])
                    : m.kind == Message::Data   ? kDataFixedBytes + static_cast<uint8_t>(stream[used + 2])
                                                : 1;
        }
        ASSERT_EQ(used + d.Buffered(), stream.size());
    }
}

TEST(SessionEngineFuzz, InterleavedRandomConnectionsGetOnlyFittingReplies) {
    testsupport::TempDir dir;
    Mutator r(robust::Seed(7031));
    FixedClock clock;
    ReplyCounts counts;
    uint64_t written = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A new second each round, so file names of earlier rounds do not collide.
        clock.now.date = {2015, 4, 2};
        clock.now.msOfDay = static_cast<uint32_t>(round) * 1000u + r.Between(0, 999);
        Recorder rec;
        SessionEngine engine(rec, rec, &clock, false);
        engine.SetLogFolder(dir.wxPath());
        engine.SetListening(!r.OneIn(10));

        const int connections = static_cast<int>(r.Between(1, 10));
        std::vector<ConnectionId> ids;
        std::vector<std::string> streams;
        std::vector<std::vector<std::string>> chunks;
        for (int c = 0; c < connections; ++c) {
            ids.push_back(engine.AddConnection());
            streams.push_back(RandomStream(r));
            chunks.push_back(SplitRandomly(r, streams.back()));
        }
        // Feed the chunks interleaved across connections in a random order.
        std::vector<size_t> next(connections, 0);
        for (;;) {
            std::vector<int> open;
            for (int c = 0; c < connections; ++c)
                if (next[c] < chunks[c].size()) open.push_back(c);
            if (open.empty()) break;
            const int c = open[r.Between(0, static_cast<uint32_t>(open.size() - 1))];
            const std::string& p = chunks[c][next[c]++];
            engine.Input(ids[c], reinterpret_cast<const uint8_t*>(p.data()), p.size());
            ASSERT_LE(engine.RegisteredCount(), SessionEngine::kSlots);
            if (r.OneIn(5)) engine.RunQueued();
            if (r.OneIn(7)) engine.RunUiPass();
        }
        engine.RunQueued();
        engine.RunUiPass();

        std::set<int> allOwned;
        std::map<ConnectionId, size_t> ownedBy;
        for (int c = 0; c < connections; ++c) {
            const std::set<int> owned =
                CheckReplies(DecodeAll(streams[c]), rec.sent[ids[c]], "connection " + std::to_string(c), counts);
            ASSERT_FALSE(::testing::Test::HasFailure());
            for (int s : owned) EXPECT_TRUE(allOwned.insert(s).second) << "slot " << s << " held twice";
            ownedBy[ids[c]] = owned.size();
            rec.sent[ids[c]].clear();
        }
        EXPECT_EQ(engine.RegisteredCount(), static_cast<int>(allOwned.size()));
        for (int s : allOwned) {
            SessionInfo info;
            EXPECT_TRUE(engine.GetSession(s, info));
        }

        // End: some connections are lost, the server stops for the rest, and
        // every remaining session gets exactly one stop byte.
        for (int c = 0; c < connections; ++c)
            if (r.OneIn(3)) {
                engine.ConnectionLost(ids[c]);
                ownedBy.erase(ids[c]);
            }
        engine.StopAll();
        EXPECT_EQ(engine.RegisteredCount(), 0);
        for (const auto& [id, count] : ownedBy) {
            EXPECT_EQ(rec.sent[id], std::string(count, static_cast<char>(kReplyStop)));
            EXPECT_EQ(rec.disconnected.count(id), count ? 1u : 0u);
        }
        EXPECT_EQ(engine.QueuedReadings(), 0u);
        written += engine.ReadingsWritten();
    }
    // Enough streams must get through registration for the data paths to be tried.
    EXPECT_GT(counts.registered, 300);
    EXPECT_GT(counts.accepted, 150);
    EXPECT_GT(written, 50u);
}
