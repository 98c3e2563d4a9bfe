// The records the file views share: their fresh states, clearing, the status copy and the
// target path of a file-operation result.
#include <gtest/gtest.h>

#include "lists/file_list.h"
#include "sharing/shared_records.h"

using namespace skydesk;

// Checks the plain records that file views share: their starting values, how far Reset and Clear
// go, and how Assign copies. It also joins a file operation's folder, name and suffix into a path,
// and takes the file list's lock through helper functions that accept a null list and then return
// false.
TEST(SharedRecords, FreshRecordsStartShownEmptyAndWithoutKind) {
  ToolbarButtonInfo button;
  EXPECT_EQ(button.shown, 1);
  EXPECT_EQ(button.width, 0);
  EXPECT_EQ(button.height, 0);
  EXPECT_TRUE(button.text.IsEmpty());
  NavTreeEntry entry;
  EXPECT_EQ(entry.kind, -1);
  EXPECT_EQ(entry.parent, 0);
  for (BYTE b : entry.image) EXPECT_EQ(b, 0);
}

TEST(SharedRecords, ResetKeepsTheObjectPointersAndClearDropsThem) {
  int a = 0, b = 0, c = 0;
  RecommendedResource resource;
  EXPECT_EQ(resource.objects[0], nullptr);
  resource.objects[0] = &a;
  resource.objects[1] = &b;
  resource.objects[2] = &c;
  resource.position = 4;
  resource.cid = 9;
  resource.name = L"n";
  resource.img = L"i";
  // Reset empties the values but keeps the pointers; Clear below nulls these as well.
  resource.Reset();
  EXPECT_EQ(resource.position, 0);
  EXPECT_EQ(resource.cid, 0);
  EXPECT_TRUE(resource.name.IsEmpty());
  EXPECT_TRUE(resource.img.IsEmpty());
  EXPECT_EQ(resource.objects[2], &c);
  resource.Clear();
  for (void* object : resource.objects) EXPECT_EQ(object, nullptr);
}

TEST(SharedRecords, AssignSharesTheIconAndCopiesEveryText) {
  StatusBarTexts source;
  // A made-up handle is enough, since its value is just copied and compared; after Assign both
  // records name the same bitmap.
  source.icon = reinterpret_cast<HBITMAP>(0x1234);
  for (int i = 0; i < 9; ++i) source.texts[i].Format(L"t%d", i);
  StatusBarTexts copy;
  copy.Assign(source);
  EXPECT_EQ(copy.icon, source.icon);
  // Changed after the copy, to show that the texts are not shared as the icon is.
  source.texts[8] = L"changed";
  EXPECT_EQ(copy.texts[0], CString(L"t0"));
  EXPECT_EQ(copy.texts[8], CString(L"t8"));
}

TEST(SharedRecords, TargetPathJoinsFolderAndNameAndAddsTheSuffixUnlessFlagged) {
  struct Case {
    const wchar_t *folder, *name, *suffix;
    // When true, .txt is left out: /docs/ and a give /docs/a, with the slash not doubled.
    bool withoutSuffix;
    const wchar_t* path;
  } cases[] = {
      {L"/docs", L"a", L".txt", false, L"/docs/a.txt"},
      {L"/docs/", L"a", L".txt", true, L"/docs/a"},
      {L"/", L"b", L"", false, L"/b"},
  };
  for (const Case& c : cases) {
    FileOperationResult result{c.folder, c.name, c.suffix, c.withoutSuffix};
    EXPECT_EQ(GetOperationTargetPath(result), CString(c.path)) << c.path;
  }
}

TEST(SharedRecords, TheFileListLockDoesNothingWithoutAList) {
  EXPECT_FALSE(LockFileList(nullptr));
  EXPECT_FALSE(UnlockFileList(nullptr));
}

TEST(SharedRecords, TheFileListLockIsTheListsItemLock) {
  CFileListCtrlEx list;
  ASSERT_TRUE(LockFileList(&list));
  list.Lock();  // re-entered on the same thread, as the view does inside its own work
  // Gives back the inner level only; the outer one is held until UnlockFileList.
  list.Unlock();
  EXPECT_TRUE(UnlockFileList(&list));
}
