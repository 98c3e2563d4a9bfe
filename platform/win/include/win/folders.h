// Special folders mapped to XDG. Every root can be moved by an environment variable so
// tests run in a temporary tree (the variables are read on every call):
//   SUITE_DATA_HOME (else $XDG_DATA_HOME, else ~/.local/share): roaming and local app data
//   SUITE_COMMON_DATA_DIR (else the data home): data shared by all users of the machine
//   SUITE_CONFIG_HOME (else $XDG_CONFIG_HOME/dealercloud, else ~/.config/dealercloud):
//     configuration of the platform layers (registry hives, the data-protection key)
//   SUITE_AUTOSTART_DIR (else $XDG_CONFIG_HOME/autostart, else ~/.config/autostart): the
//     desktop's autostart entries, which the registry's Run keys stand for
//   SUITE_MACHINE_CONFIG_DIR (else /var/lib/dealercloud): configuration of the machine, shared
//     by all its users (the machine-scope data-protection key); never created here
//   SUITE_RUNTIME_DIR (else $XDG_RUNTIME_DIR/dealercloud, else /tmp/dealercloud-<uid>):
//     sockets and locks; always 0700 and owned by the user
//   SUITE_DOCUMENTS_DIR, SUITE_PICTURES_DIR, SUITE_DESKTOP_DIR, SUITE_VIDEOS_DIR, SUITE_MUSIC_DIR,
//   SUITE_DOWNLOAD_DIR (else the XDG user dirs from user-dirs.dirs, else ~/Documents etc.)
//   SUITE_PROGRAMS_DIR (else <data home>/applications): the start menu's programs folder
//   SUITE_PROGRAM_FILES_DIR (else ~/.local/opt): where programs are installed
//   the user's profile folder: $HOME
//   temp: $TMPDIR, else /tmp
#pragma once
#include <string>
#include "win/types.h"

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_MYDOCUMENTS = 0x0005;
constexpr int CSIDL_MYMUSIC = 0x000d;
constexpr int CSIDL_MYVIDEO = 0x000e;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_TEMPLATES = 0x0015;
constexpr int CSIDL_DRIVES = 0x0011;  // virtual (My Computer): no file-system path
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_MYPICTURES = 0x0027;
constexpr int CSIDL_PROFILE = 0x0028;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

// Fills path (MAX_PATH wide characters) and returns TRUE; creates the folder when asked.
// FALSE for virtual or unknown folders and for paths longer than MAX_PATH - 1.
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
// S_OK with the path; CSIDL_FLAG_CREATE in csidl creates the folder. E_INVALIDARG for virtual
// or unknown folders, E_FAIL when the path does not fit or cannot be created.
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);

namespace win {
std::wstring SpecialFolder(int csidl);  // without trailing '/'; empty when unknown or virtual
// The folder of the desktop's autostart entries (see above); not created here.
std::wstring AutostartFolder();
std::wstring ConfigRoot();              // created (0700) on demand
std::wstring MachineConfigRoot();       // not created: see CryptProtectData
std::wstring RuntimeDir();              // 0700, created on demand; empty when it cannot be made safe
std::wstring TempDir();
std::wstring ProgramDir();              // folder of the running executable
std::wstring ProgramPath();             // the running executable
// Creates a folder and its missing parents (new ones with the given mode); true when it exists.
bool CreateFolderTree(const std::wstring& path, unsigned mode = 0700);
// Creates the folder and its missing parents if need be and makes sure it is the user's own,
// no link, and 0700 (looser rights are tightened); false when it cannot be made so.
bool MakePrivateFolder(const std::wstring& path);
}  // namespace win
