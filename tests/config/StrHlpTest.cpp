/*
 * Checks the StrHlp helpers through one table of cases. Apply sends each case to the helper its Op
 * names and turns counts into decimal text, so every result compares as a string; OpName labels
 * any row that fails. A second test shows that two results from one StrHlp share storage, so a
 * later call overwrites an earlier one. The last test checks that ShowableText replaces control
 * and separator characters while keeping the length.
 */
#include <gtest/gtest.h>

#include <string>

#include "StrHlp.h"

namespace {

// The order must match the names array in OpName, which is indexed by the enum's value.
enum class Op { CountChar, CountTokens, GetToken, TokenOrEmpty, FileName, Directory, ChangeExt };

// Fields an op does not use are left as 0 or an empty text.
struct Case {
    Op op;
    const char* text;
    int n;           // field index (GetToken, TokenOrEmpty)
    char sep;        // separator or counted character
    const char* ext; // ChangeExtension's new extension
    const char* expected;
};

const char* OpName(Op op) {
    // A new Op needs a name at the same place here; otherwise OpName reads past the array's end.
    static const char* names[] = {"CountChar", "CountTokens",   "GetToken",       "TokenOrEmpty",
                                  "GetFileName", "GetDirectory", "ChangeExtension"};
    return names[static_cast<int>(op)];
}

wxString Apply(StrHlp& h, const Case& c) {
    switch (c.op) {
    // The argument order differs: CountChar takes the character first, CountTokens takes the text
    // first.
    case Op::CountChar: return wxString::Format("%d", h.CountChar(c.sep, c.text));
    case Op::CountTokens: return wxString::Format("%d", h.CountTokens(c.text, c.sep));
    case Op::GetToken: return h.GetToken(c.n, c.text, c.sep);
    case Op::TokenOrEmpty: return h.TokenOrEmpty(c.n, c.text, c.sep);
    case Op::FileName: return h.GetFileName(c.text);
    case Op::Directory: return h.GetDirectory(c.text);
    case Op::ChangeExt: return h.ChangeExtension(c.text, c.ext);
    }
    // Reached only for a value outside the enum; "?" makes the comparison fail visibly.
    return "?";
}

// CountTokens is the number of separators plus one, except for an empty text, which gives 0: "_"
// has one separator and so 2 fields. GetToken with index 3 on three fields falls back to field 0,
// "a".
TEST(StrHlp, Rules) {
    const Case cases[] = {
        // Counting: empty fields count, an empty text has no fields.
        {Op::CountChar, "a_b_c", 0, '_', "", "2"},
        {Op::CountChar, "", 0, '_', "", "0"},
        {Op::CountTokens, "a_b_c", 0, '_', "", "3"},
        {Op::CountTokens, "", 0, '_', "", "0"},
        {Op::CountTokens, "_", 0, '_', "", "2"},
        {Op::CountTokens, "abc", 0, '_', "", "1"},
        // GetToken: a missing field, and any index <= 0, give field 0.
        {Op::GetToken, "a|b|c", 1, '|', "", "b"},
        {Op::GetToken, "a|b|c", 2, '|', "", "c"},
        {Op::GetToken, "a|b|c", 3, '|', "", "a"},
        {Op::GetToken, "a|b|c", -2, '|', "", "a"},
        {Op::GetToken, "a|", 1, '|', "", ""},
        {Op::GetToken, "|a", 0, '|', "", ""},
        {Op::GetToken, "a||c", 1, '|', "", ""},
        {Op::GetToken, "abc", 0, '|', "", "abc"},
        {Op::GetToken, "abc", 1, '|', "", "abc"},
        {Op::GetToken, "", 0, '|', "", ""},
        // TokenOrEmpty: for outside data, a missing field reads as empty.
        {Op::TokenOrEmpty, "a|b|c", 2, '|', "", "c"},
        {Op::TokenOrEmpty, "a|b|c", 3, '|', "", ""},
        {Op::TokenOrEmpty, "a|b|c", -1, '|', "", ""},
        {Op::TokenOrEmpty, "a|b|c", 0, '|', "", "a"},
        // Paths are "/"-separated; a backslash is an ordinary character.
        {Op::FileName, "/var/log/x.ldf", 0, 0, "", "x.ldf"},
        {Op::FileName, "/var/log/", 0, 0, "", ""},
        {Op::FileName, "x.ldf", 0, 0, "", "x.ldf"},
        {Op::FileName, "", 0, 0, "", ""},
        {Op::FileName, "/a\\b.ldf", 0, 0, "", "a\\b.ldf"},
        {Op::Directory, "/var/log/x.ldf", 0, 0, "", "/var/log/"},
        {Op::Directory, "x.ldf", 0, 0, "", ""},
        {Op::Directory, "/x", 0, 0, "", "/"},
        // ChangeExtension: only the last point of the last component counts.
        {Op::ChangeExt, "/a/b.c.ldf", 0, 0, "csv", "/a/b.c.csv"},
        {Op::ChangeExt, "report", 0, 0, "csv", "report.csv"},
        {Op::ChangeExt, "/a.d/report", 0, 0, "csv", "/a.d/report.csv"},
        {Op::ChangeExt, "x.", 0, 0, "csv", "x.csv"},
    };
    // One object serves every case. That works because Apply returns a wxString by value, so each
    // result is copied before the next call.
    StrHlp h;
    for (const Case& c : cases)
        EXPECT_EQ(Apply(h, c), wxString(c.expected))
            << OpName(c.op) << "(\"" << c.text << "\", n=" << c.n << ", sep='" << c.sep << "')";
}

TEST(StrHlp, SecondResultOverwritesFirst) {
    StrHlp h;
    // The reference binds to what GetToken returns. It reads "y" after GetFileName, so both calls
    // write the same storage.
    const wxString& first = h.GetToken(0, "a|b", '|');
    h.GetFileName("/x/y");
    EXPECT_EQ(first, "y");
}

// Names as senders and file headers bring them, as they are shown: every control
// character and line separator becomes U+FFFD, one for one; letters, blanks and
// symbols stay, outside ASCII too.
TEST(StrHlp, ShowableTextReplacesControlCharacters) {
    using namespace std::string_literals;
    // std::wstring keeps an embedded NUL and wide code points that a C string would cut or lose.
    struct Case {
        const char* what;
        std::wstring text;
        std::wstring shown;
    };
    // Literals are split (as in "\xFFFD" L"B") because a hex escape would otherwise take the next
    // hex digits, such as B, c, a or 1, into the character.
    const Case cases[] = {
        {"tab and line feeds", L"Top\tTAB\nSPILL\nMORE", L"Top\xFFFDTAB\xFFFDSPILL\xFFFDMORE"},
        {"carriage return", L"A\r\nB", L"A\xFFFD\xFFFD" L"B"},
        {"NUL inside", L"ab\0cd"s, L"ab\xFFFD" L"cd"},
        {"escape sequence", L"\x1b[31mRed", L"\xFFFD[31mRed"},
        {"first and last C0", L"\x01" L"a\x1f", L"\xFFFD" L"a\xFFFD"},
        {"DEL", L"a\x7f" L"b", L"a\xFFFD" L"b"},
        {"C1 NEL and CSI", L"x\x85y\x9b" L"1m", L"x\xFFFDy\xFFFD" L"1m"},
        {"C1 bounds", L"\x80\x9f", L"\xFFFD\xFFFD"},
        {"line and paragraph separators", L"a\x2028" L"b\x2029" L"c", L"a\xFFFD" L"b\xFFFD" L"c"},
        {"blank, tilde, no-break space kept", L" ~\xa0", L" ~\xa0"},
        {"letters outside ASCII kept", L"Caf\xe9 Z\xfcrich \x3a9 \x5317\x4eac \x1F3B5", L"Caf\xe9 Z\xfcrich \x3a9 \x5317\x4eac \x1F3B5"},
        {"the substitute itself kept", L"\xFFFD", L"\xFFFD"},
        {"empty", L"", L""},
    };
    for (const Case& c : cases) {
        // Building from data and size keeps the embedded NUL; a plain C-string constructor would
        // stop at it.
        const wxString in(c.text.data(), c.text.size());
        const wxString out = ShowableText(in);
        EXPECT_EQ(out, wxString(c.shown.data(), c.shown.size())) << c.what;
        // Equal lengths show that each replaced character becomes exactly one substitute.
        EXPECT_EQ(out.length(), in.length()) << c.what;
    }
}

}  // namespace
