// TimePicker with injected keys and spin events.
#include <ctime>
#include <wx/button.h>

#include "KroGuiFixture.h"
#include "TimeOfDay.h"
#include "TimePicker.h"

namespace {

class TimePickerTest : public KroGuiTest {
protected:
    // The picker gets id 10030, which the recorded events must carry. The button behind it gives
    // Tab somewhere to go. Only spin-control events are recorded, and pumping lets creation and
    // layout settle before any test runs.
    TimePickerTest() {
        m_picker = new TimePicker(m_panel, 10030, wxPoint(10, 10));
        m_after = new wxButton(m_panel, wxID_ANY, "after", wxPoint(10, 120));
        Record(wxEVT_SPINCTRL);
        testsupport::PumpFor(20);
    }
    // Puts the caret at pos and presses key in the text.
    void Press(int pos, int key) {
        // The caret position chooses the part being stepped. The part index is caret / 3: 0 is
        // hours, 1 is minutes, 2 is seconds.
        m_picker->m_textCtrl->SetInsertionPoint(pos);
        Key(m_picker->m_textCtrl, wxEVT_KEY_DOWN, key);
    }
    wxString Text() const { return m_picker->m_textCtrl->GetValue(); }
    // Only the calendar date is compared, because the tests change the time of day under it.
    void SameDate(const wxDateTime& a, const wxDateTime& b) {
        EXPECT_EQ(a.GetDay(), b.GetDay());
        EXPECT_EQ(a.GetMonth(), b.GetMonth());
        EXPECT_EQ(a.GetYear(), b.GetYear());
    }

    TimePicker* m_picker;
    wxButton* m_after;
};

}  // namespace

TEST_F(TimePickerTest, StartsAtMidnightTodayAndSizesFromChildren) {
    EXPECT_EQ(Text(), "00:00:00");
    EXPECT_EQ(m_picker->GetSeconds(), 0);
    SameDate(m_picker->m_time, wxDateTime::Today());
    // The children have fixed ids that are independent of the picker's own id 10030.
    EXPECT_EQ(m_picker->m_textCtrl->GetId(), 12345);
    EXPECT_EQ(m_picker->m_spin->GetId(), 12346);
    // The spin button only reports a direction of -1 or +1 and is reset to 0 after each step.
    EXPECT_EQ(m_picker->m_spin->GetMin(), -1);
    EXPECT_EQ(m_picker->m_spin->GetMax(), 1);
    const wxSize text = m_picker->m_textCtrl->GetSize(), spin = m_picker->m_spin->GetSize();
    // The best width is the sum of the children's widths. The best height is the taller of the
    // text and the spin button's best height.
    EXPECT_EQ(m_picker->GetBestSize(), wxSize(text.x + spin.x, std::max(text.y, m_picker->m_spin->GetBestSize().y)));
    EXPECT_GE(spin.x, m_picker->m_spin->GetBestSize().x);
    EXPECT_EQ(m_picker->m_spin->GetPosition().x, text.x) << "spin button right of the text";
    // Even when asked for the viewer's 70 x 20, the children keep their room.
    auto* small = new TimePicker(m_panel, wxID_ANY, wxPoint(10, 60), wxSize(70, 20));
    EXPECT_GE(small->GetSize().x, small->GetBestSize().x);
    EXPECT_GE(small->GetSize().y, small->GetBestSize().y);
}

// Each step across a wrap point: one event with the new seconds and text; the date stays.
TEST_F(TimePickerTest, StepsAcrossWrapPoints) {
    struct Case {
        int start, caret, key, expect;
        const char* text;
    };
    using TimeOfDay::FromHms;
    // The parts follow from caret / 3. Caret 0 and 2 step the hours, carets 3 and 4 the minutes,
    // and carets 7 and 8 the seconds.
    const Case cases[] = {
        {FromHms(23, 15, 0), 0, WXK_UP, 900, "00:15:00"},
        {0, 7, WXK_DOWN, 86399, "23:59:59"},
        {FromHms(10, 59, 59), 4, WXK_UP, 39659, "11:00:59"},
        {FromHms(12, 59, 30), 3, WXK_UP, FromHms(13, 0, 30), "13:00:30"},
        {FromHms(0, 30, 0), 2, WXK_DOWN, FromHms(23, 30, 0), "23:30:00"},
        {86399, 8, WXK_UP, 0, "00:00:00"},
    };
    for (const Case& c : cases) {
        // The date is put on the last day of a year so a wrap past midnight would show if it moved
        // the date.
        m_picker->m_time = wxDateTime(31, wxDateTime::Dec, 2026);  // last day of a year
        m_picker->SetSeconds(c.start);
        m_events.clear();
        Press(c.caret, c.key);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(m_picker->GetSeconds(), c.expect);
        EXPECT_EQ(Text(), c.text);
        ASSERT_EQ(m_events.size(), 1u);
        EXPECT_EQ(m_events[0].type, wxEVT_SPINCTRL);
        EXPECT_EQ(m_events[0].id, 10030);
        EXPECT_EQ(m_events[0].value, c.expect);
        EXPECT_EQ(m_events[0].text, c.text);
        SameDate(m_picker->m_time, wxDateTime(31, wxDateTime::Dec, 2026));
        // After the step, the part's two digits are selected. For example, caret 4 gives part 1,
        // which selects characters 3 to 5.
        EXPECT_EQ(m_picker->m_textCtrl->m_part, c.caret / 3);
        long from = 0, to = 0;
        m_picker->m_textCtrl->GetSelection(&from, &to);
        EXPECT_EQ(from, c.caret / 3 * 3);
        EXPECT_EQ(to, c.caret / 3 * 3 + 2);
    }
}

// Left from the hours wraps to the seconds and right from the seconds wraps to the hours. Each
// move still sends an event with the unchanged value, 27000 = 7*3600 + 30*60.
TEST_F(TimePickerTest, LeftRightChooseThePartAndStillReport) {
    m_picker->SetSeconds(TimeOfDay::FromHms(7, 30, 0));
    EXPECT_TRUE(m_events.empty()) << "setting the time sends nothing";
    Press(0, WXK_LEFT);
    EXPECT_EQ(m_picker->m_textCtrl->m_part, 2) << "left from the hours selects the seconds";
    Press(8, WXK_RIGHT);
    EXPECT_EQ(m_picker->m_textCtrl->m_part, 0) << "right from the seconds selects the hours";
    ASSERT_EQ(m_events.size(), 2u);
    for (const auto& e : m_events) {
        EXPECT_EQ(e.value, 27000);
        EXPECT_EQ(e.text, "07:30:00");
    }
    // Typing changes nothing and reports nothing.
    for (int key : {int('5'), int('A'), int(WXK_DELETE), int(WXK_BACK), int(WXK_HOME)}) Press(0, key);
    // Digits, letters, Delete, Backspace and Home are all swallowed without editing the text.
    EXPECT_EQ(Text(), "07:30:00");
    EXPECT_EQ(m_events.size(), 2u);
}

// Writing m_time directly and calling UpdateText(false) refreshes the text without sending an
// event. GetSeconds reads back 8*3600 + 5*60 + 9 = 29109, and the following step changes m_time's
// second too.
TEST_F(TimePickerTest, OwnerWritesTimeDirectly) {
    m_picker->m_time = wxDateTime(14, wxDateTime::Feb, 2026, 8, 5, 9);
    m_picker->m_textCtrl->UpdateText(false);
    EXPECT_EQ(Text(), "08:05:09");
    EXPECT_EQ(m_picker->GetSeconds(), 29109);
    EXPECT_TRUE(m_events.empty());
    Press(7, WXK_UP);
    EXPECT_EQ(m_picker->GetSeconds(), 29110);
    EXPECT_EQ(m_picker->m_time.GetSecond(), 10);
}

TEST_F(TimePickerTest, SpinStepsThePartAndResets) {
    m_picker->SetSeconds(TimeOfDay::FromHms(1, 2, 3));
    struct Case {
        int caret, value, expect;
    };
    const Case cases[] = {
        {4, 1, TimeOfDay::FromHms(1, 3, 3)},   // minutes up
        {0, -1, TimeOfDay::FromHms(0, 3, 3)},  // hours down
        {7, 0, TimeOfDay::FromHms(0, 3, 3)},   // value 0: nothing moves, still one event
    };
    for (const Case& c : cases) {
        m_events.clear();
        m_picker->m_textCtrl->SetInsertionPoint(c.caret);
        m_picker->m_spin->SetValue(c.value);
        // A thumb-track event is built by hand with the spin's value. Value 0 still sends one
        // event but moves nothing.
        wxSpinEvent spin(wxEVT_SCROLL_THUMBTRACK, TimePicker::ID_SPIN);
        spin.SetPosition(c.value);
        spin.SetEventObject(m_picker->m_spin);
        m_picker->m_spin->HandleWindowEvent(spin);
        EXPECT_EQ(m_picker->GetSeconds(), c.expect);
        EXPECT_EQ(m_picker->m_spin->GetValue(), 0);
        ASSERT_EQ(m_events.size(), 1u);
        EXPECT_EQ(m_events[0].value, c.expect);
        EXPECT_EQ(m_picker->m_textCtrl->m_part, c.caret / 3);
    }
}

TEST_F(TimePickerTest, TabLeavesTheControl) {
    // The frame is raised first so that SetFocus can take effect. Focus changes are asynchronous,
    // so the checks pump events for up to 2000 ms.
    m_frame->Raise();
    m_picker->m_textCtrl->SetFocus();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == m_picker->m_textCtrl; }, 2000));
    Key(m_picker->m_textCtrl, wxEVT_KEY_DOWN, WXK_TAB);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == m_after; }, 2000))
        << "focus is on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : wxString("nothing"));
    // Shift+Tab from the next control comes back into the picker's text.
    m_after->Navigate(wxNavigationKeyEvent::IsBackward | wxNavigationKeyEvent::FromTab);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == m_picker->m_textCtrl; }, 2000));
    EXPECT_TRUE(m_events.empty());
    // Return and Escape are not swallowed: they reach the dialog's handling.
    wxKeyEvent ret(wxEVT_KEY_DOWN);
    ret.m_keyCode = WXK_RETURN;
    // A false result means the text control did not consume the key, so it can pass on to the
    // dialog.
    EXPECT_FALSE(m_picker->m_textCtrl->HandleWindowEvent(ret));
    wxKeyEvent esc(wxEVT_KEY_DOWN);
    esc.m_keyCode = WXK_ESCAPE;
    EXPECT_FALSE(m_picker->m_textCtrl->HandleWindowEvent(esc));
}

// On the spring-forward and fall-back days of Central Europe an hour step
// moves exactly one hour of the clock face.
TEST_F(TimePickerTest, HourStepsOnDstDays) {
    {
    // The zone holds only inside the inner braces. Calling tzset after the block, once the guard
    // has restored TZ, rereads the suite's zone.
    testsupport::ScopedEnv tz("TZ", "Europe/Berlin");
    tzset();
    struct Case {
        int day, month;
    };
    for (Case c : {Case{29, 3}, Case{25, 10}}) {
        // Case months are 1-based, while wxDateTime::Month counts from 0, hence the - 1.
        const wxDateTime date(wxDateTime::wxDateTime_t(c.day), wxDateTime::Month(c.month - 1), 2026);
        m_picker->m_time = date;
        m_picker->SetSeconds(TimeOfDay::FromHms(1, 30, 0));
        m_events.clear();
        // Even across the spring-forward gap the text shows 02:30:00, because steps are clock-face
        // seconds, not elapsed time.
        const char* up[] = {"02:30:00", "03:30:00", "04:30:00"};
        for (const char* expect : up) {
            Press(0, WXK_UP);
            EXPECT_EQ(Text(), expect) << c.day << "." << c.month;
        }
        for (int i = 0; i < 3; ++i) Press(0, WXK_DOWN);
        EXPECT_EQ(Text(), "01:30:00");
        ASSERT_EQ(m_events.size(), 6u);
        // 9000 is 02:30:00 and 12600 is 03:30:00, exactly one hour apart on both days.
        EXPECT_EQ(m_events[0].value, 9000);
        EXPECT_EQ(m_events[1].value, 12600);
        SameDate(m_picker->m_time, date);
    }
    }
    tzset();  // back to the suite's zone
}
