// What the log viewer window computes without a display: which protocol files a
// date listing finds, the folder it searches, the description of a file, and the
// time-of-day arithmetic of the viewer plot (labels, tooltip, visible range).
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

// "%Y-%m-%d" of a calendar date (month 1..12), as the server names its files.
wxString DateText(int year, int month, int day);

// The folder a date listing searches: the log setting itself, or, when it names
// an existing file (the viewer edition's "Open..." stores the first picked file),
// that file's folder.
wxString LogFolderForListing(const wxString& logPath);

// Start folder of the "Open..." file dialog: the log setting when it is an
// existing folder, otherwise the folder part of it.
wxString OpenStartFolder(const wxString& logPath);

// Names of the protocol files in folder whose name holds the date text and ends
// in ".ldf": plain files only, no hidden files, no subfolders; sorted by name.
// An empty or missing folder gives none.
std::vector<wxString> ListProtocolFiles(const wxString& folder, const wxString& dateText);

// Full path of a file list entry: the entry itself in the file-selector mode,
// otherwise the entry inside folder.
wxString EntryPath(bool fileSelector, const wxString& folder, const wxString& entry);

// The step piece of a description ("Step: 1.0s\n", "Step ~1.0s; EBU 50%\n" or
// nothing for an unknown loudness integration).
wxString StepText(uint8_t mode, uint8_t sender, uint8_t integration);

// Description of a protocol file as the viewer's info texts show it.
struct FileDescription {
    // 0 described completely; 1 the file's length does not match its record count
    // (no last time or duration); -1 it cannot be opened; -2 its header cannot be read.
    int result = -1;
    wxString text;
};
// What the scan of a loaded file found: the damaged records it left out and the
// times of the first and last records it loaded (milliseconds of the day, -1 for
// none). A loaded file is described by these, so that a damaged first or last
// record never gives a time that no plot shows.
struct ScanFacts {
    uint32_t skippedRecords = 0;
    int32_t firstLoadedMs = -1;
    int32_t lastLoadedMs = -1;
};
// scanned: null for a file that was not loaded; then its first and last records
// are read for the times.
FileDescription DescribeProtocolFile(const wxString& path, const ScanFacts* scanned = nullptr);

// Plot X values are half-seconds since midnight (a day is 172800).
constexpr int PLOT_DAY = 172800;

// Label of the viewer plot's X value x at X zoom z: full hours below 12, 5
// minutes below 100, minutes below 200, half minutes from 200 (with seconds).
// False when x gets no label.
bool PlotTimeLabel(int x, float zoom, wxString& text);

// "%02d:%02d:%02d" of whole seconds (hours not wrapped).
wxString ClockText(int64_t seconds);

// Visible X range of a plot: plot rectangle width w and left edge left, X range
// r (axis maximum, axis starts at 0), horizontal scroll position minus the
// plot's padding o, X zoom z. start and end are rounded half up; end at most r.
void PlotVisibleRange(double w, int left, int r, int o, float z, unsigned& start, unsigned& end);
