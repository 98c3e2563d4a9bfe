// The binding over skyapi.so itself, signed in against the cloud service stand-in: the
// listing of the view folder, the thumbnails of a folder of pictures, the mirror's result codes, a requested download that opens
// when it arrives, a share that reaches its sink, a duplicate search that posts its
// messages, the transfer-control messages the engine runs, and Stop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/posted_records.h"
#include "api_client.h"
#include "binding_support.h"
#include "bmp_picture.h"
#include "cloud_server_fixture.h"
#include "temp_tree.h"
#include "win/folders.h"
#include "win/testing/wait.h"

namespace desk::testing {
namespace {

namespace cs = cloudservice::testing;

// The service and the engine share the machine with the other tests: a minute for each step.
constexpr std::chrono::seconds kLimit(60);

bool Synced(ZErozeimpl& binding, const std::wstring& path) {
  return win::testing::WaitFor([&] {
    FileItemRecord row{};
    return binding.GetFileInfo(path, row) && row.state == skyapi::kItemSynced && row.version > 0;
  });
}

struct Shares : IShareResultSink {
  std::atomic<int> created{0};
  std::atomic<uint32_t> length{0};
  void OnShareCreated(const void*, uint32_t n) override {
    length = n;
    ++created;
  }
  void OnShareCancelled(const void*, uint32_t) override {}
  void OnSharePasswordSet(const void*, uint32_t) override {}
  void OnLinkSent(const void*, uint32_t) override {}
};

TEST(BindingOverSkyapi, SignsInListsOperatesDownloadsSharesAndSearchesAgainstTheStandIn) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10001", "pw");
  enginetest::TempTree tree;
  const std::string ini = WriteOwnSyncIni("[server]\nlogin=" + server.hostPort() + "\n[log]\napi=1\n");

  TestHost host;
  ViewRecorder view;
  MessageWindow main;
  ZErozeimpl binding(&host);
  ASSERT_TRUE(binding.Init(win::ProgramDir() + L"/../skyapi.so", L"")) << "skyapi.so was not bound";
  EXPECT_TRUE(host.Logged(L"load skyapi.dll=0x"));
  binding.AddObserver(&view);
  binding.SetThumbSize(L"128_128");
  binding.SetMainWindow(main.hwnd);
  ASSERT_EQ(binding.StartSession(L"10001", win::Utf8ToWide(account.LoginText())), 1);
  ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return v.ready > 0; }, std::chrono::seconds(60))) << "never signed in";
  EXPECT_TRUE(binding.IsSignedIn());
  const std::wstring root = binding.GetDiskRoot();
  EXPECT_EQ(root, tree.Path("data") + L"/VexaCloudUI/Cache/10001");
  EXPECT_NE(binding.GetGroupManager(), nullptr);
  EXPECT_NE(binding.GetSafeBox(), nullptr);

  // A file saved in the mirror reaches the cloud; a second client stores the same content
  // in a folder of its own.
  std::filesystem::create_directories(win::WideToUtf8(root));
  const std::wstring a = root + L"/a.txt";
  WriteFile(a, "the same words");
  ASSERT_TRUE(Synced(binding, a)) << "the saved file never reached the service";
  std::filesystem::create_directories(win::WideToUtf8(root + L"/docs"));
  ASSERT_TRUE(Synced(binding, root + L"/docs")) << "the new folder never reached the service";
  cs::ApiClient other(server);
  ASSERT_TRUE(other.Login(account));
  ASSERT_TRUE(other.StoreKnownContent("/docs/copy.txt", "the same words"));
  const std::wstring copy = root + L"/docs/copy.txt";
  ASSERT_TRUE(win::testing::WaitFor([&] {
    FileItemRecord row{};
    return binding.GetFileInfo(copy, row) && row.state == skyapi::kItemNotDown;
  })) << "the second client's file never showed";

  // The view folder's listing reaches the view.
  ASSERT_EQ(binding.RefreshView(root, 0), 1);
  ASSERT_TRUE(view.Wait([&](ViewRecorder& v) {
    bool file = false, folder = false;
    for (const auto& e : v.entries) {
      file |= e.path == a && (e.flags & kDirEntryLocal);
      folder |= e.path == root + L"/docs";
    }
    return file && folder;
  }, kLimit)) << "the root listing never reached the view";

  // Thumbnails: 45 pictures in a folder of the mirror. The engine makes them one by one; the
  // binding gathers what arrives within one pass and hands it on in blocks of 20 (the cut
  // itself is ThumbBatches' test); every picture's thumbnail reaches the view once.
  const std::wstring pics = root + L"/pics";
  std::vector<std::wstring> pictures;
  for (int i = 0; i < 45; ++i) {
    pictures.push_back(pics + L"/p" + std::to_wstring(i) + L".bmp");
    WriteFile(pictures.back(), enginetest::Bmp(8 + i, 6));  // every one of its own size: no duplicates
  }
  for (const std::wstring& p : pictures) ASSERT_TRUE(Synced(binding, p)) << win::WideToUtf8(p) << " never synced";
  ASSERT_EQ(binding.RefreshView(pics, 0), 1);
  binding.RequestThumbnails(pictures);
  ASSERT_TRUE(view.Wait([&](ViewRecorder& v) {
    return std::all_of(pictures.begin(), pictures.end(), [&](const std::wstring& p) {
      return std::count(v.thumbs.begin(), v.thumbs.end(), p) >= 1;
    });
  }, kLimit)) << "not every thumbnail reached the view";
  EXPECT_TRUE(view.Wait([&](ViewRecorder& v) {
    return std::all_of(pictures.begin(), pictures.end(), [&](const std::wstring& p) {
      return std::count(v.thumbs.begin(), v.thumbs.end(), p) == 1;
    });
  })) << "a thumbnail reached the view twice";
  ASSERT_EQ(binding.RefreshView(root, 0), 1);

  // The mirror's result codes.
  EXPECT_EQ(binding.RenameFile(a, root + L"/com1"), kFileOpReservedName);
  EXPECT_EQ(binding.RenameFile(a, root + L"/" + std::wstring(255, L'n')), kFileOpPathTooLong);
  // A move into a folder the engine does not know (never made, or gone meanwhile) moves
  // nothing and no result follows: it is told as a failure at once, not as a move under way.
  EXPECT_EQ(binding.MoveItem(a, root + L"/nowhere"), kFileOpSourceMissing);
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(a)));

  // A requested download opens when it arrives.
  const std::string opened = win::WideToUtf8(tree.Path("opened.txt"));
  const std::string program = win::WideToUtf8(tree.Path("open.sh"));
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened << "'\n";
  chmod(program.c_str(), 0755);
  ASSERT_EQ(binding.RefreshView(root + L"/docs", 0), 1);
  binding.DownloadFile(copy, 1, L"\"" + win::Utf8ToWide(program) + L"\" \"%1\"");
  std::string text;
  EXPECT_TRUE(win::testing::WaitFor([&] {
    // The worker hands the file to the main window, whose thread opens it.
    MSG handed{};
    if (PeekMessageW(&handed, main.hwnd, WM_OPEN_DOWNLOADED, WM_OPEN_DOWNLOADED, PM_REMOVE))
      binding.OnOpenDownloaded(handed.wParam);
    std::ifstream in(opened);
    text.assign((std::istreambuf_iterator<char>(in)), {});
    return !text.empty();
  })) << "the downloaded file was never opened";
  EXPECT_EQ(text, win::WideToUtf8(copy) + "\n");

  // A share reaches its sink.
  Shares shares;
  binding.SetShareSink(&shares);
  EXPECT_EQ(binding.CreateShare({a}), 1);
  EXPECT_TRUE(win::testing::WaitFor([&] { return shares.created.load() == 1; })) << "no share result";
  EXPECT_EQ(shares.length.load(), 4940u);
  binding.SetShareSink(nullptr);

  // A duplicate search posts its progress and its result to the window that asked.
  MessageWindow dupWindow;
  ASSERT_EQ(binding.FindDuplicateFiles(L"/", dupWindow.hwnd), 1);
  std::vector<UINT> posted;
  std::unique_ptr<DuplicateResultCopy> result;
  win::testing::WaitFor([&] {
    for (const MSG& m : dupWindow.Take()) {
      posted.push_back(m.message);
      if (m.message == WM_DUP_RESULT) result = PostedRecords<DuplicateResultCopy>::Take(m.wParam);
      if (m.message == WM_DUP_PROGRESS) PostedRecords<DuplicateProgressCopy>::Take(m.wParam);
    }
    return result != nullptr;
  });
  ASSERT_NE(result, nullptr) << "no duplicate result";
  EXPECT_EQ(result->count, 2u);
  EXPECT_EQ(result->status, L"");
  binding.FreePathInfoList(result->block);
  for (UINT m : posted) EXPECT_TRUE(m == WM_DUP_RESULT || m == WM_DUP_PROGRESS) << m;
  EXPECT_NE(std::find(posted.begin(), posted.end(), static_cast<UINT>(WM_DUP_PROGRESS)), posted.end());
  // The search leaves the engine's tree and status cache as they were: a listing asked after
  // the result comes back from the engine's view thread only once the search is behind it.
  const int endsBeforeListing = view.UpdateEnds();
  ASSERT_EQ(binding.RefreshView(root, 0), 1);
  ASSERT_TRUE(view.Wait([&](ViewRecorder& v) { return v.updateEnds > endsBeforeListing; }, kLimit));
  // The listing's own pass may republish the status cache: both files come back from it,
  // the first still synced.
  FileItemRecord still{};
  EXPECT_TRUE(win::testing::WaitFor([&] { return binding.GetFileInfo(a, still) && still.state == skyapi::kItemSynced; }));
  EXPECT_TRUE(win::testing::WaitFor([&] { return binding.GetFileInfo(copy, still) != 0; }));

  // A copy on the service: its result reaches the progress dialog's sink.
  struct CopyResults : IFileOperateSink {
    std::atomic<uint32_t> code{0}, length{0};
    void OnFileOpResult(uint32_t c, const void*, uint32_t n) override {
      length = n;
      code = c;
    }
  } copies;
  binding.SetFileOperateSink(&copies);
  EXPECT_EQ(binding.CopyItem(a, root + L"/docs/a-copy.txt"), kFileOpOk);
  EXPECT_TRUE(win::testing::WaitFor([&] { return copies.code.load() == 2001; })) << "no copy result";
  EXPECT_EQ(copies.length.load(), 7176u);
  binding.SetFileOperateSink(nullptr);

  // The daily sign-in: its award reaches every view.
  EXPECT_EQ(binding.DoSign(), 1);
  EXPECT_TRUE(view.Wait([](ViewRecorder& v) { return v.awardLow != 0 || v.awardHigh != 0; }, kLimit)) << "no award";

  // A play address goes to the main window when the player is there.
  host.player = true;
  binding.GetVideoPlayUrl(a + L"|ctx", a, L"", L"", L"", L"");
  std::unique_ptr<VideoPlayRecord> play;
  win::testing::WaitFor([&] {
    for (const MSG& m : main.Take()) {
      if (m.message == WM_PLAY_URL_READY) play = PostedRecords<VideoPlayRecord>::Take(m.wParam);
      if (m.message == WM_ENGINE_NOTICE) ADD_FAILURE() << "play address refused: " << m.wParam << " " << m.lParam;
    }
    return play != nullptr;
  });
  ASSERT_NE(play, nullptr) << "no play address";
  EXPECT_EQ(play->path, a);
  EXPECT_FALSE(play->address.empty());

  // Transfer control: the engine runs each message (none is an unknown one).
  const size_t progressBefore = view.Count("progress");
  binding.PrioritizeTask(a);
  binding.PauseTask(copy);
  binding.ResumeTask(copy);
  binding.ClearFinishCount();
  EXPECT_TRUE(view.Wait([&](ViewRecorder& v) {
    return std::count(v.progressCodes.begin(), v.progressCodes.end(), skyapi::CLOUDMSG_FINISH_COUNT) > 0;
  }, kLimit)) << "the finish-count reset never reached the views";
  EXPECT_GT(view.Count("progress"), progressBefore);
  const int endsBefore = view.UpdateEnds();
  binding.CancelAllOutUploads();  // the engine asks the views to reload (400)
  EXPECT_TRUE(view.Wait([&](ViewRecorder& v) { return v.updateEnds > endsBefore; }, kLimit));

  EXPECT_EQ(binding.Stop(), 1);
  EXPECT_EQ(binding.Engine(), nullptr);
  EXPECT_FALSE(binding.IsSignedIn());
  std::ifstream logFile(win::WideToUtf8(tree.Path("data") + L"/VexaCloudUI/sync.log"), std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(logFile)), {});
  std::string log;
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    if (raw[i + 1] == 0) log += raw[i];
  EXPECT_EQ(log.find("unknown msg"), std::string::npos);
  std::remove(ini.c_str());
}

}  // namespace
}  // namespace desk::testing
