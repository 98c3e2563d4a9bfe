// Special folders mapped to XDG. Every root can be moved by an environment variable so
// tests run in a temporary tree:
//   SUITE_DATA_HOME (else $XDG_DATA_HOME, else ~/.local/share): roaming and local app data
//   SUITE_CONFIG_HOME (else $XDG_CONFIG_HOME, else ~/.config): configuration of the platform layers
//   SUITE_RUNTIME_DIR (else $XDG_RUNTIME_DIR, else a 0700 folder under /tmp): sockets, locks
//   SUITE_DOCUMENTS_DIR, SUITE_PICTURES_DIR, SUITE_DESKTOP_DIR, SUITE_VIDEOS_DIR, SUITE_MUSIC_DIR,
//   SUITE_DOWNLOAD_DIR (else the XDG user dirs, else ~/Documents etc.)
//   temp: $TMPDIR, else /tmp
#pragma once
#include <string>
#include "win/types.h"

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_MYDOCUMENTS = 0x0005;
constexpr int CSIDL_MYMUSIC = 0x000d;
constexpr int CSIDL_MYVIDEO = 0x000e;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_MYPICTURES = 0x0027;
constexpr int CSIDL_PROFILE = 0x0028;
constexpr int CSIDL_FLAG_CREATE = 0x8000;

// Fills path (MAX_PATH wide characters) and returns TRUE; creates the folder when asked.
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);

namespace win {
std::wstring SpecialFolder(int csidl);  // without trailing '/'; empty when unknown
std::wstring ConfigRoot();              // configuration of the platform layers (registry hives)
std::wstring RuntimeDir();              // 0700, created on demand
std::wstring TempDir();
std::wstring ProgramDir();              // folder of the running executable
std::wstring ProgramPath();             // the running executable
}  // namespace win
