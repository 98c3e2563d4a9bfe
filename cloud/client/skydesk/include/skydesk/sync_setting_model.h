// What the sync-folder settings dialog decides, apart from its window: the state it shows,
// when an edit counts as a change, the notes, the check of a local folder, the sync-time
// note, and applying or switching off through the companion.
//
//   1 off, nothing chosen --first choice--> 4 waiting for confirmation --apply--> 2 on
//   2 on, applied --edit--> 5 change waiting --apply--> 2;  an edit undone: 4 -> 1, 5 -> 2
//   any --switch off--> 3 (edited := applied);  everything removed and applied -> 1
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "skydesk/pockle_mgr.h"
#include "win/volumes.h"

namespace desk {

enum SyncSettingState : int {
  kSyncOffNothingChosen = 1,
  kSyncOnApplied = 2,
  kSyncSwitchedOff = 3,
  kSyncFirstChoiceWaiting = 4,
  kSyncChangeWaiting = 5,
};

// The note of a waiting state (4 or 5); empty for the others.
std::wstring SyncChangeNote(int state, size_t editedCount, size_t appliedCount);

// "云盘将在任一时段自动同步", or the hours when they are valid and not 0 to 24.
std::wstring SyncTimeNote(int beginHour, int endHour);

// Whether a local sync folder may be used; a refusal gives its warning (none for an empty
// folder). `volumes` are the machine's mounted volumes (their mount points are the drive
// roots). The checks run in order and stop at the first that fails.
bool CheckLocalSyncFolder(const std::wstring& folder, const std::wstring& cacheRoot,
                          const std::vector<win::VolumeEntry>& volumes, std::wstring& warning);

// The question asked before a cloud folder whose mirror folder exists is added: the mirror
// holds another account's files (its desktop.ini "compare" qid differs) or files of no
// account (no desktop.ini). Empty when the mirror is new or the account's own.
std::wstring MirrorQuestion(const std::wstring& mirror, const std::wstring& qid);

// The per-folder details' "确定": checked gives an existing mirror folder (local folder joined
// with the name) an entry under "Computer" at the first free index and marks it shown;
// unchecked removes its entry and marks it hidden. Nothing is registered when all five
// indexes are taken.
void ApplyFolderDetail(CPockleMgr& companion, const std::wstring& name, const std::wstring& localFolder, bool checked);

class CSyncSettingModel {
 public:
  explicit CSyncSettingModel(CPockleMgr& companion) : companion_(companion) {}

  void SetFolders(const std::vector<std::wstring>& folders, const std::wstring& localFolder);
  void SetMode(int state) { state_ = state; }
  int State() const { return state_; }
  const std::vector<std::wstring>& Edited() const { return edited_; }
  const std::wstring& EditedLocal() const { return editedLocal_; }
  const std::vector<std::wstring>& Applied() const { return applied_; }

  // Edits; each recomputes the state. AddFolder refuses a folder already chosen (compared
  // without regard to case) with its warning; empty when added.
  std::wstring AddFolder(const std::wstring& folder, const std::wstring& defaultLocal);
  void RemoveFolder(const std::wstring& folder);
  void SetLocalFolder(const std::wstring& folder);
  bool IsChanged() const;
  void Recompute();
  std::wstring Note() const { return SyncChangeNote(state_, edited_.size(), applied_.size()); }

  // Message 1542: switch off, or take the edited choice. Inside the sync hours the
  // companion is stopped and (unless switching off) signed in with the choice; outside
  // them only the choice is taken and the application starts it when the hours begin.
  // False when the companion refused to sign skysync in (the state stays as it was).
  struct UserSettings {
    std::function<void(const std::wstring&)> storeSelection;  // uiconfig SelectSyncPath
    std::function<void(int)> setAutoSync;                     // uiconfig AutoSync
    // A chosen cloud folder's path in the engine's local mirror, as skysync is given it
    // (the session's start maps the stored choice the same way); none: as chosen.
    std::function<std::wstring(const std::wstring&)> toLocalPath;
  };
  bool Apply(bool switchOff, bool insideSyncHours, const UserSettings& settings);
  // Switched off by the user (the switch button with auto-sync on): auto-sync off, stopped
  // (the notify window hears state 5), state 3.
  void SwitchOff(const UserSettings& settings);

 private:
  CPockleMgr& companion_;
  int state_ = kSyncOffNothingChosen;
  std::vector<std::wstring> applied_, edited_;
  std::wstring appliedLocal_, editedLocal_;
};

}  // namespace desk
