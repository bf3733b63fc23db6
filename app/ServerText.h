// Texts of the server edition that need no window: the command-line set choice,
// the conversions between settings and the settings dialog's texts, the event-log
// line and its cap, and the version texts of captions and the update check.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

namespace ServerText {

// The decimal integer at the start of text: leading white space, one optional
// sign, then digits; parsing stops at the first other character. No digits give
// 0. Values beyond the int range saturate at its ends.
int LeadingInt(const wxString& text);

// The TCP/IP set chosen by the first command-line argument: 0 or 1 when its
// leading integer is 0 or 1 (so "abc" and "1x" count as 0 and 1), else -1.
int TcpIpSetFromArg(const wxString& arg);

// Port setting <-> the settings dialog's port text ("%d"; back by leading
// integer, 0 without one; no range test here: listening refuses bad ports).
wxString PortText(int port);
int PortFromText(const wxString& text);

// Marker level (dB, without the display offset) <-> the marker choice's text
// "%d dB", shown 9 dB higher while the +9 dB scale is on.
wxString MarkerText(int level, bool offset9dB);
int MarkerLevelFromText(const wxString& text, bool offset9dB);

// A folder taken from the settings dialog: one trailing "/" is removed, except
// from the root "/" itself, which stays a folder.
wxString FolderFromDialog(const wxString& folder);

// The default log folder: the folder of the executable's path without its
// trailing "/" (the root stays "/"); empty when the path has no folder.
wxString DefaultLogFolder(const wxString& exePath);

// One event-log line: local date "%Y-%m-%d", a blank, time "%H:%M:%S", a blank,
// the text.
wxString LogLine(const wxDateTime& when, const wxString& text);

// The event log holds at most this many lines.
constexpr unsigned kLogLinesMax = 1000;

// Appends line to an event-log list, scrolls it into view and drops the oldest
// line beyond the cap. List is a wxListBox or anything with the same four calls.
template <class List>
void AppendLogLine(List& list, const wxString& line) {
    list.Append(line);
    while (list.GetCount() > kLogLinesMax) list.Delete(0);
    list.SetFirstItem(static_cast<int>(list.GetCount()) - 1);
}

// "v1.7 Build 140 " for build 140 (the About box's version line).
wxString VersionLine(int build);
// Title + " - v1.7 Build 140 " (the server window's caption).
wxString WindowCaption(const wxString& title, int build);
// "1.7.140": the running version as the update check compares it.
wxString RunningVersion(int build);

}  // namespace ServerText
