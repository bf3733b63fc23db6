// The sender protocol on the wire, and the texts inside its messages.
//
// A sender talks TCP. Every message starts with a command byte:
//
//   register  0xB0, mode, integration, sender, k (values per channel),
//             n (channel count), L, L text bytes   "name|rate|type@type@..."
//   data      0xB1, slot, L, L text bytes          "hh:mm:ss.mmm|v;v;..."
//
// Texts are ISO 8859-1, one byte per character; a zero byte ends a text early
// (the rest of its L bytes are still part of the message). Any other command byte
// is a message of its own, one byte long. No message is longer than 262 bytes.
//
// The server answers with single bytes (ReplyByte). Everything here is pure
// arithmetic on bytes and texts: no socket, no window, no lock, so it is tested by
// feeding bytes one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "DataLogFile.h"  // RawRecordTime

namespace SenderProtocol {

constexpr uint8_t kCmdRegister = 0xB0;
constexpr uint8_t kCmdData = 0xB1;

// Replies of the server.
constexpr uint8_t kReplyRegistered = 0xA0;  // followed by the slot number
constexpr uint8_t kReplyNameInUse = 0xA1;
constexpr uint8_t kReplyRefused = 0xA2;     // no free slot, or the registration cannot be served
constexpr uint8_t kReplyStop = 0xA3;        // the server stops
constexpr uint8_t kReplyAccepted = 0xA4;    // data message accepted
constexpr uint8_t kReplyExtra = 0xA5;       // followed by 0x01, to sender code 3 before 0xA0
constexpr uint8_t kReplyExtraValue = 0x01;

constexpr size_t kRegisterFixedBytes = 7;  // command .. L
constexpr size_t kDataFixedBytes = 3;      // command, slot, L
constexpr size_t kMaxMessageBytes = kRegisterFixedBytes + 255;

constexpr int kMaxChannels = 8;
constexpr int kMaxRecordWidth = 255;

// One complete message taken off the front of a connection's input.
struct Message {
    enum Kind { Register, Data, Unknown };
    Kind kind = Unknown;
    uint8_t command = 0;      // the command byte as received
    // register
    uint8_t mode = 0;
    uint8_t integration = 0;
    uint8_t sender = 0;
    uint8_t valuesPerChannel = 0;  // k
    uint8_t channelCount = 0;      // n
    // data
    uint8_t slot = 0;
    // both: the text bytes up to (not including) the first zero byte
    std::string text;
};

// Splits a byte stream into messages. Input is appended as it arrives; Next hands
// out complete messages in order and keeps the bytes of an incomplete one. The
// buffer never holds more than one incomplete message plus the last appended
// chunk, since callers drain it after every Append.
class Decoder {
public:
    void Append(const uint8_t* bytes, size_t count);
    // True and out filled when a complete message was at the front (it is removed);
    // false when more bytes are needed.
    bool Next(Message& out);
    // Bytes waiting for the rest of their message.
    size_t Buffered() const { return m_buf.size() - m_pos; }

private:
    std::vector<uint8_t> m_buf;
    size_t m_pos = 0;
};

// Encoders (the test sender and the tests build their byte streams with these).
// A text longer than 255 bytes is cut to 255.
std::string EncodeRegister(uint8_t mode, uint8_t integration, uint8_t sender, uint8_t k, uint8_t n,
                           std::string_view text);
std::string EncodeData(uint8_t slot, std::string_view text);

// ISO 8859-1 bytes to a wxString, one character per byte.
wxString Latin1ToString(std::string_view bytes);

// The decimal number at the start of text: optional blanks, optional sign, digits;
// 0 when there are no digits; saturates at the ends of the int range.
int LeadingDecimal(std::string_view text);

// The register text "name|rate|types": the name is everything before the first
// "|" (all of it when there is none); a missing field is empty.
struct RegisterText {
    wxString name;
    wxString sampleRate;      // as sent
    int32_t sampleRateHz = 0; // its leading decimal number, 0 without one
    uint8_t channelTypes[kMaxChannels] = {};  // 8-bit codes; missing or non-numeric parts give 0
};
RegisterText ParseRegisterText(const std::string& text, int channelCount);

// The width W of a record's values text for these channels (5 characters per
// value, 4 for type 3, one ";" between neighbours). Computed in int, so a set of
// channels too wide for the file format shows as a width above kMaxRecordWidth.
int RecordWidth(int channelCount, const uint8_t* channelTypes, int valuesPerChannel);

// A data text taken apart.
struct DataText {
    RawRecordTime time;   // the sender's time of day
    std::string values;   // the values part, unchanged (printable ASCII)
};
enum class DataTextError {
    None,
    NoSeparator,   // no "|"
    BadValues,     // the values part holds a byte that is not printable ASCII
    BadTime        // hour, minute, second or millisecond out of range
};
// Time text "hh:mm:ss.mmm": each field is the leading decimal number of its part
// (a part without digits, or a missing one, counts as 0).
DataTextError ParseDataText(const std::string& text, DataText& out);

// The number at the start of a value part as a float (C locale; blanks before it
// allowed); 0 when it is not a number or not finite.
float ParseValue(std::string_view part);

// A text with bytes outside printable ASCII shown as "?", cut to maxChars with
// "..." appended: safe to put into a log line.
wxString PrintableSample(std::string_view bytes, size_t maxChars = 40);

// The sender name made safe for the name part of a protocol file: "/", "\", the
// characters Windows forbids in file names (: * ? " < > |), control characters
// and leading dots (hidden files) become "-"; at most kMaxFileNameChars
// characters are kept.
constexpr size_t kMaxFileNameChars = 64;
wxString SafeFileNamePart(const wxString& name);

// A calendar date (proleptic Gregorian), free of clocks and time zones.
struct CivilDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    bool operator==(const CivilDate& o) const { return year == o.year && month == o.month && day == o.day; }
    bool operator!=(const CivilDate& o) const { return !(*this == o); }
    CivilDate AddDays(int days) const;
};

constexpr uint32_t kMsPerDay = 86400000u;

// The day a reading belongs to: the server's local date at receipt, one day
// earlier when the reading's time of day is more than 12 hours ahead of the
// server's (a reading from just before midnight that arrives just after it), one
// day later when it is more than 12 hours behind (a sender whose clock has already
// passed midnight).
CivilDate DayOfReading(const CivilDate& serverDate, uint32_t serverMsOfDay, uint32_t readingMsOfDay);

// "hh:mm:ss" of a time of day.
wxString TimeOfDayText(const RawRecordTime& t);

}  // namespace SenderProtocol
