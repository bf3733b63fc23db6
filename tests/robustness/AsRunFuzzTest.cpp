// As-run lists with random damage in any encoding: every line that holds the
// date text becomes one item with its own text, times that read are in range,
// and a time code that does not read leaves the caller's value alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsRunImport.h"
#include "Mutator.h"
#include "TestSupport.h"

using robust::Mutator;

namespace {

// Lines split at CR LF, LF or CR, as the list format defines them.
std::vector<wxString> SplitLines(const wxString& text) {
    std::vector<wxString> lines;
    wxString cur;
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.length() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

std::string SampleList() {
    return testsupport::ReadFileBytes(testsupport::SourceDir() + "/tests/viewer/data/asrun_2015-04-02.csv");
}

void ExpectItemsMatchLines(const AvecoParser& parser, uint32_t count, const wxString& text, const wxString& date) {
    ASSERT_EQ(count, parser.m_items.size());
    std::vector<wxString> expected;
    for (const wxString& line : SplitLines(text))
        if (line.Contains(date)) expected.push_back(line);
    ASSERT_EQ(parser.m_items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ProgData& item = parser.m_items[i];
        EXPECT_EQ(item.m_line, expected[i]) << "item " << i;
        if (item.m_valid) {
            EXPECT_GE(item.m_start, 0);
            EXPECT_LT(item.m_start, 86400);
            EXPECT_GE(item.m_duration, 0);
            EXPECT_LT(item.m_duration, 86400);
        }
    }
}

}  // namespace

TEST(AsRunFuzz, MutatedListsGiveOneItemPerDatedLine) {
    const std::string sample = SampleList();
    ASSERT_FALSE(sample.empty()) << "sample list missing";
    testsupport::TempDir dir;
    const std::string path = dir.file("list.csv");
    Mutator r(robust::Seed(402));
    const wxString date = "2015-04-02";
    uint32_t validItems = 0;
    const std::string kMarks[] = {std::string("\xFF\xFE", 2), std::string("\xFE\xFF", 2),
                                  std::string("\xFF\xFE\0\0", 4), std::string("\0\0\xFE\xFF", 4),
                                  std::string("\xEF\xBB\xBF", 3)};
    for (int iter = 0; iter < 2000; ++iter) {
        SCOPED_TRACE("iteration " + std::to_string(iter));
        std::string bytes = sample;
        switch (r.Between(0, 3)) {
        case 0:  // a byte-order mark in front of random bytes: the wide decoders
            bytes = kMarks[r.Between(0, 4)] + r.RandomBytes(r.Between(0, 400));
            break;
        case 1:
            bytes = r.RandomBytes(r.Between(0, 400));
            break;
        default:
            r.Mutate(bytes, 8);
            break;
        }
        // Parse from a file (decoding included) and from the decoded text must agree.
        ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
        AvecoParser fromFile;
        const uint32_t n = fromFile.Parse(wxString::FromUTF8(path.c_str()), date, false);
        const wxString text = DecodeAsRunText(bytes);
        ExpectItemsMatchLines(fromFile, n, text, date);

        AvecoParser fromText;
        fromText.m_items.resize(3);  // append keeps what was there
        const uint32_t m = fromText.ParseText(text, date, true);
        EXPECT_EQ(m, n + 3);
        for (const ProgData& item : fromFile.m_items) validItems += item.m_valid;
    }
    EXPECT_GT(validItems, 1000u) << "mutations left too few readable items to test";
}

TEST(AsRunFuzz, TimecodesThatReadAreInRangeAndOthersChangeNothing) {
    Mutator r(robust::Seed(86399));
    const std::string good[] = {"06:10:00:00", " 23:59:59 ", "00:00:00", "12:34:56:24"};
    int read = 0;
    for (int iter = 0; iter < 3000; ++iter) {
        std::string s = good[r.Between(0, 3)];
        r.Mutate(s, 3);
        // Latin-1 so that every byte is one character, as a decoded list gives it.
        const wxString text(s.data(), wxConvISO8859_1, s.size());
        int seconds = -12345;
        if (ParseTimecode(text, seconds)) {
            ++read;
            EXPECT_GE(seconds, 0) << s;
            EXPECT_LT(seconds, 86400) << s;
        } else {
            EXPECT_EQ(seconds, -12345) << s;
        }
    }
    EXPECT_GT(read, 100);
}
