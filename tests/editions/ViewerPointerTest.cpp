// The real `VarnelViewer` under Xvfb, driven with a real pointer and keyboard
// (xdotool) where injected events would not show the fault: a shifted
// double-click that GTK does not let move the list's selection, and a skinned
// button whose hover frame must not outlive the modal window it opened.
//
// Where to click is learnt from the same dialog built in this process on the
// same display; what happened is read back from the window's pixels.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <wx/datetime.h>
#include <wx/listbox.h>

#include "DataLogFile.h"
#include "GuiTestRunner.h"
#include "MyPlotFrame.h"
#include "PlotView.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "VarnelApp.h"
#include "ViewerLayout.h"
#include "VrnViewerDlg.h"
#include "ZebConfig.h"
#include "kroButton.h"
#include "kroChoice.h"

wxIMPLEMENT_APP_NO_MAIN(VarnelApp);
void RunEditionDialog(VarnelApp&) {}

namespace {

using namespace programrun;
using testsupport::PumpFor;
using namespace viewerlayout;

// A protocol file of one sender written by the server's own writer: one record
// per second from fromSec, PEAK and five sub-second LOUDNESS values each.
bool WriteProtocolFile(const std::string& path, uint32_t fromSec, uint32_t seconds) {
    DataLogFile f;
    if (!f.Open(wxString::FromUTF8(path.c_str()), 2)) return false;
    f.m_name = "Studio1";
    f.m_sampleRate = 48000;
    f.m_mode = 4;
    f.m_valuesPerChannel = 5;
    f.m_channelCount = 2;
    f.m_channelTypes[0] = 0;
    f.m_channelTypes[1] = 4;
    if (f.WriteHeader() != LOG_OK) return false;
    for (uint32_t s = fromSec; s < fromSec + seconds; ++s) {
        RawRecordTime t;
        t.hour = uint8_t(s / 3600);
        t.minute = uint8_t(s / 60 % 60);
        t.second = uint8_t(s % 60);
        const double l = -23.0 + double(s % 7);
        const wxString text = wxString::Format("-10.0;-11.0;-12.0;-13.0;-14.0;%.1f;%.1f;%.1f;%.1f;%.1f", l, l, l, l, l);
        if (f.WriteRecordRaw(t, text, true)) return false;  // true: not written
    }
    return f.Close();
}

// Places of the viewer's controls relative to its window, learnt in-process.
struct Layout {
    wxSize size;         // the window at start
    wxPoint rowA, rowB;  // inside the file list's rows of file A (first, selected at start) and file B
    int rowEdgeX = 0;    // a column inside the rows that no text reaches
    wxRect settings;     // "Settings..."
    wxRect choice;       // the plot average choice
    // With plot 2 shown (file B in it):
    wxSize grownSize;    // the window
    wxRect plot2;        // plot 2's curve area
    int columnA = 0, columnB = 0;  // plot 2's columns of the middle of file A and of file B
};

struct ViewerPointer : ::testing::Test {
    testsupport::TempDir home;
    std::string logs = home.file("logs");
    // Two protocol files of the day the calendar shows at start: one in the
    // early morning, one in the evening, so their curves lie far apart.
    static constexpr uint32_t kFromA = 2 * 3600, kFromB = 18 * 3600, kSeconds = 1800;
    wxString nameA, nameB;

    ViewerPointer() {
        mkdir(logs.c_str(), 0755);
        mkdir(home.file("Varnel").c_str(), 0755);
    }

    void SetUpViewer(bool withFiles) {
        if (withFiles) {
            const wxString day = wxDateTime::Today().Format("%Y-%m-%d");
            nameA = "A_" + day + "_02-00-00.ldf";
            nameB = "B_" + day + "_18-00-00.ldf";
            ASSERT_TRUE(WriteProtocolFile(logs + "/" + nameA.utf8_string(), kFromA, kSeconds));
            ASSERT_TRUE(WriteProtocolFile(logs + "/" + nameB.utf8_string(), kFromB, kSeconds));
        }
        ASSERT_TRUE(WriteViewerConfig(VARNEL_VIEWER_EXECUTABLE, home.file("Varnel/VarnelViewer.zebc"), logs));
    }

    // The same dialog as the program shows, built here with the same settings
    // on the same display; with files, file B is then loaded into its plot 2.
    void Learn(Layout& lay) {
        VrnViewerDlg* dlg = ShowViewerLikeTheProgram(logs);
        lay.size = dlg->GetSize();
        lay.settings = RectIn(dlg->m_settingsButton, dlg);
        lay.choice = RectIn(dlg->m_averageChoice, dlg);
        wxListBox* list = dlg->m_fileList;
        if (!nameA.empty()) {
            // The listing selects its first entry by itself: that is file A.
            EXPECT_EQ(list->GetCount(), 2u);
            EXPECT_EQ(list->GetSelection(), 0);
            EXPECT_EQ(list->GetString(0), nameA) << "the files are listed in another order";
            EXPECT_EQ(list->GetString(1), nameB);
            FileListRows(dlg, lay.rowA, lay.rowB);
            const wxRect listRect = RectIn(list, dlg);
            lay.rowEdgeX = listRect.GetRight() - 12;

            list->SetSelection(1);
            dlg->AddFileToPlot(2);
            PumpFor(300);
            lay.grownSize = dlg->GetSize();
            MyPlotFrame* p2 = dlg->m_plot2;
            lay.plot2 = p2->m_plotArea;
            lay.plot2.Offset(p2->m_view->GetScreenPosition() - dlg->GetScreenPosition());
            const wxPoint view = p2->m_view->GetScreenPosition() - dlg->GetScreenPosition();
            bool in = false;
            lay.columnA = view.x + p2->ValueToPixelX(0, int(2 * (kFromA + kSeconds / 2)), &in);
            lay.columnB = view.x + p2->ValueToPixelX(0, int(2 * (kFromB + kSeconds / 2)), &in);
        }
        dlg->Hide();
        dlg->Destroy();
        PumpFor(100);
    }

    // The program started, its window settled at the learnt size.
    Geometry Start(Program& viewer, const Layout& lay) {
        EXPECT_GT(viewer.Pid(), 0);
        const Geometry g = SettledWindowOf(viewer.Pid());
        EXPECT_NE(g.window, 0u) << "the viewer shows no window";
        EXPECT_EQ(wxSize(g.w, g.h), lay.size) << "the learnt layout does not fit";
        return g;
    }
};

wxImage ToImage(const Pixels& p) {
    wxImage img(p.w, p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            img.SetRGB(x, y, (p.At(x, y) >> 16) & 0xFF, (p.At(x, y) >> 8) & 0xFF, p.At(x, y) & 0xFF);
    return img;
}

// Pixels of exactly this colour inside the rectangle.
int CountColour(const Pixels& p, const wxRect& r, uint32_t colour) {
    int n = 0;
    for (int y = std::max(0, r.y); y <= r.GetBottom() && y < p.h; ++y)
        for (int x = std::max(0, r.x); x <= r.GetRight() && x < p.w; ++x)
            if (p.At(x, y) == colour) ++n;
    return n;
}

// The list's row at y shows a selection: its background differs from the
// background the rows had while nothing was selected there.
bool RowSelected(const Pixels& shot, int x, int y, uint32_t unselected) { return shot.At(x, y) != unselected; }

// With file A selected by the listing, Shift+double-click on file B: plot 2
// gets B, the file under the pointer, and B becomes the list's selection,
// although GTK leaves a single selection where it is on a shifted click.
TEST_F(ViewerPointer, ShiftDoubleClickLoadsTheRowUnderThePointerIntoPlot2) {
    SetUpViewer(true);
    Layout lay;
    Learn(lay);
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(std::abs(lay.columnB - lay.columnA), 60) << "the two files' curves would overlap";

    Program viewer(VARNEL_VIEWER_EXECUTABLE, home.path());
    const Geometry g = Start(viewer, lay);
    ASSERT_FALSE(HasFailure());
    // Row B's background at start is that of a row without selection.
    uint32_t unselected = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            const Pixels shot = Grab(g, 0, 0, g.w, g.h);
            unselected = shot.At(lay.rowEdgeX, lay.rowB.y);
            return RowSelected(shot, lay.rowEdgeX, lay.rowA.y, unselected);
        },
        15000))
        << "the listing did not select file A";

    ASSERT_TRUE(ClickAt(g, lay.rowB.x, lay.rowB.y, 2, true));
    // Plot 2 appears below plot 1 and the window grows for it.
    Geometry grown = g;
    ASSERT_TRUE(WaitFor([&] { return (grown = WindowOf(viewer.Pid())).h > g.h; }, 15000)) << "plot 2 was not shown";
    EXPECT_EQ(wxSize(grown.w, grown.h), lay.grownSize) << "the learnt layout of plot 2 does not fit";
    const uint32_t cyan = 0x00FFFF;  // the loudness curve
    const wxRect nearA(lay.columnA - 20, lay.plot2.y, 40, lay.plot2.height);
    const wxRect nearB(lay.columnB - 20, lay.plot2.y, 40, lay.plot2.height);
    Pixels shot;
    auto loaded = [&] {
        shot = Grab(grown, 0, 0, grown.w, grown.h);
        return CountColour(shot, nearA, cyan) + CountColour(shot, nearB, cyan) > 10;
    };
    WaitFor([&] { return loaded() && RowSelected(shot, lay.rowEdgeX, lay.rowB.y, unselected); }, 15000);
    ASSERT_TRUE(shot.Ok());
    EXPECT_TRUE(testsupport::SaveArtifact(ToImage(shot), "viewer_shift_double_click.png"));

    // Plot 1 is empty, so every loudness curve in plot 2's area is plot 2's.
    EXPECT_GT(CountColour(shot, nearB, cyan), 10) << "plot 2 does not show file B, the one double-clicked";
    EXPECT_EQ(CountColour(shot, nearA, cyan), 0) << "plot 2 shows file A, the one selected before";
    EXPECT_EQ(CountColour(shot, lay.plot2, cyan), CountColour(shot, nearB, cyan)) << "plot 2 shows another curve";
    EXPECT_TRUE(RowSelected(shot, lay.rowEdgeX, lay.rowB.y, unselected)) << "file B did not become the selection";
    EXPECT_FALSE(RowSelected(shot, lay.rowEdgeX, lay.rowA.y, unselected)) << "file A is still selected";

    ASSERT_TRUE(PressKeyIn(grown.window, "Escape"));
    EXPECT_EQ(viewer.Wait(15000), 0);
}

// Pixels of the hover frame: the skins' hover ring is cyan over slate faces,
// which no other state (face, label, focus dots) comes near.
int HoverPixels(const Pixels& p) {
    int n = 0;
    for (uint32_t c : p.rgb) {
        const int r = int(c >> 16 & 0xFF), gr = int(c >> 8 & 0xFF), b = int(c & 0xFF);
        if (gr - r > 40 && b - r > 40) ++n;
    }
    return n;
}

// A control of the running program seen through its pixels.
struct Control {
    const Geometry& g;
    wxRect r;
    Pixels Now() const { return Grab(g, r.x, r.y, r.width, r.height); }
    wxPoint Centre() const { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); }
    // A pointer that jumps into a window brings an enter event but not always
    // a motion, and the skinned controls show their hover frame on motion (as
    // a person's pointer gives plenty): a second, short move inside.
    bool PointerOn() const {
        return MovePointer(g, Centre().x - 3, Centre().y) && MovePointer(g, Centre().x, Centre().y);
    }
    // Just left of the control (a label or a gap), over nothing that reacts.
    bool PointerOff() const { return MovePointer(g, r.x - 8, Centre().y); }
    // Waits for the hover frame to show (or to be gone); the last answer.
    bool WaitHover(bool shown, int timeoutMs = 10000) const {
        return WaitFor([&] { return (HoverPixels(Now()) > 20) == shown; }, timeoutMs);
    }
};

// "Settings..." opens a modal window. The pointer leaves the button for that
// window, which then closes with Escape: the button must lose the hover frame
// of the visit before. When the pointer stays on the button instead, the
// button shows its hover frame again after the close.
TEST_F(ViewerPointer, HoverFrameEndsWithTheModalWindowItOpened) {
    SetUpViewer(false);
    Layout lay;
    Learn(lay);
    Program viewer(VARNEL_VIEWER_EXECUTABLE, home.path());
    const Geometry g = Start(viewer, lay);
    ASSERT_FALSE(HasFailure());
    const Control button{g, lay.settings};
    const wxRect onScreen(g.x + lay.settings.x, g.y + lay.settings.y, lay.settings.width, lay.settings.height);

    ASSERT_TRUE(button.PointerOff());
    ASSERT_TRUE(button.WaitHover(false)) << "a hover frame without the pointer";
    // Clicks the button once its hover frame shows, then closes the settings
    // with Escape; away: with the pointer moved to the settings window first.
    auto openAndClose = [&](bool away) {
        ASSERT_TRUE(button.PointerOn());
        ASSERT_TRUE(button.WaitHover(true)) << "no hover frame with the pointer on the button";
        ASSERT_TRUE(ClickAt(g, button.Centre().x, button.Centre().y));
        const Geometry modal = OtherWindowOf(viewer.Pid(), g.window);
        ASSERT_NE(modal.window, 0u) << "\"Settings...\" opened no window";
        ASSERT_FALSE(wxRect(modal.x, modal.y, modal.w, modal.h).Intersects(onScreen))
            << "the settings window covers the button";
        if (away) {
            ASSERT_TRUE(MovePointer(modal, modal.w / 2, modal.h / 2));
        }
        ASSERT_TRUE(PressKeyIn(modal.window, "Escape"));
        ASSERT_TRUE(WaitUnmapped(modal.window));
    };

    openAndClose(true);
    EXPECT_TRUE(button.WaitHover(false)) << "the hover frame outlived the modal window";
    testsupport::SaveArtifact(ToImage(button.Now()), "viewer_hover_after_modal.png");

    openAndClose(false);
    EXPECT_TRUE(button.WaitHover(true)) << "the pointer is on the button, but it shows no hover frame";

    ASSERT_TRUE(PressKeyIn(g.window, "Escape"));
    EXPECT_EQ(viewer.Wait(15000), 0);
}

// The plot average choice pops up a menu; the pointer moves onto the menu,
// which Escape closes: the choice must not keep its hover frame.
TEST_F(ViewerPointer, HoverFrameEndsWithTheMenuOfAChoice) {
    SetUpViewer(false);
    Layout lay;
    Learn(lay);
    Program viewer(VARNEL_VIEWER_EXECUTABLE, home.path());
    const Geometry g = Start(viewer, lay);
    ASSERT_FALSE(HasFailure());
    const Control choice{g, lay.choice};
    // The menu opens below the choice: its first item lies under this strip.
    const wxRect below(lay.choice.x, lay.choice.GetBottom() + 4, lay.choice.width, 16);
    auto strip = [&] { return Grab(g, below.x, below.y, below.width, below.height); };

    ASSERT_TRUE(choice.PointerOff());
    ASSERT_TRUE(choice.WaitHover(false)) << "a hover frame without the pointer";
    const Pixels noMenu = strip();
    ASSERT_TRUE(choice.PointerOn());
    ASSERT_TRUE(choice.WaitHover(true)) << "no hover frame with the pointer on the choice";
    ASSERT_TRUE(ClickAt(g, choice.Centre().x, choice.Centre().y));
    ASSERT_TRUE(WaitFor([&] { return strip().Differing(noMenu) > 0; }, 15000)) << "no menu popped up";
    ASSERT_TRUE(MovePointer(g, choice.Centre().x, below.y + below.height / 2));
    ASSERT_TRUE(PressKey("Escape"));
    ASSERT_TRUE(WaitFor([&] { return strip().Differing(noMenu) == 0; }, 15000)) << "the menu did not close";

    EXPECT_TRUE(choice.WaitHover(false)) << "the hover frame outlived the menu";

    ASSERT_TRUE(PressKeyIn(g.window, "Escape"));
    EXPECT_EQ(viewer.Wait(15000), 0);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTestsInFreshHome(argc, argv, &wxCreateApp); }
