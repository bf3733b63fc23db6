// Viewer computations over a full day of one sender (a PEAK and a sub-second
// LOUDNESS channel, ten values per second, 86,400 records): the scan of the
// protocol file, smoothing, the statistics of the whole day and of one hour, and
// an as-run import of 500 items. Prints medians in milliseconds beside the time
// to read the file's bytes alone.
//
// Run by hand: viewer_bench [folder] [repeats]
#include <fcntl.h>
#include <unistd.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AsRunImport.h"
#include "DataLogFile.h"
#include "LogScan.h"
#include "LoudnessStats.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs fn repeats times and returns the middle of the sorted timings, the upper middle one for an
// even count; repeats must be at least 1, which main ensures with std::max.
double MedianMs(int repeats, const std::function<void()>& fn) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        auto t0 = Clock::now();
        fn();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void U8(std::string& b, uint8_t v) { b.push_back(static_cast<char>(v)); }
// Little-endian, lowest byte first: 0x01020304 is written as 04 03 02 01.
void U32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// The length goes first as a U32, so "Studio1" takes 4 + 7 bytes.
void Str(std::string& b, const std::string& s) {
    U32(b, static_cast<uint32_t>(s.size()));
    b += s;
}

// The bytes of the day's protocol file, built from the file layout.
std::string DayFile() {
    // With k = 10 the width is 2*5*10 + 2*10 - 1 = 119, small enough for the single byte it is
    // written as.
    const int k = 10;
    const int width = 2 * 5 * k + 2 * k - 1;
    std::string b;
    U32(b, 86400);
    U8(b, static_cast<uint8_t>(width));
    Str(b, LOG_FILE_SIGNATURE);
    U8(b, 2);
    Str(b, "Studio1");
    U32(b, 2015);
    U8(b, 3);
    U8(b, 2);
    U8(b, 0);
    U8(b, 0);
    U8(b, 0);
    U32(b, 48000);
    U8(b, k);
    U8(b, 4);  // mode: channel sum; ITU sum
    U8(b, 0);
    U8(b, 3);  // ten values per second
    U8(b, 2);
    U8(b, 0);  // PEAK
    U8(b, 4);  // LOUDNESS with sub-second values
    Str(b, "");
    char num[16];
    // One record per second of the day, 86,400 in all, each holding 2 x k values joined by ';'.
    for (uint32_t s = 0; s < 86400; ++s) {
        // A programme that changes level every few minutes, with a wobble.
        const double base = -23.0 + 6.0 * std::sin(s / 600.0) - 4.0 * ((s / 1800) % 3);
        std::string text;
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < k; ++i) {
                double v = base + 0.9 * std::sin((s * 10 + i) * 0.37) + (ch == 0 ? 15.0 : 0.0);
                std::snprintf(num, sizeof num, "%.1f", v);
                if (!text.empty()) text += ';';
                text += num;
            }
        }
        // A shorter text is padded with spaces to width; a longer one is kept whole, and Str
        // records its true length.
        text.resize(std::max<size_t>(text.size(), width), ' ');
        // The time is three bytes (hours, minutes, seconds) and then a zero U32: s = 3725 gives 1,
        // 2, 5.
        U8(b, static_cast<uint8_t>(s / 3600));
        U8(b, static_cast<uint8_t>((s / 60) % 60));
        U8(b, static_cast<uint8_t>(s % 60));
        U32(b, 0);
        Str(b, text);
    }
    return b;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Reports success only if every byte was written and the close also succeeded.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Reads the whole file through one reused buffer; returns the byte count.
size_t ReadAll(const std::string& path) {
    // The static buffer is shared by every call. A read error ends the loop just as end of file
    // does, and a file that cannot be opened counts 0, so either case makes the caller's size
    // check abort.
    static char buf[1 << 16];
    size_t n = 0;
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    ssize_t r;
    while ((r = ::read(fd, buf, sizeof buf)) > 0) n += static_cast<size_t>(r);
    ::close(fd);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    wxInitializer init;
    if (!init.IsOk()) return 1;
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    const std::string ldf = folder + "/Studio1_2015-04-02_00-00-00.ldf";
    const std::string list = folder + "/viewer_bench_asrun.csv";

    const std::string bytes = DayFile();
    if (!WriteAll(ldf, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", ldf.c_str());
        return 1;
    }
    std::string asrun = "Date 2015-04-02|Duration|Title\r\n";
    // Item i starts at i*172 + 30 s and lasts 150 + i%20 s. Item 0 starts at 00:00:30 and runs
    // 2:30. Item 499 starts at 85,858 s, 23:50:58, and runs 169 s. So the list spans the day.
    for (int i = 0; i < 500; ++i) {
        int s = i * 172 + 30, d = 150 + i % 20;
        char line[128];
        std::snprintf(line, sizeof line, "2015-04-02 %02d:%02d:%02d:00|00:%02d:%02d:00|Item %d|ID%d\r\n", s / 3600,
                      (s / 60) % 60, s % 60, d / 60, d % 60, i, 1000 + i);
        asrun += line;
    }
    if (!WriteAll(list, asrun)) {
        std::fprintf(stderr, "cannot write %s\n", list.c_str());
        return 1;
    }
    const wxString ldfPath = wxString::FromUTF8(ldf.c_str());

    std::printf("full day: 86,400 records, PEAK + LOUDNESS (type 4), 10 values per second, %zu bytes\n", bytes.size());
    std::printf("median of %d runs, milliseconds\n", repeats);

    double readBytes = MedianMs(repeats, [&] {
        if (ReadAll(ldf) != bytes.size()) std::abort();
    });
    std::printf("  read the file's bytes alone            %8.2f\n", readBytes);

    // Reads record by record without building curves, to set beside the raw byte read and the
    // scan.
    double readRecords = MedianMs(repeats, [&] {
        DataLogFile f;
        if (!f.Open(ldfPath, 1) || f.ReadHeader() != 0) std::abort();
        RawRecordTime t;
        std::string text;
        for (uint32_t j = 0; j < f.m_recordCount; ++j)
            if (f.ReadRecordBytes(t, text) != 0) std::abort();
    });
    std::printf("  read every record (DataLogFile)        %8.2f\n", readRecords);

    std::unique_ptr<CurveListData> loaded;
    double scan = MedianMs(repeats, [&] {
        DataLogFile f;
        if (!f.Open(ldfPath, 1) || f.ReadHeader() != 0) std::abort();
        loaded = std::make_unique<CurveListData>();  // fresh arrays, as for every file the viewer adds
        ScanProtocolFile(f, *loaded, ScanYield{[] {}, std::chrono::milliseconds(40)});
        // The checks require one entry per record and 10 sub-second values each, 86,400 x 10 =
        // 864,000; the last repeat's data stays in loaded for everything below.
        if (loaded->m_count != 86400 || loaded->m_subValues.size() != 864000) std::abort();
    });
    CurveListData& data = *loaded;
    std::printf("  scan into the plot data                %8.2f\n", scan);

    {
        // The copy is restored before each run, so every repeat smooths the same input, and once
        // more afterwards, so the statistics read the unsmoothed curve.
        std::vector<float> original = data.m_values[1];
        double smooth = MedianMs(repeats, [&] {
            data.m_values[1] = original;
            SmoothCurve(data.m_count, data.m_values[1].data(), AverageHalfWindow(240, 4, 3));
        });
        data.m_values[1] = original;
        std::printf("  smooth a loudness curve, window 240 s  %8.2f\n", smooth);
    }

    const PlotFiles files = {&data};
    LoudnessHistograms hist;
    ProgrammeLoudness pl;
    MaxAndRms mr;
    double day = MedianMs(repeats * 3, [&] {
        // The same span is given in two units: 172800u * 500u = 86,400,000 ms for the programme
        // loudness, and 172,800 steps for max and RMS.
        pl = ComputeProgrammeLoudness(files, 0, 172800u * 500u, hist);
        mr = ComputeMaxAndRms(files, 0, 172800, !pl.hasSubSeconds);
    });
    std::printf("  statistics of the whole day            %8.2f   (PL %.1f LUFS, LRA %.1f LU, TP %.1f dB)\n", day,
                pl.pl, pl.lra, mr.peak);
    double hour = MedianMs(repeats * 3, [&] {
        // 12:00 to 13:00 is 43,200,000 to 46,800,000 ms, or 86,400 to 93,600 steps.
        pl = ComputeProgrammeLoudness(files, 12u * 3600000u, 13u * 3600000u, hist);
        mr = ComputeMaxAndRms(files, 12 * 7200, 13 * 7200, !pl.hasSubSeconds);
    });
    std::printf("  statistics of one hour (12:00-13:00)   %8.2f   (PL %.1f LUFS, LRA %.1f LU)\n", hour, pl.pl, pl.lra);

    AvecoParser parser;
    ImportOutcome outcome;
    double import = MedianMs(repeats, [&] {
        outcome = ImportAsRunList(wxString::FromUTF8(list.c_str()), "2015-04-02", files, wxString(), parser, hist);
        if (outcome.code != ImportOutcome::SAVED || parser.m_items.size() != 501) std::abort();
    });
    std::printf("  as-run import, 500 items over the day  %8.2f   (parse, measure, write)\n", import);
    // Measures the last import's items again on their own, and the next step rewrites their result
    // bytes, so both parts can be set against the whole import.
    double measure = MedianMs(repeats, [&] { ComputeItemFigures(parser.m_items, files, hist); });
    std::printf("    of which measuring the 500 items     %8.2f\n", measure);
    const std::string result = CalculatedFileBytes(parser.m_items);
    double write = MedianMs(repeats, [&] {
        if (!ReplaceFileAtomically(outcome.outputPath, result)) std::abort();
    });
    std::printf("    of which writing the result (fsync)  %8.2f\n", write);

    // The generated inputs and the import's result file are removed; the folder itself is left.
    std::remove(ldf.c_str());
    std::remove(list.c_str());
    std::remove(outcome.outputPath.utf8_str());
    return 0;
}
