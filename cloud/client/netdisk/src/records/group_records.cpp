/*
 * Makes the node records of the group tree and finds them again by node id or group id. A group
 * already in the tree keeps its node id, and other nodes draw theirs from one counter shared by
 * all trees.
 */
#include "netdisk/group_records.h"

#include "mfc/cstring.h"

std::atomic<int> GroupTreeNodes::nextGroupNodeId_{kFirstGroupNodeId};

// Pass a null node to test only for existence; on a miss the caller's record is left as it was.
bool GroupTreeNodes::Find(int nodeId, GroupTreeNode* node) const {
  const auto it = nodes_.find(nodeId);
  if (it == nodes_.end()) return false;
  if (node != nullptr) *node = it->second;
  return true;
}

int GroupTreeNodes::NodeIdForGroup(const std::wstring& groupId) const {
  // Headings carry no group id, so an empty id never finds one of them.
  if (!groupId.empty()) {
    for (const auto& [id, node] : nodes_)
      if (node.nKind == kGroupNodeGroup && node.strGroupId == groupId) return id;
  }
  // Only reserves the id and stores nothing, so asking twice for a group not yet in nodes_ gives
  // two different ids.
  return nextGroupNodeId_.fetch_add(1);
}

GroupTreeNode GroupTreeNodes::MakeHeading(int nodeId, const std::wstring& title, const TUIImageInfo& icon) {
  GroupTreeNode node;
  node.nNodeId = nodeId;
  node.nPage = kGroupPageList;
  node.nKind = kGroupNodeHeading;
  node.icon = icon;
  CString label;
  label.Format(kGroupHeadingMarkup, title);
  node.strLabel = label.GetString();
  return node;
}

GroupTreeNode GroupTreeNodes::MakeGroup(int nodeId, const std::wstring& name, const std::wstring& groupId,
                                        const TUIImageInfo& icon) {
  GroupTreeNode node;
  node.nNodeId = nodeId;
  node.nPage = kGroupPageFiles;
  node.nKind = kGroupNodeGroup;
  node.icon = icon;
  node.strLabel = name;
  node.strName = name;
  node.strGroupId = groupId;
  return node;
}

int GroupFileListIdentity::IconSizeForViewCommand(int command) {
  for (const GroupViewModeCommand& mode : kGroupViewModeCommands)
    if (mode.command == command) return mode.iconSize;
  // An unknown command gets the icon size of the table's first mode.
  return kGroupViewModeCommands[0].iconSize;
}
