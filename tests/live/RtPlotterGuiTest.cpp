// The live plot as a window under Xvfb: its layout and trimming follow the window
// size, the tooltip reads out the level under the pointer, repaint requests are
// coalesced, and a picture with two curves, marker line and caption is drawn for a
// person to judge.
#include <gtest/gtest.h>

#include <cmath>
#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/tooltip.h>

#include "ClientListCtrl.h"
#include "RtPlotter.h"
#include "TestSupport.h"

namespace {

// Counts the queued calls by which a plot asks for its repaint.
class AsyncCallCounter : public wxEventFilter {
public:
    explicit AsyncCallCounter(wxObject* target) : target_(target) { wxEvtHandler::AddFilter(this); }
    ~AsyncCallCounter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_ASYNC_METHOD_CALL && event.GetEventObject() == target_) ++count;
        return Event_Skip;
    }
    int count = 0;

private:
    wxObject* target_;
};

class RtPlotterTest : public ::testing::Test {
protected:
    RtPlotterTest() {
        frame_ = new wxFrame(nullptr, wxID_ANY, "live plot", wxDefaultPosition, wxSize(640, 300));
        wxPanel* panel = new wxPanel(frame_);  // the frame would stretch a lone child
        plot_ = new RtPlotter(panel, 10011, wxPoint(0, 0), wxSize(400, 98));
        frame_->Show();
        testsupport::PumpFor(50);
    }
    ~RtPlotterTest() override {
        frame_->Destroy();
        testsupport::PumpFor(20);
    }

    void Resize(int w, int h) {
        plot_->SetClientSize(w, h);
        testsupport::PumpUntil([&] { return plot_->GetClientSize() == wxSize(w, h); }, 2000);
        testsupport::PumpFor(20);
    }

    void AddRows(int n, float a = -10, float b = -20) {
        const float v[2] = {a, b};
        for (int i = 0; i < n; ++i) plot_->AddValues(2, v, "12:00:00");
    }

    wxImage Render() {
        const wxSize s = plot_->GetClientSize();
        wxBitmap bmp(s.x, s.y);
        {
            wxMemoryDC dc(bmp);
            plot_->PaintTo(dc);
        }
        return bmp.ConvertToImage();
    }

    wxFrame* frame_ = nullptr;
    RtPlotter* plot_ = nullptr;
};

bool Near(const wxImage& img, int x, int y, const wxColour& c, int tol = 40) {
    return std::abs(img.GetRed(x, y) - c.Red()) + std::abs(img.GetGreen(x, y) - c.Green()) +
               std::abs(img.GetBlue(x, y) - c.Blue()) <=
           tol;
}

int CountNear(const wxImage& img, const wxRect& r, const wxColour& c, int tol = 40) {
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (Near(img, x, y, c, tol)) ++n;
    return n;
}

}  // namespace

TEST_F(RtPlotterTest, LayoutAndTrimFollowTheWindowSize) {
    EXPECT_EQ(plot_->GetBestSize(), wxSize(400, 100));
    Resize(298, 98);
    EXPECT_EQ(plot_->GetPlotRect(), wxRect(22, 16, 274, 70));
    EXPECT_EQ(plot_->GetMaxPoints(), 274);
    EXPECT_EQ(plot_->ValueToY(-9), 52);

    plot_->AddCurve("PEAK", wxColour(255, 0, 0));
    plot_->AddCurve("RMS", wxColour(0, 0, 255));
    AddRows(300);
    EXPECT_EQ(plot_->GetPointCount(0), 273);
    EXPECT_EQ(plot_->GetPointCount(1), 273);

    Resize(224, 98);  // plot area 200 wide
    EXPECT_EQ(plot_->GetMaxPoints(), 200);
    EXPECT_EQ(plot_->GetPointCount(0), 200);
    EXPECT_EQ(plot_->GetPointCount(1), 200);
    EXPECT_EQ(plot_->GetRowCount(), 200);

    // Smaller than its margins: no width, nothing kept, painting still works.
    Resize(20, 20);
    EXPECT_EQ(plot_->GetMaxPoints(), 0);
    AddRows(3);
    EXPECT_EQ(plot_->GetPointCount(0), 0);
    plot_->Refresh();
    plot_->Update();
    EXPECT_TRUE(Render().IsOk());

    plot_->ClearCurves();
    EXPECT_EQ(plot_->GetCurveCount(), 0);
    EXPECT_EQ(plot_->GetRowCount(), 0);
}

TEST_F(RtPlotterTest, TooltipReadsTheLevelUnderThePointer) {
    Resize(400, 98);  // plot area 70 high at y 16
    auto moveTo = [&](int x, int y) {
        wxMouseEvent move(wxEVT_MOTION);
        move.SetPosition(wxPoint(x, y));
        move.SetEventObject(plot_);
        plot_->HandleWindowEvent(move);
        return plot_->GetToolTip() ? plot_->GetToolTip()->GetTip() : wxString("<no tooltip>");
    };
    struct Case {
        bool log, offset;
        int x, y;
        const char* tip;
    };
    const Case cases[] = {
        {true, false, 100, 52, "-8.8 dB"},  {true, true, 100, 52, "0.2 dB"},
        {false, false, 100, 51, "-24.3 dB"}, {false, true, 100, 51, "-15.3 dB"},
        {true, true, 22, 16, "9.0 dB"},      // top left corner of the plot area
        {true, true, 10, 52, ""},           // scale strip
        {true, true, 100, 10, ""},          // legend band
        {true, true, 100, 86, ""},          // first row below the area
        {true, true, 397, 52, "0.2 dB"},    // last column of the area
        {true, true, 398, 52, ""},          // right margin
    };
    for (const Case& c : cases) {
        plot_->SetLogScale(c.log);
        plot_->SetOffset9dB(c.offset);
        EXPECT_EQ(moveTo(c.x, c.y), c.tip) << c.x << "," << c.y << (c.log ? " log" : " linear");
    }
}

TEST_F(RtPlotterTest, RepaintRequestsAreCoalesced) {
    plot_->AddCurve("PEAK", wxColour(255, 0, 0));
    testsupport::PumpFor(30);
    AsyncCallCounter counter(plot_);
    AddRows(500);
    testsupport::PumpFor(50);
    EXPECT_EQ(counter.count, 1);
    // Once handled, the next row asks again.
    AddRows(1);
    testsupport::PumpFor(50);
    EXPECT_EQ(counter.count, 2);
}

TEST_F(RtPlotterTest, PictureWithTwoCurvesMarkerAndCaption) {
    Resize(420, 140);
    plot_->SetCaption("Studio A - 48000 Hz");
    plot_->SetCaptionColour(wxColour(0, 192, 255));
    plot_->SetMarkerPos(-9);
    const wxColour peak(255, 96, 64), loud(255, 230, 0);
    plot_->AddCurve("PEAK", peak);
    plot_->AddCurve("LOUDNESS", loud);
    for (int i = 0; i < 300; ++i) {
        const float v[2] = {float(-12 + 10 * std::sin(i / 9.0) - (i % 7)), float(-23 + 4 * std::sin(i / 23.0))};
        plot_->AddValues(2, v, wxString::Format("12:%02d:%02d", (i / 60) % 60, i % 60));
    }
    testsupport::PumpFor(50);
    const wxImage img = Render();
    ASSERT_TRUE(img.IsOk());
    EXPECT_TRUE(testsupport::SaveArtifact(img, "live_plot.png"));

    const wxRect area = plot_->GetPlotRect();
    const wxSize client = plot_->GetClientSize();
    // Background in the scale strip's corner, plot fill inside the area.
    EXPECT_TRUE(Near(img, 1, client.y - 1, wxColour(32, 32, 48), 6));
    // Both curves inside the plot area, the caption at the top right.
    EXPECT_GT(CountNear(img, area, peak), 100);
    EXPECT_GT(CountNear(img, area, loud), 100);
    EXPECT_GT(CountNear(img, wxRect(client.x / 2, 0, client.x / 2, 14), wxColour(0, 192, 255), 60), 5);
    // The marker: a dotted white line at -9 dB (partly hidden by nothing: drawn last).
    const int my = plot_->ValueToY(-9);
    // (cairo blends the ends of the dots a little)
    EXPECT_GT(CountNear(img, wxRect(area.x, my, area.width, 1), wxColour(255, 255, 255), 90), area.width / 4);
    // Without the marker that row holds no white line.
    plot_->SetShowMarker(false);
    const wxImage plain = Render();
    EXPECT_LT(CountNear(plain, wxRect(area.x, my, area.width, 1), wxColour(255, 255, 255), 90), 5);
    // Time labels every 40 rows of the first curve: vertical grid lines in the area.
    int timeLines = 0;
    for (int x = area.x; x < area.x + area.width; ++x)
        if (Near(plain, x, area.y + 1, wxColour(0, 128, 0), 12)) ++timeLines;
    EXPECT_EQ(timeLines, 300 / 40);
}

TEST_F(RtPlotterTest, BothControlsAreCreatedDynamicallyByClassName) {
    const wxClassInfo* plotInfo = wxClassInfo::FindClass("RtPlotter");
    const wxClassInfo* listInfo = wxClassInfo::FindClass("ClientListCtrl");
    ASSERT_NE(plotInfo, nullptr);
    ASSERT_NE(listInfo, nullptr);
    EXPECT_TRUE(plotInfo->IsKindOf(wxCLASSINFO(wxControl)));
    EXPECT_TRUE(listInfo->IsKindOf(wxCLASSINFO(wxVListBox)));

    RtPlotter* plot = wxDynamicCast(plotInfo->CreateObject(), RtPlotter);
    ClientListCtrl* list = wxDynamicCast(listInfo->CreateObject(), ClientListCtrl);
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(plot->Create(frame_, wxID_ANY, wxDefaultPosition, wxSize(200, 80)));
    EXPECT_TRUE(list->Create(frame_, wxID_ANY, wxDefaultPosition, wxSize(200, 80)));
    EXPECT_EQ(plot->GetPlotRect(), wxRect(22, 16, 176, 52));
    EXPECT_EQ(list->Add("x"), 0);
    plot->Destroy();
    list->Destroy();
    testsupport::PumpFor(20);
}
