/*
 * Runs the folder dialog without a user: a driver callback receives the QFileDialog behind it,
 * picks a path and accepts or rejects, and the test then checks what DoModal and GetFolderPath
 * return.
 */
#include "shell/folder_dialog.h"

#include <QFileDialog>
#include <QLineEdit>

#include "shell_fixture.h"

using shelltest::ShellTree;

namespace {

class FolderDialogTest : public ShellTree {
 protected:
  // The drivers capture locals of their tests by reference, so none may stay installed after its
  // test ends.
  void TearDown() override {
    win::SetFolderBrowserDriver(nullptr);
    ShellTree::TearDown();
  }
};

class Recording : public CFolderDialog {
 public:
  using CFolderDialog::CFolderDialog;
  int validateFailures = 0;

 protected:
  // Counts the call and keeps the base class's answer, so the dialog behaves as it would without
  // the override.
  int OnValidateFailed(const wchar_t* typed) override {
    ++validateFailures;
    return CFolderDialog::OnValidateFailed(typed);
  }
};

TEST_F(FolderDialogTest, OpensOnTheStartFolderAndReturnsTheChosenOne) {
  std::filesystem::create_directories(root_ / "files" / "start" / "inner");
  QString seenDirectory;
  win::SetFolderBrowserDriver([&](QFileDialog& d) {
    seenDirectory = d.directory().absolutePath();
    d.selectFile(QString::fromStdString((root_ / "files" / "start" / "inner").string()));
    // QFileDialog makes accept protected; through QDialog it is public, and the virtual call still
    // runs the file dialog's own checks.
    static_cast<QDialog&>(d).accept();
  });
  CFolderDialog dialog(L"请选择目标文件夹:", (root_ / "files" / "start").wstring().c_str(), nullptr);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(seenDirectory.toStdString(), (root_ / "files" / "start").string());
  EXPECT_EQ(dialog.GetFolderPath(), (root_ / "files" / "start" / "inner").wstring());
}

TEST_F(FolderDialogTest, ATypedNameThatIsNoFolderKeepsTheBrowserOpen) {
  File("plain.txt");
  int round = 0;
  win::SetFolderBrowserDriver([&](QFileDialog& d) {
    d.selectFile(QString::fromStdString((root_ / "files" / "plain.txt").string()));
    static_cast<QDialog&>(d).accept();  // refused: the dialog stays
    ++round;
    EXPECT_TRUE(d.isVisible());
    // The refused accept left the dialog open, so it must be closed here for DoModal to return.
    d.reject();
  });
  Recording dialog(L"t", L"/no/such/folder", nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(round, 1);
  EXPECT_EQ(dialog.validateFailures, 1);
  EXPECT_TRUE(dialog.GetFolderPath().empty());
}

}  // namespace
