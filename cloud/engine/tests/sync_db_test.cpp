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

namespace {

struct PlainRows {
  static void ToRow(const JournalRow& from, JournalRow& to) { to = from; }
  static void FromRow(JournalRow from, JournalRow& to) { to = std::move(from); }
};

// A load spans several runs, each sorted on its own thread, and their merge: the map must be
// what inserting every row in table order gives (a later row of a key replacing the earlier),
// also when the two rows of a key lie in different runs.
TEST(SharedJournal, ALoadOfManyRunsGivesTheMapOfTheRowsInTableOrder) {
  using Journal = engine::JournalOf<JournalRow, PlainRows>;
  TempDir dir;
  const std::string path = dir.Path("filecache.db").string();
  {
    CSyncDB made;
    ASSERT_EQ(made.Open(dir.Wide("filecache.db")), 1);
  }
  const int rows = static_cast<int>(Journal::kLoadRun * 2 + 1000);
  engine::CppSQLite3DB raw;
  raw.OpenFile(path);
  // Keys in a scrambled order (7919 is prime to the count), and one key again near the end
  // in other letter case.
  raw.RunStatement(
      "with recursive n(i) as (select 0 union all select i + 1 from n where i < " + std::to_string(rows - 1) +
      ") insert into file_journal(server_path, path_hash, name, local_fj_hash, local_size) select "
      "printf('\\d%03d\\f%06d', (i * 7919) % " + std::to_string(rows) + " % 500, (i * 7919) % " + std::to_string(rows) +
      "), 'p' || i, 'f', 'h' || i, i from n;");
  raw.RunStatement("insert into file_journal(server_path, path_hash, name, local_fj_hash, local_size) "
                   "select upper(server_path), 'again', 'F', 'again', 1 from file_journal where id = 5;");
  raw.CloseFile();

  Journal journal;
  ASSERT_EQ(journal.Open(dir.Wide("filecache.db")), 1);
  std::map<std::wstring, JournalRow> loaded, expected;
  ASSERT_EQ(journal.LoadAllEntries(loaded), 1);
  journal.ForEachRow([&expected](std::wstring&& key, JournalRow&& row) { expected[key] = std::move(row); });
  ASSERT_EQ(expected.size(), static_cast<size_t>(rows));
  ASSERT_EQ(loaded.size(), expected.size());
  auto a = loaded.begin();
  for (auto b = expected.begin(); b != expected.end(); ++a, ++b) {
    ASSERT_EQ(a->first, b->first);
    ASSERT_EQ(a->second.serverPath, b->second.serverPath);
    ASSERT_EQ(a->second.hash, b->second.hash);
  }
  // The key read twice holds the later row.
  size_t again = 0;
  for (const auto& [key, row] : loaded) again += row.hash == L"again" ? 1 : 0;
  EXPECT_EQ(again, 1u);
}

}  // namespace
