// Usage counters of the client, collected in groups of 24 bits and carried one group at a
// time inside the "rtick" value of the following requests.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace skyapi {

class UsageCounterSet {
 public:
  // Counters 1 to 6144; false for anything else. Logs "stat: %u" (debug category).
  bool AddUsageCount(uint32_t counter);
  // Takes the lowest group out: group << 24 | mask; 0 when the set is empty.
  uint32_t PopUsageWord();

 private:
  std::mutex lock_;
  std::map<uint32_t, uint32_t> groups_;
};

// Byte i of x at bits 16*i .. 16*i+7.
uint64_t SpreadBytes(uint32_t x);
// The tick figure: low 24 bits of (tick + random), bit 24 set.
uint32_t MakeTickFigure();
// Interleaves a usage word with a tick figure: U0 T0 U1 T1 U2 T2 U3 T3 from the lowest byte.
uint64_t CombineRequestTick(uint32_t usageWord, uint32_t tickFigure);
// The decimal "rtick" text of the next request; takes one group out of the set.
std::wstring MakeRequestTick(UsageCounterSet& counters);

}  // namespace skyapi
