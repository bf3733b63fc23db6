// scrlBase: a zoomable drawing window with its own scroll position and no
// native scroll bars. Its virtual canvas is the client size times a zoom factor
// per axis; the plot panel drives the zoom and the scroll position of all its
// canvases (the curve area and the two axis strips) together.
//
// Painting: derived windows paint double-buffered, call PrepareDC on their
// drawing context and then draw in virtual coordinates.
#pragma once

#include <wx/window.h>

class scrlBase : public wxWindow {
public:
    scrlBase();
    scrlBase(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Device origin at minus the scroll position, clipped to the visible rectangle.
    void PrepareDC(wxDC& dc) override;

    // Scroll position, clamped to [0, virtual - client]; refreshes when asked.
    void Scroll(int x, int y, bool refresh);
    // Both factors: each clamped to [1, its maximum]; always recomputes the
    // virtual size. A non-finite factor is ignored.
    void SetZoom(double z, bool refresh);
    // One factor; the same value again changes nothing (no refresh either).
    void SetZoomX(double z, bool refresh);
    void SetZoomY(double z, bool refresh);
    // Virtual size = (width, or the client width for -1) x zoom X by (height, or
    // the client height for -1) x zoom Y, never smaller than the client size.
    void UpdateVirtualSize(int width, int height, bool refresh);
    wxPoint GetViewStart() const { return wxPoint(m_scrollX, m_scrollY); }

    int m_scrollX;
    int m_scrollY;
    double m_zoomX;
    double m_zoomY;
    double m_maxZoomX;
    double m_maxZoomY;

protected:
    void OnEraseBackground(wxEraseEvent& event);
    void OnSkip(wxEvent& event) { event.Skip(); }

private:
    void InitFields();
    wxDECLARE_DYNAMIC_CLASS(scrlBase);
};
