#include "LogScan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "DataLogFile.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The decimal number at the start of a field after leading blanks, 0 when the
// field holds no number (the C library's conversion of a field prefix, without
// its locale: "." is always the decimal point).
float FieldNumber(std::string_view f) {
    size_t i = 0;
    while (i < f.size() && IsBlank(f[i])) ++i;
    if (i < f.size() && f[i] == '+') {
        ++i;
        if (i >= f.size() || f[i] == '-' || f[i] == '+') return 0.0f;
    }
    double v = 0.0;
    const char* first = f.data() + i;
    const char* last = f.data() + f.size();
    std::from_chars_result r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond a double: infinity, or zero for a negative exponent, with its sign.
        const bool negative = *first == '-';
        const std::string_view number(first, static_cast<size_t>(r.ptr - first));
        const size_t e = number.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        if (tiny) return negative ? -0.0f : 0.0f;
        return negative ? -HUGE_VALF : HUGE_VALF;
    }
    if (r.ec != std::errc()) return 0.0f;
    return static_cast<float>(v);
}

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
    // The oldest entry leaves; the new one takes its place as the newest.
    values[head] = v;
    terms[head] = v > -200.0f ? PowerTerm(v) : 0.0f;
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
        m_fields.assign(static_cast<size_t>(v) * m_layout.channelCount, 0.0f);
    } else {
        m_fields.assign(m_layout.channelCount, 0.0f);
    }
    for (History& h : m_history) h.Reset(m_historyLength);
}

void RecordScanner::ParseFields(std::string_view text, size_t wanted) {
    std::fill(m_fields.begin(), m_fields.end(), 0.0f);
    size_t field = 0;
    size_t start = 0;
    while (field < wanted && start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        m_fields[field++] = FieldNumber(text.substr(start, end - start));
        if (end == text.size()) break;
        start = end + 1;
    }
}

bool RecordScanner::Add(uint32_t t, std::string_view values) {
    if (m_ended) return false;
    CurveListData& d = m_data;
    d.m_lastTime = static_cast<int32_t>(std::min<uint32_t>(t, INT32_MAX));
    const int64_t x = (static_cast<int64_t>(t) + 250) / 500;
    if (x > LAST_HALF_SECOND) {
        m_ended = true;
        return false;
    }
    const int32_t xi = static_cast<int32_t>(x);
    const int n = m_layout.channelCount;
    if (d.m_count > 0 && n > 0 && xi < d.m_times[0].back()) d.m_timesSortedFrom = d.m_count;

    if (!m_layout.SeveralValues()) {
        ParseFields(values, static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            d.m_values[k].push_back(m_fields[k]);
            d.m_times[k].push_back(xi);
            d.m_types[k] = m_layout.channelTypes[k];
        }
    } else {
        const int v = m_layout.valuesPerChannel;
        ParseFields(values, static_cast<size_t>(v) * n);
        for (int k = 0; k < n; ++k) {
            const float* nums = &m_fields[static_cast<size_t>(k) * v];
            d.m_types[k] = m_layout.channelTypes[k];
            float level;
            if (m_layout.channelTypes[k] != 4) {
                level = -200.0f;
                for (int i = 0; i < v; ++i)
                    if (nums[i] > level) level = nums[i];
            } else {
                History& h = m_history[k];
                for (int i = 0; i < v; ++i) {
                    h.Push(nums[i]);
                    if (k == m_subChannel) {
                        int32_t st = static_cast<int32_t>(t) - m_firstOffset + i * m_spacing;
                        if (st < 0) st = 1;
                        if (!d.m_subTimes.empty() && st < d.m_subTimes.back())
                            d.m_subTimesSortedFrom = d.m_subTimes.size();
                        d.m_subValues.push_back(nums[i]);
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
    return true;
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
    for (uint32_t j = 0; j < limit; ++j) {
        int rc = file.ReadRecordBytes(time, text);
        if (rc == LOG_DAMAGED_RECORD) {
            // Records have a fixed width: one bad record must not hide the
            // rest of the day. The reader has already moved behind it.
            ++result.skippedRecords;
            continue;
        }
        if (rc != 0) {
            result.readError = rc;
            break;
        }
        ++result.recordsRead;
        if (!scanner.Add(time.MillisecondOfDay(), text)) {
            result.endOfDay = true;
            break;
        }
        if (yield.callback && (j & 63) == 63 && Clock::now() >= nextYield) {
            yield.callback();
            nextYield = Clock::now() + yield.interval;
        }
    }
    // The header promised more records than the file holds.
    if (result.readError == 0 && !result.endOfDay && limit < file.m_recordCount) result.readError = 5;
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
