// Every dialog of the unit opened, shown and painted with a skin that has none of its
// pictures and text styles: each one builds its controls and texts as usual (plain
// controls), paints, lets the mouse reach every control it shows, and closes without a fault.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "dialogs/about_box.h"
#include "dialogs/create_dir.h"
#include "dialogs/create_shortcut.h"
#include "dialogs/disk_list.h"
#include "dialogs/dlg_com_tip.h"
#include "dialogs/dlg_com_waiting.h"
#include "dialogs/dlg_confirm.h"
#include "dialogs/download_finish.h"
#include "dialogs/open_file.h"
#include "dialogs/transfer_list.h"
#include "dialogs_test_support.h"
#include "transfer_list_fakes.h"
#include "ui/button.h"
#include "ui/skin_manager.h"

namespace {

class NoDirs : public ICreateDirServices {
 public:
  int GetGroupRole(const std::wstring&) override { return 2; }
  bool GroupEntryExists(const std::wstring&, const std::wstring&) override { return false; }
  int CreateGroupDir(const std::wstring&, const std::wstring&) override { return 0; }
  std::wstring MakeUniqueName(const std::wstring& path) override { return path; }
  bool SafeBoxRemotePath(const std::wstring&, std::wstring&) override { return false; }
  bool SafeBoxEntryExists(const std::wstring&) override { return false; }
  int CreateSafeBoxDir(const std::wstring&) override { return 0; }
};

struct Case {
  const char* name;
  std::function<std::unique_ptr<CComSkinDialog>()> open;
  int textId;                // a control whose text the dialog sets
  const wchar_t* text;       // that text
};

// The dialog's window, made as the modal run would make it; null when it could not be.
template <class T>
std::unique_ptr<CComSkinDialog> Plain(std::unique_ptr<T> dlg) {
  if (dlg->Create(nullptr, L"plain", WS_POPUP, 0, 100, 100, 10, 10) == nullptr) return nullptr;
  return dlg;
}

}  // namespace

TEST(MissingSkin, EveryDialogBuildsItsPlainControlsAndPaints) {
  dlgtest::UseDefaultSkin();  // the application and the window layer
  CSkinManager empty;
  empty.LoadSkin(L"/nonexistent-skin-folder", L"");
  CComSkinDialog::SetSkin(&empty);
  NoDirs dirs;
  dlgtest::FakeEngine engine;
  dlgtest::FakeHost host;
  CDlgSyncDetail::ResetTables();
  const Case cases[] = {
      {"confirm",
       [] {
         auto d = std::make_unique<CDlgConfirm>();
         d->SetMessage(L"确定吗？");
         d->SetExtraText(L"update_sts_warning.png");
         d->SetCaptionText(L"保留临时文件，方便下次续传。");
         return Plain(std::move(d));
       },
       CDlgConfirm::kMessage, L"确定吗？"},
      {"tip",
       [] {
         auto d = std::make_unique<CDlgComTip>();
         d->SetSize(300, 110);
         d->SetPosition(100, 100);
         d->SetMessage(L"文件已保存到云盘");
         d->SetTakeFocus(0);
         if (!d->Create(nullptr)) return std::unique_ptr<CComSkinDialog>();
         d->Show();
         return std::unique_ptr<CComSkinDialog>(std::move(d));
       },
       CDlgComTip::kMessage, L"文件已保存到云盘"},
      {"waiting",
       [] {
         auto d = std::make_unique<CDlgComWaiting>();
         d->SetWaitText(L"正在切换，请稍候...", 30000);
         d->SetBackgroundImage(L"player\\bg_waiting.png");
         d->SetAnimation(L"player\\loading.png", 12);
         return Plain(std::move(d));
       },
       CDlgComWaiting::kText, L"正在切换，请稍候..."},
      {"new folder",
       [&dirs] {
         auto d = std::make_unique<CDlgCreateDir>(nullptr, &dirs);
         d->SetMode(CDlgCreateDir::kGroup);
         d->SetGroupTarget(L"g1", L"/");
         return Plain(std::move(d));
       },
       CDlgCreateDir::kName, L"新建文件夹"},
      {"shortcut",
       [] { return Plain(std::make_unique<CDlgCreateShortCut>(nullptr, nullptr)); },
       CDlgCreateShortCut::kYes, L"是"},
      {"disk list",
       [] {
         auto d = std::make_unique<CDlgDiskList>();
         d->SetPrompt(L"请选择云盘缓存文件保存的位置：");
         d->SetDataRoot(L"/data/VexaCloudUI");
         return Plain(std::move(d));
       },
       CDlgDiskList::kPrompt, L"请选择云盘缓存文件保存的位置："},
      {"download finished",
       [] { return Plain(std::make_unique<CDlgDownloadFinish>()); },  // no items: the product icon
       CDlgDownloadFinish::kStatus, L"已经下载完成。"},
      {"open file",
       [] {
         auto d = std::make_unique<CDlgOpenFile>(nullptr, nullptr);
         d->AddFile(L"/cache/g1/a.txt", L"");
         return Plain(std::move(d));
       },
       CDlgOpenFile::kCancel, L"取消"},
      {"about",
       [] { return Plain(std::make_unique<CAboutDlg>()); },
       CComSkinDialog::kFrameTitle, L"关于"},
      {"placeholder",
       [] { return Plain(std::make_unique<CDlgBuilding>()); },
       CDlgBuilding::kLabel, L""},
      {"transfer list",
       [&] {
         auto d = std::make_unique<CDlgSyncDetail>(&host);
         d->SetCloud(&engine);
         if (!d->CreateWindowFor(nullptr)) return std::unique_ptr<CComSkinDialog>();
         d->ShowAndRefresh();
         return std::unique_ptr<CComSkinDialog>(std::move(d));
       },
       CComSkinDialog::kFrameTitle, L"传输列表"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CComSkinDialog> dlg = c.open();
    ASSERT_NE(dlg, nullptr) << c.name;
    const HWND hwnd = dlg->GetHWND();
    ASSERT_TRUE(IsWindow(hwnd)) << c.name;
    CUIControl* control = dlg->GetControl(c.textId);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(std::wstring(control->GetText().GetData()), c.text) << c.name;
    // Plain controls: a button has no picture when its skin has none.
    for (int id : {1001, 1002, 1003, 1004, 1005, 1006})
      if (auto* button = dynamic_cast<CUIButton*>(dlg->GetControl(id))) EXPECT_EQ(button->GetImage().pImage, nullptr) << c.name << " " << id;
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    dlgtest::PumpOnce();
    EXPECT_TRUE(IsWindow(hwnd)) << c.name;
    // The plain controls lie where the skinned ones do: the mouse reaches each of them.
    uitest::ExpectEveryControlTakesItsClicks(dlg->GetPaintManager(), c.name);
    DestroyWindow(hwnd);
    dlgtest::PumpOnce();
  }
  CComSkinDialog::SetSkin(&dlgtest::DefaultSkin());
}
