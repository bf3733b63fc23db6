// The sender protocol's framing and texts, without sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "SenderProtocol.h"

using namespace SenderProtocol;

namespace {

// Feeds the stream in slices of at most chunk bytes and drains every complete message after each
// slice, so the same stream can be decoded under different splits; chunk must be above zero or the
// loop never advances.
std::vector<Message> FeedAll(Decoder& d, const std::string& bytes, size_t chunk) {
    std::vector<Message> out;
    for (size_t i = 0; i < bytes.size(); i += chunk) {
        // The last slice takes only what is left, e.g. 10 bytes at chunk 7 give slices of 7 and 3.
        const size_t n = std::min(chunk, bytes.size() - i);
        d.Append(reinterpret_cast<const uint8_t*>(bytes.data() + i), n);
        Message m;
        while (d.Next(m)) out.push_back(m);
    }
    return out;
}

}  // namespace

TEST(SenderProtocolDecoder, SameMessagesWhateverTheChunking) {
    // One registration, two stray bytes and four data messages: the stray bytes each come out as
    // their own Unknown message, so 7 messages in all.
    const std::string stream = EncodeRegister(4, 0, 3, 5, 2, "Studio1|48000|4@4") +
                               std::string("\x01\xFF", 2) +                      // two unknown bytes
                               EncodeData(0, "14:05:09.200|-23.1;-22.8") +
                               EncodeData(7, "") +                                // text length 0
                               EncodeData(1, std::string(255, 'x')) +             // text length 255
                               EncodeData(2, std::string("12:00:00.000|-1.0\0tail", 22));
    // Chunk 1 splits every header and text, and stream.size() delivers everything in one Append.
    for (size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(64), stream.size()}) {
        SCOPED_TRACE(chunk);
        Decoder d;
        const auto msgs = FeedAll(d, stream, chunk);
        ASSERT_EQ(msgs.size(), 7u);
        EXPECT_EQ(msgs[0].kind, Message::Register);
        EXPECT_EQ(msgs[0].mode, 4);
        EXPECT_EQ(msgs[0].sender, 3);
        EXPECT_EQ(msgs[0].valuesPerChannel, 5);
        EXPECT_EQ(msgs[0].channelCount, 2);
        EXPECT_EQ(msgs[0].text, "Studio1|48000|4@4");
        EXPECT_EQ(msgs[1].kind, Message::Unknown);
        EXPECT_EQ(msgs[1].command, 0x01);
        EXPECT_EQ(msgs[2].kind, Message::Unknown);
        EXPECT_EQ(msgs[3].kind, Message::Data);
        EXPECT_EQ(msgs[3].text, "14:05:09.200|-23.1;-22.8");
        EXPECT_EQ(msgs[4].slot, 7);
        EXPECT_EQ(msgs[4].text, "");
        EXPECT_EQ(msgs[5].text, std::string(255, 'x'));
        // The frame carries 22 text bytes, but the decoded text stops at the zero byte.
        EXPECT_EQ(msgs[6].text, "12:00:00.000|-1.0");  // a zero byte ends the text
        // After the whole stream, no partial message may be left behind.
        EXPECT_EQ(d.Buffered(), 0u);
    }
}

TEST(SenderProtocolDecoder, IncompleteMessageWaitsAndBufferStaysSmall) {
    Decoder d;
    const std::string reg = EncodeRegister(0, 0, 0, 1, 1, "A|1|0");
    // Everything but the last byte: Next must report nothing yet and keep all those bytes
    // buffered.
    d.Append(reinterpret_cast<const uint8_t*>(reg.data()), reg.size() - 1);
    Message m;
    EXPECT_FALSE(d.Next(m));
    EXPECT_EQ(d.Buffered(), reg.size() - 1);
    d.Append(reinterpret_cast<const uint8_t*>(reg.data() + reg.size() - 1), 1);
    ASSERT_TRUE(d.Next(m));
    EXPECT_EQ(m.text, "A|1|0");

    // A long stream drained as it comes never keeps more than one partial message.
    const std::string data = EncodeData(0, std::string(200, 'v'));
    // 1000 messages fed in 50-byte slices and drained after each slice; the largest buffer seen
    // must stay below one whole message, which shows consumed bytes are dropped.
    size_t most = 0;
    for (int i = 0; i < 1000; ++i) {
        for (size_t j = 0; j < data.size(); j += 50) {
            d.Append(reinterpret_cast<const uint8_t*>(data.data() + j), std::min<size_t>(50, data.size() - j));
            while (d.Next(m)) {
            }
            most = std::max(most, d.Buffered());
        }
    }
    EXPECT_LT(most, kMaxMessageBytes);
}

TEST(SenderProtocolTexts, RegisterText) {
    // The sample rate keeps its text "48k" and reads its leading digits as 48. Channel types keep
    // only the low byte of 999. Five types are asked for: the non-number and the missing fifth
    // both read as 0.
    RegisterText r = ParseRegisterText("Studio1|48k|4@3@999@x", 5);
    EXPECT_EQ(r.name, "Studio1");
    EXPECT_EQ(r.sampleRate, "48k");
    EXPECT_EQ(r.sampleRateHz, 48);
    EXPECT_EQ(r.channelTypes[0], 4);
    EXPECT_EQ(r.channelTypes[1], 3);
    EXPECT_EQ(r.channelTypes[2], 999 & 0xFF);
    EXPECT_EQ(r.channelTypes[3], 0);  // not a number
    EXPECT_EQ(r.channelTypes[4], 0);  // missing

    r = ParseRegisterText("OnlyName", 2);
    EXPECT_EQ(r.name, "OnlyName");
    EXPECT_EQ(r.sampleRate, "");
    EXPECT_EQ(r.sampleRateHz, 0);

    // 0xE9 alone is not UTF-8; it is read as ISO 8859-1 and stored as the UTF-8 é.
    r = ParseRegisterText("Caf\xE9|44100|1", 1);  // ISO 8859-1
    EXPECT_EQ(r.name, wxString::FromUTF8("Caf\xC3\xA9"));
    EXPECT_EQ(r.channelTypes[0], 1);
}

TEST(SenderProtocolTexts, RecordWidthFollowsTheFileFormat) {
    const uint8_t t03[] = {0, 3};
    EXPECT_EQ(RecordWidth(2, t03, 1), 10);
    const uint8_t eight0[8] = {};
    // With k = 5 eight type-0 channels give 239; k = 6 gives 287, the width the engine refuses as
    // too wide.
    EXPECT_EQ(RecordWidth(8, eight0, 5), 239);
    EXPECT_EQ(RecordWidth(8, eight0, 6), 287);
}

TEST(SenderProtocolTexts, DataTextTable) {
    struct Case {
        const char* text;
        DataTextError err;
        int h, m, s, ms;
        const char* values;
    };
    // Missing fields and fields without digits read as 0; an hour from 24, minutes or seconds from
    // 60, four-digit milliseconds, a sign, or non-printable value bytes each give their own error.
    const Case cases[] = {
        {"14:05:09.200|-23.1;-22.8", DataTextError::None, 14, 5, 9, 200, "-23.1;-22.8"},
        {"0:0:0.0|", DataTextError::None, 0, 0, 0, 0, ""},
        {"23:59:59.999|1", DataTextError::None, 23, 59, 59, 999, "1"},
        {"14:05|x", DataTextError::None, 14, 5, 0, 0, "x"},         // missing fields read as 0
        {"aa:bb:cc.dd|1", DataTextError::None, 0, 0, 0, 0, "1"},    // no digits: 0
        {"14:05:09.200", DataTextError::NoSeparator, 0, 0, 0, 0, ""},
        {"", DataTextError::NoSeparator, 0, 0, 0, 0, ""},
        {"24:00:00.000|1", DataTextError::BadTime, 0, 0, 0, 0, ""},
        {"12:60:00.000|1", DataTextError::BadTime, 0, 0, 0, 0, ""},
        {"12:00:60.000|1", DataTextError::BadTime, 0, 0, 0, 0, ""},
        {"12:00:00.1000|1", DataTextError::BadTime, 0, 0, 0, 0, ""},
        {"-1:00:00.000|1", DataTextError::BadTime, 0, 0, 0, 0, ""},
        {"12:00:00.000|-1.0;\x01", DataTextError::BadValues, 0, 0, 0, 0, ""},
        {"12:00:00.000|-1.0;\xE9", DataTextError::BadValues, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DataText d;
        ASSERT_EQ(ParseDataText(c.text, d), c.err);
        // Fields are compared only for texts that parse without error.
        if (c.err != DataTextError::None) continue;
        EXPECT_EQ(d.time.hour, c.h);
        EXPECT_EQ(d.time.minute, c.m);
        EXPECT_EQ(d.time.second, c.s);
        EXPECT_EQ(d.time.millisecond, static_cast<uint32_t>(c.ms));
        EXPECT_EQ(d.values, c.values);
    }
}

TEST(SenderProtocolTexts, ValuesAndLeadingNumbers) {
    // Leading blanks and a plus sign are skipped, and trailing text such as "dB" is ignored.
    EXPECT_FLOAT_EQ(ParseValue("-23.1"), -23.1f);
    EXPECT_FLOAT_EQ(ParseValue(" +4.5dB"), 4.5f);
    EXPECT_EQ(ParseValue("abc"), 0.0f);
    EXPECT_EQ(ParseValue(""), 0.0f);
    // Non-finite results and values beyond float range read as 0.
    EXPECT_EQ(ParseValue("nan"), 0.0f);
    EXPECT_EQ(ParseValue("inf"), 0.0f);
    EXPECT_EQ(ParseValue("1e400"), 0.0f);
    EXPECT_EQ(LeadingDecimal("48000"), 48000);
    EXPECT_EQ(LeadingDecimal("  -12x"), -12);
    EXPECT_EQ(LeadingDecimal("x12"), 0);
    // Values too large for int saturate at INT_MAX.
    EXPECT_EQ(LeadingDecimal("99999999999999999999"), INT_MAX);
}

TEST(SenderProtocolTexts, SafeFileNamePart) {
    EXPECT_EQ(SafeFileNamePart("Studio1"), "Studio1");
    // Each slash becomes '-', and so do the dots at the start; dots further in stay, as ".."
    // shows.
    EXPECT_EQ(SafeFileNamePart("../../etc/passwd"), "---..-etc-passwd");
    EXPECT_EQ(SafeFileNamePart(".hidden.name"), "-hidden.name");
    EXPECT_EQ(SafeFileNamePart("a\\b:c*d?e\"f<g>h|i"), "a-b-c-d-e-f-g-h-i");
    EXPECT_EQ(SafeFileNamePart(wxString("x\ny\tz")), "x-y-z");
    // 300 characters are cut to kMaxFileNameChars.
    EXPECT_EQ(SafeFileNamePart(wxString(300, 'n')).length(), kMaxFileNameChars);
    // Non-ASCII letters are kept as they are.
    EXPECT_EQ(SafeFileNamePart(wxString::FromUTF8("Caf\xC3\xA9")), wxString::FromUTF8("Caf\xC3\xA9"));
}

TEST(SenderProtocolDays, ReadingDayAroundMidnight) {
    const CivilDate d{2015, 5, 3};
    // Both times lie 100 ms from midnight, on opposite sides of it.
    const uint32_t justAfter = 100, justBefore = kMsPerDay - 100;
    // Stamped before midnight, received after it: the day before.
    EXPECT_EQ(DayOfReading(d, justAfter, kMsPerDay - 100), (CivilDate{2015, 5, 2}));
    // Stamped after midnight, received before it: the day after.
    EXPECT_EQ(DayOfReading(d, justBefore, 100), (CivilDate{2015, 5, 4}));
    // Ordinary lag and lead stay on the server's day.
    EXPECT_EQ(DayOfReading(d, 50000000, 50001000), d);
    // A stamp one second ahead of the server stays on the server's day.
    EXPECT_EQ(DayOfReading(d, 50000000, 49000000), d);
    EXPECT_EQ(DayOfReading(d, 0, kMsPerDay / 2), d);  // exactly 12 hours is not "more than"
    // Calendar arithmetic across month, year and leap day.
    EXPECT_EQ((CivilDate{2016, 2, 28}).AddDays(1), (CivilDate{2016, 2, 29}));
    EXPECT_EQ((CivilDate{2015, 2, 28}).AddDays(1), (CivilDate{2015, 3, 1}));
    EXPECT_EQ((CivilDate{2015, 1, 1}).AddDays(-1), (CivilDate{2014, 12, 31}));
    EXPECT_EQ((CivilDate{2014, 12, 31}).AddDays(1), (CivilDate{2015, 1, 1}));
}
