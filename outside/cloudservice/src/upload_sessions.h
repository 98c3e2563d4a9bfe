// The upload tickets and transfers that the service hands out for the requests of one upload
// (address, block list, blocks, commit, add), kept in memory. They are the state of uploads
// under way, not of what is stored: the content a commit stores and the file an add places
// are in the store's database. An upload that a restart of the service cut short finds its
// ticket unknown and begins again at its address request, where the blocks it sent already
// are reported as held.
//
// The content a commit found whole (every block stored) waits here too, until a file is placed
// with it: the placement writes it into the store in its own transaction, so that an upload
// commits once, not at its commit and again at its add. Until then it counts as held (an
// address request for the same content is an instant upload), and a restart drops it with the
// tickets that could place it.
//
// A ticket, a transfer or committed content that is not used for kIdleSeconds is dropped, so
// that a service that runs for weeks holds only the uploads of about the last day. An upload
// that comes back later finds its ticket unknown, as after a restart, and begins again.
//
// Kept in shards, each under a lock of its own, so that the connections' requests for
// different uploads do not wait for each other. Each shard queues its records in the order
// they came; the ones at its head that have not been used for the age are swept when a new
// one comes, so that no request scans more than the records it drops.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cloudservice {

// A block of a file or of a transfer.
struct BlockRef {
  int index = 0;  // 1-based
  std::string hash;
  int64_t size = 0;
  int64_t offset = 0;
};

struct UploadTicket {
  std::string tk;
  int64_t account = 0;
  std::string fname;
  int64_t fsize = 0;
  std::string fhash;
  int64_t fctime = 0, fmtime = 0, fattr = 0;
  std::string etk;
};

class UploadSessions {
 public:
  using Clock = std::chrono::steady_clock;
  // Tests give a clock of their own.
  explicit UploadSessions(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

  // How long a ticket, a transfer or unplaced content is kept since it was last used. The
  // requests of one upload follow each other within seconds, and a client that pauses an
  // upload (a laptop shut overnight, a retry after a long outage) comes back within a day; a
  // download ticket lasts as long. Past that the upload begins again at its address request,
  // where the blocks it sent are found stored.
  static constexpr int64_t kIdleSeconds = 24 * 3600;

  // A ticket given again under its token replaces the earlier one.
  void PutTicket(const UploadTicket& ticket);
  std::optional<UploadTicket> Ticket(int64_t account, const std::string& tk);
  // False for an unknown token.
  bool SetTicketEtk(const std::string& tk, const std::string& etk);
  // False when the id is taken already (nothing changed then).
  bool PutTransfer(const std::string& tid, int64_t account, const std::string& tk, const std::string& sessKey,
                   const std::vector<BlockRef>& blocks);
  bool Transfer(const std::string& tid, int64_t account, std::string* tk, std::vector<BlockRef>* blocks,
                std::string* sessKey);
  bool TransferBlock(const std::string& tid, int64_t account, int64_t index, std::string* sessKey, BlockRef* block);

  // Committed content not in the store yet (by its hash; a second commit of it changes nothing).
  void KeepContent(const std::string& fhash, int64_t size, const std::vector<BlockRef>& blocks);
  // Whether the content is kept here, with its blocks when asked; `size` < 0 takes any size.
  bool Content(const std::string& fhash, int64_t size, std::vector<BlockRef>* blocks);
  // The content is in the store now. It stays here for kPlacedKeepSeconds all the same, for
  // the commands whose read of the store began before that write and so do not see it there.
  void ContentStored(const std::string& fhash);
  static constexpr int kPlacedKeepSeconds = 60;

  struct Counts {
    size_t tickets = 0, transfers = 0, contents = 0;
  };
  // What is held now, over all shards.
  Counts Held();

 private:
  static constexpr size_t kShards = 32;
  struct TransferRecord {
    int64_t account = 0;
    std::string tk;
    std::string sessKey;
    std::vector<BlockRef> blocks;
  };
  struct ContentRecord {
    int64_t size = 0;
    std::vector<BlockRef> blocks;
    std::optional<Clock::time_point> stored;  // when it went into the store
  };
  // Records by key, each with its last use, and the keys in the order they were queued. A
  // record used since it was queued is queued again when it comes to the head; an entry
  // whose record went or was queued anew (another `seq`) is passed over.
  template <typename Record>
  struct Aging {
    struct Held {
      Record record;
      Clock::time_point used;
      uint64_t seq = 0;
    };
    struct Queued {
      Clock::time_point at;
      std::string key;
      uint64_t seq = 0;
    };
    std::unordered_map<std::string, Held> map;
    std::deque<Queued> queue;  // oldest first
    uint64_t nextSeq = 0;

    // The live record of `key`, its use noted; an idle one goes.
    Record* Use(const std::string& key, Clock::time_point now, Clock::duration age);
    // Queues a new record (false when the key is taken and live: nothing changed then).
    bool Add(const std::string& key, Record record, Clock::time_point now, Clock::duration age, bool replace);
    // Drops the records at the head of the queue that were not used for `age`.
    void Sweep(Clock::time_point now, Clock::duration age);
  };
  struct Shard {
    std::mutex mutex;
    Aging<UploadTicket> tickets;
    Aging<TransferRecord> transfers;
    Aging<ContentRecord> contents;
    std::deque<std::pair<Clock::time_point, std::string>> stored;  // oldest first
  };
  Shard& ShardOf(const std::string& key);
  static void Sweep(Shard& shard, Clock::time_point now);
  // A transfer's use is a use of its ticket too: a long upload of blocks keeps its ticket.
  void TouchTicket(const std::string& tk, Clock::time_point now);
  std::function<Clock::time_point()> now_;
  std::array<Shard, kShards> shards_;
};

}  // namespace cloudservice
