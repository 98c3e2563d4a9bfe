// The transfer list driven by the real engine: skyapi.so bound by ZErozeimpl, the list's
// engine over the binding, and CDlgSyncDetail, signed in against the cloud service
// stand-in. Uploads show as running rows with their progress and then as finished rows;
// the row buttons pause, resume and cancel the engine's transfers; the second upload of
// the same big content shows the instant-upload check; the engine's status notices reach
// the status panel. Transfers cut off by the service going away, or by the client's death,
// end whole once the service or the client is back.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>

#include "api_client.h"
#include "binding_support.h"
#include "cloud_server_fixture.h"
#include "dialogs/task_status.h"
#include "dialogs/transfer_list.h"
#include "../../../../../platform/win/tests/child_process.h"
#include "dialogs_test_support.h"
#include "standin_upload.h"
#include "temp_tree.h"
#include "transfer_engine.h"
#include "transfer_list_fakes.h"
#include "ui/list_control.h"
#include "ui/page_sheet.h"
#include "win/folders.h"
#include "win/testing/wait.h"

namespace {

namespace cs = cloudservice::testing;
using desk::ZErozeimpl;
using skyapi::SyncStatusRecord;

// The service and the engine share the machine with the other tests.
constexpr std::chrono::seconds kLimit(90);
constexpr size_t kBlock = 524288;
constexpr size_t kBigFile = 33554432 + 1;  // one byte above the engine's big-file size: hashed first

std::string Bytes(size_t size, char seed) {
  std::string out(size, '\0');
  uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
  for (char& c : out) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

// The cloud files of the two cut-off transfers: "down.bin", stored by another client, and
// the content the test uploads as "up.bin". Blocks are answered late both ways, so that the
// cut meets both transfers part way.
const std::string& DownContent() {
  static const std::string bytes = Bytes(48 * kBlock + 55, 'd');
  return bytes;
}
const std::string& UpContent() {
  static const std::string bytes = Bytes(24 * kBlock + 77, 'u');
  return bytes;
}
::testing::AssertionResult StoreDownFileAndSlowBlocks(cs::CloudServer& server, const cs::AccountCookies& account) {
  cs::ApiClient other(server);
  if (!other.Login(account)) return ::testing::AssertionFailure() << "the other client was refused";
  if (!viewer_test::UploadNewFile(server, other, "/down.bin", DownContent()))
    return ::testing::AssertionFailure() << "the cloud file was not stored";
  if (!server.SetFault({.method = "Upload.block", .count = 100000, .delayMs = 3000}) ||
      !server.SetFault({.method = "Download.downloadBlock", .count = 100000, .delayMs = 3000}))
    return ::testing::AssertionFailure() << "no faults";
  return ::testing::AssertionSuccess();
}

// What the cloud holds afterwards: "down.bin" and one "up.bin" with the upload's content.
// The service checks every block against its hash and the file's hash against the blocks',
// so the same hash and size is the same content.
void ExpectCloudHoldsBothOnce(cs::CloudServer& server, const cs::AccountCookies& account) {
  cs::ApiClient other(server);
  ASSERT_TRUE(other.Login(account));
  const cs::ApiResult list = other.Call("File.getNodeList", {{"path", "/"}});
  ASSERT_EQ(list.Errno(), "0");
  EXPECT_EQ(list.Attr("total"), "2") << "a duplicate in the cloud: " << list.body;
  const size_t at = list.body.find("fname=\"/up.bin\"");
  ASSERT_NE(at, std::string::npos) << list.body;
  const std::string entry = list.body.substr(list.body.rfind("<file_info", at));
  EXPECT_EQ(cs::XmlAttr(entry, "file_info", "fsize"), std::to_string(UpContent().size())) << list.body;
  EXPECT_EQ(cs::XmlAttr(entry, "file_info", "fhash"), cs::ContentHash(UpContent())) << list.body;
}

std::string ReadFile(const std::wstring& path) {
  std::ifstream in(win::WideToUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the file beside the mirror (in the folder that holds it) and moves it in, so the
// folder monitor sees it whole.
void PutInMirror(const std::wstring& root, const std::wstring& target, const std::string& bytes) {
  namespace fs = std::filesystem;
  const fs::path staged =
      fs::path(win::WideToUtf8(root)).parent_path() / "staging" / fs::path(win::WideToUtf8(target)).filename();
  fs::create_directories(staged.parent_path());
  std::ofstream(staged, std::ios::binary) << bytes;
  fs::create_directories(fs::path(win::WideToUtf8(target)).parent_path());
  fs::rename(staged, win::WideToUtf8(target));
}

// One client signed in over skyapi with its transfer list open (the binding, the list's
// engine, the window), and what a test reads of the list and does in it.
class ListSession {
 public:
  ::testing::AssertionResult Open(const std::string& loginText, const std::string& hostPort) {
    binding = std::make_unique<ZErozeimpl>(&bindingHost);
    auto signedIn = desk::testing::SignInOverSkyapi(*binding, view, main.hwnd, L"20001", loginText, hostPort, kLimit,
                                                    ini, "[log]\napi=1\n");
    if (!signedIn) return signedIn;
    root = binding->GetDiskRoot();
    std::filesystem::create_directories(win::WideToUtf8(root));
    engine = std::make_unique<TransferListEngine>(*binding);
    dlg = std::make_unique<CDlgSyncDetail>(&app);
    dlg->SetCloud(engine.get());
    if (!dlg->CreateWindowFor(nullptr)) return ::testing::AssertionFailure() << "no list window";
    engine->SetNoticeWindow(dlg->GetHWND());
    dlg->ShowAndRefresh();
    return ::testing::AssertionSuccess();
  }
  void Close() {
    if (engine) engine->SetNoticeWindow(nullptr);
    if (dlg && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
    dlg.reset();
    // The binding's worker may be in a notice to the list's engine: stop it first.
    if (binding) {
      EXPECT_EQ(binding->Stop(), 1);
    }
    engine.reset();
    binding.reset();
    Pump();
    if (!ini.empty()) std::remove(ini.c_str());
    ini.clear();
  }

  CUIList* List(int id) { return dlg->GetList(id); }
  int RowOf(int listId, const std::wstring& name) {
    CUIList* list = List(listId);
    for (int row = 0; list != nullptr && row < list->GetCount(); ++row)
      if (list->GetItemText(row, 0).GetData() == name) return row;
    return -1;
  }
  std::wstring StateOf(const std::wstring& name) {
    const int row = RowOf(CDlgSyncDetail::kRunningList, name);
    return row < 0 ? L"" : std::wstring(List(CDlgSyncDetail::kRunningList)->GetItemText(row, 5).GetData());
  }
  int ProgressOf(const std::wstring& name) {
    const int row = RowOf(CDlgSyncDetail::kRunningList, name);
    auto* text = row < 0 ? nullptr : dynamic_cast<CUIListTextElement*>(List(CDlgSyncDetail::kRunningList)->GetItemAt(row));
    return text != nullptr ? text->GetValue() : -1;
  }
  void RowButton(const std::wstring& name, int column) {
    const int row = RowOf(CDlgSyncDetail::kRunningList, name);
    ASSERT_GE(row, 0) << win::WideToUtf8(name);
    TNotifyUI msg;
    msg.Type = NotifyClick;
    msg.pSender = List(CDlgSyncDetail::kRunningList);
    msg.wParam = static_cast<WPARAM>(row);
    msg.lParam = column;
    dlg->Notify(msg);
    Pump();
  }
  void SelectTab(int id) {
    auto* tabs = dynamic_cast<CUIPageSheet*>(dlg->GetControl(CDlgSyncDetail::kTabs));
    ASSERT_NE(tabs, nullptr);
    tabs->SelectById(id);
    Pump();
  }
  uint32_t ItemState(const std::wstring& path) {
    desk::FileItemRecord row{};
    return binding->GetFileInfo(path, row) ? row.state : skyapi::kItemUnknown;
  }
  // Handles the messages, and sets `partSeen` whenever a file of another size than the whole
  // one stands under `target` (a part file under the final name).
  static std::function<void()> PumpWatching(const std::wstring& target, size_t wholeSize, bool& partSeen) {
    return [path = win::WideToUtf8(target), wholeSize, &partSeen] {
      Pump();
      std::error_code ec;
      const auto size = std::filesystem::file_size(path, ec);
      if (!ec && size != wholeSize) partSeen = true;
    };
  }
  std::wstring StatusText() { return dlg->GetControl(CDlgSyncDetail::kStatusText)->GetText().GetData(); }
  // The bytes of "down.bin"'s part files in the cache folder.
  uintmax_t PartFileSize() {
    uintmax_t size = 0;
    ForEachPartFile(root, [&](const std::filesystem::path& file) {
      std::error_code ec;
      const auto bytes = std::filesystem::file_size(file, ec);
      if (!ec) size += bytes;
    });
    return size;
  }
  // Calls `use` with each of "down.bin"'s part files under `folder`.
  static void ForEachPartFile(const std::wstring& folder, const std::function<void(const std::filesystem::path&)>& use) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(win::WideToUtf8(folder), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->path().filename().string().find("_down.bin_") != std::string::npos) use(it->path());
  }
  // On the running tab, the user asks for the cloud file "down.bin" (shown as not
  // downloaded) and, once that download runs, adds "up.bin" with the content to the
  // mirror; true once both rows show part way. `pump` handles the messages meanwhile.
  ::testing::AssertionResult StartBothPartWay(const std::string& upContent, const std::function<void()>& pump) {
    const std::wstring down = root + L"/down.bin";
    SelectTab(CDlgSyncDetail::kTabRunning);
    if (!win::testing::PumpUntil([&] { return ItemState(down) == skyapi::kItemNotDown; }, kLimit, pump))
      return ::testing::AssertionFailure() << "the cloud file never showed";
    if (binding->DownloadItems({down}, 0, L"") != 1) return ::testing::AssertionFailure() << "the download was refused";
    if (!win::testing::PumpUntil([&] { return ProgressOf(L"down.bin") > 0; }, kLimit, pump))
      return ::testing::AssertionFailure() << "the download never began";
    PutInMirror(root, root + L"/up.bin", upContent);
    if (!win::testing::PumpUntil([&] {
          const int up = ProgressOf(L"up.bin"), part = ProgressOf(L"down.bin");
          return up > 0 && up < 100 && part > 0 && part < 100;
        }, kLimit, pump))
      return ::testing::AssertionFailure() << "the transfers never showed part way: " << win::WideToUtf8(StateOf(L"up.bin"))
                                           << " " << win::WideToUtf8(StateOf(L"down.bin"));
    return ::testing::AssertionSuccess();
  }

  std::string ini;
  desk::testing::TestHost bindingHost;
  desk::testing::ViewRecorder view;
  desk::testing::MessageWindow main;
  std::unique_ptr<ZErozeimpl> binding;
  std::unique_ptr<TransferListEngine> engine;
  dlgtest::FakeHost app;  // the application (not built yet): the sync runs, Yes to questions
  std::unique_ptr<CDlgSyncDetail> dlg;
  std::wstring root;
};

class TransferListOverSkyapi : public ::testing::Test, protected ListSession {
 protected:
  void SetUp() override {
    Prepare();
    ASSERT_TRUE(Open(account.LoginText(), server.hostPort()));
  }
  void Prepare() {
    dlgtest::UseDefaultSkin();
    CDlgSyncDetail::ResetTables();
    ASSERT_TRUE(server.running());
    account = server.CreateAccount("20001", "pw");
  }
  void TearDown() override {
    if (HasFailure()) {
      std::ifstream logFile(win::WideToUtf8(tree.Path("data") + L"/VexaCloudUI/sync.log"), std::ios::binary);
      const std::string raw((std::istreambuf_iterator<char>(logFile)), {});
      std::string log;
      for (size_t i = 0; i + 1 < raw.size(); i += 2)
        if (raw[i + 1] == 0) log += raw[i];
      std::ofstream("/tmp/xfer_sync.log") << log;
    }
    Close();
  }
  // An opt-in look at the window on a real display: with TRANSFER_LIST_SHOT=prefix the test
  // writes "<prefix><suffix>.ready" and keeps the window live for three seconds, for a
  // screenshot taken from outside (e.g. "import -window root").
  void Shot(const char* suffix) {
    const char* prefix = std::getenv("TRANSFER_LIST_SHOT");
    if (prefix == nullptr) return;
    std::ofstream(std::string(prefix) + suffix + ".ready") << "";
    win::testing::PumpUntil([] {
      QCoreApplication::processEvents();
      return false;
    }, std::chrono::seconds(3), Pump);
  }

  enginetest::TempTree tree;  // first among the members: the engine's data folders live in it
  cs::CloudServer server;
  cs::AccountCookies account;
};

// One session for the whole story: the test program's sync.ini names this server, so two
// sessions of this program must not run at once.
TEST_F(TransferListOverSkyapi, FollowsAndSteersTheEngineTransfers) {
  // Opened while nothing moves, the list starts on the finished tab (the engine may still be
  // finishing its first comparison, then it starts on the running one); the user turns to
  // the running tab.
  SelectTab(CDlgSyncDetail::kTabRunning);

  // 1. The second upload of the same big content shows the instant-upload check.
  const std::string content = Bytes(kBigFile, 'z');
  PutInMirror(root, root + L"/big-1.iso", content);
  ASSERT_TRUE(win::testing::PumpUntil([&] {
    desk::FileItemRecord row{};
    return binding->GetFileInfo(root + L"/big-1.iso", row) && row.state == skyapi::kItemSynced && row.version > 0;
  }, kLimit, Pump)) << "the first copy never reached the service";
  // The service is slow to answer the second copy's address request: meanwhile the engine
  // is checking whether the service holds the content.
  ASSERT_TRUE(server.SetFault({.method = "Sync.getAddrV4", .count = 1, .delayMs = 4000}));
  PutInMirror(root, root + L"/big-2.iso", content);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return StateOf(L"big-2.iso") == L"检查秒传"; }, kLimit, Pump))
      << "no instant-upload check shown: " << win::WideToUtf8(StateOf(L"big-2.iso"));
  Shot("-check");
  // The service already held it: the copy finishes without sending its blocks.
  ASSERT_TRUE(win::testing::PumpUntil([&] {
    desk::FileItemRecord row{};
    return binding->GetFileInfo(root + L"/big-2.iso", row) && row.state == skyapi::kItemSynced;
  }, kLimit, Pump)) << "the second copy never finished";
  ASSERT_TRUE(win::testing::PumpUntil([&] { return RowOf(CDlgSyncDetail::kRunningList, L"big-2.iso") < 0; }, kLimit, Pump));

  // 2. Running rows with their progress, then paused, resumed and cancelled from the list.
  // Every block answered ten seconds late, so the uploads stay in the list long enough to
  // steer them also on a busy machine (a round of blocks takes that long; one.bin and
  // two.bin need three rounds, three.bin seven or more), and the progress of the blocks sent
  // shows meanwhile.
  ASSERT_TRUE(server.SetFault({.method = "Upload.block", .count = 100000, .delayMs = 10000}));
  PutInMirror(root, root + L"/small.txt", "a few words");
  PutInMirror(root, root + L"/docs/one.bin", Bytes(16 * kBlock, 'a'));
  PutInMirror(root, root + L"/docs/two.bin", Bytes(16 * kBlock, 'b'));
  PutInMirror(root, root + L"/docs/three.bin", Bytes(48 * kBlock, 'c'));

  // The running rows, one of them part way with its progress shown.
  ASSERT_TRUE(win::testing::PumpUntil([&] {
    return RowOf(CDlgSyncDetail::kRunningList, L"one.bin") >= 0 && RowOf(CDlgSyncDetail::kRunningList, L"two.bin") >= 0 &&
           RowOf(CDlgSyncDetail::kRunningList, L"three.bin") >= 0;
  }, kLimit, Pump)) << "the uploads never showed as running rows";
  ASSERT_TRUE(win::testing::PumpUntil([&] {
    const int p = ProgressOf(L"one.bin");
    return p > 0 && p < 100 && StateOf(L"one.bin") == L"正在上传";
  }, kLimit, Pump)) << "one.bin never showed part way: " << win::WideToUtf8(StateOf(L"one.bin"));
  for (const wchar_t* name : {L"one.bin", L"two.bin", L"three.bin"}) {
    const std::wstring state = StateOf(name);
    EXPECT_TRUE(state == L"正在上传" || state == L"等待上传" || state == L"检查秒传") << win::WideToUtf8(state);
  }
  EXPECT_EQ(List(CDlgSyncDetail::kRunningList)
                ->GetItemText(RowOf(CDlgSyncDetail::kRunningList, L"one.bin"), 4)
                .GetData(),
            std::wstring(L"8.0 MB"));
  // The engine's progress notices reach the status panel.
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->GetLastStatusType() == kTransferStatusProgress; }, kLimit, Pump))
      << "no progress notice reached the list";
  EXPECT_EQ(std::wstring(dlg->GetControl(CDlgSyncDetail::kStatusText)->GetText().GetData()).rfind(L"当前进度：", 0), 0u);
  EXPECT_TRUE(dlg->GetControl(CDlgSyncDetail::kPauseAll)->IsVisible());
  Shot("-running");

  // Pause: the engine stops the transfer and its row reads paused with the button toggled.
  ASSERT_TRUE(win::testing::PumpUntil([&] { return StateOf(L"two.bin") == L"正在上传" || StateOf(L"two.bin") == L"等待上传"; }, kLimit, Pump));
  RowButton(L"two.bin", 2);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return StateOf(L"two.bin") == L"已暂停"; }, kLimit, Pump)) << "two.bin never paused";
  EXPECT_TRUE(List(CDlgSyncDetail::kRunningList)->GetItemColumnCheck(RowOf(CDlgSyncDetail::kRunningList, L"two.bin"), 2));
  Shot("-paused");
  // Resume: it runs again (or, when every block had been sent before the pause, ends at
  // once and leaves the running tab; the finished tab lists it below).
  RowButton(L"two.bin", 2);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return StateOf(L"two.bin") != L"已暂停"; }, kLimit, Pump)) << "two.bin never resumed";

  // Transfer first: the engine marks the upload and its row says so; asking again only
  // tells the user that it already goes first.
  RowButton(L"three.bin", 1);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return StateOf(L"three.bin") == L"优先上传"; }, kLimit, Pump))
      << "three.bin never went first: " << win::WideToUtf8(StateOf(L"three.bin"));
  EXPECT_TRUE(List(CDlgSyncDetail::kRunningList)->GetItemColumnCheck(RowOf(CDlgSyncDetail::kRunningList, L"three.bin"), 1));
  Shot("-first");
  const size_t asked = app.messages.size();
  RowButton(L"three.bin", 1);
  ASSERT_EQ(app.messages.size(), asked + 1);
  EXPECT_EQ(app.messages.back(), L"该任务已经在优先传输中。");

  // Cancel, after the question: the engine drops the upload (and the mirror's copy).
  app.answer = IDYES;
  RowButton(L"three.bin", 3);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return RowOf(CDlgSyncDetail::kRunningList, L"three.bin") < 0; }, kLimit, Pump))
      << "three.bin stayed in the list";
  ASSERT_FALSE(app.messages.empty());
  EXPECT_EQ(app.messages.back(), L"确定要取消 “three.bin” 吗？");
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(root + L"/docs/three.bin")));

  // The rest finishes: the status panel says so and the finished tab lists them.
  ASSERT_TRUE(server.ClearFaults());
  ASSERT_TRUE(win::testing::PumpUntil([&] { return CDlgSyncDetail::RunningCount() == 0 && dlg->GetLastStatusType() == kTransferStatusDone; }, kLimit, Pump))
      << "the uploads never finished";
  EXPECT_EQ(std::wstring(dlg->GetControl(CDlgSyncDetail::kStatusText)->GetText().GetData()), L"\n所有文件已经传输完成。");
  SelectTab(CDlgSyncDetail::kTabFinished);
  ASSERT_TRUE(win::testing::PumpUntil([&] {
    return RowOf(CDlgSyncDetail::kFinishedList, L"one.bin") >= 0 && RowOf(CDlgSyncDetail::kFinishedList, L"two.bin") >= 0 &&
           RowOf(CDlgSyncDetail::kFinishedList, L"small.txt") >= 0;
  }, kLimit, Pump)) << "the finished tab never listed the uploads";
  desk::FileItemRecord cancelled{};
  EXPECT_FALSE(binding->GetFileInfo(root + L"/docs/three.bin", cancelled) && cancelled.state == skyapi::kItemSynced);
  // A finished row tells how long ago it finished (seconds since 1970, not a tick count).
  const std::wstring when =
      List(CDlgSyncDetail::kFinishedList)->GetItemText(RowOf(CDlgSyncDetail::kFinishedList, L"one.bin"), 3).GetData();
  ASSERT_EQ(when.rfind(L"t", 0), 0u);
  EXPECT_LT(std::abs(std::stoll(when.substr(1)) - static_cast<long long>(std::time(nullptr))), 600);

  // Clearing the history empties the finished tab.
  app.answer = IDOK;
  dlgtest::Click(*dlg, CDlgSyncDetail::kClearHistory);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return List(CDlgSyncDetail::kFinishedList)->GetCount() == 0; }, kLimit, Pump)) << "history not cleared";
  EXPECT_EQ(CDlgSyncDetail::FinishedCount(), 0);
}

// The service goes away while an upload and a download of a few MiB are part way, and comes
// back on the same store and address. Meanwhile the list does not stay on a running
// percentage: the status panel names the failure and the download's row reads failed.
// Once the service is back both transfers finish by themselves and leave the list, whole:
// the cloud holds one copy of the upload with the source's content, the download equals the
// cloud file, and no part file ever stands under the download's name.
TEST_F(TransferListOverSkyapi, TransfersCutOffByTheServiceFinishWholeOnceItIsBack) {
  const std::wstring downTarget = root + L"/down.bin";
  bool partFileSeen = false;
  const auto pump = PumpWatching(downTarget, DownContent().size(), partFileSeen);
  ASSERT_TRUE(StoreDownFileAndSlowBlocks(server, account));
  ASSERT_TRUE(StartBothPartWay(UpContent(), pump));

  // While the service is away the upload's row stays, so that the user sees the file has not
  // gone up yet.
  bool upRowLost = false;
  const auto outagePump = [&] {
    pump();
    if (RowOf(CDlgSyncDetail::kRunningList, L"up.bin") < 0) upRowLost = true;
  };
  server.Stop();
  ASSERT_TRUE(win::testing::PumpUntil([&] {
    return dlg->GetLastStatusType() == kTransferStatusError && StateOf(L"down.bin") == L"同步出错" &&
           StateOf(L"up.bin") == L"同步出错";
  }, kLimit, outagePump)) << "the list never told the lost service: " << win::WideToUtf8(StatusText()) << " / "
                          << win::WideToUtf8(StateOf(L"up.bin")) << " / " << win::WideToUtf8(StateOf(L"down.bin"));
  EXPECT_FALSE(upRowLost) << "the upload's row left the list while the service was away";
  EXPECT_EQ(StatusText().rfind(L"\n无法连接服务器(", 0), 0u) << win::WideToUtf8(StatusText());
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(downTarget)));

  ASSERT_TRUE(server.StartAgain());
  ASSERT_TRUE(win::testing::PumpUntil([&] {
    return ItemState(root + L"/up.bin") == skyapi::kItemSynced && ItemState(downTarget) == skyapi::kItemSynced;
  }, 2 * kLimit, pump)) << "the transfers never finished after the service came back";
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->GetLastStatusType() == kTransferStatusDone; }, kLimit, pump))
      << "the failure's text stayed: " << win::WideToUtf8(StatusText());
  // Nor do the rows of the failure stay once the files are there.
  EXPECT_TRUE(win::testing::PumpUntil([&] {
    return CDlgSyncDetail::RunningCount() == 0 && StateOf(L"up.bin") != L"同步出错" && StateOf(L"down.bin") != L"同步出错";
  }, kLimit, pump)) << "rows left in the running list: " << CDlgSyncDetail::RunningCount() << ", "
                    << win::WideToUtf8(StateOf(L"up.bin")) << " / " << win::WideToUtf8(StateOf(L"down.bin"));
  EXPECT_FALSE(partFileSeen) << "a part file stood under the download's name";
  EXPECT_TRUE(ReadFile(downTarget) == DownContent()) << "the download is not whole";
  ExpectCloudHoldsBothOnce(server, account);
}

// The client is killed (SIGKILL) while an upload and a download are part way, once a block
// of the download stands in its part file, and started again on the same data folder. Both
// go on by themselves: the upload, and the download the user had asked for, which shows in
// the restarted client's transfer list without being asked again and goes on from what the
// killed client had fetched: the service is asked only for the blocks the part file lacks.
// Both end whole, and nothing half stands under the download's name at any time.
class TransferListAfterAKill : public TransferListOverSkyapi {
 protected:
  void SetUp() override { Prepare(); }  // the killed client signs in first
};

TEST_F(TransferListAfterAKill, TransfersOfAKilledClientFinishWholeInItsNextRun) {
  ASSERT_TRUE(StoreDownFileAndSlowBlocks(server, account));
  const std::string brief = win::WideToUtf8(tree.Path("child.txt"));
  std::ofstream(brief, std::ios::binary) << server.hostPort() << '\n' << account.LoginText() << '\n';
  pid_t child = testchild::Start("TransferListKilledClient.TransfersUntilKilled", "TRANSFER_LIST_KILLED_CLIENT", brief);
  testchild::Guard guard{child};
  ASSERT_EQ(testchild::Wait(child), 100 + SIGKILL) << "the client was not killed part way";
  ASSERT_TRUE(server.ClearFaults());
  // The whole blocks of the cloud file that the killed client left in the part file.
  const size_t blocks = (DownContent().size() + kBlock - 1) / kBlock;
  size_t held = 0;
  ForEachPartFile(tree.Path(), [&](const std::filesystem::path& file) {
    const std::string part = ReadFile(win::Utf8ToWide(file.string()));
    for (size_t at = 0; at < part.size() && at < DownContent().size(); at += kBlock)
      if (part.compare(at, kBlock, DownContent(), at, kBlock) == 0) ++held;
  });
  ASSERT_GE(held, 1u) << "the killed client left no block in the part file";
  ASSERT_LT(held, blocks) << "the killed client had the whole file";

  // Counts the block requests of the restarted client: the killed client's requests had all
  // reached the service before it died. Each block takes a while, so that the download's row
  // stands in the list across several of the window's turns as it would for a person.
  constexpr int kWatched = 100000;
  ASSERT_TRUE(server.SetFault({.method = "Download.downloadBlock", .count = kWatched, .delayMs = 300}));
  ASSERT_TRUE(Open(account.LoginText(), server.hostPort()));
  const std::wstring downTarget = root + L"/down.bin";
  bool partFileSeen = false, downRowSeen = false;
  const auto watch = PumpWatching(downTarget, DownContent().size(), partFileSeen);
  const auto pump = [&] {
    watch();
    if (RowOf(CDlgSyncDetail::kRunningList, L"down.bin") >= 0) downRowSeen = true;
  };
  SelectTab(CDlgSyncDetail::kTabRunning);
  ASSERT_TRUE(win::testing::PumpUntil([&] {
    return ItemState(root + L"/up.bin") == skyapi::kItemSynced && ItemState(downTarget) == skyapi::kItemSynced;
  }, 2 * kLimit, pump)) << "the killed client's transfers never finished: " << ItemState(root + L"/up.bin") << " "
                        << ItemState(downTarget);
  EXPECT_TRUE(downRowSeen) << "the asked download never showed in the transfer list";
  EXPECT_FALSE(partFileSeen) << "a part file stood under the download's name";
  EXPECT_TRUE(ReadFile(downTarget) == DownContent()) << "the download is not whole";
  EXPECT_EQ(PartFileSize(), 0u) << "the part file stayed";
  EXPECT_EQ(static_cast<size_t>(server.RequestsCounted("Download.downloadBlock", kWatched)), blocks - held)
      << "blocks asked again of " << blocks;
  ExpectCloudHoldsBothOnce(server, account);
}

// The client of the test above: signs in, starts both transfers and kills itself (no
// clean-up of any kind) once both are part way.
TEST(TransferListKilledClient, TransfersUntilKilled) {
  const char* briefFile = std::getenv("TRANSFER_LIST_KILLED_CLIENT");
  if (briefFile == nullptr) GTEST_SKIP() << "runs only as the child of a transfer list test";
  std::ifstream in(briefFile, std::ios::binary);
  std::string hostPort, loginText;
  ASSERT_TRUE(std::getline(in, hostPort) && std::getline(in, loginText));
  dlgtest::UseDefaultSkin();
  CDlgSyncDetail::ResetTables();
  ListSession client;
  ASSERT_TRUE(client.Open(loginText, hostPort));
  ASSERT_TRUE(client.StartBothPartWay(UpContent(), [] { Pump(); }));
  // The row's percentage counts bytes received; the kill waits for a block written to the part file.
  ASSERT_TRUE(win::testing::PumpUntil([&] { return client.PartFileSize() >= kBlock; }, kLimit, Pump))
      << "no block of the download reached its part file";
  kill(getpid(), SIGKILL);
}

// The status types the engine's notices give the list.
TEST(TransferListEngineStatus, MapsTheEngineDisplayStateToTheListStatusTypes) {
  auto status = [](uint32_t shown, uint32_t down, uint32_t up) {
    SyncStatusRecord r;
    r.PutU32(SyncStatusRecord::kDisplayStatus, shown);
    r.PutU32(SyncStatusRecord::kDownloadItems, down);
    r.PutU32(SyncStatusRecord::kUploadItems, up);
    return r;
  };
  const struct {
    uint32_t shown, down, up;
    int previous, type;
  } cases[] = {
      {4, 0, 3, -1, kTransferStatusProgress}, {3, 2, 0, kTransferStatusDone, kTransferStatusProgress},
      {4, 0, 0, -1, -1},                      {4, 0, 0, kTransferStatusProgress, -1},
      {5, 0, 0, -1, -1},                      {5, 0, 0, kTransferStatusPaused, kTransferStatusDone},
      {5, 0, 0, kTransferStatusProgress, kTransferStatusDone},  {5, 0, 0, kTransferStatusDone, -1},
      {6, 0, 2, kTransferStatusProgress, kTransferStatusPaused}, {7, 0, 0, -1, kTransferStatusError},
      {5, 0, 0, kTransferStatusError, kTransferStatusDone},  // signed in again: the failure's text goes
  };
  for (const auto& c : cases)
    EXPECT_EQ(TransferListEngine::StatusTypeOf(status(c.shown, c.down, c.up), c.previous), c.type)
        << c.shown << " " << c.down << " " << c.up << " after " << c.previous;
  EXPECT_EQ(TransferListEngine::SlashForm(L"\\docs\\a.txt"), L"/docs/a.txt");
  EXPECT_EQ(TransferListEngine::SlashForm(L"/home/u/a\\b"), L"/home/u/a\\b");
}

// The engine's task-list results as the list takes them: unknown kinds bring nothing, and
// no count makes it read past the engine's caps.
TEST(TransferListEngineResults, TakeKnownKindsAndNoMoreThanTheCaps) {
  constexpr int kCap = CDlgSyncDetail::kQueueCap;
  std::vector<skyapi::FileItemRecord> items(3 * kCap);
  for (size_t i = 0; i < items.size(); ++i) {
    items[i] = skyapi::FileItemRecord{};
    items[i].state = 3;
    items[i].size = static_cast<int64_t>(i);
    const std::wstring path = L"\\f" + std::to_wstring(i);
    std::copy(path.begin(), path.end(), items[i].localPath);
  }
  const struct {
    int32_t kind, count, figureA, figureB;
    int listKind;
    size_t rows;
    int running, finished;
  } cases[] = {
      {0, 2, 2, 5, 0, 2, 2, 5},
      {0, 3 * kCap + 40, 3 * kCap, 9, 0, 3 * kCap, 3 * kCap, 9},  // claims more than the queues hold
      {1, kCap + 1, 7, kCap, 1, kCap, 7, kCap},
      {1, 0, -4, -1, 1, 0, 0, 0},
      {0, -5, 1, 1, 0, 0, 1, 1},
      {7, 2, 2, 2, 7, 0, 0, 0},  // a kind the list does not know
      {-1, 2, 2, 2, -1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    skyapi::TaskListRecord record{};
    record.items = items.data();
    record.count = c.count;
    record.kind = c.kind;
    record.figureA = c.figureA;
    record.figureB = c.figureB;
    const TransferTaskList list = TransferListEngine::ListOf(record);
    EXPECT_EQ(list.kind, c.listKind) << c.kind << " " << c.count;
    ASSERT_EQ(list.items.size(), c.rows) << c.kind << " " << c.count;
    EXPECT_EQ(list.runningCount, c.running) << c.kind << " " << c.count;
    EXPECT_EQ(list.finishedCount, c.finished) << c.kind << " " << c.count;
    if (!list.items.empty()) {
      EXPECT_EQ(list.items.back().size, static_cast<int64_t>(c.rows - 1));
      EXPECT_EQ(list.items.back().path, L"\\f" + std::to_wstring(c.rows - 1));
    }
  }
  // A file in two of the engine's queues is one row, where it stands first.
  std::vector<skyapi::FileItemRecord> twice(3);
  for (size_t i = 0; i < twice.size(); ++i) {
    twice[i] = skyapi::FileItemRecord{};
    twice[i].state = i == 2 ? 8 : 3;
    twice[i].progress = static_cast<int32_t>(10 * i);
    const std::wstring path = i == 1 ? L"\\other.bin" : L"\\film.mkv";
    std::copy(path.begin(), path.end(), twice[i].localPath);
  }
  skyapi::TaskListRecord doubled{};
  doubled.kind = 0;
  doubled.items = twice.data();
  doubled.count = 3;
  doubled.figureA = 3;
  const TransferTaskList once = TransferListEngine::ListOf(doubled);
  ASSERT_EQ(once.items.size(), 2u);
  EXPECT_EQ(once.items[0].path, L"\\film.mkv");
  EXPECT_EQ(once.items[0].progress, 0);
  EXPECT_EQ(once.items[1].path, L"\\other.bin");
  EXPECT_EQ(once.runningCount, 2) << "the tab counts tasks, not queue entries";
  skyapi::TaskListRecord none{};
  none.kind = 0;
  none.count = 4;  // no array at all
  EXPECT_TRUE(TransferListEngine::ListOf(none).items.empty());
}

}  // namespace

namespace {

// The engine's status notices as the list's window receives them: one WM_TASK_STATUS per
// change, each record holding only the window's reference.
TEST(TransferListEngineNotices, PostsEachChangeOnceWithTheRecordTheWindowReleases) {
  EnsureUiTestApp();
  ZErozeimpl binding;  // not bound: the notices are handed in directly
  TransferListEngine engine(binding);
  desk::testing::MessageWindow window;
  engine.SetNoticeWindow(window.hwnd);
  auto notice = [&](uint32_t shown, uint32_t uploads, uint32_t percent, const std::wstring& error = {}) {
    SyncStatusRecord r;
    r.PutU32(SyncStatusRecord::kDisplayStatus, shown);
    r.PutU32(SyncStatusRecord::kUploadItems, uploads);
    r.PutU32(SyncStatusRecord::kPercent, percent);
    if (!error.empty()) r.PutText(SyncStatusRecord::kErrorText, SyncStatusRecord::kErrorTextUnits, error);
    engine.OnTaskProgress(skyapi::CLOUDMSG_TASK_INFO, r);
  };
  notice(4, 2, 30);
  notice(4, 2, 30);  // no change
  notice(4, 2, 40);
  notice(4, 0, 40);  // between two files
  notice(5, 0, 0);
  notice(5, 0, 0);   // told once
  notice(7, 0, 0, L"空间不足");
  notice(7, 0, 0, L"空间不足");       // told once
  notice(7, 0, 0, L"登录失败(10007)");  // another failure
  notice(5, 0, 0);                   // its cause cleared: the text goes
  engine.OnTaskProgress(skyapi::CLOUDMSG_FINISH_COUNT, SyncStatusRecord{});

  struct Got {
    WPARAM type;
    int percent;
    std::wstring error;
  };
  std::vector<Got> got;
  for (const MSG& m : window.Take()) {
    ASSERT_EQ(m.message, WM_TASK_STATUS);
    TaskStatusMessage status(m.lParam);
    if (status.get() != nullptr) {
      EXPECT_EQ(status.get()->RefCount(), 1);  // the window's own
    }
    const auto* progress = status.As<CTaskStatusProgressInfo>();
    const auto* error = status.As<CTaskStatusSyncErrorInfo>();
    got.push_back({m.wParam, progress ? progress->percent : -1, error ? error->text : L""});
  }
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0].type, static_cast<WPARAM>(kTransferStatusProgress));
  EXPECT_EQ(got[0].percent, 30);
  EXPECT_EQ(got[1].percent, 40);
  EXPECT_EQ(got[2].type, static_cast<WPARAM>(kTransferStatusDone));
  EXPECT_EQ(got[2].percent, -1);
  EXPECT_EQ(got[3].type, static_cast<WPARAM>(kTransferStatusError));
  EXPECT_EQ(got[3].error, L"空间不足");
  EXPECT_EQ(got[4].type, static_cast<WPARAM>(kTransferStatusError));
  EXPECT_EQ(got[4].error, L"登录失败(10007)");
  EXPECT_EQ(got[5].type, static_cast<WPARAM>(kTransferStatusDone));
  EXPECT_EQ(got[6].type, static_cast<WPARAM>(kTransferStatusDone));

  // Without a window nothing is posted.
  engine.SetNoticeWindow(nullptr);
  notice(4, 1, 10);
  EXPECT_TRUE(window.Take().empty());
}

}  // namespace
