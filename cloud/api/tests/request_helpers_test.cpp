#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "request/address_registry.h"
#include "request/api_env.h"
#include "request/command_table.h"
#include "request/usage_counters.h"
#include "transfer/block_registry.h"
#include "win/text.h"
#include "win/time.h"

using namespace skyapi;

namespace {

TEST(CommandTable, MethodNames) {
  struct Case {
    int command;
    const wchar_t* method;
  } cases[] = {{12, L"unknown"},
               {0, L"unknown"},
               {-1, L"unknown"},
               {1000, L"unknown"},
               {11, L"File.getNodeList"},
               {13, L"File.getNodeList"},
               {1, L"User.getConfigV4"},
               {73, L"User.getConfigV4"},
               {2, L"User.login"},
               {64, L"User.login"},
               {4, L"User.getUserDetail"},
               {8, L"User.getUserDetail"},
               {300, L"Video.getPlayUrlByPath"},
               {302, L"Video.getPlayUrlByPath"},
               {301, L"GroupSync.getVideoDownLoadUrl"},
               {94, L"Link.sendSmsOremail"},
               {9, L"ClientPush/poll"},
               {402, L"SSync.addFile"}};
  for (const Case& c : cases) EXPECT_STREQ(GetCommandMethod(c.command), c.method) << c.command;
}

TEST(UsageCounters, GroupsBitsAndRefusals) {
  UsageCounterSet set;
  EXPECT_FALSE(set.AddUsageCount(0));
  EXPECT_FALSE(set.AddUsageCount(6145));
  EXPECT_EQ(set.PopUsageWord(), 0u);
  struct Case {
    uint32_t counter;
    uint32_t word;
  } cases[] = {{1, 0x00000001u}, {24, 0x00800000u}, {25, 0x01000001u}, {6144, 0xFF800000u}};
  for (const Case& c : cases) {
    EXPECT_TRUE(set.AddUsageCount(c.counter));
    EXPECT_TRUE(set.AddUsageCount(c.counter));  // twice: one bit
    EXPECT_EQ(set.PopUsageWord(), c.word) << c.counter;
    EXPECT_EQ(set.PopUsageWord(), 0u);
  }
}

TEST(UsageCounters, LowestGroupGoesFirstAndRequestTicksInterleave) {
  UsageCounterSet set;
  set.AddUsageCount(3 * 24 + 1);
  set.AddUsageCount(3 * 24 + 3);  // group 3, mask 5
  set.AddUsageCount(1 * 24 + 2);  // group 1, mask 2
  EXPECT_EQ(set.PopUsageWord(), 0x01000002u);
  EXPECT_EQ(set.PopUsageWord(), 0x03000005u);
  EXPECT_EQ(set.PopUsageWord(), 0u);

  EXPECT_EQ(SpreadBytes(0x01000005u), 0x0001000000000005ull);
  EXPECT_EQ(CombineRequestTick(0x01000005u, 0x01ABCDEFu), 72527088942378757ull);

  for (int i = 0; i < 50; ++i) {
    const uint64_t v = std::stoull(win::WideToUtf8(MakeRequestTick(set)));
    EXPECT_GE(v, 1ull << 56);
    EXPECT_LT(v, 1ull << 57);
    for (int b = 0; b < 8; b += 2) EXPECT_EQ((v >> (8 * b)) & 0xFF, 0u);  // empty set: even bytes 0
  }
}

TEST(UsageCounters, ConcurrentAddersLoseNothing) {
  UsageCounterSet set;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&set, t] {
      for (uint32_t n = 1 + t; n <= 6144; n += 4) set.AddUsageCount(n);
    });
  for (auto& th : threads) th.join();
  int groups = 0;
  for (uint32_t w; (w = set.PopUsageWord()) != 0; ++groups) EXPECT_EQ(w & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(groups, 256);
}

TEST(AddressRegistry, FamiliesAndSuffixes) {
  AddressRegistry r;
  r.AddBackupAddresses(L"b1,b2", 40);
  r.AddTypedAddresses(L"p1", L"80", L"p", 30);
  r.AddTypedAddresses(L"p2", L"80", L"pd", 40);  // a "p" followed by a "d" is not typed
  r.AddTypedAddresses(L"", L"80", L"p", 40);
  r.AddBackupAddresses(L"x", 1);
  r.AddTypedAddresses(L"x", L"", L"p", 1);  // both: ends as a "p" address
  EXPECT_EQ(r.GetAddrTypeSuffix(L"b1", 40), "&addrtype=b");
  EXPECT_EQ(r.GetAddrTypeSuffix(L"b1", 30), "");
  EXPECT_EQ(r.GetAddrTypeSuffix(L"b1", 1), "");
  EXPECT_EQ(r.GetAddrTypeSuffix(L"p1", 30), "&addrtype=p");
  EXPECT_EQ(r.GetAddrTypeSuffix(L"p2", 40), "");
  EXPECT_EQ(r.GetAddrTypeSuffix(L"x", 200), "&addrtype=p");
  EXPECT_TRUE(r.IsTypedAddress(L"b2"));
  EXPECT_FALSE(r.IsTypedAddress(L"p2"));
}

TEST(AddressRegistry, FailureWindowsForPlainAndTypedAddresses) {
  win::ManualClock clock(1000);
  AddressRegistry r;
  r.AddBackupAddresses(L"typed", 1);
  r.MarkFailed(L"plain");
  r.MarkFailed(L"typed");
  r.MarkFailed(L"");
  auto order = [&r] {
    std::vector<std::wstring> list{L"plain", L"typed", L"fine"};
    r.MoveRecentFailuresLast(list);
    return list;
  };
  clock.Advance(4 * 60000);
  EXPECT_EQ(order(), (std::vector<std::wstring>{L"fine", L"plain", L"typed"}));
  clock.Advance(2 * 60000);
  EXPECT_EQ(order(), (std::vector<std::wstring>{L"plain", L"fine", L"typed"}));
  clock.Advance(25 * 60000);
  EXPECT_EQ(order(), (std::vector<std::wstring>{L"plain", L"typed", L"fine"}));

  std::vector<std::wstring> three{L"first", L"second", L"third"};
  r.MarkFailed(L"first");
  r.MarkFailed(L"third");
  r.MoveRecentFailuresLast(three);
  EXPECT_EQ(three, (std::vector<std::wstring>{L"second", L"first", L"third"}));
}

TEST(AddressRegistry, FailureJustBeforeTheTickWrapsStaysRecent) {
  win::ManualClock clock(0xFFFFFFFFull - 1000);
  AddressRegistry r;
  r.MarkFailed(L"a");
  clock.Advance(299000);  // across the 32-bit wrap
  std::vector<std::wstring> list{L"a", L"b"};
  r.MoveRecentFailuresLast(list);
  EXPECT_EQ(list, (std::vector<std::wstring>{L"b", L"a"}));
  clock.Advance(1000);
  list = {L"a", L"b"};
  r.MoveRecentFailuresLast(list);
  EXPECT_EQ(list, (std::vector<std::wstring>{L"a", L"b"}));
}

TEST(UrlHelpers, HostsDatesAndErrorNames) {
  EXPECT_EQ(GetUrlHost(L"http://h.example:8080/intf.php?x"), L"h.example");
  EXPECT_EQ(GetUrlHost(L"https://h.example/intf.php"), L"h.example");
  EXPECT_EQ(GetUrlHost(L"h.example/x"), L"h.example");
  EXPECT_EQ(GetUrlHost(L"http://h.example"), L"");
  EXPECT_EQ(GetUrlHostPort(L"http://127.0.0.1:81/intf.php"), L"127.0.0.1:81");
  EXPECT_EQ(HttpDateToUnixTime("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777u);
  EXPECT_EQ(HttpDateToUnixTime("Sunday, 06-Nov-94 08:49:37 GMT"), 784111777u);
  EXPECT_EQ(HttpDateToUnixTime("Sun Nov  6 08:49:37 1994"), 784111777u);
  EXPECT_EQ(HttpDateToUnixTime("Sun, 06"), 0u);
  EXPECT_EQ(HttpDateToUnixTime("yesterday at noon"), 0u);
  EXPECT_EQ(HttpDateToUnixTime("Sun, 06 Foo 1994 08:49:37 GMT"), 0u);
  EXPECT_STREQ(ErrorTypeName(22), L"ServerProtocol");
  EXPECT_STREQ(ErrorTypeName(14), L"Unknown");
}

TEST(BlockRegistry, FullBlocksFirstRegistrationAndFallbackToTheTemporaryFile) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "api-blocks";
  std::filesystem::create_directories(dir);
  const auto final = dir / "final.bin";
  const auto temp = dir / "final.bin.td";
  std::ofstream(final) << "x";
  std::ofstream(temp) << "x";

  BlockSourceRegistry registry;
  registry.Register(L"short", 524287, 0, 0, final.wstring(), temp.wstring());
  registry.Register(L"h", 524288, 5, 1, final.wstring(), temp.wstring());
  registry.Register(L"h", 524288, 9, 0, L"/elsewhere", L"/elsewhere.td");
  std::wstring path = L"untouched";
  uint64_t offset = 7;
  EXPECT_FALSE(registry.Find(L"short", path, offset));
  EXPECT_EQ(path, L"untouched");
  EXPECT_EQ(offset, 7u);
  ASSERT_TRUE(registry.Find(L"h", path, offset));
  EXPECT_EQ(path, final.wstring());
  EXPECT_EQ(offset, (1ull << 32) + 5);
  std::filesystem::remove(final);
  ASSERT_TRUE(registry.Find(L"h", path, offset));
  EXPECT_EQ(path, temp.wstring());
  std::filesystem::remove(temp);
  offset = 0;
  EXPECT_FALSE(registry.Find(L"h", path, offset));
  EXPECT_EQ(offset, (1ull << 32) + 5);
  registry.Clear();
  EXPECT_EQ(registry.Size(), 0u);
  std::filesystem::remove_all(dir);
}

}  // namespace

#include "null_sink.h"
#include "request/cmd_mgr.h"
#include "win/folders.h"

namespace {

TEST(Binding, MissingLibraryLeavesTheCommandsUnsent) {
  skyapi::testing::NullSink sink;
  ApiEnvironment env;
  CmdMgr mgr(env, sink);
  EXPECT_FALSE(mgr.Init());  // no module beside this test program, nor one folder up
  EXPECT_EQ(mgr.LibraryPath(), win::ProgramDir() + L"/../VexaNetUL.so");
  EXPECT_EQ(mgr.FirstLibrary(), nullptr);
  engine::CSignRequest params;
  EXPECT_EQ(mgr.SendCommand(kCmdDelete, kHostApi, params, L"", 0, nullptr, L""), 1u);
  EXPECT_EQ(mgr.NextSeq(), 2u);
}

}  // namespace
