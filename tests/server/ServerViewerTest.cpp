// The server window's "Viewer..." while eight senders stream: the viewer opens
// modally over the running server, scans full-day protocol files, and every
// sender keeps getting every acknowledgement meanwhile, with every acknowledged
// reading in its file. The scans' pace is the test's: each yields after its first
// records, so the test holds whatever the speed of the build and the machine.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include <wx/dir.h>
#include <wx/listbox.h>

#include "CurveListData.h"
#include "DataLogFile.h"
#include "GuiTestRunner.h"
#include "LdfBytes.h"
#include "SessionServer.h"
#include "TestSender.h"
#include "TestSupport.h"
#include "VarnelApp.h"
#include "ViewerText.h"
#include "VrnDialog.h"
#include "VrnViewerDlg.h"
#include "kroButton.h"

wxIMPLEMENT_APP_NO_MAIN(VarnelApp);
void RunEditionDialog(VarnelApp&) {}

namespace {

using testsupport::FreePort;
using testsupport::PumpFor;
using testsupport::PumpUntil;

template <class T>
T* FindTopLevel() {
    for (wxWindow* w : wxTopLevelWindows)
        if (T* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

// A full day of a mode-4 sender: one record per second, PEAK and LOUDNESS with
// five values each.
std::string FullDayFile() {
    ldf::File f;
    f.mode = 4;
    f.k = 5;
    f.types = {0, 4};
    for (uint32_t s = 0; s < 86400; ++s)
        f.AddMs(s * 1000u, "-10.0;-11.0;-12.0;-13.0;-14.0;-23.0;-24.0;-25.0;-22.0;-21.0");
    return f.Bytes();
}

// Every record of the sender's protocol files, in order.
std::vector<testsender::Reading> ReadBack(const wxString& folder, const std::string& name) {
    wxArrayString files;
    wxDir::GetAllFiles(folder, &files, wxString::FromUTF8((name + "_*.ldf").c_str()), wxDIR_FILES);
    files.Sort();
    std::vector<testsender::Reading> out;
    for (const wxString& path : files) {
        DataLogFile file;
        if (!file.Open(path, 1) || file.ReadHeader() != 0) {
            ADD_FAILURE() << "unreadable " << path.utf8_str();
            continue;
        }
        for (uint32_t i = 0; i < file.m_recordCount; ++i) {
            RawRecordTime t;
            wxString values;
            if (file.ReadRecordAt(i, t, values, false) != 0) break;
            char text[16];
            snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", t.hour, t.minute, t.second, t.millisecond);
            out.push_back({text, std::string(values.utf8_str())});
        }
    }
    return out;
}

TEST(ServerViewer, SendersKeepTheirAcknowledgementsWhileTheViewerScans) {
    testsupport::TempDir logs;
    VarnelApp& app = wxGetApp();
    app.m_logPath = logs.wxPath();
    app.m_autoRun = false;
    app.m_port = FreePort();
    const wxDateTime today = wxDateTime::Today();
    const wxString date = DateText(today.GetYear(), today.GetMonth() + 1, today.GetDay());
    const std::string bigName = "Archive_" + std::string(date.utf8_str()) + "_00-00-00.ldf";
    ASSERT_TRUE(testsupport::WriteFileBytes(logs.file(bigName), FullDayFile()));
    // Every scan lets the event loop run after its first records, however fast
    // the build and the machine are: the senders are served at the scans' yields.
    const auto scanYieldInterval = VrnViewerDlg::s_scanYieldInterval;
    VrnViewerDlg::s_scanYieldInterval = std::chrono::milliseconds(0);
    struct Restore {
        std::chrono::milliseconds interval;
        ~Restore() { VrnViewerDlg::s_scanYieldInterval = interval; }
    } restore{scanYieldInterval};

    auto* dlg = new VrnDialog(nullptr, VrnDialog::ID_VRNDIALOG, "Varnel");
    dlg->Show();
    PumpFor(50);
    dlg->m_runButton->SetValue(true);
    dlg->m_runButton->DoClick();
    ASSERT_TRUE(PumpUntil([&] { return dlg->Server().IsListening(); }, 3000));

    // The senders stream until the test stops them; each counts the
    // acknowledgements it has received so far.
    const int port = app.m_port;
    constexpr int kSenders = 8;
    std::vector<testsender::SenderSetup> setups(kSenders);
    for (int i = 0; i < kSenders; ++i) {
        setups[i].name = "Live" + std::to_string(i + 1);
        setups[i].mode = 4;
        setups[i].valuesPerChannel = 5;
        setups[i].types = {0, 4};
    }
    std::atomic<bool> stop{false};
    std::array<std::atomic<int>, kSenders> acks{};
    auto streams = std::async(std::launch::async, [&] {
        std::vector<std::future<testsender::StreamResult>> runs;
        for (int i = 0; i < kSenders; ++i) {
            testsender::StreamPlan plan;
            plan.setup = setups[i];
            plan.readingsPerSecond = 10;
            plan.seconds = 600;          // an upper bound: the test stops them
            plan.replyTimeoutMs = 30000;  // a generous bound, not a latency check
            std::atomic<int>* count = &acks[i];
            runs.push_back(std::async(std::launch::async, [plan, port, &stop, count] {
                return testsender::RunStream("127.0.0.1", port, plan, &stop, [count](const std::string& line) {
                    static const std::string kAck = " answered A4";
                    if (line.size() >= kAck.size() && line.compare(line.size() - kAck.size(), kAck.size(), kAck) == 0)
                        ++*count;
                });
            }));
        }
        std::vector<testsender::StreamResult> results;
        for (auto& r : runs) results.push_back(r.get());
        return results;
    });
    // Every sender registered and acknowledged before the viewer opens.
    const bool streaming = PumpUntil([&] {
        for (const auto& a : acks)
            if (a.load() == 0) return false;
        return true;
    }, 60000);
    EXPECT_TRUE(streaming) << "the senders did not start";

    int scans = 0;
    bool viewerRan = false;
    bool servedDuringScans = false;
    if (streaming) {
        wxDynamicCast(dlg->FindWindow(VrnDialog::ID_VIEWER), kroButton)->DoClick();
        dlg->CallAfter([&] {
            auto* viewer = FindTopLevel<VrnViewerDlg>();
            ASSERT_NE(viewer, nullptr);
            ASSERT_TRUE(viewer->IsModal());
            viewerRan = true;
            // The viewer's enable rules work inside the server window, which asks
            // for update-UI events only for its own few windows.
            wxWindow* print = viewer->FindWindow(VrnViewerDlg::ID_PRINT);
            ASSERT_NE(print, nullptr);
            wxTheApp->ProcessIdle();  // the idle pass is what sends update-UI events
            EXPECT_FALSE(print->IsEnabled()) << "no file loaded";
            const int entry = viewer->m_fileList->FindString(wxString::FromUTF8(bigName.c_str()));
            ASSERT_NE(entry, wxNOT_FOUND);
            // Scan the day again and again, into both plots, without returning to
            // the event loop in between: the only passes of the event loop are
            // the scans' own yields. Go on until every sender has had ten more
            // readings acknowledged (about a second of streaming).
            int before[kSenders];
            for (int i = 0; i < kSenders; ++i) before[i] = acks[i].load();
            auto everyoneServed = [&] {
                for (int i = 0; i < kSenders; ++i)
                    if (acks[i].load() - before[i] < 10) return false;
                return true;
            };
            wxStopWatch sw;
            while ((scans < 4 || !everyoneServed()) && sw.Time() < 60000) {
                viewer->m_fileList->SetSelection(entry);
                viewer->AddFileToPlot(1 + scans % 2);
                ++scans;
                wxListBox* list = scans % 2 ? viewer->m_plot1List : viewer->m_plot2List;
                list->SetSelection(0);
                viewer->RemoveFileFromPlot(scans % 2 ? 1 : 2);
            }
            servedDuringScans = everyoneServed();
            viewer->m_fileList->SetSelection(entry);
            viewer->AddFileToPlot(1);
            auto* loaded = static_cast<CurveListData*>(viewer->m_plot1List->GetClientObject(0));
            EXPECT_EQ(loaded->m_count, 86400u);
            wxTheApp->ProcessIdle();
            EXPECT_TRUE(print->IsEnabled()) << "a file loaded";
            viewer->m_closeButton->DoClick();
        });
        EXPECT_TRUE(PumpUntil([&] { return viewerRan && !FindTopLevel<VrnViewerDlg>(); }, 180000));
    }
    stop = true;
    ASSERT_TRUE(PumpUntil([&] { return streams.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                          120000));
    const auto results = streams.get();
    EXPECT_TRUE(servedDuringScans) << "the senders were not served while the viewer scanned (" << scans
                                   << " scans)";
    double worstMs = 0;
    for (const auto& r : results)
        for (double us : r.latencyUs) worstMs = std::max(worstMs, us / 1000.0);
    if (std::getenv("VIEWER_LATENCY_DUMP"))
        for (const auto& r : results)
            for (size_t i = 0; i < r.latencyUs.size(); ++i)
                if (r.latencyUs[i] > 50000) std::printf("reading %zu: %.1f ms\n", i, r.latencyUs[i] / 1000.0);
    std::printf("viewer scans during streaming: %d; slowest acknowledgement: %.1f ms\n", scans, worstMs);
    for (size_t i = 0; i < setups.size(); ++i) {
        const auto& r = results[i];
        EXPECT_FALSE(r.failed) << setups[i].name << ": " << r.error;
        EXPECT_EQ(r.acknowledged, r.sent) << setups[i].name;
        EXPECT_GE(r.written.size(), 10u) << setups[i].name;
    }
    // Stopping ends every session that is left with its acknowledged readings
    // written; a sender that has gone has had its session ended already.
    dlg->m_runButton->SetValue(false);
    dlg->m_runButton->DoClick();  // a posted click
    ASSERT_TRUE(PumpUntil([&] { return !dlg->Server().IsListening(); }, 30000));
    EXPECT_EQ(dlg->Server().Engine().RegisteredCount(), 0);
    for (size_t i = 0; i < setups.size(); ++i) {
        const auto stored = ReadBack(logs.wxPath(), setups[i].name);
        ASSERT_EQ(stored.size(), results[i].written.size()) << setups[i].name;
        for (size_t k = 0; k < stored.size(); ++k) {
            EXPECT_EQ(stored[k].timeText, results[i].written[k].timeText) << setups[i].name << " " << k;
            EXPECT_EQ(stored[k].values, results[i].written[k].values) << setups[i].name << " " << k;
        }
    }
    dlg->Hide();
    dlg->Destroy();
    PumpFor(50);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTestsInFreshHome(argc, argv, &wxCreateApp); }
