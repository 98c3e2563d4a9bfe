// The picture backup list file: read once, then deleted; the lines that name something go
// to the manager; a list that is missing, a folder or unreadable stays where it is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "picbackup/picture_list.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;

struct ListDir {
  fs::path root = fs::temp_directory_path() / ("picture-list-" + std::to_string(getpid()));
  ListDir() { fs::create_directories(root); }
  ~ListDir() { fs::remove_all(root); }
  std::wstring Path(const std::string& rel) const { return win::Utf8ToWide((root / rel).string()); }
};

TEST(PictureList, ExistingLinesGoToTheManagerAndTheListIsDeletedAndForgotten) {
  ListDir dir;
  fs::create_directories(dir.root / "Trip");
  std::ofstream(dir.root / "one.jpg") << "x";
  const std::string list = (dir.root / "Trip").string() + "\r\n  " + (dir.root / "one.jpg").string() + "  \n" +
                           (dir.root / "missing.jpg").string() + "\n\n";
  std::ofstream(dir.root / "list.txt") << list;
  std::wstring path = dir.Path("list.txt");
  std::vector<std::wstring> added, logged;
  ASSERT_TRUE(picbackup::ParsePicBackupList(path, [&](const std::wstring& p) { added.push_back(p); },
                                            [&](const std::wstring& line) { logged.push_back(line); }));
  EXPECT_EQ(added, (std::vector<std::wstring>{dir.Path("Trip"), dir.Path("one.jpg")}));
  EXPECT_TRUE(path.empty());
  EXPECT_FALSE(fs::exists(dir.root / "list.txt"));
  EXPECT_EQ(logged, (std::vector<std::wstring>{L"begin parser..", L"read line=[3]\r\n"}));
}

TEST(PictureList, AMissingFolderOrUnreadableListStaysForTheNextScan) {
  ListDir dir;
  const auto refused = [&](std::wstring path, const std::wstring& why) {
    const std::wstring before = path;
    std::vector<std::wstring> logged;
    EXPECT_FALSE(picbackup::ParsePicBackupList(path, [](const std::wstring&) { ADD_FAILURE(); },
                                               [&](const std::wstring& line) { logged.push_back(line); }));
    EXPECT_EQ(path, before);
    EXPECT_EQ(logged.back(), why);
  };
  refused(dir.Path("none.txt"), L"file not exist.");
  refused(dir.Path(""), L"file path is directory.");
  std::ofstream(dir.root / "locked.txt") << "/tmp\n";
  chmod((dir.root / "locked.txt").c_str(), 0);
  if (geteuid() != 0) {  // root reads every file
    refused(dir.Path("locked.txt"), L"read file error.");
    EXPECT_TRUE(fs::exists(dir.root / "locked.txt"));
  }
}

}  // namespace
