/*
 * Counts repeated log lines in a map keyed by connection, then kind, and turns the counts into log
 * lines. Occurred logs a first occurrence or counts a repeat, and gives a summary once a period
 * has passed since the last line. Due gives the summaries of kinds that went quiet and drops
 * entries silent for a whole period. ConnectionEnded flushes and removes one connection's entries.
 * NextDueInMs tells the caller when to call Due next.
 */
#include "RepeatLog.h"

#include <algorithm>

wxString RepeatLog::Summary(const Entry& e, int64_t nowMs) {
    // Seconds are rounded up and are at least 1, so a period start 10001 ms ago gives 11 s.
    const int64_t seconds = std::max<int64_t>(1, (nowMs - e.periodStart + 999) / 1000);
    return e.head + wxString::Format(" - repeated %llu times in %lld s", static_cast<unsigned long long>(e.repeats),
                                     static_cast<long long>(seconds));
}

void RepeatLog::Occurred(ConnectionKey connection, const std::string& kind, const wxString& head,
                         const wxString& line, int64_t nowMs, std::vector<wxString>& out) {
    auto it = m_entries.find({connection, kind});
    // An entry that still holds unreported repeats is not reset here, even after a quiet period,
    // so those repeats still reach a summary.
    if (it != m_entries.end() && it->second.repeats == 0 && nowMs - it->second.lastSeen >= kPeriodMs) {
        // It had stopped, and every repeat was reported: this is a new first one.
        m_entries.erase(it);
        it = m_entries.end();
    }
    if (it == m_entries.end()) {
        Entry e;
        e.head = head;
        e.periodStart = e.lastSeen = nowMs;
        m_entries.emplace(std::make_pair(connection, kind), std::move(e));
        out.push_back(line);
        return;
    }
    Entry& e = it->second;
    ++e.repeats;
    e.lastSeen = nowMs;
    // A summary goes out only when a repeat arrives a full period after the last line; quieter
    // repeats wait for Due.
    if (nowMs - e.periodStart >= kPeriodMs) {
        out.push_back(Summary(e, nowMs));
        e.periodStart = nowMs;
        e.repeats = 0;
    }
}

void RepeatLog::Due(int64_t nowMs, std::vector<wxString>& out) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& e = it->second;
        if (e.repeats > 0 && nowMs - e.periodStart >= kPeriodMs) {
            out.push_back(Summary(e, nowMs));
            e.periodStart = nowMs;
            e.repeats = 0;
        }
        // A summary made just above leaves lastSeen as it was, so the entry stays until a period
        // passes with no occurrence.
        if (e.repeats == 0 && nowMs - e.lastSeen >= kPeriodMs)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

void RepeatLog::ConnectionEnded(ConnectionKey connection, int64_t nowMs, std::vector<wxString>& out) {
    // The empty kind sorts first, so lower_bound lands on this connection's first entry.
    auto it = m_entries.lower_bound({connection, std::string()});
    while (it != m_entries.end() && it->first.first == connection) {
        if (it->second.repeats > 0) out.push_back(Summary(it->second, nowMs));
        it = m_entries.erase(it);
    }
}

int64_t RepeatLog::NextDueInMs(int64_t nowMs) const {
    int64_t next = -1;
    for (const auto& entry : m_entries) {
        const Entry& e = entry.second;
        if (e.repeats == 0) continue;
        const int64_t in = std::max<int64_t>(0, e.periodStart + kPeriodMs - nowMs);
        if (next < 0 || in < next) next = in;
    }
    return next;
}
