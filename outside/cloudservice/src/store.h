// Metadata (SQLite) and content (blocks stored once by SHA-1, see block_store.h) of the cloud service.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "block_store.h"
#include "upload_sessions.h"

namespace cloudservice {

constexpr int64_t kBlockSize = 524288;

struct Account {
  int64_t id = 0;
  std::string qid;
  int64_t totalSize = 0;
  int64_t ver = 0;
  int level = 0;
  int loginCount = 0;
  int64_t lastLoginTime = 0;
  std::string lastLoginIp;
};

struct Node {
  int64_t nid = 0;
  int64_t pid = 0;  // 0: in the root folder
  std::string name;
  bool isDir = false;
  int64_t size = 0;
  std::string fhash;
  int64_t ctime = 0, mtime = 0, attr = 0, ver = 0, nv = 0;
  int status = 0;  // 0 present, 1 deleted
};

// One SQLite connection with its prepared statements, kept by their text and reused
// (preparing a statement costs more than most of the lookups it runs). A statement still in
// use when the same text is asked for again (a nested call) is not shared: another one is
// prepared.
class Connection {
 public:
  enum class Role { kWriter, kReader, kCheckpointer };
  // How long a statement waits for a lock another connection holds.
  static constexpr int kBusyTimeoutMs = 5000;
  Connection(const std::string& path, bool readOnly) : Connection(path, readOnly ? Role::kReader : Role::kWriter) {}
  Connection(const std::string& path, Role role);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  sqlite3* handle() { return db_; }
  void Exec(const char* sql);
  // One statement without bindings from the kept ones (BEGIN, COMMIT, SAVEPOINT ...): these
  // run several times a command, and their parse cost more than their run.
  void RunKept(const char* sql);
  // A prepared statement of `sql`, reset and without bindings; back with Return.
  sqlite3_stmt* Take(const char* sql);
  void Return(const char* sql, sqlite3_stmt* stmt);

 private:
  sqlite3* db_ = nullptr;
  std::mutex cacheMutex_;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
};

// The store's database: one connection for every write (and the reads that must be atomic
// with one), guarded by one lock, and connections for reads that stand alone, taken by one
// thread at a time and needing no lock: in WAL mode they read the last committed state while
// the writer goes on. Every statement is parameterised.
//
// A command that reads and then writes on what it read runs in one write Transaction: while a
// thread has one open, its reads (Reader included) go to the writer and see what it wrote so
// far, and the transactions the store's own calls open inside it become savepoints of it.
// The log is copied back into the database file by a thread of its own, so that a commit never
// waits for that copy and its flush to the disk (the other writers would wait behind it).
// Copies that wait for no one cannot start the log over while writes and reads never pause
// (some reader always still needs its end), so once it holds `logLimitPages` pages the
// checkpointer holds the writers back for a moment, copies it whole and empties it; past four
// times that, the writer empties it itself before it takes the next write.
class Db {
 public:
  // Log pages past which the log is emptied: 32 MiB of 4 KiB pages (each emptying holds the
  // writers back for the copy's last part and its flushes).
  static constexpr int kLogLimitPages = 8192;
  explicit Db(const std::string& path, int logLimitPages = kLogLimitPages);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  void Exec(const char* sql) { writer_.Exec(sql); }
  sqlite3* handle() { return writer_.handle(); }
  std::recursive_mutex& lock() { return mutex_; }
  Connection& writer() { return writer_; }
  // True while this thread has a write transaction open.
  bool WritingHere() const { return writingThread_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
  // Runs `done` once this thread's open write transaction is committed (not at all when it is
  // rolled back), after the writer's lock is let go; at once when none is open.
  void AfterCommit(std::function<void()> done);
  // Runs `work` as one atomic part of a write transaction and returns once it is committed;
  // rethrows what `work` threw (its writes then undone, the others' kept). Writers that come
  // while the writer is busy are served together: one of them runs every waiting one's work,
  // each in a savepoint of its own, in one transaction with one commit, so that the lock and
  // the commit are taken once for the lot and not once by each in turn. Inside a write
  // transaction of this thread, `work` runs at once as a savepoint of it.
  void Write(const std::function<void()>& work);
  // Writers in Write waiting for others or served with others (for tests).
  size_t Waiting();
  // Log pages that wake the checkpointer (fewer when the log's limit is lower).
  static constexpr int kCheckpointPages = 1000;
  // How long the emptying of the log waits, the writers held back, for the readers still
  // reading it (each one command's); past that the log stays until it has grown by its limit
  // again.
  static constexpr int kLogEmptyingWaitMs = 20;
  // The same wait when the writers empty the log themselves, far past its limit.
  static constexpr int kWritersLogEmptyingWaitMs = 250;

  // A read connection for the lease's life (opened when none is free); the writer itself while
  // this thread has a write transaction open; inside CommandReads, the command's own.
  class Reader {
   public:
    explicit Reader(Db& db);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    Connection& connection() { return *connection_; }
    bool onWriter() const { return onWriter_; }
    // In the command's read transaction: a snapshot already.
    bool held() const { return held_; }
    Db& db() { return db_; }

   private:
    Db& db_;
    Connection* connection_;
    bool onWriter_ = false;
    bool held_ = false;
  };

  // For the life of one command on this thread: its reads that stand alone share one read
  // transaction per database, begun at the command's first read there (one snapshot, one
  // lock of the log's shared memory and one start of the page cache, where each statement
  // took its own). A write of this thread (or one made for it in a group) ends that snapshot
  // at the next read, so that what the command reads after its write sees it. Not for a
  // command that waits for other threads' changes. Nested scopes are one.
  class CommandReads {
   public:
    CommandReads();
    ~CommandReads();
    CommandReads(const CommandReads&) = delete;
    CommandReads& operator=(const CommandReads&) = delete;
  };

 private:
  friend class Transaction;
  static int OnWalCommit(void* self, sqlite3*, const char*, int pages);
  static int OnCommit(void* self);
  // This thread's command snapshot of this database, if any, is to be begun again.
  void HeldReadGoesStale();
  Connection* TakeReader();
  void GiveBackReader(Connection* connection);
  void Checkpoints();
  // Copies the whole log into the database and empties it, the writers held back; false when
  // readers still read it after `waitMs`.
  bool EmptyLog(Connection& connection, int waitMs);
  // After a write, on the writer: EmptyLog once the log is four times past its limit.
  void EmptyLogIfFarPastItsLimit();
  // Ends this thread's command snapshot of this database, if any, before it waits for the
  // writer: a snapshot kept while waiting would keep the log from being emptied.
  void EndHeldReadBeforeWaiting();

  std::string path_;
  const int logLimitPages_;
  Connection writer_;
  std::recursive_mutex mutex_;
  std::atomic<std::thread::id> writingThread_{};
  int depth_ = 0;                                    // nesting of the open write transaction (under mutex_)
  std::vector<std::function<void()>> afterCommit_;  // under mutex_
  struct Job {
    const std::function<void()>* work;
    std::exception_ptr error;
    bool done = false;
    std::condition_variable wake;  // under queueMutex_
  };
  static constexpr int kLeadRounds = 4;
  static void RunPart(Db& db, Job& job);
  void RunBatch(const std::vector<Job*>& batch);
  std::mutex queueMutex_;
  std::condition_variable queueCv_;
  std::vector<Job*> queue_;  // writers waiting to be served
  bool leading_ = false;     // a writer serves the queue
  size_t waiting_ = 0;       // writers queued and not yet served
  std::mutex readersMutex_;
  std::vector<std::unique_ptr<Connection>> readers_;
  std::vector<Connection*> freeReaders_;
  std::atomic<int> logPages_{0};  // pages in the log after the last commit
  int writersEmptyAt_ = 0;         // after a failed EmptyLogIfFarPastItsLimit (under mutex_)
  std::mutex checkpointRun_;  // one checkpoint at a time (a second would fail at once); after mutex_
  std::mutex checkpointMutex_;
  std::condition_variable checkpointCv_;
  bool checkpointDue_ = false;
  bool stopping_ = false;
  std::thread checkpointer_;
};

// BEGIN at its making; COMMIT when told, else ROLLBACK when it goes (a statement that threw
// leaves no transaction open on the connection). On a reader it holds one snapshot. A write
// transaction takes the writer's lock for its life; made while this thread has one open, it
// is a savepoint inside that one (its commit a release, its end without one a rollback to it).
class Transaction {
 public:
  explicit Transaction(Db::Reader& reader);
  explicit Transaction(Db& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  void Begin();
  Connection& connection_;
  Db* db_ = nullptr;  // a write transaction
  std::unique_lock<std::recursive_mutex> lock_;
  int level_ = 0;  // 1: the outermost write transaction; above: a savepoint
  size_t toldBefore_ = 0;  // a savepoint: the changes to tell that were there at its start
  bool open_ = true;
};

class Stmt {
 public:
  Stmt(Db& db, const char* sql);  // on the writer: the caller holds db.lock()
  Stmt(Db::Reader& reader, const char* sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  Stmt& Bind(int index, int64_t value);
  Stmt& Bind(int index, const std::string& value);
  bool Step();  // true while a row is there
  void Run();   // runs to the end
  int64_t Int(int column);
  std::string Text(int column);

 private:
  Connection& owner_;
  const char* sql_;
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
};

enum class NameCheck { kOk, kInvalid, kTooLong };
NameCheck CheckName(const std::string& name);
// "/a/b/" -> {"a", "b"}; empty components dropped.
std::vector<std::string> SplitPath(const std::string& path);

class Store {
 public:
  explicit Store(const std::string& dataDir);

  // Accounts. q and t are the sign-in cookie values; t and the password are kept hashed.
  std::optional<Account> CreateAccount(const std::string& qid, const std::string& password, int64_t totalSize,
                                       std::string* q, std::string* t);
  std::optional<Account> AccountByCookies(const std::string& q, const std::string& t);
  std::optional<Account> AccountByPassword(const std::string& qid, const std::string& password, std::string* q,
                                           std::string* t);
  std::optional<Account> AccountById(int64_t id);
  std::optional<Account> AccountByQid(const std::string& qid);
  void RecordLogin(int64_t id, const std::string& ip, int64_t now);
  int64_t UsedSize(int64_t account);
  int64_t NodeCount(int64_t account);
  // Space given to the account (a reward): its total grows by `bytes`; the new total.
  int64_t AddTotalSize(int64_t account, int64_t bytes);
  // The account's new-user task rewards (kept with the account: a reward given is not
  // offered again after a restart). RewardNewUserTask marks the task given and adds its
  // `reward` to the account's total in one write; true when it was not given before.
  bool NewUserTaskRewarded(int64_t account, int task);
  bool RewardNewUserTask(int64_t account, int task, int64_t reward);
  // The account's daily sign-in (kept with the account like the rewards, so that a restart
  // does not offer the day's sign-in again): the day (Unix days) of the last one, -1 for none,
  // and how many there were.
  struct SignIns {
    int64_t lastDay = -1;
    int64_t count = 0;
  };
  SignIns SignInsOf(int64_t account);
  // Signs the account in for `day` and adds `award` to its total in one write; false when it
  // signed in that day already.
  bool SignIn(int64_t account, int64_t day, int64_t award);
  // A reward task of the suite's privileges, given once: marks it and adds `award` in one
  // write; the new total, or nothing when the task was given before.
  std::optional<int64_t> RewardPrivilege(int64_t account, const std::string& task, int64_t award);

  // Tree. Paths are server paths ("/a/b" or "/a/b/").
  std::optional<Node> Resolve(int64_t account, const std::string& path);
  std::optional<Node> NodeById(int64_t account, int64_t nid);
  std::optional<Node> Child(int64_t account, int64_t pid, const std::string& name);
  std::vector<Node> Children(int64_t account, int64_t pid);
  // Marks a change of the account and answers its new version.
  int64_t Bump(int64_t account);
  int64_t InsertNode(int64_t account, Node node);  // sets ver/nv by a bump; returns nid
  void UpdateNode(int64_t account, const Node& node);  // bumps and stores
  // A file's content that an upload replaced stays as one of the file's earlier versions
  // (table "versions", oldest first), as the service keeps them for the file's history.
  void KeepVersion(int64_t account, const Node& replaced);
  void DeleteTree(int64_t account, int64_t nid, int64_t nv);
  // Nodes in nid order after a nid (present ones only).
  std::vector<Node> ListPresent(int64_t account, int64_t afterNid, int count);
  // Changes after (nv, nid), in (nv, nid) order, deleted ones included.
  std::vector<Node> ListChanges(int64_t account, int64_t afterNv, int64_t afterNid, int count);
  std::string PathOf(int64_t account, const Node& node);

  // Files and blocks.
  bool HasBlock(const std::string& hash);
  bool PutBlock(const std::string& hash, const std::string& data);  // data must hash to hash
  bool GetBlock(const std::string& hash, std::string* data);
  bool HasFile(const std::string& fhash, int64_t size);
  void PutFile(const std::string& fhash, int64_t size, const std::vector<BlockRef>& blocks);
  // The content is held (kept with the upload sessions until a file is placed with it, when
  // the store does not have it yet), then SetTicketEtk of the ticket tk.
  void CommitFile(const std::string& tk, const std::string& fhash, int64_t size, const std::vector<BlockRef>& blocks,
                  const std::string& etk);
  std::vector<BlockRef> FileBlocks(const std::string& fhash);

  // Upload tickets and transfers: in memory (see upload_sessions.h), as they last for one
  // upload's requests; what an upload stores is in the database.
  void PutTicket(const UploadTicket& ticket);
  std::optional<UploadTicket> Ticket(int64_t account, const std::string& tk);
  void SetTicketEtk(const std::string& tk, const std::string& etk);
  void PutTransfer(const std::string& tid, int64_t account, const std::string& tk, const std::string& sessKey,
                   const std::vector<BlockRef>& blocks);
  bool Transfer(const std::string& tid, int64_t account, std::string* tk, std::vector<BlockRef>* blocks,
                std::string* sessKey = nullptr);
  // One block of a transfer by its index (the block request reads no other); false when the
  // transfer is unknown, `block` left empty (index 0) when it has no such block.
  bool TransferBlock(const std::string& tid, int64_t account, int64_t index, std::string* sessKey, BlockRef* block);

  Db& db() { return db_; }
  const std::string& dataDir() const { return dataDir_; }

  // Called after every Bump with the account id.
  std::function<void(int64_t)> onChange;

 private:
  Node ReadNode(Stmt& s);
  int64_t BumpLocked(int64_t account);  // under the lock, telling no one
  void TellChange(int64_t account);     // onChange, once the change is committed
  // In a placement's write: content that waited with the upload sessions goes into the store.
  void StoreContentOf(const Node& node);
  void PutFileLocked(const std::string& fhash, int64_t size, const std::vector<BlockRef>& blocks);

  std::string dataDir_;
  Db db_;
  UploadSessions uploads_;
  BlockStore blocks_;
};

}  // namespace cloudservice
