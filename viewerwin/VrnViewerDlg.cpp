/*
 * Runs the viewer window. It lists protocol files by date from the log folder, or takes them from
 * an open dialog, loads the chosen file into plot 1 or plot 2, and shows per-plot figures for the
 * selected time range. A load goes from AddFileToPlot to the file header, then to a CurveListData
 * owned by the plot list's entry, then to ScanProtocolFile under a ScanSession, then to curves and
 * value lines, and ends in UpdateAverages. Curves point into data their list entries own, so
 * curves are taken out before their entries. m_scanning is set while a scan yields, and handlers
 * that change plots or open windows check it and return.
 */
#include "VrnViewerDlg.h"

#include <chrono>
#include <memory>

#include <wx/busyinfo.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "AverageDisplay.h"
#include "CodeTexts.h"
#include "CurveListData.h"
#include "DataLogFile.h"
#include "Edition.h"
#include "LogScan.h"
#include "MyPlotFrame.h"
#include "PlotView.h"
#include "ServerText.h"
#include "Settings.h"
#include "VarnelApp.h"
#include "VarnelRes.h"
#include "Version.h"
#include "ViewerText.h"
#include "kroButton.h"
#include "kroChoice.h"

namespace {

const wxColour kBackColour(64, 64, 96);
const wxColour kTextColour(255, 255, 220);
const wxColour kInfoBackColour(32, 32, 48);
// Positions of the average choice, with "Off" at 0. The position is stored as "IrtAverage", and
// its text is read back through AverageWindowSeconds when a file loads.
const char* const kAverageItems[] = {"Off", "8", "15", "30", "60", "90", "120", "150", "180", "210", "240"};
// Must equal the number of kAverageItems; Create uses it to check a stored position.
constexpr int kAverageItemCount = 11;
// Also the lowest height FitValuesPanels allows a values panel.
constexpr int kValuesMinHeight = 150;  // a values panel's height as created

}  // namespace

// When set, messages go to this hook instead of a message box.
std::function<void(const wxString&, const wxString&)> VrnViewerDlg::s_messageHook;
// Replaces the file dialog: the hook fills the paths and returns false to cancel.
std::function<bool(wxArrayString&)> VrnViewerDlg::s_openFilesHook;
TimeRangeShow VrnViewerDlg::s_timeRangeHook;
ImportSeams VrnViewerDlg::s_importHooks;
// How long a scan runs before the windows are disabled and the busy message shows; a shorter scan
// never shows them.
std::chrono::milliseconds VrnViewerDlg::s_busyAfter{150};
// Passed to ScanProtocolFile as the interval between a scan's yields.
std::chrono::milliseconds VrnViewerDlg::s_scanYieldInterval{40};

const long VrnViewerDlg::kDefaultStyle = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX |
                                         wxTAB_TRAVERSAL | wxCLIP_CHILDREN;

wxIMPLEMENT_DYNAMIC_CLASS(VrnViewerDlg, wxDialog);

// Every command with an EVT_UPDATE_UI row shares OnRuleUpdateUI, so its enabling is decided in
// RuleEnables alone. Open, Settings, Close and the average choice have no rule row.
wxBEGIN_EVENT_TABLE(VrnViewerDlg, wxDialog)
    EVT_INIT_DIALOG(VrnViewerDlg::OnInitDialog)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_OPEN, VrnViewerDlg::OnOpenFiles)
    EVT_UPDATE_UI(VrnViewerDlg::ID_REMOVE, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_REMOVE, VrnViewerDlg::OnRemoveFile)
    EVT_UPDATE_UI(VrnViewerDlg::ID_CLEAR, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_CLEAR, VrnViewerDlg::OnClearFiles)
    EVT_CALENDAR(VrnViewerDlg::ID_CALENDAR, VrnViewerDlg::OnDateDoubleClicked)
    EVT_CALENDAR_SEL_CHANGED(VrnViewerDlg::ID_CALENDAR, VrnViewerDlg::OnDateChanged)
    EVT_LISTBOX(VrnViewerDlg::ID_FILELIST, VrnViewerDlg::OnFileSelected)
    EVT_LISTBOX_DCLICK(VrnViewerDlg::ID_FILELIST, VrnViewerDlg::OnFileDoubleClicked)
    EVT_UPDATE_UI(VrnViewerDlg::ID_ADD_PLOT1, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_ADD_PLOT1, VrnViewerDlg::OnAddFileToPlot1)
    EVT_UPDATE_UI(VrnViewerDlg::ID_REMOVE_PLOT1, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_REMOVE_PLOT1, VrnViewerDlg::OnRemoveFileFromPlot1)
    EVT_LISTBOX(VrnViewerDlg::ID_PLOT1_LIST, VrnViewerDlg::OnPlot1FileSelected)
    EVT_UPDATE_UI(VrnViewerDlg::ID_ADD_PLOT2, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_ADD_PLOT2, VrnViewerDlg::OnAddFileToPlot2)
    EVT_UPDATE_UI(VrnViewerDlg::ID_REMOVE_PLOT2, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_REMOVE_PLOT2, VrnViewerDlg::OnRemoveFileFromPlot2)
    EVT_LISTBOX(VrnViewerDlg::ID_PLOT2_LIST, VrnViewerDlg::OnPlot2FileSelected)
    EVT_PLOT_RANGE_SELECTED(VrnViewerDlg::ID_PLOT1, VrnViewerDlg::OnPlot1RangeSelected)
    EVT_PLOT_SCROLLED(VrnViewerDlg::ID_PLOT1, VrnViewerDlg::OnPlotScrolled)
    EVT_PLOT_RANGE_SELECTED(VrnViewerDlg::ID_PLOT2, VrnViewerDlg::OnPlot2RangeSelected)
    EVT_PLOT_SCROLLED(VrnViewerDlg::ID_PLOT2, VrnViewerDlg::OnPlotScrolled)
    EVT_UPDATE_UI(VrnViewerDlg::ID_SYNC_2_WITH_1, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_SYNC_2_WITH_1, VrnViewerDlg::OnSyncPlot2WithPlot1)
    EVT_UPDATE_UI(VrnViewerDlg::ID_SYNC_1_WITH_2, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_SYNC_1_WITH_2, VrnViewerDlg::OnSyncPlot1WithPlot2)
    EVT_UPDATE_UI(VrnViewerDlg::ID_PRINT_PREVIEW, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_PRINT_PREVIEW, VrnViewerDlg::OnPrintPreview)
    EVT_UPDATE_UI(VrnViewerDlg::ID_PRINT, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_PRINT, VrnViewerDlg::OnPrint)
    EVT_UPDATE_UI(VrnViewerDlg::ID_ZOOM_TO_RANGE, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_ZOOM_TO_RANGE, VrnViewerDlg::OnZoomToTimeRange)
    EVT_UPDATE_UI(VrnViewerDlg::ID_ZOOM100_PLOT1, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_ZOOM100_PLOT1, VrnViewerDlg::OnZoom100)
    EVT_UPDATE_UI(VrnViewerDlg::ID_ZOOM100_PLOT2, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_ZOOM100_PLOT2, VrnViewerDlg::OnZoom100)
    EVT_UPDATE_UI(VrnViewerDlg::ID_ZOOM_TOOL, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_ZOOM_TOOL, VrnViewerDlg::OnZoomTool)
    EVT_UPDATE_UI(VrnViewerDlg::ID_SELECTION_TOOL, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_SELECTION_TOOL, VrnViewerDlg::OnSelectionTool)
    EVT_UPDATE_UI(VrnViewerDlg::ID_SELECT_RANGE, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_SELECT_RANGE, VrnViewerDlg::OnSelectTimeRange)
    EVT_CHOICE(VrnViewerDlg::ID_AVERAGE, VrnViewerDlg::OnAverageWindowChanged)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_SETTINGS, VrnViewerDlg::OnSettings)
    EVT_UPDATE_UI(VrnViewerDlg::ID_IMPORT, VrnViewerDlg::OnRuleUpdateUI)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_IMPORT, VrnViewerDlg::OnImport)
    EVT_KRO_BUTTON(VrnViewerDlg::ID_CLOSE, VrnViewerDlg::OnCloseButton)
    // Not rows of the command table: the close box and Escape are refused while
    // a scan runs, and Escape closes as the close box does (no native Cancel
    // button exists to do it).
    EVT_CLOSE(VrnViewerDlg::OnCloseWindow)
    EVT_CHAR_HOOK(VrnViewerDlg::OnCharHook)
wxEND_EVENT_TABLE()

VrnViewerDlg::VrnViewerDlg() { Init(); }

VrnViewerDlg::VrnViewerDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style) {
    Init();
    Create(parent, id, caption, pos, size, style);
}

VrnViewerDlg::~VrnViewerDlg() {
    // The plot file lists own the loaded data that the curves point into: take
    // the curves out first.
    if (m_plot1) m_plot1->ClearCurves();
    if (m_plot2) m_plot2->ClearCurves();
}

// Every control pointer starts null, so the destructor's checks hold for a dialog that never ran
// Create. Tool mode 0 is the zoom tool.
void VrnViewerDlg::Init() {
    m_topGrid = nullptr;
    m_fileGroup = nullptr;
    m_openButton = m_removeButton = m_clearButton = nullptr;
    m_dateGroup = nullptr;
    m_calendar = nullptr;
    m_fileList = nullptr;
    m_addPlot1Button = m_removePlot1Button = nullptr;
    m_plot1List = nullptr;
    m_addPlot2Button = m_removePlot2Button = nullptr;
    m_plot2List = nullptr;
    m_fileInfoText = m_plotInfoText = nullptr;
    m_plotGrid = nullptr;
    m_values1 = m_values2 = nullptr;
    m_plot1 = m_plot2 = nullptr;
    m_sync2With1Button = m_sync1With2Button = m_printPreviewButton = m_printButton = nullptr;
    m_zoomToRangeButton = m_zoom100Plot1Button = m_zoom100Plot2Button = nullptr;
    m_zoomToolButton = m_selectionToolButton = m_selectRangeButton = nullptr;
    m_averageChoice = nullptr;
    m_settingsButton = m_importButton = m_closeButton = nullptr;
    m_parentDlg = nullptr;
    m_toolMode = 0;
    m_scanning = false;
}

bool VrnViewerDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style) {
    // Command events stop at this dialog and do not travel on to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    // The sizer's minimum becomes the window's minimum and its first size.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);

    // The plots exist only after CreateControls. Each plot takes the application's reference-line
    // and 9 dB offset settings.
    m_plot1->m_title = "PLOT 1";
    m_plot2->m_title = "PLOT 2";
    const VarnelApp& app = wxGetApp();
    for (MyPlotFrame* p : {m_plot1, m_plot2}) {
        p->m_showRefLine = app.m_showMarker;
        p->m_refLineValue = static_cast<float>(app.m_markerPos);
        p->m_offset9dB = app.m_offset9dB;
        p->RefreshAll();
    }
    m_parentDlg = parent;
    // Plot 2 and its values panel stay hidden until a file is added to plot 2 (see ShowPlot2).
    m_plotGrid->Show(m_plot2, false);
    m_plotGrid->Show(m_values2, false);
    m_plotGrid->Layout();

    // Printing defaults are landscape and A4, copied into the dialog data that both print commands
    // share.
    m_printData.SetOrientation(wxLANDSCAPE);
    m_printData.SetPaperId(wxPAPER_A4);
    m_printDialogData.SetPrintData(m_printData);

    int average = 0;
    wxGetApp().m_config.ReadInt(VARNEL_CONFIG_GROUP, "IrtAverage", average, true);
    // A stored position outside the items counts as no window.
    m_averageChoice->SetSelection(average >= 0 && average < kAverageItemCount ? average : 0);
    return true;
}

// Makes a push or toggle button without auto-repeat, starting unpressed. An empty tip sets no
// tooltip. Skin and icon come later from ApplyStyle.
static kroButton* NewButton(wxWindow* parent, int id, const wxString& label, const wxString& tip, bool toggle) {
    auto* b = new kroButton(parent, id, wxDefaultPosition);
    b->SetToggle(toggle);
    b->SetAutoRepeat(false);
    b->SetValue(false);
    b->m_hoverEffect = true;
    b->SetLabel(label);
    if (!tip.empty()) b->SetToolTip(tip);
    return b;
}

// Builds four rows on one panel: the file, date and list groups; the two info texts; the values
// panels with their plots; the tools with the text buttons. The edition and the file-selector
// setting decide which of the file and date groups stays visible.
void VrnViewerDlg::CreateControls() {
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(dialogSizer);
    auto* panel = new wxPanel(this, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxTAB_TRAVERSAL, "panel");
    panel->SetBackgroundColour(kBackColour);
    dialogSizer->Add(panel, 1, wxEXPAND, 0);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(panelSizer);

    // Row 1: file group, date group, file list, plot lists.
    m_topGrid = new wxFlexGridSizer(1, 4, 0, 0);
    // Only the file-list column and the plot-lists column take extra width.
    m_topGrid->AddGrowableCol(2);
    m_topGrid->AddGrowableCol(3);
    panelSizer->Add(m_topGrid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 3);

    m_fileGroup = new wxBoxSizer(wxVERTICAL);
    m_topGrid->Add(m_fileGroup, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    m_fileGroup->Add(new wxStaticText(panel, wxID_STATIC, _("Files:")), 0,
                     wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    m_openButton = NewButton(panel, ID_OPEN, _("Open..."), wxString(), false);
    m_fileGroup->Add(m_openButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_removeButton = NewButton(panel, ID_REMOVE, _("Remove"), wxString(), false);
    m_fileGroup->Add(m_removeButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_clearButton = NewButton(panel, ID_CLEAR, _("Clear"), wxString(), false);
    m_fileGroup->Add(m_clearButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    m_dateGroup = new wxBoxSizer(wxVERTICAL);
    m_topGrid->Add(m_dateGroup, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    m_dateGroup->Add(new wxStaticText(panel, wxID_STATIC, _("Date:")), 0,
                     wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    // The generic calendar: the native GTK one takes its first weekday from
    // the locale and ignores the Monday flag.
    m_calendar = new wxGenericCalendarCtrl(panel, ID_CALENDAR, wxDateTime::Today(), wxDefaultPosition,
                                           wxDefaultSize, wxCAL_MONDAY_FIRST | wxSUNKEN_BORDER, "CalendarCtrl");
    m_dateGroup->Add(m_calendar, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 3);

    auto* listColumn = new wxBoxSizer(wxVERTICAL);
    m_topGrid->Add(listColumn, 0, wxEXPAND, 0);
    // A one-cell grid with a growable column keeps the label centred over the list's whole width.
    auto* clientsCell = new wxFlexGridSizer(1, 1, 0, 0);
    clientsCell->AddGrowableCol(0);
    clientsCell->Add(new wxStaticText(panel, wxID_STATIC, _("Clients:")), 0, wxALIGN_CENTER_HORIZONTAL, 0);
    listColumn->Add(clientsCell, 0, wxEXPAND, 0);
    m_fileList = new wxListBox(panel, ID_FILELIST, wxDefaultPosition, wxSize(250, 151), 0, nullptr, wxLB_SINGLE,
                               wxDefaultValidator, "listBox");
    m_fileList->SetToolTip(_("Files for current date"));
    listColumn->Add(m_fileList, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 3);

    auto* plotListColumn = new wxBoxSizer(wxVERTICAL);
    m_topGrid->Add(plotListColumn, 0, wxEXPAND, 0);
    // Each row holds an add button, a label and a remove button. The growable middle column pushes
    // the buttons to the ends of the row.
    auto addPlotRow = [&](int addId, const wxString& addTip, const wxString& label, int removeId,
                          const wxString& removeTip, kroButton*& add, kroButton*& remove) {
        auto* row = new wxFlexGridSizer(1, 3, 0, 0);
        row->AddGrowableCol(1);
        add = NewButton(panel, addId, wxString(), addTip, false);
        row->Add(add, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        row->Add(new wxStaticText(panel, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        remove = NewButton(panel, removeId, wxString(), removeTip, false);
        row->Add(remove, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        plotListColumn->Add(row, 0, wxEXPAND, 0);
    };
    addPlotRow(ID_ADD_PLOT1, _("Add file to plot 1"), _("Plot 1:"), ID_REMOVE_PLOT1, _("Remove selection from plot 1"),
               m_addPlot1Button, m_removePlot1Button);
    // wxLB_SORT keeps the entries in name order, so an entry that was just appended is not
    // necessarily the last one.
    m_plot1List = new wxListBox(panel, ID_PLOT1_LIST, wxDefaultPosition, wxSize(250, -1), 0, nullptr,
                                wxLB_SINGLE | wxLB_SORT, wxDefaultValidator, "listBox");
    m_plot1List->SetToolTip(_("Files plot 1"));
    plotListColumn->Add(m_plot1List, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 3);
    addPlotRow(ID_ADD_PLOT2, _("Add file to plot 2"), _("Plot 2:"), ID_REMOVE_PLOT2, _("Remove selection from plot 2"),
               m_addPlot2Button, m_removePlot2Button);
    m_plot2List = new wxListBox(panel, ID_PLOT2_LIST, wxDefaultPosition, wxSize(250, -1), 0, nullptr,
                                wxLB_SINGLE | wxLB_SORT, wxDefaultValidator, "listBox");
    m_plot2List->SetToolTip(_("Files plot 2"));
    plotListColumn->Add(m_plot2List, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 3);

    // Row 2: the two info texts.
    auto* infoRow = new wxBoxSizer(wxHORIZONTAL);
    panelSizer->Add(infoRow, 0, wxEXPAND | wxALL, 3);
    m_fileInfoText = new wxStaticText(panel, ID_FILE_INFO, wxString(), wxDefaultPosition, wxSize(370, 65),
                                      wxSUNKEN_BORDER | wxST_NO_AUTORESIZE);
    m_fileInfoText->SetToolTip(_("File info"));
    m_fileInfoText->SetBackgroundColour(kInfoBackColour);
    infoRow->Add(m_fileInfoText, 1, wxEXPAND | wxLEFT | wxBOTTOM, 3);
    m_plotInfoText = new wxStaticText(panel, wxID_STATIC, wxString(), wxDefaultPosition, wxSize(370, 65),
                                      wxSUNKEN_BORDER | wxST_NO_AUTORESIZE);
    m_plotInfoText->SetToolTip(_("File in plot info"));
    m_plotInfoText->SetBackgroundColour(kInfoBackColour);
    infoRow->Add(m_plotInfoText, 1, wxEXPAND | wxRIGHT | wxBOTTOM, 3);

    // Row 3: values panels and plots.
    m_plotGrid = new wxFlexGridSizer(2, 2, 0, 0);
    m_plotGrid->AddGrowableRow(0);
    m_plotGrid->AddGrowableRow(1);
    m_plotGrid->AddGrowableCol(1);
    panelSizer->Add(m_plotGrid, 2, wxEXPAND | wxLEFT | wxRIGHT, 5);
    // A values panel takes no input. It starts at least kValuesMinHeight tall and as wide as its
    // text.
    auto makeValues = [&](int id) {
        auto* v = new AverageDisplay(panel, id, wxDefaultPosition, wxSize(70, 150), wxSTATIC_BORDER);
        v->SetToolTip(_("Average value in time range"));
        v->SetBackgroundColour(*wxBLACK);
        v->Enable(false);
        v->SetMinSize(wxSize(v->TextWidth(), kValuesMinHeight));
        return v;
    };
    auto makePlot = [&](int id) {
        auto* p = new MyPlotFrame(panel, id, wxDefaultPosition, wxSize(320, 150), wxSIMPLE_BORDER | wxTAB_TRAVERSAL);
        p->SetForegroundColour(kTextColour);
        p->SetBackgroundColour(kInfoBackColour);
        p->SetMinSize(wxSize(320, 150));
        return p;
    };
    m_values1 = makeValues(ID_VALUES1);
    m_plotGrid->Add(m_values1, 0, wxEXPAND, 0);
    m_plot1 = makePlot(ID_PLOT1);
    m_plotGrid->Add(m_plot1, 0, wxEXPAND, 0);
    m_values2 = makeValues(ID_VALUES2);
    m_plotGrid->Add(m_values2, 0, wxEXPAND, 0);
    m_plot2 = makePlot(ID_PLOT2);
    m_plotGrid->Add(m_plot2, 0, wxEXPAND, 0);

    // Row 4: tool row and the three text buttons.
    auto* bottom = new wxFlexGridSizer(1, 4, 0, 0);
    bottom->AddGrowableCol(0);
    panelSizer->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(tools, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxTOP, 3);
    auto tool = [&](int id, const wxString& tip, bool toggle) {
        kroButton* b = NewButton(panel, id, wxString(), tip, toggle);
        tools->Add(b, 0, wxALIGN_CENTER_VERTICAL, 0);
        return b;
    };
    m_sync2With1Button = tool(ID_SYNC_2_WITH_1, _("Synchronize plot2 with plot1"), false);
    m_sync1With2Button = tool(ID_SYNC_1_WITH_2, _("Synchronize plot1 with plot2"), false);
    tools->AddSpacer(5);
    m_printPreviewButton = tool(ID_PRINT_PREVIEW, _("Print preview"), false);
    m_printButton = tool(ID_PRINT, _("Print"), false);
    tools->AddSpacer(5);
    m_zoomToRangeButton = tool(ID_ZOOM_TO_RANGE, _("Zoom to time range"), false);
    m_zoom100Plot1Button = tool(ID_ZOOM100_PLOT1, _("Zoom 100% plot 1"), false);
    m_zoom100Plot2Button = tool(ID_ZOOM100_PLOT2, _("Zoom 100% plot 2"), false);
    tools->AddSpacer(5);
    m_zoomToolButton = tool(ID_ZOOM_TOOL, _("Zoom tool"), true);
    m_selectionToolButton = tool(ID_SELECTION_TOOL, _("Selection tool"), true);
    m_selectRangeButton = tool(ID_SELECT_RANGE, _("Select time range"), false);
    // A 10-pixel spacer with 5-pixel margins on both sides sets the average choice apart from the
    // tools.
    tools->Add(10, 0, 0, wxLEFT | wxRIGHT, 5);
    tools->Add(new wxStaticText(panel, wxID_STATIC, _("Loudness plot average window size:")), 0,
               wxALIGN_CENTER_VERTICAL, 0);
    wxArrayString items;
    // The items are translated for display; the setting stores the position, not the text.
    for (const char* item : kAverageItems) items.Add(wxGetTranslation(item));
    m_averageChoice = new kroChoice(panel, ID_AVERAGE, wxDefaultPosition, wxSize(-1, 22), items, 0);
    // Starts at position 0; Create then selects the stored position.
    m_averageChoice->SetSelection(0);
    tools->Add(m_averageChoice, 0, wxALIGN_CENTER_VERTICAL, 0);
    tools->Add(new wxStaticText(panel, wxID_STATIC, _("Sec.")), 0, wxALIGN_CENTER_VERTICAL, 0);

    m_settingsButton = NewButton(panel, ID_SETTINGS, _("Settings..."), wxString(), false);
    bottom->Add(m_settingsButton, 0, wxALIGN_CENTER | wxALL, 5);
    m_importButton = NewButton(panel, ID_IMPORT, _("Import..."), wxString(), false);
    bottom->Add(m_importButton, 0, wxALIGN_CENTER | wxALL, 5);
    m_closeButton = NewButton(panel, ID_CLOSE, _("Close"), wxString(), false);
    bottom->Add(m_closeButton, 0, wxALIGN_CENTER | wxALL, 5);

    // Both start disabled; afterwards their update-UI rows set them from the list state.
    m_removeButton->Enable(false);
    m_clearButton->Enable(false);
    // Settings stays hidden unless the viewer edition shows it below.
    m_settingsButton->Show(false);

    // Styling reaches every button pointer, so it runs only after all rows exist.
    ApplyStyle();
    SetBackgroundColour(kBackColour);
    panel->SetBackgroundColour(kBackColour);
    SetForegroundOfKind(panel, CK_STATICTEXT, kTextColour);
    // Brings both toggle buttons and the plots' selection flags in line with m_toolMode.
    SetToolMode(m_toolMode);
    const VarnelApp& app = wxGetApp();
    m_values1->m_showLufs = app.m_showAsLUFS;
    m_values2->m_showLufs = app.m_showAsLUFS;

    // The viewer edition shows one way of finding files: the Open group in file-selector mode,
    // otherwise the calendar. Other editions always list by date.
    if (IsViewerEdition()) {
        m_settingsButton->Show(true);
        m_topGrid->Hide(app.m_useFileselector ? m_dateGroup : m_fileGroup, true);
        SetTitle(wxString("Corvane Loudness File Viewer ") + " v" + "1.7" +
                 wxString::Format(" Build %d ", EditionBuildNumber()));
    } else {
        m_topGrid->Hide(m_fileGroup, true);
    }
}

void VrnViewerDlg::ApplyStyle() {
    // Without the icon resource, the icon data and icon count stay unset.
    const VarnelRes::Entry* icons = VarnelRes::Find("viewer_icons.png");
    kroButtonStyle style;
    style.Init();
    style.UseDefaultFace();  // the shared button skin (three frames)
    style.m_imageCount = 3;
    style.m_borderX = 5;
    style.m_borderY = 5;
    style.m_expandStates = true;
    style.m_stateCount = 6;
    if (icons) {
        style.m_iconData = icons->data;
        style.m_iconDataSize = static_cast<int>(icons->size);
        style.m_iconCount = 13;
    }
    style.m_focusColour = wxColour(64, 64, 64);
    style.m_useLabelColours = true;
    style.m_labelNormal = kTextColour;
    style.m_labelPressed = wxColour(255, 255, 255);
    style.m_labelDisabled = wxColour(64, 64, 64);
    style.m_labelHover = wxColour(255, 255, 255);

    // Sets the width, the height and the icon of the first four states, then styles each listed
    // button. The style carries over between calls, so each call changes only these three things.
    auto apply = [&](int w, int h, int icon, std::initializer_list<kroButton*> buttons) {
        style.m_width = w;
        style.m_height = h;
        for (int s = 0; s < 4; ++s) style.m_stateIcon[s] = icon;
        for (kroButton* b : buttons) b->ApplyStyle(style);
    };
    apply(50, 20, 11, {m_addPlot1Button, m_addPlot2Button});
    apply(23, 20, 10, {m_removePlot1Button, m_removePlot2Button});
    // Icon -1: text buttons without an icon.
    apply(80, 25, -1, {m_closeButton, m_importButton, m_settingsButton, m_openButton, m_removeButton, m_clearButton});
    // Each arrow points the way the view is copied: plot 2 takes plot 1's view
    // under the arrow from 1 to 2 (icon 2), plot 1 takes plot 2's under icon 3.
    apply(29, 25, 2, {m_sync2With1Button});
    apply(29, 25, 3, {m_sync1With2Button});
    apply(29, 25, 0, {m_printPreviewButton});
    apply(29, 25, 1, {m_printButton});
    apply(29, 25, 7, {m_zoomToRangeButton});
    apply(29, 25, 4, {m_selectRangeButton});
    apply(29, 25, 8, {m_zoom100Plot1Button});
    apply(29, 25, 9, {m_zoom100Plot2Button});
    apply(29, 25, 6, {m_zoomToolButton});
    apply(29, 25, 5, {m_selectionToolButton});

    // The choice takes the face image when it is found, and icon 12 in its first four states,
    // shifted 3 pixels right.
    if (const VarnelRes::Entry* face = VarnelRes::Find("viewer_choice_face.png")) {
        style.m_imageData = face->data;
        style.m_imageDataSize = static_cast<int>(face->size);
    }
    style.m_height = 22;
    for (int s = 0; s < 4; ++s) style.m_stateIcon[s] = 12;
    for (auto& offset : style.m_iconOffset) offset = wxPoint(3, 0);
    style.m_labelNormal = kTextColour;
    m_averageChoice->SetStyle(style);
    m_averageChoice->m_hoverEffect = true;
}

// For the modes 0 and 1 that the handlers pass, exactly one toggle is pressed. Mode 0 presses the
// zoom tool. Mode 1 presses the selection tool and puts both plots into selection mode.
void VrnViewerDlg::SetToolMode(unsigned char mode) {
    m_toolMode = mode;
    m_zoomToolButton->SetValue((mode ^ 1) & 1);
    m_selectionToolButton->SetValue(mode != 0);
    m_plot1->m_selectionMode = mode != 0;
    m_plot2->m_selectionMode = mode != 0;
}

// ----------------------------------------------------------------- messages

void VrnViewerDlg::ShowMessage(const wxString& text, const wxString& title) {
    if (s_messageHook) s_messageHook(text, title);
    else wxMessageBox(text, title, wxOK | wxCENTRE);
}

// ---------------------------------------------------------- update-UI rules

bool VrnViewerDlg::RuleEnables(int id, const ListState& s) {
    // Enable rules by command id, over a snapshot of the lists. Any id not listed here is
    // disabled.
    switch (id) {
    case ID_ADD_PLOT1:
    case ID_ADD_PLOT2:
    // Adding to a plot and removing from the file list both need a selected file.
    case ID_REMOVE: return s.fileSelected;
    case ID_CLEAR: return s.fileCount > 0;
    case ID_REMOVE_PLOT1: return s.plot1Selected;
    case ID_REMOVE_PLOT2: return s.plot2Selected;
    case ID_ZOOM100_PLOT1: return s.plot1Count > 0;
    case ID_ZOOM100_PLOT2: return s.plot2Count > 0;
    case ID_SYNC_2_WITH_1:
    // Synchronising needs files in both plots.
    case ID_SYNC_1_WITH_2: return s.plot1Count > 0 && s.plot2Count > 0;
    case ID_PRINT_PREVIEW:
    case ID_PRINT:
    case ID_ZOOM_TO_RANGE:
    case ID_ZOOM_TOOL:
    case ID_SELECTION_TOOL:
    case ID_SELECT_RANGE:
    // Printing, zooming, the tools, range selection and import need files in at least one plot.
    case ID_IMPORT: return s.plot1Count > 0 || s.plot2Count > 0;
    default: return false;
    }
}

// Takes the selection and count of the file list and of both plot lists for RuleEnables.
VrnViewerDlg::ListState VrnViewerDlg::CurrentListState() const {
    ListState s;
    s.fileSelected = m_fileList->GetSelection() != wxNOT_FOUND;
    s.fileCount = m_fileList->GetCount();
    s.plot1Selected = m_plot1List->GetSelection() != wxNOT_FOUND;
    s.plot1Count = m_plot1List->GetCount();
    s.plot2Selected = m_plot2List->GetSelection() != wxNOT_FOUND;
    s.plot2Count = m_plot2List->GetCount();
    return s;
}

void VrnViewerDlg::OnRuleUpdateUI(wxUpdateUIEvent& event) { event.Enable(RuleEnables(event.GetId(), CurrentListState())); }

// ------------------------------------------------------------- finding files

bool VrnViewerDlg::FileSelectorMode() const { return IsViewerEdition() && wxGetApp().m_useFileselector; }

// In file-selector mode an entry is already a path; otherwise it is a name inside the listing
// folder.
wxString VrnViewerDlg::PathOfEntry(const wxString& entry) const {
    return EntryPath(FileSelectorMode(), LogFolderForListing(m_logPath), entry);
}

int VrnViewerDlg::ListFilesForDate(const wxDateTime& date) {
    // Only the viewer edition reports an empty setting. Other editions go on and list nothing,
    // since an empty folder gives no names.
    if (IsViewerEdition() && m_logPath.empty()) {
        ShowMessage("No path specified!\nPlease open settings and select path", "Error");
        return 0;
    }
    // The member itself is replaced by its folder, so a file path stored by "Open..." names that
    // file's folder from here on.
    m_logPath = LogFolderForListing(m_logPath);
    // An invalid date lists today's files.
    const wxDateTime d = date.IsValid() ? date : wxDateTime::Today();
    // wxDateTime months run 0 .. 11, while DateText takes 1 .. 12.
    const std::vector<wxString> names =
        ListProtocolFiles(m_logPath, DateText(d.GetYear(), d.GetMonth() + 1, d.GetDay()));
    m_fileList->Clear();
    m_fileInfoText->SetLabel(wxString());
    for (const wxString& name : names) m_fileList->Append(name);
    // The first name found is selected and described in the info text that was cleared above.
    if (!names.empty()) {
        m_fileList->SetSelection(0);
        ShowFileInfo(0, EntryPath(false, m_logPath, names[0]));
    }
    return static_cast<int>(names.size());
}

// which 0 writes the file info text, 1 or 2 writes the plot info text, and any other value writes
// neither. An open or header failure shows a message and returns -1; otherwise 0 means a complete
// file and 1 an incomplete one.
int VrnViewerDlg::ShowFileInfo(int which, const wxString& path, const ScanFacts* scanned) {
    const FileDescription d = DescribeProtocolFile(path, scanned);
    if (d.result == -1) {
        ShowMessage("Could not open file!", "Error");
        return -1;
    }
    if (d.result == -2) {
        ShowMessage("Could not read from file!", "Error");
        return -1;
    }
    if (which == 0) m_fileInfoText->SetLabel(d.text);
    else if (which == 1 || which == 2) m_plotInfoText->SetLabel(d.text);
    return d.result;
}

// Skip lets the dialog's default init run as well. The viewer edition lists by date unless the
// file selector is on. Other editions need a log folder; without one the dialog ends itself with
// wxID_CANCEL once its modal loop runs.
void VrnViewerDlg::OnInitDialog(wxInitDialogEvent& event) {
    event.Skip();
    if (IsViewerEdition()) {
        if (!wxGetApp().m_useFileselector) ListFilesForDate(m_calendar->GetDate());
        return;
    }
    if (m_logPath.empty()) {
        // The modal loop is not running yet while the dialog initialises.
        CallAfter([this] {
            // A dialog shown without a modal loop stays open.
            if (IsModal()) EndModal(wxID_CANCEL);
        });
        return;
    }
    ListFilesForDate(m_calendar->GetDate());
}

void VrnViewerDlg::OnDateChanged(wxCalendarEvent&) { ListFilesForDate(m_calendar->GetDate()); }

// A double-click on a date adds the file already selected in the list to plot 1; without a
// selection nothing happens.
void VrnViewerDlg::OnDateDoubleClicked(wxCalendarEvent&) {
    if (m_fileList->GetSelection() != wxNOT_FOUND) AddFileToPlot(1);
}

void VrnViewerDlg::OnFileSelected(wxCommandEvent&) {
    const int sel = m_fileList->GetSelection();
    if (sel != wxNOT_FOUND) ShowFileInfo(0, PathOfEntry(m_fileList->GetString(sel)));
}

void VrnViewerDlg::OnFileDoubleClicked(wxCommandEvent& event) {
    // The row double-clicked is the file meant. GTK does not move a single
    // selection on a shifted click, so the selection can still name the row
    // chosen before: the row under the pointer becomes the selection first.
    const int row = event.GetInt();
    if (row >= 0 && row < static_cast<int>(m_fileList->GetCount()) && row != m_fileList->GetSelection()) {
        m_fileList->SetSelection(row);
        ShowFileInfo(0, PathOfEntry(m_fileList->GetString(row)));
    }
    // With Shift held the file goes to plot 2, otherwise to plot 1.
    AddFileToPlot(wxGetKeyState(WXK_SHIFT) ? 2 : 1);
}

// Only one plot entry is selected at a time: selecting in one list clears the other's selection,
// so the plot info text names the selected file. The description uses the scan's figures, so its
// times match what the plot shows.
void VrnViewerDlg::OnPlotFileSelected(int plot) {
    wxListBox* other = PlotList(plot == 1 ? 2 : 1);
    if (other->GetSelection() != wxNOT_FOUND) other->SetSelection(wxNOT_FOUND);
    wxListBox* list = PlotList(plot);
    const int sel = list->GetSelection();
    if (sel == wxNOT_FOUND) return;
    auto* data = static_cast<CurveListData*>(list->GetClientObject(sel));
    // An entry without data gets no description.
    if (!data) return;
    const ScanFacts facts{data->m_skippedRecords, data->m_firstLoadedTime, data->m_lastLoadedTime};
    ShowFileInfo(plot, data->m_path, &facts);
}

void VrnViewerDlg::OnPlot1FileSelected(wxCommandEvent&) { OnPlotFileSelected(1); }
void VrnViewerDlg::OnPlot2FileSelected(wxCommandEvent&) { OnPlotFileSelected(2); }

// Refused during a scan. The first picked path becomes the log setting, in the application, in
// this dialog and in the configuration. All picked paths are appended as full paths.
void VrnViewerDlg::OnOpenFiles(wxCommandEvent&) {
    if (m_scanning) return;
    wxArrayString paths;
    if (s_openFilesHook) {
        if (!s_openFilesHook(paths)) return;
    } else {
        wxFileDialog dlg(this, _("Select protocol file"), OpenStartFolder(m_logPath), wxString(),
                         _("Loudness protocol files (*.ldf)|*.ldf"), wxFD_OPEN | wxFD_MULTIPLE, wxDefaultPosition,
                         wxDefaultSize, "filedlg");
        if (dlg.ShowModal() != wxID_OK) return;
        dlg.GetPaths(paths);
    }
    // An empty pick changes nothing, not even the stored setting.
    if (paths.empty()) return;
    VarnelApp& app = wxGetApp();
    app.m_logPath = paths[0];
    m_logPath = paths[0];
    app.m_config.WriteString(VARNEL_CONFIG_GROUP, "LogPath", paths[0]);
    AddFilesToList(paths);
}

// Entries are appended without checking for ones already listed. The first entry of the whole
// list, not the first new one, is selected and described by its own text, which is a full path
// here.
void VrnViewerDlg::AddFilesToList(const wxArrayString& paths) {
    m_fileInfoText->SetLabel(wxString());
    for (const wxString& p : paths) m_fileList->Append(p);
    if (!paths.empty() && m_fileList->GetCount() > 0) {
        m_fileList->SetSelection(0);
        ShowFileInfo(0, m_fileList->GetString(0));
    }
}

// Even with nothing selected, the info text is cleared.
void VrnViewerDlg::OnRemoveFile(wxCommandEvent&) {
    const int sel = m_fileList->GetSelection();
    if (sel != wxNOT_FOUND) m_fileList->Delete(sel);
    m_fileInfoText->SetLabel(wxString());
}

void VrnViewerDlg::OnClearFiles(wxCommandEvent&) {
    m_fileList->Clear();
    m_fileInfoText->SetLabel(wxString());
}

// ------------------------------------------------------------------ loading

bool VrnViewerDlg::IsSameSource(const wxString& entryText, int plot) const {
    wxListBox* list = PlotList(plot);
    if (list->GetCount() == 0) return true;
    const wxString key = SourceKey(entryText);
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (SourceKey(list->GetString(i)) == key) return true;
    return false;
}

// plotIndex 0 is plot 1 and any other value plot 2. Entries without data are left out.
PlotFiles VrnViewerDlg::FilesOf(int plotIndex) const {
    PlotFiles files;
    wxListBox* list = plotIndex == 0 ? m_plot1List : m_plot2List;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (auto* d = static_cast<const CurveListData*>(list->GetClientObject(i))) files.push_back(d);
    return files;
}

// Nothing happens when the plot already has that state. The locker keeps the window from redrawing
// while the rows change.
void VrnViewerDlg::ShowPlot2(bool show) {
    if (m_plot2->IsShown() == show) return;
    wxWindowUpdateLocker freeze(this);
    m_plotGrid->Show(m_plot2, show);
    m_plotGrid->Show(m_values2, show);
    // The second plot row needs room of its own.
    FitToMinimum();
}

void VrnViewerDlg::FitToMinimum() {
    // The window grows to its new minimum when it is smaller, and keeps its
    // size otherwise.
    const wxSize min = GetSizer()->GetMinSize();
    SetMinClientSize(min);
    const wxSize client = GetClientSize();
    // For example, a minimum of 800 x 600 and a client size of 900 x 500 give a client size of 900
    // x 600.
    if (client.x < min.x || client.y < min.y) SetClientSize(wxSize(std::max(client.x, min.x), std::max(client.y, min.y)));
    // Lays out the panel that holds the plots.
    m_plot1->GetParent()->Layout();
}

void VrnViewerDlg::FitValuesPanels() {
    // Each panel is at least as large as it was created and large enough for
    // every one of its boxes (see AverageDisplay::MinClientSizeForBoxes); the
    // window's minimum follows, so no box is ever cut off.
    for (AverageDisplay* v : {m_values1, m_values2}) {
        // The boxes' minimum is a client size; converting it to a window size counts the border.
        const wxSize boxes = v->ClientToWindowSize(v->MinClientSizeForBoxes());
        v->SetMinSize(wxSize(std::max(v->TextWidth(), boxes.x), std::max(kValuesMinHeight, boxes.y)));
        v->InvalidateBestSize();
    }
    FitToMinimum();
}

void VrnViewerDlg::ClearPlot(int plot) {
    // Curves first: they point into the data the list entries own.
    Plot(plot)->ClearCurves();
    PlotList(plot)->Clear();
    // An emptied plot has no selection: 0 .. 0.
    Plot(plot)->m_selStart = 0;
    Plot(plot)->m_selEnd = 0;
}

namespace {

// Refuses user input to every window while installed: clicks and keys that
// arrive during a scan are dropped, not queued for later.
class InputRefuser : public wxEventFilter {
public:
    InputRefuser() { wxEvtHandler::AddFilter(this); }
    ~InputRefuser() override { wxEvtHandler::RemoveFilter(this); }
    // Only user-input events are dropped; every other category passes on to normal handling.
    int FilterEvent(wxEvent& event) override {
        return event.GetEventCategory() == wxEVT_CATEGORY_USER_INPUT ? Event_Ignore : Event_Skip;
    }
};

// One scan: the dialog is marked busy and user input refused from the start;
// a scan that is still running after VrnViewerDlg::s_busyAfter also disables
// every top-level window and shows the busy message. (Disabling repaints every
// control twice, which would cost a quick scan more than the scan itself.)
class ScanSession {
public:
    // Members are built in declaration order: the flag, the start time, the busy cursor, then
    // input refusal. The destructor undoes them in reverse, so the flag is cleared last.
    explicit ScanSession(bool& flag) : m_flag(flag), m_start(std::chrono::steady_clock::now()) {}

    // Called from the scan's yields: shows the busy state once the scan has run
    // long enough, then lets the event loop run (paint, timers, sockets, posted
    // events: the server keeps serving its senders).
    void Yield() {
        // With s_busyAfter at 150 ms, a scan that yields only within its first 100 ms never
        // disables a window. The first yield at or after 150 ms disables them, and only once.
        if (!m_disabler && std::chrono::steady_clock::now() - m_start >= VrnViewerDlg::s_busyAfter) {
            m_disabler = std::make_unique<wxWindowDisabler>();
            m_info = std::make_unique<wxBusyInfo>("Please wait, scanning file...");
        }
        // Yields for all categories while InputRefuser drops user input. Without an active event
        // loop nothing is processed.
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
    }

private:
    // Set first and cleared last, so that every event handled meanwhile sees the scan.
    struct Flag {
        bool& flag;
        explicit Flag(bool& f) : flag(f) { flag = true; }
        ~Flag() { flag = false; }
    } m_flag;
    std::chrono::steady_clock::time_point m_start;
    wxBusyCursor m_cursor;
    InputRefuser m_refuser;
    std::unique_ptr<wxWindowDisabler> m_disabler;
    std::unique_ptr<wxBusyInfo> m_info;
};

}  // namespace

// Loads in this order: duplicate check, source check (which may empty the plot), open and header,
// list entry with its data, scan, optional smoothing, one curve per channel, value lines, and
// finally the figures for the plot's current selection.
void VrnViewerDlg::AddFileToPlot(int plot) {
    if (m_scanning) return;  // refused, not queued: a scan is changing a plot
    // Held for the whole load, through the scan's yields.
    wxCriticalSectionLocker lock(m_lock);
    // Plot 2 is shown as soon as it is asked for, even when nothing is added below.
    if (plot == 2) ShowPlot2(true);
    const int sel = m_fileList->GetSelection();
    if (sel == wxNOT_FOUND) return;
    const wxString text = m_fileList->GetString(sel);
    wxListBox* list = PlotList(plot);
    MyPlotFrame* plotFrame = Plot(plot);
    AverageDisplay* values = Values(plot);
    // An entry whose text matches one already in the plot, ignoring case, is not loaded again.
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (list->GetString(i).IsSameAs(text, false)) return;
    // A file from another source replaces the plot's contents, and the plot is emptied before the
    // new file is even opened.
    const bool replaced = !IsSameSource(text, plot);
    if (replaced) ClearPlot(plot);
    // A file of another source has emptied the plot before it is read: when it
    // cannot be read, the plot and its values panel show the empty plot at once.
    auto refused = [&](const char* message) {
        if (replaced) {
            values->Clear();
            FitValuesPanels();
            values->Refresh();
            plotFrame->RefreshAll();
        }
        ShowMessage(message, "Error");
    };

    wxFileName resolved(PathOfEntry(text));
    // Made absolute, so the stored path does not depend on the working folder.
    resolved.MakeAbsolute();
    const wxString path = resolved.GetFullPath();
    DataLogFile file;
    if (!file.Open(path, 1)) {
        refused("Could not open file!");
        return;
    }
    if (file.ReadHeader() != 0) {
        refused("Could not read from file!");
        return;
    }
    // The list entry owns the data from here on. It is added before the scan, so the entry exists
    // while events run during the yields.
    auto* data = new CurveListData;
    data->m_path = path;
    list->Append(text, data);
    {
        // The scan records what it skipped in the file's data itself.
        ScanSession busy(m_scanning);
        ScanProtocolFile(file, *data, ScanYield{[&busy] { busy.Yield(); }, s_scanYieldInterval});
    }

    values->Clear();
    const int sel2 = m_averageChoice->GetSelection();
    // An out-of-range selection gives an empty text.
    const wxString item = sel2 >= 0 && sel2 < static_cast<int>(m_averageChoice->m_items.GetCount())
                              ? m_averageChoice->m_items[sel2]
                              : wxString();
    const int window = AverageWindowSeconds(item);
    // Only a positive window smooths the loudness curves; the half window depends on the file's
    // mode and integration.
    if (window > 0) SmoothLoudnessCurves(*data, AverageHalfWindow(window, file.m_mode, file.m_integration));
    const VarnelApp& app = wxGetApp();
    // Channels beyond MAX_CHANNELS get no curve.
    const int channels = std::min<int>(file.m_channelCount, CurveListData::MAX_CHANNELS);
    for (int k = 0; k < channels; ++k) {
        const uint8_t type = file.m_channelTypes[k];
        // A channel without values gets a curve with no point arrays.
        const bool hasPoints = data->m_count > 0 && !data->m_values[k].empty();
        data->m_curves[k] = plotFrame->AddCurveXY(static_cast<int>(data->m_count),
                                                  hasPoints ? data->m_times[k].data() : nullptr,
                                                  hasPoints ? data->m_values[k].data() : nullptr,
                                                  VrnCodeTexts::GetTypeText(type), app.ChannelColour(type), 1,
                                                  PLOT_DAY, k);
        // Only channel types 0, 2, 3 and 4 add a value line; the time line is always added last.
        switch (type) {
        case 0: values->AddItem(AV_TP_MAX); break;
        case 2: values->AddItem(AV_QPPM_MAX); break;
        case 3: values->AddItem(AV_IRT); break;
        case 4: values->AddItem(AV_LOUDNESS); break;
        default: break;
        }
    }
    values->AddItem(AV_TIME);
    // New value lines may need a larger values panel.
    FitValuesPanels();
    plotFrame->RefreshAll();
    // UpdateAverages counts plots from 0.
    UpdateAverages(plot == 2 ? 1 : 0);
}

void VrnViewerDlg::RemoveFileFromPlot(int plot) {
    if (m_scanning) return;
    wxListBox* list = PlotList(plot);
    const int sel = list->GetSelection();
    if (sel == wxNOT_FOUND) return;
    auto* data = static_cast<CurveListData*>(list->GetClientObject(sel));
    MyPlotFrame* plotFrame = Plot(plot);
    if (data) {
        // Each curve leaves the plot before its list entry, and with it the data the curve points
        // into, is deleted.
        for (Curve*& c : data->m_curves) {
            if (c) plotFrame->RemoveCurve(c);
            c = nullptr;
        }
    }
    // The list box deletes an entry's client object together with the entry.
    list->Delete(sel);
    const int count = static_cast<int>(list->GetCount());
    // An emptied plot loses its selection, and an emptied plot 2 is hidden again.
    if (count == 0) {
        plotFrame->m_selStart = 0;
        plotFrame->m_selEnd = 0;
        if (plot == 2) ShowPlot2(false);
    }
    m_plotInfoText->SetLabel(wxString());
    // The selection keeps its index or moves to the new last entry: removing index 2 of 3 selects
    // index 1.
    if (count > 0) list->SetSelection(sel < count ? sel : count - 1);
    if (plot == 1 && count == 0) m_removePlot1Button->Enable(false);
    (plot == 1 ? m_removePlot1Button : m_removePlot2Button)->Refresh();
    plotFrame->RefreshAll();
    UpdateAverages(plot == 2 ? 1 : 0);
}

// Refused during a scan. Empties both plots, both info texts and both values panels, and hides
// plot 2; the window keeps its size.
void VrnViewerDlg::ClearPlots() {
    if (m_scanning) return;
    ClearPlot(1);
    ClearPlot(2);
    m_plotInfoText->SetLabel(wxString());
    m_fileInfoText->SetLabel(wxString());
    m_values1->Clear();
    m_values2->Clear();
    m_values1->Refresh();
    m_values2->Refresh();
    ShowPlot2(false);
    FitValuesPanels();
    m_plot1->RefreshAll();
    m_plot2->RefreshAll();
}

void VrnViewerDlg::OnAddFileToPlot1(wxCommandEvent&) { AddFileToPlot(1); }
void VrnViewerDlg::OnAddFileToPlot2(wxCommandEvent&) { AddFileToPlot(2); }
void VrnViewerDlg::OnRemoveFileFromPlot1(wxCommandEvent&) { RemoveFileFromPlot(1); }
void VrnViewerDlg::OnRemoveFileFromPlot2(wxCommandEvent&) { RemoveFileFromPlot(2); }

// This handler only stores the position; AddFileToPlot reads the choice when it loads a file.
void VrnViewerDlg::OnAverageWindowChanged(wxCommandEvent& event) {
    wxGetApp().m_config.WriteInt(VARNEL_CONFIG_GROUP, "IrtAverage", m_averageChoice->GetSelection());
    event.Skip();
}

// --------------------------------------------------------------- statistics

void VrnViewerDlg::ShowLoudness(int p, const ProgrammeLoudness& r) {
    // Loudness lines are 0 the ITU figure, 1 the EBU integrated figure in LUFS or LU, and 2 the
    // loudness range. Without an ITU value all three show NO_VALUE.
    AverageDisplay* values = p == 0 ? m_values1 : m_values2;
    const bool lufs = wxGetApp().m_showAsLUFS;
    // The unit follows the setting at every computation, as the figure does.
    values->SetText(AV_LOUDNESS, lufs ? " LUFS" : " LU", 1);
    if (r.itu == NO_VALUE) {
        for (int line = 0; line < 3; ++line) values->SetValue(AV_LOUDNESS, NO_VALUE, line);
    } else {
        values->SetValue(AV_LOUDNESS, r.itu, 0);
        values->SetValue(AV_LOUDNESS, r.EbuIDisplay(lufs), 1);
        values->SetValue(AV_LOUDNESS, r.lra, 2);
    }
}

void VrnViewerDlg::ShowMaxAndRms(int p, const MaxAndRms& m, bool withRms) {
    AverageDisplay* values = p == 0 ? m_values1 : m_values2;
    values->SetValue(AV_IRT, m.irt, 0);
    if (m.count == 0) {
        values->SetValue(AV_TP_MAX, NO_VALUE, 0);
        values->SetValue(AV_QPPM_MAX, NO_VALUE, 0);
        if (withRms) values->SetValue(AV_LOUDNESS, NO_VALUE, 0);
        return;
    }
    values->SetValue(AV_TP_MAX, m.TpDisplay(), 0);
    values->SetValue(AV_QPPM_MAX, m.QppmDisplay(), 0);
    if (withRms) values->SetValue(AV_LOUDNESS, m.rms, 0);
}

// plot 0 is plot 1 and any other value plot 2. Programme loudness (with LU_OFFSET added) and the
// loudness range are passed out only when an ITU value exists. Returns whether sub-second values
// were found, which decides whether the RMS is shown.
bool VrnViewerDlg::ComputeProgrammeLoudness(int plot, uint32_t startMs, uint32_t endMs, float* pl, float* lra) {
    const int p = plot == 0 ? 0 : 1;
    const ProgrammeLoudness r = ::ComputeProgrammeLoudness(FilesOf(p), startMs, endMs, m_histograms);
    ShowLoudness(p, r);
    if (r.itu != NO_VALUE) {
        if (pl && r.pl != NO_VALUE) *pl = r.pl + LU_OFFSET;
        if (lra) *lra = r.lra;
    }
    Values(p + 1)->Refresh();
    return r.hasSubSeconds;
}

// Chooses the plot as above; the peak is passed out only when samples were counted.
void VrnViewerDlg::ComputeMaxAndRms(int plot, int start, int end, bool withRms, float* tp) {
    const int p = plot == 0 ? 0 : 1;
    const MaxAndRms m = ::ComputeMaxAndRms(FilesOf(p), start, end, withRms);
    ShowMaxAndRms(p, m, withRms);
    if (tp && m.count != 0) *tp = m.peak;
}

void VrnViewerDlg::ShowRangeTimes(int plot, const int range[2]) {
    AverageDisplay* values = plot == 0 ? m_values1 : m_values2;
    const auto texts = RangeTimeTexts(range[0], range[1]);
    for (int line = 0; line < 3; ++line) values->SetText(AV_TIME, texts[line], line);
}

// Recomputes a plot's figures for its current selection.
void VrnViewerDlg::UpdateAverages(int plot) {
    MyPlotFrame* p = plot == 0 ? m_plot1 : m_plot2;
    const int range[2] = {p->m_selStart, p->m_selEnd};
    ShowRangeTimes(plot, range);
    // Milliseconds of the range; a negative bound counts from midnight.
    const uint32_t startMs = static_cast<uint32_t>(std::max(range[0], 0)) * 500u;
    const uint32_t endMs = static_cast<uint32_t>(std::max(range[1], 0)) * 500u;
    const bool sub = ComputeProgrammeLoudness(plot, startMs, endMs, nullptr, nullptr);
    // The RMS stands in for loudness only when no sub-second values exist.
    ComputeMaxAndRms(plot, range[0], range[1], !sub, nullptr);
    (plot == 0 ? m_values1 : m_values2)->Refresh();
}

// Sets the plot's selection, in half-seconds, and recomputes its figures.
void VrnViewerDlg::SetSelectionRange(int plot, int start, int end) {
    MyPlotFrame* p = plot == 0 ? m_plot1 : m_plot2;
    p->m_selStart = start;
    p->m_selEnd = end;
    p->RefreshAll();
    UpdateAverages(plot);
}

void VrnViewerDlg::OnPlot1RangeSelected(wxCommandEvent&) { UpdateAverages(0); }
void VrnViewerDlg::OnPlot2RangeSelected(wxCommandEvent&) { UpdateAverages(1); }

// ---------------------------------------------------------- tools and zoom

void VrnViewerDlg::OnPlotScrolled(wxCommandEvent& event) {
    // The zoom step is 10 times the view's X zoom, or 0 without a view: an X zoom of 2.5 gives 25.
    MyPlotFrame* p = event.GetId() == ID_PLOT2 ? m_plot2 : m_plot1;
    p->m_zoomStep = p->m_view ? static_cast<float>(10.0 * p->m_view->m_zoomX) : 0.0f;
}

// Each sync copies one plot's view state into the other plot.
void VrnViewerDlg::OnSyncPlot2WithPlot1(wxCommandEvent&) { m_plot2->CopyViewState(m_plot1); }
void VrnViewerDlg::OnSyncPlot1WithPlot2(wxCommandEvent&) { m_plot1->CopyViewState(m_plot2); }

// Plot 2's button zooms plot 2; any other id zooms plot 1.
void VrnViewerDlg::OnZoom100(wxCommandEvent& event) {
    (event.GetId() == ID_ZOOM100_PLOT2 ? m_plot2 : m_plot1)->SetZoom(2, 1, 1.0, true);
}

void VrnViewerDlg::OnZoomTool(wxCommandEvent&) { SetToolMode(0); }
void VrnViewerDlg::OnSelectionTool(wxCommandEvent&) { SetToolMode(1); }

// ------------------------------------------------------------ time ranges

void VrnViewerDlg::OnZoomToTimeRange(wxCommandEvent&) {
    // Refused during a scan. The plot-list counts decide which plots the dialog offers. The chosen
    // range, in half-seconds, zooms plot 1, plot 2 or both; s_timeRangeHook, when set, answers the
    // dialog.
    if (IsScanning()) return;
    VarnelApp& app = wxGetApp();
    RunTimeRangeCommand(
        this, ZoomRangeStore(app.m_config, app.m_rangeStart, app.m_rangeEnd), m_plot1List->GetCount(),
        m_plot2List->GetCount(), [this](int p, int start, int end) { (p ? m_plot2 : m_plot1)->ZoomToRange(start, end); },
        s_timeRangeHook);
}

void VrnViewerDlg::OnSelectTimeRange(wxCommandEvent&) {
    // The same dialog with its own stored range. The result becomes the selection of each chosen
    // plot, whose figures are then recomputed.
    if (IsScanning()) return;
    VarnelApp& app = wxGetApp();
    RunTimeRangeCommand(this, SelectRangeStore(app.m_config, app.m_selRangeStart, app.m_selRangeEnd),
                        m_plot1List->GetCount(), m_plot2List->GetCount(),
                        [this](int p, int start, int end) { SetSelectionRange(p, start, end); }, s_timeRangeHook);
}

// ---------------------------------------------------------------- printing

PrintSource VrnViewerDlg::MakePrintSource() const {
    // Collects for each plot its frame, its visible X range and every entry's path with its data,
    // plus the version text and build number for the printout.
    PrintSource source;
    for (int p = 0; p < 2; ++p) {
        PrintPlot& plot = source.plots[p];
        MyPlotFrame* frame = p == 0 ? m_plot1 : m_plot2;
        wxListBox* list = p == 0 ? m_plot1List : m_plot2List;
        plot.plot = frame;
        unsigned start = 0, end = 0;
        frame->GetVisibleRange(start, end);
        plot.visibleStart = static_cast<int>(start);
        plot.visibleEnd = static_cast<int>(end);
        for (unsigned i = 0; i < list->GetCount(); ++i) {
            const auto* data = static_cast<const CurveListData*>(list->GetClientObject(i));
            // A loaded entry knows the path it was read from; an entry without
            // data is resolved as it would be loaded.
            wxString path;
            if (data) {
                path = data->m_path;
            } else {
                wxFileName resolved(PathOfEntry(list->GetString(i)));
                resolved.MakeAbsolute();
                path = resolved.GetFullPath();
            }
            plot.files.push_back(PrintFile{path, data});
        }
    }
    source.versionText = VERSION_TEXT;
    source.buildNumber = EditionBuildNumber();
    return source;
}

void VrnViewerDlg::OnPrint(wxCommandEvent&) {
    // Refused during a scan. Messages go through ShowMessage, so s_messageHook receives them as
    // well.
    if (IsScanning()) return;
    PrintViewerPage(this, MakePrintSource(), m_printDialogData, &VrnViewerDlg::ShowMessage);
}

void VrnViewerDlg::OnPrintPreview(wxCommandEvent&) {
    // Refused during a scan, like printing.
    if (IsScanning()) return;
    PreviewViewerPage(this, MakePrintSource(), m_printDialogData, &VrnViewerDlg::ShowMessage);
}

// ------------------------------------------------------------------ import

wxArrayString VrnViewerDlg::ImportPlotEntries(int plot) {
    // The texts of plot 1's list for 0, otherwise of plot 2's list.
    wxListBox* list = plot == 0 ? m_plot1List : m_plot2List;
    return list->GetStrings();
}

// Shows one import item's figures in a values panel; the two ints are not used here.
void VrnViewerDlg::ShowImportItem(int plot, int, int, const ProgrammeLoudness& loudness, const MaxAndRms& maxAndRms) {
    const int p = plot == 0 ? 0 : 1;
    ShowLoudness(p, loudness);
    // As for a selection: the RMS stands in for the loudness only without sub-second values.
    ShowMaxAndRms(p, maxAndRms, !loudness.hasSubSeconds);
    Values(p + 1)->Refresh();
}

void VrnViewerDlg::OnImport(wxCommandEvent&) {
    if (IsScanning()) return;
    VarnelApp& app = wxGetApp();
    // A copy of the hooks, in which a missing message seam falls back to ShowMessage.
    ImportSeams seams = s_importHooks;
    if (!seams.message) seams.message = &VrnViewerDlg::ShowMessage;
    RunImportCommand(*this, m_asRunParser, m_histograms,
                     ImportSettings{app.m_importPath, app.m_importOutPath, app.m_config, VARNEL_CONFIG_GROUP}, seams);
}

// ---------------------------------------------------------------- settings

void VrnViewerDlg::OnSettings(wxCommandEvent&) {
    // Refused during a scan; Cancel in the settings dialog changes nothing.
    if (m_scanning) return;
    VarnelApp& app = wxGetApp();
    Settings dlg(this, Settings::ID_SETTINGS, _("Settings"), wxDefaultPosition, wxSize(400, 300),
                 wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    dlg.m_logPath = app.m_logPath;
    dlg.m_importPath = app.m_importPath;
    dlg.m_importOutPath = app.m_importOutPath;
    dlg.m_logScale = app.m_logScale;
    dlg.m_showMarker = app.m_showMarker;
    dlg.m_showAsLUFS = app.m_showAsLUFS ? 1 : 0;
    // The marker level goes in as text, together with the 9 dB offset.
    dlg.m_markerPos = ServerText::MarkerText(app.m_markerPos, app.m_offset9dB);
    dlg.m_offset9dB = app.m_offset9dB;
    dlg.m_fileSelector = app.m_useFileselector ? 1 : 0;
    dlg.m_autoRun = app.m_autoRun;
    // Kept to detect a switch of the listing mode.
    const bool wasFileSelector = app.m_useFileselector;
    if (dlg.ShowModal() != wxID_OK) return;

    app.m_useFileselector = dlg.m_fileSelector != 0;
    // A switch between file selector and date listing changes what an entry is, a path or a name.
    // So the groups are swapped and the file list and both plots are emptied.
    if (app.m_useFileselector != wasFileSelector) {
        m_topGrid->Show(m_fileGroup, app.m_useFileselector, true);
        m_topGrid->Show(m_dateGroup, !app.m_useFileselector, true);
        m_topGrid->Layout();
        Layout();
        m_fileList->Clear();
        ClearPlots();
        Refresh();
    }
    app.m_showAsLUFS = dlg.m_showAsLUFS == 1;
    app.m_logScale = dlg.m_logScale;
    app.m_showMarker = dlg.m_showMarker;
    app.m_offset9dB = dlg.m_offset9dB;
    // The marker text is converted back to a level with the new offset.
    app.m_markerPos = ServerText::MarkerLevelFromText(dlg.m_markerPos, app.m_offset9dB);
    m_values1->m_showLufs = app.m_showAsLUFS;
    m_values2->m_showLufs = app.m_showAsLUFS;
    for (MyPlotFrame* p : {m_plot1, m_plot2}) {
        p->m_showRefLine = app.m_showMarker;
        p->m_refLineValue = static_cast<float>(app.m_markerPos);
        p->SetOffset9dB(app.m_offset9dB);
        p->RefreshAll();
    }
    // Kept to tell whether the listing folder changed.
    const wxString oldLogPath = m_logPath;
    app.m_logPath = ServerText::FolderFromDialog(dlg.m_logPath);
    m_logPath = app.m_logPath;
    // As the server edition does: the import reads both folders.
    app.m_importPath = ServerText::FolderFromDialog(dlg.m_importPath);
    app.m_importOutPath = ServerText::FolderFromDialog(dlg.m_importOutPath);
    // Listing by date: the file list shows the chosen day of the folder now
    // set (its entries are names inside that folder), also after a switch
    // from the file selector, which left the list empty.
    const bool folderChanged = LogFolderForListing(m_logPath) != LogFolderForListing(oldLogPath);
    // Relists only in date mode, and only when the folder changed or the mode was switched. An
    // unchanged folder keeps its list and selection.
    if (!app.m_useFileselector && (folderChanged || app.m_useFileselector != wasFileSelector))
        ListFilesForDate(m_calendar->GetDate());
    // Every setting is written, whether it changed or not.
    ZebConfig& c = app.m_config;
    c.WriteString(VARNEL_CONFIG_GROUP, "LogPath", app.m_logPath);
    c.WriteString(VARNEL_CONFIG_GROUP, "ImportPath", app.m_importPath);
    c.WriteString(VARNEL_CONFIG_GROUP, "ImportOutPath", app.m_importOutPath);
    c.WriteBool(VARNEL_CONFIG_GROUP, "LogScale", app.m_logScale);
    c.WriteBool(VARNEL_CONFIG_GROUP, "ShowMarker", app.m_showMarker);
    c.WriteInt(VARNEL_CONFIG_GROUP, "MarkerPos", app.m_markerPos);
    c.WriteBool(VARNEL_CONFIG_GROUP, "Offset9dB", app.m_offset9dB);
    c.WriteBool(VARNEL_CONFIG_GROUP, "ShowAsLUFS", app.m_showAsLUFS);
    c.WriteBool(VARNEL_CONFIG_GROUP, "UseFileselector", app.m_useFileselector);
}

// ----------------------------------------------------------------- closing

void VrnViewerDlg::OnCloseButton(wxCommandEvent&) {
    // Close ends the dialog with -1, unlike the wxID_CANCEL of Escape and of a missing log folder.
    if (m_scanning) return;
    EndModal(-1);
}

void VrnViewerDlg::OnCloseWindow(wxCloseEvent& event) {
    // A close that cannot be vetoed goes through even during a scan.
    if (m_scanning && event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}

void VrnViewerDlg::OnCharHook(wxKeyEvent& event) {
    // Other keys pass on. Escape is consumed and does nothing during a scan or when the dialog is
    // not modal.
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    if (!m_scanning && IsModal()) EndModal(wxID_CANCEL);
}
