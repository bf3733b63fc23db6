/*
 * Keeps one message hook and one folder hook in function-local statics and sends each call through
 * its hook when one is set, or otherwise to wxMessageBox or wxDirDialog.
 */
#include "UpdateUi.h"

#include <wx/dirdlg.h>
#include <wx/msgdlg.h>

namespace UpdateUi {

namespace {
MessageHook& MessageSlot() {
    static MessageHook hook;
    return hook;
}
FolderHook& FolderSlot() {
    static FolderHook hook;
    return hook;
}
}  // namespace

void SetMessageHook(MessageHook hook) { MessageSlot() = std::move(hook); }
void SetFolderHook(FolderHook hook) { FolderSlot() = std::move(hook); }

int Message(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
    if (MessageSlot()) return MessageSlot()(message, caption, style);
    return wxMessageBox(message, caption, style, parent);
}

int ChooseFolder(wxWindow* parent, const wxString& prompt, wxString& folder) {
    if (FolderSlot()) return FolderSlot()(prompt, folder);
    wxDirDialog dlg(parent, prompt, wxEmptyString, wxDD_DEFAULT_STYLE, wxDefaultPosition, wxDefaultSize,
                    "wxDirCtrl");
    // Any other result, such as closing the dialog, is reported as wxID_CANCEL and leaves folder
    // unchanged.
    if (dlg.ShowModal() != wxID_OK) return wxID_CANCEL;
    folder = dlg.GetPath();
    return wxID_OK;
}

}  // namespace UpdateUi
