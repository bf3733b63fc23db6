/*
 * Stores the live plot's curves and does the pixel math for the meters and the client list.
 * LivePlotData owns its curves, and each curve owns its heap points, so both are freed by hand.
 * AddValues adds one row across the curves, and the row count and point counts are kept within
 * m_maxPoints. The livemath functions map levels to pixel rows and back, build scale ticks, space
 * time labels and place list columns. Results that could overflow are widened or saturated before
 * they become ints.
 */
#include "LiveMath.h"

#include "FigureText.h"

#include <climits>
#include <cmath>
#include <wx/listimpl.cpp>

WX_DEFINE_LIST(PlotList);
WX_DEFINE_LIST(CurveSet);

PlotPoint::~PlotPoint() = default;

PlotCurve::PlotCurve(const wxString& name, const wxColour& colour) : m_name(name), m_colour(colour) {}

PlotCurve::~PlotCurve() {
    // The list holds only pointers, so each point is deleted here before Clear.
    for (PlotList::compatibility_iterator node = m_points.GetFirst(); node; node = node->GetNext())
        delete node->GetData();
    m_points.Clear();
}

// ---------------------------------------------------------------------------

LivePlotData::~LivePlotData() { ClearCurves(); }

// Deletes every curve with its points and resets the row count; the next AddCurve returns index 0
// again.
void LivePlotData::ClearCurves() {
    for (CurveSet::compatibility_iterator node = m_curves.GetFirst(); node; node = node->GetNext())
        delete node->GetData();
    m_curves.Clear();
    m_rowCount = 0;
}

int LivePlotData::AddCurve(const wxString& name, const wxColour& colour) {
    m_curves.Append(new PlotCurve(name, colour));
    // The new curve's index: with two curves already present this returns 2.
    return int(m_curves.GetCount()) - 1;
}

static void DropOldest(PlotCurve& curve) {
    PlotList::compatibility_iterator first = curve.m_points.GetFirst();
    // An empty curve is left as it is.
    if (!first) return;
    delete first->GetData();
    curve.m_points.Erase(first);
}

void LivePlotData::AddValue(int curve, float value, const wxString& timeText) {
    // A curve index out of range is ignored.
    if (curve < 0 || size_t(curve) >= m_curves.GetCount()) return;
    PlotCurve* c = m_curves.Item(size_t(curve))->GetData();
    PlotPoint* p = new PlotPoint(value);
    c->m_points.Append(p);
    // The counter advances for every curve, but only curve 0 stores the label: with an interval of
    // 5, its 5th, 10th and later points carry timeText.
    if (++c->m_labelCount >= m_labelInterval) {
        c->m_labelCount = 0;
        if (curve == 0) p->m_label = timeText;
    }
    // Appending and then dropping leaves a curve below the limit: with m_maxPoints 100, the 100th
    // point brings the count to 100, which is trimmed to 99.
    if (int(c->m_points.GetCount()) >= m_maxPoints) {
        DropOldest(*c);
        if (curve == 0) --m_rowCount;
    }
}

void LivePlotData::AddValues(unsigned int count, const float* values, const wxString& timeText) {
    size_t n = m_curves.GetCount();
    // Uses min(count, curves) values; a null array adds no points, but the row count below still
    // moves.
    if (count < n) n = count;
    if (!values) n = 0;
    for (size_t i = 0; i < n; ++i) AddValue(int(i), values[i], timeText);
    // Rows shown never exceed the plot width: a row added while a session's curves
    // are being rebuilt has no first-curve point to drop later, and would
    // otherwise leave the count above the width for good.
    if (m_rowCount < m_maxPoints) ++m_rowCount;
}

void LivePlotData::SetMaxPoints(int maxPoints) {
    // A negative width is treated as 0.
    m_maxPoints = maxPoints < 0 ? 0 : maxPoints;
    if (m_rowCount > m_maxPoints) {
        // Drops the same number of oldest points from each curve as rows were cut: row count 120
        // and width 100 drop 20 from each curve.
        const int excess = m_rowCount - m_maxPoints;
        m_rowCount = m_maxPoints;
        for (CurveSet::compatibility_iterator node = m_curves.GetFirst(); node; node = node->GetNext()) {
            PlotCurve* c = node->GetData();
            for (int i = 0; i < excess && c->m_points.GetCount() > 0; ++i) DropOldest(*c);
        }
    }
    // Rows added one curve at a time (AddValue alone) do not move the row count;
    // never leave a curve wider than the plot, or it would be drawn past its edge.
    for (CurveSet::compatibility_iterator node = m_curves.GetFirst(); node; node = node->GetNext()) {
        // Any curve still longer than the width is trimmed one point at a time.
        PlotCurve* c = node->GetData();
        while (c->m_points.GetCount() > size_t(m_maxPoints)) DropOldest(*c);
    }
}

int LivePlotData::PointCount(int curve) const {
    const PlotCurve* c = Curve(curve);
    // An unknown curve counts as 0 points.
    return c ? int(c->m_points.GetCount()) : 0;
}

const PlotCurve* LivePlotData::Curve(int curve) const {
    if (curve < 0 || size_t(curve) >= m_curves.GetCount()) return nullptr;
    return m_curves.Item(size_t(curve))->GetData();
}

// ---------------------------------------------------------------------------

namespace livemath {

namespace {

// Truncation toward zero that stays defined for results no int can hold.
int TruncToInt(double v) {
    // Each check is needed because converting NaN, or a value no int can hold, to int is
    // undefined.
    if (std::isnan(v)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(v);
}

}  // namespace

Area LayoutArea(int clientW, int clientH, int leftMargin, int topMargin, int rightMargin,
                int bottomMargin) {
    Area a;
    a.left = leftMargin;
    a.top = topMargin;
    a.width = clientW - leftMargin - rightMargin;
    a.height = clientH - topMargin - bottomMargin;
    return a;
}

int ValueToY(float value, const Scale& scale, int top, int height) {
    double v = value;
    if (v > scale.maxDb) v = scale.maxDb;
    if (v < scale.minDb) v = scale.minDb;
    // NaN fails both clamps above, so it is caught here.
    if (std::isnan(v)) v = scale.minDb;  // a NaN reading sits on the floor
    const double H = height;
    if (scale.logScale) {
        const float d = float(v - 1.0);
        const double L = std::log10(double(scale.minDb) / double(d));
        if (L == 0.0 && d == 0.0f) return top;
        double k = 0.0;
        // A zero or non-finite L leaves k at 0, so the value sits on the bottom edge.
        if (L != 0.0 && std::isfinite(L)) {
            const double span = std::log10(double(scale.maxDb) - double(scale.minDb));
            const double q = span / L;
            k = q != 0.0 ? H / q : 0.0;
        }
        // The long long sum cannot overflow before the final saturation; llabs makes the offset
        // from the bottom positive whatever k's sign.
        long long y = (long long)top + height - std::llabs((long long)TruncToInt(k));
        return TruncToInt(double(y));
    }
    if (v == scale.maxDb) return top;
    // Linear case: y = top + |H·(v−max)/(max−min)|. With max 0, min −60, H 120 and v −30: q is −2,
    // k is −60, so y is top + 60.
    const double q = (double(scale.maxDb) - double(scale.minDb)) / (v - double(scale.maxDb));
    const double k = q != 0.0 ? H / q : 0.0;
    long long y = (long long)top + std::llabs((long long)TruncToInt(k));
    return TruncToInt(double(y));
}

std::vector<Tick> ScaleTicks(const Scale& scale, bool offset9dB) {
    std::vector<Tick> ticks;
    // A log scale always gets eight fixed ticks, taken from one of two tables chosen by offset9dB.
    if (scale.logScale) {
        static const float kOffsetTicks[] = {0, -1, -3, -9, -18, -34, -59, -89};
        static const char* const kOffsetLabels[] = {"9", "8", "6", "0", "-9", "-25", "-50", "-80"};
        static const float kPlainTicks[] = {0, -1, -3, -9, -18, -36, -60, -96};
        static const char* const kPlainLabels[] = {"0.0", "-1", "-3", "-9", "-18", "-36", "-60", "-96"};
        for (int i = 0; i < 8; ++i) {
            if (offset9dB)
                ticks.push_back({kOffsetTicks[i], kOffsetLabels[i]});
            else
                ticks.push_back({kPlainTicks[i], kPlainLabels[i]});
        }
        return ticks;
    }
    // A floor of 0 or higher, or NaN, gives no ticks.
    if (!(scale.minDb < 0.0f)) return ticks;
    // Every 3 dB from the top down to (not including) the bottom; the count is
    // bounded so that an absurd range cannot make a huge list.
    float t = 0.0f;
    do {
        const int shown = TruncToInt(offset9dB ? double(t) + 9.0 : double(t));
        ticks.push_back({t, wxString::Format("%d", shown)});
        t = t - 3.0f;
    } while (t > scale.minDb && ticks.size() < 1000);
    return ticks;
}

int ScaleStep(int plotHeight, std::size_t tickCount, int labelHeight) {
    // The product is taken in 64 bits. With 21 ticks of 14 px, 294 px are needed; on a 200 px plot
    // the step is 2, so every second label is shown.
    const unsigned long long need = (unsigned long long)tickCount * (unsigned int)labelHeight;
    return (unsigned long long)(unsigned int)plotHeight < need ? 2 : 1;
}

long LeadingInteger(const wxString& label) {
    // Reads an optional sign and then digits up to the first non-digit: "-25 dB" gives −25 and
    // "dB" gives 0.
    size_t i = 0;
    bool negative = false;
    if (i < label.length() && (label[i] == '-' || label[i] == '+')) {
        negative = label[i] == '-';
        ++i;
    }
    long n = 0;
    for (; i < label.length() && label[i] >= '0' && label[i] <= '9'; ++i) {
        // Once n reaches 100000000, further digits are ignored, so long input cannot overflow.
        if (n < 100000000L) n = n * 10 + long(label[i].GetValue() - '0');
    }
    return negative ? -n : n;
}

float LevelAtY(int y, const Scale& scale, int top, int height) {
    if (scale.logScale) {
        if (scale.maxDb <= scale.minDb) return scale.maxDb;
        float v = scale.maxDb;
        // One step per 0.001 dB from the top; bounded also where float steps stall.
        const long maxSteps = long((double(scale.maxDb) - double(scale.minDb)) / 0.001) + 2;
        for (long step = 0; step <= maxSteps; ++step) {
            const int vy = ValueToY(v, scale, top, height);
            if (vy == y || vy >= top + height) break;
            v = v - 0.001f;
            if (!(v > scale.minDb)) break;
        }
        return v;
    }
    if (height <= 1 || y == top) return scale.maxDb;
    // The linear inverse: with max 0, min −60, height 121 and y − top of 60, rows is 2, so v is
    // −60/2 = −30.
    const double rows = double(height - 1) / double(y - top);
    const double v = (double(scale.minDb) - double(scale.maxDb)) / (rows - double(scale.maxDb));
    return float(v) + 0.0f;  // no "-0.0" at the top row
}

bool TimeLabelSpacer::Take(int left, int width) {
    // The first label is always taken; later ones only if they start at least m_minGap past the
    // last taken label's end. With the last end at 100 and a gap of 10, left 105 is refused and
    // 110 is taken.
    if (m_any && (long long)left < m_end + m_minGap) return false;
    m_any = true;
    m_end = (long long)left + (width > 0 ? width : 0);
    return true;
}

void FitColumns(const int defaults[3], int widestSenderText, int textInset, int columnX[3]) {
    columnX[0] = defaults[0];
    columnX[1] = defaults[1];
    // Column 2 moves right to hold the widest sender text plus an inset on each side. It never
    // moves left of its default and is capped at 100000. With defaults {31,170,220}, inset 4 and
    // text 80, need is 258; with text 30 it is 208, so 220 stays.
    const long long need = (long long)defaults[1] + 2LL * textInset + (widestSenderText > 0 ? widestSenderText : 0);
    columnX[2] = need > defaults[2] ? (need > 100000 ? 100000 : int(need)) : defaults[2];
}

wxString LevelText(float level, bool offset9dB) {
    // The 9 dB offset is added in double before formatting, and the unit is appended.
    const double v = offset9dB ? double(level) + 9.0 : double(level);
    return wxString::FromAscii(FigureText(v).c_str()) + " dB";
}

}  // namespace livemath
