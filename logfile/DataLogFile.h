// The loudness protocol file (".ldf"): one sender's readings from the moment the
// file was opened until the sender leaves or the day changes. DataLogFile is the
// only code that writes or reads its bytes.
//
// Layout (all integers little-endian; a "string" is a uint32 byte count followed
// by that many bytes of UTF-8, no terminator):
//
//   header   uint32 record count (rewritten after every counted record)
//            byte   record width W
//            string signature LOG_FILE_SIGNATURE
//            byte   version LOG_FILE_VERSION
//            string sender name
//            uint32 year; byte month (0-11); byte day; byte hour; byte minute; byte second
//            uint32 sample rate; byte k (values per channel); byte mode; byte sender;
//            byte   integration; byte n (channel count, 0-8); n bytes channel types
//            string reserved, always empty
//   record   byte hour; byte minute; byte second; uint32 millisecond;
//            string values text, filled with blanks to W bytes
//
// A record whose values text fits W is 11 + W bytes long; access by record number
// and IsComplete rely on that size. The writer fills every text to at least W and
// stores a longer one whole, so a record is never shorter than 11 + W bytes.
//
// Damaged records. A record is damaged when a time field is out of range or its
// text count is not the record's. Below, a "head" means time fields in range (so
// the millisecond's two high bytes are zero, which no values text holds: a text
// that holds a head reaches over other records), a "sound head" one whose count
// also lies between W and kMaxTextBytes, and a reading "is followed" when a sound
// head, the end of the file (or the start of a head still being written), or a
// head with a damaged count or time follows it whose bytes overlap no sound head
// (so that the inside of a head never passes).
//  - A count of W is the usual record. Only when no sound head follows it is it
//    looked at closer: a text that holds a head, or that ends inside a sound head
//    without being followed, makes its head junk (searched past, as below).
//  - Any other count: when the reading at width W is followed and its text holds
//    no head, only the count is damaged and the record is skipped as 11 + W
//    bytes. In a file of W-wide texts the usual reading thus wins even where a
//    wrong count happens to lead to another record.
//  - Otherwise a count above W is believed when its text holds no head and is
//    followed: the writer stores a longer text whole. A text that runs past the
//    end of the file and holds no head is a record cut short or still being
//    written (end of file, the position stays), unless a record starts inside
//    its head.
//  - Otherwise the record is damaged and the next record start is searched for:
//    the first position after the damaged one's start whose head and text pass
//    the rules above (at its count, or at W from 11 bytes on), so that a record
//    that starts inside a junk head is found too; values texts hold no head, so
//    in a damaged record only its junk can yield one. The search works on
//    buffered bytes and looks at no more than kSearchStep positions per read
//    call; a call that has not found the start returns LOG_SEARCHING and the next
//    one goes on from there. So a damaged stretch, however long, is one
//    LOG_DAMAGED_RECORD (unless its bytes happen to look like a record followed
//    by a record), and no single call runs long. A start whose text runs past the
//    end of the file does not end the search while a followed start comes after
//    it; with none, reading waits at it (end of file) for the writer.
//  - Limit: a longer text seen cut after exactly W bytes (a record still being
//    written) reads like a W-wide record with a damaged count at the end of the
//    file, and the usual width wins.
// Whether a text holds the values the header promises is decided by
// ParseRecordValues, the one rule for every reader of the values.
//
// Result codes. The integer results share one set of meanings (LogFileResult).
// Mind the sense of the record writers: they return false when the record was
// written and true when it was not (not open, bad input, or a failed write).
//
// Threads: no lock of its own. One object is used by one thread at a time (the
// server holds its window's lock around every call; readers stay on one thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/datetime.h>
#include <wx/object.h>
#include <wx/string.h>

#define LOG_FILE_SIGNATURE "1946FCCC-9659-4fc6-8DB9-81BFC94D730C"
#define LOG_FILE_VERSION 2

// Results of DataLogFile's integer operations.
enum LogFileResult {
    LOG_OK = 0,               // done
    LOG_NOT_OPEN = 1,         // no usable stream for this direction
    LOG_NOT_A_LOG_FILE = 2,   // signature differs, header cut short, more than 8 channels,
                              // a string longer than the rest of the file or a date that does not exist
    LOG_NO_RECORDS = 3,       // the header counts no record
    LOG_BAD_RECORD_NUMBER = 4,// record number not below the record count
    LOG_END_OF_FILE = 5,      // the record is missing or cut short by the end of the file
    LOG_DAMAGED_RECORD = 6,   // a time field out of range or a text count that is not the
                              // record's; the record was skipped, with any junk behind it,
                              // so the next read continues at the next record
    LOG_WRITE_FAILED = 7,     // the header could not be written (disk full, I/O error)
    LOG_BAD_HEADER_FIELDS = 8,// the header members cannot be stored: more than 8 channels,
                              // W above 255, or an invalid creation time; nothing was written
    LOG_SEARCHING = 9         // inside a damaged stretch, reported by an earlier 6: the search
                              // for the next record moved on and may not have ended; no record
                              // was read, read again
};

// Time of a record as stored: the sender's time of day, no date.
struct RawRecordTime {
    uint8_t hour = 0;          // 0..23
    uint8_t minute = 0;        // 0..59
    uint8_t second = 0;        // 0..59
    uint32_t millisecond = 0;  // 0..999

    bool IsValid() const { return hour < 24 && minute < 60 && second < 60 && millisecond < 1000; }
    // Milliseconds since midnight.
    uint32_t MillisecondOfDay() const {
        return ((uint32_t(hour) * 60u + minute) * 60u + second) * 1000u + millisecond;
    }
};

class DataLogFile : public wxObject {
public:
    // Longest values text and sender name the file holds (bytes of UTF-8). Senders
    // send at most 255 Latin-1 characters, so this is far above any real record;
    // the writer refuses longer texts so that the reader accepts all it writes.
    static constexpr uint32_t kMaxTextBytes = 65536;
    // Positions a read call examines at most while it searches a damaged stretch
    // for the next record start: more than the longest record, so that one
    // damaged record is passed in one call.
    static constexpr uint32_t kSearchStep = 2 * kMaxTextBytes;

    DataLogFile();
    ~DataLogFile() override;  // closes the file
    DataLogFile(const DataLogFile&) = delete;
    DataLogFile& operator=(const DataLogFile&) = delete;

    // Opens path for reading (mode 1) or creates it for writing (any other mode;
    // 2 is the one used). Closes whatever this object had open first, resets the
    // record count and data start to 0 and sets m_openMode to mode.
    // Reading needs a regular file. Writing creates a new file and fails when the
    // name exists already: an existing protocol file is never truncated. On a
    // successful create m_time becomes the current local time, to the second.
    // Returns true when the file is usable.
    bool Open(const wxString& path, int mode);

    // Closes the file now; false when closing a written file reported an error.
    // The destructor does the same, ignoring the result.
    bool Close();

    // Writes the header from the members (set them after Open(path, 2)). Computes
    // W from the channel types and stores it in m_recordWidth (0 for no channels).
    // 0 written, 1 not open for writing, 7 write failed (nothing of the header is
    // left in the file), 8 the members cannot be stored (see LogFileResult) or the
    // header was written already.
    int WriteHeader();

    // Appends one record with the local hour, minute, second and millisecond of time
    // and rewrites the record count. false: written and counted. true: nothing was
    // written (not open for writing, no header yet, invalid time, text above
    // kMaxTextBytes, or a failed write; a failed write leaves no part of the record
    // in the file and the count unchanged).
    bool WriteRecord(const wxDateTime& time, const wxString& values);

    // Appends one record from raw fields, exactly as given; only when count is set
    // does it increment and rewrite the record count. Result as WriteRecord; a time
    // with a field out of range is refused (the reader would reject it).
    bool WriteRecordRaw(const RawRecordTime& time, const wxString& values, bool count);
    // The same with the values text as UTF-8 bytes (no conversion).
    bool WriteRecordBytes(const RawRecordTime& time, std::string_view valuesUtf8, bool count);

    // Reads and checks the header of the file opened for reading and fills the
    // header members and m_dataStart. 0 read, 1 not open for reading, 2 not a
    // protocol file (m_dataStart is then 0). A record count larger than the records
    // present is kept as stored (IsComplete then says false). The version byte is
    // read and not compared.
    int ReadHeader();

    // Reads the record at the current position. The time gets the current local date
    // and the record's time of day; the text loses its trailing blanks.
    // 0 read, 1 not open for reading, 3 the header counts no record, 5 no complete
    // record before the end of the file (the position stays at the record's start,
    // or where a damaged stretch may go on, so a file that is still being written
    // can be read on later), 6 damaged record (skipped: the next read continues at
    // the next record, also when the damaged one's text count was wrong), 9 still
    // searching for the end of a damaged stretch reported by an earlier 6 (read
    // again). The text is returned as stored: whether its values are usable is for
    // ParseRecordValues to say.
    // A time of day that does not exist on the current date (the hour skipped when
    // daylight saving time starts) cannot be held by a wxDateTime and is moved by the
    // clock change; use the raw readers for exact times of day.
    int ReadRecord(wxDateTime& time, wxString& values);

    // Reads the record at the current position as stored: raw time, text with its
    // filling blanks. Results as ReadRecord.
    int ReadRecordRaw(RawRecordTime& time, wxString& values);
    // The same with the text as the stored UTF-8 bytes (fastest; no conversion).
    int ReadRecordBytes(RawRecordTime& time, std::string& valuesUtf8);

    // Reads record number (0-based) at data start + number x (W + 11), as ReadRecord
    // does; when restore is set the read position returns to where it was.
    // 4 number not below the record count (checked first), 1 not open for reading,
    // else as ReadRecord.
    int ReadRecordAt(uint32_t number, wxDateTime& time, wxString& values, bool restore);
    // The same with the raw time of day (text without its trailing blanks).
    int ReadRecordAt(uint32_t number, RawRecordTime& time, wxString& values, bool restore);

    // Copies the header fields of other (name, time, sample rate, mode, sender,
    // integration, k, n, the channel types, record count, data start and W); not its
    // file or open mode.
    void CopyHeader(const DataLogFile& other);

    // True when a file is open for reading and its current size equals
    // data start + record count x (W + 11).
    bool IsComplete() const;

    // Current size in bytes of the file open for reading or writing; 0 when none.
    uint64_t FileSize() const;

    // Writes a cleaned copy of the protocol file at path beside it, named path +
    // ".new" (or ".new2", ".new3", ... when that name exists; an existing file is
    // never overwritten). Every record of the source up to the end of its file is
    // copied; a text whose length differs from W is rewritten from its numbers (each
    // at least -97, "%.1f", joined by ";"); the header counts the records written.
    // Damaged records, and records whose text does not hold the header's values
    // (ParseRecordValues), are left out. Shows the busy message
    // "Please wait, repairing file..." through the busy hook while it works.
    // true: the copy was written (its name in *newPath when given); false: the source
    // could not be read as a protocol file or the copy could not be written (a copy
    // that failed half-way is removed).
    static bool RepairLogFile(const wxString& path, wxString* newPath = nullptr);

    // The window layer shows busy messages through this hook: it is called with the
    // message when a long operation starts and returns a token that keeps the
    // message shown until the token is released (e.g. a shared_ptr to a wxBusyInfo).
    // No hook (the default): nothing is shown. Set it once at start-up, on the
    // user-interface thread.
    using BusyHook = std::function<std::shared_ptr<void>(const wxString& message)>;
    static void SetBusyHook(BusyHook hook);

    // Number of values a record's text holds by the header: k for every channel
    // (one when k is 0).
    uint32_t ValuesPerRecord() const;

    // The values of a record's text, by the rule every reader of protocol files
    // applies. The text without its trailing blanks, split at ";", must give exactly
    // count fields (an empty field after a final ";" is not counted; an empty text
    // has no field), and every field must be a decimal number in the C locale,
    // blanks around it allowed, that is finite as a 32-bit float: no "nan", "inf",
    // missing digits or anything after the number. True: values[0 .. count) hold
    // the numbers. False: the record is damaged and none of its values may be used.
    static bool ParseRecordValues(std::string_view text, size_t count, double* values);

    // Header fields; the writer sets them before WriteHeader, ReadHeader fills them.
    wxString m_name;                // sender name
    wxDateTime m_time;              // creation time (local); invalid until opened or read
    int32_t m_sampleRate = 0;       // Hz
    uint8_t m_mode = 0;             // log mode code
    uint8_t m_sender = 0;           // sender code
    uint8_t m_integration = 0;      // integration code
    uint8_t m_valuesPerChannel = 0; // k
    uint8_t m_channelCount = 0;     // n, at most 8
    uint8_t m_channelTypes[8] = {}; // entries from n on are 0
    int m_openMode = 0;             // 0 never opened, 1 reading, 2 writing
    uint32_t m_recordCount = 0;     // records counted in the header
    uint32_t m_dataStart = 0;       // byte offset of record 0 (after ReadHeader / WriteHeader)
    uint8_t m_recordWidth = 0;      // W

private:
    bool ReadBytes(void* dst, size_t n);
    bool SkipBytes(uint64_t n);
    uint64_t ReadPos() const { return m_bufStart + m_bufPos; }
    void SeekRead(uint64_t pos);
    int ReadRecordInternal(RawRecordTime& time, std::string& text, bool checkCount);

    // The bytes at pos in the buffer, up to n of them as far as the file has them
    // (got): refills the buffer from pos (fill bytes or more) when they are not all
    // in it, so the read position must be set again afterwards. The result is
    // valid until the next call.
    const unsigned char* Window(uint64_t pos, size_t n, size_t& got, size_t fill = 0);
    // The file's size, taken once per read call (or learnt from a refill that met it).
    uint64_t EndOfFile();
    // Whether a record may end at pos, judged by the bytes there: 1 they are
    // followed (a sound head; a head with a damaged count; or damaged time fields
    // with a count leading to a sound head; the last two overlapping no sound
    // head), 0 no, -1 fewer than 11 bytes remain (none when pos is at or beyond
    // the end) and they may still begin a head.
    int MayEndAt(uint64_t pos);
    // Whether a head with a count the width allows starts less than 11 bytes
    // before pos (or, with after, before or after it).
    bool OverlapsHead(uint64_t pos, bool after);
    // Whether a record head (time fields in range) starts at a position p with
    // from <= p and p + 7 <= end. The scan remembers how far it got, so that a
    // search asking with growing from costs each byte about once.
    struct HeadScan {
        uint64_t from = 0;
        uint64_t at = 0;     // positions [from, at) hold no head
        bool found = false;  // a head starts at `at`
    };
    bool HeadIn(HeadScan& scan, uint64_t from, uint64_t end);
    // How to read a record at start whose text count is not W.
    enum CountReading {
        BELIEVE,     // a longer text stored whole
        SKIP_WIDTH,  // only the count is damaged: the record is 11 + W bytes
        WAIT,        // cut short by the end of the file, or still being written
        WAIT_UNLESS_FOUND,  // the same, unless a record starts within its head
        SEARCH,      // damaged: the next record start must be searched for
    };
    CountReading JudgeCount(uint64_t start, uint32_t length);
    // Looks for the first record start at or after from, at most kSearchStep
    // positions: found (pos is the start), step used (pos is where to go on) or at
    // the end of the file (pos is where a record may still be completed, or the end).
    // A start before widthFrom must have a count the width allows.
    enum SearchEnd { SEARCH_FOUND, SEARCH_STEP_USED, SEARCH_AT_END };
    SearchEnd SearchRecordStart(uint64_t from, uint64_t widthFrom, uint64_t& pos);
    void StopSearching();
    // Reports the record at start damaged and moves to the next record start, or
    // as far as one search step goes.
    int SkipDamaged(uint64_t start);

    bool AppendRecord(const RawRecordTime& time, std::string_view text, bool count);
    bool WriteCountAt0(uint32_t count);
    void CloseStreams();

    // The file is used through a plain descriptor with our own read buffer: the wx
    // data streams are unbuffered and cost a system call per field.
    int m_inFd = -1;
    int m_outFd = -1;
    uint64_t m_outEnd = 0;          // size of the written file
    bool m_headerWritten = false;
    static constexpr uint64_t kNoPosition = UINT64_MAX;
    std::vector<char> m_buf;        // read buffer
    uint64_t m_bufStart = 0;        // file offset of m_buf[0]
    size_t m_bufPos = 0;            // next byte to hand out
    size_t m_bufLen = 0;            // valid bytes in m_buf
    std::string m_scratch;          // record being built or read
    bool m_endKnown = false;        // m_end holds the file's size for this read call
    uint64_t m_end = 0;
    bool m_searching = false;       // the read position lies inside a damaged stretch
    uint64_t m_openAt = kNoPosition;// first start the search could not rule out for lack of bytes
};
