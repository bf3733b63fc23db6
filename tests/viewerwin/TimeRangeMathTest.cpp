// The time-range dialog's invariants as arithmetic, and the printout's texts
// that need no device.
#include <gtest/gtest.h>

#include <climits>

#include "PrintOut.h"
#include "TimeRange.h"

namespace {

using TimeRangeMath::Range;

TEST(TimeRangeMath, StoredPairsAreBroughtInside) {
    struct Case {
        int start, end;
        Range want;
    } cases[] = {
        {0, 180, {0, 180}},                // the defaults
        {3600, 7200, {3600, 3600}},        // a valid pair stays
        {0, 86399, {0, 86399}},            // the longest range
        {86339, 86399, {86339, 60}},       // the shortest range at the end of the day
        {100, 50, {100, 60}},              // end before start: one minute
        {100, 130, {100, 60}},             // under a minute
        {0, 86400, {0, 86399}},            // end at 24:00:00
        {86399, 90000, {82798, 3601}},     // end past the day: the start moves back
        {-50, 100, {0, 150}},              // negative start: the duration stays
        {200000, 200100, {86299, 100}},    // start beyond the day: the duration stays
        {INT_MIN, INT_MAX, {0, 86399}},    // any two ints
        {INT_MAX, INT_MIN, {86339, 60}},
    };
    for (const Case& c : cases) {
        const Range r = TimeRangeMath::FromStored(c.start, c.end);
        EXPECT_EQ(r.start, c.want.start) << c.start << ".." << c.end;
        EXPECT_EQ(r.duration, c.want.duration) << c.start << ".." << c.end;
        EXPECT_LE(r.End(), 86399);
    }
}

TEST(TimeRangeMath, PickerChangesMoveTheStartBack) {
    // start changed while the duration stays
    EXPECT_EQ(TimeRangeMath::StartAfterChange(23 * 3600, 2 * 3600), 21 * 3600 + 3599);  // 21:59:59
    EXPECT_EQ(TimeRangeMath::StartAfterChange(3600, 7200), 3600);
    EXPECT_EQ(TimeRangeMath::StartAfterChange(86399 - 60, 60), 86339);
    // duration changed while the start stays where it can
    EXPECT_EQ(TimeRangeMath::AfterDurationChange(0, 59), (Range{0, 60}));
    EXPECT_EQ(TimeRangeMath::AfterDurationChange(0, 86400), (Range{0, 86399}));
    EXPECT_EQ(TimeRangeMath::AfterDurationChange(23 * 3600, 5400), (Range{22 * 3600 + 1799, 5400}));  // 22:29:59
    EXPECT_EQ(TimeRangeMath::AfterDurationChange(600, 1800), (Range{600, 1800}));
}

TEST(PrintTexts, StepTextsAndColours) {
    EXPECT_EQ(PrintStepText(4, 0, 0), "Step ~1.0s; RMS 0.4s, EBU-M 50%");
    EXPECT_EQ(PrintStepText(4, 1, 3), "Step ~1.0s; RMS 3.0s, EBU-S");
    EXPECT_EQ(PrintStepText(5, 2, 0), "Step ~1.0s; RMS 10.0s");
    EXPECT_EQ(PrintStepText(4, 3, 0), "Step ~1.0s; RMS 0.4s, EBU-M 75%");
    EXPECT_EQ(PrintStepText(4, 4, 0), "");
    EXPECT_EQ(PrintStepText(3, 0, 3), "Step: 0.4s");
    EXPECT_EQ(PrintStepText(0, 0, 2), "Step: 0.5s");
    EXPECT_EQ(PrintStepText(2, 3, 3), "Step: 2.0s");
    EXPECT_EQ(PrintStepText(1, 255, 0), "Step: 128.0s");
    EXPECT_EQ(PrintColour(wxColour(255, 255, 0)), wxColour(128, 128, 0));
    EXPECT_EQ(PrintColour(wxColour(255, 0, 0)), wxColour(255, 0, 0));
    EXPECT_EQ(PrintColour(wxColour(255, 255, 1)), wxColour(255, 255, 1));
}

}  // namespace
