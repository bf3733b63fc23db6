/*
 * A skinned push, toggle or radio button drawn from a strip of state images. A kroButtonStyle is
 * rendered by kroSkinRenderer into one strip, or a strip is given directly; InstallImages cuts it
 * into an image list and pins the control to one image's size. Mouse and keyboard handlers keep
 * the press state (m_state, m_pressInside, m_spaceDown), Render picks the face from it, and
 * DoClick sends the click to the parent. One timer, id 1, serves both auto-repeat and blinking.
 * Radio groups live in one static map keyed by parent and group number. A modal-dialog hook makes
 * every button re-decide its hover look when a modal dialog opens or closes. The file also holds
 * the colour helpers.
 */
#include "kroButton.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <utility>
#include <wx/dcbuffer.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/module.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "VarnelRes.h"
#include "kroChoice.h"
#include "kroSkinRenderer.h"

// Declared with a parenthesised name: EVT_KRO_BUTTON is also the event-table macro.
const wxEventTypeTag<wxCommandEvent>(EVT_KRO_BUTTON)(wxNewEventType());

// ---------------------------------------------------------------------------
// kroButtonStyle
// ---------------------------------------------------------------------------

void kroButtonStyle::Init() {
    m_imageData = nullptr;
    m_imageDataSize = 0;
    m_imageCount = 0;
    m_width = 0;
    m_height = 0;
    m_borderX = 4;
    m_borderY = 4;
    m_iconData = nullptr;
    m_iconDataSize = 0;
    m_iconCount = 0;
    m_greyIconAlpha = 64;
    m_focusColour = wxColour(128, 128, 128);
    m_focusGapColour = wxColour(192, 192, 192);
    m_fillFocusGaps = false;
    m_focusable = true;
    m_fillBackground = true;
    m_stdClickEvent = false;
    m_useLabelColours = false;
    m_leftLabel = false;
    m_labelNormal = wxColour(0, 0, 0);
    m_labelPressed = wxColour(128, 128, 128);
    m_labelDisabled = wxColour(64, 64, 64);
    m_labelHover = wxColour(128, 128, 128);
    m_expandStates = false;
    // -1 marks a state that has no source image or icon.
    for (int i = 0; i < kMaxStates; ++i) {
        m_stateSource[i] = -1;
        m_stateIcon[i] = -1;
        m_stateGrey[i] = false;
        m_iconOffset[i] = wxPoint(0, 0);
    }
    // ResetStateMap overwrites only the leading entries that the loop above cleared.
    ResetStateMap();
    m_stateCount = 6;
}

void kroButtonStyle::ResetStateMap() {
    // Only the first five state sources and the first four grey flags are set from these tables;
    // the later entries keep what they held before.
    static const int source[5] = {0, 1, 0, 1, 2};
    static const bool grey[4] = {false, false, true, true};
    for (int i = 0; i < 5; ++i) m_stateSource[i] = source[i];
    for (int i = 0; i < 4; ++i) m_stateGrey[i] = grey[i];
}

bool kroButtonStyle::UseDefaultFace() {
    // Without the embedded face resource this returns false, and the style keeps no image data.
    const VarnelRes::Entry* e = VarnelRes::Find("kro_face.png");
    if (!e) return false;
    m_imageData = e->data;
    m_imageDataSize = int(e->size);
    m_imageCount = 3;
    return true;
}

// ---------------------------------------------------------------------------
// Colour helpers
// ---------------------------------------------------------------------------

wxClassInfo* GetKindClassInfo(int kind) {
    // Any other kind gives null, which makes the setters below do nothing.
    switch (kind) {
        case CK_STATICTEXT: return wxCLASSINFO(wxStaticText);
        case CK_KROBUTTON: return wxCLASSINFO(kroButton);
        case CK_KROCHOICE: return wxCLASSINFO(kroChoice);
        default: return nullptr;
    }
}

static bool Listed(const wxWindowList& list, wxWindow* w) { return list.Find(w) != nullptr; }

void SetForegroundOfKindExcept(wxWindow* window, int kind, const wxColour& colour,
                               const wxWindowList& except) {
    wxClassInfo* info = GetKindClassInfo(kind);
    if (!window || !info) return;
    // Only direct children are coloured, not their children.
    for (wxWindow* child : window->GetChildren())
        if (child->IsKindOf(info) && !Listed(except, child)) child->SetForegroundColour(colour);
}

void SetForegroundOfKind(wxWindow* window, int kind, const wxColour& colour) {
    SetForegroundOfKindExcept(window, kind, colour, wxWindowList());
}

void SetForegroundOfListed(wxWindow* window, const wxColour& colour, const wxWindowList& only) {
    if (!window) return;
    for (wxWindow* child : window->GetChildren())
        if (Listed(only, child)) child->SetForegroundColour(colour);
}

// Truncates toward zero and keeps the channel in range (a factor of -1 or
// below would otherwise give an infinite or negative k).
static unsigned char Channel(float v) {
    // A comparison with NaN is false, so NaN also ends up as 0 here.
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 255.0f) return 255;
    return (unsigned char)v;
}

// Each channel moves toward 255 by the factor k = 1/(f+1). With f = 1 and red 100: 255 - 0.5 * 155
// = 177.5, which gives 177. Alpha is kept.
wxColour LighterColour(const wxColour& colour, float f) {
    const float k = 1.0f / (f + 1.0f);
    return wxColour(Channel(255.0f - k * (255.0f - colour.Red())),
                    Channel(255.0f - k * (255.0f - colour.Green())),
                    Channel(255.0f - k * (255.0f - colour.Blue())), colour.Alpha());
}

// Each channel is scaled by 1/(f+1). With f = 1, red 100 becomes 50; with f = 0 the colour is
// unchanged.
wxColour DarkerColour(const wxColour& colour, float f) {
    const float k = 1.0f / (f + 1.0f);
    return wxColour(Channel(k * colour.Red()), Channel(k * colour.Green()), Channel(k * colour.Blue()),
                    colour.Alpha());
}

// ---------------------------------------------------------------------------
// Radio groups: (parent, group number) -> the toggle buttons in it.
// ---------------------------------------------------------------------------

namespace {
using GroupKey = std::pair<wxWindow*, int>;
std::map<GroupKey, std::vector<kroButton*>>& Groups() {
    // A function-local static is built on first use and shared by every button.
    static std::map<GroupKey, std::vector<kroButton*>> groups;
    return groups;
}
}  // namespace

// ---------------------------------------------------------------------------
// Hover and modal windows. A modal dialog takes the pointer from every other
// window with a grab; GTK tells the windows it shadows only with crossing
// events of a grab, which wx does not pass on. A button whose click opened the
// dialog would keep its hover image until the pointer came back and left
// again. So every button drops its hover image when a modal dialog opens and
// decides it afresh from the real pointer when one closes.
// ---------------------------------------------------------------------------

namespace {

// The modal dialogs now open, innermost last (user-interface thread only).
std::vector<wxDialog*>& ModalStack() {
    static std::vector<wxDialog*> stack;
    return stack;
}

void ForEachButton(wxWindow* window, const std::function<void(kroButton&)>& fn) {
    // Recursion stops at top-level children, because those windows are walked again from
    // wxTopLevelWindows.
    for (wxWindow* child : window->GetChildren()) {
        // IsKindOf first: wxDynamicCast casts before it checks.
        if (child->IsKindOf(wxCLASSINFO(kroButton))) fn(*static_cast<kroButton*>(child));
        if (!child->IsTopLevel()) ForEachButton(child, fn);
    }
}

void ForEachButton(const std::function<void(kroButton&)>& fn) {
    for (wxWindow* top : wxTopLevelWindows) ForEachButton(top, fn);
}

class HoverModalHook : public wxModalDialogHook {
protected:
    // The dialog is pushed before the buttons update, so IsPointerOver refuses every button
    // outside it. wxID_NONE lets the dialog go on showing.
    int Enter(wxDialog* dialog) override {
        ModalStack().push_back(dialog);
        ForEachButton([](kroButton& b) { b.UpdateHover(); });
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        auto& stack = ModalStack();
        // The search runs from the innermost dialog. The erase turns the reverse iterator into a
        // forward one that points at the found element. A dialog that is not on the stack leaves
        // the stack unchanged.
        auto it = std::find(stack.rbegin(), stack.rend(), dialog);
        if (it != stack.rend()) stack.erase(std::next(it).base());
        ForEachButton([](kroButton& b) { b.UpdateHover(); });
    }
};

// Registers the hook while wx runs (made after wx starts, freed before it ends).
class HoverModalModule : public wxModule {
public:
    bool OnInit() override {
        m_hook.Register();
        return true;
    }
    void OnExit() override {
        m_hook.Unregister();
        // Dialogs still listed at shutdown are forgotten, so no stale pointer survives the module.
        ModalStack().clear();
    }

private:
    HoverModalHook m_hook;
    wxDECLARE_DYNAMIC_CLASS(HoverModalModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(HoverModalModule, wxModule);

}  // namespace

// ---------------------------------------------------------------------------
// kroButton
// ---------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kroButton, wxControl);

wxBEGIN_EVENT_TABLE(kroButton, wxControl)
    EVT_MOTION(kroButton::OnMotion)
    EVT_LEFT_DOWN(kroButton::OnLeftDown)
    EVT_LEFT_UP(kroButton::OnLeftUp)
    EVT_KEY_DOWN(kroButton::OnKeyDown)
    EVT_KEY_UP(kroButton::OnKeyUp)
    EVT_PAINT(kroButton::OnPaint)
    EVT_SET_FOCUS(kroButton::OnSetFocus)
    EVT_KILL_FOCUS(kroButton::OnKillFocus)
    EVT_LEAVE_WINDOW(kroButton::OnLeave)
    EVT_TIMER(1, kroButton::OnTimer)
    EVT_MOUSE_CAPTURE_LOST(kroButton::OnCaptureLost)
wxEND_EVENT_TABLE()

kroButton::kroButton() : m_imageList(nullptr), m_stdClickEvent(false), m_blinkOn(false) { Init(); }

kroButton::kroButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : m_imageList(nullptr), m_stdClickEvent(false), m_blinkOn(false) {
    Init();
    Create(parent, id, pos, size);
}

void kroButton::Init() {
    // By default state i is drawn with image i.
    for (int i = 0; i < 6; ++i) m_stateImage[i] = i;
    m_imageList = nullptr;
    m_hoverEffect = false;
    m_toggle = false;
    m_autoRepeat = false;
    m_value = false;
    m_fillBackground = true;
    m_fixedImage = false;
    m_fixedImageIndex = 0;
    m_processNow = false;
    m_boldLabel = false;
    m_leftLabel = false;
    m_clickOnPress = false;
    m_group = -1;
    m_blinkImage = 0;
    m_state = 0;
    m_focusable = true;
    m_label.clear();
    m_labelNormal = wxColour(0, 0, 0);
    m_labelPressed = wxColour(0, 0, 0);
    m_labelDisabled = wxColour(128, 128, 128);
    m_labelHover = wxColour(0, 0, 0);
    m_repeatCount = 0;
    // The current interval lives in m_repeatDelay[0], and entries 1..4 are the ever shorter
    // intervals that NextRepeatInterval switches to.
    static const int delays[5] = {500, 150, 100, 50, 20};
    std::copy(delays, delays + 5, m_repeatDelay);
    m_hoverShown = false;
    // Not part of Init's reset: m_shape, m_bestSize, m_timer, m_stdClickEvent, m_blinkOn.
    // A constructor gives them their own defaults.
}

bool kroButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
    // wxWANTS_CHARS lets Tab and Space reach OnKeyDown instead of being taken by dialog
    // navigation.
    if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS, wxDefaultValidator,
                           wxASCII_STR(wxControlNameStr)))
        return false;
    // The paint background style is what wxAutoBufferedPaintDC in OnPaint expects.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_timer.SetOwner(this, 1);
    SetFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS));
    // The default skin needs more than its 5-pixel borders in each direction.
    const int w = size.x == -1 ? 60 : std::max(size.x, 11);
    const int h = size.y == -1 ? 24 : std::max(size.y, 11);
    ApplyDefaultSkin(w, h);
    return true;
}

kroButton::~kroButton() {
    // Leaving any group keeps the static group map from holding a pointer to a destroyed button.
    SetGroup(-1);
    m_timer.Stop();
    if (HasCapture()) ReleaseMouse();
    delete m_imageList;
}

bool kroButton::ApplyDefaultSkin(int w, int h) {
    kroButtonStyle style;
    style.Init();
    // Without the face resource the button keeps no images, and Render draws only its background.
    if (!style.UseDefaultFace()) return false;
    style.m_width = w;
    style.m_height = h;
    style.m_borderX = style.m_borderY = 5;
    style.m_expandStates = true;
    style.m_stateCount = 6;
    return ApplyStyle(style);
}

// --- images ----------------------------------------------------------------

void kroButton::InstallImages(const wxImage& strip, int count) {
    // The strip is cut into count equal columns. The width is truncated, so a 301-pixel strip of 6
    // gives 50-pixel images and the last column of pixels is unused.
    const int w = strip.GetWidth() / count, h = strip.GetHeight();
    std::vector<wxImage> images;
    for (int i = 0; i < count; ++i) images.push_back(strip.GetSubImage(wxRect(i * w, 0, w, h)));
    // The list draws through alpha; a mask would throw the soft edges away.
    auto* list = new wxImageList(w, h, false, count);
    for (const wxImage& img : images) list->Add(wxBitmap(img, 32));
    delete m_imageList;
    m_imageList = list;
    m_images = std::move(images);
    // The shape is taken from the first image's alpha only.
    m_shape = kroSkinRenderer::ShapeFromAlpha(m_images[0]);
    m_bestSize = wxSize(w, h);
    // The old limits are cleared before SetSize so that they cannot clamp the new size. Min and
    // max are then pinned to it, so sizers cannot stretch the button.
    SetMinSize(wxDefaultSize);
    SetMaxSize(wxDefaultSize);
    SetSize(m_bestSize);
    SetMinSize(m_bestSize);
    SetMaxSize(m_bestSize);
    InvalidateBestSize();
    Refresh();
}

bool kroButton::ApplyStyle(const kroButtonStyle& style) {
    kroSkinRenderer renderer(style);
    if (!renderer.IsOk()) return false;
    // A style width of 0 keeps the control's current size.
    const wxSize target = style.m_width != 0 ? wxSize(style.m_width, style.m_height) : GetSize();
    wxImage strip = renderer.RenderStates(target, style.m_borderX, style.m_borderY, true);
    if (!strip.IsOk()) return false;
    InstallImages(strip, renderer.GetStateCount());
    m_focusable = style.m_focusable;
    m_fillBackground = style.m_fillBackground;
    m_stdClickEvent = style.m_stdClickEvent;
    m_leftLabel = style.m_leftLabel;
    // Without m_useLabelColours the button keeps its own label colours.
    if (style.m_useLabelColours) {
        m_labelNormal = style.m_labelNormal;
        m_labelPressed = style.m_labelPressed;
        m_labelDisabled = style.m_labelDisabled;
        m_labelHover = style.m_labelHover;
    }
    Refresh();
    return true;
}

static bool ValidStrip(const wxImage& img, int count) {
    // The strip must be valid, hold 1..kMaxStates images, and have each image at least 1 pixel and
    // at most kMaxSide on each side.
    return img.IsOk() && count >= 1 && count <= kroButtonStyle::kMaxStates && img.GetWidth() / count >= 1 &&
           img.GetHeight() >= 1 && img.GetWidth() / count <= kroSkinRenderer::kMaxSide &&
           img.GetHeight() <= kroSkinRenderer::kMaxSide;
}

bool kroButton::SetStateImages(const wxBitmap& strip, int count, const wxColour& maskColour) {
    if (!strip.IsOk()) return false;
    wxImage img = strip.ConvertToImage();
    // The mask colour is applied only to a bitmap without alpha.
    if (!img.HasAlpha() && maskColour.IsOk()) img.SetMaskColour(maskColour.Red(), maskColour.Green(), maskColour.Blue());
    img = kroSkinRenderer::WithAlpha(img);
    if (!ValidStrip(img, count)) return false;
    InstallImages(img, count);
    return true;
}

bool kroButton::SetStateImagesFromData(const void* data, int size, int count) {
    wxImage img = kroSkinRenderer::WithAlpha(kroSkinRenderer::Decode(data, size));
    if (!ValidStrip(img, count)) return false;
    InstallImages(img, count);
    return true;
}

wxImage kroButton::GetStateImage(int index) const {
    // An index outside the images gives an invalid wxImage.
    if (index < 0 || index >= int(m_images.size())) return wxImage();
    return m_images[size_t(index)];
}

// --- simple operations -------------------------------------------------------

void kroButton::SetValue(bool value) {
    // Setting the same value repaints nothing. No click is sent and the group is not touched.
    if (value == m_value) return;
    m_value = value;
    Refresh();
}

void kroButton::SetLabel(const wxString& label) {
    m_label = label;
    Refresh();
}

bool kroButton::Enable(bool enable) {
    // When nothing changes, the requested state itself is returned.
    if (enable == IsEnabled()) return enable;
    if (!enable) {
        // A disabled button clicks no more: end a press and its repeat.
        StopRepeatTimer();
        m_repeatByMouse = false;
        EndPress();
        m_spaceDown = false;
    }
    const bool result = wxControl::Enable(enable);
    Refresh();
    // Update repaints at once, and OnPaint then notices the changed enabled state and re-decides
    // hover.
    Update();
    return result;
}

bool kroButton::IsPointerOver() const {
    // The result is false while hidden, while a modal dialog other than this button's top-level
    // window is open, or while another window lies under the pointer.
    if (!IsShownOnScreen()) return false;
    const auto& modals = ModalStack();
    if (!modals.empty() && wxGetTopLevelParent(const_cast<kroButton*>(this)) != modals.back()) return false;
    const wxPoint screen = wxGetMousePosition();
    if (wxFindWindowAtPoint(screen) != this) return false;
    return IsInside(ScreenToClient(screen));
}

void kroButton::UpdateHover() {
    // Buttons with a fixed image never show hover.
    const bool over = m_hoverEffect && !m_fixedImage && IsPointerOver();
    if (over == m_hoverShown) return;
    m_hoverShown = over;
    Refresh();
}

void kroButton::SetToggle(bool on) {
    // Toggle and auto-repeat exclude each other: switching one on does nothing while the other is
    // on.
    if (!on)
        m_toggle = false;
    else if (!m_autoRepeat)
        m_toggle = true;
}

void kroButton::SetAutoRepeat(bool on) {
    if (!on)
        m_autoRepeat = false;
    else if (!m_toggle)
        m_autoRepeat = true;
}

void kroButton::SetGroup(int group) {
    // The old group is left first, and its map entry is dropped once empty. m_groupParent keeps
    // the parent from joining time, so leaving finds the same key.
    if (m_group != -1) {
        auto it = Groups().find(GroupKey(m_groupParent, m_group));
        if (it != Groups().end()) {
            auto& list = it->second;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
            if (list.empty()) Groups().erase(it);
        }
    }
    m_group = group;
    m_groupParent = nullptr;
    if (group != -1) {
        m_groupParent = GetParent();
        Groups()[GroupKey(m_groupParent, group)].push_back(this);
    }
}

void kroButton::SelectInGroup() {
    auto it = Groups().find(GroupKey(m_groupParent, m_group));
    if (it != Groups().end()) {
        // Other set members are cleared and this one is set. A click on the member already set
        // leaves it set.
        for (kroButton* b : it->second) {
            if (b != this && b->m_value) {
                b->m_value = false;
                b->Refresh();
            }
        }
    }
    m_value = true;
}

void kroButton::SwitchValue() {
    if (m_group != -1)
        SelectInGroup();
    else
        m_value = !m_value;
}

void kroButton::DoClick() {
    wxWindow* parent = GetParent();
    if (!parent) return;
    // The event's int carries the value after any toggle, 1 or 0.
    const wxEventType type = m_stdClickEvent ? wxEventType(wxEVT_BUTTON) : wxEventType(EVT_KRO_BUTTON);
    wxCommandEvent event(type, GetId());
    event.SetInt(m_value ? 1 : 0);
    event.SetEventObject(this);
    // A processed click runs its handler before DoClick returns. A pending one runs later from the
    // event loop, after the current input handler has finished.
    if (m_processNow)
        parent->GetEventHandler()->ProcessEvent(event);
    else
        parent->GetEventHandler()->AddPendingEvent(event);
}

void kroButton::SetBlink(bool on, int image) {
    m_blinkOn = on;
    m_blinkImage = image;
    // The flags are stored even while auto-repeat owns the shared timer, but no blink timer
    // starts.
    if (m_autoRepeat) return;  // the timer belongs to the repeat
    if (on) {
        // The blink flips every 500 ms; OnTimer alternates m_blinkShown.
        if (!m_timer.IsRunning()) m_timer.Start(500, wxTIMER_CONTINUOUS);
    } else {
        if (m_timer.IsRunning()) m_timer.Stop();
        m_blinkShown = false;
        Refresh();
    }
}

void kroButton::StartAutoRepeat() {
    if (!m_autoRepeat || m_timer.IsRunning()) return;
    m_repeatDelay[0] = 500;
    m_repeatCount = 0;
    // A repeat started here is not tied to a mouse press, so OnTimer does not stop it when no
    // button is held. The first click comes at once and the next after 500 ms.
    m_repeatByMouse = false;
    m_timer.Start(500, wxTIMER_CONTINUOUS);
    DoClick();
}

void kroButton::StopAutoRepeat() {
    // The timer is stopped only for auto-repeat buttons, so a running blink keeps going.
    if (m_autoRepeat && m_timer.IsRunning()) m_timer.Stop();
}

void kroButton::StopRepeatTimer() {
    if (m_autoRepeat && m_timer.IsRunning()) m_timer.Stop();
}

void kroButton::EndPress() {
    // Releasing capture and clearing m_state make a later OnLeftUp see no press.
    if (HasCapture()) ReleaseMouse();
    m_state = 0;
    m_pressInside = false;
}

int kroButton::NextRepeatInterval(const int (&delays)[5], int current, int ticksBefore) {
    // The tick count before each tick decides the next interval: after tick 0 it goes from 500 to
    // 150 ms, then to 100 at tick 10, 50 at tick 20 and 20 at tick 40. Other ticks keep the
    // current interval.
    switch (ticksBefore) {
        case 0: return delays[1];
        case 10: return delays[2];
        case 20: return delays[3];
        case 40: return delays[4];
        default: return current;
    }
}

// This reads the real mouse state, not the event state, so a release that never arrived as an
// event is still seen.
bool kroButton::IsMouseButtonDown() const { return wxGetMouseState().LeftIsDown(); }

// --- painting ----------------------------------------------------------------

int kroButton::GetShownFace(int* labelState) const {
    int face;
    // A disabled button uses the disabled-on face for a set toggle, and label state 2.
    if (!IsEnabled()) {
        face = (m_toggle && m_value) ? IMG_DISABLED_ON : IMG_DISABLED;
        if (labelState) *labelState = 2;
        return face;
    }
    // The pressed look shows for a mouse press with the pointer inside, or for Space held on a
    // non-toggle button. A set toggle always shows the pressed face.
    const bool pressedLook = (m_state == 1 && m_pressInside) || (!m_toggle && m_spaceDown);
    if (pressedLook)
        face = IMG_PRESSED;
    else
        face = (m_toggle && m_value) ? IMG_PRESSED : IMG_NORMAL;
    if (labelState) *labelState = face;
    return face;
}

void kroButton::DrawImage(wxDC& dc, int index) {
    // An index outside the image list draws nothing.
    if (!m_imageList || index < 0 || index >= m_imageList->GetImageCount()) return;
    m_imageList->Draw(index, dc, 0, 0, wxIMAGELIST_DRAW_TRANSPARENT);
}

void kroButton::DrawFocusImage(wxDC& dc) {
    if (m_focusable) DrawImage(dc, m_stateImage[IMG_FOCUS]);
}

void kroButton::DrawBackground(wxDC& dc) {
    if (m_fillBackground) {
        // Clear fills every pixel exactly; a drawn rectangle gets soft edges on cairo.
        const wxColour bg = GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour();
        dc.SetBackground(wxBrush(bg, wxBRUSHSTYLE_SOLID));
        dc.Clear();
    } else {
        dc.SetBackground(*wxTRANSPARENT_BRUSH);
        dc.Clear();
    }
}

void kroButton::DrawLabel(wxDC& dc, int state) {
    if (m_label.empty()) return;
    wxRect rect(wxPoint(0, 0), GetClientSize());
    wxColour colour = dc.GetTextForeground();
    bool shift = false;
    // A pressed label shifts one pixel down and right. Disabled and hover labels shift only while
    // the value is set, so a set toggle keeps its offset.
    switch (state) {
        case 0: colour = m_labelNormal; break;
        case 1: colour = m_labelPressed; shift = true; break;
        case 2: colour = m_labelDisabled; shift = m_value; break;
        case 4: colour = m_labelHover; shift = m_value; break;
        default: break;
    }
    if (shift) rect.Offset(1, 1);
    wxFont font = GetFont();
    if (m_boldLabel) font.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(font);
    dc.SetTextForeground(colour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    int align = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
    // A left label starts 8 pixels in and is centred only vertically.
    if (m_leftLabel) {
        rect.x += 8;
        rect.width -= 8;
        align = wxALIGN_CENTER_VERTICAL;
    }
    dc.DrawLabel(m_label, rect, align);
}

void kroButton::Render(wxDC& dc) {
    DrawBackground(dc);
    // With three images or fewer, only the background is drawn.
    if (!m_imageList || m_imageList->GetImageCount() <= 3) return;
    if (m_fixedImage) {
        DrawImage(dc, m_fixedImageIndex);
        return;
    }
    auto stateImage = [this](int s) { return m_stateImage[s]; };
    int labelState = 0;
    const int face = GetShownFace(&labelState);
    DrawImage(dc, stateImage(face));
    // The hover image needs an enabled button with no mouse press and no Space held.
    const bool hover = m_hoverEffect && m_hoverShown && IsEnabled() && m_state == 0 && !m_spaceDown;
    if (hover) {
        DrawImage(dc, stateImage(IMG_HOVER));
        DrawLabel(dc, 4);
    } else {
        DrawLabel(dc, labelState);
    }
    // The blink image and then the focus image are drawn over the face and label, the focus image
    // last.
    if (m_blinkShown) DrawImage(dc, m_blinkImage);
    if (m_focusable && IsEnabled() && FindFocus() == this) DrawFocusImage(dc);
}

void kroButton::OnPaint(wxPaintEvent&) {
    // A disabled parent (a window disabler while a preview or a long job runs)
    // takes the pointer's events from the button without a leave, and tells it
    // of the change only through a repaint: whenever the enabled look changes,
    // the hover image is decided afresh from the real pointer.
    const bool enabled = IsEnabled();
    if (enabled != m_shownEnabled) {
        m_shownEnabled = enabled;
        m_hoverShown = enabled && m_hoverEffect && !m_fixedImage && IsPointerOver();
    }
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

// --- input -------------------------------------------------------------------

void kroButton::OnLeftDown(wxMouseEvent& event) {
    // Buttons with a fixed image pass their mouse events on.
    if (m_fixedImage) {
        event.Skip();
        return;
    }
    if (!IsEnabled()) return;  // the toolkit sends none; be safe against injected ones
    // The press takes the focus; a button that refuses it hands the focus to its parent.
    if (FindFocus() != this) {
        if (AcceptsFocus())
            SetFocus();
        else if (GetParent())
            GetParent()->SetFocus();
    }
    // A press that IsInside rejects has moved the focus but starts nothing.
    if (!IsInside(event.GetPosition())) return;
    if (!HasCapture()) CaptureMouse();
    m_state = 1;
    m_pressInside = true;
    Refresh();
    // Auto-repeat clicks once at once and starts the 500 ms timer. m_repeatByMouse ties the repeat
    // to this press.
    if (m_autoRepeat) {
        m_repeatDelay[0] = 500;
        m_repeatCount = 0;
        m_repeatByMouse = true;
        if (!m_timer.IsRunning()) m_timer.Start(500, wxTIMER_CONTINUOUS);
        DoClick();
    } else if (m_clickOnPress) {
        EndPress();
        DoClick();
    }
}

void kroButton::OnMotion(wxMouseEvent& event) {
    if (m_fixedImage) {
        event.Skip();
        return;
    }
    const bool inside = IsInside(event.GetPosition());
    // While pressed and captured, the pressed look follows the pointer in and out.
    if (m_state == 1 && HasCapture()) {
        if (inside != m_pressInside) {
            m_pressInside = inside;
            Refresh();
        }
        // Back inside while still pressed: the repeat resumes at the interval reached.
        if (inside && m_autoRepeat && m_repeatByMouse && !m_timer.IsRunning())
            m_timer.Start(m_repeatDelay[0], wxTIMER_CONTINUOUS);
    } else if (m_hoverEffect && !m_hoverShown && inside) {
        m_hoverShown = true;
        Refresh();
    }
}

void kroButton::OnLeftUp(wxMouseEvent& event) {
    if (m_fixedImage) {
        event.Skip();
        return;
    }
    const bool inside = IsInside(event.GetPosition());
    // The press is read before EndPress clears m_state.
    const bool pressed = m_state == 1 && HasCapture();
    StopRepeatTimer();
    m_repeatByMouse = false;
    EndPress();
    if (inside && m_hoverEffect) m_hoverShown = true;
    Refresh();
    // Auto-repeat buttons have already clicked on the press and from the timer, so the release
    // sends no click.
    if (inside && pressed && !m_autoRepeat) {
        if (m_toggle) SwitchValue();
        DoClick();  // last: the click may reach a handler that changes this button
    }
}

void kroButton::OnLeave(wxMouseEvent& event) {
    if (m_fixedImage) {
        event.Skip();
        return;
    }
    // The timer stops on leave; OnMotion restarts it at m_repeatDelay[0] if the pointer comes back
    // during the press.
    m_hoverShown = false;
    m_pressInside = false;
    StopRepeatTimer();  // resumed by motion back inside while still pressed
    Refresh();
}

void kroButton::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // The press is over: no click, and no repeat may keep running on its own.
    StopRepeatTimer();
    m_repeatByMouse = false;
    m_state = 0;
    m_pressInside = false;
    Refresh();
}

void kroButton::OnKeyDown(wxKeyEvent& event) {
    // Buttons that are fixed or not focusable pass their keys on.
    if (m_fixedImage || !m_focusable) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
        case WXK_TAB:
            // The toolkit's own traversal moves the focus among the siblings.
            Navigate((event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward) |
                     wxNavigationKeyEvent::FromTab);
            return;
        // Each key-down clicks, so a held Space clicks as often as the system repeats the key. A
        // toggle flips before its click.
        case WXK_SPACE:
            if (!IsEnabled()) return;
            if (m_toggle)
                SwitchValue();
            else
                m_spaceDown = true;  // pressed look until the key comes up
            Refresh();
            DoClick();
            return;
        default:
            event.Skip();
    }
}

void kroButton::OnKeyUp(wxKeyEvent& event) {
    // Every key-up repaints and is passed on; only Space ends the pressed look.
    if (event.GetKeyCode() == WXK_SPACE) m_spaceDown = false;
    Refresh();
    event.Skip();
}

void kroButton::OnSetFocus(wxFocusEvent& event) {
    // A button that refuses the focus passes it to its parent.
    if (!AcceptsFocus()) {
        if (GetParent()) GetParent()->SetFocus();
    } else {
        Refresh();
    }
    event.Skip();
}

void kroButton::OnKillFocus(wxFocusEvent& event) {
    // Losing the focus ends the Space press look, so no key-up is awaited.
    m_spaceDown = false;
    if (!m_fixedImage && m_focusable) Refresh();
    event.Skip();
}

void kroButton::OnTimer(wxTimerEvent&) {
    if (m_autoRepeat) {
        // A repeat started by a press ends with the press, even when the
        // release or the capture loss never reached us.
        if (m_repeatByMouse && (m_state != 1 || !HasCapture() || !IsMouseButtonDown())) {
            m_timer.Stop();
            m_repeatByMouse = false;
            EndPress();
            Refresh();
            return;
        }
        // The next interval is chosen from the tick count before this tick. The timer is then
        // restarted with it, and the count goes up.
        m_repeatDelay[0] = NextRepeatInterval(m_repeatDelay, m_repeatDelay[0], m_repeatCount);
        m_timer.Start(m_repeatDelay[0], wxTIMER_CONTINUOUS);
        ++m_repeatCount;
        DoClick();
        return;
    }
    // m_blinkShown takes the old m_blinkOn, which then flips, so the blink image shows on every
    // other tick.
    m_blinkShown = m_blinkOn;
    m_blinkOn = !m_blinkOn;
    Refresh();
}
