#include "netdisk/file_operate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "netdisk_test_support.h"
#include "win/file.h"

namespace {

using namespace netdisk_testing;

bool Contains(const std::vector<std::wstring>& list, const std::wstring& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

using FileOperateTest = FileOperateFixture;

TEST_F(FileOperateTest, CopyInUploadsEveryFileAndMakesEmptyFoldersInTheMirror) {
  Write(Out("a.txt"), "a");
  Write(Out("dir/c.txt"), "c");
  Write(Out("dir/sub/d.txt"), "d");
  fs::create_directories(Out("empty"));
  ASSERT_EQ(Run({WOut("a.txt"), WOut("dir"), WOut("empty")}), 1);

  EXPECT_TRUE(user.asked.empty());
  ASSERT_EQ(engine.uploads.size(), 3u);
  EXPECT_EQ(engine.uploads[0].target, WMirror("a.txt"));
  EXPECT_EQ(engine.uploads[0].source, WOut("a.txt"));
  EXPECT_TRUE(Contains(engine.UploadTargets(), WMirror("dir/c.txt")));
  EXPECT_TRUE(Contains(engine.UploadTargets(), WMirror("dir/sub/d.txt")));
  // Copy in makes no local copy of a file; only the empty folder stands in the mirror.
  EXPECT_FALSE(fs::exists(Mirror("a.txt")));
  EXPECT_TRUE(fs::is_directory(Mirror("empty")));
  // Every carried entry is reported, folders after their contents.
  const std::vector<std::wstring> done = user.done;
  EXPECT_EQ(done.size(), 6u);
  const auto at = [&](const std::wstring& s) { return std::find(done.begin(), done.end(), s) - done.begin(); };
  EXPECT_LT(at(WOut("dir/sub/d.txt")), at(WOut("dir/sub")));
  EXPECT_LT(at(WOut("dir/sub")), at(WOut("dir")));
  EXPECT_TRUE(Contains(engine.pending, WMirror("dir")));
  EXPECT_EQ(user.finished, 1);
  EXPECT_EQ(engine.resets, std::vector<int>{1});
  EXPECT_EQ(worker.ItemCount(), 6);  // three chosen, three found inside
}

TEST_F(FileOperateTest, DotDotInASourceNeverNamesATargetOutsideTheFolder) {
  Write(Out("dir/a.txt"), "a");
  fs::create_directories(Out("dir/sub"));  // "dir/sub/.." is dir itself
  ASSERT_EQ(Run({WOut("dir/sub/..")}), 1);
  EXPECT_EQ(engine.UploadTargets(), std::vector<std::wstring>{WMirror("dir/a.txt")});
  for (const std::wstring& target : engine.pending) EXPECT_EQ(target.find(L".."), std::wstring::npos) << U(target);

  engine.uploads.clear();
  ASSERT_EQ(Run({WOut("dir/./a.txt/")}), 1);
  EXPECT_EQ(engine.UploadTargets(), std::vector<std::wstring>{WMirror("a.txt")});
}

TEST_F(FileOperateTest, AnEmptyListFinishesWithoutAQuestion) {
  engine.freeSpace = 0;
  EXPECT_EQ(Run({}), 1);
  EXPECT_TRUE(user.asked.empty());
  EXPECT_EQ(user.finished, 1);
}

TEST_F(FileOperateTest, WithoutAKnownDiskRootNothingHappens) {
  Write(Out("a.txt"), "a");
  engine.root = W(base_ + "/no-such-root");
  EXPECT_EQ(Run({WOut("a.txt")}), 0);
  EXPECT_TRUE(engine.uploads.empty());
  EXPECT_EQ(user.finished, 0);
  EXPECT_EQ(engine.resets, std::vector<int>{0});
}

TEST_F(FileOperateTest, AFileCopiedIntoItsOwnFolderIsUploadedUnderANumberedName) {
  Write(Mirror("report.docx"), "r");
  ASSERT_EQ(Run({WMirror("report.docx")}), 1);
  EXPECT_TRUE(user.asked.empty());
  ASSERT_EQ(engine.uploads.size(), 1u);
  EXPECT_EQ(engine.uploads[0].target, WMirror("report(2).docx"));
  EXPECT_EQ(engine.uploads[0].source, WMirror("report.docx"));
  EXPECT_EQ(Read(Mirror("report.docx")), "r");
}

TEST_F(FileOperateTest, EntryChecksAskTheirKind) {
  Write(Out("dir/sub/x.txt"), "x");
  struct Case {
    const char* what;
    std::wstring source, target;
    int kind;
  } cases[] = {
      {"a folder into itself", WOut("dir"), WOut("dir"), kOpKindTargetInsideSource},
      {"a folder into its sub-folder", WOut("dir"), WOut("dir/sub"), kOpKindTargetInsideSource},
      {"a source that vanished", WOut("gone.txt"), WMirror(), kOpKindSourceMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    user.asked.clear();
    user.answers = {{c.kind, kAnswerSkip}};
    engine.root = c.target;
    EXPECT_EQ(worker.Run({c.source}, c.target, 1), 1);
    EXPECT_EQ(user.AskedKinds(), std::vector<int>{c.kind});
    EXPECT_TRUE(engine.uploads.empty());
  }
}

// Sources deleted while the run carries the first one: each is asked about as missing (and
// skipped), nothing else is carried or lost, and the run ends, in both modes.
TEST_F(FileOperateTest, SourcesVanishingMidRunAreAskedAboutAndNothingElseIsLost) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    fs::remove_all(Out(""));
    fs::remove_all(Mirror());
    fs::create_directories(Mirror());
    Write(Out("a.txt"), "a");
    Write(Out("b.txt"), "b");
    Write(Out("dir/c.txt"), "c");
    user = ScriptedUser();
    engine.uploads.clear();
    user.answers = {{kOpKindSourceMissing, kAnswerSkip}};
    user.afterDone = [&](const FileOperateItem& item) {
      if (item.source != WOut("a.txt")) return;
      fs::remove(Out("b.txt"));
      fs::remove_all(Out("dir"));
    };
    EXPECT_EQ(Run({WOut("a.txt"), WOut("b.txt"), WOut("dir")}, mode), 1);
    EXPECT_EQ(user.AskedKinds(), (std::vector<int>{kOpKindSourceMissing, kOpKindSourceMissing}));
    EXPECT_EQ(user.finished, 1);
    if (mode == 1) {
      EXPECT_EQ(engine.UploadTargets(), std::vector<std::wstring>{WMirror("a.txt")});
      EXPECT_TRUE(fs::exists(Out("a.txt")));  // a copy-in keeps its source
    } else {
      EXPECT_TRUE(fs::exists(Mirror("a.txt")));
      EXPECT_FALSE(fs::exists(Out("a.txt")));
    }
    EXPECT_FALSE(fs::exists(Mirror("b.txt")));
    EXPECT_FALSE(fs::exists(Mirror("dir")));
  }
}

TEST_F(FileOperateTest, AnExistingCloudFileIsSkippedReplacedRenamedOrStopsTheRun) {
  struct Case {
    int answer;
    int result;
    std::vector<std::wstring> uploads;
    bool oldCopyKept;
    int finished;
  } cases[] = {
      {kAnswerSkip, 1, {}, true, 1},
      {kAnswerReplace, 1, {WMirror("a.txt")}, false, 1},
      {kAnswerRename, 1, {WMirror("a(2).txt")}, true, 1},
      {kAnswerStop, 0, {}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Write(Out("a.txt"), "new");
    Write(Mirror("a.txt"), "old");
    engine.uploads.clear();
    user = ScriptedUser();
    user.answers = {{kOpKindFileExists, c.answer}};
    EXPECT_EQ(Run({WOut("a.txt")}), c.result);
    EXPECT_EQ(user.AskedKinds(), std::vector<int>{kOpKindFileExists});
    EXPECT_EQ(engine.UploadTargets(), c.uploads);
    EXPECT_EQ(fs::exists(Mirror("a.txt")), c.oldCopyKept);
    EXPECT_EQ(user.finished, c.finished);
  }
}

TEST_F(FileOperateTest, AReplacedMirrorCopyGoesOnlyAfterItsUploadIsQueued) {
  Write(Out("a.txt"), "new");
  Write(Mirror("a.txt"), "old");
  user.answers = {{kOpKindFileExists, kAnswerReplace}};
  ASSERT_EQ(Run({WOut("a.txt")}), 1);
  ASSERT_EQ(engine.uploads.size(), 1u);
  EXPECT_TRUE(engine.uploads[0].oldCopyPresent);
  EXPECT_FALSE(fs::exists(Mirror("a.txt")));
  EXPECT_EQ(engine.thumbClears, 1);

  // A refused upload deletes nothing.
  Write(Mirror("b.txt"), "old");
  Write(Out("b.txt"), "new");
  engine.uploadAnswer = false;
  user = ScriptedUser();
  user.answers = {{kOpKindFileExists, kAnswerReplace}, {kOpKindFailed, kAnswerSkip}};
  EXPECT_EQ(Run({WOut("b.txt")}), 1);
  EXPECT_EQ(Read(Mirror("b.txt")), "old");
  EXPECT_EQ(user.AskedKinds(), (std::vector<int>{kOpKindFileExists, kOpKindFailed}));
}

TEST_F(FileOperateTest, ApplyToAllAnswersTheLaterConflictsWithoutAsking) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    Write(Out(name), "new");
    Write(Mirror(name), "old");
  }
  user.answers = {{kOpKindFileExists, kAnswerRename}};
  user.applyToAll = {{kOpKindFileExists, true}};
  ASSERT_EQ(Run({WOut("a.txt"), WOut("b.txt"), WOut("c.txt")}), 1);
  EXPECT_EQ(user.asked.size(), 1u);
  EXPECT_EQ(engine.UploadTargets(), (std::vector<std::wstring>{WMirror("a(2).txt"), WMirror("b(2).txt"),
                                                                WMirror("c(2).txt")}));
}

TEST_F(FileOperateTest, AFullCloudAsksOnceBeforeAnythingIsCarried) {
  Write(Out("a.bin"), std::string(600, 'a'));
  Write(Out("dir/b.bin"), std::string(600, 'b'));
  engine.freeSpace = 1000;
  user.answers = {{kOpKindCloudTooSmall, kAnswerStop}};
  EXPECT_EQ(Run({WOut("a.bin"), WOut("dir")}), 0);
  ASSERT_EQ(user.asked.size(), 1u);
  EXPECT_EQ(user.asked[0].kind, kOpKindCloudTooSmall);
  EXPECT_EQ(user.asked[0].size, 1200u);
  EXPECT_TRUE(engine.uploads.empty());
  EXPECT_EQ(user.finished, 0);

  user = ScriptedUser();
  user.answers = {{kOpKindCloudTooSmall, kAnswerGoOn}};
  EXPECT_EQ(Run({WOut("a.bin"), WOut("dir")}), 1);
  EXPECT_EQ(engine.uploads.size(), 2u);
}

TEST_F(FileOperateTest, TheSpaceEstimateCountsAtMostAThousandEntries) {
  for (int i = 0; i < 1200; ++i) Write(Out("many/f" + std::to_string(i)), "x");
  int budget = kSpaceCountBudget;
  std::uint64_t needed = 0;
  worker.AddFolderSize(WOut("many"), budget, needed);
  EXPECT_EQ(needed, 1000u);
  EXPECT_EQ(budget, 0);
}

TEST_F(FileOperateTest, AnOversizedOrSystemFileAsksAndIsSkippedUnlessAllowed) {
  Write(Out("big.bin"), std::string(20, 'b'));
  Write(Out("small.bin"), "s");
  engine.limit = 10;
  user.answers = {{kOpKindFileTooLarge, kAnswerSkip}};
  ASSERT_EQ(Run({WOut("big.bin"), WOut("small.bin")}), 1);
  EXPECT_EQ(user.AskedKinds(), std::vector<int>{kOpKindFileTooLarge});
  EXPECT_EQ(engine.UploadTargets(), std::vector<std::wstring>{WMirror("small.bin")});

  // System files inside a folder: "go on" with the box ticked lets the later ones pass.
  engine.limit = 0;
  engine.uploads.clear();
  user = ScriptedUser();
  Write(Out("dir/s1.sys"), "1");
  Write(Out("dir/s2.sys"), "2");
  ASSERT_TRUE(SetFileAttributesW(WOut("dir/s1.sys").c_str(), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesW(WOut("dir/s2.sys").c_str(), FILE_ATTRIBUTE_SYSTEM));
  if (!(GetFileAttributesW(WOut("dir/s1.sys").c_str()) & FILE_ATTRIBUTE_SYSTEM)) GTEST_SKIP() << "no attributes here";
  user.answers = {{kOpKindSystemFile, kAnswerGoOn}};
  user.applyToAll = {{kOpKindSystemFile, true}};
  ASSERT_EQ(Run({WOut("dir")}), 1);
  EXPECT_EQ(user.AskedKinds(), std::vector<int>{kOpKindSystemFile});
  EXPECT_EQ(engine.uploads.size(), 2u);
}

TEST_F(FileOperateTest, WhenEveryNumberedNameIsTakenTheRunFails) {
  Write(Out("a.txt"), "new");
  Write(Mirror("a.txt"), "old");
  for (int n = kFreeNameFirst; n <= kFreeNameLast; ++n) Write(Mirror("a(" + std::to_string(n) + ").txt"), "");
  user.answers = {{kOpKindFileExists, kAnswerRename}};
  EXPECT_EQ(Run({WOut("a.txt")}), 0);
  EXPECT_TRUE(engine.uploads.empty());
  EXPECT_EQ(user.finished, 0);
  EXPECT_EQ(engine.resets, std::vector<int>{0});
}

TEST_F(FileOperateTest, AnExistingFolderIsMergedOrRenamed) {
  Write(Out("dir/a.txt"), "a");
  fs::create_directories(Mirror("dir"));
  user.answers = {{kOpKindFolderExists, kAnswerRename}};
  ASSERT_EQ(Run({WOut("dir")}), 1);
  EXPECT_EQ(engine.UploadTargets(), std::vector<std::wstring>{WMirror("dir(2)/a.txt")});

  engine.uploads.clear();
  user = ScriptedUser();
  user.answers = {{kOpKindFolderExists, kAnswerMerge}};
  ASSERT_EQ(Run({WOut("dir")}), 1);
  EXPECT_EQ(engine.UploadTargets(), std::vector<std::wstring>{WMirror("dir/a.txt")});
}

TEST_F(FileOperateTest, AStopInsideAFolderIsNotAskedAboutAgain) {
  Write(Out("dir/a.txt"), "a");
  Write(Mirror("dir/a.txt"), "old");
  engine.cloud.insert(WMirror("dir"));
  fs::remove_all(Mirror("dir"));
  engine.cloud.insert(WMirror("dir/a.txt"));
  // The folder is new on disk but the cloud knows it: the merge meets the file.
  user.answers = {{kOpKindFolderExists, kAnswerMerge}, {kOpKindFileExists, kAnswerStop}};
  EXPECT_EQ(Run({WOut("dir")}), 0);
  EXPECT_EQ(user.AskedKinds(), (std::vector<int>{kOpKindFolderExists, kOpKindFileExists}));
}

TEST_F(FileOperateTest, WithTheWindowGoneEveryQuestionSkips) {
  Write(Out("a.txt"), "new");
  Write(Mirror("a.txt"), "old");
  user.windowGone = true;
  EXPECT_EQ(Run({WOut("a.txt")}), 1);
  EXPECT_TRUE(engine.uploads.empty());
  EXPECT_EQ(Read(Mirror("a.txt")), "old");
}

// ---- move in ----

TEST_F(FileOperateTest, MoveInOnOneVolumeMovesAFolderInOneStep) {
  Write(Out("dir/a.txt"), "a");
  Write(Out("dir/sub/b.txt"), "b");
  Write(Out("c.txt"), "c");
  ASSERT_EQ(Run({WOut("dir"), WOut("c.txt")}, 2), 1);
  EXPECT_EQ(Read(Mirror("dir/sub/b.txt")), "b");
  EXPECT_EQ(Read(Mirror("c.txt")), "c");
  EXPECT_FALSE(fs::exists(Out("dir")));
  EXPECT_FALSE(fs::exists(Out("c.txt")));
  EXPECT_EQ(user.done, (std::vector<std::wstring>{WOut("dir"), WOut("c.txt")}));
  EXPECT_TRUE(engine.uploads.empty());
}

TEST_F(FileOperateTest, MoveInOfAnExistingFileReplacesOnlyWhenAsked) {
  Write(Out("a.txt"), "new");
  Write(Mirror("a.txt"), "old");
  user.answers = {{kOpKindFileExists, kAnswerSkip}};
  ASSERT_EQ(Run({WOut("a.txt")}, 2), 1);
  EXPECT_EQ(Read(Mirror("a.txt")), "old");
  EXPECT_TRUE(fs::exists(Out("a.txt")));

  user = ScriptedUser();
  user.answers = {{kOpKindFileExists, kAnswerReplace}};
  ASSERT_EQ(Run({WOut("a.txt")}, 2), 1);
  EXPECT_EQ(Read(Mirror("a.txt")), "new");
  EXPECT_FALSE(fs::exists(Out("a.txt")));
}

TEST_F(FileOperateTest, MoveInFromTheDesktopTellsTheDesktopChanged) {
  Write(base_ + "/desktop/a.txt", "a");
  ASSERT_EQ(Run({W(base_ + "/desktop/a.txt")}, 2), 1);
  EXPECT_EQ(user.desktops, std::vector<std::wstring>{W(base_ + "/desktop")});
}

// Moves across volumes need a second file system: /dev/shm when it is one.
class CrossVolumeMoveTest : public FileOperateFixture {
 protected:
  void SetUp() override {
    FileOperateFixture::SetUp();
    struct stat a {}, b {};
    if (stat("/dev/shm", &a) != 0 || stat(base_.c_str(), &b) != 0 || a.st_dev == b.st_dev)
      GTEST_SKIP() << "no second file system";
    other_ = MakeTempDir("/dev/shm");
    ASSERT_FALSE(other_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    if (!other_.empty()) fs::remove_all(other_, ec);
    FileOperateFixture::TearDown();
  }
  std::string other_;
};

TEST_F(CrossVolumeMoveTest, AFolderIsMovedEntryByEntryAndTheEmptiedSourceRemoved) {
  Write(other_ + "/dir/a.txt", "a");
  Write(other_ + "/dir/sub/b.txt", "b");
  fs::create_directories(other_ + "/dir/empty");
  ASSERT_EQ(Run({W(other_ + "/dir")}, 2), 1);
  EXPECT_EQ(Read(Mirror("dir/a.txt")), "a");
  EXPECT_EQ(Read(Mirror("dir/sub/b.txt")), "b");
  EXPECT_TRUE(fs::is_directory(Mirror("dir/empty")));
  EXPECT_FALSE(fs::exists(other_ + "/dir"));
  EXPECT_TRUE(user.asked.empty());
}

TEST_F(CrossVolumeMoveTest, ALargeFileShowsItsPercentageAndASmallOneOnlyItsName) {
  Write(other_ + "/large.bin", std::string(40 << 20, 'l'));
  Write(other_ + "/small.bin", std::string(10 << 20, 's'));
  ASSERT_EQ(Run({W(other_ + "/large.bin"), W(other_ + "/small.bin")}, 2), 1);
  const auto shown = [&](const std::wstring& text) { return Contains(user.statusTexts, text); };
  EXPECT_TRUE(shown(L"large.bin (50%)"));
  EXPECT_TRUE(shown(L"large.bin"));
  for (const std::wstring& text : user.statusTexts)
    EXPECT_TRUE(text.rfind(L"small.bin (", 0) == std::wstring::npos) << U(text);
  EXPECT_EQ(Read(Mirror("small.bin")).size(), 10u << 20);
}

// Cancels from the status notice of the first step: the move stops, the entry is still
// reported as cancelled and the run finishes.
class CancellingUser : public ScriptedUser {
 public:
  FileOperateWorker* worker = nullptr;
  void Status(const std::wstring& text) override {
    ScriptedUser::Status(text);
    if (text.find(L"(") != std::wstring::npos && worker && !worker->Cancelled()) {
      worker->Cancel();
      worker->Stop();
    }
  }
};

TEST_F(CrossVolumeMoveTest, ACancelledMoveIsReportedCancelledAndFinishes) {
  Write(other_ + "/large.bin", std::string(40 << 20, 'l'));
  CancellingUser cancelling;
  FileOperateWorker cancellable(engine, cancelling);
  cancelling.worker = &cancellable;
  EXPECT_EQ(cancellable.Run({W(other_ + "/large.bin")}, WMirror(), 2), 1);
  EXPECT_EQ(cancelling.done, std::vector<std::wstring>{W(other_ + "/large.bin")});
  EXPECT_EQ(cancelling.doneCancelled, std::vector<bool>{true});
  EXPECT_EQ(cancelling.finished, 1);
  EXPECT_TRUE(fs::exists(other_ + "/large.bin"));
  EXPECT_FALSE(fs::exists(Mirror("large.bin")));
}

}  // namespace
