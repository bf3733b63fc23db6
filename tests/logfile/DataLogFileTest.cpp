// Protocol file: the bytes the writer produces, reading in order and by number,
// damaged files, and the repaired copy.
#include "DataLogFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "LdfBytes.h"
#include "TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Protocol-file bytes built by hand from the documented layout, so the tests compare
// DataLogFile against the format itself rather than against its own code.
namespace logbytes {

struct Bytes {
    std::string s;
    Bytes& u8(unsigned v) {
        s.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& str(const std::string& t) {
        u32(static_cast<uint32_t>(t.size()));
        s += t;
        return *this;
    }
    Bytes& raw(const std::string& t) {
        s += t;
        return *this;
    }
};

inline const std::string kSignature = "1946FCCC-9659-4fc6-8DB9-81BFC94D730C";

struct HeaderSpec {
    uint32_t count = 0;
    unsigned width = 10;
    std::string signature = kSignature;
    unsigned version = 2;
    std::string name = "Studio1";
    uint32_t year = 2015;
    unsigned month = 4, day = 3, hour = 14, minute = 5, second = 9;  // month 0-based
    uint32_t rate = 48000;
    unsigned k = 1, mode = 4, sender = 3, integration = 0;
    std::vector<unsigned> types = {0, 3};
    unsigned channelCountOverride = 0xFFFF;  // else types.size()
};

inline std::string Header(const HeaderSpec& h) {
    Bytes b;
    b.u32(h.count).u8(h.width).str(h.signature).u8(h.version).str(h.name);
    b.u32(h.year).u8(h.month).u8(h.day).u8(h.hour).u8(h.minute).u8(h.second);
    b.u32(h.rate).u8(h.k).u8(h.mode).u8(h.sender).u8(h.integration);
    b.u8(h.channelCountOverride != 0xFFFF ? h.channelCountOverride : static_cast<unsigned>(h.types.size()));
    for (unsigned t : h.types) b.u8(t);
    b.str("");
    return b.s;
}

// One record with its text filled with blanks to width (a longer text stays whole).
inline std::string Record(unsigned hour, unsigned minute, unsigned second, uint32_t ms, std::string text,
                          unsigned width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    Bytes b;
    b.u8(hour).u8(minute).u8(second).u32(ms).str(text);
    return b.s;
}

}  // namespace logbytes

using namespace logbytes;

wxString W(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// Writes a file through DataLogFile with the example sender's header: Studio1,
// 48000 Hz, mode 4, sender 3, integration 0, k = 1, channel types 0 and 3 (W = 10).
struct Writer {
    DataLogFile f;
    explicit Writer(const std::string& path, const std::vector<uint8_t>& types = {0, 3}, uint8_t k = 1) {
        EXPECT_TRUE(f.Open(W(path), 2));
        f.m_name = "Studio1";
        f.m_sampleRate = 48000;
        f.m_mode = 4;
        f.m_sender = 3;
        f.m_integration = 0;
        f.m_valuesPerChannel = k;
        f.m_channelCount = static_cast<uint8_t>(types.size());
        for (size_t i = 0; i < types.size(); ++i) f.m_channelTypes[i] = types[i];
        f.m_time = wxDateTime(3, wxDateTime::May, 2015, 14, 5, 9);
        EXPECT_EQ(0, f.WriteHeader());
    }
};

// Opens the file for reading; its header must read back without error.
void OpenAndReadHeader(DataLogFile& r, const std::string& path) {
    ASSERT_TRUE(r.Open(W(path), 1));
    ASSERT_EQ(0, r.ReadHeader());
}

RawRecordTime T(unsigned h, unsigned m, unsigned s, uint32_t ms) {
    RawRecordTime t;
    t.hour = static_cast<uint8_t>(h);
    t.minute = static_cast<uint8_t>(m);
    t.second = static_cast<uint8_t>(s);
    t.millisecond = ms;
    return t;
}

// Local time with daylight saving time (switching on the last Sundays of March and
// October) for the test's lifetime; needs no time-zone database.
class CentralEuropeanTime {
public:
    CentralEuropeanTime() : env_(std::in_place, "TZ", "CET-1CEST,M3.5.0,M10.5.0/3") { tzset(); }
    ~CentralEuropeanTime() {
        env_.reset();
        tzset();
    }

private:
    std::optional<ScopedEnv> env_;
};

std::string ValuesFor(uint32_t i) {
    // Two channels, varying widths (some shorter than W = 11 for types 0 and 1).
    return "-" + std::to_string(10 + i % 80) + "." + std::to_string(i % 10) + ";-" + std::to_string(i % 7);
}

}  // namespace

TEST(DataLogFileFormat, HeaderAndRecordsMatchTheLayoutByteForByte) {
    TempDir dir;
    const std::string path = dir.file("Studio1_2015-05-03_14-05-09.ldf");
    {
        Writer w(path);
        EXPECT_EQ(10, w.f.m_recordWidth);
        EXPECT_EQ(81u, w.f.m_dataStart);
        EXPECT_FALSE(w.f.WriteRecordRaw(T(14, 5, 10, 250), "-23.0;-18", true));       // shorter: filled
        EXPECT_FALSE(w.f.WriteRecordRaw(T(14, 5, 10, 750), "-23.45;-18.25", true));   // longer: whole
        EXPECT_FALSE(w.f.WriteRecord(wxDateTime(3, wxDateTime::May, 2015, 14, 5, 11, 500), "-1.5;-2"));
        EXPECT_FALSE(w.f.WriteRecordRaw(T(23, 59, 59, 999), "x", false));            // not counted
        EXPECT_EQ(3u, w.f.m_recordCount);
    }
    HeaderSpec h;
    h.count = 3;
    std::string expected = Header(h);
    ASSERT_EQ(81u, expected.size());
    expected += Record(14, 5, 10, 250, "-23.0;-18", 10);
    expected += Record(14, 5, 10, 750, "-23.45;-18.25", 10);
    expected += Record(14, 5, 11, 500, "-1.5;-2", 10);
    expected += Record(23, 59, 59, 999, "x", 10);
    EXPECT_EQ(expected, ReadFileBytes(path));
}

TEST(DataLogFileFormat, RecordWidthFollowsChannelTypes) {
    struct Case { std::vector<uint8_t> types; uint8_t k; int width; };
    const Case cases[] = {
        {{0, 3}, 1, 10},                       // 5 + 4 + 2 - 1
        {{3}, 1, 4},
        {{4, 4}, 5, 59},                       // 2 x 25 + 10 - 1
        {{0, 0, 0, 0, 0, 0, 0, 0}, 5, 239},    // the widest 8-channel set that fits
        {{}, 3, 0},                            // no channels
    };
    TempDir dir;
    int i = 0;
    for (const Case& c : cases) {
        Writer w(dir.file("w" + std::to_string(i++) + ".ldf"), c.types, c.k);
        EXPECT_EQ(c.width, w.f.m_recordWidth) << "case " << i;
    }
}

TEST(DataLogFileFormat, HeaderThatCannotBeStoredIsRefusedAndNothingWritten) {
    TempDir dir;
    struct Case { int n; uint8_t k; };
    const Case cases[] = {{8, 6}, {9, 1}};  // W 287 > 255; more than 8 channels
    for (const Case& c : cases) {
        const std::string path = dir.file("bad" + std::to_string(c.n) + ".ldf");
        DataLogFile f;
        ASSERT_TRUE(f.Open(W(path), 2));
        f.m_channelCount = static_cast<uint8_t>(c.n);
        f.m_valuesPerChannel = c.k;
        EXPECT_EQ(LOG_BAD_HEADER_FIELDS, f.WriteHeader());
        EXPECT_TRUE(f.WriteRecordRaw(T(1, 2, 3, 4), "1", true));  // no header: refused
        f.Close();
        EXPECT_EQ("", ReadFileBytes(path));
    }
}

TEST(DataLogFileWrite, ExistingFileIsNeverTruncated) {
    TempDir dir;
    const std::string path = dir.file("taken.ldf");
    ASSERT_TRUE(WriteFileBytes(path, "precious"));
    DataLogFile f;
    EXPECT_FALSE(f.Open(W(path), 2));
    EXPECT_EQ(LOG_NOT_OPEN, f.WriteHeader());
    EXPECT_EQ("precious", ReadFileBytes(path));
}

TEST(DataLogFileWrite, OperationsInTheWrongDirectoryReportNotOpen) {
    TempDir dir;
    const std::string path = dir.file("a.ldf");
    { Writer w(path); }
    DataLogFile none;
    EXPECT_EQ(LOG_NOT_OPEN, none.WriteHeader());
    EXPECT_TRUE(none.WriteRecord(wxDateTime::Now(), "1"));
    EXPECT_EQ(LOG_NOT_OPEN, none.ReadHeader());
    wxString text;
    wxDateTime time;
    EXPECT_EQ(LOG_NOT_OPEN, none.ReadRecord(time, text));
    EXPECT_FALSE(none.IsComplete());

    DataLogFile reader;
    ASSERT_TRUE(reader.Open(W(path), 1));
    EXPECT_EQ(LOG_NOT_OPEN, reader.WriteHeader());
    EXPECT_TRUE(reader.WriteRecordRaw(T(1, 1, 1, 1), "1", true));

    Writer w(dir.file("b.ldf"));
    EXPECT_EQ(LOG_NOT_OPEN, w.f.ReadHeader());
    EXPECT_TRUE(w.f.WriteRecordRaw(T(24, 0, 0, 0), "1", true));    // hour out of range
    EXPECT_TRUE(w.f.WriteRecordRaw(T(0, 0, 0, 1000), "1", true));  // millisecond out of range
    EXPECT_TRUE(w.f.WriteRecord(wxDateTime(), "1"));               // invalid time
    EXPECT_TRUE(w.f.WriteRecordBytes(T(0, 0, 0, 0), std::string(DataLogFile::kMaxTextBytes + 1, '1'), true));
    EXPECT_EQ(0u, w.f.m_recordCount);
}

TEST(DataLogFileRead, RoundTripInOrderAndByNumber) {
    TempDir dir;
    const std::string path = dir.file("round.ldf");
    const uint32_t kCount = 5000;
    {
        DataLogFile f;
        ASSERT_TRUE(f.Open(W(path), 2));
        f.m_name = W("Stüdio Ä");
        f.m_sampleRate = -5;  // stored as uint32, read back as signed
        f.m_mode = 2;
        f.m_sender = 6;
        f.m_integration = 9;
        f.m_valuesPerChannel = 1;
        f.m_channelCount = 2;
        f.m_channelTypes[0] = 0;
        f.m_channelTypes[1] = 1;
        ASSERT_EQ(0, f.WriteHeader());
        for (uint32_t i = 0; i < kCount; ++i)
            ASSERT_FALSE(f.WriteRecordRaw(T(i / 3600 % 24, i / 60 % 60, i % 60, i % 1000), W(ValuesFor(i)), true));
    }
    DataLogFile r;
    ASSERT_NO_FATAL_FAILURE(OpenAndReadHeader(r, path));
    EXPECT_EQ(W("Stüdio Ä"), r.m_name);
    EXPECT_EQ(-5, r.m_sampleRate);
    EXPECT_EQ(2, r.m_mode);
    EXPECT_EQ(6, r.m_sender);
    EXPECT_EQ(9, r.m_integration);
    EXPECT_EQ(1, r.m_valuesPerChannel);
    EXPECT_EQ(2, r.m_channelCount);
    EXPECT_EQ(1, r.m_channelTypes[1]);
    EXPECT_EQ(0, r.m_channelTypes[2]);
    EXPECT_EQ(11, r.m_recordWidth);
    EXPECT_EQ(kCount, r.m_recordCount);
    EXPECT_TRUE(r.IsComplete());

    RawRecordTime t;
    wxString text;
    for (uint32_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(0, r.ReadRecordRaw(t, text)) << i;
        ASSERT_EQ(i / 3600 % 24, t.hour);
        ASSERT_EQ(i / 60 % 60, t.minute);
        ASSERT_EQ(i % 60, t.second);
        ASSERT_EQ(i % 1000, t.millisecond);
        std::string v = ValuesFor(i);
        v.append(11 - std::min<size_t>(11, v.size()), ' ');
        ASSERT_EQ(W(v), text) << i;  // raw: with its filling blanks
    }
    EXPECT_EQ(LOG_END_OF_FILE, r.ReadRecordRaw(t, text));

    // By number, in scattered order; the wxDateTime form gets today's date.
    wxDateTime when;
    const wxDateTime today = wxDateTime::Today();
    for (uint32_t i : {0u, 4999u, 17u, 2500u, 1u, 4998u}) {
        ASSERT_EQ(0, r.ReadRecordAt(i, when, text, false)) << i;
        EXPECT_EQ(W(ValuesFor(i)), text);  // without trailing blanks
        EXPECT_EQ(int(i % 60), when.GetSecond());
        EXPECT_EQ(int(i % 1000), when.GetMillisecond());
        EXPECT_TRUE(when.IsSameDate(today) || when.IsSameDate(wxDateTime::Today()));
    }
    EXPECT_EQ(LOG_BAD_RECORD_NUMBER, r.ReadRecordAt(kCount, when, text, false));
}

TEST(DataLogFileRead, ReadRecordAtWithRestoreKeepsTheSequentialPosition) {
    TempDir dir;
    const std::string path = dir.file("restore.ldf");
    // 21 bytes per record: 5000 records reach far beyond one fill of the read buffer.
    {
        Writer w(path);
        for (unsigned i = 0; i < 5000; ++i)
            ASSERT_FALSE(w.f.WriteRecordRaw(T(i / 3600, i / 60 % 60, i % 60, 0), "1;2", true));
    }
    DataLogFile r;
    ASSERT_NO_FATAL_FAILURE(OpenAndReadHeader(r, path));
    RawRecordTime t;
    wxString text;
    auto index = [&] { return t.MillisecondOfDay() / 1000; };
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, r.ReadRecordRaw(t, text));
    for (uint32_t far : {4999u, 200u, 3000u}) {
        ASSERT_EQ(0, r.ReadRecordAt(far, t, text, true));
        EXPECT_EQ(far, index());
        EXPECT_EQ("1;2", text);
    }
    ASSERT_EQ(0, r.ReadRecordRaw(t, text));
    EXPECT_EQ(3u, index());
    ASSERT_EQ(0, r.ReadRecordAt(4000, t, text, false));
    ASSERT_EQ(0, r.ReadRecordRaw(t, text));
    EXPECT_EQ(4001u, index());
}

TEST(DataLogFileRead, EmptyFileHasNoRecordsAndIsComplete) {
    TempDir dir;
    const std::string path = dir.file("empty.ldf");
    { Writer w(path); }
    DataLogFile r;
    ASSERT_NO_FATAL_FAILURE(OpenAndReadHeader(r, path));
    EXPECT_EQ(0u, r.m_recordCount);
    EXPECT_TRUE(r.IsComplete());
    wxDateTime t;
    wxString text;
    EXPECT_EQ(LOG_NO_RECORDS, r.ReadRecord(t, text));
    EXPECT_EQ(LOG_BAD_RECORD_NUMBER, r.ReadRecordAt(0, t, text, true));
}

TEST(DataLogFileRead, OverLongRecordReadsInOrderButFileIsNotComplete) {
    TempDir dir;
    const std::string path = dir.file("long.ldf");
    {
        Writer w(path);
        ASSERT_FALSE(w.f.WriteRecordRaw(T(1, 0, 0, 0), "-1.0;-2", true));
        ASSERT_FALSE(w.f.WriteRecordRaw(T(1, 0, 1, 0), "-10.25;-20.75", true));
        ASSERT_FALSE(w.f.WriteRecordRaw(T(1, 0, 2, 0), "-3.0;-4", true));
    }
    DataLogFile r;
    ASSERT_NO_FATAL_FAILURE(OpenAndReadHeader(r, path));
    EXPECT_FALSE(r.IsComplete());
    wxDateTime t;
    wxString text;
    const char* expected[] = {"-1.0;-2", "-10.25;-20.75", "-3.0;-4"};
    for (const char* e : expected) {
        ASSERT_EQ(0, r.ReadRecord(t, text));
        EXPECT_EQ(e, text);
    }
}

TEST(DataLogFileRead, HeaderTimeReadsBackAsWrittenInSummerAndWinter) {
    CentralEuropeanTime tz;
    TempDir dir;
    const wxDateTime times[] = {
        wxDateTime(3, wxDateTime::Jul, 2015, 14, 5, 9),
        wxDateTime(3, wxDateTime::Jan, 2015, 14, 5, 9),
        wxDateTime(29, wxDateTime::Mar, 2015, 3, 30, 0),   // first hour after the spring change
        wxDateTime(25, wxDateTime::Oct, 2015, 2, 30, 0),   // the repeated hour in autumn
    };
    int i = 0;
    for (const wxDateTime& when : times) {
        const std::string path = dir.file("t" + std::to_string(i++) + ".ldf");
        {
            DataLogFile f;
            ASSERT_TRUE(f.Open(W(path), 2));
            f.m_time = when;
            ASSERT_EQ(0, f.WriteHeader());
        }
        DataLogFile r;
        ASSERT_NO_FATAL_FAILURE(OpenAndReadHeader(r, path));
        EXPECT_EQ(when.Format("%Y-%m-%d %H:%M:%S"), r.m_time.Format("%Y-%m-%d %H:%M:%S"));
    }
}

TEST(DataLogFileRead, RecordTimesStayAsSentOnDaylightSavingNights) {
    CentralEuropeanTime tz;
    TempDir dir;
    const std::string path = dir.file("dst.ldf");
    {
        Writer w(path);
        // 02:30 does not exist on the spring night and exists twice in autumn; the
        // file keeps the sender's fields either way.
        ASSERT_FALSE(w.f.WriteRecordRaw(T(2, 30, 0, 500), "1;2", true));
        ASSERT_FALSE(w.f.WriteRecord(wxDateTime(25, wxDateTime::Oct, 2015, 2, 30, 15, 250), "1;2"));
    }
    DataLogFile r;
    ASSERT_NO_FATAL_FAILURE(OpenAndReadHeader(r, path));
    RawRecordTime t;
    wxString text;
    ASSERT_EQ(0, r.ReadRecordRaw(t, text));
    EXPECT_EQ(2 * 3600000u + 30 * 60000u + 500u, t.MillisecondOfDay());
    ASSERT_EQ(0, r.ReadRecordRaw(t, text));
    EXPECT_EQ(2 * 3600000u + 30 * 60000u + 15250u, t.MillisecondOfDay());
}

// Damaged and foreign files: each gives its code, no crash, no huge allocation, no
// read past the end (ASan/UBSan build).
TEST(DataLogFileRead, DamagedHeadersAreNotProtocolFiles) {
    HeaderSpec good;
    good.count = 1;
    const std::string record = Record(1, 2, 3, 4, "-1.0;-2", 10);
    struct Case { const char* what; std::string bytes; };
    std::vector<Case> cases;
    {
        HeaderSpec h = good;
        h.signature[0] = '2';
        cases.push_back({"wrong signature", Header(h) + record});
    }
    {
        HeaderSpec h = good;
        h.types = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        cases.push_back({"9 channels", Header(h) + record});
    }
    {
        Bytes b;
        b.u32(1).u8(10).str(kSignature).u8(2).u32(0xFFFFFFFFu).raw("Studio1");
        cases.push_back({"name count 0xFFFFFFFF", b.s + record});
    }
    {
        Bytes b;
        b.u32(1).u8(10).u32(0xFFFFFFFFu).raw(kSignature);
        cases.push_back({"signature count 0xFFFFFFFF", b.s});
    }
    {
        std::string h = Header(good);
        h.replace(h.size() - 4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
        cases.push_back({"reserved count past the end", h + record});
    }
    const std::pair<const char*, unsigned HeaderSpec::*> fields[] = {
        {"month 12", &HeaderSpec::month}, {"day 0", &HeaderSpec::day}, {"hour 24", &HeaderSpec::hour},
        {"minute 60", &HeaderSpec::minute}, {"second 60", &HeaderSpec::second}};
    const unsigned values[] = {12, 0, 24, 60, 60};
    for (size_t i = 0; i < 5; ++i) {
        HeaderSpec h = good;
        h.*(fields[i].second) = values[i];
        cases.push_back({fields[i].first, Header(h)});
    }
    {
        HeaderSpec h = good;
        h.month = 1;
        h.day = 29;  // 2015 is no leap year
        cases.push_back({"29 February 2015", Header(h)});
    }
    {
        HeaderSpec h = good;
        h.year = 0;
        cases.push_back({"year 0", Header(h)});
    }
    // Every truncation of a sound header.
    const std::string full = Header(good);
    for (size_t cut = 0; cut < full.size(); ++cut) cases.push_back({"truncated header", full.substr(0, cut)});

    TempDir dir;
    int i = 0;
    for (const Case& c : cases) {
        const std::string path = dir.file("d" + std::to_string(i++) + ".ldf");
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        DataLogFile r;
        ASSERT_TRUE(r.Open(W(path), 1)) << c.what;
        EXPECT_EQ(LOG_NOT_A_LOG_FILE, r.ReadHeader()) << c.what << " (" << c.bytes.size() << " bytes)";
        EXPECT_EQ(0u, r.m_dataStart) << c.what;
        EXPECT_FALSE(r.IsComplete()) << c.what;
        EXPECT_FALSE(DataLogFile::RepairLogFile(W(path))) << c.what;
        EXPECT_NE(0, ::access((path + ".new").c_str(), F_OK)) << c.what;
    }
    // The sound header itself reads.
    const std::string path = dir.file("good.ldf");
    ASSERT_TRUE(WriteFileBytes(path, full + record));
    DataLogFile r;
    ASSERT_TRUE(r.Open(W(path), 1));
    EXPECT_EQ(0, r.ReadHeader());
    EXPECT_TRUE(r.IsComplete());
}

TEST(DataLogFileRead, OtherVersionsAndLeapDaysRead) {
    HeaderSpec h;
    h.version = 3;
    h.year = 2016;
    h.month = 1;
    h.day = 29;
    h.count = 1;
    TempDir dir;
    const std::string path = dir.file("v3.ldf");
    ASSERT_TRUE(WriteFileBytes(path, Header(h) + Record(23, 59, 59, 999, "-1.0;-2", 10)));
    DataLogFile r;
    ASSERT_NO_FATAL_FAILURE(OpenAndReadHeader(r, path));
    EXPECT_EQ("2016-02-29 14:05:09", r.m_time.Format("%Y-%m-%d %H:%M:%S"));
    wxDateTime t;
    wxString text;
    ASSERT_EQ(0, r.ReadRecord(t, text));
    EXPECT_EQ("-1.0;-2", text);
    EXPECT_EQ(23, t.GetHour());
    EXPECT_EQ(999, t.GetMillisecond());
}

TEST(DataLogFileRead, DamagedRecordsFailAndReadingStopsAtTheEnd) {
    HeaderSpec h;
    h.count = 1000;  // far more than present: kept, so the file is not complete
    std::string bytes = Header(h);
    bytes += Record(1, 0, 0, 0, "-1.0;-2", 10);
    bytes += Record(200, 0, 0, 0, "-2.0;-3", 10);   // hour out of range
    bytes += Record(1, 0, 0, 1000, "-2.0;-3", 10);  // millisecond out of range
    bytes += Record(1, 0, 2, 0, "-3.0;-4", 10);
    Bytes huge;
    huge.u8(1).u8(0).u8(3).u32(0).u32(0xFFFFFFFFu).raw("-4.0;-5");  // text count past the end
    bytes += huge.s;

    TempDir dir;
    const std::string path = dir.file("records.ldf");
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    DataLogFile r;
    ASSERT_NO_FATAL_FAILURE(OpenAndReadHeader(r, path));
    EXPECT_EQ(1000u, r.m_recordCount);
    EXPECT_FALSE(r.IsComplete());

    wxDateTime t;
    wxString text;
    EXPECT_EQ(0, r.ReadRecord(t, text));
    EXPECT_EQ(LOG_DAMAGED_RECORD, r.ReadRecord(t, text));
    EXPECT_EQ(LOG_DAMAGED_RECORD, r.ReadRecord(t, text));
    EXPECT_EQ(0, r.ReadRecord(t, text));
    EXPECT_EQ("-3.0;-4", text);
    EXPECT_EQ(2, t.GetSecond());
    EXPECT_EQ(LOG_END_OF_FILE, r.ReadRecord(t, text));
    EXPECT_EQ(LOG_END_OF_FILE, r.ReadRecord(t, text));  // stays at the end

    RawRecordTime raw;
    EXPECT_EQ(LOG_DAMAGED_RECORD, r.ReadRecordAt(1, raw, text, true));
    EXPECT_EQ(200, raw.hour);
    EXPECT_EQ(0, r.ReadRecordAt(3, raw, text, true));
    EXPECT_EQ(LOG_END_OF_FILE, r.ReadRecordAt(4, raw, text, true));
    EXPECT_EQ(LOG_END_OF_FILE, r.ReadRecordAt(999, raw, text, true));

    // A text count beyond kMaxTextBytes inside the file is stepped over.
    Bytes big;
    big.u8(1).u8(0).u8(4).u32(0).u32(DataLogFile::kMaxTextBytes + 1).raw(std::string(DataLogFile::kMaxTextBytes + 1, '9'));
    std::string bytes2 = Header(h) + big.s + Record(1, 0, 5, 0, "-5.0;-6", 10);
    const std::string path2 = dir.file("big.ldf");
    ASSERT_TRUE(WriteFileBytes(path2, bytes2));
    DataLogFile r2;
    ASSERT_TRUE(r2.Open(W(path2), 1));
    ASSERT_EQ(0, r2.ReadHeader());
    EXPECT_EQ(LOG_DAMAGED_RECORD, r2.ReadRecord(t, text));
    EXPECT_EQ(0, r2.ReadRecord(t, text));
    EXPECT_EQ("-5.0;-6", text);
}

// A text count that cannot be the record's never ends reading and is never
// followed: the record is damaged and the next one is read where it starts. Both
// in a file whose records have the width W and in one whose texts are all longer
// than W (one-decimal values for a type-3 channel), where records are found by
// what follows them. (A count of exactly W is always the usual record.)
TEST(DataLogFileRead, WrongTextCountSkipsOneRecordOnly) {
    struct Layout {
        const char* what;
        std::vector<uint8_t> types;  // k = 1
    } layouts[] = {{"records of width W = 11", {0, 0}}, {"texts one longer than W = 10", {0, 3}}};
    const uint32_t kRecords = 40;
    auto text = [](uint32_t i) { return "-" + std::to_string(10 + i % 80) + ".5;-" + std::to_string(10 + i % 7) + ".0"; };
    TempDir dir;
    for (const Layout& layout : layouts) {
        const std::string path = dir.file(std::string("src") + std::to_string(layout.types[1]) + ".ldf");
        {
            Writer w(path, layout.types);
            for (uint32_t i = 0; i < kRecords; ++i) ASSERT_FALSE(w.f.WriteRecordRaw(T(1, 0, i, 0), text(i), true));
        }
        const std::string good = ReadFileBytes(path);
        uint32_t dataStart = 0;
        {
            DataLogFile r;
            ASSERT_NO_FATAL_FAILURE(OpenAndReadHeader(r, path));
            dataStart = r.m_dataStart;
        }
        const uint32_t recordSize = 11 + 11;  // every text is 11 characters
        ASSERT_EQ(good.size(), dataStart + kRecords * recordSize);
        for (uint32_t damaged : {17u, 0u, kRecords - 1}) {
            // 33 and 77 lead exactly to the next record but one and to the fourth
            // (11 + 22 and 11 + 3 x 22): records are 22 bytes in both layouts.
            for (uint32_t count : {0u, 8u, 9u, 10u, 12u, 13u, 33u, 77u, 200u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
                if (count == layout.types.size() * 5 - (layout.types[1] == 3) + 1) continue;  // W itself
                SCOPED_TRACE(testing::Message() << layout.what << ", record " << damaged << ", count " << count);
                std::string bytes = good;
                const size_t at = dataStart + damaged * recordSize + 7;
                for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<char>((count >> (8 * b)) & 0xFF);
                const std::string damagedPath = dir.file("damaged.ldf");
                ASSERT_TRUE(WriteFileBytes(damagedPath, bytes));
                DataLogFile r;
                ASSERT_NO_FATAL_FAILURE(OpenAndReadHeader(r, damagedPath));
                RawRecordTime t;
                wxString values;
                for (uint32_t i = 0; i < kRecords; ++i) {
                    const int rc = r.ReadRecordRaw(t, values);
                    if (i == damaged) {
                        // A last record whose plausible count runs past the end of a
                        // file of longer texts is what a file cut short looks like.
                        const bool cutShort = layout.types[1] == 3 && i == kRecords - 1 && count > 11 &&
                                              count <= DataLogFile::kMaxTextBytes;
                        ASSERT_EQ(cutShort ? LOG_END_OF_FILE : LOG_DAMAGED_RECORD, rc) << "record " << i;
                        if (cutShort) break;
                        continue;
                    }
                    ASSERT_EQ(0, rc) << "record " << i;
                    EXPECT_EQ(i, t.second) << "record " << i;
                    EXPECT_EQ(text(i), values.Strip(wxString::trailing)) << "record " << i;
                }
                EXPECT_EQ(LOG_END_OF_FILE, r.ReadRecordRaw(t, values));
                EXPECT_EQ(LOG_END_OF_FILE, r.ReadRecordRaw(t, values));
            }
        }
    }
}

// Record heads with false text counts (a badly damaged or hostile file), then
// sound records: the stretch is one damaged record whatever its length, every
// record after it reads, and the search for the stretch's end is spread over read
// calls of a bounded number of positions each.
TEST(DataLogFileRead, FalseHeadsAreOneDamagedStretchSearchedInBoundedSteps) {
    HeaderSpec h;
    h.types = {0, 0, 0, 0};
    h.width = 23;
    const size_t kHeads = 30000;  // 330,000 bytes: several search steps
    const std::string heads = ldf::FalseHeads(kHeads, 23, DataLogFile::kMaxTextBytes);
    h.count = kHeads + 100;
    std::string bytes = Header(h) + heads;
    auto text = [](uint32_t i) { return "-" + std::to_string(10 + i % 80) + ".5;-1.0;-2.0;-3.0"; };
    for (uint32_t i = 0; i < 100; ++i) bytes += Record(2, i / 60, i % 60, i, text(i), 23);
    TempDir dir;
    const std::string path = dir.file("heads.ldf");
    ASSERT_TRUE(WriteFileBytes(path, bytes));

    DataLogFile r;
    ASSERT_NO_FATAL_FAILURE(OpenAndReadHeader(r, path));
    RawRecordTime t;
    wxString values;
    ASSERT_EQ(LOG_DAMAGED_RECORD, r.ReadRecordRaw(t, values));
    uint64_t calls = 1;  // that one and those still searching
    int rc;
    while ((rc = r.ReadRecordRaw(t, values)) == LOG_SEARCHING && calls <= heads.size()) ++calls;
    for (uint32_t i = 0; i < 100; ++i) {
        if (i > 0) rc = r.ReadRecordRaw(t, values);
        ASSERT_EQ(LOG_OK, rc) << "record " << i;
        EXPECT_EQ(i % 60, t.second) << "record " << i;
        EXPECT_EQ(text(i), values.Strip(wxString::trailing)) << "record " << i;
    }
    EXPECT_EQ(LOG_END_OF_FILE, r.ReadRecordRaw(t, values));
    // The search runs from the first head to the first record.
    const uint64_t positions = heads.size();
    EXPECT_GE(calls, positions / DataLogFile::kSearchStep);
    EXPECT_LE(calls, positions / DataLogFile::kSearchStep + 2);

    // The repaired copy holds exactly the records.
    wxString copyPath;
    ASSERT_TRUE(DataLogFile::RepairLogFile(W(path), &copyPath));
    DataLogFile c;
    ASSERT_TRUE(c.Open(copyPath, 1));
    ASSERT_EQ(0, c.ReadHeader());
    EXPECT_EQ(100u, c.m_recordCount);
    EXPECT_TRUE(c.IsComplete());
    for (uint32_t i = 0; i < 100; ++i) {
        ASSERT_EQ(LOG_OK, c.ReadRecordRaw(t, values)) << "record " << i;
        EXPECT_EQ(text(i), values.Strip(wxString::trailing)) << "record " << i;
    }
}

// A file that is still being written, seen at every length of its last records:
// each read up to the end returns the records that are whole, then "end of file";
// once the file has grown, reading goes on with the rest, nothing lost or read
// twice. Also behind a damaged stretch whose end the search had not seen yet.
TEST(DataLogFileRead, FileBeingWrittenReadsOnFromWhereItStopped) {
    struct Layout {
        const char* what;
        unsigned width;
        std::string text;  // of every record
        size_t falseHeads;
    } layouts[] = {
        {"texts of width W", 11, "-23.5;-18.0", 0},
        {"texts longer than W", 10, "-23.5;-18.0", 0},
        {"texts of width W behind false heads", 11, "-23.5;-18.0", 2000},
    };
    TempDir dir;
    const std::string path = dir.file("growing.ldf");
    for (const Layout& layout : layouts) {
        HeaderSpec h;
        h.width = layout.width;
        h.count = 4;
        const std::string head = Header(h) + ldf::FalseHeads(layout.falseHeads, 11, DataLogFile::kMaxTextBytes);
        std::string full = head;
        for (unsigned i = 0; i < 4; ++i) full += Record(1, 0, i, 0, layout.text, layout.width);
        const size_t recordSize = 11 + layout.text.size();
        // Every length from the end of record 1 to the end of record 3.
        for (size_t cut = head.size() + recordSize; cut <= full.size() - recordSize; ++cut) {
            // A longer text cut after exactly W characters looks like a record of
            // width W with a damaged count at the end of the file: the usual width wins.
            if (layout.width < layout.text.size() && (cut - head.size()) % recordSize == 11 + layout.width) continue;
            SCOPED_TRACE(testing::Message() << layout.what << ", cut at " << cut);
            ASSERT_TRUE(WriteFileBytes(path, full.substr(0, cut)));
            DataLogFile r;
            ASSERT_NO_FATAL_FAILURE(OpenAndReadHeader(r, path));
            std::vector<unsigned> seconds;
            int damaged = 0;
            auto readToTheEnd = [&] {
                RawRecordTime t;
                wxString values;
                for (int calls = 0; calls < 1000; ++calls) {
                    const int rc = r.ReadRecordRaw(t, values);
                    if (rc == LOG_END_OF_FILE) return;
                    if (rc == LOG_DAMAGED_RECORD) ++damaged;
                    if (rc == LOG_OK) {
                        seconds.push_back(t.second);
                        EXPECT_EQ(W(layout.text), values.Strip(wxString::trailing));
                    }
                }
                ADD_FAILURE() << "no end of file";
            };
            readToTheEnd();
            const size_t whole = (cut - head.size()) / recordSize;
            EXPECT_EQ(whole, seconds.size());
            readToTheEnd();  // nothing new: still at the end
            EXPECT_EQ(whole, seconds.size());
            ASSERT_TRUE(WriteFileBytes(path, full));
            readToTheEnd();
            EXPECT_EQ((std::vector<unsigned>{0, 1, 2, 3}), seconds);
            EXPECT_EQ(layout.falseHeads > 0 ? 1 : 0, damaged);
        }
    }
}

// What every reader takes as a record's values, and what makes it damaged.
TEST(DataLogFileFormat, RecordValuesRule) {
    struct Case {
        const char* text;
        size_t count;
        bool ok;
        std::vector<double> values;
    } cases[] = {
        {"-23.4;-18.2", 2, true, {-23.4, -18.2}},
        {"-23.4;-18.2   ", 2, true, {-23.4, -18.2}},  // filling blanks
        {" -23.4 ; +3;", 2, true, {-23.4, 3.0}},      // blanks around fields, "+", a final ";"
        {".5;-1.;1e1", 3, true, {0.5, -1.0, 10.0}},
        {"", 0, true, {}},
        {"    ", 0, true, {}},
        {"-23.4;-18.2", 3, false, {}},  // a field missing
        {"-23.4;-18.2;-1", 2, false, {}},  // a field too many
        {"-23.4", 0, false, {}},
        {"", 1, false, {}},
        {"-23.4;;-18.2", 3, false, {}},  // an empty field
        {"-23.4;-18.2;;", 2, false, {}},
        {"-2\x01xy#.4;-18.2", 2, false, {}},  // junk after the leading digits
        {"-23.4;12abc", 2, false, {}},
        {"-23.4 5;-18.2", 2, false, {}},
        {"-23,4;-18.2", 2, false, {}},
        {"nan;-18.2", 2, false, {}},
        {"-23.4;inf", 2, false, {}},
        {"-inf;-18.2", 2, false, {}},
        {"-23.4;+infinity", 2, false, {}},
        {"1e39;-18.2", 2, false, {}},  // beyond a float
        {"1e999;-18.2", 2, false, {}},
        {"-1e999;-18.2", 2, false, {}},
        {"+-3;-18.2", 2, false, {}},
        {"-;-18.2", 2, false, {}},
        {"0x10;-18.2", 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" for " << c.count);
        std::vector<double> got(c.count + 1, 99.0);
        EXPECT_EQ(c.ok, DataLogFile::ParseRecordValues(c.text, c.count, got.data()));
        if (c.ok) {
            for (size_t i = 0; i < c.count; ++i) EXPECT_DOUBLE_EQ(c.values[i], got[i]) << i;
        }
        EXPECT_EQ(99.0, got[c.count]) << "written beyond count";
    }
    // The NUL inside a field, spelled out (a C string would end at it).
    double v[2];
    EXPECT_FALSE(DataLogFile::ParseRecordValues(std::string_view("-2\0xy#.4;-18.2", 14), 2, v));
    EXPECT_FALSE(DataLogFile::ParseRecordValues(std::string_view("-23.4;-18\0", 10), 2, v));

    DataLogFile f;
    f.m_channelCount = 2;
    EXPECT_EQ(2u, f.ValuesPerRecord());  // k = 0 counts as one value per channel
    f.m_valuesPerChannel = 10;
    EXPECT_EQ(20u, f.ValuesPerRecord());
}

TEST(DataLogFileRead, RecordCutShortCanBeReadOnceTheWriterFinishesIt) {
    // The viewer reads today's files while the server appends to them.
    TempDir dir;
    const std::string path = dir.file("live.ldf");
    Writer w(path);
    ASSERT_FALSE(w.f.WriteRecordRaw(T(1, 0, 0, 0), "1;2", true));
    DataLogFile r;
    ASSERT_NO_FATAL_FAILURE(OpenAndReadHeader(r, path));
    RawRecordTime t;
    wxString text;
    ASSERT_EQ(0, r.ReadRecordRaw(t, text));
    EXPECT_EQ(LOG_END_OF_FILE, r.ReadRecordRaw(t, text));
    ASSERT_FALSE(w.f.WriteRecordRaw(T(1, 0, 1, 0), "3;4", true));
    ASSERT_EQ(0, r.ReadRecordRaw(t, text));
    EXPECT_EQ(1, t.second);
}

TEST(DataLogFileRead, OnlyRegularFilesOpen) {
    TempDir dir;
    EXPECT_FALSE(DataLogFile().Open(W(dir.path()), 1));
    const std::string fifo = dir.file("fifo.ldf");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    EXPECT_FALSE(DataLogFile().Open(W(fifo), 1));  // and does not wait for a writer
    EXPECT_FALSE(DataLogFile().Open(W(dir.file("missing.ldf")), 1));
    EXPECT_FALSE(DataLogFile().Open(wxString(), 1));
}

TEST(DataLogFileCopy, CopyHeaderTakesTheHeaderFieldsOnly) {
    TempDir dir;
    const std::string path = dir.file("src.ldf");
    {
        Writer w(path, {4, 2, 1});
        ASSERT_FALSE(w.f.WriteRecordRaw(T(1, 0, 0, 0), "1", true));
    }
    DataLogFile src;
    ASSERT_TRUE(src.Open(W(path), 1));
    ASSERT_EQ(0, src.ReadHeader());
    DataLogFile dst;
    dst.m_channelTypes[5] = 9;
    dst.CopyHeader(src);
    EXPECT_EQ(src.m_name, dst.m_name);
    EXPECT_EQ(src.m_time, dst.m_time);
    EXPECT_EQ(48000, dst.m_sampleRate);
    EXPECT_EQ(3, dst.m_channelCount);
    EXPECT_EQ(2, dst.m_channelTypes[1]);
    EXPECT_EQ(0, dst.m_channelTypes[5]);
    EXPECT_EQ(1u, dst.m_recordCount);
    EXPECT_EQ(src.m_dataStart, dst.m_dataStart);
    EXPECT_EQ(src.m_recordWidth, dst.m_recordWidth);
    EXPECT_EQ(0, dst.m_openMode);
    EXPECT_FALSE(dst.IsComplete());  // no file of its own
}

TEST(DataLogFileRepair, MakesAWholeCopyAndLeavesTheSourceAlone) {
    TempDir dir;
    const std::string path = dir.file("broken.ldf");
    {
        Writer w(path, {0, 1});  // W = 11
        ASSERT_FALSE(w.f.WriteRecordRaw(T(1, 0, 0, 0), "-20.0;-30.0", true));
        ASSERT_FALSE(w.f.WriteRecordRaw(T(1, 0, 1, 100), "-20.04;-130.0", true));  // over-long
        ASSERT_FALSE(w.f.WriteRecordRaw(T(1, 0, 2, 0), "   ", true));               // empty: dropped
        ASSERT_FALSE(w.f.WriteRecordRaw(T(1, 0, 3, 0), "-1.25;x", true));           // no number: dropped
        ASSERT_FALSE(w.f.WriteRecordRaw(T(1, 0, 4, 0), "-5.55;-6.666", true));      // over-long
        ASSERT_FALSE(w.f.WriteRecordRaw(T(1, 0, 5, 0), "-7.0;-8.0", true));
    }
    // A torn tail: the last record loses its last bytes, the count stays 6.
    std::string source = ReadFileBytes(path);
    source.resize(source.size() - 3);
    ASSERT_TRUE(WriteFileBytes(path, source));
    ASSERT_TRUE(WriteFileBytes(path + ".new", "someone else's"));

    int busyShown = 0;
    std::weak_ptr<void> token;
    DataLogFile::SetBusyHook([&](const wxString& message) {
        EXPECT_EQ("Please wait, repairing file...", message);
        ++busyShown;
        auto t = std::make_shared<int>(0);
        token = t;
        return std::shared_ptr<void>(t);
    });
    wxString copyPath;
    const bool ok = DataLogFile::RepairLogFile(W(path), &copyPath);
    DataLogFile::SetBusyHook(nullptr);
    ASSERT_TRUE(ok);
    EXPECT_EQ(1, busyShown);
    EXPECT_TRUE(token.expired());
    EXPECT_EQ(W(path + ".new2"), copyPath);
    EXPECT_EQ("someone else's", ReadFileBytes(path + ".new"));
    EXPECT_EQ(source, ReadFileBytes(path));

    DataLogFile r;
    ASSERT_TRUE(r.Open(copyPath, 1));
    ASSERT_EQ(0, r.ReadHeader());
    EXPECT_EQ("Studio1", r.m_name);
    EXPECT_EQ("2015-05-03 14:05:09", r.m_time.Format("%Y-%m-%d %H:%M:%S"));
    EXPECT_EQ(3u, r.m_recordCount);
    EXPECT_TRUE(r.IsComplete());
    struct Expect { unsigned second; uint32_t ms; const char* text; };
    const Expect expected[] = {
        {0, 0, "-20.0;-30.0"},
        {1, 100, "-20.0;-97.0"},
        {4, 0, "-5.5;-6.7"},
    };
    RawRecordTime t;
    wxString text;
    for (const Expect& e : expected) {
        ASSERT_EQ(0, r.ReadRecordRaw(t, text));
        EXPECT_EQ(e.second, t.second);
        EXPECT_EQ(e.ms, t.millisecond);
        EXPECT_EQ(e.text, text.Strip(wxString::trailing));
    }
}
