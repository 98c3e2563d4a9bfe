// The groups view: frame, tree, address bar navigation and the manager's listing replies.
#include "groups_ui/dlg_net_group.h"
#include "ui/search_ctrl.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "foundation/ui_config.h"
#include "groups/group_manager.h"
#include "groups_ui/group_card.h"
#include "groups_ui/group_dialog_host.h"
#include "lists/file_list.h"
#include "lists/list_messages.h"
#include "net_group_internal.h"
#include "safebox/safebox_view_common.h"
#include "shell/thumbnail_common.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "ui/path_ctrl.h"
#include "ui/skin_manager.h"
#include "ui/tree_ctrl.h"

namespace skydesk {

namespace {

// Subtracted from the screen x of the details button's left edge to get the first x passed to the
// card in ShowGroupCard: a button at 677 gives 485.
constexpr int kGroupCardOffsetX = 192;
// The client's picture viewer is found by its window title.
constexpr const wchar_t* kPictureViewTitle = L"_PictureView_";

// Makes the keys of m_folderSelections and the operands of SameOrBelow, so that paths differing in
// letter case count as one folder. Anything stored under an Upper key has to be looked up through
// Upper too.
std::wstring Upper(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// Keeps at least one character, so "/" stays "/" while "/a//" becomes "/a". Folder paths are
// compared as text throughout the view, and one trailing separator would make equal folders look
// different.
std::wstring TrimTrailingSeparators(std::wstring path) {
  while (path.size() > 1 && (path.back() == L'/' || path.back() == L'\\')) path.pop_back();
  return path;
}

// Keeps empty parts and gives at least one part, even for empty text: "/docs/a" split at '/' gives
// "", "docs", "a". Callers that join the parts again skip the empty ones themselves.
std::vector<std::wstring> SplitText(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  // The bound is <= so that a separator at the very end still yields its empty last part: for "a/"
  // the second turn starts at 2, the size of the text, and pushes "".
  while (start <= text.size()) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
    if (at == std::wstring::npos) break;
    start = at + 1;
  }
  return parts;
}

// Empty text is refused as well, so an address segment like "x<g >" does not pass as a group id.
bool AllDigits(const std::wstring& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// True when `path` is `folder` or lies below it (local paths, letter case ignored).
bool SameOrBelow(const std::wstring& folder, const std::wstring& path) {
  if (folder.empty()) return false;
  // The character after the prefix must be a separator: "C:/a/b" is below "C:/a", but "C:/ab" is
  // not, although it begins with the same four characters.
  const std::wstring f = Upper(folder), p = Upper(path);
  if (p == f) return true;
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && (p[f.size()] == L'/' || p[f.size()] == L'\\');
}

}  // namespace

// The manager and the host are kept as references and must outlive the view. The config may be
// null: every use tests it, and the defaults then apply.
CDlgNetGroup::CDlgNetGroup(HWND parent, CCloudCmdGroup& groups, IGroupDialogHost& host, CUIConfig* config)
    : CComSkinDialog(kTemplateId, parent), m_groups(groups), m_host(host), m_config(config) {}

// The logo bitmaps belong to the view. Tree entries only point at them, so they are freed here or
// in ClearGroupItems and nowhere else.
CDlgNetGroup::~CDlgNetGroup() {
  for (auto* logo : m_logos) delete logo;
}

// Must be called before the window is made, because OnInitDialog hands the binding to the manager
// together with the window. The view does not own it. While it is null, GroupsCacheFolder and
// LocalPathOf give empty paths and navigation does nothing.
int CDlgNetGroup::SetEngineBinding(IGroupEngineBinding* binding) {
  m_binding = binding;
  return 1;
}

// Null until CreateFrameControls has run, or when the control of that id is of another type, which
// is why callers test the result. The const_cast is there because GetControl is called on a
// non-const dialog.
CUITree* CDlgNetGroup::Tree() const { return dynamic_cast<CUITree*>(const_cast<CDlgNetGroup*>(this)->GetControl(kTree)); }
CUIFilePathCtrl* CDlgNetGroup::PathBar() const { return dynamic_cast<CUIFilePathCtrl*>(const_cast<CDlgNetGroup*>(this)->GetControl(kPath)); }

// ---- frame ----

BOOL CDlgNetGroup::OnInitDialog() {
  // The order matters: the toolbar definitions are read while the controls are made,
  // BuildRootItems needs the tree, and the skins and texts need all the controls. The manager
  // learns the window last but one, so its messages find a finished frame.
  CSkinDialog::OnInitDialog();
  SetBkColor(0xFFFFFF, 255);
  InitToolbarButtonDefs();
  CreateFrameControls();
  BuildRootItems();
  InitFrameSkin();
  InitControlTexts();
  m_groups.SetOwner(m_hWnd, m_binding);
  Relayout();
  return TRUE;
}

void CDlgNetGroup::CreateFrameControls() {
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  // A window without a size yet is laid out as 896 by 460.
  ResizeAndFillLayout(rc.right > 0 ? rc.right : 896, rc.bottom > 0 ? rc.bottom : 460);
  // The stored width is held between 200 and 240, the range the splitter also gets below, so an
  // odd value in the config cannot push the pane out of reach.
  m_leftWidth = std::clamp(m_config != nullptr ? m_config->GetInt(L"SharingLeftWidth", 240) : 240, 200, 240);
  // A folded pane is written as m_leftWidth 0 with the width to return to in m_savedLeftWidth.
  // ToggleLeftPane reads the pair: a saved width other than 0 means "open it".
  if (m_config != nullptr && m_config->GetInt(L"NetGroupLeftExpand", 1) == 0) {
    m_savedLeftWidth = m_leftWidth;
    m_leftWidth = 0;
  }
  if (auto* tree = dynamic_cast<CUITree*>(AddTree(kTree, 0, 37, m_leftWidth, 460))) {
    tree->SetItemPadding(0, 0, 0, 0);
    tree->SetItemHeight(38);
    tree->SetIndent(8);
  }
  if (auto* splitter = dynamic_cast<CUILabelLine*>(AddLabelLine(kSplitter, m_leftWidth, 0, m_leftWidth + 2, 459))) {
    splitter->SetAttribute(L"direction", L"1");
    splitter->SetMoveRange(240, 200);
  }
  // Controls are made with a placeholder rectangle of one pixel; Relayout gives them their places,
  // since those depend on the window's size and on the pane's width.
  for (int id : {kCreate, kFind, kBack, kForward, kRefresh}) AddButton(id, 0, 0, 1, 1);
  if (auto* b = dynamic_cast<CUIButton*>(GetControl(kCreate))) b->SetTextRect(22, 2, 70, 24);
  if (auto* b = dynamic_cast<CUIButton*>(GetControl(kFind))) b->SetTextRect(24, 2, 70, 24);
  if (auto* b = dynamic_cast<CUIButton*>(GetControl(kRefresh))) {
    b->SetIconRect(0, 0, 46, 28);
    b->SetTextRect(46, 0, 104, 28);
  }
  SetControlEnabled(kBack, false);
  SetControlEnabled(kForward, false);
  if (auto* path = dynamic_cast<CUIFilePathCtrl*>(AddFilePathCtrl(kPath, 0, 0, 1, 1))) {
    path->SetRootName(kRootText, kRootText);
    path->Navigate(kRootText, false, true);
  }
  // The file page's name filter: the rows of the folder shown whose name holds the text.
  if (auto* search = dynamic_cast<CUISearchCtrl*>(AddSearchCtrl(kSearch, 0, 0, 1, 1))) {
    search->SetDefaultText(L"搜索当前文件夹");
    search->SetEnabled(false);
  }
  AddButton(kSignIn, 0, 0, 1, 1);
  AddButton(kDetails, 0, 0, 1, 1);
  AddAutoFixedButton(kSort, 0, 0, 1, 1);
  AddAutoFixedButton(kView, 0, 0, 1, 1);
  for (int id : {kSignIn, kDetails, kSort, kView})
    if (auto* b = dynamic_cast<CUIButton*>(GetControl(id))) {
      b->SetIconRect(0, 0, 32, 24);
      b->SetTextRect(28, 0, id == kSort || id == kView ? 72 : 66, 24);
    }
  // The buttons come from m_toolbarButtons, which InitToolbarButtonDefs must have filled before.
  // The same records supply their skins, captions and places later.
  for (const auto& f : m_toolbarButtons)
    if (auto* b = AddButton(f.id, 0, 0, 1, 1)) {
      b->SetIconRect(f.smallRect.left, f.smallRect.top, f.smallRect.right, f.smallRect.bottom);
      b->SetTextRect(f.wideRect.left, f.wideRect.top, f.wideRect.right, f.wideRect.bottom);
    }

}

void CDlgNetGroup::InitFrameSkin() {
  // This method runs again whenever the pane's width changes, so the old backgrounds are dropped
  // first; otherwise each call would add three more on top of them.
  ClearBkImages();
  TUIImageInfo image;
  // The background rectangles are computed from the current client size and m_leftWidth. An image
  // that does not load is skipped and the rest of the frame is still dressed.
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  if (LoadImage(L"NewGroup\\bg_netgroup_left.png", image))
    AddBkImage(image.pImage, RECT{0, 0, 0, 0}, RECT{0, 0, m_leftWidth, client.bottom}, 1 | 2 | 4, 2, RECT{0, 0, 0, 0});
  if (LoadImage(L"bar\\bg_address_ex.png", image))
    AddBkImage(image.pImage, RECT{0, 0, 0, 0}, RECT{std::max(0, m_leftWidth - 3), 0, client.right, 37}, 1 | 2 | 4, 2,
               RECT{0, 0, 0, 0});
  if (LoadImage(L"bar\\bg_tool_bar.png", image))
    AddBkImage(image.pImage, RECT{0, 0, 0, 0}, RECT{m_leftWidth, 37, client.right, 69}, 1 | 2 | 4, 2,
               RECT{0, 0, 0, 0});
  if (auto* tree = Tree()) {
    if (LoadImage(L"NewGroup\\list_status_bg.png", image, 8)) tree->SetItemStatusImage(image);
    TUIFontInfo n, f, p, d;
    // The four fonts are applied together or not at all, so a skin that lacks one of them leaves
    // the tree's text styles as they were.
    if (Skin() != nullptr && Skin()->GetFont(L"group_tree_item_btn_n", n) && Skin()->GetFont(L"group_tree_item_btn_f", f) &&
        Skin()->GetFont(L"group_tree_item_btn_p", p) && Skin()->GetFont(L"group_tree_item_btn_d", d))
      tree->SetItemTextStyles(n, f, p, d);
  }
  if (auto* splitter = dynamic_cast<CUILabelLine*>(GetControl(kSplitter)))
    if (LoadImage(L"NewGroup\\bg_panel_splitter.png", image)) splitter->SetImage(image.pImage);
  // A missing control or image is passed over. The lambda reuses the one `image` record, so
  // whatever it held before a call is gone afterwards.
  auto skinButton = [&](int id, const wchar_t* background, const wchar_t* icon) {
    auto* b = dynamic_cast<CUIButton*>(GetControl(id));
    if (b == nullptr) return;
    if (background != nullptr && LoadImage(background, image, 4)) b->SetImage(image);
    if (icon != nullptr && LoadImage(icon, image, 4)) b->SetIcon(image, 1);
  };
  skinButton(kCreate, L"NewGroup\\btn_buildgroup.png", nullptr);
  skinButton(kFind, L"NewGroup\\btn_searchgroup.png", nullptr);
  skinButton(kBack, L"bar\\btn_back.png", nullptr);
  skinButton(kForward, L"bar\\btn_next.png", nullptr);
  skinButton(kRefresh, L"bar\\btn_refresh_frame.png", L"bar\\icon_refresh.png");
  skinButton(kView, L"instagram\\btn_toolbar_down_bk.png", L"bar\\btn_list_show_list.png");
  skinButton(kSort, L"instagram\\btn_toolbar_down_bk.png", L"bar\\btn_list_sort_type.png");
  skinButton(kDetails, L"instagram\\btn_toolbar_bk.png", L"bar\\btn_group_card.png");
  skinButton(kSignIn, L"instagram\\btn_toolbar_bk.png", L"bar\\btn_group_sign.png");
  for (const auto& f : m_toolbarButtons) {
    skinButton(f.id, f.background.c_str(), f.icon.c_str());
    SetButtonTextStyles(f.id, f.textStyles[0].c_str(), f.textStyles[1].c_str(), f.textStyles[2].c_str(),
                        f.textStyles[3].c_str());
  }
  for (int id : {kSort, kView, kDetails, kSignIn})
    SetButtonTextStyles(id, L"instagram_tree_normal", L"instagram_tree_normal", L"instagram_tree_hot",
                        L"instagram_tree_gray");
  if (auto* search = dynamic_cast<CUISearchCtrl*>(GetControl(kSearch))) {
    if (LoadImage(L"bar\\bg_search.png", image, 4)) search->SetFrameImage(image);
    if (LoadImage(L"edit_common_searchicon.png", image, 4)) search->SetSearchIcon(image);
  }
  if (auto* path = PathBar()) {
    if (LoadImage(L"bar\\path_ctrl_frame.png", image, 4)) path->SetFrameImage(image);
    if (LoadImage(L"bar\\path_ctrl_pane.png", image, 4)) path->SetPanelImage(image);
    if (LoadImage(L"bar\\path_ctrl_arrow.png", image, 4)) path->SetArrowImage(image);
    if (LoadImage(L"bar\\path_ctrl_arrow_down.png", image, 4)) path->SetDownArrowImage(image);
  }
}

void CDlgNetGroup::InitControlTexts() {
  SetControlText(kCreate, L"创建群");
  SetControlText(kFind, L"查找群");
  SetControlToolTip(kBack, L"后退");
  SetControlToolTip(kForward, L"前进");
  SetControlText(kRefresh, L"刷新");
  SetControlToolTip(kRefresh, L"刷新");
  SetControlText(kSignIn, L"签到");
  SetControlToolTip(kSignIn, L"签到抽奖赚群空间");
  SetControlText(kDetails, L"详细");
  SetControlText(kSort, L"排序");
  SetControlToolTip(kSort, L"排序");
  SetControlText(kView, L"视图");
  SetControlToolTip(kView, SkinText(L"Text_NetDisk_Btn_Show_Type_Btn_Tip").c_str());
  if (auto* view = dynamic_cast<CUIButton*>(GetControl(kView)))
    view->SetDropDownTip(SkinText(L"Text_NetDisk_Btn_Show_Type_DropDown_Tip").c_str());
  for (const auto& f : m_toolbarButtons) SetControlText(f.id, f.caption.c_str());
  // Comes after the captions, when every toolbar button exists and has its text, and sets which of
  // them can be used at the start.
  UpdateToolbarState();
}

void CDlgNetGroup::Relayout() {
  // Until the "my groups" entry exists and SwitchPage has chosen a page there is nothing to lay
  // out, so the call in OnInitDialog may end here. SwitchPage calls Relayout again once it has set
  // the page.
  if (m_myGroups == nullptr || m_currentPage == kPageNone) return;
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom, W = m_leftWidth;
  // Takes a width and a height, unlike SetPos with its edges, and ignores an id whose control does
  // not exist.
  auto place = [&](int id, int left, int top, int width, int height) {
    if (CUIControl* c = GetControl(id)) c->SetPos(RECT{left, top, left + width, top + height});
  };
  if (CUIControl* splitter = GetControl(kSplitter)) splitter->SetPos(RECT{W, T, W + 2, B});
  if (CUIControl* tree = GetControl(kTree)) tree->SetPos(RECT{0, 36, W, B});
  // "创建群" and "查找群" head the pane; with the pane folded (a user in no group, for whom
  // they are the way to a first one) they lead the address row instead.
  int head = W;
  if (W != 0) {
    // Each button is centred in one half of the pane, the second drawn 8 pixels to the left. With
    // W 240 they start at 25 and 137, with W 200 at 15 and 107.
    place(kCreate, (W / 2 - 70) / 2 + L, T + 6, 70, 24);
    place(kFind, (W / 2 - 70) / 2 + L + W / 2 - 8, T + 6, 70, 24);
  } else {
    place(kCreate, L + 4, T + 6, 70, 24);
    place(kFind, L + 78, T + 6, 70, 24);
    head = kFoldedHeadWidth;
  }
  // What follows is measured from `head`, the pane's width or the room of the two buttons when
  // folded. With a head of 240 and a client width of 896, back starts at 244, forward at 293, and
  // the address bar runs from 336 to 604.
  place(kBack, L + head + 4, T + 4, 39, 30);
  place(kForward, L + head + 53, T + 4, 39, 30);
  if (CUIControl* path = GetControl(kPath)) path->SetPos(RECT{L + head + 96, T + 6, R - 292, T + 32});
  // From here the places are counted from the right edge, so widening the window widens the
  // address bar alone. In the second row the four buttons stand 2 pixels apart: R-287 to R-221,
  // R-219 to R-153, R-151 to R-79 and R-77 to R-5.
  place(kSearch, R - 286, T + 6, 170, 26);
  place(kRefresh, R - 108, T + 6, 104, 26);
  place(kSignIn, R - 287, T + 40, 66, 24);
  place(kDetails, R - 219, T + 40, 66, 24);
  place(kSort, R - 151, T + 40, 72, 24);
  place(kView, R - 77, T + 40, 72, 24);
  int x = L + W + 5;
  // The toolbar runs left to right from 5 pixels beside the pane, each button followed by a gap of
  // 2. The rectangle is kept in the record as well as given to the control.
  for (auto& f : m_toolbarButtons) {
    f.rect = RECT{x, T + 40, x + f.width, T + 40 + f.height};
    place(f.id, x, T + 40, f.width, f.height);
    x += f.width + 2;
  }
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Prepares the widths for the ToggleLeftPane call that follows in OnFitLeftPane. With groups both
// widths become the stored one, say 240, and the toggle sees a saved width and opens the pane.
// Without groups both become 0 and the toggle folds it. Called twice in a row, the pair gives the
// same result.
void CDlgNetGroup::FitLeftPane() {
  const int stored = std::clamp(m_config != nullptr ? m_config->GetInt(L"SharingLeftWidth", 240) : 240, 200, 240);
  m_savedLeftWidth = m_groups.HasGroups() ? stored : 0;
  m_leftWidth = m_savedLeftWidth;
  SetControlVisible(kSplitter, m_leftWidth != 0);
}

void CDlgNetGroup::ToggleLeftPane() {
  // A saved width other than 0 stands for a folded pane: it moves back into m_leftWidth and the
  // saved one is cleared. Otherwise the present width is saved and the pane goes to 0. The choice
  // is stored in the config, where CreateFrameControls reads it at the next start.
  if (m_savedLeftWidth != 0) {
    m_leftWidth = m_savedLeftWidth;
    m_savedLeftWidth = 0;
    SetControlVisible(kSplitter, true);
    if (m_config != nullptr) m_config->SetInt(L"NetGroupLeftExpand", 1);
  } else {
    m_savedLeftWidth = m_leftWidth;
    m_leftWidth = 0;
    SetControlVisible(kSplitter, false);
    if (m_config != nullptr) m_config->SetInt(L"NetGroupLeftExpand", 0);
  }
  SetControlVisible(kTree, m_leftWidth != 0);
  InitFrameSkin();  // the frame's backgrounds follow the pane
  Relayout();
  PostMessageW(m_hWnd, WM_GROUP_RELAYOUT, 0, 0);  // and the pages beside it
}

std::wstring CDlgNetGroup::NameFilterText() {
  auto* search = dynamic_cast<CUISearchCtrl*>(GetControl(kSearch));
  if (search == nullptr) return {};
  const CStdString text = search->GetText();
  std::wstring words(text.GetData());
  // Spaces and tabs around the text are cut off, and a text of nothing else counts as no filter: "
  // ab " filters by "ab", "   " shows every row.
  const size_t first = words.find_first_not_of(L" \t");
  const size_t last = words.find_last_not_of(L" \t");
  return first == std::wstring::npos ? std::wstring() : words.substr(first, last - first + 1);
}

void CDlgNetGroup::ApplyNameFilter() {
  // Does nothing off the file page. OnFolderCached calls it after each listing, so rows that
  // arrive later are filtered by the same text.
  if (m_currentPage == kGroupPageFiles && m_pages != nullptr) m_pages->FilterByName(NameFilterText(), true);
}

void CDlgNetGroup::ClearNameFilter() {
  auto* search = dynamic_cast<CUISearchCtrl*>(GetControl(kSearch));
  // An empty box returns at once, so moving between folders without a filter does not make the
  // page filter its rows again.
  if (search == nullptr || search->GetText().IsEmpty()) return;
  search->SetText(L"", false, true);
  // Goes to the pages directly and not through ApplyNameFilter: SwitchPage has already changed
  // m_currentPage when it calls this, and ApplyNameFilter would then do nothing and leave the rows
  // hidden.
  if (m_pages != nullptr) m_pages->FilterByName(L"", true);
}

void CDlgNetGroup::SwitchPage(int page) {
  // The page already shown is not set up again, so callers may ask for it freely; nothing below,
  // the layout included, runs in that case.
  if (page == 101 || page == m_currentPage) return;
  // Set before the calls below, because the toolbar state and the layout are worked out from the
  // new page.
  m_currentPage = page;
  SetControlEnabled(kDetails, page == kGroupPageFiles);
  SetControlEnabled(kSignIn, page == kGroupPageFiles);
  SetControlEnabled(kSearch, page == kGroupPageFiles);
  if (page != kGroupPageFiles) ClearNameFilter();
  if (m_pages != nullptr) m_pages->ShowPage(page);
  // Off the file page its selection's line goes from the status bar.
  if (page != kGroupPageFiles) UpdateStatusBar(nullptr);
  UpdateToolbarState();
  Relayout();
}

void CDlgNetGroup::UpdateStatusBar(const GroupSelectionStatus* status) {
  // A view that is not shown must not write over the status line of the one that is.
  // OnViewDeactivated therefore clears the line first and lowers m_shown afterwards.
  if (!m_shown) return;
  // Null stands for "nothing selected" and is sent as an empty record, which clears the line.
  GroupSelectionStatus copy = status != nullptr ? *status : GroupSelectionStatus();
  // A sink, when set, takes the place of the message to the top window.
  if (m_statusSink) {
    m_statusSink(copy);
    return;
  }
  // The record is lent by number and the temporary holding it ends with this statement, so it has
  // to be sent and not posted. A view that is its own top window has nobody to tell.
  const HWND top = GetAncestor(m_hWnd, GA_ROOT);
  if (top != nullptr && top != m_hWnd)
    SendMessageW(top, WM_GROUP_STATUS_TEXTS, static_cast<WPARAM>(HandedForSend<GroupSelectionStatus>(copy).Number()),
                 reinterpret_cast<LPARAM>(m_hWnd));
}

// ---- the tree ----

void CDlgNetGroup::BuildRootItems() {
  // Makes the two top entries and files a node for each under the same number that the entry
  // carries as its data. That number is the link between tree and nodes: SelectItem finds the page
  // and the path by it.
  CUITree* tree = Tree();
  if (tree == nullptr) return;
  TUIImageInfo icon;
  LoadImage(kHotGroupsIcon, icon);
  GroupTreeNode hot = GroupTreeNodes::MakeHeading(kGroupNodeHotGroups, kHotGroupsTitle, icon);
  // The tree draws plain text: the headings show their titles without the records' markup.
  if (CUITreeElement* entry = tree->AddTextItem(kHotGroupsTitle, nullptr, 35)) {
    entry->SetImages(icon, 8, 0);
    entry->SetData(kGroupNodeHotGroups);
  }
  m_nodes.File(hot);
  LoadImage(kMyGroupsIcon, icon, 3);
  GroupTreeNode mine = GroupTreeNodes::MakeHeading(kGroupNodeMyGroups, kMyGroupsTitle, icon);
  if (CUITreeElement* entry = tree->AddTextItem(kMyGroupsTitle, nullptr, 30)) {
    entry->SetImages(icon, 8, 0);
    entry->SetData(kGroupNodeMyGroups);
    // A disabled entry is ignored by the selection branch of Notify, so the heading itself opens
    // nothing; its children do.
    entry->SetEnabled(false);
    entry->Expand(true);
    entry->SetSecondText(L"刷新");
    entry->SetSecondTextWidth(45);
    // Kept as the parent of every group entry. The methods that fill, clear or lay out the pane
    // test it, and OnDestroy sets it to null again.
    m_myGroups = entry;
  }
  m_nodes.File(mine);
}

// Gives 1 when the entries were cleared and 0 when there is no tree to clear. The result is also
// the answer to WM_GROUP_CLEAR_ENTRIES.
int CDlgNetGroup::ClearGroupItems() {
  CUITree* tree = Tree();
  if (m_myGroups == nullptr || tree == nullptr) return 0;
  m_groupMap.clear();
  // The first child is asked for anew each turn because the last one is gone. The selection is
  // taken off an entry before it is removed, and a removal that fails ends the loop, which would
  // otherwise meet the same child forever.
  while (CUITreeElement* child = tree->GetFirstChild(m_myGroups)) {
    if (tree->GetSelectedItem() == child) tree->SelectItem(nullptr, false);
    // The number of a removed entry must not stay current, so it falls back to the hot groups.
    // OnGroupListCurrent sets it again from m_currentGid if that group is still in the new list.
    if (static_cast<int>(child->GetData()) == m_currentItem) m_currentItem = kGroupNodeHotGroups;
    if (!tree->RemoveItem(child)) break;
  }
  // After the entries, not before: their icons point at these bitmaps, and a tree drawn in between
  // would read freed memory.
  for (auto* logo : m_logos) delete logo;
  m_logos.clear();
  return 1;
}

// Adds one entry per group below the "my groups" heading and records the group in m_groupMap,
// which the address, navigation and creator lookups use. It does not clear earlier entries;
// OnGroupListCurrent calls ClearGroupItems first.
void CDlgNetGroup::AddGroupItems(const std::vector<CloudGroupInfo>& groups) {
  CUITree* tree = Tree();
  if (m_myGroups == nullptr || tree == nullptr) return;
  TUIImageInfo badge;
  LoadImage(L"NewGroup\\numbg.png", badge);
  for (const CloudGroupInfo& group : groups) {
    TUIImageInfo icon;
    if (!group.logoFile.empty()) {
      // GDI+ can return a bitmap object even when the file could not be read, so the status is
      // tested too. A good one goes into m_logos, which owns it from then on; a bad one is deleted
      // here and the group gets the standard icon below.
      auto* logo = Gdiplus::Bitmap::FromFile(group.logoFile.c_str(), FALSE);
      if (logo != nullptr && logo->GetLastStatus() == Gdiplus::Ok) {
        m_logos.push_back(logo);
        icon.pImage = logo;
        icon.rcSource = RECT{0, 0, static_cast<LONG>(logo->GetWidth()), static_cast<LONG>(logo->GetHeight())};
      } else {
        delete logo;
      }
    }
    if (icon.pImage == nullptr) LoadImage(kGroupIconWithoutLogo, icon);
    // The number is asked for by group id, and the entry, the node and the map's record all carry
    // it, so that any of them leads to the others.
    const int number = m_nodes.NodeIdForGroup(group.gid);
    GroupTreeNode node = GroupTreeNodes::MakeGroup(number, group.name, group.gid, icon);
    if (CUITreeElement* entry = tree->AddTextItem(node.strLabel.c_str(), m_myGroups, 38)) {
      entry->SetIconImage(badge, false);
      entry->SetImages(icon, 8, 26);
      entry->SetData(static_cast<UINT_PTR>(number));
      int count = 0;
      entry->SetBadgeCount(m_groups.HasFileUpdateCount(group.gid, &count) ? count : 0, false);
    }
    m_nodes.File(node);
    CloudGroupInfo copy = group;
    // In the copies held by m_groupMap the field `last` carries the entry's number.
    // FindItemByGroupId, SelectGroupById and RestoreSelection read it as such; it is not what the
    // manager's list holds there.
    copy.last = number;
    m_groupMap[group.gid] = copy;
  }
  if (m_firstGroupList) {
    // Lowered before the group is selected, and just once: from now on Navigate stores the group
    // shown as the last one. Had it done so earlier, the hot groups opened at the start would have
    // overwritten the key read here.
    m_firstGroupList = false;
    const std::wstring last = m_config != nullptr ? std::wstring(m_config->GetString(kLastGroupKey).GetString()) : L"";
    if (!last.empty()) SelectGroupById(last);
  }
}

int CDlgNetGroup::FindItemByGroupId(const std::wstring& gid) const {
  // No group id means the overview page, whose entry is the hot groups heading; an id that is not
  // in the list gives -1.
  if (gid.empty()) return kGroupNodeHotGroups;
  const auto it = m_groupMap.find(gid);
  return it != m_groupMap.end() ? it->second.last : -1;
}

bool CDlgNetGroup::GetGroupCreator(const std::wstring& gid, std::wstring& creator) const {
  const auto it = m_groupMap.find(gid);
  // `creator` is written in both cases, so an unknown group leaves it empty and not at an earlier
  // value.
  creator = it != m_groupMap.end() ? it->second.cqid : std::wstring();
  return it != m_groupMap.end();
}

CUITreeElement* CDlgNetGroup::FindTreeEntry(int number) const {
  CUITree* tree = Tree();
  if (tree == nullptr) return nullptr;
  // Depth first over the top-level entries and their children.
  std::vector<CUITreeElement*> stack;
  for (CUITreeElement* e = tree->GetFirstItem(); e != nullptr; e = tree->GetNextSibling(e, true)) stack.push_back(e);
  // The stack is popped from the back, so entries go in reversed to be visited in the order of the
  // tree. The children below are pushed in reverse for the same reason.
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    CUITreeElement* e = stack.back();
    stack.pop_back();
    if (static_cast<int>(e->GetData()) == number) return e;
    std::vector<CUITreeElement*> children;
    for (CUITreeElement* c = tree->GetFirstChild(e); c != nullptr; c = tree->GetNextSibling(c, true)) children.push_back(c);
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return nullptr;
}

void CDlgNetGroup::SelectGroupById(const std::wstring& gid) {
  const auto it = m_groupMap.find(gid);
  // A group that is no longer in the list, such as a remembered one left meanwhile, is ignored and
  // the selection stays.
  if (it == m_groupMap.end()) return;
  if (m_myGroups != nullptr && !m_myGroups->IsExpanded()) m_myGroups->Expand(true);
  SelectItem(it->second.last, true, true, false);
}

void CDlgNetGroup::SelectItem(int number, bool selectInTree, bool navigate, bool force) {
  // Noted before the lookup, so it holds the last number asked for even when no node is filed
  // under it; m_currentItem changes only when the node was found.
  m_lastRequested = number;
  GroupTreeNode node;
  if (!m_nodes.Find(number, &node)) return;
  SwitchPage(node.nPage);
  // Callers that react to a click in the tree pass false, since the tree has marked the entry
  // already.
  if (selectInTree)
    if (CUITreeElement* entry = FindTreeEntry(number); entry != nullptr && Tree() != nullptr) Tree()->SelectItem(entry, false);
  // The path is posted, so ShowPath runs after the present message is done and not in the middle
  // of, say, filling the tree. `force` travels in lParam and asks for a fresh listing.
  if (navigate) PostTextInWParam<CDlgNetGroup, WM_GROUP_SHOW_PATH>(m_hWnd, GetGroupRootPath(number), force ? 1 : 0);
  m_currentItem = number;
  UpdateStatusBar(nullptr);
}

void CDlgNetGroup::UpdateBadges() {
  CUITree* tree = Tree();
  if (m_myGroups == nullptr || tree == nullptr) return;
  // The counts are read from the manager by group id for each entry; a group without a count gets
  // 0, which takes back an older badge.
  for (CUITreeElement* e = tree->GetFirstChild(m_myGroups); e != nullptr; e = tree->GetNextSibling(e, true)) {
    GroupTreeNode node;
    int count = 0;
    if (m_nodes.Find(static_cast<int>(e->GetData()), &node))
      e->SetBadgeCount(m_groups.HasFileUpdateCount(node.strGroupId, &count) ? count : 0, true);
  }
}

void CDlgNetGroup::UpdateMyGroupsTitle(size_t count) {
  if (m_myGroups == nullptr) return;
  std::wstring text = kMyGroupsTitle;
  // The count is added to the plain title each time and not to the text shown, so it does not pile
  // up: 3 groups give the title followed by "  [3]", none the title alone.
  if (count > 0) text += L"  [" + std::to_wstring(count) + L"]";
  m_myGroups->SetText(text.c_str());
}

// ---- paths ----

std::wstring CDlgNetGroup::GroupsCacheFolder() const {
  // The folder that stands for "all my groups". It is a marker more than a place: ShowPath and
  // Navigate recognise the overview by comparing a path with it.
  return m_binding != nullptr ? m_binding->GetDiskRoot() + L"/.Vexacache/groups" : std::wstring();
}

std::wstring CDlgNetGroup::LocalPathOf(const std::wstring& gid, const std::wstring& remotePath) const {
  // An empty group id gives the overview's folder. The trimming below matters to IsCurrentFolder,
  // which compares this result with m_currentFolder, itself trimmed by Navigate.
  if (gid.empty()) return GroupsCacheFolder();
  if (m_binding == nullptr) return std::wstring();
  return TrimTrailingSeparators(CCloudCmdGroup::GroupCachePath(m_binding->GetDiskRoot(), gid, remotePath));
}

std::wstring CDlgNetGroup::GetGroupRootPath(int number) const {
  GroupTreeNode node;
  if (!m_nodes.Find(number, &node)) return std::wstring();
  // Headings have no group and so lead to the overview's folder; an unknown number gives an empty
  // path.
  return LocalPathOf(node.nKind == kGroupNodeGroup ? node.strGroupId : std::wstring(), L"/");
}

std::wstring CDlgNetGroup::AddressText(const std::wstring& gid, const std::wstring& remotePath) const {
  // Writes the form ParseAddress reads back: group 123 named "Team" and "/docs/a" become the root
  // name followed by "\Team<g 123>\docs\a". A group without a known name is written as its bare
  // id.
  std::wstring text = kRootText;
  if (gid.empty()) return text;
  const auto it = m_groupMap.find(gid);
  text += L"\\";
  text += it != m_groupMap.end() && !it->second.name.empty() ? it->second.name + L"<g " + gid + L">" : gid;
  for (const auto& part : SplitText(remotePath, L'/'))
    if (!part.empty()) text += L"\\" + part;
  return text;
}

std::wstring CDlgNetGroup::AddressOfLocalPath(const std::wstring& localPath) const {
  std::wstring gid, remote;
  if (TrimTrailingSeparators(localPath) == GroupsCacheFolder()) return kRootText;
  // Empty text means that the path belongs to no group. ShowPath takes that as a reason to do
  // nothing.
  if (!CCloudCmdGroup::SplitGroupLocalPath(localPath, gid, remote)) return std::wstring();
  return AddressText(gid, remote);
}

bool CDlgNetGroup::ParseAddress(const std::wstring& text, std::wstring& gid, std::wstring& remotePath) {
  // The parser accepts both forms of a group segment, "name<g 123>" and "123", and gives the
  // remote path with '/' between the folders, "/" for the group's root. The root name alone is a
  // valid address with an empty group id, so a caller that needs a group must test the id as well
  // as the result.
  std::vector<std::wstring> parts = SplitText(text, L'\\');
  while (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  if (parts.empty() || parts.front() != kRootText) return false;
  gid.clear();
  remotePath = L"/";
  if (parts.size() == 1) return true;
  const std::wstring& segment = parts[1];
  // The last "<g " counts, since a group's name may hold the same characters. In "Team<g 123>" it
  // is found at 4, and from the 11 characters 11 - 4 - 4 = 3 are taken from place 7: "123".
  const size_t open = segment.rfind(L"<g ");
  if (open != std::wstring::npos) {
    if (segment.back() != L'>') return false;
    gid = segment.substr(open + 3, segment.size() - open - 4);
  } else {
    gid = segment;
  }
  // A segment that is no number, an empty one included, is refused, and the id is cleared so that
  // no half-read value reaches the caller.
  if (!AllDigits(gid)) {
    gid.clear();
    return false;
  }
  std::wstring remote;
  for (size_t i = 2; i < parts.size(); ++i) {
    // Empty parts are dropped, so doubled separators typed by hand do no harm: "docs\\a" and
    // "docs\a" both give "/docs/a".
    if (parts[i].empty()) continue;
    remote += L"/" + parts[i];
  }
  remotePath = remote.empty() ? L"/" : remote;
  return true;
}

std::vector<std::wstring> CDlgNetGroup::ListSubFolders(const std::wstring& segmentText) const {
  std::vector<std::wstring> out;
  const std::wstring text = TrimTrailingSeparators(segmentText);
  // Below the root the subfolders are the user's groups, written as "name<g id>" so that the
  // chosen one parses as an address again.
  if (text == kRootText) {
    std::vector<CloudGroupInfo> groups;
    m_groups.GetGroupList(groups);
    for (const auto& g : groups) out.push_back(g.name + L"<g " + g.gid + L">");
    return out;
  }
  GroupFolderRequest request;
  if (!ParseAddress(text, request.gid, request.path) || request.gid.empty()) return out;
  std::vector<CloudFileInfo> listing;
  // Answers from the manager's cached listing and asks the service for nothing, so a folder
  // without a cached listing shows no subfolders.
  if (!m_groups.GetCachedFolderListing(request, listing, true)) return out;
  // Row 0 of a listing is passed over; a listing of one row therefore has no subfolders.
  for (size_t i = 1; i < listing.size(); ++i)
    if (listing[i].folder) out.push_back(listing[i].name);
  return out;
}

void CDlgNetGroup::RememberSelection(const std::wstring& key) {
  if (m_currentFolder.empty()) return;
  // One selection is kept per folder. An empty key blanks the entry of a folder already known but
  // makes none for a new one.
  const std::wstring folder = Upper(m_currentFolder);
  if (!key.empty()) m_folderSelections[folder] = key;
  else if (const auto it = m_folderSelections.find(folder); it != m_folderSelections.end()) it->second.clear();
}

std::wstring CDlgNetGroup::GetRememberedSelection() const {
  const auto it = m_folderSelections.find(Upper(m_currentFolder));
  return it != m_folderSelections.end() ? it->second : std::wstring();
}

// ---- navigation ----

void CDlgNetGroup::ShowPath(const std::wstring& localPath, bool force) {
  // The usual way into a folder: the address bar takes the address and reports it, Notify turns
  // the report into WM_GROUP_NAVIGATE, and Navigate does the work. Going through the bar is what
  // puts the place into its history for back and forward.
  CUIFilePathCtrl* path = PathBar();
  const std::wstring address = AddressOfLocalPath(localPath);
  if (path == nullptr || address.empty()) return;
  // The bar reports the navigation (27), which navigates the view; an address already shown
  // reports nothing, so the view is navigated here.
  if (EqualsIgnoringCase(path->GetPath(), address) && !force) {
    Navigate(localPath, false);
  } else {
    path->Navigate(address, true, false, false, false, force);
  }
  UpdateHistoryButtons();
}

void CDlgNetGroup::Navigate(const std::wstring& given, bool force) {
  // An empty path means "the folder shown": the refresh button sends one, and the path is then
  // worked out from the address bar's text. If that text is no address either, the call ends
  // without a change.
  std::wstring localPath = given;
  if (localPath.empty() && PathBar() != nullptr) {
    std::wstring gid, remote;
    if (ParseAddress(PathBar()->GetPath(), gid, remote)) localPath = LocalPathOf(gid, remote);
  }
  localPath = TrimTrailingSeparators(localPath);
  if (localPath.empty()) return;
  std::wstring gid, remote;
  // The overview keeps an empty group id, which the steps below take as their sign; any other path
  // must split into a group and a remote path, or nothing happens.
  if (localPath == GroupsCacheFolder()) {
    remote = L"/";
  } else if (!CCloudCmdGroup::SplitGroupLocalPath(localPath, gid, remote)) {
    return;
  }
  if (!gid.empty() && m_groupMap.count(gid) == 0) {
    // Not one of the user's groups (typed by hand, or left since): all my groups instead.
    PostTextInWParam<CDlgNetGroup, WM_GROUP_SHOW_PATH>(m_hWnd, GroupsCacheFolder(), 0);
    return;
  }
  // From here the view counts as being in this group. It is set before the listing is asked for,
  // because IsCurrentFolder measures the replies against it. The stored last group follows it and
  // becomes empty for the overview.
  m_currentGid = gid;
  // Until the first list has restored the last group, the hot groups shown first are no choice.
  if (!m_firstGroupList && m_config != nullptr) m_config->SetString(kLastGroupKey, gid.c_str());
  const int number = FindItemByGroupId(gid);
  GroupTreeNode node;
  // Brings tree, page and numbers in line when the navigation came from the address bar or the
  // history and not from the tree. The entry is marked without going through SelectItem, which
  // would post another navigation.
  if (m_nodes.Find(number, &node)) {
    if (CUITreeElement* entry = FindTreeEntry(number); entry != nullptr && Tree() != nullptr) Tree()->SelectItem(entry, false);
    SwitchPage(node.nPage);
    m_lastRequested = number;
    m_currentItem = number;
  }
  // Going up or staying restores the item selected there; so do back and forward.
  if (!m_historyNavigation && SameOrBelow(localPath, m_currentFolder)) m_historyNavigation = true;
  // Compares with the folder left, so it has to stand before m_currentFolder is changed. A refresh
  // of the same folder keeps the filter.
  if (!EqualsIgnoringCase(localPath, m_currentFolder)) ClearNameFilter();  // another folder: every row
  m_currentFolder = localPath;
  // m_reselect waits here for the listing and is used up by OnFolderCached. Entering a deeper
  // folder leaves it empty, so nothing is selected there; returning to "/a" from "/a/b" selects
  // what was remembered for "/a".
  m_reselect.clear();
  if (m_historyNavigation) {
    const auto it = m_folderSelections.find(Upper(localPath));
    if (it != m_folderSelections.end()) m_reselect = it->second;
    // The flag serves one navigation. Left standing, it would make the next plain step into a
    // folder restore an old selection.
    m_historyNavigation = false;
  }
  if (gid.empty()) {
    if (m_pages != nullptr) m_pages->ShowMyGroups(force);
    // A refresh of all my groups (F5, "刷新" on an empty address) fetches the list again,
    // unless one is on its way (the first showing asks for it and opens all my groups).
    if (force && !m_listPending) RequestGroups(true);
    return;
  }
  // An unknown creator is passed on as empty text.
  std::wstring creator;
  GetGroupCreator(gid, creator);
  if (m_pages != nullptr) {
    m_pages->OpenFolder(gid, creator, remote);
    // Another folder starts without rows: the buttons and the status line forget the last
    // folder's selection while its listing is on its way.
    if (m_pages->IsLoading()) UpdateStatusBar(nullptr);
    UpdateToolbarState();
  }
  // The group's new files are seen once one of its folders is listed: the service forgets them
  // too, and the badge goes with its answer.
  int unseen = 0;
  if (m_groups.HasFileUpdateCount(gid, &unseen) && unseen > 0) m_groups.ClearUpdateCount(gid);
  // The answer comes as a message: a fresh listing through OnFolderListed into the cache and then
  // to OnFolderCached, a failure to OnFolderFailed. `force` is the caller's wish for a fresh one.
  GroupFolderRequest request;
  request.gid = gid;
  request.path = remote;
  m_groups.ListGroupFolder(request, force);
}

bool CDlgNetGroup::IsCurrentFolder(const GroupFolderRequest& request) const {
  // Replies may come after the user has gone elsewhere; one for another group or another folder of
  // the same group fails here and is dropped. The overview has no group id and so matches no
  // request.
  if (request.gid.empty() || request.gid != m_currentGid) return false;
  return EqualsIgnoringCase(LocalPathOf(request.gid, request.path), m_currentFolder);
}

LRESULT CDlgNetGroup::OnFolderCached(const GroupFolderRequest* request) {
  if (!request || !IsCurrentFolder(*request)) return -1;  // the user has moved on
  std::vector<CloudFileInfo> listing;
  if (!m_groups.GetCachedFolderListing(*request, listing, true)) return -1;
  // Copied and cleared before the page is filled, so the remembered row is selected once and a
  // later listing of the same folder does not pull the selection back.
  const std::wstring reselect = m_reselect;
  m_reselect.clear();
  SwitchPage(kGroupPageFiles);
  if (m_pages != nullptr) m_pages->ShowListing(request->gid, listing, reselect);
  ApplyNameFilter();  // a fresh listing of the folder keeps the filter typed
  UpdateToolbarState();
  // Posted after the listing is in place: the arrow depends on the subfolders in the cache, which
  // OnLastSegmentArrow reads.
  PostMessageW(m_hWnd, WM_GROUP_LAST_SEGMENT_ARROW, 0, 0);
  return 0;
}

LRESULT CDlgNetGroup::OnFolderFailed(int code, const GroupFolderRequest* request) {
  if (!request || !IsCurrentFolder(*request)) return -1;
  // Three outcomes: this code keeps the place and shows the failed listing, the next two leave the
  // group for the overview, and any other goes to the parent folder, with a notice for 10108
  // alone.
  if (code == 50000001) {
    if (m_pages != nullptr) m_pages->ShowListingFailed();
    UpdateToolbarState();
  } else if (code == 10210 || code == 10202) {
    Notice(L"群信息获取失败，为您跳到群首页！");
    // The group is forgotten in the view and in the config before the overview is shown, so the
    // next start does not try to open it again.
    m_currentGid.clear();
    if (m_config != nullptr) m_config->SetString(kLastGroupKey, L"");
    SendTextInWParam<CDlgNetGroup, WM_GROUP_SHOW_PATH>(m_hWnd, GroupsCacheFolder(), 0);
  } else {
    if (code == 10108) Notice(L"当前文件夹不存在，为您跳到上一级！");
    // The parent is cut from the remote path: "/a/b/" is trimmed to "/a/b" and gives "/a"; "/a"
    // gives "/", since its slash stands at 0. The path is posted with force, so the parent is
    // listed afresh.
    std::wstring parent = request->path;
    while (parent.size() > 1 && parent.back() == L'/') parent.pop_back();
    const size_t slash = parent.rfind(L'/');
    parent = slash == std::wstring::npos || slash == 0 ? L"/" : parent.substr(0, slash);
    PostTextInWParam<CDlgNetGroup, WM_GROUP_SHOW_PATH>(m_hWnd, LocalPathOf(request->gid, parent), 1);
  }
  return 0;
}

void CDlgNetGroup::RequestGroups(bool force) {
  // Counted and marked as pending only when the manager took the request. The pending mark keeps a
  // forced navigation to the overview from asking again; the loaded, current and failed messages
  // take it back.
  if (m_groups.RequestGroupList(force)) {
    ++m_listsRequested;
    m_listPending = true;
  }
}

// Rebuilds the "my groups" part of the tree from the manager's list and then decides what is
// selected. `fetchLogos` is true for a list fresh from the service; `answer` is false when the
// list was merely announced again.
void CDlgNetGroup::OnGroupListCurrent(bool fetchLogos, bool answer) {
  // Only answers to the view's requests count: a join waits for the list asked after it.
  if (answer) ++m_listsArrived;
  // The pane folds for a user without groups, and opens again with the first group.
  PostMessageW(m_hWnd, WM_GROUP_FIT_LEFT_PANE, 0, 0);
  if (m_selectTabOnList) {
    m_selectTabOnList = false;
    SetDialogTimer(kSelectTabTimer, 100);
  }
  // All entries go and are made anew; the numbers the nodes give for the group ids carry the
  // selection across.
  ClearGroupItems();
  std::vector<CloudGroupInfo> groups;
  m_groups.GetGroupList(groups);
  // Read before AddGroupItems, which lowers the flag on the first list after it may have posted
  // the last group's path.
  const bool wasFirst = m_firstGroupList;
  AddGroupItems(groups);
  // The entry of the group shown is made again with the list (its number is the group's).
  if (!m_currentGid.empty() && m_groupMap.count(m_currentGid) != 0) m_currentItem = FindItemByGroupId(m_currentGid);
  UpdateMyGroupsTitle(groups.size());
  // The counts of new files come once per list; their reply sets the badges. A list fresh from
  // the service has its logos fetched after them (the first one too, or the tree would show
  // none until a refresh); the list announced again with its logos asks for nothing more.
  const bool sent = !groups.empty() && m_groups.RequestUpdateCounts(fetchLogos) != 0;
  if (!sent && fetchLogos && !groups.empty()) m_groups.LoadLogos(0);
  // The order is a ranking: a group waited for after a join comes first and cancels a pending
  // restore, then the place remembered by RememberAndReload, and last the entry shown until now.
  // On a first list with a group open already, nothing is touched.
  if (OpenJoinTarget()) {
    m_restorePending = false;
  } else if (m_restorePending) {
    RestoreSelection();
  } else if (!wasFirst || m_currentGid.empty()) {
    if (!m_currentGid.empty() && m_groupMap.count(m_currentGid) == 0) {
      // The group shown is gone: back to all my groups.
      m_currentGid.clear();
      PostTextInWParam<CDlgNetGroup, WM_GROUP_SHOW_PATH>(m_hWnd, GroupsCacheFolder(), 0);
    } else if (CUITreeElement* entry = FindTreeEntry(m_currentItem); entry != nullptr && Tree() != nullptr) {
      Tree()->SelectItem(entry, false);
    }
  }
}

void CDlgNetGroup::RememberAndReload(bool force) {
  UpdateStatusBar(nullptr);
  // The place is remembered by its group id, because the tree's entries are removed and made again
  // before RestoreSelection runs. It runs when the new list arrives, or when the request fails, so
  // the user returns in both cases.
  m_restorePending = true;
  m_restoreItem = m_currentItem;
  m_restoreGid = m_currentGid;
  if (m_pages != nullptr) m_pages->ShowMyGroups(force);
  RequestGroups(force);
}

void CDlgNetGroup::RestoreSelection() {
  if (!m_restorePending) return;
  m_restorePending = false;
  // A group that is not in the new list any more is replaced by the hot groups.
  const int number = m_groupMap.count(m_restoreGid) != 0 ? m_groupMap[m_restoreGid].last : kGroupNodeHotGroups;
  SelectItem(number, true, true, false);
  m_restoreItem = -1;
  m_restoreGid.clear();
}

void CDlgNetGroup::UpdateHistoryButtons() {
  CUIFilePathCtrl* path = PathBar();
  if (path == nullptr) return;
  SetControlEnabled(kBack, path->CanGoBack());
  SetControlEnabled(kForward, path->CanGoForward());
}

bool CDlgNetGroup::PressButton(int id) {
  CUIControl* button = GetControl(id);
  // False means that nothing was done: PreTranslateMessage then lets the key or mouse button go on
  // to the dialog.
  if (button == nullptr || !button->IsEnabled()) return false;
  CUIFilePathCtrl* path = PathBar();
  if (path == nullptr) return false;
  // Raised before the bar moves, because its report leads to Navigate, which reads the flag to
  // restore the folder's selection and lowers it.
  m_historyNavigation = true;
  if (id == kBack) path->GoBack();
  else path->GoForward();
  UpdateHistoryButtons();
  return true;
}

bool CDlgNetGroup::ShowGroupCard() {
  CloudGroupInfo info;
  // The card needs a group whose record the manager has; on the overview there is none.
  if (m_currentGid.empty() || !m_groups.GetGroupInfo(m_currentGid, info)) return false;
  if (!m_card) m_card = std::make_unique<CDlgGroupCard>(m_hWnd, m_groups, m_host);
  // The card object is kept and used again, and an open window counts as success, so a click
  // during the hover does not open a second one.
  if (m_card->GetHWND() != nullptr && IsWindow(m_card->GetHWND())) return true;
  CUIControl* details = GetControl(kDetails);
  if (details == nullptr) return false;
  const RECT rc = details->GetPos();
  POINT topLeft{rc.left, rc.top}, bottomRight{rc.right, rc.bottom};
  // The button's place is in client coordinates and the card is a window of its own, so both
  // corners are turned into screen coordinates. The button's rectangle goes along with the card's
  // position.
  ClientToScreen(m_hWnd, &topLeft);
  ClientToScreen(m_hWnd, &bottomRight);
  m_card->SetGroup(topLeft.x - kGroupCardOffsetX, topLeft.y + 25, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y,
                   info, m_hWnd);
  return m_card->Open();
}

void CDlgNetGroup::Notice(const std::wstring& text) {
  // The box is shown by the host unless a notice function is set, which then gets the bare text.
  if (m_notice) m_notice(text);
  else ViewHost().ShowMessage(m_hWnd, text, L"Vexa云盘", MB_OK | MB_ICONINFORMATION);
}

void CDlgNetGroup::Relay(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The result messages and the transfer message carry the number of a record and not the record
  // itself. It is taken once here, and each receiver is lent a number of its own; passing lParam
  // on as it came would hand out a number already used up.
  if (msg == WM_GROUP_DUMP_TO_PAN_DONE || msg == WM_GROUP_DUMP_TO_GROUP_DONE) {
    // The manager's result, taken by its number (a number it did not hand out relays nothing),
    // is lent to each receiver for its send.
    const auto result = TakeGroupDumpResult(lParam);
    if (result == nullptr) return;
    m_groups.BroadcastLentToNotifyWindows(msg, wParam, *result);
    if (m_relay != nullptr && IsWindow(m_relay))
      SendMessageW(m_relay, msg, wParam, static_cast<LPARAM>(HandedForSend<GroupDumpResult>(*result).Number()));
    // An import into the group shows its new rows (the page reads no record).
    if (msg == WM_GROUP_DUMP_TO_GROUP_DONE && m_currentPage == kGroupPageFiles && m_pages != nullptr)
      m_pages->OnFileResult(GroupFileResult{.message = msg, .wParam = wParam});
    return;
  }
  if (msg == WM_GROUP_TRANSFER_UPDATE) {
    // Taken by its number, lent to every window that follows the manager (the upload dialog
    // among them) for its send, shown on the file page, then freed.
    const auto item = TakeGroupResult<GroupTransferItem>(lParam);
    if (item == nullptr) return;
    m_groups.BroadcastLentToNotifyWindows(msg, wParam, *item);
    if (m_relay != nullptr && IsWindow(m_relay))
      SendMessageW(m_relay, msg, wParam, static_cast<LPARAM>(HandedForSend<GroupTransferItem>(*item).Number()));
    if (m_currentPage == kGroupPageFiles && m_pages != nullptr)
      m_pages->OnFileResult(GroupFileResult{.message = msg, .wParam = wParam, .transfer = item.get()});
    return;
  }
  // The other relayed messages carry no record.
  m_groups.BroadcastToNotifyWindows(msg, wParam, lParam);
  if (m_relay != nullptr && IsWindow(m_relay)) SendMessageW(m_relay, msg, wParam, lParam);
}

// ---- messages ----

void CDlgNetGroup::Notify(TNotifyUI& msg) {
  CUIControl* sender = msg.pSender;
  if (sender == nullptr) return;
  const int id = sender->GetID();
  if (msg.Type == NotifyClick) {
    // The event is recorded before the action, so a click counts even if the action then does
    // nothing. Ids for which ClickEvent gives 0 are not recorded.
    if (const int event = ClickEvent(id); event != 0) ViewHost().RecordStatEvent(event);
    // Refresh is posted with wParam 0, the folder shown, and lParam 1, a forced listing. The
    // toolbar's commands are recognised as the range kAdd to kOpen, so a new toolbar id must lie
    // inside it and an unrelated id outside.
    if (id == kBack || id == kForward) PressButton(id);
    else if (id == kRefresh) PostMessageW(m_hWnd, WM_GROUP_NAVIGATE, 0, 1);
    else if (id == kDetails) ShowGroupCard();
    else if (id == kSort) ShowSortMenu();
    else if (id == kView) ShowViewMenu();
    else if (id >= kAdd && id <= kOpen) OnToolbarCommand(id);
    else if (id == kSignIn && !m_currentGid.empty()) m_groups.SignIn(m_currentGid);
    else if ((id == kCreate || id == kFind) && m_currentPage == kGroupPageList && m_pages != nullptr)
      m_pages->OnHomeAction(id);
  } else if (msg.Type == NotifyTextChanged && id == kSearch) {
    ApplyNameFilter();
  } else if (msg.Type == NotifyPathNavigate && id == kPath) {
    CUIFilePathCtrl* path = PathBar();
    std::wstring gid, remote;
    // An address that cannot be parsed gives an empty path and takes the last branch, which puts
    // the shown folder's address back into the bar.
    const std::wstring local = ParseAddress(path->GetPath(), gid, remote) ? LocalPathOf(gid, remote) : std::wstring();
    if (!local.empty()) {
      // A text typed by hand is shown as the view writes it ("name<g id>").
      const std::wstring address = AddressOfLocalPath(local);
      // Rewritten only for the user's own groups. For any other id the text stays and Navigate
      // sends the view to the overview.
      if (m_groupMap.count(gid) != 0 && address != path->GetPath()) path->Navigate(address, false, true);
      // Sent and not posted, so the navigation is finished when the history buttons are brought up
      // to date below.
      SendTextInWParam<CDlgNetGroup, WM_GROUP_NAVIGATE>(m_hWnd, local, msg.wParam != 0);
    } else {
      // A text that is no group address: the bar shows the place shown again.
      path->Navigate(AddressOfLocalPath(m_currentFolder.empty() ? GroupsCacheFolder() : m_currentFolder), false, true);
    }
    UpdateHistoryButtons();
  } else if (msg.Type == NotifyItemSelect && dynamic_cast<CUITreeElement*>(sender) != nullptr) {
    auto* entry = static_cast<CUITreeElement*>(sender);
    // The tree has already marked the entry, so the call asks for the navigation alone.
    if (entry->IsEnabled()) SelectItem(static_cast<int>(entry->GetData()), false, true, false);
  } else if (msg.Type == NotifyItemMenu && dynamic_cast<CUITreeElement*>(sender) != nullptr) {
    ShowGroupEntryMenu(static_cast<int>(static_cast<CUITreeElement*>(sender)->GetData()));
  } else if (msg.Type == NotifyExpand && id == kSplitter) {
    // The splitter was dragged (it stays between 200 and 240 pixels): the panel follows.
    m_leftWidth = std::clamp(static_cast<int>(sender->GetPos().left), 200, 240);
    if (m_config != nullptr) m_config->SetInt(L"SharingLeftWidth", m_leftWidth);
    InitFrameSkin();
    Relayout();
  } else if (msg.Type == NotifyItemArrow) {
    RememberAndReload(true);
  } else if (msg.Type == NotifySubFolders && id == kPath) {
    PathBar()->SetSubFolders(ListSubFolders(PathBar()->GetDropDownFolder()));
  } else if (msg.Type == NotifyMouseEnter && id == kDetails) {
    // The card opens after the pointer has rested on the button. Further enter reports during one
    // hover do not set the timer again; leaving kills it, so a quick pass opens nothing.
    if (!m_hover) {
      m_hover = true;
      SetDialogTimer(kCardTimer, kCardHoverMs);
    }
  } else if (msg.Type == NotifyMouseLeave && id == kDetails) {
    m_hover = false;
    KillDialogTimer(kCardTimer);
    if (m_card && m_card->GetHWND() != nullptr && IsWindow(m_card->GetHWND())) {
      // Leaving the button toward the card must not close it, so the pointer's place is compared
      // with the card's window, both in screen coordinates.
      POINT cursor{0, 0};
      GetCursorPos(&cursor);
      RECT rc{0, 0, 0, 0};
      GetWindowRect(m_card->GetHWND(), &rc);
      if (!PtInRect(&rc, cursor)) PostMessageW(m_card->GetHWND(), WM_CLOSE, 0, 0);
    }
  }
}

// The view's keys act while the focus is on a file list or a skinned dialog, never while the
// user types into an edit box (the address bar's among them).
static bool FocusTakesViewKeys() {
  const HWND focus = GetFocus();
  // No focus in this thread means no keys for the view.
  if (focus == nullptr) return false;
  // The permanent map holds windows attached to an object of the program, so no temporary wrapper
  // is made for a foreign one. Skinned windows are found by the property read below; a window with
  // neither gives false.
  if (dynamic_cast<CFileListCtrlEx*>(CWnd::FromHandlePermanent(focus)) != nullptr) return true;
  auto* window = static_cast<CWindowWnd*>(GetPropW(focus, UI_WND_PROP));
  return window != nullptr && dynamic_cast<CSkinDialog*>(window) != nullptr;
}

bool CDlgNetGroup::ScrollTreeByWheel(const MSG& msg) {
  CUITree* tree = Tree();
  // A folded pane takes no wheel; false lets the message go on to whatever has the focus.
  if (tree == nullptr || !tree->IsVisible() || m_leftWidth == 0) return false;
  // The wheel message is judged by the pointer's place now, turned into client coordinates because
  // the tree's rectangle is in them.
  POINT at{0, 0};
  GetCursorPos(&at);
  ScreenToClient(m_hWnd, &at);
  const RECT place = tree->GetPos();
  if (!PtInRect(&place, at)) return false;
  tree->ScrollByWheel(msg.wParam, msg.lParam, at, 40);
  return true;
}

bool CDlgNetGroup::PreTranslateMessage(const MSG* msg) {
  // The wheel over the tree scrolls the tree wherever the keyboard focus is.
  if (msg != nullptr && msg->message == WM_MOUSEWHEEL && IsWindowEnabled(m_hWnd) && ScrollTreeByWheel(*msg))
    return true;
  if (msg != nullptr && IsWindowEnabled(m_hWnd) &&
      (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN || msg->message == WM_XBUTTONUP) &&
      FocusTakesViewKeys()) {
    // For the mouse buttons this holds the button in its high word and not a key, which is why it
    // is read through GET_XBUTTON_WPARAM below.
    const WPARAM key = msg->wParam;
    if (msg->message == WM_KEYDOWN && key == VK_BACK) {
      if (PressButton(kBack)) return true;
    } else if (msg->message == WM_KEYDOWN && key == VK_F5) {
      // The group list fetched again; the folder shown is listed again after it.
      if (m_pages != nullptr) m_pages->ShowMyGroups(true);
      return true;
    } else if (msg->message == WM_SYSKEYDOWN && (key == VK_LEFT || key == VK_RIGHT)) {
      // Alt with an arrow arrives as WM_SYSKEYDOWN. With the button disabled PressButton gives
      // false and the key goes on.
      if (PressButton(key == VK_LEFT ? kBack : kForward)) return true;
    } else if (msg->message == WM_XBUTTONUP) {
      // The mouse's back and forward buttons.
      const WORD button = GET_XBUTTON_WPARAM(key);
      if ((button == XBUTTON1 && PressButton(kBack)) || (button == XBUTTON2 && PressButton(kForward))) return true;
    }
  }
  return CSkinDialog::PreTranslateMessage(msg);
}

void CDlgNetGroup::OnTimer(UINT_PTR id) {
  if (id == kCardTimer) {
    // Timers repeat by themselves, so each is stopped before its work to act once. The guide timer
    // is the exception: it goes on ticking until the first hot list is there.
    KillDialogTimer(kCardTimer);
    if (m_hover) ShowGroupCard();
  } else if (id == kSelectTabTimer) {
    KillDialogTimer(kSelectTabTimer);
    if (HWND main = MainWindow()) SendMessageW(main, WM_GROUP_SELECT_TAB, kGroupsTabButton, 0);
  } else if (id == kBatchRefreshTimer) {
    KillDialogTimer(kBatchRefreshTimer);
    // The batch's end refreshes the file page here and not in OnBatchDone, which tells the other
    // windows at once and sets this delay. If the user has left the file page meanwhile, nothing
    // is refreshed.
    if (m_currentPage == kGroupPageFiles && m_pages != nullptr) m_pages->OnFileResult(GroupFileResult{.message = WM_GROUP_BATCH_DONE});
  } else if (id == kGuideTimer) {
    // The guide offers hot groups: it waits for their first list.
    if (!m_hotGroupsReady) return;
    KillDialogTimer(kGuideTimer);
    RunGroupGuide();
  }
}

LRESULT CDlgNetGroup::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages handled here return at once and do not reach the base dialog.
  // WM_GROUP_HOT_LIST_CURRENT is the exception that breaks and goes on to it.
  switch (msg) {
    case WM_GROUP_COMMAND_REPLY: m_groups.OnCommandReply(static_cast<int>(wParam)); return 0;
    case WM_GROUP_LIST_CURRENT:
    case WM_GROUP_LIST_LOADED: OnGroupListMessage(msg, wParam, lParam); return 0;
    case WM_GROUP_LIST_FAILED: OnGroupListFailed(msg); return 0;
    case WM_GROUP_FOLDER_LISTED: return OnFolderListed(lParam);
    // The record taken lives until the call has returned and is then freed, so OnFolderCached must
    // not keep the pointer. It tests for null, which a number not held gives.
    case WM_GROUP_FOLDER_CACHED: return OnFolderCached(TakeGroupResult<GroupFolderRequest>(lParam).get());
    case WM_GROUP_FOLDER_FAILED:
      return OnFolderFailed(static_cast<int>(wParam), TakeGroupResult<GroupFolderRequest>(lParam).get());
    case WM_GROUP_TRANSFER_UPDATE:
    case WM_GROUP_DUMP_TO_PAN_DONE:
    case WM_GROUP_DUMP_TO_GROUP_DONE:
    case WM_GROUP_UPLOAD_EMPTY:
    case WM_GROUP_CRAWL_PROGRESS: Relay(msg, wParam, lParam); return 0;
    case WM_GROUP_BATCH_DONE: OnBatchDone(msg, wParam, lParam); return 0;
    case WM_GROUP_CRAWL_STEP: m_groups.ListNextDownloadFolder(); return 0;
    case WM_GROUP_CRAWL_DONE: OnCrawlDone(msg, wParam, lParam); return 0;
    case WM_GROUP_RECYCLED:
    case WM_GROUP_RENAME_DONE:
    case WM_GROUP_DIR_CREATED:
    case WM_GROUP_MEMBER_KICKED: ForwardFileResult(msg, wParam, lParam); return 0;
    case WM_GROUP_UPDATE_COUNT: OnUpdateCount(msg, wParam, lParam); return 0;
    case WM_GROUP_COUNT_CLEARED: OnCountClearedMessage(wParam, lParam); return 0;
    case WM_GROUP_SIGNIN_RESULT: OnSignInMessage(wParam, lParam); return 0;
    case WM_GROUP_NODE_FOUND: OnNodeFoundMessage(wParam, lParam); return 0;
    case WM_GROUP_JOIN_RESULT: OnJoinResultMessage(wParam, lParam); return 0;
    case WM_GROUP_JOINS_DONE: OnJoinsDone(); return 0;
    case WM_GROUP_JOINED: OnGroupJoined(lParam); return 0;
    case WM_GROUP_HOT_LIST_CURRENT: OnHotListCurrent(msg); break;
    case WM_VIEW_COMMAND: OnViewCommand(wParam); return 0;  // also the list's keys (WM_LIST_COMMAND)
    case WM_LIST_SELCHANGED: OnListSelChangedMessage(msg, wParam, lParam); return 0;
    case WM_LIST_ITEM_OPEN:
    case WM_LIST_RENAME_DONE:
    case WM_LIST_CONTEXT_MENU:
    case WM_LIST_SORT_CHANGED:
    case WM_LIST_INVIEWCHANGED: return OnFileListMessage(msg, wParam, lParam);
    case WM_LIST_ICON_SIZE_CHANGED: OnIconSizeChanged(); return 0;
    case WM_LIST_PREPARE_DRAG: return OnPrepareDrag(msg, wParam, lParam);
    case WM_GROUP_THUMBS_READY: return OnThumbsReady(msg, wParam, lParam);
    case WM_GROUPLIST_COLLECT:
    case WM_GROUPLIST_IMPORT:
    case WM_DUMP_DIALOG_CLOSED:
    case WM_GROUP_THUMB_NOTICE:
    case WM_THUMBNAIL_READY:
    case WM_LIST_DRAG_HOVER_OPEN: return OnFilePageMessage(msg, wParam, lParam);
    case WM_GROUP_LEFT: OnGroupLeft(wParam); return 0;
    case WM_GROUP_CLEAR_ENTRIES: return ClearGroupItems();
    case WM_GROUP_SHOW_PATH: OnShowPathMessage(wParam, lParam); return 0;
    case WM_GROUP_NAVIGATE: OnNavigateMessage(wParam, lParam); return 0;
    case WM_GROUP_LAST_SEGMENT_ARROW: OnLastSegmentArrow(); return 0;
    case WM_GROUP_VIEW_REFRESH: OnViewRefresh(); return 0;
    case WM_GROUP_CARD_LEAVE: OnCardLeave(wParam, lParam); return 0;
    case WM_VIEW_ACTIVATED: OnViewActivated(); return 0;
    case WM_VIEW_DEACTIVATED: OnViewDeactivated(); return 0;
    case WM_GROUP_RELAYOUT: Relayout(); return 0;
    case WM_GROUP_FIT_LEFT_PANE: OnFitLeftPane(); return 0;
    default:
      break;
  }
  const LRESULT result = CComSkinDialog::HandleMessage(msg, wParam, lParam);
  // Posted after the base has handled the size, so the controls are placed by the new client size.
  if (msg == WM_SIZE) PostMessageW(m_hWnd, WM_GROUP_RELAYOUT, 0, 0);
  return result;
}

// WM_GROUP_LIST_CURRENT, WM_GROUP_LIST_LOADED (a fresh list, now in the manager's cache).
void CDlgNetGroup::OnGroupListMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Lowered before the tree is rebuilt, so that a forced refresh that follows may ask for the list
  // again.
  m_listPending = false;
  // A loaded list has its logos fetched and counts as an answer. A current one counts as an answer
  // too unless wParam is 1, which marks the repeated announcement.
  OnGroupListCurrent(msg == WM_GROUP_LIST_LOADED, !(msg == WM_GROUP_LIST_CURRENT && wParam == 1));
  if (m_pages != nullptr) m_pages->OnGroupListState(msg);
  // The first load of a user with groups marks the groups tile of the extras.
  if (msg == WM_GROUP_LIST_LOADED && lParam != 0)
    if (HWND main = MainWindow()) PostMessageW(main, WM_GROUP_MAIN_EXTRAS_MARK, 0, 0);
}

void CDlgNetGroup::OnGroupListFailed(UINT msg) {
  m_listPending = false;
  // Without a new list the old entries still stand, so the place remembered before the reload is
  // simply selected again.
  RestoreSelection();
  if (m_pages != nullptr) m_pages->OnGroupListState(msg);
}

LRESULT CDlgNetGroup::OnFolderListed(LPARAM lParam) {
  // A fresh listing: into the manager's cache, then shown as a cached one.
  const auto listed = TakeGroupResult<GroupFolderListing>(lParam);
  if (listed == nullptr) return -1;
  // The cache is filled even for a folder the user has left or a view that is closing: the manager
  // keeps it, and the listing serves a later visit.
  m_groups.UpdateFolderCache(listed->request, listed->listing);
  if (m_destroying) return 0;
  // The request is moved into a record of its own, which is why it comes after the cache update
  // that reads it. The posted message carries just the number.
  const std::uintptr_t number =
      PostedRecords<GroupFolderRequest>::Hand(std::make_unique<GroupFolderRequest>(std::move(listed->request)));
  // If the message cannot be posted nobody will take the record, so it is taken back here and
  // freed.
  if (!PostMessageW(m_hWnd, WM_GROUP_FOLDER_CACHED, 0, static_cast<LPARAM>(number)))
    PostedRecords<GroupFolderRequest>::Take(number);
  return 0;
}

void CDlgNetGroup::OnBatchDone(UINT msg, WPARAM wParam, LPARAM lParam) {
  Relay(msg, wParam, lParam);
  SetDialogTimer(kBatchRefreshTimer, kBatchRefreshMs);
}

void CDlgNetGroup::OnCrawlDone(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The downloads are started before the windows are told that the crawl is over.
  m_groups.StartGroupDownloads();
  Relay(msg, wParam, lParam);
}

void CDlgNetGroup::OnUpdateCount(UINT msg, WPARAM wParam, LPARAM lParam) {
  UpdateBadges();
  // Counts that came while a group is shown (the first list opens the last group before its
  // counts are in) are seen already: cleared as a listing clears them.
  int unseen = 0;
  // A negative wParam updates the badges but is not passed on to the main window below.
  if (!m_currentGid.empty() && m_groups.HasFileUpdateCount(m_currentGid, &unseen) && unseen > 0)
    m_groups.ClearUpdateCount(m_currentGid);
  // The main window shows the total on its groups button.
  if (static_cast<int>(wParam) >= 0)
    if (HWND main = MainWindow()) PostMessageW(main, msg, wParam, lParam);
}

void CDlgNetGroup::OnCountClearedMessage(WPARAM wParam, LPARAM lParam) {
  if (const auto gid = GroupResultText<WM_GROUP_COUNT_CLEARED>::Take(lParam))
    OnCountCleared(static_cast<int>(wParam), gid->text);
}

void CDlgNetGroup::OnSignInMessage(WPARAM wParam, LPARAM lParam) {
  // A failure has its code and no record; a success a record the manager handed out.
  if (lParam == 0) OnSignInResult(static_cast<int>(wParam), nullptr);
  else if (const auto result = TakeGroupResult<GroupSignInResult>(lParam)) OnSignInResult(0, result.get());
}

void CDlgNetGroup::OnNodeFoundMessage(WPARAM wParam, LPARAM lParam) {
  if (lParam == 0) OnNodeFound(static_cast<int>(wParam), nullptr);
  else if (const auto nid = GroupResultText<WM_GROUP_NODE_FOUND>::Take(lParam)) OnNodeFound(0, &nid->text);
}

void CDlgNetGroup::OnJoinResultMessage(WPARAM wParam, LPARAM lParam) {
  if (const auto gid = GroupResultText<WM_GROUP_JOIN_RESULT>::Take(lParam))
    OnJoinResult(static_cast<int>(wParam), gid->text);
}

void CDlgNetGroup::OnGroupJoined(LPARAM lParam) {
  const auto gid = GroupViewText<WM_GROUP_JOINED>::Take(lParam);
  if (gid == nullptr) return;
  // A group without a known name brings no notice.
  if (const std::wstring name = m_groups.GetGroupName(gid->text); !gid->text.empty() && !name.empty())
    Notice(L"您已经成功加入群 “" + name + L"”！");
}

void CDlgNetGroup::OnHotListCurrent(UINT msg) {
  // RunGroupGuide waits for this flag through the guide timer.
  m_hotGroupsReady = true;
  if (m_pages != nullptr) m_pages->OnGroupListState(msg);
}

void CDlgNetGroup::OnViewCommand(WPARAM wParam) {
  if (m_currentPage == kGroupPageFiles && m_pages != nullptr) m_pages->RunCommand(static_cast<int>(wParam));
}

void CDlgNetGroup::OnListSelChangedMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The page hears of the change first, so OnListSelChanged works from its new selection.
  if (m_pages != nullptr) m_pages->OnListMessage(msg, wParam, lParam, result);
  OnListSelChanged();
}

// The file list's opening, renaming, menus, sorting and scrolling: the file page's.
LRESULT CDlgNetGroup::OnFileListMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (m_currentPage == kGroupPageFiles && m_pages != nullptr && m_pages->OnListMessage(msg, wParam, lParam, result))
    return result;
  // A rename that the page did not handle is answered with 1, the other messages with 0.
  return msg == WM_LIST_RENAME_DONE ? 1 : 0;
}

void CDlgNetGroup::OnIconSizeChanged() {
  // The view button shows the file page's new icon size.
  int iconSize = 16, sortKey = 0, descending = 0;
  if (m_pages != nullptr && m_pages->GetViewState(iconSize, sortKey, descending)) ShowIconSize(iconSize);
}

LRESULT CDlgNetGroup::OnPrepareDrag(UINT msg, WPARAM wParam, LPARAM lParam) {
  // No drag starts without the file page of a group folder.
  LRESULT result = -1;
  if (m_currentPage == kGroupPageFiles && m_pages != nullptr && m_pages->OnListMessage(msg, wParam, lParam, result))
    return result;
  return -1;
}

LRESULT CDlgNetGroup::OnThumbsReady(UINT msg, WPARAM wParam, LPARAM lParam) {
  // While the file page's picture viewer runs, the addresses it asked for are its own; the
  // number goes on to the viewer, which takes the record.
  if (m_pages != nullptr && m_pages->IsViewingPictures()) {
    if (const HWND viewer = FindWindowW(nullptr, kPictureViewTitle); viewer != nullptr) {
      // A posted number belongs to the viewer. If posting fails it is still ours and is freed
      // here; if no viewer window is found, the file page gets it below.
      if (!PostMessageW(viewer, msg, wParam, lParam)) FreeFilePagePayload(msg, wParam, lParam);
      return 0;
    }
  }
  return OnFilePageMessage(msg, wParam, lParam);
}

LRESULT CDlgNetGroup::OnFilePageMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The file page's own steps; it frees their payloads.
  LRESULT result = 0;
  if (m_pages != nullptr && m_pages->OnListMessage(msg, wParam, lParam, result)) return result;
  // Reached only when the page did not handle the message, so the payload is freed once: by the
  // page or here.
  FreeFilePagePayload(msg, wParam, lParam);
  return 0;
}

void CDlgNetGroup::OnGroupLeft(WPARAM wParam) {
  if (wParam == 0) {
    // The stored last group is cleared so that the next start does not try to open a group the
    // user has left.
    if (m_config != nullptr) m_config->SetString(kLastGroupKey, L"");
    // Back and forward would lead into the group left.
    if (CUIFilePathCtrl* path = PathBar()) path->ForgetHistory(true);
    UpdateHistoryButtons();
    RememberAndReload(true);
  } else if (const std::wstring text = m_groups.GetErrorText(static_cast<int>(wParam)); !text.empty()) {
    Notice(text);
  }
}

void CDlgNetGroup::OnShowPathMessage(WPARAM wParam, LPARAM lParam) {
  const auto path = GroupViewText<WM_GROUP_SHOW_PATH>::Take(wParam);
  // The text is taken from its number even while the window is closing, so the record is freed
  // although the path is not shown.
  if (path != nullptr && !m_destroying) ShowPath(path->text, lParam != 0);
}

void CDlgNetGroup::OnNavigateMessage(WPARAM wParam, LPARAM lParam) {
  // 0: the folder shown again (the refresh button); otherwise the number of a path.
  const auto path = GroupViewText<WM_GROUP_NAVIGATE>::Take(wParam);
  // A number that is not 0 but has no text behind it is ignored; taking it for an empty path would
  // refresh the folder shown by mistake.
  if ((wParam == 0 || path != nullptr) && !m_destroying) Navigate(path ? path->text : std::wstring(), lParam != 0);
}

void CDlgNetGroup::OnLastSegmentArrow() {
  // The arrow after the last segment shows only if the cache knows subfolders of the folder.
  if (CUIFilePathCtrl* path = PathBar()) path->SetShowLastArrow(!ListSubFolders(path->GetPath()).empty());
}

void CDlgNetGroup::OnViewRefresh() {
  if (!m_destroying) RememberAndReload(true);
}

void CDlgNetGroup::OnCardLeave(WPARAM wParam, LPARAM lParam) {
  const auto taken = GroupViewText<WM_GROUP_CARD_LEAVE>::Take(lParam);
  if (taken == nullptr || taken->text.empty()) return;
  // A reference into `taken`, which therefore has to live until after the question and the call to
  // LeaveGroup.
  const std::wstring& gid = taken->text;
  // wParam other than 0 asks about dissolving the group, 0 about leaving it; the same value goes
  // to LeaveGroup.
  const std::wstring question = std::wstring(L"您确定") + (wParam != 0 ? L"解散" : L"退出") + L"群 " +
                                m_groups.GetGroupName(gid) + L" 吗？";
  const bool agreed = m_confirm ? m_confirm(question)
                                : UIMessageBox(m_hWnd, question.c_str(), L"提示", MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
  if (agreed) m_groups.LeaveGroup(gid, wParam != 0);
}

void CDlgNetGroup::OnViewActivated() {
  // Raised first, because SelectItem below updates the status bar, which stays silent for a view
  // that is not shown.
  m_shown = true;
  if (m_firstShown) {
    m_firstShown = false;
    // The forced path is posted and handled after this method. By then RequestGroups has marked
    // the list as pending, so Navigate does not ask for the same list a second time.
    SelectItem(kGroupNodeHotGroups, true, true, true);
    RequestGroups(false);
    PostMessageW(m_hWnd, WM_GROUP_FIT_LEFT_PANE, 0, 0);
    if (m_groups.HasGroups() == 0)
      if (HWND main = MainWindow()) PostMessageW(main, WM_GROUP_MAIN_BADGE_CLEAR, 0, 0);
    SetDialogTimer(kGuideTimer, 500);
  }
}

void CDlgNetGroup::OnViewDeactivated() {
  UpdateStatusBar(nullptr);
  m_shown = false;
}

void CDlgNetGroup::OnFitLeftPane() {
  // The two calls belong together: the first sets the widths so that the toggle ends with the pane
  // open for a user with groups and folded for one without.
  FitLeftPane();
  ToggleLeftPane();
}

void CDlgNetGroup::OnDestroy() {
  // Set first: from here path, refresh and listing messages still free their records but no longer
  // start a navigation.
  m_destroying = true;
  KillDialogTimer(kCardTimer);
  KillDialogTimer(kSelectTabTimer);
  KillDialogTimer(kGuideTimer);
  if (m_card && m_card->GetHWND() != nullptr && IsWindow(m_card->GetHWND())) DestroyWindow(m_card->GetHWND());
  // The manager loses the window before the queue is emptied; a result posted after the emptying
  // would stay behind with its record.
  m_groups.ClearOwner();
  if (m_pages != nullptr) m_pages->OnViewDestroying();
  // What is still queued is not handled: the manager's results, then the window's own paths,
  // group ids and the file page's steps.
  if (m_hWnd != nullptr) {  // a null filter would take other windows' messages
    CCloudCmdGroup::ReleaseQueuedResults(m_hWnd);
    // The flag tells where the number sits: true for wParam, as with the two path messages, false
    // for lParam, as with the group ids. It has to match the parameter the handler takes it from.
    TakeQueuedTexts<CDlgNetGroup, WM_GROUP_SHOW_PATH>(m_hWnd, true);
    TakeQueuedTexts<CDlgNetGroup, WM_GROUP_NAVIGATE>(m_hWnd, true);
    TakeQueuedTexts<CDlgNetGroup, WM_GROUP_JOINED>(m_hWnd, false);
    TakeQueuedTexts<CDlgNetGroup, WM_GROUP_CARD_LEAVE>(m_hWnd, false);
    MSG queued{};
    // These messages carry payloads that FreeFilePagePayload knows how to free. A new posted
    // message of that kind has to be added here too.
    for (UINT posted : {UINT(WM_GROUPLIST_COLLECT), UINT(WM_GROUPLIST_IMPORT), UINT(WM_LIST_DRAG_HOVER_OPEN),
                        UINT(WM_GROUP_THUMB_NOTICE)})
      while (PeekMessageW(&queued, m_hWnd, posted, posted, PM_REMOVE))
        FreeFilePagePayload(queued.message, queued.wParam, queued.lParam);
  }
  // The entry goes with the tree. With the pointer null, a late list message finds nothing to
  // fill.
  m_myGroups = nullptr;
  m_nodes.Clear();
  CComSkinDialog::OnDestroy();
}

}  // namespace skydesk
