/*
 * Builds and lays out the plot panel: the legend and title painted on the panel itself, plus child
 * windows for the curve view, two axis strips, two scroll bars and four zoom buttons. Every resize
 * places the children through plotmath::ComputeLayout and then recomputes the plot area from the
 * view's virtual size. The panel owns both axis records and their tick records; the Add and Clear
 * methods fill and empty them, and the value-to-pixel conversions pass those records and the plot
 * area to plotmath. Each child holds a back pointer to the panel, which the destructor clears
 * before the children are torn down.
 */
#include "PlotFrame.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "Axis.h"
#include "PlotMath.h"
#include "PlotView.h"
#include "VarnelRes.h"
#include "kroButton.h"

// Parenthesised names: both are also event-table macros. The scrolled type is made first.
const wxEventTypeTag<wxCommandEvent>(EVT_PLOT_SCROLLED)(wxNewEventType());
const wxEventTypeTag<wxCommandEvent>(EVT_PLOT_RANGE_SELECTED)(wxNewEventType());

wxIMPLEMENT_DYNAMIC_CLASS(PlotFrame, wxPanel);

// Fields get their defaults first, so setters and AddCurve called before Create see consistent
// values.
PlotFrame::PlotFrame() { InitFields(); }

PlotFrame::PlotFrame(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    InitFields();
    // The result of Create is discarded; if it fails, the object stays without a window.
    Create(parent, id, pos, size, style);
}

void PlotFrame::InitFields() {
    m_xAxisStrip = nullptr;
    m_yAxisStrip = nullptr;
    m_view = nullptr;
    m_leftMargin = 0;
    // These pixel sizes of the legend strip, margins and axis strips are passed to ComputeLayout
    // on every resize.
    m_legendHeight = 18;
    m_rightMargin = 8;
    m_bottomMargin = 12;
    m_yAxisWidth = 26;
    m_xAxisHeight = 11;
    m_plotPadX = 8;
    m_plotPadY = 5;
    m_plotArea = wxRect(0, 0, 0, 0);
    m_dataLength = 0;
    m_curveGeneration = 0;
    m_plotBackColour = wxColour(222, 222, 222);
    m_axisColour = wxColour(0, 0, 0);
    m_gridColour = wxColour(176, 176, 176);
    m_pointColour = wxColour(0, 0, 0);
    m_titleColour = wxColour(0, 0, 0);
    // The small system font is shrunk to 7 points; LayoutLegend measures names with it, and
    // PaintLegend draws the title and names with it.
    m_font = *wxSMALL_FONT;
    m_font.SetPointSize(7);
    m_splines = false;
    m_rectZoom = false;
    m_autoXTicks = true;
    m_showPoints = true;
    m_dbValues = false;
    m_legendMenu = true;
    m_propertiesItem = false;
    m_xyCurves = false;
    m_labelGrid = false;
    m_labelStep = 2;
    m_hotSpots = false;
    m_legendToggle = true;
    m_markerPos = -1;
    m_markerDrawn = -1;
    m_minTickGap = 10;
    // The default axes are integer X from 0 to 200 and float Y from -96 to 0.
    m_xAxis.m_isFloat = 0;
    m_xAxis.m_iMin = 0;
    m_xAxis.m_iMax = 200;
    m_yAxis.m_isFloat = 1;
    m_yAxis.m_fMin = -96.0;
    m_yAxis.m_fMax = 0.0;
    m_zoomAnchorX = 0;
    m_zoomAnchorXf = 0.0f;
    m_zoomAnchorY = 0;
    m_zoomAnchorYf = 0.0f;
    m_hScrollBar = nullptr;
    m_vScrollBar = nullptr;
    m_scrollBarSize = 13;
    m_zoomInX = m_zoomOutX = m_zoomInY = m_zoomOutY = nullptr;
    m_zoomStep = 10.0f;
    m_refLineColour = wxColour(255, 255, 255);
    m_refLineValue = 0.0f;
    m_showRefLine = false;
    m_refLineStyle = wxPENSTYLE_DOT;
    m_highlight = true;
    m_highlightValue = -9.0f;
    m_highlightColour = wxColour(0, 255, 0);
    m_selStart = 0;
    m_selEnd = 0;
    m_selectionMode = false;
    m_selColour = wxColour(0, 0, 0);
}

PlotFrame::~PlotFrame() {
    // The children outlive this part of the object: events arriving while the
    // window hierarchy is torn down (focus loss) must not reach the panel.
    if (m_view) m_view->m_frame = nullptr;
    if (m_xAxisStrip) m_xAxisStrip->m_frame = nullptr;
    if (m_yAxisStrip) m_yAxisStrip->m_frame = nullptr;
    // Curves and markers go first, then the labels and ticks of both axes, because PlotAxis's
    // destructor leaves its records alive.
    DeleteCurvesAndPairs();
    ClearTicList(m_xAxis.m_labels);
    ClearTicList(m_xAxis.m_ticks);
    ClearTicList(m_yAxis.m_labels);
    ClearTicList(m_yAxis.m_ticks);
}

bool PlotFrame::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The style is set before the native window exists; it tells wx that the paint handler draws
    // the whole background.
    if (!wxPanel::Create(parent, id, pos, size, style, "panel")) return false;
    // A colour assigned before Create is kept; otherwise the panel's default colour becomes the
    // axis strips' background.
    if (!m_backColour.IsOk()) m_backColour = GetBackgroundColour();

    Bind(wxEVT_LEFT_DOWN, &PlotFrame::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &PlotFrame::OnRightDown, this);
    Bind(wxEVT_KEY_DOWN, [](wxKeyEvent& e) {
        // Keys reaching the panel itself are consumed, except dialog navigation.
        const int k = e.GetKeyCode();
        // Tab, Escape and Enter are skipped on so that dialogs can still navigate and trigger
        // default buttons.
        if (k == WXK_TAB || k == WXK_ESCAPE || k == WXK_RETURN || k == WXK_NUMPAD_ENTER) e.Skip();
    });
    Bind(wxEVT_PAINT, &PlotFrame::OnPaint, this);
    Bind(wxEVT_SET_FOCUS, &PlotFrame::OnSetFocus, this);
    Bind(wxEVT_SIZE, &PlotFrame::OnSize, this);
    // The empty erase handler avoids flicker, since OnPaint fills the area itself.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    static const wxEventType scrollTypes[] = {wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,
                                              wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
                                              wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};
    // Every scroll event type is bound for both bars, and the id filter sends horizontal events to
    // OnScrollX and vertical ones to OnScrollY.
    for (wxEventType t : scrollTypes) {
        Bind(wxEventTypeTag<wxScrollEvent>(t), &PlotFrame::OnScrollX, this, ID_PLOT_HSCROLL);
        Bind(wxEventTypeTag<wxScrollEvent>(t), &PlotFrame::OnScrollY, this, ID_PLOT_VSCROLL);
    }
    // The id ranges cover those BuildCurveMenu assigns, one id per curve index.
    Bind(wxEVT_MENU, &PlotFrame::OnShowCurve, this, kLegendShowIdFirst, kLegendShowIdLast);
    Bind(wxEVT_MENU, &PlotFrame::OnPropertiesMenu, this, kLegendPropertiesIdFirst, kLegendPropertiesIdLast);
    Bind(EVT_KRO_BUTTON, &PlotFrame::OnZoomInX, this, ID_PLOT_ZOOMIN_X);
    Bind(EVT_KRO_BUTTON, &PlotFrame::OnZoomOutX, this, ID_PLOT_ZOOMOUT_X);
    Bind(EVT_KRO_BUTTON, &PlotFrame::OnZoomInY, this, ID_PLOT_ZOOMIN_Y);
    Bind(EVT_KRO_BUTTON, &PlotFrame::OnZoomOutY, this, ID_PLOT_ZOOMOUT_Y);

    // The children must exist before UpdatePlotArea, which reads the view's virtual size.
    CreateControls();
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    UpdatePlotArea();
    LayoutLegend();  // curves may have been added before the window existed
    return true;
}

void PlotFrame::CreateControls() {
    m_xAxisStrip = new AxisX(this, ID_PLOT_XAXIS, wxDefaultPosition, wxDefaultSize, wxNO_BORDER);
    m_xAxisStrip->SetBackgroundColour(m_backColour);
    m_xAxisStrip->m_frame = this;
    m_yAxisStrip = new AxisY(this, ID_PLOT_YAXIS, wxDefaultPosition, wxDefaultSize, wxNO_BORDER);
    m_yAxisStrip->SetBackgroundColour(m_backColour);
    m_yAxisStrip->m_frame = this;
    m_view = new PlotView(this, ID_PLOT_VIEW, wxDefaultPosition, wxDefaultSize, wxNO_BORDER);
    m_view->SetBackgroundColour(m_plotBackColour);
    m_view->m_frame = this;
    m_hScrollBar = new wxScrollBar(this, ID_PLOT_HSCROLL, wxDefaultPosition, wxSize(-1, 10), wxSB_HORIZONTAL,
                                   wxDefaultValidator, "scrollBar");
    m_vScrollBar = new wxScrollBar(this, ID_PLOT_VSCROLL, wxDefaultPosition, wxSize(10, -1), wxSB_VERTICAL,
                                   wxDefaultValidator, "scrollBar");

    auto makeButton = [this](int id, const char* picture) {
        kroButton* b = new kroButton(this, id, wxDefaultPosition);
        b->SetAutoRepeat(true);
        b->m_focusable = false;
        // A picture missing from the resources leaves the button without images rather than
        // failing.
        if (const VarnelRes::Entry* e = VarnelRes::Find(picture))
            b->SetStateImagesFromData(e->data, int(e->size), 4);
        return b;
    };
    m_zoomInX = makeButton(ID_PLOT_ZOOMIN_X, "plot_zoom_plus.png");
    m_zoomOutX = makeButton(ID_PLOT_ZOOMOUT_X, "plot_zoom_minus.png");
    m_zoomInY = makeButton(ID_PLOT_ZOOMIN_Y, "plot_zoom_plus.png");
    m_zoomOutY = makeButton(ID_PLOT_ZOOMOUT_Y, "plot_zoom_minus.png");
    UpdateZoomButtons();

    // The layout is run once by hand, because any size event the panel received earlier found no
    // children to place.
    wxSizeEvent size(GetClientSize(), GetId());
    OnSize(size);
}

// ---- layout ------------------------------------------------------------------

void PlotFrame::OnSize(wxSizeEvent& event) {
    const wxSize sz = event.GetSize();
    // The zoom anchor is reset even before the children exist; ScrollToZoomAnchor below scrolls to
    // it after layout.
    SetZoomAnchor(0, 0);
    // Size events that arrive before CreateControls have nothing to place.
    if (!m_view) return;
    plotmath::LayoutMetrics m;
    m.left = m_leftMargin;
    m.legend = m_legendHeight;
    m.right = m_rightMargin;
    m.bottom = m_bottomMargin;
    m.yAxisWidth = m_yAxisWidth;
    m.xAxisHeight = m_xAxisHeight;
    m.scrollBar = m_scrollBarSize;
    const plotmath::PanelLayout l = plotmath::ComputeLayout(sz.x, sz.y, m);
    // The view and strips stay frozen until the virtual sizes, plot area and scroll bars are
    // settled, so none of them paints a half-finished layout.
    m_view->Freeze();
    m_view->SetSize(l.view);
    if (m_vScrollBar) m_vScrollBar->SetSize(l.vBar);
    if (m_zoomInY) m_zoomInY->SetSize(l.zoomInY);
    if (m_zoomOutY) m_zoomOutY->SetSize(l.zoomOutY);
    if (m_yAxisStrip) {
        m_yAxisStrip->Freeze();
        m_yAxisStrip->SetSize(l.yStrip);
    }
    // The horizontal bar and the X zoom buttons are placed only when the X strip exists.
    if (m_xAxisStrip) {
        m_xAxisStrip->Freeze();
        m_xAxisStrip->SetSize(l.xStrip);
        if (m_hScrollBar) m_hScrollBar->SetSize(l.hBar);
        if (m_zoomOutX) m_zoomOutX->SetSize(l.zoomOutX);
        if (m_zoomInX) m_zoomInX->SetSize(l.zoomInX);
    }
    // Virtual sizes must be current before UpdatePlotArea reads the view's size.
    if (m_xAxisStrip) m_xAxisStrip->UpdateVirtualSize(-1, -1, false);
    if (m_yAxisStrip) m_yAxisStrip->UpdateVirtualSize(-1, -1, false);
    m_view->UpdateVirtualSizeNotify(-1, -1, false);
    UpdatePlotArea();
    ScrollToZoomAnchor();
    UpdateScrollBars();
    m_view->Thaw();
    if (m_yAxisStrip) m_yAxisStrip->Thaw();
    if (m_xAxisStrip) m_xAxisStrip->Thaw();
    // The focus moves once the size change is done: during the first size
    // events of a window being shown, GTK cannot focus anything yet (it aborts).
    CallAfter([this] {
        if (m_view && IsShownOnScreen()) m_view->SetFocus();
    });
    // The title is right-aligned, so the legend band must repaint after any width change.
    RefreshLegendStrip();
}

void PlotFrame::UpdatePlotArea() {
    if (!m_view) return;
    const wxSize v = m_view->GetVirtualSize();
    m_plotArea = plotmath::PlotAreaFor(v.x, v.y, m_plotPadX, m_plotPadY);
}

int PlotFrame::ValueToPixelX(int axis, int value, bool* inRange) const {
    return plotmath::ValueToPixelX(m_xAxis, m_yAxis, m_plotArea, axis, value, inRange);
}

int PlotFrame::ValueToPixelY(int axis, float value, bool* inRange) const {
    return plotmath::ValueToPixelY(m_yAxis, m_plotArea, axis, value, inRange);
}

// ---- axes --------------------------------------------------------------------

void PlotFrame::SetAxisRange(int axis, int min, int max, bool log) {
    // Only the range fields change: ticks and labels are kept and nothing repaints, so the caller
    // refreshes.
    PlotAxis& a = AxisRecord(axis);
    // Switching to the integer range leaves the float values in place, so a later float call
    // overwrites them.
    a.m_isFloat = 0;
    a.m_iMin = min;
    a.m_iMax = max;
    a.m_log = log;
}

void PlotFrame::SetAxisRangeFloat(int axis, float min, float max, bool log) {
    PlotAxis& a = AxisRecord(axis);
    a.m_isFloat = 1;
    a.m_fMin = min;
    a.m_fMax = max;
    a.m_log = log;
}

void PlotFrame::AddTick(int axis, int value) {
    TickRecord* r = new TickRecord;
    r->m_iValue = value;
    AxisRecord(axis).m_ticks.Append(r);
}

void PlotFrame::AddTickFloat(int axis, float value) {
    TickRecord* r = new TickRecord;
    r->m_fValue = value;
    AxisRecord(axis).m_ticks.Append(r);
}

void PlotFrame::AddLabel(int axis, int value, const wxString& label) {
    TickRecord* r = new TickRecord;
    r->m_iValue = value;
    r->m_label = label;
    PlotAxis& a = AxisRecord(axis);
    a.m_labels.Append(r);
    // Only labels on axis 0 update the longest label, and AddLabelFloat never does.
    if (axis == 0 && label.length() > a.m_longestLabel.length()) a.m_longestLabel = label;
}

void PlotFrame::AddLabelFloat(int axis, float value, const wxString& label) {
    TickRecord* r = new TickRecord;
    r->m_fValue = value;
    r->m_label = label;
    AxisRecord(axis).m_labels.Append(r);
}

void PlotFrame::AddTickPair(int axis, int value, Curve* curve) {
    TickRecord* r = new TickRecord;
    r->m_iValue = value;
    // The record only borrows the curve; any removal of a curve drops every marker.
    r->m_curve = curve;
    AxisRecord(axis).m_pairs.Append(r);
}

void PlotFrame::ClearXTicks() {
    ClearTicList(m_xAxis.m_labels);
    ClearTicList(m_xAxis.m_ticks);
    ClearTicList(m_xAxis.m_pairs);
    // Clearing the X ticks also drops the curve markers and forgets the longest label.
    m_xAxis.m_longestLabel.clear();
}

void PlotFrame::ClearYTicks() {
    ClearTicList(m_yAxis.m_labels);
    ClearTicList(m_yAxis.m_ticks);
    ClearTicList(m_yAxis.m_pairs);
    m_yAxis.m_longestLabel.clear();
}

// ---- focus -------------------------------------------------------------------

void PlotFrame::RefreshLegendStrip() {
    // The rectangle spans the legend strip plus one extra row, and erasing is requested.
    RefreshRect(wxRect(0, 0, GetClientSize().x, m_legendHeight + 1), true);
}

void PlotFrame::FocusView(bool focusView) {
    // The legend repaints even when focus is not moved, because the title's weight follows focus.
    if (focusView && m_view) m_view->SetFocus();
    RefreshLegendStrip();
}

void PlotFrame::OnSetFocus(wxFocusEvent&) {
    // The panel hands its focus to the view, and the repaint makes the title bold.
    if (m_view) m_view->SetFocus();
    RefreshLegendStrip();
}

void PlotFrame::RefreshAll() {
    Refresh();
    if (m_view) m_view->Refresh();
    if (m_xAxisStrip) m_xAxisStrip->Refresh();
    if (m_yAxisStrip) m_yAxisStrip->Refresh();
}

// ---- operations a subclass supplies ------------------------------------------

bool PlotFrame::GetXLabel(int x, wxString& label) {
    // The default label is the plain integer, and it always reports success.
    label = wxString::Format("%d", x);
    return true;
}

// The default does nothing when Properties is chosen.
void PlotFrame::OnCurveProperties(Curve*) {}

// The default gives empty hot-spot text for every position.
wxString PlotFrame::GetHotSpotText(int, int) { return wxString(); }
