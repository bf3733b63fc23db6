/*
 * Paints the two axis strips beside a plot: AxisX puts ticks and labels along the horizontal strip
 * and AxisY labels along the vertical one, both reading scale, colours, fonts and label lists from
 * the PlotFrame in m_frame. Each strip binds paint, left-click and focus events, and a click or
 * focus hands focus back to the frame's view. Painting uses a buffered DC, PrepareDC and then
 * Draw, which first fills the visible part through PaintStripBase. X labels are collected first
 * and placed together by plotmath::PlaceAxisLabels, so crowded labels thin the same way wherever
 * the strip is scrolled.
 */
#include "Axis.h"

#include <wx/dcbuffer.h>

#include <vector>

#include "PlotFrame.h"
#include "PlotMath.h"

wxIMPLEMENT_DYNAMIC_CLASS(AxisX, scrlBase);
wxIMPLEMENT_DYNAMIC_CLASS(AxisY, scrlBase);

namespace {

// Common start of both strips' painting: the visible part of the canvas in the
// panel's strip colour. False when there is nothing more to draw.
bool PaintStripBase(wxDC& dc, const PlotFrame& f, const wxPoint& s, const wxSize& c, int plotExtent) {
    // A transparent pen makes the rectangle a pure fill; when the frame's background colour is not
    // set (IsOk false) the strip is filled white.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(f.m_backColour.IsOk() ? f.m_backColour : *wxWHITE));
    dc.DrawRectangle(s.x, s.y, c.x, c.y);
    // With a plot extent of 0 or 1 pixels there is no room for ticks, so only the background is
    // painted and pen, font and text colour stay unset.
    if (plotExtent <= 1) return false;
    dc.SetPen(wxPen(f.m_axisColour, 1, wxPENSTYLE_SOLID));
    dc.SetFont(f.m_font);
    dc.SetTextForeground(f.GetForegroundColour());
    return true;
}

}  // namespace

// ---- AxisX ------------------------------------------------------------------

AxisX::AxisX(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    Create(parent, id, pos, size, style);
}

bool AxisX::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    // Handlers are bound only after the base window exists; when the base Create fails false is
    // returned with no events bound.
    if (!scrlBase::Create(parent, id, pos, size, style)) return false;
    BindEvents();
    return true;
}

void AxisX::BindEvents() {
    Bind(wxEVT_PAINT, &AxisX::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &AxisX::OnLeftDown, this);
    Bind(wxEVT_SET_FOCUS, &AxisX::OnSetFocus, this);
}

void AxisX::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // The paint DC is made before the frame check, so a paint event is still answered with a DC
    // while no frame is attached.
    if (!m_frame) return;
    // PrepareDC applies the scroll offset, so Draw works in canvas coordinates and s marks the
    // visible part's start.
    PrepareDC(dc);
    Draw(dc);
}

void AxisX::OnLeftDown(wxMouseEvent&) {
    if (m_frame) m_frame->FocusView(true);
}

void AxisX::OnSetFocus(wxFocusEvent&) {
    if (m_frame) m_frame->FocusView(true);
}

void AxisX::Draw(wxDC& dc) {
    if (!m_frame) return;
    PlotFrame& f = *m_frame;
    const wxPoint s = GetViewStart();
    const wxSize c = GetClientSize();
    if (!PaintStripBase(dc, f, s, c, f.m_plotArea.width)) return;
    const PlotAxis& ax = f.m_xAxis;
    if (ax.m_isFloat) return;  // float X axes get no ticks and no labels

    // Done in long long so that m_iMax - m_iMin cannot overflow int when the bounds lie far apart,
    // e.g. -2000000000 and 2000000000.
    const long long range = (long long)ax.m_iMax - ax.m_iMin;
    const int right = s.x + c.x - 1;
    // An offset that would pass m_iMax yields column -1 with in false, so steps beyond the axis
    // end are never drawn.
    auto px = [&](long long off, bool* in) {
        const long long v = ax.m_iMin + off;
        if (v > ax.m_iMax) {
            *in = false;
            return -1;
        }
        return f.ValueToPixelX(0, int(v), in);
    };
    // Only columns strictly between the first and last visible column count; those on the border
    // get neither tick nor label.
    auto visible = [&](int col, bool in) { return in && s.x < col && col < right; };
    // Labels of visible columns are collected and drawn at the end, each whole
    // in view or not at all. Only at the ends of the canvas, which scrolling
    // cannot move past, does a label move inside rather than go. Each carries
    // its place among all labels of the axis, so when they crowd, the same
    // evenly spaced ones stay wherever the strip is scrolled.
    std::vector<wxString> texts;
    std::vector<plotmath::AxisLabel> boxes;
    auto label = [&](int col, const wxString& text, long long index) {
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(text, &tw, &th);
        plotmath::AxisLabel box;
        box.column = col;
        box.width = tw;
        box.index = index;
        boxes.push_back(box);
        texts.push_back(text);
    };
    auto drawLabels = [&] {
        wxCoord gap = 0, th = 0;
        dc.GetTextExtent(" ", &gap, &th);
        // The two flags tell the placer whether the visible edges are the canvas ends, the only
        // places a label may be moved inside; the gap between labels is the width of one blank.
        plotmath::PlaceAxisLabels(boxes, s.x, s.x + c.x, s.x <= 0, s.x + c.x >= GetVirtualSize().x, gap);
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].shown) dc.DrawText(texts[i], boxes[i].x, s.y + 2);
    };
    auto tick = [&](int col) { dc.DrawLine(col, 0, col, 3); };

    if (f.m_labelGrid) {
        const int step = plotmath::LabelStep(f.m_labelStep);
        std::vector<long long> values;
        plotmath::ForEachVisibleStep(range + step, step, s.x, right, px, [&](long long k, int col, bool in) {
            if (!visible(col, in)) return;
            wxString text;
            // Only steps that GetXLabel names get a label; their offsets are kept so LabelIndices
            // can replace the placeholder index 0 given here.
            if (f.GetXLabel(int(ax.m_iMin + k * step), text)) {
                label(col, text, 0);
                values.push_back(k * step);
            }
        });
        // The owner labels some of the steps (full hours, say): count in the
        // interval between its labels.
        const std::vector<long long> indices = plotmath::LabelIndices(values, 0);
        // indices lines up with boxes because label and values.push_back are always called
        // together in the branch above.
        for (size_t i = 0; i < boxes.size(); ++i) boxes[i].index = indices[i];
        drawLabels();
        return;
    }
    if (f.m_autoXTicks) {
        wxString maxText;
        f.GetXLabel(ax.m_iMax, maxText);
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(maxText, &tw, &th);
        bool in0, in1;
        // d5 is the pixel width of five axis units, e.g. 3 px per unit gives 15; it and the width
        // of the m_iMax label decide the tick step u and the label period e.
        const int d5 = (f.ValueToPixelX(0, ax.m_iMin + 1, &in1) - f.ValueToPixelX(0, ax.m_iMin, &in0)) * 5;
        const int u = plotmath::AutoTickStep(int(range), tw, f.m_plotArea.width);
        const int e = plotmath::AutoLabelPeriod(tw, d5);
        plotmath::ForEachVisibleStep(range, u, s.x, right, px, [&](long long k, int col, bool in) {
            if (!visible(col, in)) return;
            tick(col);
            // Every e-th tick is labelled and carries index k / e, so a given tick keeps the same
            // place among the labels however the strip is scrolled.
            if (k % e == 0) {
                wxString text;
                f.GetXLabel(int(ax.m_iMin + k * u), text);
                label(col, text, k / e);
            }
        });
        drawLabels();
        return;
    }
    // Tick lists, thinned so that about one label fits per label width.
    wxCoord lw = 0, zw = 0, th = 0;
    dc.GetTextExtent(ax.m_longestLabel, &lw, &th);
    dc.GetTextExtent("0", &zw, &th);
    // After each taken label skip becomes k - 1, so with k = 3 records 0, 3, 6 are used; taken
    // counts them visible or not, keeping indices stable while scrolling.
    const int k = plotmath::XListThinning(lw, zw, int(ax.m_labels.GetCount()), f.m_plotArea.width);
    int skip = 0;
    long long taken = 0;  // records not skipped, visible or not
    for (TicList::compatibility_iterator n = ax.m_labels.GetFirst(); n; n = n->GetNext()) {
        if (skip > 0) {
            --skip;
            continue;
        }
        const TickRecord* r = n->GetData();
        bool in;
        const int col = f.ValueToPixelX(0, r->m_iValue, &in);
        if (visible(col, in)) label(col, r->m_label, taken);
        ++taken;
        skip = k - 1;
    }
    drawLabels();
    // Ticks are thinned on their own: skip becomes tickSkip after each drawn tick, so tickSkip 2
    // draws ticks 0, 3, 6.
    const int tickSkip = plotmath::XTickSkip(int(ax.m_ticks.GetCount()), f.m_plotArea.width);
    skip = 0;
    for (TicList::compatibility_iterator n = ax.m_ticks.GetFirst(); n; n = n->GetNext()) {
        if (skip > 0) {
            --skip;
            continue;
        }
        bool in;
        const int col = f.ValueToPixelX(0, n->GetData()->m_iValue, &in);
        if (in && col < right) tick(col);
        skip = tickSkip;
    }
}

// ---- AxisY ------------------------------------------------------------------

AxisY::AxisY(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    Create(parent, id, pos, size, style);
}

bool AxisY::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    if (!scrlBase::Create(parent, id, pos, size, style)) return false;
    BindEvents();
    return true;
}

void AxisY::BindEvents() {
    Bind(wxEVT_PAINT, &AxisY::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &AxisY::OnLeftDown, this);
    Bind(wxEVT_SET_FOCUS, &AxisY::OnSetFocus, this);
}

void AxisY::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    if (!m_frame) return;
    PrepareDC(dc);
    Draw(dc);
}

void AxisY::OnLeftDown(wxMouseEvent&) {
    if (m_frame) m_frame->FocusView(true);
}

void AxisY::OnSetFocus(wxFocusEvent&) {
    if (m_frame) m_frame->FocusView(true);
}

void AxisY::Draw(wxDC& dc) {
    if (!m_frame) return;
    PlotFrame& f = *m_frame;
    const wxPoint s = GetViewStart();
    const wxSize c = GetClientSize();
    const wxSize v = GetVirtualSize();
    if (!PaintStripBase(dc, f, s, c, f.m_plotArea.height)) return;
    const PlotAxis& ax = f.m_yAxis;
    if (!ax.m_isFloat) return;  // only float Y axes are labelled

    wxCoord w = 0, h = 0, descent = 0;
    dc.GetTextExtent("123", &w, &h, &descent);
    // Thinning uses the line height of a digit text plus its descent and one pixel as the room one
    // label needs.
    const int k = plotmath::YThinning(int(ax.m_labels.GetCount()), h + descent + 1, f.m_plotArea.height);
    const int bottom = s.y + c.y;

    // Records outside the axis range are passed over without being counted.
    auto walk = [&](const TicList& list, auto draw) {
        int skip = 0;
        for (TicList::compatibility_iterator n = list.GetFirst(); n; n = n->GetNext()) {
            if (skip > 0) {
                --skip;
                continue;
            }
            const TickRecord* r = n->GetData();
            // A record outside the axis range is passed over before skip is set, so it uses up
            // none of the thinning count.
            if (r->m_fValue < ax.m_fMin || r->m_fValue > ax.m_fMax) continue;
            bool in;
            const int y = f.ValueToPixelY(1, float(r->m_fValue), &in);
            if (in && y < bottom) draw(r, y);
            skip = k - 1;
        }
    };
    walk(ax.m_labels, [&](const TickRecord* r, int y) {
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(r->m_label, &tw, &th);
        // Labels are right-aligned 5 pixels from the strip's right edge and centred vertically on
        // the value's row.
        dc.DrawText(r->m_label, v.x - tw - 5, y - th / 2);
    });
    // Each tick is a short horizontal line at the strip's right edge, level with its value.
    walk(ax.m_ticks, [&](const TickRecord*, int y) { dc.DrawLine(s.x + v.x - 4, y, s.x + v.x - 1, y); });
}
