// The cloud compare against a real journal and a real sync folder: the decision for each
// file and folder node, the orphans and their local copies, a broken node list and a stop.
#include "parts/cloud_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "../../engine/tests/test_support.h"
#include "compare_fake_host.h"
#include "engine/file_system.h"
#include "engine/hash.h"
#include "journal/sync_db.h"

namespace skyapi {
namespace {

namespace fs = std::filesystem;

using FakeHost = testing::FakeCompareHost<ICloudCompareHost>;

class CloudCompareTest : public testing::SyncFolderTest<FakeHost> {
 protected:
  void SetUp() override {
    testing::SyncFolderTest<FakeHost>::SetUp();
    journal.SetVersion(5);
  }
  // A cloud file node in the root (or under the parent id).
  CloudNode& File(const std::wstring& nid, const std::wstring& name, const std::string& bytes, uint32_t mtime,
                  uint32_t ver, const std::wstring& pid = L"0") {
    CloudNode& n = nodes[nid];
    n.nid = nid;
    n.pid = pid;
    n.name = name;
    n.size = bytes.size();
    n.mtime = mtime;
    n.ctime = mtime;
    n.ver = ver;
    const std::wstring probe = dir.Wide("probe");
    TempDir::Write(dir.Path("probe"), bytes);
    n.hash = engine::HashFileBlocks(probe);
    return n;
  }
  CloudNode& Folder(const std::wstring& nid, const std::wstring& name, const std::wstring& pid = L"0") {
    CloudNode& n = nodes[nid];
    n.nid = nid;
    n.pid = pid;
    n.name = name;
    n.isFolder = 1;
    return n;
  }
  // The journal row of a synced state.
  void Row(const std::wstring& serverPath, const std::string& bytes, uint32_t mtime, uint32_t ver,
           int isFolder = 0) {
    CloudNode row;
    row.serverPath = serverPath;
    row.name = serverPath.substr(serverPath.rfind(L'\\') + 1);
    row.size = bytes.size();
    row.mtime = mtime;
    row.ver = ver;
    row.isFolder = isFolder;
    TempDir::Write(dir.Path("probe"), bytes);
    row.hash = isFolder ? L"" : engine::HashFileBlocks(dir.Wide("probe"));
    journal.SaveEntry(row);
  }
  // A journal row that matches the local file as it now stands (times read back from disk).
  void RowOfDisk(const std::wstring& serverPath, const std::string& relative) {
    FileInfo info{};
    ASSERT_TRUE(engine::GetFileInfo(Local(relative), info));
    CloudNode row;
    row.serverPath = serverPath;
    row.size = info.size;
    row.mtime = static_cast<uint32_t>(info.lastWriteTime);
    row.ctime = static_cast<uint32_t>(info.creationTime);
    row.isFolder = info.isDirectory;
    journal.SaveEntry(row);
  }
  bool Journaled(const std::wstring& serverPath) {
    CloudNode row;
    return journal.GetEntry(serverPath, row);
  }
  void Run() {
    CloudCompare compare(host);
    compare.Run(nodes);
  }

  NodeMap nodes;
};

TEST_F(CloudCompareTest, EachFileDecisionGivesItsStateAndAction) {
  struct Case {
    const char* name;
    std::string cloud;  // content and time of the node
    uint32_t cloudTime, cloudVer;
    bool local;
    std::string disk;
    uint32_t diskTime;
    bool row;
    std::string synced;
    uint32_t syncedTime, syncedVer;
    int state;
    bool download, conflict, journaledAfter;
  };
  const std::vector<Case> cases = {
      {"cloudonly.txt", "abc", 100, 1, false, "", 0, false, "", 0, 0, kCompareNotDown, false, false, false},
      {"cloudonlyrow.txt", "abc", 100, 1, false, "", 0, true, "abc", 100, 1, kCompareNotDown, false, false, false},
      {"adopted.txt", "abc", 100, 1, true, "abc", 100, false, "", 0, 0, kCompareSynced, false, false, true},
      {"samehash.txt", "abc", 100, 1, true, "abc", 150, false, "", 0, 0, kCompareSynced, false, false, true},
      {"unknown.txt", "abc", 100, 1, true, "xyz", 150, false, "", 0, 0, kCompareNotDown, false, true, false},
      {"insync.txt", "abc", 100, 1, true, "abc", 100, true, "abc", 100, 1, kCompareSynced, false, false, true},
      {"localnew.txt", "abc", 100, 1, true, "abcd", 200, true, "abc", 100, 1, kCompareChecking, false, false, true},
      {"cloudnew.txt", "abcd", 200, 2, true, "abc", 100, true, "abc", 100, 1, kCompareWaitDown, true, false, true},
      {"bothsame.txt", "abcd", 200, 2, true, "abcd", 200, true, "abc", 100, 1, kCompareSynced, false, false, true},
      {"bothdiff.txt", "abcd", 200, 2, true, "abcde", 300, true, "abc", 100, 1, kCompareNotDown, false, true, true},
  };
  int id = 100;
  for (const Case& c : cases) {
    const std::wstring name = win::Utf8ToWide(c.name);
    File(std::to_wstring(id++), name, c.cloud, c.cloudTime, c.cloudVer);
    if (c.local) Write(c.name, c.disk, c.diskTime);
    if (c.row) Row(L"\\" + name, c.synced, c.syncedTime, c.syncedVer);
  }
  Run();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring server = L"\\" + win::Utf8ToWide(c.name);
    EXPECT_EQ(host.State(std::string("/") + c.name), c.state);
    EXPECT_EQ(std::count(host.downloads.begin(), host.downloads.end(), server), c.download ? 1 : 0);
    EXPECT_EQ(std::count(host.conflicts.begin(), host.conflicts.end(), Local(c.name)), c.conflict ? 1 : 0);
    EXPECT_EQ(Journaled(server), c.journaledAfter);
  }
  // An adopted file with the cloud's content takes the cloud's time.
  FileInfo info{};
  ASSERT_TRUE(engine::GetFileInfo(Local("samehash.txt"), info));
  EXPECT_EQ(static_cast<uint32_t>(info.lastWriteTime), 100u);
  // Both-sides changes keep the local copy beside the path.
  EXPECT_EQ(TempDir::Read(dir.Path("sync/bothdiff.txt.backup")), "abcde");
  EXPECT_TRUE(host.workPending);  // checking and wait down leave work
  EXPECT_TRUE(log.Has(L"down - cloud is new"));
  EXPECT_TRUE(log.Has(L"will be uploaded in next CompareOffline"));
  // The pass ran to its end.
  EXPECT_EQ(host.nodeCount, cases.size());
  EXPECT_TRUE(nodes.empty());
  EXPECT_TRUE(host.compareDone);
  EXPECT_EQ(host.state, kCompareEngineState);
  EXPECT_EQ(host.flushes, 1);
  EXPECT_EQ(host.afterCompare, 1);
  EXPECT_EQ(std::count(host.stats.begin(), host.stats.end(), kStatCompareStatusChanged), 1);
}

TEST_F(CloudCompareTest, AFailedConflictMoveGivesErrorAndKeepsTheFile) {
  File(L"1", L"a.txt", "cloud", 200, 2);
  Write("a.txt", "mine!", 300);
  Row(L"\\a.txt", "old", 100, 1);
  host.failConflicts = true;
  Run();
  EXPECT_EQ(host.State("/a.txt"), kCompareError);
  EXPECT_TRUE(host.downloads.empty());
  EXPECT_EQ(TempDir::Read(dir.Path("sync/a.txt")), "mine!");
}

TEST_F(CloudCompareTest, ReadOnlyFileIdenticalToTheCloudBecomesNormal) {
  File(L"1", L"ro.txt", "abc", 100, 1);
  Write("ro.txt", "abc", 100);
  Row(L"\\ro.txt", "abc", 100, 1);
  ASSERT_TRUE(engine::SetPathAttributes(Local("ro.txt"), FILE_ATTRIBUTE_READONLY));
  Run();
  EXPECT_EQ(host.State("/ro.txt"), kCompareSynced);
  EXPECT_TRUE(log.Has(L"fix cloud attr bug"));
  FileInfo info{};
  ASSERT_TRUE(engine::GetFileInfo(Local("ro.txt"), info));
  EXPECT_EQ(info.attributes & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(CloudCompareTest, FoldersAreMadeOnlyForTheDeskClientAndAFileInTheirPlaceIsMovedAside) {
  Folder(L"1", L"present");
  Folder(L"2", L"missing");
  Folder(L"3", L"blocked");
  fs::create_directories(dir.Path("sync/present"));
  Write("blocked", "a file", 100);
  Run();
  EXPECT_EQ(host.State("/present"), kCompareSynced);
  EXPECT_EQ(host.State("/missing"), kCompareNotDown);
  EXPECT_FALSE(fs::exists(dir.Path("sync/missing")));
  EXPECT_EQ(host.State("/blocked"), kCompareNotDown);
  EXPECT_EQ(host.conflicts, std::vector<std::wstring>{Local("blocked")});

  Folder(L"2", L"missing");
  host.clientType = L"desk";
  Run();
  EXPECT_TRUE(fs::is_directory(dir.Path("sync/missing")));
  EXPECT_EQ(host.State("/missing"), kCompareSynced);
  EXPECT_TRUE(Journaled(L"\\missing"));
}

TEST_F(CloudCompareTest, OrphansLoseTheirLocalCopyOnlyWhenUnchangedAndTheServerMovedOn) {
  Write("gone.txt", "abc", 100);
  RowOfDisk(L"\\gone.txt", "gone.txt");
  Write("edited.txt", "abc", 100);
  RowOfDisk(L"\\edited.txt", "edited.txt");
  Write("edited.txt", "abcdef", 200);
  fs::create_directories(dir.Path("sync/emptydir"));
  RowOfDisk(L"\\emptydir", "emptydir");
  Write("busydir/keep.doc", "x", 100);
  Write("tempdir/x.td", "x", 100);
  RowOfDisk(L"\\busydir", "busydir");
  RowOfDisk(L"\\tempdir", "tempdir");
  Run();
  EXPECT_FALSE(fs::exists(dir.Path("sync/gone.txt")));
  EXPECT_TRUE(host.gone.count(Local("gone.txt")));
  EXPECT_EQ(TempDir::Read(dir.Path("sync/edited.txt")), "abcdef");
  EXPECT_FALSE(fs::exists(dir.Path("sync/emptydir")));
  EXPECT_FALSE(fs::exists(dir.Path("sync/tempdir")));  // only temporary names inside
  EXPECT_TRUE(fs::exists(dir.Path("sync/busydir/keep.doc")));
  EXPECT_TRUE(log.Has(L"[CompareCloud] have sub item. not delete dir \\busydir"));
  for (const wchar_t* path : {L"\\gone.txt", L"\\edited.txt", L"\\emptydir", L"\\busydir", L"\\tempdir"})
    EXPECT_FALSE(Journaled(path)) << path;
}

TEST_F(CloudCompareTest, OrphansKeepTheirFilesWhileTheServerVersionIsNotNewer) {
  Write("kept.txt", "abc", 100);
  RowOfDisk(L"\\kept.txt", "kept.txt");
  host.serverVersion = 5;  // the journal's own
  Run();
  EXPECT_TRUE(fs::exists(dir.Path("sync/kept.txt")));
  EXPECT_FALSE(Journaled(L"\\kept.txt"));
  EXPECT_TRUE(log.Has(L"[CompareCloud] erase db only \\kept.txt"));
}

// A node list whose parent chains were broken (a missing or cyclic parent) used to leave the
// journal rows of the unplaced nodes as orphans, and their unchanged local files were deleted
// although the cloud still held them.
TEST_F(CloudCompareTest, ABrokenParentChainDeletesNoLocalFileInThatPass) {
  Folder(L"1", L"docs", L"999");  // parent missing
  File(L"2", L"a.txt", "abc", 100, 1, L"1");
  Folder(L"3", L"loop", L"4");
  Folder(L"4", L"back", L"3");
  File(L"5", L"..", "abc", 100, 1);  // a name that would leave its folder
  File(L"6", L"fine.txt", "abc", 100, 1);
  Write("docs/a.txt", "abc", 100);
  RowOfDisk(L"\\docs", "docs");
  RowOfDisk(L"\\docs\\a.txt", "docs/a.txt");
  Run();
  EXPECT_TRUE(fs::exists(dir.Path("sync/docs/a.txt")));
  EXPECT_TRUE(host.gone.empty());
  EXPECT_EQ(host.State("/docs/a.txt"), -1);  // not compared
  EXPECT_EQ(host.State("/fine.txt"), kCompareNotDown);
  EXPECT_EQ(std::count(host.stats.begin(), host.stats.end(), kStatCompareBadNodes), 1);
  EXPECT_TRUE(log.Has(L"[CompareCloud] erase db only \\docs\\a.txt"));
  EXPECT_FALSE(Journaled(L"\\docs\\a.txt"));
}

// Nodes below placed folders take their folders' paths, siblings and deeper levels alike,
// and a bad name below a good folder is still a bad node; of local paths that differ in
// letter case only, the one last in path order is the one compared ("a.txt" after "A.txt").
TEST_F(CloudCompareTest, NodesDeepInTheTreeAndPathsDifferingInCaseOnlyMeetTheirLocalEntries) {
  Folder(L"1", L"docs");
  Folder(L"2", L"Deep", L"1");
  File(L"3", L"a.txt", "abc", 100, 1, L"2");
  File(L"4", L"b.txt", "abcd", 100, 1, L"2");
  File(L"5", L"c.txt", "ab", 100, 1, L"1");
  File(L"6", L"..", "abc", 100, 1, L"2");
  Write("docs/Deep/a.txt", "abc", 100);
  Write("docs/Deep/A.txt", "other contents", 300);
  Write("docs/Deep/b.txt", "abcd", 100);
  Write("docs/c.txt", "ab", 100);
  Row(L"\\docs", "", 0, 1, 1);
  Row(L"\\docs\\Deep", "", 0, 1, 1);
  Row(L"\\docs\\Deep\\a.txt", "abc", 100, 1);
  Row(L"\\docs\\Deep\\b.txt", "abcd", 100, 1);
  Row(L"\\docs\\c.txt", "ab", 100, 1);
  Run();
  for (const char* path : {"/docs", "/docs/Deep", "/docs/Deep/a.txt", "/docs/Deep/b.txt", "/docs/c.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(host.State(path), kCompareSynced);
  }
  EXPECT_TRUE(host.conflicts.empty());
  EXPECT_TRUE(host.downloads.empty());
  EXPECT_EQ(TempDir::Read(dir.Path("sync/docs/Deep/A.txt")), "other contents");
  EXPECT_EQ(std::count(host.stats.begin(), host.stats.end(), kStatCompareBadNodes), 1);
  EXPECT_TRUE(Journaled(L"\\docs\\Deep\\b.txt"));
}

// Many more journal rows than nodes (the index grows while the journal is read), node names
// in other letter cases than their rows and local files, two nodes whose paths differ in case
// only, and the orphans among the many rows: each node meets its own row and local entry.
TEST_F(CloudCompareTest, ManyKeysInMixedCaseMeetTheirRowsAndTheRestAreOrphans) {
  constexpr int kFiles = 150, kOrphans = 900;
  Folder(L"1", L"Mixed");
  const auto name = [](const char* pattern, int i) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, i);
    return std::string(text);
  };
  for (int i = 0; i < kFiles; ++i) {
    const std::string file = name(i % 2 ? "File%03d.TXT" : "file%03d.txt", i);
    const std::string contents = name("contents %d", i);
    File(std::to_wstring(100 + i), win::Utf8ToWide(file), contents, 100, 1, L"1");
    Write("MIXED/" + name(i % 3 ? "FILE%03d.txt" : "file%03d.TXT", i), contents, 100);
    Row(win::Utf8ToWide(name("\\mixed\\FILE%03d.Txt", i)), contents, 100, 1);
  }
  Row(L"\\MIXED", "", 0, 1, 1);
  for (int i = 0; i < kOrphans; ++i) {
    CloudNode row;
    row.serverPath = win::Utf8ToWide(name("\\Mixed\\gone%04d.txt", i));
    row.size = 1;
    row.mtime = 100;
    journal.SaveEntry(row);
  }
  // Two nodes of one key: the first in node order takes the local entry, the other finds none.
  File(L"900", L"Twin.txt", "twin", 100, 1);
  File(L"901", L"twin.TXT", "twin", 100, 1);
  Write("twin.txt", "twin", 100);
  Row(L"\\TWIN.txt", "twin", 100, 1);
  Run();
  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(host.State("/Mixed/" + name(i % 2 ? "File%03d.TXT" : "file%03d.txt", i)), kCompareSynced);
    EXPECT_TRUE(Journaled(win::Utf8ToWide(name("\\Mixed\\file%03d.txt", i))));
  }
  EXPECT_EQ(host.State("/Mixed"), kCompareSynced);
  EXPECT_EQ(host.State("/Twin.txt"), kCompareSynced);
  EXPECT_EQ(host.State("/twin.TXT"), kCompareNotDown);
  EXPECT_TRUE(host.conflicts.empty());
  EXPECT_TRUE(host.downloads.empty());
  EXPECT_TRUE(log.Has(L"[CompareCloud] local db 1052"));
  EXPECT_TRUE(log.Has(L"[CompareCloud] -------------- db orphan (900)--------------"));
  for (int i = 0; i < kOrphans; i += 97) {
    SCOPED_TRACE(i);
    const std::wstring orphan = win::Utf8ToWide(name("\\Mixed\\gone%04d.txt", i));
    EXPECT_FALSE(Journaled(orphan));
    EXPECT_TRUE(log.Has(L"[CompareCloud] erase db only " + orphan));
  }
}

TEST_F(CloudCompareTest, AStopBeforeTheOrphansLeavesStateAndNodesAsTheyWere) {
  File(L"1", L"a.txt", "abc", 100, 1);
  Write("orphan.txt", "abc", 100);
  RowOfDisk(L"\\orphan.txt", "orphan.txt");
  host.stopAfter = 1;  // the node loop's test passes, the second pass's fails
  Run();
  EXPECT_FALSE(nodes.empty());
  EXPECT_EQ(host.state, 2);
  EXPECT_FALSE(host.compareDone);
  EXPECT_EQ(host.afterCompare, 0);
  EXPECT_TRUE(Journaled(L"\\orphan.txt"));
  EXPECT_TRUE(fs::exists(dir.Path("sync/orphan.txt")));
}

}  // namespace
}  // namespace skyapi
