// TimePicker: a time-of-day entry. A read-only text "HH:MM:SS" with one part
// (hours, minutes or seconds) selected and a spin button beside it. The arrow
// keys choose the part (Left/Right) and step it (Up/Down), the spin button steps
// it; every step wraps around midnight and keeps the date. Each key or spin
// click sends one change event to the parent: a wxSpinEvent of type
// wxEVT_SPINCTRL with the picker's id, int = seconds since midnight (0..86399)
// and string = the shown text.
//
// The value is held as whole seconds since midnight, so a daylight-saving day
// neither skips nor repeats an hour. m_time carries the date and mirrors the
// value in local time; owners may still write m_time directly and then call
// m_textCtrl->UpdateText(false), but should read the value with GetSeconds():
// inside the hour that a spring-forward day skips, m_time cannot show it.
#pragma once

#include <wx/containr.h>
#include <wx/control.h>
#include <wx/datetime.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

class TimePicker;

// The text part of a TimePicker: owns the keyboard handling.
class TpTextCtrl : public wxTextCtrl {
public:
    TpTextCtrl(TimePicker* picker, wxWindowID id, const wxPoint& pos, const wxSize& size);
    ~TpTextCtrl() override = default;

    // Shows the picker's time and selects the current part; with notify, takes
    // the focus and sends the picker's change event.
    void UpdateText(bool notify);

    int m_part;             // 0 hours, 1 minutes, 2 seconds
    TimePicker* m_picker;   // the owner, which sends the change event

protected:
    // Arrow keys choose and step; Tab moves on; Escape and Return go to the
    // dialog; every other key is swallowed (the text is read-only).
    void OnKeyDown(wxKeyEvent& event);
    // The part under the caret.
    int PartAtCaret() const;

    wxDECLARE_EVENT_TABLE();
};

// A navigation-enabled control: focus given to the picker goes to its text.
class TimePicker : public wxNavigationEnabled<wxControl> {
public:
    enum { ID_TEXT = 12345, ID_SPIN = 12346 };

    TimePicker();
    TimePicker(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0,
               const wxValidator& validator = wxDefaultValidator);
    // Makes the control and its two children; the time starts as today 00:00:00.
    // The control is never smaller than its children's best sizes.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0,
                const wxValidator& validator = wxDefaultValidator);
    void Init();

    // Seconds since midnight (0..86399).
    int GetSeconds() const;
    // Sets the time of day (wrapped into one day; the date stays) and refreshes
    // the text without an event.
    void SetSeconds(int seconds);
    // Moves the time by `steps` of a part (0 hours, 1 minutes, 2 seconds),
    // wrapping around midnight; the date stays. No event, no text update.
    void Step(int part, int steps);
    // "HH:MM:SS" of the current value.
    wxString GetTimeText() const;

    // Builds and delivers the change event to the parent.
    void SendChangeEvent();

    bool m_postEvent;          // post the change event instead of processing it at once
    wxDateTime m_time;         // date of the picker; its local time of day mirrors the value
    TpTextCtrl* m_textCtrl;
    wxSpinButton* m_spin;

protected:
    wxSize DoGetBestSize() const override;
    void OnSpin(wxSpinEvent& event);
    void OnSize(wxSizeEvent& event);
    void LayoutChildren();

private:
    // Takes over a time that an owner wrote into m_time directly.
    void Sync() const;
    // m_time's date at the given time of day, local time.
    wxDateTime DateAt(int seconds) const;

    mutable int m_seconds = 0;
    mutable wxDateTime m_seen;  // m_time as last written by the picker itself

    wxDECLARE_DYNAMIC_CLASS(TimePicker);
    wxDECLARE_EVENT_TABLE();
};
