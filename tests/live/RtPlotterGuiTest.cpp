// The live plot as a window under Xvfb: its layout and trimming follow the window
// size, the tooltip reads out the level under the pointer (and is empty before),
// repaints are paced by the shared live frame, the cached paint equals a full
// redraw, time labels never run together, and pictures with two curves, marker
// line and caption are drawn for a person to judge.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/tooltip.h>

#include "ClientListCtrl.h"
#include "LiveFrame.h"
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

    // The plot drawn afresh (cached = false) or as its own paint draws it.
    wxImage Render(bool cached = false) {
        const wxSize s = plot_->GetClientSize();
        wxBitmap bmp(s.x, s.y);
        {
            wxMemoryDC dc(bmp);
            if (cached)
                plot_->PaintCachedTo(dc);
            else
                plot_->PaintTo(dc);
        }
        return bmp.ConvertToImage();
    }

    // Rows as a mode-4 sender gives them, one per second from 01:55:00.
    void AddTimedRows(int n) {
        for (int i = 0; i < n; ++i) {
            const float v[2] = {float(-12 + 10 * std::sin(i / 9.0) - (i % 7)), float(-23 + 4 * std::sin(i / 23.0))};
            const int t = 6900 + i;
            plot_->AddValues(2, v, wxString::Format("%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60));
        }
    }

    wxFrame* frame_ = nullptr;
    RtPlotter* plot_ = nullptr;
};

// Pixel-for-pixel equality, reporting the first difference.
::testing::AssertionResult SameImage(const wxImage& a, const wxImage& b) {
    if (a.GetSize() != b.GetSize())
        return ::testing::AssertionFailure() << "sizes differ: " << a.GetWidth() << "x" << a.GetHeight() << " and "
                                             << b.GetWidth() << "x" << b.GetHeight();
    int differing = 0;
    wxPoint first(-1, -1);
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                a.GetBlue(x, y) != b.GetBlue(x, y)) {
                if (differing++ == 0) first = wxPoint(x, y);
            }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at (" << first.x << "," << first.y << "): ("
           << int(a.GetRed(first.x, first.y)) << "," << int(a.GetGreen(first.x, first.y)) << ","
           << int(a.GetBlue(first.x, first.y)) << ") against (" << int(b.GetRed(first.x, first.y)) << ","
           << int(b.GetGreen(first.x, first.y)) << "," << int(b.GetBlue(first.x, first.y)) << ")";
}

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

TEST_F(RtPlotterTest, TooltipIsEmptyUntilThePointerIsOverThePlot) {
    RtPlotter* fresh = new RtPlotter(plot_->GetParent(), wxID_ANY, wxPoint(0, 120), wxSize(300, 98));
    ASSERT_NE(fresh->GetToolTip(), nullptr);
    EXPECT_EQ(fresh->GetToolTip()->GetTip(), "");
    fresh->Destroy();
}

TEST_F(RtPlotterTest, RepaintRequestsAreCoalesced) {
    plot_->AddCurve("PEAK", wxColour(255, 0, 0));
    testsupport::PumpFor(30);
    ASSERT_NE(LiveFrameClock::Get(), nullptr);
    LiveFrameClock* clock = LiveFrameClock::Get();
    AsyncCallCounter counter(clock);
    // Waits for the frame that a request brings, however late its timer fires.
    auto frameAfter = [clock](unsigned long frames) {
        return testsupport::PumpUntil([&] { return clock->FrameCount() > frames; }, 10000);
    };
    unsigned long before = clock->FrameCount();
    AddRows(500);
    ASSERT_TRUE(frameAfter(before));
    EXPECT_EQ(counter.count, 1);
    // Once handled, the next row asks again.
    before = clock->FrameCount();
    AddRows(1);
    ASSERT_TRUE(frameAfter(before));
    EXPECT_EQ(counter.count, 2);
    // Nothing new: nothing asked, no frame runs.
    const unsigned long frames = LiveFrameClock::Get()->FrameCount();
    testsupport::PumpFor(200);
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(LiveFrameClock::Get()->FrameCount(), frames);
}

TEST_F(RtPlotterTest, PlotsWithNewRowsRepaintTogetherAtMostOncePerFrame) {
    // Three plots fed from a worker far faster than frames come; one stays idle.
    wxWindow* panel = plot_->GetParent();
    std::vector<RtPlotter*> plots{plot_, new RtPlotter(panel, wxID_ANY, wxPoint(0, 100), wxSize(300, 60)),
                                  new RtPlotter(panel, wxID_ANY, wxPoint(310, 100), wxSize(300, 60))};
    RtPlotter* idle = new RtPlotter(panel, wxID_ANY, wxPoint(0, 170), wxSize(300, 60));
    // Shared with the handlers, which outlive this test on the fixture's plot.
    auto counts = std::make_shared<std::map<wxWindow*, int>>();
    std::map<wxWindow*, int>& paints = *counts;
    for (RtPlotter* p : plots) p->AddCurve("PEAK", wxColour(255, 0, 0));
    for (RtPlotter* p : {plots[0], plots[1], plots[2], idle})
        p->Bind(wxEVT_PAINT, [counts, p](wxPaintEvent& e) {
            ++(*counts)[p];
            e.Skip();
        });
    testsupport::PumpFor(150);
    paints.clear();
    const unsigned long frames0 = LiveFrameClock::Get()->FrameCount();

    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        const float v = -20;
        while (!stop.load()) {
            for (RtPlotter* p : plots) p->AddValues(1, &v, "00:00:00");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto t0 = std::chrono::steady_clock::now();
    testsupport::PumpFor(1000);
    stop = true;
    feeder.join();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    testsupport::PumpFor(100);

    const unsigned long frames = LiveFrameClock::Get()->FrameCount() - frames0;
    const int most = int(ms / LiveFrameClock::kFrameMs) + 3;
    EXPECT_LE(frames, unsigned(most));
    EXPECT_GE(frames, 10u) << "rows kept coming: frames must keep running";
    for (RtPlotter* p : plots) {
        EXPECT_LE(paints[p], most) << "a plot repainted more often than frames come";
        EXPECT_GE(paints[p], 10) << "a plot with new rows was left out";
    }
    EXPECT_EQ(paints[idle], 0) << "a plot without new rows was repainted";
    idle->Destroy();
    plots[1]->Destroy();
    plots[2]->Destroy();
}

TEST_F(RtPlotterTest, CachedPaintEqualsAFullRedraw) {
    plot_->SetCaption("Studio A - LOUDNESS - 48000 Hz");
    plot_->SetCaptionColour(wxColour(0, 192, 255));
    plot_->AddCurve("PEAK", wxColour(255, 96, 64));
    plot_->AddCurve("LOUDNESS", wxColour(255, 230, 0));
    const wxSize sizes[] = {wxSize(420, 140), wxSize(613, 231)};
    for (const wxSize& size : sizes) {
        Resize(size.x, size.y);
        AddTimedRows(330);
        for (bool log : {true, false}) {
            for (bool offset : {true, false}) {
                plot_->SetLogScale(log);
                plot_->SetOffset9dB(offset);
                SCOPED_TRACE(testing::Message() << size.x << "x" << size.y << (log ? " log" : " linear")
                                                << (offset ? " +9" : ""));
                EXPECT_TRUE(SameImage(Render(true), Render(false)));
                // New rows and a moved marker are drawn over the same layer.
                const unsigned long builds = plot_->GetStaticLayerBuilds();
                AddTimedRows(17);
                plot_->SetMarkerPos(-20);
                EXPECT_TRUE(SameImage(Render(true), Render(false)));
                plot_->SetMarkerPos(-9);
                EXPECT_EQ(plot_->GetStaticLayerBuilds(), builds) << "rows alone rebuilt the static layer";
            }
        }
    }
    // A caption, a scale or a curve change rebuilds it.
    for (int change = 0; change < 3; ++change) {
        const unsigned long builds = plot_->GetStaticLayerBuilds();
        if (change == 0) plot_->SetCaption("Studio B");
        if (change == 1) plot_->SetLogScale(!plot_->IsLogScale());
        if (change == 2) plot_->AddCurve("RMS", wxColour(0, 128, 255));
        EXPECT_TRUE(SameImage(Render(true), Render(false))) << "change " << change;
        EXPECT_EQ(plot_->GetStaticLayerBuilds(), builds + 1) << "change " << change;
    }
}

TEST_F(RtPlotterTest, TimeLabelsNeverRunTogether) {
    Resize(640, 140);
    plot_->SetCaption("Studio A - 48000 Hz");
    plot_->AddCurve("PEAK", wxColour(255, 96, 64));
    plot_->AddCurve("LOUDNESS", wxColour(255, 230, 0));
    AddTimedRows(200);
    const wxImage img = Render();
    EXPECT_TRUE(testsupport::SaveArtifact(img, "live_plot_200_rows.png"));
    EXPECT_TRUE(SameImage(Render(true), img));

    const wxRect area = plot_->GetPlotRect();
    const std::vector<wxRect> labels = plot_->TimeLabelRects();
    // Five labelled rows (every 40th); never fewer than every second one shown.
    ASSERT_GE(labels.size(), 3u);
    wxBitmap scratch(1, 1);
    wxMemoryDC measure(scratch);
    measure.SetFont(*wxSMALL_FONT);
    wxFont font = *wxSMALL_FONT;
    font.SetPointSize(7);
    measure.SetFont(font);
    const int space = measure.GetTextExtent(" ").x;
    for (size_t i = 1; i < labels.size(); ++i)
        EXPECT_GE(labels[i].x - (labels[i - 1].x + labels[i - 1].width), space)
            << "labels " << i - 1 << " and " << i << " touch";

    // In the drawn picture: ink of the label colour inside each label's box, and
    // a clear band between neighbouring labels.
    const wxColour text(255, 255, 220);
    const int bandTop = area.y + area.height + 2, bandBottom = img.GetHeight();
    auto inkIn = [&](int x0, int x1) {
        return CountNear(img, wxRect(x0, bandTop, std::max(0, x1 - x0), bandBottom - bandTop), text, 200);
    };
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_GT(inkIn(labels[i].x, labels[i].x + labels[i].width), 10) << "label " << i << " not drawn";
        if (i + 1 < labels.size()) {
            EXPECT_EQ(inkIn(labels[i].x + labels[i].width + 1, labels[i + 1].x - 1), 0)
                << "ink between labels " << i << " and " << i + 1;
        }
    }
}

TEST_F(RtPlotterTest, PictureWithTwoCurvesMarkerAndCaption) {
    Resize(420, 140);
    plot_->SetCaption("Studio A - 48000 Hz");
    plot_->SetCaptionColour(wxColour(0, 192, 255));
    plot_->SetMarkerPos(-9);
    const wxColour peak(255, 96, 64), loud(255, 230, 0);
    plot_->AddCurve("PEAK", peak);
    plot_->AddCurve("LOUDNESS", loud);
    AddTimedRows(300);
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
