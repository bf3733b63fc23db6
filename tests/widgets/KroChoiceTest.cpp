// kroChoice: width from its items, the popup menu it builds, and picks.
#include <memory>

#include "KroGuiFixture.h"
#include "kroChoice.h"

namespace {

// Each test gets the base fixture's shown frame and panel, so every kroChoice made here is a child
// of m_panel and is destroyed with the frame; the tests never delete it.
class KroChoiceTest : public KroGuiTest {
protected:
    kroChoice* Make(const wxArrayString& items) {
        // wxDefaultSize makes the control fit its own width to the items. Id 5150 is what the
        // recorded wxEVT_CHOICE events must carry.
        auto* c = new kroChoice(m_panel, 5150, wxPoint(10, 10), wxDefaultSize, items, 0);
        // Binding after construction means only events from later calls, such as picks, are
        // recorded; m_events starts empty in every test.
        Record(wxEVT_CHOICE);
        return c;
    }
    static wxArrayString Items(std::initializer_list<const char*> list) {
        wxArrayString a;
        for (const char* s : list) a.Add(s);
        return a;
    }
    // Measures text with a bold copy of the control's own font, the same font the width-fitting is
    // expected to use, so the expected sizes follow the platform font instead of fixed pixels.
    static int BoldWidth(kroChoice* c, const wxString& text) {
        wxFont bold = c->GetFont();
        bold.SetWeight(wxFONTWEIGHT_BOLD);
        int w = 0, h = 0;
        c->GetTextExtent(text, &w, &h, nullptr, nullptr, &bold);
        return w;
    }
    // Stands in for a pick in the popup: a wxEVT_MENU with the item's menu id is dispatched
    // straight to the control, without opening a real menu.
    static void Pick(kroChoice* c, int id) {
        wxCommandEvent e(wxEVT_MENU, id);
        e.SetEventObject(c);
        c->HandleWindowEvent(e);
    }
};

}  // namespace

TEST_F(KroChoiceTest, WidthFollowsWidestBoldItem) {
    kroChoice* c = Make(Items({"A", "BB", "CCC"}));
    const int widest = std::max({BoldWidth(c, "A"), BoldWidth(c, "BB"), BoldWidth(c, "CCC")});
    // The fitted size is the widest bold item plus 30 pixels, by 24 high. For example, if "CCC"
    // measures 21, the expected size is 51 x 24.
    EXPECT_EQ(c->GetSize(), wxSize(widest + 30, 24));
    // Pinning the minimum and maximum to the fitted size keeps sizers from stretching or squeezing
    // the control.
    EXPECT_EQ(c->GetMinSize(), c->GetSize());
    EXPECT_EQ(c->GetMaxSize(), c->GetSize());
    EXPECT_EQ(c->GetStateImage(0).GetWidth(), widest + 30) << "the skin is rendered at the new width";
    EXPECT_TRUE(c->m_boldLabel);
    EXPECT_EQ(c->m_selection, -1);
    // With no selection (-1) the label is empty until SetSelection gives it the item's text.
    EXPECT_EQ(c->GetLabel(), "");
    c->SetSelection(1);
    EXPECT_EQ(c->GetLabel(), "BB");
    EXPECT_FALSE(c->m_leftLabel);

    // A style: applied at the fitted width, label left-aligned.
    kroButtonStyle style;
    style.Init();
    ASSERT_TRUE(style.UseDefaultFace());
    style.m_expandStates = true;
    style.m_height = 30;
    style.m_width = 500;  // replaced by the fitted width
    // SetStyle keeps the style's height of 30 but replaces its width of 500 with the fitted width;
    // it also left-aligns the label on the control, not in the stored style.
    ASSERT_TRUE(c->SetStyle(style));
    EXPECT_EQ(c->GetSize(), wxSize(widest + 30, 30));
    EXPECT_TRUE(c->m_leftLabel);
    EXPECT_FALSE(c->m_style.m_leftLabel) << "the kept style is the caller's";

    // Appending a longer item with refit widens the control.
    const int index = c->Append("DDDDDDDD", true, 42, "x", 7);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(c->GetSize().x, BoldWidth(c, "DDDDDDDD") + 30);
    EXPECT_TRUE(c->m_leftLabel);

    kroButtonStyle bad;
    bad.Init();
    // A style with no usable face is expected to be refused, and the size from the last good fit
    // is kept.
    EXPECT_FALSE(c->SetStyle(bad));
    EXPECT_EQ(c->GetSize().x, BoldWidth(c, "DDDDDDDD") + 30);
}

TEST_F(KroChoiceTest, MenuHasItemsIdsAndCheckMark) {
    kroChoice* c = Make(Items({"A", "BB", "CCC"}));
    c->Append("E", false, 0, "x", 0);
    c->SetSelection(1);
    std::unique_ptr<wxMenu> menu(c->BuildMenu());
    ASSERT_EQ(menu->GetMenuItemCount(), 4u);
    // The "x" passed to Append shows up only in the menu text, as "Ex"; the label uses the plain
    // item text.
    const char* labels[] = {"A", "BB", "CCC", "Ex"};
    for (int i = 0; i < 4; ++i) {
        wxMenuItem* item = menu->FindItemByPosition(size_t(i));
        // Menu ids are 13000 plus the item's index, so a pick can be mapped back to a position by
        // subtraction; only the selected item is checked.
        EXPECT_EQ(item->GetId(), 13000 + i);
        EXPECT_TRUE(item->IsCheckable());
        EXPECT_EQ(item->GetItemLabelText(), labels[i]);
        EXPECT_EQ(item->IsChecked(), i == 1);
    }
    c->SetSelection(3);
    EXPECT_EQ(c->GetLabel(), "E") << "the suffix shows in the menu only";
    c->SetSelection(-1);
    EXPECT_EQ(c->GetLabel(), "");
    menu.reset(c->BuildMenu());
    // After deselecting with -1, a rebuilt menu has no checked item.
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(menu->FindItemByPosition(i)->IsChecked());
}

TEST_F(KroChoiceTest, PickSelectsRelabelsAndSendsOneEvent) {
    kroChoice* c = Make(Items({"A", "BB", "CCC"}));
    // Id 13002 maps to item 2.
    Pick(c, 13002);
    EXPECT_EQ(c->m_selection, 2);
    EXPECT_EQ(c->GetLabel(), "CCC");
    // The event must already be in m_events before any event pumping, so it has to be sent at once
    // rather than posted.
    ASSERT_EQ(m_events.size(), 1u) << "sent at once, not posted";
    EXPECT_EQ(m_events[0].type, wxEVT_CHOICE);
    EXPECT_EQ(m_events[0].id, 5150);
    EXPECT_EQ(m_events[0].value, 2);
    Pick(c, 13002);
    EXPECT_EQ(m_events.size(), 2u) << "picking the selected item again sends again";
    // Id 13040 maps to index 40, which is past the three items, so the pick must change nothing.
    Pick(c, 13040);  // no such item: nothing happens
    EXPECT_EQ(c->m_selection, 2);
    EXPECT_EQ(m_events.size(), 2u);
    // Pumping for 20 ms would deliver any event that had been queued, so the count staying at 2
    // shows none was posted.
    testsupport::PumpFor(20);
    EXPECT_EQ(m_events.size(), 2u);
}

// With 52 items the menu ids run from 13000 to 13051. A pick of 13050 selects item 50, but 13051
// is ignored even though its menu entry exists, so only one event is recorded.
TEST_F(KroChoiceTest, FiftyTwoItemsLastCannotBePicked) {
    wxArrayString items;
    for (int i = 0; i < 52; ++i) items.Add(wxString::Format("item %d", i));
    kroChoice* c = Make(items);
    std::unique_ptr<wxMenu> menu(c->BuildMenu());
    EXPECT_EQ(menu->GetMenuItemCount(), 52u);
    Pick(c, 13050);
    EXPECT_EQ(c->m_selection, 50);
    Pick(c, 13051);
    EXPECT_EQ(c->m_selection, 50);
    EXPECT_EQ(m_events.size(), 1u);
}

TEST_F(KroChoiceTest, FindStringAndEmptyChoice) {
    kroChoice* c = Make(Items({"Alpha", "beta"}));
    // Passing false matches without regard to case and passing true matches exactly; a miss gives
    // -1.
    EXPECT_EQ(c->FindString("BETA", false), 1);
    EXPECT_EQ(c->FindString("BETA", true), -1);
    EXPECT_EQ(c->FindString("beta", true), 1);
    EXPECT_EQ(c->FindString("x", false), -1);
    // With no items there is nothing to fit, so the given 90 x 22 stays as both the size and the
    // maximum size.
    auto* empty = new kroChoice(m_panel, wxID_ANY, wxPoint(10, 60), wxSize(90, 22), wxArrayString(), 0);
    EXPECT_EQ(empty->FindString("x", false), -1);
    EXPECT_EQ(empty->GetSize(), wxSize(90, 22));
    EXPECT_EQ(empty->GetMaxSize(), wxSize(90, 22));
    // Selecting index 0 of an empty list is ignored: the selection stays -1 and the label stays
    // empty.
    empty->SetSelection(0);
    EXPECT_EQ(empty->m_selection, -1);
    EXPECT_EQ(empty->GetLabel(), "");
}
