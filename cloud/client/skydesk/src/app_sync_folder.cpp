// The application's side of the sync folder: the stored choice, the auto-sync switch, the
// user's request for the feature and the session's own start as the sync hours begin.
#include "skydesk/app.h"
#include "skydesk/dlg_sync_setting.h"
#include "skydesk/main_dlg.h"
#include "skydesk/pockle_mgr.h"
#include "skydesk/session_backup.h"
#include "skydesk/sync_folder_session.h"

namespace desk {

bool CTaveloApp::GetSyncFolderSelection(std::vector<std::wstring>& folders, std::wstring& syncPath) {
  SyncFolderChoice choice;
  const bool valid = desk::GetSyncFolderSelection(config_, choice);
  folders = std::move(choice.folders);
  syncPath = std::move(choice.syncFolder);
  return valid;
}

int CTaveloApp::SetSyncFolderSelection(const std::wstring& text) {
  return desk::SetSyncFolderSelection(config_, CPockleMgr::Instance(), text);
}

int CTaveloApp::EnableSyncFolder(bool asked) {
  if (!asked) return syncFolder_ != nullptr && syncFolder_->StartFromSelection(EngineViewOf(engine_)) ? 1 : 0;
  const HWND owner = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
  SyncFolderOpener opener;
  opener.recordStat = [this](int event) { Backup().RecordStatEvent(event); };
  // Without a bound engine the choice is taken as stored (nothing can be checked).
  ZErozeimpl* engine = engine_.Engine() != nullptr ? &engine_ : nullptr;
  const int opened = OpenSyncFolderSettings(owner, CPockleMgr::Instance(), config_, state_, engine, opener);
  CheckSyncHours();  // the choice or the hours may have changed
  return opened;
}

void CTaveloApp::CheckSyncHours() {
  if (syncFolder_ == nullptr || !CanAct()) return;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  syncFolder_->FollowSyncHours(state_.IsInAutoSyncHours(now.wHour), EngineViewOf(engine_));
}

}  // namespace desk
