// The loaded data of one protocol file in a viewer plot: per channel one level
// and one time per record, and (for files of log mode 4 with several values per
// channel) the sub-second loudness values of the first sub-second channel.
//
// An object is the client data of its entry in a plot file list, so deleting the
// entry destroys it. The plot's curves point into the value and time arrays and
// copy nothing: remove a file's curves from the plot before destroying its data,
// and never resize the arrays while a curve points into them. The destructor
// frees the arrays and never touches the curves (the plot panel owns those).
//
// Units: level values are float dB; m_times are half-seconds since midnight
// (0 .. 172799); m_subTimes and m_lastTime are milliseconds since midnight.
#pragma once

#include <wx/clntdata.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

class Curve;  // a curve of the plot panel (owned by the panel)

class CurveListData : public wxClientData {
public:
    static constexpr int MAX_CHANNELS = 8;

    CurveListData();
    ~CurveListData() override;
    CurveListData(const CurveListData&) = delete;
    CurveListData& operator=(const CurveListData&) = delete;

    // Forgets every value and sets the channel count (clamped to MAX_CHANNELS);
    // types go back to -1, the sub mode to -1, counts and the last time to 0.
    // The curve pointers are cleared too: only call it on data without curves.
    void Reset(int channelCount);

    // Index of the first channel with the given type, or -1.
    int FindChannel(int type) const;

    // Sample times of the first channel (every channel has the same times);
    // null when the file has no channel.
    const int32_t* SampleTimes() const;

    uint8_t m_channelCount = 0;                  // channels of the header (0..8)
    Curve* m_curves[MAX_CHANNELS] = {};          // not owned
    int32_t m_types[MAX_CHANNELS];               // ChannelType codes; -1 = no channel
    uint32_t m_count = 0;                        // samples per channel
    std::vector<float> m_values[MAX_CHANNELS];   // level of each record, dB
    std::vector<int32_t> m_times[MAX_CHANNELS];  // half-seconds since midnight
    std::vector<float> m_subValues;              // sub-second loudness values, dB
    std::vector<int32_t> m_subTimes;             // milliseconds since midnight
    int32_t m_lastTime = 0;                      // ms since midnight of the last record read
    // Milliseconds since midnight of the first and the last record that became
    // samples; -1 while none did. (m_lastTime also takes the record that ends
    // the day, which is not loaded.)
    int32_t m_firstLoadedTime = -1;
    int32_t m_lastLoadedTime = -1;
    int32_t m_subMode = -1;                      // -1 none, 0 every 200 ms, 1 every 100 ms

    // Where the data came from, resolved once when the file was loaded, and how
    // many damaged records its scan left out (set by ScanProtocolFile). Reset()
    // leaves both alone.
    wxString m_path;
    uint32_t m_skippedRecords = 0;

    // Facts the scan records so that the statistics may search instead of walk;
    // they never change a result, only how fast it is found. From these indices
    // on the times never decrease (0 when they never do; a file that starts at
    // midnight has sub-second times 1, ..., 1, 0 at its start).
    size_t m_timesSortedFrom = 0;     // in m_times[0][0 .. m_count)
    size_t m_subTimesSortedFrom = 0;  // in m_subTimes
};
