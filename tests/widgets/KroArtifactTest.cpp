// Renders every control in each of its states into build/artifacts/kro_controls.png
// for a person to look at. Rows: push button, toggle button with label, icon
// button, the six raw state images, choice, time picker (screen grab).
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/mstream.h>

#include "KroGuiFixture.h"
#include "TimePicker.h"
#include "kroChoice.h"

namespace {

// Draws the button through its own Render into a 24-bit bitmap the size of its client area,
// optionally with the focus image on top. The DC is scoped so that it releases the bitmap before
// ConvertToImage.
wxImage RenderOf(kroButton* b, bool focus = false) {
    const wxSize sz = b->GetClientSize();
    wxBitmap bmp(sz.x, sz.y, 24);
    {
        wxMemoryDC dc(bmp);
        b->Render(dc);
        if (focus) b->DrawFocusImage(dc);
    }
    return bmp.ConvertToImage();
}

// Sets a button into one of the named states, renders it, and puts it back.
wxImage StateOf(kroButton* b, const char* state) {
    // The name is compared against each state in turn. An unknown name returns an invalid image,
    // which put skips.
    const std::string s = state;
    wxImage img;
    // The event goes to the centre of the button, which lies inside its shape.
    auto press = [b](wxEventType t) {
        wxMouseEvent e(t);
        e.SetPosition(wxPoint(b->GetSize().x / 2, b->GetSize().y / 2));
        b->HandleWindowEvent(e);
    };
    if (s == "normal") img = RenderOf(b);
    if (s == "pressed") {
        press(wxEVT_LEFT_DOWN);
        img = RenderOf(b);
        // Capture and m_state are reset by hand instead of through a release event, which would
        // click.
        if (b->HasCapture()) b->ReleaseMouse();
        b->m_state = 0;
    }
    if (s == "hover") {
        // Hover drawing must be on for the motion to show it. The leave event afterwards clears it
        // for the next state.
        b->m_hoverEffect = true;
        wxMouseEvent e(wxEVT_MOTION);
        e.SetPosition(wxPoint(b->GetSize().x / 2, b->GetSize().y / 2));
        b->HandleWindowEvent(e);
        img = RenderOf(b);
        wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
        b->HandleWindowEvent(leave);
    }
    if (s == "focus") img = RenderOf(b, true);
    if (s == "on") {
        b->SetValue(true);
        img = RenderOf(b);
        b->SetValue(false);
    }
    if (s == "disabled") {
        b->Enable(false);
        img = RenderOf(b);
        b->Enable(true);
    }
    if (s == "disabled on") {
        // The value is set before disabling and restored in reverse order, leaving the button
        // plain for the next state.
        b->SetValue(true);
        b->Enable(false);
        img = RenderOf(b);
        b->Enable(true);
        b->SetValue(false);
    }
    return img;
}

// Returns PNG bytes of a 20 x 10 RGBA image, which the icon style reads as two icons side by side.
std::vector<unsigned char> IconStrip() {
    // Two 10 x 10 icons: a play triangle and a square.
    wxImage icons(20, 10);
    icons.InitAlpha();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            // A triangle pixel lies in the left icon from column 2 on, within half its column
            // offset of row 5, so the shape widens to the right.
            const bool tri = x < 10 && x >= 2 && std::abs(y - 5) <= (x - 2) / 2 + 0;
            const bool sq = x >= 12 && x < 18 && y >= 2 && y < 8;
            // Every pixel gets a colour, so only alpha decides what shows. The square takes the
            // non-triangle colour.
            icons.SetRGB(x, y, tri ? 20 : 230, tri ? 200 : 60, 40);
            icons.SetAlpha(x, y, (tri || sq) ? 255 : 0);
        }
    wxMemoryOutputStream out;
    icons.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::vector<unsigned char> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

class KroArtifactTest : public KroGuiTest {};

}  // namespace

TEST_F(KroArtifactTest, EveryControlInEachState) {
    const char* states[] = {"normal", "pressed", "hover", "focus", "on", "disabled", "disabled on"};
    const int cellW = 110, cellH = 44;
    // The sheet has seven columns of 110 and six rows of 44, plus a 5 px margin on each side.
    wxImage sheet(cellW * 7 + 10, cellH * 6 + 10);
    sheet.SetRGB(wxRect(0, 0, sheet.GetWidth(), sheet.GetHeight()), 236, 236, 236);
    int row = 0;
    auto put = [&](const wxImage& img, int col) {
        // Images are placed 8 px below the top of their row, and invalid images are skipped.
        if (img.IsOk()) sheet.Paste(img, 5 + col * cellW, 5 + row * cellH + 8);
    };

    // Row 0 is a plain push button with white text and a cyan-tinted hover label.
    auto* push = new kroButton(m_panel, wxID_ANY, wxPoint(5, 5), wxSize(90, 26));
    push->SetLabel("Viewer...");
    push->m_labelNormal = *wxWHITE;
    push->m_labelHover = wxColour(200, 255, 255);
    for (int i = 0; i < 7; ++i) put(StateOf(push, states[i]), i);
    ++row;

    auto* toggle = new kroButton(m_panel, wxID_ANY, wxPoint(5, 40), wxSize(90, 26));
    toggle->SetToggle(true);
    toggle->SetLabel("Run");
    toggle->m_boldLabel = true;
    toggle->m_labelNormal = *wxWHITE;
    for (int i = 0; i < 7; ++i) put(StateOf(toggle, states[i]), i);
    ++row;

    // The style keeps a pointer into this vector, which lives until the end of the test.
    const std::vector<unsigned char> icons = IconStrip();
    kroButtonStyle style;
    style.Init();
    ASSERT_TRUE(style.UseDefaultFace());
    style.m_expandStates = true;
    style.m_width = 40;
    style.m_height = 26;
    style.m_borderX = style.m_borderY = 5;
    style.m_iconData = icons.data();
    style.m_iconDataSize = int(icons.size());
    style.m_iconCount = 2;
    // Every state uses icon 0 except states 4 and 5, which are set to -1.
    for (int i = 0; i < 6; ++i) style.m_stateIcon[i] = 0;
    style.m_stateIcon[4] = -1;
    style.m_stateIcon[5] = -1;
    style.m_focusColour = wxColour(255, 255, 0);
    auto* icon = new kroButton(m_panel, wxID_ANY, wxPoint(5, 80));
    ASSERT_TRUE(icon->ApplyStyle(style));
    icon->SetToggle(true);
    for (int i = 0; i < 7; ++i) put(StateOf(icon, states[i]), i);
    ++row;

    // Each raw state image of the push button is blended over the sheet's grey by its alpha, so
    // transparent corners show as background.
    for (int i = 0; i < push->GetStateImageCount(); ++i) {
        wxImage over(90, 26);
        over.SetRGB(wxRect(0, 0, 90, 26), 236, 236, 236);
        wxImage st = push->GetStateImage(i);
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 90; ++x) {
                const int a = st.GetAlpha(x, y);
                // This is a weighted average by alpha that truncates, with no rounding.
                auto mix = [a](int f, int b) { return (unsigned char)((f * a + b * (255 - a)) / 255); };
                over.SetRGB(x, y, mix(st.GetRed(x, y), 236), mix(st.GetGreen(x, y), 236), mix(st.GetBlue(x, y), 236));
            }
        put(over, i);
    }
    ++row;

    wxArrayString items;
    items.Add("Moving average off");
    items.Add("3 s");
    items.Add("10 s");
    // StateOf takes a kroButton, so the choice is passed in as one. It is drawn unstyled in column
    // 0 and then, after SetStyle, in columns 2 and 4.
    auto* choice = new kroChoice(m_panel, wxID_ANY, wxPoint(5, 120), wxDefaultSize, items, 0);
    choice->SetSelection(0);
    choice->m_labelNormal = *wxWHITE;
    put(StateOf(choice, "normal"), 0);
    kroButtonStyle cs;
    cs.Init();
    cs.UseDefaultFace();
    cs.m_expandStates = true;
    cs.m_height = 22;
    cs.m_borderX = cs.m_borderY = 5;
    ASSERT_TRUE(choice->SetStyle(cs));
    choice->SetSelection(1);
    put(StateOf(choice, "normal"), 2);
    put(StateOf(choice, "disabled"), 4);
    ++row;

    auto* picker = new TimePicker(m_panel, wxID_ANY, wxPoint(5, 200));
    picker->SetSeconds(7 * 3600 + 30 * 60);
    picker->m_textCtrl->m_part = 1;
    picker->m_textCtrl->UpdateText(false);
    // Raising the frame and pumping lets the native control paint on screen before it is grabbed.
    m_frame->Raise();
    testsupport::PumpFor(300);
    // The picker is native: grab it from the screen.
    const wxRect r(picker->GetScreenPosition(), picker->GetSize());
    wxBitmap grab(r.width, r.height, 24);
    {
        wxMemoryDC mem(grab);
        wxScreenDC screen;
        // This copies the screen pixels under the picker's screen rectangle into the bitmap.
        mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    }
    put(grab.ConvertToImage(), 0);

    ASSERT_TRUE(testsupport::SaveArtifact(sheet, "kro_controls.png"));
    EXPECT_TRUE(push->GetStateImage(0).IsOk());
}
