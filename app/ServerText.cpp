/*
 * Converts between integer settings and the texts of the command line and the settings dialog, and
 * builds the event-log and version strings. LeadingInt is the one parser behind TcpIpSetFromArg,
 * PortFromText and MarkerLevelFromText, so all three share its whitespace, sign and saturation
 * rules. No state is kept between calls.
 */
#include "ServerText.h"

#include <climits>

#include "Version.h"

namespace ServerText {

int LeadingInt(const wxString& text) {
    auto it = text.begin();
    const auto end = text.end();
    while (it != end && (*it == ' ' || *it == '\t' || *it == '\n' || *it == '\r' || *it == '\v' ||
                         *it == '\f'))
        ++it;
    bool negative = false;
    if (it != end && (*it == '+' || *it == '-')) {
        negative = *it == '-';
        ++it;
    }
    // Accumulate in a wider type and stop growing once past the int range, so
    // any number of digits is read without overflow.
    long long value = 0;
    // INT_MAX + 1 is the limit so that "-2147483648" can reach exactly INT_MIN. Once value is past
    // the limit, further digits are still consumed but no longer added. Value therefore never
    // exceeds about ten times the limit, far inside long long, and the result then saturates
    // below.
    const long long limit = static_cast<long long>(INT_MAX) + 1;
    for (; it != end && *it >= '0' && *it <= '9'; ++it) {
        // GetValue gives the character's code point; subtracting '0' leaves the digit 0 to 9.
        if (value <= limit) value = value * 10 + (static_cast<wxUniChar>(*it).GetValue() - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int TcpIpSetFromArg(const wxString& arg) {
    const int set = LeadingInt(arg);
    return set == 0 || set == 1 ? set : -1;
}

wxString PortText(int port) { return wxString::Format("%d", port); }

int PortFromText(const wxString& text) { return LeadingInt(text); }

wxString MarkerText(int level, bool offset9dB) {
    // Widen before adding so a hand-edited extreme level cannot overflow.
    const long long shown = static_cast<long long>(level) + (offset9dB ? 9 : 0);
    return wxString::Format("%lld dB", shown);
}

int MarkerLevelFromText(const wxString& text, bool offset9dB) {
    // Only the low end needs a clamp, because subtracting can only move downwards. For example, "0
    // dB" with the offset on gives level -9, and a text of INT_MIN with the offset on clamps to
    // INT_MIN.
    const long long level = static_cast<long long>(LeadingInt(text)) - (offset9dB ? 9 : 0);
    return level < INT_MIN ? INT_MIN : static_cast<int>(level);
}

wxString FolderFromDialog(const wxString& folder) {
    if (folder.length() > 1 && folder.EndsWith("/")) return folder.Left(folder.length() - 1);
    return folder;
}

wxString DefaultLogFolder(const wxString& exePath) {
    // Find with true searches from the end. For example, "/usr/bin/varnel" has its last slash at 8
    // and gives "/usr/bin", while "/varnel" has it at 0 and gives "/".
    const int slash = exePath.Find('/', true);
    if (slash == wxNOT_FOUND) return wxString();
    if (slash == 0) return "/";
    return exePath.Left(static_cast<size_t>(slash));
}

wxString LogLine(const wxDateTime& when, const wxString& text) {
    return when.Format("%Y-%m-%d") + " " + when.Format("%H:%M:%S") + " " + text;
}

wxString VersionLine(int build) { return wxString("v") + VERSION_TEXT + wxString::Format(" Build %d ", build); }

wxString WindowCaption(const wxString& title, int build) { return title + " - " + VersionLine(build); }

wxString RunningVersion(int build) { return wxString(VERSION_TEXT) + wxString::Format(".%d", build); }

}  // namespace ServerText
