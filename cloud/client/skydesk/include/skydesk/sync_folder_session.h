// The session's side of the sync folder: after the sign-in the companion gets the account
// and a hidden notify window (1537 -> OnSyncEngineReady); inside the sync hours the stored
// choice (uiconfig "SelectSyncPath": cloud folders, then the local sync folder, "|"
// between them) starts skysync; the session's end stops it and takes its traces away.
//
// Runs on the user-interface thread; the notify window belongs to it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui_config.h"
#include "skydesk/pockle_mgr.h"

namespace desk {

struct SyncFolderChoice {
  std::vector<std::wstring> folders;  // cloud folders
  std::wstring syncFolder;            // the local folder they are mirrored into
};

// "a|b|sync": every item but the last is a chosen folder, the last the sync folder; false
// (nothing chosen) unless there is at least one folder and a sync folder.
bool ParseSyncFolderSelection(const std::wstring& text, SyncFolderChoice& out);

// Whether skysync lies in "Pockle" below the program's folder.
bool IsPockleInstalled(const std::wstring& programDir);
// The same for the companion's program folder, looked at once per process.
bool IsPockleInstalled();

// The user's stored choice (uiconfig "SelectSyncPath"); false when none is stored.
bool GetSyncFolderSelection(CUIConfig& config, SyncFolderChoice& out);
// Stores the choice's text. An empty one (nothing chosen any more) also tells a bound
// skysync that its last pass no longer stands ("last_sync_ok" 0). Always 1.
int SetSyncFolderSelection(CUIConfig& config, CPockleMgr& companion, const std::wstring& text);

// What the sync folder asks of skyapi's binding: a cloud folder's path in the mirror, and
// whether the engine knows that path. Unset: the path as it is, known.
struct SyncEngineView {
  std::function<std::wstring(const std::wstring&)> toLocalPath;
  std::function<bool(const std::wstring&)> hasFile;
};
class ZErozeimpl;
SyncEngineView EngineViewOf(ZErozeimpl& engine);

// The stored choice checked against the engine: folders the engine no longer knows are
// dropped, a missing sync folder is made. When nothing is left (or the folder cannot be
// made) the choice is cleared and the folders' entries under "Computer" go; else what is
// kept is stored again. True with a valid choice: the kept cloud folders, their mirrors.
bool ReviewSyncFolderSelection(CUIConfig& config, CPockleMgr& companion, const SyncEngineView& engine,
                               SyncFolderChoice& kept, std::vector<std::wstring>& mirrors);

// What enabling the sync folder does:
//   asked by the user:   4 nothing valid chosen (wizard, then the settings in state 1),
//                        5 chosen and on (settings in state 2), 6 chosen but off (state 3);
//   the session itself:  1 nothing chosen (nothing), 2 chosen and on (skysync signs in),
//                        3 chosen but off (the mutex is given back).
enum SyncFolderMode : int {
  kEnableNothing = 1,
  kEnableStart = 2,
  kEnableOff = 3,
  kEnableAskFirst = 4,
  kEnableAskOn = 5,
  kEnableAskOff = 6,
};
int SyncFolderMode(bool asked, bool valid, bool autoSync);

// Before any mode but 1: while skysync holds no status yet, the older stand-alone sync
// client must not hold the global mutex. When it does, auto-sync goes off and the mutex is
// given back; false.
bool ClaimSyncFolderFeature(CPockleMgr& companion, CUIConfig& config);

class CSyncFolderSession {
 public:
  using EngineView = SyncEngineView;
  // What the notify window passes on: 1538 (the state) and 1544 (a pass ended).
  struct Listener {
    std::function<void(int state)> onState;
    std::function<void()> onSyncDone;
  };

  CSyncFolderSession(CPockleMgr& companion, CUIConfig& config) : companion_(companion), config_(config) {}
  ~CSyncFolderSession() { End(); }
  CSyncFolderSession(const CSyncFolderSession&) = delete;
  CSyncFolderSession& operator=(const CSyncFolderSession&) = delete;

  // After the sign-in: the account goes to the companion (an empty nickname becomes the
  // account name, as the main window shows it) and the notify window is made.
  void Begin(const std::wstring& name, const std::wstring& qid, const std::wstring& nickname,
             const std::wstring& credential, const std::wstring& picturePath, Listener listener = {});
  // Inside the sync hours, with skysync installed: the stored choice is checked against
  // the engine and, with the feature on, the companion signs skysync in (modes 1 to 3 of
  // SyncFolderMode). True when it did.
  bool StartFromSelection(const EngineView& engine);
  // The sync hours' schedule (the session start, the main window's hour timer, a change of
  // the hours): entering the hours starts skysync from the stored choice once; leaving
  // them stops a bound skysync. True when skysync runs afterwards.
  bool FollowSyncHours(bool insideHours, const EngineView& engine);
  // The session's end: skysync stopped, its traces removed, the window gone.
  void End();
  HWND NotifyWindow() const { return window_; }

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  CPockleMgr& companion_;
  CUIConfig& config_;
  Listener listener_;
  HWND window_ = nullptr;
  bool insideHours_ = false;  // the schedule saw the sync hours begin
};

}  // namespace desk
