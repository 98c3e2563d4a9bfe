// The safe-box manager wired to skyapi.so through the binding and its engine link, against
// the cloud service stand-in: the password opens the box, seven local files go up with at
// most five in the engine at once, and come down again byte for byte.
//
// The program sits in a folder below bin/ (skyapi.so one folder up); the engine's "sync.ini"
// lies in the case's own tree.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "api_client.h"
#include "browser_stand_in.h"
#include "safebox/safebox_binding_host.h"
#include "safebox_wire_support.h"
#include "win/testing/wait.h"

namespace {

namespace cs = cloudservice::testing;
namespace fs = std::filesystem;
using safeboxwire::CountingLink;
using namespace skydesk;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(SafeBoxOverSkyapi, ThePasswordOpensTheBoxSevenFilesGoUpFiveAtATimeAndComeDownByteForByte) {
  enginetest::TempTree scratch;
  setenv("SUITE_RUNTIME_DIR", win::WideToUtf8(scratch.Path("run")).c_str(), 1);  // the browser's pages
  cs::BrowserStandIn browser(win::WideToUtf8(scratch.Path()));  // set before the engine's threads run
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  CCloudSafeBoxMgr manager;  // made before the engine, so that the engine stops first
  manager_test::Posted posted;
  manager_test::ReplyPump owner{WM_SAFEBOX_CMD_REPLY, [&](int id) { manager.OnCommandReply(id); },
                                [&] { return manager.PendingCount(); }};
  safeboxwire::SignedInEngine engine(server, "10001", manager);
  ASSERT_TRUE(engine.Start(owner.hwnd())) << "skyapi.so was not bound or never signed in";
  desk::ZErozeimpl& binding = engine.binding;
  // A web link key becomes the engine's signed jump to the service's page.
  const std::wstring address = WebLinkAddress(binding, L"sfile");
  EXPECT_NE(address.find(L"/intf.php?method=User.loginJump&"), std::wstring::npos) << win::WideToUtf8(address);
  EXPECT_NE(address.find(L"&dest_addr=sfile&"), std::wstring::npos) << win::WideToUtf8(address);

  // The safe-box window's "启用保险箱" opens that page: the browser is handed a page of our
  // own, with no sign-in on its command line, and that page signs the user in.
  {
    const std::string jump = win::WideToUtf8(address);
    const size_t tokenAt = jump.find("&token=");
    ASSERT_NE(tokenAt, std::string::npos) << jump;
    const std::string token = jump.substr(tokenAt + 7, jump.find('&', tokenAt + 7) - tokenAt - 7);
    ASSERT_FALSE(token.empty());
    SafeBoxBindingHost(binding).OpenWebLink(L"sfile");
    ASSERT_TRUE(win::testing::WaitFor([&] { return browser.Started(); }, std::chrono::seconds(30)))
        << "the browser was not started";
    EXPECT_EQ(browser.CommandLine().find(token), std::string::npos) << browser.CommandLine();
    EXPECT_EQ(browser.CommandLine().find("token"), std::string::npos) << browser.CommandLine();
    const fs::path handed = browser.Document();
    ASSERT_TRUE(fs::is_regular_file(handed)) << handed;
    EXPECT_EQ(fs::status(handed).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    const cs::PageForm form = cs::FormOfPage(ReadAll(handed));
    EXPECT_EQ(form.action, server.baseUrl() + "/intf.php?method=User.loginJump");
    auto page = cs::PostForm(server, form);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200) << page->body;
    EXPECT_NE(page->body.find("action=\"/safebox/enable\""), std::string::npos) << page->body;
    // The posted sign-in is what lets the browser in.
    auto without = cs::PostForm(server, cs::FormOfPage(ReadAll(handed), "token"));
    ASSERT_TRUE(without);
    EXPECT_EQ(without->status, 403) << without->body;
  }

  CountingLink link(binding, manager);
  manager.SetBinding(&link);
  safeboxwire::Unbind unbind{manager, binding};  // the engine stops before the link goes
  manager.SetReplyWindow(owner.hwnd());
  manager.AddNotifyWindow(owner.hwnd());
  ASSERT_TRUE(server.EnableSafeBox("10001", "箱子", 600));
  ASSERT_TRUE(manager.CheckPassword(L"箱子"));
  ASSERT_TRUE(owner.WaitFor(WM_SAFEBOX_PASSWORD_RESULT, &posted, 60));
  ASSERT_EQ(posted.wParam, 0u);

  // Seven files, two larger than a block.
  const fs::path up = win::WideToUtf8(scratch.Path("up"));
  fs::create_directories(up);
  std::vector<std::wstring> files;
  std::map<std::string, std::string> contents;
  for (int i = 0; i < 7; ++i) {
    std::string content(static_cast<size_t>(1000 + i * 150000), static_cast<char>('a' + i));
    for (size_t at = 0; at < content.size(); at += 4099) content[at] = static_cast<char>('A' + (at * 31 + i) % 26);
    const std::string name = "f" + std::to_string(i) + ".bin";
    std::ofstream(up / name, std::ios::binary) << content;
    contents[name] = content;
    files.push_back(win::Utf8ToWide((up / name).string()));
  }
  ASSERT_EQ(manager.UploadFiles(files, L"/", nullptr), 1);
  ASSERT_TRUE(owner.WaitFor(WM_SAFEBOX_TRANSFERS_DONE, &posted, 120)) << link.HandedOut() << " handed out";
  EXPECT_EQ(posted.wParam, 7u);
  EXPECT_EQ(posted.lParam, 0);
  EXPECT_EQ(link.MostRunning(), 5);
  while (owner.WaitFor(WM_SAFEBOX_TRANSFER_PROGRESS, &posted, 0)) manager_test::TakeHanded<GroupTransferItem>(posted.lParam);

  // "历史版本" of a file of the account's own space that had two contents (a second client
  // stored them, as the service already held both): the engine's jump opens the service's
  // page with both, and the earlier one downloads.
  cs::ApiClient other(server);
  ASSERT_TRUE(other.Login(engine.account));
  ASSERT_TRUE(other.StoreKnownContent("/两版.bin", contents["f0.bin"]));
  ASSERT_TRUE(other.StoreKnownContent("/两版.bin", contents["f1.bin"]));
  const std::string nid = other.Call("File.getNodeByName", {{"name", "/两版.bin"}}).Attr("nid");
  ASSERT_FALSE(nid.empty());
  const std::string history = win::WideToUtf8(WebLinkAddress(binding, L"fhistory&nid=" + win::Utf8ToWide(nid) + L"&"));
  ASSERT_NE(history.find("/intf.php?"), std::string::npos) << history;
  auto page = other.http().Get(history.substr(history.find("/intf.php?")));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200) << page->body;
  EXPECT_NE(page->body.find("两版.bin 的历史版本"), std::string::npos) << page->body;
  const size_t last = page->body.rfind("href=\"");
  ASSERT_NE(last, std::string::npos);
  const std::string download = page->body.substr(last + 6, page->body.find('"', last + 6) - last - 6);
  auto earlier = other.http().Get(download);
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->body, contents["f0.bin"]) << "the oldest row is the first content";

  // Listed, then down into a folder of their own.
  ASSERT_TRUE(manager.ListFolder(L"/", true));
  ASSERT_TRUE(owner.WaitFor(WM_SAFEBOX_LISTING, &posted, 60));
  manager_test::TakeHanded<std::wstring>(posted.lParam);
  std::vector<CloudFileInfo> listed;
  ASSERT_TRUE(manager.GetCachedChildren(L"/", listed));
  ASSERT_EQ(listed.size(), 7u);
  const fs::path down = win::WideToUtf8(scratch.Path("down"));
  fs::create_directories(down);
  link.Clear();
  ASSERT_TRUE(manager.DownloadFiles(listed, win::Utf8ToWide(down.string())));
  ASSERT_TRUE(owner.WaitFor(WM_SAFEBOX_WALK_DONE, nullptr, 5));
  manager.StartDownloads();
  int ended = 0, failed = 0, lastError = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (ended + failed < 7 && std::chrono::steady_clock::now() < until) {
    if (!owner.WaitFor(WM_SAFEBOX_TRANSFER_PROGRESS, &posted, 1)) continue;
    auto item = manager_test::TakeHanded<GroupTransferItem>(posted.lParam);
    if (item->errorCategory || item->errorCode) {
      ++failed;
      lastError = item->errorCode;
    } else if (item->done) {
      ++ended;
    }
  }
  EXPECT_EQ(ended, 7) << failed << " failed, last error " << lastError;
  EXPECT_EQ(link.MostRunning(), 5);
  for (const auto& [name, content] : contents) EXPECT_TRUE(ReadAll(down / name) == content) << name;
}
