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
constexpr size_t kSignatureLength = sizeof(LOG_FILE_SIGNATURE) - 1;
// Bytes of a record before its values text: time (3 + 4) and the text's count (4).
constexpr uint32_t kRecordOverhead = 11;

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
        if (m_buf.size() != kReadBufferSize) m_buf.resize(kReadBufferSize);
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
                got = ::pread(m_inFd, m_buf.data(), m_buf.size(), static_cast<off_t>(m_bufStart));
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

size_t DataLogFile::PeekBytes(uint64_t pos, unsigned char* dst, size_t n) {
    if (pos >= m_bufStart && pos + n <= m_bufStart + m_bufLen) {
        std::memcpy(dst, m_buf.data() + (pos - m_bufStart), n);
        return n;
    }
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(m_inFd, dst + got, n - got, static_cast<off_t>(pos + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

namespace {

// Whether the first n bytes of a record head (n up to 11) are possible: time
// fields in range and, when complete, a text count the record width allows.
bool HeadPossible(const unsigned char* h, size_t n, uint8_t width) {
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

}  // namespace

int DataLogFile::RecordMayEndAt(uint64_t pos) {
    unsigned char h[kRecordOverhead];
    const size_t n = PeekBytes(pos, h, kRecordOverhead);
    if (n < kRecordOverhead) return HeadPossible(h, n, m_recordWidth) ? -1 : 0;
    // A head with sound time fields; the count may be damaged.
    if (HeadPossible(h, 7, m_recordWidth)) return 1;
    // Damage across a record boundary may hit the time fields of the next head
    // and leave its count: then the head that count leads to must be sound.
    const uint32_t length = GetU32(h + 7);
    if (length < m_recordWidth || length > kMaxTextBytes) return 0;
    const uint64_t after = pos + kRecordOverhead + length;
    unsigned char h2[kRecordOverhead];
    const size_t n2 = PeekBytes(after, h2, kRecordOverhead);
    if (n2 == kRecordOverhead) return HeadPossible(h2, n2, m_recordWidth) ? 1 : 0;
    return after <= FileSize() && HeadPossible(h2, n2, m_recordWidth) ? 1 : 0;
}

uint64_t DataLogFile::FindNextRecord(uint64_t from, bool& confirmed) {
    confirmed = false;
    const uint64_t size = FileSize();
    for (uint64_t q = from; q < size; ++q) {
        // Walk the buffer; it is refilled at q when q's head is not in it.
        if (q < m_bufStart || q + kRecordOverhead > m_bufStart + m_bufLen) {
            ssize_t got;
            do {
                got = ::pread(m_inFd, m_buf.data(), m_buf.size(), static_cast<off_t>(q));
            } while (got < 0 && errno == EINTR);
            if (got <= 0) return q;  // cannot be read now: not ruled out
            m_bufStart = q;
            m_bufPos = 0;
            m_bufLen = static_cast<size_t>(got);
        }
        const unsigned char* h = reinterpret_cast<const unsigned char*>(m_buf.data()) + (q - m_bufStart);
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kRecordOverhead, m_bufStart + m_bufLen - q));
        if (!HeadPossible(h, n, m_recordWidth)) continue;
        if (n < kRecordOverhead) return q;  // a head may be being written here
        const uint64_t end = q + kRecordOverhead + GetU32(h + 7);
        if (end > size) return q;  // a record cut short, or one still being written
        if (RecordMayEndAt(end) != 0) {
            confirmed = true;
            return q;
        }
    }
    return std::max(from, size);
}

int DataLogFile::ReadRecordInternal(RawRecordTime& time, std::string& text, bool checkCount) {
    if (m_inFd < 0) return LOG_NOT_OPEN;
    if (checkCount && m_recordCount == 0) return LOG_NO_RECORDS;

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

    // The writer fills a text to W and stores a longer one whole. A count of W is
    // the usual record; believe a larger one when a record head, or the end of the
    // file, follows the text.
    bool lengthFits = length == m_recordWidth;
    if (!lengthFits && length > m_recordWidth && length <= kMaxTextBytes) {
        const uint64_t end = start + kRecordOverhead + length;
        const int behind = RecordMayEndAt(end);
        if (behind == 1) {
            lengthFits = true;
        } else if (behind == -1) {
            if (end <= FileSize()) {
                lengthFits = true;
            } else {
                // The text runs past the end of the file: the file is cut short or
                // still being written, unless a whole record follows within it or
                // the file ends where a record of width W would.
                const uint64_t from = start + kRecordOverhead + m_recordWidth;
                bool confirmed = false;
                const uint64_t next = FindNextRecord(from, confirmed);
                if (confirmed || from == FileSize()) {
                    SeekRead(next);
                    text.clear();
                    return LOG_DAMAGED_RECORD;
                }
                SeekRead(start);
                return LOG_END_OF_FILE;
            }
        }
    }
    if (!lengthFits) {
        // The count cannot be this record's: records are at least W wide, so the
        // next one starts 11 + W bytes on in the usual file, or later where it is
        // found. The count is never followed.
        text.clear();
        const uint64_t from = start + kRecordOverhead + m_recordWidth;
        bool confirmed = false;
        const uint64_t next = FindNextRecord(from, confirmed);
        if (!confirmed && from > FileSize()) {
            SeekRead(start);
            return LOG_END_OF_FILE;  // even the shortest record would be cut short
        }
        SeekRead(next);
        return LOG_DAMAGED_RECORD;
    }
    text.resize(length);
    if (!ReadBytes(text.data(), length)) {
        SeekRead(start);
        return LOG_END_OF_FILE;
    }
    return time.IsValid() ? LOG_OK : LOG_DAMAGED_RECORD;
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
    SeekRead(m_dataStart + uint64_t(number) * (uint64_t(m_recordWidth) + kRecordOverhead));
    int r = ReadRecordInternal(time, m_scratch, true);
    if (r == LOG_OK) {
        StripTrailingBlanks(m_scratch);
        values = DecodeText(m_scratch);
    }
    if (restore) SeekRead(previous);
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
