// What the engine binding needs of the rest of skydesk: the application object's services,
// the managers of groups and the safe box, the local copy windows and the shell's new
// document templates. The application implements it; tests stand in for it. Every
// operation has a harmless default so that a host implements only what it has.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace desk {

// One of the shell's new-document templates.
struct NewDocumentTemplate {
  std::wstring typeName;      // "Text Document"
  std::wstring templateName;  // file name to create, "" to use "新建" + typeName
  std::wstring extension;     // ".txt"
};

class IBindingHost {
 public:
  virtual ~IBindingHost() = default;

  // ---- the application object ----
  // One line of the client log under a module tag ("must", "netdisk_ui").
  virtual void WriteLog(const std::wstring& /*tag*/, const std::wstring& /*line*/) {}
  // Code 404: the engine ended a sync run with nothing pending.
  virtual void PostSyncState(int /*state*/) {}
  // The login manager reports a signed-in user.
  virtual bool IsLogined() { return false; }
  // Started by the maker's desktop product, and the partner id it gave.
  virtual bool IsPartnerDesktop() { return false; }
  virtual std::wstring PartnerId() { return {}; }
  // The user's "ClearCache" setting (0 keeps the downloaded mirror).
  virtual int GetClearCache() { return 0; }
  // Releases every outstanding HTTP task of the client's command layer.
  virtual void ReleaseHttpTasks() {}
  // The automatic folder backup stops its queue.
  virtual void StopAutoBackupQueue() {}
  // The outside video player program is present beside the client.
  virtual bool IsPlayerPresent() { return false; }
  // A tip with the information icon.
  virtual void ShowTip(const std::wstring& /*text*/, const std::wstring& /*caption*/) {}
  // The engine's text for a failure the user must hear of (its worker thread).
  virtual void OnEngineErrorText(const std::wstring& /*text*/) {}

  // ---- groups (shared-group command object) ----
  // A local path in a group folder: its group id and group path.
  virtual bool GroupPathOf(const std::wstring& /*localPath*/, std::wstring& /*groupId*/, std::wstring& /*groupPath*/) {
    return false;
  }
  // The group's record for a group path: 1 folder, 0 file, -1 unknown.
  virtual int GroupIsFolder(const std::wstring& /*groupId*/, const std::wstring& /*groupPath*/) { return -1; }
  // Code 4001 (2960-byte record), on the engine's thread.
  virtual void OnGroupTransfer(const void* /*record*/, uint32_t /*length*/) {}

  // ---- the safe box (safe-box manager) ----
  virtual bool SafeBoxPathOf(const std::wstring& /*localPath*/, std::wstring& /*safeBoxPath*/) { return false; }
  virtual int SafeBoxIsFolder(const std::wstring& /*safeBoxPath*/) { return -1; }
  virtual int SafeBoxUpload(const std::vector<std::wstring>& /*safeBoxPaths*/, const std::wstring& /*target*/) { return 0; }
  // Code 4501 (2960-byte record), on the engine's thread.
  virtual void OnSafeBoxTransfer(const void* /*record*/, uint32_t /*length*/) {}

  // ---- local copy windows ----
  // Copies outside files into a mirror folder (the local copy window); its answer.
  virtual int RunLocalCopy(const std::vector<std::wstring>& /*sources*/, const std::wstring& /*target*/, void* /*callback*/, HWND /*parent*/) {
    return 0;
  }
  // The modal progress dialog of cloud copies and moves (mode 1 or 2).
  virtual int RunCloudFileOperate(const std::vector<std::wstring>& /*sources*/, const std::wstring& /*target*/, void* /*callback*/, int /*mode*/, HWND /*parent*/) {
    return 0;
  }

  // ---- the shell's new-document templates ----
  virtual std::vector<NewDocumentTemplate> NewDocumentTemplates() { return {}; }
  virtual bool CreateFromTemplate(const std::wstring& /*path*/, const NewDocumentTemplate& /*entry*/) { return false; }
};

}  // namespace desk
