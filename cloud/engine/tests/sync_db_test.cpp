#include "engine/sync_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/sqlite_db.h"
#include "temp_dir.h"

using engine::CSyncDB;
using engine::JournalOptions;
using engine::JournalRow;

namespace {

JournalRow Row(const std::wstring& path, uint32_t ctime = 1) {
  JournalRow row;
  row.serverPath = path;
  row.name = path.substr(path.rfind(L'\\') + 1);
  row.hash = L"h" + std::to_wstring(ctime);
  row.ctime = ctime;
  row.size = 5;
  return row;
}

// The codes the journal reported, in order.
struct ErrorLog {
  std::vector<int> codes;
  JournalOptions Options(int busyWaitMs = 60000) {
    JournalOptions options;
    options.onJournalError = [this](int code) { codes.push_back(code); };
    options.busyWaitMs = busyWaitMs;
    return options;
  }
};

TEST(SharedJournal, ABusyJournalIsLeftAsItIsAndTheOpenFails) {
  // Another connection holds the write lock of a rollback-journal database past the wait:
  // the journal must not be deleted for it (the old open rebuilt on any error).
  TempDir dir;
  const auto file = dir.Path("filecache.db");
  {
    CSyncDB db;
    ASSERT_EQ(db.Open(file.wstring()), 1);
    db.SaveRow(Row(L"\\kept.txt"));
    db.SetVersion(7);
  }
  engine::CppSQLite3DB other;
  other.OpenFile(file.string());
  other.RunStatement("PRAGMA journal_mode=DELETE;");
  other.RunStatement("begin exclusive;");
  other.RunStatement("insert into global values('other', 1);");

  ErrorLog errors;
  CSyncDB busy(errors.Options(50));
  EXPECT_EQ(busy.Open(file.wstring()), 0);
  EXPECT_FALSE(busy.IsOpen());
  EXPECT_TRUE(errors.codes.empty());
  other.RunStatement("commit;");
  other.CloseFile();

  CSyncDB again;
  ASSERT_EQ(again.Open(file.wstring()), 1);
  EXPECT_EQ(again.GetVersion(), 7u);
  JournalRow read;
  EXPECT_TRUE(again.GetRow(L"\\kept.txt", read));
}

TEST(SharedJournal, AFolderInThePlaceOfTheFileIsNeitherOpenedNorDeleted) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path("filecache.db"));
  TempDir::Write(dir.Path("filecache.db/mine.txt"), "user data");
  CSyncDB db;
  EXPECT_EQ(db.Open(dir.Wide("filecache.db")), 0);
  EXPECT_TRUE(db.WasOpened());
  EXPECT_EQ(TempDir::Read(dir.Path("filecache.db/mine.txt")), "user data");
  JournalRow read;
  EXPECT_FALSE(db.GetRow(L"\\x", read));
}

TEST(SharedJournal, NoDatabaseIsRebuiltAndACorruptTableReportsToTheEngine) {
  TempDir dir;
  const auto file = dir.Path("filecache.db");
  TempDir::Write(file, std::string(8192, 'x'));
  ErrorLog errors;
  {
    CSyncDB db(errors.Options());
    ASSERT_EQ(db.Open(file.wstring()), 1);
    EXPECT_EQ(db.GetVersion(), 0u);
    db.BeginTransaction();
    for (int i = 0; i < 2000; ++i) db.SaveRow(Row(L"\\dir\\file number " + std::to_wstring(i) + L".txt", i));
    db.CommitTransaction();
  }
  {  // fold the WAL into the file, then spoil the pages after the schema and `global` (1, 2)
    engine::CppSQLite3DB raw;
    raw.OpenFile(file.string());
    raw.RunStatement("PRAGMA wal_checkpoint(TRUNCATE);");
  }
  const std::string bytes = TempDir::Read(file);
  ASSERT_GT(bytes.size(), 4096u * 8);
  std::fstream spoil(file, std::ios::in | std::ios::out | std::ios::binary);
  spoil.seekp(4096 * 2);
  const std::string junk(bytes.size() - 4096 * 2, '\xff');
  spoil.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  spoil.close();

  CSyncDB db(errors.Options());
  ASSERT_EQ(db.Open(file.wstring()), 1);  // the schema and `global` are sound
  ASSERT_EQ(db.GetVersion(), 0u);
  std::map<std::wstring, int> seen;
  EXPECT_EQ(db.ForEachRow([&](std::wstring&& key, JournalRow&&) { seen[key] = 1; }), 0);
  EXPECT_EQ(errors.codes, std::vector<int>{11});
}

TEST(SharedJournal, PathsUnderAFolderLeaveTheFolderAndItsNamesakesOut) {
  TempDir dir;
  CSyncDB db;
  ASSERT_EQ(db.Open(dir.Wide("filecache.db")), 1);
  for (const wchar_t* path : {L"\\A", L"\\a\\x", L"\\A\\y\\z", L"\\ab", L"\\ab\\w", L"\\a\\"}) db.SaveRow(Row(path));
  std::vector<std::wstring> paths;
  db.ListPaths(paths, L"\\a");
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"\\a\\x", L"\\A\\y\\z"}));
}

TEST(SharedJournal, VersionRowIsFoundWhateverTheCaseOfItsName) {
  TempDir dir;
  const auto file = dir.Path("filecache.db");
  {
    CSyncDB db;
    ASSERT_EQ(db.Open(file.wstring()), 1);
  }
  {
    engine::CppSQLite3DB raw;
    raw.OpenFile(file.string());
    raw.RunStatement("insert into global values('VER', 12);");
  }
  CSyncDB db;
  ASSERT_EQ(db.Open(file.wstring()), 1);
  EXPECT_EQ(db.GetVersion(), 12u);
}

}  // namespace
