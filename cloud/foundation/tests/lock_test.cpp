#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/lock.h"

TEST(Lock, CriticalSectionIsRecursiveAndGuardsExcludeOtherThreads) {
  CAutoCriticalSection section;
  {
    CAutoLock outer(&section);
    CAutoLockScope inner(&section);  // same thread again: does not block
    section.Lock();
    section.Unlock();
  }
  long counter = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        if (i % 2) {
          CAutoLock guard(&section);
          ++counter;
        } else {
          CAutoLockScope guard(&section);
          ++counter;
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, 80000);
}
