// What the update check and the download window do without a window or a
// network: the update server's addresses, the version comparison, reading the
// update-information file, the enciphered fields and the checks on what they
// decode to.
//
// The update-information file is XML in the configuration store's form: a root
// element (any name) holding "Update_Data", which holds one element per value
// with the value's text in the attribute "val". Enciphered fields are the
// triple-DES (ECB) cipher text of a text padded with blanks to whole 8-byte
// blocks, two hexadecimal digits per byte.
#pragma once

#include <string>

#include <wx/string.h>

namespace UpdateInfo {

// The folder of the update information on the server and its name.
inline constexpr const char* InfoFolder = "/uvi/";
inline constexpr const char* InfoFileName = "Varnel.uvi";

// True for a usable "UpdateServerHost": a host, optionally with ":port", and
// optionally "http://" or "https://" in front; nothing else (no path, user,
// blanks or control characters).
bool IsValidHost(const wxString& host);
// True for a usable "UpdateInfoKey": exactly 24 characters, all ASCII (32-126).
bool IsValidKey(const wxString& key);
// "http://host" (or the host as given when it names its scheme) + path. path
// starts with "/".
wxString ServerUrl(const wxString& host, const wxString& path);

// The running version: "1.7" + ".%d" of the build ("1.7.140").
wxString RunningVersion(const wxString& versionText, int build);
// True when offered (already trimmed, not empty) counts as newer than running:
// texts equal -> not newer; otherwise the dotted parts are compared as decimal
// numbers from the left (leading digits after blanks and a sign; no digits or a
// missing part count as 0); the first difference decides; all parts equal
// (texts differing only in form, such as "0140") -> newer.
bool IsNewer(const wxString& offered, const wxString& running);

// The values of the update information. A value the file lacks is empty.
struct Values {
    wxString version;  // trimmed at both ends
    wxString info;     // "|" turned into line breaks
    wxString data[5];  // Data1 .. Data5 as they stand (hexadecimal text)
};

// Reads a reply. False, with why set, when it is no update information: not
// XML, too large or too deeply nested for the configuration store, or without
// the group "Update_Data".
bool Parse(const std::string& reply, Values& out, wxString& why);

// Deciphers a field: 2n hexadecimal digits (either case) become n bytes, whole
// 8-byte blocks are deciphered one by one with the key (a last part shorter
// than 8 bytes stays as it is), and the bytes up to the first zero byte are the
// text (byte values as character codes). False for an odd number of digits or a
// character that is no hexadecimal digit. Key characters from 128 on count as "_".
bool DecodeField(const wxString& hex, const wxString& key, wxString& plain);
// The reverse: blanks up to a whole block, characters from 128 on as "_",
// enciphered, lower-case hexadecimal.
wxString EncodeField(const wxString& plain, const wxString& key);

// What the download needs, decoded from Data1..Data5 with trailing white space
// removed.
struct Download {
    wxString serverPath;  // Data1: folder on the server, "/..."
    wxString fileName;    // Data2
    wxString data3;       // Data3: kept, not used
    wxString user;        // Data4
    wxString password;    // Data5
};

// Decodes and checks the fields. False, with why set, when a field is not
// well-formed hexadecimal, when Data1 is not an absolute path of printable
// ASCII without "@", blanks, "?" or "#", or when Data2 is not a single file
// name (empty, "." or "..", a "/" or "\", blanks, control characters, "?" or
// "#"). why never holds a user name or password.
bool DecodeDownload(const Values& v, const wxString& key, Download& out, wxString& why);

// The target file: the folder (the temporary folder when empty) joined with the
// file name, a "/" added only when the folder does not end with one.
wxString TargetPath(const wxString& folder, const wxString& fileName);

}  // namespace UpdateInfo
