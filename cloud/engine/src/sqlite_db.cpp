#include "engine/sqlite_db.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "win/text.h"

namespace engine {

namespace {

[[noreturn]] void Raise(int code, const char* message) { throw CppSQLite3Exception(code, message, false); }

int64_t ParseInt64(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

}  // namespace

// ---- CppSQLite3Exception ----

CppSQLite3Exception::CppSQLite3Exception(int code, const char* message, bool freeMessage) : code_(code) {
  char* composed = sqlite3_mprintf("%s[%d]: %s", CodeName(code), code, message ? message : "");
  if (composed) {
    message_ = composed;
    sqlite3_free(composed);
  }
  if (freeMessage && message) sqlite3_free(const_cast<char*>(message));
  wide_ = win::Utf8ToWide(message_);
}

CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other) = default;
CppSQLite3Exception& CppSQLite3Exception::operator=(const CppSQLite3Exception& other) = default;
CppSQLite3Exception::~CppSQLite3Exception() = default;

const char* CppSQLite3Exception::CodeName(int code) {
  switch (code) {
    case SQLITE_OK: return "SQLITE_OK";
    case SQLITE_ERROR: return "SQLITE_ERROR";
    case SQLITE_INTERNAL: return "SQLITE_INTERNAL";
    case SQLITE_PERM: return "SQLITE_PERM";
    case SQLITE_ABORT: return "SQLITE_ABORT";
    case SQLITE_BUSY: return "SQLITE_BUSY";
    case SQLITE_LOCKED: return "SQLITE_LOCKED";
    case SQLITE_NOMEM: return "SQLITE_NOMEM";
    case SQLITE_READONLY: return "SQLITE_READONLY";
    case SQLITE_INTERRUPT: return "SQLITE_INTERRUPT";
    case SQLITE_IOERR: return "SQLITE_IOERR";
    case SQLITE_CORRUPT: return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND: return "SQLITE_NOTFOUND";
    case SQLITE_FULL: return "SQLITE_FULL";
    case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL: return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY: return "SQLITE_EMPTY";
    case SQLITE_SCHEMA: return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG: return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH: return "SQLITE_MISMATCH";
    case SQLITE_MISUSE: return "SQLITE_MISUSE";
    case SQLITE_NOLFS: return "SQLITE_NOLFS";
    case SQLITE_AUTH: return "SQLITE_AUTH";
    case SQLITE_FORMAT: return "SQLITE_FORMAT";
    case SQLITE_RANGE: return "SQLITE_RANGE";
    case SQLITE_ROW: return "SQLITE_ROW";
    case SQLITE_DONE: return "SQLITE_DONE";
    case CPPSQLITE_ERROR: return "CPPSQLITE_ERROR";
    default: return "UNKNOWN_ERROR";
  }
}

// ---- CppSQLite3Query ----

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool atEnd, bool owns)
    : db_(db), statement_(statement), atEnd_(atEnd), columns_(sqlite3_column_count(statement)), owns_(owns) {}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept { *this = std::move(other); }

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
  if (this != &other) {
    try {
      Release();
    } catch (const CppSQLite3Exception&) {
    }
    db_ = std::exchange(other.db_, nullptr);
    statement_ = std::exchange(other.statement_, nullptr);
    atEnd_ = std::exchange(other.atEnd_, true);
    columns_ = std::exchange(other.columns_, 0);
    owns_ = std::exchange(other.owns_, false);
  }
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
  try {
    Release();
  } catch (const CppSQLite3Exception&) {
  }
}

void CppSQLite3Query::CheckStatement() const {
  if (!statement_) Raise(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

int CppSQLite3Query::ColumnCount() const {
  CheckStatement();
  return columns_;
}

bool CppSQLite3Query::AtEnd() const {
  CheckStatement();
  return atEnd_;
}

const char* CppSQLite3Query::ValueOf(int column) const {
  CheckStatement();
  if (column < 0 || column >= columns_) Raise(CPPSQLITE_ERROR, "Invalid field index requested");
  return reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
}

int CppSQLite3Query::ColumnIndex(const char* name) const {
  CheckStatement();
  if (name)
    for (int i = 0; i < columns_; ++i) {
      const char* column = sqlite3_column_name(statement_, i);
      if (column && std::strcmp(column, name) == 0) return i;
    }
  Raise(CPPSQLITE_ERROR, "Invalid field name requested");
}

int64_t CppSQLite3Query::Int64Of(const char* name, int64_t nullValue) const {
  return Int64At(ColumnIndex(name), nullValue);
}

std::string CppSQLite3Query::TextOf(const char* name, const char* nullValue) const {
  const char* value = ValueOf(name);
  return value ? value : nullValue;
}

const char* CppSQLite3Query::TextAt(int column) const {
  const char* value = ValueOf(column);
  return value ? value : "";
}

int64_t CppSQLite3Query::Int64At(int column, int64_t nullValue) const {
  CheckStatement();
  if (column < 0 || column >= columns_) Raise(CPPSQLITE_ERROR, "Invalid field index requested");
  // Each column call takes the connection's lock: the type is asked once.
  const int type = sqlite3_column_type(statement_, column);
  if (type == SQLITE_NULL) return nullValue;
  if (type == SQLITE_INTEGER) return sqlite3_column_int64(statement_, column);
  const char* value = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return value ? ParseInt64(value) : nullValue;
}

void CppSQLite3Query::NextRow() {
  CheckStatement();
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_DONE) {
    atEnd_ = true;
  } else if (rc != SQLITE_ROW) {
    const std::string message = sqlite3_errmsg(db_);
    Release();
    Raise(rc, message.c_str());
  }
}

void CppSQLite3Query::Release() {
  if (statement_ && owns_) {
    sqlite3_stmt* statement = std::exchange(statement_, nullptr);
    if (sqlite3_finalize(statement) != SQLITE_OK && db_) {
      // A finalize reports the error of the last step, which was already raised there.
    }
  }
  statement_ = nullptr;
}

// ---- CppSQLite3Table ----

CppSQLite3Table::CppSQLite3Table(char** results, int rows, int columns)
    : results_(results), rows_(rows), columns_(columns) {}

CppSQLite3Table::CppSQLite3Table(CppSQLite3Table&& other) noexcept { *this = std::move(other); }

CppSQLite3Table& CppSQLite3Table::operator=(CppSQLite3Table&& other) noexcept {
  if (this != &other) {
    Release();
    results_ = std::exchange(other.results_, nullptr);
    rows_ = std::exchange(other.rows_, 0);
    columns_ = std::exchange(other.columns_, 0);
    current_ = std::exchange(other.current_, 0);
  }
  return *this;
}

CppSQLite3Table::~CppSQLite3Table() { Release(); }

void CppSQLite3Table::CheckResults() const {
  if (!results_) Raise(CPPSQLITE_ERROR, "Null Results pointer");
}

int CppSQLite3Table::RowCount() const {
  CheckResults();
  return rows_;
}

int CppSQLite3Table::ColumnCount() const {
  CheckResults();
  return columns_;
}

void CppSQLite3Table::SelectRow(int index) {
  CheckResults();
  if (index < 0 || index >= rows_) Raise(CPPSQLITE_ERROR, "Invalid row index requested");
  current_ = index;
}

const char* CppSQLite3Table::ValueOf(const char* column) const {
  CheckResults();
  if (column)
    for (int i = 0; i < columns_; ++i)
      if (results_[i] && std::strcmp(results_[i], column) == 0) return results_[(current_ + 1) * columns_ + i];
  Raise(CPPSQLITE_ERROR, "Invalid field name requested");
}

int CppSQLite3Table::IntOf(const char* column, int nullValue) const {
  const char* value = ValueOf(column);
  return value ? static_cast<int>(std::strtol(value, nullptr, 10)) : nullValue;
}

int64_t CppSQLite3Table::Int64Of(const char* column, int64_t nullValue) const {
  const char* value = ValueOf(column);
  return value ? ParseInt64(value) : nullValue;
}

const char* CppSQLite3Table::TextOf(const char* column, const char* nullValue) const {
  const char* value = ValueOf(column);
  return value ? value : nullValue;
}

void CppSQLite3Table::Release() {
  if (results_) sqlite3_free_table(std::exchange(results_, nullptr));
}

// ---- CppSQLite3Statement ----

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), statement_(std::exchange(other.statement_, nullptr)) {}

CppSQLite3Statement::~CppSQLite3Statement() {
  if (statement_) sqlite3_finalize(statement_);
}

void CppSQLite3Statement::Check(int rc) const {
  if (!statement_) Raise(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
  if (rc != SQLITE_OK) Raise(rc, sqlite3_errmsg(db_));
}

void CppSQLite3Statement::Bind(int position, const std::string& text) {
  Check(statement_ ? sqlite3_bind_text(statement_, position, text.data(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT)
                   : SQLITE_OK);
}

void CppSQLite3Statement::Bind(int position, int64_t value) {
  Check(statement_ ? sqlite3_bind_int64(statement_, position, value) : SQLITE_OK);
}

int CppSQLite3Statement::Execute() {
  Check(SQLITE_OK);
  const int rc = sqlite3_step(statement_);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) Raise(rc, sqlite3_errmsg(db_));
  const int changed = sqlite3_changes(db_);
  sqlite3_reset(statement_);
  return changed;
}

CppSQLite3Query CppSQLite3Statement::Query() {
  Check(SQLITE_OK);
  const int rc = sqlite3_step(statement_);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) Raise(rc, sqlite3_errmsg(db_));
  return CppSQLite3Query(db_, std::exchange(statement_, nullptr), rc == SQLITE_DONE);
}

// ---- CppSQLite3DB ----

CppSQLite3DB::~CppSQLite3DB() { CloseFile(); }

void CppSQLite3DB::CheckOpen() const {
  if (!db_) Raise(CPPSQLITE_ERROR, "Database not open");
}

void CppSQLite3DB::OpenFile(const std::string& path) {
  CloseFile();
  sqlite3* db = nullptr;
  const int rc = sqlite3_open(path.c_str(), &db);
  if (rc != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : "";
    if (db) sqlite3_close(db);
    Raise(rc, message.c_str());
  }
  db_ = db;
  SetBusyWait(busyWaitMs_);
}

CppSQLite3DB::HeldLock::HeldLock(CppSQLite3DB& db) : mutex_(db.db_ ? sqlite3_db_mutex(db.db_) : nullptr) {
  if (mutex_) sqlite3_mutex_enter(mutex_);
}

CppSQLite3DB::HeldLock::~HeldLock() {
  if (mutex_) sqlite3_mutex_leave(mutex_);
}

void CppSQLite3DB::CloseFile() {
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

void CppSQLite3DB::SetBusyWait(int milliseconds) {
  busyWaitMs_ = milliseconds;
  if (db_) sqlite3_busy_timeout(db_, busyWaitMs_);
}

int CppSQLite3DB::RunStatement(const std::string& sql) {
  CheckOpen();
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, error, true);
  return sqlite3_changes(db_);
}

int CppSQLite3DB::RunStatement(const std::wstring& sql) { return RunStatement(win::WideToUtf8(sql)); }

CppSQLite3Query CppSQLite3DB::RunQuery(const std::string& sql) {
  CheckOpen();
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
  if (rc != SQLITE_OK) Raise(rc, nullptr);
  if (!statement) Raise(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
  rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE) return CppSQLite3Query(db_, statement, true);
  if (rc == SQLITE_ROW) return CppSQLite3Query(db_, statement, false);
  sqlite3_finalize(statement);
  Raise(rc, sqlite3_errmsg(db_));
}

int CppSQLite3DB::RunScalar(const std::string& sql) {
  CppSQLite3Query query = RunQuery(sql);
  if (query.AtEnd() || query.ColumnCount() < 1) Raise(CPPSQLITE_ERROR, "Invalid scalar query");
  return static_cast<int>(ParseInt64(query.ValueOf(0)));
}

CppSQLite3Table CppSQLite3DB::LoadTable(const std::wstring& sql) {
  CheckOpen();
  char** results = nullptr;
  int rows = 0;
  int columns = 0;
  char* error = nullptr;
  const int rc = sqlite3_get_table(db_, win::WideToUtf8(sql).c_str(), &results, &rows, &columns, &error);
  if (rc != SQLITE_OK) {
    if (results) sqlite3_free_table(results);
    throw CppSQLite3Exception(rc, error, true);
  }
  return CppSQLite3Table(results, rows, columns);
}

bool CppSQLite3DB::HasTable(const char* name) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "select count(*) from sqlite_master where type='table' and name='%s'", name);
  return RunScalar(buffer) > 0;
}

CppSQLite3Statement CppSQLite3DB::Prepare(const std::string& sql) {
  CheckOpen();
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
  if (rc != SQLITE_OK) Raise(rc, nullptr);
  if (!statement) Raise(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
  return CppSQLite3Statement(db_, statement);
}

}  // namespace engine
