// The viewer's printed page and its "Print" and "Print preview" commands.
//
// One page: a header (title, version and build, time of printing), for each
// plot a block of lines describing its protocol files (name, start, sender,
// sample rate, step, log mode, and the channel types in their curves' colours;
// a line too long for the frames' width wraps onto indented rows), then one
// frame, or two one above the other when plot 2 holds files, each with the
// plot's dB labels, time labels, grid lines and the curves of the part of the
// day that was visible in the viewer when the printout was made.
//
// Drawing is in logical units of a page W x H (the printer's page in pixels),
// scaled uniformly onto the device with 50 units of room around it, so the
// printer, the preview, a bitmap and a PostScript file show the same picture.
// The fonts are sized so that a line takes the same share of the page on every
// device (one point per 100 units of page height, on a 96-dpi screen).
//
// The files' headers are read once, before anything is sent (LoadFileInfo): a
// file that cannot be read stops the command with a message that names it. The
// page drawing itself never opens a window.
//
// The printout reads the plots it is given (Y axis, curves) whenever it draws a
// page: they must outlive it and stay unchanged while it exists (the preview
// frame is modal to the application).
#pragma once

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/print.h>

#include <functional>
#include <utility>
#include <vector>

class CurveListData;
class PlotFrame;
class wxDC;
class wxPreviewFrame;

// One protocol file of a plot's list.
struct PrintFile {
    wxString path;                        // the file's full path
    const CurveListData* data = nullptr;  // its loaded data (the colours of its curves); may be null
};

// One plot as the viewer shows it.
struct PrintPlot {
    const PlotFrame* plot = nullptr;  // Y axis (range, log flag, labels) and curves
    int visibleStart = 0;             // visible X range, half-seconds since midnight
    int visibleEnd = 0;
    std::vector<PrintFile> files;     // the plot's file list, in list order
};

// Everything a printout reads of the viewer.
struct PrintSource {
    PrintPlot plots[2];
    wxString versionText;  // "1.7"
    int buildNumber = 0;   // the edition's build
};

// One line of a plot's file block. It begins with the sender's name from the
// file's header, with control characters made visible (ShowableText). A
// sender's registration carries at most 255 characters, but a damaged file's
// header can hold a name of up to 64 KB, which would push the frames off the
// page: a name longer than kMaxNameChars is cut there with "..." added.
struct PrintFileLine {
    static constexpr size_t kMaxNameChars = 255;
    wxString text;                                       // up to "Log types: "
    std::vector<std::pair<wxString, wxColour>> types;    // "PEAK, " ... in the curves' colours
};

// One run of a file line as drawn: text in one colour, on one row.
struct PrintTextRun {
    wxString text;
    wxColour colour;
    int x = 0;      // left edge
    int row = 0;    // 0 for the file's first row, then 1, 2, ...
    int y = 0;      // top edge on the page (set when the page is drawn)
    int width = 0;  // of the text, blanks at its end not counted
};

// Lays a file line out in rows between left and right: the first row starts at
// left, further rows at left + indent. Words (each ends at a blank) stay whole
// and keep their colours; a word longer than a row is split where the row
// ends. Neighbouring words of one colour on a row make one run. `width`
// measures a text in the page's font.
std::vector<PrintTextRun> WrapFileLine(const PrintFileLine& line, int left, int indent, int right,
                                       const std::function<int(const wxString&)>& width);

// The text before the log mode in a file line for these header codes:
// "Step ~1.0s; ..." for log modes above 3, "Step: %1.1fs" otherwise.
wxString PrintStepText(unsigned mode, unsigned integration, unsigned sender);

// The colour a curve is printed in: pure yellow becomes (128,128,0).
wxColour PrintColour(const wxColour& colour);

// The scale that fits a page of pageW x pageH units, with 50 units of room on
// each side, into a device of deviceW x deviceH pixels (0 when either is empty).
double PrintPageScale(int deviceW, int deviceH, int pageW, int pageH);

// Width in page units of the page's lines (frames, axes, grid, curves) on that
// device. A printer's page has a device pixel for every unit, so its lines stay
// one unit wide. The preview draws the same page on one screen pixel for a few
// dozen units, where a one-unit line would cover a small fraction of a pixel
// and all but vanish: there a line gets as many units as make at least one
// whole device pixel.
int PrintLineWidth(int deviceW, int deviceH, int pageW, int pageH);

class PrintOut : public wxPrintout {
public:
    // The title of the printout and of the printed header.
    static wxString Title();

    PrintOut(const PrintSource& source, const wxString& title);
    ~PrintOut() override;

    // Reads the header of every file of both plots into the file lines. false,
    // with *error naming the file ("Could not open file!" or "Could not read
    // from file!", a line break, the path), at the first file that fails.
    bool LoadFileInfo(wxString* error);
    // Takes over another printout's file lines (the preview's second printout).
    void CopyFileInfo(const PrintOut& other) {
        m_fileLines[0] = other.m_fileLines[0];
        m_fileLines[1] = other.m_fileLines[1];
        m_fileInfoLoaded = other.m_fileInfoLoaded;
    }

    bool HasPage(int page) override;
    // Draws the page; false (nothing but the header drawn) when the file lines
    // were not loaded.
    bool OnPrintPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

    // The header at the top margin; returns the y below it.
    int PrintHeader(wxDC& dc);
    // The block of plot p at y; returns the y below it, or -1 when the file
    // lines were not loaded.
    int PrintFileInfo(wxDC& dc, int p, int y);
    // Frame contents: dB labels, time labels and grid of each plot's area.
    void DrawAxes(wxDC& dc, bool twoPlots);
    // The visible curves of plot p in its area.
    void DrawPlotCurves(int p, wxDC& dc);
    // Row of level v in plot p's area; ok false (and -1) outside the Y range.
    int ValueToY(int p, float v, bool& ok) const;
    // Column of half-second t in plot p's area; ok false (and -1) outside the
    // visible range or when the range is empty.
    int TimeToX(int p, int t, bool& ok) const;

    // Printouts alive now (the preview owns two; tests check it lets them go).
    static int LiveCount();

    PrintSource m_source;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_lineHeight = 0;
    int m_lineWidth = 1;  // pen width of the page's lines, in page units (PrintLineWidth)
    wxFont m_textFont;
    wxFont m_labelFont;
    int m_marginX = 100;
    int m_marginY = 100;
    wxRect m_plotRect[2][2];  // [plot][0 frame, 1 inner area]
    std::pair<int, int> m_visibleRange[2];
    std::vector<PrintFileLine> m_fileLines[2];
    std::vector<PrintTextRun> m_fileText[2];  // the file lines as last drawn, wrapped into rows
    bool m_fileInfoLoaded = false;

private:
    bool TwoPlots() const { return !m_source.plots[1].files.empty(); }
    bool HasRange(int p) const { return m_visibleRange[p].second > m_visibleRange[p].first; }
    // Sizes both fonts for a page of height H on dc (see the file comment).
    void SizeFonts(wxDC& dc, int H);
};

// Shows a message box; the commands report through it (tests capture it).
using PrintMessage = std::function<void(const wxString& text, const wxString& title)>;

enum class PrintResult { PRINTED, CANCELLED, FILE_ERROR, PRINTER_ERROR };

// "Print": reads the files' headers (a failure is reported and nothing is
// sent), then prints through the platform's print dialog with a copy of the
// settings. A printer error is reported; a cancelled dialog is silent.
PrintResult PrintViewerPage(wxWindow* parent, const PrintSource& source, const wxPrintDialogData& settings,
                            const PrintMessage& message = nullptr);

// "Print preview": reads the files' headers as above, then opens the preview
// frame at 50 per cent (two printouts: one shown, one for printing from the
// frame; the frame owns both). Returns the frame, or null after a reported
// failure.
wxPreviewFrame* PreviewViewerPage(wxWindow* parent, const PrintSource& source, const wxPrintDialogData& settings,
                                  const PrintMessage& message = nullptr);
