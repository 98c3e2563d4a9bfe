#include "request/usage_counters.h"

#include <cstdlib>

#include "engine/sync_log.h"
#include "win/time.h"

namespace skyapi {

bool UsageCounterSet::AddUsageCount(uint32_t counter) {
  if (counter == 0 || counter > 6144) return false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    groups_[(counter - 1) / 24] |= 1u << ((counter - 1) % 24);
  }
  engine::WriteSyncLog(engine::kLogDebug, L"stat: %u", counter);
  return true;
}

uint32_t UsageCounterSet::PopUsageWord() {
  std::lock_guard<std::mutex> hold(lock_);
  if (groups_.empty()) return 0;
  auto first = groups_.begin();
  const uint32_t word = (first->first << 24) | (first->second & 0xFFFFFFu);
  groups_.erase(first);
  return word;
}

uint64_t SpreadBytes(uint32_t x) {
  uint64_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint64_t>((x >> (8 * i)) & 0xFF) << (16 * i);
  return v;
}

uint32_t MakeTickFigure() {
  return ((GetTickCount() + static_cast<uint32_t>(std::rand())) & 0xFFFFFFu) | (1u << 24);
}

uint64_t CombineRequestTick(uint32_t usageWord, uint32_t tickFigure) {
  return SpreadBytes(usageWord) | (SpreadBytes(tickFigure) << 8);
}

std::wstring MakeRequestTick(UsageCounterSet& counters) {
  const uint32_t t = MakeTickFigure();
  const uint32_t u = counters.PopUsageWord();
  return std::to_wstring(CombineRequestTick(u, t));
}

}  // namespace skyapi
