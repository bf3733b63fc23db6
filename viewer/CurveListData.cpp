/*
 * Brings channel slots to an empty state and looks them up: construction calls Reset(0),
 * FindChannel maps a type code to a slot, and SampleTimes exposes the shared times.
 */
#include "CurveListData.h"

CurveListData::CurveListData() { Reset(0); }

CurveListData::~CurveListData() = default;

void CurveListData::Reset(int channelCount) {
    if (channelCount < 0) channelCount = 0;
    if (channelCount > MAX_CHANNELS) channelCount = MAX_CHANNELS;
    m_channelCount = static_cast<uint8_t>(channelCount);
    // All slots are cleared, not only the first channelCount, so none keeps types or values from
    // an earlier, wider file.
    for (int k = 0; k < MAX_CHANNELS; ++k) {
        m_curves[k] = nullptr;
        m_types[k] = -1;
        m_values[k].clear();
        m_times[k].clear();
    }
    m_count = 0;
    m_subValues.clear();
    m_subTimes.clear();
    m_lastTime = 0;
    m_firstLoadedTime = -1;
    m_lastLoadedTime = -1;
    m_subMode = -1;
    m_timesSortedFrom = 0;
    m_subTimesSortedFrom = 0;
}

int CurveListData::FindChannel(int type) const {
    for (int k = 0; k < m_channelCount; ++k)
        if (m_types[k] == type) return k;
    return -1;
}

const int32_t* CurveListData::SampleTimes() const { return m_channelCount > 0 ? m_times[0].data() : nullptr; }
