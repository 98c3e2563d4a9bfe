#include "engine/sync_db.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include "engine/file_system.h"
#include "engine/hash.h"
#include "engine/sync_log.h"
#include "win/text.h"
#include "win/time.h"

namespace engine {

namespace {

constexpr const char kCreateGlobal[] = "create table global(name TEXT, value TEXT);";
constexpr const char kCreateJournal[] =
    "create table file_journal([id] INTEGER PRIMARY KEY AUTOINCREMENT,[server_path] TEXT NOT NULL,[path_hash] TEXT "
    "UNIQUE NOT NULL,[name] TEXT NOT NULL,[parent_path] TEXT,[local_ver] INTEGER,[local_fj_hash] TEXT,[local_blocklist] "
    "TEXT,[local_size] INTEGER,[local_mtime] INTEGER,[local_ctime] INTEGER,[local_dir] INTEGER,[local_attrs] "
    "TEXT,[pending_details] TEXT,[extra] TEXT,[updated_fj_hash] TEXT,[updated_blocklist] TEXT,[updated_url] "
    "INTEGER,[updated_size] INTEGER,[updated_dir] INTEGER,[updated_attrs] TEXT,[local_ns] INTEGER,[updated_ns] "
    "INTEGER);CREATE INDEX idx_path  ON file_journal (path_hash);CREATE INDEX idx_hash  ON file_journal "
    "(local_fj_hash);";

// Log form A: the error, then the statement on its own line.
void LogA(const CppSQLite3Exception& e, const char* sql) {
  WriteSyncLog(0, L"%s \r\nSQL: %s", e.WideMessage(), win::Utf8ToWide(sql));
}

// Log form B: the error and the statement on one line.
void LogB(const CppSQLite3Exception& e, const char* sql) {
  WriteSyncLog(0, L"%s ---- %s", e.WideMessage(), win::Utf8ToWide(sql));
}

// The columns a row is read from, looked up once per query.
struct RowColumns {
  explicit RowColumns(const CppSQLite3Query& q)
      : serverPath(q.ColumnIndex("server_path")),
        name(q.ColumnIndex("name")),
        ver(q.ColumnIndex("local_ver")),
        hash(q.ColumnIndex("local_fj_hash")),
        size(q.ColumnIndex("local_size")),
        mtime(q.ColumnIndex("local_mtime")),
        ctime(q.ColumnIndex("local_ctime")),
        dir(q.ColumnIndex("local_dir")),
        attrs(q.ColumnIndex("local_attrs")) {}
  int serverPath, name, ver, hash, size, mtime, ctime, dir, attrs;
};

void ReadRow(const CppSQLite3Query& q, const RowColumns& c, JournalRow& row) {
  row.serverPath = win::Utf8ToWide(q.TextAt(c.serverPath));
  row.name = win::Utf8ToWide(q.TextAt(c.name));
  row.ver = static_cast<uint32_t>(q.Int64At(c.ver, 0));
  row.hash = win::Utf8ToWide(q.TextAt(c.hash));
  row.size = static_cast<uint64_t>(q.Int64At(c.size, 0));
  row.mtime = static_cast<uint32_t>(q.Int64At(c.mtime, 0));
  row.ctime = static_cast<uint32_t>(q.Int64At(c.ctime, 0));
  row.isFolder = static_cast<int32_t>(q.Int64At(c.dir, 0));
  // Attributes are stored as text; a number written by another build reads the same.
  row.attr = static_cast<uint32_t>(q.Int64At(c.attrs, 0));
}

// Whether a failure while opening an existing journal means its file is beyond use. No
// database or a corrupt one, and tables whose columns are not the journal's, are rebuilt;
// everything else (busy, locked, cannot open, no access, I/O) is passing or not ours to
// delete.
bool FileIsBeyondUse(int code) {
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_ERROR:  // "no such column": a table of another shape
      return true;
    default:
      return code == CPPSQLITE_ERROR;  // the wrapper found no column of that name
  }
}

}  // namespace

CSyncDB::~CSyncDB() { Close(); }

std::wstring CSyncDB::PathHash(const std::wstring& serverPath) {
  const std::string bytes = win::WideToUtf8(FoldAscii(serverPath));
  return HashBuffer(bytes.data(), bytes.size(), kHashMd5);
}

std::wstring CSyncDB::FoldAscii(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  return text;
}

void CSyncDB::ReportError(int code) {
  if (!options_.onJournalError) return;
  // A file overwritten under a running engine reads as "not a database": corrupt as well.
  const int primary = code & 0xff;
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) options_.onJournalError(SQLITE_CORRUPT);
  if (primary == SQLITE_CANTOPEN) options_.onJournalError(SQLITE_CANTOPEN);
}

int CSyncDB::Open(const std::wstring& path) {
  path_ = path;
  Close();
  opened_ = true;
  switch (OpenExisting()) {
    case OpenFault::kNone:
      return 1;
    case OpenFault::kRebuild:
      return CreateDB();
    case OpenFault::kLeave:
      break;
  }
  Close();
  return 0;
}

CSyncDB::OpenFault CSyncDB::OpenExisting() {
  // A new journal may be the first file of the user's folder.
  if (!PathExists(path_)) CreateDirectoryTree(path_, false);
  try {
    db_.SetBusyWait(options_.busyWaitMs);
    db_.OpenFile(win::WideToUtf8(path_));
  } catch (const CppSQLite3Exception& e) {
    WriteSyncLog(0, L"[db] open : %s", e.WideMessage());
    return OpenFault::kLeave;
  }
  try {
    db_.RunStatement("PRAGMA journal_mode=WAL;");
    if (!db_.HasTable("global")) {
      if (BuildTable(kTableGlobal) != 1) return OpenFault::kLeave;
    } else {
      ReadGlobal();
    }
    if (!db_.HasTable("file_journal") && BuildTable(kTableJournal) != 1) return OpenFault::kLeave;
    // Tables of another shape are as unusable as a damaged file.
    db_.Prepare("select name, value from global limit 0;");
    db_.Prepare(
        "select server_path, path_hash, name, local_ver, local_fj_hash, local_size, local_mtime, local_ctime, "
        "local_dir, local_attrs from file_journal limit 0;");
    return OpenFault::kNone;
  } catch (const CppSQLite3Exception& e) {
    WriteSyncLog(0, L"[db] open : %s", e.WideMessage());
    return FileIsBeyondUse(e.Code()) ? OpenFault::kRebuild : OpenFault::kLeave;
  } catch (...) {
    return OpenFault::kLeave;
  }
}

void CSyncDB::Close() {
  if (inTransaction_) CommitTransaction();
  inTransaction_ = false;
  beginTick_ = 0;
  db_.CloseFile();
}

int CSyncDB::CreateDB() {
  Close();
  version_ = 0;
  // Only the journal's own files are replaced; nothing else in the folder is touched.
  for (const wchar_t* suffix : {L"", L"-wal", L"-shm", L"-journal"}) RemoveFile(path_ + suffix);
  CreateDirectoryTree(path_, false);
  try {
    db_.SetBusyWait(options_.busyWaitMs);
    db_.OpenFile(win::WideToUtf8(path_));
    db_.RunStatement("PRAGMA journal_mode=WAL;");
  } catch (const CppSQLite3Exception& e) {
    WriteSyncLog(0, L"CreateDB : %s", e.WideMessage());
    ReportError(e.Code());
    return 0;
  }
  return (BuildTable(kTableGlobal) == 1 && BuildTable(kTableJournal) == 1) ? 1 : 0;
}

int CSyncDB::BuildTable(int kind) {
  const char* sql = nullptr;
  if (kind == kTableGlobal) {
    WriteSyncLog(0, L"[db] build table global");
    sql = kCreateGlobal;
  } else if (kind == kTableJournal) {
    WriteSyncLog(0, L"[db] build table files");
    sql = kCreateJournal;
  } else {
    return 0;
  }
  try {
    db_.RunStatement(std::string(sql));
    return 1;
  } catch (const CppSQLite3Exception& e) {
    WriteSyncLog(0, L"BuildTable : %s", e.WideMessage());
    return 0;
  }
}

void CSyncDB::LoadGlobal() {
  try {
    ReadGlobal();
  } catch (const CppSQLite3Exception& e) {
    LogB(e, "select * from global;");
  } catch (...) {
  }
}

void CSyncDB::ReadGlobal() {
  CppSQLite3Table table = db_.LoadTable(L"select * from global;");
  for (int row = 0; row < table.RowCount(); ++row) {
    table.SelectRow(row);
    const char* name = table.ValueOf("name");
    if (name && FoldAscii(win::Utf8ToWide(name)) == L"ver") version_ = static_cast<uint32_t>(table.Int64Of("value", 0));
  }
}

void CSyncDB::SetVersion(uint32_t version) {
  version_ = version;
  const char* select = "select * from global where name = 'ver';";
  char sql[128];
  try {
    CppSQLite3Table table = db_.LoadTable(win::Utf8ToWide(select));
    if (table.RowCount() == 0)
      std::snprintf(sql, sizeof sql, "insert into global values('ver', %u);", version);
    else
      std::snprintf(sql, sizeof sql, "update global set value = %d where name = 'ver';", static_cast<int>(version));
  } catch (const CppSQLite3Exception& e) {
    LogB(e, select);
    return;
  } catch (...) {
    return;
  }
  try {
    db_.RunStatement(std::string(sql));
  } catch (const CppSQLite3Exception& e) {
    LogB(e, sql);
  } catch (...) {
  }
}

void CSyncDB::BeginTransaction() {
  if (inTransaction_) {
    WriteSyncLog(0, L"[db] Transaction Begin (already!)\r\n");
    return;
  }
  WriteSyncLog(0, L"[db] Transaction Begin\r\n");
  const char* sql = "begin;";
  try {
    db_.RunStatement(std::string(sql));
    inTransaction_ = true;
    beginTick_ = GetTickCount();
  } catch (const CppSQLite3Exception& e) {
    LogA(e, sql);
  } catch (...) {
  }
}

int CSyncDB::CommitTransaction() {
  WriteSyncLog(0, L"[db] Transaction Commit. commit-begin = %.1f s\r\n",
                       static_cast<double>(static_cast<uint32_t>(GetTickCount() - beginTick_)) / 1000.0);
  const char* sql = "commit;";
  try {
    const int changed = db_.RunStatement(std::string(sql));
    inTransaction_ = false;
    beginTick_ = 0;
    return changed;
  } catch (const CppSQLite3Exception& e) {
    LogA(e, sql);
  } catch (...) {
  }
  return 0;
}

uint64_t CSyncDB::GetTotalSize() {
  const char* sql = "select sum(local_size) as all_size from file_journal;";
  try {
    CppSQLite3Table table = db_.LoadTable(win::Utf8ToWide(sql));
    if (table.RowCount() == 0) return 0;
    return static_cast<uint64_t>(table.Int64Of("all_size", 0));
  } catch (const CppSQLite3Exception& e) {
    LogB(e, sql);
  } catch (...) {
  }
  return 0;
}

bool CSyncDB::GetRow(const std::wstring& serverPath, JournalRow& row) {
  if (!opened_) return false;
  return ReadFirstRow("select * from file_journal where path_hash = ?;", win::WideToUtf8(PathHash(serverPath)), row);
}

bool CSyncDB::FindRowByHash(const std::wstring& hash, JournalRow& row) {
  return ReadFirstRow("select * from file_journal where local_fj_hash = ? order by local_ctime asc limit 1;",
                      win::WideToUtf8(hash), row);
}

bool CSyncDB::ReadFirstRow(const char* sql, const std::string& value, JournalRow& row) {
  try {
    CppSQLite3Statement statement = db_.Prepare(sql);
    statement.Bind(1, value);
    CppSQLite3Query query = statement.Query();
    if (query.AtEnd()) return false;
    ReadRow(query, RowColumns(query), row);
    return true;
  } catch (const CppSQLite3Exception& e) {
    LogA(e, sql);
  } catch (...) {
  }
  return false;
}

void CSyncDB::SaveRow(const JournalRow& node) {
  const std::string pathHash = win::WideToUtf8(PathHash(node.serverPath));
  JournalRow existing;
  const bool found = GetRow(node.serverPath, existing);
  const char* sql = found ? "update file_journal set name = ?, server_path = ?, local_size = ?, local_ver = ?, "
                            "local_ctime = ?, local_mtime = ?, local_attrs = ?, local_fj_hash = ?, local_dir = ? "
                            "where path_hash = ?;"
                          : "insert into file_journal (name, server_path, local_size, local_ver, local_ctime, "
                            "local_mtime, local_attrs, local_fj_hash, local_dir, path_hash) "
                            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
  try {
    CppSQLite3Statement statement = db_.Prepare(sql);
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
  } catch (const CppSQLite3Exception& e) {
    LogA(e, sql);
    ReportError(e.Code());
  } catch (...) {
  }
}

int CSyncDB::DeleteEntry(const std::wstring& serverPath) {
  const char* sql = "delete from file_journal where path_hash = ?;";
  try {
    CppSQLite3Statement statement = db_.Prepare(sql);
    statement.Bind(1, win::WideToUtf8(PathHash(serverPath)));
    return statement.Execute();
  } catch (const CppSQLite3Exception& e) {
    LogA(e, sql);
  } catch (...) {
  }
  return 0;
}

int CSyncDB::ForEachRow(const std::function<void(std::wstring&& key, JournalRow&& row)>& visit) {
  const char* sql = "select * from file_journal;";
  try {
    // The whole read under the connection's lock, taken once instead of by every column call.
    const CppSQLite3DB::HeldLock hold(db_);
    CppSQLite3Query query = db_.RunQuery(sql);
    const RowColumns columns(query);
    for (; !query.AtEnd(); query.NextRow()) {
      JournalRow row;
      ReadRow(query, columns, row);
      std::wstring key = FoldAscii(row.serverPath);
      visit(std::move(key), std::move(row));
    }
    return 1;
  } catch (const CppSQLite3Exception& e) {
    LogA(e, sql);
    ReportError(e.Code());
  } catch (...) {
  }
  return 0;
}

void CSyncDB::ListPaths(std::vector<std::wstring>& paths, const std::wstring& prefix) {
  std::wstring folded = FoldAscii(prefix);
  if (!folded.empty() && folded.back() != L'\\') folded += L'\\';
  const char* sql = "select server_path from file_journal;";
  try {
    CppSQLite3Query query = db_.RunQuery(sql);
    for (; !query.AtEnd(); query.NextRow()) {
      const std::wstring path = win::Utf8ToWide(query.TextOf("server_path"));
      const bool below = path.size() > folded.size() && FoldAscii(path.substr(0, folded.size())) == folded;
      if (folded.empty() || below) paths.push_back(path);
    }
  } catch (const CppSQLite3Exception& e) {
    LogB(e, sql);
  } catch (...) {
  }
}

void JournalAutoSave::Step(CSyncDB& journal, uint32_t intervalSeconds) {
  const uint32_t now = GetTickCount();
  if (!started_) {
    started_ = true;
    lastTick_ = now;
  }
  if (intervalSeconds == 0 || now - lastTick_ <= intervalSeconds * 1000u) return;
  lastTick_ = now;
  if (journal.InTransaction()) {
    journal.CommitTransaction();
    journal.BeginTransaction();
  }
}

}  // namespace engine
