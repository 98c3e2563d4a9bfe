// What the group dialogs ask of the application: keeping the machine awake while an upload
// is prepared, the engine's sync state after it, and the client's web links. skydesk's
// application implements it; tests record the calls.
#pragma once
#include <string>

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
};

}  // namespace skydesk
