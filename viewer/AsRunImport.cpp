/*
 * Turns an as-run list into a computed CSV file. The list is read whole up to a size bound, then
 * decoded by its byte-order mark, or else as strict UTF-8 with Latin-1 as the fallback, and split
 * into lines. Lines holding the date text become ProgData items, with start and duration read from
 * time codes. ComputeItemFigures measures each valid item from the plot's files, and
 * CalculatedFileBytes renders the lines with three figures appended. ReplaceFileAtomically writes
 * the result through a renamed temporary file, and ImportAsRunList runs these steps in that order
 * and reports an ImportOutcome.
 */
#include "AsRunImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

wxIMPLEMENT_DYNAMIC_CLASS(ProgData, wxObject);

namespace {

// Code points up to U+10FFFF are stored one per wchar_t; a 16-bit wchar_t would cut those above
// U+FFFF.
static_assert(sizeof(wchar_t) == 4, "decoding builds UTF-32 wide strings");

constexpr wchar_t REPLACEMENT = 0xFFFD;

// Unicode scalar values: at most U+10FFFF and outside the surrogate range U+D800..U+DFFF.
bool IsScalar(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Strict UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool DecodeUtf8(const unsigned char* p, size_t n, std::wstring& out) {
    out.clear();
    // Each input byte yields at most one character, so n bounds the output length.
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int len;
        uint32_t cp, min;
        // The lead byte's high bits give the sequence length and its low bits the first payload
        // bits; min is the smallest code point that needs that length.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            // Any other lead byte, such as a lone continuation byte, fails the whole text so that
            // the caller falls back to Latin-1.
            return false;
        }
        // A sequence cut off by the end of the text also fails.
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80),
        // surrogates, and values above U+10FFFF (F4 90 80 80 decodes to 0x110000).
        if (cp < min || !IsScalar(cp)) return false;
        out.push_back(static_cast<wchar_t>(cp));
        i += len;
    }
    return true;
}

// Each byte becomes the code point of the same value, so any input decodes.
std::wstring DecodeLatin1(const unsigned char* p, size_t n) {
    std::wstring out(n, L'\0');
    for (size_t i = 0; i < n; ++i) out[i] = p[i];
    return out;
}

std::wstring DecodeUtf16(const unsigned char* p, size_t n, bool bigEndian) {
    std::wstring out;
    out.reserve(n / 2);
    auto unit = [&](size_t i) -> uint32_t {
        return bigEndian ? (uint32_t(p[i]) << 8) | p[i + 1] : (uint32_t(p[i + 1]) << 8) | p[i];
    };
    size_t i = 0;
    // A trailing odd byte is dropped.
    while (i + 1 < n) {
        uint32_t u = unit(i);
        i += 2;
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            uint32_t lo = unit(i);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                i += 2;
                out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)));
                continue;
            }
        }
        // A lone or out-of-order surrogate, including a high surrogate at the very end, becomes
        // U+FFFD.
        out.push_back(u >= 0xD800 && u <= 0xDFFF ? REPLACEMENT : static_cast<wchar_t>(u));
    }
    return out;
}

std::wstring DecodeUtf32(const unsigned char* p, size_t n, bool bigEndian) {
    std::wstring out;
    out.reserve(n / 4);
    for (size_t i = 0; i + 3 < n; i += 4) {
        uint32_t c = bigEndian
                         ? (uint32_t(p[i]) << 24) | (uint32_t(p[i + 1]) << 16) | (uint32_t(p[i + 2]) << 8) | p[i + 3]
                         : (uint32_t(p[i + 3]) << 24) | (uint32_t(p[i + 2]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i];
        out.push_back(IsScalar(c) ? static_cast<wchar_t>(c) : REPLACEMENT);
    }
    return out;
}

bool ReadWholeFile(const wxString& path, uint64_t maxBytes, std::string& bytes) {
    bytes.clear();
    int fd = ::open(path.utf8_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // The size is taken from the opened descriptor, so the check applies to the file actually
    // read; only regular files pass, which keeps out directories and pipes.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= maxBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t r = ::read(fd, &bytes[got], bytes.size() - got);
            // A read interrupted by a signal is retried; end of file ends the loop with what was
            // read so far.
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        // A file that shrank while being read gives what was there.
        bytes.resize(got);
    }
    ::close(fd);
    return ok;
}

// Field n of text split at sep, or empty when the text has no such field.
wxString Field(const wxString& text, size_t n, wxUniChar sep) {
    // Field("a|b|c", 1, '|') skips one separator and returns "b"; Field("a|b", 2, '|') runs out of
    // separators and returns empty, as an existing empty field does.
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t pos = text.find(sep, start);
        if (pos == wxString::npos) return wxString();
        start = pos + 1;
    }
    size_t end = text.find(sep, start);
    return text.substr(start, end == wxString::npos ? wxString::npos : end - start);
}

void AppendFigure(std::string& out, float v) {
    // The separator is written even for a missing figure, so every output line has the same number
    // of fields.
    out += '|';
    if (v == NO_VALUE || !std::isfinite(v)) return;
    out += FigureText(v);
}

std::string Utf8(const wxString& s) {
    wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

}  // namespace

// ------------------------------------------------------------------- decoding

wxString DecodeAsRunText(const std::string& bytes) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    std::wstring out;
    // The UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 little-endian mark FF FE,
    // so it must be tested first or such a file would decode as UTF-16.
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0) {
        out = DecodeUtf32(p + 4, n - 4, false);
    } else if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF) {
        out = DecodeUtf32(p + 4, n - 4, true);
    } else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        out = DecodeUtf16(p + 2, n - 2, false);
    } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        out = DecodeUtf16(p + 2, n - 2, true);
    } else {
        // A UTF-8 mark is skipped when present; if any byte fails strict UTF-8, the whole text is
        // read as Latin-1, never a mix of both.
        size_t skip = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
        if (!DecodeUtf8(p + skip, n - skip, out)) out = DecodeLatin1(p + skip, n - skip);
    }
    return wxString(out.data(), out.size());
}

// ------------------------------------------------------------------ time codes

bool ParseTimecode(const wxString& text, int& seconds) {
    wxString t = text;
    t.Trim(true).Trim(false);
    int parts[4] = {0, 0, 0, 0};
    int count = 0;
    int digits = 0;
    for (wxString::const_iterator it = t.begin(); it != t.end(); ++it) {
        wxUniChar c = *it;
        if (c == ':') {
            // count is the index of the part being read; a colon after an empty part, or a fourth
            // colon, fails.
            if (digits == 0 || ++count >= 4) return false;
            digits = 0;
            continue;
        }
        // At most six digits per part keeps each value well inside int range.
        if (c < '0' || c > '9' || ++digits > 6) return false;
        parts[count] = parts[count] * 10 + static_cast<int>(c.GetValue() - '0');
    }
    // " 12:34:56:10 " gives parts 12, 34, 56 and frames 10, so (12 * 60 + 34) * 60 + 56 = 45296
    // seconds; a trailing colon leaves digits at 0 and fails.
    if (digits == 0 || count < 2) return false;  // HH:MM:SS at least, no empty part
    if (parts[0] >= 24 || parts[1] >= 60 || parts[2] >= 60) return false;
    seconds = (parts[0] * 60 + parts[1]) * 60 + parts[2];
    return true;
}

// -------------------------------------------------------------------- the list

uint32_t AvecoParser::Parse(const wxString& path, const wxString& dateText, bool append) {
    // Cleared before reading, so an unreadable list with append off leaves no items and returns 0.
    if (!append) m_items.clear();
    std::string bytes;
    if (!ReadWholeFile(path, MAX_LIST_BYTES, bytes)) return static_cast<uint32_t>(m_items.size());
    return ParseText(DecodeAsRunText(bytes), dateText, true);
}

uint32_t AvecoParser::ParseForDate(const wxString& path, const wxDateTime& date) {
    return Parse(path, date.IsValid() ? date.Format("%Y-%m-%d") : wxString(), false);
}

uint32_t AvecoParser::ParseText(const wxString& text, const wxString& dateText, bool append) {
    if (!append) m_items.clear();
    // An empty date text would be found in every line, so it yields no items instead.
    if (dateText.empty()) return static_cast<uint32_t>(m_items.size());
    size_t pos = 0;
    const size_t n = text.length();
    while (pos < n) {
        size_t end = pos;
        while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
        wxString line = text.substr(pos, end - pos);
        // CR LF counts as one line end, and a lone CR or LF ends a line alone; a final line end
        // adds no empty line.
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n')
            pos = end + 2;
        else
            pos = end + 1;
        if (line.find(dateText) == wxString::npos) continue;

        ProgData item;
        item.m_line = line;
        // Start: the second " " part of field 0; duration: field 1.
        wxString startText = Field(Field(line, 0, '|'), 1, ' ');
        // For "D 06:00:00|00:30:00|Title" the start is "06:00:00" and the duration "00:30:00".
        wxString durationText = Field(line, 1, '|');
        int start = 0, duration = 0;
        // The duration is read only when the start was; an item with an unreadable code keeps
        // start and duration 0 but is still kept, so its line reaches the output.
        item.m_valid = ParseTimecode(startText, start) && ParseTimecode(durationText, duration);
        if (item.m_valid) {
            item.m_start = start;
            item.m_duration = duration;
        }
        m_items.push_back(std::move(item));
    }
    return static_cast<uint32_t>(m_items.size());
}

// ---------------------------------------------------------------- names, figures

wxString PlotDateText(const wxString& entryText) {
    // "dir/client_D_T.ldf" yields base "client_D_T.ldf", and the text between its last two "_" is
    // "D"; with a single "_", as in "a_b", the text before it, "a", is returned.
    size_t slash = entryText.rfind('/');
    wxString base = slash == wxString::npos ? entryText : entryText.substr(slash + 1);
    size_t last = base.rfind('_');
    if (last == wxString::npos) return base;
    // Guards last - 1 when the only "_" is the first character; the result is then empty.
    size_t before = last == 0 ? wxString::npos : base.rfind('_', last - 1);
    size_t start = before == wxString::npos ? 0 : before + 1;
    return base.substr(start, last - start);
}

wxString CalculatedFilePath(const wxString& asRunPath, const wxString& outFolder) {
    wxFileName fn(asRunPath);
    // "/lists/day.txt" becomes "/lists/day_C.csv"; only the last extension is replaced.
    fn.SetName(fn.GetName() + "_C");
    fn.SetExt("csv");
    if (!outFolder.empty()) fn.SetPath(outFolder);
    return fn.GetFullPath();
}

void ComputeItemFigures(ProgDataArray& items, const PlotFiles& files, LoudnessHistograms& histograms,
                        const ItemFiguresHook& onItem) {
    for (ProgData& item : items) {
        // Figures are reset first, so an invalid item, or one measured again, never keeps figures
        // from an earlier run.
        item.m_pl = item.m_lra = item.m_tp = NO_VALUE;
        if (!item.m_valid) continue;
        const int64_t s = item.m_start;
        const int64_t e = s + item.m_duration;
        // Loudness is addressed in milliseconds: an item from 3600 s lasting 60 s asks for 3600000
        // to 3660000.
        ProgrammeLoudness pl = ComputeProgrammeLoudness(files, static_cast<uint32_t>(s * 1000),
                                                        static_cast<uint32_t>(e * 1000), histograms);
        // Maxima are addressed in half-seconds, the unit of curve times: the same item spans 7200
        // to 7320.
        MaxAndRms mr = ComputeMaxAndRms(files, static_cast<int>(2 * s), static_cast<int>(2 * e), !pl.hasSubSeconds);
        if (pl.pl != NO_VALUE) item.m_pl = pl.pl + LU_OFFSET;
        item.m_lra = pl.lra;
        if (mr.hasPeak) item.m_tp = mr.peak;
        if (onItem) onItem(item, pl, mr);
    }
}

std::string CalculatedFileBytes(const ProgDataArray& items) {
    std::string out = "Real start,Real duration,Titel,PL,LRA,TP\r\n";
    for (const ProgData& item : items) {
        out += Utf8(item.m_line);
        if (item.m_valid) {
            AppendFigure(out, item.m_pl);
            AppendFigure(out, item.m_lra);
            AppendFigure(out, item.m_tp);
        } else {
            // Three separators with no figures, matching the field count of a valid item.
            out += "|||";
        }
        out += "\r\n";
    }
    return out;
}

// ------------------------------------------------------------------- writing

bool ReplaceFileAtomically(const wxString& path, const std::string& bytes, wxString* error) {
    auto fail = [&](const wxString& what, int err) {
        if (error) *error = what + ": " + wxString::FromUTF8(std::strerror(err));
        return false;
    };
    const std::string target = Utf8(path);
    const size_t slash = target.rfind('/');
    // With no slash, folder serves messages only; the temporary name gets no folder prefix and
    // lands beside the target in the current directory.
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    // A unique temporary name in the same folder, so that the rename is atomic.
    static std::atomic<unsigned> serial{0};
    std::string temp;
    int fd = -1;
    // The process id separates processes and the atomic counter separates threads of this one;
    // O_EXCL refuses any existing name, and up to 100 names are tried.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = (slash == std::string::npos ? std::string() : folder) + "." + name + "." + std::to_string(::getpid()) +
               "." + std::to_string(serial++) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Any error other than an existing name ends the attempts at once.
        if (fd < 0 && errno != EEXIST) return fail("Cannot create a file in " + wxString::FromUTF8(folder), errno);
    }
    if (fd < 0) return fail("Cannot create a temporary file in " + wxString::FromUTF8(folder), EEXIST);

    int err = 0;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write that makes no progress without an error is reported as no space left.
            err = w < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(w);
    }
    struct stat st;
    // Copies an existing target's permission bits; without a target, the mode from open (0666 less
    // the umask) stays.
    if (err == 0 && ::stat(target.c_str(), &st) == 0 && ::fchmod(fd, st.st_mode & 07777) != 0) err = errno;
    // Flushing before the rename means the new name never points at data not yet on disk.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    // rename within one folder replaces the target in one step, so readers see the old file or the
    // whole new one.
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    // Any failure removes the temporary file, leaving the target as it was.
    if (err != 0) {
        ::unlink(temp.c_str());
        return fail("Cannot write " + path, err);
    }
    return true;
}

// -------------------------------------------------------------------- import

wxString ImportOutcome::Message() const {
    switch (code) {
        case SAVED:
            return wxString::Format("Calculated file saved as\n %s", outputPath);
        case NO_ENTRIES:
            return wxString::Format("No entries found for %s", dateText);
        case WRITE_FAILED:
        default:
            return wxString::Format("Could not save calculated file\n %s\n%s", outputPath, detail);
    }
}

wxString ImportOutcome::Title() const { return code == SAVED ? "Import" : "Error"; }

ImportOutcome ImportAsRunList(const wxString& asRunPath, const wxString& dateText, const PlotFiles& files,
                              const wxString& outFolder, AvecoParser& parser, LoudnessHistograms& histograms,
                              const ItemFiguresHook& onItem) {
    ImportOutcome outcome;
    outcome.dateText = dateText;
    // Zero items covers an unreadable list, an empty date text and a list without matching lines
    // alike; outputPath then stays empty and nothing is written.
    if (parser.Parse(asRunPath, dateText, false) == 0) {
        outcome.code = ImportOutcome::NO_ENTRIES;
        return outcome;
    }
    ComputeItemFigures(parser.m_items, files, histograms, onItem);
    outcome.outputPath = CalculatedFilePath(asRunPath, outFolder);
    outcome.code = ReplaceFileAtomically(outcome.outputPath, CalculatedFileBytes(parser.m_items), &outcome.detail)
                       ? ImportOutcome::SAVED
                       : ImportOutcome::WRITE_FAILED;
    return outcome;
}
