// A scripted sender for the log server's protocol (register 0xB0, data 0xB1;
// replies 0xA0 slot, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5 0x01). Blocking sockets with
// time-outs on every wait, no wx: usable from test threads, from a forked
// benchmark child and from the command line.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsender {

// How a sender registers.
struct SenderSetup {
    std::string name = "Sender";
    std::string sampleRate = "48000";
    uint8_t mode = 0;
    uint8_t integration = 0;
    uint8_t sender = 0;
    uint8_t valuesPerChannel = 1;    // k
    std::vector<int> types{0, 0};    // one channel type per channel; n = types.size()
    // Channel count sent in the message; -1: types.size(). Lets a test send an n
    // that does not match the types (0, 9, ...).
    int channelCountOverride = -1;
};

// Bytes of the messages.
std::string RegisterMessage(const SenderSetup& setup);
std::string DataMessage(uint8_t slot, const std::string& text);
// "hh:mm:ss.mmm" of a time of day in milliseconds.
std::string TimeText(uint32_t msOfDay);
// The local time of day now, in milliseconds, moved by offsetMs (wrapping at midnight).
uint32_t LocalMsOfDay(int64_t offsetMs = 0);
// k x n values for reading number seq, "%.1f" joined by ";" (deterministic).
std::string ValuesText(const SenderSetup& setup, uint64_t seq);
// Bytes shown as hex ("A0 03").
std::string Hex(const std::string& bytes);

struct RegisterResult {
    int reply = -1;       // 0xA0, 0xA1, 0xA2; -1 no answer / connection gone
    int slot = -1;        // with 0xA0
    bool extra = false;   // 0xA5 0x01 came first
    std::string bytes;    // everything read while registering
};

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Connect(const std::string& host, int port, int timeoutMs, std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    bool SendBytes(const std::string& bytes);
    // One byte of the reply stream: 0..255; -1 time-out; -2 closed or failed.
    int ReadByte(int timeoutMs);
    // Everything that arrives within timeoutMs (returns at the first quiet gap of
    // quietMs once something came, or at the end of the connection).
    std::string ReadAvailable(int timeoutMs, int quietMs = 50);

    RegisterResult Register(const SenderSetup& setup, int timeoutMs);
    // Sends one data message and waits for its 0xA4. Returns the reply byte (0xA4
    // when acknowledged, 0xA3 when the server stops), -1 on time-out, -2 when the
    // connection is gone.
    int SendReading(uint8_t slot, const std::string& text, int timeoutMs);

private:
    int m_fd = -1;
};

// One sender streaming for a while.
struct StreamPlan {
    SenderSetup setup;
    double readingsPerSecond = 10;   // <= 0: as fast as the acknowledgements come back
    double seconds = 5;
    int garbageEvery = 0;            // every Nth reading, also send garbage (0: never)
    double reconnectAfter = -1;      // seconds; drop the connection once and come back (< 0: never)
    int64_t clockOffsetMs = 0;       // the sender's clock runs this much ahead (negative: behind)
    int replyTimeoutMs = 3000;
    int registerAttempts = 30;       // a reconnect may find its old name not yet freed (0xA1)
    // After streaming, keep the connection and wait this long for the server's
    // 0xA3 (0: close at once). holding (optional) counts the senders waiting so.
    int holdAfterMs = 0;
    std::atomic<int>* holding = nullptr;
};

// One reading the server acknowledged and must have written.
struct Reading {
    std::string timeText;  // "hh:mm:ss.mmm"
    std::string values;    // exactly what the file must hold
};

struct StreamResult {
    std::vector<RegisterResult> registrations;  // one per (re)connection
    std::vector<Reading> written;   // well-formed readings answered 0xA4, in order
    uint64_t sent = 0;              // data messages sent (well-formed or not)
    uint64_t acknowledged = 0;      // 0xA4 received
    uint64_t garbageMessages = 0;   // malformed messages sent
    uint64_t unexpected = 0;        // replies that were neither expected nor 0xA3
    bool stopped = false;           // 0xA3 received
    std::string afterStop;          // bytes that came after the 0xA3, up to the close
    bool failed = false;            // a time-out or a lost connection
    std::string error;
    std::vector<double> latencyUs;  // per acknowledged reading
};

// Runs plan against host:port. stop (optional) ends the stream early. log
// (optional) gets one line per event ("sent ...", "answered ...").
StreamResult RunStream(const std::string& host, int port, const StreamPlan& plan,
                       const std::atomic<bool>* stop = nullptr,
                       const std::function<void(const std::string&)>& log = nullptr);

}  // namespace testsender
