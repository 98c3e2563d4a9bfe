/*
 * Keeps tickets, transfers and committed content in hashed shards, where a lookup picks the shard
 * by its key, locks it and copies the result out. A ticket is found by its token, a transfer by
 * its id and content by its hash, so the records of one upload may lie in different shards. Each
 * method locks just one shard, which leaves no lock order to keep. Content enters through
 * KeepContent, is marked by ContentStored and is dropped by a later ContentStored call in the same
 * shard.
 */
#include "upload_sessions.h"

#include <functional>

namespace cloudservice {

UploadSessions::Shard& UploadSessions::ShardOf(const std::string& key) {
  return shards_[std::hash<std::string>{}(key) % kShards];
}

void UploadSessions::PutTicket(const UploadTicket& ticket) {
  Shard& shard = ShardOf(ticket.tk);
  std::lock_guard<std::mutex> hold(shard.mutex);
  shard.tickets.insert_or_assign(ticket.tk, ticket);
}

std::optional<UploadTicket> UploadSessions::Ticket(int64_t account, const std::string& tk) {
  Shard& shard = ShardOf(tk);
  std::lock_guard<std::mutex> hold(shard.mutex);
  auto it = shard.tickets.find(tk);
  // Another account's ticket gets the same answer as an unknown one.
  if (it == shard.tickets.end() || it->second.account != account) return std::nullopt;
  return it->second;
}

bool UploadSessions::SetTicketEtk(const std::string& tk, const std::string& etk) {
  Shard& shard = ShardOf(tk);
  std::lock_guard<std::mutex> hold(shard.mutex);
  auto it = shard.tickets.find(tk);
  if (it == shard.tickets.end()) return false;
  // Changes the kept ticket only; copies that Ticket gave out earlier still hold the old etk.
  it->second.etk = etk;
  return true;
}

bool UploadSessions::PutTransfer(const std::string& tid, int64_t account, const std::string& tk,
                                 const std::string& sessKey, const std::vector<BlockRef>& blocks) {
  Shard& shard = ShardOf(tid);
  std::lock_guard<std::mutex> hold(shard.mutex);
  return shard.transfers.try_emplace(tid, TransferRecord{account, tk, sessKey, blocks}).second;
}

bool UploadSessions::Transfer(const std::string& tid, int64_t account, std::string* tk, std::vector<BlockRef>* blocks,
                              std::string* sessKey) {
  Shard& shard = ShardOf(tid);
  std::lock_guard<std::mutex> hold(shard.mutex);
  auto it = shard.transfers.find(tid);
  // The outputs are written only after this check, so on false they keep what the caller had in
  // them. `tk` and `blocks` must not be null, while `sessKey` may be.
  if (it == shard.transfers.end() || it->second.account != account) return false;
  *tk = it->second.tk;
  if (sessKey) *sessKey = it->second.sessKey;
  *blocks = it->second.blocks;
  return true;
}

bool UploadSessions::TransferBlock(const std::string& tid, int64_t account, int64_t index, std::string* sessKey,
                                   BlockRef* block) {
  Shard& shard = ShardOf(tid);
  std::lock_guard<std::mutex> hold(shard.mutex);
  auto it = shard.transfers.find(tid);
  if (it == shard.transfers.end() || it->second.account != account) return false;
  *sessKey = it->second.sessKey;
  *block = BlockRef{};
  for (const BlockRef& b : it->second.blocks)
    if (b.index == index) *block = b;
  // True means that the transfer was found, not the block: for an index it lacks, `*block` stays a
  // default BlockRef, whose index 0 no 1-based block has.
  return true;
}

void UploadSessions::KeepContent(const std::string& fhash, int64_t size, const std::vector<BlockRef>& blocks) {
  Shard& shard = ShardOf(fhash);
  std::lock_guard<std::mutex> hold(shard.mutex);
  shard.contents.try_emplace(fhash, ContentRecord{size, blocks, false});
}

bool UploadSessions::Content(const std::string& fhash, int64_t size, std::vector<BlockRef>* blocks) {
  Shard& shard = ShardOf(fhash);
  std::lock_guard<std::mutex> hold(shard.mutex);
  auto it = shard.contents.find(fhash);
  if (it == shard.contents.end() || (size >= 0 && it->second.size != size)) return false;
  if (blocks) *blocks = it->second.blocks;
  return true;
}

void UploadSessions::ContentStored(const std::string& fhash) {
  Shard& shard = ShardOf(fhash);
  const Clock::time_point now = Clock::now();
  std::lock_guard<std::mutex> hold(shard.mutex);
  // Expiry runs only here, so content may stay longer than the 60 seconds: an entry marked at
  // second 0 goes with the first call in this shard at second 60 or later. The queue belongs to
  // the shard, so the lock already held covers the erased records too.
  while (!shard.stored.empty() && now - shard.stored.front().first >= std::chrono::seconds(kPlacedKeepSeconds)) {
    shard.contents.erase(shard.stored.front().second);
    shard.stored.pop_front();
  }
  auto it = shard.contents.find(fhash);
  // The flag gives a record at most one queue entry; a repeated call neither queues it twice nor
  // extends its time.
  if (it == shard.contents.end() || it->second.stored) return;
  it->second.stored = true;
  shard.stored.emplace_back(now, fhash);
}

}  // namespace cloudservice
