/*
 * Computes the viewer's texts and numbers that need no display. A date listing goes from the
 * folder setting through LogFolderForListing and ListProtocolFiles, and EntryPath turns each entry
 * into a path. DescribeProtocolFile opens the file, reads its header and builds the text; it takes
 * the first and last times from ScanFacts for a loaded file, otherwise from the file's own
 * records. The plot helpers work on X values counted in half-seconds.
 */
#include "ViewerText.h"

#include <algorithm>
#include <cmath>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "CodeTexts.h"
#include "DataLogFile.h"

wxString DateText(int year, int month, int day) { return wxString::Format("%04d-%02d-%02d", year, month, day); }

// An empty setting, a folder and a path that does not exist come back unchanged; only an existing
// file is cut to its folder.
wxString LogFolderForListing(const wxString& logPath) {
    if (!logPath.empty() && wxFileName::FileExists(logPath)) return wxFileName(logPath).GetPath();
    return logPath;
}

// The reverse test of LogFolderForListing: anything that is not an existing folder, including a
// path that does not exist, gives its folder part.
wxString OpenStartFolder(const wxString& logPath) {
    if (logPath.empty() || wxFileName::DirExists(logPath)) return logPath;
    return wxFileName(logPath).GetPath();
}

std::vector<wxString> ListProtocolFiles(const wxString& folder, const wxString& dateText) {
    std::vector<wxString> names;
    if (folder.empty() || !wxFileName::DirExists(folder)) return names;
    wxLogNull quiet;  // an unreadable folder lists nothing, without a message box
    wxDir dir(folder);
    if (!dir.IsOpened()) return names;
    wxString name;
    // The date text may stand anywhere in the name.
    const wxString pattern = "*" + dateText + "*.ldf";
    for (bool more = dir.GetFirst(&name, pattern, wxDIR_FILES); more; more = dir.GetNext(&name)) {
        // A name beginning with a dot counts as hidden.
        if (!name.StartsWith(".")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

wxString EntryPath(bool fileSelector, const wxString& folder, const wxString& entry) {
    if (fileSelector || folder.empty()) return entry;
    return wxFileName(folder, entry).GetFullPath();
}

wxString StepText(uint8_t mode, uint8_t sender, uint8_t integration) {
    wxString step = VrnCodeTexts::GetIntegrationText(integration, sender, mode);
    if (step.empty()) return step;
    // Modes above 3 write "Step " without the colon. An empty integration text gives no piece at
    // all, not a bare "Step".
    return (mode > 3 ? "Step " : "Step: ") + step + "\n";
}

namespace {

wxString TimeText(int32_t ms) {
    // Milliseconds are cut to whole seconds: 3723999 ms is 3723 s, "01:02:03".
    const int s = ms / 1000;
    return wxString::Format("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
}

}  // namespace

FileDescription DescribeProtocolFile(const wxString& path, const ScanFacts* scanned) {
    FileDescription d;
    DataLogFile file;
    if (!file.Open(path, 1)) {
        d.result = -1;
        return d;
    }
    if (file.ReadHeader() != 0) {
        d.result = -2;
        return d;
    }
    wxString& s = d.text;
    s << " Sender: " << VrnCodeTexts::GetSenderText(file.m_sender) << "; ";
    s << wxString::Format("Sample rate: %d Hz; ", static_cast<int>(file.m_sampleRate));
    s << StepText(file.m_mode, file.m_sender, file.m_integration);
    s << " Log mode: " << VrnCodeTexts::GetModeText(file.m_mode) << "; ";
    if (file.m_channelCount > 0) {
        s << " Log types: ";
        for (int k = 0; k < file.m_channelCount; ++k) {
            if (k) s << ", ";
            s << VrnCodeTexts::GetTypeText(file.m_channelTypes[k]);
        }
        s << "\n";
    }
    const bool complete = file.IsComplete();
    d.result = complete ? 0 : 1;
    // A file without records has no times to show; a first or last record that
    // cannot be read, or that the scan left out, leaves its time out rather than
    // showing the clock.
    int32_t firstMs = -1, lastMs = -1;
    if (scanned) {
        firstMs = scanned->firstLoadedMs;
        lastMs = scanned->lastLoadedMs;
    } else if (file.m_recordCount > 0) {
        RawRecordTime t;
        wxString values;
        if (file.ReadRecordAt(0, t, values, true) == LOG_OK) firstMs = int32_t(t.MillisecondOfDay());
        // Only a complete file has its last record read, because only a complete file shows a last
        // time and a duration below.
        if (complete && file.ReadRecordAt(file.m_recordCount - 1, t, values, true) == LOG_OK)
            lastMs = int32_t(t.MillisecondOfDay());
    }
    if (firstMs >= 0) s << " First at: " << TimeText(firstMs) << "; ";
    if (complete && firstMs >= 0 && lastMs >= 0) {
        s << "Last at: " << TimeText(lastMs) << "; ";
        // Each bound is cut to whole seconds before the subtraction: 3600999 ms and 3605000 ms
        // give 3600 and 3605, so "00:00:05". A last time before the first prints a leading "-".
        const int64_t span = int64_t(lastMs / 1000) - firstMs / 1000;
        s << "Duration: " << (span < 0 ? "-" : "") << ClockText(span < 0 ? -span : span);
    }
    if (scanned && scanned->skippedRecords > 0)
        s << wxString::Format("\n Damaged records skipped: %u", scanned->skippedRecords);
    return d;
}

bool PlotTimeLabel(int x, float zoom, wxString& text) {
    // x counts half-seconds, and the interval grows as the zoom shrinks. For example, x 7200 is
    // 3600 s; at zoom 50 the interval is 300, 3600 % 300 is 0, so the label is "01:00". Only the
    // 30-second step adds seconds.
    const int seconds = static_cast<int>(x * 0.5);
    const int h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    int interval = 3600;
    if (zoom >= 200.0f) interval = 30;
    else if (zoom >= 100.0f) interval = 60;
    else if (zoom >= 12.0f) interval = 300;
    if (seconds % interval != 0) return false;
    text = interval == 30 ? wxString::Format("%02d:%02d:%02d", h, m, s) : wxString::Format("%02d:%02d", h, m);
    return true;
}

// Hours are not taken modulo 24: 90000 gives "25:00:00".
wxString ClockText(int64_t seconds) {
    return wxString::Format("%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>((seconds % 3600) / 60),
                            static_cast<int>(seconds % 60));
}

void PlotVisibleRange(double w, int left, int r, int o, float z, unsigned& start, unsigned& end) {
    // A plot without width or zoom shows the whole range 0 .. r; a negative r gives end 0.
    if (w <= 0 || z <= 0) {
        start = 0;
        end = static_cast<unsigned>(std::max(r, 0));
        return;
    }
    if (o <= 0) {
        start = 0;
        o = 0;
    } else {
        start = static_cast<unsigned>(static_cast<double>(r) * o / w + 0.5);
    }
    // With w 1000, left 0, r 172800, o 0 and z 1: 172800 * 999 / 1000 + 0.5 = 172627.7, so end is
    // 172627. Any value at or past r is held at r.
    const double e = static_cast<double>(r) * (o + (left + w - 1) / z) / w + 0.5;
    end = e >= static_cast<double>(r) ? static_cast<unsigned>(r) : static_cast<unsigned>(e);
}
