// Time-of-day arithmetic in whole seconds since midnight (0 .. 86399). Pure
// integer functions: no calendar, no time zone, so daylight-saving days cannot
// skip or repeat an hour.
#pragma once

#include <string>

namespace TimeOfDay {

constexpr int kSecondsPerDay = 86400;

// Parts of a time of day as shown "HH:MM:SS".
enum Part { PART_HOURS = 0, PART_MINUTES = 1, PART_SECONDS = 2 };

// Any number of seconds brought into 0 .. 86399 (wraps around midnight).
int Wrap(long long seconds);
// Seconds in one step of a part: 3600, 60 or 1; 0 for any other part.
int PartUnit(int part);
// seconds moved by `steps` of `part`, wrapped around midnight.
int Step(int seconds, int part, int steps);
// hour * 3600 + minute * 60 + second.
int FromHms(int hour, int minute, int second);
// "HH:MM:SS" of a time of day (wrapped first).
std::string Format(int seconds);

}  // namespace TimeOfDay
