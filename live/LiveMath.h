// Display-free part of the live level plot and the client list: the curve
// records and their append/trim rules, the dB-to-row mapping of the scale, the
// scale's ticks and labels, the level under a pointer row, and the client list's
// check-box column. None of it needs a window, so it is tested headless; the
// controls (RtPlotter, ClientListCtrl) are thin around it.
#pragma once

#include <cstddef>
#include <vector>
#include <wx/colour.h>
#include <wx/list.h>
#include <wx/string.h>

// One value of a live curve.
class PlotPoint {
public:
    explicit PlotPoint(float value = 0.0f) : m_value(value) {}
    virtual ~PlotPoint();

    float m_value;     // level in dB as received
    wxString m_label;  // time label drawn under this point; empty except every 40th point of curve 0
};

WX_DECLARE_LIST(PlotPoint, PlotList);  // does not own its elements

// One live curve. It owns its points: the destructor deletes them.
class PlotCurve {
public:
    PlotCurve(const wxString& name, const wxColour& colour);
    virtual ~PlotCurve();
    PlotCurve(const PlotCurve&) = delete;
    PlotCurve& operator=(const PlotCurve&) = delete;

    wxString m_name;       // legend text
    wxColour m_colour;     // colour of the curve and of its legend text
    int m_labelCount = 0;  // points appended since the last time label, 0 to 39
    PlotList m_points;     // oldest first
};

WX_DECLARE_LIST(PlotCurve, CurveSet);  // does not own its elements

// The curves of one live plot and the rules by which rows enter and leave them.
// Not thread-safe by itself: RtPlotter guards it with its lock.
class LivePlotData {
public:
    LivePlotData() = default;
    ~LivePlotData();
    LivePlotData(const LivePlotData&) = delete;
    LivePlotData& operator=(const LivePlotData&) = delete;

    // Deletes every curve with its points; the row count becomes 0.
    void ClearCurves();
    // Appends a curve without points; returns its index (creation order).
    int AddCurve(const wxString& name, const wxColour& colour);
    // Appends one point to curve `curve` (an index that does not exist adds
    // nothing). Every m_labelInterval-th point of curve 0 carries timeText. A
    // curve that then holds m_maxPoints points or more drops its oldest one.
    void AddValue(int curve, float value, const wxString& timeText);
    // One row: value i goes to curve i for i below both count and the number of
    // curves (values may be null when count is 0); then the row is counted, up to
    // the plot width.
    void AddValues(unsigned int count, const float* values, const wxString& timeText);
    // A new plot width (negative counts as 0). When more rows are shown than fit,
    // every curve loses the excess of oldest points and the row count is cut to
    // the width; no curve is left holding more points than the width.
    void SetMaxPoints(int maxPoints);

    int CurveCount() const { return int(m_curves.GetCount()); }
    int PointCount(int curve) const;  // 0 for a curve that does not exist
    const PlotCurve* Curve(int curve) const;  // null for a curve that does not exist

    CurveSet m_curves;
    int m_labelInterval = 40;
    int m_maxPoints = 0;  // most points a curve keeps: the plot width in pixels
    int m_rowCount = 0;   // rows shown; follows the number of points of curve 0
};

namespace livemath {

// The dB range of a plot's scale.
struct Scale {
    bool logScale = true;
    float minDb = -96.0f;
    float maxDb = 0.0f;
};

// Ranges the server window switches between.
inline Scale LogScale() { return Scale{true, -96.0f, 0.0f}; }
inline Scale LinearScale() { return Scale{false, -48.0f, 0.0f}; }

// Plot area in client coordinates (width and height may come out 0 or negative
// for a control smaller than its margins).
struct Area {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The plot area of a control of client size w x h with the given margins.
Area LayoutArea(int clientW, int clientH, int leftMargin, int topMargin, int rightMargin,
                int bottomMargin);

// Client y of a level: logarithmic (upper part stretched) or linear; levels
// outside the scale land on its top or bottom edge.
int ValueToY(float value, const Scale& scale, int top, int height);

// One scale tick: its level in dB and its label.
struct Tick {
    float value;
    wxString label;
};

// The ticks of the scale, top first. With offset9dB the labels read 9 dB higher
// (and the logarithmic scale uses ticks that give round labels).
std::vector<Tick> ScaleTicks(const Scale& scale, bool offset9dB);

// 2 when the plot area cannot hold every tick label (every second tick is drawn),
// else 1. labelHeight is the label font's height minus its descent.
int ScaleStep(int plotHeight, std::size_t tickCount, int labelHeight);

// The integer a label starts with ("0.0" reads 0, "-9" reads -9, no digits 0);
// the line of the tick reading 0 is drawn brighter.
long LeadingInteger(const wxString& label);

// The level shown for pointer row y inside the plot area: logarithmic scale, the
// highest level in 0.001 dB steps from the top whose row is y; linear scale,
// interpolated from the top row (maxDb) to the bottom row (minDb).
float LevelAtY(int y, const Scale& scale, int top, int height);

// Tooltip text of a level: the figure as FigureText writes it and " dB", of
// level + 9 with offset9dB.
wxString LevelText(float level, bool offset9dB);

// Time labels under a plot are drawn left to right; one that would touch or
// overlap the label drawn before it is skipped (its time line stays), so that
// labels never run together when they are closer than they are wide.
class TimeLabelSpacer {
public:
    explicit TimeLabelSpacer(int minGap) : m_minGap(minGap < 1 ? 1 : minGap) {}
    // True when a label from x = left, width wide, keeps at least the gap to the
    // last label taken; it is then the last one taken.
    bool Take(int left, int width);

private:
    int m_minGap;
    bool m_any = false;
    long long m_end = 0;  // one past the right edge of the last label taken
};

// Client list: the left edges of the three text columns. The name column keeps
// its place (long names are cut off at the sender column); the sender column is
// at least as wide as the widest sender text plus the text inset on both sides,
// and never narrower than the default layout gives it.
void FitColumns(const int defaults[3], int widestSenderText, int textInset, int columnX[3]);

// Client list: true when a click at client x lies in the check-box column,
// strictly between the row height and the first text column's edge.
inline bool InCheckBoxColumn(int x, int rowHeight, int firstColumnX) {
    return x > rowHeight && x < firstColumnX;
}

}  // namespace livemath
