// The viewer dialog's commands sent as their buttons send them, under Xvfb:
// "Import..." against the viewer core's expected result file, "Zoom to time
// range" and "Select time range" on the chosen plots with their stored keys,
// "Print preview" with the dialog's plots, "Print" and the preview with a file
// that has gone, and every command refused while a scan runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/listbox.h>
#include <wx/prntbase.h>
#include <wx/radiobox.h>

#include "AverageDisplay.h"
#include "CurveListData.h"
#include "Edition.h"
#include "GuiTestRunner.h"
#include "LdfBytes.h"
#include "MyPlotFrame.h"
#include "PrintOut.h"
#include "TestSupport.h"
#include "TimeRange.h"
#include "VarnelApp.h"
#include "VrnViewerDlg.h"
#include "kroButton.h"

wxIMPLEMENT_APP_NO_MAIN(VarnelApp);
void RunEditionDialog(VarnelApp&) {}  // the tests create the viewer themselves

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

std::string DataFile(const std::string& name) { return testsupport::SourceDir() + "/tests/viewer/data/" + name; }

// One sender's protocol file from fromSec to toSec (exclusive), one record per
// second, log mode 4 with five PEAK and five LOUDNESS values per record; each
// record's values come from level(channel, second).
template <typename Level>
std::string ProtocolFile(uint32_t fromSec, uint32_t toSec, Level level) {
    ldf::File f;
    f.mode = 4;
    f.k = 5;
    f.types = {0, 4};
    std::string text;
    char v[16];
    for (uint32_t s = fromSec; s < toSec; ++s) {
        text.clear();
        for (int ch = 0; ch < 2; ++ch) {
            std::snprintf(v, sizeof v, "%.1f", level(ch, s));
            for (int i = 0; i < 5; ++i) text += (text.empty() ? "" : ";") + std::string(v);
        }
        f.AddMs(s * 1000u, text);
    }
    return f.Bytes();
}

std::string FlatFile(uint32_t fromSec, uint32_t toSec) {
    return ProtocolFile(fromSec, toSec, [](int ch, uint32_t) { return ch == 0 ? -10.0f : -23.0f; });
}

// Every hook the commands use, recorded or answered by the test.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        VrnViewerDlg::s_messageHook = [this](const wxString& text, const wxString& title) {
            messages.emplace_back(text, title);
        };
        VarnelApp& app = wxGetApp();
        app.m_useFileselector = false;
        app.m_showAsLUFS = false;
        app.m_logScale = false;
        app.m_logPath = dir.wxPath();
        app.m_importPath.clear();
        app.m_importOutPath.clear();
    }
    void TearDown() override {
        if (dlg) dlg->Destroy();
        PumpFor(20);
        VrnViewerDlg::s_messageHook = nullptr;
        VrnViewerDlg::s_timeRangeHook = nullptr;
        VrnViewerDlg::s_importHooks = ImportSeams();
        VrnViewerDlg::s_scanYieldInterval = scanYieldInterval;
    }
    void Open(const wxDateTime& day) {
        dlg = new VrnViewerDlg(nullptr, VrnViewerDlg::ID_VRNVIEWERDLG, "Razedere Vadive", wxDefaultPosition,
                               wxSize(900, 700), VrnViewerDlg::kDefaultStyle);
        dlg->m_logPath = wxGetApp().m_logPath;
        dlg->Show();
        PumpFor(50);
        dlg->m_calendar->SetDate(day);
        dlg->ListFilesForDate(day);
    }
    void Write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(WriteFileBytes(dir.file(name), bytes)); }
    void Add(const wxString& entry, int plot) {
        const int i = dlg->m_fileList->FindString(entry);
        ASSERT_NE(i, wxNOT_FOUND) << entry;
        dlg->m_fileList->SetSelection(i);
        dlg->AddFileToPlot(plot);
    }
    // The button's command, as a click sends it to the dialog.
    void Click(int id) {
        wxCommandEvent click(EVT_KRO_BUTTON, id);
        dlg->HandleWindowEvent(click);
    }

    TempDir dir;
    VrnViewerDlg* dlg = nullptr;
    std::vector<std::pair<wxString, wxString>> messages;
    const std::chrono::milliseconds scanYieldInterval = VrnViewerDlg::s_scanYieldInterval;
};

// ------------------------------------------------------------------- import

// The plot of the viewer core's import test, loaded from protocol files: 06:00
// to 08:00 (loudness -23 and PEAK -3 in the first hour, -30 and -10 in the
// second) and 23:40 to the end of the day (-20, PEAK -1). "Import..." with the
// sample list writes the core's expected file, shows the figures in plot 1's
// panel, and ends with the selection and the panel cleared.
TEST_F(CommandsTest, ImportWritesTheCoresFileAndClearsTheSelection) {
    Write("Studio_2015-04-02_06-00-00.ldf", ProtocolFile(6 * 3600, 8 * 3600, [](int ch, uint32_t s) {
              const bool first = s < 7 * 3600;
              return ch == 0 ? (first ? -3.0f : -10.0f) : (first ? -23.0f : -30.0f);
          }));
    Write("Studio_2015-04-02_23-40-00.ldf",
          ProtocolFile(23 * 3600 + 40 * 60, 86400, [](int ch, uint32_t) { return ch == 0 ? -1.0f : -20.0f; }));
    TempDir lists;
    const std::string list = lists.file("asrun_2015-04-02.csv");
    ASSERT_TRUE(WriteFileBytes(list, ReadFileBytes(DataFile("asrun_2015-04-02.csv"))));
    Open(wxDateTime(2, wxDateTime::Apr, 2015));
    Add("Studio_2015-04-02_06-00-00.ldf", 1);
    Add("Studio_2015-04-02_23-40-00.ldf", 1);
    ASSERT_EQ(dlg->m_plot1List->GetCount(), 2u);
    dlg->SetSelectionRange(0, 2 * 6 * 3600, 2 * 7 * 3600);
    AvListItem* loud = dlg->m_values1->FindItem(AV_LOUDNESS);
    AvListItem* tp = dlg->m_values1->FindItem(AV_TP_MAX);
    AvListItem* time = dlg->m_values1->FindItem(AV_TIME);
    ASSERT_TRUE(loud && tp && time);
    ASSERT_NE(loud->m_values[0], NO_VALUE);

    int plotQuestions = 0;
    std::vector<wxString> folders;
    VrnViewerDlg::s_importHooks.choosePlot = [&](const wxArrayString&) {
        ++plotQuestions;
        return 0;
    };
    VrnViewerDlg::s_importHooks.chooseFile = [&](wxWindow* parent, const wxString& folder) {
        EXPECT_EQ(parent, dlg);
        folders.push_back(folder);
        return wxString::FromUTF8(list.c_str());
    };
    Click(VrnViewerDlg::ID_IMPORT);

    EXPECT_EQ(plotQuestions, 0);
    EXPECT_EQ(folders, std::vector<wxString>{wxString()});
    const std::string result = lists.file("asrun_2015-04-02_C.csv");
    EXPECT_EQ(ReadFileBytes(result), ReadFileBytes(DataFile("asrun_2015-04-02_C.expected.csv")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Calculated file saved as\n " + wxString::FromUTF8(result.c_str()));
    EXPECT_EQ(messages[0].second, "Import");
    EXPECT_EQ(wxGetApp().m_importPath, wxString::FromUTF8(list.c_str()));

    EXPECT_EQ(dlg->m_plot1->m_selStart, 0);
    EXPECT_EQ(dlg->m_plot1->m_selEnd, 0);
    EXPECT_EQ(loud->m_values[0], NO_VALUE);
    EXPECT_EQ(tp->m_values[0], NO_VALUE);
    EXPECT_EQ(time->m_units[0], "--:--:--");
    EXPECT_EQ(dlg->m_plot1List->GetCount(), 2u);  // the plot keeps its files
}

// -------------------------------------------------------------- time ranges

// Both commands over which plots hold files and the answer: what the dialog is
// given, which plot the range reaches, and the stored range and keys.
TEST_F(CommandsTest, TimeRangesReachTheChosenPlotsAndAreStored) {
    Write("A_2014-05-01_00-00-00.ldf", FlatFile(36000, 36060));
    Write("B_2014-05-01_00-00-00.ldf", FlatFile(36000, 36060));
    Open(wxDateTime(1, wxDateTime::May, 2014));
    VarnelApp& app = wxGetApp();
    ZebConfig& config = app.m_config;

    struct Case {
        bool zoom;
        bool plot1, plot2;        // which plots hold files
        int preselected;          // m_plot as the dialog is given it
        bool choiceEnabled;
        int answer;               // m_plot as OK leaves it; -1 Cancel
        bool reaches1, reaches2;  // which plots get the range
    } cases[] = {
        {true, true, false, 0, false, 0, true, false},
        {true, false, true, 1, false, 1, false, true},
        {true, true, true, 0, true, 2, true, true},
        {false, true, true, 0, true, 1, false, true},
        {false, true, false, 0, false, 0, true, false},
        {false, true, true, 0, true, -1, false, false},
        {true, true, true, 0, true, -1, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        dlg->ClearPlots();
        if (c.plot1) Add("A_2014-05-01_00-00-00.ldf", 1);
        if (c.plot2) Add("B_2014-05-01_00-00-00.ldf", 2);
        for (MyPlotFrame* p : {dlg->m_plot1, dlg->m_plot2}) p->SetZoom(2, 1, 1.0, true);

        int& storedStart = c.zoom ? app.m_rangeStart : app.m_selRangeStart;
        int& storedEnd = c.zoom ? app.m_rangeEnd : app.m_selRangeEnd;
        const wxString startKey = c.zoom ? "RangeStart" : "SelRangeStart";
        const wxString endKey = c.zoom ? "RangeEnd" : "SelRangeEnd";
        storedStart = 100 + n;
        storedEnd = 400 + n;
        config.WriteInt("Internal", startKey, -1);
        config.WriteInt("Internal", endKey, -1);
        const int start = 3600 * (n + 1), end = start + 1800;  // seconds

        int calls = 0;
        VrnViewerDlg::s_timeRangeHook = [&](TimeRange& d) {
            ++calls;
            EXPECT_EQ(d.GetParent(), dlg);
            EXPECT_EQ(d.m_start, 100 + n);
            EXPECT_EQ(d.m_end, 400 + n);
            EXPECT_EQ(d.m_plot, c.preselected);
            EXPECT_EQ(d.m_plotBox->IsEnabled(), c.choiceEnabled);
            if (c.answer < 0) return static_cast<int>(wxID_CANCEL);
            d.m_start = start;
            d.m_end = end;
            d.m_plot = c.answer;
            return static_cast<int>(wxID_OK);
        };
        Click(c.zoom ? VrnViewerDlg::ID_ZOOM_TO_RANGE : VrnViewerDlg::ID_SELECT_RANGE);
        EXPECT_EQ(calls, 1);

        const bool ok = c.answer >= 0;
        EXPECT_EQ(storedStart, ok ? start : 100 + n);
        EXPECT_EQ(storedEnd, ok ? end : 400 + n);
        int key = 0;
        config.ReadInt("Internal", startKey, key);
        EXPECT_EQ(key, ok ? start : -1);
        config.ReadInt("Internal", endKey, key);
        EXPECT_EQ(key, ok ? end : -1);

        const bool reaches[2] = {c.reaches1, c.reaches2};
        for (int p = 0; p < 2; ++p) {
            MyPlotFrame* plot = p == 0 ? dlg->m_plot1 : dlg->m_plot2;
            if (c.zoom) {
                unsigned vs = 0, ve = 0;
                plot->GetVisibleRange(vs, ve);
                if (reaches[p]) {
                    EXPECT_NEAR(vs, 2.0 * start, 60) << "plot " << p;
                    EXPECT_NEAR(ve, 2.0 * end, 60) << "plot " << p;
                } else {
                    EXPECT_EQ(ve - vs, 172800u) << "plot " << p;
                }
            } else {
                EXPECT_EQ(plot->m_selStart, reaches[p] ? 2 * start : 0) << "plot " << p;
                EXPECT_EQ(plot->m_selEnd, reaches[p] ? 2 * end : 0) << "plot " << p;
            }
        }
        if (!c.zoom && c.answer >= 0) {
            // The selected plot's values panel shows the range's times.
            AverageDisplay* panel = c.answer == 1 ? dlg->m_values2 : dlg->m_values1;
            AvListItem* time = panel->FindItem(AV_TIME);
            ASSERT_NE(time, nullptr);
            EXPECT_EQ(time->m_units[2], "00:30:00");
        }
        ++n;
    }
    EXPECT_TRUE(messages.empty());
}

// ---------------------------------------------------------------- printing

// "Print preview" opens the preview of the dialog's plots (plot 1's file and
// visible range, no plot 2, the edition's build), modal to the application;
// closing it frees the frame and both printouts.
TEST_F(CommandsTest, PrintPreviewShowsTheDialogsPlotsAndCloses) {
    Write("A_2014-05-01_10-00-00.ldf", FlatFile(36000, 39600));
    Open(wxDateTime(1, wxDateTime::May, 2014));
    Add("A_2014-05-01_10-00-00.ldf", 1);
    dlg->m_plot1->ZoomToRange(2 * 36000, 2 * 39600);
    unsigned vs = 0, ve = 0;
    dlg->m_plot1->GetVisibleRange(vs, ve);
    const size_t before = wxTopLevelWindows.GetCount();

    Click(VrnViewerDlg::ID_PRINT_PREVIEW);
    wxPreviewFrame* preview = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* f = dynamic_cast<wxPreviewFrame*>(w)) preview = f;
    ASSERT_NE(preview, nullptr) << (messages.empty() ? wxString() : messages[0].first);
    EXPECT_EQ(wxTopLevelWindows.GetCount(), before + 1);
    EXPECT_EQ(preview->GetParent(), dlg);
    EXPECT_TRUE(preview->IsShown());
    EXPECT_EQ(PrintOut::LiveCount(), 2);
    ASSERT_NE(preview->GetControlBar(), nullptr);
    auto* printout = dynamic_cast<PrintOut*>(preview->GetControlBar()->GetPrintPreview()->GetPrintout());
    ASSERT_NE(printout, nullptr);
    const PrintSource& s = printout->m_source;
    EXPECT_EQ(s.plots[0].plot, dlg->m_plot1);
    EXPECT_EQ(s.plots[0].visibleStart, static_cast<int>(vs));
    EXPECT_EQ(s.plots[0].visibleEnd, static_cast<int>(ve));
    ASSERT_EQ(s.plots[0].files.size(), 1u);
    EXPECT_EQ(s.plots[0].files[0].path, wxString::FromUTF8(dir.file("A_2014-05-01_10-00-00.ldf").c_str()));
    EXPECT_EQ(s.plots[0].files[0].data, static_cast<CurveListData*>(dlg->m_plot1List->GetClientObject(0)));
    EXPECT_TRUE(s.plots[1].files.empty());
    EXPECT_EQ(s.versionText, "1.7");
    EXPECT_EQ(s.buildNumber, EditionBuildNumber());
    PumpFor(100);
    EXPECT_FALSE(dlg->IsEnabled());

    bool gone = false;
    preview->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == preview) gone = true;
        e.Skip();
    });
    preview->Close(true);
    EXPECT_TRUE(PumpUntil([&] { return gone && PrintOut::LiveCount() == 0; }, 5000));
    EXPECT_TRUE(dlg->IsEnabled());
    EXPECT_TRUE(messages.empty());
}

// A plot's file deleted since it was loaded: "Print" and "Print preview" name
// it and go no further (no print dialog, no preview frame).
TEST_F(CommandsTest, PrintAndPreviewNameAFileThatHasGone) {
    Write("A_2014-05-01_10-00-00.ldf", FlatFile(36000, 36060));
    Open(wxDateTime(1, wxDateTime::May, 2014));
    Add("A_2014-05-01_10-00-00.ldf", 1);
    const std::string path = dir.file("A_2014-05-01_10-00-00.ldf");
    ASSERT_EQ(std::remove(path.c_str()), 0);
    const size_t before = wxTopLevelWindows.GetCount();
    const auto expected = std::make_pair("Could not open file!\n" + wxString::FromUTF8(path.c_str()), wxString("Error"));
    for (int id : {VrnViewerDlg::ID_PRINT, VrnViewerDlg::ID_PRINT_PREVIEW}) {
        messages.clear();
        Click(id);
        ASSERT_EQ(messages.size(), 1u) << id;
        EXPECT_EQ(messages[0], expected) << id;
        EXPECT_EQ(wxTopLevelWindows.GetCount(), before) << id;
        EXPECT_EQ(PrintOut::LiveCount(), 0) << id;
    }
}

// ------------------------------------------------------------------ refusal

// A command that arrives while a file is scanned does nothing: no dialog, no
// message, no preview, whether it comes as a click or straight to its handler.
TEST_F(CommandsTest, CommandsAreRefusedWhileAScanRuns) {
    Write("A_2014-05-01_00-00-00.ldf", FlatFile(0, 86400));
    Write("B_2014-05-01_10-00-00.ldf", FlatFile(36000, 36060));
    Open(wxDateTime(1, wxDateTime::May, 2014));
    Add("B_2014-05-01_10-00-00.ldf", 2);
    // Plot 2's file goes: a print that was not refused reports it instead of
    // opening the print dialog.
    ASSERT_EQ(std::remove(dir.file("B_2014-05-01_10-00-00.ldf").c_str()), 0);
    int asked = 0;
    VrnViewerDlg::s_timeRangeHook = [&](TimeRange&) {
        ++asked;
        return static_cast<int>(wxID_CANCEL);
    };
    VrnViewerDlg::s_importHooks.chooseFile = [&](wxWindow*, const wxString&) {
        ++asked;
        return wxString();
    };
    VrnViewerDlg::s_importHooks.choosePlot = [&](const wxArrayString&) {
        ++asked;
        return 0;
    };
    size_t topLevels = 0;
    int ranDuringScan = 0;
    // The scan yields after its first records, however fast it is; the commands
    // below, queued before it, arrive at that yield.
    VrnViewerDlg::s_scanYieldInterval = std::chrono::milliseconds(0);
    dlg->CallAfter([&] {
        if (!dlg->IsScanning()) return;
        ++ranDuringScan;
        topLevels = wxTopLevelWindows.GetCount();
        for (int id : {VrnViewerDlg::ID_IMPORT, VrnViewerDlg::ID_ZOOM_TO_RANGE, VrnViewerDlg::ID_SELECT_RANGE,
                       VrnViewerDlg::ID_PRINT_PREVIEW, VrnViewerDlg::ID_PRINT})
            Click(id);
        // The input filter drops those clicks; the handlers refuse on their own too.
        wxCommandEvent e(EVT_KRO_BUTTON);
        dlg->OnImport(e);
        dlg->OnZoomToTimeRange(e);
        dlg->OnSelectTimeRange(e);
        dlg->OnPrintPreview(e);
        dlg->OnPrint(e);
        EXPECT_EQ(wxTopLevelWindows.GetCount(), topLevels);
    });
    Add("A_2014-05-01_00-00-00.ldf", 1);
    EXPECT_EQ(ranDuringScan, 1);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(PrintOut::LiveCount(), 0);
    EXPECT_EQ(dlg->m_plot1List->GetCount(), 1u);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTestsInFreshHome(argc, argv, &wxCreateApp); }
