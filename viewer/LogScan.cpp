#include "LogScan.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DataLogFile.h"

namespace {

// (10^(v/20))^2 as the scan adds it up: the amplitude and its square in single
// precision.
float PowerTerm(float v) {
    float a = static_cast<float>(std::pow(10.0, v / 20.0));
    return a * a;
}

}  // namespace

// ------------------------------------------------------------------ ScanLayout

ScanLayout ScanLayout::FromFile(const DataLogFile& file) {
    ScanLayout l;
    l.mode = file.m_mode;
    l.integration = file.m_integration;
    l.valuesPerChannel = file.m_valuesPerChannel;
    l.channelCount = std::min<uint8_t>(file.m_channelCount, CurveListData::MAX_CHANNELS);
    for (int k = 0; k < CurveListData::MAX_CHANNELS; ++k) l.channelTypes[k] = file.m_channelTypes[k];
    return l;
}

// --------------------------------------------------------------- RecordScanner

void RecordScanner::History::Reset(int len) {
    length = len;
    head = 0;
    for (int i = 0; i < length; ++i) {
        values[i] = -200.0f;
        terms[i] = 0.0f;
    }
}

void RecordScanner::History::Push(float v) {
    // The oldest entry leaves; the new one takes its place as the newest. A value
    // without a finite power is kept as an empty entry: it never reaches a mean.
    float term = v > -200.0f ? PowerTerm(v) : 0.0f;
    if (!std::isfinite(term) || std::isnan(v)) {
        v = -200.0f;
        term = 0.0f;
    }
    values[head] = v;
    terms[head] = term;
    head = (head + 1) % length;
}

float RecordScanner::History::EnergyMean(int entries) const {
    float sum = 0.0f;
    int n = 0;
    for (int k = 0; k < entries; ++k) {
        int i = (head + k) % length;
        if (values[i] > -200.0f) {
            sum += terms[i];
            ++n;
        }
    }
    if (n == 0) return -97.0f;
    float r = std::sqrt(sum / static_cast<float>(n));
    if (r == 0.0f) return -97.0f;
    return 20.0f * std::log10(r);
}

RecordScanner::RecordScanner(CurveListData& data, const ScanLayout& layout, uint32_t capacity)
    : m_data(data), m_layout(layout) {
    m_layout.channelCount = std::min<uint8_t>(m_layout.channelCount, CurveListData::MAX_CHANNELS);
    data.Reset(m_layout.channelCount);
    for (int k = 0; k < m_layout.channelCount; ++k) {
        data.m_values[k].reserve(capacity);
        data.m_times[k].reserve(capacity);
    }
    const int v = m_layout.valuesPerChannel;
    if (m_layout.SeveralValues()) {
        data.m_subValues.reserve(static_cast<size_t>(v) * capacity);
        data.m_subTimes.reserve(static_cast<size_t>(v) * capacity);
        if (m_layout.integration == 3) {
            data.m_subMode = 1;
            m_historyLength = 30;
            m_firstOffset = 900;
            m_spacing = 100;
        } else {
            data.m_subMode = 0;
            m_historyLength = 15;
            m_firstOffset = 800;
            m_spacing = 200;
        }
        m_meanEntries = std::min(3 * v, m_historyLength);
        for (int k = 0; k < m_layout.channelCount; ++k) {
            if (m_layout.channelTypes[k] == 4) {
                m_subChannel = k;
                break;
            }
        }
    }
    m_fields.assign(static_cast<size_t>(std::max(v, 1)) * m_layout.channelCount, 0.0);
    for (History& h : m_history) h.Reset(m_historyLength);
}

RecordScanner::Outcome RecordScanner::Add(uint32_t t, std::string_view values) {
    if (m_ended) return END_OF_DAY;
    // A damaged text leaves no trace: no value is read by its leading digits, no
    // missing field becomes 0 dB, and its time is not the last one read.
    if (!DataLogFile::ParseRecordValues(values, m_fields.size(), m_fields.data())) return DAMAGED;
    CurveListData& d = m_data;
    d.m_lastTime = static_cast<int32_t>(std::min<uint32_t>(t, INT32_MAX));
    const int64_t x = (static_cast<int64_t>(t) + 250) / 500;
    if (x > LAST_HALF_SECOND) {
        m_ended = true;
        return END_OF_DAY;
    }
    const int32_t xi = static_cast<int32_t>(x);
    const int n = m_layout.channelCount;
    if (d.m_count > 0 && n > 0 && xi < d.m_times[0].back()) d.m_timesSortedFrom = d.m_count;

    if (!m_layout.SeveralValues()) {
        for (int k = 0; k < n; ++k) {
            d.m_values[k].push_back(static_cast<float>(m_fields[k]));
            d.m_times[k].push_back(xi);
            d.m_types[k] = m_layout.channelTypes[k];
        }
    } else {
        const int v = m_layout.valuesPerChannel;
        for (int k = 0; k < n; ++k) {
            const double* nums = &m_fields[static_cast<size_t>(k) * v];
            d.m_types[k] = m_layout.channelTypes[k];
            float level;
            if (m_layout.channelTypes[k] != 4) {
                level = -200.0f;
                for (int i = 0; i < v; ++i)
                    if (static_cast<float>(nums[i]) > level) level = static_cast<float>(nums[i]);
            } else {
                History& h = m_history[k];
                for (int i = 0; i < v; ++i) {
                    const float value = static_cast<float>(nums[i]);
                    h.Push(value);
                    if (k == m_subChannel) {
                        int32_t st = static_cast<int32_t>(t) - m_firstOffset + i * m_spacing;
                        if (st < 0) st = 1;
                        if (!d.m_subTimes.empty() && st < d.m_subTimes.back())
                            d.m_subTimesSortedFrom = d.m_subTimes.size();
                        d.m_subValues.push_back(value);
                        d.m_subTimes.push_back(st);
                    }
                }
                level = h.EnergyMean(m_meanEntries);
            }
            d.m_values[k].push_back(level);
            d.m_times[k].push_back(xi);
        }
    }
    ++d.m_count;
    if (d.m_firstLoadedTime < 0) d.m_firstLoadedTime = d.m_lastTime;
    d.m_lastLoadedTime = d.m_lastTime;
    return ADDED;
}

// ------------------------------------------------------------------------- scan

ScanResult ScanProtocolFile(DataLogFile& file, CurveListData& data, const ScanYield& yield) {
    ScanResult result;
    const ScanLayout layout = ScanLayout::FromFile(file);

    // A damaged header may count far more records than the file holds: never
    // reserve or read beyond what the rest of the file can contain.
    const uint64_t size = file.FileSize();
    const uint64_t rest = size > file.m_dataStart ? size - file.m_dataStart : 0;
    const uint64_t fullRecords = rest / (11u + file.m_recordWidth);  // records as the server writes them
    const uint64_t anyRecords = rest / 11u;                          // the smallest possible records
    const uint32_t capacity = static_cast<uint32_t>(std::min<uint64_t>(file.m_recordCount, fullRecords));
    const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(file.m_recordCount, anyRecords));

    RecordScanner scanner(data, layout, capacity);
    using Clock = std::chrono::steady_clock;
    auto nextYield = Clock::now() + yield.interval;

    RawRecordTime time;
    std::string text;
    uint32_t j = 0;  // records read or skipped
    for (uint64_t calls = 1; j < limit; ++calls) {
        const int rc = file.ReadRecordBytes(time, text);
        // A read that searched a damaged stretch may have taken a while: look at
        // the clock after every such read, else after every 64th.
        if (yield.callback && ((calls & 63) == 0 || rc == LOG_DAMAGED_RECORD || rc == LOG_SEARCHING) &&
            Clock::now() >= nextYield) {
            yield.callback();
            nextYield = Clock::now() + yield.interval;
        }
        // Still inside the damaged stretch counted below: not a record.
        if (rc == LOG_SEARCHING) continue;
        ++j;
        if (rc == LOG_DAMAGED_RECORD) {
            // One bad record must not hide the rest of the day: the reader has
            // already moved to where the next record starts.
            ++result.skippedRecords;
            continue;
        }
        if (rc != 0) {
            result.readError = rc;
            break;
        }
        const RecordScanner::Outcome added = scanner.Add(time.MillisecondOfDay(), text);
        if (added == RecordScanner::DAMAGED) {
            ++result.skippedRecords;
            continue;
        }
        ++result.recordsRead;
        if (added == RecordScanner::END_OF_DAY) {
            result.endOfDay = true;
            break;
        }
    }
    // The header promised more records than the file holds.
    if (result.readError == 0 && !result.endOfDay && limit < file.m_recordCount) result.readError = 5;
    data.m_skippedRecords = result.skippedRecords;
    return result;
}

// -------------------------------------------------------------------- smoothing

void SmoothCurve(uint32_t count, float* values, int halfWindow) {
    const int64_t n = count;
    const int64_t h = halfWindow;
    if (!values || h <= 0 || n < 2 * h) return;  // no index is averaged
    std::vector<float> amp(count);
    for (uint32_t i = 0; i < count; ++i) amp[i] = static_cast<float>(std::pow(10.0, values[i] / 20.0));
    // Indices below h and above n - h keep their levels exactly.
    for (int64_t i = h; i <= n - h; ++i) {
        float sum = amp[i];
        for (int64_t m = i - h + 1; m <= i + h - 1; ++m) sum += amp[m];
        values[i] = 20.0f * std::log10(sum / static_cast<float>(2 * h));
    }
}

void SmoothLoudnessCurves(CurveListData& data, int halfWindow) {
    if (halfWindow <= 0) return;
    for (int k = 0; k < data.m_channelCount; ++k) {
        if (data.m_types[k] != 3 && data.m_types[k] != 4) continue;
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(data.m_count, data.m_values[k].size()));
        SmoothCurve(n, data.m_values[k].data(), halfWindow);
    }
}

// --------------------------------------------------------------- average window

int AverageWindowSeconds(const wxString& itemText) {
    long v = 0;
    wxString t = itemText;
    t.Trim(true).Trim(false);
    if (t.empty() || !t.ToLong(&v) || v < 0 || v > 100000) return 0;
    return static_cast<int>(v);
}

double AverageStepSeconds(uint8_t mode, uint8_t integration) { return mode == 4 ? 1.0 : (integration + 1) * 0.5; }

int AverageHalfWindow(int windowSeconds, uint8_t mode, uint8_t integration) {
    if (windowSeconds <= 0) return 0;
    int n = static_cast<int>(windowSeconds / AverageStepSeconds(mode, integration));
    return n / 2;
}

// ------------------------------------------------------------------- source key

wxString SourceKey(const wxString& entryText) {
    size_t slash = entryText.rfind('/');
    wxString base = slash == wxString::npos ? entryText : entryText.substr(slash + 1);
    size_t last = base.rfind('_');
    if (last == wxString::npos || last == 0) return base;
    size_t dateStart = base.rfind('_', last - 1);
    if (dateStart == wxString::npos) return base;  // fewer than three fields
    // Client (everything before the date's "_") + "_" + date.
    return base.substr(0, last);
}
