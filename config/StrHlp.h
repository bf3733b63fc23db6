// Small helper for texts the program takes apart: fields of a text split at one
// separator, and the file name, folder and extension of a path ("/" separated).
//
// Every operation that returns a text stores it in the object and returns a
// reference to it: a result stays valid until the next such call on the same
// object. Copy the first result before asking for a second one.
#pragma once

#include <wx/string.h>

class StrHlp {
public:
    StrHlp() = default;
    virtual ~StrHlp() = default;

    // How often ch occurs in text.
    int CountChar(wxChar ch, const wxString& text) const;

    // Number of fields of text split at sep: 0 for an empty text, else the
    // number of separators plus 1 (empty fields count).
    int CountTokens(const wxString& text, wxChar sep) const;

    // Field n (0-based) of text split at sep. For n <= 0, and when the text has
    // fewer than n separators, the result is field 0. Callers that parse outside
    // data and must see a missing field as empty use TokenOrEmpty instead.
    const wxString& GetToken(int n, const wxString& text, wxChar sep);

    // Field n of text split at sep, or an empty text when the field does not exist.
    const wxString& TokenOrEmpty(int n, const wxString& text, wxChar sep);

    // The part after the last "/" (the whole path when it has none).
    const wxString& GetFileName(const wxString& path);

    // The part up to and including the last "/"; empty when the path has none.
    const wxString& GetDirectory(const wxString& path);

    // The path with the extension of its last component replaced by ext (given
    // without the point); a last component without a point gets "." + ext appended.
    const wxString& ChangeExtension(const wxString& path, const wxString& ext);

private:
    wxString m_result;
};

// A text that came from outside (a sender's name, a protocol file's header) as
// it may be shown: every control character (C0, DEL and C1) and the line and
// paragraph separators U+2028 and U+2029 become U+FFFD, so the text stays on one
// line and nothing in it is drawn invisibly or moves the text that follows.
// Everything else is kept as it is. Apply it where the text is shown, never to
// the text that is stored or looked up.
wxString ShowableText(const wxString& text);
