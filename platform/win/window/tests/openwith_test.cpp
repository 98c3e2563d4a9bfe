// The open-with chooser: a private XDG tree whose desktop entries start a recorder of its
// arguments; the chooser is driven with key presses sent to the widget that has the focus.
#include "win/openwith.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell_case.h"
#include "win/error.h"
#include "win/shell.h"
#include "win/testing/wait.h"

namespace fs = std::filesystem;

namespace {

std::wstring W(const fs::path& p) { return QString::fromStdString(p.string()).toStdWString(); }

QDialog* g_chooser = nullptr;

// A key pressed and released on the chooser's widget that has the focus.
void Key(int key) {
  ASSERT_NE(g_chooser, nullptr);
  QWidget* focus = g_chooser->focusWidget();
  ASSERT_NE(focus, nullptr) << "no widget of the chooser has the focus";
  const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(focus, &press);
  QWidget* after = g_chooser->focusWidget() != nullptr ? g_chooser->focusWidget() : focus;
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(after, &release);
}

class OpenWith : public win::test::PrivateFolderTest {
 protected:
  void SetUp() override {
    PrivateFolderTest::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(root_ / "data" / "applications");
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "docs");
    // The MIME database of the system, the programs of this test only.
    if (fs::exists("/usr/share/mime")) fs::create_directory_symlink("/usr/share/mime", root_ / "data" / "mime");
    Keep("XDG_DATA_DIRS", (root_ / "data").string());
    Keep("XDG_DATA_HOME", (root_ / "home").string());
    Keep("XDG_CONFIG_HOME", (root_ / "config").string());
    Keep("SUITE_OPEN_COMMAND", "");  // the desktop's own opener
    recorder_ = root_ / "recorder.sh";
    // Each argument on a line of its own; the file appears whole (written, then renamed).
    std::ofstream(recorder_) << "#!/bin/sh\nout=\"$1\"; shift\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\" && mv \"$out.part\" \"$out\"\n";
    chmod(recorder_.c_str(), 0755);
    App("recorder.desktop", "Recorder", "\"" + recorder_.string() + "\" \"" + (root_ / "by-recorder").string() +
                                            "\" --open %f",
        "MimeType=text/plain;\n");
    App("another.desktop", "Another", recorder_.string() + " " + (root_ / "by-another").string() + " %U", "");
    App("secret.desktop", "Secret", recorder_.string() + " x %f", "NoDisplay=true\n");
  }
  void TearDown() override {
    win::SetOpenWithDriver(nullptr);
    PrivateFolderTest::TearDown();
  }
  void App(const std::string& id, const std::string& name, const std::string& exec, const std::string& more) {
    std::ofstream(root_ / "data" / "applications" / id)
        << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec << "\n" << more;
  }
  fs::path Doc(const std::string& name) {
    const fs::path p = root_ / "docs" / name;
    std::ofstream(p) << "hello\n";
    return p;
  }
  // The arguments the recorder got, once it has written them.
  std::vector<std::string> Recorded(const std::string& which) {
    const fs::path out = root_ / which;
    EXPECT_TRUE(win::testing::WaitFor([&] { return fs::exists(out); }, std::chrono::seconds(20)));
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(out);
    return lines;
  }
  // Runs "openas" through the shell as every program does; the driver gets the chooser.
  BOOL OpenAs(const fs::path& file, std::function<void(QDialog&)> driver) {
    win::SetOpenWithDriver([driver = std::move(driver)](QDialog& chooser) {
      g_chooser = &chooser;
      driver(chooser);
      g_chooser = nullptr;
      if (chooser.isVisible()) {
        ADD_FAILURE() << "the keys left the chooser open";
        chooser.reject();
      }
    });
    const std::wstring path = W(file);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.lpVerb = L"openas";
    info.lpFile = path.c_str();
    return ShellExecuteExW(&info);
  }
  static QStringList Rows(QDialog& chooser) {
    QStringList rows;
    auto* list = chooser.findChild<QListWidget*>("programs");
    for (int i = 0; list != nullptr && i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
  }

  fs::path recorder_;
};

TEST_F(OpenWith, EnterStartsTheRecommendedProgramWithTheFileAsOneArgument) {
  // Names a shell would split, unquote or run.
  const char* names[] = {"plain.txt", "two words.txt", "quote\"d'.txt", "semi; touch pwned.txt",
                         "$(touch pwned).txt", "back`touch pwned`.txt", "-dash.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const fs::path doc = Doc(name);
    QStringList rows;
    ASSERT_TRUE(OpenAs(doc, [&](QDialog& chooser) {
      rows = Rows(chooser);
      Key(Qt::Key_Return);
    }));
    EXPECT_EQ(rows, (QStringList{"推荐的程序", "Recorder", "其他程序", "Another"}));
    EXPECT_EQ(Recorded("by-recorder"), (std::vector<std::string>{"--open", doc.string()}));
  }
  for (const fs::path& where : {root_, root_ / "docs", fs::current_path()}) EXPECT_FALSE(fs::exists(where / "pwned"));
}

TEST_F(OpenWith, ArrowsSkipHeadingsAndAlwaysUseMakesTheChoiceTheDefault) {
  const fs::path doc = Doc("notes.txt");
  ASSERT_TRUE(OpenAs(doc, [](QDialog&) {
    Key(Qt::Key_Down);   // over "其他程序" to Another
    Key(Qt::Key_Tab);    // to "始终使用选择的程序打开这种文件"
    Key(Qt::Key_Space);  // ticked
    Key(Qt::Key_Return);
  }));
  EXPECT_EQ(Recorded("by-another"), (std::vector<std::string>{doc.string()}));
  win::AssocHandler chosen;
  ASSERT_TRUE(win::AssocUserChoice(L".txt", chosen));
  EXPECT_EQ(chosen.name, L"Another");

  // The next time the remembered program leads; an unticked choice changes nothing.
  QStringList rows;
  ASSERT_TRUE(OpenAs(doc, [&](QDialog& chooser) {
    rows = Rows(chooser);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
  }));
  EXPECT_EQ(rows, (QStringList{"推荐的程序", "Another", "Recorder"}));
  EXPECT_EQ(Recorded("by-recorder"), (std::vector<std::string>{"--open", doc.string()}));
  ASSERT_TRUE(win::AssocUserChoice(L".txt", chosen));
  EXPECT_EQ(chosen.name, L"Another");
}

TEST_F(OpenWith, EscapeStartsNothingAndSaysCancelled) {
  const fs::path doc = Doc("letter.txt");
  bool shown = false;
  EXPECT_FALSE(OpenAs(doc, [&](QDialog& chooser) {
    shown = chooser.isVisible();
    Key(Qt::Key_Escape);
  }));
  EXPECT_TRUE(shown);
  EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
  EXPECT_FALSE(fs::exists(root_ / "config" / "mimeapps.list"));
}

TEST_F(OpenWith, ADocumentNoProgramTakesIsNotHandedToTheOpener) {
  // A type without a program: the desktop's opener would fail, so the shell says so at
  // once (and the callers offer the chooser); a type with one still goes to the opener.
  const fs::path unknown = Doc("data.zzqx");
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", W(unknown).c_str(), nullptr, nullptr, 1)),
            SE_ERR_NOASSOC);
  const fs::path opener = root_ / "opener.sh";
  std::ofstream(opener) << "#!/bin/sh\nexec \"" << recorder_.string() << "\" \"" << (root_ / "by-opener").string()
                        << "\" \"$@\"\n";
  chmod(opener.c_str(), 0755);
  setenv("SUITE_OPEN_COMMAND", opener.c_str(), 1);  // a named opener takes every file
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", W(unknown).c_str(), nullptr, nullptr, 1)), 32);
  EXPECT_EQ(Recorded("by-opener"), (std::vector<std::string>{unknown.string()}));
}

TEST(OpenWithExec, ExecLinesBecomeArgumentsWithTheFileAsOneOfThem) {
  win::AssocHandler h;
  h.name = L"Viewer";
  h.icon = L"viewer-icon";
  h.file = L"/apps/viewer.desktop";
  const std::wstring file = L"/d/a b;$(x)\".txt";
  struct Case {
    const wchar_t* exec;
    std::vector<std::wstring> args;
  } cases[] = {
      {L"viewer %f", {L"viewer", file}},
      {L"viewer %U %F", {L"viewer", file}},
      {L"viewer --file=%f", {L"viewer", L"--file=" + file}},
      {L"viewer", {L"viewer", file}},
      {L"\"/opt/my viewer/run\" -x \"%f\"", {L"/opt/my viewer/run", L"-x", file}},
      {L"viewer %i %c %k 100%% %d %f", {L"viewer", L"--icon", L"viewer-icon", L"Viewer", L"/apps/viewer.desktop",
                                        L"100%", file}},
      // The key file's escapes, then the quoting's: \\" is a quote, \\$ a dollar sign.
      {L"sh -c \"echo \\\\\"\\\\$1\\\\\"\" %f", {L"sh", L"-c", L"echo \"$1\"", file}},
      {L"viewer\\s--new %u", {L"viewer", L"--new", file}},
      {L"viewer \"open", {}},
      {L"%f", {}},
      {L"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromWCharArray(c.exec).toStdString());
    h.exec = c.exec;
    EXPECT_EQ(win::DesktopExecArguments(h, file), c.args);
  }
}

}  // namespace
