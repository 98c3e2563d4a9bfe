// The new-folder dialog: modes that end at once, the proposed free name, the checks of a
// typed name with their red error line, and creation in each mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "dialogs/create_dir.h"
#include "dialogs_test_support.h"
#include "ui/edit_ctrl.h"
#include "ui/paint_manager.h"

namespace {

namespace fs = std::filesystem;

// Drives the new-folder dialog against a fake that answers for groups (mode 1) and the safe box
// (mode 3), and against a real temporary folder for the local mode 2. Open builds a new dialog on
// the shared services, so what the opening reads, such as the role or the taken names, must be set
// before it, while the answers to a creation may change with the dialog open. A refused name
// leaves the window up with an error line; an accepted one ends the dialog. The fake logs its
// requests in created, prefixed with the group id or "safe:".
class Services : public ICreateDirServices {
 public:
  int GetGroupRole(const std::wstring&) override { return role; }
  bool GroupEntryExists(const std::wstring&, const std::wstring& path) override { return groupEntries.count(path) != 0; }
  int CreateGroupDir(const std::wstring& id, const std::wstring& path) override {
    // Logged before the answer is given, so a request that is refused counts as well.
    created.push_back(id + L":" + path);
    return groupAnswer;
  }
  // Returns the path itself when it is free, else counts up from 2 with a space before the
  // bracket: "a", then "a (2)", then "a (3)". The loop has no limit and ends at the first name not
  // on the disk.
  std::wstring MakeUniqueName(const std::wstring& path) override {
    auto exists = [](const std::wstring& p) {
      // With an error code, a failed look at the disk does not throw and counts as not existing.
      std::error_code ec;
      return fs::exists(fs::path(win::WideToUtf8(p)), ec);
    };
    if (!exists(path)) return path;
    for (int i = 2;; ++i) {
      const std::wstring next = path + L" (" + std::to_wstring(i) + L")";
      if (!exists(next)) return next;
    }
  }
  bool SafeBoxRemotePath(const std::wstring& local, std::wstring& remote) override {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. For another path, remote is left untouched.
    if (local.rfind(L"/safe", 0) != 0) return false;
    // Drops the 5 characters of "/safe": "/safe/box" becomes "/box".
    remote = local.substr(5);
    return true;
  }
  bool SafeBoxEntryExists(const std::wstring& remote) override { return safeEntries.count(remote) != 0; }
  int CreateSafeBoxDir(const std::wstring& remote) override {
    created.push_back(L"safe:" + remote);
    return safeAnswer;
  }
  int role = 2;
  int safeAnswer = 1;
  int groupAnswer = 1;
  std::set<std::wstring> groupEntries;
  std::set<std::wstring> safeEntries;
  std::vector<std::wstring> created;
};

struct CreateDirTest : ::testing::Test {
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() / ("create_dir_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override {
    // A test may end with no dialog, with one already closed or with one still open; only the last
    // still has a window to destroy.
    if (dlg && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
    Pump();
    fs::remove_all(dir);
  }
  CDlgCreateDir& Open(int mode, const std::wstring& parent = L"", const std::wstring& group = L"g1",
                      const std::wstring& folder = L"/docs/") {
    // This destroys the dialog of an earlier Open, so control pointers taken from that one must be
    // fetched again. Mode, parent and group are set before Create, because the opening already
    // depends on them.
    dlg = std::make_unique<CDlgCreateDir>(nullptr, &services);
    dlg->SetMode(mode);
    dlg->SetParentPath(parent);
    dlg->SetGroupTarget(group, folder);
    EXPECT_NE(dlg->Create(nullptr, L"newdir", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    dlgtest::Show(*dlg);
    return *dlg;
  }
  std::wstring Text(int id) { return dlg->GetControl(id)->GetText().GetData(); }
  void TryName(const std::wstring& name) {
    dlg->SetControlText(CDlgCreateDir::kName, name.c_str());
    dlgtest::Click(*dlg, CDlgCreateDir::kOk);
  }
  fs::path dir;
  Services services;
  // Declared after services and so destroyed before it, as the dialog holds a pointer to it.
  std::unique_ptr<CDlgCreateDir> dlg;
};

}  // namespace

TEST_F(CreateDirTest, NoModeOrNoGroupEndsAtOnce) {
  // Neither number is one of the modes 1 to 3 used in the other tests. Below, mode 1 is valid but
  // has an empty group id.
  for (int mode : {0, 7}) {
    Open(mode);
    EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND())) << mode;
    EXPECT_EQ(dlg->GetResult(), IDCANCEL);
  }
  Open(1, L"", L"");
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(dlg->GetResult(), IDCANCEL);
}

TEST_F(CreateDirTest, TheProposalIsTheFirstFreeName) {
  // The plain name and "(1)" are taken, so the group mode arrives at "(2)", written without a
  // space.
  services.groupEntries = {L"/docs/新建文件夹", L"/docs/新建文件夹(1)"};
  Open(1);
  EXPECT_EQ(Text(CDlgCreateDir::kName), L"新建文件夹(2)");
  fs::create_directories(dir / "新建文件夹");
  // The local name has the form MakeUniqueName gives: it starts at 2 and has a space, unlike the
  // group and safe box names.
  Open(2, win::Utf8ToWide(dir.string()));
  EXPECT_EQ(Text(CDlgCreateDir::kName), L"新建文件夹 (2)");
  services.safeEntries = {L"/box/新建文件夹"};
  // The parent maps to the remote "/box", where the plain name is taken, so counting starts at
  // "(1)".
  Open(3, L"/safe/box");
  EXPECT_EQ(Text(CDlgCreateDir::kName), L"新建文件夹(1)");
  // A folder that already ends in a slash gets no second one, and this holds for the root too.
  EXPECT_EQ(CDlgCreateDir::JoinGroupPath(L"/", L"a"), L"/a");
  EXPECT_EQ(CDlgCreateDir::JoinGroupPath(L"/x/", L"a"), L"/x/a");
}

TEST_F(CreateDirTest, MembersSeeTheWarningAndManagersThePlainPrompt) {
  services.role = 2;
  Open(1);
  EXPECT_EQ(Text(CDlgCreateDir::kPrompt), L"文件夹新建后为群中共有，您将无法进行重命名、移动操作。");
  EXPECT_NE(dynamic_cast<CUILabel*>(dlg->GetControl(CDlgCreateDir::kPrompt))->GetImage(), nullptr);
  for (int role : {1, 3}) {
    services.role = role;
    Open(1);
    EXPECT_EQ(Text(CDlgCreateDir::kPrompt), L"请输入文件夹名称：") << role;
    EXPECT_EQ(dynamic_cast<CUILabel*>(dlg->GetControl(CDlgCreateDir::kPrompt))->GetImage(), nullptr);
  }
  auto* edit = dynamic_cast<CUIEdit*>(dlg->GetControl(CDlgCreateDir::kName));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(std::wstring(edit->GetInvalidChars().GetData()), L"/\\?:<>*\"|");  // refused as typed
}

TEST_F(CreateDirTest, BadNamesGetTheirRedLineAndCreateNothing) {
  services.groupEntries = {L"/docs/taken"};
  Open(1);
  const struct {
    std::wstring name;
    const wchar_t* error;
  } cases[] = {
      {L"", L"请输入文件夹名称。"},
      {L".git", L"不能创建.开头的文件夹。"},
      {L"..", L"不能创建.开头的文件夹。"},
      {L"a/../../etc", L"文件夹名称不能包含下列字符：/ \\ ? : < > * \" |"},
      {L"taken", L"同名文件（夹）已经存在。"},
  };
  for (const auto& c : cases) {
    TryName(c.name);
    EXPECT_EQ(Text(CDlgCreateDir::kError), std::wstring(L"<c #FF0000>") + c.error + L"</c>") << c.name.size();
    EXPECT_TRUE(IsWindow(dlg->GetHWND()));
  }
  // Each of the nine characters, wherever it stands in a name put in past the edit's filter.
  for (wchar_t bad : std::wstring(L"/\\?:<>*\"|")) {
    // The character alone, in the middle and at the end: nine characters in three places make 27
    // names.
    for (const std::wstring& name : {std::wstring(1, bad), L"a" + std::wstring(1, bad) + L"b", L"ab" + std::wstring(1, bad)}) {
      // Each round expects the same text, so the line is cleared first; otherwise the error of the
      // round before would satisfy the check.
      dlg->SetControlText(CDlgCreateDir::kError, L"");
      TryName(name);
      EXPECT_EQ(Text(CDlgCreateDir::kError), L"<c #FF0000>文件夹名称不能包含下列字符：/ \\ ? : < > * \" |</c>")
          << static_cast<int>(bad);
    }
  }
  EXPECT_TRUE(services.created.empty());
  // A group request that could not go out is said, and the dialog stays for another try.
  services.groupAnswer = 0;
  TryName(L"new");
  EXPECT_EQ(services.created.size(), 1u);
  // Gives a close that might have been posted the chance to arrive, so that the window check after
  // it means something.
  Pump();
  EXPECT_TRUE(IsWindow(dlg->GetHWND()));
  EXPECT_EQ(Text(CDlgCreateDir::kError), L"<c #FF0000>新建文件夹失败，请稍后重试。</c>");
  services.groupAnswer = 1;
  TryName(L"new");
  // The second request goes out with the folder "/docs/" and the name joined by a single slash.
  EXPECT_EQ(services.created.back(), L"g1:/docs/new");
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(dlg->GetResult(), IDOK);
  EXPECT_EQ(dlg->GetEnteredName(), L"new");
}

// Keys typed into the name box, shown as the program shows the dialog: the box has the
// focus (its editor open, the proposal selected) and the dialog's loop hands each key on.
// Enter there stands for OK: a bad name gets its red line and the box again, a good one
// makes the folder. Esc stands for Cancel: the dialog ends and makes nothing.
TEST_F(CreateDirTest, EnterInTheNameBoxIsOkAndEscIsCancel) {
  const auto loop = [](MSG& m) { return TranslateUIMessage(&m); };
  CUIEdit* edit = nullptr;
  auto openShown = [&] {
    Open(1);
    edit = dynamic_cast<CUIEdit*>(dlg->GetControl(CDlgCreateDir::kName));
    ASSERT_NE(edit, nullptr);
    // The editor window appears only while messages run, and the keys need it as their target. A
    // failed ASSERT leaves just this lambda, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(dlgtest::PumpUntil([&] { return edit->GetEditWindow() != nullptr; })) << "the box has no editor";
  };
  auto typeAndEnd = [&](const std::wstring& text, Qt::Key key, const QString& keyText) {
    dlgtest::TypeThroughLoop(dlg->GetHWND(), text, loop);
    dlgtest::PressKeyThroughLoop(dlg->GetHWND(), key, keyText, loop);
    // More rounds for messages that handling the key posts in its turn.
    for (int i = 0; i < 5; ++i) dlgtest::RunLoopMessages(loop);
  };

  ASSERT_NO_FATAL_FAILURE(openShown());
  typeAndEnd(L"kept", Qt::Key_Escape, QStringLiteral("\x1b"));
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND())) << "Esc left the dialog open";
  EXPECT_EQ(dlg->GetResult(), IDCANCEL);
  EXPECT_TRUE(services.created.empty());

  ASSERT_NO_FATAL_FAILURE(openShown());
  // Kept to tell a newly opened editor from one that never closed: after the bad name the handle
  // must be a different one.
  const HWND first = edit->GetEditWindow();
  typeAndEnd(L".hidden", Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(Text(CDlgCreateDir::kError), L"<c #FF0000>不能创建.开头的文件夹。</c>");
  EXPECT_TRUE(services.created.empty());
  EXPECT_TRUE(IsWindowVisible(dlg->GetHWND()));
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return edit->GetEditWindow() != nullptr && edit->GetEditWindow() != first; }))
      << "the box is not open again";
  EXPECT_EQ(::GetFocus(), edit->GetEditWindow());
  typeAndEnd(L"reports", Qt::Key_Return, QStringLiteral("\r"));
  // Exactly one: the refused name made no request, and a single Enter did not make two.
  ASSERT_EQ(services.created.size(), 1u);
  EXPECT_EQ(services.created.back(), L"g1:/docs/reports");
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(dlg->GetResult(), IDOK);
  EXPECT_EQ(dlg->GetEnteredName(), L"reports");
}

TEST_F(CreateDirTest, TheCloudModeMakesTheLocalFolderOrSaysThePathIsTooLong) {
  Open(2, win::Utf8ToWide(dir.string()));
  // 300 plain letters break neither the dot rule nor the character rule, so it is the making of
  // the folder that fails.
  TryName(std::wstring(300, L'x'));  // longer than a name may be
  EXPECT_EQ(Text(CDlgCreateDir::kError), L"<c #FF0000>新建文件夹失败，当前路径太长。</c>");
  TryName(L"照片");
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(dlg->GetResult(), IDOK);
  EXPECT_TRUE(fs::is_directory(dir / "照片"));
  // The safe box refuses the request (it was locked meanwhile): said, the dialog stays.
  Open(3, L"/safe/box");
  // Set with the dialog already open, as this answer is read only when the creation is asked for.
  services.safeAnswer = 0;
  TryName(L"私密");
  Pump();
  EXPECT_TRUE(IsWindow(dlg->GetHWND()));
  EXPECT_EQ(Text(CDlgCreateDir::kError), L"<c #FF0000>新建文件夹失败，请稍后重试。</c>");
  services.safeAnswer = 1;
  TryName(L"私密");
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(services.created.back(), L"safe:/box/私密");
}
