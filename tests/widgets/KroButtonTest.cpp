// kroButton under Xvfb with injected mouse and key events.
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/mstream.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include "KroGuiFixture.h"
#include "kroButton.h"

namespace {

// Lets a test decide whether the mouse button counts as held (injected events
// do not move the real pointer) and look at the press state.
class ProbeButton : public kroButton {
public:
    ProbeButton(wxWindow* parent, wxWindowID id, const wxSize& size = wxDefaultSize)
        : kroButton(parent, id, wxDefaultPosition, size) {}
    // Starts true, so auto-repeat sees a held button until a test clears it.
    bool held = true;
    bool PressInside() const { return m_pressInside; }

protected:
    // Replaces the query of the real pointer state with the test's flag.
    bool IsMouseButtonDown() const override { return held; }
};

// What Render draws, as an image.
wxImage Rendered(kroButton* b) {
    const wxSize sz = b->GetClientSize();
    wxBitmap bmp(sz.x, sz.y, 24);
    {
        wxMemoryDC dc(bmp);
        b->Render(dc);
    }
    return bmp.ConvertToImage();
}

// The state image drawn over the parent's background colour.
wxImage OverBackground(const wxImage& state, const wxColour& bg) {
    // Blends the image against a solid colour by alpha, rounding with +127. An image without alpha
    // counts as opaque. For example, alpha 128 with foreground 255 over 0 gives (32640 + 127) /
    // 255 = 128.
    wxImage out(state.GetWidth(), state.GetHeight());
    for (int y = 0; y < out.GetHeight(); ++y)
        for (int x = 0; x < out.GetWidth(); ++x) {
            const int a = state.HasAlpha() ? state.GetAlpha(x, y) : 255;
            auto mix = [a](int fg, int b) { return (unsigned char)((fg * a + b * (255 - a) + 127) / 255); };
            out.SetRGB(x, y, mix(state.GetRed(x, y), bg.Red()), mix(state.GetGreen(x, y), bg.Green()),
                       mix(state.GetBlue(x, y), bg.Blue()));
        }
    return out;
}

::testing::AssertionResult LooksLike(const wxImage& shown, const wxImage& expect, int tol = 3) {
    // Sizes are compared first, then every channel within tol. The first differing pixel is
    // reported so a failure shows where. tol 0 demands an exact match.
    if (shown.GetSize() != expect.GetSize())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < shown.GetHeight(); ++y)
        for (int x = 0; x < shown.GetWidth(); ++x)
            if (std::abs(shown.GetRed(x, y) - expect.GetRed(x, y)) > tol ||
                std::abs(shown.GetGreen(x, y) - expect.GetGreen(x, y)) > tol ||
                std::abs(shown.GetBlue(x, y) - expect.GetBlue(x, y)) > tol)
                return ::testing::AssertionFailure()
                       << "first difference at " << x << "," << y << ": " << int(shown.GetRed(x, y)) << ","
                       << int(shown.GetGreen(x, y)) << "," << int(shown.GetBlue(x, y)) << " vs "
                       << int(expect.GetRed(x, y)) << "," << int(expect.GetGreen(x, y)) << ","
                       << int(expect.GetBlue(x, y));
    return ::testing::AssertionSuccess();
}

class KroButtonTest : public KroGuiTest {
protected:
    KroButtonTest() {
        // Id 4711 is what every recorded event is checked against.
        m_button = new ProbeButton(m_panel, 4711);
        m_button->Move(10, 10);
        Record(EVT_KRO_BUTTON);
        Record(wxEVT_BUTTON);
        testsupport::PumpFor(20);
    }
    // Counts the custom and the standard click events together, since both are recorded.
    int Clicks() const { return int(m_events.size()); }
    ProbeButton* m_button;
};

}  // namespace

TEST_F(KroButtonTest, DefaultSizeIsFixedSixStates) {
    // Minimum, maximum and best size all equal the default, so a sizer cannot stretch it. The
    // transparent corner (0,0) lies outside the shape and the centre inside.
    EXPECT_EQ(m_button->GetSize(), wxSize(60, 24));
    EXPECT_EQ(m_button->GetMinSize(), wxSize(60, 24));
    EXPECT_EQ(m_button->GetMaxSize(), wxSize(60, 24));
    EXPECT_EQ(m_button->GetBestSize(), wxSize(60, 24));
    EXPECT_EQ(m_button->GetStateImageCount(), 6);
    ASSERT_NE(m_button->m_imageList, nullptr);
    EXPECT_EQ(m_button->m_imageList->GetImageCount(), 6);
    EXPECT_EQ(m_button->GetShape().Contains(0, 0), wxOutRegion);
    EXPECT_EQ(m_button->GetShape().Contains(30, 12), wxInRegion);

    // A size given at construction is kept, and the state images are made that wide.
    ProbeButton* wide = new ProbeButton(m_panel, wxID_ANY, wxSize(80, 25));
    EXPECT_EQ(wide->GetSize(), wxSize(80, 25));
    EXPECT_EQ(wide->GetStateImage(5).GetWidth(), 80);
}

TEST_F(KroButtonTest, PressAndReleaseInsideClicksOncePosted) {
    Click(m_button, 30, 12);
    EXPECT_EQ(Clicks(), 0) << "the click is posted, not handled inside the button's handler";
    testsupport::PumpFor(30);
    ASSERT_EQ(Clicks(), 1);
    EXPECT_EQ(m_events[0].type, wxEventType(EVT_KRO_BUTTON));
    EXPECT_EQ(m_events[0].id, 4711);
    EXPECT_EQ(m_events[0].value, 0);
    // After the click the press state is back to 0 and the mouse is no longer captured.
    EXPECT_EQ(m_button->m_state, 0);
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST_F(KroButtonTest, ToggleClickCarriesNewValue) {
    m_button->SetToggle(true);
    Click(m_button, 30, 12);
    Click(m_button, 30, 12);
    testsupport::PumpFor(30);
    ASSERT_EQ(Clicks(), 2);
    // The first click turns the toggle on and reports 1; the second turns it off and reports 0.
    EXPECT_EQ(m_events[0].value, 1);
    EXPECT_EQ(m_events[1].value, 0);
    EXPECT_FALSE(m_button->m_value);
    // Toggle and auto-repeat exclude each other.
    m_button->SetAutoRepeat(true);
    EXPECT_FALSE(m_button->m_autoRepeat);
}

TEST_F(KroButtonTest, ProcessNowAndStandardEvent) {
    // m_processNow delivers the event during the release itself, and m_stdClickEvent makes it
    // wxEVT_BUTTON instead of EVT_KRO_BUTTON.
    m_button->m_processNow = true;
    m_button->m_stdClickEvent = true;
    Click(m_button, 30, 12);
    ASSERT_EQ(Clicks(), 1) << "handled before the release handler returned";
    EXPECT_EQ(m_events[0].type, wxEVT_BUTTON);
    EXPECT_EQ(m_events[0].id, 4711);
}

TEST_F(KroButtonTest, ReleaseOutsideDoesNotClick) {
    Mouse(m_button, wxEVT_LEFT_DOWN, 30, 12);
    // While held, the face follows the pointer: pressed inside the shape, normal outside it, and
    // pressed again on return. A release outside does not click.
    EXPECT_EQ(m_button->GetShownFace(), kroButton::IMG_PRESSED);
    Mouse(m_button, wxEVT_MOTION, 59, 23);  // transparent corner: outside the shape
    EXPECT_EQ(m_button->GetShownFace(), kroButton::IMG_NORMAL);
    Mouse(m_button, wxEVT_MOTION, 20, 10);
    EXPECT_EQ(m_button->GetShownFace(), kroButton::IMG_PRESSED);
    Mouse(m_button, wxEVT_MOTION, 59, 0);
    Mouse(m_button, wxEVT_LEFT_UP, 59, 0);
    testsupport::PumpFor(30);
    EXPECT_EQ(Clicks(), 0);
    EXPECT_EQ(m_button->m_state, 0);
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST_F(KroButtonTest, PressOnTransparentCornerDoesNothing) {
    Mouse(m_button, wxEVT_LEFT_DOWN, 0, 0);
    EXPECT_EQ(m_button->m_state, 0);
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    EXPECT_EQ(m_button->GetShownFace(), kroButton::IMG_NORMAL);
    Mouse(m_button, wxEVT_LEFT_UP, 0, 0);
    // The first release follows a press that was ignored.
    Mouse(m_button, wxEVT_LEFT_UP, 30, 12);  // a release without a press clicks nothing either
    testsupport::PumpFor(30);
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(KroButtonTest, SpaceClicksAndTabNavigates) {
    Key(m_button, wxEVT_KEY_DOWN, WXK_SPACE);
    // A plain button shows pressed on Space down and clicks once by the time Space is up.
    EXPECT_EQ(m_button->GetShownFace(), kroButton::IMG_PRESSED) << "pressed look while Space is down";
    Key(m_button, wxEVT_KEY_UP, WXK_SPACE);
    EXPECT_EQ(m_button->GetShownFace(), kroButton::IMG_NORMAL);
    m_button->SetToggle(true);
    // A toggle button is expected to have clicked with value 1 after Space down alone, with no key
    // up.
    Key(m_button, wxEVT_KEY_DOWN, WXK_SPACE);
    testsupport::PumpFor(30);
    ASSERT_EQ(Clicks(), 2);
    EXPECT_EQ(m_events[1].value, 1);

    // Tab and Shift+Tab move the focus to the neighbours.
    auto* before = new wxButton(m_panel, wxID_ANY, "before", wxPoint(100, 50));
    // "before" is moved ahead in the tab order. "after" is created last and so follows the button.
    before->MoveBeforeInTabOrder(m_button);
    auto* after = new wxButton(m_panel, wxID_ANY, "after", wxPoint(100, 100));
    // Focus changes arrive asynchronously, so the test raises the frame and waits for each focus
    // change.
    m_frame->Raise();
    m_button->SetFocus();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == m_button; }, 2000));
    Key(m_button, wxEVT_KEY_DOWN, WXK_TAB);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == after; }, 2000));
    m_button->SetFocus();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == m_button; }, 2000));
    // The final true adds Shift, which moves the focus backwards.
    Key(m_button, wxEVT_KEY_DOWN, WXK_TAB, true);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == before; }, 2000));
    EXPECT_EQ(Clicks(), 2) << "Tab does not click";
}

TEST_F(KroButtonTest, DisabledToggledOnShowsDisabledOnFace) {
    m_button->SetToggle(true);
    m_button->SetValue(true);
    EXPECT_TRUE(m_button->Enable(false));
    int labelState = -1;
    // A disabled toggle that is on shows IMG_DISABLED_ON with label state 2. Its render matches
    // state image 3, not image 2.
    EXPECT_EQ(m_button->GetShownFace(&labelState), kroButton::IMG_DISABLED_ON);
    EXPECT_EQ(labelState, 2);
    const wxColour bg = m_panel->GetBackgroundColour();
    EXPECT_TRUE(LooksLike(Rendered(m_button), OverBackground(m_button->GetStateImage(3), bg)));
    EXPECT_FALSE(LooksLike(Rendered(m_button), OverBackground(m_button->GetStateImage(2), bg)));

    Click(m_button, 30, 12);  // a disabled button gets no input from wx, and would not click
    Key(m_button, wxEVT_KEY_DOWN, WXK_SPACE);
    testsupport::PumpFor(30);
    EXPECT_EQ(Clicks(), 0);
    // Enable returns false when the state does not change, as wxWindow::Enable does.
    EXPECT_FALSE(m_button->Enable(false)) << "unchanged state returns the argument";
    m_button->Enable(true);
    // Enabled again while on, the render matches state image 1.
    EXPECT_TRUE(LooksLike(Rendered(m_button), OverBackground(m_button->GetStateImage(1), bg)));
}

TEST_F(KroButtonTest, RefusedStyleKeepsImages) {
    const wxImage before = m_button->GetStateImage(0);
    kroButtonStyle bad;
    bad.Init();  // no face data
    bad.m_width = 90;
    bad.m_height = 30;
    // A style without face data is refused, and the size and images stay untouched.
    EXPECT_FALSE(m_button->ApplyStyle(bad));
    EXPECT_EQ(m_button->GetSize(), wxSize(60, 24));
    EXPECT_EQ(m_button->GetStateImageCount(), 6);
    EXPECT_TRUE(LooksLike(m_button->GetStateImage(0), before, 0));

    kroButtonStyle good;
    good.Init();
    ASSERT_TRUE(good.UseDefaultFace());
    good.m_expandStates = true;
    good.m_borderX = good.m_borderY = 5;
    // m_useLabelColours copies the label colours, and m_focusable false makes AcceptsFocus false.
    good.m_useLabelColours = true;
    good.m_leftLabel = true;
    good.m_focusable = false;
    good.m_labelHover = wxColour(1, 2, 3);
    m_button->SetSize(70, 30);
    ASSERT_TRUE(m_button->ApplyStyle(good)) << "width 0 takes the control's size";
    EXPECT_EQ(m_button->GetSize(), wxSize(70, 30));
    EXPECT_EQ(m_button->m_labelHover, wxColour(1, 2, 3));
    EXPECT_TRUE(m_button->m_leftLabel);
    EXPECT_FALSE(m_button->m_focusable);
    EXPECT_FALSE(m_button->AcceptsFocus());
}

TEST_F(KroButtonTest, StripFromDataGivesFourSquareStates) {
    // The 52 x 13 strip splits into four frames 13 wide. Red is the frame index times 60, and each
    // frame's two left columns are clear, so the shape starts at column 2.
    wxImage strip(52, 13);
    strip.InitAlpha();
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 52; ++x) {
            strip.SetRGB(x, y, (unsigned char)(x / 13 * 60), 0, 0);
            strip.SetAlpha(x, y, (x % 13 < 2) ? 0 : 255);  // two clear columns per frame
        }
    wxMemoryOutputStream out;
    ASSERT_TRUE(strip.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::vector<unsigned char> png(out.GetSize());
    out.CopyTo(png.data(), png.size());

    ASSERT_TRUE(m_button->SetStateImagesFromData(png.data(), int(png.size()), 4));
    EXPECT_EQ(m_button->GetStateImageCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_button->GetStateImage(i).GetSize(), wxSize(13, 13));
        EXPECT_EQ(m_button->GetStateImage(i).GetRed(6, 6), 60 * i);
    }
    // The button takes the size of one frame.
    EXPECT_EQ(m_button->GetSize(), wxSize(13, 13));
    EXPECT_EQ(m_button->GetShape().Contains(1, 6), wxOutRegion);
    EXPECT_EQ(m_button->GetShape().Contains(2, 6), wxInRegion);
    // Four images: no hover and no focus image, but painting still works.
    EXPECT_TRUE(Rendered(m_button).IsOk());
    // Bytes that do not decode change nothing.
    const unsigned char junk[] = {1, 2, 3, 4};
    // Bytes that do not decode and a count of 0 are both refused, and the four images stay.
    EXPECT_FALSE(m_button->SetStateImagesFromData(junk, 4, 4));
    EXPECT_FALSE(m_button->SetStateImagesFromData(png.data(), int(png.size()), 0));
    EXPECT_EQ(m_button->GetStateImageCount(), 4);

    // A strip without alpha: the mask colour becomes transparent.
    wxImage plain(20, 10);
    plain.SetRGB(wxRect(0, 0, 20, 10), 200, 10, 10);
    plain.SetRGB(0, 0, 255, 0, 255);
    ASSERT_TRUE(m_button->SetStateImages(wxBitmap(plain), 2, wxColour(255, 0, 255)));
    EXPECT_EQ(m_button->GetSize(), wxSize(10, 10));
    EXPECT_EQ(m_button->GetStateImage(0).GetAlpha(0, 0), 0);
    EXPECT_EQ(m_button->GetShape().Contains(0, 0), wxOutRegion);
    EXPECT_EQ(m_button->GetShape().Contains(1, 0), wxInRegion);
}

TEST_F(KroButtonTest, RadioGroupAndDestroyedMember) {
    auto* a = new ProbeButton(m_panel, 1);
    auto* b = new ProbeButton(m_panel, 2);
    auto* c = new ProbeButton(m_panel, 3);
    // Group 7 makes the three toggles exclusive: clicking one switches the others off.
    for (auto* x : {a, b, c}) {
        x->SetToggle(true);
        x->SetGroup(7);
    }
    Click(a, 30, 12);
    EXPECT_TRUE(a->m_value);
    Click(b, 30, 12);
    EXPECT_FALSE(a->m_value);
    EXPECT_TRUE(b->m_value);
    Click(b, 30, 12);
    EXPECT_TRUE(b->m_value) << "a grouped button is not switched off by its own click";
    // Clicking the remaining members after the delete checks that the group no longer reaches b.
    delete b;  // leaves its group
    Click(c, 30, 12);
    EXPECT_TRUE(c->m_value);
    Click(a, 30, 12);
    EXPECT_FALSE(c->m_value);
    EXPECT_TRUE(a->m_value);
    // Pumping delivers the clicks that were posted while the buttons still exist.
    testsupport::PumpFor(20);
}

TEST_F(KroButtonTest, FixedImagePassesInputOn) {
    // A fixed image ignores input. HandleWindowEvent returns false for skipped events, no click is
    // sent, focus is refused and image 4 is drawn.
    m_button->m_fixedImage = true;
    m_button->m_fixedImageIndex = 4;
    // Skipped events come back unprocessed: they go on to the default handling.
    wxKeyEvent space(wxEVT_KEY_DOWN);
    space.m_keyCode = WXK_SPACE;
    EXPECT_FALSE(m_button->HandleWindowEvent(space));
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(wxPoint(30, 12));
    EXPECT_FALSE(m_button->HandleWindowEvent(down));
    Mouse(m_button, wxEVT_LEFT_UP, 30, 12);
    testsupport::PumpFor(30);
    EXPECT_EQ(Clicks(), 0);
    EXPECT_FALSE(m_button->AcceptsFocus());
    const wxColour bg = m_panel->GetBackgroundColour();
    EXPECT_TRUE(LooksLike(Rendered(m_button), OverBackground(m_button->GetStateImage(4), bg)));
}

// Auto-repeat: the press clicks at once, the timer follows the schedule, and
// release, capture loss or a button that is no longer down end it.
TEST_F(KroButtonTest, AutoRepeatTimingAndStops) {
    m_button->SetAutoRepeat(true);
    wxStopWatch sw;
    std::vector<long> at;  // when each click reached the parent
    // Logs when each click reaches the panel. Skip lets the event go on to the fixture's recorder
    // too.
    m_panel->Bind(EVT_KRO_BUTTON, [&](wxCommandEvent& e) {
        at.push_back(sw.Time());
        e.Skip();
    });
    Mouse(m_button, wxEVT_LEFT_DOWN, 30, 12);
    // The test pumps events for 1050 ms after the press.
    testsupport::PumpUntil([&] { return sw.Time() >= 1050; }, 3000);
    // Clicks are due at 0, 500, 650, 800, 950 ms. A busy machine only makes the
    // gaps longer, so the lower bounds are firm and the upper ones generous.
    ASSERT_GE(at.size(), 3u);
    // The schedule allows at most five clicks by then.
    EXPECT_LE(at.size(), 5u);
    EXPECT_LT(at[0], 100);
    EXPECT_GE(at[1] - at[0], 450);
    EXPECT_LT(at[1] - at[0], 800);
    // Gaps after the first are at least 130 ms, and under 450 ms, so they stay distinct from the
    // 500 ms first delay.
    for (size_t i = 2; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 130) << "click " << i;
        EXPECT_LT(at[i] - at[i - 1], 450) << "click " << i << ": still the first interval?";
    }
    for (const auto& e : m_events) EXPECT_EQ(e.id, 4711);
    Mouse(m_button, wxEVT_LEFT_UP, 30, 12);
    const int atRelease = Clicks();
    testsupport::PumpFor(400);
    EXPECT_EQ(Clicks(), atRelease) << "the release adds no click and stops the repeat";
    EXPECT_FALSE(m_button->m_timer.IsRunning());

    // Capture lost: no more clicks.
    m_events.clear();
    Mouse(m_button, wxEVT_LEFT_DOWN, 30, 12);
    wxMouseCaptureLostEvent lost(m_button->GetId());
    // Capture is released before the lost event is sent, so the handler sees no capture.
    if (m_button->HasCapture()) m_button->ReleaseMouse();  // as the toolkit does before telling us
    m_button->HandleWindowEvent(lost);
    testsupport::PumpFor(700);
    EXPECT_EQ(Clicks(), 1) << "only the press clicked";
    EXPECT_FALSE(m_button->m_timer.IsRunning());
    EXPECT_EQ(m_button->m_state, 0);

    // The button is no longer down, but no release or capture loss arrived.
    m_events.clear();
    Mouse(m_button, wxEVT_LEFT_DOWN, 30, 12);
    // The button is now reported as up without any event. The timer must notice this, stop and
    // release the capture.
    m_button->held = false;
    testsupport::PumpFor(700);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_FALSE(m_button->m_timer.IsRunning());
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST_F(KroButtonTest, AutoRepeatPausesOutsideWindowAndResumes) {
    m_button->SetAutoRepeat(true);
    Mouse(m_button, wxEVT_LEFT_DOWN, 30, 12);
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    // Leaving the window stops the timer while the button is still pressed, so no click follows in
    // the 600 ms.
    m_button->HandleWindowEvent(leave);
    EXPECT_FALSE(m_button->m_timer.IsRunning());
    testsupport::PumpFor(600);
    EXPECT_EQ(Clicks(), 1);
    Mouse(m_button, wxEVT_MOTION, 30, 12);
    EXPECT_TRUE(m_button->m_timer.IsRunning()) << "back inside while still pressed";
    EXPECT_TRUE(m_button->PressInside());
    Mouse(m_button, wxEVT_LEFT_UP, 30, 12);
    EXPECT_FALSE(m_button->m_timer.IsRunning());
}

TEST_F(KroButtonTest, HoverShowsRingUntilLeave) {
    m_button->m_hoverEffect = true;
    const wxColour bg = m_panel->GetBackgroundColour();
    const wxImage plain = Rendered(m_button);
    Mouse(m_button, wxEVT_MOTION, 30, 12);
    EXPECT_TRUE(m_button->m_hoverShown);
    EXPECT_FALSE(LooksLike(Rendered(m_button), plain)) << "the ring is drawn";
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    m_button->HandleWindowEvent(leave);
    EXPECT_FALSE(m_button->m_hoverShown);
    // After the leave, the render is exactly the plain one, which itself is state image 0 over the
    // background.
    EXPECT_TRUE(LooksLike(Rendered(m_button), plain));
    EXPECT_TRUE(LooksLike(plain, OverBackground(m_button->GetStateImage(0), bg)));
}

// Something that takes the pointer away without a leave reaching the button
// (a modal dialog's grab, a window disabler while a preview or a long job runs)
// ends the hover image; afterwards the real pointer decides it again. The
// pointer is warped for real here: the button asks the display where it is.
class KroHoverTest : public KroButtonTest {
protected:
    KroHoverTest() { m_button->m_hoverEffect = true; }
    // Warps the real pointer onto the button's centre or 20 px inside the panel's lower-right
    // corner, then pumps so the display registers it.
    void PointerOnButton(bool on) {
        if (on)
            m_button->WarpPointer(30, 12);
        else
            m_panel->WarpPointer(m_panel->GetClientSize().x - 20, m_panel->GetClientSize().y - 20);
        testsupport::PumpFor(30);
    }
    // The pointer on the button, and the hover image shown as motion shows it.
    void Hover() {
        PointerOnButton(true);
        Mouse(m_button, wxEVT_MOTION, 30, 12);
        ASSERT_TRUE(m_button->m_hoverShown);
    }
};

TEST_F(KroHoverTest, ModalDialogEndsTheHoverAndThePointerDecidesAfter) {
    for (bool stays : {false, true}) {
        SCOPED_TRACE(stays ? "pointer stays on the button" : "pointer moves away");
        Hover();
        bool during = true;
        // The dialog sits away from the button. CallAfter runs inside the modal loop: it samples
        // the hover, may move the pointer away, and ends the dialog.
        wxDialog dlg(m_frame, wxID_ANY, "modal", wxPoint(250, 200), wxSize(100, 80));
        dlg.CallAfter([&] {
            during = m_button->m_hoverShown;
            if (!stays) PointerOnButton(false);
            dlg.EndModal(wxID_OK);
        });
        dlg.ShowModal();
        EXPECT_FALSE(during) << "hover image while the dialog holds the input";
        // After the dialog, the hover shows exactly when the real pointer is still on the button.
        EXPECT_EQ(m_button->m_hoverShown, stays);
    }
}

TEST_F(KroHoverTest, DisabledParentEndsTheHoverAndThePointerDecidesAfter) {
    for (bool stays : {false, true}) {
        SCOPED_TRACE(stays ? "pointer stays on the button" : "pointer moves away");
        Hover();
        {
            // The disabler switches off the other windows for its scope, and they are enabled
            // again when it goes out of scope at the brace.
            wxWindowDisabler disabler;
            testsupport::PumpFor(50);
            if (!stays) PointerOnButton(false);
        }
        // Enabled again, the button repaints and looks at the pointer.
        EXPECT_TRUE(testsupport::PumpUntil([&] { return m_button->m_hoverShown == stays; }, 3000));
    }
    // The button's own Enable does the same.
    m_button->Enable(false);
    PointerOnButton(false);
    m_button->Enable(true);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !m_button->m_hoverShown; }, 3000));
}

TEST_F(KroButtonTest, SetValueAndLabelRepaintOnlyOnChange) {
    EXPECT_EQ(m_button->GetLabel(), "");
    m_button->SetLabel("A&B\nC");
    // The label is kept as given, with the & and the newline unchanged.
    EXPECT_EQ(m_button->GetLabel(), "A&B\nC");
    m_button->SetToggle(true);
    m_button->SetValue(true);
    m_button->SetValue(true);
    testsupport::PumpFor(20);
    EXPECT_EQ(Clicks(), 0) << "SetValue never sends an event";
    // Setting the same value twice sends no event, and a toggle that is on shows the pressed face.
    EXPECT_EQ(m_button->GetShownFace(), kroButton::IMG_PRESSED);
}

TEST(KroColourKinds, ForegroundOfKindSkipsOthersAndExceptions) {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "kinds");
    auto* text = new wxStaticText(frame, wxID_ANY, "t");
    auto* b1 = new kroButton(frame, wxID_ANY);
    auto* b2 = new kroButton(frame, wxID_ANY);
    const wxColour red(255, 0, 0), blue(0, 0, 255);
    // Only the static text turns red, because the buttons are of another kind.
    SetForegroundOfKind(frame, CK_STATICTEXT, red);
    EXPECT_EQ(text->GetForegroundColour(), red);
    EXPECT_NE(b1->GetForegroundColour(), red);
    wxWindowList except;
    except.Append(b2);
    // The Except variant colours every button but the one listed.
    SetForegroundOfKindExcept(frame, CK_KROBUTTON, blue, except);
    EXPECT_EQ(b1->GetForegroundColour(), blue);
    EXPECT_NE(b2->GetForegroundColour(), blue);
    // An unknown kind constant changes nothing, and GetKindClassInfo(3) is expected to give
    // nullptr.
    SetForegroundOfKind(frame, 9, red);  // unknown kind: nothing
    EXPECT_EQ(b1->GetForegroundColour(), blue);
    wxWindowList only;
    only.Append(b2);
    // The Listed variant colours only the windows in the list.
    SetForegroundOfListed(frame, red, only);
    EXPECT_EQ(b2->GetForegroundColour(), red);
    EXPECT_EQ(GetKindClassInfo(3), nullptr);
    // Destroy is deferred, so the test pumps to let the frame actually go.
    frame->Destroy();
    testsupport::PumpFor(10);
}
