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

class CSyncFolderSession {
 public:
  // What the start asks of skyapi's binding: a cloud folder's path in the mirror, and
  // whether the engine knows that path.
  struct EngineView {
    std::function<std::wstring(const std::wstring&)> toLocalPath;
    std::function<bool(const std::wstring&)> hasFile;
  };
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
  // Inside the sync hours, with skysync installed and the feature on: the stored choice is
  // checked against the engine and the companion signs skysync in. True when it did.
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
