// Loudness statistics of a plot's time range: the level histogram, programme
// loudness and loudness range (against BS.1770 gating and EBU Tech 3342 computed
// here over the same values), maxima, energy means and the range times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "LoudnessStats.h"
#include "PlotFixtures.h"

namespace {

TEST(LevelCounter, BinsOfATenthDecibel) {
    LevelCounter c;
    ASSERT_TRUE(c.Configure(970, -10.0f));
    struct Case {
        float level;
        int bin;  // -1: not counted
    } cases[] = {
        {-23.45f, 235}, {-23.44f, 234}, {0.04f, 0},      {-0.04f, 0},    {0.05f, -1},   {0.0f, 0},
        {-69.9f, 699},  {-70.0f, 700},  {-96.9f, 969},   {-96.94f, 969}, {-96.96f, -1}, {-97.0f, -1},
        {NAN, -1},      {INFINITY, -1}, {-INFINITY, -1}, {1e30f, -1},    {-1e30f, -1},
    };
    for (const Case& k : cases) {
        c.Reset();
        c.Add(k.level);
        SCOPED_TRACE(testing::Message() << "level " << k.level);
        if (k.bin < 0) {
            EXPECT_EQ(c.m_total, 0u);
        } else {
            EXPECT_EQ(c.m_total, 1u);
            EXPECT_EQ(c.m_bins[k.bin], 1u);
        }
    }
    EXPECT_DOUBLE_EQ(c.m_power[0], 1.0);
    EXPECT_NEAR(c.m_power[230], std::pow(10.0, -2.3), 1e-15);
    EXPECT_FALSE(c.Configure(0, -10.0f));
    EXPECT_FALSE(c.Configure(LevelCounter::MAX_BINS + 1, -10.0f));
    EXPECT_FALSE(c.Configure(10, 0.0f));
    EXPECT_EQ(c.m_binCount, 970u);

    LevelCounter coarse;  // constructed: 97 bins of 1 dB
    EXPECT_EQ(coarse.m_binCount, 97u);
    coarse.Add(-23.4f);
    EXPECT_EQ(coarse.m_bins[23], 1u);
}

TEST(LoudnessRange, CountedFromTheHistogram) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, int>> levels;  // level, how many
        float lra;
    } cases[] = {
        {"nothing", {}, NO_VALUE},
        {"only below the absolute gate", {{-75.0f, 20}}, NO_VALUE},
        {"ten in one bin", {{-23.0f, 10}}, 0.0f},
        {"a single value", {{-23.0f, 1}}, 0.0f},
        {"ten each at -20 and -30", {{-20.0f, 10}, {-30.0f, 10}}, 10.0f},
        // The relative gate (-20 dB below the mean, here about -40) drops -45.
        {"below the relative gate", {{-20.0f, 50}, {-45.0f, 50}}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelCounter h;
        h.Configure(970, -10.0f);
        for (auto [level, n] : c.levels)
            for (int i = 0; i < n; ++i) h.Add(level);
        EXPECT_FLOAT_EQ(LoudnessRangeFromHistogram(h), c.lra);
    }
}

// The Part's edge cases over small plots.
TEST(ProgrammeLoudness, EdgeCases) {
    LoudnessHistograms hist;
    {
        SCOPED_TRACE("empty plot");
        ProgrammeLoudness p = ComputeProgrammeLoudness({}, 0, 86400000, hist);
        EXPECT_FALSE(p.hasSubSeconds);
        EXPECT_EQ(p.itu, NO_VALUE);
        EXPECT_EQ(p.pl, NO_VALUE);
        EXPECT_EQ(p.lra, NO_VALUE);
        MaxAndRms m = ComputeMaxAndRms({}, 0, 172800, true);
        EXPECT_EQ(m.count, 0u);
        EXPECT_EQ(m.TpDisplay(), NO_VALUE);
        EXPECT_EQ(m.QppmDisplay(), NO_VALUE);
        EXPECT_EQ(m.rms, NO_VALUE);
    }
    {
        SCOPED_TRACE("constant -23.0");
        FileSpec s;
        s.fromSec = 3600;
        s.toSec = 3600 + 600;
        auto f = MakeFile(s);
        ProgrammeLoudness p = ComputeProgrammeLoudness({f.get()}, 0, 86400000, hist);
        EXPECT_TRUE(p.hasSubSeconds);
        EXPECT_NEAR(p.itu, -23.0f, 1e-4);
        EXPECT_NEAR(p.pl, -23.0f, 1e-4);
        EXPECT_NEAR(p.EbuIDisplay(false), 0.0f, 1e-4);
        EXPECT_NEAR(p.EbuIDisplay(true), -23.0f, 1e-4);
        EXPECT_FLOAT_EQ(p.lra, 0.0f);
    }
    {
        SCOPED_TRACE("everything between -70 and -96.9");
        FileSpec s;
        s.fromSec = 10;
        s.toSec = 100;
        s.sub = [](int64_t ms) { return -70.0f - static_cast<float>(ms % 260) / 10.0f; };
        auto f = MakeFile(s);
        ProgrammeLoudness p = ComputeProgrammeLoudness({f.get()}, 0, 86400000, hist);
        EXPECT_EQ(p.itu, NO_VALUE);
        EXPECT_EQ(p.pl, NO_VALUE);
        EXPECT_EQ(p.EbuIDisplay(false), NO_VALUE);
        EXPECT_EQ(p.lra, NO_VALUE);
        EXPECT_GT(hist.range.m_total, 0u);  // 3-second values were counted all the same
    }
    {
        SCOPED_TRACE("fewer values than one block: no loudness range");
        FileSpec s;
        s.subMode = 1;
        s.fromSec = 10;
        s.toSec = 20;
        auto f = MakeFile(s);
        ProgrammeLoudness p = ComputeProgrammeLoudness({f.get()}, 10000, 10500, hist);
        EXPECT_NEAR(p.pl, -23.0f, 1e-4);
        EXPECT_EQ(p.lra, NO_VALUE);
    }
}

TEST(ProgrammeLoudness, BlocksAndRangeBounds) {
    LoudnessHistograms hist;
    for (int mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "sub mode " << mode);
        FileSpec s;
        s.subMode = mode;
        s.fromSec = 100;
        s.toSec = 120;  // 20 records: 100 or 200 sub-second values
        auto f = MakeFile(s);
        ComputeProgrammeLoudness({f.get()}, 0, 86400000, hist);
        EXPECT_EQ(hist.loudness.m_total, mode ? 200u : 100u);
        EXPECT_EQ(hist.range.m_total, 20u);  // one 3-second value per 5 or 10 values

        // Both bounds inclusive: [a, b] with a and b on sub-second times.
        const uint32_t a = f->m_subTimes[7], b = f->m_subTimes[12];
        ComputeProgrammeLoudness({f.get()}, a, b, hist);
        EXPECT_EQ(hist.loudness.m_total, 6u);
        ComputeProgrammeLoudness({f.get()}, a + 1, b - 1, hist);
        EXPECT_EQ(hist.loudness.m_total, 4u);
        // a == b counts exactly the value at that millisecond.
        ComputeProgrammeLoudness({f.get()}, a, a, hist);
        EXPECT_EQ(hist.loudness.m_total, 1u);
        // end before start: nothing.
        ProgrammeLoudness p = ComputeProgrammeLoudness({f.get()}, b, a, hist);
        EXPECT_EQ(hist.loudness.m_total, 0u);
        EXPECT_EQ(p.pl, NO_VALUE);
    }
}

// Times that decrease somewhere (a file that starts at midnight, a clock set
// back) are walked in file order: values before the range are skipped, the first
// value after it ends the file.
TEST(ProgrammeLoudness, TimesThatGoBack) {
    CurveListData d;
    d.Reset(1);
    d.m_types[0] = 0;
    d.m_subMode = 0;
    const int32_t sub[] = {300, 1, 1, 0, 200, 400, 100, 300, 500, 700, 900};
    const int32_t half[] = {13, 12, 8, 9, 14, 16};
    for (int32_t t : sub) d.m_subTimes.push_back(t), d.m_subValues.push_back(-20.0f);
    for (int32_t t : half) d.m_times[0].push_back(t), d.m_values[0].push_back(-3.0f);
    d.m_count = 6;
    d.m_lastTime = 9000;
    d.m_subTimesSortedFrom = 6;
    d.m_timesSortedFrom = 2;
    auto walkSub = [&](uint32_t a, uint32_t b) {
        uint32_t n = 0;
        for (int32_t t : sub) {
            if (static_cast<uint32_t>(t) > b) break;
            if (static_cast<uint32_t>(t) >= a) ++n;
        }
        return n;
    };
    auto walkHalf = [&](int a, int b) {
        uint32_t n = 0;
        for (int32_t t : half) {
            if (t <= a) continue;
            if (t > b) break;
            ++n;
        }
        return n;
    };
    LoudnessHistograms hist;
    for (auto [a, b] : {std::pair<uint32_t, uint32_t>{0, 1000},
                        {1, 350},
                        {250, 1000},
                        {150, 1000},
                        {250, 1000},
                        {600, 1000},
                        {0, 0},
                        {450, 450}}) {
        ComputeProgrammeLoudness({&d}, a, b, hist);
        EXPECT_EQ(hist.loudness.m_total, walkSub(a, b)) << a << ".." << b;
    }
    for (auto [a, b] : {std::pair<int, int>{0, 20}, {10, 20}, {8, 13}, {9, 20}, {11, 20}, {12, 15}, {15, 20}}) {
        EXPECT_EQ(ComputeMaxAndRms({&d}, a, b, false).count, walkHalf(a, b)) << a << ".." << b;
    }
}

TEST(MaxAndRms, MaximaAndMeans) {
    FileSpec s;
    s.types = {0, 2, 3, 4};
    s.subMode = -1;
    s.fromSec = 1000;
    s.toSec = 1010;
    // PEAK rises by 1 dB per second from -20; QPPM -30; type 3 at -20, type 4 at -30.
    s.sample = [](int ch, uint32_t sec) {
        switch (ch) {
            case 0:
                return -20.0f + static_cast<float>(sec - 1000);
            case 1:
                return -30.0f;
            case 2:
                return -20.0f;
            default:
                return -30.0f;
        }
    };
    auto f = MakeFile(s);
    // Start exclusive: the sample at 1000 s (half-second 2000) is left out.
    MaxAndRms m = ComputeMaxAndRms({f.get()}, 2000, 2010, true);
    EXPECT_EQ(m.count, 5u);  // 1001 .. 1005 s
    EXPECT_FLOAT_EQ(m.peak, -15.0f);
    EXPECT_FLOAT_EQ(m.TpDisplay(), -15.0f);
    EXPECT_FLOAT_EQ(m.qppm, -30.0f);
    // Divided by the terms added (two per sample): the mean power of -20 and -30.
    EXPECT_NEAR(m.rms, 10.0 * std::log10((std::pow(10.0, -2.0) + std::pow(10.0, -3.0)) / 2), 1e-3);
    EXPECT_NEAR(m.irt, -20.0f, 1e-3);
    EXPECT_EQ(ComputeMaxAndRms({f.get()}, 2000, 2010, false).rms, NO_VALUE);
    // A start after the file's last record skips the file.
    EXPECT_EQ(ComputeMaxAndRms({f.get()}, 2020, 2100, true).count, 0u);
}

// Values that are not finite (a damaged file, or data built elsewhere) never
// reach a maximum, a mean or a histogram: the figures are those of the finite
// values alone.
TEST(Statistics, NonFiniteValuesNeverReachAFigure) {
    const float odd[] = {std::nanf(""), HUGE_VALF, -HUGE_VALF};
    FileSpec s;
    s.types = {0, 2, 3, 4};
    s.subMode = 0;
    s.fromSec = 1000;
    s.toSec = 1300;
    s.sample = [&odd](int ch, uint32_t sec) {
        if (sec % 7 == 3) return odd[(sec / 7 + ch) % 3];
        const float level[] = {-20.0f, -30.0f, -20.0f, -30.0f};
        return level[ch];
    };
    s.sub = [&odd](int64_t ms) { return ms / 200 % 11 == 4 ? odd[ms / 2200 % 3] : -23.0f; };
    auto f = MakeFile(s);
    const MaxAndRms m = ComputeMaxAndRms({f.get()}, 0, 172800, true);
    EXPECT_EQ(m.count, 300u - 43u);  // the 43 seconds with sec % 7 == 3 hold no finite value
    EXPECT_EQ(m.peak, -20.0f);
    EXPECT_EQ(m.qppm, -30.0f);
    EXPECT_NEAR(m.rms, 10.0 * std::log10((std::pow(10.0, -2.0) + std::pow(10.0, -3.0)) / 2), 1e-3);
    EXPECT_NEAR(m.irt, -20.0f, 1e-3);

    // A range whose samples hold nothing finite has no figures, and no peak is
    // marked as found (the import would write it as the item's true peak).
    FileSpec bad = s;
    bad.fromSec = 1300;
    bad.toSec = 1310;
    bad.sample = [&odd](int ch, uint32_t sec) { return odd[(sec + ch) % 3]; };
    auto g = MakeFile(bad);
    for (const PlotFiles& files : {PlotFiles{g.get()}, PlotFiles{f.get(), g.get()}}) {
        const MaxAndRms none = ComputeMaxAndRms(files, 2600, 2620, true);
        EXPECT_EQ(none.count, 0u);
        EXPECT_FALSE(none.hasPeak);
        EXPECT_EQ(none.TpDisplay(), NO_VALUE);
        EXPECT_EQ(none.rms, NO_VALUE);
    }
    // Only the PEAK channel without a finite value: the sample counts, the peak does not.
    FileSpec peakless = s;
    peakless.sample = [](int ch, uint32_t) { return ch == 0 ? std::nanf("") : -30.0f; };
    auto p0 = MakeFile(peakless);
    const MaxAndRms noPeak = ComputeMaxAndRms({p0.get()}, 2000, 2010, true);
    EXPECT_EQ(noPeak.count, 5u);
    EXPECT_FALSE(noPeak.hasPeak);
    EXPECT_EQ(noPeak.TpDisplay(), NO_VALUE);
    EXPECT_EQ(noPeak.qppm, -30.0f);

    LoudnessHistograms h;
    const ProgrammeLoudness p = ComputeProgrammeLoudness({f.get()}, 0, 86400000u, h);
    EXPECT_NEAR(p.itu, -23.0f, 1e-4);
    EXPECT_NEAR(p.pl, -23.0f, 1e-4);
    EXPECT_EQ(p.lra, 0.0f);  // every 3-second value of -23 alone
}

TEST(MaxAndRms, DisplayRules) {
    struct Case {
        float peak, qppm;
        uint32_t count;
        bool hasPeak;
        float tp, qp;
    } cases[] = {
        {-97.0f, -97.0f, 3, true, NO_VALUE, NO_VALUE},
        {-100.0f, -96.9f, 3, true, -100.0f, -96.9f},
        {MAX_START, MAX_START, 3, true, MAX_START, NO_VALUE},
        {MAX_START, -20.0f, 3, false, NO_VALUE, -20.0f},  // no PEAK value in the range
        {-3.0f, -12.0f, 0, true, NO_VALUE, NO_VALUE},
    };
    for (const Case& c : cases) {
        MaxAndRms m;
        m.peak = c.peak;
        m.qppm = c.qppm;
        m.count = c.count;
        m.hasPeak = c.hasPeak;
        EXPECT_EQ(m.TpDisplay(), c.tp) << c.peak;
        EXPECT_EQ(m.QppmDisplay(), c.qp) << c.qppm;
    }
}

// The first file carries sub-second values, the last does not: loudness from the
// first, and the result says to show the energy mean of both files' loudness
// channels instead of the gated mean.
TEST(ProgrammeLoudness, LastFileWithoutSubSeconds) {
    FileSpec a;
    a.fromSec = 100;
    a.toSec = 200;
    a.sample = [](int ch, uint32_t) { return ch == 0 ? -5.0f : -20.0f; };
    FileSpec b;
    b.types = {0, 3};
    b.subMode = -1;
    b.fromSec = 300;
    b.toSec = 400;
    b.sample = [](int ch, uint32_t) { return ch == 0 ? -8.0f : -30.0f; };
    auto fa = MakeFile(a), fb = MakeFile(b);
    LoudnessHistograms hist;
    ProgrammeLoudness p = ComputeProgrammeLoudness({fa.get(), fb.get()}, 0, 86400000, hist);
    EXPECT_FALSE(p.hasSubSeconds);
    EXPECT_NEAR(p.pl, -23.0f, 1e-4);
    MaxAndRms m = ComputeMaxAndRms({fa.get(), fb.get()}, 0, 172800, !p.hasSubSeconds);
    EXPECT_EQ(m.count, 200u);
    EXPECT_FLOAT_EQ(m.peak, -5.0f);
    EXPECT_NEAR(m.rms, 10.0 * std::log10((std::pow(10.0, -2.0) + std::pow(10.0, -3.0)) / 2), 1e-3);
    EXPECT_NEAR(m.irt, -30.0f, 1e-3);  // only the second file has a type-3 channel
}

TEST(RangeTimes, Texts) {
    struct Case {
        int start, end;
        const char *a, *b, *c;
    } cases[] = {
        {0, 172800, "00:00:00", "24:00:00", "24:00:00"},
        {7201, 7322, "01:00:00", "01:01:01", "00:01:00"},  // half-seconds: milliseconds dropped
        {100, 100, "--:--:--", "--:--:--", "--:--:--"},
        {200, 100, "--:--:--", "--:--:--", "--:--:--"},
        {171000, 174600, "23:45:00", "24:15:00", "00:30:00"},
    };
    for (const Case& c : cases) {
        auto t = RangeTimeTexts(c.start, c.end);
        EXPECT_EQ(t[0], c.a);
        EXPECT_EQ(t[1], c.b);
        EXPECT_EQ(t[2], c.c);
    }
}

// ------------------------------------------------ against the broadcast methods

// BS.1770 gating over the unquantised sub-second values: absolute gate -70,
// relative gate 10 LU below the mean above it, both strict.
double ReferenceLoudness(const std::vector<double>& v, double* relGate) {
    auto mean = [&](double gate) {
        double sum = 0;
        int n = 0;
        for (double x : v)
            if (x > gate) sum += std::pow(10.0, x / 10), ++n;
        return 10 * std::log10(sum / n);
    };
    *relGate = mean(-70.0) - 10.0;
    return mean(*relGate);
}

// EBU Tech 3342 over the 3-second values: absolute gate -70, relative gate 20
// LU below their mean, 10th and 95th percentiles of the sorted values.
double ReferenceRange(const std::vector<double>& st) {
    double sum = 0;
    int n = 0;
    for (double x : st)
        if (x > -70) sum += std::pow(10.0, x / 10), ++n;
    const double gate = 10 * std::log10(sum / n) - 20;
    std::vector<double> kept;
    for (double x : st)
        if (x > -70 && x > gate) kept.push_back(x);
    std::sort(kept.begin(), kept.end());
    auto pct = [&](double p) { return kept[static_cast<size_t>(std::lround(p * (kept.size() - 1)))]; };
    return pct(0.95) - pct(0.10);
}

struct Programme {
    const char* what;
    int subMode;
    std::vector<std::pair<double, int>> segments;  // level dB, seconds
};
void PrintTo(const Programme& c, std::ostream* os) { *os << c.what; }

class AgainstReference : public ::testing::TestWithParam<Programme> {};

TEST_P(AgainstReference, LoudnessAndRange) {
    const Programme& prog = GetParam();
    const int per = prog.subMode == 1 ? 10 : 5;
    const int w = prog.subMode == 1 ? 30 : 15;
    // A small repeating wobble so that the values are not all in one bin.
    const double wobble[7] = {0.0, 0.23, -0.31, 0.12, -0.07, 0.36, -0.18};
    std::vector<double> levels;  // one per record second
    for (auto [level, secs] : prog.segments)
        for (int i = 0; i < secs; ++i) levels.push_back(level);

    std::vector<double> values;
    FileSpec s;
    s.subMode = prog.subMode;
    s.fromSec = 7200;
    s.toSec = 7200 + static_cast<uint32_t>(levels.size());
    s.sub = [&](int64_t ms) {
        // Values of the record at ceil(ms / 1000) s; the wobble by position.
        size_t rec = static_cast<size_t>((ms + 999) / 1000 - 7200);
        double v = levels[std::min(rec, levels.size() - 1)] + wobble[values.size() % 7];
        values.push_back(static_cast<float>(v));
        return static_cast<float>(v);
    };
    auto f = MakeFile(s);
    ASSERT_EQ(values.size(), levels.size() * per);

    double relGate = 0;
    const double refPl = ReferenceLoudness(values, &relGate);
    for (double v : values) {
        ASSERT_GE(std::fabs(v + 70.0), 0.1) << "a level near the absolute gate";
        ASSERT_GE(std::fabs(v - relGate), 0.1) << "a level near the relative gate";
    }
    // 3-second values: one per second of values, the energy mean of the last w.
    std::vector<double> st;
    for (size_t i = per; i <= values.size(); i += per) {
        double sum = 0;
        int n = 0;
        for (size_t k = i >= static_cast<size_t>(w) ? i - w : 0; k < i; ++k) sum += std::pow(10.0, values[k] / 10), ++n;
        st.push_back(10 * std::log10(sum / n));
    }
    const double refLra = ReferenceRange(st);

    LoudnessHistograms hist;
    ProgrammeLoudness p = ComputeProgrammeLoudness({f.get()}, 0, 86400000, hist);
    EXPECT_NEAR(p.pl, refPl, 0.1) << prog.what;
    EXPECT_NEAR(p.lra, refLra, 1.0) << prog.what;
}

INSTANTIATE_TEST_SUITE_P(
    Generated, AgainstReference,
    ::testing::Values(Programme{"news_5", 0, {{-23.4, 300}, {-19.6, 120}, {-31.7, 200}, {-26.2, 400}}},
                      Programme{"news_10", 1, {{-23.4, 300}, {-19.6, 120}, {-31.7, 200}, {-26.2, 400}}},
                      Programme{"quiet_gaps_5", 0, {{-21.3, 600}, {-55.6, 100}, {-24.8, 500}, {-80.4, 60}}},
                      Programme{"quiet_gaps_10", 1, {{-21.3, 600}, {-55.6, 100}, {-24.8, 500}, {-80.4, 60}}},
                      Programme{"film_5", 0, {{-38.2, 900}, {-16.3, 200}, {-27.9, 700}, {-44.4, 300}, {-22.6, 400}}},
                      Programme{"film_10", 1, {{-38.2, 900}, {-16.3, 200}, {-27.9, 700}, {-44.4, 300}, {-22.6, 400}}},
                      Programme{"loud_short_10", 1, {{-12.2, 40}, {-14.9, 35}}}),
    [](const ::testing::TestParamInfo<Programme>& i) { return std::string(i.param.what); });

}  // namespace
