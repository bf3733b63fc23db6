// Writes and reads back protocol files of a 2-channel sender with 10 values per
// channel (record width 119) through DataLogFile, and the same bytes with plain
// buffered stdio, and prints records per second for each. Then reads a damaged
// file of the same sender, record heads with false text counts followed by 100
// sound records, against an undamaged file of the same size, reading every record
// up to the end of the file as the viewer's scan does.
//
//   logfile_bench [folder] [records] [damaged MB]   defaults: $TMPDIR or /tmp, 1000000, 20
#include "DataLogFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/init.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Report(const char* what, uint32_t records, double seconds, uint64_t bytes) {
    std::printf("%-52s %8.3f s  %12.0f records/s  %8.1f MB/s\n", what, seconds, records / seconds,
                bytes / seconds / 1e6);
}

RawRecordTime TimeOf(uint32_t i) {
    // 10 readings per second, wrapping at midnight.
    const uint32_t ms = (i * 100u) % 86400000u;
    RawRecordTime t;
    t.hour = static_cast<uint8_t>(ms / 3600000u);
    t.minute = static_cast<uint8_t>(ms / 60000u % 60u);
    t.second = static_cast<uint8_t>(ms / 1000u % 60u);
    t.millisecond = ms % 1000u;
    return t;
}

// 20 values of 5 characters ("-23.4"), 119 characters in all.
std::string ValuesOf(uint32_t i) {
    std::string s;
    for (int v = 0; v < 20; ++v) {
        if (v) s += ';';
        const unsigned tenth = (i * 7u + v * 13u) % 900u;  // -10.0 .. -99.9
        s += '-';
        s += std::to_string(10 + tenth / 10);
        s += '.';
        s += std::to_string(tenth % 10);
    }
    return s;
}

bool StartFile(DataLogFile& f, const std::string& path) {
    if (!f.Open(wxString::FromUTF8(path.c_str()), 2)) return false;
    f.m_name = "Bench";
    f.m_sampleRate = 48000;
    f.m_mode = 4;
    f.m_integration = 0;
    f.m_valuesPerChannel = 10;
    f.m_channelCount = 2;
    f.m_channelTypes[0] = 4;
    f.m_channelTypes[1] = 4;
    return f.WriteHeader() == LOG_OK;
}

void PutU32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutHead(std::string& b, const RawRecordTime& t, uint32_t count) {
    b.push_back(static_cast<char>(t.hour));
    b.push_back(static_cast<char>(t.minute));
    b.push_back(static_cast<char>(t.second));
    PutU32(b, t.millisecond);
    PutU32(b, count);
}

// A header of the bench's sender through DataLogFile, then the record bytes given,
// with the header's count set to counted.
bool WriteFileWith(const std::string& path, const std::string& records, uint32_t counted) {
    std::remove(path.c_str());
    {
        DataLogFile f;
        if (!StartFile(f, path) || !f.Close()) return false;
    }
    FILE* out = std::fopen(path.c_str(), "r+b");
    if (!out) return false;
    std::string count;
    PutU32(count, counted);
    bool ok = std::fwrite(count.data(), 1, 4, out) == 4 && std::fseek(out, 0, SEEK_END) == 0 &&
              std::fwrite(records.data(), 1, records.size(), out) == records.size();
    return std::fclose(out) == 0 && ok;
}

// A hostile file: record heads with sound times whose text counts are false
// (above W, at most kMaxTextBytes). Every count leads 3 bytes into a later head,
// where its millisecond's low byte (24 or more) is no hour, and what would be a
// count there is too large, so that no count is confirmed by what follows it;
// those near the end run past the end of the file. Then 100 sound records.
std::string FalseHeads(size_t bytes, uint32_t& counted) {
    std::string b;
    b.reserve(bytes + 16000);
    uint32_t seed = 1946, i = 0;
    while (b.size() + 100 * 130 < bytes) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t count = 11u * (11u + (seed >> 8) % (DataLogFile::kMaxTextBytes / 11u - 11u)) + 3u;
        RawRecordTime t;
        t.hour = static_cast<uint8_t>(10 + i % 12);
        t.minute = static_cast<uint8_t>(i / 12 % 60);
        t.second = static_cast<uint8_t>(1 + i / 720 % 59);
        t.millisecond = 24 + i % 230 + 256 * (i % 3);
        PutHead(b, t, count);
        ++i;
    }
    for (uint32_t j = 0; j < 100; ++j) {
        const std::string text = ValuesOf(j);
        PutHead(b, TimeOf(j), static_cast<uint32_t>(text.size()));
        b += text;
    }
    counted = i + 100;
    return b;
}

std::string SoundRecords(size_t bytes, uint32_t& counted) {
    std::string b;
    b.reserve(bytes + 130);
    uint32_t i = 0;
    for (; b.size() + 130 <= bytes; ++i) {
        const std::string text = ValuesOf(i);
        PutHead(b, TimeOf(i), static_cast<uint32_t>(text.size()));
        b += text;
    }
    counted = i;
    return b;
}

struct ReadAllStats {
    double seconds = 0;         // reading alone, to the end of the file
    double parsedSeconds = 0;   // the same, each text's values parsed as every reader does
    double longestCall = 0;     // seconds, the longest single read call
    uint32_t calls = 0;
    uint32_t usable = 0;        // records read whose text holds the header's values
    std::map<int, uint32_t> results;  // read result -> how often
};

bool AtTheEnd(int rc) { return rc == LOG_END_OF_FILE || rc == LOG_NO_RECORDS || rc == LOG_NOT_OPEN; }

// Reads records in order until the end of the file, as a whole; the parsed
// records in *usable when asked.
double TimeReadToTheEnd(const wxString& name, bool parse, uint32_t* usable = nullptr) {
    DataLogFile f;
    RawRecordTime t;
    std::string text;
    auto t0 = Clock::now();
    if (!f.Open(name, 1) || f.ReadHeader() != LOG_OK) return 0;
    std::vector<double> values(f.ValuesPerRecord());
    uint32_t n = 0;
    const uint64_t cap = f.FileSize() + 10;  // a reader that does not advance stops here
    for (uint64_t calls = 0; calls < cap; ++calls) {
        const int rc = f.ReadRecordBytes(t, text);
        if (AtTheEnd(rc)) break;
        if (parse && rc == LOG_OK && DataLogFile::ParseRecordValues(text, values.size(), values.data())) ++n;
    }
    if (usable) *usable = n;
    return Seconds(t0);
}

// Medians of 5 timed runs, then one run timing every call.
ReadAllStats ReadToTheEnd(const std::string& path) {
    ReadAllStats s;
    const wxString name = wxString::FromUTF8(path.c_str());
    std::vector<double> plain, parsed;
    for (int r = 0; r < 5; ++r) {
        plain.push_back(TimeReadToTheEnd(name, false));
        parsed.push_back(TimeReadToTheEnd(name, true, &s.usable));
    }
    std::sort(plain.begin(), plain.end());
    std::sort(parsed.begin(), parsed.end());
    s.seconds = plain[2];
    s.parsedSeconds = parsed[2];

    DataLogFile f;
    if (!f.Open(name, 1) || f.ReadHeader() != LOG_OK) return s;
    RawRecordTime t;
    std::string text;
    const uint64_t cap = f.FileSize() + 10;
    for (; s.calls < cap; ++s.calls) {
        auto c0 = Clock::now();
        const int rc = f.ReadRecordBytes(t, text);
        s.longestCall = std::max(s.longestCall, Seconds(c0));
        ++s.results[rc];
        if (AtTheEnd(rc)) break;
    }
    return s;
}

void ReportReadAll(const char* what, const ReadAllStats& s) {
    std::printf("%-36s %8.2f ms %8.2f ms   %8.3f ms  %7u  %5u   ", what, s.seconds * 1e3, s.parsedSeconds * 1e3,
                s.longestCall * 1e3, s.calls, s.usable);
    for (const auto& r : s.results) std::printf(" %d:%u", r.first, r.second);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    wxInitializer init(argc, argv);
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
    const uint32_t n = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1000000u;
    const std::string base = folder + "/varnel-logfile-bench-" + std::to_string(::getpid());
    const std::string pathCounted = base + "-counted.ldf";
    const std::string pathDate = base + "-datetime.ldf";
    const std::string pathPlain = base + "-plain.bin";

    // Texts are prepared up front so that every variant times only the file work.
    std::vector<std::string> texts(1000);
    for (uint32_t i = 0; i < texts.size(); ++i) texts[i] = ValuesOf(i);
    std::vector<wxString> wxTexts(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) wxTexts[i] = wxString::FromAscii(texts[i].c_str());

    std::printf("%u records, 2 channels x 10 values, record width 119 (130 bytes per record)\n", n);
    int failures = 0;

    // DataLogFile, each record appended and the count rewritten (as the server does).
    {
        DataLogFile f;
        if (!StartFile(f, pathCounted)) return 1;
        auto t0 = Clock::now();
        for (uint32_t i = 0; i < n; ++i) failures += f.WriteRecordBytes(TimeOf(i), texts[i % texts.size()], true);
        if (!f.Close()) ++failures;
        Report("write  DataLogFile::WriteRecordBytes + count", n, Seconds(t0), f.m_dataStart + 130ull * n);
    }
    {
        const std::string pathUncounted = base + "-uncounted.ldf";
        DataLogFile f;
        if (!StartFile(f, pathUncounted)) return 1;
        auto t0 = Clock::now();
        for (uint32_t i = 0; i < n; ++i) failures += f.WriteRecordBytes(TimeOf(i), texts[i % texts.size()], false);
        if (!f.Close()) ++failures;
        Report("write  DataLogFile::WriteRecordBytes, no count", n, Seconds(t0), f.m_dataStart + 130ull * n);
        std::remove(pathUncounted.c_str());
    }
    {
        // The times are made before the clock starts: building a local wxDateTime
        // costs more than writing the record.
        const wxDateTime day = wxDateTime::Today();
        std::vector<wxDateTime> times(n);
        for (uint32_t i = 0; i < n; ++i) {
            const RawRecordTime t = TimeOf(i);
            times[i] = day;
            times[i].Set(t.hour, t.minute, t.second, static_cast<wxDateTime::wxDateTime_t>(t.millisecond));
        }
        DataLogFile f;
        if (!StartFile(f, pathDate)) return 1;
        auto t0 = Clock::now();
        for (uint32_t i = 0; i < n; ++i) failures += f.WriteRecord(times[i], wxTexts[i % wxTexts.size()]);
        if (!f.Close()) ++failures;
        Report("write  DataLogFile::WriteRecord (wxDateTime, wxString) + count", n, Seconds(t0), f.m_dataStart + 130ull * n);
    }
    // Plain buffered stdio: the same record bytes, no count rewrite.
    uint64_t plainBytes = 0;
    {
        auto t0 = Clock::now();
        FILE* out = std::fopen(pathPlain.c_str(), "wb");
        if (!out) return 1;
        std::string rec;
        for (uint32_t i = 0; i < n; ++i) {
            const RawRecordTime t = TimeOf(i);
            const std::string& text = texts[i % texts.size()];
            rec.assign({char(t.hour), char(t.minute), char(t.second)});
            for (int b = 0; b < 4; ++b) rec += char((t.millisecond >> (8 * b)) & 0xFF);
            for (int b = 0; b < 4; ++b) rec += char((text.size() >> (8 * b)) & 0xFF);
            rec += text;
            if (std::fwrite(rec.data(), 1, rec.size(), out) != rec.size()) ++failures;
            plainBytes += rec.size();
        }
        if (std::fclose(out) != 0) ++failures;
        Report("write  plain fwrite, same bytes, no count", n, Seconds(t0), plainBytes);
    }

    // Reading back.
    uint64_t checksum = 0;
    {
        DataLogFile f;
        auto t0 = Clock::now();
        if (!f.Open(wxString::FromUTF8(pathCounted.c_str()), 1) || f.ReadHeader() != LOG_OK) return 1;
        RawRecordTime t;
        std::string text;
        for (uint32_t i = 0; i < f.m_recordCount; ++i) {
            if (f.ReadRecordBytes(t, text) != LOG_OK) { ++failures; break; }
            checksum += t.millisecond + text.size();
        }
        Report("read   DataLogFile::ReadRecordBytes", f.m_recordCount, Seconds(t0), f.FileSize());
    }
    {
        DataLogFile f;
        auto t0 = Clock::now();
        if (!f.Open(wxString::FromUTF8(pathCounted.c_str()), 1) || f.ReadHeader() != LOG_OK) return 1;
        RawRecordTime t;
        wxString text;
        for (uint32_t i = 0; i < f.m_recordCount; ++i) {
            if (f.ReadRecordRaw(t, text) != LOG_OK) { ++failures; break; }
            checksum += t.millisecond + text.length();
        }
        Report("read   DataLogFile::ReadRecordRaw (wxString)", f.m_recordCount, Seconds(t0), f.FileSize());
    }
    {
        DataLogFile f;
        auto t0 = Clock::now();
        if (!f.Open(wxString::FromUTF8(pathDate.c_str()), 1) || f.ReadHeader() != LOG_OK) return 1;
        wxDateTime when;
        wxString text;
        for (uint32_t i = 0; i < f.m_recordCount; ++i) {
            if (f.ReadRecord(when, text) != LOG_OK) { ++failures; break; }
            checksum += when.GetMillisecond() + text.length();
        }
        Report("read   DataLogFile::ReadRecord (wxDateTime, wxString)", f.m_recordCount, Seconds(t0), f.FileSize());
    }
    {
        auto t0 = Clock::now();
        FILE* in = std::fopen(pathPlain.c_str(), "rb");
        if (!in) return 1;
        unsigned char head[11];
        std::string text;
        uint32_t records = 0;
        while (std::fread(head, 1, 11, in) == 11) {
            const uint32_t len = head[7] | (head[8] << 8) | (head[9] << 16) | (uint32_t(head[10]) << 24);
            if (len > 65536) { ++failures; break; }
            text.resize(len);
            if (std::fread(text.data(), 1, len, in) != len) { ++failures; break; }
            checksum += head[3] + text.size();
            ++records;
        }
        std::fclose(in);
        Report("read   plain fread, same bytes", records, Seconds(t0), plainBytes);
    }

    std::remove(pathCounted.c_str());
    std::remove(pathDate.c_str());
    std::remove(pathPlain.c_str());

    // A damaged file against an undamaged one of the same size.
    {
        const size_t damagedBytes = (argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 20ul) * 1000000ul;
        const std::string pathHeads = base + "-falseheads.ldf";
        const std::string pathSound = base + "-sound.ldf";
        uint32_t headsCounted = 0, soundCounted = 0;
        const std::string heads = FalseHeads(damagedBytes, headsCounted);
        const std::string sound = SoundRecords(heads.size(), soundCounted);
        if (!WriteFileWith(pathHeads, heads, headsCounted) || !WriteFileWith(pathSound, sound, soundCounted)) return 1;
        std::printf("\nread in order to the end of the file (medians of 5 runs), %zu bytes each\n", heads.size());
        std::printf("%-36s %11s %11s %13s %8s %7s  %s\n", "", "read", "+ values", "longest call", "calls",
                    "usable", "results (0 read, 5 end, 6 damaged, 9 searching)");
        const ReadAllStats sound5 = ReadToTheEnd(pathSound);
        ReportReadAll("undamaged, records of width W", sound5);
        const ReadAllStats heads5 = ReadToTheEnd(pathHeads);
        ReportReadAll("false heads, then 100 sound records", heads5);
        std::printf("damaged / undamaged: %.2f x reading alone, %.2f x with the values\n",
                    heads5.seconds / sound5.seconds, heads5.parsedSeconds / sound5.parsedSeconds);
        if (sound5.usable != soundCounted || heads5.usable != 100) ++failures;
        std::remove(pathHeads.c_str());
        std::remove(pathSound.c_str());
    }
    std::printf("failures: %d (checksum %llu)\n", failures, static_cast<unsigned long long>(checksum));
    return failures ? 1 : 0;
}
