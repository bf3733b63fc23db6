/*
 * String helpers for separated tokens, path parts and text fit for display. Each method returning
 * a reference hands back m_result, which the next such call overwrites, so a caller must copy the
 * text before calling again.
 */
#include "StrHlp.h"

int StrHlp::CountChar(wxChar ch, const wxString& text) const {
    int n = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        if (*it == ch) ++n;
    return n;
}

int StrHlp::CountTokens(const wxString& text, wxChar sep) const {
    return text.empty() ? 0 : CountChar(sep, text) + 1;
}

// An n of zero or below, or past the last separator, falls back to the first token: GetToken(5,
// "a;b;c", ';') counts 2 separators and gives "a".
const wxString& StrHlp::GetToken(int n, const wxString& text, wxChar sep) {
    if (n > 0 && CountChar(sep, text) >= n) return TokenOrEmpty(n, text, sep);
    return TokenOrEmpty(0, text, sep);
}

const wxString& StrHlp::TokenOrEmpty(int n, const wxString& text, wxChar sep) {
    m_result.clear();
    if (n < 0) return m_result;
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        size_t pos = text.find(sep, start);
        if (pos == wxString::npos) return m_result;
        start = pos + 1;
    }
    size_t end = text.find(sep, start);
    m_result = text.substr(start, end == wxString::npos ? wxString::npos : end - start);
    return m_result;
}

const wxString& StrHlp::GetFileName(const wxString& path) {
    size_t pos = path.rfind('/');
    m_result = pos == wxString::npos ? path : path.substr(pos + 1);
    return m_result;
}

const wxString& StrHlp::GetDirectory(const wxString& path) {
    size_t pos = path.rfind('/');
    m_result = pos == wxString::npos ? wxString() : path.substr(0, pos + 1);
    return m_result;
}

// A dot counts only after the last slash: "x.txt" becomes "x.ext", but "/a.b/c" becomes
// "/a.b/c.ext".
const wxString& StrHlp::ChangeExtension(const wxString& path, const wxString& ext) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot != wxString::npos && (slash == wxString::npos || dot > slash))
        m_result = path.substr(0, dot + 1);
    else
        m_result = path + ".";
    m_result += ext;
    return m_result;
}

wxString ShowableText(const wxString& text) {
    wxString out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUniChar ch = *it;
        const auto code = ch.GetValue();
        // C0, DEL and C1; and the line and paragraph separators, which the text
        // renderer breaks lines at just as it does at a line feed.
        const bool control = code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029;
        out += control ? wxUniChar(0xFFFD) : ch;
    }
    return out;
}
