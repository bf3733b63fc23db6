// The plot panel's arithmetic, free of any window: value-to-pixel mappings, the
// panel's child rectangles, rubber-band, selection and zoom arithmetic, scroll
// clamping, label thinning and the reduction of curves to drawable points.
//
// Coordinates are pixels of the curve area's virtual canvas unless a name says
// client. All conversions from floating point to int go through SafeTrunc, so a
// degenerate range (a division by zero, a logarithm of zero) yields a bounded
// number instead of undefined behaviour.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>
#include <wx/gdicmn.h>

#include "PlotAxis.h"

namespace plotmath {

// Truncation towards zero, with NaN giving 0 and magnitudes limited to 2^30
// (far beyond any canvas, small enough that sums of two stay in int).
int SafeTrunc(double v);

// c(n): n for n >= 0, the bitwise complement -n - 1 for n < 0.
inline int Complement(int n) { return n >= 0 ? n : -n - 1; }

// ---- mappings -------------------------------------------------------------

// Column of an integer X value inside the plot rectangle `area` (x, w used).
// axis 0 maps by the X record; any other axis answers -1 with inRange telling
// whether v lies in the Y record's integer range. Values outside the X range
// give -1 and inRange false.
int ValueToPixelX(const PlotAxis& xAxis, const PlotAxis& yAxis, const wxRect& area, int axis, int v,
                  bool* inRange);

// Row of a float Y value (y, h of `area` used); axis 0 answers -1. The flag is
// always true: callers clamp or filter by the Y range themselves. Values above
// the range map above the rectangle, values below it below.
int ValueToPixelY(const PlotAxis& yAxis, const wxRect& area, int axis, float v, bool* inRange);

// ---- layout ---------------------------------------------------------------

struct LayoutMetrics {
    int left = 0;         // x of the Y strip
    int legend = 18;      // legend strip height
    int right = 8;        // right margin
    int bottom = 12;      // bottom margin
    int yAxisWidth = 26;  // Y strip width less 1
    int xAxisHeight = 11; // X strip height less 1
    int scrollBar = 13;   // scroll-bar thickness less 1 (also the zoom-button size less 1)
};

struct PanelLayout {
    wxRect view, vBar, zoomInY, zoomOutY, yStrip, xStrip, hBar, zoomOutX, zoomInX;
};

// Child rectangles of a W x H panel. Widths and heights never go below 0.
PanelLayout ComputeLayout(int W, int H, const LayoutMetrics& m);

// The plot rectangle inside a virtual canvas of vw x vh.
wxRect PlotAreaFor(int vw, int vh, int padX, int padY);

// ---- canvas ---------------------------------------------------------------

// Virtual extent of a canvas: base (the client extent, or a given width) times
// the zoom, truncated, never smaller than the client extent.
int VirtualExtent(int base, double zoom, int client);

// Zoom factor after a setter: at least 1, at most maxZoom. A non-finite
// request keeps the current factor.
double ClampZoom(double z, double maxZoom, double current);

// Scroll position clamped to [0, virtual - client].
int ClampScroll(int pos, int client, int virt);

struct ScrollBarSetup {
    bool shown = false;
    int position = 0, thumb = 0, range = 0, page = 0;
};
ScrollBarSetup ScrollBarFor(int scroll, int client, int virt);

// ---- rubber band, selection and zoom --------------------------------------

struct BandInput {
    int pressX = 0, pressY = 0;  // client position of the press
    int x = 0, y = 0;            // client position of the pointer now
    int cw = 0, ch = 0;          // client size of the curve area
    int sx = 0, sy = 0;          // scroll position
    int vh = 0;                  // virtual height
    int padX = 0, padY = 0;
    bool rectZoom = false;
};
// The band (client coordinates) while dragging; with rectZoom off only x and
// width are computed and `band`'s y and height are kept.
wxRect BandFromDrag(const BandInput& in, const wxRect& band);

struct Selection {
    int start = 0, end = 0;
};
// X range under the band's first and last column, measured from the plot
// rectangle's left edge, rounded, both ends clamped to [iMin, iMax]. A plot
// width of 0 or less selects (iMin, iMin).
Selection SelectionFromBand(int bandX, int bandWidth, int sx, int padX, int plotWidth, int iMin, int iMax);

// Factor of a rubber-band zoom along one direction: client / band * zoom, at
// most maxZoom; a band of 0 or a non-finite result keeps the zoom.
double BandZoomFactor(int client, int band, double zoom, double maxZoom);

// Factor that shows [start, end] of an X range ending at iMax in about 99 % of
// the view, at least 1. end <= start, or a non-finite factor, gives 1.
double RangeZoomFactor(int iMax, int start, int end);

// X zoom-button factors; a data length of 0 or less gives the zoom unchanged.
double ZoomStepX(int viewWidth, int dataLength, double zoomStep);
double ZoomInX(double zoom, int viewWidth, int dataLength, double zoomStep);
double ZoomOutX(double zoom, int viewWidth, int dataLength, double zoomStep);

// Centred zoom: the scroll position after the virtual extent changed from
// oldVirt to newVirt, keeping the centre of the client extent in place.
int CenteredScroll(int oldVirt, int newVirt, int scroll, int client);

// Zoom anchor: the axis amount (counted from the start of the plot rectangle,
// negative inside the inset) at `offset` pixels from the visible edge, and the
// scroll position that brings that amount back to the visible edge. The pair
// is an exact round trip up to rounding, so repeated resizes do not drift.
int AnchorInt(int scroll, int pad, int offset, int extent, int vMin, int vMax);
float AnchorFloat(int scroll, int pad, int offset, int extent, double vMin, double vMax);
int ScrollFromAnchor(double anchor, double range, int origin, int extent);

// ---- label thinning -------------------------------------------------------

// Labels of an X tick list are drawn every k-th record, k >= 1.
int XListThinning(int longestWidth, int zeroWidth, int labels, int plotWidth);
// Records skipped after each X tick mark of a tick list (0 draws every one).
int XTickSkip(int ticks, int plotWidth);
// Y labels, ticks and horizontal grid lines are drawn every k-th record, k >= 1.
int YThinning(int records, int lineHeight, int plotHeight);
// Automatic X ticks: tick step u >= 1 in X units and label period e >= 1 in ticks.
int AutoTickStep(int range, int labelWidth, int plotWidth);
int AutoLabelPeriod(int labelWidth, int fiveUnitsWidth);
// A label-grid step below 1 counts as 1.
inline int LabelStep(int step) { return step < 1 ? 1 : step; }

// One label along an axis: its column and the width of its text go in, where
// it is drawn comes out (PlaceAxisLabels).
struct AxisLabel {
    int column = 0;          // where its value lies
    int width = 0;           // of its text
    long long index = -1;    // its place in the whole axis's run of labels (0, 1, 2, ... from the
                             // axis start); -1: its place in column order among the labels given
    int x = 0;               // left edge where it is drawn
    bool shown = false;      // drawn at all
    bool moved = false;      // moved off its column to lie inside
};

// Places labels so that each is drawn whole within the columns [left, right)
// or not at all: part of a time label can read as another time ("10:00:00" cut
// to "00:00"). A label is centred on its column. One that crosses an end is
// left out, unless moving is allowed at that end (an end that scrolling cannot
// move past: the end of a canvas, the edge of a printed frame); then it moves
// inside just far enough, and stays only where it is at least gap clear of
// every other label. A label wider than the room is left out.
//
// When the labels in their own places do not all stand gap clear of each
// other, an evenly spaced subset is kept: those whose index is a multiple of
// k, for the smallest k (2, 3, ...) at which the kept ones are clear. Phasing
// by the index of the whole axis, not by what is in view, keeps the same labels
// while a strip scrolls. A label moved inside at an end is kept only when its
// index belongs to the subset too.
void PlaceAxisLabels(std::vector<AxisLabel>& labels, int left, int right, bool moveAtLeft, bool moveAtRight,
                     int gap);

// The index of each of a run of label values for AxisLabel::index, counted in
// steps of the smallest distance between two neighbouring values from `origin`
// (the axis start), so labels at a regular interval get 0, 1, 2, ... over the
// whole axis whichever of them are in view. Values must be ascending.
std::vector<long long> LabelIndices(const std::vector<long long>& values, long long origin);

// Walks the X values k * step (k = 0, 1, ...) while k * step < limit, starting
// at the first k whose column reaches `left` (found by bisection: columns grow
// with the value) and stopping at the first in-range column at or beyond
// `right`, after at most maxVisits calls. col(value, &inRange) maps an X
// offset; visit(k, column, inRange) draws. So a paint costs the visible values
// only, whatever the axis range.
template <class ColFn, class VisitFn>
void ForEachVisibleStep(long long limit, long long step, int left, int right, ColFn col, VisitFn visit,
                        long long maxVisits = 4000000) {
    if (step < 1) step = 1;
    if (limit <= 0) return;
    const long long kEnd = (limit + step - 1) / step;  // k < kEnd
    auto reaches = [&](long long k) {
        bool in = false;
        const int c = col(k * step, &in);
        return !in || c >= left;  // out of range only happens past the maximum
    };
    long long lo = 0, hi = kEnd;
    while (lo < hi) {
        const long long mid = lo + (hi - lo) / 2;
        if (reaches(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    long long visits = 0;
    for (long long k = lo; k < kEnd && visits < maxVisits; ++k, ++visits) {
        bool in = false;
        const int c = col(k * step, &in);
        if (in && c >= right) break;
        visit(k, c, in);
    }
}

// ---- curves to points -----------------------------------------------------

// Appends points to a polyline while merging runs that fall in one column into
// at most four points (first, the two extremes, last). A 1-pixel polyline
// through the reduced points covers the same pixels as through all of them.
class ColumnReducer {
public:
    explicit ColumnReducer(std::vector<wxPoint>& out, bool enabled = true) : out_(out), enabled_(enabled) {}
    void Add(int x, int y);
    void Flush();

private:
    std::vector<wxPoint>& out_;
    bool enabled_;
    bool open_ = false;
    int col_ = 0, first_ = 0, min_ = 0, max_ = 0, last_ = 0;
    int minFirst_ = 0;  // 1 when the minimum came before the maximum
};

// One column run of a reduced polyline: the rows of its first and last points
// and its two extremes. Drawing first, the extremes in the order they were
// reached, then last gives exactly the points ColumnReducer would have made,
// so a summary kept between paints draws the same picture.
struct ColumnSummary {
    int col = 0;
    int first = 0, min = 0, max = 0, last = 0;
    bool minFirst = true;  // the minimum is drawn before the maximum
    bool operator==(const ColumnSummary& o) const {
        return col == o.col && first == o.first && min == o.min && max == o.max && last == o.last &&
               minFirst == o.minFirst;
    }
};

// Collects column runs instead of points (the same merging as ColumnReducer).
class ColumnSummariser {
public:
    explicit ColumnSummariser(std::vector<ColumnSummary>& out) : out_(out) {}
    void Add(int x, int y);
    void Flush();

private:
    std::vector<ColumnSummary>& out_;
    bool open_ = false;
    ColumnSummary cur_;
};

// Appends the polyline points of column runs to out.
void AppendSummaryPoints(const std::vector<ColumnSummary>& runs, std::vector<wxPoint>& out);

struct CurveMapping {
    std::function<int(int, bool*)> px;  // X value to column
    std::function<int(float)> py;       // Y value to row
    int sx = 0, sy = 0, cw = 0, ch = 0; // visible area
    // X range of the mapping: lets curves with ascending X values skip
    // straight to their visible run (the output is the same as without).
    long long xMin = std::numeric_limits<int>::min(), xMax = std::numeric_limits<int>::max();
    bool searchSorted = true;
};

// Points of an X-Y curve that can be visible: the run from the point before
// the first visible column to the first point beyond the right edge. Points
// outside the X range are not drawn; non-finite Y values are skipped; rows are
// kept within a band of one client height around the visible rows.
void XYCurvePoints(int count, const int* x, const float* y, int step, bool dbValues, const CurveMapping& m,
                   bool reduce, std::vector<wxPoint>& out);

// The column runs of the points XYCurvePoints (reduce = true) gives.
void XYCurveSummary(int count, const int* x, const float* y, int step, bool dbValues, const CurveMapping& m,
                    std::vector<ColumnSummary>& out);

// Columns of index-based curves: point i lies at X = i * step (i when step is 0).
std::vector<int> IndexColumns(int count, int step, const CurveMapping& m);

// Points of an index-based curve over precomputed columns, bounded by both the
// curve's own count and the number of columns; values are clamped to [fMin,
// fMax]; stops after the first point beyond the visible right edge.
void IndexCurvePoints(int count, const float* y, bool dbValues, double fMin, double fMax,
                      const std::vector<int>& columns, const CurveMapping& m, bool reduce,
                      std::vector<wxPoint>& out);

// The column runs of the points IndexCurvePoints (reduce = true) gives.
void IndexCurveSummary(int count, const float* y, bool dbValues, double fMin, double fMax,
                       const std::vector<int>& columns, const CurveMapping& m, std::vector<ColumnSummary>& out);

}  // namespace plotmath
