// Paint time of the plot panel with 8 X-Y curves of a full day (172,800 points
// each), fully zoomed out and zoomed to one hour. Needs a display (run it under
// xvfb-run). Prints the median milliseconds per paint: a repaint of an
// unchanged view (drawn from the curve summaries), the first paint after the
// curves changed (summaries built again), and for comparison the curves drawn
// without column merging and the mapping of all points alone.
//
//   plot_bench [width height [paints]]      default 1000 400 40
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "PlotFrame.h"
#include "PlotMath.h"
#include "PlotView.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The curve area drawn into a bitmap, as its paint handler draws it.
double DrawOnce(PlotView* view, wxBitmap& bmp) {
    wxMemoryDC dc(bmp);
    const auto t0 = Clock::now();
    view->PrepareDC(dc);
    view->Draw(dc);
    dc.SelectObject(wxNullBitmap);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The panel's value-to-pixel mapping at its view's scroll position and size.
plotmath::CurveMapping ScreenMapping(PlotFrame* p) {
    PlotView* v = p->m_view;
    plotmath::CurveMapping m;
    m.px = [p](int x, bool* in) { return p->ValueToPixelX(0, x, in); };
    m.py = [p](float y) {
        bool in;
        return p->ValueToPixelY(1, y, &in);
    };
    m.sx = v->m_scrollX;
    m.sy = v->m_scrollY;
    m.cw = v->GetClientSize().x;
    m.ch = v->GetClientSize().y;
    return m;
}

// The same curves drawn without merging the points that share a column.
double DrawUnreduced(PlotFrame* p, wxBitmap& bmp) {
    wxMemoryDC dc(bmp);
    const auto t0 = Clock::now();
    PlotView* v = p->m_view;
    v->PrepareDC(dc);
    const plotmath::CurveMapping m = ScreenMapping(p);
    std::vector<wxPoint> pts;
    for (CurveList::compatibility_iterator n = p->m_curves.GetFirst(); n; n = n->GetNext()) {
        const Curve* c = n->GetData();
        pts.clear();
        plotmath::XYCurvePoints(c->m_count, c->m_x, c->m_y, c->m_step, false, m, false, pts);
        dc.SetPen(wxPen(c->m_colour));
        if (pts.size() >= 2) dc.DrawLines(int(pts.size()), pts.data());
    }
    dc.SelectObject(wxNullBitmap);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Only the mapping of the curves to points (no drawing).
double MapOnly(PlotFrame* p) {
    const auto t0 = Clock::now();
    const plotmath::CurveMapping m = ScreenMapping(p);
    std::vector<wxPoint> pts;
    size_t total = 0;
    for (CurveList::compatibility_iterator n = p->m_curves.GetFirst(); n; n = n->GetNext()) {
        const Curve* c = n->GetData();
        pts.clear();
        plotmath::XYCurvePoints(c->m_count, c->m_x, c->m_y, c->m_step, false, m, true, pts);
        total += pts.size();
    }
    if (total == 0) std::printf(" ");
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A paint through the toolkit: invalidate and process the update at once.
double WindowPaint(PlotView* view) {
    const auto t0 = Clock::now();
    view->Refresh();
    view->Update();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    const int width = argc > 2 ? std::atoi(argv[1]) : 1000;
    const int height = argc > 2 ? std::atoi(argv[2]) : 400;
    const int paints = argc > 3 ? std::max(1, std::atoi(argv[3])) : 40;
    if (width < 100 || height < 100 || width > 5000 || height > 5000) {
        std::fprintf(stderr, "usage: plot_bench [width height [paints]]\n");
        return 2;
    }
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "plot_bench: no display (run under xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    int rc = 0;
    {
        // Windows are shown and painted with an active loop, as in the program.
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "plot_bench", wxPoint(0, 0), wxSize(width + 40, height + 60));
        wxPanel* host = new wxPanel(frame);
        PlotFrame* p = new PlotFrame(host, wxID_ANY, wxPoint(0, 0), wxSize(width, height));
        frame->Show();
        p->SetAxisRange(0, 0, 172800, false);
        p->SetAxisRangeFloat(1, -96.0f, 0.0f, false);
        for (int db = 0; db >= -96; db -= 3) {
            p->AddTickFloat(1, float(db));
            if (db % 12 == 0) p->AddLabelFloat(1, float(db), wxString::Format("%d", db));
        }
        const int n = 172800, curves = 8;
        std::vector<int> x(n);
        std::vector<std::vector<float>> y(curves, std::vector<float>(n));
        unsigned seed = 12345;
        for (int i = 0; i < n; ++i) x[i] = i;
        for (int c = 0; c < curves; ++c) {
            float level = -23.0f - 2.0f * c;
            for (int i = 0; i < n; ++i) {
                seed = seed * 1103515245u + 12345u;
                level += ((seed >> 16) % 201 - 100) / 400.0f;
                level = std::min(-1.0f, std::max(-90.0f, level));
                y[c][i] = level;
            }
            p->AddCurveXY(n, x.data(), y[c].data(), wxString::Format("Ch %d", c + 1),
                          wxColour(30 * c, 200 - 20 * c, 100), 1, n, c % 2);
        }
        for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);

        PlotView* v = p->m_view;
        wxBitmap bmp(v->GetClientSize().x, v->GetClientSize().y, 24);
        struct Setting {
            const char* name;
            int start, end;
        } settings[] = {{"full day (zoom 1)", -1, -1}, {"one hour (08:00-09:00)", 8 * 7200, 9 * 7200}};
        std::printf("panel %d x %d, curve area %d x %d, %d curves x %d points, %d paints each\n", width, height,
                    v->GetClientSize().x, v->GetClientSize().y, curves, n, paints);
        for (const Setting& s : settings) {
            if (s.start < 0)
                p->SetZoom(2, 1, 1.0, true);
            else
                p->ZoomToRange(s.start, s.end);
            for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
            std::vector<double> drawn, rebuilt, unreduced, window, mapped;
            for (int i = 0; i < paints; ++i) {
                drawn.push_back(DrawOnce(v, bmp));
                p->CurveDataChanged();
                rebuilt.push_back(DrawOnce(v, bmp));
                unreduced.push_back(DrawUnreduced(p, bmp));
                window.push_back(WindowPaint(v));
                mapped.push_back(MapOnly(p));
            }
            std::printf("%-24s zoom %7.2f: curve area %7.2f ms/paint (median); window paint %7.2f ms; "
                        "first paint after a change %7.2f ms; without column merging %7.2f ms; "
                        "mapping alone %7.2f ms\n",
                        s.name, v->m_zoomX, Median(drawn), Median(window), Median(rebuilt), Median(unreduced),
                        Median(mapped));
        }
        frame->Destroy();
        for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
