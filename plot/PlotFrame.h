// PlotFrame: the zoomable X-Y plot panel. From top to bottom: a legend strip
// (one box per curve or group, painted by the panel), the curve area PlotView
// with the Y axis strip to its left and the vertical scroll bar to its right,
// then the X axis strip and the horizontal scroll bar. Four small auto-repeat
// kroButtons at the ends of the scroll bars zoom X and Y.
//
// The panel owns everything its children draw (axes, curves, options, colours,
// the selection, the reference line and the marker) and is the single place
// that zooms and scrolls: every change to the curve area is applied in step to
// the axis strips and shown in the scroll bars. Members are public: the log
// viewer's plot and the printout read and set them directly, then refresh.
//
// X values are integers measured from 0 (the X range is used with minimum 0);
// Y values are floats mapped by the Y record's float range.
//
// Events (posted to the parent's handler, id = the panel's id, event object =
// the panel): EVT_PLOT_SCROLLED after the curve area scrolled or changed its
// virtual size while the panel holds data (int = first visible column counted
// from the plot rectangle's left edge, at least 0); EVT_PLOT_RANGE_SELECTED
// after a user action set or cleared m_selStart / m_selEnd.
#pragma once

#include <wx/font.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>

#include "Curve.h"
#include "PlotAxis.h"
#include "PlotIds.h"

class AxisX;
class AxisY;
class PlotView;
class kroButton;
class wxMenu;

wxDECLARE_EVENT(EVT_PLOT_SCROLLED, wxCommandEvent);
wxDECLARE_EVENT(EVT_PLOT_RANGE_SELECTED, wxCommandEvent);
#define EVT_PLOT_SCROLLED(id, fn) wx__DECLARE_EVT1(EVT_PLOT_SCROLLED, id, wxCommandEventHandler(fn))
#define EVT_PLOT_RANGE_SELECTED(id, fn) wx__DECLARE_EVT1(EVT_PLOT_RANGE_SELECTED, id, wxCommandEventHandler(fn))

class PlotFrame : public wxPanel {
public:
    PlotFrame();
    PlotFrame(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxNO_BORDER);
    ~PlotFrame() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxNO_BORDER);
    void CreateControls();

    // ---- axes (none of these refreshes) ----
    // axis 0 is X, any other value Y.
    void SetAxisRange(int axis, int min, int max, bool log);
    void SetAxisRangeFloat(int axis, float min, float max, bool log);
    void AddTick(int axis, int value);
    void AddTickFloat(int axis, float value);
    void AddLabel(int axis, int value, const wxString& label);
    void AddLabelFloat(int axis, float value, const wxString& label);
    void AddTickPair(int axis, int value, Curve* curve);
    void ClearXTicks();
    void ClearYTicks();

    // ---- geometry ----
    void UpdatePlotArea();
    // Column of an integer X value in the curve area's virtual coordinates; -1
    // and inRange false outside the X range (axis other than 0: always -1).
    int ValueToPixelX(int axis, int value, bool* inRange) const;
    // Row of a float Y value; inRange is always set true (axis 0: -1).
    int ValueToPixelY(int axis, float value, bool* inRange) const;

    // ---- zoom and scroll ----
    // which: 0 X, 1 Y, 2 both; mode: 0 actual size, 1 reset, 2 set factor.
    void SetZoom(int which, int mode, double factor, bool refresh);
    void ZoomXCentered(double factor);
    void ZoomYCentered(double factor);
    void ZoomCentered(int which, double factor, bool refresh);
    void OnZoomInX(wxCommandEvent& event);
    void OnZoomOutX(wxCommandEvent& event);
    void OnZoomInY(wxCommandEvent& event);
    void OnZoomOutY(wxCommandEvent& event);
    double GetZoomStepX() const;
    // Shows [start, end] in about 99 % of the view, start 3 pixels from its left edge.
    void ZoomToRange(int start, int end);
    void SetMaxZoom(double maxX, double maxY);
    // Takes over the other panel's zoom factors and scroll positions.
    void CopyViewState(PlotFrame* other);
    void UpdateVirtualSizes(int width, int height, bool refresh);
    void ScrollAll(int x, int y, bool refresh);
    void ScrollX(int x, bool refresh);
    void ScrollY(int y, bool refresh);
    void SetZoomAnchor(int dx, int dy);
    void ScrollToZoomAnchor();
    void UpdateScrollBars();
    void UpdateZoomButtons();
    void OnScrollX(wxScrollEvent& event);
    void OnScrollY(wxScrollEvent& event);
    // Position marker: a vertical line at X value x in the curve area.
    void SetMarker(int x);
    void ClearMarker();

    // ---- focus ----
    void FocusView(bool focusView);
    void OnSetFocus(wxFocusEvent& event);

    // ---- curves and legend ----
    // The arrays are borrowed and must outlive the curve. count below 0, or
    // null arrays, give a curve without points.
    //
    // The curve area keeps per-column summaries of the curves between paints.
    // It notices by itself curves added, removed or cleared, a curve's arrays,
    // count, step or m_visible replaced, and every change of zoom, scroll,
    // size, axis range, log scale or m_dbValues. What it cannot see is a value
    // changed inside an array it already drew: after writing into a curve's
    // arrays in place, call CurveDataChanged(), then refresh.
    Curve* AddCurve(int count, float* values, const wxString& name, const wxColour& colour, int step,
                    int dataLength, int group);
    Curve* AddCurveXY(int count, int* x, float* y, const wxString& name, const wxColour& colour, int step,
                      int dataLength, int group);
    // The values behind the curves' arrays changed: summaries are rebuilt at
    // the next paint (no refresh here).
    void CurveDataChanged() { ++m_curveGeneration; }
    void RemoveCurveByName(const wxString& name);
    void RemoveCurve(Curve* curve);
    Curve* FindCurve(const wxString& name);
    void ClearCurves();
    int GetGroupCurves(int group, CurveList& out);
    void LayoutLegend();
    // The first curve whose legend box contains pt (panel client coordinates),
    // and its list position; null when none.
    Curve* LegendCurveAt(const wxPoint& pt, int* index = nullptr) const;
    // Inverts the visibility of the curve, or of each member of its group.
    void ToggleCurve(Curve* curve);
    // The curve menu for the curve at list position index (null beyond the
    // menu's capacity or the list). The caller deletes it.
    wxMenu* BuildCurveMenu(int index);
    // Draws the legend strip and title (panel client coordinates).
    void PaintLegend(wxDC& dc);
    // Refreshes the panel and its three drawing children.
    void RefreshAll();

    // ---- operations a subclass supplies ----
    // Text for X value x and whether a label (and in label-grid mode a grid
    // line) belongs there. Default: "%d", true.
    virtual bool GetXLabel(int x, wxString& label);
    // "Properties..." was chosen in the curve menu. Default: nothing.
    virtual void OnCurveProperties(Curve* curve);
    // Tooltip over the plot rectangle while m_hotSpots is set; x from the plot
    // rectangle's left edge, y the virtual row. Default: "".
    virtual wxString GetHotSpotText(int x, int y);

    // ---- event handlers ----
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnShowCurve(wxCommandEvent& event);
    void OnPropertiesMenu(wxCommandEvent& event);

    // ---- state ----
    AxisX* m_xAxisStrip;
    AxisY* m_yAxisStrip;
    PlotView* m_view;
    int m_leftMargin;
    int m_legendHeight;
    int m_rightMargin;
    int m_bottomMargin;
    int m_yAxisWidth;
    int m_xAxisHeight;
    int m_plotPadX;
    int m_plotPadY;
    wxRect m_plotArea;
    int m_dataLength;
    wxColour m_backColour;
    wxColour m_plotBackColour;
    wxColour m_axisColour;
    wxColour m_gridColour;
    wxColour m_pointColour;
    wxColour m_titleColour;
    wxFont m_font;
    bool m_splines;
    bool m_rectZoom;
    bool m_autoXTicks;
    bool m_showPoints;
    bool m_dbValues;
    bool m_legendMenu;
    bool m_propertiesItem;
    bool m_xyCurves;
    bool m_labelGrid;
    int m_labelStep;
    bool m_hotSpots;
    bool m_legendToggle;
    int m_markerPos;
    int m_markerDrawn;
    int m_minTickGap;
    PlotAxis m_xAxis;
    PlotAxis m_yAxis;
    CurveList m_curves;
    unsigned long m_curveGeneration;  // counts CurveDataChanged and curve list changes
    wxString m_title;
    int m_zoomAnchorX;
    float m_zoomAnchorXf;
    int m_zoomAnchorY;
    float m_zoomAnchorYf;
    wxScrollBar* m_hScrollBar;
    wxScrollBar* m_vScrollBar;
    int m_scrollBarSize;
    kroButton* m_zoomInX;
    kroButton* m_zoomOutX;
    kroButton* m_zoomInY;
    kroButton* m_zoomOutY;
    float m_zoomStep;
    wxColour m_refLineColour;
    float m_refLineValue;
    bool m_showRefLine;
    int m_refLineStyle;
    bool m_highlight;
    float m_highlightValue;
    wxColour m_highlightColour;
    int m_selStart;
    int m_selEnd;
    bool m_selectionMode;
    wxColour m_selColour;

protected:
    wxSize DoGetBestSize() const override { return wxSize(50, 150); }

private:
    void InitFields();
    void DeleteCurvesAndPairs();
    void RefreshLegendStrip();
    void ZoomButtonX(bool in);
    void ZoomButtonY(bool in);
    void SetZoomXAll(double z);  // view and X strip, no refresh
    void SetZoomYAll(double z);  // view and Y strip, no refresh
    PlotAxis& AxisRecord(int axis) { return axis == 0 ? m_xAxis : m_yAxis; }

    wxDECLARE_DYNAMIC_CLASS(PlotFrame);
};
