// Time-of-day stepping in seconds: wraps around midnight in both directions.
#include <gtest/gtest.h>

#include "TimeOfDay.h"

using namespace TimeOfDay;

// Hour steps wrap by a whole day: 23:15:00 plus one hour is 24:15:00, which wraps to 900 seconds
// (00:15:00). Minute steps carry into the hour, so 10:59:59 plus a minute becomes 11:00:59, or
// 39659. Forty-eight hour steps add exactly two days and land back on 05:00:00.
TEST(TimeOfDay, StepsWrapAroundMidnight) {
    struct Case {
        int start, part, steps, expect;
    };
    const Case cases[] = {
        {FromHms(23, 15, 0), PART_HOURS, +1, 900},
        {0, PART_SECONDS, -1, 86399},
        {FromHms(10, 59, 59), PART_MINUTES, +1, 39659},
        {FromHms(12, 59, 30), PART_MINUTES, +1, FromHms(13, 0, 30)},
        {FromHms(23, 30, 0), PART_HOURS, +1, FromHms(0, 30, 0)},
        {FromHms(0, 0, 30), PART_MINUTES, -1, FromHms(23, 59, 30)},
        {FromHms(0, 30, 0), PART_HOURS, -1, FromHms(23, 30, 0)},
        {86399, PART_SECONDS, +1, 0},
        {FromHms(5, 0, 0), PART_HOURS, 48, FromHms(5, 0, 0)},
        {100, 7, +1, 100},  // an unknown part does not move the time
    };
    for (const Case& c : cases)
        EXPECT_EQ(Step(c.start, c.part, c.steps), c.expect) << Format(c.start) << " part " << c.part;
}

TEST(TimeOfDay, WrapAndFormat) {
    EXPECT_EQ(Wrap(-1), 86399);
    EXPECT_EQ(Wrap(86400), 0);
    // The argument is a million days minus 5 seconds, so it wraps to 86400 - 5 = 86395. This only
    // holds if the 64-bit value reaches the wrap without being cut to int.
    EXPECT_EQ(Wrap(-86400LL * 1000000 - 5), 86395);
    EXPECT_EQ(Format(0), "00:00:00");
    EXPECT_EQ(Format(FromHms(7, 30, 0)), "07:30:00");
    EXPECT_EQ(Format(86399), "23:59:59");
    // Format also wraps negative seconds, so -1 prints as the last second of the day.
    EXPECT_EQ(Format(-1), "23:59:59");
}
