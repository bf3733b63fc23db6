// Protocol files with random damage in header and records: reading never runs
// past the file or loops, every result is one of the documented codes, records
// that read as good have valid times, the viewer's scan loads only finite values
// and accounts for every record it reads, and a repaired copy is a whole, clean
// protocol file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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
    return rc == LOG_OK || rc == LOG_NO_RECORDS || rc == LOG_END_OF_FILE || rc == LOG_DAMAGED_RECORD;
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
