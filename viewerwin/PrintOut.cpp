/*
 * Lays out and draws the viewer's single printed page: a header, then a block per plot describing
 * each loaded file with its channel types in curve colours, then one or two framed plots with dB
 * labels, time labels and curves. The free helpers handle word wrapping, step text, colours, page
 * scale and line width. A PrintOut captures the visible ranges when it is built, and LoadFileInfo
 * must succeed before OnPrintPage, which lays everything out in page pixels scaled onto the
 * device. PrintViewerPage and PreviewViewerPage make the printouts, load their file info, report
 * failures and hand over to the wx printing classes.
 */
#include "PrintOut.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "CodeTexts.h"
#include "CurveListData.h"
#include "DataLogFile.h"
#include "PlotFrame.h"
#include "PlotMath.h"
#include "StrHlp.h"

namespace {

// A whole day of half-seconds; DrawAxes gives exactly this range hourly labels.
constexpr int kWholeDay = 172800;                // half-seconds
const wxColour kGrey(64, 64, 64);                // axis and grid lines
const wxString kPreviewTitle = "Corvane Loudness Server Print Preview";

// The number of PrintOut objects alive: raised in the constructor, lowered in the destructor and
// read by LiveCount.
std::atomic<int> g_live{0};

void ShowMessage(const wxString& text, const wxString& title) { wxMessageBox(text, title, wxOK | wxCENTRE); }

int TextWidth(wxDC& dc, const wxString& text) {
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(text, &w, &h);
    return w;
}

// Height plus descent of a text, as the page's line pitch.
int LineHeight(wxDC& dc, const wxString& text) {
    wxCoord w = 0, h = 0, descent = 0;
    dc.GetTextExtent(text, &w, &h, &descent);
    return h + descent;
}

}  // namespace

// Splits the file text, then its channel types, into words that keep their trailing blanks. Words
// go from left on the first row and from left + indent on later rows, and neighbouring words of
// one colour merge into a run. Example with 10-pixel characters, left 0, indent 10, right 40: "AB
// CD" puts "AB" at x 0 on row 0, and because "AB CD" would end at 50, "CD" goes to x 10 on row 1.
std::vector<PrintTextRun> WrapFileLine(const PrintFileLine& line, int left, int indent, int right,
                                       const std::function<int(const wxString&)>& width) {
    std::vector<PrintTextRun> runs;
    int row = 0;
    int rowStart = left;
    bool rowEmpty = true;
    auto trimEnd = [](wxString t) {
        t.Trim(true);
        return t;
    };
    // A row counts only once it holds a run, and its last run loses trailing blanks so the row
    // ends at its last letter.
    auto endRow = [&] {
        if (!rowEmpty) {
            PrintTextRun& last = runs.back();
            last.text = trimEnd(last.text);
            ++row;
        }
        rowStart = left + indent;
        rowEmpty = true;
    };
    auto startRun = [&](const wxString& text, const wxColour& colour, int x) {
        PrintTextRun run;
        run.text = text;
        run.colour = colour;
        run.x = x;
        run.row = row;
        runs.push_back(run);
        rowEmpty = false;
    };
    // One word: its letters, then the blanks that end it.
    auto place = [&](const wxString& word, const wxColour& colour) {
        const wxString core = trimEnd(word);
        const wxString blanks = word.Mid(core.length());
        if (core.empty()) {
            // Blanks are only ever appended to a run; at the start of a row they are dropped.
            if (!rowEmpty) runs.back().text += blanks;  // a row never starts with blanks
            return;
        }
        if (!rowEmpty) {
            const PrintTextRun& last = runs.back();
            const bool same = last.colour == colour;
            // The fit test uses the word without its blanks, which may hang past the right edge
            // until the row's end trims them. A same-colour word is measured joined to the run; a
            // new colour starts where the run's text, blanks included, ends.
            const int end = same ? last.x + width(last.text + core) : last.x + width(last.text) + width(core);
            if (end <= right) {
                if (same)
                    runs.back().text += word;
                else
                    startRun(word, colour, last.x + width(last.text));
                return;
            }
            endRow();
        }
        // At the start of a row: a word too long for any row goes in pieces,
        // each filling a row (one character at least, so this always ends).
        wxString rest = core;
        // A binary search finds the longest prefix that fits. With rowStart 10, right 40 and
        // 10-pixel characters, "ABCDEFG" yields "ABC", and "DEFG" is tried again on the next row.
        while (rowStart + width(rest) > right && rest.length() > 1) {
            size_t lo = 1, hi = rest.length() - 1;
            while (lo < hi) {
                const size_t mid = (lo + hi + 1) / 2;
                if (rowStart + width(rest.Left(mid)) <= right)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            startRun(rest.Left(lo), colour, rowStart);
            rest = rest.Mid(lo);
            endRow();
        }
        // The remaining piece either fits or is a single character, which is placed even if it
        // overflows.
        startRun(rest + blanks, colour, rowStart);
    };
    auto placeText = [&](const wxString& text, const wxColour& colour) {
        size_t i = 0;
        while (i < text.length()) {
            // A word ends after its run of blanks, so leading blanks of a text become a blank-only
            // word.
            size_t j = i;
            while (j < text.length() && text[j] != ' ') ++j;
            while (j < text.length() && text[j] == ' ') ++j;
            place(text.Mid(i, j - i), colour);
            i = j;
        }
    };
    // The types follow the file text on the same rows, each in its curve's colour.
    placeText(line.text, *wxBLACK);
    for (const auto& type : line.types) placeText(type.first, type.second);
    if (!rowEmpty) runs.back().text = trimEnd(runs.back().text);
    // Widths are stored without trailing blanks.
    for (PrintTextRun& run : runs) run.width = width(trimEnd(run.text));
    return runs;
}

// Modes above 3 get a fixed text per integration, or an empty one for an unknown integration.
// Otherwise the step is half a second per integration level counted from 1, so integration 2 gives
// "Step: 1.5s"; sender 3 with integration 0 gives 0.4 instead.
wxString PrintStepText(unsigned mode, unsigned integration, unsigned sender) {
    if (mode > 3) {
        switch (integration) {
            case 0: return "Step ~1.0s; RMS 0.4s, EBU-M 50%";
            case 1: return "Step ~1.0s; RMS 3.0s, EBU-S";
            case 2: return "Step ~1.0s; RMS 10.0s";
            case 3: return "Step ~1.0s; RMS 0.4s, EBU-M 75%";
            default: return wxString();
        }
    }
    const double step = (sender == 3 && integration == 0) ? 0.4 : (integration + 1) * 0.5;
    return "Step: " + wxString::FromCDouble(step, 1) + "s";
}

// Pure yellow prints as (128, 128, 0); every other colour is kept.
wxColour PrintColour(const wxColour& colour) {
    if (colour.Red() == 255 && colour.Green() == 255 && colour.Blue() == 0) return wxColour(128, 128, 0);
    return colour;
}

// The scale that fits the page, plus 50 units on each side, into the device. A device of 850 by
// 1100 and a page of 4960 by 7016 give min(850/5060, 1100/7116), about 0.155. Any size that is not
// positive gives 0.
double PrintPageScale(int deviceW, int deviceH, int pageW, int pageH) {
    if (deviceW <= 0 || deviceH <= 0 || pageW <= 0 || pageH <= 0) return 0.0;
    return std::min(static_cast<double>(deviceW) / (pageW + 100), static_cast<double>(deviceH) / (pageH + 100));
}

int PrintLineWidth(int deviceW, int deviceH, int pageW, int pageH) {
    const double s = PrintPageScale(deviceW, deviceH, pageW, pageH);
    if (!(s > 0)) return 1;
    // A device with a pixel for every unit of the page is the printer itself
    // (or a picture of the page at full size): one unit, as the page was made.
    if (deviceW >= pageW && deviceH >= pageH) return 1;
    // Otherwise the smallest whole number of units that spans a device pixel
    // (a hair of tolerance keeps an exact quotient from rounding up once more).
    const double units = std::ceil(1.0 / s - 1e-9);
    // Example: a scale of 0.25 gives 4 units and a scale of 0.3 also gives 4, so every line covers
    // at least one device pixel.
    return static_cast<int>(std::clamp(units, 1.0, 1e9));
}

// ------------------------------------------------------------------ PrintOut

wxString PrintOut::Title() { return _("Corvane Loudness Server"); }

int PrintOut::LiveCount() { return g_live.load(); }

// Both fonts start as a 10-point sans font; SizeFonts replaces them at print time.
PrintOut::PrintOut(const PrintSource& source, const wxString& title) : wxPrintout(title), m_source(source) {
    ++g_live;
    m_textFont = wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS));
    m_labelFont = m_textFont;
    // The visible ranges as they are now: the page shows the day as it was when
    // the printout was made. Plot 2 counts only while it holds files.
    m_visibleRange[0] = {source.plots[0].visibleStart, source.plots[0].visibleEnd};
    m_visibleRange[1] = TwoPlots() ? std::make_pair(source.plots[1].visibleStart, source.plots[1].visibleEnd)
                                   : std::make_pair(0, 0);
}

PrintOut::~PrintOut() { --g_live; }

// Builds one descriptive line per file of each plot, in plot order. A file that cannot be opened,
// or whose header cannot be read, stops the load, sets the error text when a pointer is given and
// leaves the loaded flag false, which makes OnPrintPage fail.
bool PrintOut::LoadFileInfo(wxString* error) {
    m_fileInfoLoaded = false;
    for (int p = 0; p < 2; ++p) {
        m_fileLines[p].clear();
        // Plot 2's lines are cleared before this check, so a printout with one plot keeps none of
        // plot 2's earlier lines.
        if (p == 1 && !TwoPlots()) break;
        const PrintPlot& plot = m_source.plots[p];
        for (const PrintFile& file : plot.files) {
            DataLogFile log;
            if (!log.Open(file.path, 1)) {
                if (error) *error = "Could not open file!\n" + file.path;
                return false;
            }
            if (log.ReadHeader() != LOG_OK) {
                if (error) *error = "Could not read from file!\n" + file.path;
                return false;
            }
            PrintFileLine line;
            line.text = ShowableText(log.m_name);
            // Names longer than kMaxNameChars are cut and marked with "...".
            if (line.text.length() > PrintFileLine::kMaxNameChars)
                line.text = line.text.Left(PrintFileLine::kMaxNameChars) + "...";
            line.text += wxString::Format("; Start: %s %s; Sender app: %s; ", log.m_time.Format("%Y-%m-%d"),
                                          log.m_time.Format("%H:%M:%S"), VrnCodeTexts::GetSenderText(log.m_sender));
            line.text += wxString::Format("Sample rate: %d Hz; ", static_cast<int>(log.m_sampleRate));
            line.text += PrintStepText(log.m_mode, log.m_integration, log.m_sender);
            line.text += wxString::Format("Log mode: %s; ", VrnCodeTexts::GetModeText(log.m_mode));
            line.text += "Log types: ";
            for (int j = 0; j < log.m_channelCount; ++j) {
                wxString type = VrnCodeTexts::GetTypeText(log.m_channelTypes[j]);
                if (j + 1 < log.m_channelCount) type += ", ";
                // The colour of this file's curve of the channel; a file without
                // curves takes the plot's curve at the channel's position.
                wxColour colour = *wxBLACK;
                const Curve* curve = nullptr;
                // The file's own curve is used when the file carries curve data and the channel is
                // within CurveListData::MAX_CHANNELS.
                if (file.data && j < CurveListData::MAX_CHANNELS) curve = file.data->m_curves[j];
                if (!curve && plot.plot && static_cast<size_t>(j) < plot.plot->m_curves.GetCount())
                    curve = plot.plot->m_curves.Item(j)->GetData();
                if (curve) colour = PrintColour(curve->m_colour);
                line.types.emplace_back(type, colour);
            }
            m_fileLines[p].push_back(std::move(line));
        }
    }
    m_fileInfoLoaded = true;
    return true;
}

// Only page 1 exists, so the print dialog is offered the range 1 to 1.
bool PrintOut::HasPage(int page) { return page == 1; }

void PrintOut::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = *maxPage = *pageFrom = *pageTo = 1;
}

// The base size is one point per 100 page units of height, at least 1, e.g. 33 points for an H of
// 3300. If this DC's line height differs from the screen's by more than 2%, the size is scaled by
// their ratio: screen 40 and device 240 give 33 × 40 / 240 = 5.5 points.
void PrintOut::SizeFonts(wxDC& dc, int H) {
    const int points = std::max(1, H / 100);
    wxFont font(wxFontInfo(points).Family(wxFONTFAMILY_SWISS));
    // The page was laid out for fonts measured on a screen and drawn in page
    // units; devices that honour points at their own resolution (printers,
    // PostScript) would draw them several times larger. Measure the text on a
    // screen-resolution DC and on this one, and scale the size to match.
    wxBitmap probe(1, 1);
    wxMemoryDC screen(probe);
    screen.SetFont(font);
    const int wanted = LineHeight(screen, "-97");
    dc.SetFont(font);
    const int got = LineHeight(dc, "-97");
    if (wanted > 0 && got > 0 && std::abs(got - wanted) * 50 > wanted)
        font.SetFractionalPointSize(points * static_cast<double>(wanted) / got);
    m_textFont = font;
    m_labelFont = font;
}

bool PrintOut::OnPrintPage(int page) {
    wxDC* dcp = GetDC();
    // Only page 1 is drawn, and only with a DC; returning false here or below aborts the job.
    if (!dcp || page != 1) return false;
    wxDC& dc = *dcp;
    dc.SetMapMode(wxMM_TEXT);

    int W = 0, H = 0;
    // Everything below is placed in page pixels W by H, with margins of 100 units.
    GetPageSizePixels(&W, &H);
    if (W <= 0 || H <= 0) return false;
    const bool twoPlots = TwoPlots();

    // The page with 50 units of room on each side, fitted and centred.
    int w = 0, h = 0;
    dc.GetSize(&w, &h);
    const double s = PrintPageScale(w, h, W, H);
    // Centres the scaled page: a device 850 wide, a page 4960 wide and a scale of 0.155 give a
    // drawn width near 769 and an x origin near 40.
    dc.SetDeviceOrigin(static_cast<wxCoord>((w - W * s) / 2), static_cast<wxCoord>((h - H * s) / 2));
    dc.SetUserScale(s, s);
    m_pageWidth = W;
    m_pageHeight = H;
    m_lineWidth = PrintLineWidth(w, h, W, H);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxTRANSPARENT);

    SizeFonts(dc, H);
    m_textFont.SetWeight(wxFONTWEIGHT_NORMAL);
    dc.SetFont(m_textFont);
    // The text line pitch, used by the header and the file blocks.
    m_lineHeight = LineHeight(dc, "-97");
    const int f = m_lineHeight;

    int y = PrintHeader(dc);
    y = PrintFileInfo(dc, 0, y);
    if (y >= 0 && twoPlots) y = PrintFileInfo(dc, 1, y);
    // A -1 from PrintFileInfo means the file info was not loaded.
    if (y < 0) return false;

    // The rectangles of an unused plot stay empty.
    for (auto& r : m_plotRect) r[0] = r[1] = wxRect();
    if (!twoPlots) {
        // One plot fills the page from the file block down to one line above the bottom. Two plots
        // split that height, with the second frame starting one unit above the midpoint.
        m_plotRect[0][0] = wxRect(100, y, W - 200, H - y - f);
    } else {
        const int half = (H - y) / 2;
        m_plotRect[0][0] = wxRect(100, y, W - 200, half - f);
        m_plotRect[1][0] = wxRect(100, y + half - 1, W - 200, half - f);
    }

    dc.SetFont(m_labelFont);
    // The pitch is measured again with the label font, and ValueToY, TimeToX and the axes use this
    // value from here on.
    m_lineHeight = LineHeight(dc, "-1.0");
    const int L = TextWidth(dc, "-1.0");
    const int lf = m_lineHeight;

    dc.SetPen(wxPen(*wxBLACK, m_lineWidth, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const int plots = twoPlots ? 2 : 1;
    for (int p = 0; p < plots; ++p) {
        const wxRect& fr = m_plotRect[p][0];
        dc.DrawRectangle(fr);
        // The curve area leaves two label widths at the left for dB labels and the same height
        // below for time labels.
        m_plotRect[p][1] = wxRect(fr.x + 2 * L, fr.y, fr.width - 2 * L, fr.height - 2 * L);
    }
    dc.SetPen(wxPen(kGrey, m_lineWidth, wxPENSTYLE_SOLID));
    for (int p = 0; p < plots; ++p) {
        const wxRect& a = m_plotRect[p][1];
        // The vertical axis starts half a line below the area top and the time axis stops one line
        // short of the area's right, matching the margins used by ValueToY and TimeToX.
        dc.DrawLine(a.x, a.y + lf / 2, a.x, a.y + a.height - 1);
        dc.DrawLine(a.x, a.y + a.height - 1, a.x + a.width - lf, a.y + a.height - 1);
    }
    DrawAxes(dc, twoPlots);
    for (int p = 0; p < plots; ++p) DrawPlotCurves(p, dc);
    return true;
}

// Draws the title in bold at the top-left margin, the version and build after it, and the current
// date and time right-aligned at the right margin. Returns the y one and a half lines below.
int PrintOut::PrintHeader(wxDC& dc) {
    const wxDateTime now = wxDateTime::Now();
    const wxString title = Title();
    m_textFont.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(m_textFont);
    dc.DrawText(title, 100, 100);
    const int T = TextWidth(dc, title + "  ");
    m_textFont.SetWeight(wxFONTWEIGHT_NORMAL);
    dc.SetFont(m_textFont);
    dc.DrawText("v" + m_source.versionText + wxString::Format(" Build %d ", m_source.buildNumber), 100 + T, 100);
    const wxString when = now.Format("%Y-%m-%d") + " " + now.Format("%H:%M:%S");
    dc.DrawText(when, m_pageWidth - TextWidth(dc, when) - 100, 100);
    return 100 + static_cast<int>(1.5 * m_lineHeight);
}

// Draws "Plot n:", then each file's wrapped runs from the next line down, keeping the placed runs
// in m_fileText[p], and returns the y one line below the block. Example: two files of 2 and 1 rows
// give rows 3 and return y + 4f.
int PrintOut::PrintFileInfo(wxDC& dc, int p, int y) {
    if (!m_fileInfoLoaded) return -1;
    const int f = m_lineHeight;
    m_textFont.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(m_textFont);
    const int P = TextWidth(dc, "Plot");
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(p == 0 ? "Plot 1:" : "Plot 2:", 100, y);
    // Each file's line wraps within the frames' width (their right edge is the
    // right margin), its further rows indented, so that every word, above all
    // the coloured channel types that are the page's key to the curves, stays
    // on the page; the block grows by the rows used.
    const std::vector<PrintFileLine>& lines = m_fileLines[p];
    const int right = m_pageWidth - 100;
    auto width = [&dc](const wxString& t) { return TextWidth(dc, t); };
    m_fileText[p].clear();
    int rows = 0;
    for (const PrintFileLine& line : lines) {
        std::vector<PrintTextRun> runs = WrapFileLine(line, 100 + P, P, right, width);
        int used = 0;
        for (PrintTextRun& run : runs) {
            // Each file starts on the first row after the rows taken by the files before it.
            run.y = y + f * (1 + rows + run.row);
            dc.SetTextForeground(run.colour);
            dc.DrawText(run.text, run.x, run.y);
            used = std::max(used, run.row + 1);
            m_fileText[p].push_back(run);
        }
        // A file line that yields no runs still takes a row.
        rows += std::max(used, 1);
    }
    dc.SetTextForeground(*wxBLACK);
    return y + f * (rows + 1);
}

// A linear axis maps max to half a line below the area top and min to half a line above its
// bottom. With area y 1000, height 1030, pitch 30 and axis -48..0, the value -12 lands at 1000 +
// 15 + 250 = 1265. A value outside the axis, an inverted axis, or a row at or below the area
// bottom gives -1 with ok false.
int PrintOut::ValueToY(int p, float v, bool& ok) const {
    ok = false;
    const PlotFrame* plot = m_source.plots[p].plot;
    if (!plot) return -1;
    const double min = plot->m_yAxis.m_fMin, max = plot->m_yAxis.m_fMax;
    if (v > max || v < min || !(max > min)) return -1;
    const wxRect& a = m_plotRect[p][1];
    const int f = m_lineHeight;
    int row;
    if (!plot->m_yAxis.m_log) {
        row = a.y + f / 2 + static_cast<int>(std::floor((a.height - f) * (max - v) / (max - min) + 0.5));
    } else {
        // On a log axis the row rises with log10(min / (v - 1)) over log10(max - min). For -96..0,
        // v = 0 gives a ratio of 1, the top row, and v = -95 gives 0, half a line above the
        // bottom.
        const double arg = min / (v - 1.0);
        const double span = std::log10(max - min);
        if (!(arg > 0) || !(span > 0)) return -1;
        const int d = static_cast<int>((a.height - f) * std::log10(arg) / span);
        row = a.y + a.height - f / 2 - d;
    }
    if (row >= a.y + a.height) return -1;
    ok = true;
    return row;
}

// Times map linearly into the area less one line at each side, with both ends of the range
// included. With range 0..172800, area x 200, width 2060 and pitch 30, the time 86400 lands at 200
// + 30 + 1000 = 1230. An empty range or a time outside it gives -1 with ok false.
int PrintOut::TimeToX(int p, int t, bool& ok) const {
    ok = false;
    const int start = m_visibleRange[p].first, end = m_visibleRange[p].second;
    if (end <= start || t < start || t > end) return -1;
    const wxRect& a = m_plotRect[p][1];
    const int f = m_lineHeight;
    ok = true;
    return a.x + f + static_cast<int>(static_cast<double>(a.width - 2 * f) * (t - start) / (end - start) + 0.5);
}

void PrintOut::DrawAxes(wxDC& dc, bool twoPlots) {
    const wxPen black(*wxBLACK, m_lineWidth, wxPENSTYLE_SOLID);
    const wxPen grey(kGrey, m_lineWidth, wxPENSTYLE_SOLID);
    const int f = m_lineHeight;
    for (int p = 0; p < (twoPlots ? 2 : 1); ++p) {
        const PlotFrame* plot = m_source.plots[p].plot;
        const wxRect& a = m_plotRect[p][1];
        dc.SetPen(black);
        dc.SetTextForeground(*wxBLACK);
        const int D = TextWidth(dc, "-");

        // dB labels come from the plot's own Y ticks. Each is right-aligned two dashes' width left
        // of the axis and centred on its row, with a grey grid line across the area.
        if (plot) {
            const float min = static_cast<float>(plot->m_yAxis.m_fMin);
            const float max = static_cast<float>(plot->m_yAxis.m_fMax);
            for (TicList::compatibility_iterator node = plot->m_yAxis.m_labels.GetFirst(); node;
                 node = node->GetNext()) {
                const TickRecord* tick = node->GetData();
                const float v = static_cast<float>(tick->m_fValue);
                if (v < min || v > max) continue;
                bool ok = false;
                const int r = ValueToY(p, v, ok);
                if (!ok) continue;
                wxCoord tw = 0, th = 0;
                dc.GetTextExtent(tick->m_label, &tw, &th);
                dc.DrawText(tick->m_label, a.x - 2 * D - tw, r - th / 2);
                dc.SetPen(grey);
                dc.DrawLine(a.x, r, a.x + a.width - f, r);
            }
        }

        if (!HasRange(p)) continue;  // an empty visible range gets no time labels
        const int start = m_visibleRange[p].first, end = m_visibleRange[p].second;
        const int span = end - start;
        // Ranges under an hour (7200 half-seconds) get labels with seconds.
        const bool seconds = span < 7200;
        const int sample = std::max(1, TextWidth(dc, seconds ? " 00:00:00  " : " 00:00  "));
        const int fit = std::max(1, a.width / sample);
        // The step in half-seconds gives about as many labels as sample-wide texts fit. A span of
        // 14400 over 2000 units with a sample of 100 gives 20 labels, one every 720, which is six
        // minutes.
        const int step = std::max(1, span / fit);

        std::vector<wxString> texts;
        std::vector<plotmath::AxisLabel> labels;
        auto label = [&](int v, const wxString& text, int index) {
            bool ok = false;
            plotmath::AxisLabel box;
            box.column = TimeToX(p, v, ok);
            if (!ok) return;
            box.width = TextWidth(dc, text);
            box.index = index;
            labels.push_back(box);
            texts.push_back(text);
        };
        // The whole day gets 25 hourly labels, 00:00 to 24:00, indexed by hour.
        if (start == 0 && end == kWholeDay) {
            for (int t = 0; t <= 86400; t += 3600)
                label(2 * t, wxString::Format("%02d:%02d", t / 3600, (t % 3600) / 60), t / 3600);
        } else {
            int index = 0;
            // Otherwise labels start at the range's start, not at a round time; a 64-bit v means
            // adding the last step cannot overflow.
            for (long long v = start; v < end; v += step, ++index) {
                const int iv = static_cast<int>(v);
                // Half-seconds to clock time: 7381 gives hour 1, minute 1 and second 30.
                const int hours = iv / 7200, minutes = (iv % 7200) / 120;
                const int secs = iv / 2 - 3600 * hours - 60 * minutes;
                label(iv,
                      seconds ? wxString::Format("%02d:%02d:%02d", hours, minutes, secs)
                              : wxString::Format("%02d:%02d", hours, minutes),
                      index);
            }
        }
        // Every label lies whole inside its frame, off the frame's lines, and a
        // blank apart from the next: one that would cross the frame's edge (the
        // whole day's 24:00, a zoomed range's label at its very end) moves in
        // where there is room and is left out where there is none. A frame too
        // narrow for all of them shows every 2nd, 3rd, ... one (hour), counted
        // from the first.
        const wxRect& fr = m_plotRect[p][0];
        plotmath::PlaceAxisLabels(labels, fr.x + m_lineWidth, fr.x + fr.width - 1 - m_lineWidth, true, true,
                                  TextWidth(dc, " "));
        dc.SetPen(grey);
        for (size_t i = 0; i < labels.size(); ++i) {
            // Grid lines are drawn at every label's column, even where PlaceAxisLabels hid its
            // text; texts sit a dash's width below the time axis.
            if (labels[i].shown) dc.DrawText(texts[i], labels[i].x, a.y + a.height - 1 + D);
            dc.DrawLine(labels[i].column, a.y + f / 2, labels[i].column, a.y + a.height - 1);
        }
    }
}

// Draws every visible curve of the plot over its captured range as three polylines: the trace,
// plus copies one unit down-right and one unit up-left that thicken it.
void PrintOut::DrawPlotCurves(int p, wxDC& dc) {
    const PlotFrame* plot = m_source.plots[p].plot;
    if (!plot || !HasRange(p)) return;
    const float min = static_cast<float>(plot->m_yAxis.m_fMin);
    const float max = static_cast<float>(plot->m_yAxis.m_fMax);
    const int start = m_visibleRange[p].first, end = m_visibleRange[p].second;
    std::vector<wxPoint> lists[3];
    for (CurveList::compatibility_iterator node = plot->m_curves.GetFirst(); node; node = node->GetNext()) {
        const Curve* curve = node->GetData();
        if (!curve || !curve->m_visible || !curve->m_y || curve->m_count <= 0) continue;
        const long long xStep = curve->m_step ? curve->m_step : 1;
        for (int i = 0; i < curve->m_count; ++i) {
            // X is the stored x, or the point's index, times the curve's step (1 when the step is
            // zero). It is computed in 64 bits so the product cannot overflow.
            const long long t = (curve->m_x ? curve->m_x[i] : i) * xStep;
            if (t < start || t > end) continue;
            bool ok = false;
            const int c = TimeToX(p, static_cast<int>(t), ok);
            if (!ok) continue;
            // Values are clamped into the axis, so points beyond it are drawn at the edge rather
            // than dropped.
            const float v = std::clamp(curve->m_y[i], min, max);
            const int r = ValueToY(p, v, ok);
            if (!ok) continue;
            lists[0].emplace_back(c, r);
            lists[1].emplace_back(c + 1, r + 1);
            lists[2].emplace_back(c - 1, r - 1);
        }
        dc.SetPen(wxPen(PrintColour(curve->m_colour), m_lineWidth, wxPENSTYLE_SOLID));
        for (auto& list : lists) {
            // A curve with fewer than two points in range draws nothing; the lists are emptied for
            // the next curve.
            if (list.size() >= 2) dc.DrawLines(static_cast<int>(list.size()), list.data());
            list.clear();
        }
    }
}

// ------------------------------------------------------------------ commands

PrintResult PrintViewerPage(wxWindow* parent, const PrintSource& source, const wxPrintDialogData& settings,
                            const PrintMessage& message) {
    // An empty message function falls back to a centred message box.
    const PrintMessage& report = message ? message : PrintMessage(ShowMessage);
    PrintOut printout(source, PrintOut::Title());
    wxString error;
    // File info is loaded before the printer starts, so an unreadable file is reported and nothing
    // is sent.
    if (!printout.LoadFileInfo(&error)) {
        report(error, "Error");
        return PrintResult::FILE_ERROR;
    }
    // The printer works on a copy, so the print dialog does not change the caller's dialog data.
    wxPrintDialogData data(settings);
    wxPrinter printer(&data);
    // The print dialog is shown first; cancelling it returns CANCELLED with no message.
    if (printer.Print(parent, &printout, true)) return PrintResult::PRINTED;
    if (wxPrinter::GetLastError() == wxPRINTER_CANCELLED) return PrintResult::CANCELLED;
    report("The page could not be printed.", "Error");
    return PrintResult::PRINTER_ERROR;
}

wxPreviewFrame* PreviewViewerPage(wxWindow* parent, const PrintSource& source, const wxPrintDialogData& settings,
                                  const PrintMessage& message) {
    const PrintMessage& report = message ? message : PrintMessage(ShowMessage);
    // The preview needs one printout to show and one to print from. Only the first loads the
    // files; the second is given its information through CopyFileInfo.
    PrintOut* shown = new PrintOut(source, PrintOut::Title());
    PrintOut* forPrinting = new PrintOut(source, PrintOut::Title());
    wxString error;
    if (!shown->LoadFileInfo(&error)) {
        delete shown;
        delete forPrinting;
        report(error, "Error");
        return nullptr;
    }
    forPrinting->CopyFileInfo(*shown);
    wxPrintDialogData data(settings);
    wxPrintPreview* preview = new wxPrintPreview(shown, forPrinting, &data);  // owns both printouts
    if (!preview->IsOk()) {
        // Deleting the preview also deletes both printouts.
        delete preview;
        report("The print preview could not be made.", "Error");
        return nullptr;
    }
    // Both the preview and its zoom control start at 50%.
    preview->SetZoom(50);
    wxPreviewFrame* frame = new wxPreviewFrame(preview, parent, kPreviewTitle, wxPoint(100, 100), wxSize(800, 600),
                                               wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, "frame");
    frame->Centre(wxBOTH);
    // Initialize creates the preview's canvas and control bar, so it must run before the control
    // bar is asked for and before Show.
    frame->Initialize();
    if (frame->GetControlBar()) frame->GetControlBar()->SetZoomControl(50);
    frame->Show(true);
    return frame;
}
