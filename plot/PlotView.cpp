/*
 * Draws one plot panel's scrolling curve area and turns mouse input into range selection,
 * rubber-band zoom, panning and hot-spot tooltips. The view reads its PlotFrame's axes, curves,
 * colours and flags at every paint, and takes its mapping and point-reduction arithmetic from
 * plotmath. A paint shifts a buffered DC by the scroll position so that Draw works in virtual
 * canvas pixels, then paints in this order: background, selection, grid, curves, reference line,
 * curve markers, then the marker line and band overlay. Column runs of curves are cached per curve
 * while a key of view geometry and axis ranges stays equal. The mouse handlers share the press
 * position, the drag mode (0 none, 1 left-button band, 2 right-button pan) and the band, and
 * report selections and scrolls to the frame's parent as queued events.
 */
#include "PlotView.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <set>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/module.h>
#include <wx/tooltip.h>

#include "Axis.h"
#include "PlotFrame.h"
#include "PlotMath.h"
#include "VarnelRes.h"

wxIMPLEMENT_DYNAMIC_CLASS(PlotView, scrlBase);

// Cursors shared by every PlotView. The first Init creates them and PlotCursorModule::OnExit frees
// them, so no view may delete them.
wxCursor* PlotView::s_grabCursor = nullptr;
wxCursor* PlotView::s_zoomCursor = nullptr;
wxCursor* PlotView::s_crossCursor = nullptr;

namespace {

// Builds a cursor from a resource picture with its hotspot set. If the picture cannot be loaded,
// it falls back to a stock cursor, so the result is never null. The caller owns the returned
// cursor.
wxCursor* MakeCursor(const char* picture, int hotX, int hotY, wxStockCursor fallback) {
    wxImage img = VarnelRes::LoadImage(picture);
    if (!img.IsOk()) return new wxCursor(fallback);
    img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hotX);
    img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hotY);
    return new wxCursor(img);
}

// Frees the shared cursors before the toolkit shuts down.
class PlotCursorModule : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override {
        delete PlotView::s_grabCursor;
        delete PlotView::s_zoomCursor;
        delete PlotView::s_crossCursor;
        // Reset to null so that a later Init, if any, builds them again instead of using freed
        // cursors.
        PlotView::s_grabCursor = PlotView::s_zoomCursor = PlotView::s_crossCursor = nullptr;
    }

private:
    wxDECLARE_DYNAMIC_CLASS(PlotCursorModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(PlotCursorModule, wxModule);

// Packs the frame's current mappings and the visible rectangle for the plotmath curve routines.
// The lambdas capture the frame by reference, so the mapping must not outlive it. py drops the
// range flag because the point routines clamp or filter rows themselves.
plotmath::CurveMapping MappingFor(const PlotFrame& f, const wxPoint& s, const wxSize& c) {
    plotmath::CurveMapping m;
    m.px = [&f](int v, bool* in) { return f.ValueToPixelX(0, v, in); };
    m.py = [&f](float v) {
        bool in;
        return f.ValueToPixelY(1, v, &in);
    };
    m.sx = s.x;
    m.sy = s.y;
    m.cw = c.x;
    m.ch = c.y;
    // The X range lets ascending X-Y curves skip straight to their visible run.
    m.xMin = f.m_xAxis.m_iMin;
    m.xMax = f.m_xAxis.m_iMax;
    return m;
}

// Clamps v into [m_iMin, m_iMax]: with a range of [0, 100], 150 gives 100 and -5 gives 0.
int ClampToXRange(const PlotAxis& ax, int v) { return std::min(std::max(v, ax.m_iMin), ax.m_iMax); }

}  // namespace

PlotView::PlotView() { Init(); }

PlotView::PlotView(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    Init();
    Create(parent, id, pos, size, style);
}

// Press coordinates of -1 mean no button is held; OnMotion relies on this to tell hovering from
// dragging.
void PlotView::Init() {
    m_frame = nullptr;
    m_anchorX = m_anchorY = 0;
    m_pressX = m_pressY = -1;
    m_dragMode = 0;
    m_band = wxRect(0, 0, 0, 0);
    m_lineWidth = 1;
    // Each shared cursor is created only while it is still null, so only the first view pays for
    // loading.
    if (!s_grabCursor) s_grabCursor = MakeCursor("plot_cursor_grab.png", 8, 8, wxCURSOR_HAND);
    if (!s_zoomCursor) s_zoomCursor = MakeCursor("plot_cursor_zoom.png", 16 / 5, 16 / 5, wxCURSOR_MAGNIFIER);
    if (!s_crossCursor) s_crossCursor = MakeCursor("plot_cursor_cross.png", 7, 7, wxCURSOR_CROSS);
}

bool PlotView::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    if (!scrlBase::Create(parent, id, pos, size, style)) return false;
    // Tooltips are plain multi-line texts; the short delay is a request only.
    wxToolTip::Enable(true);
    wxToolTip::SetDelay(1);
    // Starts the view with no tooltip attached.
    SetTip("");
    BindEvents();
    return true;
}

void PlotView::BindEvents() {
    Bind(wxEVT_PAINT, &PlotView::OnPaint, this);
    Bind(wxEVT_MOTION, &PlotView::OnMotion, this);
    Bind(wxEVT_LEFT_DOWN, &PlotView::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &PlotView::OnLeftUp, this);
    Bind(wxEVT_MIDDLE_DOWN, &PlotView::OnMiddleDown, this);
    Bind(wxEVT_RIGHT_DOWN, &PlotView::OnRightDown, this);
    Bind(wxEVT_RIGHT_UP, &PlotView::OnRightUp, this);
    Bind(wxEVT_MOUSEWHEEL, &PlotView::OnMouseWheel, this);
    Bind(wxEVT_SIZE, &PlotView::OnSize, this);
    Bind(wxEVT_KILL_FOCUS, &PlotView::OnKillFocus, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &PlotView::OnCaptureLost, this);
    Bind(wxEVT_ENTER_WINDOW, &PlotView::OnEnterWindow, this);
    Bind(wxEVT_LEAVE_WINDOW, &PlotView::OnLeaveWindow, this);
}

// Skips redundant toolkit calls: the same non-empty text already attached, or an empty text while
// the text is already empty. Any other text is attached, and an empty one detaches the tip.
void PlotView::SetTip(const wxString& text) {
    if (text == m_tipText && (m_tipAttached || text.empty())) return;
    m_tipText = text;
    if (text.empty()) {
        if (m_tipAttached) UnsetToolTip();
        m_tipAttached = false;
    } else {
        SetToolTip(text);
        m_tipAttached = true;
    }
}

// ---- notifications ---------------------------------------------------------

void PlotView::PostScrolled() {
    // Nothing is posted without data. The value sent is the scroll position measured from the plot
    // rectangle's left edge, never below 0: with a pad of 10, scroll 5 sends 0 and scroll 30 sends
    // 20.
    if (!m_frame || m_frame->m_dataLength == 0) return;
    wxWindow* parent = m_frame->GetParent();
    if (!parent) return;
    wxCommandEvent ev(EVT_PLOT_SCROLLED, m_frame->GetId());
    ev.SetInt(std::max(0, m_scrollX - m_frame->m_plotPadX));
    ev.SetEventObject(m_frame);
    // Queued, not processed at once, so the parent sees the scroll after the current handler
    // returns.
    parent->GetEventHandler()->AddPendingEvent(ev);
}

// Both wrappers do the base operation and then report the resulting scroll position to the parent.
void PlotView::UpdateVirtualSizeNotify(int width, int height, bool refresh) {
    UpdateVirtualSize(width, height, refresh);
    PostScrolled();
}

void PlotView::ScrollNotify(int x, int y, bool refresh) {
    Scroll(x, y, refresh);
    PostScrolled();
}

// Stores the X value of the marker line only when it maps inside the X range; -1 tells
// DrawOverlays that there is no marker.
void PlotView::DrawCursorLine(int x) {
    if (!m_frame) return;
    bool in = false;
    m_frame->ValueToPixelX(0, x, &in);
    m_frame->m_markerDrawn = in ? x : -1;
    Refresh();
}

// ---- painting --------------------------------------------------------------

void PlotView::OnPaint(wxPaintEvent&) {
    // The paint DC is created before the early return, because a paint handler must construct one
    // even when it draws nothing. PrepareDC then applies the scroll offset.
    wxAutoBufferedPaintDC dc(this);
    if (!m_frame) return;
    PrepareDC(dc);
    try {
        Draw(dc);
    } catch (const std::exception&) {
        // Out of memory for the point lists: this paint stays incomplete.
    }
}

// All drawing here is in virtual canvas pixels; sx and sy are the visible top-left corner. Each
// layer covers only the visible span plus one pixel on every side.
void PlotView::Draw(wxDC& dc) {
    if (!m_frame) return;
    PlotFrame& f = *m_frame;
    const wxPoint s = GetViewStart();
    const wxSize c = GetClientSize();
    const int sx = s.x, sy = s.y, cw = c.x, ch = c.y;
    // Lines are drawn across the visible span only: the rest is clipped anyway,
    // and very wide canvases stay within the drawing library's coordinate range.
    const int left = sx - 1, right = sx + cw + 1, top = sy - 1, bottom = sy + ch + 1;

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(sx, sy, cw, ch);

    // Selected range, under the grid and the curves.
    if (f.m_selStart < f.m_selEnd) {
        // Both ends are clamped into the X range before mapping, so a selection that runs past the
        // data still shades up to the plot's edge.
        bool in;
        const int x1 = f.ValueToPixelX(0, ClampToXRange(f.m_xAxis, f.m_selStart), &in);
        const int x2 = f.ValueToPixelX(0, ClampToXRange(f.m_xAxis, f.m_selEnd), &in);
        const int a = std::max(x1, left), b = std::min(x2, right);
        if (b > a) {
            dc.SetBrush(wxBrush(f.m_selColour));
            dc.DrawRectangle(a, sy, b - a, ch);
        }
    }

    const wxPen gridPen(f.m_gridColour, 1, wxPENSTYLE_SOLID);
    const wxPen highlightPen(f.m_highlightColour, 1, wxPENSTYLE_SOLID);
    dc.SetPen(gridPen);
    dc.SetFont(f.m_font);

    if (f.m_plotArea.width > 1 && f.m_plotArea.height > 1) {
        // Horizontal grid, thinned to about one line per text line.
        const PlotAxis& ya = f.m_yAxis;
        // Horizontal grid lines exist only for a float Y axis. They use the tick list, or the
        // label list when there are no ticks, and they are thinned to about one line per text line
        // (height plus descent plus 1).
        if (ya.m_isFloat) {
            const TicList& list = ya.m_ticks.IsEmpty() ? ya.m_labels : ya.m_ticks;
            wxCoord tw = 0, th = 0, descent = 0;
            dc.GetTextExtent("123", &tw, &th, &descent);
            const int k = plotmath::YThinning(int(list.GetCount()), th + descent + 1, f.m_plotArea.height);
            int skip = 0;
            for (TicList::compatibility_iterator n = list.GetFirst(); n; n = n->GetNext()) {
                // Draws every k-th record: with k = 3 one record is drawn and the next two are
                // skipped. A record outside [m_fMin, m_fMax] is passed over without restarting the
                // count.
                if (skip > 0) {
                    --skip;
                    continue;
                }
                const double val = n->GetData()->m_fValue;
                if (val < ya.m_fMin || val > ya.m_fMax) continue;
                bool in;
                const int y = f.ValueToPixelY(1, float(val), &in);
                // Rows at or below the bottom visible row are left out.
                if (in && y < sy + ch) {
                    // The exact float comparison picks the highlight pen only for the grid line of
                    // the highlighted value itself.
                    dc.SetPen(f.m_highlight && float(val) == f.m_highlightValue ? highlightPen : gridPen);
                    dc.DrawLine(left, y, right, y);
                }
                skip = k - 1;
            }
            dc.SetPen(gridPen);
        }

        // Vertical grid.
        const PlotAxis& xa = f.m_xAxis;
        // Vertical grid lines exist only for an integer X axis.
        if (!xa.m_isFloat) {
            const long long range = (long long)xa.m_iMax - xa.m_iMin;
            // Maps an offset from m_iMin and reports out of range past m_iMax, which is the only
            // way ForEachVisibleStep expects a column to be out of range.
            auto px = [&](long long off, bool* in) {
                const long long val = xa.m_iMin + off;
                if (val > xa.m_iMax) {
                    *in = false;
                    return -1;
                }
                return f.ValueToPixelX(0, int(val), in);
            };
            // Only lines strictly inside the visible columns are drawn, so the first and last
            // visible columns stay free.
            auto visible = [&](int col, bool in) { return in && sx < col && col < sx + cw - 1; };
            auto line = [&](int col) { dc.DrawLine(col, top, col, bottom); };
            if (f.m_labelGrid) {
                const int step = plotmath::LabelStep(f.m_labelStep);
                // The limit is range + step so that m_iMax itself can be visited: with range 100
                // and step 10, k runs from 0 to 10 (values 0 to 100). With a limit of range, k
                // would stop at 9.
                plotmath::ForEachVisibleStep(range + step, step, sx, sx + cw - 1, px, [&](long long k, int col, bool in) {
                    wxString text;
                    // A line is drawn only where the frame has a label for that value.
                    if (visible(col, in) && f.GetXLabel(int(xa.m_iMin + k * step), text)) line(col);
                });
            } else if (f.m_autoXTicks) {
                wxString maxText;
                f.GetXLabel(xa.m_iMax, maxText);
                wxCoord tw = 0, th = 0;
                dc.GetTextExtent(maxText, &tw, &th);
                bool in0, in1;
                // d5 is the pixel width of five X units, measured between the first two values.
                const int d5 = (f.ValueToPixelX(0, xa.m_iMin + 1, &in1) - f.ValueToPixelX(0, xa.m_iMin, &in0)) * 5;
                const int u = plotmath::AutoTickStep(int(range), tw, f.m_plotArea.width);
                const int e = plotmath::AutoLabelPeriod(tw, d5);
                plotmath::ForEachVisibleStep(range, u, sx, sx + cw - 1, px, [&](long long k, int col, bool in) {
                    // Ticks are spaced u units apart; a line is drawn on every e-th tick only.
                    if (visible(col, in) && k % e == 0) line(col);
                });
            } else {
                const TicList& list = xa.m_ticks.IsEmpty() ? xa.m_labels : xa.m_ticks;
                int p = -1;
                for (TicList::compatibility_iterator n = list.GetFirst(); n; n = n->GetNext()) {
                    bool in;
                    const int col = f.ValueToPixelX(0, n->GetData()->m_iValue, &in);
                    // Keeps at least m_minTickGap pixels between accepted ticks. The last accepted
                    // column is updated even for a tick outside the range, so spacing is measured
                    // along the whole list.
                    if (p == -1 || std::abs(col - p) >= f.m_minTickGap) {
                        if (in) line(col);
                        p = col;
                    }
                }
            }
        }

        // Curves are drawn over the grid, and the reference line and curve markers are drawn over
        // the curves.
        if (f.m_xyCurves)
            DrawCurvesXY(dc);
        else
            DrawCurves(dc);

        // Reference line.
        if (f.m_showRefLine) {
            bool in;
            const int y = f.ValueToPixelY(1, f.m_refLineValue, &in);
            if (in) {
                dc.SetPen(wxPen(f.m_refLineColour, 1, wxPenStyle(f.m_refLineStyle)));
                dc.DrawLine(left, y, right, y);
            }
        }

        // Curve markers, dotted in their curve's colour while the curve is visible.
        wxPen pairPen(f.m_gridColour, 1, wxPENSTYLE_DOT);
        // Markers of hidden curves or pairs without a curve are skipped; each one is dotted in its
        // own curve's colour.
        for (TicList::compatibility_iterator n = xa.m_pairs.GetFirst(); n; n = n->GetNext()) {
            const TickRecord* r = n->GetData();
            bool in;
            const int col = f.ValueToPixelX(0, r->m_iValue, &in);
            if (!in || !r->m_curve || !r->m_curve->m_visible) continue;
            pairPen.SetColour(r->m_curve->m_colour);
            dc.SetPen(pairPen);
            dc.DrawLine(col, top, col, bottom);
        }
    }
    DrawOverlays(dc);
}

// Draws what moves without the data changing: the marker line and the rubber band.
void PlotView::DrawOverlays(wxDC& dc) {
    const PlotFrame& f = *m_frame;
    const wxPoint s = GetViewStart();
    const wxSize c = GetClientSize();
    if (f.m_markerDrawn != -1) {
        bool in;
        const int col = f.ValueToPixelX(0, f.m_markerDrawn, &in);
        if (in) {
            // The marker line starts at the visible top once the view is scrolled past the top
            // inset, otherwise at the plot rectangle's top.
            const int top = s.y > f.m_plotPadY ? s.y : f.m_plotArea.y;
            dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
            dc.DrawLine(col, top, col, top + c.y + 1);
        }
    }
    // The band is kept in client coordinates, so the view start is added to draw it on the
    // scrolled DC.
    if (m_band.width != 0 && m_dragMode == 1) {
        wxPen pen(*wxBLACK, 1, wxPENSTYLE_DOT);
        pen.SetCap(wxCAP_BUTT);
        dc.SetPen(pen);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // A band one column wide or at most one row high is drawn as a line, since a rectangle of
        // that size would not show.
        if (m_band.width == 1 || m_band.height <= 1) {
            const int x = s.x + m_band.x, y = s.y + m_band.y;
            dc.DrawLine(x, y, x + std::max(0, m_band.width - 1), y + std::max(1, m_band.height));
        } else {
            dc.DrawRectangle(s.x + m_band.x, s.y + m_band.y, m_band.width, m_band.height);
        }
    }
}

// The key holds everything a cached column run depends on; any difference discards every cached
// run.
bool PlotView::SummaryKey::operator==(const SummaryKey& o) const {
    return generation == o.generation && xy == o.xy && sx == o.sx && sy == o.sy && cw == o.cw && ch == o.ch &&
           area == o.area && xMin == o.xMin && xMax == o.xMax && xLog == o.xLog && yMin == o.yMin &&
           yMax == o.yMax && yLog == o.yLog && dbValues == o.dbValues && firstCount == o.firstCount &&
           firstStep == o.firstStep;
}

PlotView::SummaryKey PlotView::CurrentSummaryKey(bool xy) const {
    const PlotFrame& f = *m_frame;
    SummaryKey k;
    k.generation = f.m_curveGeneration;
    k.xy = xy;
    const wxPoint s = GetViewStart();
    const wxSize c = GetClientSize();
    k.sx = s.x;
    k.sy = s.y;
    k.cw = c.x;
    k.ch = c.y;
    k.area = f.m_plotArea;
    k.xMin = f.m_xAxis.m_iMin;
    k.xMax = f.m_xAxis.m_iMax;
    k.xLog = f.m_xAxis.m_log;
    k.yMin = f.m_yAxis.m_fMin;
    k.yMax = f.m_yAxis.m_fMax;
    k.yLog = f.m_yAxis.m_log;
    k.dbValues = f.m_dbValues;
    // Index curves take their columns from the first curve, so that curve's count and step belong
    // to the key; X-Y curves leave them at their defaults.
    if (!xy && !f.m_curves.IsEmpty()) {
        const Curve* first = f.m_curves.GetFirst()->GetData();
        k.firstCount = first->m_count;
        k.firstStep = first->m_step;
    }
    return k;
}

// Keeps m_summaries in step with the frame's curve list and rebuilds only the entries that went
// stale. build(curve, runs) fills the runs of one visible curve.
template <class BuildFn>
void PlotView::UpdateSummaries(const SummaryKey& key, BuildFn build) {
    if (!m_summaryValid || !(key == m_summaryKey)) {
        m_summaries.clear();
        m_summaryKey = key;
        m_summaryValid = true;
    }
    // Entries follow the list by position; one whose curve, arrays or
    // visibility differ is built again (a hidden curve keeps no runs).
    m_summaries.resize(m_frame->m_curves.GetCount());
    size_t i = 0;
    for (CurveList::compatibility_iterator n = m_frame->m_curves.GetFirst(); n; n = n->GetNext(), ++i) {
        const Curve* c = n->GetData();
        CurveSummary& e = m_summaries[i];
        if (e.curve == c && e.x == c->m_x && e.y == c->m_y && e.count == c->m_count && e.step == c->m_step &&
            e.visible == c->m_visible)
            continue;
        // If build throws, the null curve pointer leaves the entry mismatched, so the next paint
        // builds it again instead of drawing half a set of runs.
        e.curve = nullptr;  // unfinished until built (a build may throw)
        e.runs.clear();
        if (c->m_visible) {
            build(c, e.runs);
            // Counts actual builds, which shows how often the cache misses.
            ++m_summaryBuilds;
        }
        e.curve = c;
        e.x = c->m_x;
        e.y = c->m_y;
        e.count = c->m_count;
        e.step = c->m_step;
        e.visible = c->m_visible;
    }
}

// Turns each visible curve's cached runs back into a polyline in that curve's colour. The size
// check covers a list that grew after the last UpdateSummaries.
void PlotView::DrawSummaries(wxDC& dc) {
    wxPen curvePen(*wxBLACK, m_lineWidth, wxPENSTYLE_SOLID);
    std::vector<wxPoint> pts;
    size_t i = 0;
    for (CurveList::compatibility_iterator n = m_frame->m_curves.GetFirst(); n; n = n->GetNext(), ++i) {
        const Curve* cv = n->GetData();
        if (!cv->m_visible || i >= m_summaries.size()) continue;
        pts.clear();
        plotmath::AppendSummaryPoints(m_summaries[i].runs, pts);
        curvePen.SetColour(cv->m_colour);
        dc.SetPen(curvePen);
        if (pts.size() >= 2) dc.DrawLines(int(pts.size()), pts.data());
    }
}

// Index curves are drawn from cached summaries unless splines or point squares are wanted, since
// both of those need every point.
void PlotView::DrawCurves(wxDC& dc) {
    PlotFrame& f = *m_frame;
    if (f.m_curves.IsEmpty()) return;
    const wxPoint s = GetViewStart();
    const wxSize c = GetClientSize();
    const wxSize v = GetVirtualSize();
    const plotmath::CurveMapping m = MappingFor(f, s, c);
    const Curve* first = f.m_curves.GetFirst()->GetData();
    // Squares appear when each data point has more than 7 virtual pixels: an 800-pixel canvas with
    // 100 points gives 8, so squares are drawn.
    const bool squares = f.m_showPoints && f.m_dataLength > 0 && v.x / f.m_dataLength > 7;
    if (!f.m_splines && !squares) {
        // Columns come from the first curve, mapped only when a summary is built.
        std::vector<int> columns;
        bool mapped = false;
        // The columns are computed only on the first rebuild of a paint, so a paint served fully
        // from the cache maps no columns at all.
        UpdateSummaries(CurrentSummaryKey(false), [&](const Curve* cv, std::vector<plotmath::ColumnSummary>& runs) {
            if (!mapped) {
                columns = plotmath::IndexColumns(first->m_count, first->m_step, m);
                mapped = true;
            }
            plotmath::IndexCurveSummary(cv->m_count, cv->m_y, f.m_dbValues, f.m_yAxis.m_fMin, f.m_yAxis.m_fMax,
                                        columns, m, runs);
        });
        DrawSummaries(dc);
        return;
    }
    const std::vector<int> columns = plotmath::IndexColumns(first->m_count, first->m_step, m);
    wxPen curvePen(*wxBLACK, m_lineWidth, wxPENSTYLE_SOLID);
    const wxPen pointPen(f.m_pointColour, 1, wxPENSTYLE_SOLID);
    const wxBrush pointBrush(f.m_pointColour);
    std::vector<wxPoint> pts;
    for (CurveList::compatibility_iterator n = f.m_curves.GetFirst(); n; n = n->GetNext()) {
        const Curve* cv = n->GetData();
        if (!cv->m_visible) continue;
        pts.clear();
        plotmath::IndexCurvePoints(cv->m_count, cv->m_y, f.m_dbValues, f.m_yAxis.m_fMin, f.m_yAxis.m_fMax, columns,
                                   m, false, pts);
        // Squares are drawn before the line so the line lies over them; each is 3 by 3 pixels
        // centred on the point, and any right of the last visible column is skipped.
        if (squares) {
            dc.SetPen(pointPen);
            dc.SetBrush(pointBrush);
            for (const wxPoint& p : pts)
                if (p.x <= s.x + c.x - 1) dc.DrawRectangle(p.x - 1, p.y - 1, 3, 3);
        }
        curvePen.SetColour(cv->m_colour);
        dc.SetPen(curvePen);
        // A spline needs at least three points; with two points a straight segment is drawn.
        if (pts.size() >= 3 && f.m_splines)
            dc.DrawSpline(int(pts.size()), pts.data());
        else if (pts.size() >= 2)
            dc.DrawLines(int(pts.size()), pts.data());
    }
}

// X-Y curves use the cached summaries unless splines are wanted.
void PlotView::DrawCurvesXY(wxDC& dc) {
    PlotFrame& f = *m_frame;
    plotmath::CurveMapping m = MappingFor(f, GetViewStart(), GetClientSize());
    // The curves of a panel usually share their X values (times of one day):
    // each value's column is computed once per mapping and looked up after that.
    const long long range = (long long)f.m_xAxis.m_iMax - f.m_xAxis.m_iMin;
    std::vector<int> columns;
    // The column cache is used only for ranges under 4,000,000 values and panels with more than
    // one curve. Otherwise its memory would outweigh what it saves.
    if (range >= 0 && range < 4000000 && f.m_curves.GetCount() > 1) {
        // The lambda captures columns and f by reference, so m is valid only within this call. The
        // table holds range + 1 entries, allocated on first use, and INT_MIN marks a column not
        // yet computed.
        m.px = [&f, &columns, range](int v, bool* in) {
            if (v < f.m_xAxis.m_iMin || v > f.m_xAxis.m_iMax) {
                *in = false;
                return -1;
            }
            *in = true;
            if (columns.empty()) columns.assign(size_t(range) + 1, std::numeric_limits<int>::min());
            int& c = columns[size_t((long long)v - f.m_xAxis.m_iMin)];
            if (c == std::numeric_limits<int>::min()) c = f.ValueToPixelX(0, v, in);
            return c;
        };
    }
    dc.SetBrush(wxBrush(f.m_pointColour));
    if (!f.m_splines) {
        UpdateSummaries(CurrentSummaryKey(true), [&](const Curve* cv, std::vector<plotmath::ColumnSummary>& runs) {
            plotmath::XYCurveSummary(cv->m_count, cv->m_x, cv->m_y, cv->m_step, f.m_dbValues, m, runs);
        });
        DrawSummaries(dc);
        return;
    }
    wxPen curvePen(*wxBLACK, m_lineWidth, wxPENSTYLE_SOLID);
    std::vector<wxPoint> pts;
    for (CurveList::compatibility_iterator n = f.m_curves.GetFirst(); n; n = n->GetNext()) {
        const Curve* cv = n->GetData();
        if (!cv->m_visible) continue;
        pts.clear();
        plotmath::XYCurvePoints(cv->m_count, cv->m_x, cv->m_y, cv->m_step, f.m_dbValues, m, false, pts);
        curvePen.SetColour(cv->m_colour);
        dc.SetPen(curvePen);
        if (pts.size() >= 3)
            dc.DrawSpline(int(pts.size()), pts.data());
        else if (pts.size() >= 2)
            dc.DrawLines(int(pts.size()), pts.data());
    }
}

// ---- mouse -----------------------------------------------------------------

void PlotView::EndDrag() {
    // Ends any drag. The band's height is cleared only in rectangle-zoom mode; otherwise it keeps
    // the full client height set by OnSize and OnLeftDown.
    if (HasCapture()) ReleaseMouse();
    m_pressX = m_pressY = -1;
    m_band.width = 0;
    if (m_frame && m_frame->m_rectZoom) m_band.height = 0;
    m_dragMode = 0;
    SetCursor(wxCursor(wxCURSOR_ARROW));
    Refresh();
}

// Without a held button (m_pressX of -1) motion only updates the hot-spot cursor and tip. The tip
// text is asked for with X measured from the plot rectangle's left edge.
void PlotView::OnMotion(wxMouseEvent& event) {
    if (!m_frame) return;
    PlotFrame& f = *m_frame;
    const int x = event.GetX(), y = event.GetY();
    const wxPoint s = GetViewStart();
    if (m_pressX == -1) {
        if (f.m_hotSpots && f.m_plotArea.Contains(s.x + x, s.y + y)) {
            SetCursor(*s_crossCursor);
            SetTip(f.GetHotSpotText(s.x + x - f.m_plotPadX, s.y + y));
        } else {
            SetCursor(wxNullCursor);
            SetTip("");
        }
        return;
    }
    if (m_dragMode == 1) {
        // A release outside the window may never arrive, so a motion without the left button ends
        // the band here.
        if (!event.LeftIsDown()) {  // the release was lost
            EndDrag();
            return;
        }
        const wxSize c = GetClientSize();
        plotmath::BandInput in;
        in.pressX = m_pressX;
        in.pressY = m_pressY;
        in.x = x;
        in.y = y;
        in.cw = c.x;
        in.ch = c.y;
        in.sx = s.x;
        in.sy = s.y;
        in.vh = GetVirtualSize().y;
        in.padX = f.m_plotPadX;
        in.padY = f.m_plotPadY;
        in.rectZoom = f.m_rectZoom;
        // The band is recomputed from the press and the pointer each time. In line mode its y and
        // height are kept.
        m_band = plotmath::BandFromDrag(in, m_band);
        Refresh();
        SetTip(f.GetHotSpotText(s.x + x - f.m_plotPadX, s.y + y));
    } else if (m_dragMode == 2) {
        // The right-button release was lost: end the pan and drop the marker.
        if (!event.RightIsDown()) {
            EndDrag();
            f.m_markerDrawn = -1;
            return;
        }
        SetCursor(*s_grabCursor);
        // Panning moves the scroll position opposite to the pointer from where it was at the
        // press: from scroll 500, a pointer 30 pixels right of the press gives 470. Shift pans X
        // only, Ctrl pans Y only.
        const int dx = x - m_pressX, dy = y - m_pressY;
        if (event.ShiftDown())
            f.ScrollAll(m_anchorX - dx, s.y, true);
        else if (event.ControlDown())
            f.ScrollAll(s.x, m_anchorY - dy, true);
        else
            f.ScrollAll(m_anchorX - dx, m_anchorY - dy, true);
        f.UpdateScrollBars();
    }
}

void PlotView::OnLeftDown(wxMouseEvent& event) {
    SetTip("");
    if (!m_frame) return;
    // The view takes focus even without data; only the drag needs data.
    m_frame->FocusView(true);
    if (m_frame->m_dataLength == 0) return;
    m_pressX = m_anchorX = event.GetX();
    m_pressY = m_anchorY = event.GetY();
    m_dragMode = 1;
    if (!HasCapture()) CaptureMouse();
    // The arrow cursor signals a selection (Shift or selection mode); otherwise the band will
    // zoom.
    if (event.ShiftDown() || m_frame->m_selectionMode)
        SetCursor(wxCursor(wxCURSOR_ARROW));
    else
        SetCursor(*s_zoomCursor);
    // A rectangle band starts empty at the press. A line band starts one column wide and spans
    // every client row.
    m_band.x = m_pressX;
    if (m_frame->m_rectZoom) {
        m_band.width = 0;
        m_band.y = m_pressY;
        m_band.height = 0;
    } else {
        // A full-height line at the press: in the band's rows from OnSize.
        m_band.width = 1;
        m_band.y = 0;
        m_band.height = GetClientSize().y;
    }
    Refresh();
}

// Finishes a left-button drag: a click in selection mode clears the selection, and a band either
// selects an X range or zooms.
void PlotView::OnLeftUp(wxMouseEvent& event) {
    SetTip("");
    if (!m_frame) return;
    PlotFrame& f = *m_frame;
    if (f.m_dataLength == 0) return;
    if (HasCapture()) ReleaseMouse();
    m_pressX = m_pressY = -1;
    SetCursor(wxCursor(wxCURSOR_ARROW));

    auto postSelected = [&f] {
        wxWindow* parent = f.GetParent();
        if (!parent) return;
        wxCommandEvent ev(EVT_PLOT_RANGE_SELECTED, f.GetId());
        ev.SetInt(0);
        ev.SetEventObject(&f);
        parent->GetEventHandler()->AddPendingEvent(ev);
    };

    bool handled = false;
    // In selection mode a release with a zero-width band counts as a click.
    if (f.m_selectionMode && m_band.width == 0) {
        // A click without a band clears the selection.
        f.m_selStart = f.m_selEnd = 0;
        postSelected();
    }
    // When both zoom factors are already at their maxima, the band does nothing further.
    const bool atMax = m_zoomX == m_maxZoomX && m_zoomY == m_maxZoomY;
    if (m_dragMode == 1 && m_band.width != 0 && !atMax) {
        const wxPoint s = GetViewStart();
        const wxSize c = GetClientSize();
        if (event.ShiftDown() || f.m_selectionMode) {
            const plotmath::Selection sel = plotmath::SelectionFromBand(
                m_band.x, m_band.width, s.x, f.m_plotPadX, f.m_plotArea.width, f.m_xAxis.m_iMin, f.m_xAxis.m_iMax);
            f.m_selStart = sel.start;
            f.m_selEnd = sel.end;
            f.RefreshAll();
            postSelected();
            handled = true;
        } else if (m_band.width > 2 && m_band.height > 2) {
            // When the view is at the top and the band starts inside the top inset, the inset rows
            // are cut off: with a pad of 10, a band at y 4 and 50 rows high becomes y 10 and 44
            // rows high.
            wxRect b = m_band;
            if (s.y < f.m_plotPadY && b.y < f.m_plotPadY) {
                b.height = b.y + b.height - f.m_plotPadY;
                b.y = f.m_plotPadY;
            }
            // The anchor is taken in the old geometry, before the zoom changes. The steps below
            // then resize the canvas, recompute the plot area, scroll the anchor back into view
            // and refresh, in that order.
            f.SetZoomAnchor(b.x, b.y);
            // The new factor is client over band times zoom: a 200-pixel band in an 800-pixel
            // client at zoom 1 gives 4, limited to the maximum. The axis strips get the same
            // factor so they stay aligned.
            const double zx = plotmath::ClampZoom(plotmath::BandZoomFactor(c.x, b.width, m_zoomX, m_maxZoomX),
                                                  m_maxZoomX, m_zoomX);
            m_zoomX = zx;
            if (f.m_xAxisStrip) f.m_xAxisStrip->m_zoomX = zx;
            if (f.m_rectZoom) {
                const double zy = plotmath::ClampZoom(
                    plotmath::BandZoomFactor(c.y, b.height, m_zoomY, m_maxZoomY), m_maxZoomY, m_zoomY);
                m_zoomY = zy;
                if (f.m_yAxisStrip) f.m_yAxisStrip->m_zoomY = zy;
            }
            m_band.width = 0;
            f.UpdateVirtualSizes(-1, -1, false);
            f.UpdatePlotArea();
            f.ScrollToZoomAnchor();
            f.UpdateScrollBars();
            f.RefreshAll();
            handled = true;
        }
    }
    if (!handled) Refresh();
    // Whether or not a zoom or selection happened, the band is cleared so the next press starts
    // fresh.
    m_band.width = 0;
    if (f.m_rectZoom) m_band.height = 0;
    m_dragMode = 0;
}

void PlotView::OnMiddleDown(wxMouseEvent&) {
    if (!m_frame) return;
    // The marker line is dropped before the frame changes the zoom.
    m_frame->m_markerDrawn = -1;
    m_frame->SetZoom(2, 1, 1.0, true);
}

void PlotView::OnRightDown(wxMouseEvent& event) {
    SetTip("");
    if (!m_frame) return;
    m_frame->FocusView(true);
    if (m_frame->m_dataLength == 0) return;
    m_pressX = event.GetX();
    m_pressY = event.GetY();
    // The anchors here are the scroll position at the press, which OnMotion offsets by the
    // pointer's movement.
    m_anchorX = m_scrollX;
    m_anchorY = m_scrollY;
    m_dragMode = 2;
    m_band.width = 0;  // a band in progress is abandoned
    if (!HasCapture()) CaptureMouse();
    SetCursor(*s_grabCursor);
    Refresh();
}

void PlotView::OnRightUp(wxMouseEvent&) {
    SetTip("");
    // The right-button release ends a pan and drops the marker line.
    if (!m_frame || m_frame->m_dataLength == 0) return;
    SetCursor(wxCursor(wxCURSOR_ARROW));
    if (HasCapture()) ReleaseMouse();
    m_pressX = m_pressY = -1;
    m_dragMode = 0;
    m_frame->m_markerDrawn = -1;
    Refresh();
}

void PlotView::OnMouseWheel(wxMouseEvent& event) {
    if (!m_frame) return;
    // Zero rotations (smooth-scroll remainders, tilt) zoom nothing.
    if (event.GetWheelRotation() == 0 || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
    // The frame's zoom handlers take a command event, so an empty one is passed. Wheeling down
    // zooms X out and wheeling up zooms it in, one step per event.
    wxCommandEvent none;
    if (event.GetWheelRotation() < 0)
        m_frame->OnZoomOutX(none);
    else
        m_frame->OnZoomInX(none);
}

void PlotView::OnSize(wxSizeEvent& event) {
    // A line band always spans the current client height.
    if (m_frame && !m_frame->m_rectZoom) {
        m_band.y = 0;
        m_band.height = GetClientSize().y;
    }
    if (m_frame) m_frame->m_markerDrawn = -1;
    // Skipped so the scrolled window's own size handling still runs.
    event.Skip();
}

void PlotView::OnKillFocus(wxFocusEvent& event) {
    // The frame is told the view lost focus, and the event goes on to the default handling.
    if (m_frame) m_frame->FocusView(false);
    event.Skip();
}

void PlotView::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture is gone already; the drag ends at the next release or at
    // the next motion without the button.
}

void PlotView::OnEnterWindow(wxMouseEvent& event) {
    // Clears the tip on entry so a stale text from the last visit is not shown.
    SetTip("");
    event.Skip();
}

void PlotView::OnLeaveWindow(wxMouseEvent& event) {
    // Leaving the window clears the hot-spot cursor and tip set in OnMotion.
    SetCursor(wxNullCursor);
    SetTip("");
    event.Skip();
}
