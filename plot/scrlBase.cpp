/*
 * Keeps a scroll offset and a zoom factor per axis, and maps virtual drawing coordinates onto the
 * client area through PrepareDC's device origin and clip. The zoom setters clamp the factor and
 * then recompute the virtual size from the client size. Scroll clamps against the current virtual
 * size, so call it after any zoom or size change.
 */
#include "scrlBase.h"

#include <wx/dc.h>

#include "PlotMath.h"

wxIMPLEMENT_DYNAMIC_CLASS(scrlBase, wxWindow);

scrlBase::scrlBase() { InitFields(); }

scrlBase::scrlBase(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    InitFields();
    Create(parent, id, pos, size, style);
}

void scrlBase::InitFields() {
    m_scrollX = m_scrollY = 0;
    m_zoomX = m_zoomY = 1.0;
    m_maxZoomX = 500.0;
    m_maxZoomY = 20.0;
    SetBackgroundColour(wxColour(255, 255, 255));
}

bool scrlBase::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    // Painting covers every pixel: no background erase by the toolkit.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(parent, id, pos, size, style, "panel")) return false;
    // Empty handler: with the background style set to paint, nothing is erased before OnPaint,
    // which avoids flicker.
    Bind(wxEVT_ERASE_BACKGROUND, &scrlBase::OnEraseBackground, this);
    return true;
}

void scrlBase::OnEraseBackground(wxEraseEvent&) {}

// Example: scroll (100, 40) with a 300x200 client puts virtual point (100, 40) at the client's
// top-left corner and clips drawing to virtual x 100..399, y 40..239.
void scrlBase::PrepareDC(wxDC& dc) {
    dc.SetDeviceOrigin(-m_scrollX, -m_scrollY);
    const wxSize c = GetClientSize();
    dc.SetClippingRegion(m_scrollX, m_scrollY, c.x, c.y);
}

void scrlBase::Scroll(int x, int y, bool refresh) {
    const wxSize c = GetClientSize();
    const wxSize v = GetVirtualSize();
    m_scrollX = plotmath::ClampScroll(x, c.x, v.x);
    m_scrollY = plotmath::ClampScroll(y, c.y, v.y);
    if (refresh) Refresh();
}

void scrlBase::SetZoom(double z, bool refresh) {
    // The same request goes to both axes, but each is bounded by its own maximum: z = 50 gives
    // zoom X 50 but zoom Y 20.
    m_zoomX = plotmath::ClampZoom(z, m_maxZoomX, m_zoomX);
    m_zoomY = plotmath::ClampZoom(z, m_maxZoomY, m_zoomY);
    UpdateVirtualSize(-1, -1, false);
    if (refresh) Refresh();
}

void scrlBase::SetZoomX(double z, bool refresh) {
    if (z == m_zoomX) return;
    // A new request that clamps back to the current factor still recomputes the virtual size and
    // refreshes.
    m_zoomX = plotmath::ClampZoom(z, m_maxZoomX, m_zoomX);
    UpdateVirtualSize(-1, -1, false);
    if (refresh) Refresh();
}

void scrlBase::SetZoomY(double z, bool refresh) {
    if (z == m_zoomY) return;
    m_zoomY = plotmath::ClampZoom(z, m_maxZoomY, m_zoomY);
    UpdateVirtualSize(-1, -1, false);
    if (refresh) Refresh();
}

void scrlBase::UpdateVirtualSize(int width, int height, bool refresh) {
    const wxSize c = GetClientSize();
    const int w = plotmath::VirtualExtent(width == -1 ? c.x : width, m_zoomX, c.x);
    const int h = plotmath::VirtualExtent(height == -1 ? c.y : height, m_zoomY, c.y);
    // The scroll position is not clamped again here, so a shrinking canvas can leave it out of
    // range until the next Scroll call.
    SetVirtualSize(w, h);
    if (refresh) Refresh();
}
