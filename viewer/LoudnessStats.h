// Loudness figures of a time range of one viewer plot: programme loudness,
// loudness range, the maxima of the true-peak and quasi-peak channels, energy
// means of the loudness channels, and the range's start, end and length.
//
// Everything here is a pure computation over the plot's files (their
// CurveListData, in the order of the plot's file list) and needs no window; the
// viewer dialog shows the results in its values panel and the as-run import
// writes them into its result file.
//
// Deliberate departures from the broadcast standards, which the figures keep:
//  - the programme loudness gates the sub-second values as the sender logged
//    them; every value is quantised to a 0.1 dB bin first, so all means are
//    means of bin powers; the bin in which the relative gate falls counts;
//  - the loudness range makes one 3-second value per second of logged values
//    (the energy mean of the last 15 or 30 sub-second values), keeps the values
//    between the absolute gate and a relative gate lying below it, and finds the
//    10th and 95th percentiles by counting bins.
//
// Figures that have no value carry NO_VALUE (shown as "---").
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CurveListData.h"
#include "FigureText.h"  // figures are written as FigureText gives them

constexpr float NO_VALUE = 12345678.0f;  // a figure without value ("---")
constexpr float LEVEL_FLOOR = -97.0f;    // level of an energy mean of almost nothing
constexpr float MAX_START = -144.0f;     // start value of the running maxima
constexpr float EMPTY_SLOT = -200.0f;    // an empty slot of a sliding window

// Programme loudness in LU is the level in LUFS plus this (EBU R 128 target).
constexpr float LU_OFFSET = 23.0f;

// A histogram of levels. Bin i stands for the level i / m_factor dB (the factor
// is negative: bins per dB), and m_power[i] is that level's power,
// (10^(level/20))^2. The viewer uses 970 bins of 0.1 dB (factor -10): bin 0 is
// 0.0 dB, bin 969 is -96.9 dB, bins 0..699 lie above the absolute gate of -70 dB.
class LevelCounter {
public:
    // Largest bin count Configure accepts (the viewer uses 970).
    static constexpr uint32_t MAX_BINS = 100000;

    // 97 bins of 1 dB (factor -1).
    LevelCounter();
    virtual ~LevelCounter();

    // Replaces the bins: binCount zeroed counters, the factor, a new power table,
    // total 0. Returns false and changes nothing when binCount is 0 or above
    // MAX_BINS, or the factor is 0 or not finite.
    bool Configure(uint32_t binCount, float factor);

    // Every counter and the total to 0.
    void Reset();

    // Counts one level in the bin it rounds to (half away from zero). Levels
    // that are not finite or whose bin lies outside 0 .. m_binCount-1 are not
    // counted (with 970 bins of 0.1 dB: +0.05 dB and above, -96.95 dB and below).
    void Add(float level);

    // Energy mean, in dB, of the levels counted in bins 0..lastBin (lastBin is
    // limited to the last bin): 10 log10 of the mean bin power. Minus infinity
    // when those bins hold nothing.
    double EnergyMean(uint32_t lastBin) const;

    // Number of levels counted in bins 0..lastBin (limited to the last bin).
    uint64_t CountUpTo(uint32_t lastBin) const;

    uint32_t m_binCount = 0;
    std::vector<uint32_t> m_bins;
    std::vector<double> m_power;
    uint32_t m_total = 0;  // levels counted since the last reset
    float m_factor = -1.0f;
};

// The two histograms one computation of the programme loudness fills: the
// sub-second values and the 3-second values made from them. Built once (970
// bins of 0.1 dB each) and reset by every computation, which then allocates
// nothing but a small window.
struct LoudnessHistograms {
    LoudnessHistograms();
    LevelCounter loudness;
    LevelCounter range;
};

// The files of one plot, in the order of its file list.
using PlotFiles = std::vector<const CurveListData*>;

struct ProgrammeLoudness {
    // The last file of the list has sub-second values (sub mode 0 or 1). When
    // false the viewer shows the loudness channels' energy mean (MaxAndRms::rms)
    // on the first loudness line instead of itu.
    bool hasSubSeconds = false;
    float itu = NO_VALUE;  // energy mean above the absolute gate, LUFS ("ITU (no gate)")
    float pl = NO_VALUE;   // gated programme loudness, LUFS ("EBU-I"; + LU_OFFSET for LU)
    float lra = NO_VALUE;  // loudness range, LU ("LRA")

    // What the "EBU-I" line shows: the programme loudness in LUFS when asked
    // for, else in LU; NO_VALUE when there is none.
    float EbuIDisplay(bool showAsLufs) const {
        if (pl == NO_VALUE) return NO_VALUE;
        return showAsLufs ? pl : pl + LU_OFFSET;
    }
};

// Programme loudness and loudness range of the sub-second values whose times t
// satisfy startMs <= t <= endMs (both inclusive), over every file in list
// order. The window of 3-second values and the block count start afresh with
// every file. No value above the absolute gate gives NO_VALUE in all three
// figures; nothing in the range histogram above -70 dB gives NO_VALUE for lra.
ProgrammeLoudness ComputeProgrammeLoudness(const PlotFiles& files, uint32_t startMs, uint32_t endMs,
                                           LoudnessHistograms& histograms);

// Loudness range of a histogram of 3-second values (970 bins of 0.1 dB): the
// relative gate 20 LU below their energy mean above -70 dB, then the bins where
// a count from the gate toward the loudest bin reaches 10 % and 95 % of the
// values up to the gate. NO_VALUE when the histogram holds nothing above -70 dB.
float LoudnessRangeFromHistogram(const LevelCounter& h);

struct MaxAndRms {
    // Samples in the range (start < t <= end) that hold a reading: a sample
    // whose values in the channels read here are none of them finite is left out.
    uint32_t count = 0;
    float peak = MAX_START;  // maximum of the first PEAK channel of each file
    bool hasPeak = false;    // some sample in range has a finite PEAK value
    float qppm = MAX_START;  // maximum of the first QPPM channel of each file
    // Energy mean of the first type-3 and first type-4 channel of each file,
    // divided by the number of terms added; LEVEL_FLOOR for a mean of almost
    // nothing (or samples without loudness channels); NO_VALUE without samples
    // or when it was not asked for.
    float rms = NO_VALUE;
    // Energy mean of the first type-3 channel of each file, dBFS; LEVEL_FLOOR
    // for almost nothing; NO_VALUE when no sample in range has such a channel.
    float irt = NO_VALUE;

    // What the values panel shows for "TP max": NO_VALUE without samples, without
    // a finite PEAK value and for a maximum of exactly -97.0 (a lower maximum is
    // shown as it is).
    float TpDisplay() const;
    // "QPPM max": the maximum when above -97.0, else NO_VALUE.
    float QppmDisplay() const;
};

// Maxima and energy means of the samples whose half-second times t satisfy
// start < t <= end (the start is exclusive, unlike the sub-second range of
// ComputeProgrammeLoudness). withRms asks for MaxAndRms::rms.
MaxAndRms ComputeMaxAndRms(const PlotFiles& files, int start, int end, bool withRms);

// The time box's three texts for a range in half-seconds: start, end and length
// as "%02d:%02d:%02d" (hours not wrapped at 24), or "--:--:--" three times
// unless end > start.
std::array<wxString, 3> RangeTimeTexts(int start, int end);

// One time of the time box: milliseconds as "%02d:%02d:%02d", milliseconds
// dropped, hours not wrapped.
wxString FormatRangeTime(int64_t ms);

