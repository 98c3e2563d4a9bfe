// Special folders on XDG, each root movable by its SUITE_* environment variable.
#include "win/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <string>

#include "win/error.h"
#include "win/text.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string StripSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Home() {
  std::string home = Env("HOME");
  return home.empty() ? std::string("/") : StripSlashes(home);
}

// First non-empty of the suite variable and the XDG variable, else home + fallback.
std::string Root(const char* suiteVar, const char* xdgVar, const char* homeRelative) {
  std::string v = Env(suiteVar);
  if (!v.empty()) return StripSlashes(v);
  if (xdgVar) {
    v = Env(xdgVar);
    if (!v.empty() && v[0] == '/') return StripSlashes(v);
  }
  return Home() + "/" + homeRelative;
}

std::string DataHome() { return Root("SUITE_DATA_HOME", "XDG_DATA_HOME", ".local/share"); }

std::string XdgConfigHome() {
  std::string v = Env("XDG_CONFIG_HOME");
  if (!v.empty() && v[0] == '/') return StripSlashes(v);
  return Home() + "/.config";
}

// Looks NAME up in user-dirs.dirs (lines like XDG_DOCUMENTS_DIR="$HOME/Documents").
std::string UserDirFromFile(const std::string& name) {
  std::ifstream in(XdgConfigHome() + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + "=", 0) != 0) continue;
    std::string value = line.substr(name.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
    if (value.empty() || value[0] != '/') return {};
    return StripSlashes(value);
  }
  return {};
}

std::string UserDir(const char* suiteVar, const char* xdgName, const char* fallback) {
  std::string v = Env(suiteVar);
  if (!v.empty()) return StripSlashes(v);
  v = UserDirFromFile(xdgName);
  if (!v.empty()) return v;
  return Home() + "/" + fallback;
}

std::string FolderUtf8(int csidl) {
  switch (csidl & 0xFF) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return UserDir("SUITE_DESKTOP_DIR", "XDG_DESKTOP_DIR", "Desktop");
    case CSIDL_PERSONAL: return UserDir("SUITE_DOCUMENTS_DIR", "XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_MYPICTURES: return UserDir("SUITE_PICTURES_DIR", "XDG_PICTURES_DIR", "Pictures");
    case CSIDL_MYVIDEO: return UserDir("SUITE_VIDEOS_DIR", "XDG_VIDEOS_DIR", "Videos");
    case CSIDL_MYMUSIC: return UserDir("SUITE_MUSIC_DIR", "XDG_MUSIC_DIR", "Music");
    case CSIDL_TEMPLATES: return UserDir("SUITE_TEMPLATES_DIR", "XDG_TEMPLATES_DIR", "Templates");
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA: return DataHome();
    case CSIDL_COMMON_APPDATA: {
      std::string v = Env("SUITE_COMMON_DATA_DIR");
      return v.empty() ? DataHome() : StripSlashes(v);
    }
    case CSIDL_PROGRAMS: {
      std::string v = Env("SUITE_PROGRAMS_DIR");
      return v.empty() ? DataHome() + "/applications" : StripSlashes(v);
    }
    case CSIDL_PROGRAM_FILES: return Root("SUITE_PROGRAM_FILES_DIR", nullptr, ".local/opt");
    case CSIDL_PROFILE: return Home();
    default: return {};
  }
}

bool MakeTree(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeTree(path.substr(0, slash), mode)) return false;
  if (::mkdir(path.c_str(), mode) == 0 || errno == EEXIST) return true;
  return false;
}

// Makes sure a folder that holds sockets and locks exists, belongs to us and is 0700.
bool MakePrivateFolderUtf8(const std::string& path) {
  if (!MakeTree(path, 0700)) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

std::string ExePath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

namespace win {

std::wstring SpecialFolder(int csidl) { return Utf8ToWide(FolderUtf8(csidl)); }

std::wstring ConfigRoot() {
  std::string v = Env("SUITE_CONFIG_HOME");
  std::string root = v.empty() ? XdgConfigHome() + "/dealercloud" : StripSlashes(v);
  MakeTree(root, 0700);
  return Utf8ToWide(root);
}

std::wstring AutostartFolder() {
  std::string v = Env("SUITE_AUTOSTART_DIR");
  return Utf8ToWide(v.empty() ? XdgConfigHome() + "/autostart" : StripSlashes(v));
}

std::wstring MachineConfigRoot() {
  std::string v = Env("SUITE_MACHINE_CONFIG_DIR");
  return Utf8ToWide(v.empty() ? std::string("/var/lib/dealercloud") : StripSlashes(v));
}

std::wstring RuntimeDir() {
  std::string v = Env("SUITE_RUNTIME_DIR");
  std::string dir;
  if (!v.empty()) {
    dir = StripSlashes(v);
  } else {
    std::string xdg = Env("XDG_RUNTIME_DIR");
    if (!xdg.empty() && xdg[0] == '/')
      dir = StripSlashes(xdg) + "/dealercloud";
    else
      dir = "/tmp/dealercloud-" + std::to_string(::geteuid());
  }
  if (!MakePrivateFolderUtf8(dir)) return {};
  return Utf8ToWide(dir);
}

std::wstring TempDir() {
  std::string v = Env("TMPDIR");
  return Utf8ToWide(v.empty() ? std::string("/tmp") : StripSlashes(v));
}

std::wstring ProgramPath() { return Utf8ToWide(ExePath()); }

std::wstring ProgramDir() {
  std::string exe = ExePath();
  std::size_t slash = exe.find_last_of('/');
  if (slash == std::string::npos) return {};
  return Utf8ToWide(slash == 0 ? std::string("/") : exe.substr(0, slash));
}

bool CreateFolderTree(const std::wstring& path, unsigned mode) {
  if (MakeTree(StripSlashes(WideToUtf8(path)), static_cast<mode_t>(mode))) return true;
  SetLastErrorFromErrno(errno);
  return false;
}

bool MakePrivateFolder(const std::wstring& path) { return MakePrivateFolderUtf8(StripSlashes(WideToUtf8(path))); }

}  // namespace win

namespace {
// Copies the folder into a MAX_PATH buffer, creating it when asked. 0 on success, else the
// reason: 1 unknown/virtual, 2 too long, 3 cannot create.
int FillFolder(int csidl, bool create, LPWSTR path) {
  if (!path) return 1;
  path[0] = L'\0';
  std::string folder = FolderUtf8(csidl);
  if (folder.empty()) return 1;
  std::wstring wide = win::Utf8ToWide(folder);
  if (wide.size() >= MAX_PATH) return 2;
  if (create && !MakeTree(folder, 0700)) return 3;
  std::wmemcpy(path, wide.c_str(), wide.size() + 1);
  return 0;
}
}  // namespace

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int csidl, BOOL create) {
  int rc = FillFolder(csidl, create != FALSE, path);
  if (rc == 1) SetLastError(ERROR_INVALID_PARAMETER);
  if (rc == 2) SetLastError(ERROR_FILENAME_EXCED_RANGE);
  if (rc == 3) SetLastErrorFromErrno(errno);
  return rc == 0 ? TRUE : FALSE;
}

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path) {
  int rc = FillFolder(csidl, (csidl & CSIDL_FLAG_CREATE) != 0, path);
  if (rc == 0) return S_OK;
  return rc == 1 ? E_INVALIDARG : E_FAIL;
}
