#include "upload_sessions.h"

#include <functional>
#include <utility>

namespace cloudservice {

namespace {

constexpr std::chrono::seconds kIdle(UploadSessions::kIdleSeconds);
constexpr std::chrono::seconds kPlacedKeep(UploadSessions::kPlacedKeepSeconds);

}  // namespace

template <typename Record>
Record* UploadSessions::Aging<Record>::Use(const std::string& key, Clock::time_point now, Clock::duration age) {
  auto it = map.find(key);
  if (it == map.end()) return nullptr;
  if (now - it->second.used >= age) {
    map.erase(it);  // its queue entry is passed over when it comes to the head
    return nullptr;
  }
  it->second.used = now;
  return &it->second.record;
}

template <typename Record>
bool UploadSessions::Aging<Record>::Add(const std::string& key, Record record, Clock::time_point now,
                                        Clock::duration age, bool replace) {
  auto it = map.find(key);
  if (it != map.end() && now - it->second.used < age) {
    if (!replace) return false;
    it->second.record = std::move(record);
    it->second.used = now;
    return true;
  }
  const uint64_t seq = nextSeq++;
  map.insert_or_assign(key, Held{std::move(record), now, seq});
  queue.push_back(Queued{now, key, seq});
  return true;
}

template <typename Record>
void UploadSessions::Aging<Record>::Sweep(Clock::time_point now, Clock::duration age) {
  while (!queue.empty() && now - queue.front().at >= age) {
    Queued head = std::move(queue.front());
    queue.pop_front();
    auto it = map.find(head.key);
    if (it == map.end() || it->second.seq != head.seq) continue;
    if (now - it->second.used >= age) {
      map.erase(it);
    } else {
      // Used since it was queued: queued again as of now, which keeps the queue in order (it
      // may then stay up to twice the age, but a lookup finds it gone once idle for the age).
      it->second.seq = nextSeq++;
      queue.push_back(Queued{now, std::move(head.key), it->second.seq});
    }
  }
}

UploadSessions::Shard& UploadSessions::ShardOf(const std::string& key) {
  return shards_[std::hash<std::string>{}(key) % kShards];
}

void UploadSessions::Sweep(Shard& shard, Clock::time_point now) {
  shard.tickets.Sweep(now, kIdle);
  shard.transfers.Sweep(now, kIdle);
  shard.contents.Sweep(now, kIdle);
  while (!shard.stored.empty() && now - shard.stored.front().first >= kPlacedKeep) {
    auto it = shard.contents.map.find(shard.stored.front().second);
    if (it != shard.contents.map.end() && it->second.record.stored == shard.stored.front().first)
      shard.contents.map.erase(it);
    shard.stored.pop_front();
  }
}

void UploadSessions::TouchTicket(const std::string& tk, Clock::time_point now) {
  Shard& shard = ShardOf(tk);
  std::lock_guard<std::mutex> hold(shard.mutex);
  shard.tickets.Use(tk, now, kIdle);
}

void UploadSessions::PutTicket(const UploadTicket& ticket) {
  Shard& shard = ShardOf(ticket.tk);
  const Clock::time_point now = now_();
  std::lock_guard<std::mutex> hold(shard.mutex);
  Sweep(shard, now);
  shard.tickets.Add(ticket.tk, ticket, now, kIdle, true);
}

std::optional<UploadTicket> UploadSessions::Ticket(int64_t account, const std::string& tk) {
  Shard& shard = ShardOf(tk);
  const Clock::time_point now = now_();
  std::lock_guard<std::mutex> hold(shard.mutex);
  const UploadTicket* ticket = shard.tickets.Use(tk, now, kIdle);
  if (!ticket || ticket->account != account) return std::nullopt;
  return *ticket;
}

bool UploadSessions::SetTicketEtk(const std::string& tk, const std::string& etk) {
  Shard& shard = ShardOf(tk);
  const Clock::time_point now = now_();
  std::lock_guard<std::mutex> hold(shard.mutex);
  UploadTicket* ticket = shard.tickets.Use(tk, now, kIdle);
  if (!ticket) return false;
  ticket->etk = etk;
  return true;
}

bool UploadSessions::PutTransfer(const std::string& tid, int64_t account, const std::string& tk,
                                 const std::string& sessKey, const std::vector<BlockRef>& blocks) {
  Shard& shard = ShardOf(tid);
  const Clock::time_point now = now_();
  std::lock_guard<std::mutex> hold(shard.mutex);
  Sweep(shard, now);
  return shard.transfers.Add(tid, TransferRecord{account, tk, sessKey, blocks}, now, kIdle, false);
}

bool UploadSessions::Transfer(const std::string& tid, int64_t account, std::string* tk, std::vector<BlockRef>* blocks,
                              std::string* sessKey) {
  Shard& shard = ShardOf(tid);
  const Clock::time_point now = now_();
  {
    std::lock_guard<std::mutex> hold(shard.mutex);
    const TransferRecord* transfer = shard.transfers.Use(tid, now, kIdle);
    if (!transfer || transfer->account != account) return false;
    *tk = transfer->tk;
    if (sessKey) *sessKey = transfer->sessKey;
    *blocks = transfer->blocks;
  }
  TouchTicket(*tk, now);
  return true;
}

bool UploadSessions::TransferBlock(const std::string& tid, int64_t account, int64_t index, std::string* sessKey,
                                   BlockRef* block) {
  Shard& shard = ShardOf(tid);
  const Clock::time_point now = now_();
  std::string tk;
  {
    std::lock_guard<std::mutex> hold(shard.mutex);
    const TransferRecord* transfer = shard.transfers.Use(tid, now, kIdle);
    if (!transfer || transfer->account != account) return false;
    tk = transfer->tk;
    *sessKey = transfer->sessKey;
    *block = BlockRef{};
    for (const BlockRef& b : transfer->blocks)
      if (b.index == index) *block = b;
  }
  TouchTicket(tk, now);
  return true;
}

void UploadSessions::KeepContent(const std::string& fhash, int64_t size, const std::vector<BlockRef>& blocks) {
  Shard& shard = ShardOf(fhash);
  const Clock::time_point now = now_();
  std::lock_guard<std::mutex> hold(shard.mutex);
  Sweep(shard, now);
  if (!shard.contents.Use(fhash, now, kIdle)) shard.contents.Add(fhash, ContentRecord{size, blocks, {}}, now, kIdle, false);
}

bool UploadSessions::Content(const std::string& fhash, int64_t size, std::vector<BlockRef>* blocks) {
  Shard& shard = ShardOf(fhash);
  const Clock::time_point now = now_();
  std::lock_guard<std::mutex> hold(shard.mutex);
  auto it = shard.contents.map.find(fhash);
  if (it != shard.contents.map.end() && it->second.record.stored && now - *it->second.record.stored >= kPlacedKeep) {
    shard.contents.map.erase(it);  // the store has it
    return false;
  }
  const ContentRecord* content = shard.contents.Use(fhash, now, kIdle);
  if (!content || (size >= 0 && content->size != size)) return false;
  if (blocks) *blocks = content->blocks;
  return true;
}

void UploadSessions::ContentStored(const std::string& fhash) {
  Shard& shard = ShardOf(fhash);
  const Clock::time_point now = now_();
  std::lock_guard<std::mutex> hold(shard.mutex);
  Sweep(shard, now);
  auto it = shard.contents.map.find(fhash);
  if (it == shard.contents.map.end() || it->second.record.stored) return;
  it->second.record.stored = now;
  shard.stored.emplace_back(now, fhash);
}

UploadSessions::Counts UploadSessions::Held() {
  Counts counts;
  for (Shard& shard : shards_) {
    std::lock_guard<std::mutex> hold(shard.mutex);
    counts.tickets += shard.tickets.map.size();
    counts.transfers += shard.transfers.map.size();
    counts.contents += shard.contents.map.size();
  }
  return counts;
}

}  // namespace cloudservice
