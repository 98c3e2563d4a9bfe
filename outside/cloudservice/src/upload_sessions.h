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
// Kept in shards, each under a lock of its own, so that the connections' requests for
// different uploads do not wait for each other.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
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
    bool stored = false;
  };
  using Clock = std::chrono::steady_clock;
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, UploadTicket> tickets;
    std::unordered_map<std::string, TransferRecord> transfers;
    std::unordered_map<std::string, ContentRecord> contents;
    std::deque<std::pair<Clock::time_point, std::string>> stored;  // oldest first
  };
  Shard& ShardOf(const std::string& key);
  std::array<Shard, kShards> shards_;
};

}  // namespace cloudservice
