// Loaded protocol-file data built directly, for the statistics and the import.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "CurveListData.h"
#include "LoudnessStats.h"

// A loaded file built directly: one record per second from fromSec to toSec
// (exclusive) with the given channel types; sub-second values (sub mode 0: five
// per second, 1: ten) at t - D + i*C for the record at t, levels from sub(ms).
struct FileSpec {
    std::vector<int> types = {0, 4};
    int subMode = 0;  // -1 none
    uint32_t fromSec = 0, toSec = 0;
    std::function<float(int64_t ms)> sub = [](int64_t) { return -23.0f; };
    std::function<float(int ch, uint32_t sec)> sample = [](int, uint32_t) { return -10.0f; };
};

inline std::unique_ptr<CurveListData> MakeFile(const FileSpec& s) {
    auto d = std::make_unique<CurveListData>();
    d->Reset(static_cast<int>(s.types.size()));
    d->m_subMode = s.subMode;
    const int per = s.subMode == 1 ? 10 : 5;
    const int offset = s.subMode == 1 ? 900 : 800;
    const int spacing = s.subMode == 1 ? 100 : 200;
    for (uint32_t sec = s.fromSec; sec < s.toSec; ++sec) {
        const int64_t t = static_cast<int64_t>(sec) * 1000;
        for (size_t k = 0; k < s.types.size(); ++k) {
            d->m_types[k] = s.types[k];
            d->m_values[k].push_back(s.sample(static_cast<int>(k), sec));
            d->m_times[k].push_back(static_cast<int32_t>(sec * 2));
        }
        if (s.subMode >= 0) {
            for (int i = 0; i < per; ++i) {
                int64_t st = std::max<int64_t>(t - offset + i * spacing, 1);
                d->m_subTimes.push_back(static_cast<int32_t>(st));
                d->m_subValues.push_back(s.sub(st));
            }
        }
        d->m_lastTime = static_cast<int32_t>(t);
        ++d->m_count;
    }
    return d;
}

// The plot of 2015-04-02 that the sample list is measured against: one file
// from 06:00 to 08:00 (loudness -23 and PEAK -3 in the first hour, -30 and -10
// in the second) and one from 23:40 to the end of the day (-20, PEAK -1), both
// with five sub-second values per second. The viewer window's import command
// is measured against it too and must write the same file.
struct SamplePlot {
    std::unique_ptr<CurveListData> morning, night;
    PlotFiles files;
    SamplePlot() {
        FileSpec a;
        a.fromSec = 6 * 3600;
        a.toSec = 8 * 3600;
        a.sub = [](int64_t ms) { return (ms + 999) / 1000 < 7 * 3600 ? -23.0f : -30.0f; };  // by record
        a.sample = [](int ch, uint32_t sec) {
            bool first = sec < 7 * 3600;
            return ch == 0 ? (first ? -3.0f : -10.0f) : (first ? -23.0f : -30.0f);
        };
        FileSpec b;
        b.fromSec = 23 * 3600 + 40 * 60;
        b.toSec = 86400;
        b.sub = [](int64_t) { return -20.0f; };
        b.sample = [](int ch, uint32_t) { return ch == 0 ? -1.0f : -20.0f; };
        morning = MakeFile(a);
        night = MakeFile(b);
        files = {morning.get(), night.get()};
    }
};
