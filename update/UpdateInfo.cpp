/*
 * Helpers for the update information. They check the configured host and key, build the server URL
 * and the running version text, compare dotted versions, read the reply document into Values and
 * decode its five hex fields. A field is hex text of triple-DES blocks under the 24-character key;
 * EncodeField and DecodeField are inverse up to padding spaces and non-ASCII characters.
 * DecodeDownload decodes all five fields and then checks the server path and the file name, and
 * TargetPath joins that name to the download folder.
 */
#include "UpdateInfo.h"

#include <climits>
#include <vector>

#include <wx/filename.h>
#include <wx/tokenzr.h>

#include "TripleDes.h"
#include "ZebConfig.h"

namespace UpdateInfo {

namespace {

bool IsBlankOrControl(wxUniChar c) {
    const wxUint32 v = c.GetValue();
    // Space and the C0 controls, plus DEL and the C1 controls.
    return v <= 32 || (v >= 0x7f && v < 0xa0);
}

// Leading decimal number after blanks and a sign, clamped; 0 without digits.
long long LeadingNumber(const wxString& part) {
    size_t i = 0;
    while (i < part.size() && (part[i] == ' ' || part[i] == '\t')) ++i;
    bool neg = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) neg = part[i++] == '-';
    long long v = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
        // Digits stop counting once v reaches LLONG_MAX / 10, so a long digit run stays bounded
        // instead of overflowing. Examples: " 12abc" gives 12, "-3" gives -3, "x" gives 0.
        if (v < LLONG_MAX / 10) v = v * 10 + (part[i].GetValue() - '0');
    }
    return neg ? -v : v;
}

void KeyBytes(const wxString& key, uint8_t out[24]) {
    for (size_t i = 0; i < 24; ++i) {
        // A short key leaves the remaining bytes 0, and a non-ASCII character becomes '_'.
        const wxUint32 c = i < key.size() ? key[i].GetValue() : 0;
        out[i] = c < 128 ? static_cast<uint8_t>(c) : '_';
    }
}

int HexValue(wxUint32 c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

}  // namespace

bool IsValidHost(const wxString& hostIn) {
    wxString host = hostIn;
    // The scheme is stripped before the check; "[::1]:8080" passes, while any '/' fails.
    if (!host.StartsWith("https://", &host)) host.StartsWith("http://", &host);
    if (host.empty() || host.size() > 255) return false;
    for (wxUniChar c : host) {
        const wxUint32 v = c.GetValue();
        const bool ok = (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9') || v == '.' ||
                        v == '-' || v == ':' || v == '[' || v == ']';
        if (!ok) return false;
    }
    return host[0] != ':';
}

bool IsValidKey(const wxString& key) {
    // Exactly 24 printable ASCII characters, so KeyBytes maps each one straight to a key byte.
    if (key.size() != 24) return false;
    for (wxUniChar c : key)
        if (c.GetValue() < 32 || c.GetValue() > 126) return false;
    return true;
}

wxString ServerUrl(const wxString& host, const wxString& path) {
    const bool hasScheme = host.StartsWith("http://") || host.StartsWith("https://");
    return (hasScheme ? wxString() : wxString("http://")) + host + path;
}

wxString RunningVersion(const wxString& versionText, int build) {
    // Example: "2.4" and build 17 give "2.4.17".
    return versionText + wxString::Format(".%d", build);
}

bool IsNewer(const wxString& offered, const wxString& running) {
    if (offered == running) return false;
    // Empty parts are kept and read as 0, as are parts missing from the shorter version.
    const wxArrayString o = wxStringTokenize(offered, ".", wxTOKEN_RET_EMPTY_ALL);
    const wxArrayString r = wxStringTokenize(running, ".", wxTOKEN_RET_EMPTY_ALL);
    const size_t n = std::max(o.size(), r.size());
    for (size_t i = 0; i < n; ++i) {
        const long long a = i < o.size() ? LeadingNumber(o[i]) : 0;
        const long long b = i < r.size() ? LeadingNumber(r[i]) : 0;
        // The first part that differs decides: "2.4.17" against "2.4.9" is newer (17 > 9), and
        // "2.3.99" against "2.4.0" is not (3 < 4).
        if (b > a) return false;
        if (a > b) return true;
    }
    return true;
}

bool Parse(const std::string& reply, Values& out, wxString& why) {
    out = Values();
    ZebConfig store(ZebUpdateInfoKeys::RootName);
    if (!store.LoadFromMemory(reply.data(), reply.size(), &why)) return false;
    wxXmlNode* group = store.FindChild(ZebConfig::MakeKeyName(ZebUpdateInfoKeys::Group));
    if (!group) {
        why = "no update data in the reply";
        return false;
    }
    const wxString g = ZebUpdateInfoKeys::Group;
    store.ReadString(g, ZebUpdateInfoKeys::Version, out.version, true);
    out.version.Trim(true).Trim(false);
    store.ReadString(g, ZebUpdateInfoKeys::Info, out.info, true);
    // '|' in the info text stands for a line break.
    out.info.Replace("|", "\n");
    const char* const data[5] = {ZebUpdateInfoKeys::Data1, ZebUpdateInfoKeys::Data2, ZebUpdateInfoKeys::Data3,
                                 ZebUpdateInfoKeys::Data4, ZebUpdateInfoKeys::Data5};
    // The five fields stay encoded here; DecodeDownload turns them into text.
    for (int i = 0; i < 5; ++i) store.ReadString(g, data[i], out.data[i], true);
    return true;
}

bool DecodeField(const wxString& hex, const wxString& key, wxString& plain) {
    if (hex.size() % 2 != 0) return false;
    const size_t n = hex.size() / 2;
    // The extra zero byte ends the text scan below even when no block holds a zero.
    std::vector<uint8_t> bytes(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        const int hi = HexValue(hex[2 * i].GetValue());
        const int lo = HexValue(hex[2 * i + 1].GetValue());
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    uint8_t k[24];
    KeyBytes(key, k);
    TripleDes des;
    des.SetKey(k, 1);
    for (size_t b = 0; b + 8 <= n; b += 8) des.CryptBlock(&bytes[b], &bytes[b]);
    plain.clear();
    for (size_t i = 0; i < n && bytes[i] != 0; ++i) plain += wxUniChar(static_cast<wxUint32>(bytes[i]));  // byte value as code, not a locale character
    return true;
}

wxString EncodeField(const wxString& plainIn, const wxString& key) {
    // The text is padded with spaces to whole blocks: 5 characters become 8 bytes and 16 hex
    // digits, and the trim in DecodeDownload removes the padding again.
    wxString plain = plainIn;
    while (plain.size() % 8 != 0) plain += ' ';
    std::vector<uint8_t> bytes(plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        const wxUint32 c = plain[i].GetValue();
        bytes[i] = c < 128 ? static_cast<uint8_t>(c) : '_';
    }
    uint8_t k[24];
    KeyBytes(key, k);
    TripleDes des;
    des.SetKey(k, 0);
    for (size_t b = 0; b + 8 <= bytes.size(); b += 8) des.CryptBlock(&bytes[b], &bytes[b]);
    static const char digits[] = "0123456789abcdef";
    wxString hex;
    for (uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

bool DecodeDownload(const Values& v, const wxString& key, Download& out, wxString& why) {
    out = Download();
    wxString* const fields[5] = {&out.serverPath, &out.fileName, &out.data3, &out.user, &out.password};
    for (int i = 0; i < 5; ++i) {
        if (!DecodeField(v.data[i], key, *fields[i])) {
            why = wxString::Format("Data%d is not a well-formed field", i + 1);
            return false;
        }
        // Drops the space padding that EncodeField added.
        fields[i]->Trim(true);
    }
    const wxString& path = out.serverPath;
    // Besides starting with '/', the path may hold only printable ASCII other than '@', '?' and
    // '#'.
    bool pathOk = path.StartsWith("/");
    for (wxUniChar c : path)
        if (c.GetValue() <= 32 || c.GetValue() >= 127 || c == '@' || c == '?' || c == '#') pathOk = false;
    if (!pathOk) {
        why = "Data1 is not an absolute path on the server";
        return false;
    }
    const wxString& name = out.fileName;
    // No separators and neither "." nor "..", so the name cannot point outside the download
    // folder.
    bool nameOk = !name.empty() && name != "." && name != "..";
    for (wxUniChar c : name)
        if (IsBlankOrControl(c) || c == '/' || c == '\\' || c == '?' || c == '#') nameOk = false;
    if (!nameOk) {
        why = "Data2 is not a single file name";
        return false;
    }
    return true;
}

wxString TargetPath(const wxString& folderIn, const wxString& fileName) {
    wxString folder = folderIn;
    // An empty folder means the system's temporary folder; folder "/data/dl" and name "x.zip" give
    // "/data/dl/x.zip".
    if (folder.empty()) folder = wxFileName::GetTempDir() + "/";
    if (!folder.EndsWith("/")) folder += "/";
    return folder + fileName;
}

}  // namespace UpdateInfo
