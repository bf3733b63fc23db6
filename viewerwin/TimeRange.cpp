/*
 * Lets the user choose a part of the day as a start and a duration, then stores it and applies it
 * to the plots. TimeRangeMath keeps a range inside the day: the duration is clamped between
 * kMinDuration and kLastSecond, and the start is pulled back so that start plus duration never
 * passes kLastSecond. RunTimeRangeCommand fills the dialog from a stored pair; OnInitDialog turns
 * the pair into picker values through FromStored. The spin handlers keep the pickers within the
 * day and refresh the end label, and OnOK reads the pickers back. After OK the command updates the
 * store, calls apply for the chosen plot or plots, and writes both configuration keys.
 */
#include "TimeRange.h"

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/valgen.h>

#include <algorithm>

#include "TimeOfDay.h"
#include "TimePicker.h"
#include "ZebConfig.h"

// ------------------------------------------------------------------ arithmetic

namespace TimeRangeMath {

// An end before its start gives a negative duration, which the clamp raises to kMinDuration. The
// start is then fitted against that duration.
Range FromStored(int start, int end) {
    Range r;
    // end - start in 64 bits: a hand-edited pair may hold any two ints.
    const long long duration = static_cast<long long>(end) - start;
    // Both clamp bounds are ints, so the cast back to int cannot lose anything.
    r.duration = static_cast<int>(std::clamp<long long>(duration, kMinDuration, kLastSecond));
    // The start is clamped into the day first. StartAfterChange then moves it back only if the
    // range would run past kLastSecond.
    r.start = StartAfterChange(std::clamp(start, 0, kLastSecond), r.duration);
    return r;
}

// The duration is kept and the start gives way: with s equal to kLastSecond - 10 and d equal to
// 30, the start becomes kLastSecond - 30, so the range ends exactly at kLastSecond.
int StartAfterChange(int s, int d) { return s + d > kLastSecond ? kLastSecond - d : s; }

// The duration is clamped before the start is fitted, so the start is checked against the duration
// that will actually be used.
Range AfterDurationChange(int s, int d) {
    Range r;
    r.duration = std::clamp(d, kMinDuration, kLastSecond);
    r.start = StartAfterChange(s, r.duration);
    return r;
}

}  // namespace TimeRangeMath

// ------------------------------------------------------------------ the dialog

wxIMPLEMENT_DYNAMIC_CLASS(TimeRange, wxDialog);

wxBEGIN_EVENT_TABLE(TimeRange, wxDialog)
    EVT_INIT_DIALOG(TimeRange::OnInitDialog)
    EVT_SPINCTRL(TimeRange::ID_START, TimeRange::OnStartChanged)
    EVT_SPINCTRL(TimeRange::ID_DURATION, TimeRange::OnDurationChanged)
    EVT_BUTTON(wxID_OK, TimeRange::OnOK)
wxEND_EVENT_TABLE()

TimeRange::TimeRange() { Init(); }

TimeRange::TimeRange(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style) {
    Init();
    Create(parent, id, caption, pos, size, style);
}

void TimeRange::Init() {
    m_startPicker = nullptr;
    m_durationPicker = nullptr;
    m_endLabel = nullptr;
    m_plotBox = nullptr;
    m_plot = 0;
    m_start = 0;
    m_end = 60;
}

bool TimeRange::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style) {
    // Blocks the dialog's command events from travelling up to the parent window. It is set before
    // wxDialog::Create, so the window is created with it.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, "dialog")) return false;
    CreateControls();
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void TimeRange::CreateControls() {
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    // Three rows of a label and its control: start, duration and end.
    wxFlexGridSizer* grid = new wxFlexGridSizer(3, 2, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL, 0);

    auto label = [&](const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_STATIC, text), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    };
    label(_("Start:"));
    m_startPicker = new TimePicker(this, ID_START, wxDefaultPosition, wxSize(70, 20), 0);
    grid->Add(m_startPicker, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    label(_("Duration:"));
    m_durationPicker = new TimePicker(this, ID_DURATION, wxDefaultPosition, wxSize(70, 20), 0);
    grid->Add(m_durationPicker, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    label(_("End:"));
    m_endLabel = new wxStaticText(this, ID_END, _("__:__:__"), wxDefaultPosition, wxDefaultSize,
                                  wxST_NO_AUTORESIZE);
    // The label keeps the size it is given, so give it room for any end time,
    // not just for its first text: digits differ in width in most fonts.
    wxSize room = m_endLabel->GetBestSize();
    // Measures the end label with each digit repeated in every position and keeps the largest
    // size.
    for (char d = '0'; d <= '9'; ++d) {
        m_endLabel->SetLabel(wxString::Format("%c%c:%c%c:%c%c", d, d, d, d, d, d));
        m_endLabel->InvalidateBestSize();
        room.IncTo(m_endLabel->GetBestSize());
    }
    // Puts the placeholder back after the measuring. The minimum size found above keeps the room
    // for any time.
    m_endLabel->SetLabel(_("__:__:__"));
    m_endLabel->InvalidateBestSize();
    m_endLabel->SetMinSize(room);
    grid->Add(m_endLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // The selection index is 0 for plot 1, 1 for plot 2 and 2 for both; the validator copies it to
    // and from m_plot. The box stays disabled unless the command finds files in both plots.
    const wxString items[] = {_("&1"), _("&2"), _("&Both")};
    m_plotBox = new wxRadioBox(this, ID_PLOT, _("Plot"), wxDefaultPosition, wxDefaultSize, 3, items, 1,
                               wxRA_SPECIFY_ROWS);
    m_plotBox->SetSelection(0);
    m_plotBox->Enable(false);
    m_plotBox->SetValidator(wxGenericValidator(&m_plot));
    top->Add(m_plotBox, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    top->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
             wxEXPAND | wxALL, 5);

    wxStdDialogButtonSizer* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

wxBitmap TimeRange::GetBitmapResource(const wxString&) { return wxNullBitmap; }
wxIcon TimeRange::GetIconResource(const wxString&) { return wxNullIcon; }

void TimeRange::UpdateEndLabel() {
    // Both pickers are adjusted by the handlers so that this sum stays within the day.
    const int end = m_startPicker->GetSeconds() + m_durationPicker->GetSeconds();
    m_endLabel->SetLabel(wxString::FromUTF8(TimeOfDay::Format(end).c_str()));
}

void TimeRange::OnInitDialog(wxInitDialogEvent& event) {
    const TimeRangeMath::Range r = TimeRangeMath::FromStored(m_start, m_end);
    m_startPicker->SetSeconds(r.start);
    m_durationPicker->SetSeconds(r.duration);
    UpdateEndLabel();
    event.Skip();  // the validator shows m_plot
}

void TimeRange::OnStartChanged(wxSpinEvent& event) {
    // The picker is rewritten only when the start had to move back, so that the range ends at
    // kLastSecond.
    const int start = TimeRangeMath::StartAfterChange(event.GetInt(), m_durationPicker->GetSeconds());
    if (start != event.GetInt()) m_startPicker->SetSeconds(start);
    UpdateEndLabel();
}

void TimeRange::OnDurationChanged(wxSpinEvent& event) {
    // Lengthening the duration near the end of the day can move the start back as well, so both
    // pickers may be rewritten.
    const TimeRangeMath::Range r = TimeRangeMath::AfterDurationChange(m_startPicker->GetSeconds(), event.GetInt());
    if (r.duration != event.GetInt()) m_durationPicker->SetSeconds(r.duration);
    if (r.start != m_startPicker->GetSeconds()) m_startPicker->SetSeconds(r.start);
    UpdateEndLabel();
}

void TimeRange::OnOK(wxCommandEvent& event) {
    m_start = m_startPicker->GetSeconds();
    // The end is derived from the pickers and not read from the label.
    m_end = m_start + m_durationPicker->GetSeconds();
    event.Skip();  // validation, m_plot from the radio box, end of the modal loop
}

// ------------------------------------------------------------------ commands

TimeRangeStore ZoomRangeStore(ZebConfig& config, int& start, int& end) {
    return TimeRangeStore{start, end, config, "RangeStart", "RangeEnd"};
}

TimeRangeStore SelectRangeStore(ZebConfig& config, int& start, int& end) {
    return TimeRangeStore{start, end, config, "SelRangeStart", "SelRangeEnd"};
}

int RunTimeRangeCommand(wxWindow* parent, const TimeRangeStore& store, unsigned plot1Files, unsigned plot2Files,
                        const TimeRangeApply& apply, const TimeRangeShow& show) {
    // With no files in either plot, no dialog is shown and the call reports a cancel.
    if (plot1Files == 0 && plot2Files == 0) return wxID_CANCEL;
    TimeRange dialog(parent, TimeRange::ID_TIMERANGE, _("Select time range"), wxDefaultPosition, wxSize(400, 300),
                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    if (plot1Files && plot2Files) dialog.m_plotBox->Enable(true);
    // When only one plot has files, m_plot is set to that plot while its box stays disabled.
    if (plot1Files && !plot2Files) dialog.m_plot = 0;
    else if (!plot1Files && plot2Files) dialog.m_plot = 1;
    dialog.m_start = store.start;
    dialog.m_end = store.end;

    // The show hook, when given, takes the place of ShowModal.
    const int result = show ? show(dialog) : dialog.ShowModal();
    if (result != wxID_OK) return result;

    store.start = dialog.m_start;
    store.end = dialog.m_end;
    const int plot = dialog.m_plot;
    if (apply) {
        // apply receives half-seconds: a stored start of 3600 seconds is passed as 7200.
        if (plot == 0 || plot == 2) apply(0, 2 * store.start, 2 * store.end);
        if (plot == 1 || plot == 2) apply(1, 2 * store.start, 2 * store.end);
    }
    // The configuration is written only after OK, with the same values the store now holds.
    store.config.WriteInt(store.group, store.startKey, store.start);
    store.config.WriteInt(store.group, store.endKey, store.end);
    return result;
}
