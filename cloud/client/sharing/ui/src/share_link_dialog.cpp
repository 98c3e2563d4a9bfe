// The share-link dialog: controls, the engine's results, the pages and their actions.
#include "sharing/share_link_dialog.h"

#include "foundation/posted_records.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "binding/zeroze_impl.h"
#include "sharing/share_records.h"
#include "sharing/social_sites.h"
#include "ui/button.h"
#include "ui/edit_ctrl.h"
#include "ui/layout.h"
#include "ui/label.h"
#include "ui/page_sheet.h"
#include "ui/skin_manager.h"
#include "win/user.h"

using namespace skydesk;

namespace {

constexpr const wchar_t* kTitle = L"分享给好友";
constexpr const wchar_t* kCopyHint = L"想要发给QQ、飞信好友，请先点击编辑框下方的“复制分享结果”按钮";
constexpr const wchar_t* kCopiedWords =
    L"复制成功！请打开聊天窗口，并将复制的分享地址和访问密码右键粘贴到输入窗口中，点击发送。"
    L"好友接收成功后，通过浏览器打开分享地址并输入访问密码，就能看到您分享的内容了～";
constexpr const wchar_t* kLawWords =
    L"请严格遵守相关法律法规，严禁在互联网上存储、传播涉密、淫秽、盗版侵权、以及危害国家公共安全和社会和谐稳定的内容及信息。";
constexpr const wchar_t* kCueText = L"请输入邮箱或手机号，用逗号、分号或空格分隔";
constexpr const wchar_t* kRemarkPrefix = L"<c #404040>附言：</c>";
constexpr int kWidth = 495, kHeight = 485;
constexpr int kTipWidth = 66, kTipHeight = 30;

// The controls of each page, shown only while their page is.
const std::map<int, std::vector<int>>& PageControls() {
  // Built once. ShowPage goes through these lists and hides what belongs to another page.
  static const std::map<int, std::vector<int>> pages = {
      {CDlgShareLink::kCopyPage,
       {CDlgShareLink::kHint, CDlgShareLink::kLinkEdit, CDlgShareLink::kCopy, CDlgShareLink::kPreview,
        CDlgShareLink::kCopiedText, CDlgShareLink::kLawText}},
      {CDlgShareLink::kSocialPage,
       {CDlgShareLink::kSocialLabel, kSiteWeibo, kSiteQqWeibo, CDlgShareLink::kOtherLabel, kSiteQzone, kSiteRenren,
        kSiteDouban, kSiteKaixin}},
      {CDlgShareLink::kMailPage,
       {CDlgShareLink::kFreeLabel, CDlgShareLink::kEditorFrame, CDlgShareLink::kMessageGroup,
        CDlgShareLink::kMessagePreview, CDlgShareLink::kDotLine, CDlgShareLink::kRemarkLabel,
        CDlgShareLink::kAddRemark, CDlgShareLink::kEditRemark, CDlgShareLink::kRemarkEdit, CDlgShareLink::kRemarkOk,
        CDlgShareLink::kSend}},
  };
  return pages;
}

// Turns a position and a size into edges: Box(21, 55, 100, 70) gives {21, 55, 121, 125}.
RECT Box(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

std::wstring Trimmed(const std::wstring& text) { return TrimBlanks(text); }

}  // namespace

CDlgShareLink::CDlgShareLink(HWND parent) : CComSkinDialog(kTemplateId, parent) {}

CDlgShareLink::~CDlgShareLink() {
  // Covers a dialog object that ends with the sink still set. WM_DESTROY clears sinkSet_, so the
  // engine is not told twice.
  if (sinkSet_ && engine_ != nullptr) engine_->SetShareSink(nullptr);
}

// The engine is kept as a plain pointer and not owned, so it has to outlive the dialog.
int CDlgShareLink::SetShareInfo(ISharingEngine* engine, const std::vector<std::wstring>& paths, int policy) {
  engine_ = engine;
  session_.SetShareInfo(engine, paths, policy);
  return 1;
}

// A null engine or share returns 0 before anything is changed. The engine also serves to turn
// cloud paths into local ones for the session.
int CDlgShareLink::SetExistingShare(ISharingEngine* engine, const ExistingShare* share, int policy) {
  if (engine == nullptr || share == nullptr) return 0;
  engine_ = engine;
  return session_.SetExistingShare(engine, *share, policy,
                                   [engine](const std::wstring& cloud) { return engine->ToLocalPath(cloud); })
             ? 1
             : 0;
}

// ---- results from the engine's thread ----

// The copy goes to PostedRecords<Record>; lParam carries its number, which the window takes
// back (a number it was not handed gives nothing).
template <class Record>
void CDlgShareLink::Hand(UINT message, Record record) {
  // Runs on the engine's thread, so it does no more than store the record and post its number;
  // controls are touched later in HandleMessage. With no window the record is simply dropped.
  const HWND hwnd = m_hWnd;
  if (hwnd == nullptr || !::IsWindow(hwnd)) return;
  const std::uintptr_t id = PostedRecords<Record>::Hand(std::make_unique<Record>(std::move(record)));
  // If the message cannot be posted nobody will collect the record, so it is taken back and freed
  // here.
  if (!::PostMessageW(hwnd, message, 0, static_cast<LPARAM>(id))) PostedRecords<Record>::Take(id);
}

namespace {
// The caller owns what comes back, and it is freed when the pointer goes out of scope. An unknown
// number gives an empty pointer.
template <class Record>
std::unique_ptr<Record> TakeResult(LPARAM id) {
  return PostedRecords<Record>::Take(static_cast<std::uintptr_t>(id));
}
}  // namespace

void CDlgShareLink::OnShareCreated(const void* record, uint32_t length) {
  // The engine's bytes are decoded during the call, so what is posted is a record of its own and
  // not a view of the engine's buffer.
  Hand(WM_SHARE_CREATED, DecodeShareCreated(record, length));
}
void CDlgShareLink::OnShareCancelled(const void* record, uint32_t length) {
  Hand(WM_SHARE_CANCELLED, DecodeShareCancelled(record, length));
}
void CDlgShareLink::OnSharePasswordSet(const void* record, uint32_t length) {
  Hand(WM_SHARE_PASSWORD, DecodeSharePassword(record, length));
}
void CDlgShareLink::OnLinkSent(const void* record, uint32_t length) { Hand(WM_SHARE_SENT, DecodeLinkSent(record, length)); }

// ---- building ----

BOOL CDlgShareLink::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateShadow();
  ::SetWindowTextW(m_hWnd, kWindowText);
  StandardStart(kWidth, kHeight, true);
  if (engine_ != nullptr) {
    // The sink is in place before the session starts, so an answer that comes at once still finds
    // the dialog.
    engine_->SetShareSink(this);
    sinkSet_ = true;
  }
  SetViewState(kViewCreating);
  ShowPage(kCopyPage);
  // A new share is answered later through the sink. An existing one gets no such answer, so the
  // dialog posts itself WM_SHARE_CREATED with number 0 and takes the same path to OnCreated.
  if (!session_.Start()) {
    SetViewState(kViewFailed);
  } else if (session_.FromExistingShare()) {
    ::PostMessageW(m_hWnd, WM_SHARE_CREATED, 0, 0);
  }
  ::BringWindowToTop(m_hWnd);
  return TRUE;
}

// Creates the controls of all three pages at once, placed from the content rectangle; ShowPage
// decides later which ones show. Many share a place, so positions here and in OnEditorResize have
// to be changed together.
void CDlgShareLink::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT C = GetContentRect();
  const RECT G = Box(21, 55, C.right - 35, 70);
  AddGroup(kHead, G.left, G.top, G.right, G.bottom);
  AddLabel(kStateIcon, G.left + 6, G.top + 6, G.left + 54, G.top + 54);
  // Lies exactly on the state icon. SetViewState shows one of the two at a time.
  if (CUILabel* loading = AddLabel(kLoading, G.left + 6, G.top + 6, G.left + 54, G.top + 54)) {
    loading->SetFrameCount(8);
    loading->SetFrameSize(16, 16);
  }
  if (CUILabel* status = AddLabel(kStatus, G.left + 62, G.top + 10, G.right - 180, G.top + 58))
    status->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  AddButton(kPasswordButton, G.right - 105, G.top + 24, G.right - 5, G.top + 44, kAddPasswordText);
  AddLabel(kPasswordLabel, G.left + 180, G.top + 24, G.left + 300, G.top + 44);
  AddButton(kCancelShare, C.left + 8, C.bottom - 36, C.left + 98, C.bottom - 16, L"取消分享地址");

  // The page sheet's rectangle; the controls of the pages are placed relative to it, so moving it
  // moves them too.
  const RECT E{C.left + 15, C.top + 127, C.right - 15, C.bottom - 50};
  if (auto* pages = dynamic_cast<CUIPageSheet*>(AddPageSheet(kPages, E.left, E.top, E.right, E.bottom))) {
    pages->AddPage(kCopyPage, L"发送分享地址");
    pages->AddPage(kSocialPage, L"分享到微博、社区");
    pages->AddPage(kMailPage, L"发送到邮箱、手机");
  }
  const int EW = E.right - E.left;
  // The copy page.
  AddLabel(kHint, E.left + 20, E.top + 46, E.left + EW, E.top + 81);
  AddEdit(kLinkEdit, E.left + 20, E.top + 86, E.left + 20 + EW - 35, E.top + 122);
  AddButton(kCopy, E.left + 18, E.top + 130, E.left + 138, E.top + 165, L"复制分享结果");
  AddButton(kPreview, E.right - 85, E.top + 134, E.right - 15, E.top + 162, L"预览");
  if (CUILabel* copied = AddLabel(kCopiedText, E.left + 18, E.top + 172, E.left + 18 + EW - 20, E.top + 222, kCopiedWords))
    copied->SetTextStyle(DT_WORDBREAK);
  if (CUILabel* law = AddLabel(kLawText, E.left + 20, E.bottom - 44, E.left + 20 + EW - 40, E.bottom - 4, kLawWords))
    law->SetTextStyle(DT_WORDBREAK);
  // The social page.
  AddLabel(kSocialLabel, E.left + 20, E.top + 46, E.left + 230, E.top + 66, L"将已生成的分享地址一键发送到：");
  AddButton(kSiteWeibo, E.left + 97, E.top + 79, E.left + 219, E.top + 119, L"新浪微博");
  AddButton(kSiteQqWeibo, E.left + 240, E.top + 79, E.left + 362, E.top + 119, L"腾讯微博");
  AddLabel(kOtherLabel, E.left + 137, E.top + 134, E.left + 187, E.top + 154, L"其它：");
  int x = E.left + 197;
  // Icons 16 wide with a gap of 10: measured from E.left they start at 197, 223, 249 and 275.
  for (int id : {kSiteQzone, kSiteRenren, kSiteDouban, kSiteKaixin}) {
    AddButton(id, x, E.top + 136, x + 16, E.top + 152);
    x += 26;
  }
  // The mail and SMS page.
  AddLabel(kFreeLabel, E.left + 22, E.top + 46, E.left + 372, E.top + 66, L"将已生成的分享地址<b>免费</b>发送到：");
  const RECT editorRect = Box(E.left + 20, E.top + 70, EW - 35, 46);
  AddGroup(kEditorFrame, editorRect.left, editorRect.top, editorRect.right, editorRect.bottom);
  const RECT group = Box(E.left + 20, editorRect.bottom + 5, EW - 35, 85);
  AddGroup(kMessageGroup, group.left, group.top, group.right, group.bottom);
  if (CUILabel* preview = AddLabel(kMessagePreview, group.left + 5, group.top + 10, group.right - 5, group.bottom - 5))
    preview->SetTextStyle(DT_WORDBREAK | DT_END_ELLIPSIS);
  AddLabel(kDotLine, E.left + 24, group.top + 45, E.left + 429, group.top + 46);
  const int below = group.top + 46;
  AddLabel(kRemarkLabel, E.left + 28, below + 5, E.left + 28 + EW - 85, below + 55);
  // The add link, the remark text and the remark edit overlap on this line; the remark state in
  // ShowPage chooses between them.
  AddButton(kAddRemark, E.left + 12, below + 7, E.left + 92, below + 31, L"添加附言");
  AddButton(kEditRemark, E.right - 60, below + 2, E.right - 24, below + 26, L"编辑");
  if (auto* remark = dynamic_cast<CUIEdit*>(AddEdit(kRemarkEdit, E.left + 28, below + 7, E.left + 28 + EW - 75, below + 31))) {
    remark->SetLimitText(static_cast<int>(kMaxRemarkChars));
    remark->SetDefaultText(L"请输入附言");
  }
  // The two small buttons follow the right end of the remark edit, at E.left + 28 + EW - 75, by 3
  // and 22 pixels.
  AddButton(kRemarkOk, E.left + 28 + EW - 75 + 3, below + 10, E.left + 28 + EW - 75 + 19, below + 26);
  AddButton(kRemarkCancel, E.left + 28 + EW - 75 + 22, below + 10, E.left + 28 + EW - 75 + 38, below + 26);
  AddButton(kSend, E.left + 18, group.bottom + 5, E.left + 120, group.bottom + 39, L"发 送");
  AddButton(kClose, C.right - 90, C.bottom - 39, C.right - 15, C.bottom - 16, L"关闭");
  AddLabel(kCopiedTip, 0, 0, kTipWidth, kTipHeight);

  // Comes before Create because the editor loads its history while its window is being created.
  // Without a user folder no history file is set.
  if (!hooks_.userFolder.empty()) editor_.SetHistoryFile(hooks_.userFolder + L"/" + kSuggestFileName);
  // The id kRecipients is how WM_NOTIFY recognises the editor's requests. The window starts hidden
  // and shows with the mail page.
  if (editor_.Create(m_hWnd, editorRect, kRecipients)) editor_.SetCueText(kCueText, 1);

  for (int id : {kHint, kCopiedText, kCopiedTip, kRemarkLabel, kEditRemark, kRemarkEdit, kRemarkOk, kRemarkCancel})
    SetControlVisible(id, false);
  // There is no link to copy or open yet; SetViewState enables both once the share is created.
  SetControlEnabled(kPreview, false);
  SetControlEnabled(kCopy, false);
}

// Sets fonts, pictures and tab styles on controls that exist already. A missing control or picture
// is passed over, so an incomplete skin still gives a working dialog.
void CDlgShareLink::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  TUIImageInfo image;
  // Takes the font from the named style and replaces just the colour, which the style does not
  // settle for these labels.
  auto font = [this](int id, LPCWSTR style, COLORREF colour) {
    if (CUILabel* label = SetLabelFont(id, style)) {
      TUIFontInfo f = label->GetFont();
      f.crText = colour;
      label->SetFont(f);
    }
  };
  font(kStatus, L"link_title", RGB(0x30, 0x30, 0x30));
  font(kPasswordLabel, L"com_dlg_default", RGB(0x80, 0x80, 0x80));
  font(kHint, L"com_dlg_default", RGB(0x59, 0x59, 0x59));
  font(kCopiedText, L"com_dlg_default", RGB(0xDE, 0x8E, 0x29));
  font(kLawText, L"com_dlg_default", RGB(0x59, 0x59, 0x59));
  font(kSocialLabel, L"com_dlg_default", RGB(0x59, 0x59, 0x59));
  font(kOtherLabel, L"com_dlg_default", RGB(0x80, 0x80, 0x80));
  font(kFreeLabel, L"com_dlg_default", RGB(0x59, 0x59, 0x59));
  font(kMessagePreview, L"com_dlg_default", RGB(0x80, 0x80, 0x80));
  font(kRemarkLabel, L"com_dlg_default", RGB(0x80, 0x80, 0x80));
  SetButtonTextStyles(kPasswordButton, L"forget_password_n", L"forget_password_n", L"forget_password_n",
                      L"forget_password_n");
  for (int id : {kCancelShare, kAddRemark, kEditRemark})
    SetButtonTextStyles(id, L"link_2_n", L"link_2_f", L"link_2_p", L"link_2_d");
  // The casts give the braced list one element type, which the loop needs to deduce it.
  for (int id : {int(kCopy), int(kSend), int(kSiteWeibo), int(kSiteQqWeibo)}) {
    if (auto* b = dynamic_cast<CUIButton*>(GetControl(id)); b != nullptr && LoadImage(L"share_link\\btn_login.png", image, 4))
      b->SetImage(image);
    SetButtonTextStyles(id, L"white", L"white", L"white", L"white");
  }
  for (int id : {kPreview, kClose}) {
    if (auto* b = dynamic_cast<CUIButton*>(GetControl(id)); b != nullptr && LoadImage(L"btn_common_button1.png", image, 4))
      b->SetImage(image);
    SetButtonTextStyles(id, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                        L"setting_btn_cancel_d");
  }
  const struct {
    int id;
    const wchar_t* image;
  } icons[] = {{kSiteWeibo, L"share_link\\sina.png"},     {kSiteQqWeibo, L"share_link\\tencent.png"},
               {kSiteQzone, L"share_link\\qzone.png"},    {kSiteRenren, L"share_link\\renren.png"},
               {kSiteDouban, L"share_link\\douban.png"},  {kSiteKaixin, L"share_link\\kaixin.png"},
               {kRemarkOk, L"share_link\\comment_ok.png"}, {kRemarkCancel, L"share_link\\comment_cancel.png"}};
  for (const auto& icon : icons) {
    auto* b = dynamic_cast<CUIButton*>(GetControl(icon.id));
    if (b == nullptr || !LoadImage(icon.image, image)) continue;
    // These two already have a button background from the loop above, so their picture goes on top
    // as a 16 by 16 icon. For the others the picture is the whole button.
    if (icon.id == kSiteWeibo || icon.id == kSiteQqWeibo) {
      b->SetIcon(image, 0);
      b->SetIconRect(10, 12, 26, 28);
    } else {
      b->SetImage(image);
    }
  }
  for (int id : {kLinkEdit, kRemarkEdit})
    if (auto* e = dynamic_cast<CUIEdit*>(GetControl(id)); e != nullptr && LoadImage(L"edit_common.png", image, 4))
      e->SetBkImage(image.pImage, 4, 3, 3, 3, 3);
  // Read-only, so the text that OnCopy reads back is the one OnPassword put there.
  if (auto* e = dynamic_cast<CUIEdit*>(GetControl(kLinkEdit))) e->SetReadOnly(true);
  // The recipient editor's frame is the edits' strip of four states: its normal one.
  for (const auto& [id, name, frames] : {std::tuple{int(kHead), L"bg_common_tab.png", 1},
                                         std::tuple{int(kEditorFrame), L"edit_common.png", 4},
                                         std::tuple{int(kMessageGroup), L"share_link\\send_msg_bkgnd.png", 1}}) {
    if (auto* g = dynamic_cast<CUIGroup*>(GetControl(id)); g != nullptr && LoadImage(name, image, frames)) {
      image.rcStyleBox = RECT{4, 4, 4, 4};
      g->SetImage(image, 11);
    }
  }
  SetIcon(kDotLine, L"share_link\\dotline.png");
  SetIcon(kCopiedTip, L"share_link\\SucTips.png");
  if (auto* pages = dynamic_cast<CUIPageSheet*>(GetControl(kPages))) {
    TUIImageInfo first;
    // A picture of its own for the first tab is optional; without it the sheet gets a null pointer
    // for it.
    const bool hasFirst = LoadImage(L"share_link\\btn_common_tab_first.png", first, 4);
    if (LoadImage(L"share_link\\btn_common_tab.png", image, 4)) pages->SetImages(image, hasFirst ? &first : nullptr);
    if (LoadImage(L"bg_common_tab.png", image)) pages->SetPageBkImage(image);
    TUIFontInfo n, f, p, d;
    if (Skin() != nullptr && Skin()->GetFont(L"setting_tab_n", n)) {
      // A missing style for one of the other states falls back to the normal one. Without the
      // normal style the tabs keep their own fonts.
      if (!Skin()->GetFont(L"setting_tab_f", f)) f = n;
      if (!Skin()->GetFont(L"setting_tab_p", p)) p = n;
      if (!Skin()->GetFont(L"setting_tab_d", d)) d = n;
      pages->SetTextStyles(n, f, p, d);
    }
  }
}

void CDlgShareLink::InitControlTexts() { SetControlText(kFrameTitle, kTitle); }

void CDlgShareLink::SetIcon(int id, const wchar_t* name) {
  TUIImageInfo image;
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(id)); label != nullptr && LoadImage(name, image))
    label->SetImage(image.pImage);
}

std::wstring CDlgShareLink::ControlText(int id) {
  CUIControl* c = GetControl(id);
  // A control that does not exist reads as an empty text, so callers need no test of their own.
  return c != nullptr ? std::wstring(c->GetText().GetData()) : std::wstring();
}

bool CDlgShareLink::ControlVisible(int id) {
  CUIControl* c = GetControl(id);
  return c != nullptr && c->IsVisible();
}

bool CDlgShareLink::ControlEnabled(int id) {
  CUIControl* c = GetControl(id);
  return c != nullptr && c->IsEnabled();
}

// ---- states ----

int CDlgShareLink::CurrentPage() {
  auto* pages = dynamic_cast<CUIPageSheet*>(GetControl(kPages));
  // With no page sheet or nothing selected yet, the copy page counts as current.
  return pages != nullptr && pages->GetCurSelId() > 0 ? pages->GetCurSelId() : kCopyPage;
}

void CDlgShareLink::SetStatusText(const std::wstring& text) { SetControlText(kStatus, text.c_str()); }

// Switches between creating, failed and created. The first two return early, so copying and the
// preview are enabled only in the created state.
void CDlgShareLink::SetViewState(int state) {
  // Stored first, because ShowPage at the end reads it to decide about the hint.
  viewState_ = state;
  auto* loading = dynamic_cast<CUILabel*>(GetControl(kLoading));
  if (state == kViewCreating) {
    SetControlVisible(kStateIcon, false);
    SetControlVisible(kLoading, true);
    SetIcon(kLoading, L"share_link\\loading.png");
    if (loading != nullptr) loading->StartAnimation(100);
    SetStatusText(kCreatingText);
    return;
  }
  // Leaving the creating state stops the animation before its label is hidden, whichever state
  // follows.
  if (loading != nullptr) loading->StopAnimation();
  SetControlVisible(kLoading, false);
  SetControlVisible(kStateIcon, true);
  if (state == kViewFailed) {
    SetIcon(kStateIcon, L"share_link\\error.png");
    SetStatusText(kCreateFailedText);
    return;
  }
  SetIcon(kStateIcon, L"share_link\\ok.png");
  SetControlText(kHint, kCopyHint);
  SetControlEnabled(kCopy, true);
  SetControlEnabled(kPreview, true);
  // The page stays the same, but the hint may show now that the link exists.
  ShowPage(CurrentPage());
}

// The one place that decides which page controls show: a control is visible when its page is
// current and its own condition holds. Code that changes the remark or the view state calls this
// again instead of showing controls itself.
void CDlgShareLink::ShowPage(int page) {
  // Controls whose showing depends on more than the page.
  const bool created = viewState_ == kViewCreated;
  const bool editing = remarkEditing_;
  // With a remark stored and no edit under way the remark text and its edit link show, and the add
  // link hides. While editing, these three hide and the edit shows.
  auto wanted = [&](int id) {
    switch (id) {
      case kHint: return created;
      case kCopiedText: return copiedShown_;
      case kRemarkLabel: return !remark_.empty() && !editing;
      case kEditRemark: return !remark_.empty() && !editing;
      case kAddRemark: return remark_.empty() && !editing;
      case kRemarkEdit:
      case kRemarkOk: return editing;
      default: return true;
    }
  };
  for (const auto& [p, ids] : PageControls())
    for (int id : ids) SetControlVisible(id, p == page && wanted(id));
  // Selects only when the sheet shows another page. If selecting raises a selection notice, Notify
  // comes back here, finds the page matching and the round ends.
  if (auto* pages = dynamic_cast<CUIPageSheet*>(GetControl(kPages)); pages != nullptr && pages->GetCurSelId() != page)
    pages->SelectById(page);
  if (editor_.GetSafeHwnd() == nullptr) return;
  // The editor takes the keyboard as soon as its page shows, so typing can start without a click.
  if (page == kMailPage) {
    ::ShowWindow(editor_.GetSafeHwnd(), SW_SHOW);
    ::UpdateWindow(editor_.GetSafeHwnd());
    ::SetFocus(editor_.GetSafeHwnd());
  } else {
    // A real child window: it would show through the other pages.
    ::ShowWindow(editor_.GetSafeHwnd(), SW_HIDE);
  }
}

// ---- results ----

void CDlgShareLink::OnCreated(ShareLinkInfo* info) {
  // Null stands for a share that existed already, whose data the session holds. The copy keeps
  // link independent of the session, which is called with it below.
  const ShareLinkInfo link = info != nullptr ? *info : session_.Created();
  if (link.state == kShareFailed) {
    if (hooks_.writeLog) hooks_.writeLog(L"分享错误码：" + std::to_wstring(link.code));
    session_.OnCreated(link);
    SetViewState(kViewFailed);
    // After SetViewState, which writes the general failure text; the message of this result
    // replaces it.
    SetStatusText(link.message);
    // This failure has a remedy, so the password button turns into the verification button,
    // enabled only if the application can open the page. After other failures the button is hidden
    // along with preview and cancel.
    if (link.code == kShareErrNeedsVerification) {
      SetControlText(kPasswordButton, kVerifyText);
      SetControlVisible(kPasswordButton, true);
      // The verification page is the service's, opened by the application's link codes.
      SetControlEnabled(kPasswordButton, static_cast<bool>(hooks_.openServicePage));
    } else {
      for (int id : {kPasswordButton, kPreview, kCancelShare}) SetControlVisible(id, false);
    }
    return;
  }
  // The session learns of the link before OnPassword below, which reads title and address back
  // from it.
  session_.OnCreated(link);
  SetViewState(kViewCreated);
  if (hooks_.linkCreated) hooks_.linkCreated();
  SetStatusText(kSharedText);
  SetControlToolTip(kStatus, link.title.c_str());
  const std::wstring title = L"分享: " + link.title;
  SetControlText(kFrameTitle, title.c_str());
  // OnPassword also fills the link edit and the message preview, so it runs for a share without a
  // password too.
  OnPassword(session_.Password());
}

// Shows the password state the engine reports. On failure the message takes the label's place, the
// button is hidden and the session is not told, so the link text stays as it was.
void CDlgShareLink::OnPassword(const SharePasswordState& state) {
  if (state.state != kShareSucceeded) {
    SetControlText(kPasswordLabel, state.message.c_str());
    SetControlVisible(kPasswordButton, false);
    return;
  }
  session_.OnPassword(state);
  const ShareLinkInfo& link = session_.Created();
  const std::wstring& p = state.password;
  SetControlText(kPasswordLabel, PasswordLabelText(p).c_str());
  // The label is more than a caption: OnPasswordButton compares it to learn what a click means.
  SetControlText(kPasswordButton, p.empty() ? kAddPasswordText : kRemovePasswordText);
  SetControlVisible(kPasswordButton, true);
  SetControlEnabled(kPasswordButton, true);
  SetIcon(kStateIcon, p.empty() ? L"share_link\\ok.png" : L"share_link\\ok_lock.png");
  // The edit holds the text that gets copied, so it is written again with every password change.
  SetEditText(kLinkEdit, ShareLinkText(link.url, p));
  SetControlText(kMessagePreview, SharePreviewText(link.title, link.url, p).c_str());
}

void CDlgShareLink::OnCancelled(const ShareCancelState& state) {
  if (state.state != kShareSucceeded) {
    Ask(kCancelFailedText, MB_OK | MB_ICONERROR);
    // OnCancelShare disabled the button while the request was under way; after a failure the user
    // may try again.
    SetControlEnabled(kCancelShare, true);
    return;
  }
  session_.OnCancelled(state);
  // The message box comes first, so the user has read it before the dialog closes.
  Ask(kCancelledText, MB_OK);
  EndDialog(IDCANCEL);
}

// Success empties the recipient list for the next sending; a failure keeps it, so the same people
// can be tried again. The send button comes back in both cases.
void CDlgShareLink::OnSent(const ShareSendState& state) {
  Ask(state.message, state.state == kShareSucceeded ? MB_OK : (MB_OK | MB_ICONERROR));
  if (state.state == kShareSucceeded) {
    editor_.ClearItems(true);
    if (editor_.GetSafeHwnd() != nullptr) ::SetFocus(editor_.GetSafeHwnd());
  }
  SetControlEnabled(kSend, true);
}

// ---- actions ----

void CDlgShareLink::OnPasswordButton() {
  const std::wstring text = ControlText(kPasswordButton);
  // Without a short address there is no share to protect, and the button works only as the
  // verification button.
  if (session_.Created().shortUrl.empty()) {
    if (text == kVerifyText && hooks_.openServicePage) hooks_.openServicePage(L"userauth");
    return;
  }
  if (!session_.TogglePassword()) return;
  const bool adding = text == kAddPasswordText;
  // Label and icon change as soon as the request is made. When the engine's answer arrives,
  // OnPassword sets them again from the state it reports.
  SetControlText(kPasswordButton, adding ? kRemovePasswordText : kAddPasswordText);
  SetIcon(kStateIcon, adding ? L"share_link\\ok_lock.png" : L"share_link\\ok.png");
  SetStatusText(kSharedText);
}

void CDlgShareLink::OnCopy() {
  RecordStat(70);
  // Copies exactly what the link edit shows, address and password together as OnPassword composed
  // them.
  if (!CopyText(ControlText(kLinkEdit))) {
    // A copy that did not reach the clipboard says so; the tip never shows.
    SetControlText(kCopiedText, kCopyFailedText);
    copiedShown_ = true;
    SetControlVisible(kCopiedText, true);
    HideCopiedTip();
    return;
  }
  SetControlText(kCopiedText, kCopiedWords);
  // Kept in a member because ShowPage decides about this text again each time the page changes.
  copiedShown_ = true;
  SetControlVisible(kCopiedText, true);
  CUIControl* copy = GetControl(kCopy);
  CUIControl* tip = GetControl(kCopiedTip);
  if (copy == nullptr || tip == nullptr) return;
  const RECT b = copy->GetPos();
  // Centres the tip on the button: for a button from x 100 to 220 the middle is 160 and the tip of
  // 66 runs from 127 to 193. It stands 30 pixels up, its own height, so it ends at the button's
  // top edge.
  const int left = (b.left + b.right) / 2 - kTipWidth / 2;
  tip->SetPos(RECT{left, b.top - 30, left + kTipWidth, b.top - 30 + kTipHeight});
  SetControlVisible(kCopiedTip, true);
  // Two seconds; HideCopiedTip also kills the timer, so it fires once per copy.
  SetDialogTimer(kTipTimer, 2000);
}

// May be called at any time, with or without a tip showing. A page change, focus in the link edit
// and the end of the dialog all come through here.
void CDlgShareLink::HideCopiedTip() {
  SetControlVisible(kCopiedTip, false);
  if (HasDialogTimer(kTipTimer)) KillDialogTimer(kTipTimer);
}

void CDlgShareLink::OnTimer(UINT_PTR id) {
  if (id == kTipTimer) HideCopiedTip();
}

void CDlgShareLink::OnCancelShare() {
  if (session_.Created().shortUrl.empty()) return;
  if (Ask(CancelShareQuestion(session_.SeveralItems()), MB_OKCANCEL) != IDOK) return;
  // Disabled before the request so that a second click cannot send another. If the request is not
  // made the button returns at once, otherwise OnCancelled deals with it.
  SetControlEnabled(kCancelShare, false);
  if (!session_.RequestCancel()) SetControlEnabled(kCancelShare, true);
}

// Sends to the chips in the editor; with none it returns quietly.
void CDlgShareLink::SendLink() {
  if (GetControl(kSend) == nullptr || editor_.GetSafeHwnd() == nullptr) return;
  std::vector<std::wstring> recipients;
  editor_.GetRecipients(recipients);
  if (recipients.empty()) return;
  // Disabled until the answer comes, so one click gives one sending. OnSent enables it again, or
  // the line below if the session refuses.
  SetControlEnabled(kSend, false);
  if (!session_.Send(recipients, remark_)) SetControlEnabled(kSend, true);
}

void CDlgShareLink::ShareToSite(int button) {
  const ShareLinkInfo& link = session_.Created();
  if (link.title.empty() || link.url.empty()) return;
  // An event of 0 means the button has no statistic of its own.
  if (const int event = SocialStatEvent(button); event != 0) RecordStat(event);
  SocialPost post{link.title, link.url, link.password, link.pictureUrl, session_.CurrentPassword()};
  PostToSite(button, post);
}

// ---- the remark ----

void CDlgShareLink::BeginRemark(bool edit) {
  remarkEditing_ = true;  // shows the edit
  ShowPage(kMailPage);
  // Focusing closes a window the edit may still have open from the last edit; that close
  // belongs to no edit under way.
  remarkEditing_ = false;
  // A late close of the earlier edit arrives as NotifyEditClosed and reaches CommitRemark or
  // CancelRemark, which return because the flag is off. With the flag on, it would store the old
  // text as the remark.
  if (CUIControl* e = GetControl(kRemarkEdit)) e->SetFocus();
  remarkEditing_ = true;
  remarkCancel_ = false;
  // Written after the focus change, so the old window's closing cannot overwrite it. An existing
  // remark is also selected whole, so typing replaces it.
  SetEditText(kRemarkEdit, edit ? remark_ : std::wstring());
  if (auto* ed = dynamic_cast<CUIEdit*>(GetControl(kRemarkEdit)); ed != nullptr && edit) ed->SetSel(0, -1);
}

// The common end of committing and cancelling. It leaves remark_ alone: the caller stores the text
// before this and calls ShowRemark after it.
void CDlgShareLink::EndRemarkEdit() {
  remarkEditing_ = false;
  // The cancel is used up here: a later edit commits as usual.
  remarkCancel_ = false;
  // The edit's own window closes first, so that it cannot write its text back afterwards
  // (its loss of focus is ignored now that no edit is under way).
  if (GetPaintManager().GetFocus() == GetControl(kRemarkEdit)) GetPaintManager().SetFocus(nullptr);
}

void CDlgShareLink::CommitRemark(bool trimmed) {
  if (!remarkEditing_) return;
  // Read before EndRemarkEdit closes the edit's window. Trimming turns "  hi " into "hi"; an empty
  // result removes the remark and the add link shows again.
  const std::wstring typed = ControlText(kRemarkEdit);
  remark_ = trimmed ? Trimmed(typed) : typed;
  EndRemarkEdit();
  ShowRemark();
}

// remark_ is not changed, so ShowRemark puts the earlier text back into the edit.
void CDlgShareLink::CancelRemark() {
  if (!remarkEditing_) return;
  EndRemarkEdit();
  ShowRemark();
}

void CDlgShareLink::SetEditText(int id, const std::wstring& text) {
  if (auto* edit = dynamic_cast<CUIEdit*>(GetControl(id))) edit->SetText(text.c_str(), false, true);
  else SetControlText(id, text.c_str());
}

void CDlgShareLink::ShowRemark() {
  SetEditText(kRemarkEdit, remark_);
  // The joined string is a temporary that lives to the end of this statement, long enough for the
  // call to read it.
  SetControlText(kRemarkLabel, remark_.empty() ? L"" : (kRemarkPrefix + remark_).c_str());
  ShowPage(kMailPage);
}

// ---- the recipient editor's size ----

void CDlgShareLink::OnEditorResize(const RECT& wanted) {
  if (editor_.GetSafeHwnd() == nullptr) return;
  // Requests below 100 pixels are followed. Beyond that the editor keeps its present size and
  // scrolls inside, so it cannot push the controls below it out of the dialog.
  if (wanted.bottom - wanted.top < 100)
    ::MoveWindow(editor_.GetSafeHwnd(), wanted.left, wanted.top, wanted.right - wanted.left, wanted.bottom - wanted.top,
               TRUE);
  RECT er{};
  ::GetWindowRect(editor_.GetSafeHwnd(), &er);
  // The real rectangle is read back, whether or not the window was moved, and the controls below
  // are placed from it.
  POINT tl{er.left, er.top}, br{er.right, er.bottom};
  ::ScreenToClient(m_hWnd, &tl);
  ::ScreenToClient(m_hWnd, &br);
  // Changes the top and keeps height and horizontal position. The new rectangle is returned for
  // the next control to build on; a missing control gives an empty one.
  auto moveTo = [this](int id, int top) {
    CUIControl* c = GetControl(id);
    if (c == nullptr) return RECT{};
    RECT r = c->GetPos();
    const int h = r.bottom - r.top;
    r.top = top;
    r.bottom = top + h;
    c->SetPos(r);
    return r;
  };
  if (CUIControl* frame = GetControl(kEditorFrame)) frame->SetPos(RECT{tl.x, tl.y, br.x, br.y});
  // Each place follows from the one before. With the editor ending at y 200 the group starts at
  // 205, the preview at 215 and the dotted line at 250, the same 45 below the group's top as at
  // creation.
  const RECT group = moveTo(kMessageGroup, br.y + 5);
  RECT preview{group.left + 5, group.top + 10, group.right - 5, group.bottom - 5};
  if (CUIControl* c = GetControl(kMessagePreview)) c->SetPos(preview);
  const RECT dot = moveTo(kDotLine, preview.top + 35);
  moveTo(kRemarkLabel, dot.bottom + 10);
  for (int id : {kAddRemark, kEditRemark, kRemarkEdit}) moveTo(id, dot.bottom + 17);
  for (int id : {kRemarkOk, kRemarkCancel}) moveTo(id, dot.bottom + 20);
  moveTo(kSend, group.bottom + 5);
  if (CUIControl* pages = GetControl(kPages)) pages->Invalidate();
}

// ---- input ----

void CDlgShareLink::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (id == kPages) {
    HideCopiedTip();
    // The social and mail pages wait for the link.
    if (msg.Type != NotifySelectionChanged) return;
    // Choosing another tab while the link is being made, or after a failure, leads back to the
    // copy page: ShowPage selects it again in the sheet.
    const int page = viewState_ == kViewCreated ? CurrentPage() : kCopyPage;
    ShowPage(page);
    if (page == kMailPage) RecordStat(71);
    else if (page == kSocialPage) RecordStat(72);
    return;
  }
  if (id == kRemarkEdit) {
    // The edit's own window closes on Enter, on Esc and when it loses the focus; the
    // framework's focus notices come and go while that window opens, so they decide nothing.
    if (msg.Type == NotifyEditClosed) {
      // A non-zero lParam or a pending cancel drops the typed text; otherwise it is stored,
      // trimmed when wParam is set. A close that follows a finished edit changes nothing, since
      // remarkEditing_ is off by then.
      if (msg.lParam != 0 || remarkCancel_) CancelRemark();
      else CommitRemark(msg.wParam != 0);
    }
    return;
  }
  if (id == kLinkEdit && msg.Type == NotifySetFocus) {
    HideCopiedTip();
    return;
  }
  // Everything below is a button click; other notices of these controls end here.
  if (msg.Type != NotifyClick) return;
  switch (id) {
    case kFrameClose:
    case kClose: EndDialog(IDCANCEL); return;
    case kPasswordButton: OnPasswordButton(); return;
    case kCopy: OnCopy(); return;
    case kPreview:
      if (!session_.Created().url.empty()) OpenLink(session_.Created().url);
      return;
    case kCancelShare: OnCancelShare(); return;
    case kSend: SendLink(); return;
    case kAddRemark: BeginRemark(false); return;
    case kEditRemark: BeginRemark(true); return;
    case kRemarkOk: CommitRemark(true); return;
    case kRemarkCancel: CancelRemark(); return;
    case kSiteWeibo:
    case kSiteQqWeibo:
    case kSiteQzone:
    case kSiteRenren:
    case kSiteDouban:
    case kSiteKaixin: ShareToSite(id); return;
    default: return;
  }
}

// Takes Enter and Esc while the remark edit has the focus, before the dialog's own key handling
// could use them. True means the key is used up and goes no further.
bool CDlgShareLink::TakeModalKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE) || !remarkEditing_ ||
      GetPaintManager().GetFocus() != GetControl(kRemarkEdit))
    return false;
  // Only a key for this dialog: its own window or the edit's.
  const auto* edit = dynamic_cast<CUIEdit*>(GetControl(kRemarkEdit));
  // The edit types in a window of its own while open, so its keys carry that handle and not the
  // dialog's.
  if (msg.hwnd != m_hWnd && (edit == nullptr || msg.hwnd != edit->GetEditWindow())) return false;
  if (msg.wParam == VK_ESCAPE) {
    // Set before the cancelling, so that a close notice raised meanwhile also counts as a cancel.
    remarkCancel_ = true;
    CancelRemark();
  } else {
    CommitRemark(true);
  }
  return true;
}

bool CDlgShareLink::PreTranslateMessage(const MSG* msg) {
  // The remark edit gets the first look at the key; the base class sees what it leaves.
  return (msg != nullptr && TakeModalKey(*msg)) || CComSkinDialog::PreTranslateMessage(msg);
}

void CDlgShareLink::OnCancel() {
  // Esc in the remark edit ends that edit only.
  if (remarkEditing_) {
    remarkCancel_ = true;
    CancelRemark();
    return;
  }
  EndDialog(IDCANCEL);
}

LRESULT CDlgShareLink::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SHARE_CREATED: {
      // 0: the share existed already; any other number is the engine's answer, or nothing.
      const std::unique_ptr<ShareLinkInfo> info = TakeResult<ShareLinkInfo>(lParam);
      // Number 0 passes a null pointer on, which OnCreated reads as the existing share. Another
      // number without a record is ignored.
      if (lParam == 0 || info) OnCreated(info.get());
      return 0;
    }
    case WM_SHARE_CANCELLED: {
      if (const auto state = TakeResult<ShareCancelState>(lParam)) OnCancelled(*state);
      return 0;
    }
    case WM_SHARE_PASSWORD: {
      if (const auto state = TakeResult<SharePasswordState>(lParam)) OnPassword(*state);
      return 0;
    }
    case WM_SHARE_SENT: {
      // state owns the record until the handler returns, so it also lasts through the message box
      // that OnSent opens.
      if (const auto state = TakeResult<ShareSendState>(lParam)) OnSent(*state);
      return 0;
    }
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr != nullptr && hdr->idFrom == static_cast<UINT_PTR>(kRecipients)) {
        // Arrives while the editor is inside its Layout, which waits for this and then reads its
        // new size.
        if (hdr->code == OLN_REQUESTRESIZE) OnEditorResize(reinterpret_cast<const OutLookResizeNotify*>(lParam)->rect);
        else if (hdr->code == OLN_ITEMCOMMAND) {
          const auto* n = reinterpret_cast<const OutLookItemNotify*>(lParam);
          // The editor only reports the click on a chip's close button; the removal starts here,
          // by the id it sent.
          if (n->commandId == COutLookItem::kCloseId) editor_.RemoveItem(n->itemId, true);
        }
        return 0;
      }
      break;
    }
    case WM_DESTROY: {
      HideCopiedTip();
      // Cleared before the queue is emptied below, so that the engine has been told to stop before
      // the last records are collected.
      if (sinkSet_ && engine_ != nullptr) engine_->SetShareSink(nullptr);
      sinkSet_ = false;
      // Results posted before the sink was cleared are ours to free.
      MSG m;
      // The filter covers the whole range from WM_SHARE_CREATED to WM_SHARE_SENT, and the last
      // branch takes whatever is left as a sent result. A new message inside that range needs its
      // own branch here. Each record is freed as soon as it is taken.
      while (::PeekMessageW(&m, m_hWnd, WM_SHARE_CREATED, WM_SHARE_SENT, PM_REMOVE)) {
        if (m.message == WM_SHARE_CREATED) TakeResult<ShareLinkInfo>(m.lParam);
        else if (m.message == WM_SHARE_CANCELLED) TakeResult<ShareCancelState>(m.lParam);
        else if (m.message == WM_SHARE_PASSWORD) TakeResult<SharePasswordState>(m.lParam);
        else TakeResult<ShareSendState>(m.lParam);
      }
      break;
    }
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

// Returns when the dialog closes, so engine has to last that long. With no paths nothing opens.
void RunShareLinkDialog(HWND parent, ISharingEngine& engine, const std::vector<std::wstring>& paths,
                        const ShareLinkHooks& hooks) {
  if (paths.empty()) return;
  CDlgShareLink dialog(parent);
  dialog.SetShareInfo(&engine, paths, kKeepPassword);
  // Set before DoModal, because building the controls already reads the user folder from the
  // hooks.
  dialog.SetHooks(hooks);
  dialog.DoModal(parent);
}

// Sorts the paths by state and keeps their order within each list. No state at all means unknown,
// uploading or waiting to upload means waiting, and the rest are ready. Ignored items appear in
// none of the lists.
PendingShareSplit SplitPendingShares(const std::vector<std::wstring>& paths,
                                     const std::function<std::optional<uint32_t>(const std::wstring&)>& stateOf) {
  PendingShareSplit out;
  for (const std::wstring& path : paths) {
    const std::optional<uint32_t> state = stateOf(path);
    if (!state) out.unknown.push_back(path);
    else if (*state == skyapi::kItemIgnore) continue;
    else if (*state == skyapi::kItemUploading || *state == skyapi::kItemWaitUp) out.waiting.push_back(path);
    else out.ready.push_back(path);
  }
  return out;
}

// Empty paths and paths already queued are skipped, so a repeated request neither doubles an entry
// nor resets its count of unknown rounds.
void PendingShareQueue::Add(const std::vector<std::wstring>& mirrorPaths) {
  for (const std::wstring& path : mirrorPaths) {
    if (path.empty()) continue;
    const bool queued = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
    if (!queued) entries_.push_back({path, 0});
  }
}

std::vector<std::wstring> PendingShareQueue::Paths() const {
  std::vector<std::wstring> out;
  for (const Entry& e : entries_) out.push_back(e.path);
  return out;
}

// Hands out the ready paths and removes them from the queue, along with ignored ones. Waiting
// paths stay, and unknown ones stay for a limited number of rounds, so a path that never appears
// does not remain for good.
std::vector<std::wstring> PendingShareQueue::TakeReady(
    const std::function<std::optional<uint32_t>(const std::wstring&)>& stateOf, bool countUnknown) {
  const PendingShareSplit split = SplitPendingShares(Paths(), stateOf);
  const auto in = [](const std::vector<std::wstring>& list, const std::wstring& path) {
    return std::find(list.begin(), list.end(), path) != list.end();
  };
  std::vector<Entry> kept;
  for (Entry& e : entries_) {
    if (in(split.waiting, e.path)) {
      // The count starts again from 0, so only unknown rounds in a row add up.
      kept.push_back({e.path, 0});
    } else if (in(split.unknown, e.path) && (!countUnknown || ++e.unknownRounds < kUnknownRounds)) {
      // The count was raised in the condition just above. If kUnknownRounds were 3, an entry would
      // be kept at 1 and 2 and dropped at 3. With countUnknown false the count does not move and
      // the entry stays.
      kept.push_back(e);
    }
  }
  entries_ = std::move(kept);
  return split.ready;
}

// Puts the last part of each source path under the folder: folder "/Work/" and source
// "C:\Docs\a.txt" give "/Work/a.txt". Both kinds of slash are understood in the source, and the
// result is joined with "/".
std::vector<std::wstring> MirrorPathsOfShellShare(const std::wstring& folder, const std::vector<std::wstring>& sources) {
  const auto trimmed = [](std::wstring text) {
    while (!text.empty() && (text.back() == L'/' || text.back() == L'\\')) text.pop_back();
    return text;
  };
  const std::wstring base = trimmed(folder);
  std::vector<std::wstring> out;
  for (const std::wstring& source : sources) {
    // Trailing slashes go first, or a folder given as "C:\Docs\" would have an empty last part. A
    // source made of slashes alone has no name and is skipped.
    std::wstring name = trimmed(source);
    const size_t cut = name.find_last_of(L"/\\");
    if (cut != std::wstring::npos) name = name.substr(cut + 1);
    if (!name.empty()) out.push_back(base + L"/" + name);
  }
  return out;
}

// Asks the binding for the state of each queued path. While files are still being copied in,
// unknown paths are not counted, since they may just not have arrived yet.
std::vector<std::wstring> TakeReadyShares(desk::ZErozeimpl& binding, PendingShareQueue& queue) {
  return queue.TakeReady(
      [&](const std::wstring& path) -> std::optional<uint32_t> {
        desk::FileItemRecord record;
        // A failed lookup becomes "no state", which the queue treats as unknown and not as ready.
        if (!binding.GetFileInfo(path, record)) return std::nullopt;
        return record.state;
      },
      !binding.IsCopyingIn());
}
