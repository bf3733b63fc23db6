// Where the real viewer's controls will be on screen: the same viewer dialog as
// the program shows, built in the test process with the same settings on the
// same display, and the places in it that a person clicks.
#pragma once

#include <algorithm>
#include <string>

#include <wx/listbox.h>

#include "TestSupport.h"
#include "VarnelApp.h"
#include "VrnViewerDlg.h"
#include "ZebConfig.h"

namespace viewerlayout {

// A control's rectangle relative to the top-level window's origin.
inline wxRect RectIn(wxWindow* w, wxWindow* top) {
    return wxRect(w->GetScreenPosition() - top->GetScreenPosition(), w->GetSize());
}

inline wxPoint CentreOf(wxWindow* w, wxWindow* top) {
    const wxRect r = RectIn(w, top);
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

// The viewer edition's dialog with the date selector on the log folder logs,
// shown and laid out. The caller destroys it.
inline VrnViewerDlg* ShowViewerLikeTheProgram(const std::string& logs) {
    VarnelApp& app = wxGetApp();
    app.m_useFileselector = false;
    app.m_logPath = wxString::FromUTF8(logs.c_str());
    auto* dlg = new VrnViewerDlg(nullptr, VrnViewerDlg::ID_VRNVIEWERDLG, "Razedere Vadive", wxDefaultPosition,
                                 wxSize(400, 300), VrnViewerDlg::kDefaultStyle);
    dlg->m_logPath = app.m_logPath;
    dlg->Show();
    testsupport::PumpFor(300);
    return dlg;
}

// Points inside the file list's first and second rows, relative to the window.
inline void FileListRows(VrnViewerDlg* dlg, wxPoint& row0, wxPoint& row1) {
    wxListBox* list = dlg->m_fileList;
    const int perPage = std::max(1, list->GetCountPerPage());
    const int rowHeight = std::min(30, list->GetClientSize().y / perPage);
    row0 = RectIn(list, dlg).GetTopLeft() + wxPoint(60, rowHeight / 2 + 2);
    row1 = row0 + wxPoint(0, rowHeight);
}

// Writes the viewer edition's configuration file at configFile (for the
// executable exe): the date selector on the log folder logs.
inline bool WriteViewerConfig(const char* exe, const std::string& configFile, const std::string& logs) {
    ZebConfig c;
    c.SetAppPath(exe);
    c.m_compressed = true;
    c.WriteString("Internal", "LogPath", wxString::FromUTF8(logs.c_str()));
    c.WriteBool("Internal", "UseFileselector", false);
    return c.Save(wxString::FromUTF8(configFile.c_str()));
}

}  // namespace viewerlayout
