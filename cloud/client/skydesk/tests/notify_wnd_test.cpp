// The hidden windows: records of the right size and form reach the application, short,
// long and unterminated ones and lying path blocks are refused; a second start's
// hand-over finds the running client's window.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/path_list.h"
#include "skydesk/hand_over.h"
#include "device/ext_android.h"
#include "skydesk/notify_wnd.h"
#include "backup/message_window.h"

namespace desk {
namespace {

struct Recorder : INotifyMsgWnd, INotifyMsgWndAfterLogined {
  std::vector<InstanceCommand> commands;
  std::vector<SuitePrivilegeTask> tasks;
  std::vector<int> loginShares, probes;
  std::vector<std::wstring> pictureLists, savedNames;
  int nullPictureLists = 0;
  std::vector<std::pair<std::vector<std::wstring>, int>> shell;

  int OnSuitePrivilegeRequest(const SuitePrivilegeTask& t) override {
    tasks.push_back(t);
    return 0;
  }
  int OnInstanceCommand(const InstanceCommand* r) override {
    commands.push_back(*r);
    return 0;
  }
  int OnShowPhotoItem(int64_t, int) override { return 0; }
  int OnFileSavedToCloud(int64_t, const std::wstring& name) override {
    savedNames.push_back(name);
    return 0;
  }
  int OnShowLoginWindow(int share) override {
    loginShares.push_back(share);
    return 0;
  }
  int OnNetworkProbeResult(int code, int) override {
    probes.push_back(code);
    return 0;
  }
  int OnPictureBackupRequest(const std::wstring* list) override {
    if (list) pictureLists.push_back(*list);
    else ++nullPictureLists;
    return 0;
  }
  long OnShellCommand(const std::vector<std::wstring>& paths, int share) override {
    shell.emplace_back(paths, share);
    return 0;
  }
  long OnAutoBackupFolder(ULONG_PTR code, const std::wstring& folder) override {
    folderCommands.emplace_back(code, folder);
    return code == SHELLMENU_AUTOBACKUP_QUERY ? TRUE : FALSE;
  }
  long OnPhoneAppResult(const COPYDATASTRUCT& data) override {
    phoneResults.push_back(data.cbData);
    return TRUE;
  }
  std::vector<std::pair<ULONG_PTR, std::wstring>> folderCommands;
  std::vector<DWORD> phoneResults;
};

LRESULT Send(HWND window, ULONG_PTR code, const void* data, size_t size) {
  COPYDATASTRUCT copy{code, static_cast<DWORD>(size), const_cast<void*>(data)};
  return SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

InstanceCommand Command(const std::wstring& source) {
  InstanceCommand r;
  std::memset(&r, 0, sizeof r);
  CopyToField(r.source, 2048, source);
  r.valid = 1;
  return r;
}

TEST(NotifyWindow, TakesWellFormedRecordsAndRefusesEveryBrokenOne) {
  Recorder app;
  CNotifyMsgWnd window;
  ASSERT_TRUE(window.Create(&app));
  ASSERT_EQ(FindWindowW(kNotifyWindowClass, nullptr), window.GetHWND());
  HWND w = window.GetHWND();

  InstanceCommand good = Command(L"/home/u/photos");
  EXPECT_EQ(Send(w, IPC_COPYDATA_COMMAND, &good, sizeof good), 1);
  ASSERT_EQ(app.commands.size(), 1u);

  std::vector<uint8_t> longer(sizeof good + 4, 0);
  std::memcpy(longer.data(), &good, sizeof good);
  InstanceCommand unterminated = good;
  for (char16_t& c : unterminated.source) c = u'a';
  InstanceCommand badFlag = good;
  badFlag.batch = 7;
  InstanceCommand incomplete = good;
  incomplete.valid = 0;
  EXPECT_EQ(Send(w, IPC_COPYDATA_COMMAND, &good, sizeof good - 1), 0);
  EXPECT_EQ(Send(w, IPC_COPYDATA_COMMAND, longer.data(), longer.size()), 0);
  EXPECT_EQ(Send(w, IPC_COPYDATA_COMMAND, &unterminated, sizeof unterminated), 0);
  EXPECT_EQ(Send(w, IPC_COPYDATA_COMMAND, &badFlag, sizeof badFlag), 0);
  EXPECT_EQ(Send(w, IPC_COPYDATA_COMMAND, &incomplete, sizeof incomplete), 0);
  EXPECT_EQ(Send(w, IPC_COPYDATA_COMMAND, nullptr, 0), 0);
  EXPECT_EQ(app.commands.size(), 1u);

  SuitePrivilegeTask task;
  std::memset(&task, 0, sizeof task);
  CopyToField(task.TaskId, 1024, L"7");
  EXPECT_EQ(Send(w, IPC_COPYDATA_SUITE_PRIVILEGE, &task, sizeof task), 1);
  for (char16_t& c : task.szUserName) c = u'x';
  EXPECT_EQ(Send(w, IPC_COPYDATA_SUITE_PRIVILEGE, &task, sizeof task), 0);
  EXPECT_EQ(app.tasks.size(), 1u);

  int32_t share = 1;
  EXPECT_EQ(Send(w, IPC_COPYDATA_LOGIN_WINDOW, &share, sizeof share), 1);
  share = 5;
  EXPECT_EQ(Send(w, IPC_COPYDATA_LOGIN_WINDOW, &share, sizeof share), 0);
  EXPECT_EQ(app.loginShares, std::vector<int>{1});

  std::vector<char16_t> list(kPictureListUnits, 0);
  EXPECT_EQ(Send(w, IPC_COPYDATA_PICTURE_BACKUP, list.data(), list.size() * 2), 1);  // empty list: none
  CopyToField(list.data(), list.size(), L"C:\\pics");
  EXPECT_EQ(Send(w, IPC_COPYDATA_PICTURE_BACKUP, list.data(), list.size() * 2), 1);
  std::fill(list.begin(), list.end(), u'p');
  EXPECT_EQ(Send(w, IPC_COPYDATA_PICTURE_BACKUP, list.data(), list.size() * 2), 0);
  EXPECT_EQ(app.nullPictureLists, 1);
  EXPECT_EQ(app.pictureLists, std::vector<std::wstring>{L"C:\\pics"});

  EXPECT_EQ(Send(w, 99, &share, sizeof share), 0);

  // Posted messages: the file name travels as a string of this process; a made-up number
  // reaches nothing.
  ASSERT_TRUE(CNotifyMsgWnd::PostFileSavedToCloud(w, 3, L"a.txt"));
  PostMessageW(w, WM_IPC_FILE_SAVED, 3, 0x7fff1234);
  PostMessageW(w, WM_NETWORK_PROBE, 20, 1);  // no probe set: told as the network's at once
  PostMessageW(w, WM_IPC_NETWORK_PROBE_RESULT, 7, 1 | (21 << 16));  // no probe of this window: dropped
  Pump();
  EXPECT_EQ(app.savedNames, std::vector<std::wstring>{L"a.txt"});
  EXPECT_EQ(app.probes, std::vector<int>{20});
}

// A file name posted and not yet read when the window goes (the program ending) is freed
// with it: the name's string is no longer waiting afterwards.
TEST(NotifyWindow, ANameStillQueuedWhenTheWindowGoesIsFreedWithIt) {
  Recorder app;
  CNotifyMsgWnd window;
  ASSERT_TRUE(window.Create(&app));
  const HWND w = window.GetHWND();
  ASSERT_TRUE(CNotifyMsgWnd::PostFileSavedToCloud(w, 4, L"b.txt"));
  PostMessageW(w, WM_IPC_FILE_SAVED, 5, 0x7fff1234);  // a made-up number is left alone
  MSG queued{};
  ASSERT_TRUE(PeekMessageW(&queued, w, WM_IPC_FILE_SAVED, WM_IPC_FILE_SAVED, PM_NOREMOVE));
  const WPARAM name = static_cast<WPARAM>(queued.lParam);
  window.Destroy();
  std::wstring text;
  EXPECT_FALSE(backup::TakeOwnString(name, text)) << "the name was left waiting";
  EXPECT_FALSE(PeekMessageW(&queued, w, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(app.savedNames.empty());
}

TEST(NotifyWindow, PathBlocksAreCheckedAgainstWhatWasSent) {
  std::vector<std::wstring> paths;
  std::vector<uint8_t> block = shell::EncodePathListBlock({L"/home/u/a.txt", L"/home/u/b 文件"}, 1);
  ASSERT_TRUE(shell::DecodePathListBlock(block.data(), block.size(), paths));
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"/home/u/a.txt", L"/home/u/b 文件"}));

  // A count claiming more than was sent, an odd count, a text without its final NUL, a
  // block shorter than its count field, and an empty list.
  std::vector<uint8_t> claims = block;
  const uint64_t more = block.size();
  std::memcpy(claims.data(), &more, 8);
  EXPECT_FALSE(shell::DecodePathListBlock(claims.data(), claims.size(), paths));
  std::vector<uint8_t> odd = block;
  const uint64_t oddCount = 5;
  std::memcpy(odd.data(), &oddCount, 8);
  EXPECT_FALSE(shell::DecodePathListBlock(odd.data(), odd.size(), paths));
  std::vector<uint8_t> open = block;
  open[block.size() - 3] = 'x';  // the final NUL of the text
  EXPECT_FALSE(shell::DecodePathListBlock(open.data(), open.size(), paths));
  EXPECT_FALSE(shell::DecodePathListBlock(block.data(), 7, paths));
  std::vector<uint8_t> empty = shell::EncodePathListBlock({}, 1);
  EXPECT_FALSE(shell::DecodePathListBlock(empty.data(), empty.size(), paths));

  Recorder app;
  CNotifyMsgWndAfterLogined window;
  ASSERT_TRUE(window.Create(&app));
  HWND w = window.GetHWND();
  EXPECT_EQ(Send(w, SHELLMENU_CMD_SHARE, block.data(), block.size()), TRUE);
  EXPECT_EQ(Send(w, SHELLMENU_CMD_SAVE, claims.data(), claims.size()), FALSE);
  EXPECT_EQ(Send(w, SHELLMENU_CMD_SHARE_BEGIN, nullptr, 0), TRUE);
  EXPECT_TRUE(app.shell.empty());  // runs after the sender has its answer
  Pump();
  ASSERT_EQ(app.shell.size(), 1u);
  EXPECT_EQ(app.shell[0].second, 1);
  EXPECT_EQ(app.shell[0].first.size(), 2u);

  // The automatic backup's folder commands answer at once, for exactly one folder.
  const std::vector<uint8_t> one = shell::EncodePathListBlock({L"/home/u/Docs"}, 0);
  EXPECT_EQ(Send(w, SHELLMENU_AUTOBACKUP_QUERY, one.data(), one.size()), TRUE);
  EXPECT_EQ(Send(w, SHELLMENU_AUTOBACKUP_ADD, one.data(), one.size()), FALSE);
  EXPECT_EQ(Send(w, SHELLMENU_AUTOBACKUP_REMOVE, block.data(), block.size()), FALSE);  // two folders
  EXPECT_EQ(app.folderCommands, (std::vector<std::pair<ULONG_PTR, std::wstring>>{
                                    {SHELLMENU_AUTOBACKUP_QUERY, L"/home/u/Docs"}, {SHELLMENU_AUTOBACKUP_ADD, L"/home/u/Docs"}}));

  // The phone-app installer's answer reaches the application with its record.
  const std::vector<uint8_t> installed = device::EncodeExtAndroidResult(671, std::wstring(32, L'a'));
  EXPECT_EQ(Send(w, device::kExtAndroidResultCode, installed.data(), installed.size()), TRUE);
  EXPECT_EQ(app.phoneResults, (std::vector<DWORD>{static_cast<DWORD>(device::kExtAndroidResultSize)}));
}

TEST(HandOver, ASecondStartForwardsTheFirstCaseThatApplies) {
  Recorder app;
  CNotifyMsgWnd window;
  ASSERT_TRUE(window.Create(&app));

  CommandLineFlags flags;
  ParseCommandLine({L"/baksrc=/a", L"/bakdst=/b", L"/picbackup", L"/fromshell", L"/share=1"}, L"", flags);
  bool sent = false;
  EXPECT_EQ(HandOverToRunningInstance(flags, &sent), HandOverCase::kCommand);
  EXPECT_TRUE(sent);
  ASSERT_EQ(app.commands.size(), 1u);
  EXPECT_TRUE(flags.instanceCommands.empty());
  EXPECT_EQ(HandOverToRunningInstance(flags, &sent), HandOverCase::kPictureList);
  EXPECT_TRUE(sent);
  EXPECT_EQ(app.nullPictureLists, 1);  // "/picbackup" alone: an empty list
  EXPECT_EQ(HandOverToRunningInstance(flags, &sent), HandOverCase::kShell);
  EXPECT_EQ(app.loginShares, std::vector<int>{1});

  // Nothing to forward: every top-level window titled with the product name is asked to show.
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = L"skydesk_test_top";
  RegisterClassW(&wc);
  HWND main = CreateWindowExW(0, L"skydesk_test_top", kProductName, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExW(0, L"skydesk_test_top", L"Vexa云盘 - 其他", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(HandOverToRunningInstance(flags, &sent), HandOverCase::kShowMainWindow);
  EXPECT_TRUE(sent);
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, main, WM_SHOW_MAIN_WINDOW, WM_SHOW_MAIN_WINDOW, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&msg, other, WM_SHOW_MAIN_WINDOW, WM_SHOW_MAIN_WINDOW, PM_REMOVE));
  DestroyWindow(main);
  DestroyWindow(other);

  // No running client's window: the forward fails.
  window.Destroy();
  ParseCommandLine({L"/bakbat=/x"}, L"", flags);
  EXPECT_EQ(HandOverToRunningInstance(flags, &sent), HandOverCase::kCommand);
  EXPECT_FALSE(sent);
}

}  // namespace
}  // namespace desk
