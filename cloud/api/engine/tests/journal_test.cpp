/*
 * Drives the sync journal against a real SQLite file in a temporary folder, checking what it
 * stores and what survives a close, a damaged file or a long transaction. Most tests start from a
 * journal opened by the fixture, save nodes built by one helper and read them back through the
 * journal's own lookups. Where the file itself matters, a raw SQLite connection inspects or
 * prepares it while the journal is not open on it. Transaction timing runs on a manual clock, so
 * no test waits in real time.
 */
#include "journal/sync_db.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/sqlite_db.h"
#include "test_support.h"
#include "win/time.h"

using namespace skyapi;
using skyapi::testing::LogCapture;

namespace {

// The name is what follows the last backslash: \Docs\it's.txt gives it's.txt. A path without one
// is its own name, because npos + 1 wraps to 0. The mtime is set one above ctime so that a mix-up
// of the two columns shows.
CloudNode Node(const std::wstring& path, const std::wstring& hash, uint32_t ctime, uint64_t size = 10) {
  CloudNode n;
  n.serverPath = path;
  n.name = path.substr(path.rfind(L'\\') + 1);
  n.hash = hash;
  n.ctime = ctime;
  n.mtime = ctime + 1;
  n.size = size;
  n.ver = 3;
  n.attr = 32;
  return n;
}

class Journal : public ::testing::Test {
 protected:
  // A failed open ends the test here, before its body runs on an unopened journal.
  void SetUp() override { ASSERT_EQ(db.Open(dir.Wide("u1/filecache.db")), 1); }
  TempDir dir;
  CSyncDB db;
};

TEST_F(Journal, FreshJournalIsEmptyInWalModeAndKeepsItsVersion) {
  EXPECT_EQ(db.GetVersion(), 0u);
  EXPECT_EQ(db.GetTotalSize(), 0u);
  db.SetVersion(41);
  db.SetVersion(42);
  db.Close();
  engine::CppSQLite3DB raw;
  raw.OpenFile(dir.Path("u1/filecache.db").string());
  // Two SetVersion calls must leave one row: the second replaces the first instead of adding to
  // it.
  EXPECT_EQ(raw.RunScalar("select count(*) from global where name = 'ver';"), 1);
  engine::CppSQLite3Query mode = raw.RunQuery("PRAGMA journal_mode;");
  EXPECT_STREQ(mode.ValueOf(0), "wal");
  // SQLite does not fully close a connection that still has an open statement, so the query goes
  // first.
  mode.Release();
  raw.CloseFile();

  CSyncDB again;
  ASSERT_EQ(again.Open(dir.Wide("u1/filecache.db")), 1);
  EXPECT_EQ(again.GetVersion(), 42u);
}

TEST_F(Journal, EntriesAreKeyedByPathWithoutAsciiCase) {
  db.SaveEntry(Node(L"\\Docs\\it's.txt", L"h1", 100));
  // Differs from the first path only in ASCII case, so it replaces that row: the total below is 7,
  // not 17. The stored path takes the newer spelling, while the loaded map is keyed in lower case.
  // The apostrophe would break SQL that put the path in unquoted.
  CloudNode second = Node(L"\\DOCS\\IT'S.TXT", L"h2", 200, 7);
  second.isFolder = 0;
  db.SaveEntry(second);
  CloudNode read;
  ASSERT_TRUE(db.GetEntry(L"\\docs\\it's.txt", read));
  EXPECT_EQ(read.serverPath, L"\\DOCS\\IT'S.TXT");
  EXPECT_EQ(read.hash, L"h2");
  EXPECT_EQ(read.size, 7u);
  EXPECT_EQ(read.attr, 32u);
  EXPECT_EQ(read.mtime, 201u);
  std::map<std::wstring, CloudNode> all;
  EXPECT_EQ(db.LoadAllEntries(all), 1);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all.begin()->first, L"\\docs\\it's.txt");
  EXPECT_EQ(db.GetTotalSize(), 7u);
  EXPECT_EQ(db.DeleteEntry(L"\\Docs\\It's.txt"), 1);
  EXPECT_FALSE(db.GetEntry(L"\\docs\\it's.txt", read));
}

TEST_F(Journal, OldestCopyOfAContentAndPathsUnderAFolder) {
  db.SaveEntry(Node(L"\\a\\new.bin", L"same", 500));
  db.SaveEntry(Node(L"\\A\\old.bin", L"same", 100));
  db.SaveEntry(Node(L"\\ab\\x.bin", L"other", 50));
  CloudNode found;
  // Both copies share the hash; the one with ctime 100 wins over 500 although it was saved later.
  ASSERT_TRUE(db.FindByHash(L"same", found));
  EXPECT_EQ(found.serverPath, L"\\A\\old.bin");
  EXPECT_FALSE(db.FindByHash(L"none", found));

  std::vector<std::wstring> paths;
  // \ab\x.bin begins with the same characters but lies in another folder, so a plain prefix match
  // would wrongly list it. The folder's own case does not matter: \A\old.bin is found too.
  db.ListPaths(paths, L"\\a");
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"\\a\\new.bin", L"\\A\\old.bin"}));
  paths.clear();
  db.ListPaths(paths, L"");
  EXPECT_EQ(paths.size(), 3u);
}

TEST(JournalFiles, DamagedJournalIsReplacedAndNothingElseIsTouched) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path("u1"));
  for (const char* junk : {"not a database at all, just text that is long enough", ""}) {
    TempDir::Write(dir.Path("u1/filecache.db"), std::string(junk) + std::string(junk[0] ? 4096 : 0, 'x'));
    TempDir::Write(dir.Path("u1/notes.txt"), "user data");
    CSyncDB db;
    EXPECT_EQ(db.Open(dir.Wide("u1/filecache.db")), 1);
    EXPECT_EQ(db.GetVersion(), 0u);
    db.SaveEntry(Node(L"\\f.txt", L"h", 1));
    CloudNode read;
    EXPECT_TRUE(db.GetEntry(L"\\f.txt", read));
    EXPECT_EQ(TempDir::Read(dir.Path("u1/notes.txt")), "user data");
    db.Close();
    // Removed so that the next round, and the wrong-shape case after the loop, each begin with
    // their own file.
    std::filesystem::remove(dir.Path("u1/filecache.db"));
  }
  // A journal whose global table has the wrong shape is rebuilt too.
  {
    engine::CppSQLite3DB raw;
    raw.OpenFile(dir.Path("u1/filecache.db").string());
    raw.RunStatement("create table global(x TEXT); create table file_journal(y TEXT);");
  }
  CSyncDB db;
  EXPECT_EQ(db.Open(dir.Wide("u1/filecache.db")), 1);
  db.SaveEntry(Node(L"\\g.txt", L"h", 1));
  CloudNode read;
  EXPECT_TRUE(db.GetEntry(L"\\g.txt", read));
}

TEST(JournalFiles, NeverOpenedJournalAnswersWithoutTouchingAFile) {
  CSyncDB db;
  CloudNode node;
  EXPECT_FALSE(db.GetEntry(L"\\x", node));
  EXPECT_EQ(db.DeleteEntry(L"\\x"), 0);
}

TEST_F(Journal, TransactionsAndThePeriodicSave) {
  LogCapture log;
  win::ManualClock clock(5000);
  db.BeginTransaction();
  clock.Advance(1500);
  // A second begin is only logged; the transaction keeps its first start time, which the commit
  // text below depends on.
  db.BeginTransaction();
  EXPECT_EQ(log.Count(L"[db] Transaction Begin (already!)"), 1u);
  db.SaveEntry(Node(L"\\t.txt", L"h", 1));
  EXPECT_TRUE(db.InTransaction());

  JournalAutoSave save;
  // The first step only starts the period. Exactly 300000 ms later nothing is committed yet; one
  // millisecond more is needed.
  save.Step(db, 300);
  clock.Advance(300000);
  save.Step(db, 300);
  EXPECT_EQ(log.Count(L"commit-begin"), 0u);
  clock.Advance(1);
  save.Step(db, 300);
  // Counted from the first begin: 1500 + 300000 + 1 = 301501 ms, shown as 301.5 s.
  EXPECT_TRUE(log.Has(L"[db] Transaction Commit. commit-begin = 301.5 s"));
  EXPECT_TRUE(db.InTransaction());  // begun anew
  JournalAutoSave off;
  // An interval of 0 turns the periodic save off, so the count stays at the one commit made above.
  off.Step(db, 0);
  clock.Advance(10000000);
  off.Step(db, 0);
  EXPECT_EQ(log.Count(L"commit-begin"), 1u);

}

}  // namespace
