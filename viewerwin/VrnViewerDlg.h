// VrnViewerDlg: the log viewer window, a resizable modal dialog. It finds
// protocol files (by calendar date, or picked with "Open..." in the viewer
// edition's file-selector mode), loads them into two time-of-day plots, shows
// the loudness figures of each plot's selected range in its values panel, and
// offers zoom, synchronisation and the average-window choice.
//
// Both editions build the same dialog; they differ in the title, the
// "Settings..." button (viewer edition only) and the file-picking mode (the
// server edition always lists by date).
//
// Loaded data: each entry of a plot file list carries its CurveListData as
// client data; the plot's curves point into it, so curves are always removed
// before their entry is deleted. While a file is scanned, user input is refused,
// the event loop runs by elapsed time (the server keeps serving its senders),
// commands that change a plot's files are refused, and a scan that takes long
// disables every top-level window and shows a busy message.
//
// Its commands "Print", "Print preview", "Zoom to time range", "Select time
// range" and "Import..." run PrintOut, TimeRange and ImportCommand on the
// dialog's plots; the dialog takes part in the import as its ImportHost.
#pragma once

#include <chrono>
#include <functional>

#include <wx/cmndata.h>
#include <wx/dialog.h>
#include <wx/thread.h>

#include "AsRunImport.h"
#include "ImportCommand.h"
#include "LoudnessStats.h"
#include "PrintOut.h"
#include "TimeRange.h"
#include "ViewerText.h"

class AverageDisplay;
class CurveListData;
class MyPlotFrame;
class kroButton;
class kroChoice;
class wxBoxSizer;
class wxCalendarEvent;
class wxFlexGridSizer;
class wxGenericCalendarCtrl;
class wxListBox;
class wxStaticText;

class VrnViewerDlg : public wxDialog, public ImportHost {
public:
    enum {
        ID_VRNVIEWERDLG = 10005,
        ID_PANEL = 10042,
        ID_OPEN = 10048,
        ID_REMOVE = 10010,
        ID_CLEAR = 10011,
        ID_CALENDAR = 10021,
        ID_FILELIST = 10020,
        ID_ADD_PLOT1 = 10007,
        ID_REMOVE_PLOT1 = 10002,
        ID_PLOT1_LIST = 10025,
        ID_ADD_PLOT2 = 10006,
        ID_REMOVE_PLOT2 = 10003,
        ID_PLOT2_LIST = 10004,
        ID_FILE_INFO = 10001,
        ID_VALUES1 = 10000,
        ID_PLOT1 = 10008,
        ID_VALUES2 = 10033,
        ID_PLOT2 = 10009,
        ID_SYNC_2_WITH_1 = 10024,
        ID_SYNC_1_WITH_2 = 10022,
        ID_PRINT_PREVIEW = 10026,
        ID_PRINT = 10027,
        ID_ZOOM_TO_RANGE = 10028,
        ID_ZOOM100_PLOT1 = 10012,
        ID_ZOOM100_PLOT2 = 10013,
        ID_ZOOM_TOOL = 10044,
        ID_SELECTION_TOOL = 10045,
        ID_SELECT_RANGE = 10014,
        ID_AVERAGE = 10037,
        ID_SETTINGS = 10047,
        ID_IMPORT = 10060,
        ID_CLOSE = wxID_CANCEL,
    };
    static const long kDefaultStyle;

    VrnViewerDlg();
    VrnViewerDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxSize(400, 300), long style = kDefaultStyle);
    ~VrnViewerDlg() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300), long style = kDefaultStyle);
    void Init();
    void CreateControls();
    // 0 zoom tool, 1 selection tool: presses the matching tool button and sets
    // both plots' drag mode.
    void SetToolMode(unsigned char mode);

    // ---- finding files ----
    // Fills the file list with the date's protocol files; returns how many.
    int ListFilesForDate(const wxDateTime& date);
    // Appends full paths to the file list, selects and describes its first entry.
    void AddFilesToList(const wxArrayString& paths);
    // Description of the file at path into the "File info" text (which 0) or the
    // "File in plot info" text (1, 2). -1 unreadable, 1 length and count differ, 0 else.
    int ShowFileInfo(int which, const wxString& path, const ScanFacts* scanned = nullptr);
    // True while picked files (full paths) are listed instead of a date's files.
    bool FileSelectorMode() const;
    // Full path of an entry of the file list.
    wxString PathOfEntry(const wxString& entry) const;

    // ---- loading (plot is 1 or 2) ----
    void AddFileToPlot(int plot);
    void RemoveFileFromPlot(int plot);
    void ClearPlots();
    bool IsSameSource(const wxString& entryText, int plot) const;
    // The files of a plot in list order (plot index 0 or 1).
    PlotFiles FilesOf(int plotIndex) const;
    bool IsScanning() const { return m_scanning; }

    // ---- statistics (plot index 0 for plot 1, anything else plot 2) ----
    bool ComputeProgrammeLoudness(int plot, uint32_t startMs, uint32_t endMs, float* pl, float* lra);
    void ComputeMaxAndRms(int plot, int start, int end, bool withRms, float* tp);
    void ShowRangeTimes(int plot, const int range[2]);
    void UpdateAverages(int plot);
    void SetSelectionRange(int plot, int start, int end) override;

    // ---- commands ----
    // What "Print" and "Print preview" print: both plots with their visible
    // ranges and their files (plot 2 only while its list holds files).
    PrintSource MakePrintSource() const;

    // ImportHost: the plot file lists, the values panels and the selections.
    wxWindow* ImportParent() override { return this; }
    wxArrayString ImportPlotEntries(int plot) override;
    PlotFiles ImportPlotFiles(int plot) override { return FilesOf(plot); }
    void ShowImportItem(int plot, int start, int end, const ProgrammeLoudness& loudness,
                        const MaxAndRms& maxAndRms) override;

    // Message boxes go through this hook when it is set (tests record them);
    // otherwise a centred modal box with an OK button.
    static std::function<void(const wxString& text, const wxString& title)> s_messageHook;
    // "Open..." asks this hook for the chosen paths when it is set (false: cancelled).
    static std::function<bool(wxArrayString& paths)> s_openFilesHook;
    static void ShowMessage(const wxString& text, const wxString& title);
    // "Zoom to time range" and "Select time range" show their TimeRange through
    // this hook when it is set (tests answer it); otherwise modally.
    static TimeRangeShow s_timeRangeHook;
    // "Import..." asks these for the plot and the as-run list when they are set
    // (tests answer them); its messages go through ShowMessage unless message is set.
    static ImportSeams s_importHooks;
    // A scan running this long disables the windows and shows the busy message.
    static std::chrono::milliseconds s_busyAfter;
    // A scan lets the event loop run about once per this much elapsed time (40 ms).
    // Tests set 0, so that a scan of more than 64 records yields whatever the
    // machine's speed: what a test wants done "during a scan" then happens at the
    // first yield.
    static std::chrono::milliseconds s_scanYieldInterval;

    // ---- controls (owned by the window hierarchy) ----
    wxFlexGridSizer* m_topGrid;
    wxBoxSizer* m_fileGroup;
    kroButton* m_openButton;
    kroButton* m_removeButton;
    kroButton* m_clearButton;
    wxBoxSizer* m_dateGroup;
    wxGenericCalendarCtrl* m_calendar;
    wxListBox* m_fileList;
    kroButton* m_addPlot1Button;
    kroButton* m_removePlot1Button;
    wxListBox* m_plot1List;
    kroButton* m_addPlot2Button;
    kroButton* m_removePlot2Button;
    wxListBox* m_plot2List;
    wxStaticText* m_fileInfoText;
    wxStaticText* m_plotInfoText;
    wxFlexGridSizer* m_plotGrid;
    AverageDisplay* m_values1;
    MyPlotFrame* m_plot1;
    AverageDisplay* m_values2;
    MyPlotFrame* m_plot2;
    kroButton* m_sync2With1Button;
    kroButton* m_sync1With2Button;
    kroButton* m_printPreviewButton;
    kroButton* m_printButton;
    kroButton* m_zoomToRangeButton;
    kroButton* m_zoom100Plot1Button;
    kroButton* m_zoom100Plot2Button;
    kroButton* m_zoomToolButton;
    kroButton* m_selectionToolButton;
    kroButton* m_selectRangeButton;
    kroChoice* m_averageChoice;
    kroButton* m_settingsButton;
    kroButton* m_importButton;
    kroButton* m_closeButton;

    wxString m_logPath;     // folder of the protocol files (or the last picked file)
    wxWindow* m_parentDlg;  // the server window, or null
    wxCriticalSection m_lock;
    wxPrintDialogData m_printDialogData;
    wxPrintData m_printData;
    LoudnessHistograms m_histograms;  // the loudness and the range histogram
    AvecoParser m_asRunParser;
    unsigned char m_toolMode;

    // ---- event handlers ----
    void OnInitDialog(wxInitDialogEvent& event);
    void OnOpenFiles(wxCommandEvent& event);
    void OnRemoveFile(wxCommandEvent& event);
    void OnClearFiles(wxCommandEvent& event);
    void OnDateDoubleClicked(wxCalendarEvent& event);
    void OnDateChanged(wxCalendarEvent& event);
    void OnFileSelected(wxCommandEvent& event);
    void OnFileDoubleClicked(wxCommandEvent& event);
    void OnAddFileToPlot1(wxCommandEvent& event);
    void OnAddFileToPlot2(wxCommandEvent& event);
    void OnRemoveFileFromPlot1(wxCommandEvent& event);
    void OnRemoveFileFromPlot2(wxCommandEvent& event);
    void OnPlot1FileSelected(wxCommandEvent& event);
    void OnPlot2FileSelected(wxCommandEvent& event);
    void OnPlot1RangeSelected(wxCommandEvent& event);
    void OnPlot2RangeSelected(wxCommandEvent& event);
    void OnPlotScrolled(wxCommandEvent& event);
    void OnSyncPlot2WithPlot1(wxCommandEvent& event);
    void OnSyncPlot1WithPlot2(wxCommandEvent& event);
    void OnPrintPreview(wxCommandEvent& event);
    void OnPrint(wxCommandEvent& event);
    void OnZoomToTimeRange(wxCommandEvent& event);
    void OnZoom100(wxCommandEvent& event);
    void OnZoomTool(wxCommandEvent& event);
    void OnSelectionTool(wxCommandEvent& event);
    void OnSelectTimeRange(wxCommandEvent& event);
    void OnAverageWindowChanged(wxCommandEvent& event);
    void OnSettings(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // Every enable rule of the buttons, by the event's id.
    void OnRuleUpdateUI(wxUpdateUIEvent& event);

    // Whether the rule of control id enables it for these list states; false for
    // an id without a rule.
    struct ListState {
        bool fileSelected = false;
        unsigned fileCount = 0;
        bool plot1Selected = false;
        unsigned plot1Count = 0;
        bool plot2Selected = false;
        unsigned plot2Count = 0;
    };
    static bool RuleEnables(int id, const ListState& s);
    ListState CurrentListState() const;

private:
    MyPlotFrame* Plot(int plot) const { return plot == 2 ? m_plot2 : m_plot1; }
    wxListBox* PlotList(int plot) const { return plot == 2 ? m_plot2List : m_plot1List; }
    AverageDisplay* Values(int plot) const { return plot == 2 ? m_values2 : m_values1; }
    void ShowPlot2(bool show);
    // The values panels' minimum sizes from their boxes, then FitToMinimum.
    void FitValuesPanels();
    // The window's minimum from its sizer; a smaller window grows to it.
    void FitToMinimum();
    void ClearPlot(int plot);
    void OnPlotFileSelected(int plot);
    void ApplyStyle();
    // The figures of a computation into plot index p's values panel.
    void ShowLoudness(int p, const ProgrammeLoudness& r);
    void ShowMaxAndRms(int p, const MaxAndRms& m, bool withRms);

    bool m_scanning;

    wxDECLARE_DYNAMIC_CLASS(VrnViewerDlg);
    wxDECLARE_EVENT_TABLE();
};
