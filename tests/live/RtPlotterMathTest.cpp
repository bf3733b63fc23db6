// Display-free arithmetic of the live plot: level-to-row mapping, scale ticks and
// labels, the level read out under the pointer, and how rows enter and leave the
// curves (time labels, trimming to the plot width, resizing).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "LiveMath.h"

using livemath::Scale;

namespace {

// The plot area used by the reference values: 70 pixels high, starting at y 16.
const int kTop = 16;
const int kHeight = 70;

std::vector<wxString> Labels(const std::vector<livemath::Tick>& ticks) {
    std::vector<wxString> out;
    for (const auto& t : ticks) out.push_back(t.label);
    return out;
}

}  // namespace

TEST(LiveScale, LevelToRowAtReferenceLevels) {
    struct Case {
        Scale scale;
        float level;
        int y;
    };
    const Case cases[] = {
        // Logarithmic -96..0: upper part stretched, -9 dB about the middle.
        {livemath::LogScale(), 0, 16},   {livemath::LogScale(), -1, 27},  {livemath::LogScale(), -3, 38},
        {livemath::LogScale(), -9, 52},  {livemath::LogScale(), -18, 62}, {livemath::LogScale(), -36, 72},
        {livemath::LogScale(), -60, 80}, {livemath::LogScale(), -96, 86},
        // The ticks used with the +9 dB labels.
        {livemath::LogScale(), -34, 71}, {livemath::LogScale(), -59, 79}, {livemath::LogScale(), -89, 86},
        // Linear -48..0: proportional.
        {livemath::LinearScale(), 0, 16}, {livemath::LinearScale(), -3, 20}, {livemath::LinearScale(), -24, 51},
        {livemath::LinearScale(), -45, 81}, {livemath::LinearScale(), -48, 86},
        // Levels outside the scale sit on its edges.
        {livemath::LogScale(), 6, 16},    {livemath::LogScale(), -200, 86},
        {livemath::LinearScale(), 3, 16}, {livemath::LinearScale(), -96, 86},
    };
    for (const Case& c : cases)
        EXPECT_EQ(livemath::ValueToY(c.level, c.scale, kTop, kHeight), c.y)
            << (c.scale.logScale ? "log " : "linear ") << c.level << " dB";
}

TEST(LiveScale, DegenerateInputsStayInsideTheArea) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Scale& s : {livemath::LogScale(), livemath::LinearScale()}) {
        EXPECT_EQ(livemath::ValueToY(nan, s, kTop, kHeight), kTop + kHeight);
        EXPECT_EQ(livemath::ValueToY(inf, s, kTop, kHeight), kTop);
        EXPECT_EQ(livemath::ValueToY(-inf, s, kTop, kHeight), kTop + kHeight);
    }
    // An empty range maps everything to one row and reads out its top level.
    const Scale empty{true, 0, 0};
    const int y = livemath::ValueToY(-10, empty, kTop, kHeight);
    EXPECT_GE(y, kTop);
    EXPECT_LE(y, kTop + kHeight);
    EXPECT_EQ(livemath::LevelAtY(40, empty, kTop, kHeight), 0.0f);
    EXPECT_EQ(livemath::LevelAtY(40, Scale{false, -48, 0}, kTop, 1), 0.0f);
}

TEST(LiveScale, TickLabelsWithAndWithoutOffset) {
    using V = std::vector<wxString>;
    EXPECT_EQ(Labels(livemath::ScaleTicks(livemath::LogScale(), false)),
              (V{"0.0", "-1", "-3", "-9", "-18", "-36", "-60", "-96"}));
    EXPECT_EQ(Labels(livemath::ScaleTicks(livemath::LogScale(), true)),
              (V{"9", "8", "6", "0", "-9", "-25", "-50", "-80"}));
    // With the offset the ticks themselves move so that the labels come out round.
    std::vector<float> values;
    for (const auto& t : livemath::ScaleTicks(livemath::LogScale(), true)) values.push_back(t.value);
    EXPECT_EQ(values, (std::vector<float>{0, -1, -3, -9, -18, -34, -59, -89}));

    // Linear: every 3 dB from 0 down to -45 (no tick at the bottom, -48).
    const auto plain = livemath::ScaleTicks(livemath::LinearScale(), false);
    const auto shifted = livemath::ScaleTicks(livemath::LinearScale(), true);
    ASSERT_EQ(plain.size(), 16u);
    ASSERT_EQ(shifted.size(), 16u);
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].value, -3.0f * float(i));
        EXPECT_EQ(plain[i].label, wxString::Format("%d", -3 * int(i)));
        EXPECT_EQ(shifted[i].label, wxString::Format("%d", 9 - 3 * int(i)));
    }
    EXPECT_EQ(livemath::ValueToY(plain.back().value, livemath::LinearScale(), kTop, kHeight), 81);

    // No ticks for a range that does not go below 0; a bounded list for an absurd one.
    EXPECT_TRUE(livemath::ScaleTicks(Scale{false, 0, 0}, false).empty());
    EXPECT_LE(livemath::ScaleTicks(Scale{false, -1e9f, 0}, false).size(), 1000u);
}

TEST(LiveScale, EverySecondTickWhenLabelsDoNotFit) {
    // Eight labels of height 9 need 72 pixels.
    EXPECT_EQ(livemath::ScaleStep(72, 8, 9), 1);
    EXPECT_EQ(livemath::ScaleStep(71, 8, 9), 2);
    EXPECT_EQ(livemath::ScaleStep(200, 16, 9), 1);
    EXPECT_EQ(livemath::ScaleStep(100, 16, 9), 2);

    // Drawn with step 2, the offset labels keep no line that reads 0 (drawn brighter),
    // the plain ones keep their top line "0.0".
    auto drawn = [](bool offset) {
        std::vector<wxString> out;
        const auto ticks = livemath::ScaleTicks(livemath::LogScale(), offset);
        for (size_t i = 0; i < ticks.size(); i += 2) out.push_back(ticks[i].label);
        return out;
    };
    EXPECT_EQ(drawn(false), (std::vector<wxString>{"0.0", "-3", "-18", "-60"}));
    EXPECT_EQ(drawn(true), (std::vector<wxString>{"9", "6", "-9", "-50"}));
    for (const wxString& l : drawn(true)) EXPECT_NE(livemath::LeadingInteger(l), 0) << l;
}

TEST(LiveScale, LeadingIntegerOfLabels) {
    struct Case {
        const char* label;
        long value;
    };
    const Case cases[] = {{"0.0", 0}, {"0", 0}, {"9", 9}, {"-9", -9}, {"-96", -96}, {"-0.5", 0},
                          {"12ab", 12}, {"", 0},  {"x1", 0}, {"+3", 3}};
    for (const Case& c : cases) EXPECT_EQ(livemath::LeadingInteger(c.label), c.value) << c.label;
}

TEST(LiveTooltip, LevelUnderThePointer) {
    struct Case {
        Scale scale;
        int y;
        bool offset;
        const char* text;
    };
    const Case cases[] = {
        {livemath::LogScale(), 52, false, "-8.8 dB"},     {livemath::LogScale(), 52, true, "0.2 dB"},
        {livemath::LinearScale(), 51, false, "-24.3 dB"}, {livemath::LinearScale(), 51, true, "-15.3 dB"},
        {livemath::LogScale(), kTop, false, "0.0 dB"},    {livemath::LogScale(), kTop, true, "9.0 dB"},
        {livemath::LinearScale(), kTop, false, "0.0 dB"}, {livemath::LinearScale(), kTop + kHeight - 1, false, "-48.0 dB"},
    };
    for (const Case& c : cases) {
        const float v = livemath::LevelAtY(c.y, c.scale, kTop, kHeight);
        EXPECT_EQ(livemath::LevelText(v, c.offset), c.text)
            << (c.scale.logScale ? "log" : "linear") << " y " << c.y << (c.offset ? " +9" : "");
    }
    // Levels that round to zero carry no sign; the first one that rounds away does.
    EXPECT_EQ(livemath::LevelText(-0.04f, false), "0.0 dB");
    EXPECT_EQ(livemath::LevelText(-9.04f, true), "0.0 dB");
    EXPECT_EQ(livemath::LevelText(-0.06f, false), "-0.1 dB");
}

TEST(LiveTooltip, LogarithmicSearchFindsTheHighestLevelOfEachRow) {
    const Scale s = livemath::LogScale();
    float previous = 1.0f;
    for (int y = kTop; y < kTop + kHeight; ++y) {
        const float v = livemath::LevelAtY(y, s, kTop, kHeight);
        EXPECT_LT(v, previous) << "row " << y;
        previous = v;
        const int vy = livemath::ValueToY(v, s, kTop, kHeight);
        if (vy != y) {
            // Only a row that no level maps to may read out a level of another row.
            continue;
        }
        if (y > kTop) {
            EXPECT_LT(livemath::ValueToY(v + 0.002f, s, kTop, kHeight), y) << "row " << y;
        }
    }
}

// ---------------------------------------------------------------------------
// Rows in and out of the curves.

namespace {

void AddRows(LivePlotData& d, int rows, unsigned int count = 2) {
    const float values[3] = {-10.0f, -20.0f, -30.0f};
    for (int i = 0; i < rows; ++i) d.AddValues(count, values, wxString::Format("row%d", i + 1));
}

}  // namespace

TEST(LiveCurves, TrimmedToThePlotWidthAndAfterResize) {
    LivePlotData d;
    d.SetMaxPoints(274);
    d.AddCurve("PEAK", wxColour(255, 0, 0));
    d.AddCurve("RMS", wxColour(0, 0, 255));
    AddRows(d, 300);
    EXPECT_EQ(d.PointCount(0), 273);
    EXPECT_EQ(d.PointCount(1), 273);
    EXPECT_EQ(d.m_rowCount, 273);
    // The oldest 27 rows went: the first point left is row 28's.
    EXPECT_EQ(d.Curve(0)->m_points.GetFirst()->GetData()->m_label, "");
    EXPECT_EQ(d.Curve(0)->m_points.Item(40 - 28)->GetData()->m_label, "row40");

    d.SetMaxPoints(200);
    EXPECT_EQ(d.PointCount(0), 200);
    EXPECT_EQ(d.PointCount(1), 200);
    EXPECT_EQ(d.m_rowCount, 200);
    // A trimmed plot keeps exactly its width while rows keep arriving.
    AddRows(d, 50);
    EXPECT_EQ(d.PointCount(0), 200);
    EXPECT_EQ(d.m_rowCount, 200);

    // Widening trims nothing.
    d.SetMaxPoints(500);
    EXPECT_EQ(d.PointCount(0), 200);
    EXPECT_EQ(d.m_rowCount, 200);
}

TEST(LiveCurves, ResizeTrimsShortCurvesByTheSameRows) {
    LivePlotData d;
    d.SetMaxPoints(100);
    d.AddCurve("a", wxColour(255, 0, 0));
    d.AddCurve("b", wxColour(0, 0, 255));
    AddRows(d, 50, 1);  // only curve a grows
    AddRows(d, 30, 2);  // both grow
    ASSERT_EQ(d.PointCount(0), 80);
    ASSERT_EQ(d.PointCount(1), 30);
    d.SetMaxPoints(60);  // 20 rows too many
    EXPECT_EQ(d.PointCount(0), 60);
    EXPECT_EQ(d.PointCount(1), 10);
    d.SetMaxPoints(5);
    EXPECT_EQ(d.PointCount(0), 5);
    EXPECT_EQ(d.PointCount(1), 0);
}

TEST(LiveCurves, NoCurveOutgrowsThePlotWhateverTheCallSequence) {
    // Points appended one curve at a time do not count rows; a narrower plot must
    // still not leave a curve wider than itself.
    LivePlotData d;
    d.SetMaxPoints(50);
    d.AddCurve("a", wxColour(255, 0, 0));
    for (int i = 0; i < 200; ++i) d.AddValue(0, -5.0f, "t");
    EXPECT_LE(d.PointCount(0), 49);
    d.SetMaxPoints(10);
    EXPECT_LE(d.PointCount(0), 10);
    // A plot without width keeps nothing (and does not crash).
    d.SetMaxPoints(-3);
    EXPECT_EQ(d.m_maxPoints, 0);
    AddRows(d, 5);
    EXPECT_EQ(d.PointCount(0), 0);
}

TEST(LiveCurves, TimeLabelOnEvery40thPointOfTheFirstCurveOnly) {
    LivePlotData d;
    d.SetMaxPoints(1000);
    d.AddCurve("a", wxColour(255, 0, 0));
    d.AddCurve("b", wxColour(0, 0, 255));
    AddRows(d, 85);
    std::vector<size_t> labelled;
    size_t i = 0;
    for (auto n = d.Curve(0)->m_points.GetFirst(); n; n = n->GetNext(), ++i)
        if (!n->GetData()->m_label.empty()) labelled.push_back(i);
    EXPECT_EQ(labelled, (std::vector<size_t>{39, 79}));
    EXPECT_EQ(d.Curve(0)->m_points.Item(79)->GetData()->m_label, "row80");
    for (auto n = d.Curve(1)->m_points.GetFirst(); n; n = n->GetNext()) EXPECT_TRUE(n->GetData()->m_label.empty());
    EXPECT_EQ(d.Curve(1)->m_labelCount, 5);

    // A cleared and rebuilt plot counts again from its new first point.
    d.ClearCurves();
    EXPECT_EQ(d.m_rowCount, 0);
    d.AddCurve("a", wxColour(255, 0, 0));
    AddRows(d, 39);
    EXPECT_TRUE(d.Curve(0)->m_points.Item(38)->GetData()->m_label.empty());
    AddRows(d, 1);
    EXPECT_EQ(d.Curve(0)->m_points.Item(39)->GetData()->m_label, "row1");
}

TEST(LiveCurves, ValuesBeyondOrShortOfTheCurves) {
    LivePlotData d;
    d.SetMaxPoints(100);
    EXPECT_EQ(d.AddCurve("a", wxColour(255, 0, 0)), 0);
    EXPECT_EQ(d.AddCurve("b", wxColour(0, 0, 255)), 1);
    AddRows(d, 1, 3);  // the third value has no curve
    EXPECT_EQ(d.PointCount(0), 1);
    EXPECT_EQ(d.PointCount(1), 1);
    AddRows(d, 1, 1);  // only the first curve grows
    EXPECT_EQ(d.PointCount(0), 2);
    EXPECT_EQ(d.PointCount(1), 1);
    EXPECT_EQ(d.Curve(1)->m_points.GetFirst()->GetData()->m_value, -20.0f);

    d.AddValue(7, 1.0f, "x");   // no such curve
    d.AddValue(-1, 1.0f, "x");
    d.AddValues(2, nullptr, "x");  // no values: the row is still counted
    EXPECT_EQ(d.PointCount(0), 2);
    EXPECT_EQ(d.m_rowCount, 3);

    LivePlotData empty;
    empty.SetMaxPoints(10);
    AddRows(empty, 3);
    EXPECT_EQ(empty.m_rowCount, 3);
    EXPECT_EQ(empty.Curve(0), nullptr);
}

TEST(LiveTimeLabels, LabelThatWouldTouchOrOverlapThePreviousIsSkipped) {
    // Labels 40 pixels apart; widths as the 7 pt font gives them and wider.
    struct Case {
        int width, gap;
        std::vector<bool> shown;  // for labels at x 0, 40, 80, 120, 160 (left edges)
    };
    const Case cases[] = {
        {30, 3, {true, true, true, true, true}},     // 10 pixels apart: all fit
        {37, 3, {true, true, true, true, true}},     // exactly the gap left
        {38, 3, {true, false, true, false, true}},   // one pixel short: every second one
        {40, 3, {true, false, true, false, true}},   // touching
        {45, 3, {true, false, true, false, true}},   // overlapping
        {79, 3, {true, false, false, true, false}},  // wider than two steps
        {40, 0, {true, false, true, false, true}},   // a gap of 0 still counts as 1: touching is out
    };
    for (const Case& c : cases) {
        livemath::TimeLabelSpacer spacer(c.gap);
        std::vector<bool> shown;
        for (int i = 0; i < 5; ++i) shown.push_back(spacer.Take(i * 40, c.width));
        EXPECT_EQ(shown, c.shown) << "width " << c.width << " gap " << c.gap;
    }
    // The skipped label does not count: the next one is measured against the
    // last one drawn.
    livemath::TimeLabelSpacer spacer(2);
    EXPECT_TRUE(spacer.Take(-20, 40));   // partly left of the control
    EXPECT_FALSE(spacer.Take(21, 40));
    EXPECT_TRUE(spacer.Take(22, 40));
}

TEST(LiveClientColumns, SenderColumnFitsItsWidestText) {
    const int defaults[3] = {31, 170, 220};
    struct Case {
        int widest, x2;
    };
    const Case cases[] = {{0, 220}, {42, 220}, {43, 221}, {80, 258}, {-5, 220}, {2000000000, 100000}};
    for (const Case& c : cases) {
        int x[3] = {};
        livemath::FitColumns(defaults, c.widest, 4, x);
        EXPECT_EQ(x[0], 31);
        EXPECT_EQ(x[1], 170);
        EXPECT_EQ(x[2], c.x2) << "widest " << c.widest;
    }
}
