// Typed values: every type through a saved file, and the conversion rules as
// one table of stored texts and what a read makes of them.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ZebConfig.h"
#include "ZebTestUtil.h"

using zebtest::Attr;

namespace {

wxDateTime Local(int y, int mon, int d, int h, int mi, int s) {
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d), static_cast<wxDateTime::Month>(mon - 1), y,
                      static_cast<wxDateTime::wxDateTime_t>(h), static_cast<wxDateTime::wxDateTime_t>(mi),
                      static_cast<wxDateTime::wxDateTime_t>(s));
}

wxMemoryBuffer Bytes(std::initializer_list<int> bytes) {
    wxMemoryBuffer b;
    for (int v : bytes) b.AppendByte(static_cast<char>(v));
    return b;
}

std::string BufferBytes(const wxMemoryBuffer& b) {
    return std::string(static_cast<const char*>(b.GetData()), b.GetDataLen());
}

// Font values need a display; they are covered by the window tests.
TEST(ZebValues, EveryTypeSurvivesACompressedFile) {
    testsupport::TempDir dir;
    wxArrayString strings;
    strings.push_back("a");
    strings.push_back("");
    strings.push_back("b");
    wxArrayInt ints;
    ints.push_back(1);
    ints.push_back(-2);
    ints.push_back(2147483647);
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    wxMemoryBuffer blob;
    blob.AppendData(allBytes.data(), allBytes.size());
    ZebWindowPos pos;
    pos.x = -5;
    pos.y = 7;
    pos.width = 640;
    pos.height = 480;
    pos.maximized = 1;
    pos.active = true;
    const wxString text = wxString::FromUTF8("/var/log/ä \"q\" <x>");
    const wxDateTime when = Local(2015, 4, 2, 19, 15, 58);

    {
        ZebConfig cfg("");
        cfg.m_compressed = true;
        const wxString g = "All Types";
        cfg.WriteInt(g, "Int", -123);
        cfg.WriteInt64(g, "Int64", -5000000000LL);
        cfg.WriteFloat(g, "Float", 0.25f);
        cfg.WriteDouble(g, "Double", -23.5);
        cfg.WriteBool(g, "Bool", true);
        cfg.WriteString(g, "String", text);
        cfg.WriteStringArray(g, "StringArray", strings);
        cfg.WritePath(g, "Path", "/var/log/varnel");
        cfg.WriteFilename(g, "Filename", "x.ldf");
        cfg.WriteColor(g, "Color", wxColour(255, 128, 0));
        cfg.WriteFont(g, "Font", wxNullFont);  // stored empty, type "Font"
        cfg.WriteBlob(g, "Blob", blob);
        cfg.WriteWindowPos(g, "WindowPos", pos);
        cfg.WriteSize(g, "Size", wxSize(700, 650));
        cfg.WritePoint(g, "Point", wxPoint(-3, 4));
        cfg.WriteRect(g, "Rect", wxRect(1, 2, 3, 4));
        cfg.WriteIntArray(g, "IntArray", ints);
        cfg.WriteDateTime(g, "DateTime", when);
        ASSERT_TRUE(cfg.Save(dir.file("all.zebc")));
    }

    ZebConfig cfg("");
    cfg.m_compressed = true;
    ASSERT_TRUE(cfg.Load(dir.file("all.zebc")));
    const wxString g = "All Types";
    for (int t = 0; t < ZEB_TYPE_COUNT; ++t)
        EXPECT_EQ(cfg.GetEntryType(g, ZebValueTypeNames[t]), t) << ZebValueTypeNames[t];

    int i = 0;
    wxInt64 i64 = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    wxString s, p, fn;
    wxArrayString sa;
    wxColour c;
    wxMemoryBuffer bl;
    ZebWindowPos wp;
    wxSize sz;
    wxPoint pt;
    wxRect r;
    wxArrayInt ia;
    wxDateTime dt = Local(2000, 1, 1, 0, 0, 0);
    EXPECT_EQ(cfg.ReadInt(g, "Int", i), -123);
    EXPECT_EQ(cfg.ReadInt64(g, "Int64", i64), -5000000000LL);
    EXPECT_EQ(cfg.ReadFloat(g, "Float", f), 0.25f);
    EXPECT_EQ(cfg.ReadDouble(g, "Double", d), -23.5);
    EXPECT_TRUE(cfg.ReadBool(g, "Bool", b));
    EXPECT_EQ(cfg.ReadString(g, "String", s), text);
    EXPECT_EQ(wxJoin(cfg.ReadStringArray(g, "StringArray", sa), ','), "a,,b");
    EXPECT_EQ(cfg.ReadPath(g, "Path", p), "/var/log/varnel");
    EXPECT_EQ(cfg.ReadFilename(g, "Filename", fn), "x.ldf");
    EXPECT_EQ(cfg.ReadColor(g, "Color", c), wxColour(255, 128, 0));
    EXPECT_EQ(BufferBytes(cfg.ReadBlob(g, "Blob", bl)), allBytes);
    ASSERT_TRUE(cfg.ReadWindowPos(g, "WindowPos", wp));
    EXPECT_EQ(wxString::Format("%d,%d,%d,%d,%d,%d,%d", wp.x, wp.y, wp.width, wp.height, wp.maximized,
                               wp.active, wp.visible),
              "-5,7,640,480,1,1,0");
    EXPECT_EQ(cfg.ReadSize(g, "Size", sz), wxSize(700, 650));
    EXPECT_EQ(cfg.ReadPoint(g, "Point", pt), wxPoint(-3, 4));
    EXPECT_EQ(cfg.ReadRect(g, "Rect", r), wxRect(1, 2, 3, 4));
    cfg.ReadIntArray(g, "IntArray", ia);
    ASSERT_EQ(ia.size(), 3u);
    EXPECT_EQ(ia[2], 2147483647);
    EXPECT_EQ(cfg.ReadDateTime(g, "DateTime", dt).Format("%Y-%m-%d %H:%M:%S"), "2015-04-02 19:15:58");
}

// What a read makes of a stored text, shown as the text the same variable is
// written back as. Arrays show their element count first; a WindowPos read that
// fails shows "false". Each variable starts from a known value (see Reread), so
// "unchanged" shows as that value.
struct ConvCase {
    ZebValueType type;
    const char* stored;
    const char* expected;
};

wxString Reread(ZebValueType type, const wxString& stored) {
    ZebConfig cfg("");
    cfg.WriteTyped("T", "in", stored, type);
    switch (type) {
    case ZEB_INT: {
        int v = 7;
        cfg.WriteInt("T", "out", cfg.ReadInt("T", "in", v));
        break;
    }
    case ZEB_INT64: {
        wxInt64 v = 7;
        cfg.WriteInt64("T", "out", cfg.ReadInt64("T", "in", v));
        break;
    }
    case ZEB_FLOAT: {
        float v = 7;
        cfg.WriteFloat("T", "out", cfg.ReadFloat("T", "in", v));
        break;
    }
    case ZEB_DOUBLE: {
        double v = 7;
        cfg.WriteDouble("T", "out", cfg.ReadDouble("T", "in", v));
        break;
    }
    case ZEB_BOOL: {
        bool v = true;
        cfg.WriteBool("T", "out", cfg.ReadBool("T", "in", v));
        break;
    }
    case ZEB_STRINGARRAY: {
        wxArrayString v;
        v.push_back("init");
        cfg.ReadStringArray("T", "in", v);
        cfg.WriteStringArray("T", "out", v);
        return wxString::Format("%zu:", v.size()) + Attr(cfg, "T/out", "val");
    }
    case ZEB_INTARRAY: {
        wxArrayInt v;
        v.push_back(9);
        cfg.ReadIntArray("T", "in", v);
        cfg.WriteIntArray("T", "out", v);
        return wxString::Format("%zu:", v.size()) + Attr(cfg, "T/out", "val");
    }
    case ZEB_COLOR: {
        wxColour v(1, 2, 3);
        cfg.WriteColor("T", "out", cfg.ReadColor("T", "in", v));
        break;
    }
    case ZEB_BLOB: {
        wxMemoryBuffer v = Bytes({0x01});
        cfg.WriteBlob("T", "out", cfg.ReadBlob("T", "in", v));
        break;
    }
    case ZEB_WINDOWPOS: {
        ZebWindowPos v;
        v.x = 1;
        v.y = 2;
        v.width = 3;
        v.height = 4;
        if (!cfg.ReadWindowPos("T", "in", v)) return "false";
        cfg.WriteWindowPos("T", "out", v);
        break;
    }
    case ZEB_SIZE: {
        wxSize v(5, 6);
        cfg.WriteSize("T", "out", cfg.ReadSize("T", "in", v));
        break;
    }
    case ZEB_POINT: {
        wxPoint v(5, 6);
        cfg.WritePoint("T", "out", cfg.ReadPoint("T", "in", v));
        break;
    }
    case ZEB_RECT: {
        wxRect v(10, 20, 30, 40);
        cfg.WriteRect("T", "out", cfg.ReadRect("T", "in", v));
        break;
    }
    case ZEB_DATETIME: {
        wxDateTime v = Local(2015, 3, 31, 12, 0, 0);
        cfg.WriteDateTime("T", "out", cfg.ReadDateTime("T", "in", v));
        break;
    }
    default:
        return "untested type";
    }
    return Attr(cfg, "T/out", "val");
}

TEST(ZebValues, ConversionTable) {
    const ConvCase cases[] = {
        // Int: leading number after blanks and sign, 32-bit saturation.
        {ZEB_INT, "12abc", "12"},
        {ZEB_INT, "", "0"},
        {ZEB_INT, "abc", "0"},
        {ZEB_INT, " \t-42", "-42"},
        {ZEB_INT, "+7x", "7"},
        {ZEB_INT, "1.9", "1"},
        {ZEB_INT, "99999999999", "2147483647"},
        {ZEB_INT, "-99999999999", "-2147483648"},
        // Int64: all 64 bits.
        {ZEB_INT64, "5000000000", "5000000000"},
        {ZEB_INT64, "-9223372036854775808", "-9223372036854775808"},
        {ZEB_INT64, "99999999999999999999", "9223372036854775807"},
        // Float and Double: "%f", C decimal point only.
        {ZEB_FLOAT, "0.1", "0.100000"},
        {ZEB_FLOAT, "-2.5dB", "-2.500000"},
        {ZEB_FLOAT, "x", "0.000000"},
        {ZEB_DOUBLE, "0.0000004", "0.000000"},
        {ZEB_DOUBLE, "12345678.0", "12345678.000000"},
        {ZEB_DOUBLE, "1,5", "1.000000"},
        {ZEB_DOUBLE, " -1e2", "-100.000000"},
        // Bool: only a leading number of exactly 1 is true.
        {ZEB_BOOL, "1", "1"},
        {ZEB_BOOL, "01x", "1"},
        {ZEB_BOOL, "2", "0"},
        {ZEB_BOOL, "true", "0"},
        {ZEB_BOOL, "", "0"},
        // Arrays split at "|"; empty fields count except a trailing one.
        {ZEB_STRINGARRAY, "a||b", "3:a||b"},
        {ZEB_STRINGARRAY, "a|", "1:a"},
        {ZEB_STRINGARRAY, "x|y", "2:x|y"},
        {ZEB_STRINGARRAY, "|", "1:"},
        {ZEB_STRINGARRAY, "", "0:"},
        {ZEB_INTARRAY, "1|x|-3", "3:1|0|-3"},
        {ZEB_INTARRAY, "", "0:"},
        // Colours: each channel modulo 256; too few fields leave it unchanged.
        {ZEB_COLOR, "255,128,0", "255,128,0"},
        {ZEB_COLOR, "300,0,0", "44,0,0"},
        {ZEB_COLOR, "-1,256,511,9", "255,0,255"},
        {ZEB_COLOR, "9,8", "1,2,3"},
        // Blob: appended to what the buffer holds; non-hex pieces give 0.
        {ZEB_BLOB, "0aff", "010aff"},
        {ZEB_BLOB, "ABc", "01ab0c"},
        {ZEB_BLOB, "zz", "0100"},
        // WindowPos: exactly seven fields; -32000 (minimised) reads as 100.
        {ZEB_WINDOWPOS, "-32000,-32000,640,480,1,1,0", "100,100,640,480,1,1,0"},
        {ZEB_WINDOWPOS, "-32000,5,1,1,0,7,0", "100,5,1,1,0,1,0"},
        {ZEB_WINDOWPOS, "1,2,3,4,5,6", "false"},
        {ZEB_WINDOWPOS, "1,2,3,4,5,6,7,8", "false"},
        {ZEB_WINDOWPOS, "9,9,9,9,0,0,1,", "9,9,9,9,0,0,1"},
        {ZEB_WINDOWPOS, "", "false"},
        // Size, Point, Rect: extra fields ignored, too few leave the value.
        {ZEB_SIZE, "3,4", "3,4"},
        {ZEB_SIZE, "3", "5,6"},
        {ZEB_POINT, "-1,2,3", "-1,2"},
        {ZEB_RECT, "1,2,3", "10,20,30,40"},
        {ZEB_RECT, "5,6,7,8,9", "5,6,7,8"},
        // DateTime (local time, Central European in this test): from 31 March,
        // the second of April must not turn into an invalid date.
        {ZEB_DATETIME, "2015-04-02|19:15:58", "2015-04-02|19:15:58"},
        {ZEB_DATETIME, "2015-4-2|1:2:3", "2015-04-02|01:02:03"},
        {ZEB_DATETIME, "2016-02-29|10:00:00", "2016-02-29|10:00:00"},
        {ZEB_DATETIME, "2015-03-29|12:30:00", "2015-03-29|12:30:00"},  // a DST day
        {ZEB_DATETIME, "2015-02-29|10:00:00", "2015-03-31|12:00:00"},
        {ZEB_DATETIME, "2015-13-01|00:00:00", "2015-03-31|12:00:00"},
        {ZEB_DATETIME, "2015-04-02|24:00:00", "2015-03-31|12:00:00"},
        {ZEB_DATETIME, "2015-04-02|23:59:60", "2015-03-31|12:00:00"},
        {ZEB_DATETIME, "2015-04-02", "2015-03-31|12:00:00"},
        {ZEB_DATETIME, "x|y", "2015-03-31|12:00:00"},
    };
    for (const ConvCase& c : cases)
        EXPECT_EQ(Reread(c.type, c.stored), c.expected)
            << ZebValueTypeNames[c.type] << " stored \"" << c.stored << "\"";
}

TEST(ZebValues, CompoundReadersCreateMissingValuesAsTheyRead) {
    ZebConfig cfg("");
    wxColour c(1, 2, 3);
    cfg.ReadColor("G", "NoFlag", c);
    EXPECT_EQ(c, wxColour(1, 2, 3));
    EXPECT_EQ(cfg.GetEntryType("G", "NoFlag"), ZEB_STRING);
    EXPECT_EQ(Attr(cfg, "G/NoFlag", "val"), "");
    cfg.ReadColor("G", "Flag", c, true);
    EXPECT_EQ(cfg.GetEntryType("G", "Flag"), ZEB_COLOR);
    EXPECT_EQ(Attr(cfg, "G/Flag", "val"), "1,2,3");

    ZebWindowPos pos;
    pos.x = 33;
    EXPECT_FALSE(cfg.ReadWindowPos("G", "Pos", pos));
    EXPECT_EQ(pos.x, 33);
    EXPECT_EQ(cfg.GetEntryType("G", "Pos"), ZEB_STRING);

    wxMemoryBuffer blob = Bytes({1});
    cfg.ReadBlob("G", "Blob", blob);
    EXPECT_EQ(blob.GetDataLen(), 1u);

    // Path and Filename are written as "String" when read with write-default.
    wxString p = "/tmp", f = "a.ldf";
    cfg.ReadPath("G", "Path", p, true);
    cfg.ReadFilename("G", "File", f, true);
    EXPECT_EQ(cfg.GetEntryType("G", "Path"), ZEB_STRING);
    EXPECT_EQ(cfg.GetEntryType("G", "File"), ZEB_STRING);

    // DateTime texts are local time, daylight saving included: 10:30 UTC is
    // 11:30 the day before the switch and 12:30 on the day.
    cfg.WriteDateTime("G", "Winter", wxDateTime(static_cast<time_t>(1427538600)));
    cfg.WriteDateTime("G", "Summer", wxDateTime(static_cast<time_t>(1427625000)));
    EXPECT_EQ(Attr(cfg, "G/Winter", "val"), "2015-03-28|11:30:00");
    EXPECT_EQ(Attr(cfg, "G/Summer", "val"), "2015-03-29|12:30:00");

    // A DateTime read keeps the milliseconds it had.
    wxDateTime dt = Local(2015, 3, 31, 12, 0, 0);
    dt.SetMillisecond(250);
    cfg.WriteString("G", "When", "2015-04-02|19:15:58");
    cfg.ReadDateTime("G", "When", dt);
    EXPECT_EQ(dt.GetMonth(), wxDateTime::Apr);
    EXPECT_EQ(dt.GetMillisecond(), 250);

    // Invalid colours and dates have no text: stored empty, read back unchanged.
    wxColour none;
    wxDateTime never;
    cfg.WriteColor("G", "None", none);
    cfg.WriteDateTime("G", "Never", never);
    cfg.ReadColor("G", "None", none);
    cfg.ReadDateTime("G", "Never", never);
    EXPECT_FALSE(none.IsOk());
    EXPECT_FALSE(never.IsValid());
}

}  // namespace
