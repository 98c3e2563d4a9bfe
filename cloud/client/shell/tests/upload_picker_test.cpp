// The upload picker: the choice the name box makes, and the dialog driven as a person
// would (typing quoted names, pressing OK).
#include "shell/upload_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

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
    std::ofstream(dir_ + "/photos/p.jpg") << "x";
  }
  void TearDown() override {
    win::SetFilePickerDriver(nullptr);
    fs::remove_all(dir_);
  }
  std::wstring Folder() const { return win::Utf8ToWide(dir_); }
  std::wstring In(const char* name) const { return win::Utf8ToWide(dir_ + "/" + name); }
  // Types into the name box and presses Enter where the keyboard is: on the name-completion
  // list while it shows, else on the box. closeList: Esc closes the list first when it shows.
  static void TypeAndEnter(QFileDialog& dialog, const QString& text, bool closeList = false) {
    QLineEdit* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, text);
    // The OK button keeps its text whatever is typed.
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("添加到云盘"));
    if (!closeList) {
      // The list comes once the completer's model has read the folder.
      ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; })) << "no completion list";
    }
    QWidget* popup = QApplication::activePopupWidget();
    if (closeList && popup != nullptr) {
      QTest::keyClick(popup, Qt::Key_Escape);
      ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
      ASSERT_TRUE(dialog.isVisible());
      popup = nullptr;
    }
    QTest::keyClick(popup != nullptr ? popup : box, Qt::Key_Return);
  }
  static std::wstring Shown(const QFileDialog& dialog) { return dialog.directory().absolutePath().toStdWString(); }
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

// Enter on a typed folder, by its path or by its name, with the completion list open or
// closed, goes into it and keeps the dialog open; Enter on a typed file then takes that file.
TEST_F(UploadPickerTest, EnterOnATypedFolderGoesIntoItAndEnterOnAFileTakesTheFile) {
  const struct {
    const char* what;
    std::string typed;
    bool closeList;
  } cases[] = {
      {"its path, the list open", dir_ + "/photos", false},
      {"its name, the list open", "photos", false},
      {"its path, the list closed", dir_ + "/photos", true},
      {"its name with a slash, the list closed", "photos/", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CMyFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY, L"所有文件(*.*)|*.*||", nullptr, 0);
    bool open = false;
    std::wstring shown, box;
    win::SetFilePickerDriver([&](QFileDialog& dialog) {
      dialog.setDirectory(QString::fromStdString(dir_));
      TypeAndEnter(dialog, QString::fromStdString(c.typed), c.closeList);
      open = dialog.isVisible();
      shown = Shown(dialog);
      if (QLineEdit* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) box = edit->text().toStdWString();
      if (dialog.isVisible()) TypeAndEnter(dialog, QStringLiteral("p.jpg"), c.closeList);
      if (dialog.isVisible()) dialog.reject();
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(open) << "Enter on a typed folder took the folder";
    EXPECT_EQ(shown, In("photos"));
    EXPECT_EQ(box, L"") << "the name box keeps the folder's name";
    std::vector<std::wstring> chosen;
    dlg.GetFileList(chosen);
    EXPECT_EQ(chosen, std::vector<std::wstring>{In("photos/p.jpg")});
    EXPECT_EQ(dlg.GetCurrentFolder(), In("photos"));
  }
}

// The OK button takes a typed folder as it stands, and Enter takes several names, folders
// among them.
TEST_F(UploadPickerTest, TheOkButtonTakesATypedFolderAndEnterTakesSeveralNames) {
  struct Case {
    const char* what;
    std::function<void(QFileDialog&)> act;
    std::vector<std::wstring> chosen;
  } cases[] = {
      {"a typed folder and the OK button",
       [](QFileDialog& dialog) {
         QLineEdit* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
         QTest::keyClicks(box, QStringLiteral("photos"));
         if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
         auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
         ASSERT_NE(buttons, nullptr);
         QPushButton* ok = buttons->button(QDialogButtonBox::Open);
         ASSERT_NE(ok, nullptr);
         QTest::mouseClick(ok, Qt::LeftButton);
       },
       {In("photos")}},
      {"a file and a folder typed (as a selection puts them in the box), then Enter",
       [](QFileDialog& dialog) {
         QLineEdit* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
         box->setFocus();
         QTest::keyClicks(box, QStringLiteral("\"a.txt\" \"photos\""));
         QTest::keyClick(box, Qt::Key_Return);
       },
       {In("a.txt"), In("photos")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMyFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY, L"所有文件(*.*)|*.*||", nullptr, 0);
    win::SetFilePickerDriver([&](QFileDialog& dialog) {
      dialog.setDirectory(QString::fromStdString(dir_));
      c.act(dialog);
      if (dialog.isVisible()) dialog.reject();
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    std::vector<std::wstring> chosen;
    dlg.GetFileList(chosen);
    EXPECT_EQ(chosen, c.chosen);
  }
}

}  // namespace
