// The layer's pickers on Qt's own dialogs (the open dialog and the folder browser) keep a
// list of themselves while they run, so that HideShownPickers finds them.
#pragma once

class QDialog;

namespace win::wnd {
void AddPicker(QDialog* dialog);
void RemovePicker(QDialog* dialog);
}  // namespace win::wnd
