// The settings dialog under Xvfb, built once per edition (the rows it shows are
// fixed by the edition definition): visible rows and size, the "Active" radio
// buttons, address fields following their mode, the marker choice with and without
// the +9 dB offset, the numeric filter, OK and Cancel.
#include <gtest/gtest.h>

#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statline.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "GuiTestRunner.h"
#include "Screenshot.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VarnelApp.h"
#if !defined(VARNEL_VIEWER_EDITION)
#include "AboutDlg.h"
#include "VrnDialog.h"
#endif

// Defines wxGetApp and wxCreateApp without a main; main below passes wxCreateApp to the runner.
wxIMPLEMENT_APP_NO_MAIN(VarnelApp);
void RunEditionDialog(VarnelApp&) {}  // the tests open the dialog themselves

namespace {

using testsupport::CaptureScreen;

#if defined(VARNEL_VIEWER_EDITION)
// The viewer edition hides the server rows and shows the files radio box instead, so one flag
// gives every visibility expected below.
constexpr bool kServerRows = false;
#else
constexpr bool kServerRows = true;
#endif

// Runs dlg modally; act() runs inside the modal loop and must end it.
int RunModal(wxDialog& dlg, std::function<void()> act) {
    // The call is queued before ShowModal because ShowModal blocks in its own loop until the
    // dialog ends. The queued act then runs once that loop is going. If act never ends the dialog,
    // ShowModal never returns.
    dlg.CallAfter([act] { act(); });
    // Returns the code the dialog was ended with, such as wxID_OK or wxID_CANCEL.
    return dlg.ShowModal();
}

// The event is sent through the window's handler chain with the button as its object, so the
// dialog's own OK and Cancel handling runs as for a real click.
void Click(wxWindow* w) {
    wxCommandEvent ev(wxEVT_BUTTON, w->GetId());
    ev.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(ev);
}

// SetValue on a wxCheckBox sends no event. The event is built by hand, with SetInt carrying the
// new state, so handlers that read the event see the tick.
void ToggleCheck(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent ev(wxEVT_CHECKBOX, box->GetId());
    ev.SetEventObject(box);
    ev.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(ev);
}

struct SettingsFixture : ::testing::Test {
    // The app-wide offset flag is reset before each test so that a value set by one test does not
    // carry into the next.
    SettingsFixture() { wxGetApp().m_offset9dB = false; }
    // The dialog is made on the heap; the caller ends it with Destroy, as for any top-level
    // window.
    Settings* Make() { return new Settings(nullptr, Settings::ID_SETTINGS, "Settings"); }
};

TEST_F(SettingsFixture, EditionRowsAndSize) {
    Settings* dlg = Make();
    dlg->Show();
    // Visibility and sizes are read only after the dialog has been shown and its events pumped.
    testsupport::PumpFor(50);
    EXPECT_EQ(dlg->FindWindow(Settings::ID_PORT1)->IsShown(), kServerRows);
    EXPECT_EQ(dlg->FindWindow(Settings::ID_ACTIVE2)->IsShown(), kServerRows);
    EXPECT_EQ(dlg->m_set1Line->IsShown(), kServerRows);
    EXPECT_EQ(dlg->m_autoRunCheck->IsShown(), kServerRows);
    EXPECT_EQ(dlg->m_filesRadioBox->IsShown(), !kServerRows);
    EXPECT_TRUE(dlg->m_logPathText->IsShown());
    // Hidden rows take no room: the dialog is no taller than its visible rows.
    const wxSize min = dlg->GetMinSize();
    // The OK button is taken as the last visible row: it must fit inside the client area and leave
    // under 40 pixels below it.
    const wxRect lastVisible = dlg->FindWindow(wxID_OK)->GetRect();
    EXPECT_LE(lastVisible.GetBottom(), dlg->GetClientSize().y);
    EXPECT_LT(dlg->GetClientSize().y - lastVisible.GetBottom(), 40) << "space left for hidden rows";
    EXPECT_GT(min.x, 0);
    // The marker choice always offers 24 levels.
    EXPECT_EQ(dlg->m_markerChoice->GetCount(), 24u);
    EXPECT_EQ(dlg->m_markerChoice->GetString(0), "-1 dB");
    EXPECT_EQ(dlg->m_markerChoice->GetString(23), "-24 dB");

    const wxImage shot = CaptureScreen(dlg);
    testsupport::SaveArtifact(shot, kServerRows ? "settings_rows_server.png" : "settings_rows_viewer.png");
    dlg->Hide();
    // Destroy only schedules the deletion; the pump after it lets the deletion finish before the
    // next test builds a dialog.
    dlg->Destroy();
    testsupport::PumpFor(20);
}

// An active set of 7, which is out of range, selects the second button just as 1 does. OK then
// writes back 1, so only 0 or 1 is ever stored. The two buttons are always opposite.
TEST_F(SettingsFixture, ActiveSetRadioAndOkWritesZeroOrOne) {
    struct Case {
        int in;
        bool radio2;
    } cases[] = {{0, false}, {1, true}, {7, true}};
    for (const auto& c : cases) {
        // A dialog on the stack is fine here because ShowModal returns before the dialog goes out
        // of scope.
        Settings dlg(nullptr, Settings::ID_SETTINGS, "Settings");
        dlg.m_activeSet = c.in;
        bool radio2 = false;
        const int rc = RunModal(dlg, [&] {
            radio2 = dlg.m_activeRadio2->GetValue();
            EXPECT_NE(dlg.m_activeRadio1->GetValue(), radio2);
            Click(dlg.FindWindow(wxID_OK));
        });
        EXPECT_EQ(rc, wxID_OK);
        EXPECT_EQ(radio2, c.radio2) << "active set " << c.in;
        EXPECT_EQ(dlg.m_activeSet, c.radio2 ? 1 : 0);
    }
}

TEST_F(SettingsFixture, AddressFieldFollowsItsMode) {
    // Also where update-UI events go only to the windows that ask for them (the
    // server window runs the program so).
    for (wxUpdateUIMode mode : {wxUPDATE_UI_PROCESS_ALL, wxUPDATE_UI_PROCESS_SPECIFIED}) {
        // The mode is process-wide, so it is set back to wxUPDATE_UI_PROCESS_ALL after the loop;
        // otherwise later tests would run in the last mode.
        wxUpdateUIEvent::SetMode(mode);
        Settings dlg(nullptr, Settings::ID_SETTINGS, "Settings");
        // Mode 0 disables the address field and mode 1 enables it; each set's port field stays
        // enabled either way.
        dlg.m_ipMode1 = 0;
        dlg.m_ipMode2 = 1;
        RunModal(dlg, [&] {
            // Update-UI events are sent now rather than at the next idle time, so the enabled
            // state can be checked at once.
            dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
            EXPECT_FALSE(dlg.FindWindow(Settings::ID_IP1)->IsEnabled()) << mode;
            EXPECT_TRUE(dlg.FindWindow(Settings::ID_IP2)->IsEnabled()) << mode;
            // Only the choice changes, not m_ipMode1, yet IP1 becomes enabled. The enabled state
            // therefore follows the choice's current selection.
            dlg.m_ipModeChoice1->SetSelection(1);
            dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
            EXPECT_TRUE(dlg.FindWindow(Settings::ID_IP1)->IsEnabled()) << mode;
            EXPECT_TRUE(dlg.FindWindow(Settings::ID_PORT1)->IsEnabled()) << mode;
            Click(dlg.FindWindow(wxID_CANCEL));
        });
    }
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_ALL);
}

// -9 dB sits at index -1 - (-9) = 8. Ticking the offset relabels every item by +9 (index 0 becomes
// "8 dB", index 23 "-15 dB"), and index 8 stays selected, now reading "0 dB".
TEST_F(SettingsFixture, MarkerChoiceKeepsLevelWhenOffsetToggles) {
    Settings dlg(nullptr, Settings::ID_SETTINGS, "Settings");
    dlg.m_offset9dB = false;
    dlg.m_markerPos = "-9 dB";
    wxString shownAfterTick;
    const int rc = RunModal(dlg, [&] {
        EXPECT_EQ(dlg.m_markerChoice->GetSelection(), 8);
        ToggleCheck(static_cast<wxCheckBox*>(dlg.FindWindow(Settings::ID_OFFSET9DB)), true);
        shownAfterTick = dlg.m_markerChoice->GetStringSelection();
        EXPECT_EQ(dlg.m_markerChoice->GetString(0), "8 dB");
        EXPECT_EQ(dlg.m_markerChoice->GetString(23), "-15 dB");
        Click(dlg.FindWindow(wxID_OK));
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_EQ(shownAfterTick, "0 dB");
    EXPECT_TRUE(dlg.m_offset9dB);
    EXPECT_EQ(dlg.m_markerPos, "0 dB");  // the caller stores the level -9 again
}

// -30 dB is outside -1 to -24, so nothing is selected. Relabelling on both ticks does not pick an
// item, and OK then stores an empty text.
TEST_F(SettingsFixture, MarkerOutsideTheItemsStaysUnselected) {
    Settings dlg(nullptr, Settings::ID_SETTINGS, "Settings");
    dlg.m_markerPos = "-30 dB";
    RunModal(dlg, [&] {
        EXPECT_EQ(dlg.m_markerChoice->GetSelection(), wxNOT_FOUND);
        auto* box = static_cast<wxCheckBox*>(dlg.FindWindow(Settings::ID_OFFSET9DB));
        ToggleCheck(box, true);
        ToggleCheck(box, false);
        EXPECT_EQ(dlg.m_markerChoice->GetSelection(), wxNOT_FOUND);
        Click(dlg.FindWindow(wxID_OK));
    });
    EXPECT_EQ(dlg.m_markerPos, "");  // read back as level 0
}

TEST_F(SettingsFixture, NumericFilterOnAddressAndPortFields) {
    Settings dlg(nullptr, Settings::ID_SETTINGS, "Settings");
    // The toolkit reports a refused field with a modal box; ask the filter directly.
    for (int id : {Settings::ID_IP1, Settings::ID_PORT1, Settings::ID_IP2, Settings::ID_PORT2}) {
        // dynamic_cast gives null if the field has no validator or another kind. ASSERT then stops
        // the loop at that field.
        auto* v = dynamic_cast<wxTextValidator*>(dlg.FindWindow(id)->GetValidator());
        ASSERT_NE(v, nullptr) << "field " << id;
        // IsValid returns an empty text when the value is accepted and a message otherwise.
        // Digits, point, comma, minus, plus and "e" pass; other letters are refused.
        EXPECT_TRUE(v->IsValid("50001.5").empty());
        EXPECT_TRUE(v->IsValid("-1e+3,2").empty());
        EXPECT_FALSE(v->IsValid("5x001").empty());
        EXPECT_FALSE(v->IsValid("host.example").empty());
    }
    // The folder fields take any text.
    auto* path = dynamic_cast<wxTextValidator*>(dlg.m_logPathText->GetValidator());
    ASSERT_NE(path, nullptr);
    // Blanks and slashes pass in the folder field.
    EXPECT_TRUE(path->IsValid("/srv/ldf files/x").empty());
}

TEST_F(SettingsFixture, CancelLeavesTheMembers) {
    Settings dlg(nullptr, Settings::ID_SETTINGS, "Settings");
    dlg.m_port1 = "50001";
    const int rc = RunModal(dlg, [&] {
        // ChangeValue sends no text event, and after Cancel the member still holds 50001. Controls
        // are therefore copied into members only on OK.
        static_cast<wxTextCtrl*>(dlg.FindWindow(Settings::ID_PORT1))->ChangeValue("7000");
        // The member is set while the dialog runs and the choice is then moved. Cancel keeps 0, so
        // the choice is not read back.
        dlg.m_showAsLUFS = 0;
        static_cast<wxChoice*>(dlg.FindWindow(Settings::ID_LUFS))->SetSelection(1);
        Click(dlg.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(rc, wxID_CANCEL);
    EXPECT_EQ(dlg.m_port1, "50001");
    EXPECT_EQ(dlg.m_showAsLUFS, 0);
}

TEST_F(SettingsFixture, OkTakesEveryControlIntoItsMember) {
    Settings dlg(nullptr, Settings::ID_SETTINGS, "Settings");
    dlg.m_port2 = "50002";
    dlg.m_showMarker = true;
    dlg.m_logScale = false;
    dlg.m_autoRun = false;
    dlg.m_fileSelector = 0;
    const int rc = RunModal(dlg, [&] {
        static_cast<wxTextCtrl*>(dlg.FindWindow(Settings::ID_PORT2))->ChangeValue("6000");
        static_cast<wxCheckBox*>(dlg.FindWindow(Settings::ID_SHOWMARKER))->SetValue(false);
        dlg.m_logScaleCheck->SetValue(true);
        dlg.m_autoRunCheck->SetValue(true);
        static_cast<wxChoice*>(dlg.FindWindow(Settings::ID_LUFS))->SetSelection(1);
        dlg.m_filesRadioBox->SetSelection(1);
        // Index 2 is level -1 - 2 = -3, so OK stores "-3 dB".
        dlg.m_markerChoice->SetSelection(2);
        Click(dlg.FindWindow(wxID_OK));
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_EQ(dlg.m_port2, "6000");
    EXPECT_FALSE(dlg.m_showMarker);
    EXPECT_TRUE(dlg.m_logScale);
    EXPECT_TRUE(dlg.m_autoRun);
    EXPECT_EQ(dlg.m_showAsLUFS, 1);
    EXPECT_EQ(dlg.m_fileSelector, 1);
    EXPECT_EQ(dlg.m_markerPos, "-3 dB");
}

#if !defined(VARNEL_VIEWER_EDITION)

// Pictures of the settings dialog as the server window fills it and of the About
// box as it opens it.
TEST_F(SettingsFixture, PicturesOfSettingsAndAbout) {
    VarnelApp& app = wxGetApp();
    app.m_offset9dB = true;
    // Level -9 with the offset on is expected to show as "0 dB" once FillSettings has copied the
    // app values into the dialog.
    app.m_markerPos = -9;
    app.m_logPath = "/var/lib/varnel/logs";
    Settings* s = Make();
    VrnDialog::FillSettings(*s);
    s->Show();
    testsupport::PumpFor(150);
    EXPECT_EQ(s->m_markerChoice->GetStringSelection(), "0 dB");
    EXPECT_EQ(s->m_logPathText->GetValue(), "/var/lib/varnel/logs");
    testsupport::SaveArtifact(CaptureScreen(s), "settings_dialog.png");
    s->Hide();
    s->Destroy();
    testsupport::PumpFor(50);

    AboutDlg* a = new AboutDlg(nullptr, AboutDlg::ID_ABOUT, "About");
    a->m_version = "v1.7 Build 140 ";
    a->m_notice = "Copyright (C) the Varnel developers. All rights reserved.";
    a->m_name = "Varnel";
    a->Show();
    testsupport::PumpFor(150);
    // The expected title is "About " followed by m_name.
    EXPECT_EQ(a->GetTitle(), "About Varnel");
    testsupport::SaveArtifact(CaptureScreen(a), "about_box.png");
    a->Hide();
    a->Destroy();
    testsupport::PumpFor(50);
}
#endif

}  // namespace

// Every test runs through the runner, which is given the app factory defined by the macro above.
int main(int argc, char** argv) { return testsupport::RunGuiTestsInFreshHome(argc, argv, &wxCreateApp); }
