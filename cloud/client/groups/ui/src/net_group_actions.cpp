// The groups view's actions: the file buttons and the add menu, sign-in, joins, the
// time-machine link, the badges of cleared counts and the group guide.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "foundation/text_format.h"
#include "foundation/ui_config.h"
#include "groups/group_manager.h"
#include "groups_ui/dlg_net_group.h"
#include "groups_ui/group_card.h"
#include "groups_ui/group_dialog_host.h"
#include "groups_ui/group_guide.h"
#include "net_group_internal.h"
#include "safebox/safebox_view_common.h"
#include "ui/button.h"
#include "ui/menu_images.h"
#include "ui/path_ctrl.h"
#include "ui/tree_ctrl.h"
#include "win/menu.h"

namespace skydesk {

namespace {


constexpr int kAlreadyMember = 10224;
constexpr int kSignedInToday = 10139;
constexpr int kNotInGroup = 10210;

std::wstring JoinFailedText(const CCloudCmdGroup& groups, int code) {
  return L"加入群失败，" + groups.GetErrorText(code) + L"。";
}

}  // namespace

ISafeBoxViewHost& CDlgNetGroup::ViewHost() const {
  return m_viewHost != nullptr ? *m_viewHost : DefaultSafeBoxViewHost();
}

HWND CDlgNetGroup::MainWindow() const {
  const HWND top = GetAncestor(m_hWnd, GA_ROOT);
  return top != nullptr && top != m_hWnd && IsWindow(top) ? top : nullptr;
}

void CDlgNetGroup::InitToolbarButtonDefs() {
  const struct {
    int id, width;
    const wchar_t *caption, *icon, *background;
  } defs[] = {
      {kAdd, 72, L"添加", L"instagram\\btn_ic_add.png", L"instagram\\btn_toolbar_down_bk.png"},
      {kDownload, 66, L"下载", L"bar\\btn_icon_download.png", L"instagram\\btn_toolbar_bk.png"},
      {kCollect, 104, L"收藏到云盘", L"bar\\btn_favorites.png", L"instagram\\btn_toolbar_bk.png"},
      {kDelete, 60, L"删除", L"bar\\btn_delete.png", L"instagram\\btn_toolbar_bk.png"},
      {kOpen, 66, L"打开", L"bar\\btn_open.png", L"instagram\\btn_toolbar_bk.png"},
  };
  m_toolbarButtons.clear();
  for (const auto& d : defs) {
    ToolbarButtonDef def;
    def.id = d.id;
    def.caption = d.caption;
    def.icon = d.icon;
    def.background = d.background;
    def.width = d.width;
    def.wideRect.right = d.width;
    def.textStyles[0] = def.textStyles[1] = L"instagram_tree_normal";
    def.textStyles[2] = L"instagram_tree_hot";
    def.textStyles[3] = L"instagram_tree_gray";
    m_toolbarButtons.push_back(def);
  }
}

void CDlgNetGroup::UpdateToolbarState() {
  // The sort and view menus act on a group folder; create and find on the home page.
  for (int id : {kSort, kView}) SetControlEnabled(id, m_currentPage == kGroupPageFiles && m_pages != nullptr);
  for (int id : {kCreate, kFind}) SetControlEnabled(id, m_currentPage == kGroupPageList && m_pages != nullptr);
  // Off on the home page and before the first page: they act on a group folder only.
  if (m_currentPage != kGroupPageFiles) {
    for (const auto& b : m_toolbarButtons) SetControlEnabled(b.id, false);
    return;
  }
  const bool idle = m_pages != nullptr && !m_pages->IsLoading();
  const size_t selected = idle ? m_pages->GetSelectedKeys().size() : 0;
  auto can = [&](int command) { return idle && m_pages->CanRunCommand(command); };
  SetControlEnabled(kAdd, can(GROUPCMD_UPLOAD) || can(GROUPCMD_NEW_FOLDER) || can(GROUPCMD_IMPORT));
  SetControlEnabled(kDownload, selected > 0 && can(GROUPCMD_DOWNLOAD));
  SetControlEnabled(kCollect, selected > 0 && can(GROUPCMD_COLLECT));
  SetControlEnabled(kDelete, selected > 0 && can(GROUPCMD_DELETE));
  SetControlEnabled(kOpen, selected == 1 && can(GROUPCMD_OPEN));
  // A media file with a whole local copy plays; everything else opens.
  const bool play = selected == 1 && m_pages->IsPlayable(m_pages->GetSelectedKeys().front());
  SetControlText(kOpen, play ? L"播放" : L"打开");
  if (auto* button = dynamic_cast<CUIButton*>(GetControl(kOpen))) {
    TUIImageInfo image;
    if (LoadImage(play ? L"bar\\btn_play.png" : L"bar\\btn_open.png", image, 4)) button->SetIcon(image, 1);
  }
}

void CDlgNetGroup::PostViewCommand(int command) { PostMessageW(m_hWnd, WM_VIEW_COMMAND, command, 0); }

void CDlgNetGroup::OnToolbarCommand(int id) {
  if (m_currentPage != kGroupPageFiles || m_pages == nullptr) return;
  CUIControl* button = GetControl(id);
  if (button == nullptr || !button->IsEnabled()) return;
  switch (id) {
    case kAdd: ShowAddMenu(kAdd); break;
    case kDownload: PostViewCommand(GROUPCMD_DOWNLOAD); break;
    case kCollect: PostViewCommand(GROUPCMD_COLLECT); break;
    case kDelete: PostViewCommand(GROUPCMD_DELETE); break;
    case kOpen: PostViewCommand(GROUPCMD_OPEN); break;
    default: break;
  }
}

void CDlgNetGroup::ShowAddMenu(int buttonId) {
  if (m_pages == nullptr) return;
  HMENU menu = CreatePopupMenu();
  const struct {
    UINT id;
    const wchar_t* text;
    int command;
    const wchar_t* icon;
  } items[] = {{kMenuUpload, L"上传本地文件", GROUPCMD_UPLOAD, L"bar\\icon_upload.png"},
               {kMenuImport, L"导入云盘文件", GROUPCMD_IMPORT, L"bar\\icon_import.png"},
               {kMenuSpacer, nullptr, 0, nullptr},
               {kMenuNewFolder, L"新建文件夹", GROUPCMD_NEW_FOLDER, L"bar\\icon_new_folder.png"}};
  CMenuItemImages icons;  // each icon the skin has
  for (const auto& item : items) {
    if (item.text == nullptr) AppendMenuW(menu, MF_SEPARATOR, item.id, nullptr);
    else AppendMenuW(menu, MF_STRING | (m_pages->CanRunCommand(item.command) ? 0 : MF_GRAYED), item.id, item.text);
    if (item.icon != nullptr) icons.Set(menu, item.id, item.icon);
  }
  POINT at{0, 0};
  if (CUIControl* button = buttonId != 0 ? GetControl(buttonId) : nullptr) {
    const RECT rc = button->GetPos();
    at = POINT{rc.left, rc.bottom};
    ClientToScreen(m_hWnd, &at);
  } else {
    GetCursorPos(&at);
  }
  const UINT picked = ViewHost().TrackMenu(m_hWnd, menu, at);
  DestroyMenu(menu);
  if (picked != 0) OnMenuCommand(picked);
}

int CDlgNetGroup::ClickEvent(int controlId) {
  switch (controlId) {
    case kRefresh: return 183;
    case kDetails: return 195;
    case kSignIn: return 194;
    case kCreate: return 178;
    case kFind: return 179;
    default: break;
  }
  // The file buttons count only where they act: in a group folder, enabled.
  CUIControl* button = GetControl(controlId);
  if (m_currentPage != kGroupPageFiles || button == nullptr || !button->IsEnabled()) return 0;
  return controlId == kDownload ? 190 : controlId == kCollect ? 191 : 0;
}

void CDlgNetGroup::OnMenuCommand(UINT command) {
  const int event = command == kMenuSortHot ? 226 : command == kMenuUpload ? 237 : command == kMenuImport ? 188 : 0;
  if (event != 0) ViewHost().RecordStatEvent(event);
  static const std::map<UINT, int> kCommands = {
      {kMenuUpload, GROUPCMD_UPLOAD},          {kMenuImport, GROUPCMD_IMPORT},
      {kMenuNewFolder, GROUPCMD_NEW_FOLDER},   {kMenuSortName, GROUPCMD_SORT_BY_NAME},
      {kMenuSortTime, GROUPCMD_SORT_BY_TIME},  {kMenuSortType, GROUPCMD_SORT_BY_TYPE},
      {kMenuSortSize, GROUPCMD_SORT_BY_SIZE},  {kMenuSortSharer, GROUPCMD_SORT_BY_SHARER},
      {kMenuSortHot, GROUPCMD_SORT_BY_HOT},    {kMenuSortAscending, GROUPCMD_SORT_ASCENDING},
      {kMenuSortDescending, GROUPCMD_SORT_DESCENDING}, {kMenuViewList, GROUPCMD_VIEW_DETAILS},
      {kMenuView48, GROUPCMD_VIEW_ICONS_48},   {kMenuView96, GROUPCMD_VIEW_ICONS_96},
      {kMenuView256, GROUPCMD_VIEW_ICONS_256},
  };
  const auto found = kCommands.find(command);
  const int mapped = found != kCommands.end() ? found->second : 0;
  // A greyed item cannot be chosen; a command the page does not run is not posted either.
  if (mapped != 0 && m_pages != nullptr && m_pages->CanRunCommand(mapped)) PostViewCommand(mapped);
}

namespace {

// Where a toolbar button's menu opens: under its left edge, in screen coordinates.
POINT MenuPointUnder(HWND window, CUIControl* button) {
  POINT at{0, 0};
  if (button == nullptr) {
    GetCursorPos(&at);
    return at;
  }
  const RECT rc = button->GetPos();
  at = POINT{rc.left - 2, rc.bottom + 2};
  ClientToScreen(window, &at);
  return at;
}

}  // namespace

void CDlgNetGroup::ShowSortMenu() {
  int iconSize = 16, sortKey = 0, descending = 0;
  if (m_currentPage != kGroupPageFiles || m_pages == nullptr || !m_pages->GetViewState(iconSize, sortKey, descending))
    return;
  const struct {
    UINT id;
    const wchar_t* text;
    int key;
  } keys[] = {{kMenuSortName, L"按名称排序", 0},     {kMenuSortHot, L"按热度排序", 7},
              {kMenuSortSize, L"按大小排序", 3},     {kMenuSortTime, L"按更新时间排序", 1},
              {kMenuSortSharer, L"按分享者排序", 6}, {kMenuSortType, L"按类型排序", 2}};
  HMENU menu = CreatePopupMenu();
  for (const auto& k : keys) AppendMenuW(menu, MF_STRING | (k.key == sortKey ? MF_CHECKED : 0), k.id, k.text);
  AppendMenuW(menu, MF_SEPARATOR, kMenuSpacer, nullptr);
  AppendMenuW(menu, MF_STRING | (descending == 0 ? MF_CHECKED : 0), kMenuSortAscending, L"递增");
  AppendMenuW(menu, MF_STRING | (descending != 0 ? MF_CHECKED : 0), kMenuSortDescending, L"递减");
  RunButtonMenu(menu, kSort);
}

void CDlgNetGroup::RunButtonMenu(HMENU menu, int buttonId) {
  const UINT picked = ViewHost().TrackMenu(m_hWnd, menu, MenuPointUnder(m_hWnd, GetControl(buttonId)));
  DestroyMenu(menu);
  if (picked != 0) OnMenuCommand(picked);
}

void CDlgNetGroup::ShowViewMenu() {
  int iconSize = 16, sortKey = 0, descending = 0;
  if (m_currentPage != kGroupPageFiles || m_pages == nullptr || !m_pages->GetViewState(iconSize, sortKey, descending))
    return;
  const struct {
    UINT id;
    const wchar_t* key;
    int size;
  } views[] = {{kMenuView256, L"Text_NetDisk_Sub_Menu_Show_Icon_256", 256},
               {kMenuView96, L"Text_NetDisk_Sub_Menu_Show_Icon_96", 96},
               {kMenuView48, L"Text_NetDisk_Sub_Menu_Show_Icon_48", 48},
               {kMenuViewList, L"Text_NetDisk_Sub_Menu_Show_List", 16}};
  HMENU menu = CreatePopupMenu();
  for (const auto& v : views) {
    // An item the skin has no text for is left out.
    const std::wstring text = SkinText(v.key);
    if (!text.empty()) AppendMenuW(menu, MF_STRING | (v.size == iconSize ? MF_CHECKED : 0), v.id, text.c_str());
  }
  RunButtonMenu(menu, kView);
}

void CDlgNetGroup::ShowIconSize(int size) {
  auto* button = dynamic_cast<CUIButton*>(GetControl(kView));
  if (button == nullptr) return;
  const wchar_t* icon = size == 48    ? L"bar\\btn_list_show_icon_48.png"
                        : size == 96  ? L"bar\\btn_list_show_icon_96.png"
                        : size == 256 ? L"bar\\btn_list_show_icon_256.png"
                                      : L"bar\\btn_list_show_list.png";
  TUIImageInfo image;
  if (LoadImage(icon, image, 4)) button->SetIcon(image, 1);
}

void CDlgNetGroup::OpenGroupSettingsPage() {
  if (!m_currentGid.empty()) m_host.OpenClientLink(CDlgGroupCard::SettingsLinkKey(m_currentGid));
}

void CDlgNetGroup::ShowGroupEntryMenu(int number) {
  GroupTreeNode node;
  if (!m_nodes.Find(number, &node) || node.nKind != kGroupNodeGroup || node.strGroupId != m_currentGid) return;
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kMenuGroupSettings, L"群设置");
  POINT at{0, 0};
  GetCursorPos(&at);
  const UINT picked = ViewHost().TrackMenu(m_hWnd, menu, at);
  DestroyMenu(menu);
  if (picked == kMenuGroupSettings) OpenGroupSettingsPage();
}

void CDlgNetGroup::OnListSelChanged() {
  UpdateToolbarState();
  if (m_currentPage != kGroupPageFiles || m_pages == nullptr) return;
  GroupSelectionStatus status;
  if (m_pages->GetStatus(status)) UpdateStatusBar(&status);
  const std::vector<std::wstring> keys = m_pages->GetSelectedKeys();
  RememberSelection(keys.size() == 1 ? keys.front() : std::wstring());
}

void CDlgNetGroup::ForwardFileResult(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Taken whatever page is shown; a number the manager did not hand out gives nothing to show.
  std::unique_ptr<GroupRecycleRequest> recycled;
  std::unique_ptr<GroupRenameRequest> renamed;
  std::unique_ptr<GroupKickRequest> kicked;
  if (msg == WM_GROUP_RECYCLED) recycled = TakeGroupResult<GroupRecycleRequest>(lParam);
  else if (msg == WM_GROUP_RENAME_DONE || msg == WM_GROUP_DIR_CREATED) renamed = TakeGroupResult<GroupRenameRequest>(lParam);
  else if (msg == WM_GROUP_MEMBER_KICKED) kicked = TakeGroupResult<GroupKickRequest>(lParam);
  if (!recycled && !renamed && !kicked) return;
  // The picture viewer over the group waits for the answers to its deletes; a failure of
  // one of them it has told the user about already.
  if (recycled && m_groups.BroadcastLentToNotifyWindows(msg, wParam, *recycled) &&
      !(wParam != 0 && recycled->result == 0))
    return;
  if (m_currentPage == kGroupPageFiles && m_pages != nullptr)
    m_pages->OnFileResult(GroupFileResult{
        .message = msg, .wParam = wParam, .recycled = recycled.get(), .renamed = renamed.get(), .kicked = kicked.get()});
}

void CDlgNetGroup::OnSignInResult(int code, const GroupSignInResult* result) {
  if (code == kSignedInToday) {
    Notice(L"您今天已经为群扩容了空间，记得明天再来哦！");
  } else if (code == kNotInGroup) {
    Notice(L"您已经不在该群中！");
    if (m_config != nullptr) m_config->SetString(kLastGroupKey, L"");
    // The group list read again (without the group); the hot groups entry once it is in.
    m_currentGid.clear();
    m_currentItem = kGroupNodeHotGroups;
    RememberAndReload(true);
  } else if (code != 0) {
    Notice(L"群很给力，但暂时无法扩容(" + std::to_wstring(code) + L")，请明天再试");
  } else if (result) {
    std::wstring text = L"群空间扩容了 " + std::wstring(FormatFileSize(static_cast<int64_t>(result->size)).GetString()) +
                        L" 。\r\n";
    if (result->people >= 50) text += L"今天有很多小伙伴们都觉得这群很给力。\r\n";
    else if (result->people > 1) text += L"今天有 " + std::to_wstring(result->people) + L" 个小伙伴们都觉得这群很给力。\r\n";
    Notice(text + L"\r\n记得明天再来哦！");
  }
}

void CDlgNetGroup::OnNodeFound(int code, const std::wstring* nid) {
  if (nid != nullptr) {
    // Encoded like the settings key: the service's text cannot add a pair to the key.
    m_host.OpenClientLink(L"fhistory&nid=" + std::wstring(UrlEncodeUtf8(CString(nid->c_str())).GetString()) + L"&");
    return;
  }
  Notice(code == GROUP_ERR_NETWORK ? std::wstring(L"查询时光机失败，请检查您的网络！")
                                   : L"查询时光机失败，错误" + std::to_wstring(code));
}

void CDlgNetGroup::OnCountCleared(int code, const std::wstring& gid) {
  if (code != 0 || gid.empty()) return;
  const auto it = m_groupMap.find(gid);
  if (it != m_groupMap.end())
    if (CUITreeElement* entry = FindTreeEntry(it->second.last)) {
      entry->SetText(it->second.name.c_str());
      entry->SetBadgeCount(0, true);
    }
  m_groups.OnCountCleared(gid);
}

void CDlgNetGroup::GoToGroupsRoot() {
  m_currentGid.clear();
  if (m_config != nullptr) m_config->SetString(kLastGroupKey, L"");
  if (CUIFilePathCtrl* path = PathBar()) path->ForgetHistory(true);
  SendTextInWParam<CDlgNetGroup, WM_GROUP_SHOW_PATH>(m_hWnd, GroupsCacheFolder(), 0);
  UpdateHistoryButtons();
}

void CDlgNetGroup::OnJoinResult(int code, const std::wstring& gid) {
  if (code != 0) {
    // Already a member: the list is read again, so the group shows up.
    if (code == kAlreadyMember) RememberAndReload(true);
    Notice(JoinFailedText(m_groups, code));
    return;
  }
  m_joinTarget = gid;
  m_announceJoin = !gid.empty();
  RememberAndReload(true);
  m_joinList = m_listsRequested;
}

void CDlgNetGroup::OnJoinsDone() {
  std::map<std::wstring, int> results;
  m_groups.GetJoinResults(results);
  if (results.empty()) return;
  if (results.size() > 1) {
    GoToGroupsRoot();
    RememberAndReload(true);
    // Each failure's text once (a member already is no failure).
    std::set<int> failures;
    for (const auto& [gid, code] : results)
      if (code != 0 && code != kAlreadyMember) failures.insert(code);
    for (int code : failures) Notice(JoinFailedText(m_groups, code));
    return;
  }
  const auto& [gid, code] = *results.begin();
  if (code != 0 && code != kAlreadyMember) {
    Notice(JoinFailedText(m_groups, code));
    return;
  }
  m_selectTabOnList = true;
  m_joinTarget = gid;
  m_announceJoin = false;
  RememberAndReload(true);
  m_joinList = m_listsRequested;
}

bool CDlgNetGroup::OpenJoinTarget() {
  if (m_joinTarget.empty()) return false;
  // The joined group opens once a list holds it; a list asked for before the join may come
  // first, so the target waits for the list asked after it (and is dropped when that lacks it).
  const bool found = m_groupMap.count(m_joinTarget) != 0;
  if (!found && m_listsArrived < m_joinList) return false;
  const std::wstring gid = m_joinTarget;
  const bool announce = m_announceJoin;
  m_joinTarget.clear();
  m_announceJoin = false;
  if (!found) return false;
  SelectGroupById(gid);
  if (announce) PostTextInLParam<CDlgNetGroup, WM_GROUP_JOINED>(m_hWnd, 0, gid);
  return true;
}

void CDlgNetGroup::RunGroupGuide() {
  if (m_groups.HasGroups() || m_guideEngine == nullptr) return;
  CDlgGroupGuide guide(m_hWnd, m_groups, *m_guideEngine);
  ViewHost().RunDialog(guide, m_hWnd);
}

}  // namespace skydesk
