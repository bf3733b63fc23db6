// Display-free texts of the server edition: the command-line set, the settings
// dialog's conversions, the event-log line and its cap, version texts.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "ServerText.h"

namespace {

// The table expects set 1 whenever the argument starts with the number 1, even with a blank, a
// plus sign, a leading zero or trailing letters ("1x"). It expects 0 when no number leads ("abc",
// "x1", "") or the number is 0 or -0. Any other number gives -1, including "10" and a value too
// large for int.
TEST(ServerText, CommandLineSetTable) {
    struct Case {
        const char* arg;
        int set;
    } cases[] = {
        {"1", 1},  {"1x", 1},   {"abc", 0}, {"-1", -1}, {"2", -1},  {"7", -1},
        {"0", 0},  {"", 0},     {" 1", 1},  {"+1", 1},  {"01", 1},  {"-0", 0},
        {"x1", 0}, {"10", -1},  {"99999999999999999999", -1},
    };
    // Streaming the argument into the failure message shows which row of the table failed.
    for (const auto& c : cases) EXPECT_EQ(ServerText::TcpIpSetFromArg(c.arg), c.set) << "argument '" << c.arg << "'";
}

// 4294967297 is 2^32 + 1, which would wrap to 1 in 32-bit arithmetic, so the expectations show
// that the result is clamped to INT_MAX or INT_MIN rather than wrapped. Reading stops at the first
// non-digit ("50001.9" gives 50001), and leading blanks are skipped.
TEST(ServerText, LeadingIntegerSaturatesAndStops) {
    EXPECT_EQ(ServerText::LeadingInt("50001.9"), 50001);
    EXPECT_EQ(ServerText::LeadingInt("  -23 dB"), -23);
    EXPECT_EQ(ServerText::LeadingInt("- 5"), 0);  // a sign must be followed by digits
    EXPECT_EQ(ServerText::LeadingInt("4294967297"), INT_MAX);
    EXPECT_EQ(ServerText::LeadingInt("-4294967297"), INT_MIN);
    EXPECT_EQ(ServerText::LeadingInt(wxString::FromUTF8("\xd9\xa3")), 0);  // Arabic-Indic three is no digit here
}

// PortFromText takes only the leading integer: "1e5" gives 1 because the exponent is not read,
// "80abc" gives 80, and "-1" stays negative rather than being clamped into a port range.
TEST(ServerText, PortTexts) {
    EXPECT_EQ(ServerText::PortText(50001), "50001");
    struct Case {
        const char* text;
        int port;
    } cases[] = {{"50001", 50001}, {"50001.5", 50001}, {"", 0}, {"-1", -1}, {"80abc", 80}, {"abc", 0}, {"1e5", 1}};
    for (const auto& c : cases) EXPECT_EQ(ServerText::PortFromText(c.text), c.port) << "text '" << c.text << "'";
}

// With the offset on, the shown value is the level plus 9 (-9 shows "0 dB", -1 shows "8 dB").
// Reading subtracts the 9 again: "3 dB" with the offset gives 3 - 9 = -6.
TEST(ServerText, MarkerLevelWithAndWithoutOffset) {
    EXPECT_EQ(ServerText::MarkerText(-9, true), "0 dB");
    EXPECT_EQ(ServerText::MarkerText(-9, false), "-9 dB");
    EXPECT_EQ(ServerText::MarkerText(-1, true), "8 dB");
    EXPECT_EQ(ServerText::MarkerLevelFromText("3 dB", true), -6);
    EXPECT_EQ(ServerText::MarkerLevelFromText("-3 dB", false), -3);
    EXPECT_EQ(ServerText::MarkerLevelFromText("0 dB", true), -9);
    // No leading number: level 0, or -9 with the offset on.
    EXPECT_EQ(ServerText::MarkerLevelFromText("", false), 0);
    // "dB" has no leading number, so it reads as 0, and with the offset on that becomes 0 - 9 =
    // -9.
    EXPECT_EQ(ServerText::MarkerLevelFromText("dB", true), -9);
    // Every level round-trips through its text in both modes.
    for (int level = -30; level <= 5; ++level)
        for (bool off : {false, true})
            EXPECT_EQ(ServerText::MarkerLevelFromText(ServerText::MarkerText(level, off), off), level);
    // Extreme hand-edited levels neither overflow nor wrap.
    EXPECT_EQ(ServerText::MarkerText(INT_MAX, true), "2147483656 dB");
    // INT_MAX + 9 = 2147483656 appears in full, so the sum is formed wider than int. -2147483648 -
    // 9 would fall below INT_MIN, so the level is clamped to INT_MIN.
    EXPECT_EQ(ServerText::MarkerLevelFromText("-2147483648 dB", true), INT_MIN);
}

TEST(ServerText, FoldersLoseOneTrailingSlash) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/var/log/varnel/", "/var/log/varnel"}, {"/var/log/varnel", "/var/log/varnel"},
        {"/", "/"},  {"", ""},  {"/data//", "/data/"}, {"rel/", "rel"},
        {"C:\\logs\\", "C:\\logs\\"},  // a backslash is a file-name character here
    };
    // Only one trailing "/" is removed ("/data//" keeps one), and a lone "/" is kept so the root
    // folder does not become empty.
    for (const auto& c : cases) EXPECT_EQ(ServerText::FolderFromDialog(c.in), c.out) << "folder '" << c.in << "'";
}

// The folder is everything before the last "/". An executable directly under the root gives "/",
// and a bare name with no "/" gives an empty folder.
TEST(ServerText, DefaultLogFolderIsTheExecutablesFolder) {
    EXPECT_EQ(ServerText::DefaultLogFolder("/opt/varnel/bin/Varnel"), "/opt/varnel/bin");
    EXPECT_EQ(ServerText::DefaultLogFolder("/Varnel"), "/");
    EXPECT_EQ(ServerText::DefaultLogFolder("Varnel"), "");
}

TEST(ServerText, LogLineFormat) {
    // The 700 milliseconds are dropped, not rounded: the line shows 09 seconds.
    wxDateTime t(3, wxDateTime::May, 2015, 14, 5, 9, 700);
    EXPECT_EQ(ServerText::LogLine(t, "Server is listening."), "2015-05-03 14:05:09 Server is listening.");
    // Midnight is written as 00:00:00, with two-digit month and day ("01").
    wxDateTime early(1, wxDateTime::Jan, 2016, 0, 0, 0);
    // A sender's text may hold "%": it is taken literally, not as a format.
    EXPECT_EQ(ServerText::LogLine(early, "Client %s%d has disconnected."),
              "2016-01-01 00:00:00 Client %s%d has disconnected.");
}

// Stands in for the list box: records the calls the cap relies on.
struct FakeList {
    // Every appended line in order; Delete shifts the later lines down.
    std::vector<wxString> lines;
    // Stays -1 until SetFirstItem is called, so the test can see whether the cap scrolled at all.
    int firstVisible = -1;
    int Append(const wxString& s) {
        lines.push_back(s);
        // Returns the index of the new line, as a list box's Append does.
        return int(lines.size()) - 1;
    }
    void SetFirstItem(int n) { firstVisible = n; }
    unsigned GetCount() const { return unsigned(lines.size()); }
    void Delete(unsigned n) { lines.erase(lines.begin() + n); }
};

TEST(ServerText, LogListHoldsAtMostThousandLines) {
    FakeList list;
    for (int i = 1; i <= 1000; ++i) ServerText::AppendLogLine(list, wxString::Format("line %d", i));
    ASSERT_EQ(list.GetCount(), 1000u);
    EXPECT_EQ(list.lines.front(), "line 1");
    EXPECT_EQ(list.firstVisible, 999);
    ServerText::AppendLogLine(list, "line 1001");
    ASSERT_EQ(list.GetCount(), 1000u);
    EXPECT_EQ(list.lines.front(), "line 2");
    EXPECT_EQ(list.lines.back(), "line 1001");
    EXPECT_EQ(list.firstVisible, 999);
    for (int i = 1002; i <= 2500; ++i) ServerText::AppendLogLine(list, wxString::Format("line %d", i));
    EXPECT_EQ(list.GetCount(), 1000u);
    EXPECT_EQ(list.lines.front(), "line 1501");
}

TEST(ServerText, VersionTexts) {
    // The version line ends with a blank, and the caption keeps it after the " - " joint.
    EXPECT_EQ(ServerText::VersionLine(140), "v1.7 Build 140 ");
    EXPECT_EQ(ServerText::WindowCaption("Title", 140), "Title - v1.7 Build 140 ");
    // The running version is the dotted form with the build number as its third part.
    EXPECT_EQ(ServerText::RunningVersion(140), "1.7.140");
}

}  // namespace
