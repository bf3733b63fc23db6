/*
 * Holds the arithmetic behind the plot panel: value-to-pixel mappings for both axes, the placement
 * of the panel's children, virtual extents, zoom and scroll bar settings, the conversion of a
 * dragged band into a selection, and label thinning and placement. Most functions take plain
 * numbers and return results, passing doubles through SafeTrunc so that NaN or huge values become
 * bounded ints. Curves turn into polyline points in two stages. A walk over the points
 * (WalkXYCurve, or WalkIndexCurve fed by IndexColumns) maps each visible point to a column and a
 * row and hands it to a sink. ColumnReducer writes wxPoints directly, while ColumnSummariser keeps
 * one record per column that AppendSummaryPoints later expands into the same points.
 */
#include "PlotMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace plotmath {

namespace {
// The bound is 2^30, so one result plus an offset smaller than 2^30 still fits an int.
constexpr double kLimit = 1073741824.0;  // 2^30

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

// NaN gives 0 and values at or beyond ±2^30 saturate; anything else is truncated toward zero, so
// -2.7 gives -2 and the callers' "+ 0.5" rounds half up only for non-negative values.
int SafeTrunc(double v) {
    if (std::isnan(v)) return 0;
    if (v >= kLimit) return int(kLimit);
    if (v <= -kLimit) return -int(kLimit);
    return int(v);
}

// ---- mappings -------------------------------------------------------------

int ValueToPixelX(const PlotAxis& xAxis, const PlotAxis& yAxis, const wxRect& area, int axis, int v,
                  bool* inRange) {
    // For an axis other than 0 the result is -1, but inRange still tests v against the integer Y
    // range.
    if (inRange) *inRange = true;
    if (axis != 0) {
        if (inRange) *inRange = yAxis.m_iMin <= v && v <= yAxis.m_iMax;
        return -1;
    }
    if (v > xAxis.m_iMax || v < xAxis.m_iMin) {
        if (inRange) *inRange = false;
        return -1;
    }
    const int x = area.x, w = area.width;
    if (xAxis.m_log) {
        // The maximum lands exactly on the right edge. g is the distance from that edge, w ×
        // log(max/v) / log(max/min); for example, range 1..1000, w 300 and v 10 give g = 300 × 2 /
        // 3 = 200.
        if (v == xAxis.m_iMax) return x + w;
        // A logarithm of zero or of a negative ratio has no column: the left edge.
        if (xAxis.m_iMin <= 0 || v <= 0) return x;
        const double g = w * std::log10(double(xAxis.m_iMax) / v) / std::log10(double(xAxis.m_iMax) / xAxis.m_iMin);
        return x + w - Complement(SafeTrunc(g + 0.5));
    }
    // The column scales v by w / range, counted from value 0. For example, w 1000, range 0..4000
    // and v 1000 give 250.
    if (v == 0) return x;
    const double range = double(xAxis.m_iMax) - double(xAxis.m_iMin);
    // A zero-width range maps every value to the left edge.
    if (range == 0) return x;
    return x + Complement(SafeTrunc(w / (range / v) + 0.5));
}

// b is the distance below the top of the float range. The top value and NaN both give y - 1. For
// example, h 200, range 0..100 and v 50 give b -50 and n -100.
int ValueToPixelY(const PlotAxis& yAxis, const wxRect& area, int axis, float v, bool* inRange) {
    if (inRange) *inRange = true;
    if (axis == 0) return -1;
    const int y = area.y, h = area.height;
    if (!yAxis.m_log) {
        const float b = v - float(yAxis.m_fMax);
        if (b == 0) return y - 1;
        if (std::isnan(b)) return y - 1;
        const float range = float(yAxis.m_fMax - yAxis.m_fMin);
        // With a flat range, values above it go to the row above the rectangle and all others to
        // its bottom row, y + h - 1.
        if (range == 0) return b > 0 ? y - 1 : y + h - 1;
        const int n = SafeTrunc(h / double(range / b));
        // Above the range the rows continue upwards from the row above the
        // rectangle, so out-of-range values never land inside it.
        if (b > 0) return y - 1 - n;
        return y + Complement(n);
    }
    // For the log case, a non-positive range, or a ratio that is not positive (v below 1 with a
    // positive minimum, or NaN), lands on y + h, just below the rectangle.
    const double range = yAxis.m_fMax - yAxis.m_fMin;
    const float b = v - 1.0f;
    const float ratio = float(yAxis.m_fMin) / b;
    if (!(range > 0) || !(ratio > 0)) return y + h;
    // Both logarithms in single precision: the top of the range (ratio equal
    // to the range) then lands exactly on the top row.
    const double den = std::log10(ratio);
    const double num = std::log10(float(range));
    // num is 0 only when the float range is exactly 1: the top row.
    if (num == 0) return y;
    const int n = SafeTrunc(h / (num / den));
    return y + h - std::abs(n);
}

// ---- layout ---------------------------------------------------------------

PanelLayout ComputeLayout(int W, int H, const LayoutMetrics& m) {
    // Places every child in panel client coordinates from the panel size and the margins. Widths
    // and heights that could go negative are clamped to 0 through nn; positions are not clamped.
    // For example, W 600, L 5, YW 40, R 5 and S 16 give view.x 46 and width 600 - 5 + 1 - 16 - 45
    // = 535.
    auto nn = [](int v) { return v < 0 ? 0 : v; };
    const int L = m.left, T = m.legend, R = m.right, B = m.bottom, YW = m.yAxisWidth, XH = m.xAxisHeight,
              S = m.scrollBar;
    PanelLayout p;
    p.view = wxRect(L + YW + 1, T, nn(W - R + 1 - S - (L + YW)), nn(H - B - XH + 1 - S - T + 1));
    // The vertical bar stops 2 × S short of the curve area's bottom; the Y zoom buttons fill that
    // gap, "in" first, then "out" S + 2 rows lower.
    p.vBar = wxRect(p.view.x + p.view.width, T, S + 1, nn(p.view.height - 2 * S));
    p.zoomInY = wxRect(p.vBar.x + 1, T + p.vBar.height - 3, S + 1, S + 1);
    p.zoomOutY = wxRect(p.vBar.x + 1, S + (T + p.vBar.height - 3) + 2, S + 1, S + 1);
    p.yStrip = wxRect(L, T, YW + 1, p.view.height);
    p.xStrip = wxRect(L + YW + 1, H - B - XH + 2 - S, p.view.width, XH + 1);
    p.hBar = wxRect(L + YW + 1, p.xStrip.y + XH + 2, nn(p.view.width - S), S + 1);
    // The X zoom buttons sit right of the horizontal bar, "out" first, then "in".
    p.zoomOutX = wxRect(L + YW + 1 + p.hBar.width - 1, p.hBar.y, S + 1, S + 1);
    p.zoomInX = wxRect(p.zoomOutX.x + S + 2, p.hBar.y, S + 1, S + 1);
    return p;
}

// Not clamped: a canvas narrower than 2 × padX gives a negative width, which the functions below
// check for through plotWidth <= 0.
wxRect PlotAreaFor(int vw, int vh, int padX, int padY) { return wxRect(padX, padY, vw - 2 * padX, vh - 2 * padY); }

// ---- canvas ---------------------------------------------------------------

int VirtualExtent(int base, double zoom, int client) {
    // The extent is base × zoom, never less than the client, so a small base still fills the view.
    // For example, base 500, zoom 1.5 and client 800 give 800.
    const int v = SafeTrunc(double(base) * zoom);
    return v < client ? client : v;
}

double ClampZoom(double z, double maxZoom, double current) {
    // A non-finite request keeps the current zoom. Otherwise the result is at least 1 and, when
    // maxZoom is finite, at most maxZoom; the final max makes a maxZoom below 1 yield 1.
    if (!std::isfinite(z)) return current;
    double r = std::max(z, 1.0);
    if (std::isfinite(maxZoom)) r = std::min(r, maxZoom);
    return std::max(r, 1.0);
}

// A virtual extent smaller than the client clamps every position to 0.
int ClampScroll(int pos, int client, int virt) {
    if (pos < 0) return 0;
    if (pos > virt - client) return std::max(0, virt - client);
    return pos;
}

ScrollBarSetup ScrollBarFor(int scroll, int client, int virt) {
    ScrollBarSetup s;
    // Returns the default, hidden setup. The thumb rounds client-sized values half up; the page
    // (0.495) rounds up only from .505.
    if (client <= 0 || client == virt) return s;
    const double r = double(virt) / client;
    s.shown = true;
    s.position = scroll;
    s.thumb = SafeTrunc(virt / r + 0.5);
    s.range = virt;
    s.page = SafeTrunc(virt / r + 0.495);
    return s;
}

// ---- rubber band, selection and zoom --------------------------------------

wxRect BandFromDrag(const BandInput& in, const wxRect& band) {
    // Spans from the press column to the current column inclusive, in either order, clipped to cw.
    // For example, press 100 and x 40 give x 40, width 61; a drag left of 0 starts at 0 and
    // reaches the press column. Without rectZoom the given band's y and height are kept.
    wxRect b = band;
    const int dx = in.x - in.pressX;
    b.x = dx > 0 ? in.pressX : in.x;
    b.width = std::abs(dx) + 1;
    if (b.x + b.width - 1 > in.cw) b.width = in.cw - b.x;
    if (b.x < 0) {
        b.x = 0;
        b.width = in.pressX + 1;
    }
    // The left inset is visible only while the scroll position lies inside it (sx < padX).
    if (in.sx < in.padX && b.x < in.padX) {
        // The left inset of the plot is not selectable: the band starts at the
        // plot's left edge and keeps its right edge (at least one column).
        const int right = b.x + b.width - 1;
        b.x = in.padX;
        b.width = std::max(1, right - in.padX + 1);
    }
    if (in.rectZoom) {
        const int dy = in.y - in.pressY;
        b.y = dy > 0 ? in.pressY : in.y;
        b.height = std::abs(dy) + 1;
        if (b.y + b.height - 1 > in.ch) b.height = in.ch - b.y;
        if (b.y < 0) {
            b.y = 0;
            b.height = in.pressY + 1;
        }
        // When scrolled to the bottom (sy + ch == vh), the band stops one row above the bottom
        // inset, keeping at least one row.
        if (in.sy + in.ch == in.vh && b.y + b.height >= in.ch - in.padY)
            b.height = std::max(1, in.ch - in.padY - b.y - 1);
    }
    return b;
}

Selection SelectionFromBand(int bandX, int bandWidth, int sx, int padX, int plotWidth, int iMin, int iMax) {
    // Turns the band's first and last client columns into X values: the virtual column minus padX,
    // times range / plotWidth, rounded half up, clamped and ordered. For example, sx 200, bandX
    // 50, width 101, padX 10, plotWidth 1000 and range 0..5000 give 240 → 1200 and 340 → 1700. No
    // plot width or a reversed range yields {iMin, iMin}.
    Selection s{iMin, iMin};
    if (plotWidth <= 0 || iMax < iMin) return s;
    const double range = double(iMax) - double(iMin);
    auto value = [&](double a) {
        if (a == 0) return 0;
        return SafeTrunc(range / (plotWidth / a) + 0.5);
    };
    const double a = double(sx) + bandX - padX;
    const double b = double(bandX) + bandWidth - 1 + sx - padX;
    s.start = ClampInt(value(a), iMin, iMax);
    s.end = ClampInt(value(b), iMin, iMax);
    if (s.start > s.end) std::swap(s.start, s.end);
    return s;
}

double BandZoomFactor(int client, int band, double zoom, double maxZoom) {
    // Scales the current zoom so the band fills the client. For example, client 800, band 200 and
    // zoom 1.5 give 6, capped at maxZoom. An empty band keeps the zoom, and there is no lower
    // bound of 1.
    if (band <= 0) return zoom;
    const double z = double(client) / band * zoom;
    if (!std::isfinite(z)) return zoom;
    return std::min(z, maxZoom);
}

double RangeZoomFactor(int iMax, int start, int end) {
    // Returns iMax / (end - start) less 1 %, in float, at least 1. For example, iMax 10000 and
    // range 1000..3000 give 5 → 4.95. An empty or reversed range gives 1.
    if (end <= start) return 1.0;
    const double f = double(iMax) / (double(end) - double(start));
    float f99 = float(f);
    f99 = f99 - f99 / 100.0f;
    if (!std::isfinite(f99)) return 1.0;
    return std::max(double(f99), 1.0);
}

double ZoomStepX(int viewWidth, int dataLength, double zoomStep) {
    // Without data the step is 1; it is never below 1.
    if (dataLength <= 0) return 1.0;
    const double step = double(viewWidth) / dataLength * zoomStep;
    if (!std::isfinite(step)) return 1.0;
    return std::max(step, 1.0);
}

// There is no upper bound here; ZoomOutX below floors at 1.
double ZoomInX(double zoom, int viewWidth, int dataLength, double zoomStep) {
    if (dataLength <= 0) return zoom;
    return zoom + ZoomStepX(viewWidth, dataLength, zoomStep);
}

double ZoomOutX(double zoom, int viewWidth, int dataLength, double zoomStep) {
    if (dataLength <= 0) return zoom;
    const double z = zoom - ZoomStepX(viewWidth, dataLength, zoomStep);
    return z < 1.0 ? 1.0 : z;
}

// The centre is taken at client / 2 rounded down. An empty old canvas, or a centre at or before 0,
// returns -half.
int CenteredScroll(int oldVirt, int newVirt, int scroll, int client) {
    const int half = client / 2;
    const double centre = double(scroll) + half;
    if (oldVirt <= 0 || centre <= 0) return -half;
    const double r = double(oldVirt) / centre;
    return SafeTrunc(newVirt / r + 0.5) - half;
}

// The offset is rounded half away from zero. A zero extent gives 0.
int AnchorInt(int scroll, int pad, int offset, int extent, int vMin, int vMax) {
    const double d = double(scroll) - pad + offset;
    if (extent <= 0) return 0;
    const double a = (double(vMax) - double(vMin)) * d / extent;
    return SafeTrunc(a >= 0 ? a + 0.5 : a - 0.5);
}

float AnchorFloat(int scroll, int pad, int offset, int extent, double vMin, double vMax) {
    const double d = double(scroll) - pad + offset;
    if (extent <= 0) return 0.0f;
    return float((vMax - vMin) * d / extent);
}

// A zero range or a non-finite anchor returns the origin itself.
int ScrollFromAnchor(double anchor, double range, int origin, int extent) {
    if (range == 0 || !std::isfinite(anchor)) return origin;
    const double p = extent * anchor / range;
    return origin + SafeTrunc(p >= 0 ? p + 0.5 : p - 0.5);
}

// ---- label thinning -------------------------------------------------------

int XListThinning(int longestWidth, int zeroWidth, int labels, int plotWidth) {
    // Every k-th label is kept, with k = (longest + zero width) × labels / plotWidth, at least 1,
    // computed in 64 bits. For example, 60 + 8 px over 100 labels in 1000 px gives 6.
    if (plotWidth <= 0) return 1;
    const long long k = (long long)(std::max(0, longestWidth) + std::max(0, zeroWidth)) * std::max(0, labels) / plotWidth;
    return k < 1 ? 1 : int(std::min<long long>(k, std::numeric_limits<int>::max()));
}

int XTickSkip(int ticks, int plotWidth) {
    // For example, 1500 ticks over 1000 columns give 3; a plot without width gives 0.
    if (plotWidth <= 0) return 0;
    return int(2LL * std::max(0, ticks) / plotWidth);
}

int YThinning(int records, int lineHeight, int plotHeight) {
    // For example, 40 records of 15 px in 200 px give 3, never less than 1.
    if (plotHeight <= 0) return 1;
    const int k = SafeTrunc(double(records) * lineHeight / plotHeight);
    return k < 1 ? 1 : k;
}

int AutoTickStep(int range, int labelWidth, int plotWidth) {
    // labelWidth / 5 is an integer division taken first. For example, range 10000, labelWidth 50
    // and width 1000 give 10000 × 10 / 1000 = 100.
    if (plotWidth <= 0) return 1;
    const long long u = (long long)range * (labelWidth / 5) / plotWidth;
    return u < 1 ? 1 : int(std::min<long long>(u, std::numeric_limits<int>::max()));
}

int AutoLabelPeriod(int labelWidth, int fiveUnitsWidth) {
    // A label narrower than five units repeats every 10 / (labels per five units). For example,
    // width 20 and five units 70 give 10 / 3 = 3. Otherwise the period is 10, and a non-positive
    // width counts as 1.
    const int t = labelWidth > 0 ? labelWidth : 1;
    if (t < fiveUnitsWidth) {
        const int e = 10 / (fiveUnitsWidth / t);
        return e < 1 ? 1 : e;
    }
    return 10;
}

void PlaceAxisLabels(std::vector<AxisLabel>& labels, int left, int right, bool moveAtLeft, bool moveAtRight,
                     int gap) {
    const long long lo = left, hi = right, g = std::max(0, gap);
    std::vector<size_t> order(labels.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort keeps labels on one column in vector order, so their ranks follow it.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return labels[a].column < labels[b].column; });
    // Given indices (≥ 0) stay; negative ones become the rank by column. For example, three labels
    // at columns 300, 100 and 200 get 2, 0 and 1.
    std::vector<long long> index(labels.size());
    for (size_t r = 0; r < order.size(); ++r) {
        const long long given = labels[order[r]].index;
        index[order[r]] = given >= 0 ? given : (long long)r;
    }
    for (AxisLabel& l : labels) {
        l.moved = false;
        // A label is a candidate only when its width fits between left and right; it is centred on
        // its column.
        l.shown = l.width >= 0 && l.width <= hi - lo;
        if (!l.shown) continue;
        long long at = (long long)l.column - l.width / 2;
        // A label overhanging an end is pushed flush to it and kept only when that end allows
        // moving.
        if (at < lo) {
            l.shown = moveAtLeft;
            l.moved = true;
            at = lo;
        } else if (at + l.width > hi) {
            l.shown = moveAtRight;
            l.moved = true;
            at = hi - l.width;
        }
        l.x = int(at);
    }
    // Labels stand clear when at least g pixels lie between them; exactly g counts.
    auto clear = [g](const AxisLabel& a, const AxisLabel& b) {
        return (long long)a.x + a.width + g <= b.x || (long long)b.x + b.width + g <= a.x;
    };

    // The labels in their own places, in column order.
    std::vector<size_t> own;
    for (size_t i : order)
        if (labels[i].shown && !labels[i].moved) own.push_back(i);
    // Whether every k-th label (by index) stands clear of the one kept before
    // it; `any` tells whether one was kept at all.
    auto fits = [&](long long k, bool* any) {
        const AxisLabel* last = nullptr;
        for (size_t i : own) {
            if (index[i] % k != 0) continue;
            if (last && !clear(*last, labels[i])) return false;
            last = &labels[i];
        }
        *any = last != nullptr;
        return true;
    };
    long long span = 0;
    if (!own.empty()) {
        long long first = index[own.front()], last = first;
        for (size_t i : own) first = std::min(first, index[i]), last = std::max(last, index[i]);
        span = last - first;
    }
    // The smallest stride that fits and keeps a label. Beyond the indices in
    // view (or past a bound that only scattered indices reach) only one can be
    // kept: the first in its own place.
    const long long limit = std::min(span + 1, (long long)own.size() * 8 + 8);
    long long stride = 0;
    // For example, labels 60 px wide every 40 px with gap 4 fail at k 1 (40 < 64) and fit at k 2
    // (80 ≥ 64), so the stride is 2.
    for (long long k = 1; k <= limit; ++k) {
        bool any = false;
        if (fits(k, &any) && (any || own.empty())) {
            stride = k;
            break;
        }
    }
    // With no label in its own place the loop picks stride 1, so own.front() is never read from an
    // empty list. Moved labels are filtered by the stride too.
    auto inSubset = [&](size_t i) { return stride > 0 ? index[i] % stride == 0 : i == own.front(); };
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i].shown && !inSubset(i)) labels[i].shown = false;

    // Moved labels are checked last, against every shown label, moved ones included; of two
    // overlapping moved labels the earlier one in the vector is hidden.
    for (AxisLabel& l : labels) {
        if (!l.shown || !l.moved) continue;
        for (const AxisLabel& o : labels)
            if (&o != &l && o.shown && !clear(o, l)) {
                l.shown = false;
                break;
            }
    }
}

// The unit is the smallest positive step between neighbours, and values below origin count as 0.
// For example, 0, 250, 500 and 1000 with origin 0 give 0, 1, 2 and 4. With no positive step every
// index is 0.
std::vector<long long> LabelIndices(const std::vector<long long>& values, long long origin) {
    long long unit = 0;
    for (size_t i = 1; i < values.size(); ++i) {
        const long long d = values[i] - values[i - 1];
        if (d > 0 && (unit == 0 || d < unit)) unit = d;
    }
    std::vector<long long> out(values.size(), 0);
    if (unit == 0) return out;
    for (size_t i = 0; i < values.size(); ++i) out[i] = std::max(0LL, values[i] - origin) / unit;
    return out;
}

// ---- curves to points -----------------------------------------------------

void ColumnReducer::Add(int x, int y) {
    // When disabled, every point passes through. When enabled, consecutive points of one column
    // merge into first, min, max and last; a new column flushes the previous one.
    if (!enabled_) {
        out_.emplace_back(x, y);
        return;
    }
    if (open_ && x == col_) {
        if (y < min_) {
            min_ = y;
            minFirst_ = 0;  // the newest extreme is the minimum: it comes second
        } else if (y > max_) {
            max_ = y;
            minFirst_ = 1;
        }
        last_ = y;
        return;
    }
    Flush();
    open_ = true;
    col_ = x;
    first_ = min_ = max_ = last_ = y;
    minFirst_ = 1;
}

void ColumnReducer::Flush() {
    if (!open_) return;
    open_ = false;
    auto put = [this](int y) {
        // A point equal to the last one written is skipped. For example, first 5, min 2, max 9 and
        // last 9 with minFirst_ 1 give (c,5), (c,2), (c,9).
        if (!out_.empty() && out_.back().x == col_ && out_.back().y == y) return;
        out_.emplace_back(col_, y);
    };
    put(first_);
    if (minFirst_) {
        put(min_);
        put(max_);
    } else {
        put(max_);
        put(min_);
    }
    put(last_);
}

// Follows the same merging rule as ColumnReducer, but keeps the result as ColumnSummary records.
void ColumnSummariser::Add(int x, int y) {
    if (open_ && x == cur_.col) {
        if (y < cur_.min) {
            cur_.min = y;
            cur_.minFirst = false;
        } else if (y > cur_.max) {
            cur_.max = y;
            cur_.minFirst = true;
        }
        cur_.last = y;
        return;
    }
    Flush();
    open_ = true;
    cur_.col = x;
    cur_.first = cur_.min = cur_.max = cur_.last = y;
    cur_.minFirst = true;
}

void ColumnSummariser::Flush() {
    if (!open_) return;
    open_ = false;
    out_.push_back(cur_);
}

// Expands each record in the order ColumnReducer writes, so summaries kept from an earlier walk
// yield the same polyline.
void AppendSummaryPoints(const std::vector<ColumnSummary>& runs, std::vector<wxPoint>& out) {
    for (const ColumnSummary& r : runs) {
        // Repeated rows of one column add nothing to a polyline.
        auto put = [&out, &r](int y) {
            if (!out.empty() && out.back().x == r.col && out.back().y == y) return;
            out.emplace_back(r.col, y);
        };
        put(r.first);
        put(r.minFirst ? r.min : r.max);
        put(r.minFirst ? r.max : r.min);
        put(r.last);
    }
}

namespace {
// X value of a point, or false when it does not fit an int (then it has no column).
bool PointX(long long raw, int step, int* out) {
    // A step of 0 leaves the value unscaled. The product of two ints is formed in 64 bits, so it
    // cannot overflow before the range check.
    const long long v = step ? raw * step : raw;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    *out = int(v);
    return true;
}

// An X value that does not fit an int gets -1 without calling the mapping.
int ColumnOf(const CurveMapping& m, long long raw, int step, bool* inRange) {
    int xv;
    if (!PointX(raw, step, &xv)) {
        *inRange = false;
        return -1;
    }
    return m.px(xv, inRange);
}

// Converts to 20·log10|v|: 0.1 gives -20, and 0 gives -infinity, which callers drop as non-finite.
float Level(float v, bool dbValues) { return dbValues ? float(20.0 * std::log10(std::fabs(double(v)))) : v; }

// Walks the points of an X-Y curve that can be visible into `red` (Add, Flush).
template <class Sink>
void WalkXYCurve(int count, const int* x, const float* y, int step, bool dbValues, const CurveMapping& m, Sink& red) {
    if (count <= 0 || !x || !y) return;
    // Rows are clamped to one client height above and below the visible rows, keeping a line's
    // direction toward far-off points while bounding the row values.
    const int right = m.sx + m.cw;
    const int rowLo = m.sy - m.ch, rowHi = m.sy + 2 * m.ch;

    // With ascending X values (and a non-negative step) no point before the
    // first one whose successor lies right of the visible left edge can start
    // the run, and nothing after the run can start another: search, then stop.
    bool sorted = m.searchSorted && step >= 0;
    for (int i = 1; sorted && i < count; ++i)
        if (x[i] < x[i - 1]) sorted = false;
    int begin = 0;
    // Searches for the first point whose successor lies right of the visible left edge; ascending
    // X keeps the test monotone. For example, columns 0, 10, 20 and 30 with sx 15 give begin 1, so
    // the point at column 10 starts the line into view.
    if (sorted && count > 1) {
        const long long mul = step ? step : 1;
        auto rightOfLeftEdge = [&](int i) {  // the successor of point i
            const long long v = (long long)x[i + 1] * mul;
            // Values beyond the X range count as right or left without being mapped.
            if (v > m.xMax) return true;
            if (v < m.xMin) return false;
            bool in = false;
            return m.px(int(v), &in) > m.sx;
        };
        int lo = 0, hi = count - 1;  // the answer lies in [0, count - 1]
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (rightOfLeftEdge(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        begin = lo;
    }

    bool run = false;
    bool in = false;
    int col = ColumnOf(m, x[begin], step, &in);
    for (int i = begin; i < count; ++i) {
        bool nextIn = false;
        int next = -1;
        if (i + 1 < count) next = ColumnOf(m, x[i + 1], step, &nextIn);
        // A point is taken once a run is open, or when its successor lies strictly inside (sx, sx
        // + cw). A point without a column opens the run but adds nothing. The first point past the
        // right edge is still added, so the line leaves the view, and then the run ends.
        const bool taken = run || (i + 1 < count && m.sx < next && next < right);
        if (taken) {
            if (!in) {
                run = true;
            } else {
                const float v = Level(y[i], dbValues);
                // A non-finite level is skipped, but the run state is still updated.
                if (std::isfinite(v)) {
                    const int row = ClampInt(m.py(v), rowLo, rowHi);
                    red.Add(col, row);
                }
                run = col <= right;
                // With sorted X nothing after the run can be visible; unsorted data keep scanning
                // and may open further runs.
                if (!run && sorted) break;
            }
        } else if (sorted && nextIn && next >= right) {
            break;
        }
        col = next;
        in = nextIn;
    }
    red.Flush();
}

// Walks the points of an index-based curve into `red` (Add, Flush).
template <class Sink>
void WalkIndexCurve(int count, const float* y, bool dbValues, double fMin, double fMax, const std::vector<int>& columns,
                    const CurveMapping& m, Sink& red) {
    if (!y || count <= 0) return;
    // At most columns.size() points are walked, always from index 0. Values are clamped into the
    // float Y range, NaN is skipped, and columns of -1 are added as they are.
    const int n = std::min<long long>(count, (long long)columns.size());
    const float lo = float(fMin), hi = float(fMax);
    for (int i = 0; i < n; ++i) {
        float v = Level(y[i], dbValues);
        if (std::isnan(v)) continue;
        if (v < lo) v = lo;
        if (v > hi) v = hi;
        red.Add(columns[size_t(i)], m.py(v));
        // The first point right of the visible area is kept, so the line leaves the view, then the
        // walk stops.
        if (columns[size_t(i)] > m.sx + m.cw - 1) break;
    }
    red.Flush();
}
}  // namespace

void XYCurvePoints(int count, const int* x, const float* y, int step, bool dbValues, const CurveMapping& m,
                   bool reduce, std::vector<wxPoint>& out) {
    // With reduce false every taken point is written.
    ColumnReducer red(out, reduce);
    WalkXYCurve(count, x, y, step, dbValues, m, red);
}

void XYCurveSummary(int count, const int* x, const float* y, int step, bool dbValues, const CurveMapping& m,
                    std::vector<ColumnSummary>& out) {
    ColumnSummariser sum(out);
    WalkXYCurve(count, x, y, step, dbValues, m, sum);
}

// Point i sits at X value i × step (i when step is 0). The columns depend only on count, step and
// the mapping, so the Index functions below take them ready-made.
std::vector<int> IndexColumns(int count, int step, const CurveMapping& m) {
    std::vector<int> cols;
    if (count <= 0) return cols;
    cols.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        bool in;
        cols.push_back(ColumnOf(m, i, step, &in));
    }
    return cols;
}

void IndexCurvePoints(int count, const float* y, bool dbValues, double fMin, double fMax,
                      const std::vector<int>& columns, const CurveMapping& m, bool reduce,
                      std::vector<wxPoint>& out) {
    ColumnReducer red(out, reduce);
    WalkIndexCurve(count, y, dbValues, fMin, fMax, columns, m, red);
}

// Walks like IndexCurvePoints, but into summaries for AppendSummaryPoints.
void IndexCurveSummary(int count, const float* y, bool dbValues, double fMin, double fMax,
                       const std::vector<int>& columns, const CurveMapping& m, std::vector<ColumnSummary>& out) {
    ColumnSummariser sum(out);
    WalkIndexCurve(count, y, dbValues, fMin, fMax, columns, m, sum);
}

}  // namespace plotmath
