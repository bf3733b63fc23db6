// The store's document, its file (plain and compressed, default location) and
// what happens when loading or saving goes wrong.
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/sstream.h>

#include "TestSupport.h"
#include "ZebConfig.h"
#include "ZebTestUtil.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using zebtest::Attr;
using zebtest::DocText;

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

std::string Golden() {
    return ReadFileBytes(testsupport::SourceDir() + "/tests/config/data/store_golden.xml");
}

// The golden file's values, written the way the application does it.
void FillGoldenValues(ZebConfig& cfg) {
    cfg.SetAppPath("/opt/varnel/bin/Varnel");
    cfg.WriteInt("Internal", "Port", 50001);
    cfg.WriteBool("Internal", "AutoIP", true);
    cfg.WriteInt("Internal", "ActiveTCP/IPset", 1);
    ZebWindowPos pos;
    pos.x = 10;
    pos.y = 20;
    pos.width = 700;
    pos.height = 650;
    pos.active = true;
    pos.visible = true;
    cfg.WriteWindowPos("Internal", "WindowPos", pos);
}

void ExpectGoldenValues(ZebConfig& cfg) {
    int port = 0, set = 0;
    bool autoIp = false;
    ZebWindowPos pos;
    EXPECT_EQ(cfg.ReadInt("Internal", "Port", port), 50001);
    EXPECT_TRUE(cfg.ReadBool("Internal", "AutoIP", autoIp));
    EXPECT_EQ(cfg.ReadInt("Internal", "ActiveTCP/IPset", set), 1);
    ASSERT_TRUE(cfg.ReadWindowPos("Internal", "WindowPos", pos));
    EXPECT_EQ(pos.x, 10);
    EXPECT_EQ(pos.y, 20);
    EXPECT_EQ(pos.width, 700);
    EXPECT_EQ(pos.height, 650);
    EXPECT_EQ(pos.maximized, 0);
    EXPECT_TRUE(pos.active);
    EXPECT_TRUE(pos.visible);
    EXPECT_EQ(cfg.m_doc.GetRoot()->GetAttribute("App"), "Varnel");
}

TEST(ZebFile, GoldenFilePlainAndCompressed) {
    const std::string golden = Golden();
    ASSERT_FALSE(golden.empty()) << "golden file missing";
    TempDir dir;

    ZebConfig cfg("");
    FillGoldenValues(cfg);
    ASSERT_TRUE(cfg.Save(dir.file("plain.zebc")));
    EXPECT_EQ(ReadFileBytes(dir.file("plain.zebc")), golden);

    cfg.m_compressed = true;
    ASSERT_TRUE(cfg.Save(dir.file("packed.zebc")));
    const std::string packed = ReadFileBytes(dir.file("packed.zebc"));
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x9C);
    std::string inflated;
    ASSERT_TRUE(zebtest::InflateBytes(packed, inflated));
    EXPECT_EQ(inflated, golden);

    ZebConfig fromPacked("");
    fromPacked.m_compressed = true;
    ASSERT_TRUE(fromPacked.Load(dir.file("packed.zebc")));
    ExpectGoldenValues(fromPacked);

    // Load then save gives back the same bytes.
    ZebConfig fromPlain("other root");
    ASSERT_TRUE(fromPlain.Load(dir.file("plain.zebc")));
    ExpectGoldenValues(fromPlain);
    ASSERT_TRUE(fromPlain.Save(dir.file("again.zebc")));
    EXPECT_EQ(ReadFileBytes(dir.file("again.zebc")), golden);
}

TEST(ZebFile, EmptyStoreAndRootNames) {
    TempDir dir;
    ZebConfig cfg("");
    cfg.SetAppPath("/usr/bin/Varnel");
    cfg.SetAppPath("/usr/bin/VarnelViewer");  // replaces, never duplicates
    ASSERT_TRUE(cfg.Save(dir.file("e.zebc")));
    EXPECT_EQ(ReadFileBytes(dir.file("e.zebc")), kDecl + "<ZEB-configuration App=\"VarnelViewer\"/>\n");

    EXPECT_EQ(ZebConfig(ZebUpdateInfoKeys::RootName).m_doc.GetRoot()->GetName(), "ZEB_Update_Info");
    EXPECT_EQ(ZebConfig("a.b c").m_doc.GetRoot()->GetName(), "a_b_c");
}

// A document loaded with a declaration other than "utf-8" is still written as
// "utf-8", which is what the bytes are.
TEST(ZebFile, SavedDeclarationIsAlwaysUtf8) {
    TempDir dir;
    WriteFileBytes(dir.file("in.zebc"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<R v=\"\xE4\"/>\n");
    ZebConfig cfg("");
    ASSERT_TRUE(cfg.Load(dir.file("in.zebc")));
    ASSERT_TRUE(cfg.Save(dir.file("out.zebc")));
    EXPECT_EQ(ReadFileBytes(dir.file("out.zebc")), kDecl + "<R v=\"\xC3\xA4\"/>\n");
}

TEST(ZebDocument, ValueElementsAndPaths) {
    ZebConfig cfg("");
    cfg.WriteInt("Internal", "Port", 1);
    cfg.WriteString("Internal", "Port", "x");  // rewritten with another type
    const wxXmlNode* port = cfg.FindNode("Internal/Port");
    ASSERT_TRUE(port);
    const wxXmlAttribute* a = port->GetAttributes();
    ASSERT_TRUE(a && a->GetNext() && !a->GetNext()->GetNext());
    EXPECT_EQ(a->GetName(), "type");
    EXPECT_EQ(a->GetValue(), "String");
    EXPECT_EQ(a->GetNext()->GetName(), "val");
    EXPECT_EQ(a->GetNext()->GetValue(), "x");
    EXPECT_EQ(cfg.FindChild("Internal")->GetChildren()->GetNext(), nullptr) << "one element only";

    // Blanks and points become "_" in groups and names; "/" in a name nests.
    cfg.WriteInt("Update Data", "Download page", 3);
    cfg.WriteInt("Internal", "ActiveTCP/IPset", 1);
    cfg.WriteInt("Internal", "a.b", 2);
    EXPECT_TRUE(cfg.FindNode("Update_Data/Download_page"));
    EXPECT_TRUE(cfg.FindNode("Internal/ActiveTCP/IPset"));
    EXPECT_TRUE(cfg.FindNode("Internal/a_b"));
    EXPECT_EQ(ZebConfig::MakeGroupPath("Update Data"), "Update_Data/");
    EXPECT_EQ(ZebConfig::MakeGroupPath("a.b/"), "a_b/");
    EXPECT_EQ(ZebConfig::MakeKeyName("x y/z.w"), "x_y/z_w");

    // Names are case sensitive.
    int v = -1;
    EXPECT_EQ(cfg.ReadInt("internal", "Port", v), -1);
    EXPECT_EQ(cfg.ReadInt("Internal", "port", v), -1);

    // FindNode never creates; the second form creates on request.
    EXPECT_EQ(cfg.FindNode("New/Thing"), nullptr);
    EXPECT_EQ(cfg.FindNode("New/Thing", false), nullptr);
    wxXmlNode* made = cfg.FindNode("New/Thing", true);
    ASSERT_TRUE(made);
    EXPECT_EQ(cfg.FindNode("New/Thing"), made);
    EXPECT_EQ(cfg.FindNode(""), nullptr);
    EXPECT_EQ(cfg.GetOrCreateNode("///"), nullptr);
}

// Keys the program never uses must still never produce a file that cannot be
// read back: empty segments are skipped, names XML cannot hold create nothing.
TEST(ZebDocument, OddKeysNeverBreakTheFile) {
    TempDir dir;
    ZebConfig cfg("");
    cfg.WriteInt("Internal//", "/Port/", 5);
    int v = 0;
    EXPECT_EQ(cfg.ReadInt("Internal", "Port", v), 5);
    const std::string before = DocText(cfg);
    EXPECT_FALSE(cfg.WriteInt("Internal", "a<b", 1));
    EXPECT_FALSE(cfg.WriteInt("Internal", "1st", 1));
    EXPECT_FALSE(cfg.WriteInt("", "", 1));
    wxString tooDeep;
    for (int i = 0; i < 63; ++i) tooDeep += "d/";
    EXPECT_FALSE(cfg.WriteInt(tooDeep, "x", 1));  // deeper than a file may nest
    EXPECT_EQ(DocText(cfg), before);
    EXPECT_TRUE(cfg.WriteInt(tooDeep.Mid(2), "x", 1));  // as deep as it may
    EXPECT_NE(DocText(cfg), before);

    // Texts keep markup, quotes and line breaks; characters XML 1.0 cannot hold
    // at all are dropped rather than written raw.
    const wxString text = wxString::FromUTF8("<a & \"b\" 'c'>\n\tx\r\n\xC3\xA4\x01\x1F");
    cfg.WriteString("Internal", "Text", text);
    ASSERT_TRUE(cfg.Save(dir.file("t.zebc")));
    ZebConfig back("");
    ASSERT_TRUE(back.Load(dir.file("t.zebc")));
    EXPECT_EQ(back.GetEntryType(tooDeep.Mid(2), "x"), ZEB_INT);
    wxString got;
    EXPECT_EQ(back.ReadString("Internal", "Text", got), wxString::FromUTF8("<a & \"b\" 'c'>\n\tx\r\n\xC3\xA4"));
}

// Names beyond ASCII: the XML reader takes only some letters (the older XML
// 1.0 tables; nothing beyond the Basic Multilingual Plane). A name it would
// refuse is refused when written, in a group as well as in a name, so that a
// saved file always loads again; every name it takes is kept.
TEST(ZebDocument, NamesTheReaderRefusesAreNotWritten) {
    TempDir dir;
    ZebConfig cfg("");
    ASSERT_TRUE(cfg.WriteInt("Internal", "Port", 1));
    const std::string before = DocText(cfg);
    const struct {
        const char* group;
        const char* name;  // UTF-8
    } refused[] = {
        {"Internal", "\xC4\xB2"},            // U+0132, a ligature letter
        {"Internal", "Price\xE2\x82\xAC"},   // U+20AC, the euro sign
        {"Internal", "\xF0\x9F\x98\x80"},    // U+1F600, beyond the BMP
        {"Gr\xC3\xBC\xC3\x9F\x65/\xC4\xB2", "Port"},  // a group segment the reader refuses
        {"Internal", "ok/\xC5\x80x"},       // U+0140 inside a nested name
    };
    for (const auto& r : refused) {
        const wxString group = wxString::FromUTF8(r.group), name = wxString::FromUTF8(r.name);
        SCOPED_TRACE(std::string(r.group) + " / " + r.name);
        EXPECT_FALSE(cfg.WriteInt(group, name, 2));
        EXPECT_FALSE(cfg.WriteString(group, name, "x"));
        EXPECT_FALSE(cfg.WriteColor(group, name, wxColour(1, 2, 3)));
        EXPECT_FALSE(cfg.WriteDateTime(group, name, wxDateTime(1, wxDateTime::Jan, 2020)));
        int v = 7;
        EXPECT_EQ(cfg.ReadInt(group, name, v, true), 7) << "a default is not written either";
        EXPECT_EQ(DocText(cfg), before);
    }
    const char* const kept[] = {"Gr\xC3\xB6\xC3\x9F\x65", "na\xC3\xAFve", "\xC3\xA9t\xC3\xA9",
                                "\xE6\x97\xA5\xE6\x9C\xAC", "\xCE\xB1\xCE\xB2"};
    for (const char* k : kept) EXPECT_TRUE(cfg.WriteInt("Internal", wxString::FromUTF8(k), 3)) << k;

    for (bool compressed : {false, true}) {
        cfg.m_compressed = compressed;
        ASSERT_TRUE(cfg.Save(dir.file("names.zebc")));
        ZebConfig back("");
        back.m_compressed = compressed;
        ASSERT_TRUE(back.Load(dir.file("names.zebc"))) << "the saved file loads again";
        for (const char* k : kept) {
            int v = 0;
            EXPECT_EQ(back.ReadInt("Internal", wxString::FromUTF8(k), v), 3) << k;
        }
    }
}

TEST(ZebDocument, ReadingMissingValuesAndWriteDefault) {
    ZebConfig cfg("");
    cfg.WriteInt("Internal", "First", 1);
    const std::string before = DocText(cfg);
    int v = 42;
    EXPECT_EQ(cfg.ReadInt("Internal", "Port", v), 42);
    EXPECT_EQ(DocText(cfg), before) << "a read without write-default changes nothing";
    EXPECT_EQ(cfg.ReadInt("Internal", "Port", v, true), 42);
    const wxXmlNode* last = cfg.FindChild("Internal")->GetChildren()->GetNext();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->GetName(), "Port");
    EXPECT_EQ(last->GetNext(), nullptr);
    EXPECT_EQ(Attr(cfg, "Internal/Port", "val"), "42");

    // An element without "val" reads as an empty text, as 0 for numbers.
    cfg.GetOrCreateNode("Internal/Bare");
    wxString s = "x";
    v = 9;
    double d = 9;
    EXPECT_EQ(cfg.ReadString("Internal", "Bare", s), "");
    EXPECT_EQ(cfg.ReadInt("Internal", "Bare", v), 0);
    EXPECT_EQ(cfg.ReadDouble("Internal", "Bare", d), 0.0);
}

TEST(ZebDocument, EntriesAndGroups) {
    ZebConfig cfg("");
    cfg.WriteRect("G", "R", wxRect(1, 2, 3, 4));
    cfg.WriteInt("G", "Sub/Only", 1);
    cfg.WriteInt("Top", "A", 1);
    cfg.WriteInt("Top", "B", 2);
    cfg.GetOrCreateNode("RootValue");  // a value directly below the root
    cfg.WriteTyped("G", "Odd", "1", ZEB_INT);
    cfg.FindNode("G/Odd")->DeleteAttribute("type");
    cfg.FindNode("G/Odd")->AddAttribute("type", "int");

    EXPECT_EQ(cfg.GetEntryType("G", "R"), ZEB_RECT);
    EXPECT_EQ(cfg.GetEntryType("G", "Sub"), -1) << "a group";
    EXPECT_EQ(cfg.GetEntryType("G", "Nope"), -1);
    EXPECT_EQ(cfg.GetEntryType("G", "Odd"), -1) << "type names are exact";

    wxArrayString names;
    names.push_back("kept");
    cfg.GetChildNames("", names);
    cfg.GetChildNames("Top", names);
    cfg.GetChildNames("Missing", names);
    EXPECT_EQ(wxJoin(names, ','), "kept,G,Top,RootValue,A,B");

    // Deleting the only value of a group removes the group too; not so a group
    // with other values.
    cfg.DeleteEntry("G", "Sub/Only");
    EXPECT_EQ(cfg.FindNode("G/Sub"), nullptr);
    EXPECT_TRUE(cfg.FindNode("G"));
    cfg.DeleteEntry("Top", "A");
    EXPECT_TRUE(cfg.FindNode("Top/B"));
    cfg.DeleteEntry("", "G");  // a group is not an entry
    EXPECT_TRUE(cfg.FindNode("G"));

    cfg.WriteInt("G", "Sub/Deep/X", 1);
    cfg.DeleteGroup("G/");
    EXPECT_EQ(cfg.FindNode("G/R"), nullptr);
    EXPECT_EQ(cfg.FindNode("G/Sub/Deep"), nullptr);

    // The whole document: every group goes, values below the root stay.
    cfg.DeleteGroup("");
    names.clear();
    EXPECT_EQ(wxJoin(cfg.GetChildNames("", names), ','), "RootValue");
}

// The update check loads a reply straight into m_doc and reads it with the
// update-information names.
TEST(ZebDocument, UpdateInfoLoadedFromAStream) {
    ZebConfig cfg(ZebUpdateInfoKeys::RootName);
    wxStringInputStream in(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ZEB_Update_Info>\n  <Update_Data>\n"
        "    <Version type=\"String\" val=\"1.8\"/>\n"
        "    <Download_page type=\"String\" val=\"http://example.invalid/d\"/>\n"
        "    <FTP_ID type=\"String\" val=\"abc\"/>\n  </Update_Data>\n</ZEB_Update_Info>\n");
    ASSERT_TRUE(cfg.m_doc.Load(in, "UTF-8"));
    wxString version, page, id, data1 = "unset";
    using namespace ZebUpdateInfoKeys;
    EXPECT_EQ(cfg.ReadString(Group, Version, version), "1.8");
    EXPECT_EQ(cfg.ReadString(Group, DownloadPage, page), "http://example.invalid/d");
    EXPECT_EQ(cfg.ReadString(Group, FtpId, id), "abc");
    EXPECT_EQ(cfg.ReadString(Group, Data1, data1), "unset");

    // The result event: a notify event type of its own, delivered to a handler.
    EXPECT_NE(static_cast<wxEventType>(EVT_UPDATE_CHECKED), wxEVT_NULL);
    wxEvtHandler handler;
    int seen = -1;
    handler.Bind(EVT_UPDATE_CHECKED, [&seen](wxNotifyEvent& e) { seen = e.GetInt(); });
    wxNotifyEvent ev(EVT_UPDATE_CHECKED, 0);
    ev.SetInt(1);
    handler.ProcessEvent(ev);
    EXPECT_EQ(seen, 1);
}

TEST(ZebFile, DefaultLocationFollowsXdgConfigHome) {
    TempDir dir;
    testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
    testsupport::ScopedEnv home("HOME", dir.path().c_str());
    wxAppConsole* app = wxAppConsole::GetInstance();
    ASSERT_TRUE(app);
    const wxString oldName = app->GetAppName();
    app->SetAppName("Varnel");

    ZebConfig cfg("");
    cfg.SetAppPath("/usr/lib/varnel/VarnelViewer");
    cfg.m_compressed = true;
    cfg.WriteInt("Internal", "Port", 50002);
    const bool saved = cfg.Save("");
    const std::string expected = dir.path() + "/Varnel/VarnelViewer.zebc";
    EXPECT_EQ(cfg.ResolvePath(""), wxString::FromUTF8(expected.c_str()));

    ZebConfig back("");
    back.SetAppPath("/usr/lib/varnel/VarnelViewer");
    back.m_compressed = true;
    const bool loaded = back.Load("");
    app->SetAppName(oldName);

    EXPECT_TRUE(saved);
    EXPECT_FALSE(ReadFileBytes(expected).empty());
    ASSERT_TRUE(loaded);
    int port = 0;
    EXPECT_EQ(back.ReadInt("Internal", "Port", port), 50002);
}

TEST(ZebFile, LoadFailuresKeepTheDocument) {
    TempDir dir;
    ZebConfig plain("");
    FillGoldenValues(plain);
    ASSERT_TRUE(plain.Save(dir.file("plain.zebc")));
    ZebConfig packed("");
    FillGoldenValues(packed);
    packed.m_compressed = true;
    ASSERT_TRUE(packed.Save(dir.file("packed.zebc")));
    WriteFileBytes(dir.file("gzip.zebc"), zebtest::DeflateBytes(Golden(), 31));
    ASSERT_EQ(mkfifo(dir.file("fifo.zebc").c_str(), 0644), 0);

    struct Case {
        const char* file;
        bool compressed;
        bool loads;
    } cases[] = {
        {"missing.zebc", false, false}, {"missing.zebc", true, false},
        {"fifo.zebc", false, false},    // must not block
        {"packed.zebc", false, false},  // compressed while the flag is off
        {"plain.zebc", true, false},    // plain while it is on
        {"gzip.zebc", true, true},      // gzip framing is accepted too
        {"packed.zebc", true, true},    {"plain.zebc", false, true},
    };
    for (const Case& c : cases) {
        ZebConfig cfg("");
        cfg.m_compressed = c.compressed;
        cfg.WriteInt("Internal", "Port", 7);
        cfg.WriteInt("Internal", "Mine", 8);
        EXPECT_EQ(cfg.Load(dir.file(c.file)), c.loads) << c.file << " compressed=" << c.compressed;
        int port = 0, mine = 0;
        cfg.ReadInt("Internal", "Port", port);
        cfg.ReadInt("Internal", "Mine", mine);
        EXPECT_EQ(port, c.loads ? 50001 : 7) << c.file;
        EXPECT_EQ(mine, c.loads ? 0 : 8) << c.file;
    }
}

// Files no store writes: too large, a compression bomb, nesting deep enough to
// exhaust the stack of a recursive reader. Each is refused, nothing crashes.
TEST(ZebFile, RefusesOversizedAndDeeplyNestedFiles) {
    TempDir dir;
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    std::string deepClosed = deep;
    for (int i = 0; i < 200000; ++i) deepClosed += "</a>";
    const std::string big = "<R>" + std::string(17u << 20, ' ') + "</R>";
    struct Case {
        const char* name;
        std::string bytes;
        bool compressed;
    } cases[] = {
        {"big.zebc", big, false},
        {"bomb.zebc", zebtest::DeflateBytes(big, 15), true},
        {"deep.zebc", deep, false},
        {"deepclosed.zebc", deepClosed, false},
        {"deeppacked.zebc", zebtest::DeflateBytes(deepClosed, 15), true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileBytes(dir.file(c.name), c.bytes));
        ZebConfig cfg("");
        cfg.m_compressed = c.compressed;
        cfg.WriteInt("Internal", "Port", 7);
        EXPECT_FALSE(cfg.Load(dir.file(c.name))) << c.name;
        int port = 0;
        EXPECT_EQ(cfg.ReadInt("Internal", "Port", port), 7) << c.name;
    }
    // Modest nesting from a hand edit still loads.
    std::string ok = "<R>";
    for (int i = 0; i < 20; ++i) ok += "<a>";
    for (int i = 0; i < 20; ++i) ok += "</a>";
    ok += "</R>";
    ASSERT_TRUE(WriteFileBytes(dir.file("ok.zebc"), ok));
    ZebConfig cfg("");
    EXPECT_TRUE(cfg.Load(dir.file("ok.zebc")));
}

TEST(ZebFile, DamagedFileIsKeptAsideBeforeItIsReplaced) {
    TempDir dir;
    const std::string path = dir.file("Varnel.zebc");
    const std::string damaged = "<ZEB-configuration><Internal><Port type=\"Int\" val=\"1\"/>";  // cut short
    ASSERT_TRUE(WriteFileBytes(path, damaged));

    ZebConfig cfg("");
    int port = 50001;
    EXPECT_FALSE(cfg.Load(path));
    cfg.ReadInt("Internal", "Port", port, true);
    ASSERT_TRUE(cfg.Save(path));
    EXPECT_EQ(ReadFileBytes(path + ".bad"), damaged);

    ZebConfig back("");
    ASSERT_TRUE(back.Load(path));
    port = 0;
    EXPECT_EQ(back.ReadInt("Internal", "Port", port), 50001);

    // A file that loads is not copied aside.
    ASSERT_TRUE(WriteFileBytes(path + ".bad", "old"));
    ASSERT_TRUE(back.Save(path));
    EXPECT_EQ(ReadFileBytes(path + ".bad"), "old");
}

// As root, permission bits do not stop a write: make the save fail by other
// means, and check that the old file is untouched and nothing is left behind.
TEST(ZebFile, FailedSavesReportFalseAndKeepTheOldFile) {
    TempDir dir;
    ZebConfig cfg("");
    FillGoldenValues(cfg);

    // The parent of the target is a regular file.
    ASSERT_TRUE(WriteFileBytes(dir.file("notadir"), "x"));
    EXPECT_FALSE(cfg.Save(dir.file("notadir/Varnel.zebc")));
    EXPECT_EQ(ReadFileBytes(dir.file("notadir")), "x");

    // The target is a folder.
    ASSERT_EQ(mkdir(dir.file("folder.zebc").c_str(), 0755), 0);
    EXPECT_FALSE(cfg.Save(dir.file("folder.zebc")));
    struct stat st;
    EXPECT_TRUE(stat(dir.file("folder.zebc").c_str(), &st) == 0 && S_ISDIR(st.st_mode));

    // The disk is "full": a file size limit below the new document's size.
    const std::string path = dir.file("Varnel.zebc");
    ASSERT_TRUE(cfg.Save(path));
    const std::string before = ReadFileBytes(path);
    for (int i = 0; i < 50; ++i) cfg.WriteInt("More", wxString::Format("V%d", i), i);
    for (bool compressed : {false, true}) {
        cfg.m_compressed = compressed;
        struct rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = cfg.Save(path);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved) << "compressed=" << compressed;
        EXPECT_EQ(ReadFileBytes(path), before);
    }

    std::vector<std::string> left = zebtest::ListDir(dir.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Varnel.zebc", "folder.zebc", "notadir"}));
}

TEST(ZebFile, SaveKeepsPermissionsAndSymlinks) {
    TempDir dir;
    const std::string real = dir.file("real.zebc"), link = dir.file("link.zebc");
    ASSERT_TRUE(WriteFileBytes(real, "old"));
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ZebConfig cfg("");
    FillGoldenValues(cfg);
    ASSERT_TRUE(cfg.Save(link));
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(real), Golden());
}

}  // namespace
