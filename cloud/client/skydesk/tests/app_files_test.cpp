// The application's file services over the stand-in engine: deleting to the recycle bin
// with its question and failure tips, the video and picture tests, opening while paused,
// a double-clicked file that opens once it has come down,
// the offer to resume an unfinished copy, the drop upload's list, the watched downloads,
// the session's temporary files, the caches cleared on leaving and the desktop launcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/posted_records.h"
#include "mfc/oledrop.h"
#include "own_data_object.h"
#include "app_test_support.h"
#include "binding/zeroze_impl.h"
#include "desktop_of_own.h"
#include "netdisk/dlg_netdisk.h"
#include "foundation/file_util.h"
#include "foundation/install_info.h"
#include "netdisk/copy_progress.h"
#include "netdisk/reward_tasks.h"
#include "skydesk/command_line.h"
#include "skydesk/hand_over.h"
#include "skydesk/main_dlg.h"
#include "win/text.h"

namespace desk {
namespace {

namespace fs = std::filesystem;

class AppFilesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app->SetLoginManager(&login);
    app->SetQuestionBox([this](const std::wstring& text, const std::wstring& caption, UINT flags) {
      questions.push_back(text);
      captions.push_back(caption);
      styles.push_back(flags);
      return answer;
    });
  }
  void TearDown() override {
    CDownloadTaskStore::Instance().SetFolder(L"");
    AppTest::TearDown();
  }
  std::wstring Root() { return temp.Path("engine/Cache/bob"); }
  // The tip the main window was posted (taken off its queue before it is shown).
  std::wstring TakeTip() {
    MSG msg;
    if (!PeekMessageW(&msg, app->MainWindow()->GetHWND(), WM_SHOW_TIP, WM_SHOW_TIP, PM_REMOVE)) return L"<none>";
    const std::unique_ptr<TipRecord> tip = PostedRecords<TipRecord>::Take(msg.wParam);
    if (tip == nullptr) return L"<not handed over>";
    EXPECT_EQ(tip->style, 48);
    std::wstring text;
    EXPECT_TRUE(FieldText(tip->text, std::size(tip->text), text));
    return text;
  }
  static void Touch(const std::wstring& path) {
    fs::create_directories(fs::path(win::WideToUtf8(path)).parent_path());
    std::ofstream(win::WideToUtf8(path)) << "x";
  }
  static bool Exists(const std::wstring& path) { return fs::exists(win::WideToUtf8(path)); }

  FakeLogin login;
  int answer = IDYES;
  std::vector<std::wstring> questions, captions;
  std::vector<UINT> styles;
};

TEST_F(AppFilesTest, RecycleAsksReportsTheFailuresAsOneTipAndAnswersByWhatWasDeleted) {
  SignIn();
  std::vector<std::wstring> deleted;
  EXPECT_EQ(app->ConfirmRecycle({Root() + L"/a.txt"}, deleted, true, nullptr), 0) << "no main window";
  EXPECT_TRUE(questions.empty());
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  // The engine refuses b.txt and c.txt: they are in use.
  engine.removeAnswers = {{L"b.txt", 2}, {L"c.txt", 2}};
  const std::wstring outside = Root() + L"/sub";
  const std::wstring reason = GetFileOpErrorText(kFileOpInUse);

  // Three items of which two fail: the several-items text with 2 and the last reason; 1.
  engine.Know(Root() + L"/a.txt", skyapi::kItemDownloading);
  EXPECT_EQ(app->ConfirmRecycle({Root() + L"/a.txt", outside + L"/b.txt", outside + L"/c.txt"}, deleted, true, nullptr), 1);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], L"确认要把 <c #0000A0>a.txt</c> 等 <c #F00000>3</c> 项放入回收站吗？");
  EXPECT_EQ(captions[0], L"Vexa云盘");
  EXPECT_EQ(styles[0], static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(deleted, std::vector<std::wstring>{Root() + L"/a.txt"});
  ASSERT_EQ(engine.Count("CancelDownload"), 1u) << "its running download goes first";
  EXPECT_EQ(engine.Count("RemoveItem"), 3u);
  EXPECT_EQ(TakeTip(), L"无法删除 2 项，" + reason + L"。");

  // One item that fails: the one-item text with its name; 0.
  EXPECT_EQ(app->DeleteLocalItems({outside + L"/c.txt"}, true, nullptr), 0);
  EXPECT_EQ(questions.back(), L"确认要把 <b>c.txt</b> 放入回收站吗？");
  EXPECT_EQ(TakeTip(), L"无法删除“c.txt”，" + reason + L"。");

  // "No" deletes nothing and answers 1; without ask nothing is asked.
  answer = IDNO;
  EXPECT_EQ(app->ConfirmRecycle({Root() + L"/d.txt"}, deleted, true, nullptr), 1);
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(engine.Count("RemoveItem"), 4u);
  EXPECT_EQ(TakeTip(), L"<none>");
  const size_t asked = questions.size();
  EXPECT_EQ(app->DeleteLocalItems({Root() + L"/d.txt"}, false, nullptr), 1);
  EXPECT_EQ(questions.size(), asked);
  EXPECT_EQ(engine.Count("RemoveItem"), 5u);
}

TEST_F(AppFilesTest, VideoAndPictureFilesGoByTheWholeLowerCasedPattern) {
  const struct {
    const wchar_t* path;
    bool video, picture;
  } cases[] = {
      {L"/m/Clip.MP4", true, false},     {L"/m/a.3gp", true, false},      {L"/m/a.3gpp", false, false},
      {L"/m/a.mp", false, false},        {L"/m/a.mp4.txt", false, false}, {L"/m/noext", false, false},
      {L"/m/Photo.JPEG", false, true},   {L"/m/a.jpe", false, false},     {L"/m/dot.", false, false},
      {L"/m.mp4/readme", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CTaveloApp::IsVideoFile(c.path), c.video) << win::WideToUtf8(c.path);
    EXPECT_EQ(CTaveloApp::IsPictureFile(c.path), c.picture) << win::WideToUtf8(c.path);
  }
}

TEST_F(AppFilesTest, OpeningASyncedFileIsRefusedWithItsTextWhileTransfersArePaused) {
  SignIn();
  app->PauseSync();
  EXPECT_EQ(app->OpenSyncedFile(Root() + L"/a.txt", 0, L""), 0);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], L"传输已暂停，不能打开文件，请恢复传输后重试。");
  EXPECT_EQ(styles[0], static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  EXPECT_EQ(engine.Count("DownloadFile"), 0u);
  app->ResumeSync();
  EXPECT_EQ(app->OpenSyncedFile(Root() + L"/a.txt", 0, L""), 1);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_TRUE(PumpUntil([&] { return engine.Count("DownloadFile") == 1; }));
}

// A double click on a file the cloud alone holds downloads it; once it is here it opens on
// the window's thread as a second double click would: with no program for its type, the
// open-with chooser shows. The chooser's program runs; closing the chooser opens nothing and
// says nothing; a program that cannot start is told.
TEST_F(AppFilesTest, ADoubleClickedCloudFileOpensOnceDownloadedAndAFailureToOpenIsTold) {
  testing::DesktopOfOwn desktop(temp);
  const std::string applications = win::WideToUtf8(temp.Path("desktop/data/applications"));
  ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login));
  CDlgNetDisk& view = *app->MainWindow()->NetDiskView();
  CFileListCtrlEx& list = view.List();
  const std::wstring tip = L"无法打开文件“c3.zzqx”。";
  const struct {
    const wchar_t* name;
    int key;            // pressed in the chooser
    bool brokenProgram;  // the only program's executable is missing
    bool opened;
    std::vector<std::wstring> told;
  } cases[] = {
      {L"c1.zzqx", Qt::Key_Return, false, true, {}},
      {L"c2.zzqx", Qt::Key_Escape, false, false, {}},
      {L"c3.zzqx", Qt::Key_Return, true, false, {tip}},
  };
  std::vector<FileItemRecord> listed;
  for (const auto& c : cases) {
    SCOPED_TRACE(win::WideToUtf8(c.name));
    std::filesystem::remove(desktop.out);
    questions.clear();
    if (c.brokenProgram) {
      std::ofstream(applications + "/picked.desktop")
          << "[Desktop Entry]\nType=Application\nName=Picked\nExec=" << applications << "/missing-program %f\n";
    }
    const std::wstring path = Root() + L"/" + c.name;
    engine.Know(path, skyapi::kItemNotDown);
    listed.push_back(testing::Item(path, skyapi::kItemNotDown));
    testing::Listing shown(Root(), listed);
    engine.Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof shown.record, &shown.record);
    RECT row{};
    ASSERT_TRUE(PumpUntil([&] {
      CListItemsLock lock(list);
      const int index = list.FindItem(path.c_str());
      return index >= 0 && list.EnsureVisible(index) && list.GetItemRect(index, &row) && row.bottom > row.top;
    }));
    const size_t asked = engine.Count("DownloadFile");
    dlgtest::DoubleClick(list.GetSafeHwnd(), MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2));
    ASSERT_TRUE(PumpUntil([&] { return engine.Count("DownloadFile") == asked + 1; })) << "no download asked";

    // The file comes down: the engine reports it in sync.
    bool chooserShown = false;
    desktop.PressInChooser(c.key, &chooserShown);
    Touch(path);
    listed.back() = testing::Item(path);
    testing::Listing arrived(Root(), {listed.back()});
    engine.Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof arrived.record, &arrived.record);
    ASSERT_TRUE(PumpUntil([&] { return chooserShown; })) << "no chooser for a file without a program";
    if (c.opened) EXPECT_TRUE(PumpUntil([&] { return Exists(win::Utf8ToWide(desktop.out)); })) << "the program never ran";
    else EXPECT_FALSE(Exists(win::Utf8ToWide(desktop.out)));
    EXPECT_TRUE(PumpUntil([&] { return questions.size() >= c.told.size(); }));
    EXPECT_EQ(questions, c.told);
    if (!c.told.empty()) EXPECT_EQ(styles.back(), static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  }
  win::SetOpenWithDriver(nullptr);
  app->EndSession();
}

TEST_F(AppFilesTest, AnUnfinishedCopyIsOfferedAgainAndCancelForgetsIt) {
  SignIn();
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  const std::wstring store = temp.Path("store"), target = temp.Path("target");
  fs::create_directories(win::WideToUtf8(store));
  fs::create_directories(win::WideToUtf8(target));
  CDownloadTaskStore::Instance().SetFolder(store.c_str());
  engine.Know(Root() + L"/a.txt", skyapi::kItemNotDown);
  engine.Know(Root() + L"/b.txt", skyapi::kItemNotDown);
  const auto save = [&](std::vector<CString> items) {
    DownloadTaskRecord record;
    record.first = target.c_str();
    record.second = Root().c_str();
    record.items = std::move(items);
    ASSERT_TRUE(CDownloadTaskStore::Instance().Save(kDownloadTaskFileName, record));
  };
  const std::wstring taskFile = store + L"/" + kDownloadTaskFileName;

  // An entry the engine no longer knows is left out; Cancel deletes the stored task.
  save({(Root() + L"/a.txt").c_str(), (Root() + L"/gone.txt").c_str()});
  answer = IDCANCEL;
  app->ResumePendingDownloads();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], L"上次运行时下载 <b>a.txt</b> 的任务未完成。\n\n继续下载吗？");
  EXPECT_EQ(styles[0], static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION | MB_TOPMOST));
  EXPECT_FALSE(Exists(taskFile));
  EXPECT_EQ(app->IsCopyProgressActive(), 0);

  // OK copies on into the stored target in the copy window; the task stays stored.
  save({(Root() + L"/a.txt").c_str(), (Root() + L"/b.txt").c_str()});
  answer = IDOK;
  app->ResumePendingDownloads();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[1], L"上次运行时下载 <b>a.txt</b> 等文件的任务未完成。\n\n继续下载吗？");
  EXPECT_EQ(app->IsCopyProgressActive(), 1);
  EXPECT_TRUE(CopyProgressExists());
  EXPECT_TRUE(PumpUntil([&] { return engine.Count("DownloadFile") == 2; }));
  EXPECT_EQ(engine.Last("DownloadFile")->b, target);
  EXPECT_TRUE(Exists(taskFile));

  // The window's finished report is the main window's: the notice bar announces it.
  auto report = std::make_unique<DownloadFinishedInfo>();
  report->paths = new wchar_t[8]{L'/', L'a', L'.', L't', L'x', L't', 0};
  report->itemCount = 1;
  const HWND main = app->MainWindow()->GetHWND();
  ASSERT_TRUE(PostMessageW(main, WM_DOWNLOAD_FINISHED, PostedRecords<DownloadFinishedInfo>::Hand(std::move(report)), 0));
  EXPECT_TRUE(PumpUntil([&] { return app->MainWindow()->GetControl(CTaveloDlg::kNoticeBar)->IsVisible(); }));

  // The account switch closes the other windows: the copy window goes, its task stays
  // for the next start.
  ASSERT_TRUE(PumpUntil([] { return IsWindowVisible(FindWindowW(kCopyProgressClass, kCopyProgressTitle)) != FALSE; }));
  app->CloseOtherWindows();
  EXPECT_EQ(app->IsCopyProgressActive(), 0);
  EXPECT_FALSE(CopyProgressExists());
  EXPECT_TRUE(Exists(taskFile));

  // Nothing stored: nothing asked.
  fs::remove(win::WideToUtf8(taskFile));
  app->ResumePendingDownloads();
  EXPECT_EQ(questions.size(), 2u);
  app->CopyItemsToLocal({FileCopyItem()}, L"", L"", 0, 0, nullptr);
  EXPECT_EQ(app->IsCopyProgressActive(), 0) << "no target: the previous window went and none came";
}

// The records posted to the main and session windows are theirs: those still queued when they close
// (the copy window's report, posted as the account switch closes it, for one) go with them;
// the leak check of the sanitizer builds finds any left behind.
TEST_F(AppFilesTest, RecordsStillQueuedForTheMainAndSessionWindowsAreFreedWithThem) {
  SignIn();
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  const HWND main = app->MainWindow()->GetHWND();
  auto report = std::make_unique<DownloadFinishedInfo>();
  report->paths = new wchar_t[3]{L'/', L'a', 0};
  report->targetFolder = new wchar_t[3]{L'/', L't', 0};
  const std::uintptr_t finished = PostedRecords<DownloadFinishedInfo>::Hand(std::move(report));
  const std::uintptr_t tip = PostedRecords<TipRecord>::Hand(std::make_unique<TipRecord>());
  const std::uintptr_t bar = MainWindowText<WM_SET_NOTICE_BAR>::Hand(L"notice");
  const std::uintptr_t link = MainWindowText<WM_SHOW_NOTICE_LINK>::Hand(L"link");
  const std::uintptr_t nickname = MainWindowText<WM_NICKNAME_CHANGED>::Hand(L"nick");
  const std::uintptr_t portrait = MainWindowText<WM_SET_PORTRAIT_FILE>::Hand(L"/p.png");
  ASSERT_TRUE(PostMessageW(main, WM_DOWNLOAD_FINISHED, finished, 0));
  ASSERT_TRUE(PostMessageW(main, WM_SHOW_TIP, tip, 0));
  ASSERT_TRUE(PostMessageW(main, WM_SET_NOTICE_BAR, 1, bar));
  ASSERT_TRUE(PostMessageW(main, WM_SHOW_NOTICE_LINK, 0, link));
  ASSERT_TRUE(PostMessageW(main, WM_NICKNAME_CHANGED, 0, nickname));
  ASSERT_TRUE(PostMessageW(main, WM_SET_PORTRAIT_FILE, 0, portrait));
  // The session window's own: a drop for a group or the safe box, a play answer.
  const HWND session = app->SessionWindow();
  ASSERT_NE(session, nullptr);
  const std::uintptr_t drop = PostedRecords<DroppedUploadRecord>::Hand(
      std::make_unique<DroppedUploadRecord>(DroppedUploadRecord{L"/a|/b", L"/group/1"}));
  const std::uintptr_t play = PostedRecords<VideoPlayRecord>::Hand(std::make_unique<VideoPlayRecord>());
  const LPARAM reply = netdisk::MakeReplyBody("<response errno=\"0\"/>");
  ASSERT_TRUE(PostMessageW(session, WM_UPLOAD_DROPPED, static_cast<WPARAM>(drop), 0));
  ASSERT_TRUE(PostMessageW(session, WM_PLAY_URL_READY, static_cast<WPARAM>(play), 0));
  ASSERT_TRUE(PostMessageW(session, WM_REFRESH_PRIVILEGES, 0, reply));
  app.reset();
  EXPECT_FALSE(IsWindow(main));
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, main, 0, 0, PM_REMOVE)) << "nothing of the window is left queued";
  EXPECT_FALSE(PeekMessageW(&msg, session, 0, 0, PM_REMOVE));
  EXPECT_EQ(PostedRecords<DownloadFinishedInfo>::Take(finished), nullptr) << "the main window's end dropped them";
  EXPECT_EQ(PostedRecords<TipRecord>::Take(tip), nullptr);
  EXPECT_EQ(MainWindowText<WM_SET_NOTICE_BAR>::Take(bar), nullptr);
  EXPECT_EQ(MainWindowText<WM_SHOW_NOTICE_LINK>::Take(link), nullptr);
  EXPECT_EQ(MainWindowText<WM_NICKNAME_CHANGED>::Take(nickname), nullptr);
  EXPECT_EQ(MainWindowText<WM_SET_PORTRAIT_FILE>::Take(portrait), nullptr);
  EXPECT_EQ(PostedRecords<DroppedUploadRecord>::Take(drop), nullptr) << "the session window's end dropped them";
  EXPECT_EQ(PostedRecords<VideoPlayRecord>::Take(play), nullptr);
  std::string body;
  EXPECT_FALSE(netdisk::TakeReplyBody(reply, body));
}

TEST_F(AppFilesTest, TheDropUploadSplitsItsListAndTakesNothingWithoutATarget) {
  std::vector<std::vector<std::wstring>> runs;
  std::vector<std::wstring> targets;
  app->SetGroupUploadRunner([&](const std::vector<std::wstring>& paths, const std::wstring& target, bool safeBox) {
    runs.push_back(paths);
    targets.push_back(target);
    EXPECT_FALSE(safeBox);
  });
  app->OnUploadDropped(L"/a|/b c||/d|", L"/group/x");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::wstring>{L"/a", L"/b c", L"/d"}));
  EXPECT_EQ(targets[0], L"/group/x");
  app->OnUploadDropped(L"/a", L"");
  app->OnUploadDropped(L"||", L"/group/x");
  app->OnUploadDropped(L"", L"");
  EXPECT_EQ(runs.size(), 1u);
  // Posted to the session window, it arrives there by its number.
  ASSERT_TRUE(app->CreateSessionWindow());
  const std::uintptr_t drop = PostedRecords<DroppedUploadRecord>::Hand(
      std::make_unique<DroppedUploadRecord>(DroppedUploadRecord{L"/e", L"/group/y"}));
  ASSERT_TRUE(PostMessageW(app->SessionWindow(), WM_UPLOAD_DROPPED, static_cast<WPARAM>(drop), 0));
  EXPECT_TRUE(PumpUntil([&] { return runs.size() == 2; }));
  EXPECT_EQ(runs[1], std::vector<std::wstring>{L"/e"});
}

// The client's own items dropped with a list of their own: only what lies in the user's
// mirror is copied or moved in the cloud (the binding's cloud operation, mode 1 or 2).
class OwnDropTest : public AppTest {
 protected:
  struct CloudRun {
    std::vector<std::wstring> sources;
    std::wstring target;
    int mode;
  };
  class RecordingApp : public CTaveloApp {
   public:
    int RunCloudFileOperate(const std::vector<std::wstring>& sources, const std::wstring& target, void*, int mode,
                            HWND) override {
      runs.push_back({sources, target, mode});
      return 1;
    }
    std::vector<CloudRun> runs;
  };
  void SetUp() override {
    AppTest::SetUp();
    auto recording = std::make_unique<RecordingApp>();
    recorder = recording.get();
    app = std::move(recording);
    app->SetEngineSource([this] { return &engine; });
  }
  RecordingApp* recorder = nullptr;
};

TEST_F(OwnDropTest, OnlyTheItemsInTheUsersMirrorAreCopiedOrMovedInTheCloud) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  const std::wstring root = app->Engine().GetDiskRoot();
  const std::vector<std::wstring> list{root + L"/docs/a.txt", L"/home/me/b.txt", root + L"/docs/c", L""};
  const std::vector<std::wstring> inside{root + L"/docs/a.txt", root + L"/docs/c"};
  const struct {
    DROPEFFECT effect;
    std::vector<std::wstring> paths;
    int mode;  // 0: nothing runs
  } cases[] = {{DROPEFFECT_COPY, list, 1}, {DROPEFFECT_MOVE, list, 2}, {DROPEFFECT_COPY, {L"/home/me/b.txt"}, 0}};
  for (const auto& c : cases) {
    recorder->runs.clear();
    COleDataObject own;
    own.Attach(shelltest::OwnItemsDataObject(root + L"/docs", inside), TRUE);
    EXPECT_EQ(app->HandleDroppedFiles(nullptr, &own, root + L"/photos", c.effect, c.paths, 0), 1);
    if (c.mode == 0) {
      EXPECT_TRUE(recorder->runs.empty()) << "nothing of the list lies in the mirror";
      continue;
    }
    ASSERT_EQ(recorder->runs.size(), 1u) << c.mode;
    EXPECT_EQ(recorder->runs[0].sources, inside);
    EXPECT_EQ(recorder->runs[0].target, root + L"/photos");
    EXPECT_EQ(recorder->runs[0].mode, c.mode);
  }
}

TEST_F(AppFilesTest, AWatchedDownloadIsReadyOnceTheEngineHasItSynced) {
  SignIn();
  engine.Know(Root() + L"/a.txt", skyapi::kItemDownloading);
  EXPECT_FALSE(app->AnyWatchedDownloadReady()) << "nothing watched";
  app->WatchDownloads({Root() + L"/a.txt", Root() + L"/unknown.txt"});
  EXPECT_FALSE(app->AnyWatchedDownloadReady());
  engine.Know(Root() + L"/a.txt", skyapi::kItemSynced);
  EXPECT_TRUE(app->AnyWatchedDownloadReady());
  app->ClearWatchedDownloads();
  EXPECT_FALSE(app->AnyWatchedDownloadReady());
}

TEST_F(AppFilesTest, OnlyAbsoluteTemporaryFilesAreKeptAndTheSessionEndDeletesThem) {
  const std::wstring kept = temp.Path("tmp/kept.txt"), single = temp.Path("tmp/single.txt");
  Touch(kept);
  Touch(single);
  for (const wchar_t* relative : {L"kept.txt", L"tmp/kept.txt", L"C:\\tmp\\kept.txt", L""}) app->AddTempFile(relative);
  EXPECT_TRUE(app->TempFiles().empty());
  app->AddTempFile(kept);
  app->AddTempFile(single);
  EXPECT_EQ(app->TempFiles().size(), 2u);
  EXPECT_FALSE(app->TakeTempFile(temp.Path("tmp/other.txt")));
  EXPECT_TRUE(app->TakeTempFile(single));
  EXPECT_FALSE(app->TakeTempFile(single)) << "taken once";
  EXPECT_TRUE(Exists(single)) << "the taker deletes it";
  app->AddTempFile(single);
  app->DeleteTempFile(single);
  EXPECT_FALSE(Exists(single));
  EXPECT_EQ(app->TempFiles(), std::vector<std::wstring>{kept});
  app->EndSession();
  EXPECT_FALSE(Exists(kept));
  EXPECT_TRUE(app->TempFiles().empty());

  // A temporary path stays in the system's temporary folder whatever the name holds.
  const std::wstring folder = CTaveloApp::MakeTempPath(L"x");
  ASSERT_FALSE(folder.empty());
  const std::wstring base = folder.substr(0, folder.size() - 1);
  EXPECT_EQ(CTaveloApp::MakeTempPath(L"../../etc/passwd"), base + L"passwd");
  EXPECT_EQ(CTaveloApp::MakeTempPath(L".."), L"");
  EXPECT_EQ(CTaveloApp::MakeTempPath(L""), L"");
}

TEST_F(AppFilesTest, LeavingClearsTheAccountCachesOnlyForALoginThatIsNotRememberedAndTheSwitchForgetsTheLogin) {
  SignIn();
  const std::wstring cacheRoot = app->Config().GetCacheRootPath().GetString();
  const std::wstring userFolder = app->Config().GetUserFolder().GetString();
  ASSERT_FALSE(cacheRoot.empty());
  ASSERT_FALSE(userFolder.empty());
  const std::wstring album = cacheRoot + L"/thumbs_photo/10001/p.jpg", backup = cacheRoot + L"/thumbs_backup/t.jpg";
  const std::wstring records = userFolder + L"/pic_backup.dat";
  const auto plant = [&] {
    for (const std::wstring& file : {album, backup, records, records + L".1", records + L".2", records + L".4"}) Touch(file);
  };
  plant();
  // Remembered and no "ClearCache": only the picture backup's thumbnails go.
  login.remember = true;
  EXPECT_EQ(app->ClearCaches(), 2);
  EXPECT_FALSE(Exists(backup));
  EXPECT_TRUE(Exists(album));
  EXPECT_TRUE(Exists(records));
  EXPECT_EQ(app->ClearCaches(), 0) << "nothing left to offer";

  // Not remembered: the account's thumbnails and the records with their numbered copies
  // while they follow each other.
  login.remember = false;
  plant();
  EXPECT_EQ(app->ClearCaches(), 7);
  EXPECT_FALSE(Exists(album));
  EXPECT_FALSE(Exists(backup));
  for (const std::wstring& file : {records, records + L".1", records + L".2"}) EXPECT_FALSE(Exists(file));
  EXPECT_TRUE(Exists(records + L".4")) << "after the gap at .3";

  // While locked the account part is left alone; the account switch clears it.
  plant();
  app->SetLocked(true);
  EXPECT_EQ(app->ClearCaches(), 2);
  EXPECT_TRUE(Exists(album));
  app->SetLocked(false);
  app->Config().SetLastAccount(L"10001");
  app->Config().SetLastUserName(L"bob");
  app->Config().SetLastAvatarImgPath(L"/home/bob/a.png");
  app->Config().SetLastAccountType(1);
  app->SwitchAccount();
  EXPECT_FALSE(Exists(album));
  EXPECT_FALSE(Exists(records));
  // The switch forgets the last login as well.
  EXPECT_TRUE(app->Config().GetLastAccount().IsEmpty());
  EXPECT_TRUE(app->Config().GetLastUserName().IsEmpty());
  EXPECT_TRUE(app->Config().GetLastAvatarImgPath().IsEmpty());
  EXPECT_EQ(app->Config().GetLastAccountType(), 0);
}

TEST_F(AppFilesTest, AnExitWhileAModalDialogRunsOverTheMainWindowBringsTheWindowUpInstead) {
  SignIn();
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  const HWND main = app->MainWindow()->GetHWND();
  EnableWindow(main, FALSE);  // as a modal dialog over it does
  EXPECT_EQ(app->RequestExit(nullptr), 0);
  EXPECT_TRUE(questions.empty());
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, main, WM_SHOW_MAIN_WINDOW, WM_SHOW_MAIN_WINDOW, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EnableWindow(main, TRUE);
  EXPECT_EQ(app->RequestExit(nullptr), 1);
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(AppFilesTest, TheDesktopLauncherIsMadeFoundAndDeletedOnlyWhenItStartsThisProgram) {
  const std::wstring desktop = temp.Path("desktop");
  fs::create_directories(win::WideToUtf8(desktop));
  setenv("SUITE_DESKTOP_DIR", win::WideToUtf8(desktop).c_str(), 1);
  const std::wstring ours = desktop + L"/Vexa云盘.desktop";
  EXPECT_FALSE(app->HasDesktopShortcut());
  EXPECT_FALSE(app->DeleteDesktopShortcutIfOurs());

  ASSERT_TRUE(app->CreateDesktopShortcut());
  EXPECT_TRUE(app->HasDesktopShortcut());
  wchar_t target[1024] = {0};
  ASSERT_TRUE(ReadShortcutTarget(ours.c_str(), target, 1024));
  EXPECT_EQ(fs::path(win::WideToUtf8(target)), fs::read_symlink("/proc/self/exe"));
  EXPECT_TRUE(app->DeleteDesktopShortcutIfOurs());
  EXPECT_FALSE(Exists(ours));

  // Another program's launcher under our name stays; the light edition's counts as one.
  ASSERT_EQ(CreateShortcut(L"/usr/bin/other-program", L"/usr/bin", ours.c_str(), L""), S_OK);
  EXPECT_FALSE(app->DeleteDesktopShortcutIfOurs());
  EXPECT_TRUE(Exists(ours));
  fs::remove(win::WideToUtf8(ours));
  ASSERT_EQ(CreateShortcut(L"/opt/light", L"/opt", (desktop + L"/Vexa云盘轻版.desktop").c_str(), L""), S_OK);
  EXPECT_TRUE(app->HasDesktopShortcut());
  unsetenv("SUITE_DESKTOP_DIR");
}

}  // namespace
}  // namespace desk
