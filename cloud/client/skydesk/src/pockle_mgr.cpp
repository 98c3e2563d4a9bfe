// The sync-folder companion: skysync's binding, its callbacks, and the desktop.ini files and
// "Computer" entries of the mirrored folders.
#include "skydesk/pockle_mgr.h"

#include <algorithm>
#include <cstring>

#include "foundation/posted_records.h"
#include "foundation/text_format.h"
#include "netdisk/computer_folder.h"
#include "public/public_dll.h"
#include "skydesk/cloud_bar.h"
#include "skydesk/shell_modules.h"
#include "sync/interface.h"
#include "win/error.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/module.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/shellnotify.h"
#include "win/sync.h"

namespace desk {
namespace {

using skysync::SyncStatusRecord;

constexpr std::array<const wchar_t*, kFolderEntryCount> kEntryClsids = {
    L"{01249E9F-88FF-45d5-82DB-A1BEE06E123D}", L"{01249E9F-88FF-45d5-82DB-A1BEE06E123E}",
    L"{01249E9F-88FF-45d5-82DB-A1BEE06E123F}", L"{01249E9F-88FF-45d5-82DB-A1BEE06E1240}",
    L"{01249E9F-88FF-45d5-82DB-A1BEE06E1241}"};
constexpr const wchar_t* kNameSpaceKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace";
// The shell's folder-shortcut object that opens the entry's target folder.
constexpr const wchar_t* kFolderShortcutClsid = L"{0AFACED1-E828-11D1-9187-B532F1E9575D}";
constexpr DWORD kEntryAttributes = 0xF8800108;
// Engine requests of ISync3::UserRequest.
constexpr int kRequestSignIn = 0, kRequestStartSync = 2, kRequestStop = 3;
// How long the module check waits for the registration it started.
constexpr DWORD kRegistrationWaitMs = 30000;
// Values read back from a desktop.ini, in characters with the terminator.
constexpr DWORD kIniValueChars = 260;

std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (path.size() > 1 && (path.back() == L'/' || path.back() == L'\\')) path.pop_back();
  return path;
}

std::wstring LastComponent(const std::wstring& path) {
  const std::wstring trimmed = WithoutTrailingSeparators(path);
  const size_t cut = trimmed.find_last_of(L"/\\");
  return cut == std::wstring::npos ? trimmed : trimmed.substr(cut + 1);
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  return folder.back() == L'/' ? folder + name : folder + L"/" + name;
}

bool IsFolder(const std::wstring& path) { return !path.empty() && PathIsDirectoryW(path.c_str()); }

bool IsFile(const std::wstring& path) {
  return !path.empty() && PathFileExistsW(path.c_str()) && !PathIsDirectoryW(path.c_str());
}

std::wstring ReadIni(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[kIniValueChars] = {};
  GetPrivateProfileStringW(section, key, L"", buffer, kIniValueChars, file.c_str());
  return buffer;
}

void SetString(HKEY key, const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) {
  RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// A sub-key of `parent` with its default value (and further string values) set.
void WriteSubKey(HKEY parent, const wchar_t* name, const std::function<void(HKEY)>& fill) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(parent, name, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
  fill(key);
  RegCloseKey(key);
}

// The class of a folder entry under `root` (per-user or machine); false when the key
// cannot be made.
bool WriteEntryClass(HKEY root, const std::wstring& path, const std::wstring& displayName, const std::wstring& infoTip,
                     const std::wstring& icon, const std::wstring& target) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return false;
  SetString(key, nullptr, displayName);
  SetString(key, L"InfoTip", infoTip);
  WriteSubKey(key, L"DefaultIcon", [&](HKEY k) { SetString(k, nullptr, icon, REG_EXPAND_SZ); });
  WriteSubKey(key, L"InprocServer32", [](HKEY k) {
    SetString(k, nullptr, L"%SystemRoot%\\system32\\shdocvw.dll", REG_EXPAND_SZ);
    SetString(k, L"ThreadingModel", L"Apartment");
  });
  WriteSubKey(key, L"ShellFolder", [](HKEY k) {
    const DWORD attributes = kEntryAttributes;
    RegSetValueExW(k, L"Attributes", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&attributes), sizeof attributes);
    for (const wchar_t* flag : {L"WantsFORPARSING", L"QueryForOverlay", L"PinToNameSpaceTree"}) SetString(k, flag, L"");
  });
  WriteSubKey(key, L"Instance", [&](HKEY k) {
    SetString(k, L"CLSID", kFolderShortcutClsid);
    WriteSubKey(k, L"InitPropertyBag", [&](HKEY bag) { SetString(bag, L"Target", target); });
  });
  RegCloseKey(key);
  return true;
}

}  // namespace

std::wstring FolderNameKey(const std::wstring& name) {
  CString key = name.c_str();
  ToLowerText(key);
  return key.GetString();
}

std::wstring FolderEntryClsid(int index) {
  return index >= 0 && index < kFolderEntryCount ? kEntryClsids[static_cast<size_t>(index)] : L"";
}

std::unique_ptr<SyncStatusRecord> TakePostedStatus(LPARAM lParam) {
  return PostedRecords<SyncStatusRecord>::Take(static_cast<std::uintptr_t>(lParam));
}

CPockleMgr::CPockleMgr() = default;

CPockleMgr::~CPockleMgr() {
  JoinShellModuleCheck();
  // The process's companion goes at exit: only one that left something behind cleans up.
  const bool anyEntry = std::any_of(entries_.begin(), entries_.end(), [](const std::wstring& e) { return !e.empty(); });
  if (sync_ != nullptr || mutex_ != nullptr || anyEntry || !desktopInis_.empty()) StopSync(false);
}

CPockleMgr& CPockleMgr::Instance() {
  static CPockleMgr companion;
  return companion;
}

void CPockleMgr::UseCloudBarWindow(CZizudOduWnd* window) {
  if (window == nullptr) {
    SetCloudBarWindowMaker({}, {});
    return;
  }
  SetCloudBarWindowMaker(
      [window]() -> HWND {
        // The session makes its window at the sign-in, before the engine is ready: its reload
        // reached the bars before skysync's folder list and the mirrors' desktop.ini were
        // written, so a bar already showing a mirror found no account. They hear it again now.
        const bool made = window->Window() != nullptr;
        if (!window->Create()) return nullptr;
        if (made) window->TellBarsToReload();
        return window->Window();
      },
      [window] { window->Close(); });
}

std::wstring CPockleMgr::ProgramDir() const { return programDir_.empty() ? win::ProgramDir() : programDir_; }

std::wstring CPockleMgr::SyncEnginePath() const { return Join(Join(ProgramDir(), L"Pockle"), L"skysync.so"); }

// ---- engine binding -------------------------------------------------------------------

bool CPockleMgr::LoadEngine(const std::wstring& path) {
  if (loader_.module == nullptr) {
    // A module that fails the check is refused here; the verified loader alone would end
    // the program for it.
    if (!pub::IsModuleTrusted(path.c_str())) return false;
    loader_.module = pub::LoadVerifiedLibrary(path.c_str());
    if (loader_.module == nullptr) return false;
    loader_.init = reinterpret_cast<skysync::ISync3* (*)(const wchar_t*)>(GetProcAddress(loader_.module, "Sync3Init"));
    loader_.uninit = reinterpret_cast<int (*)(skysync::ISync3*)>(GetProcAddress(loader_.module, "Sync3Uninit"));
    if (loader_.init == nullptr || loader_.uninit == nullptr) return false;
    sync_ = loader_.init(L"2");
  }
  return sync_ != nullptr;
}

bool CPockleMgr::BindSyncEngine() {
  if (sync_ != nullptr) return true;
  if (LoadEngine(SyncEnginePath())) {
    sync_->SetCallback(&CPockleMgr::SyncCallback, this);
    return true;
  }
  UnbindSyncEngine();
  return false;
}

int CPockleMgr::UnbindSyncEngine() {
  if (sync_ != nullptr) {
    sync_->SetCallback(nullptr, nullptr);
    if (loader_.uninit != nullptr) loader_.uninit(sync_);
    sync_ = nullptr;
  }
  if (loader_.module != nullptr) FreeLibrary(loader_.module);
  loader_ = Loader{};
  folders_.clear();
  syncFolder_.clear();
  entries_.fill(L"");
  for (const std::wstring& ini : desktopInis_) {
    if (!IsFile(ini)) continue;
    // The "compare" section stays: it tells the settings later whose files the folder holds.
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    WritePrivateProfileStringW(L".ShellClassInfo", nullptr, nullptr, ini.c_str());
    WritePrivateProfileStringW(L"Vexacloud", nullptr, nullptr, ini.c_str());
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
  }
  desktopInis_.clear();
  RemoveFolderEntries();
  ReleaseInstanceMutex();
  return 1;
}

int CPockleMgr::SetUserInfo(const std::wstring& name, const std::wstring& qid, const std::wstring& nickname,
                            const std::wstring& credential, const std::wstring& picturePath) {
  name_ = name;
  qid_ = qid;
  nickname_ = nickname;
  credential_ = credential;
  picture_ = picturePath;
  return 1;
}

bool CPockleMgr::LoginSyncEngine(const std::vector<std::wstring>& folders, const std::wstring& syncFolder) {
  if (folders.empty() || syncFolder.empty()) return false;
  if (name_.empty() || qid_.empty() || nickname_.empty() || credential_.empty()) return false;
  if (!BindSyncEngine()) return false;
  sync_->SetUser(qid_.c_str(), 1);
  if (sync_->SetUserString(L"username", name_.c_str()) == 0) return false;
  sync_->SetPwd(credential_.c_str());
  if (sync_->SetUserString(L"nickname", nickname_.c_str()) == 0) return false;
  // After SetUser, which loads the limits skysync stored itself: skydesk's settings rule.
  HandSpeedLimits();
  // Kept without trailing separators: skybar takes each folder's last component from the
  // list handed to skysync, and a folder ending in "/" would name no mirror there.
  folders_.clear();
  for (const std::wstring& folder : folders) folders_.push_back(WithoutTrailingSeparators(folder));
  syncFolder_ = syncFolder;
  sync_->UserRequest(kRequestSignIn);
  return true;
}

void CPockleMgr::SetSpeedLimits(int uploadKb, int downloadKb) {
  limitsSet_ = true;
  limitUp_ = std::max(0, uploadKb);
  limitDown_ = std::max(0, downloadKb);
  HandSpeedLimits();
}

void CPockleMgr::HandSpeedLimits() {
  // skysync takes these keys at once (its HTTP library's limits) and writes them to its
  // user settings; without a user (before the sign-in) it takes nothing.
  if (sync_ == nullptr || !limitsSet_) return;
  sync_->SetUserInt(L"speed_limit_up", limitUp_);
  sync_->SetUserInt(L"speed_limit_down", limitDown_);
}

void CPockleMgr::OnSyncEngineReady() {
  if (sync_ == nullptr) return;
  if (!IsFolder(syncFolder_)) SHCreateDirectoryExW(nullptr, syncFolder_.c_str(), nullptr);
  // skysync takes each listed folder as a name within the sync folder (its include list):
  // the mirrors' names, not their paths in skyapi's cache, or it ignores every change.
  std::wstring list;
  for (size_t i = 0; i < folders_.size(); ++i) list += (i == 0 ? L"" : L"|") + LastComponent(folders_[i]);
  sync_->SetNimbalSyncPath(syncFolder_.c_str(), list.c_str());

  int entry = 0;
  for (const std::wstring& folder : folders_) {
    const std::wstring name = LastComponent(folder);
    const std::wstring mirror = Join(syncFolder_, name);
    if (!IsFolder(mirror)) SHCreateDirectoryExW(nullptr, mirror.c_str(), nullptr);
    WriteFolderDesktopIni(mirror, qid_, nickname_, name_);
    if (IsFolderShownInComputer(name)) RegisterFolderEntry(mirror, entry++);
  }
  // The cloud bar window first: skysync reports a pass's states as it runs them, and a
  // pass over a folder with nothing to do ends in a moment; a report made before the window
  // was known would be dropped and the strips would keep the state they had.
  if (cloudBar_.load() == nullptr && makeCloudBar_) cloudBar_.store(makeCloudBar_());
  if (settingsOpen_) StartShellModuleCheck();
  sync_->UserRequest(kRequestStartSync);
}

int CPockleMgr::StopSync(bool notify) {
  if (sync_ != nullptr) sync_->UserRequest(kRequestStop);
  // The window is forgotten first, so that a callback running now makes no copy for it.
  if (cloudBar_.exchange(nullptr) != nullptr && closeCloudBar_) closeCloudBar_();
  UnbindSyncEngine();
  if (notify) PostToNotifyWindow(WM_POCKLE_SYNC_STATE, kPockleStateStopped, 0);
  PostToMonitorWindow(WM_POCKLE_SYNC_STATE, kPockleStateStopped);
  return 1;
}

void CPockleMgr::PostToNotifyWindow(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = notifyWindow_.load();
  if (window != nullptr && IsWindow(window)) PostMessageW(window, message, wParam, lParam);
}

void CPockleMgr::PostToMonitorWindow(UINT message, WPARAM wParam) {
  const HWND window = monitorWindow_.load();
  if (window != nullptr && IsWindow(window)) PostMessageW(window, message, wParam, 0);
}

void CPockleMgr::PostStatusToCloudBar(const void* data) {
  const HWND bar = cloudBar_.load();
  if (data == nullptr || bar == nullptr || !IsWindow(bar)) return;
  auto copy = std::make_unique<SyncStatusRecord>();
  std::memcpy(copy.get(), data, sizeof(SyncStatusRecord));
  const std::uintptr_t id = PostedRecords<SyncStatusRecord>::Hand(std::move(copy));
  if (!PostMessageW(bar, WM_POCKLE_STATUS, 0, static_cast<LPARAM>(id))) PostedRecords<SyncStatusRecord>::Take(id);
}

int CPockleMgr::SyncCallback(void* context, int32_t code, int32_t size, const void* data) {
  auto* self = static_cast<CPockleMgr*>(context);
  if (self == nullptr) return 1;
  // A record shorter than the status record is not copied (its bytes would be read past).
  const void* status = data != nullptr && size >= static_cast<int32_t>(sizeof(SyncStatusRecord)) ? data : nullptr;
  switch (code) {
    case skysync::SYNCCB_STATUS: {
      self->PostStatusToCloudBar(status);
      int32_t state = 0;
      if (status != nullptr) std::memcpy(&state, status, sizeof state);
      self->PostToNotifyWindow(WM_POCKLE_SYNC_STATE, static_cast<WPARAM>(state), 0);
      self->PostToMonitorWindow(WM_POCKLE_SYNC_STATE, static_cast<WPARAM>(state));
      break;
    }
    case skysync::SYNCCB_USER_DETAIL_FAILED:  // the first user detail after a sign-in: signed in
      self->PostToNotifyWindow(WM_POCKLE_ENGINE_READY, 0, 0);
      // One of the two windows starts the folders, never both.
      if (self->NotifyWindow() == nullptr) self->PostToMonitorWindow(WM_POCKLE_ENGINE_READY, 0);
      break;
    case skysync::SYNCCB_STATUS_TICK:
      self->PostStatusToCloudBar(status);
      break;
    case skysync::SYNCCB_PASS_DONE:
      self->PostToNotifyWindow(WM_POCKLE_SYNC_DONE, 0, 0);
      self->PostToMonitorWindow(WM_POCKLE_SYNC_DONE, 0);
      break;
    default:
      break;
  }
  return 1;
}

SyncStatusRecord* CPockleMgr::GetSyncStatus(SyncStatusRecord* record) {
  if (record == nullptr) return record;
  std::memset(record, 0, sizeof(SyncStatusRecord));
  if (sync_ != nullptr) sync_->GetSyncStatus(record);
  return record;
}

bool CPockleMgr::FastUpload(const std::wstring& path) {
  if (sync_ == nullptr || path.empty()) return false;
  sync_->FastUpload(path.c_str());
  return true;
}

bool CPockleMgr::IsSyncStateFive() {
  if (sync_ == nullptr) return true;
  SyncStatusRecord record;
  return GetSyncStatus(&record)->publicState == kPockleStateStopped;
}

bool CPockleMgr::IsTransferring() {
  if (sync_ == nullptr) return false;
  SyncStatusRecord record;
  const int state = GetSyncStatus(&record)->publicState;
  return state == kPockleStateDownloading || state == kPockleStateUploading;
}

void CPockleMgr::ResetLastSyncOk() {
  if (sync_ != nullptr) sync_->SetUserInt(L"last_sync_ok", 0);
}

std::wstring CPockleMgr::GetSelectionText() const {
  if (folders_.empty() || syncFolder_.empty()) return {};
  std::wstring text;
  for (const std::wstring& folder : folders_) text += folder + L"|";
  return text + syncFolder_;
}

std::wstring CPockleMgr::GetMirrorPath(const std::wstring& cloudFolder) const {
  return syncFolder_.empty() ? std::wstring() : Join(syncFolder_, LastComponent(cloudFolder));
}

// ---- notify windows -------------------------------------------------------------------

void CPockleMgr::AddNotifyWindow(HWND window) {
  if (window != nullptr && IsWindow(window)) notifyWindows_.insert(window);
}

void CPockleMgr::RemoveNotifyWindow(HWND window) { notifyWindows_.erase(window); }

void CPockleMgr::BroadcastToNotifyWindows(UINT message, WPARAM wParam, LPARAM lParam) {
  const std::set<HWND> windows = notifyWindows_;  // a receiver may remove itself
  for (HWND window : windows)
    if (IsWindow(window)) SendMessageW(window, message, wParam, lParam);
}

// ---- the instance mutex ---------------------------------------------------------------

bool CPockleMgr::AcquireGlobalInstanceMutex() {
  if (mutex_ != nullptr) return true;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kPockleInstanceMutex);
  if (mutex == nullptr) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  mutex_ = mutex;
  return true;
}

int CPockleMgr::ReleaseInstanceMutex() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
  mutex_ = nullptr;
  return 1;
}

// ---- desktop.ini and the "Computer" entries -------------------------------------------

std::wstring CPockleMgr::IconPath() const { return Join(ProgramDir(), L"Pockle/icons/new_desktop_win7.ico"); }

bool CPockleMgr::WriteFolderDesktopIni(const std::wstring& folder, const std::wstring& qid, const std::wstring& nickname,
                                       const std::wstring& name) {
  if (folder.empty()) return false;
  const DWORD folderAttributes = GetFileAttributesW(folder.c_str());
  if (folderAttributes != INVALID_FILE_ATTRIBUTES)
    SetFileAttributesW(folder.c_str(), folderAttributes | FILE_ATTRIBUTE_READONLY);
  const std::wstring file = Join(folder, L"desktop.ini");
  if (std::find(desktopInis_.begin(), desktopInis_.end(), file) == desktopInis_.end()) desktopInis_.push_back(file);
  if (!PathFileExistsW(file.c_str())) {
    HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) CloseHandle(created);
  }
  const std::wstring icon = IconPath();
  if (ReadIni(file, L".ShellClassInfo", L"IconFile") == icon && ReadIni(file, L"Vexacloud", L"qid") == qid) return false;

  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  WritePrivateProfileStringW(L".ShellClassInfo", L"IconFile", icon.c_str(), file.c_str());
  WritePrivateProfileStringW(L".ShellClassInfo", L"IconIndex", L"0", file.c_str());
  WritePrivateProfileStringW(L"Vexacloud", L"qid", qid.c_str(), file.c_str());
  WritePrivateProfileStringW(L"Vexacloud", L"nickname", nickname.c_str(), file.c_str());
  WritePrivateProfileStringW(L"Vexacloud", L"name", name.c_str(), file.c_str());
  WritePrivateProfileStringW(L"compare", L"qid", qid.c_str(), file.c_str());
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
  SHChangeNotify(SHCNE_UPDATEITEM | SHCNE_UPDATEDIR, SHCNF_PATHW, file.c_str(), nullptr);
  return true;
}

bool CPockleMgr::RegisterFolderEntry(const std::wstring& folder, int index) {
  const std::wstring clsid = FolderEntryClsid(index);
  if (clsid.empty()) return false;
  const std::wstring display = LastComponent(folder);
  entries_[static_cast<size_t>(index)] = FolderNameKey(display);
  const std::wstring icon = IconPath();
  WriteEntryClass(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\" + clsid, display, L"同步文件夹", icon, folder);
  // The machine's class only where this user may write it.
  WriteEntryClass(HKEY_CLASSES_ROOT, L"CLSID\\" + clsid, display, display, icon, folder);

  HKEY nameSpace = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kNameSpaceKey, 0, nullptr, 0, KEY_WRITE, nullptr, &nameSpace, nullptr) !=
      ERROR_SUCCESS)
    return false;
  WriteSubKey(nameSpace, clsid.c_str(), [&](HKEY k) { SetString(k, nullptr, display); });
  RegCloseKey(nameSpace);
  NotifyComputerFolderChanged();
  return true;
}

void CPockleMgr::RemoveFolderEntry(int index) {
  const std::wstring clsid = FolderEntryClsid(index);
  if (clsid.empty()) return;
  entries_[static_cast<size_t>(index)].clear();
  RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\CLSID\\" + clsid).c_str());
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + clsid).c_str());
  HKEY nameSpace = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kNameSpaceKey, 0, KEY_WRITE, &nameSpace) == ERROR_SUCCESS) {
    RegDeleteTreeW(nameSpace, clsid.c_str());
    RegCloseKey(nameSpace);
  }
  NotifyComputerFolderChanged();
}

void CPockleMgr::RemoveFolderEntryByName(const std::wstring& name) {
  int index = -1;
  if (FindFolderEntry(name, index)) RemoveFolderEntry(index);
}

bool CPockleMgr::FindFolderEntry(const std::wstring& name, int& index) const {
  const std::wstring lower = FolderNameKey(name);
  for (int i = 0; i < kFolderEntryCount; ++i)
    if (!entries_[static_cast<size_t>(i)].empty() && entries_[static_cast<size_t>(i)] == lower) {
      index = i;
      return true;
    }
  return false;
}

int CPockleMgr::FirstFreeFolderEntry() const {
  for (int i = 0; i < kFolderEntryCount; ++i)
    if (entries_[static_cast<size_t>(i)].empty()) return i;
  return -1;
}

void CPockleMgr::RemoveFolderEntries() {
  for (int i = 0; i < kFolderEntryCount; ++i) RemoveFolderEntry(i);
  entries_.fill(L"");
}

bool CPockleMgr::IsFolderShownInComputer(const std::wstring& name) const {
  if (!IsFile(userConfigFile_)) return true;
  return GetPrivateProfileIntW(L"setting", name.c_str(), 1, userConfigFile_.c_str()) != 0;
}

void CPockleMgr::SetFolderShownInComputer(const std::wstring& name, bool shown) {
  if (!IsFile(userConfigFile_)) return;
  WritePrivateProfileStringW(L"setting", name.c_str(), shown ? L"1" : L"0", userConfigFile_.c_str());
}

// ---- the file manager's modules -----------------------------------------------------------

void CPockleMgr::StartShellModuleCheck() {
  if (moduleCheckDone_.load() || moduleCheckRunning_.load()) return;
  JoinShellModuleCheck();  // one that ended before
  moduleCheckRunning_.store(true);
  moduleChecker_ = std::thread([this] {
    ShellModuleCheck();
    moduleCheckRunning_.store(false);
  });
}

void CPockleMgr::JoinShellModuleCheck() {
  if (moduleChecker_.joinable()) moduleChecker_.join();
}

void CPockleMgr::ShellModuleCheck() {
  if (moduleCheckDone_.load()) return;
  if (!BarRegisteredElsewhere(RegisteredBarModule(), OwnBarModule(ProgramDir()))) return;
  // Only our own signed program is started for the registration.
  const std::wstring program = selfProgram_.empty() ? win::ProgramPath() : selfProgram_;
  if (!IsFile(program) || !pub::IsModuleTrusted(program.c_str())) return;
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof(run);
  run.fMask = SEE_MASK_NOCLOSEPROCESS;
  run.lpVerb = L"open";
  run.lpFile = program.c_str();
  run.lpParameters = L"/zizudodu";
  run.nShow = SW_HIDE;
  if (!ShellExecuteExW(&run)) return;
  moduleCheckDone_.store(true);
  // The registration takes a moment; the worker waits for it, never for long.
  if (run.hProcess != nullptr) {
    WaitForSingleObject(run.hProcess, kRegistrationWaitMs);
    CloseHandle(run.hProcess);
  }
}

}  // namespace desk
