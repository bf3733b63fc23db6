/*
 * Specialises the generic PlotFrame for a day of loudness data. Create sets the time axis,
 * colours, zoom limits and reference line from the application settings, and SetOffset9dB builds
 * the dB axis. LevelAtRow and the pixel-to-time mapping in GetHotSpotText turn pointer positions
 * back into levels and times. The visible-range helpers pass the scroll offset, padding and zoom
 * on to PlotVisibleRange.
 */
#include "MyPlotFrame.h"

#include <cmath>

#include "LoudnessStats.h"
#include "PlotView.h"
#include "VarnelApp.h"
#include "ViewerText.h"

wxIMPLEMENT_DYNAMIC_CLASS(MyPlotFrame, PlotFrame);

MyPlotFrame::MyPlotFrame() { Init(); }

MyPlotFrame::MyPlotFrame(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    Init();
    Create(parent, id, pos, size, style);
}

// These are defaults only; Create replaces the offset flag with the application's setting.
void MyPlotFrame::Init() {
    m_offset9dB = true;
    m_legendHeight = 30;
}

// The base panel must exist before its axes and view are set. UpdatePlotArea follows the padding
// change so the curve area is recomputed.
bool MyPlotFrame::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    if (!PlotFrame::Create(parent, id, pos, size, style)) return false;
    SetAxisRange(0, 0, PLOT_DAY, false);
    m_plotPadX = 12;
    UpdatePlotArea();
    m_labelGrid = true;   // X labels and vertical grid lines from GetXLabel
    m_showPoints = true;
    m_rectZoom = false;   // a rubber band zooms X only
    m_hotSpots = true;
    m_plotBackColour = wxColour(0, 80, 0);
    // The view may be absent, so its colour is set only when it exists.
    if (m_view) m_view->SetBackgroundColour(m_plotBackColour);
    m_gridColour = wxColour(0, 128, 0);
    m_highlightColour = wxColour(0, 192, 0);
    SetMaxZoom(3000.0, 20.0);
    // The zoom step is ten times the zoom at creation.
    m_zoomStep = static_cast<float>(10.0 * ZoomX());
    const VarnelApp& app = wxGetApp();
    m_showRefLine = true;
    m_refLineValue = static_cast<float>(app.m_markerPos);
    m_refLineColour = wxColour(255, 255, 255);
    m_backColour = wxColour(32, 32, 48);   // both axis strips
    m_titleColour = wxColour(255, 255, 232);
    // The dB axis is built last from the application's scale and offset settings, then everything
    // is redrawn once.
    SetOffset9dB(app.m_offset9dB);
    RefreshAll();
    return true;
}

// Without a view the zoom is taken as 1.
double MyPlotFrame::ZoomX() const { return m_view ? m_view->m_zoomX : 1.0; }

void MyPlotFrame::SetOffset9dB(bool on) {
    m_offset9dB = on;
    const bool logScale = wxGetApp().m_logScale;
    // Old labels are removed first so that switching offset or scale does not pile up ticks.
    ClearYTicks();
    m_yAxis.m_log = logScale;
    if (logScale) {
        SetAxisRangeFloat(1, -96.0f, 0.0f, true);
        // With the offset each label stands at its level but reads 9 dB higher, e.g. level -9
        // reads "0" and -89 reads "-80"; without it the labels read their own levels.
        static const int levels[8] = {0, -1, -3, -9, -18, -34, -59, -89};
        static const char* withOffset[8] = {"9", "8", "6", "0", "-9", "-25", "-50", "-80"};
        static const int plain[8] = {0, -1, -3, -6, -12, -24, -48, -96};
        for (int i = 0; i < 8; ++i) {
            if (on) AddLabelFloat(1, static_cast<float>(levels[i]), withOffset[i]);
            else AddLabelFloat(1, static_cast<float>(plain[i]), wxString::Format("%d", plain[i]));
        }
    } else {
        SetAxisRangeFloat(1, -48.0f, 0.0f, false);
        // Sixteen labels run from 0 to -45 every 3 dB; with the offset, -9 reads "  0" and 0 reads
        // "  9".
        for (int v = 0; v >= -45; v -= 3) {
            const double shown = v + (on ? 9.0 : 0.0);
            AddLabelFloat(1, static_cast<float>(v), wxString::Format("%3.0f", shown));
        }
    }
}

// The time labels and their spacing come from PlotTimeLabel at the current zoom.
bool MyPlotFrame::GetXLabel(int x, wxString& text) { return PlotTimeLabel(x, static_cast<float>(ZoomX()), text); }

float MyPlotFrame::LevelAtRow(int y) const {
    // The level of a row: the highest value, in steps of 0.001 dB down from the
    // axis maximum, whose row reaches y (or the plot's bottom edge). Rows grow as
    // levels fall, so a binary search finds it.
    const float top = static_cast<float>(m_yAxis.m_fMax);
    const float bottom = static_cast<float>(m_yAxis.m_fMin);
    const int lastRow = m_plotArea.y + m_plotArea.height;
    const int target = std::min(y, lastRow);
    bool in = false;
    auto rowOf = [&](int64_t k) { return ValueToPixelY(1, top - 0.001f * static_cast<float>(k), &in); };
    // hi is the number of 0.001 dB steps across the axis, 48000 for -48..0; an empty or inverted
    // range returns the top.
    int64_t lo = 0, hi = static_cast<int64_t>(std::ceil((top - bottom) / 0.001f));
    if (hi <= 0) return top;
    // When even the axis bottom lies above the target row, the bottom level is returned.
    if (rowOf(hi) < target) return top - 0.001f * static_cast<float>(hi);
    while (lo < hi) {
        const int64_t mid = (lo + hi) / 2;
        // Keeps the smallest step whose row reaches the target.
        if (rowOf(mid) >= target) hi = mid;
        else lo = mid + 1;
    }
    return top - 0.001f * static_cast<float>(lo);
}

wxString MyPlotFrame::GetHotSpotText(int x, int y) {
    // No data or no curve area gives no tooltip text.
    if (m_dataLength == 0 || m_plotArea.width <= 0) return wxString();
    const double w = m_plotArea.width;
    const double r = m_xAxis.m_iMax - m_xAxis.m_iMin;
    auto secondsAt = [&](int px) {
        // A pixel maps to half-seconds by the axis range over the area width, rounded, then to
        // whole seconds. With width 1000 over 172800, pixel 500 is 86400 half-seconds, which is
        // 43200 s, noon.
        const int64_t xv = static_cast<int64_t>(px * r / w + 0.5);
        return static_cast<int64_t>(xv * 0.5);
    };
    const int64_t sec = secondsAt(x);
    float level = LevelAtRow(y);
    if (m_offset9dB) level += 9.0f;
    wxString text = wxString::FromAscii(FigureText(level).c_str()) + " dB\n" + ClockText(sec);
    // While a press is held, the press column (moved by the scroll start, less the padding) gives
    // a third line with the time between it and the pointer, in either direction.
    if (m_view && m_view->m_pressX != -1) {
        const int a = m_view->GetViewStart().x + m_view->m_pressX - m_plotPadX;
        const int64_t span = std::llabs(sec - secondsAt(a));
        text += "\n" + ClockText(span);
    }
    return text;
}

void MyPlotFrame::GetVisibleRange(unsigned& start, unsigned& end) {
    // The scroll start less the padding is the offset that PlotVisibleRange takes.
    const int o = (m_view ? m_view->GetViewStart().x : 0) - m_plotPadX;
    PlotVisibleRange(m_plotArea.width, m_plotArea.x, m_xAxis.m_iMax - m_xAxis.m_iMin, o,
                     static_cast<float>(ZoomX()), start, end);
}

float MyPlotFrame::GetVisibleGroupLevel(unsigned offset, int curveIndex) {
    if (m_curves.IsEmpty() || curveIndex < 0 || static_cast<size_t>(curveIndex) >= m_curves.GetCount()) return 0.0f;
    Curve* curve = m_curves.Item(curveIndex)->GetData();
    CurveList group;
    // A grouped curve stands for its whole group; an ungrouped one is measured alone.
    if (curve->m_group >= 0) GetGroupCurves(curve->m_group, group);
    else group.Append(curve);
    if (group.IsEmpty()) return 0.0f;
    unsigned start = 0, end = 0;
    // The range comes from the given offset, not from the current scroll position.
    PlotVisibleRange(m_plotArea.width, m_plotArea.x, m_xAxis.m_iMax - m_xAxis.m_iMin, static_cast<int>(offset),
                     static_cast<float>(ZoomX()), start, end);
    float sum = 0.0f;
    int count = 0;
    for (Curve* c : group) {
        if (!c->m_x || !c->m_y) continue;
        for (int i = 0; i < c->m_count; ++i) {
            if (c->m_x[i] < static_cast<int>(start) || c->m_x[i] > static_cast<int>(end)) continue;
            // Levels become amplitudes, which are squared and averaged, and the root is taken back
            // to dB. A point at 0 dB and one very far below average to about -3.01 dB.
            const float a = std::pow(10.0f, c->m_y[i] / 20.0f);
            sum += a * a;
            ++count;
        }
    }
    if (count == 0) return 0.0f;
    const float rms = std::sqrt(sum / count);
    // An amplitude at or below 1e-11 reads -97, below the bottom of either axis.
    float level = rms > 1e-11f ? 20.0f * std::log10(rms) : -97.0f;
    if (m_offset9dB) level += 9.0f;
    return level;
}
