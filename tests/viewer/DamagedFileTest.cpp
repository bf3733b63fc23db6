// Damaged copies of a real protocol file, written by the server's own writer: every
// damaged record is left out and counted, every other record is loaded, and the
// figures (maxima, programme loudness, loudness range, as-run figures) equal those
// of the same file written without the damaged records.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "AsRunImport.h"
#include "DataLogFile.h"
#include "LdfBytes.h"
#include "LogScan.h"
#include "LoudnessStats.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

constexpr uint32_t kRecords = 3000;
constexpr int kValues = 5;                 // per channel: a PEAK and a LOUDNESS (type 4) channel
constexpr uint32_t kStartMs = 36000000u;  // 10:00:00
constexpr uint32_t kWidth = 59;           // W of that sender: 10 values of 5 characters

wxString W(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// The values of one record, as a sender sends them: five PEAK, then five
// LOUDNESS values, with one decimal (always 5 characters: W = 59 fits every text)
// or with two (6 characters: every text is longer than W and stored whole).
struct Reading {
    uint32_t ms;
    std::vector<double> values;
    std::string Text(int decimals) const {
        std::string t;
        for (double v : values) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
            if (!t.empty()) t += ';';
            t += buf;
        }
        return t;
    }
};

std::vector<Reading> Readings() {
    std::vector<Reading> out;
    uint32_t seed = 22;
    auto next = [&seed](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * ((seed >> 8) / double(1u << 24));
    };
    for (uint32_t j = 0; j < kRecords; ++j) {
        Reading r;
        r.ms = kStartMs + j * 1000u + (j % 5) * 3u;
        for (int i = 0; i < kValues; ++i) r.values.push_back(next(-40.0, -12.5));  // true peak
        // Programme loudness near -23 with quiet passages, so that both gates work.
        const double base = (j / 300) % 3 == 2 ? -45.0 : -22.0;
        for (int i = 0; i < kValues; ++i) r.values.push_back(next(base - 8.0, base + 6.0));
        out.push_back(r);
    }
    return out;
}

// Writes the readings whose index is not in skip through DataLogFile, as the
// server does (mode 4, integration code 0, sender 3).
void WriteProtocolFile(const std::string& path, const std::vector<Reading>& readings, int decimals,
                       const std::vector<uint32_t>& skip = {}) {
    std::remove(path.c_str());
    DataLogFile f;
    ASSERT_TRUE(f.Open(W(path), 2));
    f.m_name = "Studio1";
    f.m_sampleRate = 48000;
    f.m_mode = 4;
    f.m_sender = 3;
    f.m_integration = 0;
    f.m_valuesPerChannel = kValues;
    f.m_channelCount = 2;
    f.m_channelTypes[0] = 0;
    f.m_channelTypes[1] = 4;
    f.m_time = wxDateTime(2, wxDateTime::Apr, 2015, 9, 59, 58);
    ASSERT_EQ(f.WriteHeader(), LOG_OK);
    ASSERT_EQ(f.m_recordWidth, kWidth);
    for (uint32_t j = 0; j < readings.size(); ++j) {
        if (std::find(skip.begin(), skip.end(), j) != skip.end()) continue;
        const uint32_t s = readings[j].ms / 1000;
        RawRecordTime t;
        t.hour = static_cast<uint8_t>(s / 3600);
        t.minute = static_cast<uint8_t>(s / 60 % 60);
        t.second = static_cast<uint8_t>(s % 60);
        t.millisecond = readings[j].ms % 1000;
        ASSERT_FALSE(f.WriteRecordBytes(t, readings[j].Text(decimals), true));
    }
    ASSERT_TRUE(f.Close());
}

struct Loaded {
    CurveListData data;
    ScanResult result;
};

void Load(const std::string& path, Loaded& out, const ScanYield& yield = {}) {
    DataLogFile f;
    ASSERT_TRUE(f.Open(W(path), 1));
    ASSERT_EQ(f.ReadHeader(), LOG_OK);
    out.result = ScanProtocolFile(f, out.data, yield);
}

// Every sample, sub-second value and time of got equals that of want.
void ExpectSameData(const CurveListData& got, const CurveListData& want) {
    EXPECT_EQ(got.m_count, want.m_count);
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(got.m_values[k] == want.m_values[k]) << "values of channel " << k;
        EXPECT_TRUE(got.m_times[k] == want.m_times[k]) << "times of channel " << k;
    }
    EXPECT_TRUE(got.m_subValues == want.m_subValues);
    EXPECT_TRUE(got.m_subTimes == want.m_subTimes);
    EXPECT_EQ(got.m_lastTime, want.m_lastTime);
    EXPECT_EQ(got.m_firstLoadedTime, want.m_firstLoadedTime);
    EXPECT_EQ(got.m_lastLoadedTime, want.m_lastLoadedTime);
}

// Where the records of the intact file start (every record has its own length).
// Where a protocol file's records begin, and whether its size is that of its
// counted records of the header's width.
void ReadLayout(const std::string& path, size_t& dataStart, bool* complete = nullptr) {
    DataLogFile f;
    ASSERT_TRUE(f.Open(W(path), 1));
    ASSERT_EQ(f.ReadHeader(), LOG_OK);
    dataStart = f.m_dataStart;
    if (complete) *complete = f.IsComplete();
}

std::vector<size_t> RecordOffsets(const std::string& bytes, size_t dataStart) {
    std::vector<size_t> at;
    for (size_t p = dataStart; p + 11 <= bytes.size();) {
        at.push_back(p);
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + p + 7);
        p += 11 + (b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
    }
    return at;
}

struct Damage {
    const char* what;
    std::vector<uint32_t> records;  // the records it damages
    // Changes the bytes; at[j] is where record j starts, field(j, f) where value f
    // of record j's text starts, fieldWidth the characters of one value.
    std::function<void(std::string& bytes, const std::vector<size_t>& at, size_t fieldWidth)> apply;
};

size_t FieldAt(const std::vector<size_t>& at, uint32_t record, int field, size_t fieldWidth) {
    return at[record] + 11 + field * (fieldWidth + 1);
}

void SetCount(std::string& bytes, size_t recordStart, uint32_t count) {
    for (int b = 0; b < 4; ++b) bytes[recordStart + 7 + b] = static_cast<char>((count >> (8 * b)) & 0xFF);
}

std::vector<Damage> Damages() {
    const std::string junk("-2\0x;#", 6);  // a NUL among them; "-2" would read as a true peak of -2 dB
    std::vector<Damage> d = {
        {"six junk bytes over a record's text, from its first value",
         {1000},
         [junk](std::string& b, const std::vector<size_t>& at, size_t) { b.replace(at[1000] + 11, 6, junk); }},
        {"six junk bytes in the middle of a record's text",
         {1100},
         [junk](std::string& b, const std::vector<size_t>& at, size_t w) {
             b.replace(FieldAt(at, 1100, 6, w) - 3, 6, junk);
         }},
        {"text count 8", {1500}, [](std::string& b, const std::vector<size_t>& at, size_t) { SetCount(b, at[1500], 8); }},
        {"text count 0", {1700}, [](std::string& b, const std::vector<size_t>& at, size_t) { SetCount(b, at[1700], 0); }},
        // In a file of W-wide texts these lead exactly to a later record: the usual
        // width still wins, and only the record with the wrong count is lost.
        {"text count W + (11 + W)",
         {600},
         [](std::string& b, const std::vector<size_t>& at, size_t) { SetCount(b, at[600], kWidth + (11 + kWidth)); }},
        {"text count W + 3 x (11 + W)",
         {700},
         [](std::string& b, const std::vector<size_t>& at, size_t) {
             SetCount(b, at[700], kWidth + 3 * (11 + kWidth));
         }},
        {"text count 0x7fffffff",
         {2000},
         [](std::string& b, const std::vector<size_t>& at, size_t) { SetCount(b, at[2000], 0x7FFFFFFFu); }},
        {"six junk bytes across a record boundary",
         {2199, 2200},
         [](std::string& b, const std::vector<size_t>& at, size_t) {
             b.replace(at[2200] - 3, 6, std::string("x\0#~q\0", 6));  // "~" as the hour
         }},
        {"a PEAK value \"nan\"",
         {2400},
         [](std::string& b, const std::vector<size_t>& at, size_t w) {
             b.replace(FieldAt(at, 2400, 0, w), w, std::string(w - 3, ' ') + "nan");
         }},
        {"a LOUDNESS value \"inf\"",
         {2500},
         [](std::string& b, const std::vector<size_t>& at, size_t w) {
             b.replace(FieldAt(at, 2500, 7, w), w, std::string(w - 3, ' ') + "inf");
         }},
        {"a LOUDNESS value \"-inf\"",
         {2600},
         [](std::string& b, const std::vector<size_t>& at, size_t w) {
             b.replace(FieldAt(at, 2600, 9, w), w, std::string(w - 4, ' ') + "-inf");
         }},
        {"the first record's text count 0 and the last record's 0x7fffffff",
         {0, kRecords - 1},
         [](std::string& b, const std::vector<size_t>& at, size_t) {
             SetCount(b, at[0], 0);
             SetCount(b, at[kRecords - 1], 0x7FFFFFFFu);
         }},
    };
    // All of them in one file.
    Damage all{"all of the above at once", {}, nullptr};
    std::vector<Damage> parts = d;
    for (const Damage& p : parts) all.records.insert(all.records.end(), p.records.begin(), p.records.end());
    all.apply = [parts](std::string& b, const std::vector<size_t>& at, size_t w) {
        for (const Damage& p : parts) p.apply(b, at, w);
    };
    d.push_back(all);
    return d;
}

struct Figures {
    ProgrammeLoudness pl;
    MaxAndRms mr;
    ProgData item;  // an as-run item over the whole file
};

Figures FiguresOf(const CurveListData& data) {
    Figures f;
    const PlotFiles files = {&data};
    LoudnessHistograms histograms;
    f.pl = ComputeProgrammeLoudness(files, 0, 172800u * 500u, histograms);
    f.mr = ComputeMaxAndRms(files, 0, 172800, true);
    ProgDataArray items(1);
    items[0].m_start = 10 * 3600;
    items[0].m_duration = 3600;
    items[0].m_valid = true;
    ComputeItemFigures(items, files, histograms);
    f.item = items[0];
    return f;
}

class DamagedCopies : public ::testing::TestWithParam<int> {};  // the values' decimals

TEST_P(DamagedCopies, DamagedRecordsAreLeftOutAndCounted) {
    const int decimals = GetParam();
    const size_t fieldWidth = decimals == 1 ? 5 : 6;
    TempDir dir;
    const std::vector<Reading> readings = Readings();
    const std::string intactPath = dir.file("Studio1_2015-04-02_09-59-58.ldf");
    ASSERT_NO_FATAL_FAILURE(WriteProtocolFile(intactPath, readings, decimals));
    const std::string intact = ReadFileBytes(intactPath);
    size_t dataStart = 0;
    bool complete = false;
    ASSERT_NO_FATAL_FAILURE(ReadLayout(intactPath, dataStart, &complete));
    EXPECT_EQ(complete, decimals == 1);
    const std::vector<size_t> at = RecordOffsets(intact, dataStart);
    ASSERT_EQ(at.size(), kRecords);

    for (const Damage& damage : Damages()) {
        SCOPED_TRACE(damage.what);
        std::string bytes = intact;
        damage.apply(bytes, at, fieldWidth);
        ASSERT_EQ(bytes.size(), intact.size());
        const std::string damagedPath = dir.file("Studio1_2015-04-02_10-00-00.ldf");
        ASSERT_TRUE(WriteFileBytes(damagedPath, bytes));
        const std::string referencePath = dir.file("Studio1_2015-04-02_10-00-01.ldf");
        ASSERT_NO_FATAL_FAILURE(WriteProtocolFile(referencePath, readings, decimals, damage.records));

        Loaded got, want;
        ASSERT_NO_FATAL_FAILURE(Load(damagedPath, got));
        ASSERT_NO_FATAL_FAILURE(Load(referencePath, want));
        const uint32_t kept = kRecords - static_cast<uint32_t>(damage.records.size());

        // Counted, and every other record loaded as in the file without them.
        EXPECT_EQ(got.result.skippedRecords, damage.records.size());
        EXPECT_EQ(got.data.m_skippedRecords, damage.records.size());
        EXPECT_EQ(got.result.readError, 0);
        EXPECT_EQ(got.result.recordsRead, kept);
        ASSERT_EQ(want.data.m_count, kept);
        ExpectSameData(got.data, want.data);

        // The figures of the intact records.
        const Figures g = FiguresOf(got.data), w = FiguresOf(want.data);
        double truePeak = -200.0;
        for (uint32_t j = 0; j < kRecords; ++j) {
            if (std::find(damage.records.begin(), damage.records.end(), j) != damage.records.end()) continue;
            for (int i = 0; i < kValues; ++i) {
                char text[16];  // the value as the file holds it
                std::snprintf(text, sizeof text, "%.*f", decimals, readings[j].values[i]);
                truePeak = std::max(truePeak, std::strtod(text, nullptr));
            }
        }
        EXPECT_FLOAT_EQ(w.mr.peak, static_cast<float>(truePeak));
        EXPECT_EQ(g.mr.peak, w.mr.peak);
        EXPECT_EQ(g.mr.rms, w.mr.rms);
        EXPECT_EQ(g.mr.count, w.mr.count);
        EXPECT_EQ(g.pl.itu, w.pl.itu);
        EXPECT_EQ(g.pl.pl, w.pl.pl);
        EXPECT_EQ(g.pl.lra, w.pl.lra);
        EXPECT_NE(w.pl.pl, NO_VALUE);
        EXPECT_NE(w.pl.lra, NO_VALUE);
        EXPECT_EQ(g.item.m_pl, w.item.m_pl);
        EXPECT_EQ(g.item.m_lra, w.item.m_lra);
        EXPECT_EQ(g.item.m_tp, w.item.m_tp);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, DamagedCopies, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return i.param == 1 ? std::string("OfWidthW") : std::string("LongerThanW");
                         });

// A long stretch of record heads with false text counts (a badly damaged or a
// hostile file) before the readings: the stretch is one damaged record, every
// reading after it is loaded, and the scan lets the event loop run while the
// reader searches the stretch, a bounded part per read.
TEST(DamagedStretch, ReadingsAfterFalseHeadsAreLoadedAndTheScanYields) {
    TempDir dir;
    std::vector<Reading> readings = Readings();
    readings.resize(100);
    const std::string referencePath = dir.file("Studio1_2015-04-02_10-00-01.ldf");
    ASSERT_NO_FATAL_FAILURE(WriteProtocolFile(referencePath, readings, 1));
    const std::string reference = ReadFileBytes(referencePath);
    size_t dataStart = 0;
    ASSERT_NO_FATAL_FAILURE(ReadLayout(referencePath, dataStart));
    const size_t kHeads = 40000;  // 440,000 bytes: several search steps
    const std::string heads = ldf::FalseHeads(kHeads, kWidth, DataLogFile::kMaxTextBytes);
    std::string bytes = reference.substr(0, dataStart) + heads + reference.substr(dataStart);
    const uint32_t counted = kHeads + 100;  // as if every head had been a counted record
    for (int b = 0; b < 4; ++b) bytes[b] = static_cast<char>((counted >> (8 * b)) & 0xFF);
    const std::string damagedPath = dir.file("Studio1_2015-04-02_10-00-00.ldf");
    ASSERT_TRUE(WriteFileBytes(damagedPath, bytes));

    int yields = 0;
    Loaded got, want;
    ASSERT_NO_FATAL_FAILURE(Load(damagedPath, got, ScanYield{[&yields] { ++yields; }, std::chrono::milliseconds(0)}));
    ASSERT_NO_FATAL_FAILURE(Load(referencePath, want));
    ASSERT_EQ(want.data.m_count, 100u);
    EXPECT_EQ(got.result.recordsRead, 100u);
    EXPECT_EQ(got.result.skippedRecords, 1u);
    EXPECT_EQ(got.result.readError, LOG_END_OF_FILE);  // fewer records than the header counts
    ExpectSameData(got.data, want.data);
    // No read call searches more than a step of the stretch, and the scan yields
    // after each of them.
    EXPECT_GE(yields, static_cast<int>(heads.size() / DataLogFile::kSearchStep));
}

}  // namespace
