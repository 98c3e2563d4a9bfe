// CDlgShareLink: the modal dialog that publishes cloud items by a public link and passes
// the link on: it asks the engine to create the link (or shows an existing share of the
// my-shares view), shows the link and its access password, adds or removes the password,
// copies the link, previews it in the browser, cancels the share, posts it to six social
// sites and has the service send it by mail or SMS to the recipients of the recipient
// editor, with a remark.
//
// The decisions live in ShareLinkSession; this window draws them. The engine answers on
// its callback thread (the desk::IShareResultSink operations): each record is decoded
// there into a heap copy that travels with the posted private message and belongs to the
// window's handler, so no record is shared between the threads. The dialog is the share
// sink from its creation until its window is destroyed.
//
//   creating (1) --created--> created (3) --cancel ok--> closed
//                \--failed--> failed (2)
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "sharing/recipient_editor.h"
#include "sharing/share_link_session.h"
#include "sharing/social_sites.h"
#include "sharing/sharing_engine.h"

constexpr UINT WM_SHARE_CREATED = WM_USER + 3000;
constexpr UINT WM_SHARE_CANCELLED = WM_USER + 3001;
constexpr UINT WM_SHARE_PASSWORD = WM_USER + 3002;
constexpr UINT WM_SHARE_SENT = WM_USER + 3003;

// What the application lends the dialog. Each may be empty: the dialog then keeps no
// recipient history, offers no verification page, counts nothing or logs nothing.
struct ShareLinkHooks {
  // The user's settings folder, where "suggest.ini" (the recipient history) lives.
  std::wstring userFolder;
  // Opens a page of the service by its link key ("userauth": the account's verification).
  std::function<void(const std::wstring& key)> openServicePage;
  // Counts a usage event: 70 a copy, 71 the mail page, 72 the social page, 73 and 74 the
  // two micro-blog sites.
  std::function<void(int event)> recordStat;
  // One line of the client's log.
  std::function<void(const std::wstring& line)> writeLog;
  // A link was made (the net-disk view's share reward task).
  std::function<void()> linkCreated;
};

class CDlgShareLink : public CComSkinDialog, public desk::IShareResultSink {
 public:
  enum : int {
    kTemplateId = 105,
    kHead = 1001, kStateIcon = 1002, kLoading = 1003, kStatus = 1004, kPages = 1005,
    kCopyPage = 1006, kSocialPage = 1007, kMailPage = 1008, kHint = 1009, kLinkEdit = 1010,
    kCopy = 1011, kPasswordButton = 1012, kPreview = 1013, kCancelShare = 1014, kLawText = 1015,
    kCopiedText = 1016, kSocialLabel = 1017, kOtherLabel = 1018, kFreeLabel = 1025,
    kEditorFrame = 1027, kRecipients = 1028, kMessageGroup = 1029, kMessagePreview = 1030,
    kSend = 1031, kPasswordLabel = 1032, kDotLine = 1039, kAddRemark = 1040, kEditRemark = 1041,
    kRemarkOk = 1042, kRemarkCancel = 1043, kRemarkEdit = 1044, kRemarkLabel = 1045,
    kClose = 1046, kCopiedTip = 1047,
  };
  enum ViewState : int { kViewCreating = 1, kViewFailed = 2, kViewCreated = 3 };
  static constexpr UINT_PTR kTipTimer = 1000;
  static constexpr const wchar_t* kCaption = L"Vexa云盘";
  static constexpr const wchar_t* kWindowText = L"DlgShareLink";

  explicit CDlgShareLink(HWND parent);
  ~CDlgShareLink() override;

  LPCWSTR GetWindowClassName() const override { return L"#32770"; }
  int SetShareInfo(skydesk::ISharingEngine* engine, const std::vector<std::wstring>& paths, int policy);
  int SetExistingShare(skydesk::ISharingEngine* engine, const skydesk::ExistingShare* share, int policy);
  void SetHooks(ShareLinkHooks hooks) { hooks_ = std::move(hooks); }

  // desk::IShareResultSink, on the engine's thread.
  void OnShareCreated(const void* record, uint32_t length) override;
  void OnShareCancelled(const void* record, uint32_t length) override;
  void OnSharePasswordSet(const void* record, uint32_t length) override;
  void OnLinkSent(const void* record, uint32_t length) override;

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  bool PreTranslateMessage(const MSG* msg) override;
  // Enter and Esc in the remark edit commit or drop that edit, also in the dialog's modal run.
  bool TakeModalKey(const MSG& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}  // Enter and Esc activate nothing of the dialog

  int GetViewState() const { return viewState_; }
  const skydesk::ShareLinkSession& Session() const { return session_; }
  COutLookRichEdit& Recipients() { return editor_; }
  std::wstring ControlText(int id);
  bool ControlVisible(int id);
  bool ControlEnabled(int id);
  std::wstring CommittedRemark() const { return remark_; }

  // The message boxes; a test answers them.
  virtual int Ask(const std::wstring& text, UINT style) { return MessageBox(text.c_str(), kCaption, style); }
  // The browser; only http and https links are opened.
  virtual bool OpenLink(const std::wstring& url) { return skydesk::OpenWebLink(m_hWnd, url); }
  virtual bool CopyText(const std::wstring& text) { return skydesk::CopyTextToClipboard(m_hWnd, text); }
  virtual bool PostToSite(int button, const skydesk::SocialPost& post) {
    return skydesk::ShareToSite(m_hWnd, button, post);
  }

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnCancel() override;

 private:
  template <class Record>
  void Hand(UINT message, Record record);
  void SetViewState(int state);
  void ShowPage(int page);
  void OnCreated(skydesk::ShareLinkInfo* info);
  void OnPassword(const skydesk::SharePasswordState& state);
  void OnCancelled(const skydesk::ShareCancelState& state);
  void OnSent(const skydesk::ShareSendState& state);
  void OnPasswordButton();
  void OnCopy();
  void OnCancelShare();
  void SendLink();
  void BeginRemark(bool edit);
  void CommitRemark(bool trimmed);
  void CancelRemark();
  void ShowRemark();
  void EndRemarkEdit();
  void SetEditText(int id, const std::wstring& text);
  void OnEditorResize(const RECT& rect);
  void HideCopiedTip();
  void ShareToSite(int button);
  void SetStatusText(const std::wstring& text);
  int CurrentPage();
  void SetIcon(int id, const wchar_t* image);

  skydesk::ISharingEngine* engine_ = nullptr;
  skydesk::ShareLinkSession session_;
  COutLookRichEdit editor_;
  void RecordStat(int event) {
    if (hooks_.recordStat) hooks_.recordStat(event);
  }

  ShareLinkHooks hooks_;
  std::wstring remark_;        // the committed remark
  bool remarkCancel_ = false;  // Esc in the remark edit
  bool remarkEditing_ = false;
  bool copiedShown_ = false;
  int viewState_ = 0;
  bool sinkSet_ = false;
};

// Opens the dialog modally on the paths (the net-disk view's share command, the picture
// viewer's and the main window's pending share); nothing when there is no path.
void RunShareLinkDialog(HWND parent, skydesk::ISharingEngine& engine, const std::vector<std::wstring>& paths,
                        const ShareLinkHooks& hooks);

// The paths the shell asked to share, by what the engine says of each (`stateOf`: the item
// state, nothing for a path it does not know): ready to share, still on their way up
// (uploading or waiting for the upload), or not known to the engine. Ignored paths are
// dropped.
struct PendingShareSplit {
  std::vector<std::wstring> ready;
  std::vector<std::wstring> waiting;
  std::vector<std::wstring> unknown;
};
PendingShareSplit SplitPendingShares(const std::vector<std::wstring>& paths,
                                     const std::function<std::optional<uint32_t>(const std::wstring&)>& stateOf);

// The main window's queue of the mirror paths the shell asked to share, uploaded from outside
// the mirror first. Each round hands out the paths that are in the cloud; those on their way
// up stay; a path the engine has not met yet (its copy into the mirror is still running)
// stays for kUnknownRounds rounds and is then dropped, as are ignored ones.
class PendingShareQueue {
 public:
  static constexpr int kUnknownRounds = 120;

  // Queues the paths (a path already queued is not queued twice).
  void Add(const std::vector<std::wstring>& mirrorPaths);
  // `countUnknown` false (files are still being copied into the mirror): the paths the
  // engine has not met yet keep their rounds.
  std::vector<std::wstring> TakeReady(const std::function<std::optional<uint32_t>(const std::wstring&)>& stateOf,
                                      bool countUnknown = true);
  bool Empty() const { return entries_.empty(); }
  std::vector<std::wstring> Paths() const;

 private:
  struct Entry {
    std::wstring path;
    int unknownRounds = 0;
  };
  std::vector<Entry> entries_;
};

// Where the items of a shell share land in the mirror: `folder` (a mirror folder) joined with
// the last component of each source (trailing separators ignored; sources without a name
// are left out).
std::vector<std::wstring> MirrorPathsOfShellShare(const std::wstring& folder, const std::vector<std::wstring>& sources);

// One round of the queue by what the binding knows of each path: the paths to share now.
std::vector<std::wstring> TakeReadyShares(desk::ZErozeimpl& binding, PendingShareQueue& queue);
