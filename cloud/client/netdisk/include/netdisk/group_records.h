// The small records that the shared-group window, its file list and the group API pass
// between them: a place inside a group, the items of the window's left tree, the identity
// of the group the file list shows and the icon sizes of the list's view modes. Plain
// values: copying a record copies its texts.
#pragma once
#include <atomic>
#include <map>
#include <string>

#include "ui/ui_image.h"

// One place inside a shared group, carried by every listing and thumbnail request of the
// group API.
struct GroupPathRef {
  GroupPathRef() { Clear(); }
  void Clear() {
    strGroupId.clear();
    strPath.clear();
    nFlag = 0;
    nThumbSize = 0;
  }

  std::wstring strGroupId;  // the group's "gid"
  std::wstring strPath;     // a folder or file inside the group
  int nFlag;                // the group views always leave it 0
  // 1 "58_58", 2 "128_128", 3 "256_256", 4 "800_600", 5 "1280_1280"; 0 asks for no thumbnail
  // (the texts and codes are the group API's ThumbSizeText / ThumbSizeCode).
  int nThumbSize;
};

// ---- the left tree of the shared-group window ----

// Pages on the right that a node shows.
inline constexpr int kGroupPageList = 102;   // the list of groups
inline constexpr int kGroupPageFiles = 103;  // the file list of one group
// Node kinds: only a selected node of kind 1 opens the group's context menu ("群设置").
inline constexpr int kGroupNodeHeading = 0;
inline constexpr int kGroupNodeGroup = 1;
// The two headings' node ids; groups take theirs from kFirstGroupNodeId on.
inline constexpr int kGroupNodeMyGroups = 0;
inline constexpr int kGroupNodeHotGroups = 2;
inline constexpr int kFirstGroupNodeId = 3;
// Skin images of the nodes, and the markup a heading's title is set in.
inline constexpr const wchar_t* kMyGroupsIcon = L"NewGroup\\z_group.png";
inline constexpr const wchar_t* kHotGroupsIcon = L"NewGroup\\ico_remen.png";
inline constexpr const wchar_t* kGroupIconWithoutLogo = L"NewGroup\\icon_group.png";
inline constexpr const wchar_t* kGroupHeadingMarkup = L"<b><c #6b6b6b>%s</c></b>";
inline constexpr const wchar_t* kMyGroupsTitle = L"我的共享群";
inline constexpr const wchar_t* kHotGroupsTitle = L"热门共享群";

// The record behind one item of the left tree.
struct GroupTreeNode {
  int nNodeId = -1;  // the key of the window's map
  int nReserved = -1;
  int nPage = 100;   // kGroupPage*; 100 (neither page) until the window sets it
  int nKind = -1;    // kGroupNode*
  TUIImageInfo icon;
  std::wstring strLabel;    // the tree item's text (skin markup allowed)
  std::wstring strName;     // the group's name; empty for a heading
  std::wstring strGroupId;  // the group's id; empty for a heading
};

// The window's nodes by node id. A group's node keeps its id for as long as the map holds
// it, so a group listed again when the list is reloaded is the same tree item; a new group
// takes the next id of one counter of the process, which starts at kFirstGroupNodeId and
// only grows, so it never meets a heading's id or an id given out before.
class GroupTreeNodes {
 public:
  // Files the node under its id, replacing the node filed there before.
  void File(const GroupTreeNode& node) { nodes_[node.nNodeId] = node; }
  // A copy of the node filed under the id; false when there is none.
  bool Find(int nodeId, GroupTreeNode* node) const;
  // The id of the node that carries the group id; otherwise a new id of the counter.
  int NodeIdForGroup(const std::wstring& groupId) const;
  size_t Count() const { return nodes_.size(); }
  void Clear() { nodes_.clear(); }

  // A heading (kGroupNodeMyGroups with kMyGroupsTitle, kGroupNodeHotGroups with
  // kHotGroupsTitle): page kGroupPageList, its title set in kGroupHeadingMarkup.
  static GroupTreeNode MakeHeading(int nodeId, const std::wstring& title, const TUIImageInfo& icon);
  // One of the user's groups: page kGroupPageFiles, labelled with its name.
  static GroupTreeNode MakeGroup(int nodeId, const std::wstring& name, const std::wstring& groupId,
                                 const TUIImageInfo& icon);

 private:
  std::map<int, GroupTreeNode> nodes_;
  static std::atomic<int> nextGroupNodeId_;
};

// ---- the group file list ----

// The sub-menu "查看(&V)" of the group file list's pop-up menu and its view-mode commands.
inline constexpr int kGroupViewMenuItem = 11014;
inline constexpr const wchar_t* kGroupViewMenuText = L"查看(&V)";
struct GroupViewModeCommand {
  int command;
  const wchar_t* text;
  int iconSize;  // 16 is the detail list
};
inline constexpr GroupViewModeCommand kGroupViewModeCommands[] = {
    {10013, L"详细信息(&D)", 16},
    {10014, L"中等图标(&M)", 48},
    {10015, L"大图标(&R)", 96},
    {10016, L"超大图标(&X)", 256},
};

// What the group file list keeps of the group it shows: the window sets both ids, as a
// pair, whenever the list is to show a folder of a group, and the list's listings,
// commands and drops address that group. The creator id is empty when the group is not
// among the user's groups; the list then opens no row and shows no pop-up menu.
class GroupFileListIdentity {
 public:
  void SetGroupId(const std::wstring& groupId) { m_strGroupId = groupId; }
  void SetCreatorId(const std::wstring& creatorId) { m_strCreatorId = creatorId; }
  std::wstring GetGroupId() const { return m_strGroupId; }
  std::wstring GetCreatorId() const { return m_strCreatorId; }

  // The icon size a view-mode command stands for; 16 (the detail list) for any other number.
  static int IconSizeForViewCommand(int command);

 protected:
  std::wstring m_strGroupId;
  std::wstring m_strCreatorId;  // the group list's "cqid"
};
