// The time-range dialog and the viewer's two commands that use it.
//
// TimeRange asks for a time-of-day range as a start and a duration, shows the
// resulting end and lets the user choose plot 1, plot 2 or both. While it is
// shown the duration stays within 00:01:00 .. 23:59:59 and start + duration
// within the day (the end never passes 23:59:59): a change that would break this
// moves the start back, never the duration. A stored pair that breaks it (a
// hand-edited configuration) is brought back inside when the dialog opens.
// All arithmetic is in whole seconds since midnight, never through local dates,
// so a daylight-saving day cannot move a range.
//
// "Zoom to time range" and "Select time range" open it with their own stored
// range, apply the result to the chosen plots (in half-seconds) and store it in
// the application's members and the configuration (RunTimeRangeCommand).
#pragma once

#include <wx/dialog.h>

#include <functional>

class TimePicker;
class ZebConfig;
class wxRadioBox;
class wxSpinEvent;
class wxStaticText;

// The invariants of the dialog, as plain arithmetic on seconds since midnight.
namespace TimeRangeMath {

constexpr int kMinDuration = 60;     // 00:01:00
constexpr int kLastSecond = 86399;   // 23:59:59

struct Range {
    int start = 0;     // seconds since midnight
    int duration = 0;  // seconds
    int End() const { return start + duration; }
    bool operator==(const Range& o) const { return start == o.start && duration == o.duration; }
};

// A stored pair brought inside the invariants: the duration (end - start)
// into 60 .. 86399, the start into 0 .. 86399, then the start moved back until
// the end is at most 86399. A pair that keeps them comes back unchanged.
Range FromStored(int start, int end);

// The start picker moved to s while the duration is d: the start, moved back
// when s + d would pass 86399.
int StartAfterChange(int s, int d);

// The duration picker moved to d while the start is s: the duration clamped to
// 60 .. 86399 and the start moved back when needed.
Range AfterDurationChange(int s, int d);

}  // namespace TimeRangeMath

class TimeRange : public wxDialog {
public:
    enum {
        ID_TIMERANGE = 10029,
        ID_START = 10030,
        ID_DURATION = 10031,
        ID_END = 10032,
        ID_PLOT = 10000
    };

    TimeRange();
    TimeRange(wxWindow* parent, wxWindowID id = ID_TIMERANGE, const wxString& caption = _("Select time range"),
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
              long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    ~TimeRange() override = default;

    bool Create(wxWindow* parent, wxWindowID id = ID_TIMERANGE, const wxString& caption = _("Select time range"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    void Init();
    void CreateControls();

    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    // Sets the end label from the two pickers.
    void UpdateEndLabel();

    TimePicker* m_startPicker;
    TimePicker* m_durationPicker;
    wxStaticText* m_endLabel;
    wxRadioBox* m_plotBox;
    int m_plot;   // 0 plot 1, 1 plot 2, 2 both; bound to m_plotBox by a validator
    int m_start;  // seconds since midnight: input before showing, result after OK
    int m_end;    // seconds since midnight: input before showing, result after OK

protected:
    void OnInitDialog(wxInitDialogEvent& event);
    void OnStartChanged(wxSpinEvent& event);
    void OnDurationChanged(wxSpinEvent& event);
    void OnOK(wxCommandEvent& event);

private:
    wxDECLARE_DYNAMIC_CLASS(TimeRange);
    wxDECLARE_EVENT_TABLE();
};

// Where one command keeps its last range: two members of the application object
// and their keys in the configuration.
struct TimeRangeStore {
    int& start;
    int& end;
    ZebConfig& config;
    wxString startKey;
    wxString endKey;
    wxString group = "Internal";  // the application's settings group
};

// "Zoom to time range": "RangeStart" / "RangeEnd".
TimeRangeStore ZoomRangeStore(ZebConfig& config, int& start, int& end);
// "Select time range": "SelRangeStart" / "SelRangeEnd".
TimeRangeStore SelectRangeStore(ZebConfig& config, int& start, int& end);

// Applies a range to one plot: plot 0 or 1, start and end in half-seconds.
using TimeRangeApply = std::function<void(int plot, int start, int end)>;
// Shows the dialog modally and returns its result (tests answer it here).
using TimeRangeShow = std::function<int(TimeRange& dialog)>;

// One run of either command: opens the dialog (parent, id 10029, "Select time
// range") with the stored range and the plot preselected by which plots hold
// files (the choice enabled only when both do); on OK stores the range in the
// members, applies it to plot 1, plot 2 or plot 1 then plot 2, and writes both
// keys. Cancel changes nothing. With no plot holding files nothing is opened.
// Returns the dialog's result (wxID_CANCEL when nothing was opened).
int RunTimeRangeCommand(wxWindow* parent, const TimeRangeStore& store, unsigned plot1Files, unsigned plot2Files,
                        const TimeRangeApply& apply, const TimeRangeShow& show = nullptr);
