// The plot panel's curves and its legend strip: adding, finding and removing
// curves, laying out and painting one box per curve (or per group), and the
// legend's clicks and curve menu.
#include <set>

#include <wx/dcbuffer.h>
#include <wx/menu.h>

#include "Axis.h"
#include "PlotFrame.h"
#include "PlotView.h"
#include "kroButton.h"

// ---- curves ------------------------------------------------------------------

Curve* PlotFrame::AddCurve(int count, float* values, const wxString& name, const wxColour& colour, int step,
                           int dataLength, int group) {
    // A negative count or a null value array leaves an empty curve that still gets a legend box;
    // for example, a count of -3 is stored as 0.
    if (count < 0 || !values) count = 0;
    Curve* c = new Curve(count, values, nullptr, name, colour, step, group);
    m_curves.Append(c);
    // The summaries the view draws from are marked stale so that the next refresh includes the new
    // curve.
    CurveDataChanged();
    LayoutLegend();
    // The last curve added sets the X extent for the whole panel. A dataLength of 0 means this
    // curve's count is used. A negative result is clamped, so a dataLength of -5 gives 0. The
    // extent is set before UpdateZoomButtons runs.
    m_dataLength = dataLength != 0 ? dataLength : count;
    if (m_dataLength < 0) m_dataLength = 0;
    UpdateZoomButtons();
    return c;
}

Curve* PlotFrame::AddCurveXY(int count, int* x, float* y, const wxString& name, const wxColour& colour, int step,
                             int dataLength, int group) {
    // An X-Y curve needs both arrays: if either one is null, the curve is still added but holds no
    // points.
    if (count < 0 || !x || !y) count = 0;
    Curve* c = new Curve(count, y, x, name, colour, step, group);
    m_curves.Append(c);
    CurveDataChanged();
    // Nothing in these files clears this flag again, so removing the X-Y curve leaves the panel in
    // X-Y mode.
    m_xyCurves = true;
    LayoutLegend();
    m_dataLength = dataLength != 0 ? dataLength : count;
    if (m_dataLength < 0) m_dataLength = 0;
    UpdateZoomButtons();
    return c;
}

void PlotFrame::DeleteCurvesAndPairs() {
    // A later curve may reuse a freed curve's address and arrays' addresses.
    CurveDataChanged();
    // The list does not own its curves, so each curve is deleted before Clear drops the nodes.
    for (CurveList::compatibility_iterator n = m_curves.GetFirst(); n; n = n->GetNext()) delete n->GetData();
    m_curves.Clear();
    // Curve markers hold curve pointers, so they go with the curves; labels and plain ticks are
    // kept.
    ClearTicList(m_xAxis.m_pairs);
    ClearTicList(m_yAxis.m_pairs);
}

void PlotFrame::RemoveCurveByName(const wxString& name) {
    // An unknown name yields null. RemoveCurve then only drops the markers and updates the zoom
    // buttons.
    RemoveCurve(FindCurve(name));
}

void PlotFrame::RemoveCurve(Curve* curve) {
    // Curve markers point at curves: every removal drops them all.
    ClearTicList(m_xAxis.m_pairs);
    ClearTicList(m_yAxis.m_pairs);
    // A null curve, or one that is not in this panel's list, is never deleted; only the markers
    // above are dropped.
    if (curve) {
        if (CurveList::compatibility_iterator n = m_curves.Find(curve)) {
            // The curve is deleted before its node is erased, so the caller's pointer dangles
            // afterwards.
            delete n->GetData();
            m_curves.Erase(n);
            // The summaries and legend boxes are recomputed for the remaining curves, and then
            // every strip repaints.
            CurveDataChanged();
            LayoutLegend();
            RefreshAll();
        }
    }
    UpdateZoomButtons();
}

Curve* PlotFrame::FindCurve(const wxString& name) {
    for (CurveList::compatibility_iterator n = m_curves.GetFirst(); n; n = n->GetNext())
        if (n->GetData()->m_name.IsSameAs(name, false)) return n->GetData();
    return nullptr;
}

void PlotFrame::ClearCurves() {
    // Unlike RemoveCurve, this neither lays out the legend again nor refreshes anything; the
    // caller repaints.
    DeleteCurvesAndPairs();
    UpdateZoomButtons();
}

int PlotFrame::GetGroupCurves(int group, CurveList& out) {
    for (CurveList::compatibility_iterator n = m_curves.GetFirst(); n; n = n->GetNext())
        if (n->GetData()->m_group == group) out.Append(n->GetData());
    return int(out.GetCount());
}

// ---- legend ------------------------------------------------------------------

void PlotFrame::LayoutLegend() {
    if (!GetHandle()) return;  // not created yet: Create lays the legend out
    // Boxes start right of the Y axis strip and advance by text width plus 6. For example, names
    // 20 and 30 pixels wide with a start of 26 give boxes at x 26 (width 25) and x 52 (width 35).
    // Every curve gets a box, grouped or not.
    int x = m_leftMargin + m_yAxisWidth;
    for (CurveList::compatibility_iterator n = m_curves.GetFirst(); n; n = n->GetNext()) {
        Curve* c = n->GetData();
        int tw = 0, th = 0;
        GetTextExtent(c->m_name, &tw, &th, nullptr, nullptr, &m_font);
        // The box is centred vertically in the legend strip: with a height of 18 and text 12 high,
        // the box sits at y 2 and is 14 tall.
        c->m_legendRect = wxRect(x, (m_legendHeight - th - 2) / 2, tw + 5, th + 2);
        x += tw + 6;
    }
}

void PlotFrame::PaintLegend(wxDC& dc) {
    const wxSize cs = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    // The whole client area is filled with the background colour, because erase events are ignored
    // and the buffered DC starts undefined.
    dc.DrawRectangle(0, 0, cs.x, cs.y);

    // The title is bold while the plot has the keyboard focus.
    const wxWindow* focus = FindFocus();
    // The scroll bars count as part of the plot, so using them keeps the title bold.
    const bool focused = focus && (focus == m_view || focus == m_hScrollBar || focus == m_vScrollBar);
    wxFont titleFont = m_font;
    if (focused) titleFont.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(titleFont);
    dc.SetTextForeground(m_titleColour);
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(m_title, &tw, &th);
    // The title is right-aligned with a 3-pixel gap and centred vertically in the legend strip.
    dc.DrawText(m_title, cs.x - tw - 3, (m_legendHeight - th) / 2);

    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    wxPen pen(*wxBLACK, 1, wxPENSTYLE_SOLID);
    dc.SetFont(m_font);
    std::set<int> groupsDrawn;
    for (CurveList::compatibility_iterator n = m_curves.GetFirst(); n; n = n->GetNext()) {
        const Curve* c = n->GetData();
        // A group is painted once, by its first curve's name and colour; set::insert reports false
        // for a group already drawn, so later members are skipped.
        if (c->m_group != -1 && !groupsDrawn.insert(c->m_group).second) continue;
        pen.SetColour(c->m_colour);
        dc.SetPen(pen);
        // Hidden curves get a grey fill and grey text, while visible ones get an outline only.
        if (c->m_visible) {
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.SetTextForeground(GetForegroundColour());
        } else {
            dc.SetBrush(*wxLIGHT_GREY_BRUSH);
            dc.SetTextForeground(wxColour(128, 128, 128));
        }
        dc.DrawRoundedRectangle(c->m_legendRect, 3.0);
        dc.DrawText(c->m_name, c->m_legendRect.x + 3, c->m_legendRect.y + 1);
    }
}

void PlotFrame::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    PaintLegend(dc);
}

Curve* PlotFrame::LegendCurveAt(const wxPoint& pt, int* index) const {
    int i = 0;
    // The first curve whose box holds the point is returned, along with its list position, which
    // the menu ids are built from.
    for (CurveList::compatibility_iterator n = m_curves.GetFirst(); n; n = n->GetNext(), ++i) {
        if (n->GetData()->m_legendRect.Contains(pt)) {
            if (index) *index = i;
            return n->GetData();
        }
    }
    return nullptr;
}

void PlotFrame::ToggleCurve(Curve* curve) {
    if (!curve) return;
    // An ungrouped curve flips alone. Grouped curves each flip their own flag, so members that
    // differ before the click still differ after it.
    if (curve->m_group == -1) {
        curve->m_visible = !curve->m_visible;
        return;
    }
    // This local list only borrows the group's curves and deletes nothing when it goes out of
    // scope.
    CurveList members;
    GetGroupCurves(curve->m_group, members);
    for (CurveList::compatibility_iterator n = members.GetFirst(); n; n = n->GetNext())
        n->GetData()->m_visible = !n->GetData()->m_visible;
}

void PlotFrame::OnLeftDown(wxMouseEvent& event) {
    // Any click in the legend strip moves focus to the view, even when toggling is turned off.
    FocusView(true);
    if (!m_legendToggle) return;
    Curve* c = LegendCurveAt(event.GetPosition());
    if (!c) return;
    ToggleCurve(c);
    // Visibility affects the curve area as well as the legend, so the panel, the view and both
    // axis strips repaint.
    RefreshAll();
}

wxMenu* PlotFrame::BuildCurveMenu(int index) {
    // Menu ids are a base plus the curve index, so only indices below kLegendMenuCapacity get a
    // menu; any other index returns null.
    if (index < 0 || index >= kLegendMenuCapacity || index >= int(m_curves.GetCount())) return nullptr;
    const Curve* c = m_curves.Item(size_t(index))->GetData();
    wxMenu* menu = new wxMenu;
    menu->AppendCheckItem(kLegendShowIdFirst + index, _("Show"));
    // The Show item's check mirrors the curve's current visibility.
    menu->Check(kLegendShowIdFirst + index, c->m_visible);
    if (m_propertiesItem) {
        menu->AppendSeparator();
        menu->Append(kLegendPropertiesIdFirst + index, _("Properties..."));
    }
    return menu;
}

void PlotFrame::OnRightDown(wxMouseEvent& event) {
    if (!m_legendMenu) return;
    FocusView(true);
    int index = -1;
    Curve* c = LegendCurveAt(event.GetPosition(), &index);
    if (!c) return;
    wxMenu* menu = BuildCurveMenu(index);
    if (!menu) return;
    // PopupMenu blocks until the menu closes, so the chosen command's handler has already run by
    // the time everything repaints and the menu is deleted.
    PopupMenu(menu, c->m_legendRect.x, c->m_legendRect.y + c->m_legendRect.height - 1);
    RefreshAll();
    delete menu;
}

void PlotFrame::OnShowCurve(wxCommandEvent& event) {
    // The id's offset from the first Show id is the curve's list index; an index past the end of
    // the list is ignored.
    const int index = event.GetId() - kLegendShowIdFirst;
    if (index < 0 || index >= int(m_curves.GetCount())) return;
    ToggleCurve(m_curves.Item(size_t(index))->GetData());
    RefreshAll();
}

void PlotFrame::OnPropertiesMenu(wxCommandEvent& event) {
    const int index = event.GetId() - kLegendPropertiesIdFirst;
    if (index < 0 || index >= int(m_curves.GetCount())) return;
    // This delegates to the overridable hook, whose base version does nothing.
    OnCurveProperties(m_curves.Item(size_t(index))->GetData());
}
