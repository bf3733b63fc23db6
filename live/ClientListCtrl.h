// List of the connected senders in the server window: one row per session with
// an activity light that flashes when a record arrives and fades on a 40 ms
// timer, a check box that shows or hides the sender's live plot, and three text
// columns (client name, sender text, session start). The sender column is as wide
// as the widest sender text shown, measured with the list's font. Texts are kept
// as given and drawn on the row's one line: control characters show as U+FFFD.
//
// Repaints: only what changed is repainted (a light that stepped, a row's text or
// check box); adding or removing a row repaints the list. The fade timer runs
// only while some light is lit and stops when all are idle; its steps and the
// lights lit by workers are shown in the shared live frame, together with the
// meters' new rows.
//
// Threads: everything runs on the user-interface thread except FindByName and
// Activity, which any thread may call (the sessions' workers do). The rows are
// guarded by the list's own lock; a row's activity frame is atomic. Activity never
// calls the toolkit: it marks the list for the shared live frame (LiveFrame.h),
// which repaints the lit rows and starts the fade timer on the user-interface
// thread. A caller may hold its own lock while calling in; the list's lock is
// never held while it calls out. Worker calls must not be made once the list's
// destruction has begun.
//
// Toggling a check box sends a wxCommandEvent of type wxEVT_CHECKLISTBOX
// (wxEVT_COMMAND_CHECKLISTBOX_TOGGLED) to the parent's event handler: the list's
// id, GetInt() the row, GetExtraLong() 1 when now checked and 0 when not, the list
// as event object.
#pragma once

#include <atomic>
#include <vector>
#include <wx/imaglist.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/vlbox.h>

#include "LiveFrame.h"

// One row of the client list.
class ClientListItem : public wxObject {
public:
    explicit ClientListItem(const wxString& name = wxString());
    ~ClientListItem() override;

    wxString m_texts[3];  // 0 client name, 1 sender text, 2 start date and time
    std::atomic<unsigned char> m_activity{9};  // light frame: 0 just active .. 9 idle
    bool m_checked = true;
};

WX_DECLARE_LIST(ClientListItem, ItemList);  // does not own its elements

class ClientListCtrl : public wxVListBox, private LiveFrameClient {
public:
    // Columns and frames of the light.
    static const int kColumns = 3;
    static const int kActivityFrames = 10;
    static const int kTimerId = 1;
    static const int kTimerMs = 40;

    // For dynamic creation; Create makes the window.
    ClientListCtrl();
    ClientListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0);
    ~ClientListCtrl() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Rows (index = position, from 0). User-interface thread unless noted.
    // A new row: name in column 0, idle light, checked; returns its index.
    int Add(const wxString& name);
    // Replaces one column's text and repaints the row (the whole list when the
    // sender column's width changes); an unknown row or column is ignored.
    void SetItemText(int row, int column, const wxString& text);
    // Removes a row; the rows after it move up. An unknown row is ignored.
    void Delete(int row);
    // Removes every row.
    void Clear();
    // Any thread: lights the row's activity light (frame 0); the row is repainted
    // in the next live frame. An unknown row is ignored.
    void Activity(int row);
    // Any thread: index of the first row whose name equals name exactly, or -1.
    int FindByName(const wxString& name) const;

    // Snapshots (any thread).
    int CountRows() const;
    wxString GetItemText(int row, int column) const;  // empty when unknown
    bool IsChecked(int row) const;                    // false when unknown
    int GetActivity(int row) const;                   // -1 when unknown

    // Left edge of text column 0, 1 or 2 in client coordinates (-1 when unknown).
    int GetColumnX(int column) const;
    // The font of the row texts.
    const wxFont& GetTextFont() const { return m_font; }
    // True while the fade timer runs (some light is not yet idle).
    bool IsFadeTimerRunning() const { return m_timer.IsRunning(); }

    // Draws rows as the list's own paint does, top row at y 0, into any dc of
    // the given width (for pictures and tests).
    void RenderRows(wxDC& dc, int width) const;

protected:
    wxSize DoGetBestSize() const override;
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawSeparator(wxDC& dc, wxRect& rect, size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

private:
    void Init();
    void OnLiveFrame() override;
    // The light's rectangle in row rectangle r.
    wxRect LightRect(const wxRect& r) const;
    // After a repaint of the whole list is requested: every light counts as shown.
    void NoteLightsShown();
    // Repaints the whole list after rows were added or removed.
    void RepaintRows();
    // True inside a paint that leaves row r unchanged apart from its light.
    bool OnlyLightDamaged(const wxRect& row) const;
    void DeleteAllRows();
    // Sets the sender column's width from the texts it shows; true when the
    // column edges moved.
    bool FitColumns();

    void OnMotion(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnTimer(wxTimerEvent& event);

    wxColour m_gridColour;
    wxFont m_font;
    int m_rowHeight = 17;
    int m_columnX[kColumns] = {31, 170, 220};
    ItemList m_items;                       // guarded by m_lock
    wxImageList* m_activityImages = nullptr;  // owned
    wxTimer m_timer;
    mutable wxCriticalSection m_lock;
    LiveFrameClock* m_clock = nullptr;  // set on creation, before any worker lights a row
    std::vector<int> m_shownActivity;   // light frame last shown per row (user-interface thread)

    wxDECLARE_DYNAMIC_CLASS(ClientListCtrl);
    wxDECLARE_EVENT_TABLE();
};
