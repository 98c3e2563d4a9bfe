// What the group dialogs ask of the application: keeping the machine awake while an upload
// is prepared, the engine's sync state after it, the client's web links, and the client's
// picture viewer and properties window over group files. skydesk's application implements
// it; tests record the calls.
#pragma once
#include <string>
#include <vector>

#include "netdisk/file_records.h"
#include "win/types.h"

namespace skydesk {

class IGroupDialogHost {
 public:
  virtual ~IGroupDialogHost() = default;
  // Keeps the system from sleeping while any key is held (`on`) or lets go of one key.
  virtual void SetPreventSleep(const std::wstring& key, bool on) = 0;
  // The engine's sync status read afresh (not the copy of the last notice).
  virtual int RefreshSyncStatus() = 0;
  // Posts a sync state to the main window (its status icon follows it).
  virtual void PostSyncState(int state) = 0;
  // Opens one of the client's web links by its key text ("quninfo&gid=...&").
  virtual void OpenClientLink(const std::wstring& key) = 0;
  // Transfers run (false while the user has paused them): the file page offers no download
  // then and no drag of its rows starts.
  virtual bool IsSyncRunning() { return true; }

  // The client's picture viewer in its group mode over the group's cache paths `keys`, from
  // `start`, modal over `owner`; `last` is the picture it showed last. False when the
  // application has no viewer (the picture then opens as any other file).
  virtual bool ViewGroupPictures(HWND owner, const std::wstring& gid, const std::vector<std::wstring>& keys,
                                 const std::wstring& start, std::wstring& last) {
    (void)owner, (void)gid, (void)keys, (void)start, (void)last;
    return false;
  }
  // The client's properties window over cache paths of group items, modal over `owner`;
  // without one the properties command is not offered.
  // Group rows downloaded into a local folder (their cache paths, marked as group items) go to
  // the client's copy window, which first lists what lies in their folders in its waiting box;
  // false when the application has none (the group manager then downloads them itself).
  virtual bool CopyItemsToLocal(const std::vector<FileCopyItem>& items, const std::wstring& sourceFolder,
                                const std::wstring& target) {
    (void)items, (void)sourceFolder, (void)target;
    return false;
  }
  virtual bool HasPropertiesWindow() { return false; }
  virtual void ShowProperties(HWND owner, const std::vector<std::wstring>& keys) { (void)owner, (void)keys; }
};

}  // namespace skydesk
