/*
 * Builds the log server's register (0xB0) and data (0xB1) messages and the reading texts they
 * carry, and wraps a non-blocking TCP socket in Connection, bounding every wait with poll against
 * a deadline. RunStream drives a whole scripted session on one Connection: connect, register until
 * a 0xA0 gives a slot, then send readings on a schedule, optionally mixing in malformed messages
 * and one reconnect, and check each reply byte. Everything observed goes into a StreamResult,
 * including the readings acknowledged with 0xA4 that the server must have written.
 */
#include "TestSender.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testsender {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped to 0 so an expired deadline makes poll return at once; a negative time-out would make
// poll wait without limit.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

// Layout: 0xB0, mode, integration, sender, k, n, text length, then "name|rate|types" with types
// joined by "@". Example: name "S", rate "48000", types {0,3} give the 11-byte text "S|48000|0@3"
// and n = 2. The text is cut to 255 bytes so its length fits one byte; n keeps only its low byte,
// so an override of 300 goes out as 44.
std::string RegisterMessage(const SenderSetup& setup) {
    std::string text = setup.name + "|" + setup.sampleRate + "|";
    for (size_t i = 0; i < setup.types.size(); ++i) {
        if (i) text += "@";
        text += std::to_string(setup.types[i]);
    }
    if (text.size() > 255) text.resize(255);
    const int n = setup.channelCountOverride >= 0 ? setup.channelCountOverride : static_cast<int>(setup.types.size());
    std::string out;
    out += static_cast<char>(0xB0);
    out += static_cast<char>(setup.mode);
    out += static_cast<char>(setup.integration);
    out += static_cast<char>(setup.sender);
    out += static_cast<char>(setup.valuesPerChannel);
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(text.size());
    out += text;
    return out;
}

std::string DataMessage(uint8_t slot, const std::string& text) {
    // Cut to 255 bytes because the length travels in a single byte.
    std::string t = text.size() > 255 ? text.substr(0, 255) : text;
    std::string out;
    out += static_cast<char>(0xB1);
    out += static_cast<char>(slot);
    out += static_cast<char>(t.size());
    out += t;
    return out;
}

std::string TimeText(uint32_t msOfDay) {
    // Wraps at one day: 3723004 prints "01:02:03.004" and 86400500 prints "00:00:00.500".
    msOfDay %= 86400000u;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", msOfDay / 3600000u, (msOfDay / 60000u) % 60u,
                  (msOfDay / 1000u) % 60u, msOfDay % 1000u);
    return buf;
}

uint32_t LocalMsOfDay(int64_t offsetMs) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    // A leap second (tm_sec 60) counts as 59, so the result stays a valid time of day.
    const int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    int64_t ms = ((tm.tm_hour * 60 + tm.tm_min) * 60 + sec) * 1000LL + ts.tv_nsec / 1000000 + offsetMs;
    // The offset may be negative or longer than a day, and % keeps the sign of a negative value,
    // so a day is added back: 00:00:00.100 with offset -200 gives -100, then 86399900, which is
    // 23:59:59.900.
    ms %= 86400000LL;
    if (ms < 0) ms += 86400000LL;
    return static_cast<uint32_t>(ms);
}

std::string ValuesText(const SenderSetup& setup, uint64_t seq) {
    std::string out;
    size_t i = 0;
    // Values go channel by channel, k per channel, and i counts across all k x n positions so each
    // position gets its own value.
    for (int type : setup.types) {
        for (unsigned j = 0; j < setup.valuesPerChannel; ++j, ++i) {
            if (i) out += ";";
            // Different for every value and reading, and as wide as the file's
            // records expect: 5 characters (-10.0 .. -59.9), 4 for type 3 (-1.0 .. -9.9).
            const unsigned mix = static_cast<unsigned>((seq * 37u + i * 11u) % 500u);
            // mix is 0..499, so other types give tenths 100..599 and type 3 gives 10..99. Trace
            // seq 1, i 0: mix 37, type 0 gives 137, printed "-13.7"; type 3 gives 47, printed
            // "-4.7".
            const unsigned tenth = type == 3 ? mix % 90u + 10u : mix + 100u;
            char buf[16];
            std::snprintf(buf, sizeof buf, "-%u.%u", tenth / 10u, tenth % 10u);
            out += buf;
        }
    }
    return out;
}

// Two uppercase hex digits per byte, separated by single spaces; an empty input gives an empty
// string.
std::string Hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(bytes[i]));
        if (i) out += ' ';
        out += buf;
    }
    return out;
}

Connection::~Connection() { Close(); }

bool Connection::Connect(const std::string& host, int port, int timeoutMs, std::string* error) {
    // Closing first means a second Connect on the same object never leaves the previous socket
    // open.
    Close();
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* res = nullptr;
    const std::string service = std::to_string(port);
    // Only IPv4 is asked for, and only the first resolved address is tried.
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &res) != 0 || !res) {
        if (error) *error = "cannot resolve " + host;
        return false;
    }
    // The socket is non-blocking so connect can be bounded: on EINPROGRESS it polls for
    // writability within timeoutMs, then reads SO_ERROR to learn whether the connection was really
    // made.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool ok = fd >= 0;
    if (ok && ::connect(fd, res->ai_addr, res->ai_addrlen) != 0) {
        ok = errno == EINPROGRESS;
        if (ok) {
            struct pollfd p{fd, POLLOUT, 0};
            int soErr = 0;
            socklen_t len = sizeof soErr;
            ok = ::poll(&p, 1, timeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len) == 0 &&
                 soErr == 0;
        }
    }
    freeaddrinfo(res);
    if (!ok) {
        if (error) *error = "cannot connect to " + host + ":" + service;
        if (fd >= 0) ::close(fd);
        return false;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_fd = fd;
    return true;
}

void Connection::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// Returns true only when every byte went out; one five-second deadline covers the whole message.
// MSG_NOSIGNAL makes a closed peer give an error instead of raising SIGPIPE. A send that returns 0
// ends with false.
bool Connection::SendBytes(const std::string& bytes) {
    size_t done = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (m_fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, RemainingMs(deadline)) <= 0) return false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
    return m_fd >= 0;
}

// Returns -2 without a socket, when the peer has closed (recv gives 0) or on any error other than
// EINTR, EAGAIN or EWOULDBLOCK; -1 once the deadline has passed. EINTR retries at once. With
// timeoutMs 0 only a byte already waiting is returned.
int Connection::ReadByte(int timeoutMs) {
    if (m_fd < 0) return -2;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        unsigned char c;
        const ssize_t n = ::recv(m_fd, &c, 1, 0);
        if (n == 1) return c;
        if (n == 0) return -2;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -2;
        struct pollfd p{m_fd, POLLIN, 0};
        const int left = RemainingMs(deadline);
        if (left == 0 || ::poll(&p, 1, left) <= 0) return -1;
    }
}

std::string Connection::ReadAvailable(int timeoutMs, int quietMs) {
    std::string out;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int left = RemainingMs(deadline);
        // The first byte may take the whole time; after that each wait is the smaller of quietMs
        // and what is left. Example with 1000 and 200: bytes at 50 and 120 ms, then silence,
        // return at about 320 ms.
        const int wait = out.empty() ? left : (left < quietMs ? left : quietMs);
        const int c = ReadByte(wait);
        if (c < 0) return out;
        out += static_cast<char>(c);
    }
}

// The whole exchange after sending shares one deadline. 0xA5 is followed by one byte that sets
// extra only when it is 0x01, and reading goes on; 0xA0 takes a slot byte; 0xA1, 0xA2 and 0xA3 end
// at once. Any other byte is kept in bytes and skipped. reply stays -1 when sending fails, time
// runs out or the connection closes.
RegisterResult Connection::Register(const SenderSetup& setup, int timeoutMs) {
    RegisterResult r;
    if (!SendBytes(RegisterMessage(setup))) return r;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int c = ReadByte(RemainingMs(deadline));
        if (c < 0) return r;
        r.bytes += static_cast<char>(c);
        if (c == 0xA5) {
            const int v = ReadByte(RemainingMs(deadline));
            if (v < 0) return r;
            r.bytes += static_cast<char>(v);
            r.extra = v == 0x01;
            continue;
        }
        if (c == 0xA0) {
            const int slot = ReadByte(RemainingMs(deadline));
            if (slot < 0) return r;
            r.bytes += static_cast<char>(slot);
            r.reply = 0xA0;
            r.slot = slot;
            return r;
        }
        if (c == 0xA1 || c == 0xA2 || c == 0xA3) {
            r.reply = c;
            return r;
        }
    }
}

int Connection::SendReading(uint8_t slot, const std::string& text, int timeoutMs) {
    if (!SendBytes(DataMessage(slot, text))) return -2;
    // The first byte after sending is returned as it is; telling 0xA4 from other answers is left
    // to the caller.
    return ReadByte(timeoutMs);
}

StreamResult RunStream(const std::string& host, int port, const StreamPlan& plan, const std::atomic<bool>* stop,
                       const std::function<void(const std::string&)>& log) {
    StreamResult result;
    auto say = [&](const std::string& line) {
        if (log) log(plan.setup.name + ": " + line);
    };
    Connection conn;
    // Shared with connectAndRegister and set by each successful registration, so after a reconnect
    // the readings use the new slot.
    int slot = -1;

    auto connectAndRegister = [&]() -> bool {
        std::string err;
        // The reply time-out also bounds the connect itself.
        if (!conn.Connect(host, port, plan.replyTimeoutMs, &err)) {
            result.failed = true;
            result.error = err;
            say(err);
            return false;
        }
        // Only 0xA1 is retried, after a 100 ms pause, on the same connection; any other answer, no
        // answer or a stop request ends the attempts. Every attempt is appended to registrations.
        for (int attempt = 0; attempt < plan.registerAttempts; ++attempt) {
            RegisterResult r = conn.Register(plan.setup, plan.replyTimeoutMs);
            say("sent " + Hex(RegisterMessage(plan.setup)) + " answered " + Hex(r.bytes));
            result.registrations.push_back(r);
            if (r.reply == 0xA0) {
                slot = r.slot;
                return true;
            }
            // The name of a connection that just went may not be free yet.
            if (r.reply != 0xA1 || (stop && stop->load())) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    if (!connectAndRegister()) return result;

    const auto t0 = Clock::now();
    // The stream length counts from the end of the first registration, and end does not move when
    // a reconnect happens.
    const auto end = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(plan.seconds));
    // A negative reconnectAfter starts out as already done, so no reconnect ever happens.
    bool reconnected = plan.reconnectAfter < 0;
    const auto reconnectAt =
        t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(plan.reconnectAfter));

    for (uint64_t seq = 0;; ++seq) {
        if (stop && stop->load()) break;
        if (plan.readingsPerSecond > 0) {
            // Reading seq is due at t0 + seq / rate: at rate 10, reading 25 is due at 2.5 s, and
            // with 5 seconds the last one is seq 49 because seq 50 lands on end. A due time
            // already past makes sleep_until return at once, so a late sender catches up without
            // pausing; with rate <= 0 the next reading goes as soon as the previous reply arrives.
            const auto due =
                t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seq / plan.readingsPerSecond));
            if (due >= end) break;
            std::this_thread::sleep_until(due);
        } else if (Clock::now() >= end) {
            break;
        }
        // Checked once per reading, so the reconnect happens at the first reading due after
        // reconnectAfter, with a 200 ms pause between close and connect.
        if (!reconnected && Clock::now() >= reconnectAt) {
            reconnected = true;
            say("disconnecting");
            conn.Close();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (!connectAndRegister()) return result;
        }

        // Garbage is sent before the normal reading of the same seq, and its kind cycles through
        // five cases by seq / garbageEvery. Example with garbageEvery 4: seq 0 gives case 0, seq 4
        // case 1, seq 8 case 2.
        if (plan.garbageEvery > 0 && seq % static_cast<uint64_t>(plan.garbageEvery) == 0) {
            const std::string goodTime = TimeText(LocalMsOfDay(plan.clockOffsetMs));
            std::string bytes;
            bool expectAck = true;
            switch ((seq / plan.garbageEvery) % 5) {
            case 0:  // bytes that are no command
                bytes = std::string("\x01\x02\x7F\xFFjunk", 8);
                // Cases 0 and 3 read no reply at all; the other three must still be answered with
                // 0xA4 although they are malformed.
                expectAck = false;
                break;
            case 1:  // no "|"
                bytes = DataMessage(static_cast<uint8_t>(slot), goodTime + " -1.0;-2.0");
                break;
            case 2:  // no such time
                bytes = DataMessage(static_cast<uint8_t>(slot), "25:61:00.000|" + ValuesText(plan.setup, seq));
                break;
            case 3:  // a slot that is not ours
                bytes = DataMessage(static_cast<uint8_t>(slot + 9), goodTime + "|" + ValuesText(plan.setup, seq));
                expectAck = false;
                break;
            default:  // values that are not printable
                bytes = DataMessage(static_cast<uint8_t>(slot), goodTime + "|-1.0;\x01-2.0");
                break;
            }
            ++result.garbageMessages;
            if (!conn.SendBytes(bytes)) {
                result.failed = true;
                result.error = "send failed";
                return result;
            }
            say("sent garbage " + Hex(bytes));
            if (expectAck) {
                ++result.sent;
                // A malformed message that expects an answer counts in sent and acknowledged; any
                // answer other than 0xA4 or 0xA3 fails the whole stream.
                const int c = conn.ReadByte(plan.replyTimeoutMs);
                if (c == 0xA3) {
                    result.stopped = true;
                    say("answered A3");
                    break;
                }
                if (c != 0xA4) {
                    result.failed = true;
                    result.error = "no 0xA4 for a malformed data message (" + std::to_string(c) + ")";
                    return result;
                }
                ++result.acknowledged;
            }
        }

        Reading reading;
        reading.timeText = TimeText(LocalMsOfDay(plan.clockOffsetMs));
        reading.values = ValuesText(plan.setup, seq);
        std::string text = reading.timeText + "|" + reading.values;
        // The zero byte goes to the reading just after each garbage message; with garbageEvery 1,
        // seq % 1 is never 1, so it is never added. Only the values before the zero byte are
        // recorded as written.
        if (plan.garbageEvery > 0 && seq % static_cast<uint64_t>(plan.garbageEvery) == 1)
            text += std::string("\0ignored", 8);  // a zero byte ends the text early
        const auto sentAt = Clock::now();
        const int reply = conn.SendReading(static_cast<uint8_t>(slot), text, plan.replyTimeoutMs);
        ++result.sent;
        if (reply == 0xA4) {
            // Latency runs from just before sending to the arrival of the reply byte, so it
            // includes the send.
            result.latencyUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sentAt).count());
            ++result.acknowledged;
            result.written.push_back(reading);
            say("sent " + text.substr(0, text.find('\0')) + " answered A4");
            continue;
        }
        if (reply == 0xA3) {
            result.stopped = true;
            say("answered A3");
            break;
        }
        // Any other byte is counted as unexpected; the reading is not recorded as written and the
        // stream goes on.
        if (reply >= 0) {
            ++result.unexpected;
            continue;
        }
        result.failed = true;
        // -1 from SendReading means time-out, -2 a send failure or lost connection.
        result.error = reply == -1 ? "time-out waiting for 0xA4" : "connection lost";
        say(result.error);
        return result;
    }
    if (plan.holdAfterMs > 0 && !result.stopped) {
        // The counter is raised before the wait and is not lowered here.
        if (plan.holding) ++*plan.holding;
        const int c = conn.ReadByte(plan.holdAfterMs);
        if (c == 0xA3) {
            result.stopped = true;
            say("answered A3");
        } else if (c >= 0) {
            ++result.unexpected;
        }
    }
    // After 0xA3, up to one second of further bytes is collected, ending at a 200 ms gap or at the
    // close.
    if (result.stopped) result.afterStop = conn.ReadAvailable(1000, 200);
    return result;
}

}  // namespace testsender
