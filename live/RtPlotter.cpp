#include "RtPlotter.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/tooltip.h>

#include "StrHlp.h"
#include "TabForward.h"

wxIMPLEMENT_DYNAMIC_CLASS(RtPlotter, wxControl);

wxBEGIN_EVENT_TABLE(RtPlotter, wxControl)
    EVT_MOTION(RtPlotter::OnMotion)
    EVT_LEFT_DOWN(RtPlotter::OnLeftDown)
    EVT_LEFT_UP(RtPlotter::OnLeftUp)
    EVT_KEY_DOWN(RtPlotter::OnKeyDown)
    EVT_PAINT(RtPlotter::OnPaint)
    EVT_SET_FOCUS(RtPlotter::OnSetFocus)
    EVT_KILL_FOCUS(RtPlotter::OnKillFocus)
    EVT_SIZE(RtPlotter::OnSize)
    EVT_ERASE_BACKGROUND(RtPlotter::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace {

const wxColour kZeroLineColour(0, 192, 0);

}  // namespace

RtPlotter::RtPlotter() { Init(); }

RtPlotter::RtPlotter(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    Init();
    Create(parent, id, pos, size, style);
}

RtPlotter::~RtPlotter() {
    if (m_clock) LiveFrameClock::Detach(this);
    m_clock = nullptr;
    wxCriticalSectionLocker lock(m_lock);
    m_data.ClearCurves();
}

void RtPlotter::Init() {
    m_title.clear();
    m_plotColour = wxColour(0, 80, 0);
    m_bgColour = wxColour(32, 32, 48);
    m_gridColour = wxColour(0, 128, 0);
    m_labelColour = wxColour(255, 255, 220);
    m_titleColour = wxColour(255, 255, 255);
    m_font = *wxSMALL_FONT;
    m_font.SetPointSize(7);
    m_titleFont = wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).Bold());
    m_scale = livemath::LogScale();
    m_offset9dB = true;
    m_plotRect = wxRect();
    m_topMargin = 16;
    m_bottomMargin = 12;
    m_leftMargin = 22;
    m_rightMargin = 2;
    m_markerColour = wxColour(255, 255, 255);
    m_markerPos = -9.0f;
    m_showMarker = true;
    m_markerStyle = wxPENSTYLE_DOT;
    wxCriticalSectionLocker lock(m_lock);
    m_data.m_labelInterval = 40;
    m_data.m_maxPoints = 0;
    m_data.m_rowCount = 0;
}

bool RtPlotter::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    const bool ok = wxControl::Create(parent, id, pos, size, style, wxDefaultValidator, "control");
    if (ok) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        // Fixed once: left unset, every paint would ask the theme for them again.
        SetOwnBackgroundColour(m_bgColour);
        SetOwnForegroundColour(m_labelColour);
        SetOwnFont(m_font);
        RecalcLayout();
        // Empty until the pointer is over the plot area: a placeholder text would
        // show while the pointer rests without moving.
        SetToolTip(new wxToolTip(wxString()));
        m_clock = LiveFrameClock::Attach(this);
    }
    wxToolTip::Enable(true);
    wxToolTip::SetDelay(0);
    return ok;
}

wxSize RtPlotter::DoGetBestSize() const { return wxSize(400, 100); }

// ---------------------------------------------------------------------------
// Curves and data

void RtPlotter::ClearCurves() {
    {
        wxCriticalSectionLocker lock(m_lock);
        m_data.ClearCurves();
    }
    InvalidateStatic();
    Refresh();
}

int RtPlotter::AddCurve(const wxString& name, const wxColour& colour) {
    InvalidateStatic();  // a new legend box
    wxCriticalSectionLocker lock(m_lock);
    return m_data.AddCurve(name, colour);
}

void RtPlotter::AddValue(int curve, float value, const wxString& timeText) {
    wxCriticalSectionLocker lock(m_lock);
    m_data.AddValue(curve, value, timeText);
}

void RtPlotter::AddValues(unsigned int count, const float* values, const wxString& timeText) {
    {
        wxCriticalSectionLocker lock(m_lock);
        m_data.AddValues(count, values, timeText);
    }
    if (m_clock) m_clock->MarkDue(this);
}

void RtPlotter::OnLiveFrame() { Refresh(); }

int RtPlotter::GetCurveCount() const {
    wxCriticalSectionLocker lock(m_lock);
    return m_data.CurveCount();
}

int RtPlotter::GetPointCount(int curve) const {
    wxCriticalSectionLocker lock(m_lock);
    return m_data.PointCount(curve);
}

int RtPlotter::GetRowCount() const {
    wxCriticalSectionLocker lock(m_lock);
    return m_data.m_rowCount;
}

int RtPlotter::GetMaxPoints() const {
    wxCriticalSectionLocker lock(m_lock);
    return m_data.m_maxPoints;
}

// ---------------------------------------------------------------------------
// Display settings

void RtPlotter::SetLogScale(bool logScale) {
    m_scale = logScale ? livemath::LogScale() : livemath::LinearScale();
    InvalidateStatic();
    Refresh();
}

void RtPlotter::SetOffset9dB(bool on) {
    m_offset9dB = on;
    InvalidateStatic();
    Refresh();
}

void RtPlotter::SetMarkerPos(float levelDb) {
    m_markerPos = levelDb;
    Refresh();
}

void RtPlotter::SetShowMarker(bool show) {
    m_showMarker = show;
    Refresh();
}

void RtPlotter::SetCaption(const wxString& text) {
    m_title = text;
    InvalidateStatic();
    Refresh();
}

void RtPlotter::SetCaptionColour(const wxColour& colour) {
    m_titleColour = colour;
    InvalidateStatic();
    Refresh();
}

// ---------------------------------------------------------------------------
// Geometry

void RtPlotter::RecalcLayout() {
    const wxSize client = GetClientSize();
    const livemath::Area a = livemath::LayoutArea(client.x, client.y, m_leftMargin, m_topMargin,
                                                  m_rightMargin, m_bottomMargin);
    m_plotRect = wxRect(a.left, a.top, a.width, a.height);
    InvalidateStatic();
    wxCriticalSectionLocker lock(m_lock);
    m_data.SetMaxPoints(a.width);
}

int RtPlotter::ValueToY(float value) const {
    return livemath::ValueToY(value, m_scale, m_plotRect.y, m_plotRect.height);
}

void RtPlotter::BuildScale(wxArrayString& labels, wxArrayInt& positions) const {
    labels.Empty();
    positions.Empty();
    for (const livemath::Tick& t : livemath::ScaleTicks(m_scale, m_offset9dB)) {
        labels.Add(t.label);
        positions.Add(ValueToY(t.value));
    }
}

wxString RtPlotter::LevelTipAt(const wxPoint& pt) const {
    const wxRect& r = m_plotRect;
    if (pt.x < r.x || pt.y < r.y || pt.x - r.x >= r.width || pt.y - r.y >= r.height) return wxString();
    const float level = livemath::LevelAtY(pt.y, m_scale, r.y, r.height);
    return livemath::LevelText(level, m_offset9dB);
}

// ---------------------------------------------------------------------------
// Drawing
//
// In the order of the reference paint: background, plot area, caption, scale;
// then for each curve its legend box and its points (the first curve with its
// time lines and labels); the marker last. The cached paint keeps that order
// except that all legend boxes are in the static layer, under the curves: they
// lie in the top margin, which neither a curve nor a time line reaches, so no
// pixel changes.

void RtPlotter::DrawBackground(wxDC& dc) {
    const wxSize client = GetClientSize();
    const wxRect& r = m_plotRect;

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_bgColour));
    dc.DrawRectangle(0, 0, client.x, client.y);

    if (r.width > 0 && r.height > 0) {
        dc.SetBrush(wxBrush(m_plotColour));
        dc.DrawRectangle(r.x, r.y - 2, r.width, r.height + 4);
    }

    if (!m_title.empty()) {
        // The caption begins with the sender's name as it was sent: its control
        // characters are drawn as U+FFFD, else a line break in it would run the
        // caption down over the plot.
        const wxString caption = ShowableText(m_title);
        dc.SetFont(m_titleFont);
        dc.SetTextForeground(m_titleColour);
        const wxSize ext = dc.GetTextExtent(caption);
        dc.DrawText(caption, client.x - 1 - ext.x, 0);
    }
}

void RtPlotter::PaintTo(wxDC& dc) {
    DrawBackground(dc);
    const wxRect& r = m_plotRect;
    // A plot area without size has nowhere to put scale, curves or marker.
    if (r.width <= 0 || r.height <= 0) return;
    DrawScale(dc, wxRect(0, r.y, m_leftMargin, r.height));
    DrawCurves(dc);
    DrawMarker(dc);
}

void RtPlotter::PaintCachedTo(wxDC& dc) {
    if (!EnsureStaticLayer()) {
        PaintTo(dc);
        return;
    }
    dc.DrawBitmap(m_staticLayer, 0, 0, false);
    const wxRect& r = m_plotRect;
    if (r.width <= 0 || r.height <= 0) return;
    DrawCurvesLocked(dc, false, TimeLabelGap(dc), [&](const wxString& t) { return TimeLabelWidth(dc, t); });
    DrawMarker(dc);
}

bool RtPlotter::EnsureStaticLayer() {
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0) return false;
    if (m_staticValid && m_staticLayer.IsOk() && m_staticLayer.GetSize() == client) return true;
    if (!m_staticLayer.IsOk() || m_staticLayer.GetSize() != client) {
        m_staticLayer = wxBitmap(client.x, client.y);
        if (!m_staticLayer.IsOk()) return false;
    }
    {
        wxMemoryDC mdc(m_staticLayer);
        if (!mdc.IsOk()) return false;
        DrawBackground(mdc);
        const wxRect& r = m_plotRect;
        if (r.width > 0 && r.height > 0) {
            DrawScale(mdc, wxRect(0, r.y, m_leftMargin, r.height));
            DrawLegends(mdc);
        }
    }
    m_staticValid = true;
    ++m_staticBuilds;
    return true;
}

void RtPlotter::DrawScale(wxDC& dc, const wxRect& strip) {
    const wxRect& r = m_plotRect;
    const wxPen gridPen(m_gridColour, 1, wxPENSTYLE_SOLID);
    const wxPen zeroPen(kZeroLineColour, 1, wxPENSTYLE_SOLID);
    dc.SetFont(m_font);
    dc.SetTextForeground(m_labelColour);

    wxCoord hm = 0, wm = 0, dm = 0;
    dc.GetTextExtent("-48", &wm, &hm, &dm);

    wxArrayString labels;
    wxArrayInt positions;
    BuildScale(labels, positions);
    const size_t n = labels.GetCount();
    const size_t step = size_t(livemath::ScaleStep(r.height, n, hm - dm));
    const int right = strip.x + strip.width;  // labels end 3 pixels left of the plot area
    for (size_t i = 0; i < n; i += step) {
        dc.SetPen(livemath::LeadingInteger(labels[i]) == 0 ? zeroPen : gridPen);
        const int y = positions[i];
        dc.DrawLine(right - 2, y, r.x + r.width, y);
        wxCoord wl = 0, hl = 0;
        dc.GetTextExtent(labels[i], &wl, &hl);
        dc.DrawText(labels[i], right - wl - 3, y - hl / 2);
    }
}

namespace {

// The legend box of one curve at (lx, 1), its name centred in the curve's
// colour; lx moves on past it.
void DrawLegendBox(wxDC& dc, const PlotCurve& curve, const wxFont& font, const wxColour& fill, int& lx) {
    dc.SetFont(font);
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(curve.m_name, &w, &h);
    dc.SetTextForeground(curve.m_colour);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(lx, 1, w + 5, h + 2);
    dc.DrawText(curve.m_name, lx + (w + 5 - w) / 2, 1 + (h + 2 - h) / 2);
    lx += w + 5 + 1;
}

}  // namespace

void RtPlotter::DrawLegends(wxDC& dc) {
    wxCriticalSectionLocker lock(m_lock);
    int lx = m_plotRect.x;
    for (CurveSet::compatibility_iterator cn = m_data.m_curves.GetFirst(); cn; cn = cn->GetNext())
        DrawLegendBox(dc, *cn->GetData(), m_font, m_plotColour, lx);
}

void RtPlotter::DrawCurves(wxDC& dc) {
    // Everything measured afresh: this is the reference the cached paint equals.
    dc.SetFont(m_font);
    const int gap = dc.GetTextExtent(" ").x;
    DrawCurvesLocked(dc, true, gap, [&dc](const wxString& t) { return dc.GetTextExtent(t).x; });
}

template <class Measure>
void RtPlotter::DrawCurvesLocked(wxDC& dc, bool withLegend, int labelGap, Measure measure) {
    const wxRect& r = m_plotRect;
    const wxPen timePen(m_gridColour, 1, wxPENSTYLE_SOLID);
    wxCriticalSectionLocker lock(m_lock);
    int lx = r.x;
    int index = 0;
    for (CurveSet::compatibility_iterator cn = m_data.m_curves.GetFirst(); cn; cn = cn->GetNext(), ++index) {
        const PlotCurve* curve = cn->GetData();
        if (withLegend) DrawLegendBox(dc, *curve, m_font, m_plotColour, lx);

        dc.SetFont(m_font);
        dc.SetTextForeground(m_labelColour);
        const wxPen curvePen(curve->m_colour, 1, wxPENSTYLE_SOLID);

        // One stroke per curve: a stroke per point pair costs the toolkit a path
        // and a round trip each. The first curve's time lines go under it, their
        // labels below the plot area, where no curve reaches.
        m_curvePoints.clear();
        m_labelled.clear();
        int x = r.x;
        for (PlotList::compatibility_iterator pn = curve->m_points.GetFirst(); pn; pn = pn->GetNext(), ++x) {
            const PlotPoint* p = pn->GetData();
            m_curvePoints.emplace_back(x, ValueToY(p->m_value));
            if (index == 0 && !p->m_label.empty()) m_labelled.emplace_back(x, &p->m_label);
        }
        // Through the graphics context where there is one: all time lines in one
        // stroke (they never overlap, so the pixels are those of one stroke each),
        // and text without the bounding-box bookkeeping that measures it again.
        wxGraphicsContext* gc = dc.GetGraphicsContext();
        dc.SetPen(timePen);
        if (gc && !m_labelled.empty()) {
            wxGraphicsPath lines = gc->CreatePath();
            for (const auto& l : m_labelled) {
                lines.MoveToPoint(l.first, r.y - 1);
                lines.AddLineToPoint(l.first, r.y + r.height + 2);
            }
            gc->StrokePath(lines);
        } else {
            for (const auto& l : m_labelled) dc.DrawLine(l.first, r.y - 1, l.first, r.y + r.height + 2);
        }
        dc.SetPen(curvePen);
        if (m_curvePoints.size() == 1)
            dc.DrawPoint(m_curvePoints[0]);
        else if (m_curvePoints.size() > 1)
            dc.DrawLines(int(m_curvePoints.size()), m_curvePoints.data());
        livemath::TimeLabelSpacer spacer(labelGap);
        for (const auto& l : m_labelled) {
            const wxCoord lw = measure(*l.second);
            const int left = l.first - lw / 2;
            if (!spacer.Take(left, lw)) continue;
            if (gc)
                gc->DrawText(*l.second, left, r.y + r.height + 1);
            else
                dc.DrawText(*l.second, left, r.y + r.height + 1);
        }
    }
}

void RtPlotter::DrawMarker(wxDC& dc) {
    if (!m_showMarker) return;
    const wxRect& r = m_plotRect;
    dc.SetPen(wxPen(m_markerColour, 1, m_markerStyle));
    const int y = ValueToY(m_markerPos);
    dc.DrawLine(m_leftMargin - 2, y, r.x + r.width, y);
}

wxCoord RtPlotter::TimeLabelWidth(wxDC& dc, const wxString& text) {
    auto it = m_labelWidths.find(text);
    if (it != m_labelWidths.end()) return it->second;
    // Labels scroll away; a plot shows a few dozen at most.
    if (m_labelWidths.size() > 512) m_labelWidths.clear();
    dc.SetFont(m_font);
    const wxCoord w = dc.GetTextExtent(text).x;
    m_labelWidths.emplace(text, w);
    return w;
}

int RtPlotter::TimeLabelGap(wxDC& dc) {
    if (m_labelGap < 0) {
        dc.SetFont(m_font);
        m_labelGap = dc.GetTextExtent(" ").x;
    }
    return m_labelGap;
}

std::vector<wxRect> RtPlotter::TimeLabelRects() {
    std::vector<wxRect> rects;
    const wxRect& r = m_plotRect;
    if (r.width <= 0 || r.height <= 0) return rects;
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    dc.SetFont(m_font);
    const int gap = TimeLabelGap(dc);
    wxCriticalSectionLocker lock(m_lock);
    const PlotCurve* curve = m_data.Curve(0);
    if (!curve) return rects;
    livemath::TimeLabelSpacer spacer(gap);
    int x = r.x;
    for (PlotList::compatibility_iterator pn = curve->m_points.GetFirst(); pn; pn = pn->GetNext(), ++x) {
        const PlotPoint* p = pn->GetData();
        if (p->m_label.empty()) continue;
        wxCoord lw = 0, lh = 0;
        dc.GetTextExtent(p->m_label, &lw, &lh);
        const int left = x - lw / 2;
        if (spacer.Take(left, lw)) rects.emplace_back(left, r.y + r.height + 1, lw, lh);
    }
    return rects;
}

// ---------------------------------------------------------------------------
// Event handlers

void RtPlotter::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    try {
        // Composed in memory and put on the window in one piece: strokes and text
        // drawn straight onto the window would each be a request to the display
        // server.
        const wxSize client = GetClientSize();
        if (client.x <= 0 || client.y <= 0) return;
        if (!m_frameBuffer.IsOk() || m_frameBuffer.GetSize() != client) m_frameBuffer = wxBitmap(client.x, client.y);
        if (!m_frameBuffer.IsOk()) return;
        {
            wxMemoryDC mdc(m_frameBuffer);
            PaintCachedTo(mdc);
        }
        dc.DrawBitmap(m_frameBuffer, 0, 0, false);
    } catch (...) {
        // Nothing may escape into the toolkit; the next paint tries again.
    }
}

void RtPlotter::OnEraseBackground(wxEraseEvent&) {}

void RtPlotter::OnSize(wxSizeEvent&) {
    RecalcLayout();
    Refresh();
}

void RtPlotter::OnMotion(wxMouseEvent& event) {
    try {
        const wxString tip = LevelTipAt(event.GetPosition());
        const bool inside = !tip.empty();
        if (inside != m_crossCursor) {
            SetCursor(inside ? wxCursor(wxCURSOR_CROSS) : wxNullCursor);
            m_crossCursor = inside;
        }
        if (wxToolTip* t = GetToolTip()) t->SetTip(tip);
    } catch (...) {
    }
}

void RtPlotter::OnKeyDown(wxKeyEvent& event) { ForwardTabToParent(this, event); }

void RtPlotter::OnLeftDown(wxMouseEvent& event) { event.Skip(); }
void RtPlotter::OnLeftUp(wxMouseEvent& event) { event.Skip(); }
void RtPlotter::OnSetFocus(wxFocusEvent& event) { event.Skip(); }
void RtPlotter::OnKillFocus(wxFocusEvent& event) { event.Skip(); }
