// Live level plot of one sender session: the most recent readings scroll from
// left to right as one curve per channel over a dB scale, one pixel column per
// row, with legend, caption, optional marker line, a time label every 40 rows and
// a tooltip that reads out the level under the pointer.
//
// Painting: what changes only with the size, the scale, a colour, the caption or
// the set of curves (background, plot area, caption, scale with its labels,
// legend) is drawn once into a bitmap and rebuilt only on such a change; a repaint
// puts that bitmap down and draws the curves, the time labels and the marker over
// it. Text is measured once per font (time labels once per text).
//
// Threads: everything runs on the user-interface thread except AddValue and
// AddValues, which any thread may call (the sessions' workers do). They change the
// curves under the plot's own lock and never call the toolkit: AddValues marks
// the plot for the shared live frame (LiveFrame.h), which repaints every plot
// with new rows in one pass at most every 40 ms. A caller may hold its own lock
// while calling in; the plot's lock is never held while it calls out.
// AddValue/AddValues must not be called once the plot's destruction has begun.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>
#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/dynarray.h>
#include <wx/font.h>
#include <wx/pen.h>
#include <wx/thread.h>

#include "LiveFrame.h"
#include "LiveMath.h"

class RtPlotter : public wxControl, private LiveFrameClient {
public:
    // For dynamic creation; Create makes the window.
    RtPlotter();
    RtPlotter(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);
    ~RtPlotter() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Curves and data --------------------------------------------------------
    // User-interface thread: delete all curves (repaints) / add a curve (no repaint).
    void ClearCurves();
    int AddCurve(const wxString& name, const wxColour& colour);
    // Any thread. One point for one curve (an unknown index adds nothing); no repaint.
    void AddValue(int curve, float value, const wxString& timeText);
    // Any thread. One row: value i to curve i (extra values are ignored, missing
    // ones leave their curves without a point), then a repaint is requested.
    // timeText is the reading's time of day ("%H:%M:%S").
    void AddValues(unsigned int count, const float* values, const wxString& timeText);

    // Display settings (user-interface thread; each requests a repaint) -------
    // Logarithmic scale -96..0 dB, or linear -48..0 dB.
    void SetLogScale(bool logScale);
    // Scale labels and the tooltip show the level plus 9 dB.
    void SetOffset9dB(bool on);
    // Horizontal marker line at a level in dB (without the +9 offset).
    void SetMarkerPos(float levelDb);
    void SetShowMarker(bool show);
    // Caption at the top right, on one line (control characters in it are drawn
    // as U+FFFD; GetCaption returns it as given), and its colour.
    void SetCaption(const wxString& text);
    void SetCaptionColour(const wxColour& colour);

    bool IsLogScale() const { return m_scale.logScale; }
    bool IsOffset9dB() const { return m_offset9dB; }
    float GetMarkerPos() const { return m_markerPos; }
    bool IsMarkerShown() const { return m_showMarker; }
    const wxString& GetCaption() const { return m_title; }

    // State snapshots (any thread; taken under the lock) ----------------------
    int GetCurveCount() const;
    int GetPointCount(int curve) const;
    int GetRowCount() const;
    int GetMaxPoints() const;

    // Geometry and drawing (user-interface thread) ----------------------------
    void RecalcLayout();  // plot area and width limit from the client size (trims)
    wxRect GetPlotRect() const { return m_plotRect; }
    int ValueToY(float value) const;
    void BuildScale(wxArrayString& labels, wxArrayInt& positions) const;
    // The tooltip text for a client position: the level under it, or empty
    // outside the plot area.
    wxString LevelTipAt(const wxPoint& pt) const;
    // Paints the whole control into dc, every layer drawn and measured afresh
    // (for pictures and as the reference the cached paint must equal).
    void PaintTo(wxDC& dc);
    // Paints the whole control as the window's own paint does: the cached static
    // layer (rebuilt first when out of date), then curves, time labels, marker.
    void PaintCachedTo(wxDC& dc);
    void DrawScale(wxDC& dc, const wxRect& strip);
    // Legend, curves and time labels, in curve order.
    void DrawCurves(wxDC& dc);
    // Client rectangles of the time labels the next paint draws, left to right
    // (a label that would touch or overlap the one before it is not drawn).
    std::vector<wxRect> TimeLabelRects();
    // Times the static layer has been drawn (for tests and benchmarks).
    unsigned long GetStaticLayerBuilds() const { return m_staticBuilds; }

protected:
    wxSize DoGetBestSize() const override;
    // The plot paints every pixel of its window itself: no border unless asked for.
    wxBorder GetDefaultBorder() const override { return wxBORDER_NONE; }

private:
    void Init();
    void OnLiveFrame() override;
    void InvalidateStatic() { m_staticValid = false; }
    bool EnsureStaticLayer();
    void DrawBackground(wxDC& dc);
    void DrawLegends(wxDC& dc);
    // Curves with curve 0's time lines (under it) and labels; with the legend box of each
    // curve drawn just before it when withLegend is set. measure gives a time
    // label's width; labelGap is the least gap between two time labels.
    template <class Measure>
    void DrawCurvesLocked(wxDC& dc, bool withLegend, int labelGap, Measure measure);
    void DrawMarker(wxDC& dc);
    wxCoord TimeLabelWidth(wxDC& dc, const wxString& text);
    int TimeLabelGap(wxDC& dc);

    void OnMotion(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent& event);

    LivePlotData m_data;  // curves, width limit and row count; guarded by m_lock
    wxString m_title;
    wxColour m_plotColour;
    wxColour m_bgColour;
    wxColour m_gridColour;
    wxColour m_labelColour;
    wxColour m_titleColour;
    wxFont m_font;
    wxFont m_titleFont;
    livemath::Scale m_scale;
    bool m_offset9dB = true;
    wxRect m_plotRect;
    int m_topMargin = 16;
    int m_bottomMargin = 12;
    int m_leftMargin = 22;
    int m_rightMargin = 2;
    wxColour m_markerColour;
    float m_markerPos = -9.0f;
    bool m_showMarker = true;
    wxPenStyle m_markerStyle = wxPENSTYLE_DOT;
    mutable wxCriticalSection m_lock;
    LiveFrameClock* m_clock = nullptr;  // set on creation, before any worker feeds the plot
    bool m_crossCursor = false;

    // Cached drawing (user-interface thread only).
    wxBitmap m_staticLayer;
    wxBitmap m_frameBuffer;  // the paint is composed here, then copied to the window
    bool m_staticValid = false;
    unsigned long m_staticBuilds = 0;
    int m_labelGap = -1;  // smallest gap between two time labels; -1 until measured
    std::unordered_map<wxString, wxCoord> m_labelWidths;  // time label widths in m_font
    std::vector<wxPoint> m_curvePoints;                      // one curve's pixels, reused
    std::vector<std::pair<int, const wxString*>> m_labelled;  // x and text of its time labels

    wxDECLARE_DYNAMIC_CLASS(RtPlotter);
    wxDECLARE_EVENT_TABLE();
};
