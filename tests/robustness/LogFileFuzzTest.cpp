// Protocol files with random damage in header and records: reading never runs
// past the file or loops, every result is one of the documented codes, records
// that read as good have valid times, the viewer's scan loads only finite values
// and accounts for every record it reads, and a repaired copy is a whole, clean
// protocol file. A stretch of junk between records hides none of the records
// around it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LdfBytes.h"
#include "DataLogFile.h"
#include "LogScan.h"
#include "Mutator.h"
#include "TestSupport.h"

using robust::Mutator;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

wxString W(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// A valid file of `records` records for n channels of type 0, k = 1.
std::string ValidFileBytes(const testsupport::TempDir& dir, Mutator& r, int n, int records) {
    const std::string path = dir.file("source.ldf");
    std::remove(path.c_str());
    {
        DataLogFile f;
        EXPECT_TRUE(f.Open(W(path), 2));
        f.m_name = "Studio1";
        f.m_sampleRate = 48000;
        f.m_valuesPerChannel = 1;
        f.m_channelCount = static_cast<uint8_t>(n);
        EXPECT_EQ(f.WriteHeader(), LOG_OK);
        for (int i = 0; i < records; ++i) {
            RawRecordTime t;
            t.hour = static_cast<uint8_t>(r.Between(0, 23));
            t.minute = static_cast<uint8_t>(r.Between(0, 59));
            t.second = static_cast<uint8_t>(r.Between(0, 59));
            t.millisecond = r.Between(0, 999);
            std::string values;
            for (int c = 0; c < n; ++c) {
                static const char* const odd[] = {"nan", "inf", "-inf", "1e39", "-23.4x"};
                values += (c ? ";" : "") + std::string(r.OneIn(10) ? odd[r.Between(0, 4)] : "-23.4");
            }
            if (r.OneIn(6)) values.resize(r.Between(0, static_cast<uint32_t>(values.size())));
            EXPECT_FALSE(f.WriteRecordBytes(t, values, true));
        }
    }
    return ReadFileBytes(path);
}

bool IsReadResult(int rc) {
    return rc == LOG_OK || rc == LOG_NO_RECORDS || rc == LOG_END_OF_FILE || rc == LOG_DAMAGED_RECORD ||
           rc == LOG_SEARCHING;
}

// A repaired copy: every counted record reads back in order with a valid time
// and a text, nothing follows the last one, and the copy counts as complete
// exactly when every text fits the record width. (A damaged header can promise
// a width that the rewritten texts do not fit; those records still read in
// order.)
void ExpectCleanCopy(const wxString& path) {
    DataLogFile f;
    ASSERT_TRUE(f.Open(path, 1));
    ASSERT_EQ(f.ReadHeader(), LOG_OK);
    EXPECT_LE(f.m_channelCount, 8);
    bool allFit = true;
    std::vector<double> values(f.ValuesPerRecord());
    for (uint32_t i = 0; i < f.m_recordCount; ++i) {
        RawRecordTime t;
        std::string text;
        ASSERT_EQ(f.ReadRecordBytes(t, text), LOG_OK) << "record " << i;
        EXPECT_TRUE(t.IsValid());
        EXPECT_NE(text.find_first_not_of(' '), std::string::npos) << "record " << i << " is empty";
        EXPECT_TRUE(DataLogFile::ParseRecordValues(text, values.size(), values.data())) << "record " << i << ": " << text;
        allFit = allFit && text.size() == f.m_recordWidth;
    }
    RawRecordTime t;
    std::string text;
    const int after = f.ReadRecordBytes(t, text);
    EXPECT_TRUE(after == LOG_END_OF_FILE || after == LOG_NO_RECORDS) << "records beyond the count: " << after;
    EXPECT_EQ(f.IsComplete(), allFit) << "size " << f.FileSize() << " start " << f.m_dataStart << " count "
                                      << f.m_recordCount << " width " << int(f.m_recordWidth);
}

}  // namespace

TEST(DataLogFileFuzz, MutatedFilesReadWithinBoundsAndRepairToCleanCopies) {
    testsupport::TempDir dir;
    Mutator r(robust::Seed(1946));
    const std::string path = dir.file("damaged.ldf");
    int headersRead = 0, repaired = 0;
    for (int iter = 0; iter < 1500; ++iter) {
        SCOPED_TRACE("iteration " + std::to_string(iter));
        std::string bytes = ValidFileBytes(dir, r, static_cast<int>(r.Between(0, 8)), static_cast<int>(r.Between(0, 12)));
        r.Mutate(bytes, 6);
        ASSERT_TRUE(WriteFileBytes(path, bytes));

        DataLogFile f;
        ASSERT_TRUE(f.Open(W(path), 1));
        const int header = f.ReadHeader();
        ASSERT_TRUE(header == LOG_OK || header == LOG_NOT_A_LOG_FILE) << header;
        if (header == LOG_OK) {
            ++headersRead;
            EXPECT_LE(f.m_channelCount, 8);
            EXPECT_LE(f.m_dataStart, bytes.size());
            EXPECT_EQ(f.FileSize(), bytes.size());
            // Records by number, inside and outside the count.
            for (int probe = 0; probe < 8; ++probe) {
                const uint32_t number = r.OneIn(4) ? r.Between(0, 0xFFFFFFFFu)
                                                   : r.Between(0, f.m_recordCount ? f.m_recordCount : 1);
                RawRecordTime t;
                wxString text;
                const int rc = f.ReadRecordAt(number, t, text, r.OneIn(2));
                if (number >= f.m_recordCount) {
                    EXPECT_EQ(rc, LOG_BAD_RECORD_NUMBER) << number;
                } else {
                    EXPECT_TRUE(IsReadResult(rc)) << rc;
                    if (rc == LOG_OK) {
                        EXPECT_TRUE(t.IsValid());
                    }
                }
            }
            // From the first record in order: each read that is not at the end
            // moves on, so the loop ends within one read per byte.
            ASSERT_TRUE(f.Open(W(path), 1));
            ASSERT_EQ(f.ReadHeader(), LOG_OK);
            size_t reads = 0;
            for (;; ++reads) {
                ASSERT_LE(reads, bytes.size()) << "reading does not advance";
                RawRecordTime t;
                std::string text;
                const int rc = f.ReadRecordBytes(t, text);
                ASSERT_TRUE(IsReadResult(rc)) << rc;
                if (rc == LOG_END_OF_FILE || rc == LOG_NO_RECORDS) break;
                if (rc == LOG_OK) {
                    EXPECT_TRUE(t.IsValid());
                    EXPECT_LE(text.size(), DataLogFile::kMaxTextBytes);
                }
            }
            // The viewer's scan: every record read is loaded or counted as
            // damaged, and no value that is not finite is loaded.
            ASSERT_TRUE(f.Open(W(path), 1));
            ASSERT_EQ(f.ReadHeader(), LOG_OK);
            CurveListData data;
            const ScanResult scan = ScanProtocolFile(f, data);
            EXPECT_LE(uint64_t(scan.recordsRead) + scan.skippedRecords, f.m_recordCount);
            EXPECT_EQ(data.m_count + (scan.endOfDay ? 1u : 0u), scan.recordsRead);
            EXPECT_EQ(data.m_skippedRecords, scan.skippedRecords);
            for (int k = 0; k < data.m_channelCount; ++k)
                for (uint32_t j = 0; j < data.m_count; ++j)
                    ASSERT_TRUE(std::isfinite(data.m_values[k][j])) << "channel " << k << " sample " << j;
            for (float v : data.m_subValues) ASSERT_TRUE(std::isfinite(v));
        }
        f.Close();

        wxString copy;
        const bool ok = DataLogFile::RepairLogFile(W(path), &copy);
        if (header != LOG_OK) {
            EXPECT_FALSE(ok) << "a file that is no protocol file was repaired";
        }
        if (ok) {
            ++repaired;
            ExpectCleanCopy(copy);
            std::remove(copy.utf8_str());
        }
        EXPECT_EQ(ReadFileBytes(path), bytes) << "the source was changed";
    }
    // The mutations must leave enough files readable for the record paths to be exercised.
    EXPECT_GT(headersRead, 300);
    EXPECT_GT(repaired, 300);
}

// Junk of any length between two records of width W: random bytes, record heads
// with false counts, runs of zeros, records whose counts are wrong, mixed. Every
// record before the junk and every record after it reads, in order; what the junk
// itself yields is damaged or a text no reader accepts.
TEST(DataLogFileFuzz, RecordsAroundAStretchOfJunkAllRead) {
    testsupport::TempDir dir;
    Mutator r(robust::Seed(1102));
    const std::string sourcePath = dir.file("source.ldf");
    const std::string path = dir.file("junk.ldf");
    for (int iter = 0; iter < 400; ++iter) {
        SCOPED_TRACE("iteration " + std::to_string(iter));
        const int n = static_cast<int>(r.Between(1, 8));  // channels of type 0, k = 1
        const uint32_t before = r.Between(0, 12), after = r.Between(1, 12);
        std::string text;
        for (int c = 0; c < n; ++c) text += (c ? ";-" : "-") + std::to_string(r.Between(10, 99)) + ".5";
        std::remove(sourcePath.c_str());
        uint32_t width = 0, dataStart = 0;
        {
            DataLogFile f;
            ASSERT_TRUE(f.Open(W(sourcePath), 2));
            f.m_valuesPerChannel = 1;
            f.m_channelCount = static_cast<uint8_t>(n);
            ASSERT_EQ(f.WriteHeader(), LOG_OK);
            width = f.m_recordWidth;
            dataStart = f.m_dataStart;
            ASSERT_EQ(text.size(), width);
            for (uint32_t i = 0; i < before + after; ++i) {
                RawRecordTime t;
                t.hour = static_cast<uint8_t>(i / 60);
                t.second = static_cast<uint8_t>(i % 60);
                t.millisecond = r.Between(0, 999);
                ASSERT_FALSE(f.WriteRecordBytes(t, text, true));
            }
        }
        std::string bytes = ReadFileBytes(sourcePath);
        const uint32_t recordSize = 11 + width;
        // A few stretches span several search steps.
        const size_t length = r.OneIn(40) ? r.Between(100000, 300000) : r.Between(1, 3000);
        std::string junk;
        while (junk.size() < length) {
            switch (r.Between(0, 3)) {
            case 0:
                junk += r.RandomBytes(r.Between(1, 64));
                break;
            case 1:
                junk += ldf::FalseHeads(r.Between(1, 40), static_cast<int>(width), DataLogFile::kMaxTextBytes,
                                        r.Between(0, 0xFFFFFFFFu));
                break;
            case 2:
                junk += std::string(r.Between(1, 16), '\0');
                break;
            default: {  // a record of the file with a wrong count
                std::string rec = bytes.substr(dataStart, recordSize);
                const uint32_t count = r.OneIn(2) ? r.Between(0, 300) : r.Between(0, 0xFFFFFFFFu);
                for (int b = 0; b < 4; ++b) rec[7 + b] = static_cast<char>((count >> (8 * b)) & 0xFF);
                junk += rec;
                break;
            }
            }
        }
        junk.resize(length);
        bytes.insert(dataStart + before * recordSize, junk);
        ASSERT_TRUE(WriteFileBytes(path, bytes));

        DataLogFile f;
        ASSERT_TRUE(f.Open(W(path), 1));
        ASSERT_EQ(f.ReadHeader(), LOG_OK);
        std::vector<uint32_t> read;  // seconds of day of the records with the file's text
        for (size_t calls = 0;; ++calls) {
            ASSERT_LE(calls, bytes.size()) << "reading does not advance";
            RawRecordTime t;
            std::string got;
            const int rc = f.ReadRecordBytes(t, got);
            ASSERT_TRUE(IsReadResult(rc)) << rc;
            if (rc == LOG_END_OF_FILE) break;
            if (rc != LOG_OK) continue;
            if (got == text)
                read.push_back(t.MillisecondOfDay() / 1000);
            else
                EXPECT_FALSE(DataLogFile::ParseRecordValues(got, n, std::vector<double>(n).data())) << got;
        }
        ASSERT_GE(read.size(), before + after);
        for (uint32_t i = 0; i < before; ++i) EXPECT_EQ(read[i], i / 60 * 3600 + i % 60) << "record " << i;
        for (uint32_t i = 0; i < after; ++i) {
            const uint32_t j = before + i;
            EXPECT_EQ(read[read.size() - after + i], j / 60 * 3600 + j % 60) << "record " << j;
        }
    }
}
