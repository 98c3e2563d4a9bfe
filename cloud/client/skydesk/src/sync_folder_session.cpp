// The session's side of the sync folder.
#include "skydesk/sync_folder_session.h"

#include "foundation/text_split.h"
#include "binding/zeroze_impl.h"
#include "owned_window.h"
#include "win/shell.h"

namespace desk {

bool ParseSyncFolderSelection(const std::wstring& text, SyncFolderChoice& out) {
  out = SyncFolderChoice{};
  std::vector<CString> items;
  if (SplitByString(L"|", text.c_str(), items) < 2) return false;
  out.syncFolder = items.back().GetString();
  items.pop_back();
  for (const CString& item : items) out.folders.emplace_back(item.GetString());
  return true;
}

bool IsPockleInstalled(const std::wstring& programDir) {
  const std::wstring path = programDir + L"/Pockle/skysync.so";
  return PathFileExistsW(path.c_str()) && !PathIsDirectoryW(path.c_str());
}

bool IsPockleInstalled() {
  static const bool installed = IsPockleInstalled(CPockleMgr::Instance().ProgramDir());
  return installed;
}

bool GetSyncFolderSelection(CUIConfig& config, SyncFolderChoice& out) {
  return ParseSyncFolderSelection(config.GetSelectSyncPath().GetString(), out);
}

int SetSyncFolderSelection(CUIConfig& config, CPockleMgr& companion, const std::wstring& text) {
  config.SetSelectSyncPath(text.c_str());
  if (text.empty()) companion.ResetLastSyncOk();
  return 1;
}

SyncEngineView EngineViewOf(ZErozeimpl& engine) {
  return {[&engine](const std::wstring& folder) { return engine.ToLocalPath(folder); },
          [&engine](const std::wstring& local) { return engine.HasFile(local) == 1; }};
}

bool ReviewSyncFolderSelection(CUIConfig& config, CPockleMgr& companion, const SyncEngineView& engine,
                               SyncFolderChoice& kept, std::vector<std::wstring>& mirrors) {
  kept = SyncFolderChoice{};
  mirrors.clear();
  SyncFolderChoice stored;
  if (!GetSyncFolderSelection(config, stored)) return false;
  // Only folders the engine still knows stay chosen.
  for (const std::wstring& folder : stored.folders) {
    const std::wstring local = engine.toLocalPath ? engine.toLocalPath(folder) : folder;
    if (local.empty() || (engine.hasFile && !engine.hasFile(local))) continue;
    kept.folders.push_back(folder);
    mirrors.push_back(local);
  }
  kept.syncFolder = stored.syncFolder;
  if (!PathIsDirectoryW(kept.syncFolder.c_str())) SHCreateDirectoryExW(nullptr, kept.syncFolder.c_str(), nullptr);
  if (kept.folders.empty() || !PathIsDirectoryW(kept.syncFolder.c_str())) {
    // The choice names nothing that can be mirrored any more.
    SetSyncFolderSelection(config, companion, L"");
    companion.RemoveFolderEntries();
    kept = SyncFolderChoice{};
    mirrors.clear();
    return false;
  }
  std::wstring text;
  for (const std::wstring& folder : kept.folders) text += folder + L"|";
  SetSyncFolderSelection(config, companion, text + kept.syncFolder);
  return true;
}

int SyncFolderMode(bool asked, bool valid, bool autoSync) {
  if (asked) return valid ? (autoSync ? kEnableAskOn : kEnableAskOff) : kEnableAskFirst;
  return valid ? (autoSync ? kEnableStart : kEnableOff) : kEnableNothing;
}

bool ClaimSyncFolderFeature(CPockleMgr& companion, CUIConfig& config) {
  if (companion.IsBound() || companion.HoldsInstanceMutex() || companion.AcquireGlobalInstanceMutex()) return true;
  // The older stand-alone sync client holds the mutex while it runs: the feature gives way.
  config.SetAutoSync(0);
  companion.ReleaseInstanceMutex();
  return false;
}

void CSyncFolderSession::Begin(const std::wstring& name, const std::wstring& qid, const std::wstring& nickname,
                               const std::wstring& credential, const std::wstring& picturePath, Listener listener) {
  companion_.SetUserInfo(name, qid, nickname.empty() ? name : nickname, credential, picturePath);
  companion_.SetUserConfigFile(config_.GetUserFile().GetString());
  companion_.SetSpeedLimits(config_.GetSpeedLimitUp(), config_.GetSpeedLimitDown());
  listener_ = std::move(listener);
  if (window_ == nullptr) window_ = CreateOwnedWindow(L"skydesk_PockleNotify", &CSyncFolderSession::Proc, this, HWND_MESSAGE);
  companion_.SetNotifyWindow(window_);
}

bool CSyncFolderSession::StartFromSelection(const EngineView& engine) {
  if (!IsPockleInstalled(companion_.ProgramDir()) || companion_.IsBound()) return false;
  SyncFolderChoice kept;
  std::vector<std::wstring> mirrors;
  const bool valid = ReviewSyncFolderSelection(config_, companion_, engine, kept, mirrors);
  const int mode = SyncFolderMode(false, valid, config_.GetAutoSync() != 0);
  if (mode == kEnableNothing || !ClaimSyncFolderFeature(companion_, config_)) return false;
  if (mode == kEnableOff) {
    companion_.ReleaseInstanceMutex();
    return false;
  }
  return companion_.LoginSyncEngine(mirrors, kept.syncFolder);
}

bool CSyncFolderSession::FollowSyncHours(bool insideHours, const EngineView& engine) {
  if (insideHours && !insideHours_) {
    insideHours_ = true;
    StartFromSelection(engine);
  } else if (!insideHours && insideHours_) {
    insideHours_ = false;
    if (companion_.IsBound()) companion_.StopSync(false);
  }
  return companion_.IsBound();
}

void CSyncFolderSession::End() {
  companion_.StopSync(false);
  if (companion_.NotifyWindow() == window_) companion_.SetNotifyWindow(nullptr);
  DestroyOwnedWindow(window_);
}

LRESULT CSyncFolderSession::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = OwnerOf<CSyncFolderSession>(hwnd);
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_POCKLE_ENGINE_READY:
      self->companion_.OnSyncEngineReady();
      return 0;
    case WM_POCKLE_SYNC_STATE:
      if (self->listener_.onState) self->listener_.onState(static_cast<int>(wParam));
      return 0;
    case WM_POCKLE_SYNC_DONE:
      if (self->listener_.onSyncDone) self->listener_.onSyncDone();
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace desk
