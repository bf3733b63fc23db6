// The plot panel's arithmetic, without a display: mappings, layout, band,
// selection and zoom arithmetic, anchors, label thinning and curve points.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "PlotMath.h"

using namespace plotmath;

namespace {

struct Axes {
    PlotAxis x{0, 0.0, 0.0, 0, 172800};
    PlotAxis y{1, -96.0, 0.0, 0, 0};
};

// The plot rectangle of a 600 x 400 panel at zoom 1.
const wxRect kArea(8, 5, 538, 338);

CurveMapping Mapping(const Axes& a, const wxRect& area, int sx, int cw, int sy = 0, int ch = 348) {
    CurveMapping m;
    m.px = [&a, area](int v, bool* in) { return ValueToPixelX(a.x, a.y, area, 0, v, in); };
    m.py = [&a, area](float v) { return ValueToPixelY(a.y, area, 1, v, nullptr); };
    m.sx = sx;
    m.cw = cw;
    m.sy = sy;
    m.ch = ch;
    return m;
}

}  // namespace

TEST(PlotMapping, LinearXColumnsEdgesAndOutOfRange) {
    Axes a;
    struct Case {
        int v, column;
        bool in;
    } cases[] = {
        {0, 8, true},            // the plot's left edge
        {172800, 8 + 538, true}, // the right edge: x + w
        {86400, 8 + 269, true},  // the middle, rounded
        {3600, 8 + 11, true},    // 538 / 48 = 11.2
        {172801, -1, false},     // one past the range
        {-1, -1, false},
    };
    for (const Case& c : cases) {
        bool in = !c.in;
        EXPECT_EQ(ValueToPixelX(a.x, a.y, kArea, 0, c.v, &in), c.column) << c.v;
        EXPECT_EQ(in, c.in) << c.v;
    }
    // Axis 1 never maps; its flag tells whether the value is in Y's integer range.
    a.y.m_iMin = 0;
    a.y.m_iMax = 10;
    bool in = false;
    EXPECT_EQ(ValueToPixelX(a.x, a.y, kArea, 1, 5, &in), -1);
    EXPECT_TRUE(in);
    EXPECT_EQ(ValueToPixelX(a.x, a.y, kArea, 1, 11, &in), -1);
    EXPECT_FALSE(in);
}

TEST(PlotMapping, LogXAndDegenerateRanges) {
    Axes a;
    a.x.m_iMin = 1;
    a.x.m_iMax = 1000;
    a.x.m_log = true;
    const wxRect area(10, 0, 300, 100);
    bool in;
    EXPECT_EQ(ValueToPixelX(a.x, a.y, area, 0, 1000, &in), 310);
    EXPECT_EQ(ValueToPixelX(a.x, a.y, area, 0, 100, &in), 210);
    EXPECT_EQ(ValueToPixelX(a.x, a.y, area, 0, 10, &in), 110);
    EXPECT_EQ(ValueToPixelX(a.x, a.y, area, 0, 1, &in), 10);
    // Logarithms of zero give the left edge, an empty range the origin: no crash.
    a.x.m_iMin = 0;
    EXPECT_EQ(ValueToPixelX(a.x, a.y, area, 0, 0, &in), 10);
    a.x.m_log = false;
    a.x.m_iMin = a.x.m_iMax = 50;
    EXPECT_EQ(ValueToPixelX(a.x, a.y, area, 0, 50, &in), 10);
}

TEST(PlotMapping, LinearYRowsAndOutOfRange) {
    Axes a;
    bool in = false;
    EXPECT_EQ(ValueToPixelY(a.y, kArea, 1, 0.0f, &in), 4);  // the row above the rectangle
    EXPECT_TRUE(in);
    EXPECT_EQ(ValueToPixelY(a.y, kArea, 1, -96.0f, &in), 5 + 338 - 1);  // its last row
    EXPECT_EQ(ValueToPixelY(a.y, kArea, 1, -48.0f, &in), 5 + 168);
    EXPECT_EQ(ValueToPixelY(a.y, kArea, 1, -9.0f, &in), 5 + 30);  // 31.69 pixels down: y + trunc(d) - 1
    EXPECT_EQ(ValueToPixelY(a.y, kArea, 0, -9.0f, &in), -1);
    // Outside the range rows lie beyond the rectangle, the flag stays true.
    const int above = ValueToPixelY(a.y, kArea, 1, 6.0f, &in);
    EXPECT_TRUE(in);
    EXPECT_LT(above, 4);
    EXPECT_GT(ValueToPixelY(a.y, kArea, 1, -120.0f, &in), 5 + 337);
    // Rows keep their order across the top edge.
    EXPECT_LT(ValueToPixelY(a.y, kArea, 1, 12.0f, &in), above);
    // An empty or non-numeric range does not divide by zero.
    a.y.m_fMin = a.y.m_fMax = -10.0;
    EXPECT_EQ(ValueToPixelY(a.y, kArea, 1, -20.0f, &in), 5 + 337);
    EXPECT_EQ(ValueToPixelY(a.y, kArea, 1, std::nanf(""), &in), 4);
}

TEST(PlotMapping, LogYRows) {
    Axes a;
    a.y.m_log = true;
    bool in;
    EXPECT_EQ(ValueToPixelY(a.y, kArea, 1, 0.0f, &in), 5);
    const int r9 = ValueToPixelY(a.y, kArea, 1, -9.0f, &in);
    EXPECT_NEAR(r9, 5 + 0.505 * 338, 1.5);
    EXPECT_EQ(ValueToPixelY(a.y, kArea, 1, -95.0f, &in), 5 + 338);
    // Undefined logarithms end at the bottom instead of failing.
    a.y.m_fMin = 0.0;
    a.y.m_fMax = 0.0;
    EXPECT_EQ(ValueToPixelY(a.y, kArea, 1, -9.0f, &in), 5 + 338);
}

TEST(PlotLayout, ChildrenOfA600x400Panel) {
    const PanelLayout l = ComputeLayout(600, 400, LayoutMetrics());
    EXPECT_EQ(l.view, wxRect(27, 18, 554, 348));
    EXPECT_EQ(l.yStrip, wxRect(0, 18, 27, 348));
    EXPECT_EQ(l.xStrip, wxRect(27, 366, 554, 12));
    EXPECT_EQ(l.hBar, wxRect(27, 379, 541, 14));
    EXPECT_EQ(l.zoomOutX, wxRect(567, 379, 14, 14));
    EXPECT_EQ(l.zoomInX, wxRect(582, 379, 14, 14));
    EXPECT_EQ(l.vBar, wxRect(581, 18, 14, 322));
    EXPECT_EQ(l.zoomInY, wxRect(582, 337, 14, 14));
    EXPECT_EQ(l.zoomOutY, wxRect(582, 352, 14, 14));
    EXPECT_EQ(PlotAreaFor(554, 348, 8, 5), wxRect(8, 5, 538, 338));
    // The general form for any size, and no negative extents for tiny panels.
    const PanelLayout g = ComputeLayout(900, 300, LayoutMetrics());
    EXPECT_EQ(g.view, wxRect(27, 18, 900 - 46, 300 - 52));
    EXPECT_EQ(g.vBar, wxRect(900 - 19, 18, 14, 300 - 78));
    const PanelLayout t = ComputeLayout(10, 10, LayoutMetrics());
    for (const wxRect& r : {t.view, t.vBar, t.yStrip, t.xStrip, t.hBar}) {
        EXPECT_GE(r.width, 0);
        EXPECT_GE(r.height, 0);
    }
}

TEST(PlotCanvas, ZoomClampVirtualExtentScrollAndBars) {
    EXPECT_EQ(ClampZoom(0.5, 500, 3), 1.0);
    EXPECT_EQ(ClampZoom(1000, 500, 3), 500.0);
    EXPECT_EQ(ClampZoom(1000, 20, 3), 20.0);
    EXPECT_EQ(ClampZoom(std::nan(""), 500, 3), 3.0);
    EXPECT_EQ(ClampZoom(std::numeric_limits<double>::infinity(), 500, 3), 3.0);
    EXPECT_EQ(VirtualExtent(300, 2.5, 300), 750);
    EXPECT_EQ(VirtualExtent(300, 1.0, 300), 300);
    EXPECT_EQ(VirtualExtent(100, 1.0, 300), 300);  // never below the client
    EXPECT_EQ(ClampScroll(10, 300, 300), 0);
    EXPECT_EQ(ClampScroll(-5, 300, 750), 0);
    EXPECT_EQ(ClampScroll(1000, 300, 750), 450);
    EXPECT_EQ(ClampScroll(200, 300, 750), 200);

    EXPECT_FALSE(ScrollBarFor(0, 300, 300).shown);
    const ScrollBarSetup b = ScrollBarFor(120, 300, 750);
    EXPECT_TRUE(b.shown);
    EXPECT_EQ(b.position, 120);
    EXPECT_EQ(b.thumb, 300);
    EXPECT_EQ(b.page, 300);
    EXPECT_EQ(b.range, 750);
}

TEST(PlotBand, DragGeometry) {
    BandInput in;
    in.cw = 600;
    in.ch = 348;
    in.vh = 348;
    in.padX = 8;
    in.padY = 5;
    const wxRect start(100, 0, 1, 348);
    struct Case {
        int pressX, x, sx;
        int bandX, width;
    } cases[] = {
        {100, 160, 0, 100, 61},  // to the right
        {100, 40, 0, 40, 61},    // to the left
        {100, 700, 0, 100, 500}, // beyond the right edge: up to the last column
        {100, -30, 50, 0, 101},  // beyond the left edge while scrolled
        {100, 2, 0, 8, 93},      // into the left inset: starts at the plot's edge
        {4, 60, 0, 8, 53},       // pressed inside the inset, dragged right
        {4, 2, 0, 8, 1},         // entirely inside the inset: one column at the edge
    };
    for (const Case& c : cases) {
        in.pressX = c.pressX;
        in.x = c.x;
        in.sx = c.sx;
        const wxRect b = BandFromDrag(in, start);
        EXPECT_EQ(b.x, c.bandX) << c.pressX << " -> " << c.x;
        EXPECT_EQ(b.width, c.width) << c.pressX << " -> " << c.x;
        EXPECT_EQ(b.y, 0);  // X-only band keeps its rows
        EXPECT_EQ(b.height, 348);
    }
    // A rectangle band at the bottom of an unscrolled view stops above the inset.
    in.rectZoom = true;
    in.pressX = 100;
    in.x = 200;
    in.pressY = 300;
    in.y = 346;
    const wxRect r = BandFromDrag(in, start);
    EXPECT_EQ(r.y, 300);
    EXPECT_EQ(r.height, 348 - 5 - 300 - 1);
    in.pressY = 100;
    in.y = 50;
    EXPECT_EQ(BandFromDrag(in, start), wxRect(100, 50, 101, 51));
}

TEST(PlotSelection, BandToRange) {
    struct Case {
        int bandX, width, sx, plotWidth, iMax;
        int start, end;
    } cases[] = {
        {108, 101, 0, 400, 200, 50, 100},   // the X-only band of the reference case
        {108, 1, 0, 400, 200, 50, 50},      // a click: one column, start = end
        {300, 300, 0, 400, 200, 146, 200},  // ends beyond the maximum: cut to it
        {0, 50, 0, 400, 200, 0, 21},        // starts in the inset: clamped to 0
        {108, 101, 400, 400, 200, 200, 200},// scrolled past the end
        {108, 101, 0, 0, 200, 0, 0},        // no plot width: nothing divided
        {108, 101, 0, -5, 200, 0, 0},
    };
    for (const Case& c : cases) {
        const Selection s = SelectionFromBand(c.bandX, c.width, c.sx, 8, c.plotWidth, 0, c.iMax);
        EXPECT_EQ(s.start, c.start) << c.bandX << "+" << c.width << " sx " << c.sx;
        EXPECT_EQ(s.end, c.end) << c.bandX << "+" << c.width << " sx " << c.sx;
        EXPECT_LE(s.start, s.end);
    }
}

TEST(PlotZoom, BandRangeAndButtonFactors) {
    EXPECT_DOUBLE_EQ(BandZoomFactor(600, 60, 1.0, 500), 10.0);
    EXPECT_DOUBLE_EQ(BandZoomFactor(600, 60, 100.0, 500), 500.0);
    EXPECT_DOUBLE_EQ(BandZoomFactor(600, 0, 3.0, 500), 3.0);

    EXPECT_NEAR(RangeZoomFactor(172800, 3600, 7200), 47.52, 1e-5);
    EXPECT_EQ(RangeZoomFactor(172800, 3600, 3600), 1.0);  // empty range
    EXPECT_EQ(RangeZoomFactor(172800, 7200, 3600), 1.0);  // reversed range
    EXPECT_EQ(RangeZoomFactor(172800, 0, 172800), 1.0);   // 99 % of 1: at least 1
    EXPECT_TRUE(std::isfinite(RangeZoomFactor(std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max())));

    // One X step is the view width per data unit times the zoom step, at least 1.
    EXPECT_DOUBLE_EQ(ZoomInX(1.0, 554, 172800, 10.0), 2.0);
    EXPECT_DOUBLE_EQ(ZoomInX(1.0, 554, 500, 10.0), 1.0 + 554.0 / 500 * 10);
    EXPECT_DOUBLE_EQ(ZoomOutX(1.5, 554, 172800, 10.0), 1.0);
    EXPECT_NEAR(ZoomOutX(30.0, 554, 500, 10.0), 30.0 - 11.08, 1e-9);
    EXPECT_DOUBLE_EQ(ZoomInX(4.0, 554, 0, 10.0), 4.0);
    EXPECT_DOUBLE_EQ(ZoomStepX(554, 0, 10.0), 1.0);
}

TEST(PlotZoom, CentredScrollKeepsTheCentre) {
    // 600 wide, virtual 1200 scrolled to 300: the centre column is 600 (half way).
    const int nx = CenteredScroll(1200, 2400, 300, 600);
    EXPECT_EQ(nx + 300, 1200);  // the same relative position
    EXPECT_EQ(CenteredScroll(0, 2400, 0, 600), -300);  // degenerate: no division
}

TEST(PlotZoom, AnchorRoundTripDoesNotDrift) {
    // The amount at the visible edge, mapped back at a new extent, brings the
    // same amount back to the edge; repeated at one extent it stays put.
    struct Case {
        int scroll, pad, extent, newExtent;
    } cases[] = {{0, 8, 538, 538}, {100, 8, 5380, 5380}, {0, 5, 1730, 1730}, {3, 5, 1730, 1730},
                 {4000, 8, 26900, 53800}, {250, 5, 3380, 1690}};
    for (const Case& c : cases) {
        const float af = AnchorFloat(c.scroll, c.pad, 0, c.extent, -96.0, 0.0);
        const int sy = ScrollFromAnchor(af, 96.0, c.pad, c.extent);
        EXPECT_EQ(sy, c.scroll) << c.scroll;
        const int ai = AnchorInt(c.scroll, c.pad, 0, c.extent, 0, 172800);
        const int sx = ScrollFromAnchor(ai, 172800.0, c.pad, c.extent);
        EXPECT_NEAR(sx, c.scroll, 1.0 + c.extent / 172800.0) << c.scroll;
        EXPECT_EQ(ScrollFromAnchor(AnchorInt(sx, c.pad, 0, c.extent, 0, 172800), 172800.0, c.pad, c.extent), sx);
        // At a new extent the same amount sits at the edge.
        const int scaled = ScrollFromAnchor(af, 96.0, c.pad, c.newExtent);
        EXPECT_NEAR(scaled - c.pad, double(c.scroll - c.pad) * c.newExtent / c.extent, 1.0);
    }
    EXPECT_EQ(ScrollFromAnchor(5.0, 0.0, 8, 100), 8);  // empty range
}

TEST(PlotLabels, Thinning) {
    EXPECT_EQ(YThinning(100, 10, 250), 4);
    EXPECT_EQ(YThinning(5, 10, 250), 1);
    EXPECT_EQ(YThinning(100, 10, 0), 1);
    EXPECT_EQ(XListThinning(30, 6, 100, 538), 6);
    EXPECT_EQ(XListThinning(30, 6, 5, 538), 1);
    EXPECT_EQ(XListThinning(30, 6, 100, 0), 1);
    EXPECT_EQ(XTickSkip(1000, 538), 3);
    EXPECT_EQ(XTickSkip(10, 538), 0);
    EXPECT_EQ(AutoTickStep(172800, 30, 538), 1927);
    EXPECT_EQ(AutoTickStep(100, 3, 538), 1);
    EXPECT_EQ(AutoLabelPeriod(30, 10), 10);   // a label wider than five units: every tenth tick
    EXPECT_EQ(AutoLabelPeriod(30, 300), 1);   // five units hold ten labels: every tick
    EXPECT_EQ(AutoLabelPeriod(30, 100), 3);
    EXPECT_EQ(AutoLabelPeriod(0, 5), 2);
    EXPECT_EQ(LabelStep(0), 1);
    EXPECT_EQ(LabelStep(-4), 1);
    EXPECT_EQ(LabelStep(6), 6);
}

// A label is drawn whole or not at all: each case gives the labels' columns
// (text 40 wide each, centred) and the left edges drawn, -1 for left out.
TEST(PlotLabels, WholeLabelsOnly) {
    struct Case {
        const char* what;
        int left, right;           // the room, [left, right)
        bool moveLeft, moveRight;  // an end that scrolling cannot move past
        std::vector<int> columns;
        std::vector<int> x;
    } cases[] = {
        // a zoomed strip scrolled to columns 100 .. 299
        {"well inside", 100, 300, false, false, {200}, {180}},
        {"edges on the first and last visible columns", 100, 300, false, false, {120, 280}, {100, 260}},
        {"one pixel would be cut at the left", 100, 300, false, false, {119, 200}, {-1, 180}},
        {"column in view, most of the text not (\"10:00:00\" read as \"00:00\")", 100, 300, false, false,
         {101}, {-1}},
        {"one pixel past the right edge", 100, 300, false, false, {200, 281}, {180, -1}},
        // the start and end of a canvas, the edges of a printed frame
        {"first label of the canvas moves in", 0, 200, true, false, {12, 100}, {0, 80}},
        {"last label of the canvas moves in", 4800, 5000, false, true, {4900, 4988}, {4880, 4960}},
        {"moved in, it would come within the gap of its neighbour: left out", 0, 1000, true, true,
         {940, 985}, {920, -1}},
        {"moved in, a gap from its neighbour: kept", 0, 1000, true, true, {915, 995}, {895, 960}},
        {"moved in at both ends of an unzoomed strip", 0, 200, true, true, {5, 195}, {0, 160}},
        {"near the right edge of a view at the canvas start", 0, 200, true, false, {190}, {-1}},
        // crowded labels in their own places: the later one goes
        {"overlapping labels", 0, 1000, true, true, {300, 320, 400}, {280, -1, 380}},
        {"as wide as the room", 100, 140, false, false, {120}, {100}},
        {"no labels", 0, 1000, true, true, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<AxisLabel> labels;
        for (int col : c.columns) {
            AxisLabel l;
            l.column = col;
            l.width = 40;
            labels.push_back(l);
        }
        PlaceAxisLabels(labels, c.left, c.right, c.moveLeft, c.moveRight, 5);
        ASSERT_EQ(labels.size(), c.x.size()) << c.what;
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].shown ? labels[i].x : -1, c.x[i]) << c.what << ", label " << i;
            if (labels[i].shown) {
                EXPECT_GE(labels[i].x, c.left) << c.what;
                EXPECT_LE(labels[i].x + labels[i].width, c.right) << c.what;
            }
        }
    }
    // Labels given out of column order (a tick list) are judged in column order.
    std::vector<AxisLabel> unordered(3);
    unordered[0].column = 400, unordered[1].column = 300, unordered[2].column = 320;
    for (AxisLabel& l : unordered) l.width = 40;
    PlaceAxisLabels(unordered, 0, 1000, false, false, 5);
    EXPECT_TRUE(unordered[0].shown && unordered[1].shown);
    EXPECT_FALSE(unordered[2].shown);
    // Wider than the room, and at the ends of int, nothing wraps.
    std::vector<AxisLabel> odd(2);
    odd[0].column = 500, odd[0].width = 1001;
    odd[1].column = std::numeric_limits<int>::max(), odd[1].width = 40;
    PlaceAxisLabels(odd, 0, 1000, true, true, 5);
    EXPECT_FALSE(odd[0].shown);
    EXPECT_TRUE(odd[1].shown);
    EXPECT_EQ(odd[1].x, 960);
}

// A day's 25 hour labels (each 30 wide, a gap of 5) on plots of several
// widths W: label h is centred on column 12 + h * W / 24 (rounded) of a canvas
// W + 24 wide whose ends the first and last label may move inside. When not
// all fit, every k-th hour from 00:00 is shown, for the smallest k that leaves
// them clear, instead of an uneven run with gaps wherever rounding put two
// labels a pixel too close. The ends stay when they fit among the others.
TEST(PlotLabels, CrowdedLabelsThinEvenly) {
    struct Case {
        int width;
        int stride;                // every stride-th hour is shown
        bool first, last;          // 00:00 and 24:00 shown
    } cases[] = {
        {960, 1, true, true},      // 40 apart
        {845, 1, false, false},    // 35.2 apart: all fit, but not the ends moved in
        {835, 2, true, true},      // 34.8 apart: some neighbours 34 apart, one short of 35
        {480, 2, true, true},      // 20 apart
        {336, 3, true, true},
        {240, 4, true, true},
        {192, 5, true, false},     // 24 is no multiple of 5
        {150, 6, true, false},     // 24:00 would come within the gap of 18:00
        {72, 12, false, false},    // only 12:00
    };
    for (const Case& c : cases) {
        std::vector<AxisLabel> labels(25);
        for (int h = 0; h <= 24; ++h) {
            labels[h].column = 12 + (h * c.width + 12) / 24;
            labels[h].width = 30;
            labels[h].index = h;
        }
        PlaceAxisLabels(labels, 0, c.width + 24, true, true, 5);
        const AxisLabel* last = nullptr;
        for (int h = 0; h <= 24; ++h) {
            const AxisLabel& l = labels[h];
            const bool want = h == 0 ? c.first : h == 24 ? c.last : h % c.stride == 0;
            EXPECT_EQ(l.shown, want) << "width " << c.width << ", hour " << h;
            if (!l.shown) continue;
            EXPECT_GE(l.x, 0) << "width " << c.width << ", hour " << h;
            EXPECT_LE(l.x + l.width, c.width + 24) << "width " << c.width << ", hour " << h;
            if (last) {
                EXPECT_LE(last->x + last->width + 5, l.x) << "width " << c.width << ", hour " << h;
            }
            last = &l;
        }
    }

    // A strip scrolled into the middle of the day keeps the phase of the whole
    // axis: with hours 7 .. 17 in view, the even hours, not the first in view.
    std::vector<AxisLabel> middle(11);
    for (int i = 0; i < 11; ++i) {
        middle[i].column = 100 + 20 * i;
        middle[i].width = 30;
        middle[i].index = 7 + i;
    }
    PlaceAxisLabels(middle, 90, 330, false, false, 5);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(middle[i].shown, (7 + i) % 2 == 0) << "hour " << 7 + i;

    // Label indices from label values: counted in their smallest distance.
    EXPECT_EQ(LabelIndices({3 * 7200, 4 * 7200, 5 * 7200}, 0), (std::vector<long long>{3, 4, 5}));
    EXPECT_EQ(LabelIndices({1200, 1800, 2400, 7200}, 0), (std::vector<long long>{2, 3, 4, 12}));
    EXPECT_EQ(LabelIndices({100 + 600, 100 + 1200}, 100), (std::vector<long long>{1, 2}));
    EXPECT_EQ(LabelIndices({5000}, 0), (std::vector<long long>{0}));
}

TEST(PlotLabels, VisibleStepsOnly) {
    // 1 pixel per unit over 0 .. 1000, visible columns 100 .. 200.
    auto col = [](long long v, bool* in) {
        *in = v <= 1000;
        return *in ? int(v) : -1;
    };
    std::vector<long long> seen;
    ForEachVisibleStep(1000 + 10, 10, 100, 200, col, [&](long long k, int, bool) { seen.push_back(k * 10); });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 100);
    EXPECT_EQ(seen.back(), 190);
    // A range of two billion units with step 1 still visits only what is shown.
    long long visits = 0;
    auto wide = [](long long v, bool* in) {
        *in = true;
        return int(v / 1000000);
    };
    const auto t0 = std::chrono::steady_clock::now();
    ForEachVisibleStep(2000000000LL, 1, 500, 501, wide, [&](long long, int, bool) { ++visits; });
    EXPECT_EQ(visits, 1000000);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    // The hard cap bounds degenerate mappings.
    visits = 0;
    ForEachVisibleStep(2000000000LL, 1, 0, 1, [](long long, bool* in) { *in = true; return 0; },
                       [&](long long, int, bool) { ++visits; }, 1000);
    EXPECT_EQ(visits, 1000);
}

TEST(PlotCurves, XYRunCoversTheVisibleColumnsOnly) {
    Axes a;
    a.x.m_iMax = 1000;
    const wxRect area(0, 0, 1000, 100);  // one pixel per unit
    a.y.m_fMin = -100;
    const CurveMapping m = Mapping(a, area, 400, 100, 0, 100);
    std::vector<int> x;
    std::vector<float> y;
    for (int i = 0; i <= 1000; i += 10) {
        x.push_back(i);
        y.push_back(-50.0f);
    }
    std::vector<wxPoint> pts;
    XYCurvePoints(int(x.size()), x.data(), y.data(), 0, false, m, false, pts);
    ASSERT_FALSE(pts.empty());
    EXPECT_EQ(pts.front().x, 400);  // its successor (410) is the first visible column
    EXPECT_EQ(pts.back().x, 510);   // the first point beyond the right edge ends the run
    EXPECT_EQ(pts.size(), 12u);

    // Points beyond the X range are not drawn; NaN levels are skipped; huge
    // levels are kept within a band around the visible rows.
    x = {395, 420, 450, 480, 2000};
    y = {-50.0f, std::nanf(""), 1e30f, -50.0f, -50.0f};
    pts.clear();
    XYCurvePoints(int(x.size()), x.data(), y.data(), 0, false, m, false, pts);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0].x, 395);
    EXPECT_EQ(pts[1].x, 450);
    EXPECT_GE(pts[1].y, -100);
    EXPECT_EQ(pts[2].x, 480);

    // dB conversion of a zero value is not finite: skipped.
    x = {400, 450, 460};
    y = {1.0f, 0.0f, 0.1f};
    pts.clear();
    XYCurvePoints(3, x.data(), y.data(), 0, true, m, false, pts);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].y, ValueToPixelY(a.y, area, 1, 0.0f, nullptr));
    EXPECT_EQ(pts[1].y, ValueToPixelY(a.y, area, 1, -20.0f, nullptr));

    // A step multiplies X; X values whose product leaves int have no column.
    x = {std::numeric_limits<int>::max(), 41, 42};
    y = {-1.0f, -1.0f, -1.0f};
    pts.clear();
    XYCurvePoints(3, x.data(), y.data(), 10, false, m, false, pts);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].x, 410);
}

TEST(PlotCurves, AscendingXSearchGivesTheSamePoints) {
    // Ascending X with repeats, gaps and points beyond both ends of the range:
    // the search for the visible run must not change what is drawn.
    Axes a;
    a.x.m_iMin = 100;
    a.x.m_iMax = 5000;
    const wxRect area(8, 0, 2000, 100);
    std::vector<int> x;
    std::vector<float> y;
    unsigned seed = 7;
    int v = 0;
    while (v < 5600) {
        seed = seed * 1103515245u + 12345u;
        v += int((seed >> 16) % 7);  // steps of 0 .. 6, repeats included
        if ((seed >> 8) % 50 == 0) v += 300;  // a gap
        x.push_back(v);
        y.push_back(-float((seed >> 4) % 90));
    }
    for (int sx : {0, 5, 300, 1000, 1700, 1900, 2100}) {
        for (int step : {0, 1, 2}) {
            CurveMapping m = Mapping(a, area, sx, 200, 0, 100);
            m.xMin = a.x.m_iMin;
            m.xMax = a.x.m_iMax;
            std::vector<wxPoint> fast, plain;
            XYCurvePoints(int(x.size()), x.data(), y.data(), step, false, m, true, fast);
            m.searchSorted = false;
            XYCurvePoints(int(x.size()), x.data(), y.data(), step, false, m, true, plain);
            EXPECT_EQ(fast, plain) << "sx " << sx << " step " << step;
            if (sx == 300 && step == 1) {
                EXPECT_GT(fast.size(), 50u);
            }
        }
    }
}

TEST(PlotCurves, ColumnReductionKeepsExtremes) {
    std::vector<wxPoint> out;
    ColumnReducer r(out);
    const int ys[] = {50, 10, 90, 40, 60};
    for (int y : ys) r.Add(7, y);
    r.Add(8, 33);
    r.Flush();
    // first, the extremes in their order, last; then the next column.
    const std::vector<wxPoint> want = {{7, 50}, {7, 10}, {7, 90}, {7, 60}, {8, 33}};
    EXPECT_EQ(out, want);

    out.clear();
    ColumnReducer off(out, false);
    for (int y : ys) off.Add(7, y);
    off.Flush();
    EXPECT_EQ(out.size(), 5u);
}

TEST(PlotCurves, IndexCurvesAreBoundedByTheirOwnCount) {
    Axes a;
    a.x.m_iMax = 100;
    const wxRect area(0, 0, 100, 100);
    a.y.m_fMin = -100;
    const CurveMapping m = Mapping(a, area, 0, 100, 0, 100);
    const std::vector<int> cols = IndexColumns(50, 2, m);  // from the first curve
    ASSERT_EQ(cols.size(), 50u);
    EXPECT_EQ(cols[10], 20);
    std::vector<float> shorter(10, -50.0f), longer(80, 20.0f);
    std::vector<wxPoint> pts;
    IndexCurvePoints(int(shorter.size()), shorter.data(), false, -100, 0, cols, m, false, pts);
    EXPECT_EQ(pts.size(), 10u);  // never read past its end
    pts.clear();
    IndexCurvePoints(int(longer.size()), longer.data(), false, -100, 0, cols, m, false, pts);
    EXPECT_EQ(pts.size(), 50u);  // no columns beyond the first curve's
    EXPECT_EQ(pts[0].y, ValueToPixelY(a.y, area, 1, 0.0f, nullptr));  // clamped to the maximum
}

TEST(PlotCurves, ColumnSummaryKeepsFirstExtremesInOrderAndLast) {
    std::vector<ColumnSummary> runs;
    ColumnSummariser s(runs);
    for (int y : {50, 10, 90, 40, 60}) s.Add(7, y);  // the maximum is reached last
    for (int y : {20, 80, 5, 30}) s.Add(8, y);       // the minimum is reached last
    s.Add(9, 33);
    s.Add(7, 1);  // a column met again later is a run of its own
    s.Flush();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0], (ColumnSummary{7, 50, 10, 90, 60, true}));
    EXPECT_EQ(runs[1], (ColumnSummary{8, 20, 5, 80, 30, false}));
    std::vector<wxPoint> pts;
    AppendSummaryPoints(runs, pts);
    const std::vector<wxPoint> want = {{7, 50}, {7, 10}, {7, 90}, {7, 60}, {8, 20}, {8, 80},
                                       {8, 5},  {8, 30}, {9, 33}, {7, 1}};
    EXPECT_EQ(pts, want);
}

TEST(PlotCurves, SummariesGiveTheColumnMergedPoints) {
    // Levels with runs, jumps, gaps in X, points beyond the X range, repeated X
    // values and non-finite or zero values (zero has no dB level).
    Axes a;
    a.x.m_iMax = 20000;
    std::vector<int> sortedX, shuffledX;
    std::vector<float> y;
    unsigned seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int v = -40;
    float level = -30.0f;
    while (v < 20600) {
        v += int(next() % 4);
        if (next() % 300 == 0) v += 700;
        sortedX.push_back(v);
        level += float(int(next() % 41) - 20) / 4.0f;
        const unsigned k = next() % 400;
        y.push_back(k == 0 ? std::nanf("") : k == 1 ? INFINITY : k == 2 ? 0.0f : k == 3 ? 1e30f : level);
    }
    shuffledX = sortedX;
    for (size_t i = 0; i + 7 < shuffledX.size(); i += 97) std::swap(shuffledX[i], shuffledX[i + 7]);
    const int n = int(y.size());

    int cases = 0;
    for (bool logY : {false, true})
        for (bool db : {false, true})
            for (const wxRect& area : {wxRect(8, 5, 538, 338), wxRect(8, 5, 40000, 2000)})
                for (int sx : {0, 7, 333, 20000, 39700})
                    for (int step : {0, 1, 2}) {
                        if (sx + 554 > area.width + 16) continue;
                        a.y.m_log = logY;
                        CurveMapping m = Mapping(a, area, sx, 554, area.height > 1000 ? 700 : 0, 348);
                        m.xMin = a.x.m_iMin;
                        m.xMax = a.x.m_iMax;
                        for (const std::vector<int>* xs : {&sortedX, &shuffledX}) {
                            std::vector<wxPoint> merged, fromRuns;
                            std::vector<ColumnSummary> runs;
                            XYCurvePoints(n, xs->data(), y.data(), step, db, m, true, merged);
                            XYCurveSummary(n, xs->data(), y.data(), step, db, m, runs);
                            AppendSummaryPoints(runs, fromRuns);
                            EXPECT_EQ(fromRuns, merged) << "log " << logY << " dB " << db << " width " << area.width
                                                        << " sx " << sx << " step " << step;
                            EXPECT_LE(runs.size(), merged.size());
                            ++cases;
                        }
                        // Index-based curves over the first curve's columns.
                        const std::vector<int> cols = IndexColumns(n, step, m);
                        std::vector<wxPoint> merged, fromRuns;
                        std::vector<ColumnSummary> runs;
                        IndexCurvePoints(n, y.data(), db, a.y.m_fMin, a.y.m_fMax, cols, m, true, merged);
                        IndexCurveSummary(n, y.data(), db, a.y.m_fMin, a.y.m_fMax, cols, m, runs);
                        AppendSummaryPoints(runs, fromRuns);
                        EXPECT_EQ(fromRuns, merged) << "index: log " << logY << " sx " << sx << " step " << step;
                    }
    EXPECT_GT(cases, 60);
    // At one pixel per several values the summary is much smaller than the curve.
    CurveMapping m = Mapping(a, kArea, 0, 554);
    std::vector<ColumnSummary> runs;
    XYCurveSummary(n, sortedX.data(), y.data(), 1, false, m, runs);
    EXPECT_LE(runs.size(), 554u + 2u);  // one run per column, plus the points just outside
    EXPECT_GT(n, 20 * int(runs.size()));
}
