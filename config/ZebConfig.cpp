#include "ZebConfig.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/tokenzr.h>
#include <zlib.h>

const char* const ZebValueTypeNames[ZEB_TYPE_COUNT] = {
    "Int",    "Int64",     "Float", "Double", "Bool",  "String",    "StringArray",
    "Path",   "Filename",  "Color", "Font",   "Blob",  "WindowPos", "Size",
    "Point",  "Rect",      "IntArray", "DateTime"};

wxDEFINE_EVENT(EVT_UPDATE_CHECKED, wxNotifyEvent);

namespace {

// Limits for a file read from disk: the program's own file holds a few dozen
// values (a few kB), so anything near these sizes is not ours.
constexpr size_t kMaxFileBytes = 16u << 20;      // on disk
constexpr size_t kMaxDocumentBytes = 16u << 20;  // XML text after inflating
constexpr int kMaxDepth = 64;                    // element nesting

// --- numbers in the C convention -------------------------------------------------

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The leading decimal integer of text after optional blanks and a sign, clamped
// to [lo, hi]; 0 when there is none. Trailing characters are ignored.
long long LeadingInt(const wxString& text, long long lo, long long hi) {
    const wxScopedCharBuffer buf = text.utf8_str();
    const char* p = buf.data();
    if (!p) return 0;
    while (IsCSpace(*p)) ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    // Accumulate as a negative number: its range includes LLONG_MIN.
    long long v = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        int d = *p - '0';
        if (v < (LLONG_MIN + d) / 10) overflow = true;
        if (!overflow) v = v * 10 - d;
    }
    if (overflow) return neg ? lo : hi;
    if (!neg) {
        if (v == LLONG_MIN) return hi;
        v = -v;
    }
    return v < lo ? lo : (v > hi ? hi : v);
}

int ToInt(const wxString& text) {
    return static_cast<int>(LeadingInt(text, INT_MIN, INT_MAX));
}

locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// The leading floating-point number of text (strtod in the C locale); 0 when none.
double LeadingDouble(const wxString& text) {
    const wxScopedCharBuffer buf = text.utf8_str();
    if (!buf.data()) return 0.0;
    locale_t loc = CLocale();
    return loc ? strtod_l(buf.data(), nullptr, loc) : std::strtod(buf.data(), nullptr);
}

float ToFloat(double d) {
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return d > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(d);
}

wxString DecimalText(long long v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return wxString(buf, res.ptr - buf);
}

// "%f": six decimals, "." as the decimal point whatever the locale.
wxString FixedText(double v) {
    char buf[400];  // DBL_MAX has 309 integer digits
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    if (res.ec != std::errc()) return "0.000000";
    return wxString(buf, res.ptr - buf);
}

// --- text helpers ----------------------------------------------------------------

wxString Underscored(const wxString& s) {
    wxString r(s);
    r.Replace(" ", "_");
    r.Replace(".", "_");
    return r;
}

wxString JoinFields(std::initializer_list<long long> values) {
    wxString r;
    for (long long v : values) {
        if (!r.empty()) r += ',';
        r += DecimalText(v);
    }
    return r;
}

// Characters XML 1.0 cannot hold at all, not even as a reference. Written raw
// they would make the whole file unloadable.
bool IsXmlChar(wxUniChar c) {
    wxUint32 v = c.GetValue();
    return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
           (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
}

wxString XmlSafe(const wxString& s) {
    bool clean = true;
    for (wxUniChar c : s)
        if (!IsXmlChar(c)) { clean = false; break; }
    if (clean) return s;
    wxString r;
    for (wxUniChar c : s)
        if (IsXmlChar(c)) r += c;
    return r;
}

// Whether the XML reader that Load uses takes name as an element name. Its
// rules for letters beyond ASCII are those of the first editions of XML 1.0
// (for example it refuses U+0132 and U+20AC, and every character beyond the
// Basic Multilingual Plane), so the reader itself is asked rather than a table
// kept here that could differ from it.
bool ReaderAcceptsName(const wxString& name) {
    const wxString text = "<" + name + "/>";
    const wxScopedCharBuffer utf8 = text.utf8_str();  // points into text's cache
    wxLogNull quiet;  // a refusal is the answer, not an error to report
    wxMemoryInputStream in(utf8.data(), utf8.length());
    wxXmlDocument doc;
    return doc.Load(in, "UTF-8") && doc.GetRoot() && doc.GetRoot()->GetName() == name;
}

// An element name the XML writer can represent and the reader accepts back.
// ASCII names are decided here; a name with other characters is put to the
// reader (only when an element is created, so rarely).
bool IsXmlName(const wxString& name) {
    if (name.empty()) return false;
    bool first = true;
    bool ascii = true;
    for (wxUniChar c : name) {
        wxUint32 v = c.GetValue();
        if (v >= 0x80) {
            if (!IsXmlChar(c)) return false;
            ascii = false;
            first = false;
            continue;
        }
        bool letter = (v >= 'A' && v <= 'Z') || (v >= 'a' && v <= 'z') || v == '_' || v == ':';
        bool other = (v >= '0' && v <= '9') || v == '-' || v == '.';
        if (!(letter || (!first && other))) return false;
        first = false;
    }
    return ascii || ReaderAcceptsName(name);
}

bool HasElementChildren(const wxXmlNode* node) {
    for (const wxXmlNode* c = node->GetChildren(); c; c = c->GetNext())
        if (c->GetType() == wxXML_ELEMENT_NODE) return true;
    return false;
}

wxArrayString SplitFields(const wxString& text, const wxString& sep) {
    return wxStringTokenize(text, sep);  // default mode: see ReadStringArray
}

// Frees a node tree without recursion: a deeply nested document (a damaged
// file, a hostile reply loaded into m_doc) would otherwise exhaust the stack in
// the nodes' recursive destructors.
void DestroyTree(wxXmlNode* top) {
    if (!top) return;
    std::vector<wxXmlNode*> all{top};
    for (size_t i = 0; i < all.size(); ++i)
        for (wxXmlNode* c = all[i]->GetChildren(); c; c = c->GetNext()) all.push_back(c);
    for (wxXmlNode* n : all) n->SetChildren(nullptr);
    for (wxXmlNode* n : all) delete n;
}

void ClearDocument(wxXmlDocument& doc) {
    DestroyTree(doc.DetachDocumentNode());
}

// An upper bound of the element nesting in XML text, without parsing it. The
// XML reader builds (and on an error frees) its tree recursively, so a deeply
// nested file must be refused before it gets there.
bool NestingWithin(const std::string& s, int limit) {
    int depth = 0;
    size_t i = 0;
    const size_t n = s.size();
    auto skipPast = [&](size_t from, const char* end) {
        size_t j = s.find(end, from);
        return j == std::string::npos ? n : j + std::strlen(end);
    };
    while ((i = s.find('<', i)) != std::string::npos) {
        if (s.compare(i, 4, "<!--") == 0) {
            i = skipPast(i + 4, "-->");
        } else if (s.compare(i, 9, "<![CDATA[") == 0) {
            i = skipPast(i + 9, "]]>");
        } else if (i + 1 < n && (s[i + 1] == '?' || s[i + 1] == '!')) {
            i = skipPast(i + 2, ">");
        } else if (i + 1 < n && s[i + 1] == '/') {
            --depth;
            i += 2;
        } else {
            size_t j = i + 1;
            char quote = 0;
            for (; j < n; ++j) {
                char c = s[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= n) return true;  // unterminated: the reader stops here
            if (s[j - 1] != '/' && ++depth > limit) return false;
            i = j + 1;
        }
    }
    return true;
}

// --- files -----------------------------------------------------------------------

wxString SysError(int err) {
    return wxString::FromUTF8(std::strerror(err));
}

enum class ReadResult { Ok, TooLarge, Unreadable };

// Reads a whole regular file of at most `limit` bytes.
ReadResult ReadFileLimited(const wxString& path, size_t limit, std::string& out, wxString& why) {
    // O_NONBLOCK: a FIFO put in the file's place must not hang the start-up.
    int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = SysError(errno);
        return ReadResult::Unreadable;
    }
    ReadResult result = ReadResult::Ok;
    struct stat st;
    out.clear();
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        result = ReadResult::Unreadable;
    }
    char buf[65536];
    while (result == ReadResult::Ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = SysError(errno);
            result = ReadResult::Unreadable;
        } else if (n == 0) {
            break;
        } else if (out.size() + static_cast<size_t>(n) > limit) {
            why = "the file is too large";
            result = ReadResult::TooLarge;
        } else {
            out.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return result;
}

// Inflates zlib or gzip data (detected from the header) of at most `limit` bytes.
bool Inflate(const std::string& in, size_t limit, std::string& out) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    out.clear();
    char buf[65536];
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        size_t got = sizeof buf - zs.avail_out;
        if (out.size() + got > limit) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(buf, got);
        // Z_OK without progress means the data ended before the stream did.
        if (rc == Z_OK && got == 0 && zs.avail_in == 0) {
            rc = Z_DATA_ERROR;
            break;
        }
    } while (rc != Z_STREAM_END);
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

bool Deflate(const std::string& in, std::string& out) {
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    out.resize(size);
    int rc = compress2(reinterpret_cast<Bytef*>(&out[0]), &size,
                       reinterpret_cast<const Bytef*>(in.data()), static_cast<uLong>(in.size()),
                       Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) return false;
    out.resize(size);
    return true;
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Replaces `target` by `bytes`: a new file beside it, synced and renamed over
// it, so the old content stays whole until the new one is complete. An
// existing target's permission bits carry over; a symbolic link stays a link
// and the file it points to is replaced.
bool ReplaceFile(const wxString& targetIn, const std::string& bytes) {
    std::string target(targetIn.fn_str());
    struct stat st;
    bool exists = false;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    if (::stat(target.c_str(), &st) == 0) exists = true;

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        wxLogError("Cannot create \"%s\": %s", wxString(temp.c_str(), wxConvFile), SysError(errno));
        return false;
    }
    const char* step = "write";
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    if (ok && exists && ::fchmod(fd, st.st_mode & 07777) != 0) {
        step = "set the permissions of";
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        step = "flush";
        ok = false;
    }
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        step = "close";
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        step = "rename to";
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        wxLogError("Cannot %s \"%s\": %s", step, wxString(target.c_str(), wxConvFile), SysError(err));
    }
    return ok;
}

}  // namespace

// --- construction and files ------------------------------------------------------

ZebConfig::ZebConfig(const wxString& rootName) {
    m_doc.SetVersion("1.0");
    m_doc.SetFileEncoding("utf-8");
    m_doc.SetRoot(new wxXmlNode(wxXML_ELEMENT_NODE,
                                Underscored(rootName.empty() ? wxString("ZEB-configuration") : rootName)));
}

ZebConfig::~ZebConfig() {
    ClearDocument(m_doc);
}

void ZebConfig::SetAppPath(const wxString& exePath) {
    m_fileTemplate = exePath;
    wxXmlNode* root = Root();
    if (!root) return;
    root->DeleteAttribute("App");
    root->AddAttribute("App", XmlSafe(wxFileName(exePath).GetFullName()));
}

wxString ZebConfig::ResolvePath(const wxString& path) const {
    if (!path.empty()) return path;
    wxStandardPaths& paths = wxStandardPaths::Get();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxString base = paths.GetUserConfigDir();
    if (base.empty()) return wxString();
    // wxAppConsole: without a display the application object is not a wxApp.
    wxAppConsole* instance = wxAppConsole::GetInstance();
    wxString app = instance ? instance->GetAppName() : wxString();
    wxFileName file(wxFileName(m_fileTemplate).GetName() + "." + m_extension);
    if (app.empty()) app = file.GetName();
    file.SetPath(base);
    file.AppendDir(app);
    if (!file.DirExists()) file.Mkdir(wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return file.GetFullPath();
}

bool ZebConfig::Load(const wxString& path) {
    const wxString file = ResolvePath(path);
    if (file.empty() || !wxFileName::FileExists(file)) return false;

    std::string bytes;
    wxString why;
    const ReadResult read = ReadFileLimited(file, kMaxFileBytes, bytes, why);
    if (read == ReadResult::Unreadable) {
        // Nothing was read, so there is nothing to keep aside either.
        wxLogError("Cannot read the configuration \"%s\": %s.", file, why);
        return false;
    }
    bool ok = read == ReadResult::Ok;
    if (ok && m_compressed) {
        std::string xml;
        ok = Inflate(bytes, kMaxDocumentBytes, xml);
        if (!ok) why = "not compressed data, damaged, or too large";
        bytes.swap(xml);
    }
    wxXmlDocument doc;
    if (ok) {
        ok = ParseLimited(bytes.data(), bytes.size(), doc, why);
        if (!ok && why.empty())
            why = m_compressed ? "not a configuration document" : "not an XML document (or compressed)";
    }
    if (!ok) {
        ClearDocument(doc);
        m_damagedFile = file;
        wxLogError("Cannot load the configuration \"%s\": %s. It is kept as \"%s.bad\" when the "
                   "configuration is saved.",
                   file, why, file);
        return false;
    }

    TakeDocument(doc);
    if (m_damagedFile == file) m_damagedFile.clear();
    return true;
}

size_t ZebConfig::MaxDocumentBytes() { return kMaxDocumentBytes; }

bool ZebConfig::ParseLimited(const char* data, size_t size, wxXmlDocument& doc, wxString& why) {
    if (size > kMaxDocumentBytes) {
        why = "too large";
        return false;
    }
    if (!NestingWithin(std::string(data, size), kMaxDepth)) {
        why = "elements nested too deeply";
        return false;
    }
    wxLogNull quiet;  // callers report the reason once
    wxMemoryInputStream in(data, size);
    if (doc.Load(in, "UTF-8") && doc.GetRoot()) return true;
    ClearDocument(doc);
    return false;
}

void ZebConfig::TakeDocument(wxXmlDocument& doc) {
    ClearDocument(m_doc);
    m_doc.SetVersion(doc.GetVersion());
    m_doc.SetFileEncoding(doc.GetFileEncoding());
    m_doc.SetDocumentNode(doc.DetachDocumentNode());
}

bool ZebConfig::LoadFromMemory(const void* data, size_t size, wxString* why) {
    wxXmlDocument doc;
    wxString reason;
    if (!ParseLimited(static_cast<const char*>(data), size, doc, reason)) {
        if (why) *why = reason.empty() ? wxString("not an XML document") : reason;
        return false;
    }
    TakeDocument(doc);
    return true;
}

bool ZebConfig::Save(const wxString& path) {
    const wxString file = ResolvePath(path);
    if (file.empty() || !Root()) return false;

    m_doc.SetFileEncoding("utf-8");
    if (m_doc.GetVersion().empty()) m_doc.SetVersion("1.0");
    wxMemoryOutputStream mem;
    if (!m_doc.Save(mem, 2)) {
        wxLogError("Cannot write the configuration document.");
        return false;
    }
    std::string bytes(mem.GetLength(), '\0');
    if (!bytes.empty()) mem.CopyTo(&bytes[0], bytes.size());
    if (m_compressed) {
        std::string packed;
        if (!Deflate(bytes, packed)) {
            wxLogError("Cannot compress the configuration.");
            return false;
        }
        bytes.swap(packed);
    }

    // A file we could not load may be a user's hand edit: keep it before replacing it.
    if (m_damagedFile == file && wxFileName::FileExists(file)) {
        if (!wxCopyFile(file, file + ".bad", true)) {
            wxLogError("Cannot keep the unreadable configuration \"%s\" as \"%s.bad\"; it is not "
                       "overwritten.",
                       file, file);
            return false;
        }
        m_damagedFile.clear();
    }
    return ReplaceFile(file, bytes);
}

// --- paths -----------------------------------------------------------------------

wxString ZebConfig::MakeGroupPath(const wxString& group) {
    wxString g(group);
    if (!g.EndsWith("/")) g += "/";
    return Underscored(g);
}

wxString ZebConfig::MakeKeyName(const wxString& name) {
    return Underscored(name);
}

wxXmlNode* ZebConfig::FindChild(const wxString& name, wxXmlNode* parent) const {
    if (!parent) parent = Root();
    if (!parent) return nullptr;
    for (wxXmlNode* c = parent->GetChildren(); c; c = c->GetNext())
        if (c->GetType() == wxXML_ELEMENT_NODE && c->GetName() == name) return c;
    return nullptr;
}

// Path segments are split at "/". Empty segments (a leading, doubled or trailing
// "/") are skipped, so "/Name" addresses a child of the root element and no
// element without a name is ever made.
wxXmlNode* ZebConfig::FindNode(const wxString& path) const {
    wxXmlNode* node = Root();
    bool any = false;
    wxStringTokenizer tok(path, "/", wxTOKEN_STRTOK);
    while (node && tok.HasMoreTokens()) {
        node = FindChild(tok.GetNextToken(), node);
        any = true;
    }
    return any ? node : nullptr;
}

wxXmlNode* ZebConfig::FindNode(const wxString& path, bool create) {
    return create ? GetOrCreateNode(path) : FindNode(path);
}

wxXmlNode* ZebConfig::GetOrCreateNode(const wxString& path) {
    wxXmlNode* node = Root();
    if (!node) return nullptr;
    wxArrayString parts = wxStringTokenize(path, "/", wxTOKEN_STRTOK);
    // Never build what Load would refuse as too deeply nested.
    if (parts.empty() || parts.size() >= static_cast<size_t>(kMaxDepth)) return nullptr;
    // Walk what exists; only the names of elements still to be created are
    // checked (those that exist were checked when made, or read by the reader),
    // and all of them before any is made, so a refused path adds nothing.
    size_t i = 0;
    for (; i < parts.size(); ++i) {
        wxXmlNode* child = FindChild(parts[i], node);
        if (!child) break;
        node = child;
    }
    for (size_t k = i; k < parts.size(); ++k)
        if (!IsXmlName(parts[k])) return nullptr;
    for (; i < parts.size(); ++i) {
        auto* child = new wxXmlNode(wxXML_ELEMENT_NODE, parts[i]);
        node->AddChild(child);
        node = child;
    }
    return node;
}

wxXmlNode* ZebConfig::FindValue(const wxString& group, const wxString& name) const {
    return FindNode(MakeGroupPath(group) + MakeKeyName(name));
}

bool ZebConfig::WriteTyped(const wxString& group, const wxString& name, const wxString& text,
                           ZebValueType type) {
    if (type < 0 || type >= ZEB_TYPE_COUNT) return false;
    wxXmlNode* node = GetOrCreateNode(MakeGroupPath(group) + MakeKeyName(name));
    if (!node) return false;
    node->DeleteAttribute("type");
    node->DeleteAttribute("val");
    node->AddAttribute("type", ZebValueTypeNames[type]);
    node->AddAttribute("val", XmlSafe(text));
    return true;
}

bool ZebConfig::ReadText(const wxString& group, const wxString& name, wxString& text) const {
    const wxXmlNode* node = FindValue(group, name);
    if (!node) return false;
    text = node->GetAttribute("val", wxEmptyString);
    return true;
}

wxString ZebConfig::ReadCompoundText(const wxString& group, const wxString& name) {
    wxString text;
    ReadString(group, name, text, true);
    return text;
}

// --- simple types ----------------------------------------------------------------

bool ZebConfig::WriteInt(const wxString& group, const wxString& name, int value) {
    return WriteTyped(group, name, DecimalText(value), ZEB_INT);
}

int& ZebConfig::ReadInt(const wxString& group, const wxString& name, int& value, bool writeDefault) {
    wxString text;
    if (ReadText(group, name, text))
        value = ToInt(text);
    else if (writeDefault)
        WriteInt(group, name, value);
    return value;
}

bool ZebConfig::WriteInt64(const wxString& group, const wxString& name, wxInt64 value) {
    return WriteTyped(group, name, DecimalText(value), ZEB_INT64);
}

wxInt64& ZebConfig::ReadInt64(const wxString& group, const wxString& name, wxInt64& value,
                              bool writeDefault) {
    wxString text;
    if (ReadText(group, name, text))
        value = LeadingInt(text, LLONG_MIN, LLONG_MAX);
    else if (writeDefault)
        WriteInt64(group, name, value);
    return value;
}

bool ZebConfig::WriteFloat(const wxString& group, const wxString& name, float value) {
    return WriteTyped(group, name, FixedText(static_cast<double>(value)), ZEB_FLOAT);
}

float& ZebConfig::ReadFloat(const wxString& group, const wxString& name, float& value,
                            bool writeDefault) {
    wxString text;
    if (ReadText(group, name, text))
        value = ToFloat(LeadingDouble(text));
    else if (writeDefault)
        WriteFloat(group, name, value);
    return value;
}

bool ZebConfig::WriteDouble(const wxString& group, const wxString& name, double value) {
    return WriteTyped(group, name, FixedText(value), ZEB_DOUBLE);
}

double& ZebConfig::ReadDouble(const wxString& group, const wxString& name, double& value,
                              bool writeDefault) {
    wxString text;
    if (ReadText(group, name, text))
        value = LeadingDouble(text);
    else if (writeDefault)
        WriteDouble(group, name, value);
    return value;
}

bool ZebConfig::WriteBool(const wxString& group, const wxString& name, bool value) {
    return WriteTyped(group, name, value ? "1" : "0", ZEB_BOOL);
}

bool& ZebConfig::ReadBool(const wxString& group, const wxString& name, bool& value,
                          bool writeDefault) {
    wxString text;
    if (ReadText(group, name, text))
        value = ToInt(text) == 1;
    else if (writeDefault)
        WriteBool(group, name, value);
    return value;
}

bool ZebConfig::WriteString(const wxString& group, const wxString& name, const wxString& value) {
    return WriteTyped(group, name, value, ZEB_STRING);
}

wxString& ZebConfig::ReadString(const wxString& group, const wxString& name, wxString& value,
                                bool writeDefault) {
    if (!ReadText(group, name, value) && writeDefault) WriteString(group, name, value);
    return value;
}

bool ZebConfig::WriteStringArray(const wxString& group, const wxString& name,
                                 const wxArrayString& value) {
    wxString text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (i) text += '|';
        text += value[i];
    }
    return WriteTyped(group, name, text, ZEB_STRINGARRAY);
}

// wxStringTokenize's default mode: "a||b" is three fields, a trailing empty field
// is dropped ("a|" is one), "|" alone is one empty field, "" none.
wxArrayString& ZebConfig::ReadStringArray(const wxString& group, const wxString& name,
                                          wxArrayString& value, bool writeDefault) {
    wxString text;
    if (ReadText(group, name, text))
        value = SplitFields(text, "|");
    else if (writeDefault)
        WriteStringArray(group, name, value);
    return value;
}

bool ZebConfig::WritePath(const wxString& group, const wxString& name, const wxString& value) {
    return WriteTyped(group, name, value, ZEB_PATH);
}

wxString& ZebConfig::ReadPath(const wxString& group, const wxString& name, wxString& value,
                              bool writeDefault) {
    return ReadString(group, name, value, writeDefault);
}

bool ZebConfig::WriteFilename(const wxString& group, const wxString& name, const wxString& value) {
    return WriteTyped(group, name, value, ZEB_FILENAME);
}

wxString& ZebConfig::ReadFilename(const wxString& group, const wxString& name, wxString& value,
                                  bool writeDefault) {
    return ReadString(group, name, value, writeDefault);
}

bool ZebConfig::WriteIntArray(const wxString& group, const wxString& name, const wxArrayInt& value) {
    wxString text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (i) text += '|';
        text += DecimalText(value[i]);
    }
    return WriteTyped(group, name, text, ZEB_INTARRAY);
}

wxArrayInt& ZebConfig::ReadIntArray(const wxString& group, const wxString& name, wxArrayInt& value,
                                    bool writeDefault) {
    wxString text;
    if (ReadText(group, name, text)) {
        value.clear();
        for (const wxString& f : SplitFields(text, "|")) value.push_back(ToInt(f));
    } else if (writeDefault) {
        WriteIntArray(group, name, value);
    }
    return value;
}

// --- compound types --------------------------------------------------------------
// A compound reader first reads its text as a String with the write-default
// flag set (so a missing value appears as an empty "String" element), converts
// it when it is not empty, and otherwise writes the caller's value when asked to.

bool ZebConfig::WriteColor(const wxString& group, const wxString& name, const wxColour& value) {
    // An invalid colour has no components; it is stored empty and reads back unchanged.
    return WriteTyped(group, name,
                      value.IsOk() ? JoinFields({value.Red(), value.Green(), value.Blue()}) : wxString(),
                      ZEB_COLOR);
}

wxColour& ZebConfig::ReadColor(const wxString& group, const wxString& name, wxColour& value,
                               bool writeDefault) {
    wxString text = ReadCompoundText(group, name);
    if (!text.empty()) {
        wxArrayString f = SplitFields(text, ",");
        if (f.size() >= 3) {
            auto channel = [](const wxString& s) {
                return static_cast<unsigned char>(((ToInt(s) % 256) + 256) % 256);
            };
            value.Set(channel(f[0]), channel(f[1]), channel(f[2]), wxALPHA_OPAQUE);
        }
    } else if (writeDefault) {
        WriteColor(group, name, value);
    }
    return value;
}

namespace {

// Font codes as stored: the classic constants, which 3.2 still uses for family
// and style; weights are stored as 90 normal, 91 light, 92 bold.
int StoredWeight(const wxFont& f) {
    int w = f.GetNumericWeight();
    if (w < wxFONTWEIGHT_NORMAL) return 91;
    if (w > wxFONTWEIGHT_MEDIUM) return 92;
    return 90;
}

}  // namespace

bool ZebConfig::WriteFont(const wxString& group, const wxString& name, const wxFont& value) {
    wxString text;
    if (value.IsOk()) {
        int family = value.GetFamily();
        if (family < wxFONTFAMILY_DEFAULT || family > wxFONTFAMILY_TELETYPE) family = wxFONTFAMILY_DEFAULT;
        int style = value.GetStyle();
        text = JoinFields({value.GetPointSize(), family, style, StoredWeight(value),
                           value.GetUnderlined() ? 1 : 0}) +
               "," + value.GetFaceName();
    }
    return WriteTyped(group, name, text, ZEB_FONT);
}

wxFont& ZebConfig::ReadFont(const wxString& group, const wxString& name, wxFont& value,
                            bool writeDefault) {
    wxString text = ReadCompoundText(group, name);
    if (text.empty()) {
        if (writeDefault) WriteFont(group, name, value);
        return value;
    }
    // Split keeping a trailing empty field: a font without a face name is
    // stored as "...,0," and must still have its sixth field.
    wxArrayString f = wxStringTokenize(text, ",", wxTOKEN_RET_EMPTY_ALL);
    if (f.size() < 6) return value;
    const int size = ToInt(f[0]), family = ToInt(f[1]), style = ToInt(f[2]), weight = ToInt(f[3]);
    // Setters on an invalid font abort; start from a fresh one instead.
    if (!value.IsOk()) value = wxFont(wxFontInfo(size >= 1 && size <= 1000 ? size : 10));
    // Values outside the known codes come from a damaged file: keep the font's own.
    if (size >= 1 && size <= 1000) value.SetPointSize(size);
    if (family >= wxFONTFAMILY_DEFAULT && family <= wxFONTFAMILY_TELETYPE)
        value.SetFamily(static_cast<wxFontFamily>(family));
    if (style == wxFONTSTYLE_NORMAL || style == wxFONTSTYLE_ITALIC || style == wxFONTSTYLE_SLANT)
        value.SetStyle(static_cast<wxFontStyle>(style));
    if (weight == 90)
        value.SetWeight(wxFONTWEIGHT_NORMAL);
    else if (weight == 91)
        value.SetWeight(wxFONTWEIGHT_LIGHT);
    else if (weight == 92)
        value.SetWeight(wxFONTWEIGHT_BOLD);
    else if (weight >= 1 && weight <= 1000)
        value.SetNumericWeight(weight);
    value.SetUnderlined(ToInt(f[4]) != 0);
    if (!f[5].empty()) value.SetFaceName(f[5]);
    return value;
}

bool ZebConfig::WriteBlob(const wxString& group, const wxString& name, const wxMemoryBuffer& value) {
    static const char digits[] = "0123456789abcdef";
    const unsigned char* p = static_cast<const unsigned char*>(value.GetData());
    std::string hex;
    hex.reserve(value.GetDataLen() * 2);
    for (size_t i = 0; i < value.GetDataLen(); ++i) {
        hex += digits[p[i] >> 4];
        hex += digits[p[i] & 15];
    }
    return WriteTyped(group, name, wxString(hex.data(), hex.size()), ZEB_BLOB);
}

// Two characters per byte (a single last character on its own). A piece that
// is not hexadecimal gives the value of its leading hex digits, 0 when none.
wxMemoryBuffer& ZebConfig::ReadBlob(const wxString& group, const wxString& name,
                                    wxMemoryBuffer& value) {
    const wxString text = ReadCompoundText(group, name);
    auto hexDigit = [](wxUniChar c) -> int {
        wxUint32 v = c.GetValue();
        if (v >= '0' && v <= '9') return static_cast<int>(v - '0');
        if (v >= 'a' && v <= 'f') return static_cast<int>(v - 'a' + 10);
        if (v >= 'A' && v <= 'F') return static_cast<int>(v - 'A' + 10);
        return -1;
    };
    const size_t n = text.length();
    for (size_t i = 0; i < n; i += 2) {
        int hi = hexDigit(text[i]);
        int byte = 0;
        if (hi >= 0) {
            byte = hi;
            int lo = i + 1 < n ? hexDigit(text[i + 1]) : -1;
            if (lo >= 0) byte = hi * 16 + lo;
        }
        value.AppendByte(static_cast<char>(byte));
    }
    return value;
}

bool ZebConfig::WriteWindowPos(const wxString& group, const wxString& name, const ZebWindowPos& value) {
    return WriteTyped(group, name,
                      JoinFields({value.x, value.y, value.width, value.height, value.maximized,
                                  value.active ? 1 : 0, value.visible ? 1 : 0}),
                      ZEB_WINDOWPOS);
}

bool ZebConfig::ReadWindowPos(const wxString& group, const wxString& name, ZebWindowPos& value) {
    const wxString text = ReadCompoundText(group, name);
    if (text.empty()) return false;
    wxArrayString f = SplitFields(text, ",");
    if (f.size() != 7) return false;
    // -32000 is where a minimised window sits; it would come back off screen.
    value.x = ToInt(f[0]) == -32000 ? 100 : ToInt(f[0]);
    value.y = ToInt(f[1]) == -32000 ? 100 : ToInt(f[1]);
    value.width = ToInt(f[2]);
    value.height = ToInt(f[3]);
    value.maximized = ToInt(f[4]);
    value.active = ToInt(f[5]) != 0;
    value.visible = ToInt(f[6]) != 0;
    return true;
}

bool ZebConfig::WriteSize(const wxString& group, const wxString& name, const wxSize& value) {
    return WriteTyped(group, name, JoinFields({value.x, value.y}), ZEB_SIZE);
}

wxSize& ZebConfig::ReadSize(const wxString& group, const wxString& name, wxSize& value,
                            bool writeDefault) {
    const wxString text = ReadCompoundText(group, name);
    if (!text.empty()) {
        wxArrayString f = SplitFields(text, ",");
        if (f.size() >= 2) value = wxSize(ToInt(f[0]), ToInt(f[1]));
    } else if (writeDefault) {
        WriteSize(group, name, value);
    }
    return value;
}

bool ZebConfig::WritePoint(const wxString& group, const wxString& name, const wxPoint& value) {
    return WriteTyped(group, name, JoinFields({value.x, value.y}), ZEB_POINT);
}

wxPoint& ZebConfig::ReadPoint(const wxString& group, const wxString& name, wxPoint& value,
                              bool writeDefault) {
    const wxString text = ReadCompoundText(group, name);
    if (!text.empty()) {
        wxArrayString f = SplitFields(text, ",");
        if (f.size() >= 2) value = wxPoint(ToInt(f[0]), ToInt(f[1]));
    } else if (writeDefault) {
        WritePoint(group, name, value);
    }
    return value;
}

bool ZebConfig::WriteRect(const wxString& group, const wxString& name, const wxRect& value) {
    return WriteTyped(group, name, JoinFields({value.x, value.y, value.width, value.height}), ZEB_RECT);
}

wxRect& ZebConfig::ReadRect(const wxString& group, const wxString& name, wxRect& value,
                            bool writeDefault) {
    const wxString text = ReadCompoundText(group, name);
    if (!text.empty()) {
        wxArrayString f = SplitFields(text, ",");
        if (f.size() >= 4) value = wxRect(ToInt(f[0]), ToInt(f[1]), ToInt(f[2]), ToInt(f[3]));
    } else if (writeDefault) {
        WriteRect(group, name, value);
    }
    return value;
}

bool ZebConfig::WriteDateTime(const wxString& group, const wxString& name, const wxDateTime& value) {
    // An invalid date has no text; it is stored empty and reads back unchanged.
    return WriteTyped(group, name, value.IsValid() ? value.Format("%Y-%m-%d|%H:%M:%S") : wxString(),
                      ZEB_DATETIME);
}

// All six parts are checked before the date is touched and then set in one
// call: setting them one by one can pass through an impossible date (31 March
// with the month set to April first) and would leave a half-changed value.
wxDateTime& ZebConfig::ReadDateTime(const wxString& group, const wxString& name, wxDateTime& value,
                                    bool writeDefault) {
    const wxString text = ReadCompoundText(group, name);
    if (text.empty()) {
        if (writeDefault) WriteDateTime(group, name, value);
        return value;
    }
    wxArrayString halves = wxStringTokenize(text, "|", wxTOKEN_RET_EMPTY_ALL);
    const wxString date = halves[0];
    const wxString time = halves.size() > 1 ? halves[1] : halves[0];
    wxArrayString d = SplitFields(date, "-");
    wxArrayString t = SplitFields(time, ":");
    if (d.size() < 3 || t.size() < 3) return value;
    const int year = ToInt(d[0]), month = ToInt(d[1]), day = ToInt(d[2]);
    const int hour = ToInt(t[0]), minute = ToInt(t[1]), second = ToInt(t[2]);
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month - 1), year) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return value;
    const wxDateTime::wxDateTime_t ms = value.IsValid() ? value.GetMillisecond() : 0;
    value.Set(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1), year,
              static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
              static_cast<wxDateTime::wxDateTime_t>(second), ms);
    return value;
}

// --- entries and groups ----------------------------------------------------------

int ZebConfig::GetEntryType(const wxString& group, const wxString& name) const {
    const wxXmlNode* node = FindValue(group, name);
    if (!node || HasElementChildren(node)) return -1;
    const wxString type = node->GetAttribute("type", wxEmptyString);
    for (int i = 0; i < ZEB_TYPE_COUNT; ++i)
        if (type == ZebValueTypeNames[i]) return i;
    return -1;
}

void ZebConfig::DeleteEntry(const wxString& group, const wxString& name) {
    wxXmlNode* node = FindValue(group, name);
    if (!node || HasElementChildren(node)) return;
    wxXmlNode* parent = node->GetParent();
    if (!parent) return;
    parent->RemoveChild(node);
    DestroyTree(node);
    if (parent != Root() && !HasElementChildren(parent)) {
        if (wxXmlNode* grand = parent->GetParent()) {
            grand->RemoveChild(parent);
            DestroyTree(parent);
        }
    }
}

wxArrayString& ZebConfig::GetChildNames(const wxString& group, wxArrayString& names) const {
    // A group without a name ("" or "/") is the root element.
    const bool atRoot = wxStringTokenize(group, "/", wxTOKEN_STRTOK).empty();
    const wxXmlNode* node = atRoot ? Root() : FindNode(MakeGroupPath(group));
    if (!node) return names;
    for (const wxXmlNode* c = node->GetChildren(); c; c = c->GetNext())
        if (c->GetType() == wxXML_ELEMENT_NODE) names.push_back(c->GetName());
    return names;
}

void ZebConfig::DeleteGroup(const wxString& group) {
    // Values directly below the root element are not part of any group and stay.
    const bool atRoot = wxStringTokenize(group, "/", wxTOKEN_STRTOK).empty();
    wxArrayString names;
    GetChildNames(group, names);
    for (const wxString& name : names) {
        const wxString childPath = MakeGroupPath(group + name);
        const wxXmlNode* child = FindNode(childPath);
        if (!child) continue;
        if (HasElementChildren(child))
            DeleteGroup(childPath);
        else if (!atRoot)
            DeleteEntry(group, name);
    }
}
