// A thin object layer over SQLite: a connection, a forward-only query, a fully fetched
// table and prepared statements with bound values. Every failure is raised as one
// exception type carrying SQLite's code and a composed message "<name>[<code>]: <text>".
// Text arguments are UTF-8 unless an entry point takes wide text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_mutex;

namespace engine {

constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception {
 public:
  CppSQLite3Exception(int code, const char* message, bool freeMessage);
  CppSQLite3Exception(const CppSQLite3Exception& other);
  CppSQLite3Exception& operator=(const CppSQLite3Exception& other);
  virtual ~CppSQLite3Exception();

  int Code() const { return code_; }
  const char* Message() const { return message_.c_str(); }
  const std::wstring& WideMessage() const { return wide_; }
  static const char* CodeName(int code);

 private:
  int code_ = 0;
  std::string message_;
  std::wstring wide_;
};

class CppSQLite3Query {
 public:
  CppSQLite3Query() = default;
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool atEnd, bool owns = true);
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  virtual ~CppSQLite3Query();

  int ColumnCount() const;
  bool AtEnd() const;
  // Text of a column of the current row; null for SQL NULL.
  const char* ValueOf(int column) const;
  // The index of a column by its exact name; raises when there is none.
  int ColumnIndex(const char* name) const;
  const char* ValueOf(const char* name) const { return ValueOf(ColumnIndex(name)); }
  int64_t Int64Of(const char* name, int64_t nullValue) const;
  std::string TextOf(const char* name, const char* nullValue = "") const;
  // By column index, for loops over many rows: the text ("" for NULL) and the number.
  const char* TextAt(int column) const;
  int64_t Int64At(int column, int64_t nullValue) const;
  void NextRow();
  void Release();

 private:
  void CheckStatement() const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
  bool atEnd_ = true;
  int columns_ = 0;
  bool owns_ = false;
};

class CppSQLite3Table {
 public:
  CppSQLite3Table() = default;
  CppSQLite3Table(char** results, int rows, int columns);
  CppSQLite3Table(CppSQLite3Table&& other) noexcept;
  CppSQLite3Table& operator=(CppSQLite3Table&& other) noexcept;
  CppSQLite3Table(const CppSQLite3Table&) = delete;
  CppSQLite3Table& operator=(const CppSQLite3Table&) = delete;
  virtual ~CppSQLite3Table();

  int RowCount() const;
  int ColumnCount() const;
  void SelectRow(int index);
  const char* ValueOf(const char* column) const;
  bool IsNull(const char* column) const { return ValueOf(column) == nullptr; }
  int IntOf(const char* column, int nullValue) const;
  int64_t Int64Of(const char* column, int64_t nullValue) const;
  const char* TextOf(const char* column, const char* nullValue) const;
  void Release();

 private:
  void CheckResults() const;

  char** results_ = nullptr;
  int rows_ = 0;
  int columns_ = 0;
  int current_ = 0;
};

// A prepared statement with values bound by position (from 1).
class CppSQLite3Statement {
 public:
  CppSQLite3Statement(sqlite3* db, sqlite3_stmt* statement);
  CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement(const CppSQLite3Statement&) = delete;
  CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
  virtual ~CppSQLite3Statement();

  void Bind(int position, const std::string& text);
  void Bind(int position, int64_t value);
  // Runs a statement without rows; the number of rows changed.
  int Execute();
  // Runs it as a query; the statement then belongs to the query.
  CppSQLite3Query Query();

 private:
  void Check(int rc) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

class CppSQLite3DB {
 public:
  CppSQLite3DB() = default;
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
  virtual ~CppSQLite3DB();

  void OpenFile(const std::string& path);
  void CloseFile();
  bool IsOpen() const { return db_ != nullptr; }
  void SetBusyWait(int milliseconds);
  int RunStatement(const std::string& sql);
  int RunStatement(const std::wstring& sql);
  CppSQLite3Query RunQuery(const std::string& sql);
  int RunScalar(const std::string& sql);
  CppSQLite3Table LoadTable(const std::wstring& sql);
  bool HasTable(const char* name);
  CppSQLite3Statement Prepare(const std::string& sql);

  // Holds the connection's own lock from its making to its end: the calls in between enter
  // it again on this thread instead of each taking it (a long read makes some ten column
  // calls a row); other threads using the connection wait meanwhile. Nothing when not open.
  class HeldLock {
   public:
    explicit HeldLock(CppSQLite3DB& db);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

   private:
    sqlite3_mutex* mutex_;
  };

 private:
  void CheckOpen() const;

  sqlite3* db_ = nullptr;
  int busyWaitMs_ = 60000;
};

}  // namespace engine
