#include "ClientListCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/listimpl.cpp>
#include <wx/renderer.h>

#include <algorithm>
#include <vector>

#include "LiveMath.h"
#include "StrHlp.h"
#include "TabForward.h"
#include "VarnelRes.h"

WX_DEFINE_LIST(ItemList);

wxIMPLEMENT_DYNAMIC_CLASS(ClientListCtrl, wxVListBox);

wxBEGIN_EVENT_TABLE(ClientListCtrl, wxVListBox)
    EVT_MOTION(ClientListCtrl::OnMotion)
    EVT_LEFT_DOWN(ClientListCtrl::OnLeftDown)
    EVT_LEFT_UP(ClientListCtrl::OnLeftUp)
    EVT_KEY_DOWN(ClientListCtrl::OnKeyDown)
    EVT_SET_FOCUS(ClientListCtrl::OnSetFocus)
    EVT_KILL_FOCUS(ClientListCtrl::OnKillFocus)
    EVT_TIMER(ClientListCtrl::kTimerId, ClientListCtrl::OnTimer)
wxEND_EVENT_TABLE()

namespace {

// The light's ten frames side by side, brightest first (drawn by tools/picgen).
const char* const kActivityStrip = "client_activity.png";

// Left edges of the three text columns when no text asks for more room, and the
// gap between a column edge and its text.
const int kDefaultColumnX[ClientListCtrl::kColumns] = {31, 170, 220};
const int kTextInset = 4;

}  // namespace

ClientListItem::ClientListItem(const wxString& name) { m_texts[0] = name; }

ClientListItem::~ClientListItem() = default;

// ---------------------------------------------------------------------------

ClientListCtrl::ClientListCtrl() { Init(); }

ClientListCtrl::ClientListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                               long style) {
    Init();
    Create(parent, id, pos, size, style);
}

ClientListCtrl::~ClientListCtrl() {
    m_timer.Stop();
    if (m_clock) LiveFrameClock::Detach(this);
    m_clock = nullptr;
    if (GetHandle()) SetItemCount(0);
    DeleteAllRows();
    delete m_activityImages;
    m_activityImages = nullptr;
}

void ClientListCtrl::Init() {
    m_gridColour = wxColour(112, 112, 144);
    m_font = wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS));
    m_rowHeight = 17;
    for (int c = 0; c < kColumns; ++c) m_columnX[c] = kDefaultColumnX[c];
    wxBitmap strip = VarnelRes::LoadBitmap(kActivityStrip);
    if (strip.IsOk() && strip.GetWidth() >= kActivityFrames) {
        m_activityImages = new wxImageList(strip.GetWidth() / kActivityFrames, strip.GetHeight(), true, 1);
        m_activityImages->Add(strip);
    } else {
        // Rows are then drawn without the light.
        m_activityImages = new wxImageList(0, 0, true, 1);
    }
}

bool ClientListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                            long style) {
    const bool ok = wxVListBox::Create(parent, id, pos, size, style, "wxVListBox");
    if (ok) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        // Fixed once: left unset, every paint would ask the theme for them again
        // (the toolkit builds a list widget to find out).
        SetBackgroundColour(GetBackgroundColour());
        SetForegroundColour(GetForegroundColour());
        SetFont(GetFont());
        m_clock = LiveFrameClock::Attach(this);
    }
    // The fade timer starts with the first lit light (OnLiveFrame).
    m_timer.SetOwner(this, kTimerId);
    return ok;
}

wxSize ClientListCtrl::DoGetBestSize() const { return GetSize(); }

// ---------------------------------------------------------------------------
// Rows

int ClientListCtrl::Add(const wxString& name) {
    size_t count;
    {
        wxCriticalSectionLocker lock(m_lock);
        m_items.Append(new ClientListItem(name));
        count = m_items.GetCount();
    }
    SetItemCount(count);
    RepaintRows();
    return int(count) - 1;
}

void ClientListCtrl::SetItemText(int row, int column, const wxString& text) {
    if (column < 0 || column >= kColumns) return;
    {
        wxCriticalSectionLocker lock(m_lock);
        if (row < 0 || size_t(row) >= m_items.GetCount()) return;
        m_items.Item(size_t(row))->GetData()->m_texts[column] = text;
    }
    if (column == 1 && FitColumns())
        RefreshAll();
    else
        RefreshRow(size_t(row));
}

bool ClientListCtrl::FitColumns() {
    int widest = 0;
    {
        wxBitmap scratch(1, 1);
        wxMemoryDC dc(scratch);
        dc.SetFont(m_font);
        wxCriticalSectionLocker lock(m_lock);
        for (ItemList::compatibility_iterator node = m_items.GetFirst(); node; node = node->GetNext())
            widest = std::max(widest, int(dc.GetTextExtent(ShowableText(node->GetData()->m_texts[1])).x));
    }
    int fitted[kColumns];
    livemath::FitColumns(kDefaultColumnX, widest, kTextInset, fitted);
    bool moved = false;
    for (int c = 0; c < kColumns; ++c) {
        moved = moved || fitted[c] != m_columnX[c];
        m_columnX[c] = fitted[c];
    }
    return moved;
}

int ClientListCtrl::GetColumnX(int column) const {
    return column >= 0 && column < kColumns ? m_columnX[column] : -1;
}

void ClientListCtrl::Delete(int row) {
    size_t count;
    {
        wxCriticalSectionLocker lock(m_lock);
        if (row < 0 || size_t(row) >= m_items.GetCount()) return;
        ItemList::compatibility_iterator node = m_items.Item(size_t(row));
        delete node->GetData();
        m_items.Erase(node);
        count = m_items.GetCount();
    }
    FitColumns();
    SetItemCount(count);
    RepaintRows();
}

void ClientListCtrl::Clear() {
    SetItemCount(0);
    DeleteAllRows();
    FitColumns();
    RepaintRows();
}

void ClientListCtrl::RepaintRows() {
    // Changing the item count repaints nothing by itself (it only scrolls when the
    // first shown row no longer exists). Without this, a new row would not show,
    // the rows below a removed one would keep their old texts and lights, and the
    // live frame, which repaints lights only, would light those stale rows for
    // the senders that moved up into them.
    RefreshAll();
    NoteLightsShown();
}

void ClientListCtrl::DeleteAllRows() {
    wxCriticalSectionLocker lock(m_lock);
    for (ItemList::compatibility_iterator node = m_items.GetFirst(); node; node = node->GetNext())
        delete node->GetData();
    m_items.Clear();
}

void ClientListCtrl::Activity(int row) {
    {
        wxCriticalSectionLocker lock(m_lock);
        if (row < 0 || size_t(row) >= m_items.GetCount()) return;
        m_items.Item(size_t(row))->GetData()->m_activity.store(0);
    }
    if (m_clock) m_clock->MarkDue(this);
}

void ClientListCtrl::NoteLightsShown() {
    // The whole list is about to be repainted: every light as it stands now.
    wxCriticalSectionLocker lock(m_lock);
    m_shownActivity.clear();
    for (ItemList::compatibility_iterator node = m_items.GetFirst(); node; node = node->GetNext())
        m_shownActivity.push_back(node->GetData()->m_activity.load());
}

wxRect ClientListCtrl::LightRect(const wxRect& r) const {
    int w = 0, h = 0;
    if (m_activityImages) m_activityImages->GetSize(0, w, h);
    return wxRect(r.x + 1, r.y + 1, w, h);
}

void ClientListCtrl::OnLiveFrame() {
    // Only the lights whose frame changed since they were last shown.
    std::vector<int> now;
    {
        wxCriticalSectionLocker lock(m_lock);
        for (ItemList::compatibility_iterator node = m_items.GetFirst(); node; node = node->GetNext())
            now.push_back(node->GetData()->m_activity.load());
    }
    if (m_shownActivity.size() != now.size()) m_shownActivity.assign(now.size(), -1);
    bool lit = false;
    for (size_t row = 0; row < now.size(); ++row) {
        lit = lit || now[row] < kActivityFrames - 1;
        if (now[row] == m_shownActivity[row]) continue;
        m_shownActivity[row] = now[row];
        const wxRect r = GetItemRect(row);
        if (!r.IsEmpty()) RefreshRect(LightRect(r), false);
    }
    // The timer fades the lights from here on.
    if (lit && !m_timer.IsRunning()) m_timer.Start(kTimerMs, wxTIMER_CONTINUOUS);
}

int ClientListCtrl::FindByName(const wxString& name) const {
    wxCriticalSectionLocker lock(m_lock);
    int index = 0;
    for (ItemList::compatibility_iterator node = m_items.GetFirst(); node; node = node->GetNext(), ++index)
        if (node->GetData()->m_texts[0] == name) return index;
    return -1;
}

int ClientListCtrl::CountRows() const {
    wxCriticalSectionLocker lock(m_lock);
    return int(m_items.GetCount());
}

wxString ClientListCtrl::GetItemText(int row, int column) const {
    if (column < 0 || column >= kColumns) return wxString();
    wxCriticalSectionLocker lock(m_lock);
    if (row < 0 || size_t(row) >= m_items.GetCount()) return wxString();
    return m_items.Item(size_t(row))->GetData()->m_texts[column];
}

bool ClientListCtrl::IsChecked(int row) const {
    wxCriticalSectionLocker lock(m_lock);
    if (row < 0 || size_t(row) >= m_items.GetCount()) return false;
    return m_items.Item(size_t(row))->GetData()->m_checked;
}

int ClientListCtrl::GetActivity(int row) const {
    wxCriticalSectionLocker lock(m_lock);
    if (row < 0 || size_t(row) >= m_items.GetCount()) return -1;
    return m_items.Item(size_t(row))->GetData()->m_activity.load();
}

// ---------------------------------------------------------------------------
// Drawing

wxCoord ClientListCtrl::OnMeasureItem(size_t) const { return m_rowHeight; }

// No row is ever highlighted as selected or current.
void ClientListCtrl::OnDrawBackground(wxDC&, const wxRect&, size_t) const {}

bool ClientListCtrl::OnlyLightDamaged(const wxRect& row) const {
    // Outside a paint (RenderRows) the update region is empty: draw everything.
    const wxRegion& update = GetUpdateRegion();
    if (update.IsEmpty()) return false;
    // The toolkit may merge the lights of several rows into one rectangle: the
    // band left of the check box holds nothing but the light (and the row frame,
    // which the separator draws in every case).
    wxRegion rest(row);
    rest.Subtract(wxRect(row.x, row.y, m_rowHeight - 1, row.height));
    rest.Intersect(update);
    return rest.IsEmpty();
}

void ClientListCtrl::OnDrawSeparator(wxDC& dc, wxRect& rect, size_t) const {
    if (CountRows() == 0) return;
    dc.SetPen(wxPen(m_gridColour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
    // The column lines lie right of the light: a paint of lights only keeps them.
    if (OnlyLightDamaged(rect)) return;
    // The column lines sit at fixed client x, whatever the row's own x.
    for (int c : m_columnX) dc.DrawLine(c, rect.y, c, rect.y + rect.height - 1);
}

void ClientListCtrl::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    wxString texts[kColumns];
    int activity;
    bool checked;
    {
        wxCriticalSectionLocker lock(m_lock);
        if (n >= m_items.GetCount()) return;
        const ClientListItem* item = m_items.Item(n)->GetData();
        for (int c = 0; c < kColumns; ++c) texts[c] = item->m_texts[c];
        activity = item->m_activity.load();
        checked = item->m_checked;
    }

    // In a paint for changed lights only, the rest of the row is left as it is.
    const bool lightOnly = OnlyLightDamaged(rect);

    if (m_activityImages && activity >= 0 && activity < m_activityImages->GetImageCount())
        m_activityImages->Draw(activity, dc, rect.x + 1, rect.y + 1, wxIMAGELIST_DRAW_NORMAL);
    if (lightOnly) return;

    dc.SetFont(m_font);
    const wxRect box(rect.x + m_rowHeight - 1, rect.y + 1, m_rowHeight - 2, m_rowHeight - 2);
    dc.SetPen(wxPen(m_gridColour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(box);
    // The platform's mark, kept inside the frame so that the frame stays visible.
    if (checked)
        wxRendererNative::Get().DrawCheckMark(const_cast<ClientListCtrl*>(this), dc, wxRect(box).Deflate(2));

    // The texts are kept as given (rows are found by the name as the sender sent
    // it); control characters in them are drawn as U+FFFD, so that a name with a
    // line break or tab shows whole, on the row's one line.
    for (wxString& text : texts) text = ShowableText(text);
    dc.SetTextForeground(*wxBLACK);
    const int th = dc.GetTextExtent(texts[0]).y;
    const int ty = rect.y + (m_rowHeight - th) / 2;

    // A long name is cut off at the second column.
    dc.SetClippingRegion(m_columnX[0], rect.y, m_columnX[1] - m_columnX[0], rect.height);
    dc.DrawText(texts[0], rect.x + m_columnX[0] + 4, ty);
    dc.DestroyClippingRegion();
    dc.SetClippingRegion(rect);
    dc.DrawText(texts[1], rect.x + m_columnX[1] + 4, ty);
    dc.DrawText(texts[2], rect.x + m_columnX[2] + 4, ty);
}

void ClientListCtrl::RenderRows(wxDC& dc, int width) const {
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const int rows = CountRows();
    for (int i = 0; i < rows; ++i) {
        wxRect r(0, i * m_rowHeight, width, m_rowHeight);
        dc.SetClippingRegion(r);
        OnDrawBackground(dc, r, size_t(i));
        OnDrawSeparator(dc, r, size_t(i));
        OnDrawItem(dc, r, size_t(i));
        dc.DestroyClippingRegion();
    }
}

// ---------------------------------------------------------------------------
// Event handlers

void ClientListCtrl::OnTimer(wxTimerEvent&) {
    bool stillLit = false;
    {
        wxCriticalSectionLocker lock(m_lock);
        for (ItemList::compatibility_iterator node = m_items.GetFirst(); node; node = node->GetNext()) {
            std::atomic<unsigned char>& a = node->GetData()->m_activity;
            // A flash from a worker between the read and the write must not be lost.
            unsigned char v = a.load();
            while (v < kActivityFrames - 1 && !a.compare_exchange_weak(v, (unsigned char)(v + 1))) {
            }
            stillLit = stillLit || (v < kActivityFrames - 1 && v + 1 < kActivityFrames - 1);
        }
    }
    // Shown in the next live frame, with whatever else changed by then.
    if (m_clock) m_clock->MarkDue(this);
    // Every light idle: nothing to fade. A light lit after this look marks the
    // list for the next live frame, which starts the timer again.
    if (!stillLit) m_timer.Stop();
}

void ClientListCtrl::OnLeftDown(wxMouseEvent& event) {
    // Any click outside the check-box column is swallowed: rows are never selected.
    const wxPoint pt = event.GetPosition();
    if (!livemath::InCheckBoxColumn(pt.x, m_rowHeight, m_columnX[0])) return;
    const int row = VirtualHitTest(pt.y);
    if (row == wxNOT_FOUND) return;
    bool checked;
    {
        wxCriticalSectionLocker lock(m_lock);
        if (row < 0 || size_t(row) >= m_items.GetCount()) return;
        ClientListItem* item = m_items.Item(size_t(row))->GetData();
        item->m_checked = !item->m_checked;
        checked = item->m_checked;
    }
    try {
        wxCommandEvent toggled(wxEVT_CHECKLISTBOX, GetId());
        toggled.SetInt(row);
        toggled.SetExtraLong(checked ? 1 : 0);
        toggled.SetEventObject(this);
        if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(toggled);
    } catch (...) {
        // A failing receiver must not take the toolkit down.
    }
    if (row < CountRows()) RefreshRow(size_t(row));
}

void ClientListCtrl::OnKeyDown(wxKeyEvent& event) { ForwardTabToParent(this, event); }

void ClientListCtrl::OnMotion(wxMouseEvent& event) { event.Skip(); }
void ClientListCtrl::OnLeftUp(wxMouseEvent& event) { event.Skip(); }
void ClientListCtrl::OnSetFocus(wxFocusEvent& event) { event.Skip(); }
void ClientListCtrl::OnKillFocus(wxFocusEvent& event) { event.Skip(); }
