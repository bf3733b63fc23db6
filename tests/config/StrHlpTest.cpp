#include <gtest/gtest.h>

#include "StrHlp.h"

namespace {

struct TokenCase {
    const char* text;
    char sep;
    int index;
    const char* expected;
};

TEST(StrHlp, GetTokenTable) {
    const TokenCase cases[] = {
        {"a|b|c", '|', 1, "b"},  {"a|b|c", '|', 2, "c"},    {"a|b|c", '|', 3, "a"},
        {"a|", '|', 1, ""},      {"|a", '|', 0, ""},        {"a|b|c", '|', -2, "a"},
        {"abc", '|', 0, "abc"},  {"", '|', 0, ""},          {"a||c", '|', 1, ""},
    };
    StrHlp h;
    for (const auto& c : cases)
        EXPECT_EQ(h.GetToken(c.index, c.text, c.sep), wxString(c.expected))
            << c.text << " [" << c.index << "]";
}

TEST(StrHlp, TokenOrEmptyTreatsMissingFieldsAsEmpty) {
    StrHlp h;
    EXPECT_EQ(h.TokenOrEmpty(3, "a|b|c", '|'), "");
    EXPECT_EQ(h.TokenOrEmpty(2, "a|b|c", '|'), "c");
    EXPECT_EQ(h.TokenOrEmpty(-1, "a|b|c", '|'), "");
}

TEST(StrHlp, CountsAndPaths) {
    StrHlp h;
    EXPECT_EQ(h.CountTokens("a_b_c", '_'), 3);
    EXPECT_EQ(h.CountTokens("", '_'), 0);
    EXPECT_EQ(h.CountTokens("_", '_'), 2);
    EXPECT_EQ(h.CountChar('_', "a_b_c"), 2);
    EXPECT_EQ(h.GetFileName("/var/log/x.ldf"), "x.ldf");
    EXPECT_EQ(h.GetFileName("/var/log/"), "");
    EXPECT_EQ(h.GetFileName("x.ldf"), "x.ldf");
    EXPECT_EQ(h.GetDirectory("/var/log/x.ldf"), "/var/log/");
    EXPECT_EQ(h.GetDirectory("x.ldf"), "");
    EXPECT_EQ(h.ChangeExtension("/a/b.c.ldf", "csv"), "/a/b.c.csv");
    EXPECT_EQ(h.ChangeExtension("report", "csv"), "report.csv");
    EXPECT_EQ(h.ChangeExtension("/a.d/report", "csv"), "/a.d/report.csv");
}

TEST(StrHlp, SecondResultOverwritesFirst) {
    StrHlp h;
    const wxString& first = h.GetToken(0, "a|b", '|');
    h.GetToken(1, "a|b", '|');
    EXPECT_EQ(first, "b");
}

}  // namespace
