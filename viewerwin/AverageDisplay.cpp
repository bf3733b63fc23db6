/*
 * Draws a stack of statistic boxes as a custom wx control that owns its boxes as heap items in an
 * avList. AddItem builds a box with labels, units, colour and line count chosen by kind, and
 * SetValue and SetText later write into the first box of a kind. Each paint fills the client
 * black, asks BoxRects where every box lies, then draws a separator and the box's lines there.
 * LineHeight is measured on first use and kept, and TextWidth fixes the width of each column once
 * there is more than one.
 */
#include "AverageDisplay.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/listimpl.cpp>
#include <wx/settings.h>

#include "LoudnessStats.h"

// Generates the list class declared with WX_DECLARE_LIST, which needs wx/listimpl.cpp included
// above; Clear deletes the items itself before emptying the list.
WX_DEFINE_LIST(avList);

// Registers the class with wx RTTI so it can be built through the default constructor followed by
// Create.
wxIMPLEMENT_DYNAMIC_CLASS(AverageDisplay, wxControl);

// Only paint is handled. With the paint background style set in Create there is no separate erase
// step, and Render covers the whole client itself.
wxBEGIN_EVENT_TABLE(AverageDisplay, wxControl)
    EVT_PAINT(AverageDisplay::OnPaint)
wxEND_EVENT_TABLE()

AverageDisplay::AverageDisplay() { Init(); }

// Init runs before Create so the fonts and colours exist before the window can first be painted or
// measured.
AverageDisplay::AverageDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    Init();
    Create(parent, id, pos, size, style);
}

// Boxes are raw pointers owned by the panel, so the destructor frees them through Clear.
AverageDisplay::~AverageDisplay() { Clear(); }

// A zero line height marks it as not yet measured. The bold font is the system GUI font made bold
// and two points larger, and it sets both the value lines and the line pitch.
void AverageDisplay::Init() {
    m_showLufs = false;
    m_textColour = wxColour(255, 255, 232);
    m_lineHeight = 0;
    m_font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_boldFont = m_font;
    m_boldFont.SetWeight(wxFONTWEIGHT_BOLD);
    m_boldFont.SetPointSize(m_font.GetPointSize() + 2);
}

// Returns false and sets nothing else when the base window cannot be made; the paint background
// style is what wxAutoBufferedPaintDC in OnPaint expects.
bool AverageDisplay::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    if (!wxControl::Create(parent, id, pos, size, style, wxDefaultValidator, "control")) return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    return true;
}

// Example: if "ITU (no gate)" measures 66, the bold "-144.0" 48 plus the widest unit 30, and the
// bold time 60, the widest is 78 and the width is 86. Were every text below 62, the floor of 70
// would apply.
int AverageDisplay::TextWidth() const {
    // Widest of each column of texts a box can show, drawn 4 pixels in from both sides.
    auto width = [this](const wxString& text, const wxFont& font) {
        int w = 0, h = 0;
        GetTextExtent(text, &w, &h, nullptr, nullptr, &font);
        return w;
    };
    int widest = 0;
    for (const char* label : {"ITU (no gate)", "QPPM max", "Length:"}) widest = std::max(widest, width(label, m_font));
    const int unit = std::max({width(" LKFS", m_font), width(" LUFS", m_font), width(" dbFS", m_font)});
    widest = std::max(widest, width("-144.0", m_boldFont) + unit);
    widest = std::max(widest, width("00:00:00", m_boldFont));
    return std::max(70, widest + 8);
}

// The box is heap allocated and owned by the list from Append on. The returned index is its
// position counting from 0, so the third box added returns 2.
int AverageDisplay::AddItem(int kind) {
    auto* item = new AvListItem;
    item->m_kind = kind;
    // A box shows "---" until a computation gives it a figure: the statistics
    // fill only the first box of each kind, and a 0.0 in the others would read
    // as a measured full-scale peak or a programme right on target.
    std::fill(std::begin(item->m_values), std::end(item->m_values), NO_VALUE);
    switch (kind) {
    case AV_TP_MAX:
        item->m_labels[0] = "TP max";
        item->m_units[0] = " dbFS";
        item->m_colour = wxColour(255, 0, 0);
        break;
    case AV_QPPM_MAX:
        item->m_labels[0] = "QPPM max";
        item->m_units[0] = " dbFS";
        item->m_colour = wxColour(255, 255, 0);
        break;
    case AV_LOUDNESS:
        item->m_labels[0] = "ITU (no gate)";
        item->m_units[0] = " LKFS";
        item->m_labels[1] = "EBU-I";
        // The unit is chosen now, so changing m_showLufs later leaves boxes already added as they
        // are.
        item->m_units[1] = m_showLufs ? " LUFS" : " LU";
        item->m_labels[2] = "LRA";
        item->m_units[2] = " LU";
        item->m_lineCount = 3;
        item->m_colour = wxColour(0, 255, 255);
        break;
    case AV_IRT:
        item->m_labels[0] = "IRT";
        item->m_units[0] = " dbFS";
        item->m_colour = wxColour(0, 255, 255);
        break;
    case AV_TIME:
        item->m_labels[0] = "Start:";
        item->m_labels[1] = "End:";
        item->m_labels[2] = "Length:";
        // The time box keeps its shown times in the unit slots, which OnDrawItem prints in place
        // of a value and SetText replaces.
        for (int k = 0; k < 3; ++k) item->m_units[k] = "--:--:--";
        item->m_lineCount = 3;
        item->m_colour = wxColour(0, 192, 0);
        break;
    default:
        // Not a kind: an empty one-line box, drawn in the label colour.
        item->m_colour = m_textColour;
        break;
    }
    m_items.Append(item);
    return static_cast<int>(m_items.GetCount()) - 1;
}

void AverageDisplay::Clear() {
    for (AvListItem* item : m_items) delete item;
    m_items.Clear();
}

// Linear scan in insertion order: with two boxes of one kind only the earlier is ever found, so
// SetValue and SetText reach only that one.
AvListItem* AverageDisplay::FindItem(int kind) const {
    for (AvListItem* item : m_items)
        if (item->m_kind == kind) return item;
    return nullptr;
}

void AverageDisplay::SetValue(int kind, float value, int line) {
    // A line at or above the box's line count is stored but never drawn, since OnDrawItem stops at
    // m_lineCount.
    if (line < 0 || line >= AvListItem::MAX_LINES) return;
    if (AvListItem* item = FindItem(kind)) item->m_values[line] = value;
}

void AverageDisplay::SetText(int kind, const wxString& text, int line) {
    if (line < 0 || line >= AvListItem::MAX_LINES) return;
    if (AvListItem* item = FindItem(kind)) item->m_units[line] = text;
}

// A box's height is its line count times the line pitch, e.g. a three-line loudness box at a pitch
// of 28 is 84; an index past the end gives 0.
int AverageDisplay::OnMeasureItem(size_t n) const {
    auto node = m_items.Item(n);
    return node ? LineHeight() * node->GetData()->m_lineCount : 0;
}

int AverageDisplay::LineHeight() const {
    // The pitch is taken from the bold font once and cached in the mutable field, so a later font
    // change is not seen. Example: a height of 16 and a descent of 4 give 28.
    if (m_lineHeight == 0) {
        int w = 0, h = 0, descent = 0;
        GetTextExtent("ABC", &w, &h, &descent, nullptr, &m_boldFont);
        m_lineHeight = 2 * h - descent;
    }
    return m_lineHeight;
}

// Example: client height 180 and boxes of 84, 28 and 84 put the first two at y 0 and 84 in column
// 0. The third would end at 196, so it starts column 1 at y 0, and every box is then TextWidth
// wide, column 1 at x TextWidth.
std::vector<wxRect> AverageDisplay::BoxRects(const wxSize& client) const {
    std::vector<wxRect> rects;
    rects.reserve(m_items.GetCount());
    int column = 0, y = 0;
    for (size_t i = 0; i < m_items.GetCount(); ++i) {
        const int height = OnMeasureItem(i);
        // The y > 0 test keeps a box taller than the client at the top of a column instead of
        // opening an empty column before it.
        if (y > 0 && y + height > client.y) {
            ++column;
            y = 0;
        }
        rects.emplace_back(column, y, 0, height);  // x holds the column for now
        y += height;
    }
    const int width = column == 0 ? client.x : TextWidth();
    for (wxRect& r : rects) {
        r.x *= width;
        r.width = width;
    }
    return rects;
}

// Example with a pitch of 28: boxes of 28, 84 and 84 total 196, exactly kFitLines lines, giving
// one column 196 high. A fourth box of 84 makes the total 280; the height stays 196 and the fourth
// box opens a second column, giving twice TextWidth.
wxSize AverageDisplay::MinClientSizeForBoxes() const {
    int total = 0, tallest = 0;
    for (size_t i = 0; i < m_items.GetCount(); ++i) {
        const int h = OnMeasureItem(i);
        total += h;
        tallest = std::max(tallest, h);
    }
    const int height = std::max(tallest, std::min(total, kFitLines * LineHeight()));
    // The columns that height needs; more height never needs more of them (a
    // column at a greater height starts no later in the sequence of boxes).
    const std::vector<wxRect> rects = BoxRects(wxSize(TextWidth(), height));
    // BoxRects was given TextWidth as the width, so a single column also has x 0, and the last
    // box's x divided by TextWidth is its column index.
    const int columns = rects.empty() ? 1 : rects.back().x / TextWidth() + 1;
    return wxSize(columns * TextWidth(), height);
}

// The line lies on the box's bottom row inside its rectangle, so it separates it from the box
// below. Render draws it before the text.
void AverageDisplay::OnDrawSeparator(wxDC& dc, const wxRect& rect, size_t) const {
    dc.SetPen(wxPen(wxColour(192, 192, 192), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const int y = rect.y + rect.height - 1;
    dc.DrawLine(rect.x, y, rect.x + rect.width, y);
}

void AverageDisplay::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t) const {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(rect);
}

// Each line k starts k pitches below the box top. The label is at the left in the normal font, the
// value is in bold and the box colour just under the label, and the unit follows the value in the
// normal font, lowered towards the value's foot.
void AverageDisplay::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    auto node = m_items.Item(n);
    if (!node) return;
    const AvListItem* item = node->GetData();
    dc.SetBackgroundMode(wxTRANSPARENT);
    // The MAX_LINES bound keeps the arrays in range whatever line count a box carries.
    for (int k = 0; k < item->m_lineCount && k < AvListItem::MAX_LINES; ++k) {
        const int t = rect.y + k * LineHeight();
        dc.SetFont(m_font);
        dc.SetTextForeground(m_textColour);
        dc.DrawText(item->m_labels[k], rect.x + 4, t);
        // An empty label is measured as "A", so the value of an unlabelled line still sits one
        // label height down.
        const int hL = dc.GetTextExtent(item->m_labels[k].empty() ? wxString("A") : item->m_labels[k]).GetHeight();
        wxString value;
        // The time box shows the text in its unit slot. Other boxes show "---" until a value is
        // set, then the number as FigureText formats it.
        if (item->m_kind == AV_TIME) value = item->m_units[k];
        else if (item->m_values[k] == NO_VALUE) value = "---";
        else value = wxString::FromAscii(FigureText(item->m_values[k]).c_str());
        dc.SetFont(m_boldFont);
        dc.SetTextForeground(item->m_colour);
        dc.DrawText(value, rect.x + 4, t + hL - 1);
        const wxSize v = dc.GetTextExtent(value);
        // The time box gets no unit, since its text already stands in the value position.
        if (item->m_kind != AV_TIME) {
            dc.SetFont(m_font);
            dc.SetTextForeground(m_textColour);
            dc.DrawText(item->m_units[k], rect.x + 4 + v.GetWidth(), t + v.GetHeight() - 2);
        }
    }
}

// Filling the whole client first keeps the space below the last box and right of the columns
// black, since boxes draw no background of their own.
void AverageDisplay::Render(wxDC& dc) {
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    const std::vector<wxRect> rects = BoxRects(size);
    for (size_t i = 0; i < rects.size(); ++i) {
        OnDrawSeparator(dc, rects[i], i);
        OnDrawItem(dc, rects[i], i);
    }
}

void AverageDisplay::OnPaint(wxPaintEvent&) {
    // Draws into a buffer where the platform does not double-buffer, so the panel does not flicker
    // while it is filled and redrawn.
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}
