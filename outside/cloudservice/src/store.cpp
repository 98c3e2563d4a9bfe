#include "store.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "wire.h"

namespace fs = std::filesystem;

namespace cloudservice {

namespace {

// The read transactions of the command that runs on this thread (Db::CommandReads): one per
// database it read, on a read connection of that database kept for the command.
struct HeldRead {
  Db* db;
  Connection* connection;
  int leases;  // Readers on it now
  bool stale;  // this thread wrote since it began: begin it again at the next outer read
};
thread_local int tCommandDepth = 0;
thread_local std::vector<HeldRead> tHeldReads;

HeldRead* FindHeldRead(const Db* db) {
  for (auto& held : tHeldReads)
    if (held.db == db) return &held;
  return nullptr;
}

}  // namespace

Connection::Connection(const std::string& path, Role role) {
  // SQLite's memory statistics take one lock of the whole process at every allocation, which
  // every connection's statements then wait on; the service never reads them.
  static std::once_flag configured;
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  // Each connection serves one thread at a time (the writer under the store's lock, a reader
  // by its lease, the checkpointer on its own thread).
  const bool readOnly = role == Role::kReader;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (readOnly ? 0 : SQLITE_OPEN_CREATE);
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    throw std::runtime_error("cannot open " + path);
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  if (readOnly) {
    Exec("PRAGMA query_only=1");
  } else if (role == Role::kWriter) {
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    // Copied back by the checkpointer, not by the commit that filled the log.
    Exec("PRAGMA wal_autocheckpoint=0");
  } else {
    Exec("PRAGMA synchronous=NORMAL");
  }
}

Connection::~Connection() {
  for (auto& [sql, stmts] : idle_)
    for (sqlite3_stmt* stmt : stmts) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

void Connection::Exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err ? err : "sqlite error";
    sqlite3_free(err);
    throw std::runtime_error(message);
  }
}

void Connection::RunKept(const char* sql) {
  sqlite3_stmt* stmt = Take(sql);
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::string message = sqlite3_errmsg(db_);
    Return(sql, stmt);
    throw std::runtime_error(message);
  }
  Return(sql, stmt);
}

sqlite3_stmt* Connection::Take(const char* sql) {
  {
    std::lock_guard<std::mutex> hold(cacheMutex_);
    auto it = idle_.find(sql);
    if (it != idle_.end() && !it->second.empty()) {
      sqlite3_stmt* stmt = it->second.back();
      it->second.pop_back();
      return stmt;
    }
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    throw std::runtime_error(sqlite3_errmsg(db_));
  }
  return stmt;
}

void Connection::Return(const char* sql, sqlite3_stmt* stmt) {
  // Reset ends the statement's read, so that a reader's next one sees the latest commit.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  std::lock_guard<std::mutex> hold(cacheMutex_);
  idle_[sql].push_back(stmt);
}

// The writer is opened first: it makes the file and turns it to WAL mode.
Db::Db(const std::string& path, int logLimitPages)
    : path_(path), logLimitPages_(logLimitPages), writer_(path, Connection::Role::kWriter) {
  sqlite3_wal_hook(writer_.handle(), &Db::OnWalCommit, this);
  sqlite3_commit_hook(writer_.handle(), &Db::OnCommit, this);
  checkpointer_ = std::thread([this] { Checkpoints(); });
}

Db::~Db() {
  {
    std::lock_guard<std::mutex> hold(checkpointMutex_);
    stopping_ = true;
  }
  checkpointCv_.notify_one();
  checkpointer_.join();
}

// On the writer's thread, after each commit, with the pages now in the log.
int Db::OnWalCommit(void* self, sqlite3*, const char*, int pages) {
  auto* db = static_cast<Db*>(self);
  db->logPages_.store(pages, std::memory_order_relaxed);
  if (pages >= std::min(kCheckpointPages, db->logLimitPages_)) {
    {
      std::lock_guard<std::mutex> hold(db->checkpointMutex_);
      db->checkpointDue_ = true;
    }
    db->checkpointCv_.notify_one();
  }
  return SQLITE_OK;
}

// On the thread that commits, before the commit: also for a single statement on the writer
// outside a transaction.
int Db::OnCommit(void* self) {
  static_cast<Db*>(self)->HeldReadGoesStale();
  return 0;
}

void Db::HeldReadGoesStale() {
  if (HeldRead* held = FindHeldRead(this)) held->stale = true;
}

void Db::EndHeldReadBeforeWaiting() {
  HeldRead* held = FindHeldRead(this);
  if (!held) return;
  if (held->leases > 0) {
    held->stale = true;  // a statement still reads on it: it ends at the next read after the write
    return;
  }
  // Begun again at once but without a snapshot: that is taken at the next read, after the write.
  held->connection->RunKept("COMMIT");
  held->connection->RunKept("BEGIN");
  held->stale = false;
}

// Passive checkpoints: they copy what no reader still needs and wait for no one; the writer
// starts the log over once it was copied whole. A log that grew to its limit all the same is
// emptied; one that could not be is tried again once it has grown by the limit once more.
void Db::Checkpoints() {
  std::unique_ptr<Connection> connection;
  int emptyAt = logLimitPages_;
  std::unique_lock<std::mutex> hold(checkpointMutex_);
  for (;;) {
    checkpointCv_.wait(hold, [&] { return checkpointDue_ || stopping_; });
    if (stopping_) return;
    checkpointDue_ = false;
    hold.unlock();
    try {
      if (!connection) connection = std::make_unique<Connection>(path_, Connection::Role::kCheckpointer);
      int logPages = 0;
      {
        std::lock_guard<std::mutex> one(checkpointRun_);
        sqlite3_wal_checkpoint_v2(connection->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, nullptr);
      }
      if (logPages < logLimitPages_) {
        emptyAt = logLimitPages_;
      } else if (logPages >= emptyAt) {
        emptyAt = EmptyLog(*connection, kLogEmptyingWaitMs) ? logLimitPages_ : logPages + logLimitPages_;
      }
    } catch (const std::exception&) {
      // Not opened: the next full log tries again.
    }
    hold.lock();
  }
}

namespace {

// The wait for the readers while the log is emptied, the writers held back: short tries until
// a deadline (the connection's usual wait sleeps ever longer between its tries).
int WaitUntilDeadline(void* deadline, int) {
  if (std::chrono::steady_clock::now() >= *static_cast<std::chrono::steady_clock::time_point*>(deadline)) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(100));
  return 1;
}

}  // namespace

// Under the writer's lock no commit adds to the log, so the copy can catch up with its end:
// first as far as the readers allow, waiting for no one (the copy's flushes to the disk take
// what time it takes), then the rest, waiting briefly for the readers of older snapshots.
// Readers go on meanwhile: those that begin once it is copied read the database file alone,
// and the log is emptied as soon as the ones that began before have ended.
bool Db::EmptyLog(Connection& connection, int waitMs) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  std::lock_guard<std::mutex> one(checkpointRun_);
  sqlite3* handle = connection.handle();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    int logPages = 0, copied = 0;
    sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
    if (copied >= logPages || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  deadline = std::max(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs / 4));
  sqlite3_busy_handler(handle, &WaitUntilDeadline, &deadline);
  const int rc = sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(handle, Connection::kBusyTimeoutMs);
  if (rc != SQLITE_OK) return false;
  logPages_.store(0, std::memory_order_relaxed);
  return true;
}

// The checkpointer keeps the log near its limit while the disk keeps up with the writes; when
// it does not, the writers empty the log themselves past four times the limit, as the log
// would otherwise outgrow any bound (and, once that failed, past the size it failed at and the
// limit once more). They wait longer for the readers than the checkpointer does: readers
// slower than its wait (a long listing, a loaded machine) would otherwise keep every try from
// emptying it. A snapshot this thread's own command still reads on is not waited for.
void Db::EmptyLogIfFarPastItsLimit() {
  if (logPages_.load(std::memory_order_relaxed) < 4 * logLimitPages_) return;
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (depth_ > 0) return;  // inside this thread's own write transaction
  const int logPages = logPages_.load(std::memory_order_relaxed);
  if (logPages < std::max(4 * logLimitPages_, writersEmptyAt_)) return;
  const HeldRead* held = FindHeldRead(this);
  const bool ownSnapshot = held != nullptr && held->leases > 0;
  writersEmptyAt_ =
      EmptyLog(writer_, ownSnapshot ? kLogEmptyingWaitMs : kWritersLogEmptyingWaitMs) ? 0 : logPages + logLimitPages_;
}

void Db::AfterCommit(std::function<void()> done) {
  if (WritingHere()) {
    afterCommit_.push_back(std::move(done));  // this thread holds the lock
  } else {
    done();
  }
}

void Db::RunPart(Db& db, Job& job) {
  try {
    Transaction part(db);
    (*job.work)();
    part.Commit();
  } catch (...) {
    job.error = std::current_exception();
  }
}

void Db::Write(const std::function<void()>& work) {
  // Another writer may commit this work: the commit hook would then run on its thread.
  EndHeldReadBeforeWaiting();
  Job job{&work, nullptr, false, {}};
  // Nobody writes (or this thread holds the lock already): no one to wait for.
  if (mutex_.try_lock()) {
    std::lock_guard<std::recursive_mutex> held(mutex_, std::adopt_lock);
    RunPart(*this, job);
  } else {
    std::unique_lock<std::mutex> queued(queueMutex_);
    queue_.push_back(&job);
    ++waiting_;
    job.wake.wait(queued, [&] { return job.done || !leading_; });
    if (!job.done) {
      // This writer serves the queue, its own work among it, and goes on with those that came
      // meanwhile (a few rounds), so that the lead is not handed over after every commit.
      leading_ = true;
      for (int round = 0; round < kLeadRounds && !queue_.empty(); ++round) {
        std::vector<Job*> batch;
        batch.swap(queue_);
        queued.unlock();
        RunBatch(batch);
        queued.lock();
        // Each served writer is woken alone; it may go (and its job with it) once the lock is free.
        waiting_ -= batch.size();
        for (Job* served : batch) {
          served->done = true;
          served->wake.notify_one();
        }
      }
      leading_ = false;
      if (!queue_.empty()) queue_.front()->wake.notify_one();  // the next one leads
    }
  }
  EmptyLogIfFarPastItsLimit();
  if (job.error) std::rethrow_exception(job.error);
}

size_t Db::Waiting() {
  std::lock_guard<std::mutex> queued(queueMutex_);
  return waiting_;
}

void Db::RunBatch(const std::vector<Job*>& batch) {
  try {
    Transaction all(*this);
    for (Job* job : batch) RunPart(*this, *job);
    all.Commit();
  } catch (...) {
    // Not begun or not committed: none of them is in.
    for (Job* job : batch)
      if (!job->error) job->error = std::current_exception();
  }
}

Connection* Db::TakeReader() {
  {
    std::lock_guard<std::mutex> hold(readersMutex_);
    if (!freeReaders_.empty()) {
      Connection* connection = freeReaders_.back();
      freeReaders_.pop_back();
      return connection;
    }
  }
  auto opened = std::make_unique<Connection>(path_, true);
  Connection* connection = opened.get();
  std::lock_guard<std::mutex> hold(readersMutex_);
  readers_.push_back(std::move(opened));
  return connection;
}

void Db::GiveBackReader(Connection* connection) {
  std::lock_guard<std::mutex> hold(readersMutex_);
  freeReaders_.push_back(connection);
}

Db::Reader::Reader(Db& db) : db_(db), connection_(nullptr) {
  if (db.WritingHere()) {
    connection_ = &db.writer_;
    onWriter_ = true;
    return;
  }
  if (tCommandDepth > 0) {
    HeldRead* held = FindHeldRead(&db);
    if (!held) {
      Connection* connection = db.TakeReader();
      try {
        connection->RunKept("BEGIN");  // the snapshot is taken at the first read
      } catch (...) {
        db.GiveBackReader(connection);
        throw;
      }
      tHeldReads.push_back({&db, connection, 0, false});
      held = &tHeldReads.back();
    } else if (held->stale && held->leases == 0) {
      // Every statement on it is reset (their Readers are gone): a read transaction ends
      // without a word about them. One that has not read yet has no snapshot to end.
      if (sqlite3_txn_state(held->connection->handle(), nullptr) != SQLITE_TXN_NONE) {
        held->connection->RunKept("COMMIT");
        held->connection->RunKept("BEGIN");
      }
      held->stale = false;
    }
    // A Reader still open from before this thread's write keeps its snapshot; a new one then
    // reads on a connection of its own, as outside a command, and sees the write.
    if (!held->stale) {
      ++held->leases;
      connection_ = held->connection;
      held_ = true;
      return;
    }
  }
  connection_ = db.TakeReader();
}

Db::Reader::~Reader() {
  if (onWriter_) return;
  if (held_) {
    if (HeldRead* held = FindHeldRead(&db_)) --held->leases;
    return;
  }
  db_.GiveBackReader(connection_);
}

Db::CommandReads::CommandReads() { ++tCommandDepth; }

Db::CommandReads::~CommandReads() {
  if (--tCommandDepth > 0) return;
  std::vector<HeldRead> held;
  held.swap(tHeldReads);
  for (auto& read : held) {
    try {
      read.connection->RunKept("COMMIT");
    } catch (const std::exception&) {
      sqlite3_exec(read.connection->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    read.db->GiveBackReader(read.connection);
  }
}

Transaction::Transaction(Db::Reader& reader) : connection_(reader.connection()) {
  if (reader.held()) {
    open_ = false;  // the command's read transaction is the snapshot
    return;
  }
  if (reader.onWriter()) {
    db_ = &reader.db();
    lock_ = std::unique_lock<std::recursive_mutex>(db_->mutex_);
  }
  Begin();
}

Transaction::Transaction(Db& db) : connection_(db.writer()), db_(&db), lock_(db.mutex_) { Begin(); }

void Transaction::Begin() {
  if (!db_) {
    connection_.RunKept("BEGIN");
    return;
  }
  if (db_->depth_ > 0) {
    const std::string savepoint = "SAVEPOINT s" + std::to_string(db_->depth_ + 1);
    connection_.RunKept(savepoint.c_str());
    level_ = ++db_->depth_;
    toldBefore_ = db_->afterCommit_.size();
    return;
  }
  // A write takes the write lock at once, where the busy wait applies: a deferred transaction
  // that read first and then wrote would get "database is locked" at once while a reader
  // briefly held that lock, without waiting.
  connection_.RunKept("BEGIN IMMEDIATE");
  level_ = db_->depth_ = 1;
  db_->writingThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

Transaction::~Transaction() {
  if (!open_) return;
  sqlite3* handle = connection_.handle();
  if (level_ > 1) {
    const std::string back = "ROLLBACK TO s" + std::to_string(level_) + "; RELEASE s" + std::to_string(level_);
    sqlite3_exec(handle, back.c_str(), nullptr, nullptr, nullptr);
    --db_->depth_;
    db_->afterCommit_.resize(toldBefore_);  // what it changed is undone: nothing to tell
    return;
  }
  sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
  if (db_) {
    db_->depth_ = 0;
    db_->writingThread_.store(std::thread::id(), std::memory_order_relaxed);
    db_->afterCommit_.clear();
  }
}

void Transaction::Commit() {
  if (!open_) return;
  if (level_ > 1) {
    const std::string release = "RELEASE s" + std::to_string(level_);
    connection_.RunKept(release.c_str());
    --db_->depth_;
    open_ = false;
    return;
  }
  connection_.RunKept("COMMIT");
  open_ = false;
  if (!db_) return;
  db_->depth_ = 0;
  db_->writingThread_.store(std::thread::id(), std::memory_order_relaxed);
  std::vector<std::function<void()>> told;
  told.swap(db_->afterCommit_);
  lock_.unlock();
  for (auto& done : told) done();
}

Stmt::Stmt(Db& db, const char* sql) : owner_(db.writer()), sql_(sql), stmt_(owner_.Take(sql)), db_(owner_.handle()) {}
Stmt::Stmt(Db::Reader& reader, const char* sql)
    : owner_(reader.connection()), sql_(sql), stmt_(owner_.Take(sql)), db_(owner_.handle()) {}
Stmt::~Stmt() { owner_.Return(sql_, stmt_); }
Stmt& Stmt::Bind(int index, int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}
Stmt& Stmt::Bind(int index, const std::string& value) {
  sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  return *this;
}
bool Stmt::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw std::runtime_error(sqlite3_errmsg(db_));
}
void Stmt::Run() {
  while (Step()) {
  }
}
int64_t Stmt::Int(int column) { return sqlite3_column_int64(stmt_, column); }
std::string Stmt::Text(int column) {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
              : std::string();
}

NameCheck CheckName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return NameCheck::kInvalid;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) {
      return NameCheck::kInvalid;
    }
  }
  // Names go back out in documents that declare UTF-8.
  if (!ValidUtf8(name)) return NameCheck::kInvalid;
  if (name.size() > 255) return NameCheck::kTooLong;
  return NameCheck::kOk;
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    if (end > pos) out.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

Store::Store(const std::string& dataDir)
    : dataDir_(dataDir),
      db_((fs::create_directories(dataDir), dataDir + "/meta.db")),
      blocks_(dataDir + "/blocks") {
  db_.Exec(R"(
    CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY AUTOINCREMENT, qid TEXT UNIQUE NOT NULL, salt TEXT NOT NULL,
      pwd TEXT NOT NULL, q TEXT UNIQUE NOT NULL, t_hash TEXT NOT NULL, total_size INTEGER NOT NULL, ver INTEGER NOT NULL DEFAULT 1,
      level INTEGER NOT NULL DEFAULT 1, login_count INTEGER NOT NULL DEFAULT 0, last_login_time INTEGER NOT NULL DEFAULT 0,
      last_login_ip TEXT NOT NULL DEFAULT '');
    CREATE TABLE IF NOT EXISTS nodes(nid INTEGER PRIMARY KEY AUTOINCREMENT, account INTEGER NOT NULL, pid INTEGER NOT NULL,
      name TEXT NOT NULL COLLATE NOCASE, is_dir INTEGER NOT NULL, size INTEGER NOT NULL, fhash TEXT NOT NULL, ctime INTEGER,
      mtime INTEGER, attr INTEGER, ver INTEGER, nv INTEGER, status INTEGER NOT NULL DEFAULT 0);
    CREATE INDEX IF NOT EXISTS nodes_child ON nodes(account, pid, name);
    CREATE INDEX IF NOT EXISTS nodes_change ON nodes(account, nv, nid);
    CREATE TABLE IF NOT EXISTS files(fhash TEXT NOT NULL, size INTEGER NOT NULL, PRIMARY KEY(fhash, size));
    CREATE TABLE IF NOT EXISTS file_blocks(fhash TEXT NOT NULL, idx INTEGER NOT NULL, bhash TEXT NOT NULL, bsize INTEGER NOT NULL,
      boffset INTEGER NOT NULL, PRIMARY KEY(fhash, idx));
    CREATE TABLE IF NOT EXISTS new_user_tasks(account INTEGER NOT NULL, task INTEGER NOT NULL, PRIMARY KEY(account, task));
    CREATE TABLE IF NOT EXISTS sign_ins(account INTEGER PRIMARY KEY, last_day INTEGER NOT NULL, count INTEGER NOT NULL);
    CREATE TABLE IF NOT EXISTS privileges(account INTEGER NOT NULL, task TEXT NOT NULL, PRIMARY KEY(account, task));
    CREATE TABLE IF NOT EXISTS versions(account INTEGER NOT NULL, nid INTEGER NOT NULL, ver INTEGER NOT NULL,
      fhash TEXT NOT NULL, size INTEGER NOT NULL, ctime INTEGER, mtime INTEGER, attr INTEGER);
    CREATE INDEX IF NOT EXISTS versions_node ON versions(account, nid);
  )");
  // Each account's used size and present node count, kept by triggers on every change of
  // the nodes: an upload address request asks for the used size, and summing the account's
  // nodes each time made every upload slower as the account filled.
  db_.Exec(R"(
    CREATE TABLE IF NOT EXISTS usage(account INTEGER PRIMARY KEY, used INTEGER NOT NULL DEFAULT 0,
      nodes INTEGER NOT NULL DEFAULT 0);
    CREATE TRIGGER IF NOT EXISTS nodes_usage_insert AFTER INSERT ON nodes BEGIN
      INSERT OR IGNORE INTO usage(account) VALUES(NEW.account);
      UPDATE usage SET used = used + (CASE WHEN NEW.status=0 AND NEW.is_dir=0 THEN NEW.size ELSE 0 END),
        nodes = nodes + (NEW.status=0) WHERE account=NEW.account;
    END;
    CREATE TRIGGER IF NOT EXISTS nodes_usage_delete AFTER DELETE ON nodes BEGIN
      UPDATE usage SET used = used - (CASE WHEN OLD.status=0 AND OLD.is_dir=0 THEN OLD.size ELSE 0 END),
        nodes = nodes - (OLD.status=0) WHERE account=OLD.account;
    END;
    CREATE TRIGGER IF NOT EXISTS nodes_usage_update AFTER UPDATE OF account, is_dir, size, status ON nodes BEGIN
      UPDATE usage SET used = used - (CASE WHEN OLD.status=0 AND OLD.is_dir=0 THEN OLD.size ELSE 0 END),
        nodes = nodes - (OLD.status=0) WHERE account=OLD.account;
      INSERT OR IGNORE INTO usage(account) VALUES(NEW.account);
      UPDATE usage SET used = used + (CASE WHEN NEW.status=0 AND NEW.is_dir=0 THEN NEW.size ELSE 0 END),
        nodes = nodes + (NEW.status=0) WHERE account=NEW.account;
    END;
  )");
  // Counted afresh once at the start, so that a data folder written before the triggers
  // existed starts right too.
  db_.Exec(R"(
    BEGIN;
    DELETE FROM usage;
    INSERT INTO usage(account, used, nodes)
      SELECT account, SUM(CASE WHEN is_dir=0 THEN size ELSE 0 END), COUNT(*) FROM nodes WHERE status=0 GROUP BY account;
    COMMIT;
  )");
}

std::optional<Account> Store::CreateAccount(const std::string& qid, const std::string& password, int64_t totalSize,
                                            std::string* q, std::string* t) {
  std::string salt = RandomToken(32);
  std::string pwd = HashPassword(password, salt);
  *q = RandomToken(24);
  *t = RandomToken(40);
  std::lock_guard<std::recursive_mutex> lock(db_.lock());
  Stmt exists(db_, "SELECT id FROM accounts WHERE qid=?");
  exists.Bind(1, qid);
  if (exists.Step()) return std::nullopt;
  Stmt s(db_, "INSERT INTO accounts(qid, salt, pwd, q, t_hash, total_size) VALUES(?,?,?,?,?,?)");
  s.Bind(1, qid).Bind(2, salt).Bind(3, pwd).Bind(4, *q).Bind(5, Sha256Hex(*t)).Bind(6, totalSize).Run();
  return AccountById(sqlite3_last_insert_rowid(db_.handle()));
}

std::optional<Account> Store::AccountByCookies(const std::string& q, const std::string& t) {
  if (q.empty() || t.empty()) return std::nullopt;
  Db::Reader reader(db_);
  Stmt s(reader, "SELECT id, t_hash FROM accounts WHERE q=?");
  s.Bind(1, q);
  if (!s.Step() || !ConstantTimeEqual(s.Text(1), Sha256Hex(t))) return std::nullopt;
  return AccountById(s.Int(0));
}

std::optional<Account> Store::AccountByPassword(const std::string& qid, const std::string& password, std::string* q,
                                                std::string* t) {
  std::lock_guard<std::recursive_mutex> lock(db_.lock());
  Stmt s(db_, "SELECT id, salt, pwd, q FROM accounts WHERE qid=?");
  s.Bind(1, qid);
  if (!s.Step() || !ConstantTimeEqual(HashPassword(password, s.Text(1)), s.Text(2))) return std::nullopt;
  int64_t id = s.Int(0);
  *q = s.Text(3);
  *t = RandomToken(40);  // a fresh T replaces the earlier one
  Stmt u(db_, "UPDATE accounts SET t_hash=? WHERE id=?");
  u.Bind(1, Sha256Hex(*t)).Bind(2, id).Run();
  return AccountById(id);
}

std::optional<Account> Store::AccountByQid(const std::string& qid) {
  int64_t id = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(db_.lock());
    Stmt s(db_, "SELECT id FROM accounts WHERE qid=?");
    s.Bind(1, qid);
    if (!s.Step()) return std::nullopt;
    id = s.Int(0);
  }
  return AccountById(id);
}

std::optional<Account> Store::AccountById(int64_t id) {
  Db::Reader reader(db_);
  Stmt s(reader, "SELECT id, qid, total_size, ver, level, login_count, last_login_time, last_login_ip FROM accounts WHERE id=?");
  s.Bind(1, id);
  if (!s.Step()) return std::nullopt;
  Account a;
  a.id = s.Int(0);
  a.qid = s.Text(1);
  a.totalSize = s.Int(2);
  a.ver = s.Int(3);
  a.level = static_cast<int>(s.Int(4));
  a.loginCount = static_cast<int>(s.Int(5));
  a.lastLoginTime = s.Int(6);
  a.lastLoginIp = s.Text(7);
  return a;
}

void Store::RecordLogin(int64_t id, const std::string& ip, int64_t now) {
  std::lock_guard<std::recursive_mutex> lock(db_.lock());
  Stmt s(db_, "UPDATE accounts SET login_count=login_count+1, last_login_time=?, last_login_ip=? WHERE id=?");
  s.Bind(1, now).Bind(2, ip).Bind(3, id).Run();
}

int64_t Store::UsedSize(int64_t account) {
  Db::Reader reader(db_);
  Stmt s(reader, "SELECT used FROM usage WHERE account=?");
  s.Bind(1, account);
  return s.Step() ? s.Int(0) : 0;
}

bool Store::NewUserTaskRewarded(int64_t account, int task) {
  std::lock_guard<std::recursive_mutex> lock(db_.lock());
  Stmt s(db_, "SELECT 1 FROM new_user_tasks WHERE account=? AND task=?");
  s.Bind(1, account).Bind(2, task);
  return s.Step();
}

int64_t Store::AddTotalSize(int64_t account, int64_t bytes) {
  Transaction write(db_);
  Stmt add(db_, "UPDATE accounts SET total_size = total_size + ? WHERE id=?");
  add.Bind(1, bytes).Bind(2, account).Run();
  Stmt total(db_, "SELECT total_size FROM accounts WHERE id=?");
  total.Bind(1, account);
  const int64_t now = total.Step() ? total.Int(0) : 0;
  write.Commit();
  return now;
}

bool Store::RewardNewUserTask(int64_t account, int task, int64_t reward) {
  // The mark and the space together: a task marked given without its space would never be
  // offered again, and the user would have lost the reward.
  Transaction write(db_);
  if (NewUserTaskRewarded(account, task)) return false;
  Stmt s(db_, "INSERT INTO new_user_tasks(account, task) VALUES(?, ?)");
  s.Bind(1, account).Bind(2, task);
  s.Run();
  AddTotalSize(account, reward);
  write.Commit();
  return true;
}

Store::SignIns Store::SignInsOf(int64_t account) {
  std::lock_guard<std::recursive_mutex> lock(db_.lock());
  Stmt s(db_, "SELECT last_day, count FROM sign_ins WHERE account=?");
  s.Bind(1, account);
  SignIns out;
  if (s.Step()) out = {s.Int(0), s.Int(1)};
  return out;
}

bool Store::SignIn(int64_t account, int64_t day, int64_t award) {
  Transaction write(db_);
  if (SignInsOf(account).lastDay == day) return false;
  Stmt s(db_,
         "INSERT INTO sign_ins(account, last_day, count) VALUES(?, ?, 1) "
         "ON CONFLICT(account) DO UPDATE SET last_day=excluded.last_day, count=count+1");
  s.Bind(1, account).Bind(2, day);
  s.Run();
  AddTotalSize(account, award);
  write.Commit();
  return true;
}

std::optional<int64_t> Store::RewardPrivilege(int64_t account, const std::string& task, int64_t award) {
  Transaction write(db_);
  {
    Stmt given(db_, "SELECT 1 FROM privileges WHERE account=? AND task=?");
    given.Bind(1, account).Bind(2, task);
    if (given.Step()) return std::nullopt;
  }
  Stmt s(db_, "INSERT INTO privileges(account, task) VALUES(?, ?)");
  s.Bind(1, account).Bind(2, task);
  s.Run();
  const int64_t total = AddTotalSize(account, award);
  write.Commit();
  return total;
}

int64_t Store::NodeCount(int64_t account) {
  Db::Reader reader(db_);
  Stmt s(reader, "SELECT nodes FROM usage WHERE account=?");
  s.Bind(1, account);
  return s.Step() ? s.Int(0) : 0;
}

#define NODE_COLUMNS "nid, pid, name, is_dir, size, fhash, ctime, mtime, attr, ver, nv, status"

Node Store::ReadNode(Stmt& s) {
  Node n;
  n.nid = s.Int(0);
  n.pid = s.Int(1);
  n.name = s.Text(2);
  n.isDir = s.Int(3) != 0;
  n.size = s.Int(4);
  n.fhash = s.Text(5);
  n.ctime = s.Int(6);
  n.mtime = s.Int(7);
  n.attr = s.Int(8);
  n.ver = s.Int(9);
  n.nv = s.Int(10);
  n.status = static_cast<int>(s.Int(11));
  return n;
}

std::optional<Node> Store::Resolve(int64_t account, const std::string& path) {
  Node root;
  root.isDir = true;
  std::optional<Node> current = root;
  for (const auto& part : SplitPath(path)) {
    if (!current->isDir) return std::nullopt;
    current = Child(account, current->nid, part);
    if (!current) return std::nullopt;
  }
  return current;
}

std::optional<Node> Store::NodeById(int64_t account, int64_t nid) {
  Db::Reader reader(db_);
  Stmt s(reader, "SELECT " NODE_COLUMNS " FROM nodes WHERE account=? AND nid=? AND status=0");
  s.Bind(1, account).Bind(2, nid);
  if (!s.Step()) return std::nullopt;
  return ReadNode(s);
}

std::optional<Node> Store::Child(int64_t account, int64_t pid, const std::string& name) {
  Db::Reader reader(db_);
  Stmt s(reader, "SELECT " NODE_COLUMNS " FROM nodes WHERE account=? AND pid=? AND name=? AND status=0");
  s.Bind(1, account).Bind(2, pid).Bind(3, name);
  if (!s.Step()) return std::nullopt;
  return ReadNode(s);
}

std::vector<Node> Store::Children(int64_t account, int64_t pid) {
  Db::Reader reader(db_);
  Stmt s(reader, "SELECT " NODE_COLUMNS " FROM nodes WHERE account=? AND pid=? AND status=0 ORDER BY is_dir DESC, name");
  s.Bind(1, account).Bind(2, pid);
  std::vector<Node> out;
  while (s.Step()) out.push_back(ReadNode(s));
  return out;
}

int64_t Store::BumpLocked(int64_t account) {
  Stmt u(db_, "UPDATE accounts SET ver=ver+1 WHERE id=? RETURNING ver");
  u.Bind(1, account);
  int64_t ver = u.Step() ? u.Int(0) : 0;
  u.Run();
  return ver;
}

int64_t Store::Bump(int64_t account) {
  int64_t ver = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(db_.lock());
    ver = BumpLocked(account);
  }
  TellChange(account);
  return ver;
}

void Store::TellChange(int64_t account) {
  db_.AfterCommit([this, account] {
    if (onChange) onChange(account);
  });
}

// The account's new version and the node's change go in one transaction (one commit, where a
// bump and a write of their own made two), and the change is told once both are in.
int64_t Store::InsertNode(int64_t account, Node n) {
  int64_t nid = 0;
  db_.Write([&] {
    if (!n.isDir) StoreContentOf(n);
    int64_t ver = BumpLocked(account);
    {
      Stmt s(db_, "INSERT INTO nodes(account, pid, name, is_dir, size, fhash, ctime, mtime, attr, ver, nv, status) "
                  "VALUES(?,?,?,?,?,?,?,?,?,?,?,0)");
      s.Bind(1, account).Bind(2, n.pid).Bind(3, n.name).Bind(4, n.isDir ? 1 : 0).Bind(5, n.size).Bind(6, n.fhash);
      s.Bind(7, n.ctime).Bind(8, n.mtime).Bind(9, n.attr).Bind(10, ver).Bind(11, ver).Run();
    }
    nid = sqlite3_last_insert_rowid(db_.handle());
    TellChange(account);
  });
  return nid;
}

void Store::UpdateNode(int64_t account, const Node& n) {
  db_.Write([&] {
    if (!n.isDir) StoreContentOf(n);
    int64_t ver = BumpLocked(account);
    Stmt s(db_, "UPDATE nodes SET pid=?, name=?, size=?, fhash=?, ctime=?, mtime=?, attr=?, ver=?, nv=? WHERE account=? AND nid=?");
    s.Bind(1, n.pid).Bind(2, n.name).Bind(3, n.size).Bind(4, n.fhash).Bind(5, n.ctime).Bind(6, n.mtime).Bind(7, n.attr);
    s.Bind(8, ver).Bind(9, ver).Bind(10, account).Bind(11, n.nid).Run();
    TellChange(account);
  });
}

void Store::KeepVersion(int64_t account, const Node& n) {
  db_.Write([&] {
    Stmt s(db_, "INSERT INTO versions(account, nid, ver, fhash, size, ctime, mtime, attr) VALUES(?,?,?,?,?,?,?,?)");
    s.Bind(1, account).Bind(2, n.nid).Bind(3, n.ver).Bind(4, n.fhash).Bind(5, n.size).Bind(6, n.ctime).Bind(7, n.mtime);
    s.Bind(8, n.attr).Run();
  });
}

// One transaction for the whole tree: a kill part way leaves none of it deleted, not a folder
// gone with some of its items still there.
void Store::DeleteTree(int64_t account, int64_t nid, int64_t nv) {
  db_.Write([&] {
    std::function<void(int64_t)> drop = [&](int64_t id) {
      for (const auto& child : Children(account, id)) drop(child.nid);
      Stmt s(db_, "UPDATE nodes SET status=1, nv=? WHERE account=? AND nid=?");
      s.Bind(1, nv).Bind(2, account).Bind(3, id).Run();
    };
    drop(nid);
  });
}

std::vector<Node> Store::ListPresent(int64_t account, int64_t afterNid, int count) {
  Db::Reader reader(db_);
  Stmt s(reader, "SELECT " NODE_COLUMNS " FROM nodes WHERE account=? AND status=0 AND nid>? ORDER BY nid LIMIT ?");
  s.Bind(1, account).Bind(2, afterNid).Bind(3, count);
  std::vector<Node> out;
  while (s.Step()) out.push_back(ReadNode(s));
  return out;
}

std::vector<Node> Store::ListChanges(int64_t account, int64_t afterNv, int64_t afterNid, int count) {
  Db::Reader reader(db_);
  Stmt s(reader, "SELECT " NODE_COLUMNS " FROM nodes WHERE account=? AND (nv>? OR (nv=? AND nid>?)) ORDER BY nv, nid LIMIT ?");
  s.Bind(1, account).Bind(2, afterNv).Bind(3, afterNv).Bind(4, afterNid).Bind(5, count);
  std::vector<Node> out;
  while (s.Step()) out.push_back(ReadNode(s));
  return out;
}

std::string Store::PathOf(int64_t account, const Node& node) {
  Db::Reader reader(db_);
  Transaction snapshot(reader);  // every parent from the same commit
  std::vector<std::string> names{node.name};
  int64_t pid = node.pid;
  for (int depth = 0; pid != 0 && depth < 1000; ++depth) {
    Stmt s(reader, "SELECT pid, name FROM nodes WHERE account=? AND nid=?");
    s.Bind(1, account).Bind(2, pid);
    if (!s.Step()) break;
    names.push_back(s.Text(1));
    pid = s.Int(0);
  }
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    path += '/';
    path += *it;
  }
  if (node.isDir) path += '/';
  return path;
}

bool Store::HasBlock(const std::string& hash) { return blocks_.Has(hash); }
bool Store::PutBlock(const std::string& hash, const std::string& data) { return blocks_.Put(hash, data); }
bool Store::GetBlock(const std::string& hash, std::string* data) { return blocks_.Get(hash, data); }

bool Store::HasFile(const std::string& fhash, int64_t size) {
  if (uploads_.Content(fhash, size, nullptr)) return true;
  Db::Reader reader(db_);
  Stmt s(reader, "SELECT 1 FROM files WHERE fhash=? AND size=?");
  s.Bind(1, fhash).Bind(2, size);
  return s.Step();
}

// In the caller's write, under the writer's lock: two commits of the same content do not
// both insert.
void Store::PutFileLocked(const std::string& fhash, int64_t size, const std::vector<BlockRef>& blocks) {
  {
    Stmt known(db_, "SELECT 1 FROM files WHERE fhash=? AND size=?");
    known.Bind(1, fhash).Bind(2, size);
    if (known.Step()) return;
  }
  Stmt f(db_, "INSERT INTO files(fhash, size) VALUES(?,?)");
  f.Bind(1, fhash).Bind(2, size).Run();
  Stmt del(db_, "DELETE FROM file_blocks WHERE fhash=?");
  del.Bind(1, fhash).Run();
  for (const auto& b : blocks) {
    Stmt s(db_, "INSERT INTO file_blocks(fhash, idx, bhash, bsize, boffset) VALUES(?,?,?,?,?)");
    s.Bind(1, fhash).Bind(2, b.index).Bind(3, b.hash).Bind(4, b.size).Bind(5, b.offset).Run();
  }
}

void Store::PutFile(const std::string& fhash, int64_t size, const std::vector<BlockRef>& blocks) {
  db_.Write([&] { PutFileLocked(fhash, size, blocks); });
}

// The content first: a token is never given for content that is not held. Content the store
// does not hold yet waits with the upload sessions until a file is placed with it.
void Store::CommitFile(const std::string& tk, const std::string& fhash, int64_t size, const std::vector<BlockRef>& blocks,
                       const std::string& etk) {
  if (!HasFile(fhash, size)) uploads_.KeepContent(fhash, size, blocks);
  SetTicketEtk(tk, etk);
}

void Store::StoreContentOf(const Node& node) {
  std::vector<BlockRef> blocks;
  if (node.isDir || !uploads_.Content(node.fhash, node.size, &blocks)) return;
  PutFileLocked(node.fhash, node.size, blocks);
  db_.AfterCommit([this, fhash = node.fhash] { uploads_.ContentStored(fhash); });
}

std::vector<BlockRef> Store::FileBlocks(const std::string& fhash) {
  std::vector<BlockRef> out;
  if (uploads_.Content(fhash, -1, &out)) return out;
  Db::Reader reader(db_);
  Stmt s(reader, "SELECT idx, bhash, bsize, boffset FROM file_blocks WHERE fhash=? ORDER BY idx");
  s.Bind(1, fhash);
  while (s.Step()) out.push_back({static_cast<int>(s.Int(0)), s.Text(1), s.Int(2), s.Int(3)});
  return out;
}

void Store::PutTicket(const UploadTicket& t) { uploads_.PutTicket(t); }

std::optional<UploadTicket> Store::Ticket(int64_t account, const std::string& tk) { return uploads_.Ticket(account, tk); }

void Store::SetTicketEtk(const std::string& tk, const std::string& etk) { uploads_.SetTicketEtk(tk, etk); }

void Store::PutTransfer(const std::string& tid, int64_t account, const std::string& tk, const std::string& sessKey,
                        const std::vector<BlockRef>& blocks) {
  if (!uploads_.PutTransfer(tid, account, tk, sessKey, blocks)) throw std::runtime_error("transfer id taken: " + tid);
}

bool Store::Transfer(const std::string& tid, int64_t account, std::string* tk, std::vector<BlockRef>* blocks,
                     std::string* sessKey) {
  return uploads_.Transfer(tid, account, tk, blocks, sessKey);
}

bool Store::TransferBlock(const std::string& tid, int64_t account, int64_t index, std::string* sessKey,
                          BlockRef* block) {
  return uploads_.TransferBlock(tid, account, index, sessKey, block);
}

}  // namespace cloudservice
