// The local journal "filecache.db" of both sync engines: for every item known to be in sync,
// the server-side properties it had then, plus the version of the cloud tree that the journal
// reflects. Every operation catches the database errors itself, logs them and answers a
// failure value; nothing raised by SQLite leaves the class.
//
// Opening never throws a user's journal away for a passing reason: the file is rebuilt only
// when SQLite says it is no database or is corrupt (or its tables have another shape). A
// journal that is busy (another connection holds its lock past the busy wait) or cannot be
// opened (a folder of that name, no access) is left as it is and the open answers 0, so the
// caller drops the journal work of that session instead of losing every row.
//
// The engines keep their own record types; `JournalOf<Record, Fields>` maps one of them onto
// the nine journal columns (`JournalRow`), and `Fields` only copies fields.
#pragma once
#include <cstdint>
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/sqlite_db.h"

namespace engine {

// The columns of a journal row that the engines read and write.
struct JournalRow {
  std::wstring serverPath;  // "\" separators
  uint64_t size = 0;        // local_size
  uint32_t ctime = 0;       // local_ctime, Unix seconds
  uint32_t mtime = 0;       // local_mtime, Unix seconds
  uint32_t attr = 0;        // local_attrs, Windows attribute bits
  uint32_t ver = 0;         // local_ver, the server's version at the last transfer
  std::wstring hash;        // local_fj_hash, lower-case hex; empty for folders
  std::wstring name;        // the last path component
  int32_t isFolder = 0;     // local_dir
};

struct JournalOptions {
  // Reached when building the journal, saving a row or loading the table fails with "corrupt"
  // (11; also given for "not a database", a file overwritten under the engine) or "cannot
  // open" (14); skysync asks its engine thread to rebuild. Empty: those are only logged.
  std::function<void(int code)> onJournalError;
  // How long a statement waits for another connection's lock.
  int busyWaitMs = 60000;
};

class CSyncDB {
 public:
  enum TableKind : int { kTableGlobal = 0, kTableJournal = 1 };

  explicit CSyncDB(JournalOptions options = {}) : options_(std::move(options)) {}
  CSyncDB(const CSyncDB&) = delete;
  CSyncDB& operator=(const CSyncDB&) = delete;
  virtual ~CSyncDB();

  // Opens (or creates) the journal. 1 on success; the result of CreateDB when the file was no
  // database, corrupt or of another shape; 0 when it is busy or cannot be opened (left as is).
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
  void SetOptions(JournalOptions options) { options_ = std::move(options); }

  uint64_t GetTotalSize();
  bool GetRow(const std::wstring& serverPath, JournalRow& row);
  bool FindRowByHash(const std::wstring& hash, JournalRow& row);
  void SaveRow(const JournalRow& row);
  int DeleteEntry(const std::wstring& serverPath);
  // Every row in table order with its key, the server path with ASCII letters folded to lower
  // case, both handed over to keep; 1, or 0 when reading failed part way.
  int ForEachRow(const std::function<void(std::wstring&& key, JournalRow&& row)>& visit);
  // The paths below a folder (case of ASCII letters ignored), never the folder itself; every
  // path for an empty prefix.
  void ListPaths(std::vector<std::wstring>& paths, const std::wstring& prefix);

  // The row key of a path: MD5 of its UTF-8 form with ASCII letters folded to lower case.
  static std::wstring PathHash(const std::wstring& serverPath);
  static std::wstring FoldAscii(std::wstring text);

 private:
  enum class OpenFault { kNone, kRebuild, kLeave };
  OpenFault OpenExisting();
  void ReadGlobal();  // raises the database error
  bool ReadFirstRow(const char* sql, const std::string& value, JournalRow& row);
  void ReportError(int code);

  JournalOptions options_;
  CppSQLite3DB db_;
  std::wstring path_;
  uint32_t version_ = 0;
  bool opened_ = false;
  bool inTransaction_ = false;
  uint32_t beginTick_ = 0;
};

// The journal seen through an engine's own record type. Fields provides
//   static void ToRow(const Record&, JournalRow&);
//   static void FromRow(const JournalRow&, Record&);  // leaves the record's other fields alone
template <class Record, class Fields>
class JournalOf : public CSyncDB {
 public:
  using CSyncDB::CSyncDB;
  // Rows of a load sorted together (on a thread of their own once the run is full).
  static constexpr size_t kLoadRun = 32768;

  bool GetEntry(const std::wstring& serverPath, Record& record) {
    JournalRow row;
    if (!GetRow(serverPath, row)) return false;
    Fields::FromRow(row, record);
    return true;
  }
  bool FindByHash(const std::wstring& hash, Record& record) {
    JournalRow row;
    if (!FindRowByHash(hash, row)) return false;
    Fields::FromRow(row, record);
    return true;
  }
  void SaveEntry(const Record& record) {
    JournalRow row;
    Fields::ToRow(record, row);
    SaveRow(row);
  }
  // Keys are the server paths with ASCII letters folded to lower case; a later row of the same
  // key replaces the earlier. On a failure the map keeps the rows read so far.
  int LoadAllEntries(std::map<std::wstring, Record>& entries) {
    entries.clear();
    // Rows come in table order. They are read in runs; each full run is sorted (its row
    // numbers, not the rows) on a thread of its own while the next rows are read, and the
    // sorted runs are merged into the map, which is built from its end without a search per
    // row. A run's keys do not move once it is full.
    std::vector<std::unique_ptr<std::vector<std::wstring>>> keys;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> orders;
    std::vector<std::thread> sorters;
    std::vector<std::unique_ptr<std::vector<Record>>> records;
    auto sortRun = [](const std::vector<std::wstring>* run, std::vector<uint32_t>* order) {
      order->resize(run->size());
      for (uint32_t i = 0; i < order->size(); ++i) (*order)[i] = i;
      // Rows of the same key stay in table order, so that the later one wins below.
      std::sort(order->begin(), order->end(), [run](uint32_t a, uint32_t b) {
        const int c = (*run)[a].compare((*run)[b]);
        return c < 0 || (c == 0 && a < b);
      });
    };
    const int result = ForEachRow([&](std::wstring&& key, JournalRow&& row) {
      if (keys.empty() || keys.back()->size() == kLoadRun) {
        if (!keys.empty()) {
          orders.push_back(std::make_unique<std::vector<uint32_t>>());
          try {
            sorters.emplace_back(sortRun, keys.back().get(), orders.back().get());
          } catch (const std::system_error&) {
            sortRun(keys.back().get(), orders.back().get());  // no thread to be had: sorted here
          }
        }
        keys.push_back(std::make_unique<std::vector<std::wstring>>());
        keys.back()->reserve(kLoadRun);
        records.push_back(std::make_unique<std::vector<Record>>());
        records.back()->reserve(kLoadRun);
      }
      keys.back()->push_back(std::move(key));
      Fields::FromRow(std::move(row), records.back()->emplace_back());
    });
    if (!keys.empty()) {
      orders.push_back(std::make_unique<std::vector<uint32_t>>());
      sortRun(keys.back().get(), orders.back().get());
    }
    for (std::thread& sorter : sorters) sorter.join();
    // The merge: the smallest head first; of equal keys the earlier run first, so that the
    // later row replaces it.
    struct Head {
      size_t run, at;
    };
    auto after = [&keys, &orders](const Head& x, const Head& y) {
      const int c = (*keys[x.run])[(*orders[x.run])[x.at]].compare((*keys[y.run])[(*orders[y.run])[y.at]]);
      return c > 0 || (c == 0 && x.run > y.run);
    };
    std::priority_queue<Head, std::vector<Head>, decltype(after)> heads(after);
    for (size_t run = 0; run < orders.size(); ++run)
      if (!orders[run]->empty()) heads.push({run, 0});
    while (!heads.empty()) {
      Head head = heads.top();
      heads.pop();
      const uint32_t row = (*orders[head.run])[head.at];
      std::wstring& key = (*keys[head.run])[row];
      Record& record = (*records[head.run])[row];
      if (!entries.empty() && std::prev(entries.end())->first == key)
        std::prev(entries.end())->second = std::move(record);  // a later row of the same key wins
      else
        entries.emplace_hint(entries.end(), std::move(key), std::move(record));
      if (++head.at < orders[head.run]->size()) heads.push(head);
    }
    return result;
  }
};

// The periodic save while the engine works: commits and begins anew once more than the
// interval (seconds; 0 switches it off) has passed since the last save.
class JournalAutoSave {
 public:
  void Step(CSyncDB& journal, uint32_t intervalSeconds);

 private:
  bool started_ = false;
  uint32_t lastTick_ = 0;
};

}  // namespace engine
