/*
 * Keeps one SQLite row per cloud path, plus a version number in a small name/value table. Open
 * checks an existing file and falls back to CreateDB, which starts an empty one, when the file
 * cannot be read or has other columns. Rows are found through PathHash, so saving, reading and
 * deleting agree on one key that ignores ASCII case. Writes may be grouped between
 * BeginTransaction and CommitTransaction, with JournalAutoSave committing at intervals and Close
 * committing what is left. A statement that fails is caught in the method that ran it and comes
 * back as 0 or false, or as nothing from the void methods.
 */
#include "journal/sync_db.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/file_system.h"
#include "engine/hash.h"
#include "engine/sync_log.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {

namespace {

constexpr const char kCreateGlobal[] = "create table global(name TEXT, value TEXT);";
// The UNIQUE path_hash allows one row per case-folded path, and SaveEntry's choice between update
// and insert depends on it. The pending and updated columns are not written by the statements
// here.
constexpr const char kCreateJournal[] =
    "create table file_journal([id] INTEGER PRIMARY KEY AUTOINCREMENT,[server_path] TEXT NOT NULL,[path_hash] TEXT "
    "UNIQUE NOT NULL,[name] TEXT NOT NULL,[parent_path] TEXT,[local_ver] INTEGER,[local_fj_hash] TEXT,[local_blocklist] "
    "TEXT,[local_size] INTEGER,[local_mtime] INTEGER,[local_ctime] INTEGER,[local_dir] INTEGER,[local_attrs] "
    "TEXT,[pending_details] TEXT,[extra] TEXT,[updated_fj_hash] TEXT,[updated_blocklist] TEXT,[updated_url] "
    "INTEGER,[updated_size] INTEGER,[updated_dir] INTEGER,[updated_attrs] TEXT,[local_ns] INTEGER,[updated_ns] "
    "INTEGER);CREATE INDEX idx_path  ON file_journal (path_hash);CREATE INDEX idx_hash  ON file_journal "
    "(local_fj_hash);";

// Adds 32 to A-Z only, so L'A' (65) becomes L'a' (97). Letters outside ASCII keep their case,
// which means two paths differing only in the case of such a letter remain two entries. The length
// does not change, and ListPaths relies on that when it cuts a prefix.
std::wstring FoldAscii(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  return text;
}

// Log form A: the error, then the statement on its own line.
void LogA(const engine::CppSQLite3Exception& e, const char* sql) {
  engine::WriteSyncLog(0, L"%s \r\nSQL: %s", e.WideMessage(), win::Utf8ToWide(sql));
}

// Log form B: the error and the statement on one line.
void LogB(const engine::CppSQLite3Exception& e, const char* sql) {
  engine::WriteSyncLog(0, L"%s ---- %s", e.WideMessage(), win::Utf8ToWide(sql));
}

// The row's columns, found by name once per query.
struct RowColumns {
  explicit RowColumns(const engine::CppSQLite3Query& q)
      : path(q.ColumnIndex("server_path")),
        name(q.ColumnIndex("name")),
        ver(q.ColumnIndex("local_ver")),
        hash(q.ColumnIndex("local_fj_hash")),
        size(q.ColumnIndex("local_size")),
        mtime(q.ColumnIndex("local_mtime")),
        ctime(q.ColumnIndex("local_ctime")),
        dir(q.ColumnIndex("local_dir")),
        attrs(q.ColumnIndex("local_attrs")) {}
  int path, name, ver, hash, size, mtime, ctime, dir, attrs;
};

// A NULL column becomes an empty view. The view only borrows the row's text, so convert it before
// the query moves on.
std::string_view TextAt(const engine::CppSQLite3Query& q, int column) {
  const char* value = q.ValueOf(column);
  return value ? std::string_view(value) : std::string_view();
}

// Numbers are read as 64-bit and narrowed to the node's fields. Attributes are the exception: the
// column is text, so the value 32 is stored as "32" and parsed back in base 10, and a NULL counts
// as 0.
void ReadRow(const engine::CppSQLite3Query& q, const RowColumns& c, CloudNode& node) {
  node.serverPath = win::Utf8ToWide(TextAt(q, c.path));
  node.name = win::Utf8ToWide(TextAt(q, c.name));
  node.ver = static_cast<uint32_t>(q.Int64Of(c.ver, 0));
  node.hash = win::Utf8ToWide(TextAt(q, c.hash));
  node.size = static_cast<uint64_t>(q.Int64Of(c.size, 0));
  node.mtime = static_cast<uint32_t>(q.Int64Of(c.mtime, 0));
  node.ctime = static_cast<uint32_t>(q.Int64Of(c.ctime, 0));
  node.isFolder = static_cast<int>(q.Int64Of(c.dir, 0));
  const char* attrs = q.ValueOf(c.attrs);
  node.attr = static_cast<uint32_t>(std::strtoul(attrs ? attrs : "0", nullptr, 10));
}

void ReadRow(const engine::CppSQLite3Query& q, CloudNode& node) { ReadRow(q, RowColumns(q), node); }

}  // namespace

CSyncDB::~CSyncDB() { Close(); }

// Stored hashes are made from the lower-cased UTF-8 path, so \Docs\A.txt and \docs\a.TXT share one
// row. Changing the folding, the encoding or the hash kind would leave existing rows unreachable
// by path.
std::wstring CSyncDB::PathHash(const std::wstring& serverPath) {
  const std::string bytes = win::WideToUtf8(FoldAscii(serverPath));
  return engine::HashBuffer(bytes.data(), bytes.size(), engine::kHashMd5);
}

// Returns 1 when the journal is usable, be it the existing file or a fresh one, and 0 when even
// CreateDB failed. A journal that fails the checks loses its rows, because CreateDB deletes the
// file.
int CSyncDB::Open(const std::wstring& path) {
  path_ = path;
  Close();
  opened_ = true;
  bool good = false;
  try {
    db_.OpenFile(win::WideToUtf8(path_));
    db_.RunStatement("PRAGMA journal_mode=WAL;");
    good = true;
    if (!db_.HasTable("global")) {
      // BuildTable reports failure by its return value instead of throwing, so the result has to
      // be tested here.
      good = BuildTable(kTableGlobal) == 1;
    } else {
      // A global table that cannot be read counts as a damaged file.
      ReadGlobal();
    }
    if (good && !db_.HasTable("file_journal")) good = BuildTable(kTableJournal) == 1;
    // Tables of another shape are as unusable as a damaged file.
    if (good) {
      // Preparing a statement makes SQLite resolve each named column, so a missing one fails here,
      // before a later read or write depends on it. The limit of 0 means no row is wanted.
      db_.Prepare("select name, value from global limit 0;");
      db_.Prepare(
          "select server_path, path_hash, name, local_ver, local_fj_hash, local_size, local_mtime, local_ctime, "
          "local_dir, local_attrs from file_journal limit 0;");
    }
  } catch (...) {
    good = false;
  }
  if (!good) return CreateDB();
  return 1;
}

// An open transaction is committed before the file closes, since SQLite would otherwise roll it
// back. The flag and the tick are cleared even if that commit failed, so the next Open starts
// outside a transaction.
void CSyncDB::Close() {
  if (inTransaction_) CommitTransaction();
  inTransaction_ = false;
  beginTick_ = 0;
  db_.CloseFile();
}

// Closing comes first because the files about to be removed are the ones the connection holds
// open. The version returns to 0 to match the empty tables.
int CSyncDB::CreateDB() {
  Close();
  // A write-ahead log left beside a new database would not belong to it, so the side files go
  // together with the main file.
  version_ = 0;
  // Only the journal's own files are replaced; nothing else in the folder is touched.
  for (const wchar_t* suffix : {L"", L"-wal", L"-shm", L"-journal"}) engine::RemoveFile(path_ + suffix);
  engine::CreateDirectoryTree(path_, false);
  try {
    db_.OpenFile(win::WideToUtf8(path_));
    db_.RunStatement("PRAGMA journal_mode=WAL;");
  } catch (const engine::CppSQLite3Exception& e) {
    engine::WriteSyncLog(0, L"CreateDB : %s", e.WideMessage());
    return 0;
  }
  return (BuildTable(kTableGlobal) == 1 && BuildTable(kTableJournal) == 1) ? 1 : 0;
}

int CSyncDB::BuildTable(int kind) {
  const char* sql = nullptr;
  if (kind == kTableGlobal) {
    engine::WriteSyncLog(0, L"[db] build table global");
    sql = kCreateGlobal;
  } else if (kind == kTableJournal) {
    engine::WriteSyncLog(0, L"[db] build table files");
    sql = kCreateJournal;
  } else {
    return 0;
  }
  try {
    db_.RunStatement(std::string(sql));
    return 1;
  } catch (const engine::CppSQLite3Exception& e) {
    engine::WriteSyncLog(0, L"BuildTable : %s", e.WideMessage());
    return 0;
  }
}

// The forgiving variant of ReadGlobal: a failed read leaves version_ as it was. Open calls
// ReadGlobal directly because it needs the exception to detect damage.
void CSyncDB::LoadGlobal() {
  try {
    ReadGlobal();
  } catch (const engine::CppSQLite3Exception& e) {
    LogB(e, "select * from global;");
  } catch (...) {
  }
}

// Without a "ver" row version_ keeps its former value, and with several the last one read wins.
void CSyncDB::ReadGlobal() {
  engine::CppSQLite3Table table = db_.LoadTable(L"select * from global;");
  for (int row = 0; row < table.RowCount(); ++row) {
    table.SelectRow(row);
    const char* name = table.ValueOf("name");
    if (name && std::string(name) == "ver") version_ = static_cast<uint32_t>(table.Int64Of("value", 0));
  }
}

// version_ changes before the database is touched, so it holds the new value even when the write
// fails. The update prints the number as signed: 4294967295 is stored as -1, and the cast to
// uint32_t in ReadGlobal turns it back into 4294967295.
void CSyncDB::SetVersion(uint32_t version) {
  version_ = version;
  const char* select = "select * from global where name = 'ver';";
  char sql[128];
  try {
    engine::CppSQLite3Table table = db_.LoadTable(win::Utf8ToWide(select));
    if (table.RowCount() == 0)
      std::snprintf(sql, sizeof sql, "insert into global values('ver', %u);", version);
    else
      std::snprintf(sql, sizeof sql, "update global set value = %d where name = 'ver';", static_cast<int>(version));
  } catch (const engine::CppSQLite3Exception& e) {
    LogB(e, select);
    return;
  } catch (...) {
    return;
  }
  try {
    db_.RunStatement(std::string(sql));
  } catch (const engine::CppSQLite3Exception& e) {
    LogB(e, sql);
  } catch (...) {
  }
}

// Transactions do not nest. A second call is logged and ignored, so a single commit ends the work
// of both callers.
void CSyncDB::BeginTransaction() {
  if (inTransaction_) {
    engine::WriteSyncLog(0, L"[db] Transaction Begin (already!)\r\n");
    return;
  }
  engine::WriteSyncLog(0, L"[db] Transaction Begin\r\n");
  const char* sql = "begin;";
  try {
    db_.RunStatement(std::string(sql));
    inTransaction_ = true;
    beginTick_ = GetTickCount();
  } catch (const engine::CppSQLite3Exception& e) {
    LogA(e, sql);
  } catch (...) {
  }
}

// The unsigned subtraction gives the right duration across a wrap of the tick counter. When the
// commit fails, inTransaction_ stays set, so a later call can try again; 0 is returned then.
int CSyncDB::CommitTransaction() {
  engine::WriteSyncLog(0, L"[db] Transaction Commit. commit-begin = %.1f s\r\n",
                       static_cast<double>(static_cast<uint32_t>(GetTickCount() - beginTick_)) / 1000.0);
  const char* sql = "commit;";
  try {
    const int changed = db_.RunStatement(std::string(sql));
    inTransaction_ = false;
    beginTick_ = 0;
    return changed;
  } catch (const engine::CppSQLite3Exception& e) {
    LogA(e, sql);
  } catch (...) {
  }
  return 0;
}

// SQLite's sum over an empty table still yields one row, holding NULL, so an empty journal reaches
// the read below with its default of 0.
uint64_t CSyncDB::GetTotalSize() {
  const char* sql = "select sum(local_size) as all_size from file_journal;";
  try {
    engine::CppSQLite3Table table = db_.LoadTable(win::Utf8ToWide(sql));
    if (table.RowCount() == 0) return 0;
    return static_cast<uint64_t>(table.Int64Of("all_size", 0));
  } catch (const engine::CppSQLite3Exception& e) {
    LogB(e, sql);
  } catch (...) {
  }
  return 0;
}

bool CSyncDB::GetEntry(const std::wstring& serverPath, CloudNode& node) {
  if (!opened_) return false;
  return ReadFirstRow("select * from file_journal where path_hash = ?;", win::WideToUtf8(PathHash(serverPath)), node);
}

// Several paths can hold the same content; the row with the smallest local_ctime is chosen.
bool CSyncDB::FindByHash(const std::wstring& hash, CloudNode& node) {
  return ReadFirstRow("select * from file_journal where local_fj_hash = ? order by local_ctime asc limit 1;",
                      win::WideToUtf8(hash), node);
}

// False means either that no row matched or that the query failed, and only the log tells them
// apart. When no row matches, node is left untouched.
bool CSyncDB::ReadFirstRow(const char* sql, const std::string& value, CloudNode& node) {
  try {
    engine::CppSQLite3Statement statement = db_.Prepare(sql);
    statement.Bind(1, value);
    engine::CppSQLite3Query query = statement.Query();
    if (query.AtEnd()) return false;
    ReadRow(query, node);
    return true;
  } catch (const engine::CppSQLite3Exception& e) {
    LogA(e, sql);
  } catch (...) {
  }
  return false;
}

// Both statements name the nine values in the same order and put path_hash last, so one series of
// binds serves either. The update leaves the columns it does not name as they were, and it
// rewrites server_path, so a change of letter case is recorded in the same row.
void CSyncDB::SaveEntry(const CloudNode& node) {
  const std::string pathHash = win::WideToUtf8(PathHash(node.serverPath));
  CloudNode existing;
  const bool found = GetEntry(node.serverPath, existing);
  const char* sql = found ? "update file_journal set name = ?, server_path = ?, local_size = ?, local_ver = ?, "
                            "local_ctime = ?, local_mtime = ?, local_attrs = ?, local_fj_hash = ?, local_dir = ? "
                            "where path_hash = ?;"
                          : "insert into file_journal (name, server_path, local_size, local_ver, local_ctime, "
                            "local_mtime, local_attrs, local_fj_hash, local_dir, path_hash) "
                            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
  try {
    engine::CppSQLite3Statement statement = db_.Prepare(sql);
    statement.Bind(1, win::WideToUtf8(node.name));
    statement.Bind(2, win::WideToUtf8(node.serverPath));
    statement.Bind(3, static_cast<int64_t>(node.size));
    statement.Bind(4, static_cast<int64_t>(node.ver));
    statement.Bind(5, static_cast<int64_t>(node.ctime));
    statement.Bind(6, static_cast<int64_t>(node.mtime));
    statement.Bind(7, std::to_string(node.attr));
    statement.Bind(8, win::WideToUtf8(node.hash));
    statement.Bind(9, static_cast<int64_t>(node.isFolder));
    statement.Bind(10, pathHash);
    statement.Execute();
  } catch (const engine::CppSQLite3Exception& e) {
    LogA(e, sql);
  } catch (...) {
  }
}

// A return of 0 can also mean that the statement failed.
int CSyncDB::DeleteEntry(const std::wstring& serverPath) {
  const char* sql = "delete from file_journal where path_hash = ?;";
  try {
    engine::CppSQLite3Statement statement = db_.Prepare(sql);
    statement.Bind(1, win::WideToUtf8(PathHash(serverPath)));
    return statement.Execute();
  } catch (const engine::CppSQLite3Exception& e) {
    LogA(e, sql);
  } catch (...) {
  }
  return 0;
}

// Keys are the folded paths, so callers must fold a path before looking it up, while the node
// keeps its original spelling. On 0 the map may hold the rows read before the failure.
int CSyncDB::LoadAllEntries(std::map<std::wstring, CloudNode>& entries) {
  entries.clear();
  const char* sql = "select * from file_journal;";
  try {
    engine::CppSQLite3Query query = db_.RunQuery(sql);
    // An empty journal is a success with an empty map.
    if (query.AtEnd()) return 1;
    const RowColumns columns(query);
    for (; !query.AtEnd(); query.NextRow()) {
      CloudNode node;
      ReadRow(query, columns, node);
      std::wstring key = FoldAscii(node.serverPath);
      entries.insert_or_assign(std::move(key), std::move(node));
    }
    return 1;
  } catch (const engine::CppSQLite3Exception& e) {
    LogA(e, sql);
  } catch (...) {
  }
  return 0;
}

// Adds to paths without clearing it, in the stored spelling. The backslash put after the prefix
// keeps neighbours out: \Docs becomes \docs\, which matches \DOCS\a.txt but not \Docs2\a.txt, nor
// the row of \Docs itself. An empty prefix lists the whole journal.
void CSyncDB::ListPaths(std::vector<std::wstring>& paths, const std::wstring& prefix) {
  std::wstring folded = FoldAscii(prefix);
  if (!folded.empty() && folded.back() != L'\\') folded += L'\\';
  const char* sql = "select server_path from file_journal;";
  try {
    engine::CppSQLite3Query query = db_.RunQuery(sql);
    for (; !query.AtEnd(); query.NextRow()) {
      const std::wstring path = win::Utf8ToWide(query.TextOf("server_path"));
      if (folded.empty() || FoldAscii(path.substr(0, folded.size())) == folded) paths.push_back(path);
    }
  } catch (const engine::CppSQLite3Exception& e) {
    LogB(e, sql);
  } catch (...) {
  }
}

// The first call only starts the clock, and an interval of 0 turns saving off. With 30 seconds, a
// step after 30000 ms does nothing and one after 30001 ms commits.
void JournalAutoSave::Step(CSyncDB& journal, uint32_t intervalSeconds) {
  const uint32_t now = GetTickCount();
  if (!started_) {
    started_ = true;
    lastTick_ = now;
  }
  if (intervalSeconds == 0 || now - lastTick_ <= intervalSeconds * 1000u) return;
  // The clock restarts even with no transaction open, so one begun later may be committed before a
  // full interval of its own has passed.
  lastTick_ = now;
  if (journal.InTransaction()) {
    journal.CommitTransaction();
    // The new transaction lets the caller go on grouping writes as if nothing had happened.
    journal.BeginTransaction();
  }
}

}  // namespace skyapi
