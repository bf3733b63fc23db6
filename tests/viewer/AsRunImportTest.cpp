// As-run import: reading lists in every encoding and line-end style, time codes,
// names, the computed file byte for byte, and failed writes.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AsRunImport.h"
#include "DataLogFile.h"
#include "LdfBytes.h"
#include "LogScan.h"
#include "PlotFixtures.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// Resolves a fixture under the source tree's tests/viewer/data folder, so the tests do not depend
// on the working directory.
std::string DataFile(const std::string& name) { return testsupport::SourceDir() + "/tests/viewer/data/" + name; }

// Lists a folder's entries without "." and "..", sorted so that comparisons with expected vectors
// do not depend on readdir order. A folder that cannot be opened gives an empty list. The tests
// use it to show that no temporary or partial file is left behind.
std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Text re-encoded from UTF-8 for the list variants.
std::string Encode(const std::string& utf8, const std::string& how) {
    // Converting through wxString makes each element a code point, which the per-encoding branches
    // below write out.
    wxString s = wxString::FromUTF8(utf8.data(), utf8.size());
    std::string out;
    // Writes one 16-bit unit in the chosen byte order. For example, 0xFEFF gives FE FF big-endian
    // and FF FE little-endian.
    auto unit16 = [&](uint32_t u, bool be) {
        out.push_back(static_cast<char>(be ? u >> 8 : u & 0xFF));
        out.push_back(static_cast<char>(be ? u & 0xFF : u >> 8));
    };
    // Latin-1 keeps only the low byte of each code point, so the sample text round-trips only
    // while its code points stay below 256.
    if (how == "latin1") {
        for (wxUniChar c : s) out.push_back(static_cast<char>(c.GetValue()));
    } else if (how == "utf16le" || how == "utf16be") {
        bool be = how == "utf16be";
        unit16(0xFEFF, be);
        for (wxUniChar c : s) {
            uint32_t v = c.GetValue();
            // A code point past the BMP becomes a surrogate pair. For example, U+1F600 minus
            // 0x10000 is 0xF600, which gives high unit 0xD800+0x3D = 0xD83D and low unit
            // 0xDC00+0x200 = 0xDE00.
            if (v >= 0x10000) {
                unit16(0xD800 + ((v - 0x10000) >> 10), be);
                unit16(0xDC00 + ((v - 0x10000) & 0x3FF), be);
            } else {
                unit16(v, be);
            }
        }
    } else if (how == "utf32le") {
        // Starts with the UTF-32LE byte order mark, and each code point follows as four bytes, low
        // byte first.
        out = std::string("\xFF\xFE\0\0", 4);
        for (wxUniChar c : s)
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((c.GetValue() >> (8 * i)) & 0xFF));
    } else if (how == "utf8bom") {
        // UTF-8 with its three-byte byte order mark in front.
        out = "\xEF\xBB\xBF" + utf8;
    } else {
        // Any other name, "utf8" included, passes the text through unchanged.
        out = utf8;
    }
    return out;
}

// Replaces each LF by the given ending; for example, "a\nb\n" with "\r\n" becomes "a\r\nb\r\n". A
// CR already in the input would stay where it is.
std::string WithLineEnds(const std::string& lf, const std::string& end) {
    std::string out;
    for (char c : lf) {
        if (c == '\n')
            out += end;
        else
            out.push_back(c);
    }
    return out;
}

// One list variant. what names the test instance, encoding is a name that Encode understands,
// lineEnd replaces each LF, and finalLineEnd says whether the last line keeps its ending.
struct Variant {
    const char* what;
    const char* encoding;
    const char* lineEnd;
    bool finalLineEnd;
};
// Lets gtest print a variant by its name instead of its raw bytes in failure messages.
void PrintTo(const Variant& c, std::ostream* os) { *os << c.what; }

class ImportVariants : public ::testing::TestWithParam<Variant> {};

// Every variant of the sample list gives the expected result file, byte for
// byte: the header line holding the date, malformed lines with empty figures,
// another day's line left out, an item without data, an item past midnight.
TEST_P(ImportVariants, ComputedFileMatches) {
    const Variant& v = GetParam();
    // Line ends are swapped before encoding, so in the UTF-16 and UTF-32 variants each CR and LF
    // also becomes a wide unit.
    std::string text = WithLineEnds(ReadFileBytes(DataFile("asrun_2015-04-02.csv")), v.lineEnd);
    ASSERT_FALSE(text.empty());
    // Drops the final ending by its length, 1 for "\n" or "\r" and 2 for "\r\n". This relies on
    // the fixture ending with a line end.
    if (!v.finalLineEnd) text.resize(text.size() - std::string(v.lineEnd).size());
    const std::string expected = ReadFileBytes(DataFile("asrun_2015-04-02_C.expected.csv"));
    ASSERT_FALSE(expected.empty());

    TempDir dir;
    // A name with a space and an extra dot checks that only the last extension is replaced and
    // that the space survives in the result's name.
    const std::string list = dir.file("day list.v1.csv");
    ASSERT_TRUE(WriteFileBytes(list, Encode(text, v.encoding)));
    SamplePlot plot;
    AvecoParser parser;
    LoudnessHistograms hist;
    // An empty output folder puts the result next to the list, which is why "day list.v1_C.csv" is
    // expected in the same temporary folder.
    ImportOutcome out =
        ImportAsRunList(wxString::FromUTF8(list.c_str()), PlotDateText("Studio_2015-04-02_06-00-00.ldf"), plot.files,
                        wxString(), parser, hist);
    ASSERT_EQ(out.code, ImportOutcome::SAVED) << out.Message();
    EXPECT_EQ(out.outputPath, wxString::FromUTF8(dir.file("day list.v1_C.csv").c_str()));
    EXPECT_EQ(out.Title(), "Import");
    EXPECT_EQ(out.Message(), "Calculated file saved as\n " + out.outputPath);
    // The parser keeps the items of the matched date. The line of another day is not among the
    // nine.
    EXPECT_EQ(parser.m_items.size(), 9u);
    EXPECT_EQ(ReadFileBytes(dir.file("day list.v1_C.csv")), expected);
    // Only the list and the result remain, so no temporary file from the write is left over.
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"day list.v1.csv", "day list.v1_C.csv"}));
}

// The third argument names each instance after Variant::what, so a failure reads, for example,
// Lists/ImportVariants.ComputedFileMatches/utf16be_bom_lf.
INSTANTIATE_TEST_SUITE_P(Lists, ImportVariants,
                         ::testing::Values(Variant{"utf8_lf", "utf8", "\n", true},
                                           Variant{"utf8_crlf", "utf8", "\r\n", true},
                                           Variant{"utf8_bom_crlf_no_final_end", "utf8bom", "\r\n", false},
                                           Variant{"utf8_cr", "utf8", "\r", true},
                                           Variant{"utf16le_bom_crlf", "utf16le", "\r\n", true},
                                           Variant{"utf16be_bom_lf", "utf16be", "\n", true},
                                           Variant{"utf32le_bom_crlf", "utf32le", "\r\n", true},
                                           Variant{"latin1_crlf", "latin1", "\r\n", true}),
                         [](const ::testing::TestParamInfo<Variant>& i) { return std::string(i.param.what); });

TEST(AsRunImport, ItemsAndTheirTimes) {
    AvecoParser p;
    const wxString text =
        "2015-04-02 10:00:00:12|00:30:00:00|News\n"
        "2015-04-02 23:50:00:00|00:20:00:00|Late\n"
        "no date here|00:10:00\n"
        "2015-04-02 10:00:00\n";
    // Three lines carry the date and are counted, including the one without a duration, which
    // becomes an invalid item. The "no date here" line is dropped. 10:00:00:12 gives 36000 s, so
    // the frame field does not add to the seconds.
    EXPECT_EQ(p.ParseText(text, "2015-04-02", false), 3u);
    ASSERT_EQ(p.m_items.size(), 3u);
    EXPECT_TRUE(p.m_items[0].m_valid);
    EXPECT_EQ(p.m_items[0].m_start, 36000);
    EXPECT_EQ(p.m_items[0].m_duration, 1800);
    EXPECT_EQ(p.m_items[0].m_line, "2015-04-02 10:00:00:12|00:30:00:00|News");
    // 23:50:00 is 85800 s, and its 1200 s duration ends at 87000, past 86400, so the end is not
    // taken modulo a day.
    EXPECT_EQ(p.m_items[1].m_start + p.m_items[1].m_duration, 87000);  // 24:10:00, not wrapped
    EXPECT_FALSE(p.m_items[2].m_valid);                                // no duration field
    // Append keeps the items; without it they are replaced.
    EXPECT_EQ(p.ParseText(text, "2015-04-02", true), 6u);
    // A different date, or an empty one, matches no line and gives 0 items.
    EXPECT_EQ(p.ParseText(text, "2015-04-03", false), 0u);
    EXPECT_EQ(p.ParseText(text, "", false), 0u);

    // Missing and oversized lists give no items.
    TempDir dir;
    EXPECT_EQ(p.Parse(wxString::FromUTF8(dir.file("missing.csv").c_str()), "2015-04-02", false), 0u);
    const std::string big = dir.file("big.csv");
    // Every byte is '2' and the date asked for is "2", so the 0 can only come from the size being
    // one byte over MAX_LIST_BYTES.
    ASSERT_TRUE(WriteFileBytes(big, std::string(AvecoParser::MAX_LIST_BYTES + 1, '2')));
    EXPECT_EQ(p.Parse(wxString::FromUTF8(big.c_str()), "2", false), 0u);
    // A folder passed as the list path also gives 0 items.
    EXPECT_EQ(p.Parse(wxString::FromUTF8(dir.path().c_str()), "2", false), 0u);  // a folder

    // The list line at 01:00 ending in CRLF is matched by a date at noon, so the time of day plays
    // no part here.
    wxDateTime day(2, wxDateTime::Apr, 2015, 12, 0, 0);
    const std::string list = dir.file("l.csv");
    ASSERT_TRUE(WriteFileBytes(list, "2015-04-02 01:00:00|00:00:10|x\r\n"));
    EXPECT_EQ(p.ParseForDate(wxString::FromUTF8(list.c_str()), day), 1u);
}

TEST(AsRunImport, Timecodes) {
    // Each case holds an input, whether ParseTimecode accepts it and the seconds expected. A
    // fourth frame field is accepted and ignored, single-digit fields and surrounding blanks pass,
    // and hours of 24 or more, minutes or seconds of 60, signs, empty or extra fields, a "."
    // fraction and an hour too large for int are refused.
    struct Case {
        const char* text;
        bool ok;
        int seconds;
    } cases[] = {
        {"10:00:00:12", true, 36000}, {"10:00:00", true, 36000},   {"23:59:59:99", true, 86399},
        {"00:00:00", true, 0},        {" 01:02:03 ", true, 3723},  {"7:5:3", true, 25503},
        {"24:00:00", false, 0},       {"10:60:00", false, 0},      {"10:00:60", false, 0},
        {"10:00", false, 0},          {"10:00:00:12:1", false, 0}, {"10::00", false, 0},
        {"1a:00:00", false, 0},       {"-1:00:00", false, 0},      {"", false, 0},
        {"10:00:00:", false, 0},      {"10:00:00.500", false, 0},  {"99999999999:00:00", false, 0},
    };
    for (const Case& c : cases) {
        int s = -1;
        EXPECT_EQ(ParseTimecode(c.text, s), c.ok) << c.text;
        // On refusal s must still be -1, so a failed parse leaves the output untouched.
        EXPECT_EQ(s, c.ok ? c.seconds : -1) << c.text;
    }
}

TEST(AsRunImport, Names) {
    struct DateCase {
        const char* entry;
        const char* date;
    } dates[] = {
        {"Studio_2015-04-02_06-00-00.ldf", "2015-04-02"},
        {"Studio_1_2015-04-02_06-00-00.ldf", "2015-04-02"},
        {"/home/x/log_files/Studio_2015-04-02_06-00-00.ldf", "2015-04-02"},
        {"a_b.ldf", "a"},
        {"plain.ldf", "plain.ldf"},
    };
    // The date comes from the part after the client name, also from a full path and from a client
    // name with an underscore. "a_b.ldf" yields "a", and a name without an underscore comes back
    // whole.
    for (const DateCase& c : dates) EXPECT_EQ(PlotDateText(c.entry), c.date) << c.entry;

    struct PathCase {
        const char *list, *folder, *out;
    } paths[] = {
        {"/in/list.txt", "", "/in/list_C.csv"},    {"/in/day.csv", "", "/in/day_C.csv"},
        {"/in/a.b.csv", "", "/in/a.b_C.csv"},      {"/in/noext", "", "/in/noext_C.csv"},
        {"/in/day.csv", "/out", "/out/day_C.csv"}, {"/in/day.csv", "/out/", "/out/day_C.csv"},
    };
    // The last extension is replaced by "_C.csv", or "_C.csv" is appended when there is no
    // extension. An output folder, with or without a trailing slash, takes the place of the list's
    // folder.
    for (const PathCase& c : paths) EXPECT_EQ(CalculatedFilePath(c.list, c.folder), c.out) << c.list;
}

TEST(AsRunImport, NoEntries) {
    TempDir dir;
    const std::string list = dir.file("list.csv");
    ASSERT_TRUE(WriteFileBytes(list, "2015-04-01 10:00:00|00:10:00|x\r\n"));
    AvecoParser parser;
    // Items from an earlier parse of the same date, which lets the test show that an import of a
    // list without that date clears them.
    parser.ParseText("2015-04-02 10:00:00|00:10:00|old\n", "2015-04-02", false);
    LoudnessHistograms hist;
    ImportOutcome out = ImportAsRunList(wxString::FromUTF8(list.c_str()), "2015-04-02", {}, wxString(), parser, hist);
    EXPECT_EQ(out.code, ImportOutcome::NO_ENTRIES);
    EXPECT_EQ(out.Message(), "No entries found for 2015-04-02");
    EXPECT_EQ(out.Title(), "Error");
    EXPECT_TRUE(parser.m_items.empty());  // a failed search empties the items
    // A failed search writes no result file.
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"list.csv"});
}

// The result goes to the output folder when one is set, replaces an earlier
// result (keeping its permission bits), and a result that cannot be written is
// an error that leaves the old file and no partial file behind.
TEST(AsRunImport, WritingTheResult) {
    TempDir dir;
    const std::string list = dir.file("list.csv");
    ASSERT_TRUE(WriteFileBytes(list, "2015-04-02 06:10:00|00:20:00|x\n"));
    // An output folder holding an earlier result with mode 0640, so the test can check that the
    // replacement keeps these bits.
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
    const std::string old = dir.file("out/list_C.csv");
    ASSERT_TRUE(WriteFileBytes(old, "old result"));
    ASSERT_EQ(chmod(old.c_str(), 0640), 0);

    SamplePlot plot;
    AvecoParser parser;
    LoudnessHistograms hist;
    const wxString listPath = wxString::FromUTF8(list.c_str());
    ImportOutcome out =
        ImportAsRunList(listPath, "2015-04-02", plot.files, wxString::FromUTF8(dir.file("out").c_str()), parser, hist);
    ASSERT_EQ(out.code, ImportOutcome::SAVED);
    // The header row, then the list line with PL, LRA and TP appended from the sample plot's
    // figures, each line ending in CRLF.
    EXPECT_EQ(ReadFileBytes(old),
              "Real start,Real duration,Titel,PL,LRA,TP\r\n2015-04-02 06:10:00|00:20:00|x|0.0|0.0|-3.0\r\n");
    struct stat st;
    ASSERT_EQ(stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntries(dir.file("out")), std::vector<std::string>{"list_C.csv"});

    // A folder below a regular file (write failures as root are made this way).
    out = ImportAsRunList(listPath, "2015-04-02", plot.files, wxString::FromUTF8(list.c_str()) + "/sub", parser, hist);
    EXPECT_EQ(out.code, ImportOutcome::WRITE_FAILED);
    EXPECT_EQ(out.Title(), "Error");
    // Only the start of the message is checked; the rest is not fixed by this test.
    EXPECT_TRUE(out.Message().StartsWith("Could not save calculated file\n " + out.outputPath));

    // The result name taken by a folder: the rename fails, nothing is left over.
    ASSERT_EQ(mkdir(dir.file("list_C.csv").c_str(), 0755), 0);
    out = ImportAsRunList(listPath, "2015-04-02", plot.files, wxString(), parser, hist);
    EXPECT_EQ(out.code, ImportOutcome::WRITE_FAILED);
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"list.csv", "list_C.csv", "out"}));
    EXPECT_EQ(FolderEntries(dir.file("list_C.csv")), std::vector<std::string>{});
}

TEST(AsRunImport, DecodingWithoutByteOrderMark) {
    // Without a byte order mark, valid UTF-8 is read as UTF-8 and anything else as Latin-1, byte
    // by byte. C0 AF is an overlong form, so it becomes U+00C0 U+00AF.
    EXPECT_EQ(DecodeAsRunText("Caf\xC3\xA9"), wxString::FromUTF8("Café"));
    EXPECT_EQ(DecodeAsRunText("Caf\xE9"), wxString::FromUTF8("Café"));               // Latin-1
    EXPECT_EQ(DecodeAsRunText("\xC0\xAF"), wxString::FromUTF8("\xC3\x80\xC2\xAF"));  // overlong: Latin-1
    // FF FE marks UTF-16LE. "A" and then a lone surrogate unit yield two characters, the second
    // being the replacement.
    EXPECT_EQ(DecodeAsRunText(std::string("\xFF\xFE"
                                          "A\0\0\xD8",
                                          6))
                  .length(),
              2u);  // lone surrogate replaced
    EXPECT_EQ(DecodeAsRunText(""), wxString());
}

}  // namespace

namespace {

// Numbers are read and written with "." under a locale whose decimal point is a
// comma (a German user's). The locale is compiled into a temporary folder.
TEST(AsRunImport, CommaLocale) {
    TempDir dir;
    const std::string loc = dir.file("locales");
    // localedef builds de_DE.UTF-8 in the temporary folder, and LOCPATH points glibc at it, so no
    // installed locale is needed.
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + loc + "/de_DE.UTF-8' >/dev/null 2>&1";
    ASSERT_EQ(mkdir(loc.c_str(), 0755), 0);
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    testsupport::ScopedEnv locpath("LOCPATH", loc.c_str());
    // Restores the C numeric locale on every exit, including a failed ASSERT, so later tests do
    // not run with a comma.
    struct RestoreC {
        ~RestoreC() { std::setlocale(LC_NUMERIC, "C"); }
    } restore;
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    // Shows that the locale is active, so the checks below would catch a number written or read
    // with a comma.
    EXPECT_STREQ(buf, "1,5");  // the locale is in force

    SamplePlot plot;
    AvecoParser parser;
    parser.ParseText("2015-04-02 06:50:00|00:20:00|x\n", "2015-04-02", false);
    // The histograms are a temporary that lives until the end of this full expression, which is
    // long enough for the call.
    ComputeItemFigures(parser.m_items, plot.files, *std::make_unique<LoudnessHistograms>());
    const std::string bytes = CalculatedFileBytes(parser.m_items);

    ldf::File f;
    // A record at 10:00:00 with one value having one decimal and another having two. It is scanned
    // back to check parsing under the comma locale.
    f.Add(10, 0, 0, 0, "-23.5;-7.25");
    const std::string ldfPath = dir.file("A_2015-04-02_10-00-00.ldf");
    ASSERT_TRUE(WriteFileBytes(ldfPath, f.Bytes()));
    DataLogFile file;
    ASSERT_TRUE(file.Open(wxString::FromUTF8(ldfPath.c_str()), 1));
    ASSERT_EQ(file.ReadHeader(), 0);
    CurveListData data;
    ScanProtocolFile(file, data);
    ASSERT_EQ(data.m_count, 1u);
    EXPECT_EQ(data.m_values[0][0], -23.5f);
    EXPECT_EQ(data.m_values[1][0], -7.25f);
    // The figures -2.2, 7.0 and -3.0 are written with a dot.
    EXPECT_EQ(bytes, "Real start,Real duration,Titel,PL,LRA,TP\r\n2015-04-02 06:50:00|00:20:00|x|-2.2|7.0|-3.0\r\n");
}

}  // namespace
