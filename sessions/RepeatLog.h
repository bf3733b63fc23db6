// Log lines that one faulty peer could cause once per message ("Invalid data from
// NAME dropped (...)", "Invalid ID:n", ...). Left alone, a sender with a bad clock
// at ten messages a second pushes every real event out of the window's 1000-line
// log within two minutes. Here the first occurrence of a kind per connection is
// logged at once; its repeats are counted and reported as one summary line at most
// once per period while they go on, one more when they stop (a period passes with
// none) or when the connection ends. A kind that stopped and comes back later is
// logged at once again.
//
// No clock and no lock of its own: callers pass a steady time in milliseconds and
// serialise the calls (the session engine holds its lock). Lines to log are
// appended to out, in order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

class RepeatLog {
public:
    using ConnectionKey = uint64_t;
    static constexpr int64_t kPeriodMs = 10000;

    // One occurrence of kind on connection. line is logged when it is the first;
    // otherwise the repeat is counted under head, the text summary lines start with.
    void Occurred(ConnectionKey connection, const std::string& kind, const wxString& head, const wxString& line,
                  int64_t nowMs, std::vector<wxString>& out);
    // Summary lines that are due at nowMs; kinds that have stopped are forgotten.
    void Due(int64_t nowMs, std::vector<wxString>& out);
    // The connection has ended: a summary line for each of its kinds with repeats
    // not yet reported; all its kinds are forgotten.
    void ConnectionEnded(ConnectionKey connection, int64_t nowMs, std::vector<wxString>& out);
    // Milliseconds from nowMs until Due has a line to give (0: now); -1 when no
    // repeat is waiting to be reported.
    int64_t NextDueInMs(int64_t nowMs) const;
    // Kinds being watched (tests).
    size_t Size() const { return m_entries.size(); }

private:
    struct Entry {
        wxString head;
        int64_t periodStart = 0;  // the first line or the last summary
        int64_t lastSeen = 0;
        uint64_t repeats = 0;     // since periodStart, not reported yet
    };
    static wxString Summary(const Entry& e, int64_t nowMs);

    std::map<std::pair<ConnectionKey, std::string>, Entry> m_entries;
};
