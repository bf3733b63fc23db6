// The message boxes and the folder choice of the online update, behind hooks
// so that tests answer them without a person (a modal box would otherwise wait
// for one). Without a hook they are wxMessageBox and wxDirDialog. UI thread only.
#pragma once

#include <functional>

#include <wx/string.h>

class wxWindow;

namespace UpdateUi {

// Gets the message, caption and style (wxOK, wxYES_NO, icons) and returns what
// wxMessageBox would: wxOK, wxYES, wxNO or wxCANCEL.
using MessageHook = std::function<int(const wxString& message, const wxString& caption, long style)>;
// Gets the prompt; returns wxID_OK with folder set, or wxID_CANCEL.
using FolderHook = std::function<int(const wxString& prompt, wxString& folder)>;

void SetMessageHook(MessageHook hook);  // null: the real box again
void SetFolderHook(FolderHook hook);

int Message(const wxString& message, const wxString& caption, long style, wxWindow* parent = nullptr);
// A folder chooser (window name "wxDirCtrl"); wxID_OK with folder set, or wxID_CANCEL.
int ChooseFolder(wxWindow* parent, const wxString& prompt, wxString& folder);

}  // namespace UpdateUi
