// The home page of the groups view: shown while no group is open. Three states:
//
//   104 waiting  "正在刷新群列表，请稍候..." while the user's group list is fetched
//   105 failure  "啊哦，网络不畅通，刷新群列表失败！" and "重新刷新" (a failed group or hot-group list)
//   103 hot groups: the header ("热门共享群", the forum link) over a scrolling grid of tiles,
//       one per hot group and a last one that leads to the forum
//
//   ShowMyGroups / a group list from the manager --> 104 --list in--> 103 --asks for the hot
//   groups--> WM_GROUP_HOT_LIST_CURRENT (their counts and logos in) --> the tiles made again
//
// The groups view hands the manager's list messages on (OnGroupListState) and its "创建群" and
// "查找群" buttons (OnHomeAction): they open the service's pages, and a second later the page
// offers to refresh the list. A tile click opens a group of the user's and joins any other
// (the join's result reaches the groups view).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "groups/group_records.h"
#include "groups_ui/dlg_net_group.h"
#include "groups_ui/group_state_pages.h"
#include "ui/container.h"

namespace skydesk {

class CCloudCmdGroup;
class IGroupDialogHost;
class ISafeBoxViewHost;

// One tile of the hot-group grid (160 x 218): the group's logo, name and file count, or, for
// the last tile (an empty group id), the way to the group forum.
class CHotGroupContain : public CUIContainer {
 public:
  enum : int { kWidth = 160, kHeight = 218 };
  explicit CHotGroupContain(CCloudCmdGroup& groups) : m_groups(groups) {}
  ~CHotGroupContain() override;

  // Makes the tile's buttons from a group record; the member mark is taken now.
  void Fill(const CloudGroupInfo& group);
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void DoPaint(HDC dc, const RECT& paint) override;

  const CloudGroupInfo& Group() const { return m_group; }
  bool IsMoreTile() const { return m_moreTile != 0; }
  bool IsMember() const { return m_member != 0; }
  CUIControl* LogoButton() const { return GetCount() > 0 ? GetItemAt(0) : nullptr; }
  bool HasLogo() const { return m_logo != nullptr; }

  // The count line: "%s个文件", with "99999+" from 100000 on.
  static std::wstring CountText(int count);
  // The logo's tooltip: "群介绍：…\r\n创建者：…" ("暂无" for no remark).
  static std::wstring LogoTip(const CloudGroupInfo& group);

 private:
  CCloudCmdGroup& m_groups;
  CloudGroupInfo m_group;
  int m_moreTile = 0;
  int m_member = 0;
  std::unique_ptr<Gdiplus::Bitmap> m_logo;  // the logo drawn into a bitmap of its own
  RECT m_rcTile{0, 0, 0, 0};
};

class CGroupListView : public CGroupChildPage, public IGroupViewPages {
 public:
  enum : int {
    kWaitIcon = kStateWaitIcon, kWaitText = kStateWaitText, kFailText = kStateFailText, kRetry = kStateRetry,
    kHeader = 1007, kTitle = 1009,
    kForumLink = 1010, kTiles = 1018,
  };
  enum : int { kPageNone = 100, kPageHot = 103, kPageWaiting = 104, kPageFailed = 105 };
  enum : UINT_PTR { kRefreshPromptTimer = 1000 };

  // `viewHost` runs the refresh prompt (the client's own when null); `host` opens the links.
  CGroupListView(HWND parent, CCloudCmdGroup& groups, IGroupDialogHost& host, ISafeBoxViewHost* viewHost = nullptr);
  LPCWSTR GetWindowClassName() const override { return L"skydesk_GROUP_LIST_VIEW"; }

  // 0 when the page is 101 or shown already, else 1. Page 103 asks for the hot groups first.
  int SetPage(int page);
  int Page() const { return m_page; }
  // The waiting page, and the user's group list asked for.
  void RefreshGroups(bool force);
  // Places the pages in `rc` (client coordinates of the page window).
  void Layout(const RECT& rc) override;
  // The grid's columns for a tile area `width` pixels wide.
  static int ColumnsFor(int width);
  std::vector<CHotGroupContain*> Tiles() const;

  // IGroupViewPages
  void ShowPage(int page) override;
  void ShowMyGroups(bool force) override;
  void OpenFolder(const std::wstring&, const std::wstring&, const std::wstring&) override {}
  void ShowListing(const std::wstring&, const std::vector<CloudFileInfo>&, const std::wstring&) override {}
  void ShowListingFailed() override {}
  void OnGroupListState(UINT msg) override;
  void OnHomeAction(int button) override;

  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  void OnHotGroupsReady();
  void OnTileClick(CHotGroupContain& tile);
  void OpenLink(const wchar_t* key);
  ISafeBoxViewHost& ViewHost() const;

  CCloudCmdGroup& m_groups;
  IGroupDialogHost& m_host;
  ISafeBoxViewHost* m_viewHost;
  int m_page = kPageNone;
};

}  // namespace skydesk
