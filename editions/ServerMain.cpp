// The server edition: the process entry, the application object, and the server
// window as the main dialog.
#include "VarnelApp.h"
#include "Version.h"
#include "VrnDialog.h"

wxIMPLEMENT_APP(VarnelApp);

void RunEditionDialog(VarnelApp&) {
    // On the stack: the window (and with it the server, its sessions and their
    // files) is gone before the configuration is saved and the process ends.
    VrnDialog dlg(nullptr, VrnDialog::ID_VRNDIALOG, _(PRODUCT_TITLE), wxDefaultPosition, wxSize(700, 700),
                  VrnDialog::kDefaultStyle);
    dlg.ShowModal();
}
