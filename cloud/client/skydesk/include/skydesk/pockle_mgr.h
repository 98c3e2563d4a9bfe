// CPockleMgr: skydesk's side of the sync folder. It loads skysync from "Pockle/skysync.so"
// beside the program (through the signed-module check), hands it the account and the folder
// choice, forwards its callbacks as posted messages, and dresses the mirrored folders for
// the file manager: a desktop.ini naming the account in every mirror folder (skybar's
// account table reads its [Vexacloud] qid) and up to five entries under "Computer".
//
//   unbound --BindSyncEngine--> bound --LoginSyncEngine (request 0)--> signing in
//     --code 101 -> 1537 -> OnSyncEngineReady--> ready: folders dressed, sync path handed
//     over, cloud bar window made, request 2 --codes 100/103/110 forwarded--> syncing
//     --StopSync: request 3, bar window closed, unbound, every trace removed--> unbound
//
// Threads: SyncCallback runs on skysync's threads and only copies and posts; everything
// else runs on the user-interface thread (the notify window's), so the companion has no
// lock. The status copy posted with 1540 belongs to the receiver (TakePostedStatus).
#pragma once
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "win/user.h"

namespace skysync {
class ISync3;
struct SyncStatusRecord;
}  // namespace skysync

namespace desk {

class CZizudOduWnd;

// Messages the companion posts.
enum PockleMessage : UINT {
  WM_POCKLE_ENGINE_READY = WM_USER + 513,  // 1537: skysync signed in (code 101)
  WM_POCKLE_SYNC_STATE = WM_USER + 514,    // 1538: wParam = the status record's state
  WM_POCKLE_STATUS = WM_USER + 516,        // 1540: lParam = the number of a copy of the status record
  WM_POCKLE_SYNC_DONE = WM_USER + 520,     // 1544: skysync reported code 110
};

// The state the companion reports after a stop, and the engine's transfer states.
inline constexpr int kPockleStateStopped = 5;
inline constexpr int kPockleStateDownloading = 3;
inline constexpr int kPockleStateUploading = 4;

inline constexpr const wchar_t* kPockleInstanceMutex = L"Global\\{FDAA3A5C-E01C-40b0-B2D5-EC417AC98C25}";
inline constexpr int kFolderEntryCount = 5;

// A folder name as the sync-folder choices compare them: without regard to letter case.
std::wstring FolderNameKey(const std::wstring& name);

// The CLSID of a folder entry index, empty for an index outside 0..4.
std::wstring FolderEntryClsid(int index);

// Takes the status copy a WM_POCKLE_STATUS carries; null for a number this process did not
// hand out (another process posted it) or one taken already.
std::unique_ptr<skysync::SyncStatusRecord> TakePostedStatus(LPARAM lParam);

class CPockleMgr {
 public:
  CPockleMgr();
  ~CPockleMgr();  // StopSync without notification, when anything is left to stop
  CPockleMgr(const CPockleMgr&) = delete;
  CPockleMgr& operator=(const CPockleMgr&) = delete;

  // The process's companion, made on first use.
  static CPockleMgr& Instance();

  // ---- where things are (the program's folder by default; tests move them) ----
  void SetProgramDir(const std::wstring& folder) { programDir_ = folder; }
  std::wstring ProgramDir() const;
  // "Pockle/skysync.so" beside the program.
  std::wstring SyncEnginePath() const;
  // The account's uiconfig.ini (section "setting" holds the shown-in-Computer switches).
  void SetUserConfigFile(const std::wstring& file) { userConfigFile_ = file; }
  // The window that receives 1537, 1538 and 1544.
  void SetNotifyWindow(HWND window) { notifyWindow_.store(window); }
  HWND NotifyWindow() const { return notifyWindow_.load(); }
  // The device monitor's window: it hears 1538 (the state, 5 when the companion stops),
  // 1544 and, only when no notify window takes it (one of them starts the folders), 1537.
  void SetMonitorHwnd(HWND window) { monitorWindow_.store(window); }
  HWND MonitorHwnd() const { return monitorWindow_.load(); }
  // The cloud bar window: made when the engine is ready, closed by StopSync. Without a
  // maker no window is made and the status copies of 1540 are not made either.
  void SetCloudBarWindowMaker(std::function<HWND()> make, std::function<void()> close) {
    makeCloudBar_ = std::move(make);
    closeCloudBar_ = std::move(close);
  }
  // The program's cloud bar window as that maker: created when the engine is ready (its
  // strips then read this companion's status), or, made already, it tells the bars to load
  // the account table again from the files just written; closed by StopSync; null: none any more.
  void UseCloudBarWindow(CZizudOduWnd* window);

  // ---- engine binding and sign-in ----
  bool BindSyncEngine();
  int UnbindSyncEngine();
  bool IsBound() const { return sync_ != nullptr; }
  // The account values the engine login needs, and the picture the cloud bar shows.
  int SetUserInfo(const std::wstring& name, const std::wstring& qid, const std::wstring& nickname,
                  const std::wstring& credential, const std::wstring& picturePath);
  const std::wstring& AccountId() const { return qid_; }
  const std::wstring& PicturePath() const { return picture_; }
  // Starts the engine for a folder choice (each folder's path in the mirror; only its last
  // name component is used) and the local sync folder.
  bool LoginSyncEngine(const std::vector<std::wstring>& folders, const std::wstring& syncFolder);
  // The transfer limits of skydesk's settings (KB/s, 0 = none). skysync keeps settings of
  // its own: a bound skysync takes them at once, and every sign-in hands them again (skysync
  // also stores them for its next start). Until they are set skysync keeps its own.
  void SetSpeedLimits(int uploadKb, int downloadKb);
  // The limit handed to skysync (KB/s, 0 = none); -1 while none was set.
  int SpeedLimit(bool upload) const { return limitsSet_ ? (upload ? limitUp_ : limitDown_) : -1; }
  // On 1537: the folders are made and dressed, syncing starts.
  void OnSyncEngineReady();
  // Request 3, cloud bar window closed, unbound; with notify, 1538 with state 5. 1.
  int StopSync(bool notify);
  // skysync's callback (context: the companion). Always 1.
  static int SyncCallback(void* context, int32_t code, int32_t size, const void* data);

  skysync::SyncStatusRecord* GetSyncStatus(skysync::SyncStatusRecord* record);
  // Puts a file of the sync folder first in skysync's uploads; false while unbound.
  bool FastUpload(const std::wstring& path);
  bool IsSyncStateFive();
  bool IsTransferring();
  void ResetLastSyncOk();

  const std::vector<std::wstring>& Folders() const { return folders_; }
  const std::wstring& SyncFolder() const { return syncFolder_; }
  // Every chosen folder followed by "|", then the sync folder; empty without both.
  std::wstring GetSelectionText() const;
  // The sync folder joined with the cloud folder's last name component.
  std::wstring GetMirrorPath(const std::wstring& cloudFolder) const;

  // ---- notify windows of the settings dialog ----
  void AddNotifyWindow(HWND window);
  void RemoveNotifyWindow(HWND window);
  void BroadcastToNotifyWindows(UINT message, WPARAM wParam, LPARAM lParam);

  // ---- the older stand-alone sync client's mutex ----
  // False when the mutex existed already (that client runs) or cannot be made.
  bool AcquireGlobalInstanceMutex();
  int ReleaseInstanceMutex();
  bool HoldsInstanceMutex() const { return mutex_ != nullptr; }

  // ---- dressing the folders ----
  // The product icon of the mirror folders.
  std::wstring IconPath() const;
  // True when the desktop.ini was (re)written; one that already names the icon and the
  // account is left as it is.
  bool WriteFolderDesktopIni(const std::wstring& folder, const std::wstring& qid, const std::wstring& nickname,
                             const std::wstring& name);
  bool RegisterFolderEntry(const std::wstring& folder, int index);
  void RemoveFolderEntry(int index);
  void RemoveFolderEntryByName(const std::wstring& name);
  bool FindFolderEntry(const std::wstring& name, int& index) const;
  int FirstFreeFolderEntry() const;
  void RemoveFolderEntries();
  bool IsFolderShownInComputer(const std::wstring& name) const;
  void SetFolderShownInComputer(const std::wstring& name, bool shown);

  // ---- the file manager's modules ----
  // Set while the sync-folder settings are open: an engine that gets ready then also checks
  // the modules' registration.
  void SetSettingsOpen(bool open) { settingsOpen_ = open; }
  bool SettingsOpen() const { return settingsOpen_; }
  // The program started again for the registration (the running one by default).
  void SetSelfProgram(const std::wstring& program) { selfProgram_ = program; }
  // Starts the worker that runs ShellModuleCheck once, unless it runs already or the
  // registration was started before.
  void StartShellModuleCheck();
  // When skybar is registered from another folder than the program's: starts the program
  // again with "/zizudodu" (only a program that passes the signature check) and, once
  // started, sets the module-check flag, after which the check does nothing any more.
  void ShellModuleCheck();
  bool ModuleCheckDone() const { return moduleCheckDone_.load(); }
  // Waits for the worker of StartShellModuleCheck to end (it waits up to 30 s for the
  // registration it started).
  void JoinShellModuleCheck();

 private:
  // The loaded module and its two entry points.
  struct Loader {
    HMODULE module = nullptr;
    skysync::ISync3* (*init)(const wchar_t*) = nullptr;
    int (*uninit)(skysync::ISync3*) = nullptr;
  };
  bool LoadEngine(const std::wstring& path);
  void PostToNotifyWindow(UINT message, WPARAM wParam, LPARAM lParam);
  void PostToMonitorWindow(UINT message, WPARAM wParam);
  void PostStatusToCloudBar(const void* data);
  void HandSpeedLimits();

  std::wstring programDir_, userConfigFile_;
  Loader loader_;
  skysync::ISync3* sync_ = nullptr;
  HANDLE mutex_ = nullptr;
  // Read by SyncCallback on skysync's threads, set on the user-interface thread.
  std::atomic<HWND> notifyWindow_{nullptr};
  std::atomic<HWND> monitorWindow_{nullptr};
  std::atomic<HWND> cloudBar_{nullptr};
  std::function<HWND()> makeCloudBar_;
  std::function<void()> closeCloudBar_;
  std::set<HWND> notifyWindows_;
  std::vector<std::wstring> folders_;
  std::wstring syncFolder_;
  std::array<std::wstring, kFolderEntryCount> entries_;  // lower-case names by index
  std::vector<std::wstring> desktopInis_;                // written since the engine was bound
  std::wstring name_, qid_, nickname_, credential_, picture_;
  bool limitsSet_ = false;
  int limitUp_ = 0, limitDown_ = 0;
  bool settingsOpen_ = false;
  std::wstring selfProgram_;
  // The worker reads the program's folder and the program; both are set before it starts.
  std::atomic<bool> moduleCheckDone_{false};
  std::atomic<bool> moduleCheckRunning_{false};
  std::thread moduleChecker_;
};

}  // namespace desk
