#include "LoudnessStats.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Bins 0..699 of a 0.1 dB histogram hold the levels above the absolute gate.
constexpr uint32_t ABSOLUTE_GATE_BIN = 699;

// Rounds half away from zero; values outside the int range saturate.
int64_t RoundHalfAway(double x) {
    if (!(x == x)) return 0;
    if (x > 9.0e18) return INT64_MAX;
    if (x < -9.0e18) return INT64_MIN;
    return static_cast<int64_t>(x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

// A fixed-length first-in first-out window of levels (15 or 30 slots). Each
// slot keeps its power term, (10^(v/20))^2 rounded to single precision, so a
// value costs one pow however many windows it takes part in.
class SlotWindow {
public:
    void Refill(int length) {
        m_length = length;
        m_head = 0;
        for (int i = 0; i < m_length; ++i) {
            m_slots[i] = EMPTY_SLOT;
            m_terms[i] = 0.0f;
        }
    }
    // Drops the oldest slot and appends v. A value without a finite power (not a
    // number, infinite, or too loud for a float's power) takes the slot as an
    // empty one: it never reaches a mean.
    void Push(float v) {
        float term = 0.0f;
        if (v > EMPTY_SLOT) {
            double a = std::pow(10.0, v / 20.0);
            term = static_cast<float>(a * a);
        }
        if (!std::isfinite(term) || std::isnan(v)) {
            v = EMPTY_SLOT;
            term = 0.0f;
        }
        m_slots[m_head] = v;
        m_terms[m_head] = term;
        m_head = (m_head + 1) % m_length;
    }
    // Energy mean of the slots above EMPTY_SLOT in single precision; NaN when
    // there is none (such a level is never counted).
    float EnergyMean() const {
        float sum = 0.0f;
        int n = 0;
        for (int k = 0; k < m_length; ++k) {  // oldest first
            int i = (m_head + k) % m_length;
            if (m_slots[i] > EMPTY_SLOT) {
                sum += m_terms[i];
                ++n;
            }
        }
        if (n == 0) return std::nanf("");
        float r = std::sqrt(sum / static_cast<float>(n));
        return 20.0f * std::log10(r);
    }

private:
    float m_slots[30] = {};
    float m_terms[30] = {};
    int m_length = 15;
    int m_head = 0;
};

// 10^(v/20) rounded to single precision.
float Amplitude(float v) { return static_cast<float>(std::pow(10.0, v / 20.0)); }

// Adds the power of level v to an energy sum and counts the term, unless v or
// its power is not finite: such a value never reaches a mean.
void AddPower(float v, float& energy, uint32_t& terms) {
    if (!std::isfinite(v)) return;
    const float a = Amplitude(v);
    const float p = a * a;
    if (!std::isfinite(p)) return;
    energy += p;
    ++terms;
}

// 20 log10 of the root of a mean power, LEVEL_FLOOR when the root is
// practically 0, NO_VALUE when the sum overflowed.
float MeanLevel(float energy, uint32_t terms) {
    float r = std::sqrt(energy / static_cast<float>(terms));
    if (!std::isfinite(r)) return NO_VALUE;  // a sum beyond a float: no figure rather than infinity
    if (std::fabs(r) > 1e-11f) return 20.0f * std::log10(r);
    return LEVEL_FLOOR;
}

}  // namespace

// ---------------------------------------------------------------- LevelCounter

LevelCounter::LevelCounter() { Configure(97, -1.0f); }

LevelCounter::~LevelCounter() = default;

bool LevelCounter::Configure(uint32_t binCount, float factor) {
    if (binCount == 0 || binCount > MAX_BINS || factor == 0.0f || !std::isfinite(factor)) return false;
    m_binCount = binCount;
    m_bins.assign(binCount, 0);
    m_factor = factor;
    m_total = 0;
    m_power.resize(binCount);
    for (uint32_t i = 0; i < binCount; ++i) {
        double a = std::pow(10.0, (static_cast<double>(i) / m_factor) / 20.0);
        m_power[i] = a * a;
    }
    return true;
}

void LevelCounter::Reset() {
    std::fill(m_bins.begin(), m_bins.end(), 0u);
    m_total = 0;
}

void LevelCounter::Add(float level) {
    if (!std::isfinite(level)) return;
    double x = static_cast<double>(level) * static_cast<double>(m_factor);
    double r = x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
    if (r < 0 || r >= static_cast<double>(m_binCount)) return;
    ++m_bins[static_cast<uint32_t>(r)];
    ++m_total;
}

double LevelCounter::EnergyMean(uint32_t lastBin) const {
    if (m_binCount == 0) return -HUGE_VAL;
    lastBin = std::min(lastBin, m_binCount - 1);
    uint64_t count = 0;
    double energy = 0.0;
    for (uint32_t i = 0; i <= lastBin; ++i) {
        count += m_bins[i];
        energy += m_bins[i] * m_power[i];
    }
    if (energy == 0.0) return -HUGE_VAL;
    return 10.0 * std::log10(energy / static_cast<double>(count));
}

uint64_t LevelCounter::CountUpTo(uint32_t lastBin) const {
    if (m_binCount == 0) return 0;
    lastBin = std::min(lastBin, m_binCount - 1);
    uint64_t n = 0;
    for (uint32_t i = 0; i <= lastBin; ++i) n += m_bins[i];
    return n;
}

LoudnessHistograms::LoudnessHistograms() {
    loudness.Configure(970, -10.0f);
    range.Configure(970, -10.0f);
}

// ---------------------------------------------------------- programme loudness

float LoudnessRangeFromHistogram(const LevelCounter& h) {
    double lb = h.EnergyMean(ABSOLUTE_GATE_BIN);
    if (!std::isfinite(lb)) return NO_VALUE;
    // The relative gate 20 LU below the mean may lie below the absolute gate:
    // the bins down to it take part as well.
    int64_t gate = RoundHalfAway((lb - 20.0) * h.m_factor);
    if (gate < 0) return NO_VALUE;
    uint32_t gb = static_cast<uint32_t>(std::min<int64_t>(gate, h.m_binCount - 1));
    uint64_t n = h.CountUpTo(gb);
    uint64_t count10 = static_cast<uint64_t>(RoundHalfAway(n / 100.0 * 10.0));
    uint64_t count95 = static_cast<uint64_t>(RoundHalfAway(n / 100.0 * 95.0));
    if (count10 == 0) count10 = 1;
    // Walk from the quietest bin at the gate toward the loudest.
    uint64_t total = 0;
    int64_t lo = -1, hi = -1;
    for (int64_t i = gb; i >= 0; --i) {
        total += h.m_bins[i];
        if (lo < 0 && total >= count10) lo = i;
        if (total >= count95) {
            hi = i;
            break;
        }
    }
    if (lo < 0 || hi < 0) return NO_VALUE;
    if (lo == hi) return 0.0f;
    return static_cast<float>(lo - hi) / 10.0f;
}

ProgrammeLoudness ComputeProgrammeLoudness(const PlotFiles& files, uint32_t startMs, uint32_t endMs,
                                           LoudnessHistograms& histograms) {
    ProgrammeLoudness result;
    LevelCounter& loud = histograms.loudness;
    LevelCounter& range = histograms.range;
    loud.Reset();
    range.Reset();

    SlotWindow window;
    window.Refill(15);
    int blockLength = 5;

    for (const CurveListData* f : files) {
        if (!f) continue;
        // Decided before any range test: the result tells whether the last file
        // of the list has sub-second values.
        if (f->m_subMode == 0) {
            window.Refill(15);
            blockLength = 5;
            result.hasSubSeconds = true;
        } else if (f->m_subMode == 1) {
            window.Refill(30);
            blockLength = 10;
            result.hasSubSeconds = true;
        } else {
            result.hasSubSeconds = false;
        }
        const size_t n = std::min(f->m_subValues.size(), f->m_subTimes.size());
        if (static_cast<uint32_t>(f->m_lastTime) < startMs || n == 0 || static_cast<uint32_t>(f->m_subTimes[0]) > endMs)
            continue;

        // Values before the range never enter the window: where the times no
        // longer decrease, the walk may jump to the first value in range.
        const size_t sortedFrom = std::min(f->m_subTimesSortedFrom, n);
        const int32_t* times = f->m_subTimes.data();
        auto firstInRange = [&]() {
            return static_cast<size_t>(
                std::lower_bound(times + sortedFrom, times + n, startMs,
                                 [](int32_t t, uint32_t a) { return static_cast<uint32_t>(t) < a; }) -
                times);
        };
        size_t i = sortedFrom == 0 ? firstInRange() : 0;
        int block = 0;
        for (; i < n; ++i) {
            if (i == sortedFrom && sortedFrom > 0) {
                i = firstInRange();
                if (i == n) break;
            }
            uint32_t t = static_cast<uint32_t>(times[i]);
            if (t > endMs) break;
            if (t < startMs) continue;
            float v = f->m_subValues[i];
            loud.Add(v);
            window.Push(v);
            if (++block == blockLength) {
                block = 0;
                range.Add(window.EnergyMean());
            }
        }
    }

    double l = loud.EnergyMean(ABSOLUTE_GATE_BIN);
    if (!std::isfinite(l)) return result;
    int64_t g = RoundHalfAway((l - 10.0) * loud.m_factor);
    if (g < 0) g = 0;
    if (g > ABSOLUTE_GATE_BIN) g = ABSOLUTE_GATE_BIN;
    result.itu = static_cast<float>(l);
    result.pl = static_cast<float>(loud.EnergyMean(static_cast<uint32_t>(g)));
    result.lra = LoudnessRangeFromHistogram(range);
    return result;
}

// ------------------------------------------------------------ maxima and means

float MaxAndRms::TpDisplay() const {
    if (count == 0 || !hasPeak || peak == LEVEL_FLOOR) return NO_VALUE;
    return peak;
}

float MaxAndRms::QppmDisplay() const {
    if (count == 0 || !(qppm > LEVEL_FLOOR)) return NO_VALUE;
    return qppm;
}

MaxAndRms ComputeMaxAndRms(const PlotFiles& files, int start, int end, bool withRms) {
    MaxAndRms result;
    float energy = 0.0f;
    uint32_t terms = 0;
    float irtEnergy = 0.0f;
    uint32_t irtTerms = 0;
    const int64_t startMs = static_cast<int64_t>(start) * 500;

    for (const CurveListData* f : files) {
        if (!f || f->m_channelCount == 0) continue;
        if (static_cast<int64_t>(f->m_lastTime) < startMs) continue;
        const int peakCh = f->FindChannel(0);
        const int qppmCh = f->FindChannel(2);
        const int irtCh = f->FindChannel(3);
        const int loudCh = f->FindChannel(4);

        // Never read past any array the walk uses.
        size_t n = std::min<size_t>(f->m_count, f->m_times[0].size());
        for (int ch : {peakCh, qppmCh, irtCh, loudCh})
            if (ch >= 0) n = std::min(n, f->m_values[ch].size());
        const int32_t* times = f->m_times[0].data();

        // Samples at or before the start are skipped: where the times no longer
        // decrease, the walk may jump past them.
        const size_t sortedFrom = std::min(f->m_timesSortedFrom, n);
        auto firstAfterStart = [&]() {
            return static_cast<size_t>(std::upper_bound(times + sortedFrom, times + n, start) - times);
        };
        size_t i = sortedFrom == 0 ? firstAfterStart() : 0;
        for (; i < n; ++i) {
            if (i == sortedFrom && sortedFrom > 0) {
                i = firstAfterStart();
                if (i == n) break;
            }
            int32_t t = times[i];
            if (t <= start) continue;
            if (t > end) break;
            // A sample whose values are none of them finite holds no reading:
            // it is not counted, and a value that is not finite never reaches
            // a maximum or a mean (nor marks a peak as found).
            bool anyChannel = false, anyFinite = false;
            for (int ch : {peakCh, qppmCh, irtCh, loudCh}) {
                if (ch < 0) continue;
                anyChannel = true;
                anyFinite = anyFinite || std::isfinite(f->m_values[ch][i]);
            }
            if (anyChannel && !anyFinite) continue;
            ++result.count;
            if (peakCh >= 0) {
                const float v = f->m_values[peakCh][i];
                if (std::isfinite(v)) {
                    if (v > result.peak) result.peak = v;
                    result.hasPeak = true;
                }
            }
            if (qppmCh >= 0) {
                const float v = f->m_values[qppmCh][i];
                if (v > result.qppm && std::isfinite(v)) result.qppm = v;
            }
            if (irtCh >= 0) {
                const float v = f->m_values[irtCh][i];
                AddPower(v, irtEnergy, irtTerms);
                if (withRms) AddPower(v, energy, terms);
            }
            if (withRms && loudCh >= 0) AddPower(f->m_values[loudCh][i], energy, terms);
        }
    }

    if (result.count == 0) return result;
    if (withRms) result.rms = terms > 0 ? MeanLevel(energy, terms) : LEVEL_FLOOR;
    if (irtTerms > 0) result.irt = MeanLevel(irtEnergy, irtTerms);
    return result;
}

// ------------------------------------------------------------------ range times

wxString FormatRangeTime(int64_t ms) {
    const char* sign = "";
    if (ms < 0) {
        sign = "-";
        ms = -ms;
    }
    int64_t s = ms / 1000;
    return wxString::Format("%s%02lld:%02lld:%02lld", sign, static_cast<long long>(ms / 3600000),
                            static_cast<long long>((s % 3600) / 60), static_cast<long long>(s % 60));
}

std::array<wxString, 3> RangeTimeTexts(int start, int end) {
    if (end > start) {
        int64_t a = static_cast<int64_t>(start) * 500;
        int64_t b = static_cast<int64_t>(end) * 500;
        return {FormatRangeTime(a), FormatRangeTime(b), FormatRangeTime(b - a)};
    }
    return {wxString("--:--:--"), wxString("--:--:--"), wxString("--:--:--")};
}
