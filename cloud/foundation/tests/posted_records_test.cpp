#include "foundation/posted_records.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A record comes back once, by its own number only: a number never handed out (such as a
// pointer another process might post) and one taken already give nothing.
TEST(PostedRecords, ARecordIsTakenOnceByItsNumberAndNoOtherNumberGivesOne) {
  const std::uintptr_t id = PostedRecords<std::string>::Hand(std::make_unique<std::string>("reply"));
  EXPECT_NE(id, 0u);
  std::string local = "forged";
  for (const std::uintptr_t other : {std::uintptr_t{0}, id + 1, reinterpret_cast<std::uintptr_t>(&local)})
    EXPECT_EQ(PostedRecords<std::string>::Take(other), nullptr) << other;
  EXPECT_EQ(PostedRecords<int>::Take(id), nullptr) << "each record type has its own numbers";
  const std::unique_ptr<std::string> taken = PostedRecords<std::string>::Take(id);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, "reply");
  EXPECT_EQ(PostedRecords<std::string>::Take(id), nullptr) << "taken already";
}

// Threads that hand records at once get numbers of their own, and each takes back its own.
TEST(PostedRecords, RecordsHandedFromSeveralThreadsAtOnceKeepTheirOwnNumbers) {
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::vector<std::uintptr_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < kEach; ++i) ids[t].push_back(PostedRecords<int>::Hand(std::make_unique<int>(t * kEach + i)));
    });
  for (std::thread& t : threads) t.join();
  std::set<std::uintptr_t> distinct;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEach; ++i) {
      distinct.insert(ids[t][i]);
      const std::unique_ptr<int> record = PostedRecords<int>::Take(ids[t][i]);
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(*record, t * kEach + i);
    }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
