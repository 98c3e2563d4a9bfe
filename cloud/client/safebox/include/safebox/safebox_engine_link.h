// The safe-box manager's engine binding over ZErozeimpl: the safe-box transfer queue of the
// engine's safe-box interface, its thumbnail folder, and what the group link already gives
// (mirror root, cloud paths, folder flags, thumbnail requests). The application hands every
// callback 4501 to the manager through ReadSafeBoxTransferRecord:
//
//   IBindingHost::OnSafeBoxTransfer(data, length)  (engine callback thread)
//     --ReadSafeBoxTransferRecord--> CCloudSafeBoxMgr::Instance().OnTransferEvent(event)
#pragma once
#include <cstdint>

#include "safebox/safebox_manager.h"

namespace desk {
class ZErozeimpl;
}

namespace skydesk {

// The 4501 record (2960 bytes: cloud path, node id, done flag, the item's value (its percent),
// error kind, error code); false when it is too short or names no path.
bool ReadSafeBoxTransferRecord(const void* data, uint32_t length, SafeBoxTransferEvent& out);

// The web address a link key of the service's pages ("sfile", "sfpwd", "fhistory&nid=7&",
// ...) opens: the engine's signed jump address to it (at most 1024 characters). Without an
// engine, a text that already is a web address ("http:", "https:") stands for itself;
// anything else gives "".
std::wstring WebLinkAddress(desk::ZErozeimpl& binding, const std::wstring& key);

class SafeBoxEngineLink : public ISafeBoxEngineBinding {
 public:
  explicit SafeBoxEngineLink(desk::ZErozeimpl& binding) : binding_(binding) {}

  std::wstring GetDiskRoot() override;
  void CleanSafeBoxThumbnails() override;
  void SetThumbSize(const std::wstring& sizeText) override;
  void AddThumbItems(const std::vector<GroupThumbItem>& items) override;
  std::wstring ToCloudPath(const std::wstring& localPath) override;
  int GetFolderFlag(const std::wstring& localPath) override;
  void SafeBoxAddDownload(const std::wstring& safeKey, const std::wstring& nid, const std::wstring& remotePath,
                          const std::wstring& localFolder) override;
  void SafeBoxCancelDownload(const std::wstring& nid, const std::wstring& remotePath, int deleteResume) override;
  void SafeBoxAddUpload(const std::wstring& safeKey, const std::wstring& remotePath,
                        const std::wstring& localFile) override;
  void SafeBoxCancelUpload(const std::wstring& remotePath) override;

 private:
  desk::ZErozeimpl& binding_;
};

}  // namespace skydesk
