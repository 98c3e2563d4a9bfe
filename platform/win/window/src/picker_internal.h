// The layer's pickers on Qt's own dialogs (the open dialog and the folder browser) keep a
// list of themselves while they run, so that HideShownPickers finds them.
#pragma once

class QDialog;

namespace win::wnd {
void AddPicker(QDialog* dialog);
void RemovePicker(QDialog* dialog);
// Sets the open-with chooser and the opener's association check of platform/win's shell.
void InstallOpenWithChooser();
}  // namespace win::wnd
