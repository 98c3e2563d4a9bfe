#include "win/link_entry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

struct Folder {
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "linkentry-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::wstring File(const char* name) const { return (path / name).wstring(); }
  std::filesystem::path path;
};

}  // namespace

TEST(LinkEntry, TargetsWithShellAndFieldCharactersComeBackAsWritten) {
  Folder dir;
  for (const wchar_t* target : {L"/opt/vexa cloud/skydesk", L"/opt/a\"b\\c/$HOME`x`", L"/opt/100%/%f skydesk"}) {
    win::LinkEntry entry;
    entry.target = target;
    entry.arguments = L"/autostart";
    entry.workingFolder = L"/opt";
    ASSERT_TRUE(win::WriteLinkEntry(dir.File("a.desktop"), entry));
    std::wstring program, arguments;
    ASSERT_TRUE(win::ReadLinkEntry(dir.File("a.desktop"), program, arguments));
    EXPECT_EQ(program, target);
    EXPECT_EQ(arguments, L"/autostart");
  }
  std::ifstream in(dir.path / "a.desktop");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("Exec=\"/opt/100%%/%%f skydesk\" /autostart\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Name=%f skydesk\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=/opt\n"), std::string::npos) << text;
}

TEST(LinkEntry, LineBreaksAndNonEntriesAreRefused) {
  Folder dir;
  win::LinkEntry entry;
  entry.target = L"/opt/a";
  entry.arguments = L"x\nExec=/bin/evil";
  EXPECT_FALSE(win::WriteLinkEntry(dir.File("h.desktop"), entry));
  entry.arguments.clear();
  entry.name = L"n\rType=Link";
  EXPECT_FALSE(win::WriteLinkEntry(dir.File("h.desktop"), entry));
  EXPECT_FALSE(std::filesystem::exists(dir.path / "h.desktop"));
  EXPECT_FALSE(win::WriteLinkEntry(dir.File("h.desktop"), win::LinkEntry{}));

  std::wstring program, arguments;
  EXPECT_FALSE(win::ReadLinkEntry(dir.File("none.desktop"), program, arguments));
  std::ofstream(dir.path / "link.desktop") << "[Desktop Entry]\nType=Link\nURL=file:///x\n";
  EXPECT_FALSE(win::ReadLinkEntry(dir.File("link.desktop"), program, arguments));
  std::ofstream(dir.path / "open.desktop") << "[Desktop Entry]\nType=Application\nExec=\"/opt/unclosed\n";
  EXPECT_FALSE(win::ReadLinkEntry(dir.File("open.desktop"), program, arguments));
  std::ofstream(dir.path / "other.desktop") << "[Other]\nType=Application\nExec=/bin/x\n";
  EXPECT_FALSE(win::ReadLinkEntry(dir.File("other.desktop"), program, arguments));
}
