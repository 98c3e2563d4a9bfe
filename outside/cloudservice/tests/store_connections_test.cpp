// The store's database: kept statements, read connections beside the writer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "store.h"

namespace cloudservice {
namespace {

namespace fs = std::filesystem;

// A folder of this test's own, removed at the end.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "store-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A store in a folder of its own with one account.
class StoreWithAccount : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    store_ = std::make_unique<Store>(folder_.path());
    const auto made = store_->CreateAccount("70001", "pw", 1 << 30, &q_, &t_);
    ASSERT_TRUE(made);
    account_ = made->id;
  }
  Folder folder_;
  std::unique_ptr<Store> store_;
  std::string q_, t_;
  int64_t account_ = 0;
};

Node FileNode(const std::string& name) {
  Node n;
  n.name = name;
  n.size = 10;
  n.fhash = std::string(40, 'a');
  return n;
}

// The same statement text asked for while one is still stepping gets a statement of its own:
// a shared one would be reset under the first.
TEST(StoreDb, ASecondStatementOfTheSameTextDoesNotDisturbTheFirst) {
  Folder folder;
  ASSERT_FALSE(folder.path().empty());
  Db db(folder.path() + "/meta.db");
  db.Exec("CREATE TABLE t(x INTEGER); INSERT INTO t VALUES(1),(2),(3);");
  std::lock_guard<std::recursive_mutex> lock(db.lock());
  const char* sql = "SELECT x FROM t ORDER BY x";
  Stmt outer(db, sql);
  ASSERT_TRUE(outer.Step());
  EXPECT_EQ(outer.Int(0), 1);
  {
    Stmt inner(db, sql);
    int rows = 0;
    while (inner.Step()) ++rows;
    EXPECT_EQ(rows, 3);
  }
  ASSERT_TRUE(outer.Step());
  EXPECT_EQ(outer.Int(0), 2);
  // A kept statement comes back without the bindings of its last use.
  {
    Stmt bound(db, "SELECT ?");
    bound.Bind(1, int64_t{7});
    ASSERT_TRUE(bound.Step());
    EXPECT_EQ(bound.Int(0), 7);
  }
  Stmt again(db, "SELECT ?");
  ASSERT_TRUE(again.Step());
  EXPECT_EQ(again.Text(0), "");  // NULL, not the 7 of before
}

// A read connection sees every write committed before the read began, also when its kept
// statement last stopped on a row (a statement left unreset would keep reading its old
// snapshot), and refuses writes.
TEST_F(StoreWithAccount, ReadsSeeTheLatestCommitAndNeverWrite) {
  Store& store = *store_;
  const auto account = store.AccountById(account_);
  const std::string &q = q_, &t = t_;
  for (int i = 1; i <= 3; ++i) {
    store.InsertNode(account->id, FileNode("f" + std::to_string(i)));
    EXPECT_EQ(store.NodeCount(account->id), i);
    EXPECT_EQ(store.UsedSize(account->id), 10 * i);
    EXPECT_TRUE(store.Child(account->id, 0, "f" + std::to_string(i)));
  }
  EXPECT_EQ(store.AccountByCookies(q, t)->id, account->id);
  EXPECT_FALSE(store.AccountByCookies(q, t + "x"));

  Db::Reader reader(store.db());
  Stmt write(reader, "DELETE FROM nodes");
  EXPECT_THROW(write.Run(), std::runtime_error);
  EXPECT_EQ(store.NodeCount(account->id), 3);
}

// Many threads at once: each write is seen by the read its own thread makes right after.
TEST_F(StoreWithAccount, ConcurrentWritesAndReadsStayConsistent) {
  Store& store = *store_;
  const auto account = store.AccountById(account_);
  const std::string &q = q_, &t = t_;
  constexpr int kThreads = 8, kEach = 40;
  std::atomic<int> misses{0}, failures{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kThreads; ++w) {
    threads.emplace_back([&, w] {
      try {
        for (int i = 0; i < kEach; ++i) {
          const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
          const int64_t nid = store.InsertNode(account->id, FileNode(name));
          if (!store.NodeById(account->id, nid) || !store.Child(account->id, 0, name)) ++misses;
          if (!store.AccountByCookies(q, t)) ++misses;
        }
      } catch (const std::exception&) {
        ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(misses.load(), 0);
  EXPECT_EQ(store.NodeCount(account->id), kThreads * kEach);
}

// The same content committed by several threads at the same moment is stored once, and no
// commit fails: the check before the insert is made under the writer's lock.
TEST(StoreDb, TheSameContentCommittedAtOnceIsStoredOnce) {
  Folder folder;
  ASSERT_FALSE(folder.path().empty());
  Store store(folder.path());
  constexpr int kThreads = 8, kContents = 300;
  std::atomic<int> ready{0}, failures{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kThreads; ++w) {
    threads.emplace_back([&] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int i = 0; i < kContents; ++i) {
        const std::string fhash = std::to_string(100000 + i) + std::string(34, 'c');
        try {
          store.PutFile(fhash, 10, {{1, std::string(40, 'b'), 10, 0}});
        } catch (const std::exception&) {
          ++failures;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  for (int i = 0; i < kContents; i += 37) {
    const std::string fhash = std::to_string(100000 + i) + std::string(34, 'c');
    EXPECT_TRUE(store.HasFile(fhash, 10));
    EXPECT_EQ(store.FileBlocks(fhash).size(), 1u);
  }
}

// A change is told once it is in: what the listener reads (on a read connection, as a change
// poll does) already holds the node that was added or changed.
TEST_F(StoreWithAccount, AChangeIsToldOnceItCanBeRead) {
  Store& store = *store_;
  std::vector<std::string> seen;
  int64_t nid = 0;
  store.onChange = [&](int64_t account) {
    const auto node = store.NodeById(account, nid);
    seen.push_back(std::to_string(store.NodeCount(account)) + ":" + (store.Child(account, 0, "f") ? "f" : "-") + ":" +
                   (node ? node->name : std::string("?")));
  };
  nid = store.InsertNode(account_, FileNode("f"));  // nid is 0 while the first change is told
  Node renamed = *store.NodeById(account_, nid);
  renamed.name = "g";
  store.UpdateNode(account_, renamed);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:f:?", "1:-:g"}));
}

// A statement that fails inside a write transaction leaves no transaction open: later writes
// are committed and seen by the read connections.
TEST_F(StoreWithAccount, AFailedWriteLeavesNoTransactionOpen) {
  Store& store = *store_;
  const std::vector<BlockRef> blocks{{1, std::string(40, 'b'), 10, 0}};
  store.PutTransfer("tid1", account_, "tk1", "key", blocks);
  EXPECT_THROW(store.PutTransfer("tid1", account_, "tk2", "key", blocks), std::runtime_error);  // the same tid
  UploadTicket ticket;
  ticket.tk = "tk3";
  ticket.account = account_;
  ticket.fname = "/a";
  ticket.fhash = std::string(40, 'd');
  store.PutTicket(ticket);
  EXPECT_TRUE(store.Ticket(account_, "tk3"));
  std::string tk;
  std::vector<BlockRef> read;
  ASSERT_TRUE(store.Transfer("tid1", account_, &tk, &read));
  EXPECT_EQ(tk, "tk1");
  store.InsertNode(account_, FileNode("after"));
  EXPECT_TRUE(store.Child(account_, 0, "after"));
}

// Commits of a file with its ticket's commit token from several threads while others read:
// none fails (a write that reads first takes the write lock at its start and waits for it),
// and each commit stores both the content and the token.
TEST_F(StoreWithAccount, FileCommitsBesideReadersAllLandWithTheirTokens) {
  Store& store = *store_;
  constexpr int kWriters = 6, kReaders = 10, kEach = 60;
  std::atomic<int> failures{0}, writersLeft{kWriters};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      try {
        for (int i = 0; i < kEach; ++i) {
          UploadTicket ticket;
          ticket.tk = "tk" + std::to_string(w) + "-" + std::to_string(i);
          ticket.account = account_;
          ticket.fname = "/" + ticket.tk;
          ticket.fsize = 10;
          ticket.fhash = std::to_string(1000000 + w * kEach + i) + std::string(33, 'e');
          store.PutTicket(ticket);
          store.CommitFile(ticket.tk, ticket.fhash, 10, {{1, std::string(40, 'b'), 10, 0}}, "etk-" + ticket.tk);
        }
      } catch (const std::exception&) {
        ++failures;
      }
      --writersLeft;
    });
  }
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&] {
      try {
        while (writersLeft.load() > 0) {
          store.Ticket(account_, "tk0-0");
          store.UsedSize(account_);
        }
      } catch (const std::exception&) {
        ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kEach; i += 7) {
      const std::string tk = "tk" + std::to_string(w) + "-" + std::to_string(i);
      const auto ticket = store.Ticket(account_, tk);
      ASSERT_TRUE(ticket);
      EXPECT_EQ(ticket->etk, "etk-" + tk);
      EXPECT_TRUE(store.HasFile(ticket->fhash, 10));
    }
  }
}

// Writers that come while another writes wait and are served together, in one transaction:
// each one's writes are still all in or all out, a writer's failure comes back to it alone,
// and the others' writes are kept.
TEST(StoreDb, WritersServedTogetherStayAtomicEachOnItsOwn) {
  Folder folder;
  ASSERT_FALSE(folder.path().empty());
  Db db(folder.path() + "/meta.db");
  db.Exec("CREATE TABLE t(writer INTEGER, part INTEGER, PRIMARY KEY(writer, part))");
  constexpr int kWriters = 12;
  std::vector<int> outcome(kWriters, -1);  // 1 written, 0 refused
  std::vector<std::thread> threads;
  {
    // Held here until every writer waits, so that they are all served in one go.
    std::unique_lock<std::recursive_mutex> busy(db.lock());
    for (int w = 0; w < kWriters; ++w) {
      threads.emplace_back([&, w] {
        try {
          db.Write([&] {
            Stmt(db, "INSERT INTO t VALUES(?, 1)").Bind(1, int64_t{w}).Run();
            if (w % 3 == 0) throw std::runtime_error("refused halfway");
            // Writer 4 repeats its first row: a statement that fails.
            Stmt(db, "INSERT INTO t VALUES(?, ?)").Bind(1, int64_t{w}).Bind(2, int64_t{w == 4 ? 1 : 2}).Run();
          });
          outcome[w] = 1;
        } catch (const std::exception&) {
          outcome[w] = 0;
        }
      });
    }
    while (db.Waiting() < static_cast<size_t>(kWriters)) std::this_thread::yield();
  }
  for (auto& th : threads) th.join();
  Db::Reader reader(db);
  for (int w = 0; w < kWriters; ++w) {
    const bool refused = w % 3 == 0 || w == 4;
    EXPECT_EQ(outcome[w], refused ? 0 : 1) << "writer " << w;
    Stmt rows(reader, "SELECT COUNT(*) FROM t WHERE writer=?");
    rows.Bind(1, int64_t{w});
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.Int(0), refused ? 0 : 2) << "writer " << w;
  }
}

// Inside one write the store's own calls see what it wrote so far (its reads go to the writer),
// become part of it, and tell their changes only once the whole write is committed; a write
// that fails leaves nothing and tells nothing.
TEST_F(StoreWithAccount, AWriteSeesItsOwnChangesAndTellsThemAfterItsCommit) {
  Store& store = *store_;
  std::vector<int64_t> countsWhenTold;
  store.onChange = [&](int64_t account) { countsWhenTold.push_back(store.NodeCount(account)); };
  store.db().Write([&] {
    Node folder = FileNode("d");
    folder.isDir = true;
    folder.size = 0;
    Node file = FileNode("f");
    file.pid = store.InsertNode(account_, folder);
    store.InsertNode(account_, file);
    const auto found = store.Resolve(account_, "/d/f");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, file.pid);
    EXPECT_EQ(store.NodeCount(account_), 2);
    EXPECT_TRUE(countsWhenTold.empty());
  });
  EXPECT_EQ(countsWhenTold, (std::vector<int64_t>{2, 2}));

  countsWhenTold.clear();
  EXPECT_THROW(store.db().Write([&] {
    store.InsertNode(account_, FileNode("g"));
    EXPECT_EQ(store.NodeCount(account_), 3);
    throw std::runtime_error("refused");
  }),
               std::runtime_error);
  EXPECT_FALSE(store.Child(account_, 0, "g"));
  EXPECT_EQ(store.NodeCount(account_), 2);
  EXPECT_TRUE(countsWhenTold.empty());
}

// A command's reads share one snapshot per database: another thread's commit made after the
// command's first read is not seen in it, while the command's own writes are, through every
// way it writes (a write of its own, a statement on the writer, a write that another waiting
// writer commits for it), also with a read of before still open; an upload ticket, kept in
// memory, is seen at once too.
TEST_F(StoreWithAccount, ACommandReadsOneSnapshotAndSeesItsOwnWrites) {
  Store& store = *store_;
  store.InsertNode(account_, FileNode("before"));
  {
    Db::CommandReads command;
    EXPECT_EQ(store.NodeCount(account_), 1);
    std::thread([&] { store.InsertNode(account_, FileNode("other")); }).join();
    EXPECT_EQ(store.NodeCount(account_), 1);
    EXPECT_FALSE(store.Child(account_, 0, "other"));
    EXPECT_EQ(store.PathOf(account_, *store.Child(account_, 0, "before")), "/before");

    const int64_t mine = store.InsertNode(account_, FileNode("mine"));
    EXPECT_TRUE(store.NodeById(account_, mine));
    EXPECT_TRUE(store.Child(account_, 0, "other"));
    EXPECT_EQ(store.NodeCount(account_), 3);

    store.RecordLogin(account_, "10.0.0.1", 1234);  // one statement on the writer
    EXPECT_EQ(store.AccountById(account_)->lastLoginIp, "10.0.0.1");

    UploadTicket ticket;
    ticket.tk = "tk-mine";
    ticket.account = account_;
    ticket.fname = "/t";
    ticket.fhash = std::string(40, 'd');
    EXPECT_FALSE(store.Ticket(account_, "tk-mine"));
    store.PutTicket(ticket);
    EXPECT_TRUE(store.Ticket(account_, "tk-mine"));

    {
      Db::Reader open(store.db());  // a read of before, still open across the write
      Stmt count(open, "SELECT nodes FROM usage WHERE account=?");
      count.Bind(1, account_);
      ASSERT_TRUE(count.Step());
      EXPECT_EQ(count.Int(0), 3);
      store.InsertNode(account_, FileNode("nested"));
      EXPECT_TRUE(store.Child(account_, 0, "nested"));
    }
    EXPECT_EQ(store.NodeCount(account_), 4);

    // A command's write that another writer, leading the waiting ones, commits on its thread.
    std::unique_lock<std::recursive_mutex> busy(store.db().lock());
    std::thread leader([&] { store.InsertNode(account_, FileNode("led")); });
    // A writer that finds no leader takes the lead and its batch in the same hold of the
    // queue in which it counts itself waiting: once it is counted, a writer that comes next
    // waits for the next round.
    while (store.db().Waiting() < 1) std::this_thread::yield();
    std::atomic<bool> written{false};
    std::thread served([&] {
      Db::CommandReads another;
      EXPECT_EQ(store.NodeCount(account_), 4) << "a snapshot of before the write";
      store.InsertNode(account_, FileNode("served"));
      EXPECT_TRUE(store.Child(account_, 0, "served"));
      written = true;
    });
    while (store.db().Waiting() < 2) std::this_thread::yield();
    busy.unlock();
    leader.join();
    served.join();
    EXPECT_TRUE(written.load());
  }
  EXPECT_EQ(store.NodeCount(account_), 6);
}

// Writers that never pause beside readers whose snapshots always overlap: the log is emptied
// all the same and stays within a few times its limit, and every reader still sees one
// snapshot for its whole command and never an older state than it saw before.
TEST(StoreDb, TheLogStaysBoundedUnderWritesWithOverlappingReads) {
  Folder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.path() + "/meta.db";
  constexpr int kLimitPages = 512, kWriters = 2, kReaders = 3, kWrites = 4000;
  Db db(path, kLimitPages);
  db.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB)");
  std::atomic<bool> writing{true};
  std::atomic<uint64_t> largestLog{0};
  std::atomic<int> readFaults{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      int64_t seen = 0;
      auto rows = [&] {
        Db::Reader reader(db);
        Stmt count(reader, "SELECT COUNT(*) FROM t");
        return count.Step() ? count.Int(0) : -1;
      };
      while (writing) {
        Db::CommandReads command;
        const int64_t first = rows();
        if (first < seen || rows() != first) ++readFaults;
        seen = first;
      }
    });
  }
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < kWrites; ++i) {
        db.Write([&] { Stmt(db, "INSERT INTO t(v) VALUES(zeroblob(3000))").Run(); });
        std::error_code ec;
        const uint64_t log = fs::file_size(path + "-wal", ec);
        for (uint64_t was = largestLog; !ec && log > was && !largestLog.compare_exchange_weak(was, log);) {
        }
      }
    });
  }
  for (auto& t : writers) t.join();
  writing = false;
  for (auto& t : readers) t.join();
  EXPECT_EQ(readFaults.load(), 0) << "a snapshot that changed within a command or went back";
  Db::Reader reader(db);
  Stmt count(reader, "SELECT COUNT(*) FROM t");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.Int(0), kWriters * kWrites);
  // Each write adds about three pages to the log: left alone it would hold some 24,000. It is
  // emptied at its limit, or by the writers at four times that; a try that meets a reader
  // that holds on is made again once the log has grown by the limit once more.
  const uint64_t bound = 16 * kLimitPages * (4096 + 24);
  EXPECT_LE(largestLog.load(), bound);
}

}  // namespace
}  // namespace cloudservice
