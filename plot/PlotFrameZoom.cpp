// Zoom and scroll control of the plot panel: the curve area and the two axis
// strips are zoomed and scrolled together (X strip horizontally, Y strip
// vertically) and the scroll bars show the result.
#include <cmath>

#include "Axis.h"
#include "PlotFrame.h"
#include "PlotMath.h"
#include "PlotView.h"
#include "kroButton.h"

// Either child may still be null, and each is skipped on its own; the zoom takes effect on the Y
// strip only through SetZoomYAll.
void PlotFrame::SetZoomXAll(double z) {
    if (m_view) m_view->SetZoomX(z, false);
    if (m_xAxisStrip) m_xAxisStrip->SetZoomX(z, false);
}

void PlotFrame::SetZoomYAll(double z) {
    if (m_view) m_view->SetZoomY(z, false);
    if (m_yAxisStrip) m_yAxisStrip->SetZoomY(z, false);
}

// Does nothing without a curve area or while m_dataLength is 0. factor is raised to at least 1,
// and a non-finite factor becomes 1, so mode 2 with 0.5 zooms to 1. A pair not listed below, such
// as which 2 with mode 0, changes no zoom but still recomputes the plot area and scroll bars.
void PlotFrame::SetZoom(int which, int mode, double factor, bool refresh) {
    if (!m_view || m_dataLength == 0) return;
    const double f = std::isfinite(factor) ? std::max(factor, 1.0) : 1.0;
    // Puts the X strip at column 0 and the Y strip at row 0, each keeping its other coordinate,
    // and the curve area at (0, 0); nothing is repainted here.
    auto scrollOrigin = [this] {
        m_xAxisStrip->Scroll(0, m_xAxisStrip->m_scrollY, false);
        m_yAxisStrip->Scroll(m_yAxisStrip->m_scrollX, 0, false);
        m_view->ScrollNotify(0, 0, false);
    };
    // Actual size also resets the Y zoom to 1 and fixes the virtual width of the X strip and the
    // curve area at m_dataLength, passing -1 for the other extents.
    if (which == 0 && mode == 0) {
        // Actual size: one pixel per X unit.
        SetZoomYAll(1.0);
        SetZoomXAll(1.0);
        m_xAxisStrip->UpdateVirtualSize(m_dataLength, -1, false);
        m_yAxisStrip->UpdateVirtualSize(-1, -1, false);
        m_view->UpdateVirtualSizeNotify(m_dataLength, -1, false);
        scrollOrigin();
    } else if (which == 0 && mode == 1) {
        SetZoomXAll(1.0);
        m_xAxisStrip->Scroll(0, m_xAxisStrip->m_scrollY, false);
        m_view->ScrollNotify(0, m_view->m_scrollY, false);
    } else if (which == 0 && mode == 2) {
        SetZoomXAll(f);
    } else if (which == 1 && (mode == 0 || mode == 1)) {
        SetZoomYAll(1.0);
        m_yAxisStrip->Scroll(m_yAxisStrip->m_scrollX, 0, false);
        m_view->ScrollNotify(m_view->m_scrollX, 0, false);
    } else if (which == 1 && mode == 2) {
        SetZoomYAll(f);
    } else if (which == 2 && mode == 1) {
        // The curve area takes one factor for both directions, while each strip gets it only on
        // its own axis.
        m_view->SetZoom(1.0, false);
        m_yAxisStrip->SetZoomY(1.0, false);
        m_xAxisStrip->SetZoomX(1.0, false);
        scrollOrigin();
    } else if (which == 2 && mode == 2) {
        m_view->SetZoom(f, false);
        m_yAxisStrip->SetZoomY(f, false);
        m_xAxisStrip->SetZoomX(f, false);
    }
    // Runs after every branch, including the ones that changed nothing; the repaint happens only
    // when refresh is set.
    UpdatePlotArea();
    UpdateScrollBars();
    if (refresh) RefreshAll();
}

// ---- zoom buttons -------------------------------------------------------------

double PlotFrame::GetZoomStepX() const {
    // Without a curve area the step is 1. For example, a width of 800, 4000 values and m_zoomStep
    // 2 give 0.4, which is raised to 1.
    if (!m_view) return 1.0;
    return plotmath::ZoomStepX(m_view->GetSize().x, m_dataLength, m_zoomStep);
}

// One click of an X zoom button: "in" adds one ZoomStepX step and "out" subtracts one, never going
// below 1. When the view is scrolled past the left inset (m_scrollX > m_plotPadX), the zoom is
// centred instead and that path repaints; otherwise the left edge is kept.
void PlotFrame::ZoomButtonX(bool in) {
    if (m_dataLength == 0) return;
    double z = 1.0;
    if (m_view) {
        const int w = m_view->GetSize().x;
        z = in ? plotmath::ZoomInX(m_view->m_zoomX, w, m_dataLength, m_zoomStep)
               : plotmath::ZoomOutX(m_view->m_zoomX, w, m_dataLength, m_zoomStep);
    }
    if (m_view && m_view->m_scrollX > m_plotPadX) {
        ZoomXCentered(z);
        return;
    }
    SetZoomXAll(std::max(z, 1.0));
    UpdatePlotArea();
    // The left edge stays; only a scroll position beyond the new end is pulled back.
    if (m_view && m_xAxisStrip) {
        m_xAxisStrip->Scroll(m_xAxisStrip->m_scrollX, m_xAxisStrip->m_scrollY, false);
        m_view->ScrollNotify(m_view->m_scrollX, m_view->m_scrollY, false);
    }
    UpdateScrollBars();
    RefreshAll();
}

// Y steps by a fixed 1.0 per click, whatever the size: zoom 3 goes to 4 on "in" and to 2 on "out",
// never below 1. As on X, a view scrolled past the top inset zooms around the centre.
void PlotFrame::ZoomButtonY(bool in) {
    if (m_dataLength == 0) return;
    double z = 1.0;
    if (m_view) {
        z = in ? m_view->m_zoomY + 1.0 : m_view->m_zoomY - 1.0;
        if (z < 1.0) z = 1.0;
    }
    if (m_view && m_view->m_scrollY > m_plotPadY) {
        ZoomYCentered(z);
        return;
    }
    SetZoomYAll(std::max(z, 1.0));
    UpdatePlotArea();
    if (m_view && m_yAxisStrip) {
        m_yAxisStrip->Scroll(m_yAxisStrip->m_scrollX, m_yAxisStrip->m_scrollY, false);
        m_view->ScrollNotify(m_view->m_scrollX, m_view->m_scrollY, false);
    }
    UpdateScrollBars();
    RefreshAll();
}

void PlotFrame::OnZoomInX(wxCommandEvent&) { ZoomButtonX(true); }
void PlotFrame::OnZoomOutX(wxCommandEvent&) { ZoomButtonX(false); }
void PlotFrame::OnZoomInY(wxCommandEvent&) { ZoomButtonY(true); }
void PlotFrame::OnZoomOutY(wxCommandEvent&) { ZoomButtonY(false); }

// ---- centred zoom ---------------------------------------------------------------

void PlotFrame::ZoomXCentered(double factor) { ZoomCentered(0, factor, true); }

// Both wrappers always repaint; call ZoomCentered with refresh false to skip the repaint.
void PlotFrame::ZoomYCentered(double factor) { ZoomCentered(1, factor, true); }

// Keeps the point at the middle of the client area at the same relative place in the virtual
// canvas. For example, client 400, old virtual 1000 and scroll 300 give a centre of 500, ratio 2;
// a new virtual width of 2000 then gives 1000 - 200 = 800. factor is not clamped here, and a which
// outside 0..2 changes nothing but geometry and scroll bars.
void PlotFrame::ZoomCentered(int which, double factor, bool refresh) {
    if (!m_view) return;
    const wxSize c = m_view->GetClientSize();
    int nx = m_view->m_scrollX, ny = m_view->m_scrollY;
    if (which == 0 || which == 2) {
        const int oldW = m_view->GetVirtualSize().x;
        SetZoomXAll(factor);
        nx = plotmath::CenteredScroll(oldW, m_view->GetVirtualSize().x, m_view->m_scrollX, c.x);
    }
    if (which == 1 || which == 2) {
        const int oldH = m_view->GetVirtualSize().y;
        SetZoomYAll(factor);
        ny = plotmath::CenteredScroll(oldH, m_view->GetVirtualSize().y, m_view->m_scrollY, c.y);
    }
    // All three canvases are scrolled even when one axis was zoomed; the other axis simply gets
    // its current position back.
    if (which >= 0 && which <= 2) {
        if (m_xAxisStrip) m_xAxisStrip->Scroll(nx, m_xAxisStrip->m_scrollY, false);
        if (m_yAxisStrip) m_yAxisStrip->Scroll(m_yAxisStrip->m_scrollX, ny, false);
        m_view->ScrollNotify(nx, ny, false);
    }
    UpdatePlotArea();
    UpdateScrollBars();
    if (refresh) RefreshAll();
}

// ---- range, maxima, synchronisation ------------------------------------------

void PlotFrame::ZoomToRange(int start, int end) {
    // The zoom changes only when there is data, but the scroll below is applied in any case and
    // repaints.
    if (m_view && m_dataLength != 0) {
        SetZoomXAll(plotmath::RangeZoomFactor(m_xAxis.m_iMax, start, end));
        UpdatePlotArea();
        UpdateScrollBars();
    }
    // A start outside the X range leaves p at -4, a position left of the canvas origin rather than
    // the column of a value. The column is read after the zoom and UpdatePlotArea, so it belongs
    // to the new virtual width.
    int p = -4;
    if (start >= m_xAxis.m_iMin && start <= m_xAxis.m_iMax) {
        bool in;
        p = ValueToPixelX(0, start, &in) - 3;
    }
    if (m_xAxisStrip) m_xAxisStrip->Scroll(p, m_xAxisStrip->m_scrollY, true);
    if (m_view) m_view->ScrollNotify(p, m_view->m_scrollY, true);
    UpdateScrollBars();
}

// Nothing changes unless both limits are finite. The X strip and the Y strip each receive both
// limits, and the current zoom is not re-clamped here.
void PlotFrame::SetMaxZoom(double maxX, double maxY) {
    if (!std::isfinite(maxX) || !std::isfinite(maxY)) return;
    scrlBase* canvases[] = {m_view, m_xAxisStrip, m_yAxisStrip};
    for (scrlBase* c : canvases) {
        if (!c) continue;
        c->m_maxZoomX = maxX;
        c->m_maxZoomY = maxY;
    }
}

// Copies the raw scroll and zoom fields, recomputes the virtual sizes from the copied zoom, then
// re-applies the copied positions. Nothing happens when other is null, is this panel, or either
// panel lacks a curve area. The curve area is re-scrolled with Scroll, not ScrollNotify.
void PlotFrame::CopyViewState(PlotFrame* other) {
    if (!m_view || !other || other == this || !other->m_view) return;
    auto copy = [](scrlBase* to, const scrlBase* from) {
        if (!to || !from) return;
        to->m_scrollX = from->m_scrollX;
        to->m_scrollY = from->m_scrollY;
        to->m_zoomX = from->m_zoomX;
        to->m_zoomY = from->m_zoomY;
    };
    copy(m_view, other->m_view);
    copy(m_xAxisStrip, other->m_xAxisStrip);
    copy(m_yAxisStrip, other->m_yAxisStrip);
    if (m_xAxisStrip) m_xAxisStrip->UpdateVirtualSize(-1, -1, false);
    if (m_yAxisStrip) m_yAxisStrip->UpdateVirtualSize(-1, -1, false);
    m_view->UpdateVirtualSizeNotify(-1, -1, false);
    // Panels of different sizes: keep the copied positions inside the canvases.
    if (m_xAxisStrip) m_xAxisStrip->Scroll(m_xAxisStrip->m_scrollX, m_xAxisStrip->m_scrollY, false);
    if (m_yAxisStrip) m_yAxisStrip->Scroll(m_yAxisStrip->m_scrollX, m_yAxisStrip->m_scrollY, false);
    m_view->Scroll(m_view->m_scrollX, m_view->m_scrollY, false);
    UpdatePlotArea();
    UpdateScrollBars();
    RefreshAll();
}

// ---- virtual sizes and scrolling ------------------------------------------------

void PlotFrame::UpdateVirtualSizes(int width, int height, bool refresh) {
    // The X strip follows only the width and the Y strip only the height; the curve area takes
    // both.
    if (m_xAxisStrip) m_xAxisStrip->UpdateVirtualSize(width, -1, refresh);
    if (m_yAxisStrip) m_yAxisStrip->UpdateVirtualSize(-1, height, refresh);
    if (m_view) m_view->UpdateVirtualSizeNotify(width, height, refresh);
}

// The strips move first, each keeping its other coordinate, then the curve area.
void PlotFrame::ScrollAll(int x, int y, bool refresh) {
    if (m_xAxisStrip) m_xAxisStrip->Scroll(x, m_xAxisStrip->m_scrollY, refresh);
    if (m_yAxisStrip) m_yAxisStrip->Scroll(m_yAxisStrip->m_scrollX, y, refresh);
    if (m_view) m_view->ScrollNotify(x, y, refresh);
}

void PlotFrame::ScrollX(int x, bool refresh) {
    if (m_xAxisStrip) m_xAxisStrip->Scroll(x, m_xAxisStrip->m_scrollY, refresh);
    if (m_view) m_view->ScrollNotify(x, m_view->m_scrollY, refresh);
}

void PlotFrame::ScrollY(int y, bool refresh) {
    if (m_yAxisStrip) m_yAxisStrip->Scroll(m_yAxisStrip->m_scrollX, y, refresh);
    if (m_view) m_view->ScrollNotify(m_view->m_scrollX, y, refresh);
}

// Stores the position under client offset (dx, dy) as an axis value counted from the range
// minimum: (max - min) × (scroll - pad + offset) / extent. For example, scroll 100, pad 10, dx 50,
// plot width 1400 and range 0..7000 give 140 × 7000 / 1400 = 700. The value is taken with the
// current m_plotArea, before a zoom.
void PlotFrame::SetZoomAnchor(int dx, int dy) {
    if (!m_view) return;
    const int sx = m_view->m_scrollX, sy = m_view->m_scrollY;
    if (m_xAxis.m_isFloat)
        m_zoomAnchorXf = plotmath::AnchorFloat(sx, m_plotPadX, dx, m_plotArea.width, m_xAxis.m_fMin, m_xAxis.m_fMax);
    else
        m_zoomAnchorX = plotmath::AnchorInt(sx, m_plotPadX, dx, m_plotArea.width, m_xAxis.m_iMin, m_xAxis.m_iMax);
    if (m_yAxis.m_isFloat)
        m_zoomAnchorYf = plotmath::AnchorFloat(sy, m_plotPadY, dy, m_plotArea.height, m_yAxis.m_fMin, m_yAxis.m_fMax);
    else
        m_zoomAnchorY = plotmath::AnchorInt(sy, m_plotPadY, dy, m_plotArea.height, m_yAxis.m_iMin, m_yAxis.m_iMax);
}

// The inverse of SetZoomAnchor, using the new m_plotArea, so UpdatePlotArea must have run after
// the zoom: the anchor's virtual column becomes the scroll position. For example, anchor 700,
// range 7000, a.x 10 and width 2800 give 280 + 10 = 290. Nothing is repainted.
void PlotFrame::ScrollToZoomAnchor() {
    if (!m_view) return;
    const wxRect& a = m_plotArea;
    const int px = m_xAxis.m_isFloat
                       ? plotmath::ScrollFromAnchor(m_zoomAnchorXf, m_xAxis.m_fMax - m_xAxis.m_fMin, a.x, a.width)
                       : plotmath::ScrollFromAnchor(m_zoomAnchorX, double(m_xAxis.m_iMax) - m_xAxis.m_iMin, a.x,
                                                    a.width);
    const int py = m_yAxis.m_isFloat
                       ? plotmath::ScrollFromAnchor(m_zoomAnchorYf, m_yAxis.m_fMax - m_yAxis.m_fMin, a.y, a.height)
                       : plotmath::ScrollFromAnchor(m_zoomAnchorY, double(m_yAxis.m_iMax) - m_yAxis.m_iMin, a.y,
                                                    a.height);
    if (m_xAxisStrip) m_xAxisStrip->Scroll(px, m_xAxisStrip->m_scrollY, false);
    if (m_yAxisStrip) m_yAxisStrip->Scroll(m_yAxisStrip->m_scrollX, py, false);
    m_view->ScrollNotify(px, py, false);
}

// A bar is hidden when the client extent is not positive or equals the virtual one. Otherwise its
// range is the virtual size and its thumb and page are about the client size. For example, client
// 400 and virtual 1000 give r 2.5, thumb 400 and page 400.
void PlotFrame::UpdateScrollBars() {
    if (!m_view) return;
    const wxSize c = m_view->GetClientSize();
    const wxSize v = m_view->GetVirtualSize();
    auto apply = [](wxScrollBar* bar, const plotmath::ScrollBarSetup& s) {
        if (!bar) return;
        if (!s.shown) {
            bar->Hide();
            return;
        }
        bar->SetScrollbar(s.position, s.thumb, s.range, s.page, true);
        bar->Show();
    };
    apply(m_hScrollBar, plotmath::ScrollBarFor(m_view->m_scrollX, c.x, v.x));
    apply(m_vScrollBar, plotmath::ScrollBarFor(m_view->m_scrollY, c.y, v.y));
}

// The zoom buttons are shown only while there is data, matching the early returns of the zoom
// functions at m_dataLength 0.
void PlotFrame::UpdateZoomButtons() {
    kroButton* buttons[] = {m_zoomInX, m_zoomOutX, m_zoomInY, m_zoomOutY};
    for (kroButton* b : buttons)
        if (b) b->Show(m_dataLength != 0);
}

// The bar position drives the X strip and the curve area, both of which repaint; the vertical
// position stays.
void PlotFrame::OnScrollX(wxScrollEvent& event) {
    const int pos = event.GetPosition();
    if (m_xAxisStrip) m_xAxisStrip->Scroll(pos, m_xAxisStrip->m_scrollY, true);
    if (m_view) m_view->ScrollNotify(pos, m_view->m_scrollY, true);
}

void PlotFrame::OnScrollY(wxScrollEvent& event) {
    const int pos = event.GetPosition();
    if (m_yAxisStrip) m_yAxisStrip->Scroll(m_yAxisStrip->m_scrollX, pos, true);
    if (m_view) m_view->ScrollNotify(m_view->m_scrollX, pos, true);
}

// ---- position marker --------------------------------------------------------------

void PlotFrame::SetMarker(int x) {
    // A repeated position is ignored. While the curve area holds the mouse or has a press recorded
    // (m_pressX not -1), the request is dropped, not deferred, and m_markerPos keeps its old
    // value.
    if (x == m_markerPos || !m_view) return;
    if (m_view->HasCapture() || m_view->m_pressX != -1) return;  // a drag is in progress
    m_markerPos = x;
    m_view->DrawCursorLine(x);
}

void PlotFrame::ClearMarker() {
    // Resets both the requested and the drawn position, so a later SetMarker with the old value is
    // not ignored, and repaints the whole curve area.
    m_markerPos = m_markerDrawn = -1;
    if (m_view) m_view->Refresh();
}
