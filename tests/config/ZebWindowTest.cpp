// The parts of the store that need a display: window positions, fonts and the
// configuration tree.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/treectrl.h>

#include "TestSupport.h"
#include "ZebConfig.h"
#include "ZebTestUtil.h"

using zebtest::Attr;

namespace {

// A frame shown at a known place, destroyed at the end.
struct ShownFrame {
    wxFrame* frame;
    // The frame is handed to wx and released through Destroy in the destructor; pumping events for
    // 200 ms lets the window be placed and mapped before a test reads its position.
    ShownFrame(const wxPoint& at, const wxSize& size, bool show = true)
        : frame(new wxFrame(nullptr, wxID_ANY, "config test", at, size)) {
        if (show) frame->Show();
        testsupport::PumpFor(200);
    }
    ~ShownFrame() {
        // Destroy only schedules deletion, and the short pump lets it complete before the next
        // test.
        frame->Destroy();
        testsupport::PumpFor(20);
    }
};

TEST(ZebWindow, PositionAndSizeSurviveStoreAndRestore) {
    ZebConfig cfg("");
    ShownFrame f(wxPoint(120, 80), wxSize(420, 300));
    ASSERT_EQ(f.frame->GetPosition(), wxPoint(120, 80));
    ASSERT_EQ(f.frame->GetSize(), wxSize(420, 300));
    cfg.StoreWindow("Internal", "WindowPos", f.frame);
    EXPECT_EQ(cfg.GetEntryType("Internal", "WindowPos"), ZEB_WINDOWPOS);
    // The stored text begins with x, y, width, height and the maximized flag 0; later fields are
    // not checked here.
    EXPECT_TRUE(Attr(cfg, "Internal/WindowPos", "val").StartsWith("120,80,420,300,0,"));

    // Move it away and let the move settle, so that a late configure event
    // from it cannot be mistaken for the restore's result.
    f.frame->SetSize(300, 200, 200, 150);
    testsupport::PumpFor(300);
    ASSERT_EQ(f.frame->GetPosition(), wxPoint(300, 200));
    // RestoreWindow returns true when it found a usable record, and the pump afterwards lets the
    // move and resize take effect.
    ASSERT_TRUE(cfg.RestoreWindow("Internal", "WindowPos", f.frame));
    testsupport::PumpFor(300);
    EXPECT_EQ(f.frame->GetPosition(), wxPoint(120, 80));
    EXPECT_EQ(f.frame->GetSize(), wxSize(420, 300));
    EXPECT_TRUE(f.frame->IsShown());
}

TEST(ZebWindow, RestoreWithoutARecordLeavesTheWindowAlone) {
    ZebConfig cfg("");
    ShownFrame f(wxPoint(60, 70), wxSize(320, 240));
    const wxPoint at = f.frame->GetPosition();
    const wxSize size = f.frame->GetSize();
    // With no record at all, RestoreWindow returns false.
    EXPECT_FALSE(cfg.RestoreWindow("Internal", "WindowPos", f.frame));
    cfg.WriteString("Internal", "Broken", "1,2,3");
    // A String value with three fields also fails, because a window position needs exactly seven
    // fields.
    EXPECT_FALSE(cfg.RestoreWindow("Internal", "Broken", f.frame));
    testsupport::PumpFor(50);
    EXPECT_EQ(f.frame->GetPosition(), at);
    EXPECT_EQ(f.frame->GetSize(), size);
    EXPECT_TRUE(f.frame->IsShown());
}

TEST(ZebWindow, HiddenWindowStaysHidden) {
    ZebConfig cfg("");
    ShownFrame f(wxPoint(50, 50), wxSize(200, 150), false);
    cfg.StoreWindow("G", "Pos", f.frame);
    // The last field is the visible flag, which is 0 here because the frame was never shown.
    EXPECT_TRUE(Attr(cfg, "G/Pos", "val").EndsWith(",0")) << "visible = 0";
    f.frame->Show();
    ASSERT_TRUE(cfg.RestoreWindow("G", "Pos", f.frame));
    // Restoring applies the stored visible flag 0, so the frame that was just shown is hidden
    // again.
    EXPECT_FALSE(f.frame->IsShown());
}

TEST(ZebFont, StoredWithClassicCodesAndReadBack) {
    ZebConfig cfg("");
    const wxFont font(wxFontInfo(11).Family(wxFONTFAMILY_SWISS).Italic().Bold().Underlined());
    ASSERT_TRUE(font.IsOk());
    cfg.WriteFont("G", "Font", font);
    // The stored fields are point size, family, style, weight, underline flag and face name, in
    // that order, as the read-back checks below confirm.
    EXPECT_EQ(Attr(cfg, "G/Font", "val"), "11,74,93,92,1," + font.GetFaceName());

    wxFont back(wxFontInfo(8).Family(wxFONTFAMILY_ROMAN));
    cfg.ReadFont("G", "Font", back);
    EXPECT_EQ(back.GetPointSize(), 11);
    EXPECT_EQ(back.GetFamily(), wxFONTFAMILY_SWISS);
    EXPECT_EQ(back.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(back.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_TRUE(back.GetUnderlined());
    EXPECT_EQ(back.GetFaceName(), font.GetFaceName());

    // Each stored text is read into a 9-point Swiss font; where a field is rejected or missing,
    // that font's 9 points, normal weight and normal style remain.
    struct Case {
        const char* stored;
        int size;
        wxFontWeight weight;
        wxFontStyle style;
    } cases[] = {
        {"12,75,90,91,0,", 12, wxFONTWEIGHT_LIGHT, wxFONTSTYLE_NORMAL},  // no face name
        {"10,74,94,700,0,Sans", 10, wxFONTWEIGHT_BOLD, wxFONTSTYLE_SLANT},  // a 3.2 weight
        {"0,99,12,5000,0,Sans", 9, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL},  // junk codes ignored
        {"14,74,90", 9, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL},  // too few fields
    };
    for (const Case& c : cases) {
        cfg.WriteString("G", "F", c.stored);
        wxFont f(wxFontInfo(9).Family(wxFONTFAMILY_SWISS));
        cfg.ReadFont("G", "F", f);
        EXPECT_EQ(f.GetPointSize(), c.size) << c.stored;
        EXPECT_EQ(f.GetWeight(), c.weight) << c.stored;
        EXPECT_EQ(f.GetStyle(), c.style) << c.stored;
    }

    // Reading into an invalid font gives a valid one rather than an abort.
    wxFont none;
    // Reading into an invalid font still produces a valid one, taking the stored size of 11.
    cfg.ReadFont("G", "Font", none);
    ASSERT_TRUE(none.IsOk());
    EXPECT_EQ(none.GetPointSize(), 11);
}

TEST(ZebTree, ShowsTheDocumentAndMapsItemsBackToKeys) {
    ZebConfig cfg("");
    cfg.WriteInt("Internal", "Port", 1);
    cfg.WriteString("Update Data", "Download page", "http://example.invalid/");
    cfg.WriteInt("Update Data", "Sub/Leaf", 2);

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "tree");
    wxTreeCtrl* tree = new wxTreeCtrl(frame, wxID_ANY);
    // Walks the tree depth-first and writes each label on its own line, indented by one space per
    // level of depth.
    auto labels = [&] {
        wxString out;
        std::function<void(const wxTreeItemId&, int)> walk = [&](const wxTreeItemId& id, int depth) {
            out += wxString(' ', depth) + tree->GetItemText(id) + "\n";
            wxTreeItemIdValue cookie;
            for (wxTreeItemId c = tree->GetFirstChild(id, cookie); c.IsOk(); c = tree->GetNextChild(id, cookie))
                walk(c, depth + 1);
        };
        walk(tree->GetRootItem(), 0);
        return out;
    };

    // With false, the "Internal" group is left out; with true it appears first. In both cases the
    // root item is labelled "Settings".
    cfg.FillTree(tree, false);
    EXPECT_EQ(labels(), "Settings\n Update Data\n  Download page\n  Sub\n   Leaf\n");
    cfg.FillTree(tree, true);
    EXPECT_EQ(labels(), "Settings\n Internal\n  Port\n Update Data\n  Download page\n  Sub\n   Leaf\n");

    wxTreeItemIdValue cookie;
    const wxTreeItemId root = tree->GetRootItem();
    // The first child, "Internal", is skipped so that the next child is "Update Data".
    tree->GetFirstChild(root, cookie);
    const wxTreeItemId update = tree->GetNextChild(root, cookie);
    const wxTreeItemId page = tree->GetFirstChild(update, cookie);
    // The second child of "Update Data" is "Sub", and its first child is "Leaf".
    const wxTreeItemId leaf = tree->GetFirstChild(tree->GetNextChild(update, cookie), cookie);

    wxString group = "g", name = "n";
    // The root maps to no key, so the call returns false and group and name keep "g" and "n".
    EXPECT_FALSE(cfg.GetTreeItemKey(tree, root, group, name));
    EXPECT_EQ(group + name, "gn");
    EXPECT_TRUE(cfg.GetTreeItemKey(tree, page, group, name));
    // Spaces in the labels become underscores and the group ends with "/"; the pair still reads
    // back the value written under "Update Data".
    EXPECT_EQ(group, "Update_Data/");
    EXPECT_EQ(name, "Download_page");
    wxString url;
    EXPECT_EQ(cfg.ReadString(group, name, url), "http://example.invalid/");
    // For a nested item, the group and name together spell the whole path "Update_Data/Sub/Leaf".
    EXPECT_TRUE(cfg.GetTreeItemKey(tree, leaf, group, name));
    EXPECT_EQ(group + name, "Update_Data/Sub/Leaf");
    // A group item returns false, yet it still overwrites group and name, which together give
    // "/Update_Data".
    EXPECT_FALSE(cfg.GetTreeItemKey(tree, update, group, name));
    EXPECT_EQ(group + name, "/Update_Data");
    // Destroying the frame also removes the tree control it contains.
    frame->Destroy();
}

}  // namespace
