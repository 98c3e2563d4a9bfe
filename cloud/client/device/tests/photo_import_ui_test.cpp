// The import's windows over the plugged-in fake device and the real manager: the notice
// sliding in with its count, the dialog's upright thumbnails, a quick import to the result
// dialog, the card unplugged mid-scan, a second device while the dialog is open; the
// settings dialog's stored mode and the texts of times and names.
// The fake device's picture writer comes before the framework's headers, whose encoder
// lookup has the same name as the photo library's.
#include "fake_device.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include "canvas.h"
#include "device/photo_import_ui.h"
#include "dialogs_test_support.h"
#include "foundation/ui_config.h"
#include "netdisk/file_operate_prompt_ex.h"
#include "netdisk/file_operate_prompts.h"
#include "ui/label.h"
#include "win/time.h"

using namespace device_test;
using import_test::W;

namespace {

class FakeUiHost : public IPhotoImportUiHost, public IImportPicHost {
 public:
  // IImportPicHost
  std::unique_ptr<IImportDialog> NewDialog() override {
    auto d = std::make_unique<CPhotoBackupDialog>(this, config);
    dialog = d.get();
    ++dialogs;
    return d;
  }
  bool IsLocked() override { return false; }
  bool IsForegroundFullScreen() override { return false; }
  void WritePhoneAppLog(const CString&) override {}
  bool EnablePhoneApp() override { return false; }
  void UpdatePhoneApp(const CString&) override {}
  void DisablePhoneApp() override {}
  // IPhotoImportUiHost
  CString AccountName() override { return L"tester"; }
  int ShowMessage(HWND, const CString& text, UINT) override {
    messages.push_back(text);
    return answer;
  }
  int RunSettings(HWND, int form) override {
    settingsRuns.push_back(form);
    return IDCANCEL;
  }
  void ShowPhotoView() override { ++photoViews; }
  void Statistic(int id) override { statistics.push_back(id); }

  CUIConfig* config = nullptr;
  CPhotoBackupDialog* dialog = nullptr;
  int dialogs = 0;
  int answer = IDOK;
  std::vector<CString> messages;
  std::vector<int> settingsRuns;
  std::vector<int> statistics;
  int photoViews = 0;
};

std::wstring LabelText(CSkinDialog& dlg, int id) {
  CUIControl* c = dlg.GetControl(id);
  return c != nullptr ? std::wstring(c->GetText().GetData()) : L"<none>";
}

// The cloud's figures as the file-operation prompt reads them from the binding.
class PromptEngine : public IFileOperateEngine {
 public:
  explicit PromptEngine(import_test::FakeEngine& engine) : engine_(engine) {}
  std::wstring GetDiskRoot() override { return W(engine_.root_).GetString(); }
  bool HasFile(const std::wstring&) override { return false; }
  bool IsPathTooLong(const std::wstring&) override { return false; }
  std::uint64_t FreeCloudSpace() override { return engine_.freeSpace; }
  std::uint64_t SingleFileLimit() override { return 0; }
  bool UploadOutside(const std::wstring&, const std::wstring&) override { return false; }
  void AddPendingPath(const std::wstring&) override {}
  void ClearThumbRequests() override {}
  void ResetStopFlag(int) override {}
  void WatchSpace(IFileOperateSpaceWatcher*) override {}
  void RefreshUserInfo() override {}

 private:
  import_test::FakeEngine& engine_;
};

// A person at the space prompt: once it is up, reads it and clicks a button of it with the
// mouse through the window. It looks whenever the program's loop runs its messages (the test
// clock stands still, so no timer would come): Look() before the import is pressed.
struct SpacePromptPerson {
  static constexpr UINT kLook = WM_APP + 7;
  int press = CFileOperatePromptEx::kSecond;
  int asked = 0;
  int looks = 0;
  HWND owner = nullptr;
  std::wstring size, line1, line2;
  dlgtest::Recorder window;
  SpacePromptPerson() {
    EXPECT_NE(window.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    window.hook = [this](UINT msg, WPARAM, LPARAM) {
      if (msg != kLook) return;
      const HWND box = FindWindowW(L"ComSkinDialog", kProductName);
      auto* prompt = box != nullptr && IsWindowVisible(box)
                         ? dynamic_cast<CFileOperatePromptEx*>(static_cast<CWindowWnd*>(GetPropW(box, UI_WND_PROP)))
                         : nullptr;
      if (prompt == nullptr) {
        if (++looks < 100000) PostMessageW(window.GetHWND(), kLook, 0, 0);
        return;
      }
      ++asked;
      owner = GetWindow(box, GW_OWNER);
      size = LabelText(*prompt, CFileOperatePromptEx::kSize);
      line1 = LabelText(*prompt, CFileOperatePromptEx::kLine1);
      line2 = LabelText(*prompt, CFileOperatePromptEx::kLine2);
      const RECT r = dlgtest::PosOf(*prompt, press);
      dlgtest::ClickThroughLoop(box, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2), Qt::LeftButton,
                                [](MSG&) { return false; });
    };
  }
  void Look() {
    looks = 0;
    PostMessageW(window.GetHWND(), kLook, 0, 0);
  }
  ~SpacePromptPerson() { DestroyWindow(window.GetHWND()); }
};

class PhotoImportTest : public ::testing::Test, protected ImportRig {
 protected:
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    win::devices::UseInjectedEvents();
    win::devices::InjectMountTable("");
    config_.SetUser(L"tester");
    config_.SetBackupRemindAlways(1);
    host_.config = &config_;
    manager_.Configure(&host_, &engine_, &config_, W(data_), DeviceCheckSettings{});
    manager_.SetSpacePromptEngine(&promptEngine_);
    manager_.Scanner().SetNamespace(&card_);
    manager_.Copier().SetUploadStallMs(0);
    ASSERT_TRUE(manager_.Init());
  }
  void TearDown() override {
    manager_.Uninit();
    dlgtest::PumpOnce();
    win::devices::InjectMountTable("");
  }
  void Wait(ULONGLONG ms) {
    clock_.Advance(ms);
    dlgtest::PumpOnce();
  }
  // Moves the clock on in steps while the workers run in real time, until pred() holds.
  template <class Pred>
  bool Step(Pred pred, ULONGLONG ms, int rounds = 3000) {
    for (int i = 0; i < rounds; ++i) {
      if (pred()) return true;
      Wait(ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
  }
  // Plugs the card in and waits for the settling delay: the manager has made the dialog.
  CPhotoBackupDialog& PlugCard() {
    card_.Plug();
    Wait(CMonitorWnd::kSettleMs - 1);
    EXPECT_EQ(host_.dialogs, 0);
    Wait(1);
    EXPECT_EQ(host_.dialogs, 1);
    return *host_.dialog;
  }
  // A button of the dialog pressed with the mouse through its window.
  void Press(CPhotoBackupDialog& dialog, int id) {
    const RECT r = dlgtest::PosOf(dialog, id);
    dlgtest::ClickThroughLoop(dialog.GetHWND(), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2), Qt::LeftButton,
                              [](MSG&) { return false; });
  }
  void PressImport(CPhotoBackupDialog& dialog) { Press(dialog, CPhotoBackupDialog::kImport); }

  FakeUiHost host_;
  PromptEngine promptEngine_{engine_};
  CImportPicMgr manager_;
};

TEST_F(PhotoImportTest, TheNoticeSlidesInWithItsCountAndAQuickImportEndsInTheResult) {
  card_.AddCameraPictures(3, 2000, 1500);
  AddExifOrientation(card_.Folder() / "DCIM/Camera/IMG_1.JPG", 6);  // taken upright
  CPhotoBackupDialog& dialog = PlugCard();
  CPhotoBackupFloatWnd& notice = dialog.FloatWnd();
  ASSERT_TRUE(IsWindow(notice.GetHWND()));
  EXPECT_FALSE(dialog.HasWindow());

  // The count arrives from the scan; the notice shows and slides in from the right edge.
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return IsWindowVisible(notice.GetHWND()) && dialog.ScanFinished(); }));
  EXPECT_EQ(LabelText(notice, CPhotoBackupFloatWnd::kCountLabel), L"<a>3 张照片未导入</a>");
  ASSERT_TRUE(Step([&] { return !notice.IsOut(); }, 20, 50));
  RECT rc{};
  GetWindowRect(notice.GetHWND(), &rc);
  EXPECT_EQ(rc.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(rc.top, CPhotoBackupFloatWnd::kTop);
  dlgtest::SaveWindowPicture(notice.GetHWND(), "DEVICE_UI_PICTURES", "notice", false);

  // A click opens the dialog and closes the notice.
  notice.OpenImportDialog();
  ASSERT_TRUE(dialog.HasWindow());
  ASSERT_TRUE(dlgtest::PumpUntilGone(notice.GetHWND()));
  ASSERT_TRUE(Step([&] { return dialog.GridItems().size() == 3; }, 10));
  EXPECT_EQ(host_.statistics, std::vector<int>{261});
  EXPECT_EQ(LabelText(dialog, CPhotoBackupDialog::kCount), L"3");
  EXPECT_EQ(LabelText(dialog, CPhotoBackupDialog::kImport), L"一键导入照片");
  EXPECT_TRUE(dialog.GetControl(CPhotoBackupDialog::kImport)->IsEnabled());
  // Thumbnails come upright, the shorter side 100 pixels.
  auto thumbsShown = [&] {
    for (CUIButton* item : dialog.GridItems())
      if (item->GetImage().pImage == nullptr) return false;
    return true;
  };
  ASSERT_TRUE(Step(thumbsShown, 200));
  int portrait = 0;
  for (CUIButton* item : dialog.GridItems()) {
    EXPECT_TRUE(item->IsChecked());
    const UINT w = item->GetImage().pImage->GetWidth(), h = item->GetImage().pImage->GetHeight();
    EXPECT_EQ(std::min(w, h), 100u) << item->GetName().GetData();
    EXPECT_EQ(std::max(w, h), 133u);
    if (h > w) {
      ++portrait;
      EXPECT_NE(std::wstring(item->GetName().GetData()).find(L"IMG_1.JPG"), std::wstring::npos);
    }
  }
  EXPECT_EQ(portrait, 1);
  dlgtest::SaveWindowPicture(dialog.GetHWND(), "DEVICE_UI_PICTURES", "dialog", false);

  // Unchecking everything disables the import; checking all enables it again.
  dialog.SelectAll(false);
  EXPECT_FALSE(dialog.GetControl(CPhotoBackupDialog::kImport)->IsEnabled());
  dialog.SelectAll(true);
  // Without a stored mode the first-run settings come first: cancelled, nothing starts.
  dialog.ImportSelected();
  EXPECT_EQ(host_.settingsRuns, std::vector<int>{0});
  EXPECT_FALSE(dialog.Importing());

  // A quick import: 1600-pixel copies in the mirror's "来自-..." folder, then the result.
  config_.SetBackupFromMobileDevice(1);
  // The copies as the engine sees them in the mirror while it uploads them: the longer side.
  std::mutex mirrorLock;
  std::map<std::string, UINT> mirror;
  engine_.onList = [&] {
    for (auto& e : fs::recursive_directory_iterator(engine_.root_)) {
      if (!e.is_regular_file()) continue;
      std::unique_ptr<Gdiplus::Bitmap> b(Gdiplus::Bitmap::FromFile(W(e.path()).GetString(), FALSE));
      std::lock_guard<std::mutex> hold(mirrorLock);
      mirror[e.path().lexically_relative(engine_.root_).string()] = b ? std::max(b->GetWidth(), b->GetHeight()) : 0;
    }
  };
  engine_.uploadAll = true;
  dialog.ImportSelected();
  ASSERT_TRUE(dialog.Importing());
  EXPECT_FALSE(dialog.GetControl(CPhotoBackupDialog::kImport)->IsVisible());
  EXPECT_TRUE(dialog.GetControl(CPhotoBackupDialog::kPause)->IsVisible());
  EXPECT_EQ(dialog.RollCount(), 3u);  // the first three chosen, thumbnails shown
  dlgtest::SaveWindowPicture(dialog.GetHWND(), "DEVICE_UI_PICTURES", "importing", false);
  const HWND dialogWindow = dialog.GetHWND();
  CPhotoBackupResultDialog& result = dialog.ResultDialog();
  ASSERT_TRUE(Step([&] { return !IsWindow(dialogWindow) && IsWindow(result.GetHWND()); }, 50));
  EXPECT_EQ(LabelText(result, CPhotoBackupResultDialog::kCount), L"・总共导入 3 张照片");
  EXPECT_EQ(LabelText(result, CPhotoBackupResultDialog::kTime), L"・花费了不足 1 分钟");
  EXPECT_NE(LabelText(result, CPhotoBackupResultDialog::kFolder).find(dialog.SourceName().GetString()), std::wstring::npos);
  dlgtest::SaveWindowPicture(result.GetHWND(), "DEVICE_UI_PICTURES", "result", false);
  {
    std::lock_guard<std::mutex> hold(mirrorLock);
    ASSERT_EQ(mirror.size(), 3u);
    for (const auto& [relative, side] : mirror) {
      EXPECT_EQ(relative.rfind("来自-", 0), 0u) << relative;
      EXPECT_EQ(side, 1600u) << relative;
    }
  }
  // Once the cloud has them, the local copies are gone with the staging folder.
  EXPECT_TRUE(fs::is_empty(engine_.root_ / "来自-电脑导入的照片"));
  EXPECT_TRUE(host_.messages.empty());
  // "我知道了" closes the result.
  dlgtest::Click(result, CPhotoBackupResultDialog::kOk);
  EXPECT_TRUE(dlgtest::PumpUntilGone(result.GetHWND()));
}

// The pause button stops the client's own sync while the import uploads. An import that ends
// paused, by its final report or by the user closing the dialog, gives the sync back: it was
// left stopped, and nothing of the user's went up any more without a word.
TEST_F(PhotoImportTest, AnImportThatEndsPausedLeavesTheClientSyncing) {
  card_.AddCameraPictures(2, 800, 600);
  config_.SetBackupFromMobileDevice(2);
  manager_.Copier().SetUploadStallMs(60000);  // the engine never has them: the wait ends by itself
  for (const bool closedByUser : {false, true}) {
    // The card plugged in (again): the manager's one dialog takes the new scan.
    card_.Plug();
    Wait(CMonitorWnd::kSettleMs);
    ASSERT_NE(host_.dialog, nullptr);
    CPhotoBackupDialog& dialog = *host_.dialog;
    ASSERT_TRUE(dlgtest::PumpUntil([&] { return dialog.ScanFinished(); })) << closedByUser;
    dialog.FloatWnd().OpenImportDialog();
    ASSERT_TRUE(Step([&] { return dialog.GridItems().size() == 2; }, 10)) << closedByUser;
    // The upload wait holds at its first look until the pause was pressed.
    std::atomic<bool> waiting{false}, pausePressed{false};
    // A failed assertion below leaves the case early: the held wait is let go all the same.
    struct LetGo {
      std::atomic<bool>& flag;
      ~LetGo() { flag = true; }
    } letGo{pausePressed};
    engine_.onList = [&] {
      waiting = true;
      while (!pausePressed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    PressImport(dialog);
    ASSERT_TRUE(dialog.Importing()) << closedByUser;
    ASSERT_TRUE(dlgtest::PumpUntil([&] {
      return waiting.load() && dialog.GetControl(CPhotoBackupDialog::kPause)->IsEnabled();
    })) << closedByUser;
    Press(dialog, CPhotoBackupDialog::kPause);
    EXPECT_TRUE(engine_.IsSyncPaused()) << closedByUser;
    EXPECT_EQ(LabelText(dialog, CPhotoBackupDialog::kPause), L"恢复导入") << closedByUser;
    pausePressed = true;
    const HWND window = dialog.GetHWND();
    if (closedByUser) Press(dialog, CPhotoBackupDialog::kFrameClose);
    ASSERT_TRUE(Step([&] { return !IsWindow(window); }, 50)) << closedByUser;
    EXPECT_FALSE(engine_.IsSyncPaused()) << closedByUser;
    EXPECT_TRUE(host_.messages.empty()) << closedByUser;
    if (IsWindow(dialog.ResultDialog().GetHWND())) DestroyWindow(dialog.ResultDialog().GetHWND());
    engine_.onList = nullptr;
    card_.Unplug();
    Wait(CMonitorWnd::kSettleMs);
  }
}

TEST_F(PhotoImportTest, PicturesTheCloudCannotHoldBringTheSpacePromptAndNothingIsCopied) {
  card_.AddCameraPictures(2);
  CPhotoBackupDialog& dialog = PlugCard();
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return IsWindowVisible(dialog.FloatWnd().GetHWND()) && dialog.ScanFinished(); }));
  dialog.FloatWnd().OpenImportDialog();
  ASSERT_TRUE(Step([&] { return dialog.GridItems().size() == 2; }, 10));
  config_.SetBackupFromMobileDevice(2);
  uint64_t total = 0;
  for (auto& e : fs::directory_iterator(card_.Folder() / "DCIM/Camera")) total += e.file_size();
  engine_.freeSpace = total - 1;  // one byte short

  SpacePromptPerson person;  // cancels
  person.Look();
  PressImport(dialog);
  EXPECT_EQ(person.asked, 1);
  EXPECT_EQ(person.owner, dialog.GetHWND());
  EXPECT_EQ(person.line1, L"空间不足，免费升级到无限空间");
  EXPECT_NE(person.line2.find(L"文件大小超过您目前云盘可用空间"), std::wstring::npos) << win::WideToUtf8(person.line2);
  EXPECT_FALSE(person.size.empty());
  // The import does not start and the dialog stays with its choice.
  EXPECT_FALSE(dialog.Importing());
  EXPECT_TRUE(dialog.GetControl(CPhotoBackupDialog::kImport)->IsVisible());
  for (int i = 0; i < 20; ++i) Wait(50);
  EXPECT_FALSE(fs::exists(engine_.root_ / "来自-电脑导入的照片"));
  EXPECT_TRUE(host_.messages.empty());

  // With room enough the same choice is imported without a prompt.
  engine_.freeSpace = total;
  engine_.uploadAll = true;
  const HWND dialogWindow = dialog.GetHWND();
  PressImport(dialog);
  EXPECT_EQ(person.asked, 1);
  // The loop that took the click runs the import's messages too: it may be over already, the
  // dialog having given way to its result.
  ASSERT_TRUE(Step([&] { return !IsWindow(dialogWindow) && IsWindow(dialog.ResultDialog().GetHWND()); }, 50));
  EXPECT_EQ(LabelText(dialog.ResultDialog(), CPhotoBackupResultDialog::kCount), L"・总共导入 2 张照片");
}

TEST_F(PhotoImportTest, ACardUnpluggedMidScanClosesTheDialogWithItsMessage) {
  card_.AddCameraPictures(4);
  std::atomic<bool> opened{false};
  card_.onDetails = [&](int n) {
    if (n != 2) return;
    for (int i = 0; i < 2000 && !opened; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    card_.Unplug();
  };
  CPhotoBackupDialog& dialog = PlugCard();
  ASSERT_TRUE(dialog.OpenWindow());
  const HWND window = dialog.GetHWND();
  opened = true;
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return !IsWindow(window); }));
  EXPECT_EQ(host_.messages, std::vector<CString>{L"设备已被拔出，请插上后重试！"});
  EXPECT_FALSE(IsWindow(dialog.FloatWnd().GetHWND()));
  EXPECT_FALSE(dialog.HasPictures());  // the session's state is reset
}

// The import's reports come from its threads; those still queued when the dialog goes (closed,
// the device gone, the program ending) are freed with it (the sanitizer's leak check).
TEST_F(PhotoImportTest, ReportsStillQueuedWhenTheDialogGoesAreFreedWithIt) {
  card_.AddCameraPictures(2);
  CPhotoBackupDialog& dialog = PlugCard();
  ASSERT_TRUE(dialog.OpenWindow());
  const HWND window = dialog.GetHWND();
  dialog.OnPictureUploaded(L"/media/card/DCIM/100/IMG_0001.JPG");
  ImportPicProgress progress{};
  progress.nCount = 1;
  dialog.OnBackupProgress(progress);
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, window, CPhotoBackupDialog::WM_PHOTOIMPORT_UPLOADED,
                           CPhotoBackupDialog::WM_PHOTOIMPORT_UPLOADED, PM_NOREMOVE));
  DestroyWindow(window);
  EXPECT_FALSE(PeekMessageW(&m, window, CPhotoBackupDialog::WM_PHOTOIMPORT_PROGRESS,
                            CPhotoBackupDialog::WM_PHOTOIMPORT_UPLOADED, PM_NOREMOVE));
}

// The import's progress and uploaded paths reach the dialog as numbers handed out in this
// process. Made-up numbers, the addresses of live records and a number handed for the other
// message show, close and hide nothing; the handed ones still do.
TEST_F(PhotoImportTest, ReportsWithNumbersNotHandedOutShowCloseAndHideNothing) {
  card_.AddCameraPictures(2);
  CPhotoBackupDialog& dialog = PlugCard();
  ASSERT_TRUE(dialog.OpenWindow());
  const HWND window = dialog.GetHWND();
  ASSERT_TRUE(Step([&] { return dialog.GridItems().size() == 2 && dialog.ScanFinished(); }, 10));
  CUIButton* first = dialog.GridItems()[0];
  const CString name = first->GetName().GetData();
  const std::wstring wideName = name.GetString();
  const std::wstring status = LabelText(dialog, CPhotoBackupDialog::kStatus);
  ImportPicProgress ended{};
  ended.bEnd = 1;
  ended.nCount = 7;
  const std::uintptr_t otherProgress = PostedRecords<ImportPicProgress>::Hand(std::make_unique<ImportPicProgress>(ended));
  const std::uintptr_t otherPath = PhotoImportUploadedText::Hand(wideName);
  const struct {
    const char* what;
    UINT message;
    std::vector<WPARAM> bad;
  } reports[] = {
      {"progress", CPhotoBackupDialog::WM_PHOTOIMPORT_PROGRESS,
       {0x5eed1234, ~WPARAM{0}, reinterpret_cast<WPARAM>(&ended), static_cast<WPARAM>(otherPath)}},
      {"uploaded", CPhotoBackupDialog::WM_PHOTOIMPORT_UPLOADED,
       {0x5eed1234, ~WPARAM{0}, reinterpret_cast<WPARAM>(&name), reinterpret_cast<WPARAM>(&wideName),
        static_cast<WPARAM>(otherProgress)}},
  };
  for (const auto& report : reports) {
    for (WPARAM bad : report.bad) SendMessageW(window, report.message, bad, 0);
    Wait(200);  // the hiding of uploaded rows runs on a 100 ms timer
    Wait(200);
    ASSERT_TRUE(IsWindow(window)) << report.what;
    EXPECT_EQ(LabelText(dialog, CPhotoBackupDialog::kStatus), status) << report.what;
    EXPECT_TRUE(first->IsVisible()) << report.what;
  }
  EXPECT_EQ(ended.nCount, 7);
  EXPECT_EQ(name, CString(wideName.c_str()));
  EXPECT_NE(PostedRecords<ImportPicProgress>::Take(otherProgress), nullptr) << "stays handed out";
  EXPECT_NE(PhotoImportUploadedText::Take(otherPath), nullptr) << "stays handed out";

  ImportPicProgress progress{};
  progress.nCount = 1;
  dialog.OnBackupProgress(progress);
  dialog.OnPictureUploaded(name);
  ASSERT_TRUE(Step([&] { return !first->IsVisible(); }, 50, 100));
  EXPECT_NE(LabelText(dialog, CPhotoBackupDialog::kStatus).find(L"剩下1张照片"), std::wstring::npos);
}

TEST_F(PhotoImportTest, ASecondDeviceWhileTheDialogIsOpenIsNotImported) {
  card_.AddCameraPictures(1);
  CPhotoBackupDialog& dialog = PlugCard();
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return IsWindowVisible(dialog.FloatWnd().GetHWND()) && dialog.ScanFinished(); }));
  dialog.FloatWnd().OpenImportDialog();
  ASSERT_TRUE(dlgtest::PumpUntilGone(dialog.FloatWnd().GetHWND()));
  FakeDevice second(data_ / "second", L"BEEF-0002", "/dev/sdy1");
  second.AddPicture("DCIM/Camera/A.JPG", 520, 400, 9, fs::file_time_type::clock::now() - std::chrono::hours(30));
  second.Plug();
  Wait(CMonitorWnd::kSettleMs);
  Step([] { return false; }, 10, 30);
  EXPECT_FALSE(IsWindow(dialog.FloatWnd().GetHWND()));  // no notice for it
  EXPECT_EQ(dialog.GridItems().size(), 1u);
  EXPECT_EQ(host_.dialogs, 1);
  second.Unplug();
}

TEST_F(PhotoImportTest, TheCloseButtonAsksWhileCopyingAndAScanWithNothingClosesTheNotice) {
  // A card without pictures: the notice closes unseen and the session ends.
  CPhotoBackupDialog& dialog = PlugCard();
  const HWND notice = dialog.FloatWnd().GetHWND();
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return !IsWindow(notice); }));
  EXPECT_EQ(dialog.ImportInterface(), nullptr);
  EXPECT_EQ(dialog.ScanFinished(), 0);
  // The close button asks only while an import is under way and not yet copied.
  ASSERT_TRUE(dialog.OpenWindow());
  dialog.CloseButton();
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(dlgtest::PumpUntilGone(dialog.GetHWND()));
}

TEST(PhotoImportTexts, TimesNamesAndSourcesReadAsTheUserSeesThem) {
  struct Case {
    DWORD seconds;
    const wchar_t* left;
    const wchar_t* spent;
  } cases[] = {{0, L"不到1分钟", L"・花费了不足 1 分钟"},
               {59, L"不到1分钟", L"・花费了不足 1 分钟"},
               {60, L"1分钟", L"・花费了 1 分钟"},
               {125, L"2分钟", L"・花费了 2 分钟"},
               {150, L"2分钟", L"・花费了 2 分钟"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ImportTimeLeftText(c.seconds), CString(c.left)) << c.seconds;
    EXPECT_EQ(ImportTimeSpentText(c.seconds), CString(c.spent)) << c.seconds;
  }
  EXPECT_EQ(ShortAccountName(L"abcdefghij"), CString(L"abcdefghij"));
  EXPECT_EQ(ShortAccountName(L"abcdefghijk"), CString(L"abcdefgh..."));
  EXPECT_EQ(ImportSourceName(L"Cam"), CString(L"来自-Cam"));
  EXPECT_EQ(ImportSourceName(L""), CString(L"来自-电脑导入的照片"));
}

TEST(PhotoImportResult, TheViewAllLinkAsksForThePhotoViewAndClosesAndTheButtonOnlyCloses) {
  dlgtest::UseDefaultSkin();
  struct Case {
    bool link;
    int photoViews;
  } cases[] = {{true, 1}, {false, 0}};
  for (const Case& c : cases) {
    FakeUiHost host;
    CPhotoBackupResultDialog result(&host);
    ImportPicProgress done{};
    done.nCount = 2;
    result.SetResult(done, L"来自-相机");
    ASSERT_TRUE(result.Create(nullptr, L"导入完成", WS_POPUP, 0, 0, 0, 417, 349));
    dlgtest::Show(result);
    EXPECT_EQ(LabelText(result, CPhotoBackupResultDialog::kViewAll), L"<a>查看所有照片</a>");
    if (c.link) {
      uitest::PressThroughTheWindow(result.GetPaintManager(), result.GetControl(CPhotoBackupResultDialog::kViewAll),
                                    dlgtest::ControlPlace(result, CPhotoBackupResultDialog::kViewAll), NotifyLink,
                                    false);
    } else {
      dlgtest::Click(result, CPhotoBackupResultDialog::kOk);
    }
    EXPECT_TRUE(dlgtest::PumpUntilGone(result.GetHWND()));
    EXPECT_EQ(host.photoViews, c.photoViews);
  }
}

TEST(PhotoImportSettings, TheFirstRunFormStoresTheChosenModeAndCancelStoresNothing) {
  dlgtest::UseDefaultSkin();
  SuiteRoots roots;
  CUIConfig config;
  config.SetUser(L"tester");
  struct Case {
    int form;
    int pick;  // 0 keep, else the radio clicked
    int button;
    int stored;
  } cases[] = {{0, 0, CPhotoBackupSettingDialog::kStart, 1},
               {0, CPhotoBackupSettingDialog::kOriginal, CPhotoBackupSettingDialog::kStart, 2},
               {1, CPhotoBackupSettingDialog::kQuick, CComSkinDialog::kFrameClose, 2},
               {1, CPhotoBackupSettingDialog::kQuick, CPhotoBackupSettingDialog::kCancel, 2},
               {1, CPhotoBackupSettingDialog::kQuick, CPhotoBackupSettingDialog::kOk, 1}};
  for (const Case& c : cases) {
    CPhotoBackupSettingDialog dlg(nullptr, c.form, &config);
    ASSERT_TRUE(dlg.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 538, 388));
    dlgtest::Show(dlg);
    wchar_t title[64]{};
    GetWindowTextW(dlg.GetHWND(), title, 64);
    EXPECT_STREQ(title, c.form == 0 ? L"首次导入设置" : L"导入设置");
    const int mode = config.GetBackupFromMobileDevice();
    EXPECT_EQ(dlg.IsButtonChecked(CPhotoBackupSettingDialog::kOriginal), mode == 2);
    if (c.pick != 0) dlg.SetButtonChecked(c.pick, true);
    if (c.pick == CPhotoBackupSettingDialog::kQuick) dlg.SetButtonChecked(CPhotoBackupSettingDialog::kOriginal, false);
    if (c.pick == CPhotoBackupSettingDialog::kOriginal) dlg.SetButtonChecked(CPhotoBackupSettingDialog::kQuick, false);
    dlgtest::Click(dlg, c.button);
    EXPECT_TRUE(dlgtest::PumpUntilGone(dlg.GetHWND()));
    EXPECT_EQ(config.GetBackupFromMobileDevice(), c.stored) << c.form << " " << c.button;
    EXPECT_EQ(dlg.GetResult(), c.button == CPhotoBackupSettingDialog::kStart || c.button == CPhotoBackupSettingDialog::kOk
                                   ? IDOK
                                   : IDCANCEL);
  }
}

// The importing view's roll: three framed pictures stacked from the right, the oldest kept on
// top at the left; a fourth pushes the oldest out.
TEST(PhotoRoll, StacksTheLastThreePicturesInTheirFramesFromTheRight) {
  dlgtest::UseDefaultSkin();
  auto Box = [](const RECT& r) { return std::array<LONG, 4>{r.left, r.top, r.right, r.bottom}; };
  auto solid = [](Gdiplus::ARGB colour) {
    auto image = std::make_shared<Gdiplus::Bitmap>(133, 100, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics(image.get()).Clear(Gdiplus::Color(colour));
    return image;
  };
  const ThumbImage red = solid(0xFFFF0000), green = solid(0xFF00FF00), blue = solid(0xFF0000FF),
                   grey = solid(0xFF808080);
  CUIPhotoRollAnimation roll;
  roll.SetPos(RECT{0, 0, 90, 70});
  // The frames are 56, 52 and 48 pixels: each a third of the one before it further right,
  // all centred in the 70-pixel height.
  EXPECT_EQ(Box(roll.GetLayerRect(0)), (std::array<LONG, 4>{0, 7, 56, 63}));
  EXPECT_EQ(Box(roll.GetLayerRect(1)), (std::array<LONG, 4>{18, 9, 70, 61}));
  EXPECT_EQ(Box(roll.GetLayerRect(2)), (std::array<LONG, 4>{35, 11, 83, 59}));
  EXPECT_EQ(Box(roll.GetPictureRect(0)), (std::array<LONG, 4>{1, 9, 53, 61}));

  roll.AddImage(nullptr);
  EXPECT_EQ(roll.Count(), 0u);
  for (const ThumbImage& image : {grey, red, green, blue}) roll.AddImage(image);
  ASSERT_EQ(roll.Count(), 3u);
  EXPECT_EQ(roll.Images().front(), red) << "the oldest went";

  wwtest::Canvas canvas(90, 70);
  roll.DoPaint(canvas.dc, RECT{0, 0, 90, 70});
  auto colour = [&](int x, int y) { return canvas.At(x, y) & 0xFFFFFF; };
  EXPECT_EQ(colour(28, 35), 0xFF0000u) << "the top layer, over the others";
  EXPECT_EQ(colour(62, 35), 0x00FF00u) << "the middle layer, where the top one ends";
  EXPECT_EQ(colour(78, 35), 0x0000FFu) << "the bottom layer shows at the right";
  EXPECT_EQ(canvas.At(88, 35) >> 24, 0u) << "right of the frames nothing is drawn";

  // Emptied at the import's end: nothing drawn.
  roll.Clear();
  wwtest::Canvas after(90, 70);
  roll.DoPaint(after.dc, RECT{0, 0, 90, 70});
  EXPECT_EQ(after.At(28, 35), 0u);
}

}  // namespace
