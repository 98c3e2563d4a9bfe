// skydesk's crash handler with the paths of its installation.
#include "foundation/crash_handler.h"
#include "foundation/path_util.h"
#include "startup/static_init.h"

namespace startup {

void InstallCrashHandler() {
  CString dump = CombinePath(GetAppDataDir(true), L"skydesk.dmp");
  CString uploader = GetModuleSiblingPath(L"skydump");
  SetupCrashHandler(dump.GetString(), uploader.GetString());
}

}  // namespace startup
