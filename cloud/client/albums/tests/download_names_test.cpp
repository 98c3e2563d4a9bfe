// Names of downloaded album photos: the conflict question and the next free "name(n).ext".
#include <filesystem>
#include <fstream>

#include "album_test_support.h"
#include "albums/download_names.h"
#include "dialogs/file_operate_prompt.h"

using namespace album_test;
namespace fs = std::filesystem;

namespace {

// Checks the download naming functions against small real files in a scratch folder. The fixture
// installs a recording prompt for each test; it hands back a scripted answer and tick and keeps
// the texts it was given, so a test sees both the decision and whether the question was put. The
// number counter and the answer for all belong to the caller and carry over from call to call.
class RecordingPrompt : public IFileOperatePrompt {
 public:
  int Run(HWND, const FileOperatePromptTexts& texts, bool& checked) override {
    asked.push_back(texts);
    checked = tick;
    return answer;
  }
  std::vector<FileOperatePromptTexts> asked;
  int answer = 0;
  bool tick = false;
};

class DownloadNamesTest : public AlbumSession {
 protected:
  void SetUp() override {
    AlbumSession::SetUp();
    folder = roots.Root("SUITE_DATA_HOME") / "downloads";
    fs::create_directories(folder);
    SetAlbumFilePrompt(&prompt);
  }
  void TearDown() override {
    // The hook points at a member of this fixture, so it is cleared before the prompt is
    // destroyed.
    SetAlbumFilePrompt(nullptr);
    AlbumSession::TearDown();
  }
  void Touch(const std::string& name) { std::ofstream(folder / name) << "x"; }
  CString Folder() const { return CString(win::Utf8ToWide(folder.string()).c_str()); }

  fs::path folder;
  RecordingPrompt prompt;
};

TEST_F(DownloadNamesTest, TheNextFreeNumberIsTakenAndTheCounterNumbersOn) {
  // Number 1 is taken, so the first call gives 2 and leaves the counter at 3. No a(2).jpg is
  // created in between, yet the second call gives 3: the counter keeps the two names apart.
  Touch("a(1).jpg");
  int counter = 1;
  EXPECT_EQ(U8(MakeUniqueFileName(Folder(), L"a.jpg", counter)), "a(2).jpg");
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(U8(MakeUniqueFileName(Folder(), L"a.jpg", counter)), "a(3).jpg");  // on from where it stopped
  EXPECT_EQ(counter, 4);
  struct Case {
    const wchar_t* name;
    const char* unique;
  } cases[] = {
      {L"noext", "noext(1)"},
      {L"x.tar.gz", "x.tar(1).gz"},
      {L".jpg", ".jpg(1).jpg"},  // the extension at the very start is no base of its own
  };
  for (const Case& c : cases) {
    int n = 1;
    EXPECT_EQ(U8(MakeUniqueFileName(Folder(), c.name, n)), c.unique);
  }
}

TEST_F(DownloadNamesTest, NoFreeNumberBelow1024FailsInsteadOfGivingTheTakenName) {
  // Starting at 1000 keeps the setup to 24 files, 1000 to 1023.
  for (int n = 1000; n < 1024; ++n) Touch("b(" + std::to_string(n) + ").png");
  int counter = 1000;
  EXPECT_TRUE(MakeUniqueFileName(Folder(), L"b.png", counter).IsEmpty());
  // No b(2000).png exists; a counter past the limit is enough for an empty name.
  int past = 2000;
  EXPECT_TRUE(MakeUniqueFileName(Folder(), L"b.png", past).IsEmpty());
}

TEST_F(DownloadNamesTest, AConflictIsAskedUnlessThereIsNoneOrAnAnswerForAll) {
  int all = 0;
  EXPECT_EQ(AskReplaceDownloadedFile(nullptr, Folder(), L"/cloud/none.jpg", true, &all), -1);
  EXPECT_TRUE(prompt.asked.empty());

  Touch("p.jpg");
  // Answer 1 with a tick is stored in all. Answer 2 gives 3 and leaves all at 0 even when ticked;
  // 3 is also the result without a prompt below.
  struct Case {
    int answer;
    bool tick;
    int result;
    int all;
  } cases[] = {{0, false, 0, 0}, {1, true, 1, 1}, {2, true, 3, 0}};
  for (const Case& c : cases) {
    prompt.answer = c.answer;
    prompt.tick = c.tick;
    all = 0;
    EXPECT_EQ(AskReplaceDownloadedFile(nullptr, Folder(), L"/elsewhere/p.jpg", true, &all), c.result);
    EXPECT_EQ(all, c.all);
  }
  ASSERT_EQ(prompt.asked.size(), 3u);
  EXPECT_EQ(prompt.asked[0].message, L"发现同名文件，您要使用正在下载的文件替换它吗？");
  EXPECT_EQ(prompt.asked[0].firstChoice, L"替换");
  EXPECT_EQ(prompt.asked[0].secondChoice, L"跳过");
  EXPECT_EQ(prompt.asked[0].item, L"p.jpg");
  EXPECT_EQ(prompt.asked[0].detail, Folder().str());
  all = 1;  // an answer for all was given before: reused, not asked
  EXPECT_EQ(AskReplaceDownloadedFile(nullptr, Folder(), L"p.jpg", true, &all), 4);
  EXPECT_EQ(prompt.asked.size(), 3u);
  SetAlbumFilePrompt(nullptr);  // no prompt window: as if closed
  EXPECT_EQ(AskReplaceDownloadedFile(nullptr, Folder(), L"p.jpg", false, nullptr), 3);
}

TEST_F(DownloadNamesTest, AnEmptyFolderMeansTheAlbumFileCache) {
  const CString cache = manager.GetFileCacheFolder();
  fs::create_directories(win::WideToUtf8(cache.view()));
  std::ofstream(win::WideToUtf8(cache.view()) + "/c.jpg") << "x";
  int counter = 1;
  // A number already in the name is not counted on: "c(1)" is the base and gets its own "(1)".
  EXPECT_EQ(U8(MakeUniqueFileName(L"", L"c(1).jpg", counter)), "c(1)(1).jpg");
  EXPECT_EQ(AskReplaceDownloadedFile(nullptr, L"", L"c.jpg", false, nullptr), 0);
  EXPECT_EQ(AskReplaceDownloadedFile(nullptr, L"", L"d.jpg", false, nullptr), -1);
}

TEST(DownloadFileName, OnlyPlainNamesFromTheServiceNameADownload) {
  EXPECT_EQ(U8(DownloadFileName(L"IMG_1.JPG")), "IMG_1.JPG");
  // Both kinds of separator are refused, and the result is empty rather than a trimmed name.
  for (const wchar_t* bad : {L"", L".", L"..", L"../x.jpg", L"a/b.jpg", L"a\\b.jpg"})
    EXPECT_TRUE(DownloadFileName(bad).IsEmpty()) << U8(bad);
}

}  // namespace
