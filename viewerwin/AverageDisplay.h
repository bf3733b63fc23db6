// AverageDisplay: the values panel beside each viewer plot. A column of boxes,
// one under the other, each with one or three lines of label, value (bold, in
// the box's colour) and unit. The panel computes nothing: loading a file adds
// the boxes, the statistics write values and range times into them. None of
// the setters repaints; the caller refreshes the panel when it is done.
//
// Boxes that do not fit below each other in the panel's height continue in a
// further column to the right (a box is never split); MinClientSizeForBoxes
// is the smallest client size at which every box is visible, which the viewer
// makes the panel's minimum.
#pragma once

#include <vector>

#include <wx/control.h>
#include <wx/font.h>
#include <wx/list.h>

enum AvItemKind { AV_TP_MAX = 0, AV_QPPM_MAX = 1, AV_LOUDNESS = 2, AV_IRT = 5, AV_TIME = 6 };

class AvListItem : public wxObject {
public:
    static constexpr int MAX_LINES = 8;
    wxColour m_colour;
    wxString m_labels[MAX_LINES];
    wxString m_units[MAX_LINES];  // unit after the value; the shown time in the time box
    float m_values[MAX_LINES] = {};  // NO_VALUE ("---") in a box the panel adds
    int m_kind = 0;
    int m_lineCount = 1;
};

WX_DECLARE_LIST(AvListItem, avList);

class AverageDisplay : public wxControl {
public:
    AverageDisplay();
    AverageDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0);
    ~AverageDisplay() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    void Init();

    // Appends a box of the kind at the bottom; returns its index.
    int AddItem(int kind);
    // Deletes every box.
    void Clear();
    // The first box of the kind gets the value (text) on the line; lines outside
    // 0..7 and kinds no box has change nothing.
    void SetValue(int kind, float value, int line);
    void SetText(int kind, const wxString& text, int line);
    // The first box of the kind, or null.
    AvListItem* FindItem(int kind) const;

    virtual void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const;
    virtual int OnMeasureItem(size_t n) const;
    virtual void OnDrawSeparator(wxDC& dc, const wxRect& rect, size_t n) const;
    virtual void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const;

    // Draws the whole panel into dc (client size); the paint handler uses it.
    void Render(wxDC& dc);

    // Pitch of one line: twice the bold font's height less its descent,
    // measured once with the panel's font.
    int LineHeight() const;
    // Where each box lies in a client area of this size, in box order: top to
    // bottom, and when the next box would reach below the bottom, at the top
    // of a further column of TextWidth() (a box taller than the area still
    // starts a column of its own). A single column is as wide as the area.
    std::vector<wxRect> BoxRects(const wxSize& client) const;
    // The smallest client size at which BoxRects puts every box wholly inside:
    // one column as tall as the boxes while they take at most kFitLines lines,
    // else kFitLines lines (or the tallest box) high with as many columns as
    // that needs. Width at least TextWidth(); height 0 without boxes.
    wxSize MinClientSizeForBoxes() const;
    // Lines that stand in one column at the smallest size: the boxes of a file
    // with a peak and a loudness channel (1 + 3) and the time box (3).
    static constexpr int kFitLines = 7;

    bool m_showLufs;  // unit of the second line of loudness boxes added while set
    avList m_items;   // owned
    wxColour m_textColour;
    mutable int m_lineHeight;  // measured at its first use
    wxFont m_font;
    wxFont m_boldFont;

    // The narrowest width at which every label, value with its unit, and time
    // fits in the panel's fonts (never below 70): the system font on GTK is wider
    // than the 70 pixels the panel was laid out for. The width of one column.
    int TextWidth() const;

protected:
    wxSize DoGetBestSize() const override { return wxSize(TextWidth(), 100); }

private:
    void OnPaint(wxPaintEvent& event);

    wxDECLARE_DYNAMIC_CLASS(AverageDisplay);
    wxDECLARE_EVENT_TABLE();
};
