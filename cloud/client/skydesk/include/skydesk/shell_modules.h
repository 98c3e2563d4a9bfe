// The file manager's modules of the family, skybar (the cloud bar and its context menu) and
// skyshellext (the sync-state overlays), kept registered from skydesk's own folder, where
// Install puts them beside the program.
//
// The sync-folder companion's worker compares skybar's registration with the module beside
// the program; when they lie in different folders it starts the program again with
// "/zizudodu", which registers both modules from its folder and ends (LaunchZizudOduMode).
// This platform has no elevation: the program starts as a plain process, and the
// registrations go to the user's hives.
#pragma once
#include <string>

namespace desk {

inline constexpr wchar_t kBarModuleFile[] = L"skybar.so";
inline constexpr wchar_t kOverlayModuleFile[] = L"skyshellext.so";
// The class of skybar's band (its registration names the module the file manager loads).
inline constexpr wchar_t kBarBandClass[] = L"{FF8EF35D-7990-4DF6-A9E5-F7D548C298AE}";

// The module registered for skybar's band in the classes root, where the registration
// (regsvr32's, Install's) puts it; empty when none is registered.
std::wstring RegisteredBarModule();
// skybar beside the program in `programDir`.
std::wstring OwnBarModule(const std::wstring& programDir);
// Whether the registered skybar lies in another folder than the own one (the folders
// compared without regard to case; another file name in the same folder is no reason).
bool BarRegisteredElsewhere(const std::wstring& registered, const std::wstring& own);

// The "/zizudodu" mode: registers skybar and then skyshellext from `programDir` (through the
// regsvr32 beside the program, else the module's own entry points). The number registered.
int LaunchZizudOduMode(const std::wstring& programDir);

}  // namespace desk
