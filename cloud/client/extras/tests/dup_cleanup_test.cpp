#include "extras/dup_cleanup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace extras {
namespace {

namespace fs = std::filesystem;

// A catalogue over a real folder tree: it lists what is on disk, less the paths it has not
// taken up yet ("unsynced"); folders in "failing" cannot be listed and those in "unrecorded"
// have no file record.
class DiskCatalogue : public IMirrorCatalogue {
 public:
  bool ListFolder(const std::wstring& folder, std::vector<CatalogueEntry>* entries) override {
    if (failing.count(folder)) return false;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(fs::path(folder), error)) {
      std::wstring path = item.path().wstring();
      if (!unsynced.count(path)) entries->push_back({path, item.is_directory()});
    }
    return !error;
  }
  bool FolderRecord(const std::wstring& folder, uint64_t* filetime) override {
    if (unrecorded.count(folder)) return false;
    *filetime = 132000000000000000ULL + folder.size();
    return true;
  }
  // The plans and scans here never ask for a file's content.
  bool FileStamp(const std::wstring&, CopyStamp*) override { return false; }
  std::set<std::wstring> unsynced, failing, unrecorded;
};

class DupCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("dupclean_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // Files end without "/", folders with it.
  void Make(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
      if (p.back() == '/') fs::create_directories(root_ / p);
      else {
        fs::create_directories((root_ / p).parent_path());
        std::ofstream(root_ / p) << "x";
      }
    }
  }
  std::wstring At(const std::string& relative) const {
    return relative.empty() ? root_.wstring() : (root_ / relative).wstring();
  }
  std::vector<std::wstring> Plan(const std::vector<std::wstring>& checked, const std::atomic<bool>& stop) {
    CDeletePlan plan;
    for (const auto& path : checked) plan.AddPath(path);
    plan.MarkWholeFolders(root_.wstring(), catalogue_, stop);
    return plan.Collect(root_.wstring(), true, nullptr, stop);
  }

  fs::path root_;
  DiskCatalogue catalogue_;
  std::atomic<bool> running_{false};
};

TEST_F(DupCleanupTest, AFolderGoesAsOneItemOnlyWhenEveryEntryIsChecked) {
  Make({"whole/x", "whole/y", "part/x", "part/y", "p/empty/", "p/f/only", "r1", "r2", "fail/z", "fail/w"});
  catalogue_.failing.insert(At("fail"));
  struct Case {
    std::vector<std::wstring> checked;
    std::vector<std::wstring> expected;
  };
  const Case cases[] = {
      {{L"whole\\x", L"\\whole\\y\\"}, {At("whole")}},
      {{L"part\\x"}, {At("part/x")}},
      // An empty folder is never whole, so its parent is not either.
      {{L"p\\f\\only"}, {At("p/f")}},
      // The mirror root is never whole.
      {{L"r1", L"r2", L"whole/x", L"whole/y", L"part/x", L"part/y", L"p/f/only", L"fail/z", L"fail/w"},
       {At("fail/w"), At("fail/z"), At("p/f"), At("part"), At("r1"), At("r2"), At("whole")}},
      // A folder the catalogue cannot list counts as empty: its checked files go one by one.
      {{L"fail\\z", L"fail\\w"}, {At("fail/w"), At("fail/z")}},
  };
  for (const Case& c : cases) EXPECT_EQ(Plan(c.checked, running_), c.expected) << c.checked.size();
}

TEST_F(DupCleanupTest, AFolderWithALocalFileTheCatalogueDoesNotListIsNotDeletedWhole) {
  Make({"u/x", "u/y", "u/local.doc", "u/sub/s", "v/sub/s", "v/new.txt"});
  catalogue_.unsynced = {At("u/local.doc"), At("v/new.txt")};
  EXPECT_EQ(Plan({L"u\\x", L"u\\y", L"u\\sub\\s"}, running_), (std::vector<std::wstring>{At("u/sub"), At("u/x"), At("u/y")}));
  EXPECT_EQ(Plan({L"v\\sub\\s"}, running_), (std::vector<std::wstring>{At("v/sub")}));
  EXPECT_TRUE(fs::exists(root_ / "u/local.doc"));
}

// A folder is whole only for what was checked in it: a checked path below a name that is a
// file now (m/z/w, where m/z is the file) does not stand for that file, so m is not taken
// whole with a file nobody checked.
TEST_F(DupCleanupTest, AFileWhereACheckedPathHadAFolderKeepsItsParent) {
  Make({"m/z"});
  EXPECT_EQ(Plan({L"m\\z\\w"}, running_), (std::vector<std::wstring>{At("m/z/w")}));
}

// The same marks give both lists: whole folders as one item (counted once, with the whole
// folders inside them), or every checked file by itself.
TEST_F(DupCleanupTest, WithoutWholeFoldersEveryCheckedFileStandsByItself) {
  Make({"whole/x", "whole/sub/y", "part/x", "part/y"});
  CDeletePlan plan;
  for (const wchar_t* path : {L"whole\\x", L"whole\\sub\\y", L"part\\x"}) plan.AddPath(path);
  plan.MarkWholeFolders(root_.wstring(), catalogue_, running_);
  size_t folders = 9;
  EXPECT_EQ(plan.Collect(root_.wstring(), true, &folders, running_),
            (std::vector<std::wstring>{At("part/x"), At("whole")}));
  EXPECT_EQ(folders, 1u);
  folders = 9;
  EXPECT_EQ(plan.Collect(root_.wstring(), false, &folders, running_),
            (std::vector<std::wstring>{At("part/x"), At("whole/sub/y"), At("whole/x")}));
  EXPECT_EQ(folders, 1u);
  std::atomic<bool> stop{true};
  EXPECT_TRUE(plan.Collect(root_.wstring(), false, &folders, stop).empty());
  EXPECT_EQ(folders, 0u);
}

TEST_F(DupCleanupTest, AStoppedPlanDeletesNothing) {
  Make({"whole/x"});
  std::atomic<bool> stop{true};
  EXPECT_TRUE(Plan({L"whole\\x"}, stop).empty());
}

TEST_F(DupCleanupTest, TheEmptyFolderScanListsOnlyTheTopmostEmptyFolders) {
  Make({"a/b/c/", "d/e/", "d/file", "k/g/", "lone/", "held/", "held/local.txt", "keep"});
  catalogue_.unrecorded.insert(At("k/g"));
  catalogue_.unrecorded.insert(At("lone"));
  catalogue_.unsynced.insert(At("held/local.txt"));
  std::vector<EmptyFolderEntry> found = ScanEmptyFolders(root_.wstring(), catalogue_, running_);
  std::set<std::wstring> got;
  for (const auto& entry : found) {
    got.insert(entry.relativePath);
    EXPECT_EQ(entry.time, 132000000000000000ULL + root_.wstring().size() + entry.relativePath.size());
  }
  // k/g has no record: k is still empty and listed; lone has none and is not listed; held
  // holds a local file the engine has not taken up.
  EXPECT_EQ(got, (std::set<std::wstring>{L"/a", L"/d/e", L"/k"}));
}

TEST_F(DupCleanupTest, TheEmptyMirrorRootIsListedAndAFailedRequestIsNotEmpty) {
  EXPECT_EQ(ScanEmptyFolders(root_.wstring(), catalogue_, running_).size(), 1u);
  EXPECT_EQ(ScanEmptyFolders(root_.wstring(), catalogue_, running_)[0].relativePath, L"");
  Make({"x/y/", "z/"});
  catalogue_.failing.insert(At("x/y"));
  std::vector<EmptyFolderEntry> found = ScanEmptyFolders(root_.wstring(), catalogue_, running_);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].relativePath, L"/z");
  std::atomic<bool> stop{true};
  EXPECT_TRUE(ScanEmptyFolders(root_.wstring(), catalogue_, stop).empty());
}

TEST(RecycledTestTest, ARowWentWithItsOwnPathOrAFolderAboveIt) {
  auto test = RecycledTest(L"/m", {L"/m/a/x", L"/m/whole"});
  const std::pair<std::wstring, bool> cases[] = {
      {L"a\\x", true},      {L"\\whole\\f", true}, {L"whole/g/h", true}, {L"a\\y", false},
      {L"wholesale\\f", false}, {L"a", false},          {L"", false},
  };
  for (const auto& [relative, expected] : cases)
    EXPECT_EQ(test(relative), expected) << std::string(relative.begin(), relative.end());
}

}  // namespace
}  // namespace extras
