// The open-file box: listing, a download that cannot start, the estimate, an error that
// keeps the box open, and the file opened read-only once it has arrived.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "dialogs/open_file.h"
#include "dialogs_test_support.h"
#include "win/file.h"
#include "win/time.h"

namespace {

namespace fs = std::filesystem;

class Services : public IOpenFileServices {
 public:
  void AddNotifyWindow(HWND w) override { windows.push_back(w); }
  void RemoveNotifyWindow(HWND w) override { std::erase(windows, w); }
  bool StartDownload(const std::wstring& path, bool) override {
    started.push_back(path);
    return startable;
  }
  std::wstring LocalPathOf(const std::wstring& cloud, bool) override { return root + cloud; }
  std::wstring ErrorText(int code) override { return code == 31 ? L"文件不存在" : L""; }
  void StartQueuedTransfers(const std::wstring& first, bool) override { queued.push_back(first); }
  void OpenLocalFile(const std::wstring& path, const std::wstring& verb) override { opened.push_back(path + L"|" + verb); }
  std::vector<HWND> windows;
  std::vector<std::wstring> started, queued, opened;
  bool startable = true;
  std::wstring root;
};

struct OpenFileTest : ::testing::Test {
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    dir = fs::temp_directory_path() / ("open_file_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    std::ofstream(dir / "report.pdf") << "pdf";
    services.root = win::Utf8ToWide(dir.string());
  }
  void TearDown() override {
    if (dlg && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
    Pump();
    fs::permissions(dir / "report.pdf", fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }
  CDlgOpenFile& Open() {
    dlg = std::make_unique<CDlgOpenFile>(nullptr, &services);
    EXPECT_EQ(dlg->AddFile(services.root + L"/report.pdf", L"open"), 1);
    EXPECT_NE(dlg->Create(nullptr, L"open", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    dlgtest::Show(*dlg);
    return *dlg;
  }
  void Progress(int percent, bool finished = false, int errorCode = 0, const std::wstring& cloudPath = L"/report.pdf") {
    OpenFileProgress p;
    p.cloudPath = cloudPath;
    p.percent = percent;
    p.finished = finished;
    p.errorCode = errorCode;
    SendMessageW(dlg->GetHWND(), WM_OPENFILE_PROGRESS, 0, HandedForSend<OpenFileProgress>(p).Number());
  }
  std::wstring Text(int id) { return dlg->GetControl(id)->GetText().GetData(); }
  // The file's arrival closes the box and opens the file with its verb.
  void ExpectOpenedOnArrival() {
    Progress(100, true);
    EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
    EXPECT_EQ(dlg->GetResult(), IDOK);
    ASSERT_EQ(services.opened.size(), 1u);
    EXPECT_EQ(services.opened[0], services.root + L"/report.pdf|open");
  }

  fs::path dir;
  Services services;
  std::unique_ptr<CDlgOpenFile> dlg;
};

}  // namespace

TEST_F(OpenFileTest, ListsEachPathOnceAndNamesTheFirst) {
  Open();
  EXPECT_EQ(dlg->AddFile(services.root + L"/REPORT.PDF", L""), 0);
  EXPECT_EQ(Text(CDlgOpenFile::kFileLine), L"正在打开文件：report.pdf...");
  EXPECT_EQ(services.windows.size(), 1u);
  EXPECT_FALSE(dlg->GetControl(CDlgOpenFile::kBubble)->IsVisible());
  EXPECT_EQ(Text(CDlgOpenFile::kRemaining), L"");
  DestroyWindow(dlg->GetHWND());
  EXPECT_TRUE(services.windows.empty());
}

// The file is gone from the group's listing (or the manager refuses it): the box says the
// download cannot start and stays until the user closes it; nothing opens.
TEST_F(OpenFileTest, ADownloadThatCannotStartSaysSoUntilClosed) {
  services.startable = false;
  Open();
  SendMessageW(dlg->GetHWND(), WM_TIMER, CDlgOpenFile::kStartTimer, 0);
  Pump();
  ASSERT_TRUE(IsWindow(dlg->GetHWND()));
  EXPECT_TRUE(dlg->IsFailed());
  EXPECT_TRUE(dlg->GetControl(CDlgOpenFile::kError)->IsVisible());
  EXPECT_EQ(Text(CDlgOpenFile::kError), L"错误：无法下载该文件，请刷新后重试。");
  Progress(100, true);  // nothing that comes later opens it
  Pump();
  EXPECT_TRUE(IsWindow(dlg->GetHWND()));
  dlgtest::Click(*dlg, CDlgOpenFile::kCancel);
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(dlg->GetResult(), IDCANCEL);
  EXPECT_TRUE(services.opened.empty());
}

TEST_F(OpenFileTest, TheEstimateFollowsTheElapsedTime) {
  win::ManualClock clock(1000);
  Open();
  SendMessageW(dlg->GetHWND(), WM_TIMER, CDlgOpenFile::kStartTimer, 0);
  ASSERT_EQ(services.started.size(), 1u);
  clock.Advance(10000);
  Progress(25);
  EXPECT_EQ(Text(CDlgOpenFile::kRemaining), L"大约剩余 31 秒，请稍候");
  EXPECT_TRUE(dlg->GetControl(CDlgOpenFile::kBubble)->IsVisible());
  EXPECT_EQ(Text(CDlgOpenFile::kBubble), L"25%");
  clock.Advance(2000);
  Progress(10);  // 12 s for 10 %: 108 s to go
  EXPECT_EQ(Text(CDlgOpenFile::kRemaining), L"大约剩余 1 分钟，请稍候");
  Progress(0);
  EXPECT_FALSE(dlg->GetControl(CDlgOpenFile::kBubble)->IsVisible());
  EXPECT_EQ(Text(CDlgOpenFile::kRemaining), L"");
}

TEST_F(OpenFileTest, AnErrorKeepsTheBoxOpenAndNothingIsOpened) {
  Open();
  SendMessageW(dlg->GetHWND(), WM_TIMER, CDlgOpenFile::kStartTimer, 0);
  Progress(40, false, 31);
  EXPECT_TRUE(dlg->IsFailed());
  EXPECT_EQ(Text(CDlgOpenFile::kError), L"错误：文件不存在。");
  EXPECT_TRUE(dlg->GetControl(CDlgOpenFile::kError)->IsVisible());
  Progress(100, true);
  Pump();
  EXPECT_TRUE(IsWindow(dlg->GetHWND()));
  EXPECT_TRUE(services.opened.empty());
  SendMessageW(dlg->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);  // Esc cancels
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(dlg->GetResult(), IDCANCEL);
  ASSERT_EQ(services.queued.size(), 1u);  // queued transfers go to the engine
  Open();
  Progress(10, false, 77);
  EXPECT_EQ(Text(CDlgOpenFile::kError), L"错误：77。");  // no text for the code: the number
}

TEST_F(OpenFileTest, AnArrivedFileIsMadeReadOnlyAndOpenedWithItsVerb) {
  Open();
  SendMessageW(dlg->GetHWND(), WM_TIMER, CDlgOpenFile::kStartTimer, 0);
  // Numbers the pages did not hand out, made up or the address of a real arrival of this
  // process (another process of the user can send to the box), open and fail nothing.
  OpenFileProgress real;
  real.cloudPath = L"/report.pdf";
  real.percent = 100;
  real.finished = true;
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&real)})
    SendMessageW(dlg->GetHWND(), WM_OPENFILE_PROGRESS, 0, forged);
  Pump();
  EXPECT_TRUE(IsWindow(dlg->GetHWND()));
  EXPECT_TRUE(services.opened.empty());
  ExpectOpenedOnArrival();
  const DWORD attributes = GetFileAttributesW((services.root + L"/report.pdf").c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);
}

// The group's page tells the box of every transfer of the group: another file that fails or
// arrives while this one is on its way neither fails the box nor closes it, and does not
// move its bar; this file's arrival then opens it.
TEST_F(OpenFileTest, AnotherTransferOfTheGroupIsNotThisBoxs) {
  Open();
  SendMessageW(dlg->GetHWND(), WM_TIMER, CDlgOpenFile::kStartTimer, 0);
  Progress(30);
  Progress(80, false, 0, L"/other.zip");
  Progress(60, false, 31, L"/other.zip");
  Progress(100, true, 0, L"/other.zip");
  Pump();
  EXPECT_TRUE(IsWindow(dlg->GetHWND()));
  EXPECT_FALSE(dlg->IsFailed());
  EXPECT_FALSE(dlg->GetControl(CDlgOpenFile::kError)->IsVisible());
  EXPECT_EQ(Text(CDlgOpenFile::kBubble), L"30%");
  EXPECT_TRUE(services.opened.empty());
  ExpectOpenedOnArrival();
}
