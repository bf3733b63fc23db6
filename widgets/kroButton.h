// kroButton: the program's own push, toggle and auto-repeat button. It draws
// itself entirely from a list of state images (a skin) plus an optional label,
// reacts to the mouse only inside the opaque part of its normal face, and
// reports a click with its own command event EVT_KRO_BUTTON.
//
// Feedback (pressed, hover, focus, blink) is kept as state and painted by the
// paint handler only; nothing is drawn on a client DC.
#pragma once

#include <wx/control.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/region.h>
#include <wx/timer.h>

#include <vector>

class kroButton;

// ---------------------------------------------------------------------------
// Button style: a plain record describing a skin. It does not own the encoded
// pictures it points to (they are built-in constant data). Call Init() before
// changing fields: constructing a record leaves most fields unset.
// ---------------------------------------------------------------------------
struct kroButtonStyle {
    enum { kMaxStates = 20 };

    const unsigned char* m_imageData;  // encoded face strip (PNG): m_imageCount frames side by side
    int m_imageDataSize;
    unsigned char m_imageCount;
    int m_width;    // width of one state image; 0: take the control's current size
    int m_height;   // height of one state image
    int m_borderX;  // fixed left/right columns of the nine-slice scaling
    int m_borderY;  // fixed top/bottom rows
    const unsigned char* m_iconData;  // encoded icon strip, null = no icons
    int m_iconDataSize;
    int m_iconCount;
    unsigned char m_greyIconAlpha;  // highest alpha a greyed icon keeps
    wxColour m_focusColour;         // dots of the focus outline
    wxColour m_focusGapColour;      // gaps between the dots when m_fillFocusGaps
    bool m_fillFocusGaps;
    bool m_focusable;
    bool m_fillBackground;
    bool m_stdClickEvent;
    bool m_useLabelColours;
    bool m_leftLabel;  // label left-aligned, icons right-aligned
    wxColour m_labelNormal;
    wxColour m_labelPressed;
    wxColour m_labelDisabled;
    wxColour m_labelHover;
    bool m_expandStates;  // rebuild the faces into m_stateCount frames first
    int m_stateSource[kMaxStates];  // face frame of each state image, -1 none
    int m_stateIcon[kMaxStates];    // icon of each state image, -1 none
    bool m_stateGrey[kMaxStates];   // state image shown in grey
    wxPoint m_iconOffset[kMaxStates];
    int m_stateCount;

    // Every field to its default: no face, no icons, size 0 x 0, borders 4 x 4,
    // state map 0, 1, 0, 1, 2 (then -1) with states 2 and 3 grey, 6 states.
    void Init();
    // The first five state sources and first four grey flags back to the default map.
    void ResetStateMap();
    // Points the face at the built-in strip ("kro_face.png", three frames:
    // normal, pressed, hover ring). False when the strip is not embedded.
    bool UseDefaultFace();
};

// ---------------------------------------------------------------------------
// The click event: a wxCommandEvent with the button's id, integer = m_value
// (after a toggle click already the new value), event object the button, sent
// to the parent's handler. EVT_KRO_BUTTON is both the event type (for Bind) and,
// used with arguments, the event-table entry:
//     Bind(EVT_KRO_BUTTON, &Dlg::OnRun, this, ID_RUN);
//     EVT_KRO_BUTTON(ID_RUN, Dlg::OnRun)
// ---------------------------------------------------------------------------
wxDECLARE_EVENT(EVT_KRO_BUTTON, wxCommandEvent);
#define EVT_KRO_BUTTON(id, fn) wx__DECLARE_EVT1(EVT_KRO_BUTTON, id, wxCommandEventHandler(fn))

// ---------------------------------------------------------------------------
// Colour helpers for groups of controls.
// ---------------------------------------------------------------------------
enum ControlKind { CK_STATICTEXT = 0, CK_KROBUTTON = 1, CK_KROCHOICE = 2 };

// Class information of a ControlKind; null for any other value.
wxClassInfo* GetKindClassInfo(int kind);
// Every direct child of window that is of the kind gets the foreground colour.
void SetForegroundOfKind(wxWindow* window, int kind, const wxColour& colour);
// The same, skipping the children listed in except.
void SetForegroundOfKindExcept(wxWindow* window, int kind, const wxColour& colour,
                               const wxWindowList& except);
// Every direct child of window that is listed in only gets the colour.
void SetForegroundOfListed(wxWindow* window, const wxColour& colour, const wxWindowList& only);
// k = 1 / (f + 1): each channel becomes 255 - k (255 - c) (lighter) or k c
// (darker), truncated and kept within 0..255; alpha unchanged.
wxColour LighterColour(const wxColour& colour, float f);
wxColour DarkerColour(const wxColour& colour, float f);

// ---------------------------------------------------------------------------
// The button. Owners set the mode flags, m_hoverEffect, m_boldLabel,
// m_focusable, m_fillBackground, m_processNow, m_clickOnPress, m_fixedImage and
// the label colours by assigning the members after construction (follow a
// colour change with Refresh()). Prefer SetToggle/SetAutoRepeat for the two
// modes: they keep them exclusive.
// ---------------------------------------------------------------------------
class kroButton : public wxControl {
public:
    // State image indices.
    enum { IMG_NORMAL = 0, IMG_PRESSED, IMG_DISABLED, IMG_DISABLED_ON, IMG_HOVER, IMG_FOCUS };

    kroButton();
    kroButton(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
    // Makes the native control and applies the built-in default skin at the
    // requested size (60 x 24 for a size of -1).
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    ~kroButton() override;

    // Members back to their defaults (for a button that has no images yet).
    void Init();

    // Sends the click event (kroChoice pops up its menu instead).
    virtual void DoClick();

    // Stores the toggled value and repaints when it changed; sends no event.
    void SetValue(bool value);
    bool GetValue() const { return m_value; }
    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override { return m_label; }
    bool Enable(bool enable = true) override;
    bool AcceptsFocus() const override { return m_focusable && !m_fixedImage; }
    bool AcceptsFocusFromKeyboard() const override { return AcceptsFocus() && IsEnabled(); }

    // Mode switches: toggle and auto-repeat exclude each other; switching one on
    // while the other is set changes nothing.
    void SetToggle(bool on);
    void SetAutoRepeat(bool on);

    // Radio group: the toggle buttons of one parent with one group number
    // switch each other off. -1 leaves the group. A destroyed button leaves it.
    void SetGroup(int group);
    int GetGroup() const { return m_group; }

    // Renders the state images from a style and fixes the button's size to one
    // state image. A style that cannot be rendered (no or undecodable face data,
    // an icon count of 0 with icon data, state or icon indices outside the
    // strips, sizes not larger than twice the borders, more than 20 states) is
    // refused: false, and the button keeps its images, size and flags.
    bool ApplyStyle(const kroButtonStyle& style);
    // Cuts a ready strip into count state images; a strip without alpha gets
    // maskColour as its transparent colour. False (nothing changed) on a bad strip.
    bool SetStateImages(const wxBitmap& strip, int count, const wxColour& maskColour);
    // Decodes an encoded picture (PNG) and cuts it into count state images.
    bool SetStateImagesFromData(const void* data, int size, int count);

    // Blinks image list entry `image` over the face every 500 ms, or stops.
    void SetBlink(bool on, int image);
    void StartAutoRepeat();
    void StopAutoRepeat();

    // Draws the focus image (state 5) when the button is focusable.
    void DrawFocusImage(wxDC& dc);

    // Shows the hover image exactly when the pointer is over the button now.
    // For the moments when something took the pointer from the button without
    // a leave event reaching it: a modal window's or a menu's grab, a disabled
    // parent. Modal dialogs and changes of the enabled look do it by themselves.
    void UpdateHover();
    // Whether the pointer is over the button's shape now: the button is the
    // window under it, and no modal dialog of another top-level window holds
    // the input.
    bool IsPointerOver() const;

    // Draws the whole button as the paint handler does (background, face,
    // label, hover, blink overlay, focus mark). Used by painting and by tests.
    void Render(wxDC& dc);
    // The face image shown now and (optionally) the label state drawn with it.
    int GetShownFace(int* labelState = nullptr) const;

    // The rendered state images (RGBA), for tests and owners that draw them.
    int GetStateImageCount() const { return int(m_images.size()); }
    wxImage GetStateImage(int index) const;
    const wxRegion& GetShape() const { return m_shape; }

    // Auto-repeat schedule: the interval after a tick, given the interval in
    // force and the number of ticks before it (0 -> delays[1], 10 -> delays[2],
    // 20 -> delays[3], 40 -> delays[4], otherwise unchanged).
    static int NextRepeatInterval(const int (&delays)[5], int current, int ticksBefore);

    // --- members (owners read and assign them directly) ---
    int m_stateImage[6];
    wxImageList* m_imageList;
    wxRegion m_shape;
    wxSize m_bestSize;
    bool m_hoverEffect;
    bool m_toggle;
    bool m_autoRepeat;
    bool m_value;
    bool m_fillBackground;
    bool m_fixedImage;
    int m_fixedImageIndex;
    bool m_processNow;
    bool m_stdClickEvent;
    bool m_boldLabel;
    bool m_leftLabel;
    bool m_clickOnPress;
    int m_group;
    wxTimer m_timer;
    bool m_blinkOn;
    int m_blinkImage;
    int m_state;  // 0 released, 1 pressed
    bool m_focusable;
    wxString m_label;
    wxColour m_labelNormal;
    wxColour m_labelPressed;
    wxColour m_labelDisabled;
    wxColour m_labelHover;
    int m_repeatCount;
    int m_repeatDelay[5];
    bool m_hoverShown;

protected:
    wxSize DoGetBestSize() const override { return m_bestSize; }
    // Whether the left mouse button is physically down. Auto-repeat driven by
    // the mouse stops when it is not (capture can be lost silently on GTK).
    virtual bool IsMouseButtonDown() const;
    // Installs a strip of state images (RGBA, count images side by side).
    void InstallImages(const wxImage& strip, int count);
    // Applies the built-in skin at w x h (used at creation and by kroChoice).
    bool ApplyDefaultSkin(int w, int h);

    bool IsInside(const wxPoint& pt) const { return m_shape.Contains(pt) == wxInRegion; }
    void DrawBackground(wxDC& dc);
    void DrawLabel(wxDC& dc, int state);
    void DrawImage(wxDC& dc, int index);
    void SelectInGroup();
    void SwitchValue();  // a toggle click: group selection or flip
    void StopRepeatTimer();
    void EndPress();     // back to released; releases a held capture

    void OnMotion(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    std::vector<wxImage> m_images;  // the state images as rendered
    bool m_pressInside = false;     // while pressed: the pointer is inside the shape
    bool m_spaceDown = false;       // Space held on a push button: pressed look
    bool m_blinkShown = false;      // the blink overlay is on screen
    bool m_repeatByMouse = false;   // the running auto-repeat was started by a press
    wxWindow* m_groupParent = nullptr;  // parent under which the button is registered in its group
    bool m_shownEnabled = true;     // the last paint showed the button enabled

private:
    wxDECLARE_DYNAMIC_CLASS(kroButton);
    wxDECLARE_EVENT_TABLE();
};
