// Loading a protocol file into a viewer plot, without the window: the scan of
// every record into a CurveListData, the moving-average smoothing of loudness
// curves, the arithmetic of the average window, and the source key that decides
// whether a file joins a plot or replaces its content.
#pragma once

#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "CurveListData.h"

class DataLogFile;
struct RawRecordTime;

// Last plot position of a day in half-seconds; a record whose rounded position
// lies beyond it (at or after 23:59:59.750) ends the scan.
constexpr int32_t LAST_HALF_SECOND = 172799;

// The header fields a scan needs (taken from a DataLogFile after ReadHeader).
struct ScanLayout {
    uint8_t mode = 0;              // log mode; 4 with k > 1 carries sub-second values
    uint8_t integration = 0;       // integration code; 3 means ten values per second in mode 4
    uint8_t valuesPerChannel = 0;  // k
    uint8_t channelCount = 0;      // n, at most 8
    uint8_t channelTypes[CurveListData::MAX_CHANNELS] = {};

    static ScanLayout FromFile(const DataLogFile& file);
    // Several values per channel are read (log mode 4 and k above 1).
    bool SeveralValues() const { return mode == 4 && valuesPerChannel > 1; }
};

// Turns records, one after the other, into a CurveListData.
//
// Per record j at time t (ms since midnight): the plot position X = t / 500
// rounded halves up; a record with X above LAST_HALF_SECOND ends the data (it and
// all later ones are dropped, m_lastTime keeps its time). Otherwise every channel
// gets one level:
//  - one value per channel (mode other than 4, or k <= 1): the number of field k
//    of the values text split at ";";
//  - several values per channel: channel k reads fields k*V .. k*V+V-1. A channel
//    of type 4 puts its values through its own history of the last 15 values (30
//    with integration code 3) and plots the energy mean of the history's first
//    min(3V, length) entries counted from the oldest, ignoring empty entries
//    (-200), or -97 when there is nothing; the first type-4 channel also appends
//    its values to the sub-second sequences, at t - D + i*C (D = 800, C = 200 ms,
//    or 900 and 100 ms with code 3; 1 when negative). Any other type plots the
//    maximum of -200 and its V numbers.
// A record whose text does not hold the header's n x k values (n x 1 when k is 0)
// as finite numbers (DataLogFile::ParseRecordValues) is damaged: it adds nothing,
// not even its time, and the next record is read as usual. Of the values, one
// value per channel reads the first n.
class RecordScanner {
public:
    // Resets data for the layout and reserves room for capacity records.
    RecordScanner(CurveListData& data, const ScanLayout& layout, uint32_t capacity);

    enum Outcome {
        ADDED,       // the record became a sample of every channel
        DAMAGED,     // its values are not usable: left out
        END_OF_DAY,  // it lies at or after 23:59:59.750: the data ends before it
    };
    // Adds one record. After END_OF_DAY every later record gives END_OF_DAY too.
    Outcome Add(uint32_t millisecondOfDay, std::string_view values);

private:
    // A channel's last 15 or 30 values (a ring whose oldest entry is at head),
    // each with its power term so that a value costs one pow.
    struct History {
        float values[30];
        float terms[30];
        int length = 15;
        int head = 0;
        void Reset(int len);                  // len entries of -200 (empty)
        void Push(float v);                   // drops the oldest, appends v
        float EnergyMean(int entries) const;  // over the oldest `entries`; -97 for nothing
    };

    CurveListData& m_data;
    ScanLayout m_layout;
    int m_historyLength = 15;
    int m_meanEntries = 15;
    int32_t m_firstOffset = 800;  // D
    int32_t m_spacing = 200;      // C
    int m_subChannel = -1;        // first type-4 channel, source of the sub-second values
    History m_history[CurveListData::MAX_CHANNELS];
    std::vector<double> m_fields;  // the record's values, n x k (n x 1 when k is 0)
    bool m_ended = false;
};

// How a scan went. The scan stops at the end of the day, after the records the
// header counts, or at a record cut short by the end of the file. A damaged
// record (a time field out of range, a text count that cannot be the record's,
// a text without the header's values as finite numbers) is skipped and counted,
// and the scan goes on with the next one. Bytes that hold no record between a
// damaged record and the next record start belong to that damaged record: the
// reader cannot tell how many records they once were, so a damaged stretch counts
// once (and once against the header's record count), however many read calls its
// search takes.
struct ScanResult {
    uint32_t recordsRead = 0;     // records loaded, and the one that ended the day
    uint32_t skippedRecords = 0;  // damaged records left out (also in CurveListData::m_skippedRecords)
    bool endOfDay = false;     // a record at or after 23:59:59.750 ended the data
    int readError = 0;         // 0, or the DataLogFile code of the read that failed
};

// Called during a scan at most about once per interval of elapsed time, so that
// the caller can let its event loop run; it must not touch the data being scanned
// and must not throw. The clock is looked at after every 64th read and after
// every read that met damage, whose search for the next record is bounded per
// read, so a damaged file yields as often as an undamaged one.
struct ScanYield {
    std::function<void()> callback;
    std::chrono::milliseconds interval{40};
};

// Scans every record of a protocol file into data. The file is open for reading
// with its header read (DataLogFile::ReadHeader returned 0); the scan neither
// opens nor closes it. The record count is capped at the records the rest of the
// file can hold, so a damaged header never makes a large allocation.
ScanResult ScanProtocolFile(DataLogFile& file, CurveListData& data, const ScanYield& yield = {});

// Centred moving average in the amplitude domain, in place: with half window h,
// every value i with h <= i <= count - h becomes the mean amplitude of values
// i-h+1 .. i+h-1 with value i counted twice (2h terms); the others and a half
// window of 0 leave the values unchanged.
void SmoothCurve(uint32_t count, float* values, int halfWindow);

// SmoothCurve over the loudness channels (types 3 and 4) of a loaded file; the
// other channels and the sub-second values stay as they are.
void SmoothLoudnessCurves(CurveListData& data, int halfWindow);

// The average window in seconds from the text of the chosen item: its number,
// 0 for "Off", an empty text or a text without a number.
int AverageWindowSeconds(const wxString& itemText);

// Step between two records in seconds: 1.0 in log mode 4, else (code + 1) x 0.5.
double AverageStepSeconds(uint8_t mode, uint8_t integration);

// Half window for SmoothCurve: N = window / step truncated, half = N / 2.
int AverageHalfWindow(int windowSeconds, uint8_t mode, uint8_t integration);

// The source of a plot entry (a protocol file's name or full path): the client
// name and the date of the file's base name, counted from its end (the date is
// the second-last "_" field, the client everything before it), joined by "_".
// Names with fewer than three "_" fields are their own source (the whole base
// name). "Studio_1_2014-05-01_10-00-00.ldf" gives "Studio_1_2014-05-01".
wxString SourceKey(const wxString& entryText);
