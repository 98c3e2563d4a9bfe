// The extra-functions panel and its tiles (see extend_functions_dlg.h).
#include "extras/extend_functions_dlg.h"

#include <algorithm>

#include "ui/layout.h"
#include "ui/render.h"
#include "ui/skin_manager.h"
#include "win/gdiplus.h"

namespace extras {

// The table is a function-local static, built on the first call and never changed, so references
// and pointers into it stay valid. Each entry holds name, title, description, icon path and
// statistics number; 0 in the last field means RunAction records nothing, as for BtnFileCoffer.
const std::vector<ExtendFunction>& ExtendFunctionTable() {
  static const std::vector<ExtendFunction> table = {
      {L"BtnLottery", L"天天抽奖", L"试一试手气，天天都能涨空间", L"extend_functions\\lottery.png", 0xE9},
      {L"BtnRecycle", L"云盘回收站", L"帮您找回90天内删除的所有文件", L"extend_functions\\recycle.png", 0xEC},
      {L"BtnSpeedTest", L"网速测量器", L"测一测上传下载的真实网速", L"extend_functions\\speedtest.png", 0xEB},
      {L"BtnOperatingHistory", L"操作历史", L"可以快速找到最近操作的文件", L"extend_functions\\operatinghistory.png",
       0x78},
      {L"BtnFileCoffer", L"文件保险箱", L"用双层密码保护您的私密文件", L"extend_functions\\filecoffer.png", 0},
      {L"BtnLock", L"锁定云盘", L"帮您锁定云盘，防止别人查看", L"extend_functions\\lock.png", 0x168},
      {L"BtnOfflineDownload", L"离线下载", L"用服务器帮您直接下载资源到云盘", L"extend_functions\\offlinedownload.png",
       0xEE},
      {L"BtnFileTimeMachine", L"文件时光机", L"帮您把文件恢复到以前", L"extend_functions\\filetimemachine.png", 0xF0},
      {L"BtnAutoBackup", L"自动备份", L"本地文件有变化时自动备份到云端", L"extend_functions\\autobackup.png", 0},
      {L"BtnCloudSync", L"同步文件夹", L"云端文件夹内容和本地始终保持一致", L"extend_functions\\cloudsync.png", 0xEA},
      {L"BtnMobileDisk", L"手机云盘", L"把云盘装进兜里，随时随地查看", L"extend_functions\\mobiledisk.png", 0xF7},
      {L"BtnShareGroup", L"共享群", L"可以方便地与朋友共享资料", L"extend_functions\\share_group.png", 0x28A},
      {L"BtnDuplicate", L"文件去重", L"帮您快速找出云盘中的重复文件", L"extend_functions\\duplicatecheck.png", 0x1F4},
      {L"BtnShareAblum", L"共享相册", L"把亲人朋友加进来，照片分享更方便", L"extend_functions\\sharedablum.png", 0},
      {L"BtnMySharedFiles", L"我的分享", L"所有已分享的文件都放在这里哦", L"extend_functions\\mysharedfiles.png",
       0x28B},
      {L"BtnWebCollections", L"来自浏览器", L"方便的查看从浏览器收藏的资源", L"extend_functions\\webcollections.png",
       0x28C},
  };
  return table;
}

// Eleven of the sixteen table entries get a tile here, in this order. A name added here must also
// be in the table: BuildTiles reads its maps with operator[], which yields empty texts for an
// unknown name instead of failing.
const std::vector<std::wstring>& ExtendTileOrder() {
  static const std::vector<std::wstring> order = {
      L"BtnLottery",         L"BtnAutoBackup", L"BtnCloudSync",        L"BtnOfflineDownload",
      L"BtnSpeedTest",       L"BtnFileTimeMachine", L"BtnRecycle",     L"BtnOperatingHistory",
      L"BtnLock",            L"BtnShareGroup", L"BtnDuplicate",
  };
  return order;
}

// A linear, case-sensitive search. The result points into the static table, so callers must not
// delete it, and it is null for an unknown name.
const ExtendFunction* FindExtendFunction(const std::wstring& name) {
  for (const ExtendFunction& f : ExtendFunctionTable())
    if (name == f.name) return &f;
  return nullptr;
}

// ---- the tile ----

CExtendFunctionsDialog::CUIExtendItem::CUIExtendItem() {
  SetTextStyle(0x8024);  // single line, vertically centred, ellipsis at the end
  CSkinManager* skin = GetSkinManager();
  skin->GetFont(L"extent_function_title", titleFont_);
  skin->GetFont(L"extent_function_desc", descriptionFont_);
  if (skin->GetImage(L"extend_functions\\bg_item_mask.png", mask_)) {
    // Two frames only, so DoPaint falls back to frame 0 for any state index of 2 or more.
    mask_.nFrameCount = 2;
    mask_.rcStyleBox = RECT{4, 4, 4, 4};
  }
  if (skin->GetImage(L"extend_functions\\btn_open_function.png", openButton_)) openButton_.nFrameCount = 3;
}

CExtendFunctionsDialog::CUIExtendItem::~CUIExtendItem() = default;

// The button rectangle is relative to the tile's own corner, because it is drawn on the tile's
// surface: a tile 300 wide has it from 230 to 284. The surface is dropped only when the size
// changes, so a mere move keeps the bitmap for the next paint.
void CExtendFunctionsDialog::CUIExtendItem::SetPos(RECT rc) {
  const int width = rc.right - rc.left;
  openRect_ = RECT{width - 70, 15, width - 16, 35};
  if (surface_ && (static_cast<int>(surface_->GetWidth()) != width ||
                   static_cast<int>(surface_->GetHeight()) != rc.bottom - rc.top))
    surface_.reset();
  CUIButton::SetPos(rc);
}

// Pushed and selected are merged into the pushed flag, so a selected tile is drawn as a pressed
// one.
UINT CExtendFunctionsDialog::CUIExtendItem::StateFlags() const {
  UINT flags = 0;
  if (IsFocused()) flags |= UISTATE_FOCUSED;
  if (!IsEnabled()) flags |= UISTATE_DISABLED;
  if (GetButtonState() & (UISTATE_PUSHED | UISTATE_SELECTED)) flags |= UISTATE_PUSHED;
  if (IsHot()) flags |= UISTATE_HOT;
  return flags;
}

// Mask, icon and button go onto an off-screen surface in tile coordinates, which is then put on
// the screen in one step. The texts follow directly on the device context, in window coordinates,
// hence the added x and y.
void CExtendFunctionsDialog::CUIExtendItem::DoPaint(HDC dc, const RECT&) {
  const int x = m_rcItem.left, y = m_rcItem.top;
  const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  if (w <= 0 || h <= 0) return;
  lastFlags_ = StateFlags();
  if (!surface_) {
    surface_ = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppPARGB);
    // Without a usable bitmap the tile shows its texts alone, and the next paint tries again.
    if (surface_->GetLastStatus() != Gdiplus::Ok) surface_.reset();
  }
  openDrawn_ = false;
  if (surface_) {
    Gdiplus::Graphics g(surface_.get());
    // The surface is reused between paints, so without clearing, the translucent pixels of the
    // previous state would show through.
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    if (mask_.pImage != nullptr) {
      int frame = GetStateIndex(lastFlags_);
      if (frame >= mask_.nFrameCount) frame = 0;
      CUIRender::DrawImageFrame(g, RECT{0, 0, w, h}, mask_, frame, UIDRAW_STYLEBOX);
    }
    if (iconImage_.pImage != nullptr) CUIRender::DrawImageFrame(g, RECT{15, 15, 66, h - 14}, iconImage_, 0, UIDRAW_FIT);
    if (lastFlags_ & UISTATE_HOT) {
      int frame = GetStateIndex(lastFlags_);
      // An index past the button's three frames is folded back by four: 4 becomes 0 and 5 becomes
      // 1.
      if (frame > 3 && frame >= openButton_.nFrameCount) frame -= 4;
      if (openButton_.pImage != nullptr) CUIRender::DrawImageFrame(g, openRect_, openButton_, frame, UIDRAW_STYLEBOX);
      openDrawn_ = true;
    }
    Gdiplus::Graphics screen(dc);
    screen.DrawImage(surface_.get(), x, y);
  }
  const UINT format = GetTextStyle() | DT_SINGLELINE;
  // A disabled tile (its function is not offered) shows its texts greyed.
  const bool disabled = (lastFlags_ & UISTATE_DISABLED) != 0;
  // The font is taken by value, so greying a disabled tile does not alter titleFont_ or
  // descriptionFont_. Each rectangle is cut to the tile, which keeps the text of a narrow tile off
  // its neighbours.
  auto text = [&](const std::wstring& s, RECT rc, TUIFontInfo font) {
    if (s.empty()) return;
    if (disabled) font.crText = RGB(160, 160, 160);
    ::IntersectRect(&rc, &rc, &m_rcItem);
    CUIRender::DrawStyledText(dc, rc, s.c_str(), font, format, true, m_pManager);
  };
  // The title ends 100 pixels before the right edge, clear of the open button that starts 70
  // before it; the description sits below the button and may run further.
  text(std::wstring(m_sText.GetData()), RECT{x + 75, y + 15, x + w - 100, y + 35}, titleFont_);
  text(description_, RECT{x + 75, y + 45, x + w - 10, y + 65}, descriptionFont_);
}

// ---- the panel ----

CExtendFunctionsDialog::CExtendFunctionsDialog(ExtendFunctionActions actions) : actions_(std::move(actions)) {
  SetSkinFile(L"extend_functions\\skin.xml");
  order_ = ExtendTileOrder();
  for (const ExtendFunction& f : ExtendFunctionTable()) {
    icons_[f.name] = f.icon;
    titles_[f.name] = f.title;
    descriptions_[f.name] = f.description;
  }
}

// The tiles have to exist before the visibility and enabled states are applied, since both find
// them by name. An unavailable service hides its tile, while a missing action only greys it.
bool CExtendFunctionsDialog::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  BuildTiles();
  SetVisible(L"BtnCloudSync", actions_.syncEngineInstalled);
  SetVisible(L"BtnShareGroup", actions_.groupAvailable);
  // A control of the table (a tile or one the skin holds) without an action is disabled.
  for (const ExtendFunction& f : ExtendFunctionTable()) {
    auto it = actions_.actions.find(f.name);
    // An entry that holds an empty function counts as no action, the same test RunAction makes.
    if (FindControl(f.name) != nullptr) SetEnabled(f.name, it != actions_.actions.end() && it->second);
  }
  if (CUIControl* root = m_pm.GetRoot()) root->UpdateLayout();
  return true;
}

// Meant to run once for each dialog, as a second call would add all tiles again. The panel keeps
// no pointers to them; later access goes by name through FindControl.
void CExtendFunctionsDialog::BuildTiles() {
  auto* layout = dynamic_cast<CUITileLayout*>(FindControl(L"TileLayout"));
  if (layout == nullptr) return;
  for (const std::wstring& name : order_) {
    auto* tile = new CUIExtendItem;
    TUIImageInfo icon;
    // If the icon cannot be loaded the tile is still added, and DoPaint leaves the icon out.
    if (GetSkinManager()->GetImage(icons_[name].c_str(), icon)) tile->SetIconImage(icon);
    tile->SetName(name.c_str());
    tile->SetText(titles_[name].c_str());
    tile->SetDescription(descriptions_[name]);
    layout->Add(tile);
  }
  layout->SetManager(&m_pm, layout->GetParent());
}

void CExtendFunctionsDialog::ShowShareGroup(bool show) {
  SetVisible(L"BtnShareGroup", show);
  if (CUIControl* root = m_pm.GetRoot()) root->UpdateLayout();
}

// Null both for a name without a control and for a control of another class that the skin holds.
CExtendFunctionsDialog::CUIExtendItem* CExtendFunctionsDialog::FindTile(const std::wstring& name) {
  return dynamic_cast<CUIExtendItem*>(FindControl(name.c_str()));
}

std::vector<std::wstring> CExtendFunctionsDialog::VisibleTiles() {
  std::vector<std::wstring> names;
  auto* layout = dynamic_cast<CUITileLayout*>(FindControl(L"TileLayout"));
  if (layout == nullptr) return names;
  for (int i = 0; i < layout->GetCount(); ++i)
    if (CUIControl* c = layout->GetItemAt(i); c->IsVisible()) names.emplace_back(c->GetName().GetData());
  return names;
}

// An unknown name or a missing action ends the call before anything is counted. The statistic is
// recorded ahead of the action because the action may run a modal window and return only when that
// closes.
void CExtendFunctionsDialog::RunAction(const std::wstring& name) {
  const ExtendFunction* f = FindExtendFunction(name);
  if (f == nullptr) return;
  auto it = actions_.actions.find(name);
  if (it == actions_.actions.end() || !it->second) return;
  if (f->statEvent != 0 && actions_.recordStat) actions_.recordStat(f->statEvent);
  it->second();
}

// The sender's name is the key into the actions, so renaming a control in the skin cuts it off
// from its action. Senders outside the table are dropped by RunAction.
void CExtendFunctionsDialog::Notify(TNotifyUI& msg) {
  if ((msg.Type != NotifyClick && msg.Type != NotifyDropDown) || msg.pSender == nullptr) return;
  if (!msg.pSender->IsEnabled()) return;
  RunAction(msg.pSender->GetName().GetData());
}

LRESULT CExtendFunctionsDialog::HitTest(POINT client) {
  RECT rc{};
  ::GetClientRect(m_hWnd, &rc);
  HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
  const bool maximised = top != nullptr && ::IsZoomed(top);
  // The last 8 pixels in both directions act as a resize grip: in a client area of 400 by 300, x
  // from 392 to 399 and y from 292 to 299. A maximised top-level window has no grip.
  if (!maximised && client.x >= rc.right - 8 && client.x < rc.right && client.y >= rc.bottom - 8 && client.y < rc.bottom)
    return HTBOTTOMRIGHT;
  return CUIXmlSkinDialog::HitTest(client);
}

}  // namespace extras
