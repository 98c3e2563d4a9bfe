// The file worker over the engine binding itself, bound to a scripted engine.
#include <gtest/gtest.h>

#include "binding_support.h"
#include "netdisk/file_operate.h"
#include "netdisk_test_support.h"

namespace {

using desk::testing::BindingTest;
using desk::testing::WriteFile;
using netdisk_testing::ScriptedUser;

// Gives the account very small limits, so that files of a few dozen bytes can cross them: 900
// bytes free of 1000, and at most 50 for a single file.
class FileOperateBindingTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    skyapi::SyncStatusRecord s = desk::testing::Status(1);
    s.PutU64(skyapi::SyncStatusRecord::kTotalSpace, 1000);
    s.PutU64(skyapi::SyncStatusRecord::kUsedSpace, 100);
    s.PutU64(skyapi::SyncStatusRecord::kFreeSpace, 900);
    s.PutU64(skyapi::SyncStatusRecord::kLargestFile, 50);
    engine->status = s;
  }
  // A path in the temporary folder but not under the mirror root, so the worker has to upload it.
  std::wstring Outside(const std::string& relative) { return temp.Path("outside/" + relative); }
};

TEST_F(FileOperateBindingTest, CopyInQueuesOutsideUploadsAndKeepsTheirTargetsPending) {
  WriteFile(Outside("a.txt"), "a");
  WriteFile(Outside("dir/b.txt"), "b");
  BindingFileOperateEngine bound(*binding);
  ScriptedUser user;
  FileOperateWorker worker(bound, user);
  ASSERT_EQ(worker.Run({Outside("a.txt"), Outside("dir")}, root, 1), 1);

  // One upload for a.txt and one for dir/b.txt. The folder itself is not uploaded as an item.
  ASSERT_EQ(engine->Count("UploadOutside"), 2u);
  const auto last = engine->Last("UploadOutside");
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->a, At(L"dir/b.txt"));  // the target in the mirror, then the source
  EXPECT_EQ(last->b, Outside("dir/b.txt"));
  EXPECT_TRUE(binding->IsPending(At(L"a.txt")));
  EXPECT_TRUE(binding->IsPending(At(L"dir")));
  EXPECT_TRUE(user.asked.empty());
}

TEST_F(FileOperateBindingTest, TheEnginesLimitsAskBeforeAnyUpload) {
  // 60 bytes exceed the limit of 50 for one file but fit easily into the free space, so only the
  // size question can come.
  WriteFile(Outside("big.bin"), std::string(60, 'b'));
  BindingFileOperateEngine bound(*binding);
  ScriptedUser user;
  user.answers = {{kOpKindFileTooLarge, kAnswerSkip}};
  FileOperateWorker worker(bound, user);
  // Skipping the only file still counts as a completed run and returns 1. The stop answer further
  // down returns 0.
  ASSERT_EQ(worker.Run({Outside("big.bin")}, root, 1), 1);
  EXPECT_EQ(user.AskedKinds(), std::vector<int>{kOpKindFileTooLarge});
  EXPECT_EQ(engine->Count("UploadOutside"), 0u);

  // More than the 900 free bytes: the space question, and a refusal forgets the pending paths.
  WriteFile(Outside("many/1.bin"), std::string(40, '1'));
  // Together with 1.bin this makes 31 files of 40 bytes, 1240 in all. Each one stays under the
  // limit of 50, so the size question cannot get in first.
  for (int i = 0; i < 30; ++i) WriteFile(Outside("many/f" + std::to_string(i)), std::string(40, 'x'));
  // This path has nothing to do with the run. Its disappearance shows that a refusal clears paths
  // that were pending before as well.
  binding->AddPendingPath(At(L"old"));
  ScriptedUser refusing;
  refusing.answers = {{kOpKindCloudTooSmall, kAnswerStop}};
  FileOperateWorker second(bound, refusing);
  EXPECT_EQ(second.Run({Outside("many")}, root, 1), 0);
  EXPECT_EQ(refusing.AskedKinds(), std::vector<int>{kOpKindCloudTooSmall});
  EXPECT_FALSE(binding->IsPending(At(L"old")));
}

}  // namespace
