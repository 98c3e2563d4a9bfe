// The uninstaller "uninst" that Install puts into the install folder (its Uninstall entry's
// UninstallString and the start menu's "卸载" link name it): it undoes what Install did.
// It stops this install's client, unregisters the file manager's modules
// ("regsvr32 /u /s"), removes the Run value (and with it the desktop's autostart entry),
// the links that point at this install, the Uninstall and App Paths entries that name it,
// and the install folder with everything in it.
#pragma once
#include <string>
#include <vector>

namespace setup {

enum UninstallResult : int {
  kUninstalled = 0,
  kUninstallRefused = 1,    // the folder is not an install of the family: nothing is touched
  kUninstallCancelled = 2,  // the user said no
  kUninstallIncomplete = 3, // the entries went, but files of the install folder could not be removed
};

// The folder to uninstall is the one the program lies in. "/S" (or "/s") asks nothing;
// otherwise the user confirms first (without a display to ask on, nothing is removed).
int UninstallMain(const std::vector<std::wstring>& arguments, const std::wstring& programPath);

}  // namespace setup
