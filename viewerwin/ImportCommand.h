// The viewer's "Import..." command: choose the plot (asking only when both hold
// files), choose an as-run list in a file dialog that opens in the folder of the
// "ImportPath" setting, take the plot's date from its first file's name, and
// run the viewer core's import, which measures every item and writes the
// computed file. The plot's values panel shows each item's figures in turn; the
// plot's selection is cleared at the end. The outcome is reported in a message
// box ("Calculated file saved as", "No entries found for", or the write error).
//
// The viewer window takes part through ImportHost; the plot choice, the file
// dialog and the message boxes go through ImportSeams, which tests replace.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>

#include "AsRunImport.h"
#include "LoudnessStats.h"

class ZebConfig;
class wxWindow;

// What the command needs of the viewer window.
class ImportHost {
public:
    virtual ~ImportHost() = default;
    // Parent of the file dialog.
    virtual wxWindow* ImportParent() = 0;
    // Entry texts of plot 0's or plot 1's file list, in list order.
    virtual wxArrayString ImportPlotEntries(int plot) = 0;
    // The loaded files of that plot, in list order.
    virtual PlotFiles ImportPlotFiles(int plot) = 0;
    // Shows the figures of one measured item in the plot's values panel:
    // start and end in half-seconds, the figures as the statistics gave them.
    virtual void ShowImportItem(int plot, int start, int end, const ProgrammeLoudness& loudness,
                                const MaxAndRms& maxAndRms) = 0;
    // Sets the plot's selection (half-seconds) and recomputes its values panel.
    virtual void SetSelectionRange(int plot, int start, int end) = 0;
};

// The modal parts of the command. An empty function uses the real dialog.
struct ImportSeams {
    // Single choice "Select plot" over the two items; the chosen index or -1.
    std::function<int(const wxArrayString& items)> choosePlot;
    // File dialog "Select AVECO import file" starting in folder; the chosen
    // full path, or empty when it was not ended with OK.
    std::function<wxString(wxWindow* parent, const wxString& folder)> chooseFile;
    // Message box with an OK button, centred.
    std::function<void(const wxString& text, const wxString& title)> message;
};

// The settings the command reads and writes.
struct ImportSettings {
    wxString& importPath;           // "ImportPath": set to the chosen list when empty
    const wxString& importOutPath;  // "ImportOutPath": folder of the result, or empty
    ZebConfig& config;
    wxString group = "Internal";    // the application's settings group
};

// The plot an import works on, by the number of files of each plot and the
// answer of the choice (asked only when both hold files): plot 2 when only it
// holds files or when its item was chosen, else plot 1 (a cancelled choice too).
int ImportPlotIndex(size_t plot1Files, size_t plot2Files, int choice);

// Start folder of the file dialog from the "ImportPath" setting: the setting
// itself when it names an existing folder (the settings dialog stores a
// folder there), else its folder part, everything before its last "/" (the
// first import stores the chosen list there); empty when it has none.
wxString ImportStartFolder(const wxString& importPath);

// What one run of the command did.
struct ImportRun {
    bool started = false;  // false: no plot files, or the file dialog was cancelled
    int plot = 0;
    wxString listPath;
    ImportOutcome outcome;
};

// OnImport: the whole command, as described above. The parser keeps the items
// of the last import; the histograms are reused by every computation.
ImportRun RunImportCommand(ImportHost& host, AvecoParser& parser, LoudnessHistograms& histograms,
                           const ImportSettings& settings, const ImportSeams& seams = ImportSeams());
