#include "setup/command_line.h"

#include <gtest/gtest.h>

using namespace setup;

namespace {
constexpr std::int64_t kToday = 1798000000;      // 2026
constexpr std::int64_t kCampaign = 1385856000;   // 2013-12-01 00:00
constexpr std::int64_t kCampaignStart = 1385596800;  // 2013-11-28 00:00
constexpr std::int64_t kCampaignEnd = 1388102400;    // 2013-12-27 00:00
}  // namespace

TEST(InstallCommandLine, SwitchesAreWholeArguments) {
  struct Case {
    std::vector<std::wstring> args;
    bool silent;
    std::wstring target;
    bool runAfter;
    std::wstring pid;
    bool bakName;
  } cases[] = {
      {{L"/S"}, true, L"", true, L"home", false},
      {{L"/s", L"/D=\"/opt/my cloud\""}, true, L"/opt/my cloud", true, L"home", false},
      {{L"/S", L"/D=/opt/plain"}, true, L"/opt/plain", true, L"home", false},
      {{L"/D=/opt/x"}, false, L"", true, L"home", false},  // not silent: no target
      {{L"/S", L"/silentrun=0"}, true, L"", false, L"home", false},
      {{L"/S", L"/silentrun="}, true, L"", true, L"home", false},
      {{L"/S", L"/silentrun=2"}, true, L"", true, L"home", false},
      // A value or path holding "/s" or "/S" never makes a run silent.
      {{L"/silentrun=1"}, false, L"", true, L"home", false},
      {{L"/pid=/srv/Share"}, false, L"", true, L"/srv/Share", false},
      {{L"/pid=\"a b\"", L"/S"}, true, L"", true, L"a b", false},
      {{L"/pid="}, false, L"", true, L"", false},
      {{L"/bakname=x", L"/S"}, true, L"", true, L"home", true},
  };
  for (const Case& c : cases) {
    const InstallOptions o = ParseInstallCommandLine(c.args, kToday, 0);
    const std::wstring label = c.args[0] + (c.args.size() > 1 ? L" " + c.args[1] : L"");
    EXPECT_EQ(o.silent, c.silent) << label.size();
    EXPECT_EQ(o.targetFolder, c.target);
    EXPECT_EQ(o.runAfterSilent, c.runAfter);
    EXPECT_EQ(o.partnerId, c.pid);
    EXPECT_EQ(o.bakName, c.bakName);
  }
  EXPECT_EQ(ParseInstallCommandLine({L"/pid=" + std::wstring(300, L'p')}, kToday, 0).partnerId.size(), 258u);
}

TEST(InstallCommandLine, CampaignPartnerIsSplitOnlyInsideItsDays) {
  EXPECT_EQ(ParseInstallCommandLine({L"/pid=Quorin"}, kCampaign, 3).partnerId, L"quorinBlue");
  EXPECT_EQ(ParseInstallCommandLine({L"/pid=quorin"}, kCampaign, 4).partnerId, L"quorinGreen");
  EXPECT_EQ(ParseInstallCommandLine({L"/pid=quorin"}, kCampaignStart, 3).partnerId, L"quorin");
  EXPECT_EQ(ParseInstallCommandLine({L"/pid=quorin"}, kCampaignEnd, 3).partnerId, L"quorin");
}

TEST(InstallPing, FieldsArePercentEncodedAndUnknownOutcomesSendNothing) {
  PingFields f;
  f.outcome = kOutcomeFailed;
  f.version = L"2.1.0.1";
  f.partnerId = L"a&types=install#x y/云";
  f.machineId = L"0123abcd";
  f.silent = true;
  f.tick = 4294967295u;
  EXPECT_EQ(BuildPingUrl(L"https://stat.example/", f),
            L"https://stat.example/pellor/inst.html?types=installfail&content=UI&devtype=UI&ver=2.1.0.1"
            L"&pid=a%26types%3Dinstall%23x%20y%2F%E4%BA%91&mid=0123abcd&silent=1&zt=-1");
  f.outcome = kOutcomeCancel;
  f.partnerId = L"home";
  f.silent = false;
  f.tick = 5;
  EXPECT_EQ(BuildPingUrl(L"http://h", f),
            L"http://h/pellor/inst.html?types=cancel&content=UI&devtype=UI&ver=2.1.0.1&pid=home&mid=0123abcd"
            L"&silent=0&zt=5");
  f.outcome = 7;
  EXPECT_EQ(BuildPingUrl(L"http://h", f), L"");
}
