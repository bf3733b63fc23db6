/*
 * Implements the sender wire protocol and its text formats. A Decoder buffers incoming bytes and
 * cuts them into register, data or unknown messages, and the Encode functions build the same
 * frames. Free functions parse the register and data texts and the numbers inside them, and work
 * out the date and time of readings. A frame is a command byte, then fixed fields whose last byte
 * gives the text length, then that many text bytes. Callers Append received bytes and call Next
 * until it returns false; the bytes of an incomplete frame stay buffered for the next Append.
 */
#include "SenderProtocol.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace SenderProtocol {

namespace {

// Bytes a complete message needs, judged from what is there; 0 when the fixed part
// is not complete yet (the length byte is still missing).
size_t NeededBytes(const uint8_t* p, size_t avail) {
    switch (p[0]) {
    case kCmdRegister:
        return avail < kRegisterFixedBytes ? 0 : kRegisterFixedBytes + p[kRegisterFixedBytes - 1];
    case kCmdData:
        return avail < kDataFixedBytes ? 0 : kDataFixedBytes + p[kDataFixedBytes - 1];
    default:
        // An unknown command byte takes up exactly one byte, so the decoder steps through garbage
        // one byte at a time until it reaches a known command.
        return 1;
    }
}

std::string TextUpToZero(const uint8_t* p, size_t len) {
    // The text ends at the first zero byte within the length, so "ab\0cd" gives "ab".
    const void* zero = std::memchr(p, 0, len);
    size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) : len;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
long DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, so January and February belong to the previous year and the
    // leap day comes last; DaysFromCivil(2000, 3, 1) is 11017.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

CivilDate CivilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    CivilDate out;
    out.year = static_cast<int>(y + (m <= 2));
    out.month = static_cast<int>(m);
    out.day = static_cast<int>(d);
    return out;
}

void Two(wxString& s, unsigned v) {
    // Only the last two decimal digits of v are written, so 7 gives "07".
    s += wxChar('0' + (v / 10) % 10);
    s += wxChar('0' + v % 10);
}

}  // namespace

void Decoder::Append(const uint8_t* bytes, size_t count) {
    // Once every buffered byte has been read, the buffer is emptied before new bytes are added.
    if (m_pos > 0 && m_pos == m_buf.size()) {
        m_buf.clear();
        m_pos = 0;
    } else if (m_pos > 4096 && m_pos * 2 > m_buf.size()) {
        m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_pos));
        m_pos = 0;
    }
    m_buf.insert(m_buf.end(), bytes, bytes + count);
}

bool Decoder::Next(Message& out) {
    const size_t avail = m_buf.size() - m_pos;
    if (avail == 0) return false;
    const uint8_t* p = m_buf.data() + m_pos;
    const size_t need = NeededBytes(p, avail);
    // A frame whose length byte or text has not fully arrived stays in the buffer unread, and Next
    // answers false until Append brings the rest.
    if (need == 0 || need > avail) return false;
    // Resetting out first keeps fields of an earlier message from carrying over into a message of
    // another kind.
    out = Message();
    out.command = p[0];
    if (p[0] == kCmdRegister) {
        out.kind = Message::Register;
        out.mode = p[1];
        out.integration = p[2];
        out.sender = p[3];
        out.valuesPerChannel = p[4];
        out.channelCount = p[5];
        out.text = TextUpToZero(p + kRegisterFixedBytes, p[6]);
    } else if (p[0] == kCmdData) {
        out.kind = Message::Data;
        out.slot = p[1];
        out.text = TextUpToZero(p + kDataFixedBytes, p[2]);
    } else {
        out.kind = Message::Unknown;
    }
    m_pos += need;
    if (m_pos == m_buf.size()) {
        m_buf.clear();
        m_pos = 0;
    }
    return true;
}

std::string EncodeRegister(uint8_t mode, uint8_t integration, uint8_t sender, uint8_t k, uint8_t n,
                           std::string_view text) {
    // The length byte can hold at most 255, so longer texts are cut to 255 bytes. For example,
    // EncodeData(2, "abc") gives the command byte, 2, 3, then "abc".
    if (text.size() > 255) text = text.substr(0, 255);
    std::string out;
    out.reserve(kRegisterFixedBytes + text.size());
    out += static_cast<char>(kCmdRegister);
    out += static_cast<char>(mode);
    out += static_cast<char>(integration);
    out += static_cast<char>(sender);
    out += static_cast<char>(k);
    out += static_cast<char>(n);
    out += static_cast<char>(text.size());
    out += text;
    return out;
}

std::string EncodeData(uint8_t slot, std::string_view text) {
    if (text.size() > 255) text = text.substr(0, 255);
    std::string out;
    out.reserve(kDataFixedBytes + text.size());
    out += static_cast<char>(kCmdData);
    out += static_cast<char>(slot);
    out += static_cast<char>(text.size());
    out += text;
    return out;
}

wxString Latin1ToString(std::string_view bytes) {
    wxString s;
    s.reserve(bytes.size());
    // Each byte becomes the code point of the same value, so bytes 0x80..0xFF map to
    // U+0080..U+00FF.
    for (unsigned char c : bytes) s += static_cast<wxChar>(c);
    return s;
}

int LeadingDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        neg = text[i] == '-';
        ++i;
    }
    long long v = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        any = true;
        // Digits are still consumed after v passes INT_MAX + 1, but v stops growing, so it cannot
        // overflow; "99999999999" gives INT_MAX and "-2147483648" gives INT_MIN.
        if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (text[i] - '0');
    }
    // Text with no digits after the optional blanks and sign gives 0, as does "-"; " +12abc" gives
    // 12.
    if (!any) return 0;
    if (neg) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

RegisterText ParseRegisterText(const std::string& text, int channelCount) {
    RegisterText out;
    std::string_view t(text);
    const size_t bar1 = t.find('|');
    // Fields are split by "|": for "Mic|48000 Hz|4@3" and channelCount 2, the name is "Mic", the
    // rate text "48000 Hz", the rate 48000 and the types 4 and 3. A text that stops early leaves
    // the later fields as RegisterText sets them.
    out.name = Latin1ToString(t.substr(0, bar1));
    if (bar1 == std::string_view::npos) return out;
    std::string_view rest = t.substr(bar1 + 1);
    const size_t bar2 = rest.find('|');
    std::string_view rate = rest.substr(0, bar2);
    out.sampleRate = Latin1ToString(rate);
    out.sampleRateHz = LeadingDecimal(rate);
    if (bar2 == std::string_view::npos) return out;
    std::string_view types = rest.substr(bar2 + 1);
    const size_t bar3 = types.find('|');
    types = types.substr(0, bar3);
    if (channelCount > kMaxChannels) channelCount = kMaxChannels;
    for (int i = 0; i < channelCount && !types.empty(); ++i) {
        const size_t at = types.find('@');
        // Only the low byte of the number is kept, so "260" gives 4; channels after the last "@"
        // part keep their defaults.
        out.channelTypes[i] = static_cast<uint8_t>(LeadingDecimal(types.substr(0, at)) & 0xFF);
        if (at == std::string_view::npos) break;
        types = types.substr(at + 1);
    }
    return out;
}

int RecordWidth(int channelCount, const uint8_t* channelTypes, int valuesPerChannel) {
    if (channelCount <= 0) return 0;
    int w = 0;
    for (int i = 0; i < channelCount; ++i) w += (channelTypes[i] == 3 ? 4 : 5) * valuesPerChannel;
    // Type-3 values take 4 characters and all others 5, with one separator between each pair of
    // values: n = 2, types 3 and 4, k = 2 gives 8 + 10 + 3 = 21.
    return w + valuesPerChannel * channelCount - 1;
}

DataTextError ParseDataText(const std::string& text, DataText& out) {
    const size_t bar = text.find('|');
    if (bar == std::string::npos) return DataTextError::NoSeparator;
    std::string_view timeText(text.data(), bar);
    std::string_view values(text.data() + bar + 1, text.size() - bar - 1);
    // Values must be printable ASCII; a tab or a byte above 0x7E rejects the whole message.
    for (unsigned char c : values)
        if (c < 0x20 || c > 0x7E) return DataTextError::BadValues;

    // "hh:mm:ss.mmm"; the seconds part stops before the ".".
    std::string_view part[3];
    const size_t dot = timeText.find('.');
    std::string_view hms = timeText.substr(0, dot);
    // Missing time fields read as 0, so "12:30|..." is 12:30:00.000.
    for (int i = 0; i < 3; ++i) {
        const size_t colon = hms.find(':');
        part[i] = hms.substr(0, colon);
        if (colon == std::string_view::npos) {
            hms = std::string_view();
            break;
        }
        hms = hms.substr(colon + 1);
    }
    const int h = LeadingDecimal(part[0]);
    const int m = LeadingDecimal(part[1]);
    const int s = LeadingDecimal(part[2]);
    // Milliseconds are the number as written after the dot, so ".5" is 5 ms, not 500.
    const int ms = dot == std::string_view::npos ? 0 : LeadingDecimal(timeText.substr(dot + 1));
    // A negative or out-of-range field rejects the message, and out is left unchanged.
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return DataTextError::BadTime;
    out.time.hour = static_cast<uint8_t>(h);
    out.time.minute = static_cast<uint8_t>(m);
    out.time.second = static_cast<uint8_t>(s);
    out.time.millisecond = static_cast<uint32_t>(ms);
    out.values.assign(values.data(), values.size());
    return DataTextError::None;
}

float ParseValue(std::string_view part) {
    size_t i = 0;
    while (i < part.size() && (part[i] == ' ' || part[i] == '\t')) ++i;
    const char* first = part.data() + i;
    const char* last = part.data() + part.size();
    if (first < last && *first == '+') ++first;  // from_chars takes no "+"
    float v = 0.0f;
    const auto res = std::from_chars(first, last, v, std::chars_format::general);
    // Unparsable, infinite and NaN values all become 0, while text after a number is ignored:
    // "-3.5dB" gives -3.5 and "1e3" gives 1000.
    if (res.ec != std::errc() || !std::isfinite(v)) return 0.0f;
    return v;
}

wxString PrintableSample(std::string_view bytes, size_t maxChars) {
    wxString s;
    const size_t n = bytes.size() < maxChars ? bytes.size() : maxChars;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        s += (c >= 0x20 && c <= 0x7E) ? static_cast<wxChar>(c) : wxChar('?');
    }
    // Bytes outside printable ASCII show as "?", and "..." marks text cut at maxChars.
    if (bytes.size() > maxChars) s += "...";
    return s;
}

wxString SafeFileNamePart(const wxString& name) {
    static const wxString forbidden = "/\\:*?\"<>|";
    wxString out;
    size_t count = 0;
    for (wxString::const_iterator it = name.begin(); it != name.end() && count < kMaxFileNameChars;
         ++it, ++count) {
        const wxUniChar c = *it;
        const unsigned long v = c.GetValue();
        // Control characters (C0, DEL, C1) and the nine listed characters become "-", so "a/b:c"
        // gives "a-b-c". Only the first kMaxFileNameChars characters are kept.
        if (v < 0x20 || v == 0x7F || (v >= 0x80 && v < 0xA0) || forbidden.Find(c) != wxNOT_FOUND)
            out += '-';
        else
            out += c;
    }
    // A leading "." would hide the file from folder listings (the viewer's too).
    for (size_t i = 0; i < out.length() && out[i] == '.'; ++i) out[i] = '-';
    return out;
}

// The day count handles month and year ends, so 2024-03-01 with -1 gives 2024-02-29.
CivilDate CivilDate::AddDays(int days) const { return CivilFromDays(DaysFromCivil(year, month, day) + days); }

CivilDate DayOfReading(const CivilDate& serverDate, uint32_t serverMsOfDay, uint32_t readingMsOfDay) {
    // A reading more than half a day away from the server's time of day belongs to the
    // neighbouring day. With the server at 00:00:05 and a reading at 23:59:58, diff is about
    // +86393000 ms, so the reading is placed on the previous day.
    const long diff = static_cast<long>(readingMsOfDay) - static_cast<long>(serverMsOfDay);
    const long half = static_cast<long>(kMsPerDay / 2);
    if (diff > half) return serverDate.AddDays(-1);
    if (diff < -half) return serverDate.AddDays(1);
    return serverDate;
}

// Milliseconds are not shown; the text is always "hh:mm:ss".
wxString TimeOfDayText(const RawRecordTime& t) {
    wxString s;
    s.reserve(8);
    Two(s, t.hour);
    s += ':';
    Two(s, t.minute);
    s += ':';
    Two(s, t.second);
    return s;
}

}  // namespace SenderProtocol
