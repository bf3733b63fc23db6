// Writes and reads back protocol files of a 2-channel sender with 10 values per
// channel (record width 119) through DataLogFile, and the same bytes with plain
// buffered stdio, and prints records per second for each.
//
//   logfile_bench [folder] [records]     defaults: $TMPDIR or /tmp, 1000000
#include "DataLogFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    std::printf("failures: %d (checksum %llu)\n", failures, static_cast<unsigned long long>(checksum));
    return failures ? 1 : 0;
}
