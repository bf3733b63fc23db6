// The viewer window's display-free parts: which files a date listing finds, the
// folder it searches, file descriptions, the plot's time arithmetic, and the
// text of a figure.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "CurveListData.h"
#include "DataLogFile.h"
#include "LdfBytes.h"
#include "LogScan.h"
#include "LoudnessStats.h"
#include "TestSupport.h"
#include "ViewerText.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFileBytes;

std::string OneSecondFile(int records, uint8_t mode = 0, uint8_t integration = 1) {
    ldf::File f;
    f.mode = mode;
    f.integration = integration;
    for (int j = 0; j < records; ++j) f.AddMs(36000000u + 1000u * j, "-10.0;-20");
    return f.Bytes();
}

// Of all the entries created, only the two regular, non-hidden .ldf files whose names carry the
// queried day are expected. They are sorted by name, not by the time in the name: A at 10:00 comes
// before B at 08:15. The hidden file, the .txt file, the other day's file, the file in a subfolder
// and the directory are all left out.
TEST(ViewerListing, FindsTheDatesPlainFilesOnly) {
    TempDir dir;
    for (const char* name : {"A_2014-05-01_10-00-00.ldf", "B_2014-05-01_08-15-00.ldf", "A_2014-05-02_00-00-05.ldf",
                             ".hidden_2014-05-01_09-00-00.ldf", "A_2014-05-01_11-00-00.txt"})
        ASSERT_TRUE(WriteFileBytes(dir.file(name), OneSecondFile(1)));
    // A matching file inside a subfolder checks that the listing does not descend into folders.
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileBytes(dir.file("sub/C_2014-05-01_07-00-00.ldf"), OneSecondFile(1)));
    // A directory named like a protocol file checks that only regular files are listed.
    ASSERT_EQ(mkdir(dir.file("D_2014-05-01_folder.ldf").c_str(), 0755), 0);

    const auto names = ListProtocolFiles(dir.wxPath(), DateText(2014, 5, 1));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "A_2014-05-01_10-00-00.ldf");
    EXPECT_EQ(names[1], "B_2014-05-01_08-15-00.ldf");
    // A day without files, a folder that does not exist and an empty path each give an empty list
    // rather than an error.
    EXPECT_TRUE(ListProtocolFiles(dir.wxPath(), DateText(2014, 5, 3)).empty());
    EXPECT_TRUE(ListProtocolFiles(dir.wxPath() + "/missing", DateText(2014, 5, 1)).empty());
    EXPECT_TRUE(ListProtocolFiles(wxString(), DateText(2014, 5, 1)).empty());
}

TEST(ViewerListing, LogFolderIsCutBackOnlyForAnExistingFile) {
    TempDir dir;
    const std::string file = dir.file("A_2014-05-01_10-00-00.ldf");
    ASSERT_TRUE(WriteFileBytes(file, OneSecondFile(1)));
    ASSERT_EQ(mkdir(dir.file("logs.ldf").c_str(), 0755), 0);
    // A path to an existing regular file is cut back to the folder that holds it.
    EXPECT_EQ(LogFolderForListing(wxString::FromUTF8(file.c_str())), dir.wxPath());
    // A folder whose name holds ".ldf", and a path that names nothing, stay as they are.
    EXPECT_EQ(LogFolderForListing(dir.wxPath() + "/logs.ldf"), dir.wxPath() + "/logs.ldf");
    EXPECT_EQ(LogFolderForListing(dir.wxPath() + "/gone.ldf"), dir.wxPath() + "/gone.ldf");
    // OpenStartFolder keeps a folder as it is and gives the parent folder of a file.
    EXPECT_EQ(OpenStartFolder(dir.wxPath()), dir.wxPath());
    EXPECT_EQ(OpenStartFolder(wxString::FromUTF8(file.c_str())), dir.wxPath());
    // With false, EntryPath joins the folder and the name with a slash. With true, the entry is
    // already a full path and comes back unchanged.
    EXPECT_EQ(EntryPath(false, dir.wxPath(), "x.ldf"), dir.wxPath() + "/x.ldf");
    EXPECT_EQ(EntryPath(true, dir.wxPath(), "/elsewhere/x.ldf"), "/elsewhere/x.ldf");
}

// Each row maps the header fields mode, sender and integration to the step line. The same mode 2
// gives 0.4s or 1.0s depending on sender and integration, and mode 4 with integration 5 expects no
// line at all.
TEST(ViewerDescription, StepTexts) {
    struct Case {
        uint8_t mode, sender, integration;
        const char* text;
    } cases[] = {
        {2, 3, 0, "Step: 0.4s\n"},
        {2, 0, 1, "Step: 1.0s\n"},
        {0, 0, 0, "Step: 0.5s\n"},
        {4, 0, 2, "Step ~1.0s; RMS 10.0s\n"},
        {4, 0, 0, "Step ~1.0s; EBU 50%\n"},
        {4, 0, 5, ""},
    };
    // Streaming the mode names the failing row.
    for (const Case& c : cases) EXPECT_EQ(StepText(c.mode, c.sender, c.integration), c.text) << int(c.mode);
}

// The result codes checked here are 0 for a readable file, 1 for a file whose length disagrees
// with its record count, -1 for a missing file and -2 for bytes that are not a protocol file.
TEST(ViewerDescription, TimesRecordsAndDamage) {
    TempDir dir;
    const std::string complete = dir.file("complete.ldf");
    ASSERT_TRUE(WriteFileBytes(complete, OneSecondFile(3)));
    FileDescription d = DescribeProtocolFile(wxString::FromUTF8(complete.c_str()));
    EXPECT_EQ(d.result, 0);
    // Three records one second apart give two header lines followed by the time line. Duration is
    // last minus first, 10:00:02 - 10:00:00 = 00:00:02, not the record count of three.
    EXPECT_EQ(d.text,
              " Sender: " + wxString("Molvar") +
                  "; Sample rate: 48000 Hz; Step: 1.0s\n Log mode: Left;  Log types: PEAK, LOUDNESS\n"
                  " First at: 10:00:00; Last at: 10:00:02; Duration: 00:00:02");

    // Still being written: the length does not match the count.
    std::string bytes = OneSecondFile(3);
    // Dropping four bytes leaves the header promising more records than the file holds.
    bytes.resize(bytes.size() - 4);
    const std::string cut = dir.file("cut.ldf");
    ASSERT_TRUE(WriteFileBytes(cut, bytes));
    d = DescribeProtocolFile(wxString::FromUTF8(cut.c_str()));
    EXPECT_EQ(d.result, 1);
    // For a cut file the first time is still given, but the last time is not.
    EXPECT_NE(d.text.Find("First at: 10:00:00"), wxNOT_FOUND);
    EXPECT_EQ(d.text.Find("Last at"), wxNOT_FOUND);

    // No records: no times at all.
    const std::string empty = dir.file("empty.ldf");
    // With zero records the file is only a header.
    ASSERT_TRUE(WriteFileBytes(empty, OneSecondFile(0)));
    d = DescribeProtocolFile(wxString::FromUTF8(empty.c_str()));
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.text.Find("First at"), wxNOT_FOUND);
    EXPECT_EQ(d.text.Find("Duration"), wxNOT_FOUND);

    // A loaded file whose first and last records are damaged: the times are those
    // of the records the scan loaded, and the skipped ones are named.
    ldf::File damaged;
    // The first record holds "nan" and the last has only one field. The three good records between
    // them lie at 10:00:01 to 10:00:03.
    damaged.AddMs(36000000u, "nan;-20");
    for (int j = 1; j < 4; ++j) damaged.AddMs(36000000u + 1000u * j, "-10.0;-20");
    damaged.AddMs(36004000u, "-10.0");
    const std::string damagedPath = dir.file("damaged.ldf");
    ASSERT_TRUE(WriteFileBytes(damagedPath, damaged.Bytes()));
    DataLogFile file;
    ASSERT_TRUE(file.Open(wxString::FromUTF8(damagedPath.c_str()), 1));
    ASSERT_EQ(file.ReadHeader(), 0);
    CurveListData data;
    // The scan fills the skip count and the first and last loaded times. Passed in as ScanFacts,
    // these replace the file's own first and last records in the description: 10:00:01 to
    // 10:00:03, which is 00:00:02 with 2 skipped.
    ScanProtocolFile(file, data);
    const ScanFacts facts{data.m_skippedRecords, data.m_firstLoadedTime, data.m_lastLoadedTime};
    d = DescribeProtocolFile(wxString::FromUTF8(damagedPath.c_str()), &facts);
    EXPECT_NE(d.text.Find("First at: 10:00:01; Last at: 10:00:03; Duration: 00:00:02"), wxNOT_FOUND) << d.text;
    EXPECT_TRUE(d.text.EndsWith("\n Damaged records skipped: 2")) << d.text;

    EXPECT_EQ(DescribeProtocolFile(dir.wxPath() + "/missing.ldf").result, -1);
    const std::string other = dir.file("other.ldf");
    // These bytes are readable text but carry no protocol header, so the expected result is -2
    // rather than -1.
    ASSERT_TRUE(WriteFileBytes(other, "not a protocol file at all, not at all"));
    EXPECT_EQ(DescribeProtocolFile(wxString::FromUTF8(other.c_str())).result, -2);
}

// The expected texts imply that x counts half-seconds: 7200 gives 01:00 and 172800 gives 24:00.
// The rows straddle the zoom steps 11.9/12, 99/100 and 199/200, where labels become denser. From
// 200 upward the text gains seconds, and 7201 still shares the 01:00 label.
TEST(ViewerPlotTime, LabelsFollowTheZoom) {
    struct Case {
        int x;
        float zoom;
        bool labelled;
        const char* text;
    } cases[] = {
        {0, 1.0f, true, "00:00"},          {7200, 1.0f, true, "01:00"},      {7201, 1.0f, true, "01:00"},
        {7800, 1.0f, false, ""},           {172800, 1.0f, true, "24:00"},    {600, 11.9f, false, ""},
        {600, 12.0f, true, "00:05"},       {120, 99.0f, false, ""},          {120, 100.0f, true, "00:01"},
        {60, 199.0f, false, ""},           {60, 200.0f, true, "00:00:30"},   {172800, 250.0f, true, "24:00:00"},
    };
    for (const Case& c : cases) {
        wxString text;
        // PlotTimeLabel reports whether x gets a label, and the text is compared only when it
        // does.
        EXPECT_EQ(PlotTimeLabel(c.x, c.zoom, text), c.labelled) << c.x << " at " << c.zoom;
        if (c.labelled) {
            EXPECT_EQ(text, c.text) << c.x << " at " << c.zoom;
        }
    }
    // The seconds count is not wrapped at midnight: 86400 gives 24:00:00, and 3661 = 1 h + 1 min +
    // 1 s.
    EXPECT_EQ(ClockText(86400), "24:00:00");
    EXPECT_EQ(ClockText(3661), "01:01:01");
}

TEST(ViewerPlotTime, VisibleRangeStaysInsideTheDay) {
    // Both values start at 1, so the checks show that the call overwrites them.
    unsigned start = 1, end = 1;
    // A negative scroll position clamps the start to 0, and zoom 1 shows the whole day.
    PlotVisibleRange(1000, 12, PLOT_DAY, -12, 1.0f, start, end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, static_cast<unsigned>(PLOT_DAY));
    // Zoomed 10x and scrolled to the right end: ends at the day's end, not beyond.
    PlotVisibleRange(10000, 12, PLOT_DAY, 9000, 10.0f, start, end);
    // The start is the scrolled fraction of the day rounded to the nearest unit: 9000 of 10000 is
    // nine tenths.
    EXPECT_EQ(start, static_cast<unsigned>(PLOT_DAY * 9000.0 / 10000 + 0.5));
    EXPECT_EQ(end, static_cast<unsigned>(PLOT_DAY));
    // At the largest zoom the products leave 32 bits: 3000 x 800 pixels wide,
    // scrolled to 10:00.
    PlotVisibleRange(2400000, 12, PLOT_DAY, 1000000, 3000.0f, start, end);
    EXPECT_EQ(start, 72000u);
    EXPECT_NEAR(end, 72000.0 + PLOT_DAY / 3000.0, 1.0);
    // Zoomed 10x at the start: a tenth of the day.
    PlotVisibleRange(10000, 12, PLOT_DAY, 0, 10.0f, start, end);
    EXPECT_EQ(start, 0u);
    // The end may be off by up to 30 units from an exact tenth of the day.
    EXPECT_NEAR(end, PLOT_DAY / 10.0, 30);
}

// One decimal in the C convention; what rounds to zero has no sign, whether
// the value was slightly negative or a negative zero.
TEST(ViewerFigures, OneDecimalAndNoNegativeZero) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {-23.04f, "-23.0"}, {5.0f, "5.0"},   {-144.0f, "-144.0"}, {0.0f, "0.0"},   {-0.0f, "0.0"},
        {-0.04f, "0.0"},    {0.04f, "0.0"},  {-0.049f, "0.0"},    {-0.06f, "-0.1"}, {-0.25f, "-0.2"},
        {12.96f, "13.0"},   {-9.96f, "-10.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FigureText(c.value), c.text) << c.value;
}

}  // namespace
