// What the sharing windows ask of the engine binding: the share-link operations of
// IShareEngine, the two share sinks, the share list and the path conversions. The windows
// take an ISharingEngine so that their tests can stand a fake in for the binding;
// BindingSharingEngine is the one over ZErozeimpl.
#pragma once
#include <string>
#include <vector>

#include "binding/view_handler.h"
#include "sharing/share_link_session.h"
#include "win/types.h"

namespace desk {
class ZErozeimpl;
}

namespace skydesk {

class ISharingEngine : public IShareEngine {
 public:
  // The share-link dialog's sink (codes 703-706) and the my-shares view's (703-705, 5005).
  virtual void SetShareSink(desk::IShareResultSink* sink) = 0;
  virtual void SetShareListSink(desk::IShareListSink* sink) = 0;
  // 0 when nothing was asked (no engine bound).
  virtual int GetShareList() = 0;
  virtual std::wstring ToLocalPath(const std::wstring& cloudPath) = 0;
  virtual std::wstring ToCloudPath(const std::wstring& localPath) = 0;
  // The binding's view observers: the my-shares view hears the thumbnails it asked for.
  virtual void AddViewObserver(desk::NetDiskViewHandler* observer) = 0;
  virtual void RemoveViewObserver(desk::NetDiskViewHandler* observer) = 0;
  // Asks the thumbnails of the mirror paths at `size` ("58_58"); an empty list cancels the
  // pull under way (the size is then left as it was).
  virtual void RequestThumbnails(const std::vector<std::wstring>& localPaths, const std::wstring& size) = 0;
  // True while the net-disk view's folder listing is under way.
  virtual bool IsNavigationPending() = 0;
};

class BindingSharingEngine : public ISharingEngine {
 public:
  explicit BindingSharingEngine(desk::ZErozeimpl& binding) : binding_(binding) {}

  int CreateShare(const std::vector<std::wstring>& paths) override;
  int CancelShare(const std::wstring& shortUrl) override;
  int CancelShareByPath(const std::wstring& path) override;
  int SetSharePassword(const std::wstring& shortUrl, int enable) override;
  int SendShareLink(const std::wstring& shortUrl, const std::wstring& remark,
                    const std::vector<std::wstring>& recipients) override;
  // The engine's status cache keeps the mark; the file views read it with the item.
  void SetShareMark(const std::wstring& path, int shared) override;
  void SetShareSink(desk::IShareResultSink* sink) override;
  void SetShareListSink(desk::IShareListSink* sink) override;
  int GetShareList() override;
  std::wstring ToLocalPath(const std::wstring& cloudPath) override;
  std::wstring ToCloudPath(const std::wstring& localPath) override;
  void AddViewObserver(desk::NetDiskViewHandler* observer) override;
  void RemoveViewObserver(desk::NetDiskViewHandler* observer) override;
  void RequestThumbnails(const std::vector<std::wstring>& localPaths, const std::wstring& size) override;
  bool IsNavigationPending() override;

 private:
  desk::ZErozeimpl& binding_;
};

// True for an absolute http or https address (letter case of the scheme ignored).
bool IsWebLink(const std::wstring& url);
// Opens an http or https address in the browser; anything else is refused (false).
bool OpenWebLink(HWND owner, const std::wstring& url);

}  // namespace skydesk
