// The groups view's home page: waiting, failure and hot-group pages, the tiles, and the
// create and find pages of the service.
#include "groups_ui/group_list_view.h"
#include "ui/skin_manager.h"

#include <algorithm>
#include <cstdlib>

#include "groups/group_manager.h"
#include "groups_ui/group_dialog_host.h"
#include "groups_ui/group_state_pages.h"
#include "groups_ui/group_ui_styles.h"
#include "groups_ui/join_group_finish.h"
#include "net_group_internal.h"
#include "safebox/safebox_view_common.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/layout.h"

namespace skydesk {

namespace {

constexpr const wchar_t* kForumLinkKey = L"qunbbs";
constexpr const wchar_t* kForumLinkText = L"<c #4290e4><u><a key = \"link\">去论坛发现更多共享群>></a></u></c>";
constexpr UINT kTextEllipsis = 0x8000;
// The tiles start 7 below the header, at 45. Layout writes that sum as a plain number, so the two
// change together.
constexpr int kHeaderHeight = 38;

void SetButtonStyle(CUIButton& button, const TUIFontInfo& style) { button.SetTextStyles(style, style, style, style); }

}  // namespace

// ============================================================================
// A tile
// ============================================================================

CHotGroupContain::~CHotGroupContain() {
  // The buttons go before the logo they show.
  RemoveAll();
}

// 99999 is still written out, 100000 becomes "99999+". The tile's tooltip has the exact number.
std::wstring CHotGroupContain::CountText(int count) {
  return (count >= 100000 ? std::wstring(L"99999+") : std::to_wstring(count)) + L"个文件";
}

std::wstring CHotGroupContain::LogoTip(const CloudGroupInfo& group) {
  return L"群介绍：" + (group.remark.empty() ? std::wstring(L"暂无") : group.remark) + L"\r\n创建者：" + group.uname;
}

// An empty group id makes the forum's tile, with one button; any other makes a group's tile with
// logo, name and count. Fill can run again on the same tile, since it removes the old buttons
// first.
void CHotGroupContain::Fill(const CloudGroupInfo& group) {
  m_group = group;
  m_moreTile = group.gid.empty() ? 1 : 0;
  // A group whose name the manager knows counts as joined. This is settled here and not looked up
  // again at the click, so a tile shows the state of its last Fill.
  m_member = !m_moreTile && !m_groups.GetGroupName(group.gid).empty() ? 1 : 0;
  // Before the logo is released, because the old button still points at it.
  RemoveAll();
  m_logo.reset();
  if (m_moreTile) {
    auto* button = new CUIButton;
    TUIImageInfo image;
    if (CComSkinDialog::LoadImage(L"NewGroup\\btn_gotofind.png", image, 4)) button->SetImage(image);
    if (CComSkinDialog::LoadImage(L"NewGroup\\search.png", image)) button->SetOverlay(image);
    button->SetText(L"去论坛发现更多群");
    // The skin's own style (white on the tile's blue); a skin without it gets the same look.
    TUIFontInfo style;
    CSkinManager* skin = CComSkinDialog::Skin();
    if (skin == nullptr || !skin->GetFont(L"group_search", style)) style = SkinStyle(L"group_search", 12, RGB(255, 255, 255), false);
    SetButtonStyle(*button, style);
    button->SetShowHand(true, false);
    Add(button);
    return;
  }
  auto* logo = new CUIButton;
  if (!group.logoFile.empty()) {
    // Drawn into a bitmap of its own, so that the logo file is not held open.
    std::unique_ptr<Gdiplus::Image> picture(Gdiplus::Bitmap::FromFile(group.logoFile.c_str(), FALSE));
    if (picture != nullptr && picture->GetLastStatus() == Gdiplus::Ok && picture->GetWidth() > 0 &&
        picture->GetHeight() > 0) {
      const int width = static_cast<int>(picture->GetWidth()), height = static_cast<int>(picture->GetHeight());
      m_logo = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppPARGB);
      {
        // The block ends the Graphics before the bitmap is handed to the button: GDI+ does not let
        // a bitmap be used elsewhere while a Graphics is drawing on it.
        Gdiplus::Graphics g(m_logo.get());
        // Source and target are both given in pixels, so a resolution stored in the logo file does
        // not scale the copy.
        g.DrawImage(picture.get(), Gdiplus::Rect(0, 0, width, height), 0, 0, width, height, Gdiplus::UnitPixel);
      }
      TUIImageInfo icon;
      icon.pImage = m_logo.get();
      // The logo fills its square whatever its own size (the service's are 256 pixels, which
      // drawn as they are would be cut at the square's edges).
      logo->SetIcon(icon, UIDRAW_STRETCH);
    }
  }
  logo->SetToolTip(LogoTip(group).c_str());
  auto* name = new CUIButton;
  name->SetText(group.name.c_str());
  name->SetToolTip(group.name.c_str());
  name->SetTextStyle(kTextEllipsis);
  SetButtonStyle(*name, SkinStyle(L"default", 12, 0x333333, true));
  auto* count = new CUIButton;
  count->SetText(CountText(group.fileCount).c_str());
  count->SetToolTip(std::to_wstring(group.fileCount).c_str());
  count->SetTextStyle(kTextEllipsis);
  SetButtonStyle(*count, SkinStyle(L"default", 12, 0x777777, false));
  // The order counts: SetPos places the children by index, 0 the logo, 1 the name, 2 the count.
  for (CUIButton* button : {logo, name, count}) {
    button->SetShowHand(true, false);
    Add(button);
  }
}

void CHotGroupContain::SetPos(RECT rc) {
  // The grid's cell may be wider or narrower: the tile keeps its size from the cell's corner.
  rc.right = rc.left + kWidth;
  rc.bottom = rc.top + kHeight;
  CUIContainer::SetPos(rc);
  m_rcTile = rc;
  const int x0 = rc.left, y0 = rc.top;
  if (m_moreTile) {
    if (auto* button = dynamic_cast<CUIButton*>(GetItemAt(0))) {
      button->SetPos(rc);
      // Relative to the button: the text has the part from 140 below its top, under the picture.
      button->SetTextRect(0, 140, rc.right - rc.left, rc.bottom - rc.top);
      button->Invalidate();
    }
    return;
  }
  // Before Fill has run there are no children to place.
  if (GetCount() < 3) return;
  const RECT logo{x0 + 1, y0 + 2, x0 + 1 + 158, y0 + 2 + 158};
  // For a tile at the top of the page the logo covers 2 to 160, the name 170 to 200 and the count
  // 190 to 215: the count's box reaches 10 into the name's.
  const RECT name{x0 + 10, logo.bottom + 10, x0 + 10 + 200, logo.bottom + 10 + 30};
  const RECT count{x0 + 12, name.bottom - 10, x0 + 12 + 110, name.bottom - 10 + 25};
  GetItemAt(0)->SetPos(logo);
  GetItemAt(1)->SetPos(name);
  GetItemAt(2)->SetPos(count);
}

void CHotGroupContain::DoPaint(HDC dc, const RECT& paint) {
  // The frame goes under the children, so it is drawn before the container paints them. The
  // forum's tile has its button over the whole area and needs no frame.
  if (!m_moreTile) {
    TUIImageInfo frame;
    if (CComSkinDialog::LoadImage(L"NewGroup\\framebg.png", frame) && frame.pImage != nullptr) {
      Gdiplus::Graphics g(dc);
      g.DrawImage(frame.pImage, Gdiplus::Rect(m_rcTile.left, m_rcTile.top, m_rcTile.right - m_rcTile.left,
                                              m_rcTile.bottom - m_rcTile.top));
    }
  }
  CUIContainer::DoPaint(dc, paint);
}

// ============================================================================
// The page
// ============================================================================

CGroupListView::CGroupListView(HWND parent, CCloudCmdGroup& groups, IGroupDialogHost& host, ISafeBoxViewHost* viewHost)
    : CGroupChildPage(parent), m_groups(groups), m_host(host), m_viewHost(viewHost) {}

// A page made without a view host uses the default one.
ISafeBoxViewHost& CGroupListView::ViewHost() const {
  return m_viewHost != nullptr ? *m_viewHost : DefaultSafeBoxViewHost();
}

void CGroupListView::CreateFrameControls() {
  CreateStatePageControls(*this);
  if (auto* header = dynamic_cast<CUIGroup*>(AddGroup(kHeader, 0, 0, 1, kHeaderHeight))) header->SetSendMouseEvent(false);
  AddLabel(kTitle, 0, 0, 166, 24);
  if (CUILabel* link = AddLabel(kForumLink, 0, 0, 1, 24)) link->SetTextStyle(DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
  if (auto* tiles = dynamic_cast<CUITileLayout*>(AddTileLayout(kTiles, 0, kHeaderHeight + 7, 1, 2))) {
    // A starting value only: Layout sets the columns from the real width.
    tiles->SetColumns(2);
    tiles->SetChildPadding(0);
    tiles->EnableScrollBar(true);
  }
  // Hidden until SetPage shows the hot groups.
  for (int id : {kHeader, kTitle, kForumLink, kTiles}) SetControlVisible(id, false);
}

void CGroupListView::InitFrameSkin() {
  SkinStatePageControls(*this);
  if (auto* title = dynamic_cast<CUILabel*>(GetControl(kTitle))) title->SetFont(SkinStyle(L"default", 14, 0x333333, true));
  SetLabelFont(kForumLink, L"default");
  TUIImageInfo image;
  if (auto* header = dynamic_cast<CUIGroup*>(GetControl(kHeader)); header != nullptr &&
                                                                    LoadImage(L"NewGroup\\bar_bg_up.png", image))
    header->SetImage(image, 11);
  if (auto* tiles = dynamic_cast<CUIContainer*>(GetControl(kTiles)); tiles != nullptr && LoadImage(L"list_scroll_v.png", image))
    tiles->SetScrollBarImage(&image);
}

void CGroupListView::InitControlTexts() {
  SetControlText(kWaitText, L"正在刷新群列表，请稍候...");
  SetControlText(kFailText, L"啊哦，网络不畅通，刷新群列表失败！");
  SetControlText(kRetry, L"重新刷新");
  SetControlText(kTitle, L"热门共享群");
  SetControlText(kForumLink, kForumLinkText);
}

int CGroupListView::ColumnsFor(int width) {
  // Below 4 the quarter taken further down would be 0 and the division would fail.
  if (width < 4) return 1;
  const int byTile = width / CHotGroupContain::kWidth;
  if (byTile >= 4) return byTile;
  // Where fewer than four whole tiles fit, a quarter of the width serves as the cell: 700 gives
  // 700 / 175 = 4 columns. The cells are then narrower than a tile, which keeps its own width in
  // SetPos.
  return std::max(1, width / (width / 4));
}

// Places the controls of all pages, hidden ones included, so that SetPage has only to switch their
// visibility.
void CGroupListView::Layout(const RECT& rc) {
  auto place = [this](int id, RECT at) {
    if (CUIControl* control = GetControl(id)) control->SetPos(at);
  };
  const int width = rc.right - rc.left;
  LayoutLoadingPage(*this, rc);
  LayoutFailurePage(*this, rc);
  // The hot groups: the header bar, its title and link, the tiles below.
  place(kHeader, RECT{rc.left, rc.top, rc.right, rc.top + kHeaderHeight});
  const RECT title{rc.left + 10, rc.top + 6, rc.left + 10 + 166, rc.top + 6 + 24};
  place(kTitle, title);
  place(kForumLink, RECT{title.right + 20, title.top, rc.right - 10, title.bottom});
  if (auto* tiles = dynamic_cast<CUITileLayout*>(GetControl(kTiles))) {
    tiles->SetColumns(ColumnsFor(width));
    tiles->SetPos(RECT{rc.left, rc.top + 45, rc.right, rc.bottom});
  }
}

int CGroupListView::SetPage(int page) {
  // The page already shown is not set again, so its hot groups are not requested a second time
  // either.
  if (page == 101 || page == m_page) return 0;
  // Only the request: the tiles are made in OnHotGroupsReady, when WM_GROUP_HOT_LIST_CURRENT
  // comes.
  if (page == kPageHot) m_groups.RequestHotGroups(0);
  m_page = page;
  const bool waiting = page == kPageWaiting, failed = page == kPageFailed, hot = page == kPageHot;
  ShowStatePage(*this, waiting, failed);
  for (int id : {kHeader, kTitle, kForumLink, kTiles}) SetControlVisible(id, hot);
  if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, FALSE);
  return 1;
}

void CGroupListView::RefreshGroups(bool force) {
  // The waiting page comes before the request, since OnGroupListState goes on to the hot groups
  // only from the waiting page or from none. Leaving the hot page also makes its return ask for
  // the hot groups anew.
  SetPage(kPageWaiting);
  m_groups.RequestGroupList(force);
}

// The pointers hold until OnHotGroupsReady replaces the tiles. The const_cast is there because
// GetControl is not const.
std::vector<CHotGroupContain*> CGroupListView::Tiles() const {
  std::vector<CHotGroupContain*> out;
  if (auto* tiles = dynamic_cast<CUIContainer*>(const_cast<CGroupListView*>(this)->GetControl(kTiles)))
    for (int i = 0; i < tiles->GetCount(); ++i)
      if (auto* tile = dynamic_cast<CHotGroupContain*>(tiles->GetItemAt(i))) out.push_back(tile);
  return out;
}

void CGroupListView::OnHotGroupsReady() {
  std::vector<CloudGroupInfo> hot;
  m_groups.GetHotGroupList(hot);
  // Its empty id is what Fill goes by. Even without hot groups the page therefore has one tile.
  hot.emplace_back();  // the forum's tile
  auto* tiles = dynamic_cast<CUITileLayout*>(GetControl(kTiles));
  if (tiles == nullptr) return;
  tiles->RemoveAll();
  for (const auto& group : hot) {
    auto* tile = new CHotGroupContain(m_groups);
    tile->Fill(group);
    tile->SetFixedWidth(CHotGroupContain::kWidth);
    tile->SetFixedHeight(CHotGroupContain::kHeight);
    tile->SetChildPadding(0);
    tiles->Add(tile);
  }
  // The same rectangle once more makes the layout place the new tiles.
  tiles->SetPos(tiles->GetPos());
  if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CGroupListView::OpenLink(const wchar_t* key) { m_host.OpenClientLink(key); }

// The forum's tile opens the forum, a joined group's tile shows its folder, and another group's
// tile applies to join with the group's code.
void CGroupListView::OnTileClick(CHotGroupContain& tile) {
  if (tile.IsMoreTile()) {
    OpenLink(kForumLinkKey);
  } else if (tile.IsMember()) {
    const std::wstring root = m_groups.GetGroupLocalPath(tile.Group().gid, L"");
    if (!root.empty()) {
      const std::uintptr_t number = GroupViewText<WM_GROUP_SHOW_PATH>::Hand(root);
      // The message carries only the number under which the path was handed over. If it cannot be
      // posted, nobody would collect the path, so it is taken back.
      if (!m_groups.PostToOwner(WM_GROUP_SHOW_PATH, static_cast<WPARAM>(number), 0))
        GroupViewText<WM_GROUP_SHOW_PATH>::Take(number);
    }
  } else {
    m_groups.ApplyJoin(tile.Group().gid, tile.Group().code, false);
  }
}

void CGroupListView::OnHomeAction(int button) {
  if (button == CDlgNetGroup::kCreate) OpenLink(L"quncreate");
  else if (button == CDlgNetGroup::kFind) OpenLink(L"qunfind");
  else return;
  SetDialogTimer(kRefreshPromptTimer, 1000);
}

void CGroupListView::OnTimer(UINT_PTR id) {
  if (id != kRefreshPromptTimer) return;
  // Stopped before the dialog runs: a modal dialog keeps handling messages, and a timer still
  // running would open another prompt every second.
  KillDialogTimer(kRefreshPromptTimer);
  const HWND owner = GetParent(m_hWnd);
  CDlgJoinGroupFinish prompt(TopLevel(owner));
  prompt.SetMessage(L"请在弹出网页中操作，操作完后点击刷新。");
  // The owner may have gone while the prompt was open, so it is tested again. The handle was read
  // beforehand, and no member is used after the dialog returns.
  if (ViewHost().RunDialog(prompt, owner) == IDOK && owner != nullptr && IsWindow(owner))
    PostMessageW(owner, WM_GROUP_VIEW_REFRESH, 0, 1);
}

void CGroupListView::Notify(TNotifyUI& msg) {
  CUIControl* sender = msg.pSender;
  if (sender == nullptr) return;
  if (msg.Type == NotifyLink && sender->GetID() == kForumLink) {
    auto* link = dynamic_cast<CUILabel*>(sender);
    // The key is the one written in kForumLinkText, and the two must agree.
    if (link != nullptr && link->GetClickedLinkKey() == L"link") OpenLink(kForumLinkKey);
    return;
  }
  if (msg.Type != NotifyClick) return;
  if (sender->GetID() == kRetry) {
    RefreshGroups(true);
    return;
  }
  // A button of a tile: the tile acts.
  for (CUIControl* parent = sender->GetParent(); parent != nullptr; parent = parent->GetParent()) {
    // The click comes from the logo, name or count button. Going up through the parents finds the
    // tile, whichever was hit; a button outside the tiles ends the loop with nothing done.
    if (auto* tile = dynamic_cast<CHotGroupContain*>(parent)) {
      OnTileClick(*tile);
      return;
    }
  }
}

// ---- the groups view's calls ----

void CGroupListView::ShowPage(int page) {
  if (m_hWnd == nullptr) return;
  const bool home = page == kGroupPageList;
  ::ShowWindow(m_hWnd, home ? SW_SHOWNOACTIVATE : SW_HIDE);
  // A page that was shown before comes back as it was, hot groups or failure included.
  if (home && m_page == kPageNone) SetPage(kPageWaiting);  // until the first list is in
}

void CGroupListView::ShowMyGroups(bool force) {
  // The groups view asks for the list; the page waits for it.
  if (force || m_page == kPageNone) SetPage(kPageWaiting);
}

void CGroupListView::OnGroupListState(UINT msg) {
  switch (msg) {
    case WM_GROUP_LIST_CURRENT:
    case WM_GROUP_LIST_LOADED:
      // From the hot page a newly loaded list changes nothing, so the tiles stay. From the failure
      // page the way on is through the waiting page.
      if (m_page == kPageWaiting || m_page == kPageNone) SetPage(kPageHot);
      break;
    case WM_GROUP_LIST_FAILED:
      // A failure replaces whichever page is shown, the hot groups too.
      SetPage(kPageFailed);
      break;
    case WM_GROUP_HOT_LIST_CURRENT:
      OnHotGroupsReady();
      break;
    default:
      break;
  }
}

void CGroupListView::OnDestroy() {
  // Leaving the page within the second after a web page was opened must not bring up the prompt.
  KillDialogTimer(kRefreshPromptTimer);
  ShowStatePage(*this, false, false);
  CComSkinDialog::OnDestroy();
}

}  // namespace skydesk
