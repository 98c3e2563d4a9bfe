// The copy-in road over skyapi.so itself, signed in against the cloud service stand-in:
// three outside files and a folder handed to the file worker are queued as outside uploads
// and end in the cloud (no local copy is made); a second run meets them as conflicts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "binding_support.h"
#include "cloud_server_fixture.h"
#include "netdisk/file_operate.h"
#include "netdisk_test_support.h"
#include "temp_tree.h"
#include "win/folders.h"
#include "win/testing/wait.h"

namespace {

namespace cs = cloudservice::testing;
using desk::testing::MessageWindow;
using desk::testing::TestHost;
using desk::testing::ViewRecorder;

// The service holds the path: it has a version, and with no local copy (copy in makes
// none) the engine shows it as not downloaded.
bool InCloud(desk::ZErozeimpl& binding, const std::wstring& path) {
  return win::testing::WaitFor([&] {
    skyapi::FileItemRecord row{};
    return binding.GetFileInfo(path, row) && row.version > 0 &&
           (row.state == skyapi::kItemNotDown || row.state == skyapi::kItemSynced);
  });
}

TEST(CopyInOverSkyapi, ThreeFilesAndAFolderUploadIntoTheCloudAndComeBackAsConflicts) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10001", "pw");
  enginetest::TempTree tree;
  std::ofstream(win::WideToUtf8(win::ProgramDir() + L"/sync.ini")) << "[server]\nlogin=" << server.hostPort() << "\n";

  TestHost host;
  ViewRecorder view;
  MessageWindow main;
  desk::ZErozeimpl binding(&host);
  ASSERT_TRUE(binding.Init(win::ProgramDir() + L"/../skyapi.so", L"")) << "skyapi.so was not bound";
  binding.AddObserver(&view);
  binding.SetMainWindow(main.hwnd);
  ASSERT_EQ(binding.StartSession(L"10001", win::Utf8ToWide(account.LoginText())), 1);
  ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return v.ready > 0; }, std::chrono::seconds(60))) << "never signed in";
  const std::wstring root = binding.GetDiskRoot();
  std::filesystem::create_directories(win::WideToUtf8(root));

  const std::wstring outside = tree.Path("outside");
  desk::testing::WriteFile(outside + L"/one.txt", "first");
  desk::testing::WriteFile(outside + L"/two.bin", std::string(70000, 't'));
  desk::testing::WriteFile(outside + L"/three.txt", "third");
  desk::testing::WriteFile(outside + L"/album/inside.jpg", "jpeg bytes");

  BindingFileOperateEngine engine(binding);
  // The worker weighs the files against the free space of the account's status, which can
  // arrive after the sign-in on a slow run (an unknown free space reads as none).
  ASSERT_TRUE(win::testing::WaitFor([&] { return engine.FreeCloudSpace() > 0; })) << "the account's space never came";
  netdisk_testing::ScriptedUser user;
  FileOperateWorker worker(engine, user);
  ASSERT_EQ(worker.Run({outside + L"/one.txt", outside + L"/two.bin", outside + L"/three.txt", outside + L"/album"},
                       root, 1),
            1);
  EXPECT_TRUE(user.asked.empty());
  EXPECT_EQ(user.finished, 1);
  for (const wchar_t* name : {L"one.txt", L"two.bin", L"three.txt", L"album/inside.jpg"})
    EXPECT_TRUE(InCloud(binding, root + L"/" + name)) << win::WideToUtf8(name) << " never reached the service";

  // The same files again: the cloud holds them now, each is a conflict; skipping leaves
  // the cloud's copies alone.
  netdisk_testing::ScriptedUser again;
  again.answers = {{kOpKindFileExists, kAnswerSkip}, {kOpKindFolderExists, kAnswerSkip}};
  FileOperateWorker second(engine, again);
  ASSERT_EQ(second.Run({outside + L"/one.txt", outside + L"/album"}, root, 1), 1);
  EXPECT_EQ(again.AskedKinds(), (std::vector<int>{kOpKindFileExists, kOpKindFolderExists}));
  binding.Stop();
}

}  // namespace
