// The download window over skyapi.so itself, signed in against the cloud service stand-in:
// a file that lies in the cloud alone (put there from another folder, so the account's folder
// holds no copy of it) is downloaded into a folder outside the account's folder. The window
// ends by itself once the file is there, forgets its saved task and reports the file done.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "binding_support.h"
#include "cloud_server_fixture.h"
#include "copy_progress_test_host.h"
#include "dialogs_test_support.h"
#include "foundation/file_util.h"
#include "foundation/posted_records.h"
#include "netdisk/cloud_copy.h"
#include "netdisk/copy_progress.h"
#include "netdisk/file_operate.h"
#include "netdisk_test_support.h"
#include "own_sync_ini.h"
#include "temp_tree.h"
#include "win/folders.h"
#include "win/testing/wait.h"

namespace {

namespace cs = cloudservice::testing;
using desk::testing::TestHost;
using desk::testing::ViewRecorder;

using Host = netdisk_testing::CopyProgressHost;

// A file that is missing or cannot be opened gives an empty string, so the wait below can poll
// this before the download has made the file. Binary mode keeps the bytes as they are on disk.
std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(win::WideToUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DownloadOutOverSkyapi, TheWindowEndsOnceAFileTheCloudAloneHeldIsInTheChosenFolder) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10001", "pw");
  enginetest::TempTree tree;
  desk::testing::WriteOwnSyncIni("[server]\nlogin=" + server.hostPort() + "\n");
  dlgtest::UseDefaultSkin();

  // The binding is given pointers to the host and the view, and this test never removes the
  // observer. Both are declared before it, so they are destroyed after it.
  TestHost host;
  ViewRecorder view;
  dlgtest::Recorder main;
  ASSERT_NE(main.Create(nullptr, L"main", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  desk::ZErozeimpl binding(&host);
  ASSERT_TRUE(binding.Init(win::ProgramDir() + L"/../skyapi.so", L"")) << "skyapi.so was not bound";
  binding.AddObserver(&view);
  binding.SetMainWindow(main.GetHWND());
  ASSERT_EQ(binding.StartSession(L"10001", win::Utf8ToWide(account.LoginText())), 1);
  ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return v.ready > 0; }, std::chrono::seconds(60))) << "never signed in";
  const std::wstring root = binding.GetDiskRoot();
  std::filesystem::create_directories(win::WideToUtf8(root));

  // Into the cloud from another folder: the account's folder gets no copy.
  const std::string bytes(300000, 'b');
  desk::testing::WriteFile(tree.Path("outside/big.bin"), bytes);
  BindingFileOperateEngine engine(binding);
  // Signing in does not mean the account's space is known yet, and the worker started below weighs
  // the file against it.
  ASSERT_TRUE(win::testing::WaitFor([&] { return engine.FreeCloudSpace() > 0; })) << "the account's space never came";
  netdisk_testing::ScriptedUser user;
  FileOperateWorker worker(engine, user);
  ASSERT_EQ(worker.Run({tree.Path("outside/big.bin")}, root, 1), 1);
  const std::wstring inCloud = root + L"/big.bin";
  skyapi::FileItemRecord record{};
  // A version above 0 shows that the service holds the file, and kItemNotDown that no local copy
  // exists. A synced state is not accepted here, since the download would then prove nothing. The
  // last successful call leaves its values in record, from which the dialog's item is made.
  ASSERT_TRUE(win::testing::WaitFor([&] {
    return binding.GetFileInfo(inCloud, record) && record.version > 0 && record.state == skyapi::kItemNotDown;
  })) << "the file never reached the service";

  const std::wstring out = tree.Path("out");
  std::filesystem::create_directories(win::WideToUtf8(out));
  std::filesystem::create_directories(win::WideToUtf8(tree.Path("tasks")));
  // The task store is shared by the whole process, so it is pointed into the temporary tree before
  // the dialog exists. The check for DownloadTask.cfg further down looks in this same folder.
  CDownloadTaskStore::Instance().SetFolder(tree.Path("tasks").c_str());
  CloudCopyHelper helper;
  helper.SetBinding(&binding);
  Host copyHost;
  copyHost.main = main.GetHWND();
  auto dlg = std::make_unique<CDlgCopyProgress>(nullptr, &binding, helper, copyHost);
  dlg->SetExternalMode(0);
  dlg->SetItems({CopyItemOfRecord(record)});
  dlg->SetSourceFolder(root + L"/");
  dlg->SetTargetFolder(out);
  ASSERT_NE(dlg->Create(nullptr, kCopyProgressTitle, WS_POPUP, 0, 0, 0, 430, 260), nullptr);
  dlgtest::Show(*dlg);
  // The handle is kept apart from the dialog object because the window is expected to close by
  // itself, and IsWindow can still be asked about it then.
  const HWND window = dlg->GetHWND();

  // The dialog lives on this thread, so the wait has to run its messages. Comparing the content
  // means a partly written file, say 100000 of the 300000 bytes, does not end the wait.
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return ReadBytes(out + L"/big.bin") == bytes; }, std::chrono::seconds(60)))
      << "the file never came down";
  EXPECT_TRUE(dlgtest::PumpUntil([&] { return !IsWindow(window); }, std::chrono::seconds(30)))
      << "the window still waits for a download that has ended";
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(tree.Path("tasks/DownloadTask.cfg"))))
      << "the next start would offer to resume a finished download";
  std::unique_ptr<DownloadFinishedInfo> finished;
  // Runs what is still queued for the main window, so that a report posted as the dialog closed is
  // in main.got before the loop reads it.
  Pump();
  // Take turns the message's wParam into an owned record, so it is called once, for the first
  // finished report.
  for (const auto& got : main.got)
    if (got.message == WM_DOWNLOAD_FINISHED && finished == nullptr)
      finished = PostedRecords<DownloadFinishedInfo>::Take(got.wParam);
  ASSERT_NE(finished, nullptr) << "no finished report";
  EXPECT_EQ(finished->incomplete, 0);
  EXPECT_NE(std::wstring(finished->paths).find(L"big.bin"), std::wstring::npos);
  // The dialog goes first, as it was given the binding, the helper and the host. The main window
  // goes last, because the binding holds its handle until it is stopped.
  dlg.reset();
  binding.Stop();
  DestroyWindow(main.GetHWND());
}

}  // namespace
