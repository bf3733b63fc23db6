/*
 * A time-of-day entry in two parts: TpTextCtrl turns keys into part choices and steps, and
 * TimePicker holds the value as whole seconds in m_seconds and builds the change event. m_time
 * mirrors the value with a date, and m_seen records the last m_time the picker wrote itself. Sync
 * compares the two before every read or change, so a time an owner writes straight into m_time is
 * taken over. Every key or spin path steps the value and then calls UpdateText(true), which
 * redraws the text, selects the part and sends one change event. The spin button idles at 0 and is
 * put back there after each click, so only the sign of its value is read.
 */
#include "TimePicker.h"

#include <algorithm>

#include "TimeOfDay.h"

// ---------------------------------------------------------------------------
// TpTextCtrl
// ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(TpTextCtrl, wxTextCtrl)
    EVT_KEY_DOWN(TpTextCtrl::OnKeyDown)
wxEND_EVENT_TABLE()

TpTextCtrl::TpTextCtrl(TimePicker* picker, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxTextCtrl(picker, id, wxEmptyString, pos, size, wxTE_READONLY, wxDefaultValidator, "text"),
      m_part(0),
      m_picker(picker) {}

// Each part takes three characters ("HH:"), so dividing the caret by three gives the part. For
// example, caret 4 gives 1 (minutes), and caret 8, the end of the text, gives 2.
int TpTextCtrl::PartAtCaret() const {
    const long pos = GetInsertionPoint();
    return int(std::clamp(pos / 3, 0L, 2L));
}

// ChangeValue replaces the text without a text event, so the only event a step produces is the
// picker's own change event.
void TpTextCtrl::UpdateText(bool notify) {
    if (m_picker) ChangeValue(m_picker->GetTimeText());
    if (notify) SetFocus();
    m_part = std::clamp(m_part, 0, 2);
    // Selects the two digits of the part: part 1 selects characters 3 to 5, the "MM".
    SetSelection(m_part * 3, m_part * 3 + 2);
    if (notify && m_picker) m_picker->SendChangeEvent();
}

void TpTextCtrl::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    switch (key) {
        case WXK_TAB:
            // The toolkit moves the focus on to the next control (the spin
            // button takes no keyboard focus, so Tab leaves the picker).
            Navigate((event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward) |
                     wxNavigationKeyEvent::FromTab);
            return;
        case WXK_ESCAPE:
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            event.Skip();  // the dialog's default and cancel handling
            return;
        default:
            break;
    }
    // The part is read again from the caret before the arrows act, so a mouse click that moved the
    // caret chooses the part.
    m_part = PartAtCaret();
    switch (key) {
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            // Left from hours wraps round to seconds, and Right from seconds wraps round to hours.
            m_part = m_part == 0 ? 2 : m_part - 1;
            UpdateText(true);
            break;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            m_part = m_part == 2 ? 0 : m_part + 1;
            UpdateText(true);
            break;
        case WXK_UP:
        case WXK_NUMPAD_UP:
            // With no picker the value stays the same, but the text is still refreshed and
            // selected.
            if (m_picker) m_picker->Step(m_part, +1);
            UpdateText(true);
            break;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            if (m_picker) m_picker->Step(m_part, -1);
            UpdateText(true);
            break;
        default:
            break;  // swallowed: the text never changes by typing
    }
}

// ---------------------------------------------------------------------------
// TimePicker
// ---------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(TimePicker, wxControl);

wxBEGIN_EVENT_TABLE(TimePicker, wxControl)
    EVT_SPIN(TimePicker::ID_SPIN, TimePicker::OnSpin)
    EVT_SIZE(TimePicker::OnSize)
wxEND_EVENT_TABLE()

TimePicker::TimePicker() : m_postEvent(false), m_textCtrl(nullptr), m_spin(nullptr) {}

TimePicker::TimePicker(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                       const wxValidator& validator)
    : m_postEvent(false), m_textCtrl(nullptr), m_spin(nullptr) {
    Create(parent, id, pos, size, style, validator);
}

void TimePicker::Init() { m_postEvent = false; }

bool TimePicker::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                        const wxValidator& validator) {
    // No border is added, so the text and the spin button fill the control.
    if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, validator, "control")) return false;
    m_time = wxDateTime::Today();
    m_seconds = 0;
    // m_seen equals m_time, so the first Sync sees no outside write and keeps m_seconds at 0,
    // which is today's midnight.
    m_seen = m_time;

    m_textCtrl = new TpTextCtrl(this, ID_TEXT, wxPoint(0, 0), wxDefaultSize);
    // Eight characters is the length of "HH:MM:SS".
    m_textCtrl->SetMaxLength(8);
    m_textCtrl->ChangeValue(GetTimeText());
    // Nine characters wide, but never narrower than the entry needs for the
    // text plus its own padding.
    const int textW = std::max(9 * m_textCtrl->GetCharWidth(),
                               m_textCtrl->GetSizeFromTextSize(m_textCtrl->GetTextExtent("00:00:00 ").x).x);
    const int textH = m_textCtrl->GetBestSize().y;
    m_textCtrl->SetSize(0, 0, textW, textH);

    m_spin = new wxSpinButton(this, ID_SPIN, wxPoint(textW, 0), wxSize(-1, textH),
                              wxSP_VERTICAL | wxSP_ARROW_KEYS, "wxSpinButton");
    // The arrows are for the mouse; the keyboard works in the text.
    m_spin->SetCanFocus(false);
    m_spin->DisableFocusFromKeyboard();
    // The range -1..1 with a rest value of 0 lets each click move the value to +1 or -1. OnSpin
    // reads the sign and then sets the value back to 0.
    m_spin->SetRange(-1, 1);
    m_spin->SetValue(0);

    const wxSize best = DoGetBestSize();
    SetMinSize(best);
    // An asked-for size smaller than the children's best size is raised to it.
    SetSize(std::max(size.x, best.x), std::max(size.y, best.y));
    LayoutChildren();
    return true;
}

wxSize TimePicker::DoGetBestSize() const {
    // Before Create has made the children, the base class decides the best size.
    if (!m_textCtrl || !m_spin) return wxControl::DoGetBestSize();
    const wxSize text(m_textCtrl->GetSize().x, m_textCtrl->GetBestSize().y);
    const wxSize spin = m_spin->GetBestSize();
    return wxSize(text.x + spin.x, std::max(text.y, spin.y));
}

void TimePicker::LayoutChildren() {
    if (!m_textCtrl || !m_spin) return;
    const wxSize client = GetClientSize();
    const int spinW = m_spin->GetBestSize().x;
    // The text gets whatever width the spin button leaves, and never less than 1 pixel.
    const int textW = std::max(1, client.x - spinW);
    m_textCtrl->SetSize(0, 0, textW, client.y);
    m_spin->SetSize(textW, 0, spinW, client.y);
}

void TimePicker::OnSize(wxSizeEvent& event) {
    LayoutChildren();
    event.Skip();
}

// m_time differs from m_seen only after an owner wrote it directly. Then m_seconds is taken from
// m_time's local hour, minute and second, or 0 for an invalid time. The members are mutable so
// that const getters can call this.
void TimePicker::Sync() const {
    const bool same = m_time.IsValid() == m_seen.IsValid() &&
                      (!m_time.IsValid() || m_time.GetValue() == m_seen.GetValue());
    if (same) return;
    m_seconds = m_time.IsValid()
                    ? TimeOfDay::FromHms(m_time.GetHour(), m_time.GetMinute(), m_time.GetSecond())
                    : 0;
    m_seen = m_time;
}

wxDateTime TimePicker::DateAt(int seconds) const {
    // An invalid m_time falls back to today's date. The time is wrapped first, so 90000 becomes
    // 3600, which is 01:00:00.
    const wxDateTime date = m_time.IsValid() ? m_time : wxDateTime::Today();
    const int s = TimeOfDay::Wrap(seconds);
    // Inside a skipped hour the local clock cannot show this time; m_seconds
    // stays the value, m_time only carries the date.
    return wxDateTime(date.GetDay(), date.GetMonth(), date.GetYear(), wxDateTime::wxDateTime_t(s / 3600),
                      wxDateTime::wxDateTime_t(s / 60 % 60), wxDateTime::wxDateTime_t(s % 60));
}

int TimePicker::GetSeconds() const {
    Sync();
    return m_seconds;
}

void TimePicker::SetSeconds(int seconds) {
    Sync();
    m_seconds = TimeOfDay::Wrap(seconds);
    m_time = DateAt(m_seconds);
    // Recording m_seen as the new m_time makes the next Sync keep m_seconds, even when m_time's
    // clock cannot show the value.
    m_seen = m_time;
    if (m_textCtrl) m_textCtrl->UpdateText(false);
}

void TimePicker::Step(int part, int steps) {
    Sync();
    // For example, 23:59:30 stepped by +1 minute is 86430, which wraps to 30: 00:00:30 on the same
    // date.
    m_seconds = TimeOfDay::Step(m_seconds, part, steps);
    m_time = DateAt(m_seconds);
    m_seen = m_time;
}

// The text goes through GetSeconds, so a direct write to m_time shows here.
wxString TimePicker::GetTimeText() const { return wxString::FromUTF8(TimeOfDay::Format(GetSeconds())); }

void TimePicker::SendChangeEvent() {
    wxWindow* parent = GetParent();
    if (!parent) return;
    wxSpinEvent event(wxEVT_SPINCTRL, GetId());
    event.SetEventObject(this);
    // The event carries the wrapped seconds in its int and the shown text in its string.
    event.SetInt(GetSeconds());
    if (m_textCtrl) event.SetString(m_textCtrl->GetValue());
    // A posted event is queued and delivered later from the event loop. A processed one is handled
    // before this returns.
    if (m_postEvent)
        parent->GetEventHandler()->AddPendingEvent(event);
    else
        parent->GetEventHandler()->ProcessEvent(event);
}

void TimePicker::OnSpin(wxSpinEvent& event) {
    if (!m_textCtrl || !m_spin) return;
    // Read the caret before the focus moves: GTK selects the whole entry on focus.
    const bool hadFocus = FindFocus() == m_textCtrl;
    const long caret = m_textCtrl->GetInsertionPoint();
    if (!hadFocus) m_textCtrl->SetFocus();
    // The part comes from the caret read before the focus change, three characters per part,
    // clamped to 0..2.
    m_textCtrl->m_part = int(std::clamp(caret / 3, 0L, 2L));
    const int value = m_spin->GetValue();
    // A value of 0 steps nothing, but the text is still refreshed and the change event is still
    // sent.
    if (value > 0)
        Step(m_textCtrl->m_part, +1);
    else if (value < 0)
        Step(m_textCtrl->m_part, -1);
    m_textCtrl->UpdateText(true);
    m_spin->SetValue(0);  // both arrows stay usable
    event.Skip();         // the parent may see the spin too
}
