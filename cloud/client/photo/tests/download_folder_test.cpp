// The download folder of album photos: the dialog opens on the last selected folder, a
// chosen folder becomes the last one, and the cloud mirror (its root or a folder under it)
// is refused with a message box.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/path_util.h"
#include "foundation/ui_config.h"
#include "photo/picture_files.h"
#include "suite_roots.h"
#include "ui/control.h"
#include "ui/message_box.h"
#include "win/folderbrowse.h"
#include "win/text.h"
#include "win/user.h"

using namespace skydesk;
namespace fs = std::filesystem;

namespace {

CString Wide(const fs::path& path) { return CString(win::Utf8ToWide(path.string()).c_str()); }

// Message boxes shown while a pick runs: each is read and closed from a timer.
struct SeenBoxes {
  static inline std::vector<std::wstring> texts;
  static inline std::vector<std::wstring> captions;
  static void CloseOpenBox(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = FindWindowW(L"MessageBoxWnd", nullptr);
    if (box == nullptr) return;
    auto* wnd = dynamic_cast<CMessageBoxWnd*>(static_cast<CWindowWnd*>(GetPropW(box, UI_WND_PROP)));
    if (wnd == nullptr) return;
    CUIControl* text = wnd->GetPaintManager().FindControlById(4);
    texts.push_back(text != nullptr ? std::wstring(text->GetText().GetData()) : std::wstring());
    wchar_t caption[64] = {};
    GetWindowTextW(box, caption, 64);
    captions.push_back(caption);
    PostMessageW(box, WM_CLOSE, 0, 0);
  }
};

class DownloadFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = roots.Root("SUITE_DOCUMENTS_DIR");
    mirror = base / "Cache" / "bob";
    fs::create_directories(mirror / "相册");
    fs::create_directories(base / "Cache" / "bob2");
    fs::create_directories(base / "Pictures" / "albums");
    fs::create_directories(base / "last");
    GetAppDataDir(true);  // the settings file's folder
    config = std::make_unique<CUIConfig>();
    config->SetLastSelectFolder(Wide(base / "last"));
    SeenBoxes::texts.clear();
    SeenBoxes::captions.clear();
    timer = SetTimer(nullptr, 0, 20, &SeenBoxes::CloseOpenBox);
  }
  void TearDown() override {
    KillTimer(nullptr, timer);
    win::SetFolderBrowserDriver(nullptr);
  }
  // The browser picks `chosen` (cancels when empty), remembering the folder it opened on.
  void Choose(const fs::path& chosen) {
    win::SetFolderBrowserDriver([this, chosen](QFileDialog& d) {
      opened = d.directory().absolutePath().toStdString();
      if (chosen.empty()) {
        d.reject();
        return;
      }
      d.selectFile(QString::fromStdString(chosen.string()));
      static_cast<QDialog&>(d).accept();
    });
  }

  SuiteRoots roots;
  std::unique_ptr<CUIConfig> config;
  fs::path base, mirror;
  std::string opened;
  UINT_PTR timer = 0;
};

TEST_F(DownloadFolderTest, CancelAndAFolderWithoutAPathGiveNothingAndKeepTheLastFolder) {
  // A folder the browser can choose whose path is too long to be given back.
  fs::path deep = base;
  while (deep.string().size() < 300) deep /= std::string(40, 'd');
  fs::create_directories(deep);
  for (const fs::path& chosen : {fs::path(), deep}) {
    Choose(chosen);
    CString folder = L"unchanged";
    EXPECT_FALSE(PickDownloadFolder(nullptr, folder, *config, Wide(mirror))) << chosen;
    EXPECT_EQ(opened, (base / "last").string());
    EXPECT_EQ(config->GetLastSelectFolder(), Wide(base / "last"));
  }
  EXPECT_TRUE(SeenBoxes::texts.empty());
}

TEST_F(DownloadFolderTest, TheMirrorAndFoldersUnderItAreRefusedWithAMessage) {
  for (const fs::path& chosen : {mirror, mirror / "相册"}) {
    Choose(chosen);
    CString folder;
    EXPECT_FALSE(PickDownloadFolder(nullptr, folder, *config, Wide(mirror) + L"/")) << chosen;
    EXPECT_EQ(folder, Wide(chosen));
  }
  ASSERT_EQ(SeenBoxes::texts.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(SeenBoxes::texts[i], L"为了防止误操作，不支持下载相册至云盘缓存目录。");
    EXPECT_EQ(SeenBoxes::captions[i], L"Vexa云盘");
  }
}

TEST_F(DownloadFolderTest, AnAllowedFolderIsGivenAndBecomesTheLastSelectedOne) {
  // A sibling whose name only begins with the mirror's is no folder of the mirror.
  for (const fs::path& chosen : {base / "Pictures" / "albums", base / "Cache" / "bob2"}) {
    Choose(chosen);
    CString folder;
    EXPECT_TRUE(PickDownloadFolder(nullptr, folder, *config, Wide(mirror))) << chosen;
    EXPECT_EQ(folder, Wide(chosen));
    EXPECT_EQ(config->GetLastSelectFolder(), Wide(chosen));
  }
  // The next pick opens there.
  Choose(fs::path());
  CString folder;
  EXPECT_FALSE(PickDownloadFolder(nullptr, folder, *config, Wide(mirror)));
  EXPECT_EQ(opened, (base / "Cache" / "bob2").string());
  EXPECT_TRUE(SeenBoxes::texts.empty());
}

}  // namespace
