// The plot panel's two axis strips: AxisX under the curve area (scrolled and
// zoomed horizontally with it) and AxisY to its left (vertically). They draw
// tick marks and labels of the panel's axis records at the columns and rows
// of the panel's value-to-pixel mapping, so every tick lines up with the grid
// line the curve area draws for the same value.
#pragma once

#include "scrlBase.h"

class PlotFrame;

class AxisX : public scrlBase {
public:
    AxisX() = default;
    AxisX(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Draws the strip on a DC already prepared for the strip's virtual coordinates.
    void Draw(wxDC& dc);

    PlotFrame* m_frame = nullptr;  // the owning panel, not owned

private:
    void BindEvents();
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    wxDECLARE_DYNAMIC_CLASS(AxisX);
};

class AxisY : public scrlBase {
public:
    AxisY() = default;
    AxisY(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    void Draw(wxDC& dc);

    PlotFrame* m_frame = nullptr;

private:
    void BindEvents();
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    wxDECLARE_DYNAMIC_CLASS(AxisY);
};
