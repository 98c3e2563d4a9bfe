// The upload picker: the choice the name box makes, and the dialog driven as a person
// would (typing quoted names, pressing OK).
#include "shell/upload_picker.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "win/filepick.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;

class UploadPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/picker-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    for (const char* name : {"report.docx", "a.txt", "b.txt", "report-old.docx", "::notes.txt"}) std::ofstream(dir_ + "/" + name) << "x";
    fs::create_directories(dir_ + "/photos");
  }
  void TearDown() override {
    win::SetFilePickerDriver(nullptr);
    fs::remove_all(dir_);
  }
  std::wstring Folder() const { return win::Utf8ToWide(dir_); }
  std::wstring In(const char* name) const { return win::Utf8ToWide(dir_ + "/" + name); }
  std::string dir_;
};

TEST_F(UploadPickerTest, TheNameBoxNamesEntriesOfTheFolderOrFullPaths) {
  struct Case {
    const char* what;
    std::wstring names;
    std::vector<std::wstring> chosen;
    int noFolder;
  } cases[] = {
      {"a name without its extension", L"report", {In("report.docx")}, 1},
      {"two quoted names in typed order", L"\"b.txt\" \"a.txt\"", {In("b.txt"), In("a.txt")}, 1},
      {"a name typed twice", L"\"a.txt\" \"A.TXT\" \"a.txt\"", {In("a.txt")}, 1},
      {"a folder among files", L"\"photos\" \"a.txt\"", {In("photos"), In("a.txt")}, 0},
      {"a full path", L"\"/somewhere/else.bin\"", {L"/somewhere/else.bin"}, 1},
      {"a name the folder lacks", L"new.txt", {In("new.txt")}, 1},
      {"nothing", L"  \"\"  ", {}, 1},
      // Names of the Windows shell's namespace have no item here: left out, not joined to
      // the folder; a file whose name begins with colons is still a file.
      {"a shell namespace name", L"\"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\" \"a.txt\"", {In("a.txt")}, 1},
      {"a nested shell namespace name", L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{21EC2020}\\Phone\\x.jpg", {}, 1},
      {"a file named with leading colons", L"\"::notes\"", {In("::notes.txt")}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int noFolder = -1;
    EXPECT_EQ(CMyFileDialog::CollectSelection(Folder(), c.names, noFolder), c.chosen);
    EXPECT_EQ(noFolder, c.noFolder);
  }
  int noFolder = -1;
  EXPECT_TRUE(CMyFileDialog::CollectSelection(L"", L"a.txt", noFolder).empty());
}

TEST_F(UploadPickerTest, TwoFilesAndAFolderComeBackTogether) {
  CMyFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY, L"所有文件(*.*)|*.*||", nullptr, 0);
  // Opened on the temporary folder through a typed full path of it.
  win::SetFilePickerDriver([this](QFileDialog& dialog) {
    dialog.setDirectory(QString::fromStdString(dir_));
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("添加到云盘"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选择要上传的文件和文件夹"));
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      edit->setText(QStringLiteral("\"a.txt\" \"b.txt\" \"photos\""));
    static_cast<QDialog&>(dialog).accept();  // the OK button
    if (dialog.isVisible()) dialog.reject();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  std::vector<std::wstring> chosen;
  dlg.GetFileList(chosen);
  EXPECT_EQ(chosen, (std::vector<std::wstring>{In("a.txt"), In("b.txt"), In("photos")}));
}

TEST_F(UploadPickerTest, WhereFoldersMakeNoSenseAChosenFolderIsOpenedInstead) {
  CMyFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, L"图片|*.jpg;*.png||", nullptr, 1);
  dlg.SetOkButtonText(L"添加到相册");
  bool stayed = false;
  win::SetFilePickerDriver([this, &stayed](QFileDialog& dialog) {
    dialog.setDirectory(QString::fromStdString(dir_));
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("添加到相册"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选择要上传的文件"));
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(QStringLiteral("photos"));
    static_cast<QDialog&>(dialog).accept();  // the OK button
    stayed = dialog.isVisible();
    if (stayed) dialog.reject();
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(dlg.GetCurrentFolder(), In("photos"));
  std::vector<std::wstring> chosen;
  dlg.GetFileList(chosen);
  EXPECT_TRUE(chosen.empty());
}

}  // namespace
