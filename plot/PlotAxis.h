// Axis records of the plot panel and their tick lists.
//
// The panel owns every TickRecord of its lists: a TicList never deletes its
// elements by itself, the panel deletes them when it clears a list and when it
// is destroyed.
#pragma once

#include <wx/list.h>
#include <wx/string.h>

class Curve;

// One tick: the int value is used by integer axes, the double value by float
// axes; the curve pointer only by curve markers (an axis's m_pairs list).
struct TickRecord {
    int m_iValue = 0;
    double m_fValue = 0.0;
    wxString m_label;
    Curve* m_curve = nullptr;
};

WX_DECLARE_LIST(TickRecord, TicList);

// Deletes every record of the list and empties it.
void ClearTicList(TicList& list);

struct PlotAxis {
    PlotAxis() = default;
    PlotAxis(int isFloat, double fMin, double fMax, int iMin, int iMax)
        : m_isFloat(isFloat), m_fMin(fMin), m_fMax(fMax), m_iMin(iMin), m_iMax(iMax) {}
    // Releases the lists but not their records (the panel deletes those).
    ~PlotAxis() = default;
    PlotAxis(const PlotAxis&) = delete;
    PlotAxis& operator=(const PlotAxis&) = delete;

    int m_isFloat = 0;  // 1: the float range is in use; 0: the integer range
    double m_fMin = 0.0;
    double m_fMax = 0.0;
    int m_iMin = 0;
    int m_iMax = 0;
    TicList m_labels;  // labelled ticks (value and text)
    TicList m_ticks;   // plain ticks (value only)
    TicList m_pairs;   // curve markers: (X value, curve)
    bool m_log = false;
    wxString m_longestLabel;  // longest label added to the X axis
};
