// What the share-link dialog knows and decides, apart from its controls: the link being
// created or shown, its password, the password policy of the opener, cancelling and
// sending. The dialog feeds it the decoded results (share_records.h) on its own thread
// and draws what it answers; every engine request goes through IShareEngine.
//
//   creating --created ok--> created --cancelled ok--> closed
//            \-created failed--> failed
//
// A created result that comes again is shown again; the opener's password policy is
// applied only to the first one.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sharing/share_records.h"
#include "win/ole.h"
#include "win/types.h"

namespace skydesk {

// The engine binding's share operations as the dialog uses them (ZErozeimpl's).
class IShareEngine {
 public:
  virtual ~IShareEngine() = default;
  virtual int CreateShare(const std::vector<std::wstring>& paths) = 0;  // -1: refused at once
  virtual int CancelShare(const std::wstring& shortUrl) = 0;            // 0: not requested
  virtual int CancelShareByPath(const std::wstring& path) = 0;          // 0: not requested
  virtual int SetSharePassword(const std::wstring& shortUrl, int enable) = 0;
  virtual int SendShareLink(const std::wstring& shortUrl, const std::wstring& remark,
                            const std::vector<std::wstring>& recipients) = 0;  // -1: nothing sent
  virtual void SetShareMark(const std::wstring& path, int shared) = 0;
};

enum PasswordPolicy : int {
  kKeepPassword = 0,    // as the service made it
  kRemovePassword = 1,  // make sure there is none
  kRequirePassword = 2, // make sure there is one
};

// A share of the my-shares view opened again.
struct ExistingShare {
  std::wstring cloudPath;
  std::wstring url;
  std::wstring password;
  int64_t fileCount = 0;
};

// The dialog's texts.
constexpr const wchar_t* kCreatingText = L"正在获取分享地址，请稍候...";
constexpr const wchar_t* kCreateFailedText = L"地址获取失败，请稍候再试。";
constexpr const wchar_t* kSharedText = L"文件已成功分享";
constexpr const wchar_t* kAddPasswordText = L"给分享加访问密码";
constexpr const wchar_t* kRemovePasswordText = L"取消访问密码";
constexpr const wchar_t* kVerifyText = L"申请个人认证";
constexpr const wchar_t* kCopyFailedText = L"复制分享链接失败";
constexpr const wchar_t* kCancelFailedText = L"无法取消分享地址，请稍后重试。";
constexpr const wchar_t* kCancelledText = L"分享已经取消，其他人再也不能通过网页地址查看内容。";

// "%s  访问密码 %s" (two blanks) or the url alone: the text the copy button copies.
std::wstring ShareLinkText(const std::wstring& url, const std::wstring& password);
// A title longer than 20 characters: its first 10, "...", its last 10.
std::wstring ShortenShareTitle(const std::wstring& title);
// The message preview of the mail and SMS page.
std::wstring SharePreviewText(const std::wstring& title, const std::wstring& url, const std::wstring& password);
// "(访问密码：%s)" or empty.
std::wstring PasswordLabelText(const std::wstring& password);
// The confirmation before a cancel: the wording for several items or for one.
std::wstring CancelShareQuestion(bool severalItems);

// Puts the text on the clipboard as CF_UNICODETEXT. False, with the clipboard left as it
// was, when it cannot be opened or its memory cannot be had. `allocate` is GlobalAlloc
// unless a test gives another.
bool CopyTextToClipboard(HWND owner, const std::wstring& text,
                         const std::function<HGLOBAL(UINT, SIZE_T)>& allocate = {});

class ShareLinkSession {
 public:
  void SetShareInfo(IShareEngine* engine, std::vector<std::wstring> paths, int policy);
  // The local paths come from `toLocal` (the binding's ToLocalPath); a share of two or more
  // items keeps no path. False, and nothing changed, without an engine.
  bool SetExistingShare(IShareEngine* engine, const ExistingShare& share, int policy,
                        const std::function<std::wstring(const std::wstring&)>& toLocal);

  // False when there is nothing to share or the engine refused at once. An existing share
  // is created already: `Created` then holds it (the dialog posts its created message).
  bool Start();

  // A created result. Applies the policy the first time, marks the paths shared on success
  // and gives the password state that follows from it.
  void OnCreated(const ShareLinkInfo& info);
  void OnPassword(const SharePasswordState& state);
  // The password button: adds the password when there is none, else removes it. Without a
  // short url nothing is requested (false).
  bool TogglePassword();
  // Asks the engine to cancel: by path for a share of one item, else (also when the engine
  // did not take the path) by short url. False when nothing was requested (no short url, or
  // the engine did not).
  bool RequestCancel();
  // A cancel that succeeded unmarks the paths.
  void OnCancelled(const ShareCancelState& state);
  // Sends to the recipients with the remark (at most 64 characters). False when there is
  // nobody or the engine sent nothing.
  bool Send(const std::vector<std::wstring>& recipients, const std::wstring& remark);

  const ShareLinkInfo& Created() const { return link_; }
  const SharePasswordState& Password() const { return password_; }
  const std::wstring& CurrentPassword() const { return currentPassword_; }
  bool SeveralItems() const { return paths_.size() >= 2 || multiFile_; }
  bool FromExistingShare() const { return fromExisting_; }
  const std::vector<std::wstring>& Paths() const { return paths_; }

 private:
  void MarkPaths(int shared);

  IShareEngine* engine_ = nullptr;
  std::vector<std::wstring> paths_;
  int policy_ = kKeepPassword;
  bool policyApplied_ = false;
  bool fromExisting_ = false;
  bool multiFile_ = false;
  ExistingShare existing_;
  ShareLinkInfo link_;
  SharePasswordState password_;
  std::wstring currentPassword_;
};

// The most characters of a remark.
constexpr size_t kMaxRemarkChars = 64;

}  // namespace skydesk
