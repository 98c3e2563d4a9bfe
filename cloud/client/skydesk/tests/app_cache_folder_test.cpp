// The move of the cache folder over the stand-in engine: the questions and their refusals,
// the engine's new root and the old mirror, of which only what the engine had synced goes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app_test_support.h"
#include "ui/message_box.h"
#include "win/text.h"

namespace desk {
namespace {

namespace fs = std::filesystem;

class CacheFolderTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app->SetLoginManager(&login);
    // Answers are used up front to back. Once none is left every further question gets IDOK, so an
    // unplanned question does not stop the run but still shows up in the recorded list.
    app->SetQuestionBox([this](const std::wstring& text, const std::wstring&, UINT) {
      questions.push_back(text);
      return answers.empty() ? IDOK : [&] {
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
      }();
    });
    app->SetCacheFolderChooser([this](HWND, const std::wstring& dataRoot) {
      shownRoot = dataRoot;
      return chosen;
    });
  }
  std::wstring Root() { return temp.Path("engine/Cache/bob"); }
  // With known false the file exists on disk only and the state is ignored: this is how a test
  // makes a file the engine has never heard of.
  void Plant(const std::wstring& path, uint32_t state, bool known = true) {
    fs::create_directories(fs::path(win::WideToUtf8(path)).parent_path());
    std::ofstream(win::WideToUtf8(path)) << "x";
    if (known) engine.Know(path, state);
  }
  void Folder(const std::wstring& path, uint32_t state) {
    fs::create_directories(win::WideToUtf8(path));
    engine.Know(path, state, true);
  }
  // Follows symbolic links, so for a link it answers for the target.
  static bool Exists(const std::wstring& path) { return fs::exists(win::WideToUtf8(path)); }

  FakeLogin login;
  // The picker reads chosen at the moment it runs, so it must be set before ChangeCacheFolder;
  // shownRoot holds the folder the picker was last given.
  std::wstring chosen, shownRoot;
  std::vector<int> answers;
  std::vector<std::wstring> questions;
};

TEST_F(CacheFolderTest, TheOldMirrorLosesOnlyWhatTheEngineHadSynced) {
  SignIn();
  EXPECT_EQ(app->CachePath(), Root()) << "the sign-in keeps the engine's disk root as the mirror";
  Plant(Root() + L"/synced.txt", skyapi::kItemSynced);
  Plant(Root() + L"/waiting.txt", skyapi::kItemWaitUp);
  Plant(Root() + L"/uploading.txt", skyapi::kItemUploading);
  Plant(Root() + L"/conflict.txt", skyapi::kItemError);
  Plant(Root() + L"/unknown.txt", 0, false);
  Folder(Root() + L"/done", skyapi::kItemSynced);
  Plant(Root() + L"/done/a.txt", skyapi::kItemSynced);
  // The folder itself counts as synced but holds a file unknown to the engine. Its state alone
  // must not take the whole tree: b.txt goes, new.txt stays and so does the folder around it.
  Folder(Root() + L"/mixed", skyapi::kItemSynced);
  Plant(Root() + L"/mixed/b.txt", skyapi::kItemSynced);
  Plant(Root() + L"/mixed/new.txt", 0, false);
  // Being empty is no reason to go: this folder still waits for its upload.
  Folder(Root() + L"/empty-local", skyapi::kItemWaitUp);
  // A link to a file elsewhere is never followed nor deleted.
  const std::wstring outside = temp.Path("outside.txt");
  // Known as synced on purpose, so that only its place outside the mirror can save it.
  Plant(outside, skyapi::kItemSynced);
  fs::create_symlink(win::WideToUtf8(outside), win::WideToUtf8(Root() + L"/link.txt"));

  // The trailing slash must not reach the settings or the engine: "newcache/" is stored as
  // "newcache", and the engine's root becomes "newcache/Cache/bob".
  chosen = temp.Path("newcache") + L"/";
  answers = {IDYES, IDOK};
  EXPECT_EQ(app->ChangeCacheFolder(nullptr), 1);
  // The picker is given the data root, which is the mirror path without its "/Cache/bob" end.
  EXPECT_EQ(shownRoot, temp.Path("engine"));
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0], L"您确定要更改云盘文件位置吗？");
  EXPECT_EQ(questions[1], L"更改云盘缓存文件夹后需要重新登录，请点击确定继续。");
  EXPECT_EQ(std::wstring(app->Config().GetString(L"CacheRootPath").GetString()), temp.Path("newcache"));
  ASSERT_TRUE(engine.Last("SetDiskRoot").has_value());
  EXPECT_EQ(engine.Last("SetDiskRoot")->a, temp.Path("newcache/Cache/bob"));
  EXPECT_EQ(app->CachePath(), temp.Path("newcache/Cache/bob"));

  for (const wchar_t* gone : {L"/synced.txt", L"/done/a.txt", L"/done", L"/mixed/b.txt"})
    EXPECT_FALSE(Exists(Root() + gone)) << win::WideToUtf8(gone);
  // symlink_status looks at link.txt itself, where Exists would report on its target.
  for (const wchar_t* kept : {L"/waiting.txt", L"/uploading.txt", L"/conflict.txt", L"/unknown.txt", L"/mixed/new.txt",
                              L"/empty-local", L"/link.txt"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(win::WideToUtf8(Root() + kept)))) << win::WideToUtf8(kept);
  EXPECT_TRUE(Exists(outside));
}

// The engine runs on while the last question is open: a synced file the user edits then is
// a change not synced yet and stays, whatever the listing said of it.
TEST_F(CacheFolderTest, ASyncedFileEditedBeforeTheEngineStopsStays) {
  SignIn();
  Plant(Root() + L"/edited.txt", skyapi::kItemSynced);
  Plant(Root() + L"/same.txt", skyapi::kItemSynced);
  Plant(Root() + L"/touched.txt", skyapi::kItemSynced);
  // Replaces the fixture's box, so the answers list plays no part here. The edits are made inside
  // the last question, and the engine's states are left at synced.
  app->SetQuestionBox([this](const std::wstring& text, const std::wstring&, UINT) {
    questions.push_back(text);
    if (text == L"更改云盘缓存文件夹后需要重新登录，请点击确定继续。") {
      std::ofstream(win::WideToUtf8(Root() + L"/edited.txt"), std::ios::app) << " and more";
      const fs::path touched(win::WideToUtf8(Root() + L"/touched.txt"));
      // Only the time changes and the size stays the same, so comparing sizes alone would miss
      // this edit. The five seconds keep the difference visible on a coarse file clock.
      fs::last_write_time(touched, fs::last_write_time(touched) + std::chrono::seconds(5));
      return IDOK;
    }
    return IDYES;
  });
  chosen = temp.Path("newcache");
  EXPECT_EQ(app->ChangeCacheFolder(nullptr), 1);
  // The untouched file proves that the clearing did run.
  EXPECT_FALSE(Exists(Root() + L"/same.txt"));
  EXPECT_TRUE(Exists(Root() + L"/edited.txt"));
  EXPECT_TRUE(Exists(Root() + L"/touched.txt"));
}

TEST_F(CacheFolderTest, ACancelledOrRefusedChangeLeavesEverythingAsItWas) {
  SignIn();
  Plant(Root() + L"/synced.txt", skyapi::kItemSynced);
  // An existing "Cache" folder below the chosen one is what brings up the overwrite question.
  fs::create_directories(win::WideToUtf8(temp.Path("used/Cache")));
  // A result of 1 does not mean the folder was moved: cancelling the picker or answering No to the
  // first question gives 1 too, while declining the overwrite or choosing the backup folder gives
  // 0.
  const struct {
    std::wstring chosen;
    std::vector<int> answers;
    int result;
    std::wstring lastQuestion;
  } cases[] = {
      {L"", {}, 1, L""},                                        // the picker was cancelled
      {temp.Path("engine") + L"/", {}, 1, L""},                 // the folder it is already
      {temp.Path("other"), {IDNO}, 1, L"您确定要更改云盘文件位置吗？"},
      {temp.Path("used"), {IDYES, IDNO}, 0, L"该位置已经存在云盘缓存文件夹，将会覆盖该文件夹。\n\n您确定要覆盖吗？"},
      {temp.Path("我的自动备份文件夹"), {IDYES, IDOK}, 0, L"不能设置自动备份目录为缓存文件夹。"},
  };
  for (const auto& c : cases) {
    questions.clear();
    chosen = c.chosen;
    answers = c.answers;
    EXPECT_EQ(app->ChangeCacheFolder(nullptr), c.result) << win::WideToUtf8(c.chosen);
    EXPECT_EQ(questions.empty() ? std::wstring() : questions.back(), c.lastQuestion) << win::WideToUtf8(c.chosen);
  }
  // A recorded SetDiskRoot is accepted as long as it names the present root; has_value comes first
  // because the record may be absent.
  EXPECT_FALSE(engine.Last("SetDiskRoot").has_value() && engine.Last("SetDiskRoot")->a != Root());
  EXPECT_TRUE(Exists(Root() + L"/synced.txt"));
  EXPECT_NE(std::wstring(app->Config().GetString(L"CacheRootPath").GetString()), temp.Path("other"));
}

// The folder it is already, spelled another way, is no change: nothing is asked, the engine
// keeps its root and the mirror keeps its files (the move onto itself used to clear the
// mirror as the old one).
TEST_F(CacheFolderTest, TheSameFolderSpelledAnotherWayIsNoChange) {
  SignIn();
  Plant(Root() + L"/synced.txt", skyapi::kItemSynced);
  Folder(Root() + L"/done", skyapi::kItemSynced);
  Plant(Root() + L"/done/a.txt", skyapi::kItemSynced);
  // Must exist on disk for the ".." in the second spelling to resolve.
  fs::create_directories(win::WideToUtf8(temp.Path("elsewhere")));
  fs::create_directory_symlink(win::WideToUtf8(temp.Path("engine")), win::WideToUtf8(temp.Path("link")));
  const std::wstring spellings[] = {
      temp.Path("engine") + L"//",
      temp.Path("elsewhere") + L"/../engine",
      temp.Path("engine") + L"/./",
      temp.Path("link"),
      temp.Path("link") + L"/../link/",
  };
  for (const std::wstring& spelling : spellings) {
    questions.clear();
    chosen = spelling;
    // Enough consent for a whole move, so a spelling wrongly taken for a new folder would go
    // through and fail the checks below.
    answers = {IDYES, IDYES, IDOK};
    EXPECT_EQ(app->ChangeCacheFolder(nullptr), 1) << win::WideToUtf8(spelling);
    EXPECT_TRUE(questions.empty()) << win::WideToUtf8(spelling);
    EXPECT_FALSE(engine.Last("SetDiskRoot").has_value() && engine.Last("SetDiskRoot")->a != Root())
        << win::WideToUtf8(spelling);
  }
  for (const wchar_t* kept : {L"/synced.txt", L"/done/a.txt"}) EXPECT_TRUE(Exists(Root() + kept)) << win::WideToUtf8(kept);
  EXPECT_NE(std::wstring(app->Config().GetString(L"CacheRootPath").GetString()), temp.Path("link"));
}

TEST_F(CacheFolderTest, TheMirrorRootIsKeptAndUsableOnlyWhenItIsOrCanBeAFolder) {
  std::ofstream(win::WideToUtf8(temp.Path("plain"))) << "x";
  const struct {
    std::wstring path;
    int usable;
  } cases[] = {
      {L"", 0},
      {temp.Path("engine"), 1},            // exists
      {temp.Path("deep/er/mirror"), 1},    // made with its parents
      {temp.Path("plain"), 0},             // a file
      {temp.Path("plain/below"), 0},       // below a file: cannot be made
  };
  for (const auto& c : cases) {
    // Made again in each round, so the "exists" row does not depend on what sign-in or an earlier
    // row left behind.
    fs::create_directories(win::WideToUtf8(temp.Path("engine")));
    EXPECT_EQ(app->SetCachePath(c.path), c.usable) << win::WideToUtf8(c.path);
    // Holds for the refused paths too: a result of 0 does not bring the previous path back.
    EXPECT_EQ(app->CachePath(), c.path) << "kept as given";
    if (c.usable) EXPECT_TRUE(fs::is_directory(win::WideToUtf8(c.path)));
  }
}

TEST_F(CacheFolderTest, TheCachePathLosesItsTrailingSlashes) {
  EXPECT_EQ(CTaveloApp::NormaliseCachePath(L"/data/cache//"), L"/data/cache");
  // The root keeps its only slash, since stripping it would leave an empty path.
  EXPECT_EQ(CTaveloApp::NormaliseCachePath(L"/"), L"/");
  EXPECT_EQ(CTaveloApp::NormaliseCachePath(L"/data"), L"/data");
}

}  // namespace
}  // namespace desk
