// Conflict backups beside the file, the decision before a download replaces a local file,
// and the local copy source of a download.
#include "parts/conflict.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../../engine/tests/test_support.h"
#include "conflict_time.h"
#include "engine/file_system.h"
#include "engine/hash.h"
#include "journal/sync_db.h"

namespace skyapi {
namespace {

namespace fs = std::filesystem;

// Runs the conflict functions on real files with a fixed clock, so that the name of a backup is
// known in advance.
class Conflicts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(journal.Open(dir.Wide("filecache.db")), 1);
    fs::create_directories(dir.Path("sync"));
    when = testing::ConflictTestTime();
  }
  // The callbacks capture the fixture and the host points at its clock, so a host must not outlive
  // the test. Each call builds a new one, and a callback such as movedAside has to be set on the
  // host that is passed on.
  ConflictHost Host() {
    return ConflictHost{journal,
                        [this](const std::wstring& serverPath) {
                          std::wstring relative = serverPath;
                          for (wchar_t& c : relative)
                            if (c == L'\\') c = L'/';
                          return dir.Wide("sync") + relative;
                        },
                        [this](const std::wstring& path) { inUse.push_back(path); }, &when};
  }
  std::wstring Write(const std::string& relative, const std::string& bytes) {
    fs::create_directories(dir.Path("sync/" + relative).parent_path());
    TempDir::Write(dir.Path("sync/" + relative), bytes);
    return dir.Wide("sync/" + relative);
  }
  // A journal row for the file as it now stands on disk.
  CloudNode Journaled(const std::wstring& serverPath, const std::wstring& local, uint32_t ctime = 1) {
    FileInfo info{};
    EXPECT_TRUE(engine::GetFileInfo(local, info));
    CloudNode row;
    row.serverPath = serverPath;
    row.name = serverPath.substr(serverPath.rfind(L'\\') + 1);
    row.size = info.size;
    row.mtime = static_cast<uint32_t>(info.lastWriteTime);
    row.ctime = ctime;
    row.hash = engine::HashFileBlocks(local);
    journal.SaveEntry(row);
    return row;
  }

  testing::LogCapture log;
  TempDir dir;
  CSyncDB journal;
  SYSTEMTIME when{};
  std::vector<std::wstring> inUse;
};

TEST_F(Conflicts, BackupGoesBesideTheFileUnderTheTaggedName) {
  const std::wstring file = Write("docs/report.doc", "mine");
  ConflictHost host = Host();
  std::vector<std::pair<std::wstring, std::wstring>> moved;
  host.movedAside = [&](const std::wstring& from, const std::wstring& to) { moved.emplace_back(from, to); };
  EXPECT_TRUE(RenameConflictCopy(file, host));
  EXPECT_FALSE(fs::exists(file));
  // The tag goes before the extension, so the backup still opens as a .doc file.
  EXPECT_EQ(TempDir::Read(dir.Path("sync/docs/report(冲突时的文件备份2014-03-05 09-07-02).doc")), "mine");
  EXPECT_TRUE(log.Has(L"[Conflict] rename "));
  // The change queue hears of the move it will see from the folder monitor.
  EXPECT_EQ(moved, (std::vector<std::pair<std::wstring, std::wstring>>{
                       {file, file.substr(0, file.rfind(L'/') + 1) + L"report(冲突时的文件备份2014-03-05 09-07-02).doc"}}));
  // A missing source counts as moved, and nothing moved.
  EXPECT_TRUE(RenameConflictCopy(dir.Wide("sync/none.txt"), host));
  EXPECT_TRUE(log.Has(L"[Conflict] src not exists "));
  // Still the one move from above: the call for the missing file returned true without reporting a
  // move.
  EXPECT_EQ(moved.size(), 1u);
  EXPECT_TRUE(inUse.empty());
}

TEST_F(Conflicts, ASecondConflictInTheSameSecondFailsAndLosesNothing) {
  const std::wstring file = Write("a.txt", "first");
  ConflictHost host = Host();
  ASSERT_TRUE(RenameConflictCopy(file, host));
  Write("a.txt", "second");
  // The clock has not moved, so this backup would get the name the first one already holds. The
  // rename must fail rather than overwrite it, and the file is then reported through the in-use
  // callback.
  EXPECT_FALSE(RenameConflictCopy(file, host));
  EXPECT_EQ(TempDir::Read(dir.Path("sync/a(冲突时的文件备份2014-03-05 09-07-02).txt")), "first");
  EXPECT_EQ(TempDir::Read(dir.Path("sync/a.txt")), "second");
  EXPECT_EQ(inUse, (std::vector<std::wstring>{file}));
  EXPECT_TRUE(log.Has(L"[Conflict] rename failed, error "));
}

TEST_F(Conflicts, WhatADownloadMayReplace) {
  struct Case {
    const char* story;
    bool folder;       // a folder stands at the target
    bool journaled;    // the journal knows the file as it stands
    bool sameContent;  // the node carries the file's own content
    bool sameSize;
    bool replace;       // no backup made
    bool hashed;
  } cases[] = {
      {"an empty folder is always moved aside", true, false, false, false, false, false},
      {"the last synced version is replaced", false, true, false, false, true, false},
      {"the cloud's content already there is replaced", false, false, true, true, true, true},
      {"same size, other content: moved aside", false, false, false, true, false, true},
      {"other size, unknown: moved aside without hashing", false, false, false, false, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.story);
    // A capture of its own for each case, so that a hashing line from an earlier case cannot
    // satisfy the check below.
    testing::LogCapture caseLog;
    const std::string name = "t" + std::to_string(n++);
    const std::wstring target = dir.Wide("sync/" + name);
    const std::wstring serverPath = L"\\" + std::wstring(name.begin(), name.end());
    if (c.folder) fs::create_directories(dir.Path("sync/" + name));
    else Write(name, "local!");
    CloudNode node;
    node.serverPath = serverPath;
    // The file holds "local!", which is 6 bytes, so 99 stands for a size that cannot match and
    // makes hashing pointless.
    node.size = c.sameSize ? 6 : 99;
    // Hashed after the file is written and before the call, which may move it away.
    node.hash = c.sameContent ? engine::HashFileBlocks(target) : L"0000";
    // The row matches the disk, which is enough to allow replacement although the node differs in
    // both size and hash.
    if (c.journaled) Journaled(serverPath, target);
    ConflictHost host = Host();
    EXPECT_TRUE(ResolveDownloadConflict(target, node, host));
    // True is returned in both outcomes, so the decision shows in the file itself: still in place
    // when it may be replaced, gone when it was moved aside.
    EXPECT_EQ(fs::exists(target), c.replace);
    EXPECT_EQ(caseLog.Has(L"[ResolveDownloadConflict] hashing"), c.hashed);
    engine::DeletePath(target);
    // The same clock gives the same backup name, so this finds the copy that a moved-aside case
    // left behind.
    engine::DeletePath(ConflictBackupName(target, &when));
  }
  // Nothing at the target: nothing to decide.
  CloudNode node;
  ConflictHost host = Host();
  EXPECT_TRUE(ResolveDownloadConflict(dir.Wide("sync/nothing"), node, host));
}

TEST_F(Conflicts, LocalCopySourceIsTheOldestUnchangedFileOfTheSameContent) {
  const std::wstring older = Write("old.bin", "same bytes");
  const std::wstring newer = Write("new.bin", "same bytes");
  const CloudNode row = Journaled(L"\\old.bin", older, 100);
  Journaled(L"\\new.bin", newer, 200);
  CloudNode node;
  node.size = row.size;
  node.hash = row.hash;
  ConflictHost host = Host();
  // Both files match the node in size and hash; creation time 100 wins over 200.
  EXPECT_EQ(FindLocalCopySource(node, host), older);

  CloudNode empty = node;
  empty.size = 0;
  // An empty file gets no source even though the hash still matches a row.
  EXPECT_EQ(FindLocalCopySource(empty, host), L"");
  CloudNode noHash = node;
  noHash.hash.clear();
  EXPECT_EQ(FindLocalCopySource(noHash, host), L"");
  CloudNode otherSize = node;
  otherSize.size = 3;
  // The journaled files have 10 bytes, so a size of 3 rules them out despite the equal hash.
  EXPECT_EQ(FindLocalCopySource(otherSize, host), L"");

  // Changed since it was journaled: not a source.
  engine::SetFileTimes(older, 0, row.mtime + 50, false);
  // The time on disk is now 50 seconds past the row's. The newer file still matches its own row,
  // yet it is not taken in place of the older one.
  EXPECT_EQ(FindLocalCopySource(node, host), L"");
}

}  // namespace
}  // namespace skyapi
