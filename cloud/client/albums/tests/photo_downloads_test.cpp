// Batches of photo downloads: names within the batch, conflicts with the folder answered
// once for all or one by one, a cancel that stops the rest, names that stay in the folder.
#include <filesystem>
#include <fstream>

#include "album_test_support.h"
#include "albums/album_message_box.h"
#include "albums/download_names.h"
#include "albums/photo_downloads.h"
#include "dialogs/file_operate_prompt.h"
#include "ui/skin_manager.h"
#include "ui_test_support.h"

using namespace album_test;
namespace fs = std::filesystem;

namespace {

class ScriptedPrompt : public IFileOperatePrompt {
 public:
  int Run(HWND, const FileOperatePromptTexts& texts, bool& checked) override {
    asked.push_back(win::WideToUtf8(texts.item));
    const auto [answer, tick] = script.empty() ? std::pair{2, false} : script.front();
    if (!script.empty()) script.erase(script.begin());
    checked = tick;
    return answer;
  }
  std::vector<std::pair<int, bool>> script;  // answer, apply to all
  std::vector<std::string> asked;
};

class PhotoDownloadsTest : public AlbumSession {
 protected:
  void SetUp() override {
    AlbumSession::SetUp();
    Start();
    SetAlbumFilePrompt(&prompt);
    dir = roots.Root("SUITE_DATA_HOME") / "downloads";
    fs::create_directories(dir);
  }
  void TearDown() override {
    SetAlbumFilePrompt(nullptr);
    AlbumSession::TearDown();
  }
  CString Folder() const { return CString(win::Utf8ToWide(dir.string()).c_str()); }
  void Touch(const std::string& name) { std::ofstream(dir / name) << "old"; }
  PhotoDownloadStart Recorder() {
    return [this](const PhotoDownloadItem& item, const CString& folder, const CString& name) {
      std::string where = U8(folder) == dir.string() ? "" : U8(folder).substr(dir.string().size() + 1) + "/";
      started.push_back(U8(item.photoId) + " " + where + U8(name));
    };
  }
  static PhotoDownloadItem Item(const wchar_t* nid, const wchar_t* name, const wchar_t* album = L"") {
    return PhotoDownloadItem{L"x1", nid, album, name, 100};
  }

  fs::path dir;
  ScriptedPrompt prompt;
  std::vector<std::string> started;
};

TEST_F(PhotoDownloadsTest, NamesRepeatedInTheBatchAreNumberedAndToastedOverTheOwner) {
  EnsureUiTestApp();
  const char* build = std::getenv("SUITE_BINARY_DIR");
  GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build) + "/bin").c_str(), L"");
  UiTestHost owner;
  ASSERT_NE(owner.Create(nullptr, L"view", WS_OVERLAPPEDWINDOW, 0, 0, 0, 600, 400), nullptr);
  const int n = DownloadPhotoBatch(
      owner.GetHWND(),
      {Item(L"n1", L"a.jpg"), Item(L"n2", L"a.jpg"), Item(L"n3", L"A.JPG"), Item(L"n4", L"b.jpg"),
       Item(L"n5", L"../up.jpg"), Item(L"n6", L"a.jpg", L"旅行")},
      Folder(), Recorder());
  EXPECT_EQ(n, 5);
  EXPECT_EQ(started, (std::vector<std::string>{"n1 a.jpg", "n2 a(2).jpg", "n3 A(3).JPG", "n4 b.jpg",
                                               "n6 旅行/a(4).jpg"}));
  EXPECT_TRUE(prompt.asked.empty());  // nothing of these names was in the folder
  CToastSkinWnd* toast = FindToastWindow();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(U8(CString(toast->GetControlText(L"LabelInfos").GetData())),
            "发现这一批下载的照片中有和a.jpg同名的文件，已为您自动重命名为a(4).jpg");
  DestroyWindow(toast->GetHWND());
  album_test::Pump();
}

TEST_F(PhotoDownloadsTest, FilesInTheFolderAreAskedAboutAndOneAnswerMayStandForAll) {
  Touch("b.jpg");
  Touch("c.jpg");
  Touch("d.jpg");
  Touch("e.jpg");
  // Skip b, replace c and tick "for all": d and e are replaced without a question.
  prompt.script = {{1, false}, {0, true}};
  EXPECT_EQ(DownloadPhotoBatch(nullptr, {Item(L"n1", L"b.jpg"), Item(L"n2", L"c.jpg"), Item(L"n3", L"d.jpg"),
                                         Item(L"n4", L"new.jpg"), Item(L"n5", L"e.jpg")},
                               Folder(), Recorder()),
            4);
  EXPECT_EQ(started, (std::vector<std::string>{"n2 c.jpg", "n3 d.jpg", "n4 new.jpg", "n5 e.jpg"}));
  EXPECT_EQ(prompt.asked, (std::vector<std::string>{"b.jpg", "c.jpg"}));

  // A cancel stops the batch: nothing after it goes.
  started.clear();
  prompt.asked.clear();
  prompt.script = {{2, false}};
  EXPECT_EQ(DownloadPhotoBatch(nullptr, {Item(L"m1", L"fresh.jpg"), Item(L"m2", L"b.jpg"), Item(L"m3", L"other.jpg")},
                               Folder(), Recorder()),
            1);
  EXPECT_EQ(started, (std::vector<std::string>{"m1 fresh.jpg"}));

  // The renamed second photo is asked about under its new name, which the folder holds.
  started.clear();
  prompt.asked.clear();
  Touch("f(2).jpg");
  prompt.script = {{1, false}};
  DownloadPhotoBatch(nullptr, {Item(L"k1", L"f.jpg"), Item(L"k2", L"f.jpg")}, Folder(), Recorder());
  EXPECT_EQ(started, (std::vector<std::string>{"k1 f.jpg", "k2 f(3).jpg"}));  // (2) is taken: the next free
  EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(PhotoDownloadsTest, DraggedPairsDownloadThePhotosTheModelKnows) {
  PhotoAblumEntry* album = store().AddAblum(Album(L"x1", L"A", 2), false, 6);
  album->EnsureLoaded();
  album->AddPhoto(std::make_unique<PhotoInfo>(Photo(L"n1")), -1);
  album->AddPhoto(std::make_unique<PhotoInfo>(Photo(L"n2")), -1);
  EXPECT_EQ(DownloadPhotoPairs(nullptr, {{L"x1", L"n1"}, {L"x1", L"gone"}, {L"x1", L"n2"}}, Folder(), Recorder()), 2);
  EXPECT_EQ(started, (std::vector<std::string>{"n1 IMG_n1.JPG", "n2 IMG_n2.JPG"}));
  EXPECT_EQ(DownloadPhotoPairs(nullptr, {{L"x1", L"gone"}}, Folder(), Recorder()), 0);
  // Through the model: each photo is a download of the controller.
  stats.clear();
  EXPECT_EQ(DownloadPhotoPairs(nullptr, {{L"x1", L"n1"}}, Folder()), 1);
  EXPECT_EQ(stats, (std::vector<int>{610}));
  manager.ResetTransfers();
}

}  // namespace
