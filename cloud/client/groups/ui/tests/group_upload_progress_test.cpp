// The upload dialog: its arithmetic, the start in both modes, the managers' messages as the
// groups window relays them (the record stays the relay's), cancel, and the answers of its
// questions, bad input included.
#include <gtest/gtest.h>

#include <memory>

#include "command_test_support.h"
#include "group_ui_test_support.h"
#include "groups_ui/group_upload_progress.h"
#include "groups_ui/join_group_finish.h"
#include "netdisk/file_operate_prompts.h"
#include "ui/progress_bar.h"
#include "win/file.h"
#include "win/time.h"

namespace {

using groups_ui_test::Gone;
using groups_ui_test::PumpUntil;
using groups_ui_test::TextOf;
using skydesk::CDlgGroupUploadProgress;

bool Visible(CSkinDialog& dialog, int id) {
  CUIControl* control = dialog.GetControl(id);
  return control != nullptr && control->IsVisible();
}

// A made-up number and the address of a real failed item of the file, sent as the message:
// the dialog shows no failure.
void ExpectForgedItemsShowNothing(CSkinDialog& dialog, UINT message, const std::wstring& file, int code) {
  skydesk::GroupTransferItem real;
  real.localPath = file;
  real.errorCategory = 1;
  real.errorCode = code;
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&real)})
    SendMessageW(dialog.GetHWND(), message, 0, forged);
  EXPECT_FALSE(Visible(dialog, CDlgGroupUploadProgress::kErrorReason));
}

// A person at the common name-clash prompt as the program shows it (the common prompt's own
// modal run): once the prompt stands over the upload window, `meanwhile` runs (it may pump),
// then the person clicks `button` on the prompt if it is still there.
class PersonAtThePrompt : public IFileOperatePrompt {
 public:
  int Run(HWND parent, const FileOperatePromptTexts& texts, bool& checked) override {
    shown.push_back(texts);
    owner = parent;
    watch.Watch(
        [this] {
          CCommonFileOperatePrompt* prompt = ShownPrompt();
          return prompt != nullptr ? prompt->GetHWND() : nullptr;
        },
        [this](HWND) { AtThePrompt(); });
    const int answer = runner.Run(parent, texts, checked);
    answers.push_back(answer);
    return answer;
  }
  void CloseShown() override { runner.CloseShown(); }
  // The prompt standing over the upload window, or null.
  CCommonFileOperatePrompt* ShownPrompt() const {
    for (HWND h : uitest::ShownSkinnedWindows()) {
      if (GetWindow(h, GW_OWNER) != owner) continue;
      if (auto* p = dynamic_cast<CCommonFileOperatePrompt*>(static_cast<CWindowWnd*>(GetPropW(h, UI_WND_PROP))))
        return p;
    }
    return nullptr;
  }
  std::vector<FileOperatePromptTexts> shown;
  std::vector<int> answers;  // what each question answered
  std::function<void()> meanwhile;
  int button = CCommonFileOperatePrompt::kFirst;
  bool clicked = false;

 private:
  void AtThePrompt() {
    CCommonFileOperatePrompt* prompt = ShownPrompt();
    if (meanwhile) meanwhile();
    if (prompt == nullptr || ShownPrompt() != prompt) return;
    dlgtest::ClickForTheModalRun(*prompt, button);
    clicked = true;
  }
  CommonFileOperatePromptRunner runner;
  dlgtest::ModalWatch watch;
  HWND owner = nullptr;
};

class UploadDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    ASSERT_NE(owner.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    // The groups window takes the manager's transfer record by its number, lends its notify
    // windows a copy for a synchronous send and frees its own afterwards.
    owner.hook = [this](UINT msg, WPARAM wParam, LPARAM lParam) {
      const bool live = relayTo != nullptr && IsWindow(relayTo);
      if (msg == skydesk::WM_GROUP_TRANSFER_UPDATE) {
        const auto item = skydesk::TakeGroupResult<skydesk::GroupTransferItem>(lParam);
        if (item != nullptr && live)
          SendMessageW(relayTo, msg, wParam, static_cast<LPARAM>(HandedForSend<skydesk::GroupTransferItem>(*item).Number()));
      } else if ((msg == skydesk::WM_GROUP_BATCH_DONE || msg == skydesk::WM_GROUP_UPLOAD_EMPTY) && live) {
        SendMessageW(relayTo, msg, wParam, lParam);
      }
    };
    groups.SetOwner(owner.GetHWND(), &groupBinding);
    groups.SetAccountIdSource([] { return std::wstring(L"me"); });
    safeBox.SetBinding(&safeBoxBinding);
  }
  void TearDown() override {
    groups.ClearOwner();
    DestroyWindow(owner.GetHWND());
  }
  // The group g1's root folder listing: "/a.txt" of the user's, "/theirs.txt" of another
  // member's, "/docs" a folder.
  void ListGroup() {
    auto entry = [](const wchar_t* name, const wchar_t* owner, bool folder) {
      skydesk::CloudFileInfo record;
      record.path = std::wstring(L"/") + name;
      record.name = name;
      record.ownerId = owner;
      record.folder = folder;
      record.size = folder ? 0 : 3;
      return record;
    };
    skydesk::GroupFolderRequest root;
    root.gid = L"g1";
    root.path = L"/";
    groups.UpdateFolderCache(root, {entry(L"a.txt", L"me", false), entry(L"theirs.txt", L"other", false),
                                    entry(L"docs", L"me", true)});
  }
  std::wstring GroupTarget(const std::wstring& gid = L"g1") { return mirror.Root() + L"/.Vexacache/groups/" + gid; }
  std::unique_ptr<CDlgGroupUploadProgress> Open(const std::vector<std::wstring>& files, const std::wstring& target,
                                                int safeBoxMode = 0) {
    auto dialog = std::make_unique<CDlgGroupUploadProgress>(nullptr, groups, safeBox, host);
    dialog->SetFiles(files);
    dialog->SetTarget(target);
    dialog->SetSafeBoxMode(safeBoxMode);
    dialog->SetPrompt(&prompt);
    EXPECT_NE(dialog->Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    dlgtest::Show(*dialog);
    relayTo = dialog->GetHWND();
    return dialog;
  }
  // The password opens the box: the manager holds the key and waits for nothing.
  void OpenSafeBox() {
    ASSERT_TRUE(safeBox.CheckPassword(L"pw"));
    ASSERT_TRUE(PumpUntil([&] { return !safeBox.IsLocked() && safeBox.PendingCount() == 0; }));
  }
  // The stand-in's safe box enabled with the password "pw" and opened, holding the folder
  // "/docs"; the manager's replies come to `replies`, pumped as the safe-box window pumps them.
  void UseStandInsSafeBox(commands_test::SignedInStandIn& standIn, dlgtest::Recorder& replies) {
    ASSERT_TRUE(standIn.signedIn);
    ASSERT_NE(replies.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    replies.hook = [this](UINT msg, WPARAM wParam, LPARAM) {
      if (msg == skydesk::WM_SAFEBOX_CMD_REPLY) safeBox.OnCommandReply(static_cast<int>(wParam));
    };
    safeBox.SetReplyWindow(replies.GetHWND());
    ASSERT_TRUE(standIn.server.EnableSafeBox("63001", "pw", 600));
    OpenSafeBox();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(safeBox.CreateDir(L"/docs"));
    ASSERT_TRUE(PumpUntil([&] { return safeBox.PendingCount() == 0; }));
  }
  // The box's root listed here (its "/docs" known), then a folder at `path` that another
  // client makes, not listed here.
  void AnotherClientMakesFolder(commands_test::SignedInStandIn& standIn, const std::wstring& path) {
    ASSERT_TRUE(safeBox.ListFolder(L"/", true));
    ASSERT_TRUE(PumpUntil([&] { return safeBox.PendingCount() == 0; }));
    skydesk::CloudFileInfo docs;
    ASSERT_TRUE(safeBox.GetCachedFileInfo(L"/docs", docs));
    const std::string key = win::WideToUtf8(safeBox.GetSafeKey());
    ASSERT_EQ(standIn.client->Call("SFile.createDir", {{"safe_key", key}, {"fname", win::WideToUtf8(path)}}).Attr("errno"),
              "0");
  }
  size_t Uploads() {
    std::lock_guard<std::mutex> hold(groupBinding.lock);
    return groupBinding.uploads.size();
  }
  void Event(const std::wstring& remote, int percent, int done, int code = 0) {
    groups.OnGroupTransferEvent({.remotePath = remote, .gid = L"g1", .percent = percent, .done = done,
                                 .errorCategory = code != 0 ? 1 : 0, .errorCode = code});
  }

  groups_ui_test::Scratch mirror, local;
  groups_ui_test::GroupBinding groupBinding{mirror.Root()};
  groups_ui_test::SafeBoxBinding safeBoxBinding{mirror.Root()};
  groups_ui_test::RecordingHost host;
  groups_ui_test::ScriptedPrompt prompt;
  skydesk::CCloudCmdGroup groups;
  skydesk::CCloudSafeBoxMgr safeBox;
  dlgtest::Recorder owner;
  HWND relayTo = nullptr;  // the notify window the groups window relays to
};

TEST(UploadArithmetic, TimeLeftTextAndSecondsLeft) {
  const struct {
    int seconds;
    const wchar_t* text;
  } texts[] = {{0, L""}, {1, L"大约剩余 2 秒，"}, {45, L"大约剩余 46 秒，"}, {60, L"大约剩余 61 秒，"},
               {61, L"大约剩余 1 分钟，"}, {3599, L"大约剩余 59 分钟，"}};
  for (const auto& t : texts) EXPECT_EQ(CDlgGroupUploadProgress::TimeLeftText(t.seconds), t.text) << t.seconds;
  // 10 s for the first quarter: 30 s for the rest; nothing known at 0 or left at 100.
  EXPECT_EQ(CDlgGroupUploadProgress::SecondsLeft(10000, 25), 30);
  EXPECT_EQ(CDlgGroupUploadProgress::SecondsLeft(999, 99), 0);
  EXPECT_EQ(CDlgGroupUploadProgress::SecondsLeft(10000, 0), 0);
  EXPECT_EQ(CDlgGroupUploadProgress::SecondsLeft(10000, 100), 0);
}

TEST_F(UploadDialogTest, BarStopsAt99AndTheTipFollowsTheFill) {
  auto dialog = Open({}, GroupTarget());
  auto* bar = dynamic_cast<CUIProgressBar*>(dialog->GetControl(CDlgGroupUploadProgress::kBar));
  ASSERT_NE(bar, nullptr);
  dialog->SetProgress(0, 0);
  EXPECT_FALSE(Visible(*dialog, CDlgGroupUploadProgress::kPercent));
  EXPECT_EQ(dialog->StatusText(), L"正在添加文件到Vexa云盘，请稍候...");
  dialog->SetProgress(50, 45);
  EXPECT_EQ(bar->GetValue(), 50u);
  EXPECT_EQ(TextOf(*dialog, CDlgGroupUploadProgress::kPercent), L"50%");
  EXPECT_EQ(dlgtest::PosOf(*dialog, CDlgGroupUploadProgress::kPercent).left,
            bar->GetPos().left + bar->GetProgressLength() - 17);
  EXPECT_EQ(dialog->StatusText(), L"正在添加文件到Vexa云盘，大约剩余 46 秒，请稍候...");
  dialog->SetProgress(100, 0);
  EXPECT_EQ(bar->GetValue(), 99u);
  EXPECT_EQ(TextOf(*dialog, CDlgGroupUploadProgress::kPercent), L"99%");
  // At 100 the status line is the completion text's, not the working text.
  EXPECT_EQ(dialog->StatusText(), L"正在添加文件到Vexa云盘，大约剩余 46 秒，请稍候...");
  DestroyWindow(dialog->GetHWND());
}

TEST_F(UploadDialogTest, GroupUploadAsksAboutTheOwnFileAndEndsWhenTheBatchIsDone) {
  ListGroup();
  const std::wstring a = local.File("a.txt", 1000);
  const std::wstring b = local.File("b.txt", 24);
  prompt.answers = {0};  // replace
  auto dialog = Open({a, b}, GroupTarget());
  EXPECT_EQ(dialog->TotalSize(), 1024u);
  ASSERT_TRUE(PumpUntil([&] { return Uploads() == 2; }));
  EXPECT_EQ(dialog->GetResult(), 1);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].message, L"发现同名文件，您要使用正在复制的文件替换它吗？");
  EXPECT_EQ(prompt.shown[0].firstChoice, L"替换");
  EXPECT_EQ(prompt.shown[0].item, L"a.txt");
  EXPECT_EQ(prompt.shown[0].detail, local.Root());
  EXPECT_TRUE(prompt.shown[0].showApplyToAll);
  EXPECT_EQ(host.sleep, std::vector<std::wstring>{L"+CDlgGroupUploadProgress"});

  Event(L"/a.txt", 100, 1);
  Event(L"/b.txt", 100, 1);
  // A progress turn at 100 percent shows the completion text; the finished batch closes the
  // dialog by itself.
  dialog->UpdateProgress();
  EXPECT_EQ(dialog->StatusText(), L"全部 2 个项目（共 1.0 KB）已上传完成");
  const HWND hwnd = dialog->GetHWND();
  ASSERT_TRUE(Gone(hwnd));
  EXPECT_EQ(dialog->CComSkinDialog::GetResult(), IDOK);
  EXPECT_TRUE(groupBinding.cancelled.empty());
  EXPECT_EQ(host.sleep.back(), L"-CDlgGroupUploadProgress");
}

TEST_F(UploadDialogTest, FailedItemStaysShownUntilTheUserCloses) {
  ListGroup();
  const std::wstring file = local.File("new.txt", 10);
  auto dialog = Open({file}, GroupTarget());
  ASSERT_TRUE(PumpUntil([&] { return Uploads() == 1; }));
  // Numbers no one lent it, made up or the address of a real failed item, show no failure.
  ExpectForgedItemsShowNothing(*dialog, skydesk::WM_GROUP_TRANSFER_UPDATE, file, skydesk::GROUP_ERR_UNREADABLE);
  Event(L"/new.txt", 0, 0, skydesk::GROUP_ERR_UNREADABLE);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(*dialog, CDlgGroupUploadProgress::kCancel) == L"确定"; }));
  EXPECT_TRUE(Visible(*dialog, CDlgGroupUploadProgress::kErrorFile));
  EXPECT_EQ(TextOf(*dialog, CDlgGroupUploadProgress::kErrorFile), L"new.txt");
  EXPECT_EQ(TextOf(*dialog, CDlgGroupUploadProgress::kErrorReason),
            L"错误原因：" + groups.GetErrorText(skydesk::GROUP_ERR_UNREADABLE) + L"。");
  EXPECT_EQ(TextOf(*dialog, CDlgGroupUploadProgress::kFileLine), L"正在上传  new.txt...");
  EXPECT_FALSE(Visible(*dialog, CDlgGroupUploadProgress::kBar));
  groups_ui_test::Picture(dialog->GetHWND(), "upload_failed_item");
  const HWND hwnd = dialog->GetHWND();
  {
    // A tick of the progress timer, and whatever is queued, leave it open.
    win::ManualClock clock(GetTickCount64());
    clock.Advance(CDlgGroupUploadProgress::kProgressMs);
    dlgtest::PumpOnce();
  }
  ASSERT_TRUE(IsWindow(hwnd));
  // "确定" closes; the ended batch is not cancelled.
  dlgtest::Click(*dialog, CDlgGroupUploadProgress::kCancel);
  ASSERT_TRUE(Gone(hwnd));
  EXPECT_EQ(dialog->CComSkinDialog::GetResult(), IDOK);
  EXPECT_TRUE(groupBinding.cancelled.empty());
}

TEST_F(UploadDialogTest, CancelStopsTheBatchInTheEngine) {
  ListGroup();
  std::vector<std::wstring> files;
  for (int i = 0; i < 7; ++i) files.push_back(local.File("f" + std::to_string(i) + ".txt", 5));
  auto dialog = Open(files, GroupTarget());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetResult() == 1; }));
  EXPECT_EQ(Uploads(), 5u);  // five in the engine, two waiting
  const HWND hwnd = dialog->GetHWND();
  dlgtest::Click(*dialog, CDlgGroupUploadProgress::kCancel);
  ASSERT_TRUE(Gone(hwnd));
  EXPECT_EQ(dialog->CComSkinDialog::GetResult(), IDCANCEL);
  // Every open item of the batch, the waiting ones too.
  EXPECT_EQ(groupBinding.cancelled.size(), 7u);
  // The waiting items never start.
  Event(L"/f0.txt", 100, 1);
  dlgtest::PumpOnce();  // what the event posted is handled
  EXPECT_EQ(Uploads(), 5u);
}

TEST_F(UploadDialogTest, TargetsThatAreNoUploadPlaceEndAtOnceWithoutResult) {
  ListGroup();
  const std::wstring file = local.File("x.txt", 1);
  const struct {
    std::wstring target;
    int safeBox;
  } cases[] = {
      {local.Root(), 0},                                // not a group cache path
      {mirror.Root() + L"/.Vexacache/groups/", 0},      // no group id
      {GroupTarget(L"unknown"), 0},                     // a group without a listing: refused
      {mirror.Root() + L"/.Vexacache/safeboxes", 1},   // beside the safe box's folder
      {local.Root(), 1},
  };
  for (const auto& c : cases) {
    auto dialog = Open({file}, c.target, c.safeBox);
    const HWND hwnd = dialog->GetHWND();
    ASSERT_TRUE(Gone(hwnd)) << win::WideToUtf8(c.target);
    EXPECT_EQ(dialog->CComSkinDialog::GetResult(), IDOK);
    EXPECT_EQ(dialog->GetResult(), 0);
  }
  EXPECT_EQ(Uploads(), 0u);
  EXPECT_TRUE(safeBoxBinding.uploads.empty());
}

TEST_F(UploadDialogTest, EmptyFolderIsReportedAndTheDialogStays) {
  ListGroup();
  const std::wstring empty = local.Folder("empty");
  auto dialog = Open({empty}, GroupTarget());
  ASSERT_TRUE(PumpUntil([&] { return Visible(*dialog, CDlgGroupUploadProgress::kErrorReason); }));
  EXPECT_EQ(TextOf(*dialog, CDlgGroupUploadProgress::kErrorReason), L"不支持上传空文件夹！");
  EXPECT_EQ(TextOf(*dialog, CDlgGroupUploadProgress::kCancel), L"取消");
  EXPECT_FALSE(Visible(*dialog, CDlgGroupUploadProgress::kBar));
  EXPECT_TRUE(IsWindow(dialog->GetHWND()));
  DestroyWindow(dialog->GetHWND());
}

TEST_F(UploadDialogTest, SafeBoxModeUploadsFreesItsOwnRecordsAndTellsTheSyncState) {
  const std::wstring file = local.File("s.txt", 7);
  host.syncStatus = CDlgGroupUploadProgress::kEngineSyncingStatus;
  safeBox.SetKeyForTests(L"key");  // an open box: a locked one hands the engine nothing
  auto dialog = Open({file}, safeBox.CacheFolder() + L"/docs", 1);
  ASSERT_TRUE(PumpUntil([&] { return !safeBoxBinding.uploads.empty(); }));
  EXPECT_EQ(safeBoxBinding.uploads[0], L"/docs/s.txt");
  EXPECT_EQ(dialog->GetResult(), 1);
  // Numbers the manager did not hand out, made up or the address of a real failed item of this
  // process, show no failure.
  ExpectForgedItemsShowNothing(*dialog, skydesk::WM_SAFEBOX_TRANSFER_PROGRESS, file, skydesk::SAFEBOX_ERR_PATH_TOO_LONG);
  // The safe-box manager posts this window the number of a copy of its own (taken by it:
  // ASan's leak check).
  skydesk::SafeBoxTransferEvent failed;
  failed.remotePath = L"/docs/s.txt";
  failed.done = 1;
  failed.errorCategory = 1;
  failed.errorCode = skydesk::SAFEBOX_ERR_PATH_TOO_LONG;
  safeBox.OnTransferEvent(failed);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(*dialog, CDlgGroupUploadProgress::kCancel) == L"确定"; }));
  EXPECT_EQ(TextOf(*dialog, CDlgGroupUploadProgress::kFileLine), L"正在上传  s.txt...");
  EXPECT_EQ(TextOf(*dialog, CDlgGroupUploadProgress::kErrorReason),
            L"错误原因：" + groups.GetErrorText(skydesk::SAFEBOX_ERR_PATH_TOO_LONG) + L"。");
  const HWND hwnd = dialog->GetHWND();
  dlgtest::Click(*dialog, CDlgGroupUploadProgress::kCancel);
  ASSERT_TRUE(Gone(hwnd));
  EXPECT_EQ(host.posted, std::vector<int>{1});
}

// In its safe-box mode the dialog asks the service what the target folder holds before the
// upload: a folder another client made there under the file's name, never listed here,
// refuses the file; a listing the service refuses (the key ended) uploads nothing and says why.
TEST_F(UploadDialogTest, SafeBoxModeChecksTheTargetAgainstTheServicesListing) {
  commands_test::SignedInStandIn standIn{"63001"};
  dlgtest::Recorder replies;
  UseStandInsSafeBox(standIn, replies);
  if (HasFatalFailure()) return;
  AnotherClientMakesFolder(standIn, L"/docs/s.txt");
  if (HasFatalFailure()) return;

  const std::wstring file = local.File("s.txt", 7);
  prompt.answers = {0};
  auto dialog = Open({file}, safeBox.CacheFolder() + L"/docs", 1);
  const HWND hwnd = dialog->GetHWND();
  ASSERT_TRUE(PumpUntil([&] { return !prompt.shown.empty() || !IsWindow(hwnd); }));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].message, L"指定的文件与保险箱里的文件夹重名，不能上传。");
  ASSERT_TRUE(Gone(hwnd));
  EXPECT_TRUE(safeBoxBinding.uploads.empty());

  ASSERT_TRUE(standIn.server.ExpireSafeKeys("63001"));
  prompt.shown.clear();
  auto refused = Open({file}, safeBox.CacheFolder() + L"/docs", 1);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(*refused, CDlgGroupUploadProgress::kCancel) == L"确定"; }));
  EXPECT_EQ(TextOf(*refused, CDlgGroupUploadProgress::kErrorReason), L"错误原因：保险箱认证信息已过期。");
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_TRUE(safeBoxBinding.uploads.empty());
  const HWND second = refused->GetHWND();
  dlgtest::Click(*refused, CDlgGroupUploadProgress::kCancel);
  ASSERT_TRUE(Gone(second));
  safeBox.SetReplyWindow(nullptr);
}

// The safe box locks while its upload window stands. Files already handed to the manager go
// on in the engine (nothing is cancelled) and the window that names them goes; an upload not
// yet handed sends nothing, and its window says so without naming a file. A stray notice
// while the box is open changes nothing.
TEST_F(UploadDialogTest, ALockClosesTheSafeBoxUploadWindowOrEndsAnUploadNotYetHanded) {
  commands_test::SignedInStandIn standIn{"63001"};
  dlgtest::Recorder replies;
  UseStandInsSafeBox(standIn, replies);
  if (HasFatalFailure()) return;
  const std::wstring file = local.File("secret-plan.txt", 7);

  // Handed to the engine, with the file's name shown.
  auto handed = Open({file}, safeBox.CacheFolder() + L"/docs", 1);
  const HWND first = handed->GetHWND();
  ASSERT_TRUE(PumpUntil([&] { return !safeBoxBinding.uploads.empty(); }));
  skydesk::SafeBoxTransferEvent going;
  going.remotePath = L"/docs/secret-plan.txt";
  going.percent = 40;
  safeBox.OnTransferEvent(going);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(*handed, CDlgGroupUploadProgress::kFileLine) == L"正在上传  secret-plan.txt..."; }));
  PostMessageW(first, skydesk::WM_SAFEBOX_LOCKED, 0, 0);  // stray: the box is open
  ASSERT_TRUE(PumpUntil([&] { return safeBox.PendingCount() == 0; }));
  dlgtest::PumpOnce();
  ASSERT_TRUE(IsWindow(first));
  safeBox.Lock();
  ASSERT_TRUE(Gone(first)) << "the window still names the box's file";
  EXPECT_TRUE(safeBoxBinding.cancelled.empty()) << "the engine's upload was cancelled";
  EXPECT_EQ(safeBoxBinding.uploads, std::vector<std::wstring>{L"/docs/secret-plan.txt"});

  // Locked before the upload started: nothing goes, and the window tells why.
  OpenSafeBox();
  if (HasFatalFailure()) return;
  auto waiting = Open({file}, safeBox.CacheFolder() + L"/docs", 1);
  const HWND second = waiting->GetHWND();
  safeBox.Lock();
  ASSERT_TRUE(PumpUntil([&] { return TextOf(*waiting, CDlgGroupUploadProgress::kCancel) == L"确定"; }));
  EXPECT_EQ(TextOf(*waiting, CDlgGroupUploadProgress::kErrorReason), L"错误原因：文件保险箱已锁定，文件没有上传。");
  EXPECT_TRUE(Visible(*waiting, CDlgGroupUploadProgress::kErrorReason));
  for (int id : {CDlgGroupUploadProgress::kFileLine, CDlgGroupUploadProgress::kErrorFile})
    EXPECT_FALSE(Visible(*waiting, id)) << id;
  dlgtest::Click(*waiting, CDlgGroupUploadProgress::kCancel);
  ASSERT_TRUE(Gone(second));
  EXPECT_EQ(waiting->GetResult(), 0);
  EXPECT_EQ(safeBox.PendingCount(), 0u) << "the folder was asked for after the lock";
  EXPECT_EQ(safeBoxBinding.uploads.size(), 1u);
  EXPECT_TRUE(prompt.shown.empty());
  safeBox.SetReplyWindow(nullptr);
}

// The safe box locks while the upload window asks whether to merge a folder of the name the
// box already holds: the question leaves the screen as if closed, nothing reaches the engine
// and the window says the box locked without naming a file, also when the box was opened
// again meanwhile. Without a lock the same question stays and a click on "合并" uploads the
// folder's file.
TEST_F(UploadDialogTest, ALockWhileTheNameClashIsAskedTakesTheQuestionAwayAndUploadsNothing) {
  commands_test::SignedInStandIn standIn{"63001"};
  dlgtest::Recorder replies;
  UseStandInsSafeBox(standIn, replies);
  if (HasFatalFailure()) return;
  AnotherClientMakesFolder(standIn, L"/docs/pics");
  if (HasFatalFailure()) return;
  const std::wstring pics = local.Folder("pics");
  local.File("pics/holiday.jpg", 9);

  const struct {
    const char* what;
    bool lock, openAgain;
  } cases[] = {
      {"locked while asked", true, false},
      {"locked and opened again while asked", true, true},
      {"no lock: the same click merges", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (safeBox.IsLocked()) OpenSafeBox();
    if (HasFatalFailure()) return;
    PersonAtThePrompt person;
    auto dialog = Open({pics}, safeBox.CacheFolder() + L"/docs", 1);
    dialog->SetPrompt(&person);
    const HWND hwnd = dialog->GetHWND();
    bool questionLeft = false;
    person.meanwhile = [&] {
      if (!c.lock) return;
      safeBox.Lock();
      questionLeft = PumpUntil([&] { return person.ShownPrompt() == nullptr; });
      ASSERT_TRUE(PumpUntil([&] { return TextOf(*dialog, CDlgGroupUploadProgress::kCancel) == L"确定"; }));
      if (c.openAgain) OpenSafeBox();
    };
    ASSERT_TRUE(PumpUntil([&] { return person.answers.size() == 1 || !IsWindow(hwnd); })) << "no question was answered";
    ASSERT_EQ(person.shown.size(), 1u);
    EXPECT_EQ(person.shown[0].message, L"发现同名文件夹，是否要进行合并？");
    EXPECT_EQ(person.shown[0].firstChoice, L"合并");
    ASSERT_TRUE(PumpUntil([&] { return safeBox.PendingCount() == 0; }));
    dlgtest::PumpOnce();
    if (!c.lock) {
      EXPECT_TRUE(person.clicked);
      EXPECT_EQ(person.answers, std::vector<int>{0});
      EXPECT_EQ(safeBoxBinding.uploads, std::vector<std::wstring>{L"/docs/pics/holiday.jpg"});
      EXPECT_EQ(dialog->GetResult(), 1);
      dlgtest::Click(*dialog, CDlgGroupUploadProgress::kCancel);
      ASSERT_TRUE(Gone(hwnd));
      continue;
    }
    EXPECT_TRUE(questionLeft) << "the question stayed on screen after the lock";
    EXPECT_FALSE(person.clicked);
    EXPECT_EQ(person.answers, std::vector<int>{2}) << "the question did not end as closed";
    EXPECT_EQ(person.shown.size(), 1u) << "asked again after the lock";
    EXPECT_TRUE(safeBoxBinding.uploads.empty()) << "the upload was handed after the lock";
    EXPECT_EQ(dialog->GetResult(), 0);
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(TextOf(*dialog, CDlgGroupUploadProgress::kCancel), L"确定");
    EXPECT_EQ(TextOf(*dialog, CDlgGroupUploadProgress::kErrorReason), L"错误原因：文件保险箱已锁定，文件没有上传。");
    EXPECT_TRUE(Visible(*dialog, CDlgGroupUploadProgress::kErrorReason));
    for (int id : {CDlgGroupUploadProgress::kFileLine, CDlgGroupUploadProgress::kErrorFile})
      EXPECT_FALSE(Visible(*dialog, id)) << id;
    dlgtest::Click(*dialog, CDlgGroupUploadProgress::kCancel);
    ASSERT_TRUE(Gone(hwnd));
    EXPECT_TRUE(safeBoxBinding.cancelled.empty());
  }
  safeBox.SetReplyWindow(nullptr);
}

// ---- the questions ----

TEST_F(UploadDialogTest, QuestionsMapTheirAnswersAndRememberThemByKind) {
  ListGroup();
  const std::wstring dir = local.Folder("docs");
  const std::wstring file = local.File("a.txt", 1);
  auto dialog = Open({file, dir}, local.Root());  // never starts: the questions are asked directly
  const std::wstring cache = GroupTarget();
  const struct {
    const char* what;
    int own;
    std::wstring local, cache;
    std::vector<int> answers;
    int expected;
    const wchar_t* message;
    const wchar_t* first;
  } cases[] = {
      {"own file replaced", 1, file, cache + L"/a.txt", {0}, 0, L"发现同名文件，您要使用正在复制的文件替换它吗？", L"替换"},
      {"own folder merged", 1, dir, cache + L"/docs", {0}, 0, L"发现同名文件夹，是否要进行合并？", L"合并"},
      {"skipped", 1, file, cache + L"/a.txt", {1}, 1, nullptr, nullptr},
      {"closed", 1, file, cache + L"/a.txt", {2}, 4, nullptr, nullptr},
      {"folder on a file", 1, dir, cache + L"/a.txt", {0}, 1, L"指定的文件夹与云盘里的文件重名，不能上传。", L""},
      {"file on a folder", 1, file, cache + L"/docs", {0}, 1, L"指定的文件与云盘里的文件夹重名，不能上传。", L""},
      {"another member's", 0, file, cache + L"/theirs.txt", {0}, 1, L"操作失败，可能没有权限覆盖这个文件。", L""},
  };
  for (const auto& c : cases) {
    prompt.shown.clear();
    prompt.answers = c.answers;
    EXPECT_EQ(dialog->OnExistingFile(c.own, c.local, c.cache), c.expected) << c.what;
    ASSERT_EQ(prompt.shown.size(), 1u) << c.what;
    if (c.message != nullptr) {
      EXPECT_EQ(prompt.shown[0].message, c.message) << c.what;
    }
    if (c.first != nullptr) {
      EXPECT_EQ(prompt.shown[0].firstChoice, c.first) << c.what;
    }
    EXPECT_EQ(prompt.shown[0].secondChoice, L"跳过") << c.what;
  }
  // A ticked failure answer serves later failures only; a ticked clash answer serves clashes
  // and the safe box's questions.
  prompt.shown.clear();
  prompt.tick = true;
  prompt.answers = {1};
  EXPECT_EQ(dialog->OnExistingFile(0, file, cache + L"/theirs.txt"), 1);
  EXPECT_EQ(dialog->OnExistingFile(0, file, cache + L"/theirs.txt"), 1);
  EXPECT_EQ(prompt.shown.size(), 1u);
  prompt.answers = {0};
  EXPECT_EQ(dialog->OnExistingFile(1, file, cache + L"/a.txt"), 0);
  EXPECT_EQ(prompt.shown.size(), 2u);
  EXPECT_EQ(dialog->OnExistingFile(1, file, cache + L"/a.txt"), 0);
  EXPECT_EQ(dialog->OnSystemFile(0, file, L"/"), 0);
  EXPECT_EQ(prompt.shown.size(), 2u);
  DestroyWindow(dialog->GetHWND());
}

TEST_F(UploadDialogTest, SafeBoxSystemAndMissingQuestions) {
  const std::wstring sys = local.File("boot.ini", 1);
  ASSERT_TRUE(SetFileAttributesW(sys.c_str(), FILE_ATTRIBUTE_SYSTEM));
  const std::wstring dir = local.Folder("pics");
  const std::wstring file = local.File("plain.txt", 1);
  // A name of 300 characters that no local folder holds, and a '\' that is part of a name here.
  const std::wstring longName = local.Root() + L"/" + std::wstring(300, L'名');
  const std::wstring backslash = local.File("a\\b.txt", 1);
  auto dialog = Open({sys}, local.Root(), 1);  // one path: apply-to-all only for system files
  const struct {
    const char* what;
    int existingFolder;
    std::wstring local;
    int answer, expected;
    const wchar_t* message;
    bool offerAll;
  } cases[] = {
      {"system file", 0, sys, 1, 1, L"您上传的文件中包含计算机系统文件。确定还要继续上传？", true},
      {"system file kept", 0, sys, 0, 0, nullptr, true},
      {"folder into folder", 1, dir, 0, 0, L"发现同名文件夹，是否要进行合并？", false},
      {"file on file", 0, file, 0, 0, L"发现同名文件，您要使用正在复制的文件替换它吗？", false},
      {"folder on file", 0, dir, 0, 1, L"指定的文件夹与保险箱里的文件重名，不能上传。", false},
      {"file on folder", 1, file, 2, 4, L"指定的文件与保险箱里的文件夹重名，不能上传。", false},
      {"vanished", 0, longName, 0, 1, L"操作失败，源文件不存在。", false},
      {"backslash in a name", 0, backslash, 1, 1, nullptr, false},
  };
  for (const auto& c : cases) {
    prompt.shown.clear();
    prompt.answers = {c.answer};
    EXPECT_EQ(dialog->OnSystemFile(c.existingFolder, c.local, L"/"), c.expected) << c.what;
    ASSERT_EQ(prompt.shown.size(), 1u) << c.what;
    if (c.message != nullptr) {
      EXPECT_EQ(prompt.shown[0].message, c.message) << c.what;
    }
    EXPECT_EQ(prompt.shown[0].showApplyToAll, c.offerAll) << c.what;
  }
  EXPECT_EQ(prompt.shown[0].item, L"a\\b.txt");
  prompt.shown.clear();
  prompt.answers = {2};
  EXPECT_EQ(dialog->OnMissingFile(longName), 4);
  EXPECT_EQ(prompt.shown.at(0).item, std::wstring(300, L'名'));
  EXPECT_EQ(prompt.shown[0].detail, local.Root());
  DestroyWindow(dialog->GetHWND());
}

TEST_F(UploadDialogTest, VanishedSourceIsAskedAndSkipped) {
  ListGroup();
  const std::wstring kept = local.File("kept.txt", 4);
  const std::wstring gone = local.Root() + L"/gone.txt";
  prompt.answers = {0};  // Enter on the prompt without a first choice: skip
  auto dialog = Open({kept, gone}, GroupTarget());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetResult() == 1; }));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].message, L"操作失败，源文件不存在。");
  ASSERT_EQ(Uploads(), 1u);
  EXPECT_EQ(groupBinding.uploads[0].remote, L"/kept.txt");
  DestroyWindow(dialog->GetHWND());
}

// ---- the join-finished message ----

TEST_F(UploadDialogTest, JoinFinishedButtonsEndTheDialog) {
  const struct {
    const wchar_t* button;
    int click;
    const wchar_t* firstText;
    int result;
  } cases[] = {
      {nullptr, skydesk::CDlgJoinGroupFinish::kFirst, L"刷新", IDOK},
      {L"完成", skydesk::CDlgJoinGroupFinish::kFirst, L"完成", IDOK},
      {nullptr, skydesk::CDlgJoinGroupFinish::kSecond, L"刷新", IDCANCEL},
      {nullptr, CComSkinDialog::kFrameClose, L"刷新", IDCANCEL},
  };
  for (const auto& c : cases) {
    skydesk::CDlgJoinGroupFinish dialog;
    dialog.SetMessage(L"请在弹出网页中操作，操作完后点击刷新。");
    dialog.SetButtonText(c.button);
    ASSERT_NE(dialog.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    dlgtest::Show(dialog);
    EXPECT_EQ(TextOf(dialog, skydesk::CDlgJoinGroupFinish::kFirst), c.firstText);
    EXPECT_EQ(TextOf(dialog, skydesk::CDlgJoinGroupFinish::kMessage), L"请在弹出网页中操作，操作完后点击刷新。");
    if (c.button != nullptr) groups_ui_test::Picture(dialog.GetHWND(), "join_finished");
    dlgtest::Click(dialog, c.click);
    const HWND hwnd = dialog.GetHWND();
    ASSERT_TRUE(Gone(hwnd));
    EXPECT_EQ(dialog.GetResult(), c.result);
  }
}

}  // namespace
