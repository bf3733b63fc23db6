// The time-range dialog and its two commands under Xvfb, as one table: the
// stored pair it opens with (clamped when it breaks the invariants), the plot
// preselection and whether the choice is enabled, picker changes, OK or Cancel,
// and afterwards the stored members, the configuration keys and which plots got
// the range.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>

#include <functional>
#include <vector>

#include "Screenshot.h"
#include "TestSupport.h"
#include "TimePicker.h"
#include "TimeRange.h"
#include "ZebConfig.h"

namespace {

void Click(wxWindow* button) {
    wxCommandEvent ev(wxEVT_BUTTON, button->GetId());
    ev.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(ev);
}

// What the user does: a picker moved to a value (as a key or spin step does).
struct Step {
    int picker;  // TimeRange::ID_START or ID_DURATION
    int seconds;
};

struct Case {
    const char* what;
    bool select;          // "Select time range" (else "Zoom to time range")
    int storedStart, storedEnd;
    unsigned files1, files2;
    // shown when the dialog opens
    int openStart, openDuration;
    const char* openEnd;
    int preselected;
    bool choiceEnabled;
    // user input
    std::vector<Step> steps;
    int choose;  // radio item chosen before OK, -1 none
    bool ok;
    // after the steps
    int start, duration;
    const char* end;
    // applied: {plot, start, end} in half-seconds
    std::vector<std::vector<int>> applied;
};

const Case kCases[] = {
    {"defaults", false, 0, 180, 1, 0, 0, 180, "00:03:00", 0, false, {}, -1, true, 0, 180, "00:03:00",
     {{0, 0, 360}}},
    {"start pushed back by the duration", false, 0, 7200, 1, 0, 0, 7200, "02:00:00", 0, false,
     {{TimeRange::ID_START, 23 * 3600}}, -1, true, 21 * 3600 + 3599, 7200, "23:59:59",
     {{0, 2 * (21 * 3600 + 3599), 2 * 86399}}},
    {"duration under a minute", true, 3600, 3900, 1, 0, 3600, 300, "01:05:00", 0, false,
     {{TimeRange::ID_DURATION, 59}}, -1, true, 3600, 60, "01:01:00", {{0, 7200, 7320}}},
    {"duration raised at 23:00", true, 0, 1800, 1, 0, 0, 1800, "00:30:00", 0, false,
     {{TimeRange::ID_START, 23 * 3600}, {TimeRange::ID_DURATION, 5400}}, -1, true, 22 * 3600 + 1799, 5400,
     "23:59:59", {{0, 2 * (22 * 3600 + 1799), 2 * 86399}}},
    {"only plot 2", false, 600, 1200, 0, 2, 600, 600, "00:20:00", 1, false, {}, -1, true, 600, 600, "00:20:00",
     {{1, 1200, 2400}}},
    {"both, first preselected", true, 600, 1200, 1, 1, 600, 600, "00:20:00", 0, true, {}, -1, true, 600, 600,
     "00:20:00", {{0, 1200, 2400}}},
    {"both, Both chosen", false, 600, 1200, 3, 1, 600, 600, "00:20:00", 0, true, {}, 2, true, 600, 600,
     "00:20:00", {{0, 1200, 2400}, {1, 1200, 2400}}},
    {"both, 2 chosen", true, 600, 1200, 1, 1, 600, 600, "00:20:00", 0, true, {}, 1, true, 600, 600, "00:20:00",
     {{1, 1200, 2400}}},
    {"cancel after changes", false, 600, 1200, 1, 0, 600, 600, "00:20:00", 0, false,
     {{TimeRange::ID_START, 7200}}, -1, false, 7200, 600, "02:10:00", {}},
    {"stored end before start", false, 5000, 100, 1, 0, 5000, 60, "01:24:20", 0, false, {}, -1, true, 5000, 60,
     "01:24:20", {{0, 10000, 10120}}},
    {"stored end past the day", true, 86000, 90000, 1, 0, 82399, 4000, "23:59:59", 0, false, {}, -1, true, 82399,
     4000, "23:59:59", {{0, 2 * 82399, 2 * 86399}}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class TimeRangeTable : public ::testing::TestWithParam<Case> {};

TEST_P(TimeRangeTable, Command) {
    const Case& c = GetParam();
    ZebConfig config;
    int start = c.storedStart, end = c.storedEnd;
    const TimeRangeStore store =
        c.select ? SelectRangeStore(config, start, end) : ZoomRangeStore(config, start, end);
    std::vector<std::vector<int>> applied;
    bool shown = false;

    auto show = [&](TimeRange& dlg) {
        dlg.CallAfter([&] {
            shown = true;
            EXPECT_EQ(dlg.GetId(), 10029);
            EXPECT_EQ(dlg.GetTitle(), "Select time range");
            EXPECT_EQ(dlg.m_startPicker->GetSeconds(), c.openStart);
            EXPECT_EQ(dlg.m_durationPicker->GetSeconds(), c.openDuration);
            EXPECT_EQ(dlg.m_endLabel->GetLabel(), c.openEnd);
            EXPECT_EQ(dlg.m_plotBox->GetSelection(), c.preselected);
            EXPECT_EQ(dlg.m_plotBox->IsEnabled(), c.choiceEnabled);
            for (const Step& s : c.steps) {
                TimePicker* picker = s.picker == TimeRange::ID_START ? dlg.m_startPicker : dlg.m_durationPicker;
                picker->SetSeconds(s.seconds);
                picker->SendChangeEvent();
            }
            EXPECT_EQ(dlg.m_startPicker->GetSeconds(), c.start);
            EXPECT_EQ(dlg.m_durationPicker->GetSeconds(), c.duration);
            EXPECT_EQ(dlg.m_endLabel->GetLabel(), c.end);
            if (c.choose >= 0) dlg.m_plotBox->SetSelection(c.choose);
            Click(dlg.FindWindow(c.ok ? wxID_OK : wxID_CANCEL));
        });
        return dlg.ShowModal();
    };
    const int result = RunTimeRangeCommand(nullptr, store, c.files1, c.files2,
                                           [&](int plot, int s, int e) { applied.push_back({plot, s, e}); }, show);
    ASSERT_TRUE(shown);
    EXPECT_EQ(result, c.ok ? wxID_OK : wxID_CANCEL);
    EXPECT_EQ(applied, c.applied);

    const wxString startKey = c.select ? "SelRangeStart" : "RangeStart";
    const wxString endKey = c.select ? "SelRangeEnd" : "RangeEnd";
    const wxString otherKey = c.select ? "RangeStart" : "SelRangeStart";
    EXPECT_EQ(config.GetEntryType("Internal", otherKey), -1);
    if (c.ok) {
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.start + c.duration);
        int stored = -1;
        EXPECT_EQ(config.ReadInt("Internal", startKey, stored), c.start);
        EXPECT_EQ(config.ReadInt("Internal", endKey, stored), c.start + c.duration);
    } else {
        EXPECT_EQ(start, c.storedStart);
        EXPECT_EQ(end, c.storedEnd);
        EXPECT_EQ(config.GetEntryType("Internal", startKey), -1);
        EXPECT_EQ(config.GetEntryType("Internal", endKey), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeRangeTable, ::testing::ValuesIn(kCases));

// With no plot holding files nothing is opened or changed.
TEST(TimeRangeCommand, NothingWithoutFiles) {
    ZebConfig config;
    int start = 5, end = 10;
    bool shown = false;
    const int result = RunTimeRangeCommand(
        nullptr, ZoomRangeStore(config, start, end), 0, 0, [](int, int, int) { ADD_FAILURE(); },
        [&](TimeRange&) {
            shown = true;
            return wxID_OK;
        });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_FALSE(shown);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 10);
}

// The dialog's own layout: the labels, the radio items in one row, the end
// label that does not resize, and a size fitted to its controls.
TEST(TimeRangeDialog, Layout) {
    TimeRange dlg(nullptr);
    EXPECT_EQ(dlg.GetName(), "dialog");
    EXPECT_EQ(dlg.m_plotBox->GetCount(), 3u);
    EXPECT_EQ(wxStripMenuCodes(dlg.m_plotBox->GetString(2)), "Both");  // GTK keeps no mnemonic marks
    EXPECT_EQ(dlg.m_plotBox->GetRowCount(), 1u);
    EXPECT_FALSE(dlg.m_plotBox->IsEnabled());
    EXPECT_EQ(dlg.m_endLabel->GetLabel(), "__:__:__");
    EXPECT_TRUE(dlg.m_endLabel->HasFlag(wxST_NO_AUTORESIZE));
    EXPECT_EQ(dlg.m_start, 0);
    EXPECT_EQ(dlg.m_end, 60);
    EXPECT_EQ(dlg.GetSize(), dlg.GetMinSize());
    EXPECT_NE(dlg.GetSize(), wxSize(400, 300));
}

// The end label shows every end time whole: it is at least as wide as the
// widest "HH:MM:SS" its font can draw (each digit tried in every place), not
// just as wide as its first text "__:__:__". Measured with the label's own font
// on the shown dialog, whose picture goes to build/artifacts/.
TEST(TimeRangeDialog, EndTimeIsShownWhole) {
    TimeRange dlg(nullptr);
    dlg.m_start = 10 * 3600;
    dlg.m_end = 10 * 3600 + 90;  // 10:01:30
    dlg.InitDialog();
    dlg.Show();
    testsupport::PumpFor(100);
    ASSERT_EQ(dlg.m_endLabel->GetLabel(), "10:01:30");
    const int room = dlg.m_endLabel->GetClientSize().x;
    int widest = 0;
    wxString widestText;
    for (char d = '0'; d <= '9'; ++d) {
        const wxString t = wxString::Format("%c%c:%c%c:%c%c", d, d, d, d, d, d);
        const int w = dlg.m_endLabel->GetTextExtent(t).x;
        if (w > widest) {
            widest = w;
            widestText = t;
        }
    }
    EXPECT_GE(room, widest) << "\"" << widestText << "\" needs " << widest << " pixels";
    EXPECT_GE(room, dlg.m_endLabel->GetTextExtent("10:01:30").x);
    // The label's row holds it: it ends inside the dialog.
    EXPECT_LE(dlg.m_endLabel->GetRect().GetRight(), dlg.GetClientSize().x - 1);
    testsupport::SaveArtifact(testsupport::CaptureScreen(&dlg), "time_range_dialog.png");
    dlg.Hide();
}

}  // namespace

