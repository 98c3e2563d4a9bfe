#include "request/api_host_select.h"

#include <gtest/gtest.h>

#include <map>

#include "fake_library.h"
#include "win/time.h"

using namespace cloudreq;
using cloudreq::testing::FakeLibrary;
using cloudreq::testing::LogCapture;

namespace {

class MapValues : public IUserValues {
 public:
  int GetInt(const std::wstring& k, int def) override { return ints.count(k) ? static_cast<int>(ints[k]) : def; }
  int64_t GetInt64(const std::wstring& k) override { return ints.count(k) ? ints[k] : 0; }
  std::wstring GetText(const std::wstring& k) override { return texts[k]; }
  void SetInt(const std::wstring& k, int v) override { ints[k] = v; }
  void SetInt64(const std::wstring& k, int64_t v) override { ints[k] = v; }
  void SetText(const std::wstring& k, const std::wstring& v) override { texts[k] = v; }
  std::map<std::wstring, int64_t> ints;
  std::map<std::wstring, std::wstring> texts;
};

ApiRoutes Routes() {
  ApiRoutes r;
  r.apiHost = L"api.example";
  r.directAddr = L"d.example";
  r.directName = L"dx";
  r.proxyAddr = L"p.example";
  r.proxyName = L"px";
  r.directUrl = L"D.example/Test.css";
  r.proxyUrl = L"http://p.example/test.css";
  r.cip = L"10.1.1.1";
  return r;
}

struct Harness {
  explicit Harness(ApiHostSelectorOptions options = {}) : selector(values, Hooks(), options) {
    selector.Probes().Attach(&library);
  }
  ApiHostSelectorHooks Hooks() {
    ApiHostSelectorHooks h;
    h.apply = [this](const ApiChoice& c, bool indexToo) {
      choice = c;
      applied = true;
      index = indexToo;
    };
    h.report = [this](const ProxyTestStat& s) { reports.push_back(s); };
    h.unixNow = [this] { return now; };
    return h;
  }
  MapValues values;
  FakeLibrary library;
  ApiHostSelector selector;
  ApiChoice choice;
  bool applied = false, index = false;
  std::vector<ProxyTestStat> reports;
  int64_t now = 1700000000;
};

TEST(ApiHostSelection, ForcedIndexTakesTheProxyRoutesNameAndLogsIndexOne) {
  LogCapture log;
  Harness h;
  h.values.ints[L"forceapiindex"] = 0;
  EXPECT_FALSE(h.selector.ChooseApiHost(Routes()));
  EXPECT_EQ(h.choice.index, 0);
  EXPECT_EQ(h.choice.name, L"px");
  EXPECT_TRUE(h.index);
  EXPECT_TRUE(log.Has(L"[ApiSpeedTest] Manual :index=1, name=px, http=p.example \r\n"));

  Harness skysync(ApiHostSelectorOptions{false});
  skysync.values.ints[L"forceapiindex"] = 1;
  EXPECT_FALSE(skysync.selector.ChooseApiHost(Routes()));
  EXPECT_FALSE(skysync.index);
}

TEST(ApiHostSelection, NothingToChooseBetweenEqualOrMissingAddresses) {
  Harness h;
  ApiRoutes same = Routes();
  same.proxyAddr = same.directAddr;
  EXPECT_FALSE(h.selector.ChooseApiHost(same));
  ApiRoutes missing = Routes();
  missing.proxyAddr.clear();
  EXPECT_FALSE(h.selector.ChooseApiHost(missing));
  EXPECT_FALSE(h.applied);
}

TEST(ApiHostSelection, RememberedChoiceIsReusedForTheSameClientAddressUntilItExpires) {
  LogCapture log;
  Harness h;
  h.values.ints = {{L"apiindex", 5}, {L"apitime", h.now - 100}};
  h.values.texts = {{L"http", L"p.example"}, {L"apiname", L"px"}, {L"cip", L"10.1.1.1"}};
  EXPECT_FALSE(h.selector.ChooseApiHost(Routes()));
  EXPECT_EQ(h.choice.index, 0);  // a stored 5 reads as 0
  EXPECT_EQ(h.choice.name, L"px");
  ASSERT_EQ(h.reports.size(), 1u);
  EXPECT_EQ(h.reports[0].old, 1);
  EXPECT_TRUE(log.Has(L"[ApiSpeedTest] Used old :index=0, name=px, http:p.example \r\n"));

  ApiRoutes moved = Routes();
  moved.cip = L"10.9.9.9";
  EXPECT_TRUE(h.selector.ChooseApiHost(moved));
  h.now += 86400;
  EXPECT_TRUE(h.selector.ChooseApiHost(Routes()));
}

struct Race {
  int32_t dBytes, pBytes;
  uint32_t dMs, pMs;
  int index;
};

class RouteDecision : public ::testing::TestWithParam<Race> {};

TEST_P(RouteDecision, ProxyWinsOnlyWhenDirectIsSlowAndProxyIsClearlyFasterWithNoFewerBytes) {
  const Race& r = GetParam();
  win::ManualClock clock(10000);
  Harness h;
  ASSERT_TRUE(h.selector.ChooseApiHost(Routes()));
  h.selector.StartApiSpeedTest(Routes(), L"");
  ASSERT_EQ(h.library.tasks.size(), 2u);
  EXPECT_EQ(h.library.Task(0).url, "http://d.example/test.css");
  // The probes end in the order of their times.
  const bool directFirst = r.dMs <= r.pMs;
  clock.Advance(directFirst ? r.dMs : r.pMs);
  for (int i : directFirst ? std::vector<int>{0, 1} : std::vector<int>{1, 0}) {
    const int32_t bytes = i == 0 ? r.dBytes : r.pBytes;
    if (i != (directFirst ? 0 : 1)) clock.Advance(directFirst ? r.pMs - r.dMs : r.dMs - r.pMs);
    h.library.Task(i).Fire(bytes ? 2 : 3, static_cast<uint32_t>(bytes));
  }
  clock.Advance(1000);
  h.selector.Step();
  ASSERT_TRUE(h.selector.Finished());
  EXPECT_EQ(h.choice.index, r.index);
  EXPECT_EQ(h.choice.name, r.index ? L"px" : L"dx");
}

INSTANTIATE_TEST_SUITE_P(Table, RouteDecision,
                         ::testing::Values(Race{150000, 150000, 1000, 882, 1},   // 150 against 170: proxy
                                           Race{150000, 150000, 1000, 937, 0},   // 150 against 160: not above 160
                                           Race{200000, 400000, 1000, 1000, 0},  // direct not below the limit
                                           Race{150000, 120000, 1000, 600, 0},   // proxy faster, fewer bytes
                                           Race{0, 50000, 1200, 1200, 1},        // failed direct, proxy 41 > 10
                                           Race{150000, 0, 1200, 1200, 0}));     // failed proxy keeps direct

TEST(ApiHostSelection, MeasuredChoiceIsRememberedOnlyWhenBothProbesReceivedBytes) {
  LogCapture log;
  win::ManualClock clock(10000);
  Harness h;
  h.selector.StartApiSpeedTest(Routes(), L"");
  clock.Advance(1200);
  h.library.Task(0).Fire(2, 180000);  // 150 bytes/ms
  h.library.Task(1).Fire(2, 204000);  // 170 bytes/ms, more bytes
  h.selector.Step();
  EXPECT_EQ(h.choice.index, 1);
  EXPECT_EQ(h.values.ints[L"apiindex"], 1);
  EXPECT_EQ(h.values.ints[L"apitime"], h.now);
  EXPECT_EQ(h.values.texts[L"http"], L"p.example");
  EXPECT_EQ(h.values.texts[L"cip"], L"10.1.1.1");
  EXPECT_TRUE(log.Has(L"[ApiSpeedTest] Finish: proxy[1] name[px] http[p.example] time[1200] speed[D150/P170] "
                      L"Size[D180000/P204000]\r\n"));
  ASSERT_EQ(h.reports.size(), 1u);
  EXPECT_EQ(h.reports[0].pspd, 170);
  EXPECT_FALSE(h.selector.Probes().Loaded());

  Harness one;
  one.selector.StartApiSpeedTest(Routes(), L"");
  clock.Advance(1200);
  one.library.Task(0).Fire(3, 0);
  one.library.Task(1).Fire(2, 50000);
  one.selector.Step();
  EXPECT_EQ(one.choice.index, 1);
  EXPECT_TRUE(one.values.ints.count(L"apitime") == 0);
}

TEST(ApiHostSelection, TestWaitsForTheMinimumAndEndsAtTheMaximumWithFiguresSoFar) {
  LogCapture log;
  win::ManualClock clock(10000);
  Harness h;
  h.selector.StartApiSpeedTest(Routes(), L"");
  clock.Advance(400);
  h.library.Task(0).Fire(2, 100000);
  h.library.Task(1).Fire(2, 100000);
  h.selector.Step();
  EXPECT_FALSE(h.selector.Finished());
  clock.Advance(601);
  h.selector.Step();
  EXPECT_TRUE(h.selector.Finished());

  Harness slow;
  slow.selector.StartApiSpeedTest(Routes(), L"");
  clock.Advance(10000);
  slow.selector.Step();
  EXPECT_FALSE(slow.selector.Finished());
  slow.library.Task(1).current.bodyLength = 5000;
  clock.Advance(1);
  slow.selector.Step();
  EXPECT_TRUE(slow.selector.Finished());
  ASSERT_EQ(slow.reports.size(), 1u);
  EXPECT_EQ(slow.reports[0].psize, 5000);
  EXPECT_EQ(slow.library.Task(1).released, 1);
  // Hanging probes count what they got so far (5000 bytes in 10 s is 0 bytes/ms): direct.
  EXPECT_TRUE(log.Has(L"[ApiSpeedTest] Finish: proxy[0] name[dx] http[d.example] time[10001] speed[D0/P0] "
                      L"Size[D0/P5000]\r\n"))
      << win::WideToUtf8(log.Text());
  // Started once: later configurations leave the choice alone.
  EXPECT_FALSE(slow.selector.ChooseApiHost(Routes()));
}

TEST(ApiHostSelection, WithoutItsLibraryTheTestEndsAtTheMaximumOnTheDirectRoute) {
  win::ManualClock clock(10000);
  MapValues values;
  ApiChoice choice;
  ApiHostSelectorHooks hooks;
  hooks.apply = [&](const ApiChoice& c, bool) { choice = c; };
  ApiHostSelector selector(values, hooks);
  selector.StartApiSpeedTest(Routes(), L"/nonexistent/VexaNetUL.so");
  clock.Advance(10001);
  selector.Step();
  EXPECT_TRUE(selector.Finished());
  EXPECT_EQ(choice.name, L"dx");
  EXPECT_TRUE(values.ints.count(L"apitime") == 0);
}

TEST(ApiHostSelection, TestUrlsAreLowerCasedTrimmedAndGivenAScheme) {
  EXPECT_EQ(NormalizeTestUrl(L" D.Example/T.css\r\n"), L"http://d.example/t.css");
  EXPECT_EQ(NormalizeTestUrl(L"HTTPS://x/y"), L"https://x/y");
}

}  // namespace
