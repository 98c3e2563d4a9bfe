/*
 * Shows or hides an entry in Explorer's computer folder through per-user and class registry keys.
 * ApplyComputerFolderSetting drives it: showing first compares what is stored with the current
 * name and program path and writes only on a difference, while hiding deletes the keys. The
 * registry is the only state, and the check and the writer build their expected values with the
 * same helpers, so a change to one written format must keep both in step. Both writing and
 * deleting end with a notice that makes Explorer list the folder again.
 */
#include "netdisk/computer_folder.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "foundation/log_writer.h"
#include "foundation/os_version.h"
#include "foundation/path_util.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/pidl.h"
#include "win/registry.h"
#include "win/shellnotify.h"

namespace {

constexpr const wchar_t* kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa云盘（网盘版）";
constexpr const wchar_t* kUserClasses = L"Software\\Classes\\CLSID";
// Relative to HKEY_CLASSES_ROOT, the merged view of machine and user classes, so it needs no
// Software\Classes prefix as kUserClasses does.
constexpr const wchar_t* kMachineClasses = L"CLSID";
constexpr const wchar_t* kNameSpace = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace";
// Names the property the tile view shows; its text is stored in the same class key under the
// property's own name.
constexpr const wchar_t* kTileInfo = L"prop:System.ItemAuthors";
constexpr const wchar_t* kOpenCommand = L"Shell\\Open\\Command";
// Sub-keys an earlier registration of the class may have left.
constexpr const wchar_t* kStaleSubKeys[] = {L"InprocServer32", L"ShellFolder", L"Instance"};
// Characters read back of the namespace key's value, the tip and the command.
constexpr size_t kReadChars = 1023;

std::wstring Below(const wchar_t* parent, const wchar_t* name) { return std::wstring(parent) + L"\\" + name; }

std::wstring QuotedCommand(const std::wstring& programPath) { return L"\"" + programPath + L"\""; }

// A string value of at most maxChars characters; empty when the key or value is missing,
// the value is longer or not a string.
std::wstring ReadText(HKEY root, const std::wstring& path, const wchar_t* name, size_t maxChars) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  // One character more than maxChars leaves room for the terminator: with 1023, a value of 1023
  // characters plus its terminator just fits, and a longer one fails the query and reads as empty.
  std::wstring buffer(maxChars + 1, L'\0');
  DWORD type = 0, size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  // A value stored without its terminator ends where its bytes end.
  buffer.resize(wcsnlen(buffer.c_str(), size / sizeof(wchar_t)));
  return buffer;
}

void SetText(HKEY key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
  // The registry counts bytes, terminator included: "abc" is stored as 4 characters, 8 bytes.
  RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Creates `name` below `parent` and fills it; skipped when it cannot be created.
template <typename Fill>
void WriteSubKey(HKEY parent, const wchar_t* name, REGSAM view, Fill fill) {
  HKEY key = nullptr;
  // Opens the key if it already exists, so registering again overwrites values in place. The name
  // may hold several levels, as kOpenCommand does, and the missing ones are created too.
  if (RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | view, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  fill(key);
  RegCloseKey(key);
}

// One class key, under either root, in the given registry view.
void WriteNamespaceClassKeys(HKEY root, const std::wstring& path, REGSAM view, const std::wstring& displayName,
                             const std::wstring& programPath) {
  HKEY key = nullptr;
  // The clean-up must come before the writes: ShellFolder is among the stale keys and is created
  // anew below, so deleting later would take its Attributes value away again. A class key that
  // does not exist yet just skips this step.
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_WRITE | view, &key) == ERROR_SUCCESS) {
    for (const wchar_t* stale : kStaleSubKeys) SHDeleteKeyW(key, stale);
    RegCloseKey(key);
  }
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | view, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  // A null value name means the key's default value, which Explorer shows as the class's name.
  SetText(key, nullptr, displayName);
  SetText(key, L"InfoTip", kComputerFolderDescription);
  SetText(key, L"TileInfo", kTileInfo);
  SetText(key, L"System.ItemAuthors", kComputerFolderDescription);
  // No icon index follows the path, so the program's first icon is used.
  WriteSubKey(key, L"DefaultIcon", view, [&](HKEY icon) { SetText(icon, nullptr, programPath, REG_EXPAND_SZ); });
  WriteSubKey(key, kOpenCommand, view, [&](HKEY command) { SetText(command, nullptr, QuotedCommand(programPath)); });
  WriteSubKey(key, L"ShellFolder", view, [](HKEY folder) {
    // Zero sets none of the shell's folder attribute flags.
    const DWORD attributes = 0;
    RegSetValueExW(folder, L"Attributes", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&attributes), sizeof attributes);
  });
  RegCloseKey(key);
}

// Deletes the class identifier's key below `parent`, when the parent opens.
void DeleteBelow(HKEY root, const wchar_t* parent, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, parent, 0, KEY_WRITE | view, &key) != ERROR_SUCCESS) return;
  // Removes the class key with everything below it, which a plain key delete would refuse while
  // sub-keys exist. Other classes under the parent stay untouched.
  SHDeleteKeyW(key, kComputerFolderClsid);
  RegCloseKey(key);
}

}  // namespace

// Falls back to the default name when the uninstall entry is missing, is not a plain string, is
// empty or does not fit in 260 characters with its terminator. The registration check calls this
// as well, so a renamed product counts as not registered and is written again.
std::wstring GetProductDisplayName() {
  wchar_t buffer[260] = {};
  DWORD type = 0, size = sizeof buffer;
  if (SHGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName", &type, buffer, &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return kDefaultProductDisplayName;
  std::wstring name(buffer, wcsnlen(buffer, std::min<size_t>(size / sizeof(wchar_t), std::size(buffer))));
  return name.empty() ? kDefaultProductDisplayName : name;
}

// True only if tip, name and command all match exactly, case included. After the program moves
// from C:\A\x.exe to D:\B\x.exe the stored command still quotes the old path, so the result is
// false and the caller registers again.
bool IsComputerNamespaceFolderRegistered(const std::wstring& programPath, CLogWriter* log) {
  if (log != nullptr) log->Write(0, L"the windows version is %d\n", IsWindowsVersionAtLeast());
  const std::wstring entry = ReadText(HKEY_CURRENT_USER, Below(kNameSpace, kComputerFolderClsid), nullptr, kReadChars);
  if (entry.empty()) return false;  // no key, or no name in it
  const std::wstring machineClass = Below(kMachineClasses, kComputerFolderClsid);
  const std::wstring tip = ReadText(HKEY_CLASSES_ROOT, machineClass, L"InfoTip", kReadChars);
  const std::wstring command = ReadText(HKEY_CLASSES_ROOT, Below(machineClass.c_str(), kOpenCommand), nullptr, kReadChars);
  return tip == kComputerFolderDescription && entry == GetProductDisplayName() && command == QuotedCommand(programPath);
}

// The result tells whether the name-space key could be opened or created; class keys that could
// not be written do not change it.
bool RegisterComputerNamespaceFolder(const std::wstring& programPath) {
  const std::wstring displayName = GetProductDisplayName();
  // The class is written before the name-space entry that refers to it, so Explorer does not meet
  // an entry whose class is still absent.
  WriteNamespaceClassKeys(HKEY_CURRENT_USER, Below(kUserClasses, kComputerFolderClsid), KEY_WOW64_64KEY, displayName,
                          programPath);
  WriteNamespaceClassKeys(HKEY_CLASSES_ROOT, Below(kMachineClasses, kComputerFolderClsid), KEY_WOW64_32KEY, displayName,
                          programPath);
  HKEY nameSpace = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kNameSpace, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &nameSpace,
                      nullptr) != ERROR_SUCCESS)
    return false;
  // The sub-key's name is the class identifier that ties the entry to its class; its default value
  // is the name the check reads back.
  WriteSubKey(nameSpace, kComputerFolderClsid, 0, [&](HKEY entry) { SetText(entry, nullptr, displayName); });
  RegCloseKey(nameSpace);
  NotifyComputerFolderChanged();
  return true;
}

// Can run when nothing is registered: parents that do not open are skipped and failed deletes are
// ignored. The views match those used for writing, otherwise keys would stay behind.
void RemoveComputerNamespaceFolder() {
  DeleteBelow(HKEY_CLASSES_ROOT, kMachineClasses, KEY_WOW64_32KEY);
  DeleteBelow(HKEY_CURRENT_USER, kUserClasses, KEY_WOW64_64KEY);
  DeleteBelow(HKEY_CURRENT_USER, kNameSpace, 0);
  NotifyComputerFolderChanged();
}

void NotifyComputerFolderChanged() {
  LPITEMIDLIST computer = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer) != S_OK || computer == nullptr) return;
  // Asks Explorer to list the computer folder again, without waiting until the notice has been
  // handled. SHCNF_IDLIST says that the item is passed as an ID list, not as a path.
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_IDLIST | SHCNF_FLUSHNOWAIT, computer, nullptr);
  // The shell allocated the ID list for the caller, who must free it.
  ILFree(computer);
}

void ApplyComputerFolderSetting(bool show, CLogWriter* log) {
  if (!show) {
    RemoveComputerNamespaceFolder();
    return;
  }
  const std::wstring program = GetModuleFilePath().GetString();
  // When the stored values are already current, nothing is written and Explorer gets no notice.
  if (!IsComputerNamespaceFolderRegistered(program, log)) RegisterComputerNamespaceFolder(program);
}
