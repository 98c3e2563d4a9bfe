// The registration of the family's COM modules (the file manager's extensions) as regsvr32
// makes it, shared by Install, its uninstaller and skydesk's own registration mode.
#pragma once
#include <string>

#include "win/types.h"

namespace pub {

// Starts a command line (the handles inherited) with the creation flags; the process handle,
// null when it did not start.
HANDLE StartCommandLine(const std::wstring& commandLine, DWORD creationFlags);
// Runs the command line without a window and answers whether it ended with exit code 0.
bool RunHiddenAndWait(const std::wstring& commandLine);

// The regsvr32 in `folder` (quoted), else the one on the PATH.
std::wstring Regsvr32Command(const std::wstring& folder);

// Registers (install) or unregisters a module file: "<regsvr32> /s" ("/u /s") with the
// quoted path as a hidden process, waited for; when that fails, the module itself, loaded
// only after its signature check: its DllInstall(install, null), else DllRegisterServer or
// DllUnregisterServer. False for a missing file and when every way failed.
bool RegisterModuleFile(const std::wstring& regsvr32, const std::wstring& path, bool install);

}  // namespace pub
