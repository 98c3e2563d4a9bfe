// SafeBoxBindingHost: the safe-box windows' host in skydesk, over the session's engine
// binding: the mirror root, cloud paths and transfer states of the user's space come from
// the engine; a safe-box file is opened from its cache copy by the desktop's opener; a web
// link key becomes the engine's signed address of the service's page (WebLinkAddress). The
// rest (message boxes, pickers, menus, modal runs) is the default host's.
#pragma once
#include "safebox/safebox_view_common.h"

namespace desk {
class ZErozeimpl;
}

namespace skydesk {

class SafeBoxBindingHost : public ISafeBoxViewHost {
 public:
  explicit SafeBoxBindingHost(desk::ZErozeimpl& binding) : binding_(binding) {}
  int TransferStateOf(const std::wstring& localPath) override;
  std::wstring DiskRoot() override;
  std::wstring ToCloudPath(const std::wstring& localPath) override;
  void OpenLocalFile(const std::wstring& localPath) override;
  void OpenLocalFileWith(const std::wstring& localPath, const std::wstring& program) override;
  void OpenWebLink(const std::wstring& key) override;
  void AddViewHandler(desk::NetDiskViewHandler* handler) override;
  void RemoveViewHandler(desk::NetDiskViewHandler* handler) override;

 private:
  desk::ZErozeimpl& binding_;
};

}  // namespace skydesk
