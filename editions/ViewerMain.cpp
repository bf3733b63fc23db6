// The viewer edition: the process entry, the application object, and the log
// viewer as the main dialog.
#include "VarnelApp.h"
#include "VrnViewerDlg.h"

wxIMPLEMENT_APP(VarnelApp);

void RunEditionDialog(VarnelApp& app) {
    auto* dlg = new VrnViewerDlg(nullptr, VrnViewerDlg::ID_VRNVIEWERDLG, _("Razedere Vadive"), wxDefaultPosition,
                                 wxSize(400, 300), VrnViewerDlg::kDefaultStyle);
    dlg->m_logPath = app.m_logPath;
    dlg->ShowModal();
    // Destroyed now, not at idle time: the configuration is saved and the
    // process ends right after this returns.
    delete dlg;
}
