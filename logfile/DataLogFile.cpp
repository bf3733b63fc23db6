#include "DataLogFile.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kReadBufferSize = 64 * 1024;
// The buffer's fill while a damaged stretch is searched: a candidate and
// everything its judgement needs, with room to move on.
constexpr size_t kSearchWindow = 512 * 1024;
constexpr size_t kSignatureLength = sizeof(LOG_FILE_SIGNATURE) - 1;
// Bytes of a record before its values text: time (3 + 4) and the text's count (4).
constexpr uint32_t kRecordOverhead = 11;
// What the judgement of a record start may look at: its head, its longest text,
// the next head and, when that head's time is damaged, the text its count gives
// and the head after it.
constexpr size_t kLookahead = 3 * kRecordOverhead + 2 * size_t(DataLogFile::kMaxTextBytes);

void PutU8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }

void PutU32(std::string& out, uint32_t v) {
    char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                 static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    out.append(b, 4);
}

void PutString(std::string& out, std::string_view s) {
    PutU32(out, static_cast<uint32_t>(s.size()));
    out.append(s.data(), s.size());
}

uint32_t GetU32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool PWriteAll(int fd, const char* data, size_t len, uint64_t offset) {
    while (len > 0) {
        ssize_t n = ::pwrite(fd, data, len, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data += n;
        len -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// Texts in the file are UTF-8. A damaged text that is not valid UTF-8 is shown as
// Latin-1 rather than lost.
wxString DecodeText(const std::string& bytes) {
    if (bytes.empty()) return wxString();
    bool ascii = true;
    for (unsigned char c : bytes)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return wxString::FromAscii(bytes.data(), bytes.size());
    wxString s = wxString::FromUTF8(bytes.data(), bytes.size());
    if (s.empty()) s = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return s;
}

std::string EncodeText(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void StripTrailingBlanks(std::string& s) {
    size_t end = s.size();
    while (end > 0 && IsBlank(s[end - 1])) --end;
    s.resize(end);
}

// The current local date with the record's time of day.
void MakeRecordDateTime(const RawRecordTime& raw, wxDateTime& time) {
    const wxDateTime::Tm today = wxDateTime::Now().GetTm();
    time.Set(today.mday, today.mon, today.year, raw.hour, raw.minute, raw.second,
             static_cast<wxDateTime::wxDateTime_t>(raw.millisecond));
}

// Writes values with one decimal in the C locale, each raised to at least -97,
// joined by ";".
std::string FormatValues(const double* values, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        const double v = values[i] < -97.0 ? -97.0 : values[i];
        char buf[400];  // a float's largest magnitude has 39 digits
        auto w = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
        if (i > 0) out.push_back(';');
        if (w.ec == std::errc()) out.append(buf, w.ptr);
    }
    return out;
}

bool IsFieldBlank(char c) { return c == ' ' || c == '\t'; }

DataLogFile::BusyHook& BusyHookSlot() {
    static DataLogFile::BusyHook hook;
    return hook;
}

}  // namespace

DataLogFile::DataLogFile() = default;

DataLogFile::~DataLogFile() { CloseStreams(); }

void DataLogFile::CloseStreams() {
    if (m_inFd >= 0) ::close(m_inFd);
    if (m_outFd >= 0) ::close(m_outFd);
    m_inFd = m_outFd = -1;
    m_bufStart = m_bufPos = m_bufLen = 0;
    m_outEnd = 0;
    m_headerWritten = false;
    StopSearching();
}

bool DataLogFile::Close() {
    bool ok = true;
    if (m_outFd >= 0) {
        ok = ::close(m_outFd) == 0;
        m_outFd = -1;
    }
    CloseStreams();
    return ok;
}

bool DataLogFile::Open(const wxString& path, int mode) {
    CloseStreams();
    m_recordCount = 0;
    m_dataStart = 0;
    m_openMode = mode;

    const wxCharBuffer name = path.fn_str();
    if (!name.data() || !*name.data()) return false;

    if (mode == 1) {
        // Non-blocking only for the open itself, so that a FIFO cannot stall us;
        // anything but a regular file is refused right after.
        int fd = ::open(name.data(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return false;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        m_inFd = fd;
        if (m_buf.size() < kReadBufferSize) m_buf.resize(kReadBufferSize);
        return true;
    }

    // A protocol file is data of record: never truncate one that exists.
    int fd = ::open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    m_outFd = fd;
    m_outEnd = 0;
    m_headerWritten = false;
    wxDateTime now = wxDateTime::Now();
    now.SetMillisecond(0);
    m_time = now;
    return true;
}

int DataLogFile::WriteHeader() {
    if (m_outFd < 0) return LOG_NOT_OPEN;
    if (m_headerWritten || m_channelCount > 8 || !m_time.IsValid()) return LOG_BAD_HEADER_FIELDS;

    // W: 5 characters per value (4 for loudness type 3) and a separator between
    // neighbouring values.
    int width = 0;
    if (m_channelCount > 0 && m_valuesPerChannel > 0) {
        for (int i = 0; i < m_channelCount; ++i)
            width += (m_channelTypes[i] == 3 ? 4 : 5) * m_valuesPerChannel;
        width += m_valuesPerChannel * m_channelCount - 1;
    }
    if (width > 255) return LOG_BAD_HEADER_FIELDS;

    const std::string name = EncodeText(m_name);
    if (name.size() > kMaxTextBytes) return LOG_BAD_HEADER_FIELDS;

    const wxDateTime::Tm tm = m_time.GetTm();
    if (tm.year < 1 || tm.year > 9999) return LOG_BAD_HEADER_FIELDS;

    std::string h;
    h.reserve(80 + name.size());
    PutU32(h, m_recordCount);
    PutU8(h, static_cast<uint8_t>(width));
    PutString(h, LOG_FILE_SIGNATURE);
    PutU8(h, LOG_FILE_VERSION);
    PutString(h, name);
    PutU32(h, static_cast<uint32_t>(tm.year));
    PutU8(h, static_cast<uint8_t>(tm.mon));  // 0 for January
    PutU8(h, static_cast<uint8_t>(tm.mday));
    PutU8(h, static_cast<uint8_t>(tm.hour));
    PutU8(h, static_cast<uint8_t>(tm.min));
    PutU8(h, static_cast<uint8_t>(tm.sec));
    PutU32(h, static_cast<uint32_t>(m_sampleRate));
    PutU8(h, m_valuesPerChannel);
    PutU8(h, m_mode);
    PutU8(h, m_sender);
    PutU8(h, m_integration);
    PutU8(h, m_channelCount);
    for (int i = 0; i < m_channelCount; ++i) PutU8(h, m_channelTypes[i]);
    PutString(h, std::string_view());

    if (!PWriteAll(m_outFd, h.data(), h.size(), m_outEnd)) {
        if (::ftruncate(m_outFd, static_cast<off_t>(m_outEnd)) != 0) {
            // Nothing more can be done; the file stays without a valid header.
        }
        return LOG_WRITE_FAILED;
    }
    m_outEnd += h.size();
    m_recordWidth = static_cast<uint8_t>(width);
    m_dataStart = static_cast<uint32_t>(m_outEnd);
    m_headerWritten = true;
    return LOG_OK;
}

bool DataLogFile::WriteCountAt0(uint32_t count) {
    char b[4] = {static_cast<char>(count & 0xFF), static_cast<char>((count >> 8) & 0xFF),
                 static_cast<char>((count >> 16) & 0xFF), static_cast<char>((count >> 24) & 0xFF)};
    return PWriteAll(m_outFd, b, 4, 0);
}

bool DataLogFile::AppendRecord(const RawRecordTime& time, std::string_view text, bool count) {
    if (m_outFd < 0 || !m_headerWritten) return true;
    if (!time.IsValid() || text.size() > kMaxTextBytes) return true;
    if (count && m_recordCount == UINT32_MAX) return true;

    const size_t stored = std::max<size_t>(text.size(), m_recordWidth);
    std::string& rec = m_scratch;
    rec.clear();
    PutU8(rec, time.hour);
    PutU8(rec, time.minute);
    PutU8(rec, time.second);
    PutU32(rec, time.millisecond);
    PutU32(rec, static_cast<uint32_t>(stored));
    rec.append(text.data(), text.size());
    rec.append(stored - text.size(), ' ');

    const uint64_t before = m_outEnd;
    // The record goes to disk before the count that includes it, so the header
    // never counts a record that is not there. A failed write is cut off again,
    // so the next record starts where this one should have.
    if (!PWriteAll(m_outFd, rec.data(), rec.size(), before)) {
        if (::ftruncate(m_outFd, static_cast<off_t>(before)) != 0) {
            // The next record overwrites the remains, starting at the same offset.
        }
        return true;
    }
    m_outEnd = before + rec.size();
    if (count) {
        if (!WriteCountAt0(m_recordCount + 1)) {
            if (::ftruncate(m_outFd, static_cast<off_t>(before)) == 0) m_outEnd = before;
            return true;
        }
        ++m_recordCount;
    }
    return false;
}

bool DataLogFile::WriteRecord(const wxDateTime& time, const wxString& values) {
    if (m_outFd < 0 || !time.IsValid()) return true;
    const wxDateTime::Tm tm = time.GetTm();
    RawRecordTime raw;
    raw.hour = static_cast<uint8_t>(tm.hour);
    raw.minute = static_cast<uint8_t>(tm.min);
    raw.second = static_cast<uint8_t>(tm.sec);
    raw.millisecond = tm.msec;
    return AppendRecord(raw, EncodeText(values), true);
}

bool DataLogFile::WriteRecordRaw(const RawRecordTime& time, const wxString& values, bool count) {
    if (m_outFd < 0) return true;
    return AppendRecord(time, EncodeText(values), count);
}

bool DataLogFile::WriteRecordBytes(const RawRecordTime& time, std::string_view valuesUtf8, bool count) {
    return AppendRecord(time, valuesUtf8, count);
}

uint64_t DataLogFile::FileSize() const {
    int fd = m_inFd >= 0 ? m_inFd : m_outFd;
    if (fd < 0) return 0;
    struct stat st;
    if (::fstat(fd, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

void DataLogFile::SeekRead(uint64_t pos) {
    if (pos >= m_bufStart && pos <= m_bufStart + m_bufLen) {
        m_bufPos = static_cast<size_t>(pos - m_bufStart);
    } else {
        m_bufStart = pos;
        m_bufPos = m_bufLen = 0;
    }
}

bool DataLogFile::ReadBytes(void* dst, size_t n) {
    char* out = static_cast<char*>(dst);
    while (n > 0) {
        size_t avail = m_bufLen - m_bufPos;
        if (avail == 0) {
            m_bufStart += m_bufLen;
            m_bufPos = m_bufLen = 0;
            ssize_t got;
            do {
                got = ::pread(m_inFd, m_buf.data(), kReadBufferSize, static_cast<off_t>(m_bufStart));
            } while (got < 0 && errno == EINTR);
            if (got <= 0) return false;
            m_bufLen = static_cast<size_t>(got);
            continue;
        }
        size_t take = std::min(avail, n);
        std::memcpy(out, m_buf.data() + m_bufPos, take);
        m_bufPos += take;
        out += take;
        n -= take;
    }
    return true;
}

bool DataLogFile::SkipBytes(uint64_t n) {
    const uint64_t target = ReadPos() + n;
    if (target > FileSize()) return false;
    SeekRead(target);
    return true;
}

int DataLogFile::ReadHeader() {
    if (m_inFd < 0) return LOG_NOT_OPEN;
    m_dataStart = 0;
    StopSearching();
    SeekRead(0);

    // Everything is read into locals first: a header that fails leaves the members
    // as they were.
    unsigned char fixed[9];
    if (!ReadBytes(fixed, 9)) return LOG_NOT_A_LOG_FILE;
    const uint32_t recordCount = GetU32(fixed);
    const uint8_t width = fixed[4];
    if (GetU32(fixed + 5) != kSignatureLength) return LOG_NOT_A_LOG_FILE;
    char signature[kSignatureLength];
    if (!ReadBytes(signature, kSignatureLength) ||
        std::memcmp(signature, LOG_FILE_SIGNATURE, kSignatureLength) != 0)
        return LOG_NOT_A_LOG_FILE;

    unsigned char b[5];
    if (!ReadBytes(b, 5)) return LOG_NOT_A_LOG_FILE;  // version (not compared), name count
    const uint32_t nameLength = GetU32(b + 1);
    if (nameLength > kMaxTextBytes || nameLength > FileSize() - ReadPos()) return LOG_NOT_A_LOG_FILE;
    std::string name(nameLength, '\0');
    if (!ReadBytes(name.data(), nameLength)) return LOG_NOT_A_LOG_FILE;

    // year, month, day, hour, minute, second, sample rate, k, mode, sender, integration, n
    unsigned char d[18];
    if (!ReadBytes(d, 18)) return LOG_NOT_A_LOG_FILE;
    const uint32_t year = GetU32(d);
    const unsigned month = d[4], day = d[5], hour = d[6], minute = d[7], second = d[8];
    const uint8_t channelCount = d[17];
    if (channelCount > 8) return LOG_NOT_A_LOG_FILE;
    // A date that does not exist is damage; wxDateTime would assert on it.
    if (year < 1 || year > 9999 || month > 11 || hour > 23 || minute > 59 || second > 59 || day < 1 ||
        day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month), static_cast<int>(year)))
        return LOG_NOT_A_LOG_FILE;

    uint8_t types[8] = {};
    if (!ReadBytes(types, channelCount)) return LOG_NOT_A_LOG_FILE;
    unsigned char reserved[4];
    if (!ReadBytes(reserved, 4) || !SkipBytes(GetU32(reserved))) return LOG_NOT_A_LOG_FILE;

    // Local wall-clock time as written; mktime applies the daylight saving time of that date.
    wxDateTime created;
    created.Set(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month),
                static_cast<int>(year), static_cast<wxDateTime::wxDateTime_t>(hour),
                static_cast<wxDateTime::wxDateTime_t>(minute), static_cast<wxDateTime::wxDateTime_t>(second));
    if (!created.IsValid()) return LOG_NOT_A_LOG_FILE;

    m_recordCount = recordCount;
    m_recordWidth = width;
    m_name = DecodeText(name);
    m_time = created;
    m_sampleRate = static_cast<int32_t>(GetU32(d + 9));
    m_valuesPerChannel = d[13];
    m_mode = d[14];
    m_sender = d[15];
    m_integration = d[16];
    m_channelCount = channelCount;
    std::memcpy(m_channelTypes, types, sizeof m_channelTypes);
    m_dataStart = static_cast<uint32_t>(ReadPos());
    return LOG_OK;
}

namespace {

// Whether the 7 bytes at h are the time fields of a record: hour, minute and
// second in range and a millisecond below 1000 (so its two high bytes are 0).
inline bool TimeSound(const unsigned char* h) {
    return h[5] == 0 && h[6] == 0 && h[4] < 4 && h[0] < 24 && h[1] < 60 && h[2] < 60 && GetU32(h + 3) < 1000;
}

// Whether the first n bytes of a record head (n up to 11) are possible: time
// fields in range and, when complete, a text count the record width allows.
inline bool HeadPossible(const unsigned char* h, size_t n, uint8_t width) {
    if (n > 0 && h[0] > 23) return false;
    if (n > 1 && h[1] > 59) return false;
    if (n > 2 && h[2] > 59) return false;
    // millisecond < 1000: its two high bytes are 0 and the second byte at most 3
    if (n > 4 && h[4] > 3) return false;
    if ((n > 5 && h[5] != 0) || (n > 6 && h[6] != 0)) return false;
    if (n > 6 && GetU32(h + 3) > 999) return false;
    if (n >= kRecordOverhead) {
        const uint32_t length = GetU32(h + 7);
        return length >= width && length <= DataLogFile::kMaxTextBytes;
    }
    return true;
}

// Whether a record head (time fields in range) lies wholly within the n bytes at
// p. A head's time fields hold two zero bytes at offsets 5 and 6: only the
// positions 5 bytes before a zero byte need a closer look.
bool HoldsHead(const unsigned char* p, size_t n) {
    for (size_t at = 0; at + 7 <= n;) {
        const void* zero = std::memchr(p + at + 5, 0, n - at - 5);
        if (!zero) return false;
        at = static_cast<size_t>(static_cast<const unsigned char*>(zero) - p) - 5;
        if (at + 7 > n) return false;
        if (TimeSound(p + at)) return true;
        ++at;
    }
    return false;
}

}  // namespace

uint64_t DataLogFile::EndOfFile() {
    if (!m_endKnown) {
        m_end = FileSize();
        m_endKnown = true;
    }
    return m_end;
}

const unsigned char* DataLogFile::Window(uint64_t pos, size_t n, size_t& got, size_t fill) {
    uint64_t want = pos + n;
    if (m_endKnown) want = std::min(want, std::max(pos, m_end));
    const uint64_t bufEnd = m_bufStart + m_bufLen;
    if (pos < m_bufStart || want > bufEnd) {
        // As much as usual reading takes at a time, so that the bytes stay in the
        // cache, unless the caller asks for more.
        const size_t target = std::max({n, fill, kReadBufferSize});
        if (m_buf.size() < target) m_buf.resize(target);
        // Bytes from pos on that are in the buffer already move to its front.
        const size_t keep = pos >= m_bufStart && pos < bufEnd ? static_cast<size_t>(bufEnd - pos) : 0;
        if (keep > 0) std::memmove(m_buf.data(), m_buf.data() + (pos - m_bufStart), keep);
        m_bufStart = pos;
        m_bufPos = 0;
        m_bufLen = keep;
        while (m_bufLen < target) {
            const ssize_t r = ::pread(m_inFd, m_buf.data() + m_bufLen, target - m_bufLen,
                                      static_cast<off_t>(m_bufStart + m_bufLen));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                // Bytes up to here exist, none after: the end of the file as it is
                // now, which later windows of this call stop at. (Nothing at pos
                // only says that the end is not after it.)
                if (r == 0 && m_bufLen > 0) {
                    m_end = m_bufStart + m_bufLen;
                    m_endKnown = true;
                }
                break;
            }
            m_bufLen += static_cast<size_t>(r);
        }
    }
    const uint64_t have = std::min<uint64_t>(want, m_bufStart + m_bufLen);
    got = have > pos ? static_cast<size_t>(have - pos) : 0;
    return reinterpret_cast<const unsigned char*>(m_buf.data()) + (pos - m_bufStart);
}

bool DataLogFile::OverlapsHead(uint64_t pos, bool after) {
    const uint64_t from = pos >= kRecordOverhead - 1 ? pos - (kRecordOverhead - 1) : 0;
    const uint64_t to = after ? pos + kRecordOverhead : pos;  // starts before this
    size_t m = 0;
    const unsigned char* b = Window(from, static_cast<size_t>(to - from) + kRecordOverhead, m);
    for (size_t i = 0; i + kRecordOverhead <= m && from + i < to; ++i)
        if (from + i != pos && HeadPossible(b + i, kRecordOverhead, m_recordWidth)) return true;
    return false;
}

int DataLogFile::MayEndAt(uint64_t pos) {
    unsigned char copy[kRecordOverhead];
    const unsigned char* h = nullptr;
    if (pos >= m_bufStart && pos + kRecordOverhead <= m_bufStart + m_bufLen) {
        h = reinterpret_cast<const unsigned char*>(m_buf.data()) + (pos - m_bufStart);  // the usual case
    } else {
        size_t n = 0;
        const unsigned char* p = Window(pos, kRecordOverhead, n);
        std::memcpy(copy, p, n);
        if (n < kRecordOverhead) return HeadPossible(copy, n, m_recordWidth) ? -1 : 0;
        h = copy;
    }
    if (HeadPossible(h, kRecordOverhead, m_recordWidth)) return 1;
    // A head whose count or time fields are damaged, unless its bytes overlap a
    // sound head: 4 bytes into a head, a millisecond below 256 and a count below
    // 1000 read as time fields in range, and 4 bytes before one its millisecond
    // reads as a count.
    if (TimeSound(h)) return OverlapsHead(pos, true) ? 0 : 1;
    // Damage across a record boundary may hit the time fields of the next head
    // and leave its count: then the head that count leads to must be sound.
    const uint32_t length = GetU32(h + 7);
    if (length < m_recordWidth || length > kMaxTextBytes || OverlapsHead(pos, true)) return 0;
    const uint64_t after = pos + kRecordOverhead + length;
    unsigned char h2[kRecordOverhead];
    size_t n2 = 0;
    const unsigned char* p = Window(after, kRecordOverhead, n2);
    std::memcpy(h2, p, n2);
    if (n2 == kRecordOverhead) return HeadPossible(h2, n2, m_recordWidth) ? 1 : 0;
    return after <= EndOfFile() && HeadPossible(h2, n2, m_recordWidth) ? 1 : 0;
}

bool DataLogFile::HeadIn(HeadScan& scan, uint64_t from, uint64_t end) {
    if (from < scan.from || from > scan.at) {
        scan.from = scan.at = from;
        scan.found = false;
    }
    if (scan.found) return scan.at + 7 <= end;
    // As HoldsHead, going on from where the last call stopped.
    while (scan.at + 7 <= end) {
        size_t got = 0;
        const unsigned char* p = Window(scan.at, static_cast<size_t>(end - scan.at), got);
        if (got < 7) return false;
        const void* zero = std::memchr(p + 5, 0, got - 5);
        if (!zero) {
            scan.at += got - 5;  // positions whose byte 5 lies before end are ruled out
            return false;
        }
        const size_t at = static_cast<size_t>(static_cast<const unsigned char*>(zero) - p) - 5;
        if (at + 7 > got) {
            scan.at += at;
            return false;
        }
        if (TimeSound(p + at)) {
            scan.at += at;
            scan.found = true;
            return true;
        }
        scan.at += at + 1;
    }
    return false;
}

DataLogFile::CountReading DataLogFile::JudgeCount(uint64_t start, uint32_t length) {
    const uint64_t textStart = start + kRecordOverhead;
    const uint64_t widthEnd = textStart + m_recordWidth;
    HeadScan heads;
    // The usual width first: when a record head (or the end of the file) follows
    // the reading at W and its text holds none, only the count is damaged.
    const int afterWidth = MayEndAt(widthEnd);
    if ((afterWidth == 1 || (afterWidth == -1 && widthEnd <= EndOfFile())) && !HeadIn(heads, textStart, widthEnd))
        return SKIP_WIDTH;
    if (length > m_recordWidth && length <= kMaxTextBytes) {
        // A longer text stored whole: believed when a record head or the end of the
        // file follows it and it holds no head itself (it would reach over records).
        const uint64_t textEnd = textStart + length;
        const int after = MayEndAt(textEnd);
        if (after == 1 || (after == -1 && textEnd <= EndOfFile())) {
            if (!HeadIn(heads, textStart, textEnd)) return BELIEVE;
        } else if (after == -1 && !HeadIn(heads, textStart, EndOfFile())) {
            // Runs past the end of the file: cut short, or still being written,
            // unless a record starts within its head.
            return WAIT_UNLESS_FOUND;
        }
    }
    if (widthEnd > EndOfFile()) return WAIT;  // even the shortest record would be cut short
    return SEARCH;
}

DataLogFile::SearchEnd DataLogFile::SearchRecordStart(uint64_t from, uint64_t widthFrom, uint64_t& pos) {
    uint64_t size = EndOfFile();
    const uint64_t stop = std::min<uint64_t>(size, from + kSearchStep);
    const uint32_t width = m_recordWidth;
    HeadScan heads;
    // The buffer as the loop sees it. Every byte a candidate's judgement needs lies
    // within kLookahead of the candidate, so the window moves on before a
    // candidate is closer than that to its end (unless the file ends there), and
    // judging never moves it.
    const unsigned char* base = nullptr;
    uint64_t winStart = 0, winEnd = 0, moveAt = 0;
    auto view = [&] {
        base = reinterpret_cast<const unsigned char*>(m_buf.data());
        winStart = m_bufStart;
        winEnd = std::min<uint64_t>(m_bufStart + m_bufLen, size);
        moveAt = winEnd < size && winEnd - winStart >= kLookahead ? winEnd - kLookahead + 1 : kNoPosition;
    };
    uint64_t q = from;
    while (q < stop && q < size) {
        if (!base || q < winStart || q >= moveAt) {
            size_t got = 0;
            Window(q, kLookahead, got, kSearchWindow);
            if (got < std::min<uint64_t>(kLookahead, size - q)) size = q + got;  // the file became shorter
            view();
            continue;
        }
        // Most positions fail on two bytes: a head's millisecond has two zero high
        // bytes, and its hour is below 24.
        const uint64_t quickEnd = std::min({stop, moveAt, winEnd >= 7 ? winEnd - 6 : 0});
        while (q < quickEnd) {
            const unsigned char* h = base + (q - winStart);
            if ((h[5] | h[6]) == 0 && h[0] < 24) break;
            ++q;
        }
        if (q >= stop || q >= moveAt) continue;
        const uint64_t at = q++;
        const unsigned char* h = base + (at - winStart);
        const uint64_t avail = winEnd - at;
        if (avail < 7) {
            if (HeadPossible(h, static_cast<size_t>(avail), width) && m_openAt == kNoPosition) m_openAt = at;
            continue;
        }
        if (!TimeSound(h)) continue;
        if (avail < kRecordOverhead) {
            if (m_openAt == kNoPosition) m_openAt = at;  // a head that may be being written
            continue;
        }
        const uint32_t length = GetU32(h + 7);
        const uint64_t textStart = at + kRecordOverhead;
        // In a stretch of heads the next one often starts right where the text would.
        const bool headFirst = avail >= kRecordOverhead + 7 && TimeSound(h + kRecordOverhead);
        auto holdsHead = [&](uint64_t end) {
            return (headFirst && textStart + 7 <= end) || HeadIn(heads, textStart, end);
        };
        bool open = false, found = false;
        if (length >= width && length <= kMaxTextBytes) {
            const uint64_t textEnd = textStart + length;
            if (textEnd > size)
                open = !holdsHead(size);
            else
                found = !holdsHead(textEnd) && MayEndAt(textEnd) != 0;
        }
        if (!found && length != width && at >= widthFrom) {
            const uint64_t widthEnd = textStart + width;
            if (widthEnd > size) {
                open = open || !holdsHead(size);
            } else if (!holdsHead(widthEnd)) {
                found = MayEndAt(widthEnd) != 0;
            }
        }
        if (found) {
            pos = at;
            m_openAt = kNoPosition;
            return SEARCH_FOUND;
        }
        if (open && m_openAt == kNoPosition) m_openAt = at;
        view();
    }
    if (q < size) {
        pos = q;
        return SEARCH_STEP_USED;
    }
    // Nothing confirmed up to the end of the file: wait where a record may still
    // be completed by the writer, else at the end.
    pos = m_openAt != kNoPosition ? m_openAt : size;
    m_openAt = kNoPosition;
    return SEARCH_AT_END;
}

void DataLogFile::StopSearching() {
    m_searching = false;
    m_openAt = kNoPosition;
}

int DataLogFile::ReadRecordInternal(RawRecordTime& time, std::string& text, bool checkCount) {
    if (m_inFd < 0) return LOG_NOT_OPEN;
    if (checkCount && m_recordCount == 0) return LOG_NO_RECORDS;
    m_endKnown = false;  // the file may have grown since the last call

    if (m_searching) {
        // Inside a damaged stretch, counted already: go on looking for its end.
        uint64_t pos = 0;
        const SearchEnd end = SearchRecordStart(ReadPos(), 0, pos);
        SeekRead(pos);
        text.clear();
        if (end == SEARCH_FOUND) StopSearching();
        return end == SEARCH_AT_END ? LOG_END_OF_FILE : LOG_SEARCHING;
    }

    // A record cut short leaves the position at its start: a file that is still
    // being written can be read on once the writer has finished the record.
    const uint64_t start = ReadPos();
    unsigned char head[kRecordOverhead];
    if (!ReadBytes(head, kRecordOverhead)) {
        SeekRead(start);
        return LOG_END_OF_FILE;
    }
    time.hour = head[0];
    time.minute = head[1];
    time.second = head[2];
    time.millisecond = GetU32(head + 3);
    const uint32_t length = GetU32(head + 7);

    // A count of W is the usual record; any other is judged by the bytes around it.
    if (length != m_recordWidth) {
        switch (JudgeCount(start, length)) {
        case BELIEVE:
            SeekRead(start + kRecordOverhead);
            break;
        case WAIT:
            SeekRead(start);
            return LOG_END_OF_FILE;
        case WAIT_UNLESS_FOUND: {
            // The rest of the file is shorter than one search step.
            uint64_t pos = 0;
            if (SearchRecordStart(start + 1, start + kRecordOverhead, pos) == SEARCH_FOUND) {
                SeekRead(pos);
                text.clear();
                return LOG_DAMAGED_RECORD;
            }
            StopSearching();
            SeekRead(start);
            return LOG_END_OF_FILE;
        }
        case SKIP_WIDTH:
            SeekRead(start + kRecordOverhead + m_recordWidth);
            text.clear();
            return LOG_DAMAGED_RECORD;
        case SEARCH:
            text.clear();
            return SkipDamaged(start);
        }
    }
    text.resize(length);
    if (!ReadBytes(text.data(), length)) {
        SeekRead(start);
        return LOG_END_OF_FILE;
    }
    // The usual record is followed by a sound head, which is looked at in the
    // buffer. Otherwise (the last record, the end of the buffer, damage) the text
    // must not reach over other records: a values text holds no zero byte, and one
    // that holds a record head, or ends inside a sound head that is not followed by
    // a head, makes its own head junk. (A text that holds a record with a text of
    // its own is never followed by a sound head: its count and text are there.)
    if (length == m_recordWidth && (m_bufLen - m_bufPos < kRecordOverhead ||
                                    !HeadPossible(reinterpret_cast<const unsigned char*>(m_buf.data()) + m_bufPos,
                                                  kRecordOverhead, m_recordWidth))) {
        const uint64_t end = start + kRecordOverhead + length;
        const bool junk =
            HoldsHead(reinterpret_cast<const unsigned char*>(text.data()), length) ||
            (MayEndAt(end) == 0 && OverlapsHead(end, false));
        SeekRead(end);
        if (junk) {
            text.clear();
            return SkipDamaged(start);
        }
    }
    return time.IsValid() ? LOG_OK : LOG_DAMAGED_RECORD;
}

int DataLogFile::SkipDamaged(uint64_t start) {
    // The count is never followed. The next record starts 11 + W bytes on or later
    // when this one is a record; when its head is junk, the next may start inside
    // it. Within its head only a head with a count the width allows is taken, and
    // in a text that does not end at W and holds no head there is none.
    uint64_t pos = 0;
    const SearchEnd end = SearchRecordStart(start + 1, start + kRecordOverhead, pos);
    SeekRead(pos);
    m_searching = end != SEARCH_FOUND;
    return LOG_DAMAGED_RECORD;
}

int DataLogFile::ReadRecordBytes(RawRecordTime& time, std::string& valuesUtf8) {
    return ReadRecordInternal(time, valuesUtf8, true);
}

int DataLogFile::ReadRecordRaw(RawRecordTime& time, wxString& values) {
    int r = ReadRecordInternal(time, m_scratch, true);
    if (r == LOG_OK) values = DecodeText(m_scratch);
    return r;
}

int DataLogFile::ReadRecord(wxDateTime& time, wxString& values) {
    RawRecordTime raw;
    int r = ReadRecordInternal(raw, m_scratch, true);
    if (r != LOG_OK) return r;
    StripTrailingBlanks(m_scratch);
    values = DecodeText(m_scratch);
    MakeRecordDateTime(raw, time);
    return LOG_OK;
}

int DataLogFile::ReadRecordAt(uint32_t number, RawRecordTime& time, wxString& values, bool restore) {
    if (number >= m_recordCount) return LOG_BAD_RECORD_NUMBER;
    if (m_inFd < 0) return LOG_NOT_OPEN;
    const uint64_t previous = ReadPos();
    const bool wasSearching = m_searching;
    const uint64_t openAt = m_openAt;
    StopSearching();  // the record starts where its number says
    SeekRead(m_dataStart + uint64_t(number) * (uint64_t(m_recordWidth) + kRecordOverhead));
    int r = ReadRecordInternal(time, m_scratch, true);
    if (r == LOG_OK) {
        StripTrailingBlanks(m_scratch);
        values = DecodeText(m_scratch);
    }
    if (restore) {
        SeekRead(previous);
        m_searching = wasSearching;
        m_openAt = openAt;
    }
    return r;
}

int DataLogFile::ReadRecordAt(uint32_t number, wxDateTime& time, wxString& values, bool restore) {
    RawRecordTime raw;
    int r = ReadRecordAt(number, raw, values, restore);
    if (r == LOG_OK) MakeRecordDateTime(raw, time);
    return r;
}

uint32_t DataLogFile::ValuesPerRecord() const {
    return uint32_t(m_channelCount) * (m_valuesPerChannel > 0 ? m_valuesPerChannel : 1u);
}

bool DataLogFile::ParseRecordValues(std::string_view text, size_t count, double* values) {
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;  // the filling
    const char* p = text.data();
    const char* last = p + end;
    if (p < last && last[-1] == ';') --last;  // a final separator closes the last field
    if (p == last) return count == 0;
    size_t n = 0;
    for (;;) {
        while (p < last && IsFieldBlank(*p)) ++p;
        if (p < last && *p == '+') {  // from_chars takes no "+"
            ++p;
            if (p < last && (*p == '+' || *p == '-')) return false;
        }
        double v = 0.0;
        const std::from_chars_result r = std::from_chars(p, last, v, std::chars_format::general);
        if (r.ec != std::errc()) return false;  // no number, or one beyond a double
        // NaN fails this too; a value beyond a float's range would be stored as infinity.
        if (!(std::fabs(v) <= static_cast<double>(FLT_MAX))) return false;
        if (n == count) return false;  // more fields than the header promises
        values[n++] = v;
        p = r.ptr;
        while (p < last && IsFieldBlank(*p)) ++p;
        if (p == last) break;
        if (*p != ';') return false;  // something after the number
        ++p;
    }
    return n == count;
}

void DataLogFile::CopyHeader(const DataLogFile& other) {
    m_name = other.m_name;
    m_time = other.m_time;
    m_sampleRate = other.m_sampleRate;
    m_mode = other.m_mode;
    m_sender = other.m_sender;
    m_integration = other.m_integration;
    m_valuesPerChannel = other.m_valuesPerChannel;
    m_channelCount = other.m_channelCount;
    for (int i = 0; i < 8; ++i) m_channelTypes[i] = i < other.m_channelCount ? other.m_channelTypes[i] : 0;
    m_recordCount = other.m_recordCount;
    m_dataStart = other.m_dataStart;
    m_recordWidth = other.m_recordWidth;
}

bool DataLogFile::IsComplete() const {
    if (m_inFd < 0 || m_dataStart == 0) return false;
    return FileSize() == uint64_t(m_dataStart) + uint64_t(m_recordCount) * (uint64_t(m_recordWidth) + kRecordOverhead);
}

void DataLogFile::SetBusyHook(BusyHook hook) { BusyHookSlot() = std::move(hook); }

bool DataLogFile::RepairLogFile(const wxString& path, wxString* newPath) {
    try {
        std::shared_ptr<void> busy;
        if (BusyHookSlot()) busy = BusyHookSlot()("Please wait, repairing file...");

        DataLogFile source;
        if (!source.Open(path, 1) || source.ReadHeader() != LOG_OK) return false;

        // The first free name of path.new, path.new2, path.new3, ...; the exclusive
        // create in Open still refuses a name that appears in between.
        DataLogFile copy;
        wxString target;
        for (int i = 1; i <= 1000 && target.empty(); ++i) {
            wxString candidate = path + ".new";
            if (i > 1) candidate << i;
            struct stat st;
            const wxCharBuffer fn = candidate.fn_str();
            if (fn.data() && ::lstat(fn.data(), &st) == 0) continue;
            if (!copy.Open(candidate, 2)) return false;
            target = candidate;
        }
        if (target.empty()) return false;

        auto discard = [&]() {
            copy.Close();
            const wxCharBuffer fn = target.fn_str();
            ::unlink(fn.data());
            return false;
        };

        copy.CopyHeader(source);
        copy.m_recordCount = 0;  // the count of records actually written follows at the end
        if (copy.WriteHeader() != LOG_OK) return discard();

        uint32_t written = 0;
        RawRecordTime time;
        std::string text;
        std::vector<double> values(source.ValuesPerRecord());
        for (;;) {
            int r = source.ReadRecordInternal(time, text, false);
            if (r == LOG_END_OF_FILE) break;
            if (r != LOG_OK) continue;  // damaged record: skipped
            if (!ParseRecordValues(text, values.size(), values.data())) continue;  // damaged values: skipped
            if (text.size() != copy.m_recordWidth) text = FormatValues(values.data(), values.size());
            StripTrailingBlanks(text);
            if (text.empty()) continue;
            if (written == UINT32_MAX || copy.AppendRecord(time, text, false)) return discard();
            ++written;
        }
        if (!copy.WriteCountAt0(written)) return discard();
        copy.m_recordCount = written;
        if (!copy.Close()) return discard();
        if (newPath) *newPath = target;
        return true;
    } catch (...) {
        return false;
    }
}
