// Configuration files with random damage, plain and compressed: a file that
// cannot be loaded leaves the store as it was; one that loads can be read with
// every reader and saved again, and the saved file loads to the same document.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <wx/log.h>
#include <wx/mstream.h>

#include "Mutator.h"
#include "TestSupport.h"
#include "ZebConfig.h"
#include "ZebTestUtil.h"

using robust::Mutator;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

void FillValues(ZebConfig& cfg) {
    cfg.SetAppPath("/usr/bin/Varnel");
    cfg.WriteInt("Internal", "Port", 50001);
    cfg.WriteInt64("Internal", "Big", wxINT64_MIN);
    cfg.WriteDouble("Display", "Scale", -23.5);
    cfg.WriteBool("Display", "Grid", true);
    cfg.WriteString("Names", "Studio", "Café <1> & \"2\" | x");
    wxArrayString a;
    a.Add("one");
    a.Add("");
    a.Add("thr|ee");
    cfg.WriteStringArray("Names", "List", a);
    wxMemoryBuffer blob;
    for (int i = 0; i < 40; ++i) blob.AppendByte(static_cast<char>(i * 7));
    cfg.WriteBlob("Data", "Blob", blob);
    ZebWindowPos pos;
    pos.x = -10;
    pos.width = 800;
    pos.height = 600;
    pos.maximized = 1;
    cfg.WriteWindowPos("Window", "Main", pos);
    cfg.WriteSize("Window", "Size", wxSize(3, 4));
    cfg.WritePoint("Window", "Point", wxPoint(-5, 6));
    cfg.WriteRect("Window", "Rect", wxRect(1, 2, 3, 4));
    wxArrayInt ints;
    for (int i = -3; i < 5; ++i) ints.Add(i * 1000);
    cfg.WriteIntArray("Data", "Ints", ints);
    cfg.WriteDateTime("Data", "When", wxDateTime(2, wxDateTime::Apr, 2015, 6, 10, 0));
    cfg.WriteString("Deep/Er/Still", "Nested/Name", "v");
}

// Runs every reader over the values FillValues wrote; damaged texts must read
// as something, never crash.
void ReadEverything(ZebConfig& cfg) {
    int i = 0;
    wxInt64 i64 = 0;
    double d = 0;
    bool b = false;
    wxString s;
    wxArrayString a;
    wxMemoryBuffer blob;
    ZebWindowPos pos;
    wxSize size;
    wxPoint point;
    wxRect rect;
    wxArrayInt ints;
    wxDateTime when;
    cfg.ReadInt("Internal", "Port", i);
    cfg.ReadInt64("Internal", "Big", i64);
    cfg.ReadDouble("Display", "Scale", d);
    cfg.ReadBool("Display", "Grid", b);
    cfg.ReadString("Names", "Studio", s);
    cfg.ReadStringArray("Names", "List", a);
    cfg.ReadBlob("Data", "Blob", blob);
    cfg.ReadWindowPos("Window", "Main", pos);
    cfg.ReadSize("Window", "Size", size);
    cfg.ReadPoint("Window", "Point", point);
    cfg.ReadRect("Window", "Rect", rect);
    cfg.ReadIntArray("Data", "Ints", ints);
    cfg.ReadDateTime("Data", "When", when);
    EXPECT_LE(blob.GetDataLen(), 16u << 20);
    EXPECT_LE(ints.size(), 16u << 20);
}

// Elements, attributes and the non-blank text of a document: what a round
// trip must keep. Indentation is left out, since the writer indents mixed
// content from a damaged file again on every save.
std::string Skeleton(const wxXmlNode* node) {
    std::string out;
    for (; node; node = node->GetNext()) {
        if (node->GetType() == wxXML_ELEMENT_NODE) {
            out += "<" + node->GetName().utf8_string();
            for (const wxXmlAttribute* a = node->GetAttributes(); a; a = a->GetNext())
                out += " " + a->GetName().utf8_string() + "=" + a->GetValue().utf8_string();
            out += ">" + Skeleton(node->GetChildren()) + "</>";
        } else {
            wxString text = node->GetContent();
            text.Trim(true).Trim(false);
            out += text.utf8_string();
        }
    }
    return out;
}

}  // namespace

TEST(ZebConfigFuzz, MutatedFilesLoadWholeOrNotAtAllAndSaveAgain) {
    wxLogNull quiet;  // every refused file is reported through wxLogError
    testsupport::TempDir dir;
    ZebConfig source("");
    FillValues(source);
    ASSERT_TRUE(source.Save(dir.file("plain.zebc")));
    const std::string plain = ReadFileBytes(dir.file("plain.zebc"));
    ASSERT_FALSE(plain.empty());

    Mutator r(robust::Seed(50001));
    const std::string in = dir.file("in.zebc");
    int loaded = 0, refused = 0;
    for (int iter = 0; iter < 1200; ++iter) {
        SCOPED_TRACE("iteration " + std::to_string(iter));
        const bool compressed = r.OneIn(2);
        std::string text = plain;
        std::string bytes;
        if (compressed && r.OneIn(3)) {
            // Damage inside a well-formed stream reaches the XML reader; damage
            // to the stream itself reaches the inflater.
            bytes = zebtest::DeflateBytes(plain, r.OneIn(2) ? 15 : 31);
            r.Mutate(bytes, 3);
        } else {
            r.Mutate(text, r.OneIn(2) ? 1 : 5);
            bytes = compressed ? zebtest::DeflateBytes(text, 15) : text;
        }
        ASSERT_TRUE(WriteFileBytes(in, bytes));

        ZebConfig cfg("");
        cfg.m_compressed = compressed;
        cfg.WriteInt("Sentinel", "Value", 7);
        const std::string before = zebtest::DocText(cfg);
        if (!cfg.Load(in)) {
            ++refused;
            EXPECT_EQ(zebtest::DocText(cfg), before) << "a refused file changed the document";
            // The next save replaces the damaged file and keeps it aside.
            std::remove((in + ".bad").c_str());
            ASSERT_TRUE(cfg.Save(in));
            EXPECT_EQ(ReadFileBytes(in + ".bad"), bytes);
            continue;
        }
        ++loaded;
        ReadEverything(cfg);
        const std::string doc = Skeleton(cfg.m_doc.GetRoot());
        const std::string out = dir.file("out.zebc");
        ASSERT_TRUE(cfg.Save(out));
        ZebConfig back("");
        back.m_compressed = compressed;
        ASSERT_TRUE(back.Load(out)) << "a saved document does not load";
        EXPECT_EQ(Skeleton(back.m_doc.GetRoot()), doc);
    }
    EXPECT_GT(loaded, 50);
    EXPECT_GT(refused, 100);
}
