// SafeBoxBindingHost: the safe-box windows' host in skydesk, over the session's engine
// binding: the mirror root, cloud paths and transfer states of the user's space come from
// the engine; a safe-box file is opened from its cache copy by the desktop's opener; a web
// link key becomes the engine's signed address of the service's page (WebLinkAddress); the
// video mark follows the engine's type categories. The rest (message boxes, pickers, menus,
// modal runs) is the default host's; skydesk's main window adds its own parts.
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
  // Videos by the engine's type categories carry the video mark.
  bool IsPreviewableFile(const std::wstring& key) override;
  std::wstring LocalCopyOf(const std::wstring& key) override;
  void SetThumbSize(const std::wstring& size) override;
  void AddViewHandler(desk::NetDiskViewHandler* handler) override;
  void RemoveViewHandler(desk::NetDiskViewHandler* handler) override;

 private:
  desk::ZErozeimpl& binding_;
};

}  // namespace skydesk
