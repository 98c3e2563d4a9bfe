// The shell's open-with chooser with Win32 names, over the desktop's applications: the
// programs of the file's MIME type come first ("推荐的程序"), then every other desktop entry
// ("其他程序"), each with its name and icon. The user picks one with the arrow keys and Enter
// (or a double click); "始终使用选择的程序打开这种文件" makes it the type's default program in
// $XDG_CONFIG_HOME/mimeapps.list. The program is started directly, never through a shell:
// its Exec line is split into arguments as desktop entries are quoted, and a file code
// (%f %F %u %U) becomes the file as one argument, whatever the file name holds.
//
// ShellExecuteExW's verb "openas" shows this chooser in every program of the layer, and
// ShellExecute answers SE_ERR_NOASSOC for a document of a type no program is associated with
// rather than hand it to xdg-open (which would fail), so that the caller can offer the chooser.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "win/shellassoc.h"
#include "win/types.h"

class QDialog;

using OPEN_AS_INFO_FLAGS = DWORD;
constexpr OPEN_AS_INFO_FLAGS OAIF_ALLOW_REGISTRATION = 0x00000001;  // offer "always use"
constexpr OPEN_AS_INFO_FLAGS OAIF_REGISTER_EXT = 0x00000002;        // tick it at the start
constexpr OPEN_AS_INFO_FLAGS OAIF_EXEC = 0x00000004;                // start the chosen program
constexpr OPEN_AS_INFO_FLAGS OAIF_FORCE_REGISTRATION = 0x00000008;  // always remember
constexpr OPEN_AS_INFO_FLAGS OAIF_HIDE_REGISTRATION = 0x00000020;   // no "always use"

struct OPENASINFO {
  LPCWSTR pcszFile;
  LPCWSTR pcszClass;  // a MIME type to use instead of the file's own; may be null
  OPEN_AS_INFO_FLAGS oaifInFlags;
};

// Modal over the owner, on the GUI thread. S_OK when a program was chosen (and, with
// OAIF_EXEC, started); HRESULT_FROM_WIN32(ERROR_CANCELLED) when the user closed the
// chooser; E_INVALIDARG without a file; E_FAIL when the chosen program could not start.
HRESULT SHOpenWithDialog(HWND owner, const OPENASINFO* info);
// "shell32, OpenAs_RunDLL <file>": the chooser with "always use" offered, the program started.
void OpenAs_RunDLL(HWND owner, HINSTANCE, LPCWSTR file, int show);

namespace win {

// The program and arguments of a desktop entry's Exec line for one file: quoting and the
// key file's escapes undone, %f %F %u %U the file (one argument), %i the icon option, %c the
// name, %k the entry's file, %% a percent sign, other codes dropped; without a file code the
// file is the last argument. Empty for a line without a program or with an open quote.
std::vector<std::wstring> DesktopExecArguments(const AssocHandler& handler, const std::wstring& file);
// Starts the program of the entry with the file, in the file's folder; false (the last error
// set) when it cannot start.
bool StartDesktopEntry(const AssocHandler& handler, const std::wstring& file);
// Every application the desktop entries of the data folders offer (not hidden, not
// NoDisplay), sorted by name.
std::vector<AssocHandler> DesktopApplications();
// Makes the entry the first default of the MIME type in $XDG_CONFIG_HOME/mimeapps.list,
// keeping the file's other lines.
bool RememberDefaultApplication(const std::wstring& mimeType, const std::wstring& desktopId);

// Tests: called with the chooser once it is shown; it presses keys and closes it. Null puts
// the person back.
void SetOpenWithDriver(std::function<void(QDialog& chooser)> driver);

}  // namespace win
