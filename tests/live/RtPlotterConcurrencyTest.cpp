// Worker threads feed live plots and light client-list rows, as the sessions do,
// while the user-interface thread paints, resizes, rebuilds curves and changes
// rows. Run under ThreadSanitizer by the threaded build.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stopwatch.h>

#include "ClientListCtrl.h"
#include "RtPlotter.h"
#include "TestSupport.h"

TEST(LiveConcurrency, WorkersFeedWhileTheUiThreadPaintsAndResizes) {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "live", wxDefaultPosition, wxSize(900, 400));
    wxPanel* panel = new wxPanel(frame);
    RtPlotter* plots[2] = {new RtPlotter(panel, 10011, wxPoint(0, 0), wxSize(400, 120)),
                           new RtPlotter(panel, 10012, wxPoint(0, 130), wxSize(400, 120))};
    ClientListCtrl* list = new ClientListCtrl(panel, 10003, wxPoint(420, 0), wxSize(440, 200));
    for (RtPlotter* p : plots) {
        p->AddCurve("PEAK", wxColour(255, 0, 0));
        p->AddCurve("RMS", wxColour(0, 255, 0));
    }
    const wxString names[2] = {"sender0", "sender1"};
    for (const wxString& n : names) list->Add(n);
    frame->Show();
    testsupport::PumpFor(50);

    std::atomic<bool> stop{false};
    std::atomic<long> rows{0};
    std::vector<std::thread> workers;
    // Eight workers alternate by t % 2, so four threads feed each plot and light each of the two
    // rows at once.
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&, t] {
            RtPlotter* plot = plots[t % 2];
            const wxString name = names[t % 2];
            long n = 0;
            while (!stop.load()) {
                // The first value steps from 0 down to -59 and repeats; the count passed cycles 1,
                // 2, 3.
                const float v[3] = {-float(n % 60), -20.0f, -30.0f};
                // The label carries n % 60 as two-digit seconds, e.g. n = 125 gives "00:00:05".
                plot->AddValues(1 + unsigned(n % 3), v, wxString::Format("00:00:%02ld", n % 60));
                list->Activity(list->FindByName(name));
                ++n;
                // Yielding every 64 rounds lets the other workers and the UI thread get time on
                // busy machines.
                if (n % 64 == 0) std::this_thread::yield();
            }
            // The total of all rounds must exceed 1000 below, showing the workers really ran
            // alongside the UI.
            rows += n;
        });
    }

    wxStopWatch sw;
    int step = 0;
    while (sw.Time() < 3000) {
        ++step;
        // The width cycles through 200..499 and the height through 80..159; step 1 gives 237 by
        // 93, applied to the plots in turn.
        const int w = 200 + (step * 37) % 300;
        plots[step % 2]->SetSize(w, 80 + (step * 13) % 80);
        if (step % 25 == 0) {
            // A session ends and a new one registers in the same plot.
            plots[0]->ClearCurves();
            plots[0]->AddCurve("LOUDNESS", wxColour(255, 255, 0));
            plots[0]->AddCurve("PEAK", wxColour(255, 0, 0));
        }
        // The passing row is added as row 2 and removed again, so only the two sender rows remain
        // at the end.
        if (step % 10 == 0) {
            const int row = list->Add("passing");
            list->SetItemText(row, 1, "Dravik");
            list->Delete(list->FindByName("passing"));
        }
        for (RtPlotter* p : plots) {
            p->Refresh();
            p->Update();
        }
        list->Refresh();
        list->Update();
        testsupport::PumpFor(5);
    }
    // Workers see the flag at their next loop check; join before any state is read.
    stop = true;
    for (std::thread& w : workers) w.join();
    testsupport::PumpFor(50);

    EXPECT_GT(rows.load(), 1000);
    for (RtPlotter* p : plots) {
        const int maxPoints = p->GetMaxPoints();
        for (int c = 0; c < p->GetCurveCount(); ++c) EXPECT_LE(p->GetPointCount(c), maxPoints);
        EXPECT_LE(p->GetRowCount(), maxPoints);
    }
    EXPECT_EQ(list->CountRows(), 2);
    // Activity must still be a frame between 0 and 9 after the concurrent lighting.
    EXPECT_EQ(list->GetActivity(0) >= 0 && list->GetActivity(0) <= 9, true);

    // Destroy is deferred, so events are pumped for it to take effect.
    frame->Destroy();
    testsupport::PumpFor(20);
}
