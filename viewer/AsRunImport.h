// As-run import: an as-run list exported by an AVECO automation system lists the
// programme items that were aired; for every item of a plot's day the import
// measures programme loudness (LU), loudness range and true peak over the item's
// time span from the plot's loaded files, and writes the list's lines with these
// figures appended into a computed CSV file.
//
// As-run list: text with a byte-order mark (UTF-8, UTF-16 or UTF-32, either byte
// order), or else UTF-8, or Latin-1 when it is not valid UTF-8; CR LF, LF or CR
// line ends. A line is an item when it contains the date text. Fields are
// separated by "|": field 0 is the date, a space and the start time code, field 1
// the duration code (HH:MM:SS or HH:MM:SS:FF; frames are not used).
//
// Result: "<list name>_C.csv", UTF-8 without byte-order mark, CR LF after every
// line: the header "Real start,Real duration,Titel,PL,LRA,TP", then per item the
// input line, "|" and the three figures with one decimal ("." always), a figure
// without a measured value (or every figure of an item whose times cannot be
// read) left empty.
#pragma once

#include <wx/datetime.h>
#include <wx/object.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LoudnessStats.h"

// One programme item of an as-run list.
class ProgData : public wxObject {
public:
    ProgData() = default;

    int m_start = 0;         // start, seconds since midnight (0 .. 86399)
    int m_duration = 0;      // duration in seconds (0 .. 86399)
    bool m_valid = false;    // start and duration were read; else no figure is measured
    wxString m_line;         // the whole input line without its line end
    float m_pl = NO_VALUE;   // programme loudness in LU (LUFS + 23)
    float m_lra = NO_VALUE;  // loudness range in LU
    float m_tp = NO_VALUE;   // true-peak maximum in dB

private:
    wxDECLARE_DYNAMIC_CLASS(ProgData);
};

using ProgDataArray = std::vector<ProgData>;

// Reads as-run lists into items.
class AvecoParser {
public:
    // Larger lists are not read: a day's list is a small fraction of this, and
    // the bound keeps the items of a hostile list within tens of megabytes.
    static constexpr uint64_t MAX_LIST_BYTES = 4u * 1024u * 1024u;

    AvecoParser() = default;
    virtual ~AvecoParser() = default;

    // Reads the list at path and appends an item for every line that contains
    // dateText (after emptying the items unless append is set). Returns the
    // number of items held. A list that cannot be read (missing, unreadable,
    // larger than MAX_LIST_BYTES) or an empty date text gives no items.
    uint32_t Parse(const wxString& path, const wxString& dateText, bool append);

    // Parse with the date formatted "%Y-%m-%d" in local time, append off.
    uint32_t ParseForDate(const wxString& path, const wxDateTime& date);

    // The same for a list already decoded into text.
    uint32_t ParseText(const wxString& text, const wxString& dateText, bool append);

    ProgDataArray m_items;
};

// Reads a time code HH:MM:SS or HH:MM:SS:FF (blanks around it are allowed) into
// seconds since midnight. Every part is digits only; the hour is below 24, the
// minute and second below 60; the frames part is not used. False, leaving
// seconds unchanged, for anything else.
bool ParseTimecode(const wxString& text, int& seconds);

// Decodes the bytes of an as-run list by the rules above. Never fails: invalid
// UTF-16 or UTF-32 units become U+FFFD.
wxString DecodeAsRunText(const std::string& bytes);

// The date text of a plot from the text of its first file entry: the
// second-last "_" field of the entry's base name (for the server's names
// "client_YYYY-MM-DD_HH-MM-SS.ldf" the date), or the whole base name when it
// has no "_".
wxString PlotDateText(const wxString& entryText);

// Path of the computed file: the list's name without extension + "_C", the
// extension "csv", in outFolder when that is not empty, else beside the list.
wxString CalculatedFilePath(const wxString& asRunPath, const wxString& outFolder);

// Called after each valid item was measured, with the item and the figures it
// was measured from; the viewer shows them in the plot's values panel in turn.
using ItemFiguresHook =
    std::function<void(const ProgData& item, const ProgrammeLoudness& loudness, const MaxAndRms& maxAndRms)>;

// Measures every valid item over [start, start + duration] seconds (the end is
// not wrapped at midnight) from the plot's files: m_pl from the programme
// loudness (+ 23), m_lra, m_tp from the PEAK maxima; a figure without measured
// value is NO_VALUE. onItem, when set, follows each measured item.
void ComputeItemFigures(ProgDataArray& items, const PlotFiles& files, LoudnessHistograms& histograms,
                        const ItemFiguresHook& onItem = nullptr);

// The whole result file as UTF-8 bytes with CR LF line ends.
std::string CalculatedFileBytes(const ProgDataArray& items);

// Writes bytes to path through a temporary file in the same folder that is
// renamed over the old file: a failure leaves the old file (or no file) and
// no temporary file. An existing file's permission bits are kept. On failure
// *error (when given) says why.
bool ReplaceFileAtomically(const wxString& path, const std::string& bytes, wxString* error = nullptr);

// What an import did, and the message box that reports it.
struct ImportOutcome {
    enum Code { SAVED, NO_ENTRIES, WRITE_FAILED };
    Code code = NO_ENTRIES;
    wxString dateText;
    wxString outputPath;  // the computed file (SAVED, WRITE_FAILED)
    wxString detail;      // why the write failed

    // "Calculated file saved as\n %s" titled "Import"; "No entries found for %s"
    // titled "Error"; a write failure names the file and the reason, titled "Error".
    wxString Message() const;
    wxString Title() const;
};

// The import of one list against a plot's files: parse (items kept in parser),
// measure every item (onItem follows each, as in ComputeItemFigures), write the
// computed file.
ImportOutcome ImportAsRunList(const wxString& asRunPath, const wxString& dateText, const PlotFiles& files,
                              const wxString& outFolder, AvecoParser& parser, LoudnessHistograms& histograms,
                              const ItemFiguresHook& onItem = nullptr);
