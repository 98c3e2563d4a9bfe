/*
 * Checks the "open with" list, the translation of Exec lines and the new-item menu against files
 * written into a per-test tree. A test first writes its desktop entries, association list or
 * templates, then loads the object and compares order, texts and commands. The fixture extends the
 * base tree with config, template and application folders and two theme icons. Programs installed
 * on the machine can show up among the handlers, so those checks fix the first two entries and set
 * only a lower bound on the count.
 */
#include "shell/shell_menus.h"

#include <fstream>

#include "shell_fixture.h"
#include "win/shellassoc.h"

using shelltest::ShellTree;
namespace fs = std::filesystem;

namespace {

class ShellMenusTest : public ShellTree {
 protected:
  void SetUp() override {
    // Must come first: it sets root_, which the paths below are built from, and empties the tree.
    ShellTree::SetUp();
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("SUITE_TEMPLATES_DIR", (root_ / "templates").c_str(), 1);
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "templates");
    fs::create_directories(root_ / "data" / "applications");
    // The name matches the Icon= line of the editor entry in the first test, which expects a
    // picture for it.
    ThemeIcon("apps", "suite-editor", 48, Qt::darkGreen);
    ThemeIcon("mimetypes", "text-plain", 16, Qt::red);
  }
  // Makes the parent folders and replaces earlier content. The temporary stream closes at the end
  // of the statement, so the text is in the file when the next step reads it.
  void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  // The id is the file name, and it is what mimeapps.list uses to refer to the program.
  void App(const std::string& id, const std::string& body) { Write(root_ / "data" / "applications" / id, body); }
};

TEST_F(ShellMenusTest, OpenWithListsDefaultsAddedAndDeclaredProgramsOnce) {
  // This program is reachable twice, through its MimeType line and as an added association, yet
  // may be listed once only.
  App("editor.desktop",
      "[Desktop Entry]\nType=Application\nName=Suite Editor\nExec=suite-editor --new %U\nIcon=suite-editor\n"
      "MimeType=text/plain;\n");
  App("viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\nMimeType=text/plain;\n");
  App("broken.desktop", "[Desktop Entry]\nType=Application\nExec=broken %f\nMimeType=text/plain;\n");  // no Name
  App("hidden.desktop",
      "[Desktop Entry]\nType=Application\nName=H\nExec=h %f\nHidden=true\nMimeType=text/plain;\n");
  // Declares text/plain like the others, but the removed associations below must keep it out.
  App("gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone %f\nMimeType=text/plain;\n");
  App("junk.desktop", "\x01\x02 not a key file");
  // Expected order: missing.desktop has no file and drops out, viewer leads as the remaining
  // default, editor follows from the added list, and the second mention of viewer adds nothing.
  Write(root_ / "config" / "mimeapps.list",
        "[Default Applications]\ntext/plain=missing.desktop;viewer.desktop;\n"
        "[Added Associations]\ntext/plain=editor.desktop;viewer.desktop;\n"
        "[Removed Associations]\ntext/plain=gone.desktop;\n");

  COpenWithList list;
  EXPECT_EQ(list.LoadForExtension(L".exe"), 0);
  ASSERT_EQ(list.LoadForExtension(L".TXT"), 1);
  std::vector<OpenWithApp> apps;
  ASSERT_TRUE(list.GetHandlers(apps));
  // Defaults, then added associations; programs of the system's own folders may follow.
  ASSERT_GE(apps.size(), 2u);
  // Duplicates are judged by command line, comparing each pair once.
  for (size_t i = 0; i < apps.size(); ++i) {
    EXPECT_NE(apps[i].displayName, L"Gone");
    EXPECT_NE(apps[i].displayName, L"H");
    for (size_t j = i + 1; j < apps.size(); ++j) EXPECT_NE(apps[i].commandLine, apps[j].commandLine);
  }
  EXPECT_EQ(apps[0].displayName, L"Viewer");
  EXPECT_EQ(apps[0].commandLine, L"viewer \"%1\"");
  EXPECT_EQ(apps[1].displayName, L"Suite Editor");
  EXPECT_EQ(apps[1].commandLine, L"suite-editor --new \"%1\"");
  EXPECT_NE(apps[1].icon, nullptr);
  EXPECT_EQ(apps[0].icon, nullptr);  // no icon named
  EXPECT_EQ(list.GetFirstProgramName(L".txt"), L"Viewer");

  OpenWithApp chosen;
  ASSERT_TRUE(list.Load(L".txt", chosen));  // the missing default is skipped
  EXPECT_EQ(chosen.displayName, L"Viewer");
  EXPECT_FALSE(list.Load(L".zzqq", chosen));
  EXPECT_EQ(list.GetFirstProgramName(L".zzqq"), L"");
}

// File and URL codes give one quoted "%1" even when two stand in the line; %i, %c and %k vanish;
// %% turns into a single percent sign; a line without a file code gets the placeholder appended.
TEST_F(ShellMenusTest, ExecLinesBecomeCommandsWithOnePlaceholder) {
  struct Case {
    const wchar_t* exec;
    const wchar_t* command;
  } cases[] = {
      {L"app %F", L"app \"%1\""},
      {L"app %u %U", L"app \"%1\""},
      {L"app --icon %i %c %k %f", L"app --icon \"%1\""},
      {L"app 100%%", L"app 100% \"%1\""},
      {L"app", L"app \"%1\""},
  };
  for (const auto& c : cases) EXPECT_EQ(win::CommandFromExec(c.exec), c.command) << c.exec;
}

TEST_F(ShellMenusTest, NewItemsComeFromTemplatesWithThePlainTextFirst) {
  Write(root_ / "templates" / "Microsoft Memo.doc", "DOC");
  Write(root_ / "templates" / "Budget.ods", "ODS-TEMPLATE");
  Write(root_ / "templates" / "Agenda.md", "# agenda\n");
  CNewMenuItems items;
  std::vector<ShellNewItem> list;
  ASSERT_TRUE(items.GetItems(list));
  // Three templates plus the plain text item, which needs no template file.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].menuText, L"文本文档");
  EXPECT_EQ(list[0].extension, L".txt");
  EXPECT_NE(list[0].icon, nullptr);
  EXPECT_EQ(list[1].menuText, L"Microsoft Memo");
  EXPECT_EQ(list[2].menuText, L"Agenda");
  EXPECT_EQ(list[3].menuText, L"Budget");
  EXPECT_EQ(list[3].extension, L".ods");

  const fs::path text = root_ / "files" / "new text.txt";
  fs::create_directories(text.parent_path());
  // The text item yields an empty file, while an item from a template copies that template's
  // content.
  ASSERT_TRUE(items.CreateNewFile(text.wstring(), list[0]));
  EXPECT_EQ(fs::file_size(text), 0u);
  const fs::path sheet = root_ / "files" / "Budget.ods";
  ASSERT_TRUE(items.CreateNewFile(sheet.wstring(), list[3]));
  std::ifstream in(sheet);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "ODS-TEMPLATE");
  // Never over an existing file.
  Write(root_ / "files" / "keep.md", "mine");
  EXPECT_FALSE(items.CreateNewFile((root_ / "files" / "keep.md").wstring(), list[2]));
  std::ifstream kept(root_ / "files" / "keep.md");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "mine");
}

}  // namespace
