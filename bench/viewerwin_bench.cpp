// Time from "Add file to plot 1" to the plot drawn, for a full-day protocol file
// (86,400 records, PEAK and LOUDNESS at ten values per second), through the
// viewer dialog itself; also the scan alone and one repaint of the loaded plot.
// Needs a display (run it under xvfb-run). Prints medians in milliseconds.
//
//   viewerwin_bench [runs]      default 9
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/calctrl.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/generic/calctrlg.h>
#include <wx/listbox.h>

#include "DataLogFile.h"
#include "LdfBytes.h"
#include "LogScan.h"
#include "MyPlotFrame.h"
#include "VarnelApp.h"
#include "VrnViewerDlg.h"

wxIMPLEMENT_APP_NO_MAIN(VarnelApp);
void RunEditionDialog(VarnelApp&) {}

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

std::string FullDay() {
    ldf::File f;
    f.mode = 4;
    f.k = 10;
    f.integration = 3;
    f.types = {0, 4};
    // One random walk runs through both channels and all records, held within -60 to -1; channel 0
    // is written 10 above it, and record s is placed at s * 1000 ms.
    unsigned seed = 99;
    float level = -23.0f;
    std::string text;
    char num[16];
    for (uint32_t s = 0; s < 86400; ++s) {
        text.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 10; ++i) {
                seed = seed * 1103515245u + 12345u;
                level = std::min(-1.0f, std::max(-60.0f, level + ((seed >> 16) % 41 - 20) / 20.0f));
                std::snprintf(num, sizeof num, "%.1f", ch == 0 ? level + 10.0f : level);
                if (!text.empty()) text += ';';
                text += num;
            }
        f.AddMs(s * 1000u, text);
    }
    return f.Bytes();
}

// Keeps the active event loop handling events of every category until ms milliseconds have passed,
// sleeping 2 ms between passes; it relies on the loop that main activates.
void Pump(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
        wxMilliSleep(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    char tmpl[] = "/tmp/viewerwin_bench_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    // Set before wx starts; the folder it points into is removed at the end.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    const std::string file = dir + "/Bench_2014-05-01_00-00-00.ldf";
    {
        const std::string bytes = FullDay();
        FILE* out = std::fopen(file.c_str(), "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) return 1;
        std::fclose(out);
    }
    // wx sees only the program name, so the runs argument is never parsed as a wx option.
    int fakeArgc = 1;
    if (!wxEntryStart(fakeArgc, argv)) {
        std::fprintf(stderr, "viewerwin_bench: no display (run under xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        VarnelApp& app = wxGetApp();
        app.m_useFileselector = false;
        app.m_logPath = wxString::FromUTF8(dir.c_str());
        auto* dlg = new VrnViewerDlg(nullptr, VrnViewerDlg::ID_VRNVIEWERDLG, "bench", wxDefaultPosition,
                                     wxSize(400, 300), VrnViewerDlg::kDefaultStyle);
        dlg->m_logPath = app.m_logPath;
        dlg->Show();
        dlg->SetSize(1200, 700);
        Pump(300);
        // The calendar is set to the date in the file's name before the files are listed, so the
        // written file can be selected from the list.
        dlg->m_calendar->SetDate(wxDateTime(1, wxDateTime::May, 2014));
        dlg->ListFilesForDate(dlg->m_calendar->GetDate());

        std::vector<double> toDrawn, scan, repaint;
        for (int r = 0; r < runs; ++r) {
            dlg->m_fileList->SetSelection(0);
            // The span covers the add and the paint that Update forces, so it ends with the plot
            // drawn.
            const auto t0 = Clock::now();
            dlg->AddFileToPlot(1);
            dlg->m_plot1->Update();  // paints what the add invalidated, now
            const auto t1 = Clock::now();
            toDrawn.push_back(Ms(t0, t1));

            // RefreshAll invalidates the whole plot outside the timing; only the Update that
            // repaints it is timed.
            dlg->m_plot1->RefreshAll();
            const auto t2 = Clock::now();
            dlg->m_plot1->Update();
            repaint.push_back(Ms(t2, Clock::now()));

            // The file is removed again so that every run adds to an empty plot; Pump lets pending
            // events be handled first.
            dlg->m_plot1List->SetSelection(0);
            dlg->RemoveFileFromPlot(1);
            Pump(50);

            // The same file is scanned outside the dialog; Open and ReadHeader stay outside the
            // timing, and their results are not checked.
            DataLogFile f;
            CurveListData d;
            f.Open(wxString::FromUTF8(file.c_str()), 1);
            f.ReadHeader();
            const auto t3 = Clock::now();
            ScanProtocolFile(f, d);
            scan.push_back(Ms(t3, Clock::now()));
        }
        std::printf("full-day file (86,400 records, PEAK + LOUDNESS at 10 values/s), %d runs, medians:\n", runs);
        std::printf("  \"Add file to plot 1\" to drawn: %7.1f ms\n", Median(toDrawn));
        std::printf("  scan alone:                     %7.1f ms\n", Median(scan));
        std::printf("  repaint of the loaded plot:     %7.1f ms\n", Median(repaint));
        dlg->Destroy();
        Pump(50);
    }
    wxEntryCleanup();
    // The folder goes after wx cleanup; the exit code is 1 if the shell removal fails.
    std::string cmd = "rm -rf '" + dir + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
