/*
 * Carries out the viewer's import command through the ImportHost and ImportSeams interfaces, using
 * the real dialogs here as defaults whenever a seam is empty. ImportPlotIndex and
 * ImportStartFolder are pure helpers that RunImportCommand uses before any file is opened. The
 * import reports each measured item back through a callback into the host.
 */
#include "ImportCommand.h"

#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "ZebConfig.h"

namespace {

// Returns the selected row, or -1 when the dialog is cancelled or closed.
int AskPlot(const wxArrayString& items) {
    wxSingleChoiceDialog dialog(nullptr, "Please select plot", "Select plot", items, nullptr,
                                wxCHOICEDLG_STYLE, wxDefaultPosition);
    dialog.SetSize(200, 150);
    dialog.Centre(wxBOTH);
    return dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
}

wxString AskFile(wxWindow* parent, const wxString& folder) {
    wxFileDialog dialog(parent, _("Select AVECO import file"), folder, wxString(),
                        _("AVECO text files (*.csv)|*.csv"), wxFD_OPEN, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

void ShowMessage(const wxString& text, const wxString& title) { wxMessageBox(text, title, wxOK | wxCENTRE); }

}  // namespace

// Traces: (2, 3, 1) gives 1, (2, 3, -1) gives 0, (0, 4, any) gives 1, and (0, 0, any) gives 0.
int ImportPlotIndex(size_t plot1Files, size_t plot2Files, int choice) {
    if (plot1Files && plot2Files) return choice == 1 ? 1 : 0;
    return plot2Files ? 1 : 0;
}

// Only "/" counts as a separator. "lists/day.csv" with no such folder gives "lists", while
// "day.csv" or an empty setting gives an empty folder.
wxString ImportStartFolder(const wxString& importPath) {
    if (!importPath.empty() && wxFileName::DirExists(importPath)) return importPath;
    const size_t slash = importPath.rfind('/');
    return slash == wxString::npos ? wxString() : importPath.substr(0, slash);
}

ImportRun RunImportCommand(ImportHost& host, AvecoParser& parser, LoudnessHistograms& histograms,
                           const ImportSettings& settings, const ImportSeams& seams) {
    ImportRun run;
    const wxString folder = ImportStartFolder(settings.importPath);

    const wxArrayString entries[2] = {host.ImportPlotEntries(0), host.ImportPlotEntries(1)};
    int choice = -1;
    if (!entries[0].empty() && !entries[1].empty()) {
        wxArrayString items;
        items.Add(wxString::Format("Plot 1: %s", entries[0][0]));
        items.Add(wxString::Format("Plot 2: %s", entries[1][0]));
        // There are two items only when both plots hold files, each naming its plot's first entry.
        choice = seams.choosePlot ? seams.choosePlot(items) : AskPlot(items);
    }
    run.plot = ImportPlotIndex(entries[0].size(), entries[1].size(), choice);
    if (entries[run.plot].empty()) return run;  // the button is disabled then; nothing to measure

    run.listPath = seams.chooseFile ? seams.chooseFile(host.ImportParent(), folder)
                                    : AskFile(host.ImportParent(), folder);
    // A cancelled file dialog returns with started still false, before any setting is written.
    if (run.listPath.empty()) return run;
    run.started = true;

    const wxString dateText = PlotDateText(entries[run.plot][0]);
    // Only an empty setting is filled in, both in memory and in the config, so a folder chosen in
    // the settings dialog is kept.
    if (settings.importPath.empty()) {
        settings.importPath = run.listPath;
        settings.config.WriteString(settings.group, "ImportPath", run.listPath);
    }

    const int plot = run.plot;
    // Each measured item is shown in the chosen plot's panel through the callback while the import
    // runs. Afterwards the outcome is reported whatever its code.
    run.outcome = ImportAsRunList(run.listPath, dateText, host.ImportPlotFiles(plot), settings.importOutPath, parser,
                                  histograms,
                                  [&](const ProgData& item, const ProgrammeLoudness& pl, const MaxAndRms& mr) {
                                      // Start and duration are doubled into half-seconds, e.g.
                                      // start 3600 with duration 1800 shows as 7200 to 10800.
                                      const int start = 2 * item.m_start;
                                      host.ShowImportItem(plot, start, start + 2 * item.m_duration, pl, mr);
                                  });
    (seams.message ? seams.message : ShowMessage)(run.outcome.Message(), run.outcome.Title());
    // A list without entries leaves the selection as it was; otherwise the
    // panel, which showed the items, returns to the cleared selection.
    if (run.outcome.code != ImportOutcome::NO_ENTRIES) host.SetSelectionRange(plot, 0, 0);
    return run;
}
