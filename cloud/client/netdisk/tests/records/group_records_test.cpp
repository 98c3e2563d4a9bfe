// The shared-group records: defaults, the tree's node ids and the view-mode icon sizes.
#include "netdisk/group_records.h"

#include <gtest/gtest.h>

#include <climits>

TEST(GroupRecords, FreshRecordsHoldTheirDefaultsAndClearEmptiesAPlace) {
  GroupPathRef place;
  EXPECT_TRUE(place.strGroupId.empty());
  EXPECT_TRUE(place.strPath.empty());
  EXPECT_EQ(place.nFlag, 0);
  EXPECT_EQ(place.nThumbSize, 0);
  place = {};
  place.strGroupId = L"g1";
  place.strPath = L"/a/b";
  place.nFlag = 7;
  place.nThumbSize = 3;
  const GroupPathRef copy = place;  // copied member by member
  place.Clear();
  EXPECT_EQ(copy.strPath, L"/a/b");
  EXPECT_EQ(copy.nThumbSize, 3);
  EXPECT_TRUE(place.strGroupId.empty() && place.strPath.empty());
  EXPECT_EQ(place.nFlag + place.nThumbSize, 0);

  const GroupTreeNode node;
  EXPECT_EQ(node.nNodeId, -1);
  EXPECT_EQ(node.nReserved, -1);
  EXPECT_EQ(node.nKind, -1);
  EXPECT_EQ(node.nPage, 100);  // neither page
  EXPECT_NE(node.nPage, kGroupPageList);
  EXPECT_NE(node.nPage, kGroupPageFiles);
  EXPECT_EQ(node.icon.pImage, nullptr);
  EXPECT_TRUE(node.strLabel.empty() && node.strName.empty() && node.strGroupId.empty());
}

TEST(GroupRecords, ViewModeCommandsGiveTheirIconSizesAndEverythingElseTheDetailList) {
  const struct {
    int command, size;
  } cases[] = {{10013, 16}, {10014, 48}, {10015, 96}, {10016, 256}, {10012, 16},
               {10017, 16}, {11014, 16}, {0, 16},     {-1, 16},     {INT_MAX, 16}};
  for (const auto& c : cases) EXPECT_EQ(GroupFileListIdentity::IconSizeForViewCommand(c.command), c.size) << c.command;
}

TEST(GroupRecords, TheFileListKeepsTheLastGroupAndCreatorItWasGiven) {
  GroupFileListIdentity list;
  EXPECT_EQ(list.GetGroupId(), L"");
  EXPECT_EQ(list.GetCreatorId(), L"");
  list.SetGroupId(L"g1");
  list.SetCreatorId(L"u1");
  std::wstring id = list.GetGroupId();
  id += L"changed";  // a copy: the member stays
  EXPECT_EQ(list.GetGroupId(), L"g1");
  // A group missing from the user's list comes with an empty creator id.
  list.SetGroupId(L"g2");
  list.SetCreatorId(L"");
  EXPECT_EQ(list.GetGroupId(), L"g2");
  EXPECT_EQ(list.GetCreatorId(), L"");
}

TEST(GroupRecords, HeadingsShowTheirTitlesInTheSkinMarkup) {
  TUIImageInfo icon;
  icon.nAlpha = 128;
  const GroupTreeNode mine = GroupTreeNodes::MakeHeading(kGroupNodeMyGroups, kMyGroupsTitle, icon);
  EXPECT_EQ(mine.nNodeId, 0);
  EXPECT_EQ(mine.nPage, kGroupPageList);
  EXPECT_EQ(mine.nKind, kGroupNodeHeading);
  EXPECT_EQ(mine.nReserved, -1);
  EXPECT_EQ(mine.icon.nAlpha, 128);
  EXPECT_EQ(mine.strLabel, L"<b><c #6b6b6b>我的共享群</c></b>");
  EXPECT_TRUE(mine.strName.empty() && mine.strGroupId.empty());
  EXPECT_EQ(GroupTreeNodes::MakeHeading(kGroupNodeHotGroups, kHotGroupsTitle, icon).strLabel,
            L"<b><c #6b6b6b>热门共享群</c></b>");

  const GroupTreeNode group = GroupTreeNodes::MakeGroup(5, L"<b>Team</b>", L"g5", icon);
  EXPECT_EQ(group.nPage, kGroupPageFiles);
  EXPECT_EQ(group.nKind, kGroupNodeGroup);
  EXPECT_EQ(group.strLabel, L"<b>Team</b>");
  EXPECT_EQ(group.strName, L"<b>Team</b>");
  EXPECT_EQ(group.strGroupId, L"g5");
}

TEST(GroupRecords, AGroupListedAgainKeepsItsNodeAndNewGroupsTakeFreshIds) {
  GroupTreeNodes nodes;
  const TUIImageInfo icon;
  nodes.File(GroupTreeNodes::MakeHeading(kGroupNodeMyGroups, kMyGroupsTitle, icon));
  nodes.File(GroupTreeNodes::MakeHeading(kGroupNodeHotGroups, kHotGroupsTitle, icon));
  const int first = nodes.NodeIdForGroup(L"g1");
  EXPECT_GE(first, kFirstGroupNodeId);
  nodes.File(GroupTreeNodes::MakeGroup(first, L"one", L"g1", icon));
  const int second = nodes.NodeIdForGroup(L"g2");
  EXPECT_GT(second, first);
  nodes.File(GroupTreeNodes::MakeGroup(second, L"two", L"g2", icon));

  // The list is loaded again: g1 keeps its id, its node is replaced (renamed group).
  EXPECT_EQ(nodes.NodeIdForGroup(L"g1"), first);
  nodes.File(GroupTreeNodes::MakeGroup(first, L"one renamed", L"g1", icon));
  EXPECT_EQ(nodes.Count(), 4u);
  GroupTreeNode found;
  ASSERT_TRUE(nodes.Find(first, &found));
  EXPECT_EQ(found.strName, L"one renamed");
  found.strName = L"edited copy";
  ASSERT_TRUE(nodes.Find(first, &found));
  EXPECT_EQ(found.strName, L"one renamed");

  // Ids only grow within the process: another window's map, or a cleared one, never gives
  // an id out twice, and a group without an id never finds a heading.
  GroupTreeNodes other;
  const int third = other.NodeIdForGroup(L"g1");
  EXPECT_GT(third, second);
  nodes.Clear();
  EXPECT_GT(nodes.NodeIdForGroup(L"g1"), third);
  EXPECT_GT(nodes.NodeIdForGroup(L""), third);
  EXPECT_FALSE(nodes.Find(first, &found));
}
