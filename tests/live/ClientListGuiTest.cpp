// The client list under Xvfb: clicks in and around the check-box column, the
// toggle event's row and state, the activity light fading on its timer (which
// stops once every light is idle), only changed rows repainted, what the X server
// shows after senders leave or the server stops, rows, clipping of long names,
// columns sized from their texts, and a picture of three rows for a person to
// judge.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stopwatch.h>

#include "ClientListCtrl.h"
#include "RtPlotter.h"
#include "ScreenPixels.h"
#include "TestSupport.h"

namespace {

const int kListId = 10003;
const int kRowHeight = 17;
// How much brighter (sum of red, green and blue) a lit light's middle is than an
// idle one's, at the least, in the frames a light passes through while records
// keep coming.
const int kLitMargin = 60;

struct Toggle {
    int id;
    int row;
    long state;
    wxObject* object;
};

int Brightness(const wxImage& img, int x, int y) {
    return img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y);
}

using testsupport::ScreenPixels;

// The activity light's rectangle in a row.
wxRect LightOfRow(int row) { return wxRect(1, row * kRowHeight + 1, 15, 15); }

class ClientListTest : public ::testing::Test {
protected:
    ClientListTest() {
        frame_ = new wxFrame(nullptr, wxID_ANY, "client list", wxDefaultPosition, wxSize(460, 220));
        // A panel between frame and list, as in the server window: the toggle event
        // goes to the list's parent and travels up from there.
        wxPanel* panel = new wxPanel(frame_);
        list_ = new ClientListCtrl(panel, kListId, wxPoint(0, 0), wxSize(440, 160));
        frame_->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& e) {
            toggles_.push_back({e.GetId(), e.GetInt(), e.GetExtraLong(), e.GetEventObject()});
        });
        frame_->Show();
        testsupport::PumpFor(50);
    }
    ~ClientListTest() override {
        if (frame_->HasCapture()) frame_->ReleaseMouse();
        frame_->Destroy();
        testsupport::PumpFor(20);
    }

    void Click(int x, int y) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(wxPoint(x, y));
        down.SetEventObject(list_);
        list_->HandleWindowEvent(down);
    }

    // Rows rendered as the list paints them.
    wxImage Render(int width) {
        wxBitmap bmp(width, list_->CountRows() * kRowHeight + 4);
        {
            wxMemoryDC dc(bmp);
            list_->RenderRows(dc, width);
        }
        return bmp.ConvertToImage();
    }

    // A second list below the first, of the same size, holding what the first
    // should show. Its rows are set and then repainted in full explicitly, so it
    // shows them whatever the code under test repaints by itself.
    ClientListCtrl* AddReferenceList() {
        frame_->SetSize(wxSize(460, 400));
        reference_ = new ClientListCtrl(list_->GetParent(), wxID_ANY, wxPoint(0, 180), list_->GetSize());
        testsupport::PumpFor(50);
        return reference_;
    }
    struct Sender {
        const char* name;
        const char* sender;
    };
    // Rows as the session code makes them at registration.
    static void Register(ClientListCtrl* list, const Sender& s) {
        const int row = list->Add(s.name);
        list->SetItemText(row, 1, s.sender);
        list->SetItemText(row, 2, "2026-12-16 23:10:26");
    }
    void ShowInReference(const std::vector<Sender>& senders) {
        reference_->Clear();
        for (const Sender& s : senders) Register(reference_, s);
        reference_->Refresh();
    }
    // True when the list shows row's light lit, brighter than the reference's
    // light in the same row, which never lights.
    bool LitOnScreen(const ScreenPixels& screen, int row) const {
        const wxPoint centre = LightOfRow(row).GetPosition() + wxPoint(7, 7);
        const int lit = Brightness(screen.Read(list_), centre.x, centre.y),
                  idle = Brightness(screen.Read(reference_), centre.x, centre.y);
        return lit > idle + kLitMargin;
    }
    // Pumps events until the list on screen equals the reference on screen (apart
    // from the skipped rectangles) and done() holds; each round first calls
    // feed(), which stands for records arriving. The result tells the first
    // difference seen last.
    ::testing::AssertionResult PumpUntilDrawnAsReference(
        const ScreenPixels& screen, const std::vector<wxRect>& skip = {},
        const std::function<bool()>& done = [] { return true; }, const std::function<void()>& feed = [] {}) {
        return testsupport::PumpUntilDrawnAlike(screen, list_, reference_, skip, done, feed);
    }

    wxFrame* frame_ = nullptr;
    ClientListCtrl* list_ = nullptr;
    ClientListCtrl* reference_ = nullptr;
    std::vector<Toggle> toggles_;
};

}  // namespace

TEST_F(ClientListTest, NewRowsAreNamedIdleAndChecked) {
    EXPECT_EQ(list_->Add("Studio A"), 0);
    EXPECT_EQ(list_->Add("Studio B"), 1);
    EXPECT_EQ(list_->GetItemCount(), 2u);
    EXPECT_EQ(list_->GetItemText(0, 0), "Studio A");
    EXPECT_EQ(list_->GetItemText(0, 1), "");
    EXPECT_EQ(list_->GetActivity(0), 9);
    EXPECT_TRUE(list_->IsChecked(1));

    list_->SetItemText(1, 1, "Quenta");
    list_->SetItemText(1, 2, "2026-12-16 23:00:00");
    list_->SetItemText(1, 3, "no such column");
    list_->SetItemText(5, 1, "no such row");
    list_->SetItemText(-1, 1, "no such row");
    EXPECT_EQ(list_->GetItemText(1, 1), "Quenta");
    EXPECT_EQ(list_->GetItemText(1, 2), "2026-12-16 23:00:00");

    list_->Activity(7);  // ignored
    list_->Delete(7);    // ignored
    EXPECT_EQ(list_->CountRows(), 2);
}

TEST_F(ClientListTest, FindByNameIsExactAndFindsTheFirst) {
    list_->Add("ABC");
    list_->Add("dup");
    list_->Add("dup");
    EXPECT_EQ(list_->FindByName("dup"), 1);
    EXPECT_EQ(list_->FindByName("abc"), -1);
    EXPECT_EQ(list_->FindByName("ABC"), 0);
    EXPECT_EQ(list_->FindByName(""), -1);
    list_->Delete(0);
    EXPECT_EQ(list_->FindByName("dup"), 0);
    list_->Clear();
    EXPECT_EQ(list_->FindByName("dup"), -1);
    EXPECT_EQ(list_->GetItemCount(), 0u);
}

TEST_F(ClientListTest, ClicksInTheCheckBoxColumnToggleTheRowUnderThePointer) {
    list_->Add("one");
    list_->Add("two");
    list_->Add("three");
    struct Case {
        int x, y;
        bool toggles;
        int row;
        long state;
    };
    const Case cases[] = {
        {17, 5, false, 0, 0},                     // on the left edge: outside
        {31, 5, false, 0, 0},                     // on the first column line: outside
        {18, 5, true, 0, 0},                      // just inside: row 0 unchecked
        {30, 5, true, 0, 1},                      // just inside on the right: checked again
        {24, kRowHeight + 8, true, 1, 0},         // row 1
        {24, 2 * kRowHeight + 16, true, 2, 0},    // last pixel row of row 2
        {24, 3 * kRowHeight + 1, false, 0, 0},    // below the last row
        {100, 5, false, 0, 0},                    // on the name
        {5, 5, false, 0, 0},                      // on the light
    };
    for (const Case& c : cases) {
        toggles_.clear();
        Click(c.x, c.y);
        if (!c.toggles) {
            EXPECT_TRUE(toggles_.empty()) << "click at " << c.x << "," << c.y;
            continue;
        }
        ASSERT_EQ(toggles_.size(), 1u) << "click at " << c.x << "," << c.y;
        EXPECT_EQ(toggles_[0].id, kListId);
        EXPECT_EQ(toggles_[0].row, c.row);
        EXPECT_EQ(toggles_[0].state, c.state);
        EXPECT_EQ(toggles_[0].object, list_);
        EXPECT_EQ(list_->IsChecked(c.row), c.state == 1);
    }
    // Rows are never selected by a click.
    EXPECT_EQ(list_->GetSelection(), wxNOT_FOUND);

    // After deleting row 0 the former row 1 is reported as row 0.
    list_->Delete(0);
    toggles_.clear();
    Click(20, 3);
    ASSERT_EQ(toggles_.size(), 1u);
    EXPECT_EQ(toggles_[0].row, 0);
    EXPECT_EQ(toggles_[0].state, 1);  // "two" was unchecked above
    EXPECT_TRUE(list_->IsChecked(0));
    EXPECT_EQ(list_->GetItemText(0, 0), "two");
}

TEST_F(ClientListTest, ActivityLightFadesThroughItsFramesOnTheTimer) {
    list_->Add("a");
    list_->Add("b");
    testsupport::PumpFor(100);
    EXPECT_EQ(list_->GetActivity(0), 9);  // never rises above idle

    list_->Activity(1);
    EXPECT_EQ(list_->GetActivity(1), 0);
    wxStopWatch sw;
    std::vector<int> seen{0};
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] {
            const int a = list_->GetActivity(1);
            if (a != seen.back()) seen.push_back(a);
            return a == 9;
        },
        5000));
    const long elapsed = sw.Time();
    // One frame per 40 ms tick: nine ticks from lit to idle, never backwards.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_GE(seen.size(), 8u) << "frames should be shown one by one";
    EXPECT_GE(elapsed, 9 * 40 - 60);
    EXPECT_EQ(list_->GetActivity(0), 9);
    testsupport::PumpFor(100);
    EXPECT_EQ(list_->GetActivity(1), 9);
}

TEST_F(ClientListTest, OnlyChangedRowsRepaintAndTheTimerRunsOnlyWhileALightIsLit) {
    for (const char* n : {"a", "b", "c"}) list_->Add(n);
    testsupport::PumpFor(150);
    EXPECT_FALSE(list_->IsFadeTimerRunning()) << "no light lit: nothing to fade";

    // Shared with the handler, which outlives this test until the list is gone.
    auto boxes = std::make_shared<std::vector<wxRect>>();
    std::vector<wxRect>& painted = *boxes;
    ClientListCtrl* list = list_;
    list_->Bind(wxEVT_PAINT, [boxes, list](wxPaintEvent& e) {
        boxes->push_back(list->GetUpdateRegion().GetBox());
        e.Skip();
    });
    testsupport::PumpFor(150);
    EXPECT_TRUE(painted.empty()) << "an idle list repaints";

    painted.clear();
    list_->Activity(1);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list_->IsFadeTimerRunning(); }, 1000));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list_->GetActivity(1) == 9; }, 3000));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !list_->IsFadeTimerRunning(); }, 1000))
        << "the timer runs on with every light idle";
    testsupport::PumpFor(100);
    ASSERT_FALSE(painted.empty());
    // Every repaint lies within row 1.
    const wxRect row1(0, kRowHeight, list_->GetClientSize().x, kRowHeight);
    for (const wxRect& r : painted) EXPECT_TRUE(row1.Contains(r)) << r.x << "," << r.y << " " << r.width << "x" << r.height;

    painted.clear();
    testsupport::PumpFor(200);
    EXPECT_TRUE(painted.empty()) << "repaints go on after the light went idle";
}

// A sender in the first row disconnects while another keeps sending: on screen
// the remaining sender moves up with its own texts and light, and nothing is left
// below it, just as a list that only ever held that sender shows it.
TEST_F(ClientListTest, DrawnRowsFollowWhenTheFirstSenderLeavesWhileAnotherSends) {
    ScreenPixels screen;
    ASSERT_TRUE(screen.ok()) << "no X display";
    AddReferenceList();
    const Sender a{"Studio A", "Quenta"}, b{"Studio B", "Molvar"};
    Register(list_, a);
    Register(list_, b);
    ShowInReference({a, b});
    ASSERT_TRUE(PumpUntilDrawnAsReference(screen)) << "two registered senders";

    // Both send; then A's session ends while B's records keep lighting its row.
    const auto bSends = [&] { list_->Activity(list_->FindByName(b.name)); };
    list_->Activity(list_->FindByName(a.name));
    bSends();
    testsupport::PumpUntil([&] { return list_->IsFadeTimerRunning(); }, 1000);
    list_->Delete(list_->FindByName(a.name));
    ShowInReference({b});
    EXPECT_TRUE(PumpUntilDrawnAsReference(screen, {LightOfRow(0)}, [&] { return LitOnScreen(screen, 0); }, bSends))
        << "while B sends: B's row first, with its light lit, and nothing below it";

    // B falls silent: every light fades to idle, and the picture is exactly the
    // reference's, lights included.
    EXPECT_TRUE(PumpUntilDrawnAsReference(screen, {}, [&] { return !list_->IsFadeTimerRunning(); }))
        << "after B fell silent";
    EXPECT_EQ(list_->CountRows(), 1);
}

// Run switched off with three senders: the stop ends every session in slot order
// (or the list is cleared at once) while their lights are lit. The drawn list is
// then empty and dark.
TEST_F(ClientListTest, DrawnListIsEmptyAndDarkWhenTheServerStops) {
    ScreenPixels screen;
    ASSERT_TRUE(screen.ok()) << "no X display";
    AddReferenceList();
    const std::vector<Sender> senders = {{"Studio A", "Quenta"}, {"Studio B", "Molvar"}, {"Continuity", "Tarsk"}};
    struct Case {
        const char* how;
        bool clear;
    };
    for (const Case& c : {Case{"sessions ended one by one", false}, Case{"list cleared", true}}) {
        SCOPED_TRACE(c.how);
        for (const Sender& s : senders) Register(list_, s);
        ShowInReference(senders);
        const auto allSend = [&] {
            for (const Sender& s : senders) list_->Activity(list_->FindByName(s.name));
        };
        std::vector<wxRect> lights;
        for (int row = 0; row < 3; ++row) lights.push_back(LightOfRow(row));
        // Three rows on screen, lights lit.
        ASSERT_TRUE(PumpUntilDrawnAsReference(
            screen, lights,
            [&] { return LitOnScreen(screen, 0) && LitOnScreen(screen, 1) && LitOnScreen(screen, 2); }, allSend));

        if (c.clear) {
            list_->Clear();
        } else {
            for (const Sender& s : senders) list_->Delete(list_->FindByName(s.name));
        }
        ShowInReference({});
        EXPECT_EQ(list_->CountRows(), 0);
        EXPECT_TRUE(PumpUntilDrawnAsReference(screen)) << "rows or lights left on screen";
    }
}

TEST_F(ClientListTest, ColumnsAreSizedFromTheTextsTheyShow) {
    wxBitmap scratch(1, 1);
    wxMemoryDC measure(scratch);
    measure.SetFont(list_->GetTextFont());
    const int x1 = list_->GetColumnX(1);
    EXPECT_EQ(list_->GetColumnX(0), 31);
    EXPECT_EQ(x1, 170);
    EXPECT_EQ(list_->GetColumnX(2), 220);

    struct Case {
        const char* sender;
    };
    const Case cases[] = {{"Unknown sender"}, {"Ab"}, {"A sender text much wider than the default"}};
    for (const Case& c : cases) {
        const int row = list_->Add("Studio");
        list_->SetItemText(row, 1, c.sender);
        list_->SetItemText(row, 2, "2026-12-16 23:10:26");
        const int w = measure.GetTextExtent(c.sender).x;
        // The sender text ends before the start-time column, with the same inset
        // as it starts; a short one leaves the column as it was.
        EXPECT_GE(list_->GetColumnX(2), x1 + 4 + w + 4) << c.sender;
        EXPECT_EQ(list_->GetColumnX(2), std::max(220, x1 + 4 + w + 4)) << c.sender;
        EXPECT_EQ(list_->GetColumnX(1), x1);

        // Drawn: no text ink right before the start-time column's line.
        const wxImage img = Render(700);
        const int edge = list_->GetColumnX(2);
        int ink = 0;
        for (int y = row * kRowHeight + 2; y < (row + 1) * kRowHeight - 1; ++y)
            for (int x = edge - 3; x < edge; ++x)
                if (Brightness(img, x, y) < 300) ++ink;
        EXPECT_EQ(ink, 0) << c.sender << ": the sender text runs into the start time";
        list_->Delete(row);
        EXPECT_EQ(list_->GetColumnX(2), 220) << "the column stays wide after its text left";
    }
    // "Unknown sender" among shorter texts keeps the column wide enough for it.
    list_->Add("one");
    list_->SetItemText(0, 1, "Unknown sender");
    list_->Add("two");
    list_->SetItemText(1, 1, "Ab");
    EXPECT_GE(list_->GetColumnX(2), x1 + 8 + measure.GetTextExtent("Unknown sender").x);
    const wxImage picture = Render(440);
    EXPECT_TRUE(testsupport::SaveArtifact(picture, "client_list_unknown_sender.png"));
}

TEST_F(ClientListTest, RowsAreDrawnWithLightBoxAndClippedName) {
    list_->Add("Lit");
    list_->Add("Fading");
    list_->Add("A client name far too long for its column, cut off before the sender");
    list_->Activity(0);
    list_->SetItemText(1, 1, "Molvar");
    list_->SetItemText(1, 2, "2026-12-16 23:10:26");
    // Row 1 half faded, row 2 idle.
    list_->Activity(1);
    wxTimer stepper(list_, ClientListCtrl::kTimerId);  // never started: ticks by hand
    for (int i = 0; i < 4; ++i) {
        wxTimerEvent tick(stepper);
        list_->HandleWindowEvent(tick);
    }
    list_->Activity(0);
    ASSERT_EQ(list_->GetActivity(0), 0);
    ASSERT_EQ(list_->GetActivity(1), 4);
    ASSERT_EQ(list_->GetActivity(2), 9);

    const wxImage img = Render(440);
    EXPECT_TRUE(testsupport::SaveArtifact(img, "client_list.png"));

    // The lamp's middle is brighter the more recent the activity.
    const int lit = Brightness(img, 8, 8), fading = Brightness(img, 8, kRowHeight + 8),
              idle = Brightness(img, 8, 2 * kRowHeight + 8);
    EXPECT_GT(lit, fading);
    EXPECT_GT(fading, idle);

    // The long name leaves no text pixels right of the second column's edge.
    const int y0 = 2 * kRowHeight + 2, y1 = 3 * kRowHeight - 2;
    int dark = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 172; x < 436; ++x)
            if (x != 220 && Brightness(img, x, y) < 300) ++dark;
    EXPECT_EQ(dark, 0);
    // ...but does draw left of it.
    int nameDark = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 35; x < 169; ++x)
            if (Brightness(img, x, y) < 300) ++nameDark;
    EXPECT_GT(nameDark, 20);
    // Column 1 of row 1 is drawn from x 174.
    int senderDark = 0;
    for (int y = kRowHeight + 2; y < 2 * kRowHeight - 1; ++y)
        for (int x = 174; x < 218; ++x)
            if (Brightness(img, x, y) < 300) ++senderDark;
    EXPECT_GT(senderDark, 5);

    // The check mark sits inside its frame only while the row is checked.
    Click(24, 2 * kRowHeight + 8);
    ASSERT_FALSE(list_->IsChecked(2));
    const wxImage after = Render(440);
    auto markPixels = [&](int row) {
        int n = 0;
        for (int y = row * kRowHeight + 3; y < row * kRowHeight + 15; ++y)
            for (int x = 18; x < 30; ++x)
                if (Brightness(after, x, y) < 450) ++n;
        return n;
    };
    EXPECT_GT(markPixels(1), 5);
    EXPECT_EQ(markPixels(2), 0);
}

// Tab and Shift+Tab leave the list and the plot for their neighbours; the key is
// consumed (not moved on a second time), other keys go on to the usual handling.
TEST_F(ClientListTest, TabFromListOrPlotMovesTheFocusOn) {
    wxWindow* panel = list_->GetParent();
    auto* before = new wxButton(panel, wxID_ANY, "before", wxPoint(0, 170), wxSize(80, 30));
    before->MoveBeforeInTabOrder(list_);
    RtPlotter* plot = new RtPlotter(panel, 10011, wxPoint(90, 170), wxSize(200, 30));
    auto* after = new wxButton(panel, wxID_ANY, "after", wxPoint(300, 170), wxSize(80, 30));
    frame_->Raise();
    const auto press = [](wxWindow* w, int key, bool shift) {
        wxKeyEvent k(wxEVT_KEY_DOWN);
        k.m_keyCode = key;
        k.SetShiftDown(shift);
        k.SetEventObject(w);
        return w->GetEventHandler()->ProcessEvent(k);
    };
    struct Case {
        wxWindow* from;
        bool back;
        wxWindow* to;
    } cases[] = {{list_, false, plot}, {list_, true, before}, {plot, false, after}, {plot, true, list_}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from == list_ ? "list" : "plot") + (c.back ? " Shift+Tab" : " Tab"));
        c.from->SetFocus();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == c.from; }, 2000));
        EXPECT_TRUE(press(c.from, WXK_TAB, c.back)) << "Tab is consumed";
        EXPECT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == c.to; }, 2000));
        EXPECT_FALSE(press(c.from, 'A', false)) << "other keys go on";
    }
}
