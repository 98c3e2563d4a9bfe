#include "netdisk/file_records.h"

#include <gtest/gtest.h>

namespace {

ItemHead Head() {
  ItemHead head;
  head.state = 2;
  head.isFolder = 1;
  head.shared = 1;
  head.mtime = 111;
  head.time2 = 222;
  head.size = 333;
  head.fileCount = 4;
  head.folderCount = 5;
  head.name = L"/m/dir";
  return head;
}

TEST(FileRecords, ARowFromTheEngineKnowsNoImageNorCountsUntilAssigned) {
  FileListItem row(Head());
  EXPECT_EQ(row.iconIndex, -1);
  EXPECT_EQ(row.overlayIndex, -1);
  EXPECT_EQ(row.fromEngine, 1);
  EXPECT_EQ(row.fileCount, 0);
  EXPECT_EQ(row.shared, 1);
  row.iconIndex = 7;
  row.inSafeBox = 1;
  row.Assign(Head());
  EXPECT_EQ(row.iconIndex, 7);
  EXPECT_EQ(row.inSafeBox, 1);
  EXPECT_EQ(row.fileCount, 4);
  EXPECT_EQ(row.folderCount, 5);
  EXPECT_EQ(FileListItem().iconIndex, 0);
}

TEST(FileRecords, ACopyEntryKeepsTheOriginOfItsRow) {
  const FileCopyItem fromHead(Head());
  EXPECT_EQ(fromHead.path, L"/m/dir");
  EXPECT_EQ(fromHead.topLevel, 1);
  EXPECT_EQ(fromHead.fileCount, 4);
  EXPECT_EQ(fromHead.inGroup + fromHead.inSafeBox, 0);
  EXPECT_TRUE(fromHead.baseFolder.empty());

  struct Case {
    int inGroup, inSafeBox;
  } cases[] = {{0, 1}, {1, 0}};
  for (const Case& c : cases) {
    FileListItem row(Head());
    row.inGroup = c.inGroup;
    row.inSafeBox = c.inSafeBox;
    row.extra = 9;
    row.extraText1 = L"x";
    const FileCopyItem item(row);
    EXPECT_EQ(item.inGroup, c.inGroup);
    EXPECT_EQ(item.inSafeBox, c.inSafeBox);
    EXPECT_EQ(item.size, 333u);
    EXPECT_EQ(item.mtime, 111);
    EXPECT_EQ(item.time2, 222);
    EXPECT_EQ(item.extra, 9);
    EXPECT_EQ(item.extraText1, L"x");
    EXPECT_EQ(item.topLevel, 1);
  }
}

}  // namespace
