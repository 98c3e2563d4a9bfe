// The local journal "filecache.db": for every item known to be in sync, the server-side
// properties it had then, plus the version of the cloud tree that the journal reflects.
// Every operation catches the database errors itself, logs them and answers a failure value.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/cloud_node.h"
#include "engine/sqlite_db.h"

namespace skyapi {

class CSyncDB {
 public:
  enum TableKind : int { kTableGlobal = 0, kTableJournal = 1 };

  CSyncDB() = default;
  CSyncDB(const CSyncDB&) = delete;
  CSyncDB& operator=(const CSyncDB&) = delete;
  virtual ~CSyncDB();

  // Opens (or creates) the journal; a file that cannot be opened or read is replaced by a
  // new empty journal. 1, or the result of CreateDB.
  int Open(const std::wstring& path);
  void Close();
  int CreateDB();
  int BuildTable(int kind);
  void LoadGlobal();

  bool IsOpen() const { return db_.IsOpen(); }
  bool WasOpened() const { return opened_; }
  const std::wstring& Path() const { return path_; }
  uint32_t GetVersion() const { return version_; }
  void SetVersion(uint32_t version);
  bool InTransaction() const { return inTransaction_; }
  void BeginTransaction();
  int CommitTransaction();

  uint64_t GetTotalSize();
  bool GetEntry(const std::wstring& serverPath, CloudNode& node);
  bool FindByHash(const std::wstring& hash, CloudNode& node);
  void SaveEntry(const CloudNode& node);
  int DeleteEntry(const std::wstring& serverPath);
  // Keys are the server paths with ASCII letters folded to lower case.
  int LoadAllEntries(std::map<std::wstring, CloudNode>& entries);
  void ListPaths(std::vector<std::wstring>& paths, const std::wstring& prefix);

  // The row key of a path: MD5 of its UTF-8 form with ASCII letters folded to lower case.
  static std::wstring PathHash(const std::wstring& serverPath);

 private:
  void ReadGlobal();  // raises the database error
  // The first row of a statement with one bound value.
  bool ReadFirstRow(const char* sql, const std::string& value, CloudNode& node);

  engine::CppSQLite3DB db_;
  std::wstring path_;
  uint32_t version_ = 0;
  bool opened_ = false;
  bool inTransaction_ = false;
  uint32_t beginTick_ = 0;
};

// The periodic save of the journal: commits and begins anew once more than the interval
// (seconds; 0 switches it off) has passed since the last save.
class JournalAutoSave {
 public:
  void Step(CSyncDB& journal, uint32_t intervalSeconds);

 private:
  bool started_ = false;
  uint32_t lastTick_ = 0;
};

}  // namespace skyapi
