// MyPlotFrame: the log viewer's loudness plot. A plot panel with an X axis of
// one day in half-seconds since midnight (0..172800) labelled with times of day
// whose spacing follows the zoom, a dB axis (linear -48..0 or logarithmic
// -96..0) whose labels can read 9 dB higher, a tooltip with the level and time
// under the pointer (and the dragged span), and a dark green colour scheme.
// Everything else (curves, zoom, scroll, selection) is the panel's.
#pragma once

#include "PlotFrame.h"

class MyPlotFrame : public PlotFrame {
public:
    MyPlotFrame();
    MyPlotFrame(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxNO_BORDER);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxNO_BORDER);
    void Init();

    // Stores the flag and rebuilds the dB axis for the current scale setting
    // (VarnelApp::m_logScale). Does not repaint.
    void SetOffset9dB(bool on);
    // X range (half-seconds) visible in the curve area now.
    void GetVisibleRange(unsigned& start, unsigned& end);
    // Energy mean in dB of the visible points of the group of the curve at that
    // list position; 0.0 without curves or points.
    float GetVisibleGroupLevel(unsigned offset, int curveIndex);

    bool GetXLabel(int x, wxString& text) override;
    wxString GetHotSpotText(int x, int y) override;

    // The level of a pointer row of the curve area (without the +9 dB offset).
    float LevelAtRow(int y) const;

    bool m_offset9dB;

private:
    double ZoomX() const;

    wxDECLARE_DYNAMIC_CLASS(MyPlotFrame);
};
