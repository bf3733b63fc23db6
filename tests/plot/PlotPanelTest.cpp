// The plot panel under Xvfb: layout, selection and zoom bands, wheel, panning,
// reset, synchronisation, scroll events, zoom buttons, resize, legend and the
// picture of a typical panel (build/artifacts/plot_panel.png).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/dcsvg.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "Axis.h"
#include "PlotFrame.h"
#include "PlotMath.h"
#include "PlotView.h"
#include "TestSupport.h"
#include "kroButton.h"

namespace {

constexpr int kPanelId = 4321;

// A panel that remembers the curve handed to "Properties...".
class ProbePlot : public PlotFrame {
public:
    using PlotFrame::PlotFrame;
    void OnCurveProperties(Curve* curve) override { m_propertiesCurve = curve; }
    wxString GetHotSpotText(int x, int y) override { return wxString::Format("%d,%d", x, y); }
    Curve* m_propertiesCurve = nullptr;
};

// Hour labels on a day of half-seconds.
class DayPlot : public PlotFrame {
public:
    using PlotFrame::PlotFrame;
    bool GetXLabel(int x, wxString& label) override {
        label = wxString::Format("%02d", x / 7200);
        return x % 7200 == 0;
    }
};

// Times of day, by default every 30 seconds as the viewer labels a strongly
// zoomed day.
class ClockPlot : public PlotFrame {
public:
    using PlotFrame::PlotFrame;
    bool GetXLabel(int x, wxString& label) override {
        const int s = x / 2;
        label = wxString::Format("%02d:%02d:%02d", s / 3600, s % 3600 / 60, s % 60);
        return x % m_labelEvery == 0;
    }
    int m_labelEvery = 60;  // half-seconds
};

class PlotPanelTest : public ::testing::Test {
protected:
    PlotPanelTest() {
        m_frame = new wxFrame(nullptr, wxID_ANY, "plot", wxPoint(0, 0), wxSize(1300, 1000));
        m_host = new wxPanel(m_frame, wxID_ANY);
        m_host->Bind(EVT_PLOT_SCROLLED, [this](wxCommandEvent& e) { m_scrolled.push_back(e); });
        m_host->Bind(EVT_PLOT_RANGE_SELECTED, [this](wxCommandEvent& e) { m_selected.push_back(e); });
        m_frame->Show();
    }
    ~PlotPanelTest() override {
        wxWindow* captured = wxWindow::GetCapture();
        if (captured) captured->ReleaseMouse();
        m_frame->Destroy();
        testsupport::PumpFor(10);
    }

    template <class P = ProbePlot>
    P* MakePanel(int w, int h, wxPoint pos = wxPoint(0, 0), int id = kPanelId) {
        P* p = new P(m_host, id, pos, wxSize(w, h));
        testsupport::PumpFor(20);
        return p;
    }

    // A panel holding data: X 0 .. range, one index curve of range + 1 points.
    template <class P = ProbePlot>
    P* MakeDataPanel(int w, int h, int range, wxPoint pos = wxPoint(0, 0), int id = kPanelId) {
        P* p = MakePanel<P>(w, h, pos, id);
        p->SetAxisRange(0, 0, range, false);
        m_values.assign(size_t(range) + 1, -20.0f);
        p->AddCurve(int(m_values.size()), m_values.data(), "L", *wxRED, 1, range, -1);
        Settle();
        return p;
    }

    void Settle() {
        testsupport::PumpFor(10);
        m_scrolled.clear();
        m_selected.clear();
    }

    static void Mouse(wxWindow* w, wxEventType type, int x, int y, bool left = false, bool right = false,
                      bool shift = false, bool ctrl = false, int rotation = 0) {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, y));
        e.m_leftDown = left;
        e.m_rightDown = right;
        e.SetShiftDown(shift);
        e.SetControlDown(ctrl);
        e.m_wheelRotation = rotation;
        e.m_wheelDelta = 120;
        e.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        e.SetEventObject(w);
        e.SetId(w->GetId());
        w->HandleWindowEvent(e);
    }

    // A left drag in the curve area from x0 to x1 at row y.
    static void LeftDrag(PlotView* v, int x0, int x1, int y = 100, bool shift = false) {
        Mouse(v, wxEVT_LEFT_DOWN, x0, y, true, false, shift);
        if (x1 != x0) Mouse(v, wxEVT_MOTION, x1, y, true, false, shift);
        Mouse(v, wxEVT_LEFT_UP, x1, y, false, false, shift);
    }

    static void Click(PlotFrame* p, const wxEventType t, const wxRect& box) {
        Mouse(p, t, box.x + box.width / 2, box.y + box.height / 2, t == wxEVT_LEFT_DOWN, t == wxEVT_RIGHT_DOWN);
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_host = nullptr;
    std::vector<wxCommandEvent> m_scrolled, m_selected;
    // Curves borrow their arrays: they live as long as the panels.
    std::vector<float> m_values, m_l1, m_l2, m_l3;
    std::vector<int> m_x;
    std::deque<std::vector<float>> m_levels;  // a deque never moves its elements
    std::deque<std::vector<int>> m_times;
};

}  // namespace

TEST_F(PlotPanelTest, LayoutOfA600x400PanelAndEmptyState) {
    PlotFrame* p = MakePanel(600, 400);
    EXPECT_EQ(p->m_view->GetRect(), wxRect(27, 18, 554, 348));
    EXPECT_EQ(p->m_yAxisStrip->GetRect(), wxRect(0, 18, 27, 348));
    EXPECT_EQ(p->m_xAxisStrip->GetRect(), wxRect(27, 366, 554, 12));
    EXPECT_EQ(p->m_hScrollBar->GetRect(), wxRect(27, 379, 541, 14));
    EXPECT_EQ(p->m_vScrollBar->GetRect(), wxRect(581, 18, 14, 322));
    EXPECT_EQ(p->m_zoomOutX->GetRect(), wxRect(567, 379, 14, 14));
    EXPECT_EQ(p->m_zoomInX->GetRect(), wxRect(582, 379, 14, 14));
    EXPECT_EQ(p->m_zoomInY->GetRect(), wxRect(582, 337, 14, 14));
    EXPECT_EQ(p->m_zoomOutY->GetRect(), wxRect(582, 352, 14, 14));
    EXPECT_EQ(p->m_plotArea, wxRect(8, 5, 538, 338));

    // No data: no zoom buttons, no scroll bars, zooming does nothing, a drag starts nothing.
    EXPECT_FALSE(p->m_zoomInX->IsShown());
    EXPECT_FALSE(p->m_hScrollBar->IsShown());
    EXPECT_FALSE(p->m_vScrollBar->IsShown());
    p->SetZoom(2, 2, 5.0, true);
    wxCommandEvent none;
    p->OnZoomInX(none);
    p->ZoomToRange(100, 150);
    EXPECT_EQ(p->m_view->m_zoomX, 1.0);
    EXPECT_EQ(p->m_view->m_scrollX, 0);
    LeftDrag(p->m_view, 100, 200);
    EXPECT_EQ(p->m_view->m_dragMode, 0);
    p->ScrollAll(50, 0, true);
    testsupport::PumpFor(10);
    EXPECT_TRUE(m_scrolled.empty());  // nothing is posted without data

    // The first curve shows the buttons; clearing the curves keeps them.
    m_values.assign(500, -10.0f);
    p->AddCurve(500, m_values.data(), "A", *wxBLUE, 1, 0, -1);
    EXPECT_EQ(p->m_dataLength, 500);
    EXPECT_TRUE(p->m_zoomInX->IsShown());
    p->ClearCurves();
    EXPECT_TRUE(p->m_zoomOutY->IsShown());
    EXPECT_EQ(p->m_dataLength, 500);
}

TEST_F(PlotPanelTest, TwoStepCreationUsesGeometrySetBeforehand) {
    // The viewer's plots set a taller legend strip between construction and Create.
    ProbePlot* p = new ProbePlot;
    p->m_legendHeight = 30;
    m_values.assign(10, -10.0f);
    Curve* c = p->AddCurve(10, m_values.data(), "Early", *wxRED, 1, 0, -1);
    ASSERT_TRUE(p->Create(m_host, kPanelId, wxPoint(0, 0), wxSize(600, 400)));
    testsupport::PumpFor(10);
    EXPECT_EQ(p->m_view->GetRect(), wxRect(27, 30, 554, 336));
    EXPECT_EQ(p->m_yAxisStrip->GetRect(), wxRect(0, 30, 27, 336));
    EXPECT_EQ(c->m_legendRect.x, 26);
    EXPECT_GT(c->m_legendRect.width, 5);
    EXPECT_TRUE(p->m_zoomInX->IsShown());
}

TEST_F(PlotPanelTest, SelectionBandPostsTheRange) {
    // A 462-pixel panel has a 416-pixel view: a plot width of 400 over X 0 .. 200.
    ProbePlot* p = MakeDataPanel(462, 300, 200);
    ASSERT_EQ(p->m_plotArea.width, 400);
    p->m_selectionMode = true;

    LeftDrag(p->m_view, 108, 208);
    testsupport::PumpFor(10);
    ASSERT_EQ(m_selected.size(), 1u);
    EXPECT_EQ(m_selected[0].GetId(), kPanelId);
    EXPECT_EQ(m_selected[0].GetEventObject(), p);
    EXPECT_EQ(p->m_selStart, 50);
    EXPECT_EQ(p->m_selEnd, 100);
    EXPECT_EQ(p->m_view->m_band.width, 0);
    EXPECT_EQ(p->m_view->m_dragMode, 0);

    // A plain click is a one-column band: start = end, posted as well.
    m_selected.clear();
    LeftDrag(p->m_view, 108, 108);
    testsupport::PumpFor(10);
    ASSERT_EQ(m_selected.size(), 1u);
    EXPECT_EQ(p->m_selStart, 50);
    EXPECT_EQ(p->m_selEnd, 50);

    // Beyond the maximum the end is cut to it; with Shift outside selection mode too.
    p->m_selectionMode = false;
    m_selected.clear();
    LeftDrag(p->m_view, 300, 500, 100, true);
    testsupport::PumpFor(10);
    ASSERT_EQ(m_selected.size(), 1u);
    EXPECT_EQ(p->m_selStart, 146);
    EXPECT_EQ(p->m_selEnd, 200);
    EXPECT_EQ(p->m_view->m_zoomX, 1.0);  // a selection does not zoom

    // A drag whose button was released unseen ends at the next motion.
    Mouse(p->m_view, wxEVT_LEFT_DOWN, 150, 100, true);
    Mouse(p->m_view, wxEVT_MOTION, 180, 100, false);
    EXPECT_EQ(p->m_view->m_dragMode, 0);
    EXPECT_EQ(p->m_view->m_pressX, -1);
    EXPECT_FALSE(p->m_view->HasCapture());
}

TEST_F(PlotPanelTest, ZoomBandZoomsByTheBandAndCapsAtTheMaximum) {
    // A 646-pixel panel has a 600-pixel view.
    ProbePlot* p = MakeDataPanel(646, 400, 172800);
    PlotView* v = p->m_view;
    ASSERT_EQ(v->GetClientSize().x, 600);
    const int plotW0 = p->m_plotArea.width;

    LeftDrag(v, 100, 159);  // a 60-pixel band
    EXPECT_DOUBLE_EQ(v->m_zoomX, 10.0);
    EXPECT_DOUBLE_EQ(p->m_xAxisStrip->m_zoomX, 10.0);
    EXPECT_EQ(v->m_zoomY, 1.0);  // X-only band
    EXPECT_EQ(v->GetVirtualSize().x, 6000);
    EXPECT_EQ(p->m_plotArea.width, 6000 - 16);
    // The band's first column is now the view's left edge.
    const double value = (100.0 - p->m_plotPadX) / plotW0;
    EXPECT_NEAR(v->m_scrollX, p->m_plotPadX + value * p->m_plotArea.width, 2.0);
    EXPECT_EQ(p->m_xAxisStrip->m_scrollX, v->m_scrollX);
    EXPECT_TRUE(p->m_hScrollBar->IsShown());

    p->SetZoom(0, 2, 100.0, false);
    LeftDrag(v, 100, 159);
    EXPECT_DOUBLE_EQ(v->m_zoomX, 500.0);  // not 1000

    p->SetZoom(0, 2, 3.0, false);
    LeftDrag(v, 100, 101);  // 2 pixels: nothing
    EXPECT_DOUBLE_EQ(v->m_zoomX, 3.0);

    // Both factors at their maxima: neither zoom nor selection, only a repaint.
    p->SetZoom(2, 2, 1000.0, false);
    ASSERT_EQ(v->m_zoomX, 500.0);
    ASSERT_EQ(v->m_zoomY, 20.0);
    p->m_selStart = p->m_selEnd = 0;
    LeftDrag(v, 100, 300, 100, true);
    EXPECT_EQ(v->m_zoomX, 500.0);
    EXPECT_EQ(p->m_selEnd, 0);
}

TEST_F(PlotPanelTest, WheelZoomsXOutTowardsTheUser) {
    ProbePlot* p = MakeDataPanel(646, 400, 172800);
    Mouse(p->m_view, wxEVT_MOUSEWHEEL, 300, 100, false, false, false, false, 120);
    EXPECT_DOUBLE_EQ(p->m_view->m_zoomX, 2.0);  // 600 / 172800 * 10 < 1: one step
    Mouse(p->m_view, wxEVT_MOUSEWHEEL, 300, 100, false, false, false, false, 120);
    EXPECT_DOUBLE_EQ(p->m_view->m_zoomX, 3.0);
    Mouse(p->m_view, wxEVT_MOUSEWHEEL, 300, 100, false, false, false, false, -120);
    EXPECT_DOUBLE_EQ(p->m_view->m_zoomX, 2.0);
    EXPECT_DOUBLE_EQ(p->m_xAxisStrip->m_zoomX, 2.0);
    Mouse(p->m_view, wxEVT_MOUSEWHEEL, 300, 100, false, false, false, false, 0);
    EXPECT_DOUBLE_EQ(p->m_view->m_zoomX, 2.0);
}

TEST_F(PlotPanelTest, RightDragPansWithModifiersAndMiddleResets) {
    ProbePlot* p = MakeDataPanel(646, 400, 172800);
    PlotView* v = p->m_view;
    p->SetZoom(2, 2, 5.0, true);
    struct Case {
        bool shift, ctrl;
        int x, y;
    } cases[] = {{false, false, 1050, 530}, {true, false, 1050, 500}, {false, true, 1000, 530}, {true, true, 1050, 500}};
    for (const Case& c : cases) {
        p->ScrollAll(1000, 500, false);
        Settle();
        Mouse(v, wxEVT_RIGHT_DOWN, 300, 150, false, true);
        Mouse(v, wxEVT_MOTION, 250, 120, false, true, c.shift, c.ctrl);
        Mouse(v, wxEVT_RIGHT_UP, 250, 120);
        EXPECT_EQ(v->m_scrollX, c.x) << c.shift << c.ctrl;
        EXPECT_EQ(v->m_scrollY, c.y) << c.shift << c.ctrl;
        EXPECT_EQ(p->m_xAxisStrip->m_scrollX, c.x);
        EXPECT_EQ(p->m_yAxisStrip->m_scrollY, c.y);
        EXPECT_EQ(p->m_hScrollBar->GetThumbPosition(), c.x);
        EXPECT_EQ(v->m_dragMode, 0);
        testsupport::PumpFor(5);
        ASSERT_FALSE(m_scrolled.empty());
        EXPECT_EQ(m_scrolled.back().GetInt(), c.x - p->m_plotPadX);
    }
    // The middle button returns to zoom 1 at the origin, strips included.
    Mouse(v, wxEVT_MIDDLE_DOWN, 10, 10);
    EXPECT_EQ(v->m_zoomX, 1.0);
    EXPECT_EQ(v->m_zoomY, 1.0);
    EXPECT_EQ(p->m_xAxisStrip->m_zoomX, 1.0);
    EXPECT_EQ(p->m_yAxisStrip->m_zoomY, 1.0);
    EXPECT_EQ(v->GetViewStart(), wxPoint(0, 0));
    EXPECT_FALSE(p->m_hScrollBar->IsShown());
}

TEST_F(PlotPanelTest, ScrolledEventCarriesTheFirstVisiblePlotColumn) {
    ProbePlot* p = MakeDataPanel(646, 400, 172800);
    // Actual size: one pixel per X unit.
    p->SetZoom(0, 0, 1.0, true);
    EXPECT_EQ(p->m_view->GetVirtualSize().x, 172800);
    EXPECT_EQ(p->m_xAxisStrip->GetVirtualSize().x, 172800);
    EXPECT_TRUE(p->m_hScrollBar->IsShown());
    p->SetZoom(2, 1, 1.0, false);
    EXPECT_FALSE(p->m_hScrollBar->IsShown());
    p->SetZoom(1, 2, 0.5, false);  // raised to 1
    EXPECT_EQ(p->m_view->m_zoomY, 1.0);

    p->SetZoom(0, 2, 10.0, false);
    // The scroll bar moves the strip and the view and reports the new position.
    Settle();
    wxScrollEvent bar(wxEVT_SCROLL_THUMBTRACK, ID_PLOT_HSCROLL, 700, wxHORIZONTAL);
    bar.SetEventObject(p->m_hScrollBar);
    p->HandleWindowEvent(bar);
    EXPECT_EQ(p->m_view->m_scrollX, 700);
    EXPECT_EQ(p->m_xAxisStrip->m_scrollX, 700);
    testsupport::PumpFor(5);
    ASSERT_EQ(m_scrolled.size(), 1u);
    EXPECT_EQ(m_scrolled[0].GetInt(), 692);
    struct Case {
        int scroll, carried;
    } cases[] = {{5, 0}, {8, 0}, {100, 92}, {100000, 6000 - 600 - 8}};
    for (const Case& c : cases) {
        Settle();
        p->ScrollX(c.scroll, true);
        testsupport::PumpFor(5);
        ASSERT_EQ(m_scrolled.size(), 1u) << c.scroll;
        EXPECT_EQ(m_scrolled[0].GetInt(), c.carried) << c.scroll;
        EXPECT_EQ(m_scrolled[0].GetId(), kPanelId);
        EXPECT_EQ(m_scrolled[0].GetEventObject(), p);
    }
}

TEST_F(PlotPanelTest, CopyViewStateShowsTheSameView) {
    ProbePlot* a = MakeDataPanel(600, 400, 172800, wxPoint(0, 0), 1);
    ProbePlot* b = MakeDataPanel(600, 400, 172800, wxPoint(0, 420), 2);
    a->SetZoom(0, 2, 7.0, false);
    a->SetZoom(1, 2, 3.0, false);
    a->ScrollAll(1234, 200, true);
    b->CopyViewState(a);
    for (auto pair : {std::make_pair<scrlBase*, scrlBase*>(a->m_view, b->m_view),
                      std::make_pair<scrlBase*, scrlBase*>(a->m_xAxisStrip, b->m_xAxisStrip),
                      std::make_pair<scrlBase*, scrlBase*>(a->m_yAxisStrip, b->m_yAxisStrip)}) {
        EXPECT_EQ(pair.first->m_zoomX, pair.second->m_zoomX);
        EXPECT_EQ(pair.first->m_zoomY, pair.second->m_zoomY);
        EXPECT_EQ(pair.first->GetViewStart(), pair.second->GetViewStart());
        EXPECT_EQ(pair.first->GetVirtualSize(), pair.second->GetVirtualSize());
    }
    EXPECT_EQ(a->m_plotArea, b->m_plotArea);
    EXPECT_EQ(b->m_hScrollBar->GetThumbPosition(), 1234);
    EXPECT_EQ(b->m_vScrollBar->GetThumbPosition(), 200);
    EXPECT_EQ(a->m_hScrollBar->GetRange(), b->m_hScrollBar->GetRange());
}

TEST_F(PlotPanelTest, ZoomToRangeAndZoomButtons) {
    ProbePlot* p = MakeDataPanel(600, 400, 172800);
    PlotView* v = p->m_view;
    p->ZoomToRange(3600, 7200);
    EXPECT_NEAR(v->m_zoomX, 47.52, 1e-4);
    bool in;
    EXPECT_EQ(v->m_scrollX, p->ValueToPixelX(0, 3600, &in) - 3);
    EXPECT_EQ(p->m_xAxisStrip->m_scrollX, v->m_scrollX);

    // Zoom buttons click through their click event. At the left edge the
    // left edge stays; scrolled, the centre stays.
    p->SetZoom(2, 1, 1.0, true);
    auto click = [p](int id) {
        wxCommandEvent e(EVT_KRO_BUTTON, id);
        e.SetEventObject(p);
        p->HandleWindowEvent(e);
    };
    click(ID_PLOT_ZOOMIN_X);
    EXPECT_DOUBLE_EQ(v->m_zoomX, 2.0);
    EXPECT_EQ(v->m_scrollX, 0);
    p->ScrollX(300, false);
    const double centre = (v->m_scrollX + v->GetClientSize().x / 2) / double(v->GetVirtualSize().x);
    click(ID_PLOT_ZOOMIN_X);
    EXPECT_DOUBLE_EQ(v->m_zoomX, 3.0);
    EXPECT_NEAR((v->m_scrollX + v->GetClientSize().x / 2) / double(v->GetVirtualSize().x), centre, 0.002);
    click(ID_PLOT_ZOOMIN_Y);
    click(ID_PLOT_ZOOMIN_Y);
    EXPECT_DOUBLE_EQ(v->m_zoomY, 3.0);
    EXPECT_DOUBLE_EQ(p->m_yAxisStrip->m_zoomY, 3.0);
    click(ID_PLOT_ZOOMOUT_Y);
    EXPECT_DOUBLE_EQ(v->m_zoomY, 2.0);
    // Held down: steps up to the maximum and no further.
    for (int i = 0; i < 600; ++i) click(ID_PLOT_ZOOMIN_X);
    EXPECT_DOUBLE_EQ(v->m_zoomX, 500.0);
    for (int i = 0; i < 600; ++i) click(ID_PLOT_ZOOMOUT_X);
    EXPECT_DOUBLE_EQ(v->m_zoomX, 1.0);
    EXPECT_EQ(v->m_scrollX, 0);
}

TEST_F(PlotPanelTest, ResizeKeepsTheTopLeftAndTheZoom) {
    ProbePlot* p = MakeDataPanel(600, 400, 172800);
    PlotView* v = p->m_view;
    p->SetZoom(0, 2, 10.0, false);
    p->SetZoom(1, 2, 4.0, false);
    p->ScrollAll(3000, 300, true);
    auto topLeft = [p, v] {
        return std::make_pair(double(v->m_scrollX - p->m_plotPadX) / p->m_plotArea.width,
                              double(v->m_scrollY - p->m_plotPadY) / p->m_plotArea.height);
    };
    const auto before = topLeft();
    for (int i = 0; i < 5; ++i) {
        p->SetSize(i % 2 ? 600 : 700, i % 2 ? 400 : 450);
        testsupport::PumpFor(5);
    }
    EXPECT_EQ(v->GetClientSize(), wxSize(654, 398));
    EXPECT_EQ(v->m_zoomX, 10.0);
    EXPECT_EQ(v->m_zoomY, 4.0);
    const auto after = topLeft();
    EXPECT_NEAR(after.first, before.first, 2.0 / p->m_plotArea.width);
    EXPECT_NEAR(after.second, before.second, 2.0 / p->m_plotArea.height);
    EXPECT_EQ(p->m_xAxisStrip->m_scrollX, v->m_scrollX);
    EXPECT_EQ(p->m_yAxisStrip->m_scrollY, v->m_scrollY);
}

TEST_F(PlotPanelTest, LegendTogglesCurvesAndGroups) {
    ProbePlot* p = MakePanel(600, 400);
    std::vector<float>& v = m_values;
    v.assign(10, -10.0f);
    Curve* a = p->AddCurve(10, v.data(), "Alpha", *wxRED, 1, 0, 0);
    Curve* b = p->AddCurve(10, v.data(), "Beta", *wxGREEN, 1, 0, 0);
    Curve* c = p->AddCurve(10, v.data(), "Gamma", *wxBLUE, 1, 0, -1);
    // Boxes side by side from above the plot's left edge, one pixel apart.
    EXPECT_EQ(a->m_legendRect.x, 26);
    EXPECT_EQ(b->m_legendRect.x, a->m_legendRect.GetRight() + 2);
    EXPECT_LT(b->m_legendRect.GetRight(), c->m_legendRect.x);
    EXPECT_GE(a->m_legendRect.y, 0);
    EXPECT_LE(a->m_legendRect.GetBottom(), p->m_legendHeight);

    Click(p, wxEVT_LEFT_DOWN, a->m_legendRect);
    EXPECT_FALSE(a->m_visible);
    EXPECT_FALSE(b->m_visible);
    EXPECT_TRUE(c->m_visible);
    Click(p, wxEVT_LEFT_DOWN, b->m_legendRect);  // B's (empty) place toggles the group
    EXPECT_TRUE(a->m_visible);
    EXPECT_TRUE(b->m_visible);
    Click(p, wxEVT_LEFT_DOWN, c->m_legendRect);
    EXPECT_FALSE(c->m_visible);
    EXPECT_TRUE(a->m_visible);
    // Members in different states each flip.
    a->m_visible = false;
    Click(p, wxEVT_LEFT_DOWN, a->m_legendRect);
    EXPECT_TRUE(a->m_visible);
    EXPECT_FALSE(b->m_visible);
    // Outside every box, or with toggling off: nothing.
    Mouse(p, wxEVT_LEFT_DOWN, 590, 5, true);
    p->m_legendToggle = false;
    Click(p, wxEVT_LEFT_DOWN, c->m_legendRect);
    EXPECT_FALSE(c->m_visible);
    EXPECT_TRUE(a->m_visible);

    // The curve menu: "Show" checked while visible; ids from their own ranges.
    wxMenu* menu = p->BuildCurveMenu(0);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->GetMenuItemCount(), 1u);
    EXPECT_TRUE(menu->IsChecked(kLegendShowIdFirst));
    delete menu;
    p->m_propertiesItem = true;
    menu = p->BuildCurveMenu(2);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->IsChecked(kLegendShowIdFirst + 2));
    EXPECT_TRUE(menu->FindItem(kLegendPropertiesIdFirst + 2));
    delete menu;
    EXPECT_EQ(p->BuildCurveMenu(3), nullptr);
    wxCommandEvent show(wxEVT_MENU, kLegendShowIdFirst + 2);
    p->HandleWindowEvent(show);
    EXPECT_TRUE(c->m_visible);
    wxCommandEvent props(wxEVT_MENU, kLegendPropertiesIdFirst + 2);
    p->HandleWindowEvent(props);
    EXPECT_EQ(p->m_propertiesCurve, c);
    wxCommandEvent stray(wxEVT_MENU, kLegendShowIdFirst + 7);  // names no curve
    p->HandleWindowEvent(stray);

    // Removal by name ignores case and drops every curve marker.
    p->AddTickPair(0, 50, c);
    p->RemoveCurveByName("bETA");
    EXPECT_EQ(p->m_curves.GetCount(), 2u);
    EXPECT_EQ(p->FindCurve("beta"), nullptr);
    EXPECT_TRUE(p->m_xAxis.m_pairs.IsEmpty());
    p->AddTickPair(0, 50, c);
    p->RemoveCurveByName("nobody");
    EXPECT_EQ(p->m_curves.GetCount(), 2u);
    EXPECT_TRUE(p->m_xAxis.m_pairs.IsEmpty());
    Curve* dup = p->AddCurve(10, v.data(), "alpha", *wxBLACK, 1, 0, -1);
    EXPECT_EQ(p->FindCurve("ALPHA"), a);
    p->RemoveCurve(a);
    EXPECT_EQ(p->FindCurve("alpha"), dup);
    CurveList group;
    EXPECT_EQ(p->GetGroupCurves(-1, group), 2);
}

TEST_F(PlotPanelTest, HotSpotTipsOnlyOverThePlot) {
    ProbePlot* p = MakeDataPanel(600, 400, 172800);
    PlotView* v = p->m_view;
    Mouse(v, wxEVT_MOTION, 100, 50);
    EXPECT_EQ(v->GetTipText(), "");  // hot spots off
    p->m_hotSpots = true;
    Mouse(v, wxEVT_MOTION, 100, 50);
    EXPECT_EQ(v->GetTipText(), "92,50");  // x from the plot's left edge, y the virtual row
    EXPECT_TRUE(v->GetCursor().IsSameAs(*PlotView::s_crossCursor));
    Mouse(v, wxEVT_MOTION, 3, 50);  // in the left inset
    EXPECT_EQ(v->GetTipText(), "");
    EXPECT_FALSE(v->GetCursor().IsOk());
}

TEST_F(PlotPanelTest, MarkerFollowsRequestsButNotDuringADrag) {
    ProbePlot* p = MakeDataPanel(600, 400, 172800);
    p->SetMarker(3600);
    EXPECT_EQ(p->m_markerPos, 3600);
    EXPECT_EQ(p->m_markerDrawn, 3600);
    Mouse(p->m_view, wxEVT_LEFT_DOWN, 100, 100, true);
    p->SetMarker(7200);
    EXPECT_EQ(p->m_markerPos, 3600);
    Mouse(p->m_view, wxEVT_LEFT_UP, 100, 100);
    p->SetMarker(500000);  // outside the X range: no line
    EXPECT_EQ(p->m_markerDrawn, -1);
    p->ClearMarker();
    EXPECT_EQ(p->m_markerPos, -1);
}

namespace {

// Draws the panel's own painting into one picture: legend, strips, curve
// area, and the scroll bars and zoom buttons where they are shown.
wxImage RenderPanel(PlotFrame* p) {
    const wxSize size = p->GetClientSize();
    wxBitmap bmp(size.x, size.y, 24);
    wxMemoryDC dc(bmp);
    p->PaintLegend(dc);
    auto canvas = [&dc](scrlBase* w, auto draw) {
        const wxPoint pos = w->GetPosition(), s = w->GetViewStart();
        const wxSize c = w->GetClientSize();
        dc.SetDeviceOrigin(pos.x - s.x, pos.y - s.y);
        dc.SetClippingRegion(s.x, s.y, c.x, c.y);
        draw();
        dc.DestroyClippingRegion();
        dc.SetDeviceOrigin(0, 0);
    };
    canvas(p->m_yAxisStrip, [&] { p->m_yAxisStrip->Draw(dc); });
    canvas(p->m_xAxisStrip, [&] { p->m_xAxisStrip->Draw(dc); });
    canvas(p->m_view, [&] { p->m_view->Draw(dc); });
    for (wxScrollBar* bar : {p->m_hScrollBar, p->m_vScrollBar}) {
        if (!bar->IsShown()) continue;
        const wxRect r = bar->GetRect();
        dc.SetPen(wxPen(wxColour(160, 160, 160)));
        dc.SetBrush(wxBrush(wxColour(230, 230, 230)));
        dc.DrawRectangle(r);
        const bool horizontal = r.width > r.height;
        const int len = horizontal ? r.width : r.height;
        const double scale = double(len) / std::max(1, bar->GetRange());
        const int a = int(bar->GetThumbPosition() * scale), t = std::max(6, int(bar->GetThumbSize() * scale));
        dc.SetBrush(wxBrush(wxColour(150, 150, 150)));
        if (horizontal)
            dc.DrawRectangle(r.x + a, r.y + 3, t, r.height - 6);
        else
            dc.DrawRectangle(r.x + 3, r.y + a, r.width - 6, t);
    }
    // Each button paints its whole drawing surface: give it one of its own.
    for (kroButton* b : {p->m_zoomInX, p->m_zoomOutX, p->m_zoomInY, p->m_zoomOutY}) {
        if (!b->IsShown()) continue;
        wxBitmap face(b->GetSize().x, b->GetSize().y, 24);
        {
            wxMemoryDC bdc(face);
            b->Render(bdc);
        }
        dc.DrawBitmap(face, b->GetPosition());
    }
    dc.SelectObject(wxNullBitmap);
    return bmp.ConvertToImage();
}

bool HasColourIn(const wxImage& img, const wxRect& r, const wxColour& c) {
    for (int y = r.y; y < r.GetBottom(); ++y)
        for (int x = r.x; x < r.GetRight(); ++x)
            if (img.GetRed(x, y) == c.Red() && img.GetGreen(x, y) == c.Green() && img.GetBlue(x, y) == c.Blue())
                return true;
    return false;
}

}  // namespace

TEST_F(PlotPanelTest, PictureOfADayPanel) {
    DayPlot* p = MakePanel<DayPlot>(600, 400);
    p->SetAxisRange(0, 0, 172800, false);
    p->SetAxisRangeFloat(1, -96.0f, 0.0f, false);
    for (int db = 0; db >= -96; db -= 3) {
        p->AddTickFloat(1, float(db));
        if (db % 12 == 0) p->AddLabelFloat(1, float(db), wxString::Format("%d", db));
    }
    p->m_labelGrid = true;
    p->m_labelStep = 2;
    p->m_selColour = wxColour(200, 210, 255);
    p->m_title = "Program 1";
    // Two loudness curves of one channel group and a hidden third curve.
    const int n = 172800;
    std::vector<int>& x = m_x;
    std::vector<float>&l1 = m_l1, &l2 = m_l2, &l3 = m_l3;
    x.resize(n);
    l1.resize(n);
    l2.resize(n);
    l3.assign(n, -40.0f);
    for (int i = 0; i < n; ++i) {
        x[i] = i;
        const double t = i / 172800.0;
        l1[i] = float(-23.0 + 6.0 * std::sin(t * 60.0) + 3.0 * std::sin(t * 1300.0));
        l2[i] = float(-35.0 + 5.0 * std::sin(t * 45.0 + 1.0) + 2.0 * std::sin(t * 900.0));
    }
    const wxColour c1(200, 30, 30), c2(30, 30, 200), c3(250, 150, 0);
    p->AddCurveXY(n, x.data(), l1.data(), "Left", c1, 1, 172800, 0);
    p->AddCurveXY(n, x.data(), l2.data(), "Right", c2, 1, 172800, 0);
    Curve* hidden = p->AddCurveXY(n, x.data(), l3.data(), "Reference", c3, 1, 172800, -1);
    hidden->m_visible = false;
    p->ZoomToRange(8 * 7200, 14 * 7200);
    p->m_selStart = 10 * 7200;
    p->m_selEnd = 11 * 7200;
    p->RefreshAll();
    testsupport::PumpFor(50);

    const wxImage img = RenderPanel(p);
    EXPECT_TRUE(testsupport::SaveArtifact(img, "plot_panel.png"));
    const wxRect view = p->m_view->GetRect();
    EXPECT_TRUE(HasColourIn(img, view, c1));
    EXPECT_TRUE(HasColourIn(img, view, c2));
    EXPECT_FALSE(HasColourIn(img, view, c3));               // hidden
    EXPECT_TRUE(HasColourIn(img, view, p->m_selColour));    // the selection band
    EXPECT_TRUE(HasColourIn(img, view, wxColour(0, 255, 0)));  // the -9 dB line
    // The highlight runs along the row of -9 dB.
    bool in;
    const int row = view.y + p->ValueToPixelY(1, -9.0f, &in) - p->m_view->m_scrollY;
    EXPECT_EQ(img.GetGreen(view.x + 5, row), 255);
    EXPECT_EQ(img.GetRed(view.x + 5, row), 0);
    // The selection starts at hour 10.
    const int selCol = view.x + p->ValueToPixelX(0, 10 * 7200, &in) - p->m_view->m_scrollX;
    EXPECT_FALSE(HasColourIn(img, wxRect(selCol - 3, view.y + 2, 2, 2), p->m_selColour));
    EXPECT_TRUE(HasColourIn(img, wxRect(selCol + 1, view.y, 2, view.height), p->m_selColour));
}

namespace {

// The X strip drawn without clipping onto a picture `margin` pixels wider on
// each side than its visible columns, so any part of a label outside them shows.
struct StripInk {
    int outside = 0;  // dark pixels left or right of the visible columns
    int inside = 0;
    int firstColumns = 0;  // dark pixels in the first `probe` visible columns
};
StripInk DrawStrip(AxisX* strip, int margin, int probe, const std::string& artifact) {
    const wxSize c = strip->GetClientSize();
    wxBitmap bmp(c.x + 2 * margin, c.y, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetDeviceOrigin(margin - strip->GetViewStart().x, 0);
        strip->Draw(dc);
    }
    const wxImage img = bmp.ConvertToImage();
    testsupport::SaveArtifact(img, artifact);
    StripInk ink;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) {
            if (img.GetRed(x, y) >= 128 || img.GetGreen(x, y) >= 128 || img.GetBlue(x, y) >= 128) continue;
            if (x < margin || x >= margin + c.x) ++ink.outside;
            else ++ink.inside;
            if (x >= margin && x < margin + probe) ++ink.firstColumns;
        }
    return ink;
}

int TextWidthIn(const wxFont& font, const wxString& text) {
    wxBitmap probe(1, 1);
    wxMemoryDC dc(probe);
    dc.SetFont(font);
    return dc.GetTextExtent(text).x;
}

}  // namespace

// A zoomed plot scrolled so that a label's column is in view but part of its
// text is not, at the left and at the right edge: that label is left out (a cut
// "10:01:00" would read "01:00" or "10:01"), the others are drawn whole.
TEST_F(PlotPanelTest, XLabelsAtTheStripEdgesAreWholeOrAbsent) {
    ClockPlot* p = MakeDataPanel<ClockPlot>(600, 300, 172800);
    p->m_labelGrid = true;
    p->ZoomToRange(72000, 72600);  // 10:00:00 .. 10:05:00
    Settle();
    AxisX* strip = p->m_xAxisStrip;
    const int cw = strip->GetClientSize().x;
    wxString text;
    ASSERT_TRUE(p->GetXLabel(72120, text));  // 10:01:00
    const int tw = TextWidthIn(p->m_font, text);
    ASSERT_GT(tw, 8);
    bool in = false;
    const int col = p->ValueToPixelX(0, 72120, &in);
    ASSERT_TRUE(in);
    struct Edge {
        const char* what;
        int scroll;
    } edges[] = {
        {"left", col - tw / 4},            // column in view, the first quarter of the text not
        {"right", col - cw + 1 + tw / 4},  // column in view, the last quarter of the text not
    };
    for (const Edge& e : edges) {
        p->ScrollX(e.scroll, false);
        ASSERT_EQ(strip->GetViewStart().x, e.scroll) << e.what;
        const StripInk ink = DrawStrip(strip, 3 * tw, 0, std::string("plot_x_labels_") + e.what + ".png");
        EXPECT_EQ(ink.outside, 0) << e.what << ": part of a label lies outside the visible columns";
        EXPECT_GT(ink.inside, 0) << e.what << ": the labels fully in view are drawn";
    }
}

// An unzoomed plot centres its first and last labels a few pixels from the
// canvas's ends, closer than half a label: no scrolling can show them whole
// where they are, so they move inside (a day still reads from its first to its
// last label) and are not cut.
TEST_F(PlotPanelTest, XLabelsAtTheCanvasEndsMoveInside) {
    ClockPlot* p = MakeDataPanel<ClockPlot>(1000, 300, 172800);
    p->m_labelGrid = true;
    p->m_labelEvery = 4 * 7200;  // 00:00:00, 04:00:00, ... 24:00:00
    Settle();
    const int tw = TextWidthIn(p->m_font, "00:00:00");
    bool in = false;
    ASSERT_LT(p->ValueToPixelX(0, 0, &in), tw / 2);
    const StripInk ink = DrawStrip(p->m_xAxisStrip, 3 * tw, tw / 2, "plot_x_labels_unzoomed.png");
    EXPECT_EQ(ink.outside, 0);
    EXPECT_GT(ink.firstColumns, 0) << "00:00:00 is drawn";
}

namespace {

// The texts the X strip draws, in drawing order, read back from an SVG
// rendering of it.
std::vector<std::string> StripTexts(AxisX* strip, const std::string& name) {
    const std::string path = testsupport::ArtifactPath(name);
    const wxSize c = strip->GetClientSize();
    {
        wxSVGFileDC dc(wxString::FromUTF8(path.c_str()), c.x, c.y);
        dc.SetDeviceOrigin(-strip->GetViewStart().x, 0);
        strip->Draw(dc);
    }
    const std::string svg = testsupport::ReadFileBytes(path);
    std::vector<std::string> texts;
    const std::regex text("<text[^>]*>([^<]*)</text>");
    for (std::sregex_iterator it(svg.begin(), svg.end(), text), end; it != end; ++it) texts.push_back((*it)[1]);
    return texts;
}

}  // namespace

// A plot too narrow for a label at every full hour shows every k-th hour from
// 00:00 (k the same all along), unzoomed and scrolled into the middle of a
// zoomed day, rather than an uneven run.
TEST_F(PlotPanelTest, CrowdedXLabelsAreEvenlySpacedHours) {
    ClockPlot* p = MakeDataPanel<ClockPlot>(300, 200, 172800);
    p->m_labelGrid = true;
    p->m_labelStep = 2;
    p->m_labelEvery = 7200;
    Settle();
    const int tw = TextWidthIn(p->m_font, "00:00:00");
    ASSERT_GT(tw * 24, p->m_plotArea.width) << "the day's labels do not all fit";
    struct View {
        const char* what;
        int from, to;  // hours
        const char* artifact;
    } views[] = {{"unzoomed", 0, 24, "plot_x_labels_crowded_day.svg"},
                 {"zoomed to 07:00 .. 15:00", 7, 15, "plot_x_labels_crowded_zoomed.svg"}};
    for (const View& v : views) {
        p->ZoomToRange(v.from * 7200, v.to * 7200);
        Settle();
        std::vector<int> hours;
        for (const std::string& t : StripTexts(p->m_xAxisStrip, v.artifact)) {
            ASSERT_EQ(t.size(), 8u) << v.what << ": " << t;
            ASSERT_EQ(t.substr(2), ":00:00") << v.what;
            hours.push_back(std::stoi(t.substr(0, 2)));
        }
        ASSERT_GE(hours.size(), 2u) << v.what;
        const int stride = hours[1] - hours[0];
        EXPECT_GT(stride, 1) << v.what;
        for (size_t i = 0; i < hours.size(); ++i) {
            EXPECT_EQ(hours[i] % stride, 0) << v.what << ": " << hours[i] << ":00 with a stride of " << stride;
            if (i > 0) {
                EXPECT_EQ(hours[i] - hours[i - 1], stride) << v.what << ": after " << hours[i - 1];
            }
        }
    }
}

// ---- curves drawn from column summaries ---------------------------------------

namespace {

// The panel's mapping at its view's scroll position and size, as the curve area uses it.
plotmath::CurveMapping PanelMapping(PlotFrame* p) {
    plotmath::CurveMapping m;
    m.px = [p](int v, bool* in) { return p->ValueToPixelX(0, v, in); };
    m.py = [p](float v) {
        bool in;
        return p->ValueToPixelY(1, v, &in);
    };
    m.sx = p->m_view->m_scrollX;
    m.sy = p->m_view->m_scrollY;
    m.cw = p->m_view->GetClientSize().x;
    m.ch = p->m_view->GetClientSize().y;
    m.xMin = p->m_xAxis.m_iMin;
    m.xMax = p->m_xAxis.m_iMax;
    return m;
}

// The column-merged drawing with every point mapped at each paint, as the
// curve area drew before it kept summaries.
void DrawMergedCurves(PlotFrame* p, wxDC& dc) {
    const plotmath::CurveMapping m = PanelMapping(p);
    std::vector<int> columns;
    if (!p->m_xyCurves && !p->m_curves.IsEmpty()) {
        const Curve* first = p->m_curves.GetFirst()->GetData();
        columns = plotmath::IndexColumns(first->m_count, first->m_step, m);
    }
    wxPen pen(*wxBLACK, p->m_view->m_lineWidth, wxPENSTYLE_SOLID);
    std::vector<wxPoint> pts;
    for (CurveList::compatibility_iterator n = p->m_curves.GetFirst(); n; n = n->GetNext()) {
        const Curve* c = n->GetData();
        if (!c->m_visible) continue;
        pts.clear();
        if (p->m_xyCurves)
            plotmath::XYCurvePoints(c->m_count, c->m_x, c->m_y, c->m_step, p->m_dbValues, m, true, pts);
        else
            plotmath::IndexCurvePoints(c->m_count, c->m_y, p->m_dbValues, p->m_yAxis.m_fMin, p->m_yAxis.m_fMax,
                                       columns, m, true, pts);
        pen.SetColour(c->m_colour);
        dc.SetPen(pen);
        if (pts.size() >= 2) dc.DrawLines(int(pts.size()), pts.data());
    }
}

// The curves alone on a white client-sized bitmap: drawn by the curve area
// (from its summaries) or by the merged drawing above.
wxImage CurvePicture(PlotFrame* p, bool merged) {
    PlotView* v = p->m_view;
    wxBitmap bmp(v->GetClientSize().x, v->GetClientSize().y, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        v->PrepareDC(dc);
        if (merged)
            DrawMergedCurves(p, dc);
        else if (p->m_xyCurves)
            v->DrawCurvesXY(dc);
        else
            v->DrawCurves(dc);
    }
    return bmp.ConvertToImage();
}

int InkedPixels(const wxImage& img) {
    int n = 0;
    const unsigned char* d = img.GetData();
    for (int i = 0; i < img.GetWidth() * img.GetHeight(); ++i)
        if (d[3 * i] != 255 || d[3 * i + 1] != 255 || d[3 * i + 2] != 255) ++n;
    return n;
}

::testing::AssertionResult SamePicture(const wxImage& a, const wxImage& b) {
    if (a.GetSize() != b.GetSize())
        return ::testing::AssertionFailure() << "sizes " << a.GetWidth() << "x" << a.GetHeight() << " and "
                                             << b.GetWidth() << "x" << b.GetHeight();
    const unsigned char *da = a.GetData(), *db = b.GetData();
    int differing = 0, fx = -1, fy = -1;
    for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i) {
        if (std::memcmp(da + 3 * i, db + 3 * i, 3) == 0) continue;
        if (differing++ == 0) {
            fx = i % a.GetWidth();
            fy = i / a.GetWidth();
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    auto rgb = [](const wxImage& img, int x, int y) {
        return wxString::Format("(%d,%d,%d)", img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
    };
    return ::testing::AssertionFailure() << differing << " pixels differ, first at (" << fx << ", " << fy
                                         << "): " << rgb(a, fx, fy) << " against " << rgb(b, fx, fy);
}

}  // namespace

TEST_F(PlotPanelTest, SummaryDrawingEqualsTheMergedDrawingThroughEveryChange) {
    PlotFrame* p = MakePanel(700, 400);
    const int n = 172800;
    p->SetAxisRange(0, 0, n, false);
    p->SetAxisRangeFloat(1, -96.0f, 0.0f, false);
    // Four X-Y curves: three share a time array; one has its own with a gap
    // of two hours and an ending beyond the X range. Levels wander around
    // their own mean with noise; they carry NaN and infinite runs, zeros and
    // values above and below the Y range.
    m_times.emplace_back(n);
    m_times.emplace_back();
    std::vector<int>& t = m_times[0];
    std::vector<int>& gap = m_times[1];
    for (int i = 0; i < n; ++i) {
        t[i] = i;
        if (i < 30000 || i >= 44400) gap.push_back(i + 200);
    }
    unsigned seed = 3;
    auto levels = [&seed](size_t count, double mean, double swing) {
        std::vector<float> v(count);
        for (size_t i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            v[i] = float(mean + swing * std::sin(double(i) / 9000.0) + double((seed >> 16) % 401) / 100.0 - 2.0);
        }
        return v;
    };
    m_levels.push_back(levels(n, -20.0, 6.0));
    m_levels.push_back(levels(n, -45.0, 6.0));
    m_levels.push_back(levels(gap.size(), -75.0, 25.0));
    m_levels.push_back(levels(n, 3.0, 6.0));
    m_levels.push_back(levels(n, -30.0, 6.0));  // a replacement array
    for (int i = 5000; i < 5600; ++i) m_levels[1][size_t(i)] = std::nanf("");
    for (int i = 61000; i < 61050; ++i) m_levels[1][size_t(i)] = INFINITY;
    for (int i = 90000; i < 90100; ++i) m_levels[3][size_t(i)] = 0.0f;
    // Scrolls the view so that the level lies in the middle of its rows.
    auto centreOn = [p](float level) {
        bool in;
        p->ScrollY(p->ValueToPixelY(1, level, &in) - p->m_view->GetClientSize().y / 2, false);
    };
    Curve* c1 = p->AddCurveXY(n, t.data(), m_levels[0].data(), "A", wxColour(200, 30, 30), 1, n, -1);
    Curve* c2 = p->AddCurveXY(n, t.data(), m_levels[1].data(), "B", wxColour(30, 30, 200), 1, n, -1);
    Curve* c3 = p->AddCurveXY(int(gap.size()), gap.data(), m_levels[2].data(), "C", wxColour(0, 150, 0), 1, n, -1);
    Curve* c4 = p->AddCurveXY(n, t.data(), m_levels[3].data(), "D", wxColour(250, 150, 0), 1, n, -1);
    c4->m_visible = false;
    Settle();

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"zoom 1", [] {}},
        {"one hour", [&] { p->ZoomToRange(8 * 7200, 9 * 7200); }},
        {"scrolled right", [&] { p->ScrollAll(p->m_view->m_scrollX + 517, 0, false); }},
        {"largest zoom, middle of the day",
         [&] {
             p->SetZoom(0, 2, 500.0, false);
             p->ScrollAll(p->m_view->GetVirtualSize().x / 2, 0, false);
         }},
        {"one hour again", [&] { p->ZoomToRange(20 * 7200, 21 * 7200); }},
        {"Y zoomed and scrolled",
         [&] {
             p->SetZoom(1, 2, 3.0, false);
             p->ScrollY(250, false);
         }},
        {"Y zoomed to the maximum",
         [&] {
             p->SetZoom(1, 2, 20.0, false);
             centreOn(-20.0f);
         }},
        {"scrolled down to another curve", [&] { centreOn(-45.0f); }},
        {"log Y",
         [&] {
             p->SetAxisRangeFloat(1, -96.0f, 0.0f, true);
             centreOn(-20.0f);
         }},
        {"linear Y, other range",
         [&] {
             p->SetAxisRangeFloat(1, -48.0f, 0.0f, false);
             centreOn(-20.0f);
         }},
        {"dB of the values",
         [&] {
             p->SetZoom(1, 1, 1.0, false);
             p->SetAxisRangeFloat(1, 0.0f, 40.0f, false);
             p->m_dbValues = true;
         }},
        {"plain values",
         [&] {
             p->SetAxisRangeFloat(1, -96.0f, 0.0f, false);
             p->m_dbValues = false;
         }},
        {"hidden curve shown", [&] { p->ToggleCurve(c4); }},
        {"curve hidden", [&] { c2->m_visible = false; }},
        {"array replaced", [&] { c1->m_y = m_levels[4].data(); }},
        {"count shortened", [&] { c3->m_count /= 2; }},
        {"values written in place",
         [&] {
             for (float& v : m_levels[4]) v -= 20.0f;
             p->CurveDataChanged();
         }},
        {"curve removed", [&] { p->RemoveCurve(c1); }},
        {"curve added",
         [&] { p->AddCurveXY(n, t.data(), m_levels[1].data(), "E", wxColour(120, 0, 120), 1, n, -1); }},
        {"X range halved", [&] { p->SetAxisRange(0, 0, n / 2, false); }},
        {"panel resized",
         [&] {
             p->SetSize(900, 500);
             testsupport::PumpFor(20);
         }},
        {"zoom reset", [&] { p->SetZoom(2, 1, 1.0, false); }},
    };
    for (const Step& s : steps) {
        s.change();
        const wxImage fromSummary = CurvePicture(p, false);
        EXPECT_TRUE(SamePicture(fromSummary, CurvePicture(p, true))) << s.name;
        EXPECT_GT(InkedPixels(fromSummary), 300) << s.name;
    }
}

TEST_F(PlotPanelTest, SummariesAreKeptUntilSomethingTheyDependOnChanges) {
    PlotFrame* p = MakePanel(600, 400);
    const int n = 20000;
    p->SetAxisRange(0, 0, n, false);
    m_times.emplace_back(n);
    for (int i = 0; i < n; ++i) m_times[0][size_t(i)] = i;
    m_levels.emplace_back(n);
    m_levels.emplace_back(n);
    for (int i = 0; i < n; ++i) {
        m_levels[0][size_t(i)] = float(-30.0 + 10.0 * std::sin(i / 700.0));
        m_levels[1][size_t(i)] = float(-60.0 + 10.0 * std::cos(i / 300.0));
    }
    p->AddCurveXY(n, m_times[0].data(), m_levels[0].data(), "A", *wxRED, 1, n, -1);
    Curve* b = p->AddCurveXY(n, m_times[0].data(), m_levels[1].data(), "B", *wxBLUE, 1, n, -1);
    Settle();
    PlotView* v = p->m_view;

    CurvePicture(p, false);
    const unsigned long built = v->GetSummaryBuilds();
    CurvePicture(p, false);
    EXPECT_EQ(v->GetSummaryBuilds(), built);  // a repaint maps nothing
    b->m_visible = false;
    CurvePicture(p, false);
    EXPECT_EQ(v->GetSummaryBuilds(), built);  // a hidden curve needs no summary
    b->m_visible = true;
    CurvePicture(p, false);
    EXPECT_EQ(v->GetSummaryBuilds(), built + 1);  // only the curve shown again
    p->ScrollAll(0, 0, false);                    // no move: nothing to do
    CurvePicture(p, false);
    EXPECT_EQ(v->GetSummaryBuilds(), built + 1);

    // Values written in place are invisible to the panel until it is told.
    for (float& y : m_levels[1]) y += 25.0f;
    EXPECT_FALSE(SamePicture(CurvePicture(p, false), CurvePicture(p, true)));
    p->CurveDataChanged();
    EXPECT_TRUE(SamePicture(CurvePicture(p, false), CurvePicture(p, true)));
    EXPECT_EQ(v->GetSummaryBuilds(), built + 3);

    // A curve freed and a new one made from the same addresses (the memory
    // reused) is built anew, whatever the addresses.
    p->ClearCurves();
    for (float& y : m_levels[0]) y = -90.0f;
    p->AddCurveXY(n, m_times[0].data(), m_levels[0].data(), "A", *wxRED, 1, n, -1);
    EXPECT_TRUE(SamePicture(CurvePicture(p, false), CurvePicture(p, true)));

    // The paint handler draws from the same summaries.
    p->ZoomToRange(1000, 3000);
    v->Refresh();
    v->Update();
    const unsigned long afterPaint = v->GetSummaryBuilds();
    EXPECT_GT(afterPaint, built + 3);
    CurvePicture(p, false);
    EXPECT_EQ(v->GetSummaryBuilds(), afterPaint);
}

TEST_F(PlotPanelTest, IndexCurvesDrawnFromSummariesEqualTheMergedDrawing) {
    PlotFrame* p = MakePanel(600, 400);
    const int n = 40000;
    m_levels.emplace_back(n);
    m_levels.emplace_back(n / 3);
    unsigned seed = 11;
    for (auto& curve : m_levels) {
        float level = -40.0f;
        for (float& y : curve) {
            seed = seed * 1103515245u + 12345u;
            level = std::min(5.0f, std::max(-100.0f, level + float(int((seed >> 16) % 101) - 50) / 20.0f));
            y = (seed >> 8) % 500 == 0 ? std::nanf("") : level;
        }
    }
    p->SetAxisRange(0, 0, 2 * n, false);
    p->AddCurve(n, m_levels[0].data(), "A", *wxRED, 2, 2 * n, -1);
    Curve* b = p->AddCurve(n / 3, m_levels[1].data(), "B", *wxBLUE, 2, 2 * n, -1);
    Settle();
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"zoom 1", [] {}},
        {"zoomed in", [&] { p->ZoomToRange(20000, 26000); }},
        {"scrolled", [&] { p->ScrollAll(p->m_view->m_scrollX + 300, 0, false); }},
        {"log Y", [&] { p->SetAxisRangeFloat(1, -96.0f, 0.0f, true); }},
        {"curve hidden", [&] { b->m_visible = false; }},
        {"first curve shorter", [&] { p->m_curves.GetFirst()->GetData()->m_count = n / 2; }},
    };
    for (const Step& s : steps) {
        s.change();
        const wxImage fromSummary = CurvePicture(p, false);
        EXPECT_TRUE(SamePicture(fromSummary, CurvePicture(p, true))) << s.name;
        EXPECT_GT(InkedPixels(fromSummary), 300) << s.name;
    }
}
