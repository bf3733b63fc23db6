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

#include <wx/cursor.h>

#include "scrlBase.h"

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
    void DrawCurves(wxDC& dc);
    void DrawCurvesXY(wxDC& dc);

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

    wxString m_tipText;
    bool m_tipAttached = false;

    wxDECLARE_DYNAMIC_CLASS(PlotView);
};
