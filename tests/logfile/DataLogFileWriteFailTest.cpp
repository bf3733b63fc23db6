// Writes that fail after a successful open (disk full, size limit) are reported and
// never counted. A file size limit stands in for a full disk: it works for root,
// who ignores permission bits. Its own binary, since the limit is process-wide.
#include "DataLogFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;

namespace {

wxString W(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// Limits the size of files this process writes; SIGXFSZ is ignored so that the
// write fails with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

void SetExampleSender(DataLogFile& f) {
    f.m_name = "Studio1";
    f.m_sampleRate = 48000;
    f.m_valuesPerChannel = 1;
    f.m_channelCount = 2;
    f.m_channelTypes[0] = 0;
    f.m_channelTypes[1] = 3;  // W = 10: header 81 bytes, records 21 bytes
}

RawRecordTime T(unsigned second) {
    RawRecordTime t;
    t.hour = 10;
    t.second = static_cast<uint8_t>(second);
    return t;
}

}  // namespace

TEST(DataLogFileWriteFailure, HeaderThatDoesNotFitIsReportedAndLeavesNothing) {
    TempDir dir;
    const std::string path = dir.file("h.ldf");
    FileSizeLimit limit(50);
    ASSERT_TRUE(limit.ok());
    DataLogFile f;
    ASSERT_TRUE(f.Open(W(path), 2));
    SetExampleSender(f);
    EXPECT_EQ(LOG_WRITE_FAILED, f.WriteHeader());
    EXPECT_TRUE(f.WriteRecordRaw(T(0), "-1.0;-2", true));  // no header: refused
    EXPECT_TRUE(f.Close());
    EXPECT_EQ("", ReadFileBytes(path));
}

TEST(DataLogFileWriteFailure, RecordsThatDoNotFitAreReportedAndNotCounted) {
    TempDir dir;
    const std::string path = dir.file("r.ldf");
    {
        // Room for the header, three records and half of a fourth.
        FileSizeLimit limit(81 + 3 * 21 + 10);
        ASSERT_TRUE(limit.ok());
        DataLogFile f;
        ASSERT_TRUE(f.Open(W(path), 2));
        SetExampleSender(f);
        ASSERT_EQ(0, f.WriteHeader());
        for (unsigned i = 0; i < 3; ++i) EXPECT_FALSE(f.WriteRecordRaw(T(i), "-1.0;-2", true)) << i;
        EXPECT_TRUE(f.WriteRecordRaw(T(3), "-1.0;-2", true));
        EXPECT_TRUE(f.WriteRecord(wxDateTime::Now(), "-1.0;-2"));
        EXPECT_TRUE(f.WriteRecordRaw(T(5), "-1.0;-2", false));
        EXPECT_EQ(3u, f.m_recordCount);
    }
    // The file holds exactly the three counted records: no torn fourth one.
    DataLogFile r;
    ASSERT_TRUE(r.Open(W(path), 1));
    ASSERT_EQ(0, r.ReadHeader());
    EXPECT_EQ(3u, r.m_recordCount);
    EXPECT_EQ(81u + 3 * 21, r.FileSize());
    EXPECT_TRUE(r.IsComplete());
}

TEST(DataLogFileWriteFailure, RepairThatCannotWriteItsCopyFailsAndRemovesIt) {
    TempDir dir;
    const std::string path = dir.file("src.ldf");
    {
        DataLogFile f;
        ASSERT_TRUE(f.Open(W(path), 2));
        SetExampleSender(f);
        ASSERT_EQ(0, f.WriteHeader());
        for (unsigned i = 0; i < 20; ++i) ASSERT_FALSE(f.WriteRecordRaw(T(i), "-1.0;-2", true));
    }
    const std::string before = ReadFileBytes(path);
    {
        FileSizeLimit limit(200);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(DataLogFile::RepairLogFile(W(path)));
    }
    EXPECT_NE(0, ::access((path + ".new").c_str(), F_OK));
    EXPECT_EQ(before, ReadFileBytes(path));
    // Without the limit the same repair works.
    wxString copy;
    ASSERT_TRUE(DataLogFile::RepairLogFile(W(path), &copy));
    EXPECT_EQ(before, ReadFileBytes(copy.ToStdString()));
}
