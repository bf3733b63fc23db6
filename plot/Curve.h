// One curve of a plot panel and the panel's curve list.
//
// The value arrays are borrowed: the caller that supplied them keeps them alive
// as long as the curve exists. The list never deletes its curves; the panel
// deletes each one when it removes it, clears the list or is destroyed.
//
// The panel draws from summaries of the values: whoever writes new values into
// a curve's arrays in place calls PlotFrame::CurveDataChanged() before the next
// refresh. Replacing the pointers, the count, the step or m_visible needs no call.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/list.h>
#include <wx/string.h>

class Curve {
public:
    Curve(int count, float* y, int* x, const wxString& name, const wxColour& colour, int step, int group)
        : m_count(count), m_y(y), m_x(x), m_colour(colour), m_name(name), m_step(step), m_group(group) {}
    virtual ~Curve() = default;
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;

    bool m_visible = true;
    int m_count = 0;
    float* m_y = nullptr;  // m_count Y values
    int* m_x = nullptr;    // m_count X values of an X-Y curve; null for an index-based curve
    wxColour m_colour;
    wxString m_name;
    int m_step = 0;  // X step: point i lies at X = i * step (index-based) or x[i] * step (X-Y); 0 means 1
    wxRect m_legendRect;
    int m_group = -1;  // curves of one group share a legend box; -1 none
};

WX_DECLARE_LIST(Curve, CurveList);
