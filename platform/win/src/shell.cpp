#include "win/shell.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "win/error.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/process.h"
#include "win/sync.h"
#include "win/text.h"

namespace fs = std::filesystem;

namespace {

fs::path Native(LPCWSTR path) { return fs::path(win::WideToUtf8(path ? path : L"")); }

std::vector<std::wstring> SplitList(LPCWSTR list) {
  std::vector<std::wstring> out;
  if (!list) return out;
  for (const wchar_t* p = list; *p; p += std::wcslen(p) + 1) out.emplace_back(p);
  return out;
}

DWORD ErrorOf(const std::error_code& ec) { return ec ? ErrnoToWin32(ec.value()) : ERROR_SUCCESS; }

bool IsExecutableFile(const fs::path& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

bool HasScheme(const std::wstring& file) {
  size_t colon = file.find(L':');
  if (colon == std::wstring::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!std::iswalnum(file[i]) && file[i] != L'+' && file[i] != L'-' && file[i] != L'.') return false;
  return true;
}

// Starts a program detached from our waits; the handle is closed unless wanted.
bool Start(const std::vector<std::wstring>& args, const std::wstring& params, LPCWSTR directory, HANDLE* process,
           DWORD* error) {
  std::wstring line = win::JoinCommandLine(args);
  if (!params.empty()) line += L" " + params;
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, directory, nullptr, &info)) {
    *error = GetLastError();
    return false;
  }
  CloseHandle(info.hThread);
  if (process)
    *process = info.hProcess;
  else
    CloseHandle(info.hProcess);
  return true;
}

win::OpenWithChooser& Chooser() {
  static win::OpenWithChooser chooser = nullptr;
  return chooser;
}
win::OpenerAssociationCheck& AssociationCheck() {
  static win::OpenerAssociationCheck check = nullptr;
  return check;
}

// Whether the opener is the desktop's own (xdg-open), not one a setting named.
bool DesktopOpener() {
  const char* custom = std::getenv("SUITE_OPEN_COMMAND");
  return custom == nullptr || *custom == 0;
}

std::wstring OpenCommand() {
  const char* custom = std::getenv("SUITE_OPEN_COMMAND");
  return win::Utf8ToWide(custom && *custom ? custom : "xdg-open");
}

std::string UrlEscape(const std::string& path);

// "explorer" as a program name: the desktop's file manager stands in for it.
bool IsExplorer(const std::wstring& file) {
  std::wstring name = file;
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name == L"explorer" || name == L"explorer.exe";
}

// Runs a helper and answers whether it ended with 0 within the time.
bool RunAndWait(const std::vector<std::wstring>& args, DWORD milliseconds) {
  HANDLE process = nullptr;
  DWORD error = 0;
  if (!Start(args, L"", nullptr, &process, &error)) return false;
  DWORD code = 1;
  const bool ended = WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return ended && code == 0;
}

// "explorer /select, PATH" asks the file manager (the freedesktop FileManager1 service
// on the session bus, or the program named by SUITE_SHOW_ITEM_COMMAND) to show the item;
// without one its folder is opened. "explorer PATH" opens the folder or file.
INT_PTR ExecuteExplorer(LPCWSTR parameters, LPCWSTR directory, HANDLE* process) {
  std::wstring params = parameters ? parameters : L"";
  auto trim = [](std::wstring t) {
    const size_t a = t.find_first_not_of(L" \t\"");
    const size_t b = t.find_last_not_of(L" \t\"");
    return a == std::wstring::npos ? std::wstring() : t.substr(a, b - a + 1);
  };
  const std::wstring select = L"/select,";
  const bool selecting = params.compare(0, select.size(), select) == 0;
  const std::wstring item = trim(selecting ? params.substr(select.size()) : params);
  if (item.empty()) return SE_ERR_FNF;
  const fs::path path = Native(item.c_str());
  std::error_code ec;
  if (!fs::exists(path, ec)) return SE_ERR_FNF;
  DWORD error = 0;
  if (selecting) {
    const std::wstring uri = L"file://" + win::Utf8ToWide(UrlEscape(path.string()));
    const char* custom = std::getenv("SUITE_SHOW_ITEM_COMMAND");
    const bool shown =
        custom != nullptr && *custom
            ? RunAndWait({win::Utf8ToWide(custom), uri}, 5000)
            : RunAndWait({L"dbus-send", L"--session", L"--print-reply", L"--reply-timeout=3000",
                          L"--dest=org.freedesktop.FileManager1", L"/org/freedesktop/FileManager1",
                          L"org.freedesktop.FileManager1.ShowItems", L"array:string:" + uri, L"string:"},
                         5000);
    if (shown) return 42;
    const std::wstring folder = win::Utf8ToWide(path.parent_path().string());
    return Start({OpenCommand(), folder}, L"", directory, process, &error) ? 42 : SE_ERR_NOASSOC;
  }
  return Start({OpenCommand(), win::Utf8ToWide(path.string())}, L"", directory, process, &error) ? 42 : SE_ERR_NOASSOC;
}

// Answers the ShellExecute code; *process gets the started program when asked for.
INT_PTR Execute(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, HANDLE* process) {
  if (process) *process = nullptr;
  if (!file || !*file) return SE_ERR_FNF;
  if ((!verb || !*verb || std::wcscmp(verb, L"open") == 0) && IsExplorer(file))
    return ExecuteExplorer(parameters, directory, process);
  const std::wstring v = verb ? verb : L"";
  if (!v.empty() && v != L"open" && v != L"explore") return SE_ERR_NOASSOC;
  const std::wstring target = file;
  fs::path path = Native(file);
  if (!path.is_absolute() && directory && *directory) path = Native(directory) / path;
  DWORD error = 0;
  if (!HasScheme(target)) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return SE_ERR_FNF;
    if (IsExecutableFile(path)) {
      if (Start({win::Utf8ToWide(path.string())}, parameters ? parameters : L"", directory, process, &error))
        return 42;
      return error == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_NOASSOC;
    }
  }
  const std::wstring what = HasScheme(target) ? target : win::Utf8ToWide(path.string());
  std::error_code dirEc;
  if (!HasScheme(target) && DesktopOpener() && AssociationCheck() != nullptr && !fs::is_directory(path, dirEc) &&
      !AssociationCheck()(what))
    return SE_ERR_NOASSOC;
  if (Start({OpenCommand(), what}, L"", directory, process, &error)) return 42;
  return SE_ERR_NOASSOC;
}

std::string UrlEscape(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-_.~", c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Moves or copies src to dst, across file systems too.
std::error_code Transfer(const fs::path& src, const fs::path& dst, bool move) {
  std::error_code ec;
  if (move) {
    fs::rename(src, dst, ec);
    if (!ec || ec.value() != EXDEV) return ec;
    ec.clear();
  }
  fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
           ec);
  if (!ec && move) fs::remove_all(src, ec);
  return ec;
}

}  // namespace

namespace win {

void SetOpenWithChooser(OpenWithChooser chooser) { Chooser() = chooser; }
void SetOpenerAssociationCheck(OpenerAssociationCheck check) { AssociationCheck() = check; }

bool OpenAsDocument(const std::wstring& path) {
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  DWORD error = 0;
  if (Start({OpenCommand(), path}, L"", nullptr, nullptr, &error)) return true;
  SetLastError(error);
  return false;
}

std::wstring TrashDir() { return SpecialFolder(CSIDL_LOCAL_APPDATA) + L"/Trash"; }

bool MoveToTrash(const std::wstring& path) {
  const fs::path source = fs::absolute(Native(path.c_str()));
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(source, ec))) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  const fs::path trash = Native(TrashDir().c_str());
  fs::create_directories(trash / "files", ec);
  fs::create_directories(trash / "info", ec);
  // A free name: the file name, then name.2, name.3 ... (the info file is made first
  // and exclusively, so two deleters never pick the same name).
  const std::string base = source.filename().string();
  for (int n = 1; n < 10000; ++n) {
    const std::string name = n == 1 ? base : base + "." + std::to_string(n);
    const fs::path info = trash / "info" / (name + ".trashinfo");
    HANDLE h = CreateFileW(Utf8ToWide(info.string()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    char when[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string record =
        "[Trash Info]\nPath=" + UrlEscape(source.string()) + "\nDeletionDate=" + std::string(when) + "\n";
    DWORD written = 0;
    WriteFile(h, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(h);
    std::error_code moved = Transfer(source, trash / "files" / name, true);
    if (moved) {
      fs::remove(info, ec);
      SetLastError(ErrorOf(moved));
      return false;
    }
    return true;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return false;
}

}  // namespace win

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT) {
  return reinterpret_cast<HINSTANCE>(Execute(verb, file, parameters, directory, nullptr));
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info->lpVerb && std::wcscmp(info->lpVerb, L"openas") == 0) {
    if (Chooser() != nullptr && info->lpFile != nullptr && *info->lpFile) {
      const bool started = Chooser()(info->hwnd, info->lpFile);
      info->hInstApp = reinterpret_cast<HINSTANCE>(started ? 42 : SE_ERR_NOASSOC);
      info->hProcess = nullptr;
      return started ? TRUE : FALSE;
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
    SetLastError(ERROR_NO_ASSOCIATION);
    return FALSE;
  }
  HANDLE process = nullptr;
  INT_PTR code = Execute(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory,
                         (info->fMask & SEE_MASK_NOCLOSEPROCESS) ? &process : nullptr);
  info->hInstApp = reinterpret_cast<HINSTANCE>(code);
  info->hProcess = process;
  if (code <= 32) {
    SetLastError(code == SE_ERR_FNF ? ERROR_FILE_NOT_FOUND : ERROR_NO_ASSOCIATION);
    return FALSE;
  }
  return TRUE;
}

int SHFileOperationW(SHFILEOPSTRUCTW* op) {
  if (!op) return static_cast<int>(ERROR_INVALID_PARAMETER);
  op->fAnyOperationsAborted = FALSE;
  const std::vector<std::wstring> from = SplitList(op->pFrom);
  if (from.empty()) return static_cast<int>(ERROR_INVALID_PARAMETER);
  std::error_code ec;
  if (op->wFunc == FO_DELETE) {
    for (const std::wstring& item : from) {
      const fs::path p = Native(item.c_str());
      if (!fs::exists(fs::symlink_status(p, ec))) return static_cast<int>(ERROR_FILE_NOT_FOUND);
      if (op->fFlags & FOF_ALLOWUNDO) {
        if (!win::MoveToTrash(item)) return static_cast<int>(GetLastError());
      } else {
        fs::remove_all(p, ec);
        if (ec) return static_cast<int>(ErrorOf(ec));
      }
    }
    return 0;
  }
  if (op->wFunc != FO_MOVE && op->wFunc != FO_COPY && op->wFunc != FO_RENAME)
    return static_cast<int>(ERROR_INVALID_PARAMETER);
  const std::vector<std::wstring> to = SplitList(op->pTo);
  const bool multi = (op->fFlags & FOF_MULTIDESTFILES) || op->wFunc == FO_RENAME;
  if (to.empty() || (multi && to.size() != from.size())) return static_cast<int>(ERROR_INVALID_PARAMETER);
  for (size_t i = 0; i < from.size(); ++i) {
    const fs::path src = Native(from[i].c_str());
    if (!fs::exists(fs::symlink_status(src, ec))) return static_cast<int>(ERROR_FILE_NOT_FOUND);
    fs::path dst = Native((multi ? to[i] : to[0]).c_str());
    if (!multi) {
      fs::create_directories(dst, ec);
      dst /= src.filename();
    } else if (dst.has_parent_path()) {
      fs::create_directories(dst.parent_path(), ec);
    }
    std::error_code moved = Transfer(src, dst, op->wFunc != FO_COPY);
    if (moved) return static_cast<int>(ErrorOf(moved));
  }
  return 0;
}

BOOL PathFileExistsW(LPCWSTR path) {
  std::error_code ec;
  return path && *path && fs::exists(Native(path), ec) ? TRUE : FALSE;
}

BOOL PathIsDirectoryW(LPCWSTR path) {
  std::error_code ec;
  return path && *path && fs::is_directory(Native(path), ec) ? TRUE : FALSE;
}

BOOL PathIsDirectoryEmptyW(LPCWSTR path) {
  std::error_code ec;
  return PathIsDirectoryW(path) && fs::is_empty(Native(path), ec) && !ec ? TRUE : FALSE;
}

BOOL PathIsRootW(LPCWSTR path) { return path && std::wcscmp(path, L"/") == 0 ? TRUE : FALSE; }

LPWSTR PathFindFileNameW(LPCWSTR path) {
  if (!path) return nullptr;
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'/' && p[1]) name = p + 1;
  return const_cast<LPWSTR>(name);
}

LPWSTR PathFindExtensionW(LPCWSTR path) {
  if (!path) return nullptr;
  const wchar_t* dot = nullptr;
  const wchar_t* p = path;
  for (; *p; ++p) {
    if (*p == L'/' || *p == L' ')
      dot = nullptr;
    else if (*p == L'.')
      dot = p;
  }
  return const_cast<LPWSTR>(dot ? dot : p);
}

LPWSTR PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file) {
  if (!dest || (!dir && !file)) return nullptr;
  std::wstring joined;
  const std::wstring d = dir ? dir : L"", f = file ? file : L"";
  if (!f.empty() && f[0] == L'/')
    joined = f;
  else if (d.empty())
    joined = f;
  else if (f.empty())
    joined = d;
  else
    joined = d + (d.back() == L'/' ? L"" : L"/") + f;
  // Resolve "." and ".." components.
  const bool rooted = !joined.empty() && joined[0] == L'/';
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t slash = joined.find(L'/', start);
    std::wstring part = joined.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
    if (part == L"..") {
      if (!parts.empty() && parts.back() != L"..")
        parts.pop_back();
      else if (!rooted)
        parts.push_back(part);
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    if (slash == std::wstring::npos) break;
    start = slash + 1;
  }
  std::wstring out = rooted ? L"/" : L"";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? L"/" : L"") + parts[i];
  if (out.empty()) out = rooted ? L"/" : L"";
  if (out.size() >= MAX_PATH) {
    dest[0] = L'\0';
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  std::wmemcpy(dest, out.c_str(), out.size() + 1);
  return dest;
}

BOOL PathRemoveFileSpecW(LPWSTR path) {
  if (!path || !*path) return FALSE;
  wchar_t* last = std::wcsrchr(path, L'/');
  if (!last) {
    path[0] = L'\0';
    return TRUE;
  }
  if (last == path) {
    if (path[1] == L'\0') return FALSE;
    path[1] = L'\0';
    return TRUE;
  }
  *last = L'\0';
  return TRUE;
}

int SHCreateDirectoryExW(HWND, LPCWSTR path, void*) {
  if (!path || path[0] != L'/') return static_cast<int>(ERROR_BAD_PATHNAME);
  const fs::path p = Native(path);
  std::error_code ec;
  if (fs::exists(p, ec)) return static_cast<int>(fs::is_directory(p, ec) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS);
  fs::create_directories(p, ec);
  if (ec) return static_cast<int>(ec.value() == EEXIST || ec.value() == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorOf(ec));
  return static_cast<int>(ERROR_SUCCESS);
}

DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size) {
  if (!longPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring path = longPath;
  if (path.rfind(L"\\\\?\\", 0) == 0) path = path.substr(4);
  std::error_code ec;
  if (!fs::exists(Native(path.c_str()), ec)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (!shortPath || size <= path.size()) return static_cast<DWORD>(path.size() + 1);
  std::wmemcpy(shortPath, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

BOOL GetVolumeInformationW(LPCWSTR root, LPWSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                           LPDWORD maxComponentLength, LPDWORD fileSystemFlags, LPWSTR fileSystemName,
                           DWORD fileSystemNameSize) {
  struct statfs st;
  if (!root || statfs(win::WideToUtf8(root).c_str(), &st) != 0) {
    SetLastError(root && (errno == ENOENT || errno == ENOTDIR) ? ERROR_PATH_NOT_FOUND : ErrnoToWin32(errno));
    return FALSE;
  }
  const wchar_t* name = L"Unknown";
  switch (static_cast<unsigned long>(st.f_type)) {
    case 0xEF53: name = L"ext4"; break;
    case 0x01021994: name = L"tmpfs"; break;
    case 0x9123683E: name = L"btrfs"; break;
    case 0x58465342: name = L"xfs"; break;
    case 0x794C7630: name = L"overlay"; break;
    case 0x6969: name = L"nfs"; break;
    case 0xFF534D42: name = L"cifs"; break;
    case 0x4D44: name = L"FAT32"; break;
    case 0x2011BAB0: name = L"exFAT"; break;
    case 0x5346544E: name = L"NTFS"; break;
    case 0x65735546: name = L"fuse"; break;
    case 0x2FC12FC1: name = L"zfs"; break;
    default: break;
  }
  if (volumeName && volumeNameSize) volumeName[0] = L'\0';
  if (serial) *serial = static_cast<DWORD>(st.f_fsid.__val[0]);
  if (maxComponentLength) *maxComponentLength = static_cast<DWORD>(st.f_namelen);
  if (fileSystemFlags) *fileSystemFlags = 0;
  if (fileSystemName && fileSystemNameSize) {
    const size_t n = std::min<size_t>(std::wcslen(name), fileSystemNameSize - 1);
    std::wmemcpy(fileSystemName, name, n);
    fileSystemName[n] = L'\0';
  }
  return TRUE;
}
