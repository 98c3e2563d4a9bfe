#include "request/usage_stats.h"

#include <gtest/gtest.h>

#include "fake_library.h"
#include "win/time.h"

using namespace cloudreq;
using cloudreq::testing::FakeLibrary;
using cloudreq::testing::LogCapture;

namespace {

struct Sender {
  explicit Sender(StatQueryStyle style = StatQueryStyle::kKeyOrder) : stat(style) {
    stat.Attach(&library);
    stat.SetHost(L"stat.example");
    stat.SetGate([this] { return consent; });
  }
  FakeLibrary library;
  CStat stat;
  bool consent = true;
};

engine::CSignRequest Report() {
  engine::CSignRequest r;
  r.AddParam("type", "ieproxy");
  r.AddParam("bUseIEProxy", "1");
  r.AddParamW(L"api", L"a b/c");
  return r;
}

TEST(StatSender, KeyOrderStyleSortsPairsAndJoinsThemWithoutTrailingAmpersand) {
  LogCapture log;
  Sender s;
  ASSERT_TRUE(s.stat.SendParams(Report(), true));
  ASSERT_EQ(s.library.tasks.size(), 1u);
  auto& task = s.library.Task(0);
  EXPECT_EQ(task.url, "http://stat.example/pellor/s.htm?api=a+b%2Fc&bUseIEProxy=1&type=ieproxy");
  EXPECT_EQ(task.mode, 0);
  EXPECT_EQ(task.headers["Connection"], "Close");
  EXPECT_EQ(task.options["timeout"], "20");
  EXPECT_EQ(task.callback, &s.stat);
  EXPECT_TRUE(log.Has(L"[stat] api=a+b%2Fc&bUseIEProxy=1&type=ieproxy"));
}

TEST(StatSender, ListOrderStyleKeepsThePairsOrderAndEndsWithAmpersand) {
  Sender s(StatQueryStyle::kListOrder);
  engine::CSignRequest r(engine::ValueEncoding::kKeepSlash);
  r.AddParam("type", "tsspeed");
  r.AddParamW(L"host1", L"a/b c");
  ASSERT_TRUE(s.stat.SendParams(r, true));
  EXPECT_EQ(s.library.Task(0).url, "http://stat.example/pellor/s.htm?type=tsspeed&host1=a/b%20c&");
}

TEST(StatSender, NothingGoesOutWithoutConsentSendFlagLibraryOrTask) {
  Sender s;
  s.consent = false;
  EXPECT_FALSE(s.stat.SendParams(Report(), true));
  s.consent = true;
  EXPECT_FALSE(s.stat.SendParams(Report(), false));
  EXPECT_FALSE(s.stat.SendUrl(L"http://x/", false));  // ZEroze::SendStat's path
  s.library.giveTasks = false;
  EXPECT_FALSE(s.stat.SendParams(Report(), true));
  EXPECT_TRUE(s.library.tasks.empty());

  CStat unbound;
  unbound.SetGate([] { return true; });
  EXPECT_FALSE(unbound.Load(L"/nonexistent/VexaNetUL.so"));
  EXPECT_FALSE(unbound.SendParams(Report(), true));
}

TEST(StatSender, TaskIsReleasedOnItsEndOrWhenTheLibraryGoesButOnlyOnce) {
  Sender s;
  ASSERT_TRUE(s.stat.SendParams(Report(), true));
  ASSERT_TRUE(s.stat.SendParams(Report(), true));
  auto& ended = s.library.Task(0);
  ended.Fire(1, 0);
  EXPECT_EQ(ended.released, 0);
  ended.Fire(3, 0);
  EXPECT_EQ(ended.released, 1);
  auto& open = s.library.Task(1);
  s.stat.Unload();
  EXPECT_EQ(open.released, 1);
  open.Fire(2, 0);  // an end that raced the unload
  EXPECT_EQ(open.released, 1);
  EXPECT_EQ(ended.released, 1);
}

struct Collector {
  Collector() : collector(sender.stat) {
    collector.SetCommonFields([](engine::CSignRequest& r) { r.AddParam("pver", "3"); });
  }
  Sender sender;
  StatCollector collector;
  std::string Url(size_t i) { return sender.library.Task(i).url; }
  size_t Sent() { return sender.library.tasks.size(); }
};

TEST(StatCollector, SameErrorWithinHalfAnHourIsSentOnceUntilTheEngineStateChanges) {
  win::ManualClock clock(1000);
  Collector c;
  EXPECT_TRUE(c.collector.ReportError(20, 5, 3, "File.x", L"ext"));
  EXPECT_FALSE(c.collector.ReportError(20, 6, 3, "File.x", L"ext"));  // type 20: one key for every code
  EXPECT_EQ(c.Sent(), 1u);
  EXPECT_NE(c.Url(0).find("errcode=5&errcounts=1&errtype=20&ext=ext&pver=3&st=3&type=error"), std::string::npos)
      << c.Url(0);
  clock.Advance(StatCollector::kErrorQuietMs);
  EXPECT_TRUE(c.collector.ReportError(20, 5, 3, "", L""));
  c.collector.OnEngineState(3, 4);
  EXPECT_EQ(c.collector.ErrorCount(), 0);
  EXPECT_TRUE(c.collector.ReportError(20, 5, 4, "", L""));
}

TEST(StatCollector, LogicAndServerErrorsAreThrottledPerCode) {
  Collector c;
  EXPECT_TRUE(c.collector.ReportError(21, 404, 6, "", L""));
  EXPECT_TRUE(c.collector.ReportError(21, 502, 6, "", L""));
  EXPECT_FALSE(c.collector.ReportError(21, 404, 6, "", L""));
  // Not the same key as type 10 with a code 11 higher: kinds and codes never mix.
  EXPECT_TRUE(c.collector.ReportError(10, 415, 6, "", L""));
  EXPECT_TRUE(c.collector.ReportError(10, 404, 6, "", L""));
}

TEST(StatCollector, UploadSpeedReachesFinishStatisticsOnlyInsideItsBand) {
  Collector c;
  std::vector<uint32_t> taken;
  c.collector.SetUploadSpeedSink([&](uint32_t kb) { taken.push_back(kb); });
  c.collector.OnCommand({42, 10, 0, 1024, L""}, L"Upload.block");
  c.collector.OnCommand({40, 10, 0, 50, L""}, L"Sync.getAddrV4");
  EXPECT_EQ(c.collector.MaxUploadSpeed(), 1024u);
  EXPECT_TRUE(taken.empty());
  Collector d;
  d.collector.SetUploadSpeedSink([&](uint32_t kb) { taken.push_back(kb); });
  d.collector.OnCommand({42, 10, 0, 51, L""}, L"Upload.block");
  d.collector.OnCommand({32, 10, 700, 900, L""}, L"Download.downloadBlock");
  EXPECT_EQ(taken, std::vector<uint32_t>{51});
  EXPECT_EQ(d.collector.MaxDownloadSpeed(), 700u);
}

TEST(StatCollector, PassReportsFollowTheEngineStatesAndEmptyPassesSendNothing) {
  win::ManualClock clock(1000);
  Collector c;
  c.collector.OnEngineState(2, 3);
  clock.Advance(4000);
  c.collector.OnEngineState(3, 4);
  EXPECT_EQ(c.Sent(), 0u);  // no download finished in the pass

  c.collector.OnEngineState(4, 5);
  c.collector.OnUploadDone(100, 40, 10);
  c.collector.OnConflict(L"txt", "both changed");
  clock.Advance(2500);
  c.collector.OnEngineState(5, 6);
  ASSERT_EQ(c.Sent(), 2u);
  EXPECT_NE(c.Url(0).find("counts=1&fileext=txt&msg=both+changed"), std::string::npos) << c.Url(0);
  EXPECT_NE(c.Url(1).find("count=1&have=40"), std::string::npos) << c.Url(1);
  EXPECT_NE(c.Url(1).find("size=100&time=2500&type=upspeed&zip=10"), std::string::npos) << c.Url(1);
}

TEST(StatCollector, TestReportsCarryTheirFieldsAndTheRouteValueFollowsTheProxyReport) {
  Collector c;
  EXPECT_EQ(c.collector.RouteValue(), 10);
  ProxyTestStat p;
  p.name = L"tel";
  p.proxy = 1;
  p.time = 1200;
  p.dapi = L"d.example";
  p.papi = L"p.example";
  p.dsize = 5;
  p.psize = 6;
  p.dspd = 7;
  p.pspd = 8;
  ASSERT_TRUE(c.collector.SendProxyTest(p));
  EXPECT_EQ(c.collector.RouteValue(), 1);
  EXPECT_EQ(c.Url(0),
            "http://stat.example/pellor/s.htm?dapi=d.example&dsize=5&dspd=7&name=tel&old=0&papi=p.example&proxy=1&"
            "psize=6&pspd=8&pver=3&time=1200&type=proxy");
  ASSERT_TRUE(c.collector.SendIeProxyTest(1, 1, 0));
  EXPECT_EQ(c.Url(1), "http://stat.example/pellor/s.htm?bDirectOK=1&bProxyOK=0&bUseIEProxy=1&pver=3&type=ieproxy");
}

}  // namespace

namespace {

// skysync's flavour of the same report: its pairs in the order the report lists them, "/"
// kept, and every pair followed by "&".
TEST(StatCollector, ListOrderSenderWritesTheReportInItsOwnOrder) {
  Sender s(StatQueryStyle::kListOrder);
  StatCollector collector(s.stat);
  collector.SetEncoding(engine::ValueEncoding::kKeepSlash);
  collector.SetCommonFields([](engine::CSignRequest& r) { r.AddParam("pver", "3"); });
  ProxyTestStat p;
  p.name = L"a/b";
  p.dapi = L"d";
  p.papi = L"p";
  p.old = 1;
  ASSERT_TRUE(collector.SendProxyTest(p));
  EXPECT_EQ(s.library.Task(0).url,
            "http://stat.example/pellor/s.htm?type=proxy&name=a/b&proxy=0&time=0&dapi=d&papi=p&dsize=0&psize=0&"
            "dspd=0&pspd=0&old=1&pver=3&");
}

}  // namespace
