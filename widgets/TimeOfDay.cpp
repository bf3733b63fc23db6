/*
 * Integer helpers for seconds since midnight; Step and Format both pass through Wrap, so their
 * results always lie in 0 .. 86399.
 */
#include "TimeOfDay.h"

#include <cstdio>

namespace TimeOfDay {

int Wrap(long long seconds) {
    long long r = seconds % kSecondsPerDay;
    // In C++ the remainder keeps the dividend's sign, so -1 % 86400 is -1; adding one day gives
    // 86399.
    if (r < 0) r += kSecondsPerDay;
    return int(r);
}

int PartUnit(int part) {
    switch (part) {
        case PART_HOURS: return 3600;
        case PART_MINUTES: return 60;
        case PART_SECONDS: return 1;
        default: return 0;
    }
}

int Step(int seconds, int part, int steps) {
    return Wrap((long long)seconds + (long long)PartUnit(part) * steps);
}

int FromHms(int hour, int minute, int second) { return hour * 3600 + minute * 60 + second; }

std::string Format(int seconds) {
    const int s = Wrap(seconds);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

}  // namespace TimeOfDay
