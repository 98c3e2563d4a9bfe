// The binding's session: tables, sign-in guard, the status-driven flags, the status
// accessors, Stop while the worker waits on the calling thread, events after Stop.
#include <chrono>
#include <filesystem>
#include <thread>

#include "binding_support.h"
#include "win/sync.h"
#include "win/time.h"

namespace desk::testing {
namespace {

TEST(BindingSession, InitWithoutTheLibraryStillBuildsItsTablesOnceAndAnswersAsUnbound) {
  TempFolder temp;
  TestHost host;
  ZErozeimpl binding(&host);
  EXPECT_FALSE(binding.Init(temp.Path("missing/skyapi.so"), temp.Path()));
  EXPECT_FALSE(binding.Init(temp.Path("missing/skyapi.so"), temp.Path()));
  EXPECT_EQ(binding.ErrorTextCount(), 74u);
  const std::vector<std::wstring> reserved = binding.ReservedNames();
  ASSERT_EQ(reserved.size(), 9u);
  EXPECT_EQ(reserved.front(), L"com1");
  EXPECT_EQ(reserved.back(), L"com9");
  EXPECT_EQ(binding.GetServerErrorText(4403), L"连接超时，cass");
  EXPECT_EQ(binding.GetServerErrorText(2021), L"用户qid无效（非数字)");
  EXPECT_EQ(binding.GetServerErrorText(12345), L"");
  // Unbound: sessions are refused, forwarders answer their empty result, file operations 5.
  EXPECT_EQ(binding.StartSession(L"bob", L"pw"), 0);
  EXPECT_EQ(binding.GetUserInt(L"x", 7), 7);
  EXPECT_EQ(binding.RenameFile(L"/a", L"/b"), kFileOpNotSignedIn);
  EXPECT_EQ(binding.CreateShare({L"/a"}), -1);
  EXPECT_EQ(binding.GetLoginJumpUrl(L"https://dest"), L"https://dest");
  EXPECT_EQ(binding.Stop(), 1);
}

TEST(BindingSession, ASecondStartWithinTenSecondsOfAnUnansweredOneIsRefused) {
  win::ManualClock clock(1000000);
  TempFolder temp;
  FakeEngine engine;
  engine.dataDir = temp.Path();
  ZErozeimpl binding;
  ASSERT_TRUE(binding.InitWith(&engine, L""));
  ASSERT_EQ(binding.StartSession(L"bob", L"pw"), 1);
  EXPECT_EQ(binding.GetDiskRoot(), temp.Path("Cache/bob"));
  EXPECT_EQ(binding.GetViewPath(), binding.GetDiskRoot());
  EXPECT_EQ(engine.Last("SetDiskRoot")->a, temp.Path("Cache/bob"));
  EXPECT_EQ(engine.Last("SetUser")->a, L"bob");
  EXPECT_EQ(engine.globalInts[L"thumb"], 1);
  EXPECT_EQ(engine.globalInts[L"thumb_pull"], 1);
  clock.Advance(5000);
  EXPECT_EQ(binding.StartSession(L"bob", L"pw"), 0);
  EXPECT_EQ(engine.Count("Login"), 1u);
  clock.Advance(6000);
  EXPECT_EQ(binding.StartSession(L"bob", L"pw"), 1);
  EXPECT_EQ(engine.Count("Login"), 2u);
  binding.Stop();
}

class SessionTest : public BindingTest {};

// The user name becomes a folder below the data root; one that climbs out is refused, both
// for the session and for deleting the user's folders.
TEST(BindingSession, AUserNameThatIsNoFolderNameIsRefused) {
  TempFolder temp;
  setenv("SUITE_DATA_HOME", win::WideToUtf8(temp.Path("data")).c_str(), 1);
  FakeEngine engine;
  engine.dataDir = temp.Path();
  ZErozeimpl binding;
  ASSERT_TRUE(binding.InitWith(&engine, L""));
  for (const wchar_t* user : {L"..", L"../bob", L"a/b", L".", L""}) EXPECT_EQ(binding.StartSession(user, L"pw"), 0);
  EXPECT_EQ(engine.Count("Login"), 0u);
  const std::wstring appData = temp.Path("data/VexaCloudUI");
  WriteFile(temp.Path("data/keep.txt"), "kept");
  WriteFile(appData + L"/bob/config.ini", "x");
  WriteFile(appData + L"/cache/bob/a.txt", "x");
  binding.DeleteUserFolders(L"..");
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(temp.Path("data/keep.txt"))));
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(appData + L"/bob")));
  binding.DeleteUserFolders(L"bob");
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(appData + L"/bob")));
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(appData + L"/cache/bob")));
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(temp.Path("data/keep.txt"))));
  binding.Stop();
}

TEST_F(SessionTest, StartWhileSignedInChangesNothing) {
  const size_t logins = engine->Count("Login");
  EXPECT_EQ(binding->StartSession(L"eve", L"x"), 0);
  EXPECT_EQ(engine->Count("Login"), logins);
  EXPECT_EQ(binding->GetDiskRoot(), root);
}

TEST_F(SessionTest, AnAccountThatNeedsActivationStaysSignedInWithoutAWantedSession) {
  const SyncStatusRecord s = Status(7, 40);
  engine->Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, s.bytes);
  ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return v.progressCodes.size() >= 2; }));
  EXPECT_TRUE(binding->IsSignedIn());
  EXPECT_FALSE(binding->IsSessionWanted());
  EXPECT_EQ(binding->ActivateAccount(0), 1);
  EXPECT_EQ(engine->Last("UserRequest")->n, 6);
}

TEST_F(SessionTest, ALoginErrorAsksTheMainWindowToSignOutOnlyWhileTheUserIsSignedIn) {
  host.loggedIn = true;
  const SyncStatusRecord s = Status(7, 16);
  engine->Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, s.bytes);
  ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return v.progressCodes.size() >= 2; }));
  const std::vector<MSG> posted = main.Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_LOGOUT_REQUEST));
}

TEST_F(SessionTest, TheUsedSpaceIsKeptWithinTheTotalAndTheFreeSpaceIsTheFreeField) {
  using R = SyncStatusRecord;
  engine->status = Status(1);
  engine->status.PutU64(R::kTotalSpace, 4);
  engine->status.PutU64(R::kUsedSpace, 10);
  engine->status.PutU64(R::kFreeSpace, 123);
  EXPECT_EQ(binding->GetSyncStatus(1).U64(R::kUsedSpace), 4u);
  EXPECT_EQ(binding->GetUsedSpace(), 4u);
  EXPECT_EQ(binding->GetFreeSpace(), 123u);
  engine->status.PutU64(R::kTotalSpace, 7);
  engine->status.PutU64(R::kUsedSpace, 5);
  EXPECT_EQ(binding->GetSyncStatus(1).U64(R::kUsedSpace), 5u);
  // Without force the copy is refreshed only while it has no used space.
  engine->status.PutU64(R::kUsedSpace, 6);
  EXPECT_EQ(binding->GetUsedSpace(), 5u);
}

TEST_F(SessionTest, SignedOutStatusClearsTheSessionAndTheCopy) {
  const SyncStatusRecord s = Status(2);
  engine->Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, s.bytes);
  ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return v.progressCodes.size() >= 2; }));
  EXPECT_FALSE(binding->IsSignedIn());
  EXPECT_EQ(binding->RenameFile(At(L"a"), At(L"b")), kFileOpNotSignedIn);
}

TEST_F(SessionTest, AShortStatusRecordIsLoggedAndChangesNothing) {
  const SyncStatusRecord s = Status(2);
  engine->Deliver(skyapi::CLOUDMSG_STATUS, 100, s.bytes);
  engine->Deliver(skyapi::CLOUDMSG_STATUS, 0, nullptr);
  ASSERT_TRUE(host.WaitFor([&] {
    size_t n = 0;
    for (const std::wstring& l : host.log) n += l.find(L"status record of") != std::wstring::npos;
    return n == 2;
  }));
  EXPECT_TRUE(binding->IsSignedIn());
}

TEST_F(SessionTest, IdleStatusDropsTheRequestedDownloadsOnlyWhenNoneWereAskedForWithinFiveSeconds) {
  win::ManualClock clock(GetTickCount64());
  // The worker's pause between its passes runs on the test clock too: move it on in small
  // steps until the worker has handled what the test waits for.
  auto handled = [&](size_t records) {
    for (int round = 0; round < 500; ++round) {
      if (view.Wait([&](ViewRecorder& v) { return v.progressCodes.size() >= records; }, std::chrono::milliseconds(10)))
        return true;
      clock.Advance(20);
    }
    return false;
  };
  engine->Know(At(L"a.txt"), skyapi::kItemNotDown);
  ASSERT_EQ(binding->DownloadItems({At(L"a.txt")}, 0, L""), 1);
  const SyncStatusRecord idle = Status(5);
  engine->Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, idle.bytes);
  ASSERT_TRUE(handled(2));
  EXPECT_EQ(binding->RequestedCount(), 1u);
  clock.Advance(5001);
  engine->Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, idle.bytes);
  ASSERT_TRUE(handled(3));
  EXPECT_EQ(binding->RequestedCount(), 0u);
  EXPECT_EQ(binding->RequestedFolderCount(), 0u);
}

TEST_F(SessionTest, ANewDiskRootMovesTheMirrorAndKeepsTheViewsCloudFolder) {
  engine->Know(At(L"docs"), skyapi::kItemSynced, true);
  ASSERT_EQ(binding->RefreshView(At(L"docs"), 0), 1);
  EXPECT_EQ(binding->SetDiskRoot(temp.Path("missing")), 0);
  EXPECT_EQ(binding->GetDiskRoot(), root);
  std::filesystem::create_directories(win::WideToUtf8(temp.Path("moved")));
  ASSERT_EQ(binding->SetDiskRoot(temp.Path("moved")), 1);
  EXPECT_EQ(binding->GetDiskRoot(), temp.Path("moved/Cache/bob"));
  EXPECT_EQ(binding->GetViewPath(), temp.Path("moved/Cache/bob/docs"));
  EXPECT_EQ(engine->Last("SetDiskRoot")->a, temp.Path("moved/Cache/bob"));
  EXPECT_EQ(binding->GetDataRoot(), temp.Path("moved"));
}

TEST_F(SessionTest, StopJoinsAWorkerThatWaitsOnAWindowOfTheStoppingThread) {
  // The worker sends to a window of this thread from inside a notification; Stop has to
  // keep this thread's messages flowing or neither side ever returns.
  // The hook blocks in its send before the recorder could announce anything: it signals
  // an event of its own first.
  const HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HWND window = main.hwnd;
  view.SetProgressHook([entered, window](uint32_t) {
    SetEvent(entered);
    SendMessageW(window, WM_USER + 5, 0, 0);
  });
  const int sentBefore = MessageWindow::sent.load();
  const SyncStatusRecord s = Status(4);
  engine->Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, s.bytes);
  ASSERT_EQ(WaitForSingleObject(entered, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(binding->Stop(), 1);
  CloseHandle(entered);
  EXPECT_EQ(MessageWindow::sent.load(), sentBefore + 1);
  EXPECT_EQ(binding->Engine(), nullptr);
  EXPECT_EQ(engine->Count("Logout"), 1u);
  EXPECT_EQ(engine->Count("ClearUserData"), 1u);
}

TEST_F(SessionTest, EventsAfterStopAreDroppedWithALogLine) {
  binding->Stop();
  const SyncStatusRecord s = Status(1);
  for (uint32_t code : {100u, 200u, 202u, 403u, 703u, 2000u, 5002u, 5003u})
    EXPECT_EQ(ZErozeimpl::OnCloudEvent(binding.get(), code, SyncStatusRecord::kSize, s.bytes), 1);
  EXPECT_EQ(ZErozeimpl::OnCloudEvent(nullptr, 100, 0, nullptr), 0);
  EXPECT_TRUE(host.Logged(L"engine event 5003 after Stop dropped"));
  EXPECT_FALSE(binding->IsSignedIn());
  EXPECT_EQ(view.ready, 1);
}

TEST_F(SessionTest, ForwardersPassTheirArgumentsToTheEngine) {
  binding->SetThumbSize(L"128_128");
  EXPECT_EQ(engine->Last("ThumbSetSize")->a, L"128_128");
  EXPECT_EQ(binding->GetThumbSize(), L"128_128");
  EXPECT_EQ(binding->SetUserInt(L"k", 3), 1);
  EXPECT_EQ(binding->GetUserInt(L"k", 0), 3);
  EXPECT_EQ(binding->GetUserString(L"none", L"dflt"), L"dflt");
  EXPECT_EQ(binding->GetLoginJumpUrl(L"d"), L"jump:d");
  binding->StartSync();
  EXPECT_EQ(engine->Last("UserRequest")->n, 2);
  binding->StopSync();
  EXPECT_EQ(engine->Last("UserRequest")->n, 3);
  binding->RequestRefresh();
  EXPECT_EQ(engine->Last("UserRequest")->n, 4);
  binding->ClearFinishCount();
  EXPECT_EQ(engine->Count("ClearFinishCount"), 1u);
  EXPECT_EQ(binding->SendStat(L""), 0);
  EXPECT_EQ(engine->Count("SendStat"), 0u);
}

}  // namespace
}  // namespace desk::testing
