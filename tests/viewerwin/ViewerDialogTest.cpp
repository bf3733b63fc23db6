// The viewer dialog in-process under Xvfb, built once with each edition's
// application library: its controls, the enable rules, the tools, listing files
// by date, loading into both plots, the values panels against the viewer core's
// figures, damaged and cut files, the refusals while a scan runs, closing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "AverageDisplay.h"
#include "CurveListData.h"
#include "Edition.h"
#include "GuiTestRunner.h"
#include "LdfBytes.h"
#include "LoudnessStats.h"
#include "MyPlotFrame.h"
#include "PlotView.h"
#include "Screenshot.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VarnelApp.h"
#include "VrnViewerDlg.h"
#include "kroButton.h"
#include "kroChoice.h"

wxIMPLEMENT_APP_NO_MAIN(VarnelApp);
void RunEditionDialog(VarnelApp&) {}  // the tests create the viewer themselves

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// Protocol files of one sender: one record per second from fromSec, PEAK and
// sub-second LOUDNESS (log mode 4, five values per second) unless told otherwise.
std::string LoudnessFile(uint32_t fromSec, uint32_t seconds, float loudness = -23.0f, float peak = -10.0f) {
    ldf::File f;
    f.mode = 4;
    f.k = 5;
    f.types = {0, 4};
    char text[128];
    for (uint32_t s = 0; s < seconds; ++s) {
        const float l = loudness + static_cast<float>(s % 7);
        std::snprintf(text, sizeof text, "%.1f;%.1f;%.1f;%.1f;%.1f;%.1f;%.1f;%.1f;%.1f;%.1f", peak, peak - 1,
                      peak - 2, peak - 3, peak - 4, l, l, l, l, l);
        f.AddMs((fromSec + s) * 1000u, text);
    }
    return f.Bytes();
}

// A file with a box of every kind: PEAK, QPPM, LOUDNESS without and with
// sub-second values (log mode 4, five values per second).
std::string FourChannelFile(uint32_t fromSec, uint32_t seconds) {
    ldf::File f;
    f.mode = 4;
    f.k = 5;
    f.types = {0, 2, 3, 4};
    for (uint32_t s = 0; s < seconds; ++s)
        f.AddMs((fromSec + s) * 1000u, "-9.0;-9.0;-9.0;-9.0;-9.0;-12.0;-12.0;-12.0;-12.0;-12.0;"
                                       "-21;-21;-21;-21;-21;-23.0;-23.0;-23.0;-23.0;-23.0");
    return f.Bytes();
}

// Eight channels, two of each kind that has a box: PEAK, QPPM, LOUDNESS without
// and with sub-second values (log mode 4, five values per second). The second
// channel of each pair has other levels, so a figure of either can be told apart.
std::string TwoOfEachKindFile(uint32_t fromSec, uint32_t seconds) {
    ldf::File f;
    f.mode = 4;
    f.k = 5;
    f.types = {0, 0, 2, 2, 3, 3, 4, 4};
    std::string text;
    for (const char* level : {"-9.0", "-6.0", "-12.0", "-14.0", "-21.0", "-22.0", "-23.0", "-24.0"})
        for (int i = 0; i < 5; ++i) text += std::string(text.empty() ? "" : ";") + level;
    for (uint32_t s = 0; s < seconds; ++s) f.AddMs((fromSec + s) * 1000u, text);
    return f.Bytes();
}

// Counts the paint events a window gets, and lets them be painted as usual.
class PaintCounter : public wxEvtHandler {
public:
    explicit PaintCounter(wxWindow* w) : m_window(w) { w->Bind(wxEVT_PAINT, &PaintCounter::OnPaint, this); }
    ~PaintCounter() override { m_window->Unbind(wxEVT_PAINT, &PaintCounter::OnPaint, this); }
    int count = 0;

private:
    void OnPaint(wxPaintEvent& event) {
        ++count;
        event.Skip();
    }
    wxWindow* m_window;
};

struct Messages {
    std::vector<wxString> texts;
};

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        VrnViewerDlg::s_messageHook = [this](const wxString& text, const wxString&) { messages.push_back(text); };
        VarnelApp& app = wxGetApp();
        app.m_useFileselector = false;
        app.m_showAsLUFS = false;
        app.m_logScale = false;
        app.m_logPath = dir.wxPath();
    }
    void TearDown() override {
        if (dlg) dlg->Destroy();
        PumpFor(20);
        VrnViewerDlg::s_messageHook = nullptr;
        VrnViewerDlg::s_openFilesHook = nullptr;
        VrnViewerDlg::s_busyAfter = busyAfter;
        VrnViewerDlg::s_scanYieldInterval = scanYieldInterval;
    }
    VrnViewerDlg* Open() {
        dlg = new VrnViewerDlg(nullptr, VrnViewerDlg::ID_VRNVIEWERDLG, "Razedere Vadive", wxDefaultPosition,
                               wxSize(400, 300), VrnViewerDlg::kDefaultStyle);
        dlg->m_logPath = wxGetApp().m_logPath;
        dlg->Show();
        PumpFor(50);
        return dlg;
    }
    void Write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(WriteFileBytes(dir.file(name), bytes)); }
    void ListDay() {
        dlg->m_calendar->SetDate(wxDateTime(1, wxDateTime::May, 2014));
        dlg->ListFilesForDate(dlg->m_calendar->GetDate());
    }
    void Select(const wxString& entry) {
        const int i = dlg->m_fileList->FindString(entry);
        ASSERT_NE(i, wxNOT_FOUND) << entry;
        dlg->m_fileList->SetSelection(i);
    }
    void Add(const wxString& entry, int plot) {
        Select(entry);
        dlg->AddFileToPlot(plot);
    }
    void UpdateUI() { dlg->UpdateWindowUI(wxUPDATE_UI_RECURSE); }
    // "Settings...": edit is applied to the open settings dialog, then OK.
    void RunSettings(const std::function<void(Settings*)>& edit) {
        dlg->CallAfter([edit] {
            Settings* s = nullptr;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* t = dynamic_cast<Settings*>(w)) s = t;
            ASSERT_NE(s, nullptr);
            edit(s);
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            s->HandleWindowEvent(ok);
        });
        wxCommandEvent click(EVT_KRO_BUTTON, VrnViewerDlg::ID_SETTINGS);
        dlg->OnSettings(click);
    }
    // Every box of both shown values panels lies wholly inside its panel's
    // client area, and the panel inside the window's client area.
    void ExpectEveryBoxVisible(const std::string& where) {
        SCOPED_TRACE(where);
        dlg->Layout();
        PumpFor(30);
        const wxRect window(dlg->ClientToScreen(wxPoint(0, 0)), dlg->GetClientSize());
        for (AverageDisplay* v : {dlg->m_values1, dlg->m_values2}) {
            if (!v->IsShown()) continue;
            const wxSize client = v->GetClientSize();
            const wxRect onScreen(v->ClientToScreen(wxPoint(0, 0)), client);
            EXPECT_TRUE(window.Contains(onScreen)) << "panel " << v->GetId() << " at " << onScreen.x << ","
                                                   << onScreen.y << " " << client.x << "x" << client.y
                                                   << " outside the window";
            const std::vector<wxRect> boxes = v->BoxRects(client);
            ASSERT_EQ(boxes.size(), v->m_items.GetCount());
            for (size_t i = 0; i < boxes.size(); ++i) {
                const wxRect& b = boxes[i];
                EXPECT_TRUE(wxRect(client).Contains(b))
                    << "panel " << v->GetId() << " box " << i << " (" << b.x << "," << b.y << " " << b.width << "x"
                    << b.height << ") in " << client.x << "x" << client.y;
                EXPECT_GE(b.width, v->TextWidth() - 2) << "box " << i << " narrower than its texts";
            }
        }
    }

    TempDir dir;
    VrnViewerDlg* dlg = nullptr;
    std::vector<wxString> messages;
    const std::chrono::milliseconds busyAfter = VrnViewerDlg::s_busyAfter;
    const std::chrono::milliseconds scanYieldInterval = VrnViewerDlg::s_scanYieldInterval;
};

// ------------------------------------------------------------------ controls

TEST_F(ViewerTest, ControlsAsCreated) {
    Open();
    UpdateUI();
    const bool viewer = IsViewerEdition();
    struct Row {
        wxWindow* w;
        int id;
        const char* label;    // kroButton label, or null
        const char* tooltip;  // or null for none checked
        bool enabled;
        bool shown;
    };
    VrnViewerDlg& d = *dlg;
    const Row rows[] = {
        {d.m_openButton, 10048, "Open...", nullptr, true, false},
        {d.m_removeButton, 10010, "Remove", nullptr, false, false},
        {d.m_clearButton, 10011, "Clear", nullptr, false, false},
        {d.m_calendar, 10021, nullptr, nullptr, true, true},
        {d.m_fileList, 10020, nullptr, "Files for current date", true, true},
        {d.m_addPlot1Button, 10007, "", "Add file to plot 1", false, true},
        {d.m_removePlot1Button, 10002, "", "Remove selection from plot 1", false, true},
        {d.m_plot1List, 10025, nullptr, "Files plot 1", true, true},
        {d.m_addPlot2Button, 10006, "", "Add file to plot 2", false, true},
        {d.m_removePlot2Button, 10003, "", "Remove selection from plot 2", false, true},
        {d.m_plot2List, 10004, nullptr, "Files plot 2", true, true},
        {d.m_fileInfoText, 10001, nullptr, "File info", true, true},
        {d.m_plotInfoText, wxID_STATIC, nullptr, "File in plot info", true, true},
        {d.m_values1, 10000, nullptr, "Average value in time range", false, true},
        {d.m_plot1, 10008, nullptr, nullptr, true, true},
        {d.m_values2, 10033, nullptr, "Average value in time range", false, false},
        {d.m_plot2, 10009, nullptr, nullptr, true, false},
        {d.m_sync2With1Button, 10024, "", "Synchronize plot2 with plot1", false, true},
        {d.m_sync1With2Button, 10022, "", "Synchronize plot1 with plot2", false, true},
        {d.m_printPreviewButton, 10026, "", "Print preview", false, true},
        {d.m_printButton, 10027, "", "Print", false, true},
        {d.m_zoomToRangeButton, 10028, "", "Zoom to time range", false, true},
        {d.m_zoom100Plot1Button, 10012, "", "Zoom 100% plot 1", false, true},
        {d.m_zoom100Plot2Button, 10013, "", "Zoom 100% plot 2", false, true},
        {d.m_zoomToolButton, 10044, "", "Zoom tool", false, true},
        {d.m_selectionToolButton, 10045, "", "Selection tool", false, true},
        {d.m_selectRangeButton, 10014, "", "Select time range", false, true},
        {d.m_averageChoice, 10037, "Off", nullptr, true, true},
        {d.m_settingsButton, 10047, "Settings...", nullptr, true, viewer},
        {d.m_importButton, 10060, "Import...", nullptr, false, true},
        {d.m_closeButton, wxID_CANCEL, "Close", nullptr, true, true},
    };
    for (const Row& r : rows) {
        ASSERT_NE(r.w, nullptr) << r.id;
        SCOPED_TRACE(testing::Message() << "control " << r.id);
        EXPECT_EQ(r.w->GetId(), r.id);
        if (r.label) {
            EXPECT_EQ(r.w->GetLabel(), r.label);
        }
        if (r.tooltip) {
            EXPECT_EQ(r.w->GetToolTipText(), r.tooltip);
        }
        EXPECT_EQ(r.w->IsEnabled(), r.enabled);
        EXPECT_EQ(r.w->IsShown(), r.shown);
    }
    EXPECT_EQ(d.GetTitle(), viewer ? "Corvane Loudness File Viewer  v1.7 Build 137 " : "Razedere Vadive");
    EXPECT_TRUE(d.m_zoomToolButton->GetValue());
    EXPECT_FALSE(d.m_selectionToolButton->GetValue());
    EXPECT_EQ(d.m_plot1->m_title, "PLOT 1");
    EXPECT_EQ(d.m_plot2->m_title, "PLOT 2");
    EXPECT_EQ(d.m_fileInfoText->GetForegroundColour(), wxColour(255, 255, 220));
    EXPECT_EQ(d.m_plotInfoText->GetForegroundColour(), wxColour(255, 255, 220));
    EXPECT_EQ(d.m_averageChoice->m_items.GetCount(), 11u);
    EXPECT_TRUE(d.m_calendar->HasFlag(wxCAL_MONDAY_FIRST));
    // Buttons take the sizes of their style.
    EXPECT_EQ(d.m_addPlot1Button->GetSize(), wxSize(50, 20));
    EXPECT_EQ(d.m_removePlot2Button->GetSize(), wxSize(23, 20));
    EXPECT_EQ(d.m_closeButton->GetSize(), wxSize(80, 25));
    EXPECT_EQ(d.m_zoomToolButton->GetSize(), wxSize(29, 25));
    EXPECT_EQ(d.m_averageChoice->GetSize().y, 22);
}

TEST_F(ViewerTest, FilePickingModeOfTheEdition) {
    for (bool fileSelector : {false, true}) {
        wxGetApp().m_useFileselector = fileSelector;
        Open();
        // The server edition always lists by date.
        const bool files = IsViewerEdition() && fileSelector;
        EXPECT_EQ(dlg->m_openButton->IsShown(), files) << fileSelector;
        EXPECT_EQ(dlg->m_clearButton->IsShown(), files) << fileSelector;
        EXPECT_EQ(dlg->m_calendar->IsShown(), !files) << fileSelector;
        EXPECT_TRUE(dlg->m_fileList->IsShown());
        EXPECT_EQ(dlg->FileSelectorMode(), files);
        dlg->Destroy();
        dlg = nullptr;
        PumpFor(20);
    }
}

// The enable rules over the three lists' contents.
TEST_F(ViewerTest, EnableRules) {
    Open();
    struct State {
        int files, fileSel, p1, p1Sel, p2, p2Sel;
        // ids expected enabled among the ruled ones
        std::vector<int> enabled;
    };
    const std::vector<int> ruled = {10007, 10006, 10010, 10011, 10002, 10003, 10012, 10013, 10024,
                                    10022, 10026, 10027, 10028, 10044, 10045, 10014, 10060};
    const State states[] = {
        {0, -1, 0, -1, 0, -1, {}},
        {2, -1, 0, -1, 0, -1, {10011}},
        {2, 1, 0, -1, 0, -1, {10007, 10006, 10010, 10011}},
        {0, -1, 1, -1, 0, -1, {10012, 10026, 10027, 10028, 10044, 10045, 10014, 10060}},
        {0, -1, 1, 0, 0, -1, {10002, 10012, 10026, 10027, 10028, 10044, 10045, 10014, 10060}},
        {0, -1, 0, -1, 2, 1, {10003, 10013, 10026, 10027, 10028, 10044, 10045, 10014, 10060}},
        {1, 0, 1, -1, 1, -1, {10007, 10006, 10010, 10011, 10012, 10013, 10024, 10022, 10026, 10027, 10028, 10044, 10045,
                              10014, 10060}},
    };
    auto fill = [](wxListBox* list, int count, int sel) {
        list->Clear();
        for (int i = 0; i < count; ++i) list->Append(wxString::Format("S_2014-05-01_%02d-00-00.ldf", i));
        if (sel >= 0) list->SetSelection(sel);
    };
    wxWindow* panel = dlg->m_plot1->GetParent();
    for (size_t n = 0; n < std::size(states); ++n) {
        const State& s = states[n];
        fill(dlg->m_fileList, s.files, s.fileSel);
        fill(dlg->m_plot1List, s.p1, s.p1Sel);
        fill(dlg->m_plot2List, s.p2, s.p2Sel);
        UpdateUI();
        for (int id : ruled) {
            wxWindow* w = nullptr;
            for (wxWindow* c : panel->GetChildren())
                if (c->GetId() == id && wxDynamicCast(c, kroButton)) w = c;
            ASSERT_NE(w, nullptr) << id;
            const bool expected = std::find(s.enabled.begin(), s.enabled.end(), id) != s.enabled.end();
            EXPECT_EQ(w->IsEnabled(), expected) << "state " << n << ", control " << id;
        }
    }
    dlg->m_plot1List->Clear();
    dlg->m_plot2List->Clear();
}

TEST_F(ViewerTest, ToolsActAsRadioButtons) {
    Open();
    dlg->m_zoomToolButton->DoClick();
    PumpFor(20);
    EXPECT_TRUE(dlg->m_zoomToolButton->GetValue());
    EXPECT_FALSE(dlg->m_plot1->m_selectionMode);
    dlg->m_selectionToolButton->DoClick();
    PumpFor(20);
    EXPECT_TRUE(dlg->m_selectionToolButton->GetValue());
    EXPECT_FALSE(dlg->m_zoomToolButton->GetValue());
    EXPECT_TRUE(dlg->m_plot1->m_selectionMode);
    EXPECT_TRUE(dlg->m_plot2->m_selectionMode);
    dlg->m_selectionToolButton->DoClick();
    PumpFor(20);
    EXPECT_TRUE(dlg->m_selectionToolButton->GetValue());
    EXPECT_EQ(dlg->m_toolMode, 1);
}

TEST_F(ViewerTest, AverageWindowFromTheConfiguration) {
    ZebConfig& c = wxGetApp().m_config;
    struct Case {
        int stored;  // -1: missing
        int selected;
        const char* label;
    } cases[] = {{4, 4, "60"}, {11, 0, "Off"}, {-5, 0, "Off"}, {0, 0, "Off"}};
    for (const Case& k : cases) {
        c.WriteInt("Internal", "IrtAverage", k.stored);
        Open();
        EXPECT_EQ(dlg->m_averageChoice->GetSelection(), k.selected) << k.stored;
        EXPECT_EQ(dlg->m_averageChoice->GetLabel(), k.label) << k.stored;
        dlg->Destroy();
        dlg = nullptr;
        PumpFor(20);
    }
}

// The values panel: what a new box holds, and how the boxes stack.
TEST_F(ViewerTest, ValuesPanelBoxes) {
    Open();
    AverageDisplay* panel = dlg->m_values1;
    panel->Clear();
    panel->m_showLufs = false;
    EXPECT_EQ(panel->AddItem(AV_TP_MAX), 0);
    EXPECT_EQ(panel->AddItem(AV_LOUDNESS), 1);
    panel->m_showLufs = true;
    EXPECT_EQ(panel->AddItem(AV_LOUDNESS), 2);
    EXPECT_EQ(panel->AddItem(AV_TIME), 3);
    const AvListItem* tp = panel->m_items[0];
    EXPECT_EQ(tp->m_labels[0], "TP max");
    EXPECT_EQ(tp->m_units[0], " dbFS");
    EXPECT_EQ(tp->m_colour, wxColour(255, 0, 0));
    EXPECT_EQ(tp->m_lineCount, 1);
    const AvListItem* loud = panel->m_items[1];
    EXPECT_EQ(loud->m_lineCount, 3);
    EXPECT_EQ(loud->m_labels[1], "EBU-I");
    EXPECT_EQ(loud->m_units[0], " LKFS");
    EXPECT_EQ(loud->m_units[1], " LU");
    EXPECT_EQ(panel->m_items[2]->m_units[1], " LUFS");
    EXPECT_EQ(panel->m_items[3]->m_units[2], "--:--:--");
    // Only the first box of a kind takes values.
    panel->SetValue(AV_LOUDNESS, -23.0f, 1);
    EXPECT_EQ(loud->m_values[1], -23.0f);
    EXPECT_EQ(panel->m_items[2]->m_values[1], NO_VALUE);
    panel->SetValue(AV_QPPM_MAX, 1.0f, 0);  // no such box: nothing happens
    panel->SetValue(AV_TP_MAX, 1.0f, 9);    // no such line: nothing happens

    // Every text fits: the panel is at least as wide as its widest label and
    // widest value with unit, measured in its own fonts.
    {
        wxClientDC dc(panel);
        dc.SetFont(panel->m_font);
        const int label = dc.GetTextExtent("ITU (no gate)").x;
        const int unit = dc.GetTextExtent(" LKFS").x;
        dc.SetFont(panel->m_boldFont);
        const int value = dc.GetTextExtent("-144.0").x;
        EXPECT_GE(panel->GetSize().x, label + 4);
        EXPECT_GE(panel->GetSize().x, value + unit + 4);
    }

    panel->SetSize(70, 400);
    const wxSize size = panel->GetClientSize();
    ASSERT_GT(size.y, 300);
    wxBitmap bmp(size);
    {
        wxMemoryDC dc(bmp);
        panel->Render(dc);
    }
    const int lh = panel->m_lineHeight;
    ASSERT_GT(lh, 0);
    wxImage img = bmp.ConvertToImage();
    auto grey = [&](int y) { return img.GetRed(60, y) == 192 && img.GetGreen(60, y) == 192; };
    // Separators on the last row of each box: 1, 3, 3 and 3 lines.
    for (int row : {lh - 1, 4 * lh - 1, 7 * lh - 1, 10 * lh - 1}) EXPECT_TRUE(grey(row)) << row;
    EXPECT_FALSE(grey(lh));
    EXPECT_EQ(img.GetRed(60, 10 * lh + 5), 0);

    panel->Clear();
    {
        wxMemoryDC dc(bmp);
        panel->Render(dc);
    }
    img = bmp.ConvertToImage();
    for (int y = 0; y < size.y; y += 7)
        for (int x = 0; x < size.x; x += 5) ASSERT_EQ(img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y), 0);
}

// The viewer plot: its dB labels for both scales and offsets, the level and
// time under the pointer, and the visible range.
TEST_F(ViewerTest, PlotAxisTooltipAndVisibleRange) {
    Write("A_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 60));
    Open();
    MyPlotFrame* p = dlg->m_plot1;
    EXPECT_TRUE(p->GetHotSpotText(10, p->m_plotArea.y + 5).empty()) << "an empty plot has no tooltip";
    auto labels = [&] {
        std::vector<std::pair<double, wxString>> v;
        for (TickRecord* t : p->m_yAxis.m_labels) v.emplace_back(t->m_fValue, t->m_label);
        return v;
    };
    VarnelApp& app = wxGetApp();
    app.m_logScale = false;
    p->SetOffset9dB(false);
    auto v = labels();
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(v.front().second, "  0");
    EXPECT_EQ(v.back().first, -45.0);
    EXPECT_EQ(v.back().second, "-45");
    p->SetOffset9dB(true);
    v = labels();
    EXPECT_EQ(v.front().second, "  9");
    EXPECT_EQ(v.back().second, "-36");
    EXPECT_DOUBLE_EQ(p->m_yAxis.m_fMin, -48.0);
    app.m_logScale = true;
    p->SetOffset9dB(true);
    v = labels();
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v.back().first, -89.0);
    EXPECT_EQ(v.back().second, "-80");
    EXPECT_TRUE(p->m_yAxis.m_log);
    p->SetOffset9dB(false);
    EXPECT_EQ(labels().back().second, "-96");
    app.m_logScale = false;
    p->SetOffset9dB(true);

    ListDay();
    Add("A_2014-05-01_10-00-00.ldf", 1);
    PumpFor(50);
    // The top row of the plot rectangle is 0 dB (shown +9); the time of the
    // rectangle's middle column is noon, to within the seconds of one column.
    const wxString top = p->GetHotSpotText(p->m_plotArea.width / 2, p->m_plotArea.y);
    EXPECT_TRUE(top.StartsWith("9.0 dB\n")) << top;
    int hh = -1, mm = -1, ss = -1;
    ASSERT_EQ(sscanf(top.AfterFirst('\n').utf8_str().data(), "%d:%d:%d", &hh, &mm, &ss), 3) << top;
    EXPECT_LE(std::abs(hh * 3600 + mm * 60 + ss - 43200), 86400 / p->m_plotArea.width + 1) << top;
    const wxString bottom = p->GetHotSpotText(0, p->m_plotArea.y + p->m_plotArea.height);
    EXPECT_TRUE(bottom.StartsWith("-39.0 dB\n00:00:00")) << bottom;

    unsigned start = 1, end = 1;
    p->GetVisibleRange(start, end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 172800u);
    p->ZoomToRange(2 * 36000, 2 * 36060);
    p->GetVisibleRange(start, end);

    EXPECT_NEAR(start, 2 * 36000.0, 60);
    EXPECT_LT(end, 2 * 36200u);
}

// ------------------------------------------------------------- finding files

TEST_F(ViewerTest, ListsTheDaysFiles) {
    Write("A_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 10));
    Write("B_2014-05-01_08-15-00.ldf", LoudnessFile(29700, 10));
    Write("A_2014-05-02_00-00-05.ldf", LoudnessFile(5, 10));
    Write(".A_2014-05-01_09-00-00.ldf", LoudnessFile(32400, 10));
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    Write("sub/C_2014-05-01_07-00-00.ldf", LoudnessFile(25200, 10));
    Open();
    ListDay();
    ASSERT_EQ(dlg->m_fileList->GetCount(), 2u);
    EXPECT_EQ(dlg->m_fileList->GetString(0), "A_2014-05-01_10-00-00.ldf");
    EXPECT_EQ(dlg->m_fileList->GetString(1), "B_2014-05-01_08-15-00.ldf");
    EXPECT_EQ(dlg->m_fileList->GetSelection(), 0);
    EXPECT_NE(dlg->m_fileInfoText->GetLabel().Find("First at: 10:00:00"), wxNOT_FOUND);

    // A log setting naming a file lists that file's folder and becomes the folder.
    dlg->m_logPath = wxString::FromUTF8(dir.file("A_2014-05-01_10-00-00.ldf").c_str());
    ListDay();
    EXPECT_EQ(dlg->m_fileList->GetCount(), 2u);
    EXPECT_EQ(dlg->m_logPath, dir.wxPath());

    // A date without files empties the list and the info.
    dlg->m_calendar->SetDate(wxDateTime(3, wxDateTime::May, 2014));
    EXPECT_EQ(dlg->ListFilesForDate(dlg->m_calendar->GetDate()), 0);
    EXPECT_EQ(dlg->m_fileList->GetCount(), 0u);
    EXPECT_TRUE(dlg->m_fileInfoText->GetLabel().empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ViewerTest, OpenRemoveAndClear) {
    Write("A_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 3));
    Write("B_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 3));
    Open();
    dlg->m_fileList->Append("/earlier/entry.ldf");
    const wxArrayString picked = [&] {
        wxArrayString a;
        a.Add(wxString::FromUTF8(dir.file("A_2014-05-01_10-00-00.ldf").c_str()));
        a.Add(wxString::FromUTF8(dir.file("B_2014-05-01_10-00-00.ldf").c_str()));
        return a;
    }();
    VrnViewerDlg::s_openFilesHook = [&](wxArrayString& paths) {
        paths = picked;
        return true;
    };
    wxCommandEvent click(EVT_KRO_BUTTON, VrnViewerDlg::ID_OPEN);
    dlg->OnOpenFiles(click);
    ASSERT_EQ(dlg->m_fileList->GetCount(), 3u);
    EXPECT_EQ(dlg->m_fileList->GetString(1), picked[0]);
    EXPECT_EQ(dlg->m_fileList->GetSelection(), 0);
    EXPECT_EQ(wxGetApp().m_logPath, picked[0]);
    wxString stored;
    wxGetApp().m_config.ReadString("Internal", "LogPath", stored, false);
    EXPECT_EQ(stored, picked[0]);
    // The first entry does not exist: its description fails with a message.
    EXPECT_EQ(messages.size(), 1u);

    dlg->m_fileList->SetSelection(0);
    dlg->OnRemoveFile(click);
    EXPECT_EQ(dlg->m_fileList->GetCount(), 2u);
    EXPECT_TRUE(dlg->m_fileInfoText->GetLabel().empty());
    dlg->OnClearFiles(click);
    EXPECT_EQ(dlg->m_fileList->GetCount(), 0u);
    // A cancelled dialog changes nothing.
    VrnViewerDlg::s_openFilesHook = [](wxArrayString&) { return false; };
    dlg->OnOpenFiles(click);
    EXPECT_EQ(dlg->m_fileList->GetCount(), 0u);
}

// Without a log folder the viewer edition says so and lists nothing; the
// server edition's viewer closes at once with the Cancel result.
TEST_F(ViewerTest, WithoutALogFolder) {
    wxGetApp().m_logPath.clear();
    Open();
    EXPECT_EQ(dlg->m_fileList->GetCount(), 0u);
#if defined(VIEWERWIN_TEST_VIEWER_EDITION)
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "No path specified!\nPlease open settings and select path");
#else
    EXPECT_TRUE(messages.empty());
    dlg->Hide();
    wxTimer safety;
    safety.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (dlg->IsModal()) dlg->EndModal(12345);
    });
    safety.StartOnce(5000);
    EXPECT_EQ(dlg->ShowModal(), wxID_CANCEL);
#endif
}

// ------------------------------------------------------------------- loading

TEST_F(ViewerTest, AddRemoveAndClearFollowTheSourceRules) {
    Write("A_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 60));
    Write("A_2014-05-01_18-30-00.ldf", LoudnessFile(66600, 60));
    Write("B_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 60));
    Open();
    ListDay();
    ASSERT_EQ(dlg->m_fileList->GetCount(), 3u);

    Add("A_2014-05-01_10-00-00.ldf", 1);
    ASSERT_EQ(dlg->m_plot1List->GetCount(), 1u);
    EXPECT_EQ(dlg->m_plot1->m_curves.GetCount(), 2u);
    auto* data = static_cast<CurveListData*>(dlg->m_plot1List->GetClientObject(0));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_path, wxString::FromUTF8(dir.file("A_2014-05-01_10-00-00.ldf").c_str()));
    EXPECT_EQ(data->m_count, 60u);
    EXPECT_EQ(data->m_curves[0], dlg->m_plot1->m_curves.GetFirst()->GetData());
    // Values panel: PEAK and sub-second LOUDNESS, then the time box.
    ASSERT_EQ(dlg->m_values1->m_items.GetCount(), 3u);
    EXPECT_EQ(dlg->m_values1->m_items[0]->m_kind, AV_TP_MAX);
    EXPECT_EQ(dlg->m_values1->m_items[1]->m_kind, AV_LOUDNESS);
    EXPECT_EQ(dlg->m_values1->m_items[2]->m_kind, AV_TIME);

    // Same source extends; any letter case of a listed name is a duplicate.
    Add("A_2014-05-01_18-30-00.ldf", 1);
    EXPECT_EQ(dlg->m_plot1List->GetCount(), 2u);
    EXPECT_EQ(dlg->m_plot1->m_curves.GetCount(), 4u);
    dlg->m_fileList->SetString(0, "a_2014-05-01_10-00-00.LDF");
    dlg->m_fileList->SetSelection(0);
    dlg->AddFileToPlot(1);
    EXPECT_EQ(dlg->m_plot1List->GetCount(), 2u);
    dlg->m_fileList->SetString(0, "A_2014-05-01_10-00-00.ldf");

    // Another source replaces the plot's content and zeroes its selection.
    dlg->SetSelectionRange(0, 72000, 72100);
    Add("B_2014-05-01_10-00-00.ldf", 1);
    ASSERT_EQ(dlg->m_plot1List->GetCount(), 1u);
    EXPECT_EQ(dlg->m_plot1List->GetString(0), "B_2014-05-01_10-00-00.ldf");
    EXPECT_EQ(dlg->m_plot1->m_curves.GetCount(), 2u);
    EXPECT_EQ(dlg->m_plot1->m_selStart, 0);
    EXPECT_EQ(dlg->m_plot1->m_selEnd, 0);

    // Plot 2 is shown by its first file and hidden with its last.
    EXPECT_FALSE(dlg->m_plot2->IsShown());
    Add("A_2014-05-01_10-00-00.ldf", 2);
    Add("A_2014-05-01_18-30-00.ldf", 2);
    EXPECT_TRUE(dlg->m_plot2->IsShown());
    EXPECT_TRUE(dlg->m_values2->IsShown());
    ASSERT_EQ(dlg->m_plot2List->GetCount(), 2u);
    dlg->m_plot2List->SetSelection(1);
    dlg->RemoveFileFromPlot(2);
    EXPECT_EQ(dlg->m_plot2List->GetCount(), 1u);
    EXPECT_EQ(dlg->m_plot2List->GetSelection(), 0);  // the new last entry
    EXPECT_EQ(dlg->m_plot2->m_curves.GetCount(), 2u);
    dlg->RemoveFileFromPlot(2);
    EXPECT_EQ(dlg->m_plot2List->GetCount(), 0u);
    EXPECT_EQ(dlg->m_plot2->m_curves.GetCount(), 0u);
    EXPECT_FALSE(dlg->m_plot2->IsShown());
    EXPECT_FALSE(dlg->m_values2->IsShown());

    // Clearing both plots removes every file and curve and hides plot 2.
    Add("A_2014-05-01_10-00-00.ldf", 2);
    dlg->SetSelectionRange(1, 72000, 72100);
    dlg->ClearPlots();
    EXPECT_EQ(dlg->m_plot1List->GetCount() + dlg->m_plot2List->GetCount(), 0u);
    EXPECT_EQ(dlg->m_plot1->m_curves.GetCount() + dlg->m_plot2->m_curves.GetCount(), 0u);
    EXPECT_EQ(dlg->m_plot2->m_selEnd, 0);
    EXPECT_EQ(dlg->m_values1->m_items.GetCount(), 0u);
    EXPECT_FALSE(dlg->m_plot2->IsShown());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ViewerTest, UnreadableFilesAreReported) {
    Write("A_2014-05-01_10-00-00.ldf", "this is not a protocol file, not at all");
    Open();
    ListDay();
    messages.clear();
    Add("A_2014-05-01_10-00-00.ldf", 1);
    EXPECT_EQ(dlg->m_plot1List->GetCount(), 0u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Could not read from file!");
    ASSERT_EQ(std::remove(dir.file("A_2014-05-01_10-00-00.ldf").c_str()), 0);
    messages.clear();
    Add("A_2014-05-01_10-00-00.ldf", 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Could not open file!");
}

TEST_F(ViewerTest, DamagedAndCutFiles) {
    ldf::File f;
    f.types = {0, 3};
    for (int j = 0; j < 10; ++j) {
        if (j == 5) f.Add(99, 0, 0, 0, "-1.0;-1.0");  // time field out of range
        else f.AddMs(36000000u + 1000u * j, "-10.0;-20.0");
    }
    Write("A_2014-05-01_10-00-00.ldf", f.Bytes());
    std::string cut = LoudnessFile(36000, 10);
    cut.resize(cut.size() - 20);
    Write("B_2014-05-01_10-00-00.ldf", cut);
    Open();
    ListDay();
    Add("A_2014-05-01_10-00-00.ldf", 1);
    auto* data = static_cast<CurveListData*>(dlg->m_plot1List->GetClientObject(0));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_count, 9u);
    EXPECT_EQ(data->m_skippedRecords, 1u);
    EXPECT_EQ(data->m_times[0][5], 2 * 36006);
    dlg->m_plot1List->SetSelection(0);
    wxCommandEvent sel(wxEVT_LISTBOX, VrnViewerDlg::ID_PLOT1_LIST);
    dlg->OnPlot1FileSelected(sel);
    EXPECT_NE(dlg->m_plotInfoText->GetLabel().Find("Damaged records skipped: 1"), wxNOT_FOUND);

    Add("B_2014-05-01_10-00-00.ldf", 2);
    data = static_cast<CurveListData*>(dlg->m_plot2List->GetClientObject(0));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_count, 9u);
    EXPECT_EQ(data->m_skippedRecords, 0u);
    EXPECT_TRUE(messages.empty());
}

// ---------------------------------------------------------------- statistics

TEST_F(ViewerTest, ValuesPanelsShowTheCoresFiguresForADraggedRange) {
    Write("A_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 600, -25.0f, -8.0f));
    Open();
    ListDay();
    Add("A_2014-05-01_10-00-00.ldf", 1);
    const int start = 2 * 36100, end = 2 * 36400;
    dlg->m_plot1->m_selStart = start;
    dlg->m_plot1->m_selEnd = end;
    // The plot reports the dragged range to its parent.
    wxCommandEvent ev(EVT_PLOT_RANGE_SELECTED, VrnViewerDlg::ID_PLOT1);
    ev.SetEventObject(dlg->m_plot1);
    dlg->m_plot1->HandleWindowEvent(ev);

    LoudnessHistograms h;
    const ProgrammeLoudness pl =
        ComputeProgrammeLoudness(dlg->FilesOf(0), static_cast<uint32_t>(start) * 500, static_cast<uint32_t>(end) * 500, h);
    const MaxAndRms m = ComputeMaxAndRms(dlg->FilesOf(0), start, end, false);
    ASSERT_NE(pl.itu, NO_VALUE);
    AvListItem* loud = dlg->m_values1->FindItem(AV_LOUDNESS);
    AvListItem* tp = dlg->m_values1->FindItem(AV_TP_MAX);
    AvListItem* time = dlg->m_values1->FindItem(AV_TIME);
    ASSERT_TRUE(loud && tp && time);
    EXPECT_FLOAT_EQ(loud->m_values[0], pl.itu);
    EXPECT_FLOAT_EQ(loud->m_values[1], pl.pl + 23.0f);
    EXPECT_EQ(loud->m_units[1], " LU");
    EXPECT_FLOAT_EQ(loud->m_values[2], pl.lra);
    EXPECT_FLOAT_EQ(tp->m_values[0], m.TpDisplay());
    EXPECT_FLOAT_EQ(tp->m_values[0], -8.0f);
    EXPECT_EQ(time->m_units[0], "10:01:40");
    EXPECT_EQ(time->m_units[1], "10:06:40");
    EXPECT_EQ(time->m_units[2], "00:05:00");

    // The unit follows the setting at the next computation.
    wxGetApp().m_showAsLUFS = true;
    dlg->m_plot1->HandleWindowEvent(ev);
    EXPECT_FLOAT_EQ(loud->m_values[1], pl.pl);
    EXPECT_EQ(loud->m_units[1], " LUFS");

    // A range without data.
    dlg->SetSelectionRange(0, 100, 50);
    EXPECT_EQ(loud->m_values[0], NO_VALUE);
    EXPECT_EQ(tp->m_values[0], NO_VALUE);
    EXPECT_EQ(time->m_units[0], "--:--:--");
}

// A file with two channels of one kind gets two boxes of that kind, and only the
// first of each kind receives figures. Every line of every box is either the
// figure the computation made for it or "---": never a 0.0 that nobody
// measured (a second "TP max" reading 0.0 dbFS would look like a clipped
// programme), after loading and after a range is selected.
TEST_F(ViewerTest, ValuesPanelLinesWithoutAFigureShowNoValue) {
    Write("A_2014-05-01_10-00-00.ldf", TwoOfEachKindFile(36000, 600));
    Open();
    ListDay();
    Add("A_2014-05-01_10-00-00.ldf", 1);
    AverageDisplay* panel = dlg->m_values1;
    const std::vector<int> kinds = {AV_TP_MAX, AV_TP_MAX, AV_QPPM_MAX, AV_QPPM_MAX, AV_IRT,
                                    AV_IRT,    AV_LOUDNESS, AV_LOUDNESS, AV_TIME};
    ASSERT_EQ(panel->m_items.GetCount(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) ASSERT_EQ(panel->m_items[i]->m_kind, kinds[i]) << i;

    // What the computation gives the first box of each kind, line by line.
    auto expected = [&](int kind, int start, int end) -> std::vector<float> {
        LoudnessHistograms h;
        const ProgrammeLoudness pl = ComputeProgrammeLoudness(dlg->FilesOf(0), static_cast<uint32_t>(start) * 500,
                                                              static_cast<uint32_t>(end) * 500, h);
        const MaxAndRms m = ComputeMaxAndRms(dlg->FilesOf(0), start, end, !pl.hasSubSeconds);
        const bool any = m.count > 0;
        switch (kind) {
        case AV_TP_MAX: return {any ? m.TpDisplay() : NO_VALUE};
        case AV_QPPM_MAX: return {any ? m.QppmDisplay() : NO_VALUE};
        case AV_IRT: return {m.irt};
        default: return {pl.itu, pl.EbuIDisplay(wxGetApp().m_showAsLUFS), pl.lra};
        }
    };
    auto check = [&](const char* when, int start, int end) {
        bool seen[8] = {};
        for (size_t i = 0; i < kinds.size(); ++i) {
            const AvListItem* box = panel->m_items[i];
            if (box->m_kind == AV_TIME) continue;
            const bool first = !seen[box->m_kind];
            seen[box->m_kind] = true;
            const std::vector<float> figures = expected(box->m_kind, start, end);
            ASSERT_EQ(box->m_lineCount, static_cast<int>(figures.size()));
            for (int line = 0; line < box->m_lineCount; ++line)
                EXPECT_EQ(box->m_values[line], first ? figures[line] : NO_VALUE)
                    << when << ": box " << i << " line " << line;
        }
    };
    check("after loading", dlg->m_plot1->m_selStart, dlg->m_plot1->m_selEnd);

    const int start = 2 * 36100, end = 2 * 36400;
    dlg->SetSelectionRange(0, start, end);
    ASSERT_NE(expected(AV_TP_MAX, start, end)[0], NO_VALUE);
    ASSERT_NE(expected(AV_IRT, start, end)[0], NO_VALUE);
    ASSERT_NE(expected(AV_LOUDNESS, start, end)[1], NO_VALUE);
    check("after a range was selected", start, end);

    // A box the panel adds shows "---" on every line until it is given a figure.
    panel->AddItem(AV_TP_MAX);
    panel->AddItem(AV_LOUDNESS);
    for (size_t i = panel->m_items.GetCount() - 2; i < panel->m_items.GetCount(); ++i)
        for (float v : panel->m_items[i]->m_values) EXPECT_EQ(v, NO_VALUE) << "new box " << i;
}

// A figure that rounds to zero is drawn as 0.0, never -0.0: the panel looks
// the same for -0.04 and -0.0 as for 0.0.
TEST_F(ViewerTest, ValuesPanelShowsZeroWithoutSign) {
    Open();
    AverageDisplay* panel = dlg->m_values1;
    panel->Clear();
    panel->AddItem(AV_TP_MAX);
    panel->AddItem(AV_LOUDNESS);
    panel->SetSize(panel->GetBestSize().x + 40, 300);
    auto render = [&](float v) {
        panel->SetValue(AV_TP_MAX, v, 0);
        for (int line = 0; line < 3; ++line) panel->SetValue(AV_LOUDNESS, v, line);
        wxBitmap bmp(panel->GetClientSize());
        {
            wxMemoryDC dc(bmp);
            panel->Render(dc);
        }
        return bmp.ConvertToImage();
    };
    const wxImage zero = render(0.0f);
    for (float v : {-0.04f, -0.0f, -0.049f}) {
        const wxImage img = render(v);
        EXPECT_EQ(0, memcmp(img.GetData(), zero.GetData(), 3u * img.GetWidth() * img.GetHeight())) << v;
    }
    EXPECT_NE(0, memcmp(render(-0.06f).GetData(), zero.GetData(), 3u * zero.GetWidth() * zero.GetHeight()))
        << "-0.1 looks different";
    panel->Clear();
}

// The values panels are never cut: every box of both panels is visible at the
// size the window opens with, at the smallest size it allows with one plot and
// with two, and at a size in between; a file with many boxes too.
TEST_F(ViewerTest, ValuesPanelsShowEveryBoxAtTheSmallestSizes) {
    Write("A_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 60));
    Write("C_2014-05-01_10-00-00.ldf", FourChannelFile(36000, 60));
    Open();
    ListDay();
    Add("A_2014-05-01_10-00-00.ldf", 1);
    ASSERT_EQ(dlg->m_values1->m_items.GetCount(), 3u);
    ExpectEveryBoxVisible("one plot, opened size");
    dlg->SetSize(dlg->GetMinSize());
    ExpectEveryBoxVisible("one plot, smallest size");
    dlg->SetSize(wxSize(200, 200));  // refused below the minimum
    ExpectEveryBoxVisible("one plot, asked for 200 x 200");

    Add("A_2014-05-01_10-00-00.ldf", 2);
    ExpectEveryBoxVisible("two plots, grown by plot 2");
    dlg->SetSize(dlg->GetMinSize());
    ExpectEveryBoxVisible("two plots, smallest size");
    dlg->SetSize(wxSize(1200, 800));
    ExpectEveryBoxVisible("two plots, 1200 x 800");

    // Five boxes (nine lines) in plot 2: they take a second column when the
    // smallest height holds only the boxes of the usual file.
    Add("C_2014-05-01_10-00-00.ldf", 2);
    ASSERT_EQ(dlg->m_values2->m_items.GetCount(), 5u);
    ExpectEveryBoxVisible("many boxes, grown");
    dlg->SetSize(dlg->GetMinSize());
    ExpectEveryBoxVisible("many boxes, smallest size");
    const wxImage shot = testsupport::CaptureScreen(dlg);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(testsupport::SaveArtifact(shot, IsViewerEdition() ? "viewer_minimum_two_plots_viewer_edition.png"
                                                                  : "viewer_minimum_two_plots_server_edition.png"));
    Add("C_2014-05-01_10-00-00.ldf", 1);
    dlg->SetSize(dlg->GetMinSize());
    ExpectEveryBoxVisible("many boxes in both, smallest size");

    // Emptying the plots lets the window become small again.
    const wxSize full = dlg->GetMinSize();
    dlg->ClearPlots();
    EXPECT_LT(dlg->GetMinSize().y, full.y);
    EXPECT_TRUE(messages.empty());
}

// A file that cannot be opened or read, added to a plot holding another
// source's files: the plot has been emptied, and its curves, its legend and its
// values panel's figures go from the screen at once.
TEST_F(ViewerTest, AFailedAddShowsTheEmptiedPlotAtOnce) {
    Write("A_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 60));
    Open();
    const struct {
        const char* bytes;  // null: the file is gone when it is added
        const char* message;
    } cases[] = {{"a text file named like a protocol file\n", "Could not read from file!"},
                 {nullptr, "Could not open file!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Write("B_2014-05-01_10-00-00.ldf", c.bytes ? c.bytes : "x");
        ListDay();
        Add("A_2014-05-01_10-00-00.ldf", 1);
        ASSERT_EQ(dlg->m_plot1->m_curves.GetCount(), 2u);
        ASSERT_EQ(dlg->m_values1->m_items.GetCount(), 3u);
        if (!c.bytes) {
            ASSERT_EQ(std::remove(dir.file("B_2014-05-01_10-00-00.ldf").c_str()), 0);
        }
        PumpFor(50);
        PaintCounter view(dlg->m_plot1->m_view), legend(dlg->m_plot1), values(dlg->m_values1);
        messages.clear();
        Add("B_2014-05-01_10-00-00.ldf", 1);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
        EXPECT_EQ(dlg->m_plot1List->GetCount(), 0u);
        EXPECT_EQ(dlg->m_plot1->m_curves.GetCount(), 0u);
        EXPECT_EQ(dlg->m_values1->m_items.GetCount(), 0u) << "the panel keeps the old file's figures";
        EXPECT_TRUE(PumpUntil([&] { return view.count > 0 && legend.count > 0 && values.count > 0; }, 5000))
            << "repainted: curves " << view.count << ", legend " << legend.count << ", values " << values.count;
    }
}

// ------------------------------------------------------ scans and refusals

TEST_F(ViewerTest, CommandsAreRefusedWhileAScanRuns) {
    Write("A_2014-05-01_00-00-00.ldf", LoudnessFile(0, 86400));
    Write("A_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 10));
    Open();
    ListDay();
    Add("A_2014-05-01_10-00-00.ldf", 2);
    ASSERT_EQ(dlg->m_plot2List->GetCount(), 1u);
    dlg->m_plot2List->SetSelection(0);
    int ranDuringScan = 0;
    bool disabledDuringScan = false;
    int topLevelsDuringScan = 0;
    // The scan yields after its first records, however fast it is, and shows the
    // long-scan state there.
    VrnViewerDlg::s_scanYieldInterval = std::chrono::milliseconds(0);
    VrnViewerDlg::s_busyAfter = std::chrono::milliseconds(0);
    const size_t topLevelsBefore = wxTopLevelWindows.GetCount();
    // Queued before the scan, handled by its first yield.
    dlg->CallAfter([&] {
        if (!dlg->IsScanning()) return;
        ++ranDuringScan;
        disabledDuringScan = !dlg->IsEnabled();
        topLevelsDuringScan = static_cast<int>(wxTopLevelWindows.GetCount());
        // Input that arrives meanwhile is dropped.
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        EXPECT_FALSE(dlg->m_closeButton->GetEventHandler()->ProcessEvent(press));
        dlg->AddFileToPlot(1);
        dlg->RemoveFileFromPlot(2);
        dlg->ClearPlots();
        wxCommandEvent close(EVT_KRO_BUTTON, wxID_CANCEL);
        dlg->OnCloseButton(close);
    });
    Add("A_2014-05-01_00-00-00.ldf", 1);
    EXPECT_EQ(ranDuringScan, 1);
    EXPECT_TRUE(disabledDuringScan);
    EXPECT_EQ(topLevelsDuringScan, static_cast<int>(topLevelsBefore) + 1) << "no busy message";
    EXPECT_FALSE(dlg->IsScanning());
    EXPECT_EQ(dlg->m_plot1List->GetCount(), 1u);
    EXPECT_EQ(dlg->m_plot2List->GetCount(), 1u);
    EXPECT_EQ(static_cast<CurveListData*>(dlg->m_plot1List->GetClientObject(0))->m_count, 86400u);
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_TRUE(dlg->IsEnabled());
}

// ------------------------------------------------------------------ closing

TEST_F(ViewerTest, CloseAndEscapeEndTheModalRun) {
    Open();
    dlg->Hide();
    dlg->CallAfter([this] { dlg->m_closeButton->DoClick(); });
    EXPECT_EQ(dlg->ShowModal(), -1);
    dlg->CallAfter([this] {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        dlg->HandleWindowEvent(key);
    });
    EXPECT_EQ(dlg->ShowModal(), wxID_CANCEL);
}

TEST_F(ViewerTest, PictureWithBothPlots) {
    Write("A_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 3600, -24.0f, -9.0f));
    Write("A_2014-05-01_12-00-00.ldf", LoudnessFile(43200, 3600, -20.0f, -6.0f));
    Open();
    dlg->SetSize(1100, 800);
    ListDay();
    Add("A_2014-05-01_10-00-00.ldf", 1);
    Add("A_2014-05-01_12-00-00.ldf", 2);
    dlg->SetSelectionRange(0, 2 * 36600, 2 * 39000);
    dlg->m_plot1->ZoomToRange(2 * 35000, 2 * 47000);
    wxCommandEvent sync(EVT_KRO_BUTTON, VrnViewerDlg::ID_SYNC_2_WITH_1);
    dlg->OnSyncPlot2WithPlot1(sync);
    EXPECT_DOUBLE_EQ(dlg->m_plot2->m_view->m_zoomX, dlg->m_plot1->m_view->m_zoomX);
    EXPECT_EQ(dlg->m_plot2->m_view->GetViewStart(), dlg->m_plot1->m_view->GetViewStart());
    wxCommandEvent zoom(EVT_KRO_BUTTON, VrnViewerDlg::ID_ZOOM100_PLOT2);
    dlg->OnZoom100(zoom);
    EXPECT_DOUBLE_EQ(dlg->m_plot2->m_view->m_zoomX, 1.0);
    EXPECT_GT(dlg->m_plot1->m_view->m_zoomX, 1.0);
    dlg->OnSyncPlot2WithPlot1(sync);
    UpdateUI();
    PumpFor(200);
    const wxImage shot = testsupport::CaptureScreen(dlg);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(testsupport::SaveArtifact(
        shot, IsViewerEdition() ? "viewer_dialog_viewer_edition.png" : "viewer_dialog_server_edition.png"));
}

// Each synchronise button's arrow points the way the view is copied: from the
// plot that gives it to the plot that takes it. The button is clicked to see
// which plot takes the view, and the arrow is read from the button's face.
TEST_F(ViewerTest, SyncButtonArrowsPointFromTheGivingToTheTakingPlot) {
    Write("A_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 3600));
    Write("A_2014-05-01_12-00-00.ldf", LoudnessFile(43200, 3600));
    Open();
    ListDay();
    Add("A_2014-05-01_10-00-00.ldf", 1);
    Add("A_2014-05-01_12-00-00.ldf", 2);
    // Side of the arrow head in the face: the arrow is the only thing drawn in
    // the curve colour; its head is the end whose pixels leave the shaft's row.
    auto headPointsRight = [](const wxImage& face) {
        std::vector<int> rowCount(face.GetHeight());
        std::vector<std::pair<int, int>> pixels;
        for (int y = face.GetHeight() / 2; y < face.GetHeight(); ++y)
            for (int x = 0; x < face.GetWidth(); ++x)
                if (face.GetRed(x, y) < 40 && face.GetGreen(x, y) > 215 && std::abs(face.GetBlue(x, y) - 128) < 40) {
                    pixels.emplace_back(x, y);
                    ++rowCount[y];
                }
        const int shaftRow = int(std::max_element(rowCount.begin(), rowCount.end()) - rowCount.begin());
        double shaft = 0, head = 0;
        int nShaft = 0, nHead = 0;
        for (const auto& [x, y] : pixels) {
            if (y == shaftRow) shaft += x, ++nShaft;
            else head += x, ++nHead;
        }
        EXPECT_GT(nShaft, 4);
        EXPECT_GT(nHead, 1);
        return nHead > 0 && nShaft > 0 && head / nHead > shaft / nShaft;
    };
    for (kroButton* button : {dlg->m_sync2With1Button, dlg->m_sync1With2Button}) {
        dlg->m_plot1->ZoomToRange(2 * 35000, 2 * 47000);
        dlg->m_plot2->ZoomToRange(2 * 43000, 2 * 44000);
        const double zoom1 = dlg->m_plot1->m_view->m_zoomX, zoom2 = dlg->m_plot2->m_view->m_zoomX;
        ASSERT_NE(zoom1, zoom2);
        wxCommandEvent click(EVT_KRO_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        const bool plot2Took = dlg->m_plot2->m_view->m_zoomX == zoom1;
        const bool plot1Took = dlg->m_plot1->m_view->m_zoomX == zoom2;
        ASSERT_NE(plot1Took, plot2Took) << button->GetToolTipText();
        EXPECT_EQ(headPointsRight(button->GetStateImage(0)), plot2Took)
            << button->GetToolTipText() << ": the arrow must point to plot " << (plot2Took ? 2 : 1);
    }
}

#if defined(VIEWERWIN_TEST_VIEWER_EDITION)
// The viewer edition's "Settings...": the display settings reach both plots,
// a change of the picking mode empties the plots.
TEST_F(ViewerTest, SettingsApplyToBothPlots) {
    Write("A_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 10));
    Open();
    ListDay();
    Add("A_2014-05-01_10-00-00.ldf", 1);
    Add("A_2014-05-01_10-00-00.ldf", 2);
    RunSettings([](Settings* s) {
        s->m_logScaleCheck->SetValue(true);
        wxCheckBox* show = wxDynamicCast(s->FindWindow(Settings::ID_SHOWMARKER), wxCheckBox);
        ASSERT_NE(show, nullptr);
        show->SetValue(false);
    });
    for (MyPlotFrame* p : {dlg->m_plot1, dlg->m_plot2}) {
        EXPECT_TRUE(p->m_yAxis.m_log);
        EXPECT_DOUBLE_EQ(p->m_yAxis.m_fMin, -96.0);
        EXPECT_FALSE(p->m_showRefLine);
    }
    EXPECT_TRUE(wxGetApp().m_logScale);
    bool stored = false;
    wxGetApp().m_config.ReadBool("Internal", "LogScale", stored, false);
    EXPECT_TRUE(stored);
    EXPECT_EQ(dlg->m_plot1List->GetCount(), 1u);  // same picking mode: plots stay

    RunSettings([](Settings* s) { s->m_filesRadioBox->SetSelection(1); });
    EXPECT_TRUE(wxGetApp().m_useFileselector);
    EXPECT_EQ(dlg->m_plot1List->GetCount() + dlg->m_plot2List->GetCount(), 0u);
    EXPECT_EQ(dlg->m_fileList->GetCount(), 0u);
    EXPECT_TRUE(dlg->m_openButton->IsShown());
    EXPECT_FALSE(dlg->m_calendar->IsShown());
    wxGetApp().m_logScale = false;
}

// The import folders are shown as the application holds them and stored
// after OK (trailing "/" dropped), as the server edition does.
TEST_F(ViewerTest, SettingsKeepTheImportFolders) {
    VarnelApp& app = wxGetApp();
    app.m_importPath = "/srv/lists";
    app.m_importOutPath = "/srv/results";
    Open();
    wxString shownIn, shownOut;
    RunSettings([&](Settings* s) {
        shownIn = s->m_importPathText->GetValue();
        shownOut = s->m_importOutPathText->GetValue();
        // What the folder choosers write into the read-only fields.
        s->m_importPathText->ChangeValue("/data/as-run/");
        s->m_importOutPathText->ChangeValue("/data/computed");
    });
    EXPECT_EQ(shownIn, "/srv/lists");
    EXPECT_EQ(shownOut, "/srv/results");
    EXPECT_EQ(app.m_importPath, "/data/as-run");
    EXPECT_EQ(app.m_importOutPath, "/data/computed");
    wxString in, out;
    app.m_config.ReadString("Internal", "ImportPath", in);
    app.m_config.ReadString("Internal", "ImportOutPath", out);
    EXPECT_EQ(in, "/data/as-run");
    EXPECT_EQ(out, "/data/computed");

    // Pressed OK without a change: the folders stay.
    RunSettings([](Settings*) {});
    EXPECT_EQ(app.m_importPath, "/data/as-run");
    EXPECT_EQ(app.m_importOutPath, "/data/computed");
    app.m_importPath.clear();
    app.m_importOutPath.clear();
}

// A new log folder lists the chosen day of that folder, and its entries load;
// so does going back from the file selector to the date selector.
TEST_F(ViewerTest, SettingsWithANewLogFolderListTheNewFolder) {
    TempDir other;
    Write("A_2014-05-01_10-00-00.ldf", LoudnessFile(36000, 10));
    ASSERT_TRUE(WriteFileBytes(other.file("B_2014-05-01_08-00-00.ldf"), LoudnessFile(28800, 10)));
    ASSERT_TRUE(WriteFileBytes(other.file("B_2014-05-02_08-00-00.ldf"), LoudnessFile(28800, 10)));
    Open();
    ListDay();
    ASSERT_EQ(dlg->m_fileList->GetCount(), 1u);
    RunSettings([&](Settings* s) { s->m_logPathText->ChangeValue(other.wxPath()); });
    EXPECT_EQ(dlg->m_logPath, other.wxPath());
    ASSERT_EQ(dlg->m_fileList->GetCount(), 1u);
    EXPECT_EQ(dlg->m_fileList->GetString(0), "B_2014-05-01_08-00-00.ldf");
    Add("B_2014-05-01_08-00-00.ldf", 1);
    EXPECT_EQ(dlg->m_plot1List->GetCount(), 1u);
    EXPECT_TRUE(messages.empty()) << messages[0];

    RunSettings([](Settings* s) { s->m_filesRadioBox->SetSelection(1); });
    EXPECT_EQ(dlg->m_fileList->GetCount(), 0u);
    RunSettings([](Settings* s) { s->m_filesRadioBox->SetSelection(0); });
    ASSERT_EQ(dlg->m_fileList->GetCount(), 1u);
    EXPECT_EQ(dlg->m_fileList->GetString(0), "B_2014-05-01_08-00-00.ldf");
    EXPECT_TRUE(messages.empty());
    wxGetApp().m_useFileselector = false;
}
#endif

}  // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTestsInFreshHome(argc, argv, &wxCreateApp); }
