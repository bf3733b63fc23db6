// The printed page under Xvfb: rendered into an A4-landscape bitmap at 300 dpi
// (frames where the layout puts them, one frame or two by plot 2's files,
// curves only inside the frames, no pure yellow) and into a PostScript file
// through the toolkit's file printer (header, file lines, the hour labels of a
// whole day); unreadable files stop both commands with a message naming the
// file before anything is sent; the preview frame opens and lets its two
// printouts go when it closes. The toolkit's preview renders the page at 50 and
// 90 per cent with every line at least a pixel wide (build/artifacts/
// print_preview_50.png), and time labels stay whole inside their frames. On a
// portrait page, file lines longer than the page is wide wrap inside the
// frames' width, every word kept in its colour.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/generic/printps.h>
#include <wx/gtk/print.h>
#include <wx/print.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "LdfBytes.h"
#include "PlotFixtures.h"
#include "PlotFrame.h"
#include "PrintOut.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

constexpr int kPageW = 3508;  // A4 landscape at 300 dpi
constexpr int kPageH = 2480;

const wxColour kRed(255, 0, 0), kYellow(255, 255, 0), kBlue(0, 0, 255), kGreen(0, 160, 0);

// A plot set up like the viewer's: X one day in half-seconds, linear dB axis
// -48 .. 0 with a label every 3 dB, one curve per channel of each file.
PlotFrame* MakePlot(wxWindow* parent) {
    PlotFrame* p = new PlotFrame(parent, wxID_ANY, wxDefaultPosition, wxSize(600, 300));
    p->SetAxisRange(0, 0, 172800, false);
    p->SetAxisRangeFloat(1, -48.0f, 0.0f, false);
    for (int db = 0; db > -48; db -= 3) p->AddLabelFloat(1, float(db), wxString::Format("%3d", db));
    return p;
}

void AddCurves(PlotFrame* p, CurveListData& d, const wxColour (&colours)[2]) {
    for (int k = 0; k < d.m_channelCount; ++k)
        d.m_curves[k] = p->AddCurveXY(static_cast<int>(d.m_count), d.m_times[k].data(), d.m_values[k].data(),
                                      wxString::Format("c%d", k), colours[k], 1, 172800, -1);
}

// Levels that sweep beyond both ends of the axis (clamped on paper).
float Sweep(int ch, uint32_t sec) {
    const float base = ch == 0 ? -6.0f : -30.0f;
    return base + 30.0f * std::sin(sec / 900.0f);
}

struct PrintFixture : ::testing::Test {
    TempDir dir;
    wxFrame* frame = nullptr;
    PlotFrame* plots[2] = {};
    std::unique_ptr<CurveListData> data[2];
    PrintSource source;

    std::string WriteLdf(const std::string& name, const ldf::File& f) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(WriteFileBytes(path, f.Bytes()));
        return path;
    }

    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "print test", wxDefaultPosition, wxSize(800, 700));
        plots[0] = MakePlot(frame);
        plots[1] = MakePlot(frame);
        frame->Show();

        FileSpec day;
        day.types = {0, 3};
        day.subMode = -1;
        day.fromSec = 0;
        day.toSec = 86400;
        day.sample = [](int ch, uint32_t sec) { return Sweep(ch, sec); };
        data[0] = MakeFile(day);
        AddCurves(plots[0], *data[0], {kRed, kYellow});
        FileSpec morning = day;
        morning.fromSec = 9 * 3600;
        morning.toSec = 11 * 3600;
        data[1] = MakeFile(morning);
        AddCurves(plots[1], *data[1], {kBlue, kGreen});

        ldf::File a;
        a.name = "Studio1";
        a.types = {0, 3};
        ldf::File b = a;
        b.name = "Studio2";
        b.mode = 4;
        b.sender = 3;
        b.integration = 1;
        source.versionText = "1.7";
        source.buildNumber = 137;
        source.plots[0].plot = plots[0];
        source.plots[0].visibleStart = 0;
        source.plots[0].visibleEnd = 172800;
        source.plots[0].files = {{wxString::FromUTF8(WriteLdf("Studio1_2015-05-03_14-05-09.ldf", a).c_str()),
                                  data[0].get()}};
        source.plots[1].plot = plots[1];
        source.plots[1].visibleStart = 2 * 36000;  // 10:00:00 .. 10:30:00
        source.plots[1].visibleEnd = 2 * 37800;
        plot2File = {wxString::FromUTF8(WriteLdf("Studio2_2015-05-03_09-00-00.ldf", b).c_str()), data[1].get()};
        testsupport::PumpFor(20);
    }
    void TearDown() override {
        frame->Destroy();
        testsupport::PumpFor(20);
    }
    void WithPlot2() { source.plots[1].files = {plot2File}; }

    PrintFile plot2File;
};

// Renders page 1 the way the preview does, onto a white bitmap of the page.
struct Rendered {
    wxImage image;
    bool ok = false;
    double scale = 0;
    wxPoint origin;
    // Device pixel of a logical point.
    wxPoint Dev(int x, int y) const {
        return wxPoint(origin.x + static_cast<int>(x * scale), origin.y + static_cast<int>(y * scale));
    }
    wxRect Dev(const wxRect& r) const {
        const wxPoint a = Dev(r.x, r.y), b = Dev(r.x + r.width, r.y + r.height);
        return wxRect(a, b);
    }
    // The page of W x H units with 50 units of room, fitted and centred in the image.
    void Place(int W, int H) {
        const int w = image.GetWidth(), h = image.GetHeight();
        scale = std::min(double(w) / (W + 100), double(h) / (H + 100));
        origin = wxPoint(int((w - W * scale) / 2), int((h - H * scale) / 2));
    }
};

Rendered Render(PrintOut& po, int w = kPageW, int h = kPageH) {
    Rendered out;
    wxBitmap bmp(w, h, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        po.SetDC(&dc);
        po.SetPageSizePixels(w, h);
        po.SetPPIPrinter(300, 300);
        po.SetPPIScreen(96, 96);
        po.SetPaperRectPixels(wxRect(0, 0, w, h));
        po.SetPageSizeMM(297, 210);
        po.OnPreparePrinting();
        po.OnBeginPrinting();
        out.ok = po.OnPrintPage(1);
        po.OnEndPrinting();
        po.SetDC(nullptr);
        dc.SelectObject(wxNullBitmap);
    }
    out.image = bmp.ConvertToImage();
    out.Place(w, h);
    return out;
}

bool Dark(const wxImage& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.GetWidth() || y >= img.GetHeight()) return false;
    return img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y) < 3 * 140;
}

// A dark pixel within +-2 pixels of (x, y) across the line's direction.
bool LineNear(const wxImage& img, int x, int y, bool horizontal) {
    for (int d = -2; d <= 2; ++d)
        if (Dark(img, horizontal ? x : x + d, horizontal ? y + d : y)) return true;
    return false;
}

// Start rows of the dark runs down one column.
std::vector<int> DarkRuns(const wxImage& img, int x, int y0, int y1) {
    std::vector<int> runs;
    bool in = false;
    for (int y = y0; y < y1; ++y) {
        const bool d = Dark(img, x, y);
        if (d && !in) runs.push_back(y);
        in = d;
    }
    return runs;
}

// Which curve colour a pixel shows, if any (0 none).
int CurveColourOf(const wxImage& img, int x, int y) {
    const int r = img.GetRed(x, y), g = img.GetGreen(x, y), b = img.GetBlue(x, y);
    if (r > 200 && g < 70 && b < 70) return 1;                                 // red
    if (r > 100 && r < 156 && g > 100 && g < 156 && b < 40 && std::abs(r - g) < 12) return 2;  // olive
    if (b > 200 && r < 70 && g < 70) return 3;                                 // blue
    if (g > 120 && r < 60 && b < 60) return 4;                                 // green
    return 0;
}

struct PictureCheck {
    int pureYellow = 0;
    int outside = 0;      // curve-coloured pixels below the text block and outside every area
    int inside[5] = {};   // per colour, inside the areas
    wxPoint firstOutside{-1, -1};
};

PictureCheck CheckPicture(const Rendered& r, const PrintOut& po, bool twoPlots) {
    PictureCheck c;
    const wxImage& img = r.image;
    const int textBottom = r.Dev(0, po.m_plotRect[0][0].y).y - 2;
    std::vector<wxRect> areas;
    for (int p = 0; p < (twoPlots ? 2 : 1); ++p) areas.push_back(r.Dev(po.m_plotRect[p][1]).Inflate(3));
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) {
            if (img.GetRed(x, y) == 255 && img.GetGreen(x, y) == 255 && img.GetBlue(x, y) == 0) ++c.pureYellow;
            const int k = CurveColourOf(img, x, y);
            if (!k || y < textBottom) continue;
            bool in = false;
            for (const wxRect& a : areas) in = in || a.Contains(x, y);
            if (in) {
                ++c.inside[k];
            } else if (c.outside++ == 0) {
                c.firstOutside = wxPoint(x, y);
            }
        }
    return c;
}

// The frames stand where the layout puts them: below the header (1.5 lines)
// and the file blocks (heading and one line per file), full width inside the
// margins, down to one line above the page bottom, or halved for two plots.
void ExpectFrames(const Rendered& r, const PrintOut& po, int filesPlot1, int filesPlot2, bool twoPlots) {
    const int f = po.m_lineHeight;
    ASSERT_GT(f, kPageH / 120);  // a line takes a sensible share of the page
    ASSERT_LT(f, kPageH / 40);
    int y = 100 + static_cast<int>(1.5 * f) + f * (filesPlot1 + 1);
    if (twoPlots) y += f * (filesPlot2 + 1);
    std::vector<wxRect> want;
    if (!twoPlots) {
        want.push_back(wxRect(100, y, kPageW - 200, kPageH - y - f));
    } else {
        const int half = (kPageH - y) / 2;
        want.push_back(wxRect(100, y, kPageW - 200, half - f));
        want.push_back(wxRect(100, y + half - 1, kPageW - 200, half - f));
    }
    for (size_t p = 0; p < 2; ++p) {
        if (p < want.size()) {
            EXPECT_EQ(po.m_plotRect[p][0], want[p]) << "frame " << p;
        } else {
            EXPECT_TRUE(po.m_plotRect[p][0].IsEmpty()) << "frame " << p;
        }
    }
    // The edges are on the picture.
    for (const wxRect& fr : want) {
        for (int i = 1; i < 10; ++i) {
            const int x = fr.x + fr.width * i / 10, yy = fr.y + fr.height * i / 10;
            EXPECT_TRUE(LineNear(r.image, r.Dev(x, fr.y).x, r.Dev(x, fr.y).y, true)) << "top edge at " << x;
            EXPECT_TRUE(LineNear(r.image, r.Dev(x, fr.GetBottom()).x, r.Dev(x, fr.GetBottom()).y, true))
                << "bottom edge at " << x;
            EXPECT_TRUE(LineNear(r.image, r.Dev(fr.x, yy).x, r.Dev(fr.x, yy).y, false)) << "left edge at " << yy;
        }
    }
    // Down a column just inside the frames' left edge only their top and
    // bottom edges cross: two runs per frame, and none below the last frame.
    const int col = r.Dev(100 + 6, 0).x;
    const std::vector<int> runs = DarkRuns(r.image, col, r.Dev(0, y).y - 6, r.image.GetHeight());
    EXPECT_EQ(runs.size(), 2 * want.size());
}

TEST_F(PrintFixture, OnePlotBitmap) {
    PrintOut po(source, PrintOut::Title());
    wxString error;
    ASSERT_TRUE(po.LoadFileInfo(&error)) << error;
    const Rendered r = Render(po);
    ASSERT_TRUE(r.ok);
    testsupport::SaveArtifact(r.image, "printout_one_plot_a4_300dpi.png");
    EXPECT_EQ(po.m_pageWidth, kPageW);
    EXPECT_EQ(po.m_pageHeight, kPageH);
    ExpectFrames(r, po, 1, 0, false);
    const PictureCheck c = CheckPicture(r, po, false);
    EXPECT_EQ(c.pureYellow, 0);
    EXPECT_EQ(c.outside, 0) << "first at " << c.firstOutside.x << "," << c.firstOutside.y;
    EXPECT_GT(c.inside[1], 1000);  // red PEAK curve
    EXPECT_GT(c.inside[2], 1000);  // the yellow curve, printed olive
    EXPECT_EQ(c.inside[3] + c.inside[4], 0);
}

TEST_F(PrintFixture, TwoPlotsBitmap) {
    WithPlot2();
    PrintOut po(source, PrintOut::Title());
    wxString error;
    ASSERT_TRUE(po.LoadFileInfo(&error)) << error;
    ASSERT_EQ(po.m_fileLines[1].size(), 1u);
    EXPECT_EQ(po.m_fileLines[1][0].text,
              "Studio2; Start: 2015-05-03 14:05:09; Sender app: Dravik; Sample rate: 48000 Hz; "
              "Step ~1.0s; RMS 3.0s, EBU-SLog mode: Channel sum; ITU sum; Log types: ");
    ASSERT_EQ(po.m_fileLines[0][0].types.size(), 2u);
    EXPECT_EQ(po.m_fileLines[0][0].types[0], std::make_pair(wxString("PEAK, "), kRed));
    EXPECT_EQ(po.m_fileLines[0][0].types[1], std::make_pair(wxString("LOUDNESS"), wxColour(128, 128, 0)));
    const Rendered r = Render(po);
    ASSERT_TRUE(r.ok);
    testsupport::SaveArtifact(r.image, "printout_a4_300dpi.png");
    ExpectFrames(r, po, 1, 1, true);
    const PictureCheck c = CheckPicture(r, po, true);
    EXPECT_EQ(c.pureYellow, 0);
    EXPECT_EQ(c.outside, 0) << "first at " << c.firstOutside.x << "," << c.firstOutside.y;
    EXPECT_GT(c.inside[1], 1000);
    EXPECT_GT(c.inside[3], 1000);  // plot 2's blue curve, zoomed to half an hour
    EXPECT_GT(c.inside[4], 1000);
}

// Plot 2 holds files but plot 1 none: both blocks and two frames, the upper
// one without curves. An empty visible range draws no curve and no time label.
TEST_F(PrintFixture, EmptyPlot1AndEmptyRange) {
    WithPlot2();
    source.plots[0].files.clear();
    plots[0]->ClearCurves();
    data[0]->m_curves[0] = data[0]->m_curves[1] = nullptr;
    source.plots[1].visibleStart = source.plots[1].visibleEnd = 5000;
    PrintOut po(source, PrintOut::Title());
    ASSERT_TRUE(po.LoadFileInfo(nullptr));
    const Rendered r = Render(po);
    ASSERT_TRUE(r.ok);
    ExpectFrames(r, po, 0, 1, true);
    const PictureCheck c = CheckPicture(r, po, true);
    EXPECT_EQ(c.outside, 0);
    EXPECT_EQ(c.inside[1] + c.inside[2] + c.inside[3] + c.inside[4], 0);
    bool ok = true;
    EXPECT_EQ(po.TimeToX(1, 5000, ok), -1);
    EXPECT_FALSE(ok);
}

// The mappings: the axis ends half a line inside the area, levels outside the
// axis refused (the curves clamp them first), times outside the range refused.
TEST_F(PrintFixture, Mappings) {
    PrintOut po(source, PrintOut::Title());
    ASSERT_TRUE(po.LoadFileInfo(nullptr));
    ASSERT_TRUE(Render(po, 1200, 850).ok);
    const wxRect a = po.m_plotRect[0][1];
    const int f = po.m_lineHeight;
    bool ok = false;
    EXPECT_EQ(po.ValueToY(0, 0.0f, ok), a.y + f / 2);
    EXPECT_TRUE(ok);
    const int bottom = po.ValueToY(0, -48.0f, ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(bottom, a.y + a.height - f / 2, 1);
    po.ValueToY(0, 0.5f, ok);
    EXPECT_FALSE(ok);
    po.ValueToY(0, -70.0f, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(po.TimeToX(0, 0, ok), a.x + f);
    EXPECT_EQ(po.TimeToX(0, 172800, ok), a.x + f + (a.width - 2 * f));
    po.TimeToX(0, 172801, ok);
    EXPECT_FALSE(ok);

    // A logarithmic axis -96 .. 0: 0 dB half a line below the top, -96 dB
    // half a line above the bottom.
    plots[0]->ClearYTicks();
    plots[0]->SetAxisRangeFloat(1, -96.0f, 0.0f, true);
    EXPECT_EQ(po.ValueToY(0, 0.0f, ok), a.y + f / 2);
    EXPECT_NEAR(po.ValueToY(0, -96.0f, ok), a.y + a.height - f / 2, 2);
    EXPECT_TRUE(ok);
}

// A page far too small for its labels still ends (steps and fits at least 1).
TEST_F(PrintFixture, TinyPageEnds) {
    WithPlot2();
    source.plots[1].visibleStart = 100;
    source.plots[1].visibleEnd = 103;
    PrintOut po(source, PrintOut::Title());
    ASSERT_TRUE(po.LoadFileInfo(nullptr));
    EXPECT_TRUE(Render(po, 160, 120).ok);
}

// Through the toolkit's PostScript printer into a file: the header, the file
// lines, and exactly one label per full hour from 00:00 to 24:00 for the
// whole-day plot; the zoomed plot's labels begin at its first half-second.
TEST_F(PrintFixture, PostScriptFile) {
    WithPlot2();
    PrintOut po(source, PrintOut::Title());
    ASSERT_TRUE(po.LoadFileInfo(nullptr));
    const std::string path = testsupport::ArtifactPath("printout.ps");
    std::remove(path.c_str());
    wxPrintData data;
    data.SetOrientation(wxLANDSCAPE);
    data.SetPaperId(wxPAPER_A4);
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetFilename(wxString::FromUTF8(path.c_str()));
    wxPrintDialogData dialogData(data);
    dialogData.SetFromPage(1);  // what the user would choose; the file printer has no dialog
    dialogData.SetToPage(1);
    wxPostScriptPrinter printer(&dialogData);
    ASSERT_TRUE(printer.Print(nullptr, &po, false));
    const std::string ps = ReadFileBytes(path);
    ASSERT_FALSE(ps.empty());
    EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
    EXPECT_NE(ps.find("(Corvane Loudness Server)"), std::string::npos);
    EXPECT_NE(ps.find("(v1.7 Build 137 )"), std::string::npos);
    EXPECT_NE(ps.find("(Plot 1:)"), std::string::npos);
    EXPECT_NE(ps.find("(Plot 2:)"), std::string::npos);
    EXPECT_NE(ps.find("(Studio1; Start: 2015-05-03 14:05:09; Sender app: Molvar; Sample rate: 48000 Hz; "
                      "Step: 0.5sLog mode: Left; Log types: )"),
              std::string::npos);
    EXPECT_NE(ps.find("(PEAK, )"), std::string::npos);
    for (int hour = 0; hour <= 24; ++hour) {
        const std::string label = wxString::Format("(%02d:00)", hour).ToStdString();
        size_t count = 0;
        for (size_t at = ps.find(label); at != std::string::npos; at = ps.find(label, at + 1)) ++count;
        EXPECT_EQ(count, 1u) << label;
    }
    EXPECT_NE(ps.find("(10:00:00)"), std::string::npos);
    EXPECT_EQ(ps.find("(10:30:00)"), std::string::npos);  // the end of the range gets no label
}

// A file that cannot be opened, or is no protocol file: the command says which
// and sends nothing; no preview frame is made; the page itself never asks.
TEST_F(PrintFixture, UnreadableFilesStopTheCommands) {
    std::vector<std::pair<wxString, wxString>> messages;
    auto capture = [&](const wxString& text, const wxString& title) { messages.emplace_back(text, title); };
    wxPrintDialogData settings;

    WithPlot2();
    const wxString missing = wxString::FromUTF8(dir.file("gone_2015-05-03_09-00-00.ldf").c_str());
    source.plots[1].files.push_back({missing, nullptr});
    EXPECT_EQ(PrintViewerPage(frame, source, settings, capture), PrintResult::FILE_ERROR);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::make_pair("Could not open file!\n" + missing, wxString("Error")));

    messages.clear();
    ASSERT_TRUE(WriteFileBytes(dir.file("junk.ldf"), "not a protocol file"));
    const wxString junk = wxString::FromUTF8(dir.file("junk.ldf").c_str());
    source.plots[1].files.back().path = junk;
    const size_t windows = wxTopLevelWindows.GetCount();
    EXPECT_EQ(PreviewViewerPage(frame, source, settings, capture), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::make_pair("Could not read from file!\n" + junk, wxString("Error")));
    EXPECT_EQ(wxTopLevelWindows.GetCount(), windows);
    EXPECT_EQ(PrintOut::LiveCount(), 0);

    // Not loaded: the page stops after the header without a window.
    PrintOut po(source, PrintOut::Title());
    EXPECT_FALSE(Render(po, 800, 600).ok);
}

// The preview frame: titled, at 50 per cent, modal to the application; when it
// closes, the frame and both printouts are gone and the parent works again.
TEST_F(PrintFixture, PreviewOpensAndCloses) {
    WithPlot2();
    wxPrintData printData;
    printData.SetOrientation(wxLANDSCAPE);
    printData.SetPaperId(wxPAPER_A4);
    wxPrintDialogData settings(printData);
    std::vector<wxString> messages;
    wxPreviewFrame* preview =
        PreviewViewerPage(frame, source, settings, [&](const wxString& t, const wxString&) { messages.push_back(t); });
    ASSERT_NE(preview, nullptr) << (messages.empty() ? wxString() : messages[0]);
    EXPECT_TRUE(preview->IsShown());
    EXPECT_EQ(preview->GetTitle(), "Corvane Loudness Server Print Preview");
    EXPECT_EQ(preview->GetName(), "frame");
    ASSERT_NE(preview->GetControlBar(), nullptr);
    EXPECT_EQ(preview->GetControlBar()->GetZoomControl(), 50);
    EXPECT_EQ(PrintOut::LiveCount(), 2);
    testsupport::PumpFor(100);
    EXPECT_FALSE(frame->IsEnabled());

    bool gone = false;
    preview->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == preview) gone = true;
        e.Skip();
    });
    preview->Close(true);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return gone && PrintOut::LiveCount() == 0; }, 5000));
    EXPECT_EQ(PrintOut::LiveCount(), 0);
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_TRUE(messages.empty());
}

// ---- the preview -------------------------------------------------------------

// The toolkit's own preview, as the preview frame uses it: the printer's page
// (its paper and resolution), scaled to the screen and to a zoom, rendered
// into a bitmap of that size. Only the bitmap is reached here, no frame.
struct ToolkitPreview : wxGtkPrintPreview {
    ToolkitPreview(wxPrintout* printout, wxPrintData* data) : wxGtkPrintPreview(printout, nullptr, data) {}
    wxImage Render(int zoom) {
        SetZoom(zoom);
        const float z = zoom / 100.0f;  // the preview's own size arithmetic
        wxBitmap bmp(wxCoord(z * m_pageWidth * m_previewScaleX), wxCoord(z * m_pageHeight * m_previewScaleY));
        EXPECT_TRUE(RenderPageIntoBitmap(bmp, 1));
        return bmp.ConvertToImage();
    }
};

// How much of a pixel a line of colour `line` covers, from how far the pixel
// went from white towards that colour (0 .. 1).
double Coverage(const wxImage& img, int x, int y, int line) {
    if (x < 0 || y < 0 || x >= img.GetWidth() || y >= img.GetHeight()) return 0;
    const double lum = (img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y)) / 3.0;
    return std::clamp((255.0 - lum) / (255.0 - line), 0.0, 1.0);
}

// A line of grey level `line` crosses (x, y): across it, within 3 pixels, it
// covers at least about one whole pixel and blackens some pixel at least half
// way, as a line one device pixel wide does wherever it falls between pixels.
::testing::AssertionResult LineAt(const wxImage& img, wxPoint at, bool horizontal, int line) {
    double sum = 0, best = 0;
    for (int d = -3; d <= 3; ++d) {
        const double c = Coverage(img, horizontal ? at.x : at.x + d, horizontal ? at.y + d : at.y, line);
        sum += c;
        best = std::max(best, c);
    }
    if (sum >= 0.9 && best >= 0.5) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (horizontal ? "horizontal" : "vertical") << " line at " << at.x << ","
                                         << at.y << " covers " << sum << " of a pixel, darkest " << best;
}

// The preview frame shows the page at 50 per cent, on a bitmap about 560 pixels
// wide for a 1200-dpi A4 page of 14017 units: frames, axis and grid lines and
// the curves are all there, each at least one pixel wide and dark, at 50 and at
// 90 per cent.
TEST_F(PrintFixture, PreviewShowsFramesGridAndCurves) {
    WithPlot2();
    wxPrintData printData;
    printData.SetOrientation(wxLANDSCAPE);
    printData.SetPaperId(wxPAPER_A4);
    PrintOut* po = new PrintOut(source, PrintOut::Title());  // the preview owns it
    ASSERT_TRUE(po->LoadFileInfo(nullptr));
    ToolkitPreview preview(po, &printData);
    ASSERT_TRUE(preview.IsOk());
    for (int zoom : {50, 90}) {
        SCOPED_TRACE(zoom);
        Rendered r;
        r.image = preview.Render(zoom);
        int W = 0, H = 0;
        po->GetPageSizePixels(&W, &H);
        ASSERT_GT(W, 4 * r.image.GetWidth());  // many page units to a pixel
        r.Place(W, H);
        testsupport::SaveArtifact(r.image, "print_preview_" + std::to_string(zoom) + ".png");

        for (int p = 0; p < 2; ++p) {
            const wxRect fr = po->m_plotRect[p][0], a = po->m_plotRect[p][1];
            const int f = po->m_lineHeight;
            for (int i = 1; i < 10; ++i) {
                const int x = fr.x + fr.width * i / 10, y = fr.y + fr.height * i / 10;
                EXPECT_TRUE(LineAt(r.image, r.Dev(x, fr.y), true, 0)) << "frame " << p << " top";
                EXPECT_TRUE(LineAt(r.image, r.Dev(x, fr.GetBottom()), true, 0)) << "frame " << p << " bottom";
                EXPECT_TRUE(LineAt(r.image, r.Dev(fr.x, y), false, 0)) << "frame " << p << " left";
                EXPECT_TRUE(LineAt(r.image, r.Dev(fr.GetRight(), y), false, 0)) << "frame " << p << " right";
            }
            // The time axis, and the grid lines of -12, -24 and -36 dB, between
            // the vertical grid lines.
            for (int i = 1; i < 8; ++i) {
                const int x = a.x + (a.width - f) * (2 * i - 1) / 16;
                EXPECT_TRUE(LineAt(r.image, r.Dev(x, a.y + a.height - 1), true, 64)) << "time axis " << p;
                for (float db : {-12.0f, -24.0f, -36.0f}) {
                    bool ok = false;
                    const int row = po->ValueToY(p, db, ok);
                    ASSERT_TRUE(ok);
                    EXPECT_TRUE(LineAt(r.image, r.Dev(x, row), true, 64)) << "grid " << p << " at " << db;
                }
            }
        }
        // The vertical grid lines of 06:00, 12:00 and 18:00 on the whole day,
        // and the dB axis, between the horizontal grid lines.
        const wxRect a = po->m_plotRect[0][1];
        for (int hour : {6, 12, 18}) {
            bool ok = false;
            const int col = po->TimeToX(0, hour * 7200, ok);
            ASSERT_TRUE(ok);
            for (int i = 1; i < 8; ++i) {
                const int y = a.y + a.height * (2 * i - 1) / 16;
                EXPECT_TRUE(LineAt(r.image, r.Dev(col, y), false, 64)) << "grid at " << hour << ":00";
                EXPECT_TRUE(LineAt(r.image, r.Dev(a.x, y), false, 64)) << "dB axis";
            }
        }
        // Curves in their own colours, inside the areas only.
        const PictureCheck c = CheckPicture(r, *po, true);
        EXPECT_EQ(c.pureYellow, 0);
        EXPECT_EQ(c.outside, 0) << "first at " << c.firstOutside.x << "," << c.firstOutside.y;
        for (int k = 1; k <= 4; ++k) EXPECT_GT(c.inside[k], r.image.GetWidth() / 4) << "curve colour " << k;
    }
}

// A printer's own page keeps one-unit lines; a device with fewer pixels than
// the page has units gets the fewest whole units that make one device pixel.
TEST(PrintLines, WidthFitsTheDevice) {
    struct {
        int dw, dh, pw, ph;
    } cases[] = {
        {3508, 2480, 3508, 2480},    // A4 landscape at 300 dpi, drawn at full size
        {14017, 9917, 14017, 9917},  // at 1200 dpi
        {4000, 3000, 3508, 2480},    // a larger device
        {560, 396, 14017, 9917},     // the preview at 50 per cent
        {1009, 714, 14017, 9917},    // at 90 per cent
        {1121, 793, 14017, 9917},    // at 100 per cent
        {3000, 100, 3508, 2480},     // the height decides
        {1, 1, 14017, 9917},
    };
    for (const auto& c : cases) {
        const int n = PrintLineWidth(c.dw, c.dh, c.pw, c.ph);
        const double s = std::min(double(c.dw) / (c.pw + 100), double(c.dh) / (c.ph + 100));
        if (c.dw >= c.pw && c.dh >= c.ph) {
            EXPECT_EQ(n, 1) << c.dw << "x" << c.dh;
        } else {
            EXPECT_GE(n * s, 1.0) << c.dw << "x" << c.dh;        // at least a pixel
            EXPECT_LT((n - 1) * s, 1.0) << c.dw << "x" << c.dh;  // and no more units than that needs
        }
    }
    EXPECT_EQ(PrintLineWidth(0, 0, 3508, 2480), 1);
    EXPECT_EQ(PrintLineWidth(560, 396, 0, 0), 1);
}

// ---- time labels under the frames ------------------------------------------

// On the page: a zoomed range whose last label falls on the very end of the
// range (one half-second before it) does not run across the frame's right edge
// into the margin; the whole day still ends with 24:00 inside its frame.
TEST_F(PrintFixture, TimeLabelsStayInsideTheirFrames) {
    constexpr int W = 1754, H = 1240;  // A4 landscape at 150 dpi
    WithPlot2();
    // Labels are step half-seconds apart, step = span / fit with fit the number
    // of sample labels that fit the area: a span of 50 * fit + 1 puts the last
    // label at the end less one half-second.
    int fit = 0;
    {
        PrintOut probe(source, PrintOut::Title());
        ASSERT_TRUE(probe.LoadFileInfo(nullptr));
        const Rendered r = Render(probe, W, H);
        ASSERT_TRUE(r.ok);
        wxBitmap one(1, 1);
        wxMemoryDC dc(one);
        dc.SetUserScale(r.scale, r.scale);
        dc.SetFont(probe.m_labelFont);
        wxCoord sw = 0, sh = 0;
        dc.GetTextExtent(" 00:00:00  ", &sw, &sh);
        ASSERT_GT(sw, 0);
        fit = probe.m_plotRect[1][1].width / sw;
        ASSERT_GT(fit, 3);
    }
    source.plots[1].visibleEnd = source.plots[1].visibleStart + 50 * fit + 1;
    ASSERT_LT(50 * fit + 1, 7200);  // labels with seconds

    PrintOut po(source, PrintOut::Title());
    ASSERT_TRUE(po.LoadFileInfo(nullptr));
    const Rendered r = Render(po, W, H);
    ASSERT_TRUE(r.ok);
    testsupport::SaveArtifact(r.image, "printout_label_edges_150dpi.png");
    for (int p = 0; p < 2; ++p) {
        const wxRect fr = r.Dev(po.m_plotRect[p][0]), a = r.Dev(po.m_plotRect[p][1]);
        int outside = 0;
        wxPoint first(-1, -1);
        for (int y = a.GetBottom(); y < fr.GetBottom(); ++y)
            for (int x = 0; x < r.image.GetWidth(); ++x) {
                if (x >= fr.x - 2 && x <= fr.GetRight() + 2) continue;
                if (Coverage(r.image, x, y, 0) < 0.25) continue;
                if (outside++ == 0) first = wxPoint(x, y);
            }
        EXPECT_EQ(outside, 0) << "plot " << p << ": label ink outside the frame from " << first.x << "," << first.y;
    }
}

// ---- file lines wrapped to the frames' width -------------------------------

// A4 portrait at 300 dpi: the page is narrower than its file lines are long.
// Whatever a line holds (one channel, eight, a long sender name, a name of one
// endless word with control characters), it wraps onto indented rows between
// the margins: every character on the page in order and in its colour, no ink
// right of the frames' edge, each block below the one before, and the frames
// below the text and above the page bottom.
TEST_F(PrintFixture, FileLinesWrapInsideTheFrames) {
    constexpr int W = 2480, H = 3508;
    const wxColour colours[8] = {kRed,   kYellow, kBlue, kGreen, wxColour(200, 0, 200), wxColour(0, 150, 150),
                                 wxColour(230, 120, 0), wxColour(110, 40, 160)};
    FileSpec eight;
    eight.types = {0, 3, 0, 3, 1, 2, 4, 4};
    eight.subMode = -1;
    eight.fromSec = 0;
    eight.toSec = 3600;
    std::unique_ptr<CurveListData> data8 = MakeFile(eight);
    PlotFrame* plot8 = MakePlot(frame);
    // The plot's curves point into data8: the plot goes first, whatever ends the test.
    struct PlotGoesFirst {
        PlotFrame* plot;
        ~PlotGoesFirst() { plot->Destroy(); }
    } plotGoesFirst{plot8};
    for (int k = 0; k < data8->m_channelCount; ++k)
        data8->m_curves[k] = plot8->AddCurveXY(static_cast<int>(data8->m_count), data8->m_times[k].data(),
                                               data8->m_values[k].data(), wxString::Format("c%d", k), colours[k], 1,
                                               172800, -1);
    std::string endless(3000, 'W');
    endless[10] = '\t';
    endless[20] = '\n';
    struct Case {
        const char* what;
        std::string name;
        std::vector<uint8_t> types;
    } cases[] = {
        {"one channel", "Studio1", {3}},
        {"eight channels", "Studio1", {0, 3, 0, 3, 1, 2, 4, 4}},
        {"a long sender name",
         "Regionalstudio Nord Sendeabwicklung Hauptregie Lautheitsmessung Ausgang Programm Eins", {0, 3}},
        {"one endless word with control characters", endless, {0, 3}},
    };
    WithPlot2();
    source.plots[0].plot = plot8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ldf::File file;
        file.name = c.name;
        file.types = c.types;
        file.mode = 4;
        file.integration = 3;  // "Step ~1.0s; RMS 0.4s, EBU-M 75%"
        source.plots[0].files = {{wxString::FromUTF8(WriteLdf("Wrap_2015-05-03_14-05-09.ldf", file).c_str()),
                                  data8.get()}};
        PrintOut po(source, PrintOut::Title());
        ASSERT_TRUE(po.LoadFileInfo(nullptr));
        const Rendered r = Render(po, W, H);
        ASSERT_TRUE(r.ok);
        testsupport::SaveArtifact(r.image, "printout_wrapped_" + std::to_string(&c - cases) + ".png");
        const int fh = po.m_lineHeight;
        const wxRect top = po.m_plotRect[0][0], bottom = po.m_plotRect[1][0];
        const int right = top.x + top.width;

        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(p);
            // The characters drawn, blanks aside, in order and colour, are those of the line.
            const PrintFileLine& line = po.m_fileLines[p][0];
            std::vector<std::pair<wxUniChar, wxColour>> want, got;
            auto add = [](std::vector<std::pair<wxUniChar, wxColour>>& to, const wxString& t, const wxColour& col) {
                for (wxUniChar ch : t)
                    if (ch != ' ') to.emplace_back(ch, col);
            };
            add(want, line.text, *wxBLACK);
            for (const auto& type : line.types) add(want, type.first, type.second);
            ASSERT_FALSE(po.m_fileText[p].empty());
            for (const PrintTextRun& run : po.m_fileText[p]) add(got, run.text, run.colour);
            EXPECT_TRUE(got == want) << "drawn " << got.size() << " characters of " << want.size();
            int rows = 0;
            for (const PrintTextRun& run : po.m_fileText[p]) {
                EXPECT_GE(run.x, 100) << run.text;
                EXPECT_LE(run.x + run.width, right) << run.text;
                EXPECT_LE(run.y + fh, top.y) << run.text;
                rows = std::max(rows, run.row + 1);
            }
            EXPECT_GT(rows, 1) << "the line is longer than the page is wide";
        }
        // Plot 2's block begins below plot 1's last row and its own heading.
        EXPECT_GE(po.m_fileText[1].front().y, po.m_fileText[0].back().y + 2 * fh);
        EXPECT_GT(top.height, H / 4);
        EXPECT_LE(bottom.y + bottom.height, H);

        // Nothing of the text block is drawn right of the frames' edge.
        int outside = 0;
        wxPoint first(-1, -1);
        for (int y = 0; y < r.Dev(0, top.y).y - 2; ++y)
            for (int x = r.Dev(right, 0).x + 2; x < r.image.GetWidth(); ++x)
                if (Coverage(r.image, x, y, 0) >= 0.25 && outside++ == 0) first = wxPoint(x, y);
        EXPECT_EQ(outside, 0) << "text ink right of the frames from " << first.x << "," << first.y;

        if (c.name == endless) {
            // The name without its control characters, cut to a bounded length.
            const wxString shown = po.m_fileLines[0][0].text.BeforeFirst(';');
            EXPECT_EQ(shown.length(), PrintFileLine::kMaxNameChars + 3);
            EXPECT_TRUE(shown.EndsWith("..."));
            EXPECT_EQ(shown[10], wxUniChar(0xFFFD));
            EXPECT_EQ(shown[20], wxUniChar(0xFFFD));
        }
    }
}

}  // namespace
