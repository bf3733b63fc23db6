// The scan of protocol files into a plot's data, smoothing, the average window
// and the source key. Input files are built byte by byte (LdfBytes.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "DataLogFile.h"
#include "LdfBytes.h"
#include "LogScan.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// Tells whether the file could be opened and its header read, and holds the scan's result when it
// could.
struct Scanned {
    bool opened = false;
    ScanResult result;
};

// Writes the bytes, opens them through the protocol-file reader and scans them.
// One folder serves every scan (removing a folder costs a process here).
Scanned ScanBytes(const std::string& bytes, CurveListData& data, const ScanYield& yield = {}) {
    // Static, so the folder lives across calls and every call overwrites the same file. The name
    // has the client, date and time form that the reader's entries use.
    static TempDir dir;
    const std::string path = dir.file("Studio1_2015-05-03_14-05-09.ldf");
    EXPECT_TRUE(testsupport::WriteFileBytes(path, bytes));
    DataLogFile file;
    Scanned s;
    // A file that fails to open or whose header does not read gives opened false and a default
    // result, and data is not touched.
    if (!file.Open(wxString::FromUTF8(path.c_str()), 1) || file.ReadHeader() != 0) return s;
    s.opened = true;
    s.result = ScanProtocolFile(file, data, yield);
    return s;
}

// Writes one decimal, as the fixtures' texts do; for example, -250 becomes "-250.0".
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Energy mean of a history as the format's readers define it, in double.
double HistoryMean(const std::deque<double>& h, size_t entries) {
    // Averages the power of the first entries that lie above -200 dB. For example, -20 and -30
    // give 10*log10((0.01+0.001)/2), about -22.6. With no such entry the result is -97.
    double sum = 0;
    int n = 0;
    for (size_t i = 0; i < entries && i < h.size(); ++i) {
        if (h[i] > -200.0) {
            sum += std::pow(10.0, h[i] / 10.0);
            ++n;
        }
    }
    if (n == 0 || sum == 0) return -97.0;
    return 10.0 * std::log10(sum / n);
}

// A log mode, its values per channel k, its integration code and one channel type per channel.
struct ModeCase {
    const char* what;
    uint8_t mode, k, integration;
    std::vector<uint8_t> types;
};
// Prints a case by its name in gtest output.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.what; }

class ScanModes : public ::testing::TestWithParam<ModeCase> {};

// Every log mode and the usual values-per-channel counts: sample counts, X
// times, the values of each channel against a recomputation, the sub-second
// values and times of the first type-4 channel.
TEST_P(ScanModes, RecordsBecomeSamples) {
    const ModeCase& c = GetParam();
    ldf::File f;
    f.mode = c.mode;
    f.k = c.k;
    f.integration = c.integration;
    f.types = c.types;
    const int n = static_cast<int>(c.types.size());
    const int records = 45;
    // All numbers of each record in text order, kept to recompute what each channel should hold.
    std::vector<std::vector<double>> numbers(records);  // per record: all numbers in text order
    std::vector<uint32_t> times(records);
    for (int j = 0; j < records; ++j) {
        // Records one second apart from 10:00:00, with 0, 7 or 14 ms added, so the rounding to
        // half-second X values is exercised.
        times[j] = 36000000u + j * 1000u + (j % 3) * 7u;
        std::string text;
        for (int ch = 0; ch < n; ++ch) {
            for (int i = 0; i < c.k; ++i) {
                // Values between -10 and -44.3 in 0.1 steps, differing by record, channel and
                // field. Rounding to a tenth makes the text form read back to the same double.
                double v = std::round((-10.0 - ((j * 7 + ch * 13 + i * 3) % 50) * 0.7) * 10) / 10;
                // A value at -250, at or below -200, which the maximum passes over and the
                // loudness mean leaves out.
                if (j == 20 && ch == 0) v = -250.0;  // at or below -200 in one record
                numbers[j].push_back(v);
                if (!text.empty()) text += ";";
                text += Num(v);
            }
        }
        f.AddMs(times[j], text);
    }

    CurveListData d;
    Scanned s = ScanBytes(f.Bytes(), d);
    ASSERT_TRUE(s.opened);
    EXPECT_EQ(s.result.recordsRead, static_cast<uint32_t>(records));
    EXPECT_EQ(s.result.readError, 0);
    EXPECT_FALSE(s.result.endOfDay);
    ASSERT_EQ(d.m_count, static_cast<uint32_t>(records));
    ASSERT_EQ(d.m_channelCount, n);
    EXPECT_EQ(d.m_lastTime, static_cast<int32_t>(times.back()));
    for (int ch = 0; ch < n; ++ch) EXPECT_EQ(d.m_types[ch], c.types[ch]);
    // Channel slots up to eight that the header does not use keep type -1.
    for (int ch = n; ch < 8; ++ch) EXPECT_EQ(d.m_types[ch], -1);

    // Only mode 4 with more than one value per channel reduces fields. A non-loudness channel
    // takes the maximum of its k values, a type-4 channel an energy mean over a history, and the
    // first type-4 channel also gives sub-second values.
    const bool several = c.mode == 4 && c.k > 1;
    const bool code3 = c.integration == 3;
    // The history holds 30 entries for code 3 and 15 otherwise. The mean takes 3k entries, capped
    // at that length: 15 for k=5 with code 0, and 30 for k=10 with code 3.
    const size_t histLen = code3 ? 30 : 15;
    const size_t meanEntries = std::min<size_t>(3 * c.k, histLen);
    // The index of the first type-4 channel, or -1 when no sub-second values are expected.
    const int firstSub = several ? [&] {
        for (int ch = 0; ch < n; ++ch)
            if (c.types[ch] == 4) return ch;
        return -1;
    }()
                                 : -1;
    // m_subMode is 1 for code 3, 0 for the other codes, and -1 without sub-second values.
    EXPECT_EQ(d.m_subMode, several ? (code3 ? 1 : 0) : -1);

    // Each history starts full of -200, which HistoryMean leaves out until real values push it
    // out.
    std::vector<std::deque<double>> hist(n, std::deque<double>(histLen, -200.0));
    std::vector<float> expSub;
    std::vector<int32_t> expSubTimes;
    for (int j = 0; j < records; ++j) {
        // X counts half-seconds, rounded. For example, (36000007+250)/500 gives 72000.
        const int32_t x = static_cast<int32_t>((times[j] + 250) / 500);
        for (int ch = 0; ch < n; ++ch) {
            SCOPED_TRACE(testing::Message() << "record " << j << " channel " << ch);
            EXPECT_EQ(d.m_times[ch][j], x);
            // Without reduction, channel ch reads field ch of the whole text. In the five-values
            // mode-0 case, channel 1 therefore reads field 1, not field 5.
            if (!several) {
                // Field ch of the text, whatever the values per channel.
                EXPECT_FLOAT_EQ(d.m_values[ch][j], static_cast<float>(numbers[j][ch]));
            } else if (c.types[ch] != 4) {
                double mx = -200.0;
                for (int i = 0; i < c.k; ++i) mx = std::max(mx, numbers[j][ch * c.k + i]);
                EXPECT_FLOAT_EQ(d.m_values[ch][j], static_cast<float>(mx));
            } else {
                for (int i = 0; i < c.k; ++i) {
                    double v = numbers[j][ch * c.k + i];
                    hist[ch].pop_front();
                    hist[ch].push_back(v);
                    if (ch == firstSub) {
                        expSub.push_back(static_cast<float>(v));
                        // For code 3, the ten values start 900 ms before the record's time in 100
                        // ms steps; for other codes, five values start 800 ms before in 200 ms
                        // steps. A time below 0 becomes 1. For example, a record at 36001007 with
                        // code 0 gives 36000207, 36000407, and so on up to 36001007.
                        int32_t st = static_cast<int32_t>(times[j]) - (code3 ? 900 : 800) + i * (code3 ? 100 : 200);
                        expSubTimes.push_back(st < 0 ? 1 : st);
                    }
                }
                // The tolerance of 0.01 dB covers the scan working in float.
                EXPECT_NEAR(d.m_values[ch][j], HistoryMean(hist[ch], meanEntries), 0.01);
            }
        }
    }
    EXPECT_EQ(d.m_subValues, expSub);
    EXPECT_EQ(d.m_subTimes, expSubTimes);
}

INSTANTIATE_TEST_SUITE_P(LogModes, ScanModes,
                         ::testing::Values(ModeCase{"mode0_one_value", 0, 1, 0, {0, 3}},
                                           ModeCase{"mode2_code9_four_types", 2, 1, 9, {0, 1, 2, 3}},
                                           ModeCase{"mode0_five_values_reads_field_k", 0, 5, 0, {0, 3}},
                                           ModeCase{"mode4_one_value", 4, 1, 0, {0, 4}},
                                           ModeCase{"mode4_five_values_code0", 4, 5, 0, {0, 4}},
                                           ModeCase{"mode4_ten_values_code3", 4, 10, 3, {0, 4}},
                                           ModeCase{"mode4_ten_values_code0", 4, 10, 0, {4}},
                                           ModeCase{"mode4_two_loudness_channels_code3", 4, 5, 3, {2, 4, 4}}),
                         [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.what); });

TEST(LogScan, EndOfDayCutsAtTheLastHalfSecond) {
    ldf::File f;
    f.AddMs(86398000, "-1.0;-2.0");
    f.AddMs(86399749, "-3.0;-4.0");  // X = 172799: kept
    f.AddMs(86399750, "-5.0;-6.0");  // X = 172800: ends the data
    f.AddMs(86399900, "-7.0;-8.0");
    // 86399749 ms rounds to X 172799, and 86399750 rounds to 172800, past the last half-second of
    // the day.
    CurveListData d;
    Scanned s = ScanBytes(f.Bytes(), d);
    ASSERT_TRUE(s.opened);
    // The record at X 172800 counts as read (3) but is not a sample (2), and its time becomes
    // m_lastTime. The record after it is not read.
    EXPECT_TRUE(s.result.endOfDay);
    EXPECT_EQ(s.result.recordsRead, 3u);
    EXPECT_EQ(d.m_count, 2u);
    EXPECT_EQ(d.m_times[0][1], 172799);
    EXPECT_FLOAT_EQ(d.m_values[1][1], -4.0f);
    EXPECT_EQ(d.m_lastTime, 86399750);

    // A file whose first record already lies at the end keeps no sample and no type.
    ldf::File late;
    // X is already 172800 at the first record, so no sample is kept and channel types stay -1.
    late.AddMs(86399800, "-1.0;-2.0");
    CurveListData e;
    ASSERT_TRUE(ScanBytes(late.Bytes(), e).opened);
    EXPECT_EQ(e.m_count, 0u);
    EXPECT_EQ(e.m_types[0], -1);
    EXPECT_EQ(e.m_lastTime, 86399800);
}

TEST(LogScan, SubSecondTimesNearMidnightAndEmptyHistories) {
    ldf::File f;
    f.mode = 4;
    f.k = 5;
    f.types = {0, 4};
    // PEAK: the maximum of its numbers; LOUDNESS: nothing above -200 plots -97.
    f.AddMs(300, "-30.0;-12.5;-20.0;-40.0;-99.0;-200.0;-201.0;-300.0;-250.0;-200.0");
    // Every loudness value here is at or below -200, so both samples plot -97, and the peak
    // channel's maximum is -200.
    f.AddMs(1300, "-200.0;-250.0;-300.0;-200.0;-999.0;-200.0;-200.0;-200.0;-200.0;-200.0");
    CurveListData d;
    ASSERT_TRUE(ScanBytes(f.Bytes(), d).opened);
    ASSERT_EQ(d.m_count, 2u);
    EXPECT_FLOAT_EQ(d.m_values[0][0], -12.5f);
    EXPECT_FLOAT_EQ(d.m_values[0][1], -200.0f);
    EXPECT_FLOAT_EQ(d.m_values[1][0], -97.0f);
    EXPECT_FLOAT_EQ(d.m_values[1][1], -97.0f);
    // From the record at 300 ms with code 0, the times 300-800, 300-600 and 300-400 are negative
    // and become 1, followed by 100 and 300. The second record's times run from 500 to 1300.
    ASSERT_EQ(d.m_subTimes.size(), 10u);
    EXPECT_EQ(std::vector<int32_t>(d.m_subTimes.begin(), d.m_subTimes.begin() + 5),
              (std::vector<int32_t>{1, 1, 1, 100, 300}));
    EXPECT_EQ(d.m_subTimes[5], 500);
    EXPECT_EQ(d.m_subTimes[9], 1300);
    // Sorted from index 0, since 1, 1, 1, 100, 300, 500 and so on never decrease.
    EXPECT_EQ(d.m_subTimesSortedFrom, 0u);

    // Ten values at midnight: 1 for the nine negative times, then 0.
    ldf::File m;
    m.mode = 4;
    m.k = 10;
    m.integration = 3;
    m.types = {4};
    // With code 3 at time 0, the nine times from -900 to -100 become 1 and the tenth is 0. The
    // drop from 1 to 0 makes the list non-decreasing only from index 9.
    m.AddMs(0, "-1.0;-2.0;-3.0;-4.0;-5.0;-6.0;-7.0;-8.0;-9.0;-10.0");
    m.AddMs(1000, "-1.0;-2.0;-3.0;-4.0;-5.0;-6.0;-7.0;-8.0;-9.0;-10.0");
    CurveListData e;
    ASSERT_TRUE(ScanBytes(m.Bytes(), e).opened);
    ASSERT_EQ(e.m_subTimes.size(), 20u);
    EXPECT_EQ(e.m_subTimes[8], 1);
    EXPECT_EQ(e.m_subTimes[9], 0);
    EXPECT_EQ(e.m_subTimes[10], 100);
    EXPECT_EQ(e.m_subTimesSortedFrom, 9u);
}

// A record whose text does not hold the header's values as finite numbers is
// left out and counted: no value is read by its leading digits, no missing field
// becomes 0 dB, and its time is not the last one read.
TEST(LogScan, TextsWithoutTheHeadersValuesAreLeftOut) {
    ldf::File f;
    f.types = {0, 0, 0};
    f.Add(8, 0, 0, 0, "  -23.5;+3;.5");     // blanks, "+" and a bare fraction: loaded
    f.Add(8, 0, 1, 0, "-5.0;-20");          // a field missing
    f.Add(8, 0, 2, 0, "-5.0;12abc;-1.0");   // junk after the digits
    f.Add(8, 0, 3, 0, "-5.0;;-1.0");        // an empty field
    f.Add(8, 0, 4, 0, "-5.0;nan;-1.0");
    f.Add(8, 0, 5, 0, "inf;-1.0;-1.0");
    f.Add(8, 0, 6, 0, "-5.0;-1.0;-1;-1.0");  // a field too many
    f.Add(8, 0, 7, 0, "-6.0;-7.0;-8.0;");    // a final separator: loaded
    f.Add(8, 0, 8, 0, "-1e999;-1.0;-1.0");
    f.Add(8, 0, 9, 0, std::string("-5.0;-1\0;-1.0", 14));
    CurveListData d;
    Scanned s = ScanBytes(f.Bytes(), d);
    ASSERT_TRUE(s.opened);
    // Eight records are left out. Only the first text and the one with a final separator are
    // loaded, the latter at 8:00:07.
    EXPECT_EQ(s.result.skippedRecords, 8u);
    EXPECT_EQ(d.m_skippedRecords, 8u);
    EXPECT_EQ(s.result.recordsRead, 2u);
    EXPECT_EQ(s.result.readError, 0);
    ASSERT_EQ(d.m_count, 2u);
    const float expected[2][3] = {{-23.5f, 3.0f, 0.5f}, {-6.0f, -7.0f, -8.0f}};
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(d.m_values[k][j], expected[j][k]) << "sample " << j << " channel " << k;
    // X is 2*(8*3600+7) for 8:00:07.
    EXPECT_EQ(d.m_times[0][1], 2 * (8 * 3600 + 7));
    EXPECT_EQ(d.m_firstLoadedTime, 8 * 3600000);
    EXPECT_EQ(d.m_lastLoadedTime, 8 * 3600000 + 7000);
    // The records at 8:00:08 and 8:00:09 are damaged, so m_lastTime stays at 8:00:07.
    EXPECT_EQ(d.m_lastTime, 8 * 3600000 + 7000);  // not the damaged records after it

    // Several values per channel: a record short of loudness values gives no
    // sub-second value at all.
    ldf::File g;
    g.mode = 4;
    g.k = 5;
    g.types = {0, 4};
    // Only two of the five loudness values are present, so the whole record is dropped along with
    // its sub-second values.
    g.AddMs(5000, "-1.0;-2.0;-3.0;-4.0;-5.0;-21.0;-22.0");
    g.AddMs(6000, "-1.0;-2.0;-3.0;-4.0;-5.0;-31.0;-32.0;-33.0;-34.0;-35.0");
    CurveListData e;
    Scanned t = ScanBytes(g.Bytes(), e);
    ASSERT_TRUE(t.opened);
    EXPECT_EQ(t.result.skippedRecords, 1u);
    EXPECT_EQ(e.m_count, 1u);
    EXPECT_EQ(e.m_subValues, (std::vector<float>{-31.0f, -32.0f, -33.0f, -34.0f, -35.0f}));
    // The first sub-second time, 6000-800, comes from the second record.
    EXPECT_EQ(e.m_subTimes.front(), 5200);
}

// Damaged, short and lying files: an error or a capped scan, never a large
// allocation or a read past the end.
TEST(LogScan, DamagedFiles) {
    ldf::File base;
    // Three intact records at 0, 1 and 2 s.
    for (int j = 0; j < 3; ++j) base.AddMs(1000u * j, "-1.0;-2.0");

    {
        SCOPED_TRACE("count far above the records present");
        ldf::File f = base;
        // The header claims 0xFFFFFFFF records. The scan loads the three present and reports an
        // error, and the capacity check shows that the count is not used to reserve memory.
        f.countOverride = 0xFFFFFFFFu;
        CurveListData d;
        Scanned s = ScanBytes(f.Bytes(), d);
        ASSERT_TRUE(s.opened);
        EXPECT_EQ(d.m_count, 3u);
        EXPECT_NE(s.result.readError, 0);
        EXPECT_LE(d.m_values[0].capacity(), 8u);
    }
    {
        SCOPED_TRACE("file cut inside the third record");
        std::string bytes = base.Bytes();
        // Removing five bytes cuts inside the third record's nine-character text.
        bytes.resize(bytes.size() - 5);
        CurveListData d;
        Scanned s = ScanBytes(bytes, d);
        ASSERT_TRUE(s.opened);
        EXPECT_EQ(d.m_count, 2u);
        EXPECT_NE(s.result.readError, 0);
    }
    {
        SCOPED_TRACE("a record with hour 200 is skipped and the scan goes on");
        ldf::File f = base;
        // Hour 200 is not a time of day. The following record at 5 s has X 10 and is loaded as the
        // fourth sample.
        f.Add(200, 0, 0, 0, "-9.0;-9.0");
        f.AddMs(5000, "-3.0;-3.0");
        CurveListData d;
        Scanned s = ScanBytes(f.Bytes(), d);
        ASSERT_TRUE(s.opened);
        ASSERT_EQ(d.m_count, 4u);
        EXPECT_EQ(d.m_values[0][3], -3.0f);
        EXPECT_EQ(d.m_times[0][3], 10);
        EXPECT_EQ(s.result.skippedRecords, 1u);
        EXPECT_EQ(s.result.readError, 0);
    }
    {
        SCOPED_TRACE("no records");
        ldf::File f;
        CurveListData d;
        Scanned s = ScanBytes(f.Bytes(), d);
        ASSERT_TRUE(s.opened);
        EXPECT_EQ(d.m_count, 0u);
        EXPECT_EQ(d.m_types[0], -1);
        EXPECT_EQ(s.result.readError, 0);
    }
    {
        SCOPED_TRACE("record string length beyond the file");
        ldf::File f = base;
        std::string bytes = f.Bytes();
        // A record head with hour 1, minute 2, second 3, millisecond 4 and a text count of
        // 0x7FFFFFFF, followed by only four text bytes.
        std::string bad;
        ldf::U8(bad, 1);
        ldf::U8(bad, 2);
        ldf::U8(bad, 3);
        ldf::U32(bad, 4);
        ldf::U32(bad, 0x7FFFFFFFu);
        bytes += bad + "-1.0";
        // The header counts four records.
        bytes[0] = 4;
        CurveListData d;
        Scanned s = ScanBytes(bytes, d);
        ASSERT_TRUE(s.opened);
        EXPECT_EQ(d.m_count, 3u);
        EXPECT_NE(s.result.readError, 0);
    }
}

// Every cut of a file and scattered byte damage: the scan never reads or keeps
// more than the file holds (ASan/UBSan check the rest).
TEST(LogScan, CutsAndCorruption) {
    ldf::File f;
    f.mode = 4;
    f.k = 5;
    f.types = {0, 4};
    for (uint32_t j = 0; j < 6; ++j) f.AddMs(1000 * j + 1, "-1.0;-2.0;-3.0;-4.0;-5.0;-21.0;-22.0;-23.0;-24.0;-25.0");
    const std::string whole = f.Bytes();
    const size_t header = f.Header().size();
    const size_t record = f.records[0].size();
    // For every length from the bare header to the whole file, the count is the number of complete
    // records, with five sub-second values per loaded record.
    for (size_t len = header; len <= whole.size(); ++len) {
        CurveListData d;
        Scanned s = ScanBytes(whole.substr(0, len), d);
        ASSERT_TRUE(s.opened) << len;
        EXPECT_EQ(d.m_count, (len - header) / record) << len;
        EXPECT_EQ(d.m_subValues.size(), 5 * d.m_count) << len;
    }
    uint32_t seed = 12345;
    for (int round = 0; round < 200; ++round) {
        std::string bytes = whole;
        for (int hits = 0; hits < 4; ++hits) {
            seed = seed * 1103515245u + 12345u;
            // Each round overwrites four bytes after the header, chosen by a fixed-seed generator
            // so runs repeat.
            size_t at = header + (seed >> 8) % (whole.size() - header);
            bytes[at] = static_cast<char>(seed >> 24);
        }
        CurveListData d;
        Scanned s = ScanBytes(bytes, d);
        ASSERT_TRUE(s.opened);
        EXPECT_LE(d.m_count, 6u);
        EXPECT_LE(d.m_subValues.size(), 30u);
    }
}

TEST(LogScan, YieldsByElapsedTime) {
    ldf::File f;
    // 4000 records at half-second steps. An interval of 0 ms lets each check yield.
    for (uint32_t j = 0; j < 4000; ++j) f.AddMs(j * 500, "-1.0;-2.0");
    CurveListData d;
    int calls = 0;
    ScanYield y{[&] { ++calls; }, std::chrono::milliseconds(0)};
    ASSERT_TRUE(ScanBytes(f.Bytes(), d, y).opened);
    EXPECT_EQ(d.m_count, 4000u);
    EXPECT_GT(calls, 0);
    // At most 4000/64, about 62 calls, so the time is checked at most once every 64 records.
    EXPECT_LE(calls, 4000 / 64);
}

// ------------------------------------------------------------------ smoothing

std::vector<float> ReferenceSmooth(const std::vector<float>& v, int h) {
    // Amplitude average reference. For i from h to n-h, v[i] plus v[i-h+1] through v[i+h-1] are
    // summed as 10^(v/20), which counts v[i] twice for 2h terms, and the sum is divided by 2h.
    // Values outside that range and the whole curve for h=0 stay as they are.
    std::vector<float> out = v;
    const int n = static_cast<int>(v.size());
    for (int i = h; h > 0 && i <= n - h; ++i) {
        double sum = std::pow(10.0, v[i] / 20.0);
        for (int m = i - h + 1; m <= i + h - 1; ++m) sum += std::pow(10.0, v[m] / 20.0);
        out[i] = static_cast<float>(20.0 * std::log10(sum / (2 * h)));
    }
    return out;
}

TEST(Smoothing, CentredAmplitudeAverage) {
    std::vector<float> v;
    for (int i = 0; i < 40; ++i) v.push_back(-20.0f - static_cast<float>((i * 37) % 23));
    // Includes h=0, h equal to half the length (only index 20 changes), and h of 25, where no
    // index changes.
    for (int h : {0, 1, 4, 19, 20, 25}) {
        SCOPED_TRACE(testing::Message() << "half window " << h);
        std::vector<float> got = v;
        SmoothCurve(static_cast<uint32_t>(got.size()), got.data(), h);
        std::vector<float> want = ReferenceSmooth(v, h);
        for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "index " << i;
    }
    // Half window 4: the first 4 and the last 3 values keep their levels.
    std::vector<float> got = v;
    SmoothCurve(40, got.data(), 4);
    for (int i : {0, 1, 2, 3, 37, 38, 39}) EXPECT_EQ(got[i], v[i]) << i;
    EXPECT_NE(got[4], v[4]);
    EXPECT_NE(got[36], v[36]);
}

// Channels of types 0 to 2 are left alone, while types 3 and 4 are smoothed. At index 10 the
// alternating -10/-30 values average above -30.
TEST(Smoothing, OnlyLoudnessChannels) {
    CurveListData d;
    d.Reset(5);
    const int types[5] = {0, 1, 2, 3, 4};
    d.m_count = 20;
    for (int k = 0; k < 5; ++k) {
        d.m_types[k] = types[k];
        for (int i = 0; i < 20; ++i) d.m_values[k].push_back(i % 2 ? -10.0f : -30.0f);
    }
    d.m_subValues = {-10.0f, -30.0f};
    SmoothLoudnessCurves(d, 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(d.m_values[k][10], -30.0f) << "type " << types[k];
    for (int k = 3; k < 5; ++k) EXPECT_GT(d.m_values[k][10], -30.0f) << "type " << types[k];
    // The sub-second values are not smoothed.
    EXPECT_EQ(d.m_subValues, (std::vector<float>{-10.0f, -30.0f}));
}

TEST(AverageWindow, Arithmetic) {
    struct Case {
        const char* item;
        uint8_t mode, integration;
        int window, half;
    } cases[] = {
        {"Off", 4, 0, 0, 0},     {"", 4, 0, 0, 0},     {"8", 4, 0, 8, 4},
        {"8", 4, 3, 8, 4},       {"8", 2, 9, 8, 0},     // step 5 s: N = 1, half 0
        {"15", 0, 0, 15, 15},                           // step 0.5 s: N = 30
        {"240", 0, 1, 240, 120}, {"30", 1, 2, 30, 10},  // step 1.5 s: N = 20
    };
    // The window is the item's seconds, with "Off" and empty giving 0. The half window is N/2,
    // where N is the window divided by the step of that mode and code in whole steps. For example,
    // 30 s at a 1.5 s step gives N 20 and half 10, and 8 s at 5 s gives N 1 and half 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        int w = AverageWindowSeconds(c.item);
        EXPECT_EQ(w, c.window);
        EXPECT_EQ(AverageHalfWindow(w, c.mode, c.integration), c.half);
    }
    // Code 9 steps 5 s in mode 2 but 1 s in mode 4, so the step depends on both.
    EXPECT_DOUBLE_EQ(AverageStepSeconds(2, 9), 5.0);
    EXPECT_DOUBLE_EQ(AverageStepSeconds(4, 9), 1.0);
}

TEST(SourceKey, ClientAndDateFromTheEnd) {
    struct Case {
        const char* entry;
        const char* key;
    } cases[] = {
        {"A_2014-05-01_10-00-00.ldf", "A_2014-05-01"},
        {"A_2014-05-01_18-30-00.ldf", "A_2014-05-01"},
        {"B_2014-05-01_10-00-00.ldf", "B_2014-05-01"},
        {"Studio_1_2014-05-01_10-00-00.ldf", "Studio_1_2014-05-01"},
        {"/data/my_logs/A_2014-05-02_10-00-00.ldf", "A_2014-05-02"},
        {"a_b.ldf", "a_b.ldf"},
        {"plain.ldf", "plain.ldf"},
    };
    // The time part and the folder are dropped, while the client name, underscores included, and
    // the date are kept. A name not of that form comes back whole.
    for (const Case& c : cases) EXPECT_EQ(SourceKey(c.entry), wxString(c.key)) << c.entry;
    // Two days of the same client give different keys.
    EXPECT_NE(SourceKey("Studio_1_2014-05-01_10-00-00.ldf"), SourceKey("Studio_1_2014-05-02_10-00-00.ldf"));
}

}  // namespace
