// The download progress window over the engine binding (bound to a scripted engine): the
// figures, the name-clash questions, the saved task and its resumption, the walk that ends
// the window and the finished report.
#include "netdisk/copy_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "binding_support.h"
#include "copy_progress_test_host.h"
#include "dialogs_test_support.h"
#include "foundation/file_util.h"
#include "foundation/posted_records.h"
#include "foundation/text_format.h"
#include "netdisk/cloud_copy.h"
#include "ui/progress_bar.h"
#include "win/testing/pictures.h"
#include "win/testing/wait.h"

namespace {

using desk::testing::BindingTest;

using Host = netdisk_testing::CopyProgressHost;

// Answers the name-clash questions from a list.
class ScriptedPrompt : public IFileOperatePrompt {
 public:
  // Taken from the front, one per question. Once the list is empty, Run answers 2, the value the
  // common prompt gives for Escape.
  std::vector<int> answers;
  bool applyToAll = false;
  std::vector<std::wstring> messages;
  // Stands in for the window: it records the message, so a test can count the questions and check
  // their order, and hands applyToAll back through checked as if the user had ticked the box.
  int Run(HWND, const FileOperatePromptTexts& texts, bool& checked) override {
    messages.push_back(texts.message);
    checked = applyToAll;
    const int answer = answers.empty() ? 2 : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return answer;
  }
};

// Replaces only the confirmation asked on cancel, which would otherwise wait for a user. The rest
// of the window runs as it does in the program.
class Dialog : public CDlgCopyProgress {
 public:
  using CDlgCopyProgress::CDlgCopyProgress;
  // Handed to the window through ConfirmCancel's out parameter. A test that wants the other choice
  // changes it before it clicks cancel.
  int deleteTemp = 1;
  bool ConfirmCancel(int& d) override {
    d = deleteTemp;
    return true;
  }
};

// Binary mode keeps the byte-order mark and the CR LF pairs as they are on disk. A file that
// cannot be opened reads as an empty string.
std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(win::WideToUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CopyProgressTest : public BindingTest {
 protected:
  // The base SetUp comes first because the binding, the engine and the temporary folder used below
  // come from it. The main window must exist before a dialog opens, since host.main is where the
  // window sends its notices and its final report. The task store is a single shared instance, so
  // each test points it at its own folder; otherwise a task saved by one test could turn up in
  // another.
  void SetUp() override {
    BindingTest::SetUp();
    dlgtest::UseDefaultSkin();
    helper.SetBinding(binding.get());
    ASSERT_NE(mainWindow.Create(nullptr, L"main", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    host.main = mainWindow.GetHWND();
    std::filesystem::create_directories(win::WideToUtf8(temp.Path("tasks")));
    CDownloadTaskStore::Instance().SetFolder(temp.Path("tasks").c_str());
    std::filesystem::create_directories(win::WideToUtf8(temp.Path("out")));
  }
  void TearDown() override {
    Pump();  // reports still queued reach the main window, which frees them here
    // The message carries only a number, and the record behind it stays held until Take hands it
    // over. A number that Finished has already taken comes round again here, so taking it a second
    // time has to be harmless.
    for (const auto& got : mainWindow.got)
      if (got.message == WM_DOWNLOAD_FINISHED) PostedRecords<DownloadFinishedInfo>::Take(got.wParam);
    DestroyWindow(mainWindow.GetHWND());
    BindingTest::TearDown();
  }
  // Sets everything before Create, because opening the window already asks about clashing names
  // and saves the task. An empty taskName means a new download, which asks and writes a task file;
  // a name means a saved task is being resumed. The dialog is given the fixture's helper, host and
  // prompt, which outlive it because the pointer returned here belongs to the test body.
  std::unique_ptr<Dialog> Open(const std::vector<FileCopyItem>& items, const std::wstring& taskName = L"") {
    auto dlg = std::make_unique<Dialog>(nullptr, binding.get(), helper, host);
    dlg->SetExternalMode(0);
    dlg->SetItems(items);
    dlg->SetSourceFolder(root + L"/");
    dlg->SetTargetFolder(temp.Path("out"));
    dlg->SetTaskFileName(taskName);
    dlg->SetClashPrompt(&prompt);
    EXPECT_NE(dlg->Create(nullptr, kCopyProgressTitle, WS_POPUP, 0, 0, 0, 430, 260), nullptr);
    dlgtest::Show(*dlg);
    return dlg;
  }
  // Makes the engine know a path that is not downloaded yet. The size is written through the
  // reference, so the engine's own record has it too, and the window can add up files it finds
  // inside a folder. Each file counts 10 bytes and a folder none.
  FileCopyItem Known(const std::wstring& relative, bool folder = false) {
    skyapi::FileItemRecord& record = engine->Know(At(relative), skyapi::kItemNotDown, folder);
    record.size = folder ? 0 : 10;
    return CopyItemOfRecord(record);
  }
  // Plays the engine's part by calling the binding's event entry directly, one event per file. The
  // item lives on the stack and is valid only during the call. The window does not close from this
  // alone: the tests call WalkDownloads afterwards.
  void ArriveAll(const std::vector<std::wstring>& relatives) {
    for (const std::wstring& relative : relatives) {
      skyapi::FileItemRecord item = desk::testing::Item(At(relative));
      skyapi::ViewItemRecord done{};
      done.items = &item;
      done.count = 1;
      desk::ZErozeimpl::OnCloudEvent(binding.get(), skyapi::CLOUDMSG_VIEW_DONE, sizeof done, &done);
    }
  }
  std::wstring TaskFile() { return temp.Path("tasks/DownloadTask.cfg"); }
  // Pumps first because the report arrives as a posted message. Only the first report is taken,
  // and it is kept in the fixture, so a repeated call returns the same pointer and the caller must
  // not free it. Null means that no report has come.
  const DownloadFinishedInfo* Finished() {
    Pump();
    for (const auto& got : mainWindow.got)
      if (got.message == WM_DOWNLOAD_FINISHED && finished == nullptr) finished = PostedRecords<DownloadFinishedInfo>::Take(got.wParam);
    return finished.get();
  }
  std::unique_ptr<DownloadFinishedInfo> finished;  // the report taken back by its number

  CloudCopyHelper helper;
  Host host;
  ScriptedPrompt prompt;
  dlgtest::Recorder mainWindow;
};

TEST_F(CopyProgressTest, TheBarStopsShortOfTheEndAndTheTimeReadsInSecondsOrMinutes) {
  auto dlg = Open({});
  // A full 100 percent is shown as 99, on the bar and in the tip alike. The end of the window
  // comes from the walk over the downloads, not from this figure.
  dlg->SetProgress(100, 0);
  auto* bar = dynamic_cast<CUIProgressBar*>(dlg->GetControl(CDlgCopyProgress::kBar));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetValue(), 99u);
  EXPECT_EQ(dlg->GetControl(CDlgCopyProgress::kTip)->GetText(), L"99%");
  EXPECT_TRUE(dlg->GetControl(CDlgCopyProgress::kTip)->IsVisible());
  // The tip travels with the filled end of the bar and starts 17 pixels before it.
  EXPECT_EQ(dlg->GetControl(CDlgCopyProgress::kTip)->GetPos().left, bar->GetPos().left + bar->GetProgressLength() - 17);
  // Up to 60 seconds the text counts seconds and adds one, so 60 reads as 61. From 61 on it counts
  // whole minutes rounded down: 61 / 60 gives 1 and 600 / 60 gives 10. Zero seconds clears the
  // text, and zero percent hides the tip.
  struct Case {
    int percent, seconds;
    const wchar_t* time;
    bool tip;
  } cases[] = {{0, 0, L"", false}, {30, 60, L"大约剩余 61 秒", true}, {30, 61, L"大约剩余 1 分钟", true},
               {30, 600, L"大约剩余 10 分钟", true}};
  for (const Case& c : cases) {
    // The same window serves all the cases, so each call also has to undo what the last one
    // showed: the first case must hide the tip that 99% left visible.
    dlg->SetProgress(c.percent, c.seconds);
    EXPECT_EQ(dlg->GetControl(CDlgCopyProgress::kTime)->GetText(), c.time);
    EXPECT_EQ(dlg->GetControl(CDlgCopyProgress::kTip)->IsVisible(), c.tip);
  }
}

TEST_F(CopyProgressTest, AFolderDownloadSavesItsTaskAndTheWalkEndsTheWindowWithTheReport) {
  FileCopyItem album = Known(L"album", true);
  Known(L"album/a.jpg");
  Known(L"album/sub", true);
  Known(L"album/sub/b.jpg");
  // Only the folder is handed over. The window finds the two files below it through the engine,
  // which is why they had to be made known first.
  auto dlg = Open({album});
  // Kept now, because the walk destroys the window and the test still has to ask whether this
  // handle is alive.
  const HWND window = dlg->GetHWND();
  EXPECT_EQ(dlg->GetTaskFileName(), L"DownloadTask.cfg");
  // Two files of 10 bytes make 20. The folders album and sub are not counted as items.
  const std::wstring header = L"    正在下载 2 个项目（共 " + FormatSizeText(20) + L"）";
  EXPECT_EQ(dlg->GetControl(CDlgCopyProgress::kHeader)->GetText(), header.c_str());

  // UTF-16LE with a byte-order mark, one line per text, each ended by CR LF.
  const std::wstring expected = temp.Path("out") + L"\r\n" + root + L"\r\n" + At(L"album") + L"\r\n";
  // The lines are the target folder, the source folder and then the chosen item. The source was
  // set with a trailing slash but is saved without it, and the files inside album are not listed.
  EXPECT_EQ(ReadBytes(TaskFile()), std::string("\xFF\xFE", 2) + win::WideToUtf16Le(expected));

  // Nothing has arrived yet, so this walk must leave the window open. Only the second one, after
  // both files are in, may end it and delete the task file.
  dlg->WalkDownloads();
  EXPECT_TRUE(IsWindow(window));
  ArriveAll({L"album/a.jpg", L"album/sub/b.jpg"});
  dlg->WalkDownloads();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(TaskFile())));
  const DownloadFinishedInfo* info = Finished();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::wstring(info->targetFolder), temp.Path("out"));
  EXPECT_EQ(std::wstring(info->paths), At(L"album"));
  // The report counts what the user chose, which is one folder, not the two files that were
  // downloaded.
  EXPECT_EQ(info->itemCount, 1);
  EXPECT_EQ(info->incomplete, 0);
}

TEST_F(CopyProgressTest, ASavedTaskIsResumedByANewWindowWithoutQuestionsOrARewrite) {
  FileCopyItem file = Known(L"doc.txt");
  auto first = Open({file});
  ASSERT_TRUE(std::filesystem::exists(win::WideToUtf8(TaskFile())));
  // Closing this way differs from cancelling: the task file stays on disk so that the next start
  // can pick it up.
  CloseCopyProgress();  // the program ends before the download did
  EXPECT_FALSE(CopyProgressExists());
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(TaskFile())));
  const std::string saved = ReadBytes(TaskFile());

  // The target now holds the name: a resumed task asks nothing.
  std::ofstream(win::WideToUtf8(temp.Path("out/doc.txt"))) << "partial";
  DownloadTaskRecord record;
  std::vector<FileCopyItem> items;
  // Reads the file back and looks each item up in the engine, which still knows doc.txt from
  // above. The record's first text is the target folder.
  ASSERT_TRUE(LoadDownloadTask(*binding, L"DownloadTask.cfg", record, items));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].path, At(L"doc.txt"));
  EXPECT_EQ(std::wstring(record.first.GetString()), temp.Path("out"));
  // Passing the task's name is what marks the download as resumed. Without it the doc.txt now
  // lying in the target would raise the clash question.
  auto resumed = Open(items, L"DownloadTask.cfg");
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(ReadBytes(TaskFile()), saved);
  ArriveAll({L"doc.txt"});
  resumed->WalkDownloads();
  EXPECT_FALSE(CopyProgressExists());
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(TaskFile())));
}

TEST_F(CopyProgressTest, DamagedTaskFilesAreNoTasks) {
  struct Case {
    const char* what;
    std::wstring text;
  } cases[] = {
      {"two lines", L"/out\r\n/src\r\n"},
      {"an item the engine does not know", L"/out\r\n/src\r\n" + At(L"gone.txt") + L"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mark and the encoding are right here, so it is the content alone that makes the load
    // fail.
    std::ofstream(win::WideToUtf8(TaskFile()), std::ios::binary) << std::string("\xFF\xFE", 2) + win::WideToUtf16Le(c.text);
    DownloadTaskRecord record;
    std::vector<FileCopyItem> items;
    EXPECT_FALSE(LoadDownloadTask(*binding, L"DownloadTask.cfg", record, items));
  }
  // Three bytes without the byte-order mark are not even text of the expected form, and the load
  // has to refuse them too.
  std::ofstream(win::WideToUtf8(TaskFile()), std::ios::binary) << "\x01\x02\x03";
  DownloadTaskRecord record;
  std::vector<FileCopyItem> items;
  EXPECT_FALSE(LoadDownloadTask(*binding, L"DownloadTask.cfg", record, items));
}

TEST_F(CopyProgressTest, NamesInTheTargetAreAskedAboutAndSkippingThemAllStartsNothing) {
  FileCopyItem a = Known(L"a.txt");
  FileCopyItem b = Known(L"b.txt");
  FileCopyItem dir = Known(L"dir", true);
  std::ofstream(win::WideToUtf8(temp.Path("out/a.txt"))) << "x";
  std::ofstream(win::WideToUtf8(temp.Path("out/b.txt"))) << "x";
  std::filesystem::create_directories(win::WideToUtf8(temp.Path("out/dir")));
  prompt.answers = {1, 1};  // skip the files (once, for all), skip the folder
  // The answer for a.txt also covers b.txt, so three clashes lead to two questions. It does not
  // carry over to the folder, because merging is a separate question from replacing.
  prompt.applyToAll = true;
  auto dlg = Open({a, b, dir});
  EXPECT_EQ(prompt.messages, (std::vector<std::wstring>{L"发现同名文件，您要使用正在下载的文件替换它吗？",
                                                         L"发现同名文件夹，是否要进行合并？"}));
  EXPECT_TRUE(dlg->GetItems().empty());
  EXPECT_EQ(engine->Count("DownloadFile"), 0u);
  // With every item skipped there is nothing to wait for, so the window closes by itself once its
  // messages have run. It must not leave a task file that would offer an empty download later.
  const HWND window = dlg->GetHWND();
  Pump();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(TaskFile())));
}

TEST_F(CopyProgressTest, CancellingStopsTheDownloadsDropsTheTaskAndReportsItIncomplete) {
  FileCopyItem album = Known(L"album", true);
  Known(L"album/a.jpg");
  auto dlg = Open({album});
  const HWND window = dlg->GetHWND();
  // The confirmation is answered at once by Dialog, so the whole cancellation has run when the
  // click returns, and the checks below need no wait.
  dlgtest::Click(*dlg, CDlgCopyProgress::kCancel);
  EXPECT_EQ(dlg->IsCancelled(), 1);
  // A timeout of zero only looks at the event: it must be signalled already, for code that waits
  // on it.
  EXPECT_EQ(WaitForSingleObject(dlg->GetCancelEvent(), 0), WAIT_OBJECT_0);
  EXPECT_GE(engine->Count("CancelDownload"), 1u);
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(TaskFile())));
  EXPECT_FALSE(IsWindow(window));
  const DownloadFinishedInfo* info = Finished();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->incomplete, 1);
  bool cancelledNotice = false;
  // Read after Finished, whose pumping delivers the posted messages to the recorder.
  for (const auto& got : mainWindow.got) cancelledNotice |= got.message == WM_COPY_PROGRESS_CANCELLED;
  EXPECT_TRUE(cancelledNotice);
}

// The header's text keeps left of its picture's drawing of the download, the longest
// header too (it is shortened, not run under the drawing). Read off the screen with the
// default skin: the text's dark pixels and the drawing's blue ones share no column.
TEST_F(CopyProgressTest, TheHeadersTextStaysClearOfItsPicture) {
  FileCopyItem album = Known(L"album", true);
  Known(L"album/a.jpg");
  auto dlg = Open({album});
  for (const wchar_t* text : {L"正在下载 2 个项目（共 1 KB）", L"全部 99999 个项目（共 1023.99 GB）已下载完成，请到下载目录查看"}) {
    dlg->SetHeaderText(text);
    ASSERT_TRUE(dlgtest::PumpUntil([&] { return win::testing::Painted(dlg->GetHWND()); }));
    const QImage surface = win::SurfaceOf(dlg->GetHWND());
    const RECT header = dlgtest::PosOf(*dlg, CDlgCopyProgress::kHeader);
    ASSERT_GT(header.right, header.left);
    // The start values make a missing find fail the checks: with no text textRight stays at -1,
    // and with no drawing drawingLeft stays at the surface's right edge.
    int textRight = -1, drawingLeft = surface.width();
    for (int y = header.top; y < header.bottom && y < surface.height(); ++y)
      for (int x = header.left; x < header.right && x < surface.width(); ++x) {
        const QRgb c = surface.pixel(x, y);
        const int hi = std::max({qRed(c), qGreen(c), qBlue(c)}), lo = std::min({qRed(c), qGreen(c), qBlue(c)});
        // Text is dark and nearly grey: (60, 60, 60) has a highest channel of 60 and a spread of
        // 0. The drawing is clearly bluer than red: (40, 120, 220) differs by 180. No pixel passes
        // both tests, since a spread below 25 rules out a difference above 50.
        if (hi < 130 && hi - lo < 25) textRight = std::max(textRight, x);
        if (qBlue(c) - qRed(c) > 50) drawingLeft = std::min(drawingLeft, x);
      }
    // These first two checks keep the third from passing on an empty or half-painted header.
    EXPECT_GT(textRight, header.left + 100) << "the text is drawn";
    EXPECT_LT(drawingLeft, header.right) << "the picture's drawing shows";
    EXPECT_LT(textRight, drawingLeft) << "the text runs under the drawing";
  }
}

// A picture of the window downloading a folder, when asked: with COPY_PROGRESS_PICTURES
// naming a folder it is saved there as copy_progress.png.
PICTURE_F(CopyProgressTest, PictureWhenAsked) {
  if (std::getenv("COPY_PROGRESS_PICTURES") == nullptr) GTEST_SKIP() << "set COPY_PROGRESS_PICTURES to a folder";
  FileCopyItem album = Known(L"album", true);
  Known(L"album/a.jpg");
  Known(L"album/b.jpg");
  auto dlg = Open({album});
  // 75 seconds is past the limit of 60, so the picture shows the text in minutes.
  dlg->SetProgress(40, 75);
  dlgtest::SaveWindowPicture(dlg->GetHWND(), "COPY_PROGRESS_PICTURES", "copy_progress", true);
}

}  // namespace
