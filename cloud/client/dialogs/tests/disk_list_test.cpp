// The drive picker: the preview by volume and the choice taken on OK.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "dialogs/disk_list.h"
#include "dialogs_test_support.h"
#include "ui/disk_list.h"

namespace {

// Opens the drive picker on two made-up volumes, one at the root and one at /media/data, and
// checks its preview, its result and its tile icons. OpenPicker hands over the prompt, paths and
// volumes before it creates the window, and each test installs the skin before calling it. Tests
// that close the dialog through a button or a tile pump messages until the window is gone and only
// then read GetResult and GetSelectedPath; the other tests destroy the window themselves.
std::vector<win::VolumeEntry> Volumes() {
  win::VolumeEntry root, data;
  root.mountPoint = L"/";
  root.device = L"/dev/sda1";
  data.mountPoint = L"/media/data";
  data.device = L"/dev/sdb1";
  data.label = L"DATA";
  return {root, data};
}

// EXPECT rather than ASSERT checks the window here, because a fatal gtest assertion needs a
// function returning void.
std::unique_ptr<CDlgDiskList> OpenPicker() {
  auto dlg = std::make_unique<CDlgDiskList>();
  dlg->SetPrompt(L"请选择云盘缓存文件保存的位置：");
  dlg->SetStartPath(L"/");
  dlg->SetDataRoot(L"/home/u/VexaCloudUI");
  dlg->SetVolumes(Volumes());
  dlg->SetAppDataFolder(L"/home/u/.local/share/Vexa");
  EXPECT_NE(dlg->Create(nullptr, L"disks", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  dlgtest::Show(*dlg);
  return dlg;
}

}  // namespace

TEST(DiskList, ThePreviewFollowsTheChosenVolume) {
  dlgtest::UseDefaultSkin();
  auto dlg = OpenPicker();
  // Another volume than the application data's: the cache folder at its root.
  EXPECT_EQ(dlg->PreviewFor(L"/media/data"), L"/media/data/VexaCloudUI");
  // A trailing slash must not double the separator in the joined path.
  EXPECT_EQ(dlg->PreviewFor(L"/media/data/"), L"/media/data/VexaCloudUI");
  // The volume that holds the application data: that folder.
  EXPECT_EQ(dlg->PreviewFor(L"/"), L"/home/u/.local/share/Vexa");
  // Asking PreviewFor changes nothing on screen: with no tile pressed yet, the control still shows
  // the data root as it was given.
  EXPECT_EQ(dlg->GetControl(CDlgDiskList::kPreview)->GetText(), L"/home/u/VexaCloudUI");
  EXPECT_FALSE(dlg->GetControl(CDlgDiskList::kPreview)->IsEnabled());
  EXPECT_EQ(dlg->GetControl(CComSkinDialog::kFrameTitle)->GetText(), L"选择磁盘");
  DestroyWindow(dlg->GetHWND());
}

TEST(DiskList, OkTakesTheSelectedVolume) {
  dlgtest::UseDefaultSkin();
  auto dlg = OpenPicker();
  auto* list = dynamic_cast<CUIDiskList*>(dlg->GetControl(CDlgDiskList::kList));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  // A press on the second volume's tile chooses it.
  uitest::PressThroughTheWindow(dlg->GetPaintManager(), list->GetItemAt(1),
                                dlgtest::ControlPlace(*dlg, CDlgDiskList::kList) + ", tile 1", NotifyClick, false);
  EXPECT_EQ(list->GetSelectedDrive(), L"/media/data");
  EXPECT_EQ(dlg->GetControl(CDlgDiskList::kPreview)->GetText(), L"/media/data/VexaCloudUI");
  dlgtest::Click(*dlg, CDlgDiskList::kOk);
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(dlg->GetResult(), IDOK);
  EXPECT_EQ(dlg->GetSelectedPath(), L"/media/data");
  // The assignment also deletes the first picker, whose window is already gone. Cancelling must
  // leave the start path "/" as the selected path.
  dlg = OpenPicker();
  dlgtest::Click(*dlg, CDlgDiskList::kCancel);
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(dlg->GetResult(), IDCANCEL);
  EXPECT_EQ(dlg->GetSelectedPath(), L"/");
}

TEST(DiskList, ADoubleClickOnATileTakesItsVolume) {
  dlgtest::UseDefaultSkin();
  auto dlg = OpenPicker();
  auto* list = dynamic_cast<CUIDiskList*>(dlg->GetControl(CDlgDiskList::kList));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  list->SelectDrive(L"/media/data");  // the first click of the two
  // The activation goes straight to Notify with the tile as its sender, so no double-click timing
  // takes part.
  TNotifyUI msg;
  msg.Type = NotifyItemActivate;
  msg.pSender = list->GetItemAt(1);
  ASSERT_NE(msg.pSender, nullptr);
  ASSERT_NE(msg.pSender->GetParent(), nullptr);
  dlg->Notify(msg);
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(dlg->GetResult(), IDOK);
  EXPECT_EQ(dlg->GetSelectedPath(), L"/media/data");
}

// Each tile shows the icon the icon theme has for its volume's kind of drive: the mount point
// "/" the theme's hard disk; a volume the shell cannot look at ("/media/data" is not there)
// none, its name then starting at the tile's edge.
TEST(DiskList, TilesShowTheirDrivesIconFromTheIconTheme) {
  namespace fs = std::filesystem;
  // The process id keeps parallel runs apart. SUITE_RUNTIME_DIR must be set, as a path cannot be
  // built from a null pointer.
  const fs::path data = fs::path(std::getenv("SUITE_RUNTIME_DIR")) / ("disk-icons-" + std::to_string(getpid()));
  const fs::path devices = data / "icons" / "DiskTest" / "48x48" / "devices";
  fs::create_directories(devices);
  QImage disk(48, 48, QImage::Format_ARGB32);
  disk.fill(QColor(250, 0, 200));
  ASSERT_TRUE(disk.save(QString::fromStdString((devices / "drive-harddisk.png").string())));
  // Both variables are set before the picker opens, so that its icon lookup finds this theme.
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("SUITE_ICON_THEME", "DiskTest", 1);

  dlgtest::UseDefaultSkin();
  auto dlg = OpenPicker();
  auto* list = dynamic_cast<CUIDiskList*>(dlg->GetControl(CDlgDiskList::kList));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  auto* root = static_cast<CUIDiskListElement*>(list->GetItemAt(0));
  auto* absent = static_cast<CUIDiskListElement*>(list->GetItemAt(1));
  ASSERT_NE(root->GetIconImage().pImage, nullptr);
  EXPECT_EQ(root->GetIconImage().pImage->GetWidth(), 48u);
  EXPECT_EQ(absent->GetIconImage().pImage, nullptr);

  ShowWindow(dlg->GetHWND(), SW_SHOWNOACTIVATE);
  InvalidateRect(dlg->GetHWND(), nullptr, FALSE);
  // The condition is never true, so this pumps for the full 150 ms and gives the window time to
  // paint.
  dlgtest::PumpUntil([] { return false; }, std::chrono::milliseconds(150));
  const QImage surface = win::SurfaceOf(dlg->GetHWND());
  const RECT tile = root->GetPos();
  // Samples the middle of the icon: 5 pixels of margin plus half of 48, so a tile starting at x =
  // 10 is read at x = 39, halfway down.
  const QRgb icon = surface.pixel(tile.left + 5 + 24, (tile.top + tile.bottom) / 2);
  EXPECT_EQ(QColor(icon), QColor(250, 0, 200));
  const RECT other = absent->GetPos();
  EXPECT_NE(QColor(surface.pixel(other.left + 5 + 24, (other.top + other.bottom) / 2)), QColor(250, 0, 200));
  DestroyWindow(dlg->GetHWND());
  fs::remove_all(data);
}
