// File operations in the mirror and their codes, new folders and documents, the pending
// set, opening files (a verb's "%1" is one argument, a shortcut is opened, never run), and
// the move and copy results.
#include <sys/stat.h>

#include <filesystem>

#include "binding_support.h"
#include "desktop_of_own.h"
#include "win/openwith.h"
#include "win/shell.h"

namespace desk::testing {
namespace {

class MirrorTest : public BindingTest {};

TEST_F(MirrorTest, RenameGivesTheClientsCodes) {
  const std::wstring longName(255 - 1, L'n');  // "/" + 254 characters: 255 in the cloud form
  struct Case {
    std::wstring to;
    int32_t engineAnswer;
    int expected;
  };
  const Case cases[] = {
      {At(L"com1"), 0, kFileOpReservedName},
      {At(L"COM1"), 0, kFileOpOk},  // exact comparison: passed to the engine
      {At(longName), 0, kFileOpOk},
      {At(longName + L"x"), 0, kFileOpPathTooLong},
      {At(L"b"), 1, kFileOpNameExists},
      {At(L"b"), 2, kFileOpInUse},
      {At(L"b"), 5, kFileOpPaused},
      {At(L"b"), 7, kFileOpUnknown},
  };
  for (const Case& c : cases) {
    engine->renameAnswer = c.engineAnswer;
    EXPECT_EQ(binding->RenameFile(At(L"a"), c.to), c.expected) << win::WideToUtf8(c.to).size();
  }
  EXPECT_EQ(engine->Last("RenameFile")->a, L"/a");
  EXPECT_EQ(engine->Count("RenameFile"), 6u);
  EXPECT_EQ(binding->RenameFile(L"", At(L"b")), kFileOpBadPath);
  EXPECT_STREQ(GetFileOpErrorText(kFileOpReservedName), L"无效文件名");
  EXPECT_STREQ(GetFileOpErrorText(1000), L"未知错误");
  EXPECT_STREQ(GetFileOpErrorText(42), L"未知错误");
}

TEST_F(MirrorTest, RemoveMoveAndCopyMapTheEnginesAnswers) {
  struct Case {
    int32_t answer;
    int remove, move, copy;
  };
  for (const Case c : {Case{0, 0, 0, 0}, Case{2, 2, 2, 2}, Case{5, 9, 9, 9}, Case{3, 1000, 3, 0}}) {
    engine->removeAnswer = engine->moveAnswer = engine->copyAnswer = c.answer;
    EXPECT_EQ(binding->RemoveItem(At(L"x"), 0), c.remove) << c.answer;
    EXPECT_EQ(binding->MoveItem(At(L"x"), At(L"dir")), c.move) << c.answer;
    EXPECT_EQ(binding->CopyItem(At(L"x"), At(L"y")), c.copy) << c.answer;
  }
  EXPECT_EQ(engine->Last("MoveItem")->b, L"/dir");
  EXPECT_EQ(binding->MoveItem(L"", At(L"dir")), kFileOpSourceMissing);
  EXPECT_EQ(binding->MoveItem(At(L"x"), L""), kFileOpBadPath);
}

TEST_F(MirrorTest, TwoNewFoldersInARowGetTheSecondNumbered) {
  ASSERT_EQ(binding->CreateFolder(root), 1);
  const std::wstring first = At(L"新建文件夹");
  EXPECT_TRUE(std::filesystem::is_directory(win::WideToUtf8(first)));
  EXPECT_TRUE(binding->IsPending(first + L"/"));
  engine->Know(first, skyapi::kItemSynced, true);  // the engine learns of it
  ASSERT_EQ(binding->CreateFolder(root), 1);
  const std::wstring second = At(L"新建文件夹 (2)");
  EXPECT_TRUE(std::filesystem::is_directory(win::WideToUtf8(second)));
  EXPECT_FALSE(binding->IsPending(first));
  EXPECT_TRUE(binding->IsPending(second));
  // New items count once the engine reports them.
  EXPECT_EQ(binding->TakeNewItemCount(), 0u);
  binding->ConfirmNewItem(second);
  EXPECT_EQ(binding->TakeNewItemCount(), 1u);
  EXPECT_EQ(binding->TakeNewItemCount(), 0u);
  EXPECT_EQ(binding->CreateFolder(L""), 0);
}

TEST_F(MirrorTest, ANewDocumentTakesItsTemplatesNameOrItsTypeName) {
  host.templates = {{L"文本文档", L"", L".txt"}, {L"Sheet", L"Book", L".xlsx"}};
  EXPECT_EQ(binding->CreateNewDocument(root, 2), 0);
  ASSERT_EQ(binding->CreateNewDocument(root, 0), 1);
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(At(L"新建文本文档.txt"))));
  engine->Know(At(L"Book.xlsx"));
  ASSERT_EQ(binding->CreateNewDocument(root, 1), 1);
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(At(L"Book (2).xlsx"))));
}

TEST_F(MirrorTest, OpenWithDialogRefusesPrograms) {
  WriteFile(At(L"setup.EXE"), "MZ");
  EXPECT_EQ(binding->OpenWithDialog(At(L"setup.EXE")), 0);
  EXPECT_EQ(binding->OpenLocalFile(At(L"missing.txt"), L""), 0);
  EXPECT_EQ(binding->OpenLocalFile(L"", L""), 0);
}

TEST_F(MirrorTest, AVerbsPercentOneBecomesOneArgumentNeverAShellLine) {
  const std::string out = win::WideToUtf8(temp.Path("args.txt"));
  const std::wstring program = ArgumentRecorder(temp, "viewer.sh", out);
  // A name a shell would split and run: blanks, quotes and a command after ";".
  const std::wstring path = At(L"a b\"; touch pwned; echo \".txt");
  WriteFile(path, "x");
  ASSERT_EQ(binding->OpenLocalFile(path, L"\"" + program + L"\" --open \"%1\""), 1);
  EXPECT_EQ(WaitForFile(out), "--open\n" + win::WideToUtf8(path) + "\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(At(L"pwned"))));
}

TEST_F(MirrorTest, AShortcutsTargetIsOpenedNeverExecuted) {
  // The desktop's opener is a recorder; the target is a program that would leave a mark.
  const std::string opened = win::WideToUtf8(temp.Path("opened.txt"));
  const std::wstring opener = ArgumentRecorder(temp, "opener.sh", opened);
  setenv("SUITE_OPEN_COMMAND", win::WideToUtf8(opener).c_str(), 1);
  const std::string mark = win::WideToUtf8(temp.Path("ran.txt"));
  const std::string target = win::WideToUtf8(temp.Path("tool.sh"));
  std::ofstream(target) << "#!/bin/sh\necho ran > '" << mark << "'\n";
  chmod(target.c_str(), 0755);
  const std::string link = win::WideToUtf8(At(L"tool.lnk"));
  std::filesystem::create_symlink(target, link);
  ASSERT_EQ(binding->OpenLocalFile(win::Utf8ToWide(link), L""), 1);
  EXPECT_EQ(WaitForFile(opened), target + "\n");
  EXPECT_FALSE(std::filesystem::exists(mark));
  // A shortcut whose target is gone opens nothing.
  std::filesystem::create_symlink(win::WideToUtf8(temp.Path("gone.sh")), win::WideToUtf8(At(L"gone.lnk")));
  EXPECT_EQ(binding->OpenLocalFile(At(L"gone.lnk"), L""), 0);
  unsetenv("SUITE_OPEN_COMMAND");
}

TEST_F(MirrorTest, AFileWithoutAProgramOpensThroughTheChooser) {
  DesktopOfOwn desktop(temp);
  const std::wstring path = At(L"report; rm -rf x.zzqx");
  WriteFile(path, "data");
  bool shown = false;
  desktop.PressInChooser(Qt::Key_Return, &shown);
  EXPECT_EQ(binding->OpenLocalFile(path, L""), 1);
  EXPECT_TRUE(shown);
  EXPECT_EQ(WaitForFile(desktop.out), "--view\n" + win::WideToUtf8(path) + "\n");
  std::filesystem::remove(desktop.out);

  // The menu's "选择程序..." asks the chooser too; closing it opens nothing.
  shown = false;
  desktop.PressInChooser(Qt::Key_Escape, &shown);
  EXPECT_EQ(binding->OpenLocalFile(path, L"OpenAs_RunDLL"), 0);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(std::filesystem::exists(desktop.out));
}

TEST_F(MirrorTest, MoveAndCopyResultsReachTheProgressDialogAtOnce) {
  struct Sink : IFileOperateSink {
    std::vector<std::pair<uint32_t, uint32_t>> got;
    void OnFileOpResult(uint32_t code, const void*, uint32_t length) override { got.push_back({code, length}); }
  } sink;
  unsigned char record[7176] = {};
  engine->Deliver(2000, sizeof record, record);  // no sink yet
  binding->SetFileOperateSink(&sink);
  engine->Deliver(2000, sizeof record, record);
  engine->Deliver(2001, sizeof record, record);
  binding->SetFileOperateSink(nullptr);
  engine->Deliver(2001, sizeof record, record);
  EXPECT_EQ(sink.got, (std::vector<std::pair<uint32_t, uint32_t>>{{2000, 7176}, {2001, 7176}}));
}

TEST_F(MirrorTest, QueriesAnswerFromTheEnginesRecords) {
  engine->Know(At(L"dir"), skyapi::kItemSynced, true);
  engine->Know(At(L"dir/a.txt"));
  engine->Know(At(L"dir/sub"), skyapi::kItemSynced, true);
  engine->Know(At(L"dir/skip.tmp"), skyapi::kItemIgnore);
  engine->Know(At(L"unknown.txt"), skyapi::kItemUnknown);
  EXPECT_EQ(binding->IsFolderPath(At(L"dir")), 1);
  EXPECT_EQ(binding->IsFolderPath(At(L"dir/a.txt")), 0);
  EXPECT_EQ(binding->IsFolderPath(At(L"nothing")), -1);
  EXPECT_EQ(binding->HasFile(root), 1);
  EXPECT_EQ(binding->HasFile(At(L"dir/a.txt")), 1);
  EXPECT_EQ(binding->HasFile(At(L"unknown.txt")), 0);
  EXPECT_EQ(binding->HasFile(At(L"nothing")), 0);
  std::vector<FileItemRecord> all, folders;
  EXPECT_EQ(binding->GetPathInfoTree(At(L"dir"), 0, all, 0), 1);
  EXPECT_EQ(all.size(), 2u);  // the ignored entry is left out
  EXPECT_EQ(binding->GetPathInfoTree(At(L"dir"), 0, folders, 1), 1);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(std::wstring(folders[0].localPath), At(L"dir/sub"));
  EXPECT_EQ(engine->Count("FreePathInfoList"), 2u);
}

TEST_F(MirrorTest, ASafeBoxTargetUploadsTheSourcesItConverts) {
  host.safeBoxPaths = {{At(L"box"), L"/sb"}, {At(L"a.txt"), L"/sb/a.txt"}};
  EXPECT_EQ(binding->CopyFilesInEx({At(L"a.txt"), At(L"b.txt")}, At(L"box"), nullptr, nullptr), 7);
  EXPECT_EQ(host.safeBoxUploads, (std::vector<std::wstring>{L"/sb/a.txt", L"/sb"}));
  EXPECT_EQ(binding->CopyFilesInEx({At(L"b.txt")}, At(L"box"), nullptr, nullptr), 0);
  EXPECT_EQ(binding->CopyFilesInEx({At(L"b.txt")}, L"资料分类/文档", nullptr, nullptr), 0);
}

}  // namespace
}  // namespace desk::testing
