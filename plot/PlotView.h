// PlotView: the curve area of the plot panel. It paints the selected X range,
// the grid, the curves, the reference line, the curve markers, the rubber band
// and the position marker, all from state, and turns mouse input into the
// panel's interactions: rubber-band zoom (left drag), X-range selection (left
// drag with Shift or in selection mode), panning (right drag; Shift: X only,
// Ctrl: Y only), wheel zoom of X, zoom reset (middle button) and hot-spot tips.
//
// All plot state belongs to the panel; the view holds only its drag state.
// A drag ends when its button is found released, even if the release event
// was lost with the mouse capture.
#pragma once

#include <vector>

#include <wx/cursor.h>

#include "PlotMath.h"
#include "scrlBase.h"

class Curve;
class PlotFrame;

class PlotView : public scrlBase {
public:
    PlotView();
    PlotView(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    void Init();

    // scrlBase operations followed by EVT_PLOT_SCROLLED to the panel's parent
    // while the panel holds data.
    void UpdateVirtualSizeNotify(int width, int height, bool refresh);
    void ScrollNotify(int x, int y, bool refresh);
    // Shows the position marker at X value x (none when x is outside the X range).
    void DrawCursorLine(int x);

    // Draws everything on a DC already prepared for virtual coordinates.
    void Draw(wxDC& dc);
    // Polylines are drawn from per-column summaries of the curves (first,
    // extremes, last), built when the panel's curves, zoom, scroll, size, axis
    // ranges, log scales or dB option changed since the last paint and kept
    // otherwise, so a repaint costs the visible columns, not the points. Splines
    // and point squares need every point and are mapped at each paint.
    void DrawCurves(wxDC& dc);
    void DrawCurvesXY(wxDC& dc);
    // Curve summaries built so far (each visible curve counts once per build).
    unsigned long GetSummaryBuilds() const { return m_summaryBuilds; }

    // The tooltip text now set (empty: no tooltip).
    const wxString& GetTipText() const { return m_tipText; }

    PlotFrame* m_frame;
    int m_anchorX;
    int m_anchorY;
    int m_pressX;    // client x of the press in progress, -1 none
    int m_pressY;
    int m_dragMode;  // 0 none, 1 rubber band, 2 panning
    wxRect m_band;   // rubber band in client coordinates; width 0 = none
    int m_lineWidth;

    // Shared cursors, made with the first view and freed when wx shuts down.
    static wxCursor* s_grabCursor;
    static wxCursor* s_zoomCursor;
    static wxCursor* s_crossCursor;

protected:
    wxSize DoGetBestSize() const override { return GetSize(); }

private:
    void BindEvents();
    void SetTip(const wxString& text);
    void PostScrolled();
    void EndDrag();
    void DrawOverlays(wxDC& dc);

    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMiddleDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnEnterWindow(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);

    // What the curve summaries were built for: every input of the curves'
    // points except the values behind the arrays, which the panel's curve
    // generation stands for.
    struct SummaryKey {
        unsigned long generation = 0;
        bool xy = false;
        int sx = 0, sy = 0, cw = 0, ch = 0;
        wxRect area;
        int xMin = 0, xMax = 0;
        bool xLog = false;
        double yMin = 0.0, yMax = 0.0;
        bool yLog = false;
        bool dbValues = false;
        int firstCount = 0, firstStep = 0;  // index-based columns come from the first curve
        bool operator==(const SummaryKey& o) const;
    };
    // One curve of the list, at the same position: identity and arrays it was built from.
    struct CurveSummary {
        const Curve* curve = nullptr;  // compared only, never followed
        const int* x = nullptr;
        const float* y = nullptr;
        int count = -1, step = 0;
        bool visible = false;
        std::vector<plotmath::ColumnSummary> runs;
    };
    bool m_summaryValid = false;
    SummaryKey m_summaryKey;
    std::vector<CurveSummary> m_summaries;
    unsigned long m_summaryBuilds = 0;
    // Brings m_summaries up to date for key; build(curve, runs) fills one curve's runs.
    SummaryKey CurrentSummaryKey(bool xy) const;
    template <class BuildFn>
    void UpdateSummaries(const SummaryKey& key, BuildFn build);
    void DrawSummaries(wxDC& dc);

    wxString m_tipText;
    bool m_tipAttached = false;

    wxDECLARE_DYNAMIC_CLASS(PlotView);
};
