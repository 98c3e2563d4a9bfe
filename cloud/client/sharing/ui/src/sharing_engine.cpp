// The sharing windows' engine over the binding, and the opening of web links.
#include "sharing/sharing_engine.h"

#include <cwctype>

#include "binding/zeroze_impl.h"
#include "commands/cloud_cmd.h"
#include "win/user.h"

namespace skydesk {

// Each method hands its arguments unchanged to binding_ and returns what it answers, so result
// codes, sinks, observers and path mapping are the binding's own. Only RequestThumbnails adds a
// step, setting the picture size ahead of the request. The two free functions at the end don't
// touch the binding: OpenWebLink passes a url to the shell only after IsWebLink has accepted its
// scheme.
int BindingSharingEngine::CreateShare(const std::vector<std::wstring>& paths) { return binding_.CreateShare(paths); }
int BindingSharingEngine::CancelShare(const std::wstring& shortUrl) { return binding_.CancelShare(shortUrl); }
int BindingSharingEngine::CancelShareByPath(const std::wstring& path) { return binding_.CancelShareByPath(path); }
int BindingSharingEngine::SetSharePassword(const std::wstring& shortUrl, int enable) {
  return binding_.SetSharePassword(shortUrl, enable);
}
int BindingSharingEngine::SendShareLink(const std::wstring& shortUrl, const std::wstring& remark,
                                        const std::vector<std::wstring>& recipients) {
  return binding_.SendShareLink(shortUrl, remark, recipients);
}

void BindingSharingEngine::SetShareMark(const std::wstring& path, int shared) { binding_.SetShareMark(path, shared); }

void BindingSharingEngine::SetShareSink(desk::IShareResultSink* sink) { binding_.SetShareSink(sink); }
void BindingSharingEngine::SetShareListSink(desk::IShareListSink* sink) { binding_.SetShareListSink(sink); }
int BindingSharingEngine::GetShareList() { return binding_.GetShareList(); }
std::wstring BindingSharingEngine::ToLocalPath(const std::wstring& cloudPath) { return binding_.ToLocalPath(cloudPath); }
std::wstring BindingSharingEngine::ToCloudPath(const std::wstring& localPath) { return binding_.ToCloudPath(localPath); }
void BindingSharingEngine::AddViewObserver(desk::NetDiskViewHandler* observer) { binding_.AddObserver(observer); }
void BindingSharingEngine::RemoveViewObserver(desk::NetDiskViewHandler* observer) { binding_.RemoveObserver(observer); }
void BindingSharingEngine::RequestThumbnails(const std::vector<std::wstring>& localPaths, const std::wstring& size) {
  // The size goes first so that it is in place when the paths are asked for. An empty list leaves
  // the size as it was, but is still passed on below.
  if (!localPaths.empty()) binding_.SetThumbSize(size);
  binding_.RequestThumbnails(localPaths);
}

bool BindingSharingEngine::IsNavigationPending() { return binding_.IsNavigationPending(); }

bool IsWebLink(const std::wstring& url) {
  std::wstring head;
  for (size_t i = 0; i < url.size() && i < 8; ++i) head += static_cast<wchar_t>(std::towlower(url[i]));
  const auto starts = [&](const wchar_t* scheme, size_t n) { return head.compare(0, n, scheme) == 0 && url.size() > n; };
  return starts(L"http://", 7) || starts(L"https://", 8);
}

bool OpenWebLink(HWND owner, const std::wstring& url) {
  // A share's url comes from the service; only web addresses reach the shell, never a
  // file, a program or another scheme's handler.
  if (!IsWebLink(url)) return false;
  // True tells the caller that the url was handed over here, false that nothing was started.
  DoShellExecute(owner, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return true;
}

}  // namespace skydesk
