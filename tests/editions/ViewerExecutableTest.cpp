// The real executables under Xvfb, end to end: `Varnel` logs what the test
// sender streams, then `VarnelViewer` (its own configuration file, date
// selector) lists those files for today, loads them into both plots, zooms and
// selects a range as a person would with mouse and keys (xdotool), and is
// photographed; it ends with status 0 on "Close", Escape and the close box.
//
// Where to click is learnt from the same dialog built in this process on the
// same display: the layout is the same code with the same fonts and sizes.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>

#include "GuiTestRunner.h"
#include "MyPlotFrame.h"
#include "PlotView.h"
#include "ProgramRun.h"
#include "TestSender.h"
#include "TestSupport.h"
#include "VarnelApp.h"
#include "ViewerLayout.h"
#include "VrnViewerDlg.h"
#include "ZebConfig.h"
#include "kroButton.h"

wxIMPLEMENT_APP_NO_MAIN(VarnelApp);
void RunEditionDialog(VarnelApp&) {}

namespace {

using namespace programrun;
using testsupport::FreePort;
using testsupport::PumpFor;
using namespace viewerlayout;

wxImage CaptureWindow(const Geometry& g) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return wxImage();
    XImage* xi = XGetImage(d, DefaultRootWindow(d), g.x, g.y, g.w, g.h, AllPlanes, ZPixmap);
    wxImage img;
    if (xi) {
        img.Create(g.w, g.h);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                const unsigned long p = XGetPixel(xi, x, y);
                img.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            }
        XDestroyImage(xi);
    }
    XCloseDisplay(d);
    return img;
}

bool Shell(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

std::string Xy(const Geometry& g, const wxPoint& p) {
    return std::to_string(g.x + p.x) + " " + std::to_string(g.y + p.y);
}

bool Click(const Geometry& g, const wxPoint& p, int times = 1, bool shift = false) {
    std::string cmd = "xdotool mousemove --sync " + Xy(g, p) + " sleep 0.2";
    if (shift) cmd += " keydown shift";
    cmd += " click --repeat " + std::to_string(times) + " --delay 120 1";
    if (shift) cmd += " keyup shift";
    return Shell(cmd + " sleep 0.3");
}

bool Drag(const Geometry& g, const wxPoint& from, const wxPoint& to) {
    return Shell("xdotool mousemove --sync " + Xy(g, from) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove --sync " +
               Xy(g, wxPoint((from.x + to.x) / 2, to.y)) + " sleep 0.2 mousemove --sync " + Xy(g, to) +
               " sleep 0.2 mouseup 1 sleep 0.4");
}

// Pixels of exactly this colour inside the rectangle.
int CountColour(const wxImage& img, const wxRect& r, const wxColour& c) {
    int n = 0;
    for (int y = r.y; y < r.GetBottom() && y < img.GetHeight(); ++y)
        for (int x = r.x; x < r.GetRight() && x < img.GetWidth(); ++x)
            if (img.GetRed(x, y) == c.Red() && img.GetGreen(x, y) == c.Green() && img.GetBlue(x, y) == c.Blue()) ++n;
    return n;
}

// Places of the viewer's controls relative to its window, learnt in-process.
struct Layout {
    wxSize size;
    wxPoint row0, row1;           // centres of the file list's first two rows
    wxRect plot1, plot2;          // curve areas
    wxPoint selectionTool, zoomTool, sync2With1, closeButton;
    int y1 = 0;                   // a row inside plot 1's curve area
    std::function<int(int x)> column;  // plot 1's unzoomed column of an X value
};

struct ViewerE2E : ::testing::Test {
    testsupport::TempDir home;
    std::string logs = home.file("logs");
    int port = FreePort();
    ViewerE2E() {
        mkdir(logs.c_str(), 0755);
        mkdir(home.file("Varnel").c_str(), 0755);
    }
    void WriteConfig() {
        ASSERT_TRUE(WriteViewerConfig(VARNEL_VIEWER_EXECUTABLE, home.file("Varnel/VarnelViewer.zebc"), logs));
    }
};

TEST_F(ViewerE2E, ServerLogsViewerListsLoadsAndSelects) {
    // The server edition logs two senders.
    {
        ZebConfig c;
        c.SetAppPath(VARNEL_EXECUTABLE);
        c.m_compressed = true;
        c.WriteInt("Internal", "Port", port);
        c.WriteInt("Internal", "Port2", FreePort());
        c.WriteBool("Internal", "AutoRun", true);
        c.WriteString("Internal", "LogPath", wxString::FromUTF8(logs.c_str()));
        ASSERT_TRUE(c.Save(wxString::FromUTF8(home.file("Varnel/Varnel.zebc").c_str())));
    }
    std::vector<testsender::StreamResult> results;
    {
        Program server(VARNEL_EXECUTABLE, home.path());
        ASSERT_GT(server.Pid(), 0);
        ASSERT_TRUE(WaitFor([&] { return Accepts(port); }, 15000));
        std::vector<std::future<testsender::StreamResult>> runs;
        for (const char* name : {"Studio1", "Studio2"}) {
            testsender::StreamPlan plan;
            plan.setup.name = name;
            plan.setup.mode = 4;
            plan.setup.valuesPerChannel = 5;
            plan.setup.types = {0, 4};
            plan.readingsPerSecond = 5;
            plan.seconds = 8;
            runs.push_back(std::async(std::launch::async, [plan, p = port] {
                return testsender::RunStream("127.0.0.1", p, plan);
            }));
        }
        for (auto& r : runs) results.push_back(r.get());
        const Geometry sg = WindowOf(server.Pid());
        ASSERT_NE(sg.window, 0u);
        ASSERT_TRUE(Shell("xdotool windowfocus --sync " + std::to_string(sg.window) + " key Escape"));
        ASSERT_EQ(server.Wait(15000), 0);
    }
    for (const auto& r : results) ASSERT_FALSE(r.failed) << r.error;
    ASSERT_FALSE(results[0].written.empty());
    const std::string& first = results[0].written.front().timeText;  // "hh:mm:ss.mmm"
    const std::string& last = results[0].written.back().timeText;
    auto halfSeconds = [](const std::string& t) {
        return 2 * (std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(3, 2)) * 60 + std::stoi(t.substr(6, 2)));
    };
    const int x0 = halfSeconds(first), x1 = halfSeconds(last);

    // Where the real viewer's controls will be: the same dialog, built here.
    WriteConfig();
    Layout lay;
    {
        VrnViewerDlg* dlg = ShowViewerLikeTheProgram(logs);
        ASSERT_EQ(dlg->m_fileList->GetCount(), 2u) << "the day's files";
        lay.size = dlg->GetSize();
        FileListRows(dlg, lay.row0, lay.row1);
        auto area = [&](MyPlotFrame* p) {
            return wxRect(p->m_view->GetScreenPosition() - dlg->GetScreenPosition(), p->m_view->GetClientSize());
        };
        lay.plot1 = area(dlg->m_plot1);
        lay.y1 = lay.plot1.y + lay.plot1.height / 2;
        MyPlotFrame* p1 = dlg->m_plot1;
        const int left = lay.plot1.x;
        lay.column = [p1, left](int x) {
            bool in = false;
            return left + p1->ValueToPixelX(0, x, &in);
        };
        lay.selectionTool = CentreOf(dlg->m_selectionToolButton, dlg);
        lay.zoomTool = CentreOf(dlg->m_zoomToolButton, dlg);
        lay.sync2With1 = CentreOf(dlg->m_sync2With1Button, dlg);
        lay.closeButton = CentreOf(dlg->m_closeButton, dlg);
        const int colFirst = lay.column(x0), colLast = lay.column(x1);
        lay.column = [colFirst, colLast, x0, x1](int x) {
            return x1 == x0 ? colFirst : colFirst + (colLast - colFirst) * (x - x0) / (x1 - x0);
        };
        dlg->Hide();
        dlg->Destroy();
        PumpFor(100);
    }

    Program viewer(VARNEL_VIEWER_EXECUTABLE, home.path());
    ASSERT_GT(viewer.Pid(), 0);
    const Geometry g = SettledWindowOf(viewer.Pid());
    ASSERT_NE(g.window, 0u) << "the viewer shows no window";
    ASSERT_EQ(wxSize(g.w, g.h), lay.size) << "the learnt layout does not fit";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // Double-click the first file into plot 1; select the second, then
    // Shift+double-click it into plot 2.
    ASSERT_TRUE(Click(g, lay.row0, 2));
    ASSERT_TRUE(Click(g, lay.row1, 1));
    ASSERT_TRUE(Click(g, lay.row1, 2, true));
    // Plot 2 made the window taller; the tool row stays at its bottom.
    Geometry grown = WindowOf(viewer.Pid());
    WaitFor([&] { return (grown = WindowOf(viewer.Pid())).h > lay.size.y; }, 10000);
    const wxPoint down(0, grown.h - lay.size.y);
    // Select the streamed seconds with the selection tool, then zoom plot 1 to
    // them with a rubber band and give plot 2 the same view.
    const int c0 = lay.column(x0) - 2, c1 = lay.column(x1) + 3;
    ASSERT_TRUE(Click(g, lay.selectionTool + down));
    ASSERT_TRUE(Drag(g, wxPoint(c0, lay.y1), wxPoint(c1, lay.y1)));
    ASSERT_TRUE(Click(g, lay.zoomTool + down));
    ASSERT_TRUE(Drag(g, wxPoint(c0 - 2, lay.y1), wxPoint(c1 + 2, lay.y1)));
    ASSERT_TRUE(Click(g, lay.sync2With1 + down));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const Geometry shown = WindowOf(viewer.Pid());
    const wxImage shot = CaptureWindow(shown);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(testsupport::SaveArtifact(shot, "viewer_end_to_end.png"));
    // Loaded and zoomed: the loudness curve (cyan) fills part of plot 1, and
    // plot 2 (shown only with a file in it) below it as well.
    const wxRect top(0, 0, shown.w, lay.plot1.y + lay.plot1.height / 2);
    const wxRect below(0, lay.plot1.y + lay.plot1.height / 2, shown.w, shown.h - lay.plot1.y - lay.plot1.height / 2);
    EXPECT_GT(shown.h, g.h) << "the window did not grow for plot 2";
    EXPECT_GT(CountColour(shot, top, wxColour(0, 255, 255)), 50) << "plot 1 shows no loudness curve";
    EXPECT_GT(CountColour(shot, below, wxColour(0, 255, 255)), 50) << "plot 2 shows no loudness curve";

    // The bottom row stays at the window's bottom right when it grows.
    ASSERT_TRUE(Click(shown, wxPoint(shown.w - (lay.size.x - lay.closeButton.x), shown.h - (lay.size.y - lay.closeButton.y))));
    EXPECT_EQ(viewer.Wait(15000), 0);
}

TEST_F(ViewerE2E, ClosesWithStatusZeroAndKeepsItsOwnConfiguration) {
    const std::string own = home.file("Varnel/VarnelViewer.zebc");
    const std::string server = home.file("Varnel/Varnel.zebc");
    // First start without a configuration: Escape.
    {
        Program viewer(VARNEL_VIEWER_EXECUTABLE, home.path());
        const Geometry g = SettledWindowOf(viewer.Pid());
        ASSERT_NE(g.window, 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(Shell("xdotool windowfocus --sync " + std::to_string(g.window) + " key Escape"));
        EXPECT_EQ(viewer.Wait(15000), 0);
    }
    struct stat st;
    ASSERT_EQ(stat(own.c_str(), &st), 0) << "no configuration file of its own";
    EXPECT_NE(stat(server.c_str(), &st), 0) << "the viewer wrote the server edition's file";
    ZebConfig c;
    c.m_compressed = true;
    ASSERT_TRUE(c.Load(wxString::FromUTF8(own.c_str())));
    EXPECT_NE(c.GetEntryType("Internal", "UseFileselector"), -1);
    EXPECT_NE(c.GetEntryType("Internal", "IrtAverage"), -1);

    // The close box.
    {
        Program viewer(VARNEL_VIEWER_EXECUTABLE, home.path());
        const Geometry g = SettledWindowOf(viewer.Pid());
        ASSERT_NE(g.window, 0u);
        ASSERT_TRUE(RequestClose(viewer.Pid()));
        EXPECT_EQ(viewer.Wait(15000), 0);
    }
    // "Close", found where the in-process dialog has it (file selector mode, the default).
    wxPoint close;
    wxSize size;
    {
        wxGetApp().m_useFileselector = true;
        auto* dlg = new VrnViewerDlg(nullptr, VrnViewerDlg::ID_VRNVIEWERDLG, "Razedere Vadive", wxDefaultPosition,
                                     wxSize(400, 300), VrnViewerDlg::kDefaultStyle);
        dlg->Show();
        PumpFor(200);
        close = CentreOf(dlg->m_closeButton, dlg);
        size = dlg->GetSize();
        dlg->Hide();
        dlg->Destroy();
        PumpFor(100);
    }
    {
        Program viewer(VARNEL_VIEWER_EXECUTABLE, home.path());
        const Geometry g = SettledWindowOf(viewer.Pid());
        ASSERT_NE(g.window, 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // "Close" keeps its distance to the window's bottom right corner.
        ASSERT_TRUE(Click(g, wxPoint(g.w - (size.x - close.x), g.h - (size.y - close.y))));
        EXPECT_EQ(viewer.Wait(15000), 0);
    }
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTestsInFreshHome(argc, argv, &wxCreateApp); }
