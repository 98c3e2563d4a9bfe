#include <algorithm>
// Virtual folders and view roots, path mapping, the view-membership rule, the upload rule
// of the category folders, and switching the views.
#include <filesystem>

#include "binding/virtual_paths.h"
#include "binding_support.h"

namespace desk::testing {
namespace {

TEST(VirtualPaths, NamesAndRootsAreRecognisedExactly) {
  const std::wstring documents = L"资料分类/文档";
  EXPECT_EQ(CategoryFolderPath(0), documents);
  EXPECT_TRUE(IsCategoryOrVirtualPath(documents));
  EXPECT_FALSE(IsCategoryOrVirtualPath(documents + L"/"));  // exact comparison
  EXPECT_TRUE(IsCategoryRootPath(L"资料分类/"));          // trailing "/" ignored
  EXPECT_TRUE(IsRecycleBinPath(L"云盘回收站//"));
  EXPECT_TRUE(IsPhotosFolderName(L" 照片 "));
  EXPECT_TRUE(IsSearchResultPath(L"\"word\"搜索结果"));
  EXPECT_FALSE(IsSearchResultPath(L"搜索结果"));
  EXPECT_EQ(GetViewRootDisplayName(L"?safebox"), L"保险箱");
  EXPECT_EQ(GetViewRootDisplayName(L"?other"), L"");
  EXPECT_EQ(GetViewRootDisplayName(nullptr), L"");
  EXPECT_TRUE(IsViewRoot(L"?"));
  EXPECT_FALSE(IsViewRoot(L""));
  EXPECT_FALSE(IsViewRoot(nullptr));
  EXPECT_EQ(GetCategoryRootPath(L"?music"), L"资料分类/音乐");
  EXPECT_EQ(GetCategoryRootPath(L"?category"), L"资料分类");
  EXPECT_EQ(GetCategoryRootPath(L"?x"), L"");
  EXPECT_TRUE(IsPlayableVideo(L"/a/clip.MP4"));
  EXPECT_FALSE(IsPlayableVideo(L"/a/clip.ogg"));
  EXPECT_FALSE(IsPlayableVideo(L"/a/noext"));
  EXPECT_TRUE(IsAtOrUnder(L"/A/b/", L"/a"));
  EXPECT_FALSE(IsAtOrUnder(L"/ab", L"/a"));
}

// ASCII letters fold, nothing else does; a prefix longer than the text never matches.
TEST(VirtualPaths, PrefixesCompareWithoutAsciiCase) {
  const struct {
    const wchar_t* text;
    const wchar_t* prefix;
    bool starts;
  } cases[] = {
      {L"/Disk/A.txt", L"/disk/a", true}, {L"/disk", L"/DISK", true},  {L"/d", L"/disk", false},
      {L"abc", L"", true},                {L"", L"", true},            {L"", L"a", false},
      {L"/Ä/x", L"/ä", false},            {L"/ä/x", L"/ä", true},      {L"/a_b", L"/A-", false},
  };
  for (const auto& c : cases) EXPECT_EQ(StartsWithNoCase(c.text, c.prefix), c.starts) << win::WideToUtf8(c.text);
}

class PathsTest : public BindingTest {};

TEST_F(PathsTest, CategoriesComeFromTheExtensionListsWithTheirBlanks) {
  EXPECT_EQ(binding->GetFileTypeCategory(L"*.DOC"), 0);
  EXPECT_EQ(binding->GetFileTypeCategory(L"*.png"), 1);
  EXPECT_EQ(binding->GetFileTypeCategory(L"*.ogg"), -1);
  EXPECT_EQ(binding->GetFileTypeCategory(L"*.ogg "), 2);
  EXPECT_EQ(binding->GetFileTypeCategory(L"*.mp4"), 3);
  EXPECT_EQ(binding->GetCategoryIndex(L"资料分类/视频"), 3);
  EXPECT_EQ(binding->GetCategoryIndex(L"资料分类"), -1);
  EXPECT_EQ(binding->GetCategoryFolders().size(), 4u);
  EXPECT_EQ(binding->GetCategoryFilter(nullptr), root);
  const std::wstring search = L"\"red car\"搜索结果";
  EXPECT_EQ(binding->GetCategoryFilter(&search), L"red car");
  const std::wstring photos = L"照片";
  EXPECT_EQ(binding->GetCategoryFilter(&photos), L"*.bmp;*.jpg;*.jpeg;*.png;");
}

TEST_F(PathsTest, PathsMapBetweenTheMirrorTheCloudAndTheVirtualFolders) {
  EXPECT_EQ(binding->ToCloudPath(root), L"/");
  EXPECT_EQ(binding->ToCloudPath(root + L"/A/b.txt"), L"/A/b.txt");
  EXPECT_EQ(binding->ToCloudPath(L"/other/place"), L"/other/place");
  EXPECT_EQ(binding->ToCloudPath(root + L"2/x"), root + L"2/x");  // shares only a prefix
  EXPECT_EQ(binding->MapVirtualPath(L"资料分类/文档"), root + L"/文档");
  EXPECT_EQ(binding->MapVirtualPath(L"来自-浏览器"), root + L"/来自-浏览器");
  EXPECT_EQ(binding->MapVirtualPath(root), L"");
  EXPECT_EQ(binding->ToLocalPath(L"/a/b"), root + L"/a/b");
  EXPECT_EQ(binding->ToLocalPath(root + L"/a"), root + L"/a");
  EXPECT_EQ(binding->GetDisplayPath(root + L"/a"), L"所有文件/a");
  EXPECT_EQ(binding->GetDisplayPath(L"\"x\"搜索结果"), L"搜索结果");
  EXPECT_EQ(binding->GetDisplayPath(L"/elsewhere"), L"/elsewhere");
}

TEST_F(PathsTest, AnItemBelongsToTheViewAsADirectChildOrByItsCategory) {
  EXPECT_EQ(binding->IsInCurrentView(Item(At(L"a.txt"))), 0);
  EXPECT_EQ(binding->IsInCurrentView(Item(At(L"A/b.txt"))), 1);  // two levels below
  EXPECT_EQ(binding->IsInCurrentView(Item(root)), 1);
  EXPECT_EQ(binding->IsInCurrentView(Item(L"")), 1);
  ASSERT_EQ(binding->RefreshView(L"资料分类/音乐", 0), 1);
  EXPECT_EQ(engine->Last("ViewCategory")->a, kMusicExtFilter);
  EXPECT_EQ(binding->IsInCurrentView(Item(At(L"deep/x/song.mp3"))), 0);
  EXPECT_EQ(binding->IsInCurrentView(Item(At(L"song.ogg"))), 1);
  EXPECT_EQ(binding->IsInCurrentView(Item(At(L"albums"), skyapi::kItemSynced, true)), 1);
  ASSERT_EQ(binding->RefreshView(L"来自-浏览器", 1), 1);
  EXPECT_EQ(engine->Last("ViewBrowserFolder")->a, L"来自-浏览器");
  EXPECT_EQ(binding->IsInCurrentView(Item(At(L"x/file.bin"))), 0);
  EXPECT_EQ(binding->IsInCurrentView(Item(At(L"x"), skyapi::kItemSynced, true)), 1);
}

TEST_F(PathsTest, TheMusicFolderRefusesOggAndTheVideoFolderTakesMp4) {
  const std::wstring ogg = temp.Path("in/a.ogg"), mp4 = temp.Path("in/b.mp4");
  WriteFile(ogg, "o");
  WriteFile(mp4, "v");
  std::wstring message;
  EXPECT_EQ(binding->CanUploadTo({ogg}, L"资料分类/音乐", message), 0);
  EXPECT_EQ(message, L"无法上传不属于该分类的文件");
  EXPECT_EQ(binding->CanUploadTo({temp.Path("in/none.mp4")}, L"资料分类/视频", message), 0);
  EXPECT_EQ(message, L"无效的文件");
  EXPECT_EQ(binding->CanUploadTo({temp.Path("in")}, L"资料分类/视频", message), 0);
  EXPECT_EQ(message, L"资料分类暂不支持文件夹操作，请在“我的云盘”中上传");
  // The real folder is made and the engine asked until it knows it.
  engine->Know(At(L"视频"), skyapi::kItemSynced, true);
  EXPECT_EQ(binding->CanUploadTo({mp4}, L"资料分类/视频", message), 1);
  EXPECT_TRUE(std::filesystem::is_directory(win::WideToUtf8(At(L"视频"))));
  EXPECT_EQ(binding->CanUploadTo({ogg}, root, message), 1);
  // A refusal becomes a tip.
  binding->CopyFilesIn({ogg}, L"资料分类/音乐", nullptr, nullptr);
  EXPECT_EQ(host.tips, std::vector<std::wstring>{L"无法上传不属于该分类的文件"});
}

TEST_F(PathsTest, RefreshViewOfAnUnknownFolderEndsAnEmptyUpdateAndKeepsTheView) {
  EXPECT_EQ(binding->RefreshView(At(L"nowhere/"), 0), 0);
  EXPECT_EQ(binding->GetViewPath(), root);
  // Read under the recorder's lock: the binding's worker notes progress meanwhile.
  EXPECT_TRUE(view.Wait([](ViewRecorder& v) {
    return v.resets == 1 && std::find(v.events.begin(), v.events.end(), "end 0  0") != v.events.end();
  }));
  engine->Know(At(L"docs"), skyapi::kItemSynced, true);
  binding->AbortUpdates();
  binding->SetEngineReady();
  EXPECT_EQ(binding->RefreshView(At(L"docs/"), 1), 1);
  EXPECT_EQ(binding->GetViewPath(), At(L"docs"));
  EXPECT_EQ(engine->Last("ViewDirectory")->a, At(L"docs"));
  EXPECT_EQ(engine->Last("ViewDirectory")->n, -1);
  EXPECT_FALSE(binding->IsUpdateAborted());
  EXPECT_FALSE(binding->IsEngineReady());
  EXPECT_EQ(binding->GetSessionUser(), L"bob");
  EXPECT_EQ(binding->RefreshView(root, 0), 1);
  EXPECT_EQ(engine->Last("ViewDirectory")->n, 1000);
}

TEST_F(PathsTest, AnExtensionBelongsToTheViewsCategoryOnlyInACategoryFolder) {
  EXPECT_EQ(binding->IsExtensionInViewCategory(L".anything"), 1);
  binding->RefreshView(L"资料分类/图片", 0);
  EXPECT_EQ(binding->IsExtensionInViewCategory(L".JPG"), 1);
  EXPECT_EQ(binding->IsExtensionInViewCategory(L"*.png"), 1);
  EXPECT_EQ(binding->IsExtensionInViewCategory(L".mp3"), 0);
  EXPECT_EQ(binding->IsExtensionInViewCategory(L""), 0);
}

}  // namespace
}  // namespace desk::testing
