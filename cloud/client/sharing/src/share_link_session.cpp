// The share-link dialog's decisions.
#include "sharing/share_link_session.h"

#include <cstring>

#include "win/clipboard.h"

namespace skydesk {

std::wstring ShareLinkText(const std::wstring& url, const std::wstring& password) {
  return password.empty() ? url : url + L"  访问密码 " + password;
}

std::wstring ShortenShareTitle(const std::wstring& title) {
  if (title.size() <= 20) return title;
  return title.substr(0, 10) + L"..." + title.substr(title.size() - 10);
}

std::wstring SharePreviewText(const std::wstring& title, const std::wstring& url, const std::wstring& password) {
  std::wstring text = L"<c #404040>发送内容：</c>我通过Vexa云盘给您分享了" + ShortenShareTitle(title) + L"，查看地址 " + url;
  if (!password.empty()) text += L" , 访问密码：" + password;
  return text;
}

std::wstring PasswordLabelText(const std::wstring& password) {
  return password.empty() ? std::wstring() : L"(访问密码：" + password + L")";
}

std::wstring CancelShareQuestion(bool severalItems) {
  return severalItems ? L"取消分享，将会使您选择的文件分享地址全部失效，无法再访问。\r\n\r\n您确定要取消分享吗？"
                      : L"取消分享后，该文件的分享地址全部失效，无法再访问。\r\n\r\n您确定要取消分享吗？";
}

bool CopyTextToClipboard(HWND owner, const std::wstring& text, const std::function<HGLOBAL(UINT, SIZE_T)>& allocate) {
  // The block is made before the clipboard is touched, so that a failure leaves it as it was.
  const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = allocate ? allocate(GHND, bytes) : GlobalAlloc(GHND, bytes);
  if (!block) return false;
  void* at = GlobalLock(block);
  if (!at) {
    GlobalFree(block);
    return false;
  }
  std::memcpy(at, text.c_str(), bytes);
  GlobalUnlock(block);
  if (!OpenClipboard(owner)) {
    GlobalFree(block);
    return false;
  }
  EmptyClipboard();
  const bool set = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  if (!set) GlobalFree(block);
  CloseClipboard();
  return set;
}

void ShareLinkSession::SetShareInfo(IShareEngine* engine, std::vector<std::wstring> paths, int policy) {
  engine_ = engine;
  paths_ = std::move(paths);
  policy_ = policy;
  policyApplied_ = false;
}

bool ShareLinkSession::SetExistingShare(IShareEngine* engine, const ExistingShare& share, int policy,
                                        const std::function<std::wstring(const std::wstring&)>& toLocal) {
  if (!engine) return false;
  fromExisting_ = true;
  multiFile_ = share.fileCount >= 2;
  existing_ = share;
  engine_ = engine;
  if (!multiFile_ && toLocal) paths_.push_back(toLocal(share.cloudPath));
  policy_ = policy;
  policyApplied_ = false;
  return true;
}

bool ShareLinkSession::Start() {
  if (fromExisting_) {
    link_ = ShareLinkInfo{};
    link_.state = kShareSucceeded;
    const size_t slash = existing_.cloudPath.find_last_of(L"/\\");
    link_.title = slash == std::wstring::npos ? existing_.cloudPath : existing_.cloudPath.substr(slash + 1);
    link_.url = existing_.url;
    const size_t last = existing_.url.rfind(L'/');
    link_.shortUrl = last == std::wstring::npos ? std::wstring() : existing_.url.substr(last + 1);
    link_.password = existing_.password;
    currentPassword_ = existing_.password;
    return true;
  }
  if (paths_.empty()) return false;
  if (!engine_) return true;  // stays "creating": nothing can be asked
  return engine_->CreateShare(paths_) != -1;
}

void ShareLinkSession::OnCreated(const ShareLinkInfo& info) {
  link_ = info;
  currentPassword_ = info.state == kShareSucceeded ? info.password : std::wstring();
  if (info.state == kShareSucceeded) {
    password_ = SharePasswordState{};
    password_.state = kShareSucceeded;
    password_.shortUrl = info.shortUrl;
    password_.password = info.password;
    if (!policyApplied_ && engine_) {
      if (policy_ == kRequirePassword && info.password.empty()) engine_->SetSharePassword(info.shortUrl, 1);
      if (policy_ == kRemovePassword && !info.password.empty()) engine_->SetSharePassword(info.shortUrl, 0);
    }
    MarkPaths(1);
  }
  policyApplied_ = true;
}

void ShareLinkSession::OnPassword(const SharePasswordState& state) {
  password_ = state;
  currentPassword_ = state.state == kShareSucceeded ? state.password : std::wstring();
  // The social sites and the copied text name the password in force.
  if (state.state == kShareSucceeded) link_.password = state.password;
}

bool ShareLinkSession::TogglePassword() {
  if (link_.shortUrl.empty() || !engine_) return false;
  engine_->SetSharePassword(link_.shortUrl, link_.password.empty() ? 1 : 0);
  return true;
}

bool ShareLinkSession::RequestCancel() {
  if (link_.shortUrl.empty() || !engine_) return false;
  // One item's shares go by its path; an item the engine no longer knows (deleted since)
  // still has this link, which is cancelled by itself.
  if (paths_.size() == 1 && !multiFile_ && engine_->CancelShareByPath(paths_.front()) != 0) return true;
  return engine_->CancelShare(link_.shortUrl) != 0;
}

void ShareLinkSession::OnCancelled(const ShareCancelState& state) {
  if (state.state == kShareSucceeded) MarkPaths(0);
}

bool ShareLinkSession::Send(const std::vector<std::wstring>& recipients, const std::wstring& remark) {
  if (recipients.empty() || !engine_) return false;
  return engine_->SendShareLink(link_.shortUrl, remark.substr(0, kMaxRemarkChars), recipients) != -1;
}

void ShareLinkSession::MarkPaths(int shared) {
  if (!engine_) return;
  for (const std::wstring& path : paths_) engine_->SetShareMark(path, shared);
}

}  // namespace skydesk
