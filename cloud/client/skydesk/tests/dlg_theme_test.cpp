// The skin chooser: its outline, the preview after 100 ms of rest and the way back 300 ms
// after leaving (on the layer's clock), a click that makes a theme current, stores it and
// hides the panel, and the panel's place under the skin button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QColor>

#include "binding_support.h"
#include "dialogs/skin_defaults.h"
#include "dialogs_test_support.h"
#include "scripted_main_host.h"
#include "skydesk/main_dlg.h"
#include "win/text.h"
#include "win/window.h"
#include "skin_package_fixture.h"
#include "skydesk/dlg_theme.h"
#include "win/time.h"

namespace desk {
namespace {

TEST(ThemeChooserShape, OutlineIsTheThirtySixPointPolygon) {
  const int W = 260, H = 170;
  const std::vector<POINT> expected{
      {12, 7},          {12, 8},          {10, 8},          {10, 9},          {9, 9},           {9, 10},
      {8, 10},          {8, 12},          {7, 12},          {7, H - 12},      {8, H - 12},      {8, H - 10},
      {9, H - 10},      {9, H - 9},       {10, H - 9},      {10, H - 8},      {12, H - 8},      {12, H - 7},
      {W - 12, H - 7},  {W - 12, H - 8},  {W - 10, H - 8},  {W - 10, H - 9},  {W - 9, H - 9},   {W - 9, H - 10},
      {W - 8, H - 10},  {W - 8, H - 12},  {W - 7, H - 12},  {W - 7, 12},      {W - 8, 12},      {W - 8, 10},
      {W - 9, 10},      {W - 9, 9},       {W - 10, 9},      {W - 10, 8},      {W - 12, 8},      {W - 12, 7}};
  const std::vector<POINT> got = ThemeRegionPoints(W, H);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, expected[i].x) << i;
    EXPECT_EQ(got[i].y, expected[i].y) << i;
  }
}

class ScriptedThemeHost : public IThemeHost {
 public:
  int CurrentThemeIndex() override { return current; }
  void SetThemeIndex(int index) override {
    current = index;
    stored.push_back(index);
  }
  void SendClickStat(const std::wstring& action, int from, int fangshi) override {
    stats.push_back(action + L"/" + std::to_wstring(from) + L"/" + std::to_wstring(fangshi));
  }
  int current = 0;
  std::vector<int> stored;
  std::vector<std::wstring> stats;
};

// A skin folder with the default package and five themes, each with its preview.
// A chosen theme sets the process-wide control and message-box pictures from the case's own
// skin; they are taken from the default skin again before that skin goes, or the check boxes
// and message boxes of later cases would draw pictures already freed.
void BackToTheDefaultSkin() {
  CComSkinDialog::SetSkin(&dlgtest::DefaultSkin());
  ApplyControlSkinDefaults();
  ApplyMessageBoxSkinDefaults();
}

class ThemeChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    const char* theme = "<theme><info name=\"T\"/><fonts><font key=\"setting_title\" fontsize=\"14\"/></fonts></theme>";
    const std::string preview = folder.Png(60, 40, 0xFF3366CC);
    // The default package of the build, so the panel wears the real skin.
    const char* build = std::getenv("SUITE_BINARY_DIR");
    std::filesystem::copy_file(std::string(build != nullptr ? build : ".") + "/bin/skin_std.stg",
                               folder.dir / "skin_std.stg");
    for (const char* name : {"t1.stg", "t2.stg", "t3.stg", "t4.stg", "t5.stg"})
      folder.Package(name, {{L"theme.xml", theme}, {L"thumbnail.png", preview}});
    skins.LoadSkin(folder.dir.wstring().c_str(), L"");
    skins.SelectTheme(0);
    CComSkinDialog::SetSkin(&skins);
    dlg = std::make_unique<CDlgTheme>(nullptr, host, nullptr);
    ASSERT_TRUE(dlg->Create());
  }
  void TearDown() override {
    if (dlg->GetHWND() != nullptr && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
    dlg.reset();
    BackToTheDefaultSkin();
  }
  void Send(TNotifyType type, int id) {
    TNotifyUI msg;
    msg.Type = type;
    msg.pSender = dlg->GetControl(id);
    ASSERT_NE(msg.pSender, nullptr) << id;
    dlg->Notify(msg);
  }
  std::vector<int> SelectedTiles() {
    std::vector<int> ids;
    for (int id = CDlgTheme::kFirstTile; id <= CDlgTheme::kLastTile; ++id)
      if (dlg->IsTileSelected(id)) ids.push_back(id);
    return ids;
  }

  skintest::SkinFolder folder;
  CSkinManager skins;
  ScriptedThemeHost host;
  std::unique_ptr<CDlgTheme> dlg;
};

TEST_F(ThemeChooserTest, TilesShowEveryThemePreviewAndTheirPlaces) {
  ASSERT_EQ(skins.GetThemeCount(), 6);
  EXPECT_EQ(SelectedTiles(), (std::vector<int>{1001}));
  for (int id = CDlgTheme::kFirstTile; id <= CDlgTheme::kLastTile; ++id) {
    auto* tile = dynamic_cast<CUIButton*>(dlg->GetControl(id));
    ASSERT_NE(tile, nullptr);
    EXPECT_NE(tile->GetIcon().pImage, nullptr) << id;
    const RECT pos = tile->GetPos();
    const int i = id - CDlgTheme::kFirstTile;
    EXPECT_EQ(pos.left, 6 + 8 + (i % 3) * 78) << id;
    EXPECT_EQ(pos.top, 6 + (i < 3 ? 30 : 90)) << id;
    EXPECT_EQ(pos.right - pos.left, 76);
    EXPECT_EQ(pos.bottom - pos.top, 60);
  }
  EXPECT_EQ(dlg->GetControl(CDlgTheme::kTitle)->GetText(), CStdString(L"更换皮肤"));
  auto* first = dynamic_cast<CUIButton*>(dlg->GetControl(CDlgTheme::kFirstTile));
  EXPECT_EQ(first->GetImage().nFrameCount, 2) << "the skin's tile frame";
  dlgtest::SaveWindowPicture(dlg->GetHWND(), "SKYDESK_PICTURES", "skin_chooser", true);
}

TEST_F(ThemeChooserTest, PointingPreviewsAfterARestAndLeavingGoesBackToTheCurrentTheme) {
  win::ManualClock clock(1000);
  Send(NotifyMouseEnter, 1003);
  EXPECT_EQ(dlg->PreviewIndex(), 2);
  EXPECT_EQ(SelectedTiles(), (std::vector<int>{1001, 1003}));
  clock.Advance(99);
  dlgtest::PumpOnce();
  EXPECT_EQ(skins.GetCurrentTheme(), 0) << "no preview before 100 ms of rest";
  clock.Advance(1);
  dlgtest::PumpOnce();
  EXPECT_EQ(skins.GetCurrentTheme(), 2);

  // A sweep over two tiles previews only the one the pointer rests on.
  Send(NotifyMouseEnter, 1004);
  clock.Advance(60);
  dlgtest::PumpOnce();
  Send(NotifyMouseEnter, 1005);
  clock.Advance(60);
  dlgtest::PumpOnce();
  EXPECT_EQ(skins.GetCurrentTheme(), 2) << "the tile passed over was not applied";
  clock.Advance(40);
  dlgtest::PumpOnce();
  EXPECT_EQ(skins.GetCurrentTheme(), 4);

  Send(NotifyMouseLeave, 1005);
  EXPECT_EQ(dlg->PreviewIndex(), -1);
  EXPECT_EQ(SelectedTiles(), (std::vector<int>{1001}));
  clock.Advance(299);
  dlgtest::PumpOnce();
  EXPECT_EQ(skins.GetCurrentTheme(), 4);
  clock.Advance(1);
  dlgtest::PumpOnce();
  EXPECT_EQ(skins.GetCurrentTheme(), 0);
  EXPECT_TRUE(host.stored.empty()) << "previews store nothing";
}

TEST_F(ThemeChooserTest, AClickMakesTheThemeCurrentStoresItAndHidesThePanel) {
  win::ManualClock clock(1000);
  const RECT button{500, 20, 520, 40};
  dlg->ShowBelow(button);
  RECT rc{0, 0, 0, 0};
  GetWindowRect(dlg->GetHWND(), &rc);
  EXPECT_EQ(rc.right, button.right);
  EXPECT_EQ(rc.top, button.bottom);
  EXPECT_EQ(rc.right - rc.left, CDlgTheme::kWidth);
  EXPECT_TRUE(IsWindowVisible(dlg->GetHWND()));

  // The pointer passes another tile on its way; the click wins over the pending preview.
  Send(NotifyMouseEnter, 1002);
  Send(NotifyMouseEnter, 1006);
  Send(NotifyClick, 1006);
  EXPECT_EQ(host.stored, (std::vector<int>{5}));
  EXPECT_EQ(skins.GetCurrentTheme(), 5);
  EXPECT_EQ(host.stats, (std::vector<std::wstring>{L"control/9/6"}));
  EXPECT_FALSE(IsWindowVisible(dlg->GetHWND()));
  EXPECT_EQ(SelectedTiles(), (std::vector<int>{1006}));
  clock.Advance(400);
  dlgtest::PumpOnce();
  EXPECT_EQ(skins.GetCurrentTheme(), 5);

  // The current theme chosen again: hidden again, still current.
  dlg->ShowBelow(button);
  Send(NotifyClick, 1006);
  EXPECT_EQ(skins.GetCurrentTheme(), 5);
  EXPECT_FALSE(IsWindowVisible(dlg->GetHWND()));

  // Losing activation hides the panel.
  dlg->ShowBelow(button);
  SendMessageW(dlg->GetHWND(), WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_FALSE(IsWindowVisible(dlg->GetHWND()));
}

// The panel closed by a click elsewhere while a tile's preview shows (or waits for its
// rest): the client goes back to the theme in use, not to the one only pointed at.
TEST_F(ThemeChooserTest, LosingActivationDuringAPreviewGoesBackToTheCurrentTheme) {
  win::ManualClock clock(1000);
  const RECT button{500, 20, 520, 40};
  // Shown (after its rest) or still waiting for it.
  const struct {
    int tile;
    UINT rest;
  } cases[] = {{1003, 100}, {1004, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tile);
    dlg->ShowBelow(button);
    // The pointer comes to rest on a tile.
    const RECT tile = dlg->GetControl(c.tile)->GetPos();
    QWidget* widget = win::WidgetOf(dlg->GetHWND());
    ASSERT_NE(widget, nullptr);
    const QPointF at((tile.left + tile.right) / 2, (tile.top + tile.bottom) / 2);
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    dlgtest::RunLoopMessages({});
    ASSERT_EQ(dlg->PreviewIndex(), c.tile - CDlgTheme::kFirstTile);
    clock.Advance(c.rest);
    dlgtest::PumpOnce();
    EXPECT_EQ(skins.GetCurrentTheme(), c.rest >= CDlgTheme::kPreviewDelayMs ? c.tile - CDlgTheme::kFirstTile : 0);
    SendMessageW(dlg->GetHWND(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(IsWindowVisible(dlg->GetHWND()));
    clock.Advance(400);
    dlgtest::PumpOnce();
    EXPECT_EQ(skins.GetCurrentTheme(), 0) << "the pointed-at theme stayed";
    EXPECT_EQ(dlg->PreviewIndex(), -1);
    EXPECT_EQ(SelectedTiles(), (std::vector<int>{1001}));
  }
  EXPECT_TRUE(host.stored.empty());
}

}  // namespace
}  // namespace desk

namespace desk {
namespace {

// The default skin of the build with its five themes: two choices in the chooser re-skin
// the main window's caption in the themes' colours.
TEST(ThemeChooserOverTheMainWindow, TwoChosenThemesReskinTheMainWindow) {
  testing::TempFolder temp;
  setenv("SUITE_CONFIG_HOME", win::WideToUtf8(temp.Path("config")).c_str(), 1);
  setenv("SUITE_DATA_HOME", win::WideToUtf8(temp.Path("data")).c_str(), 1);
  std::filesystem::create_directories(win::WideToUtf8(temp.Path("data/VexaCloudUI")));
  EnsureUiTestApp();
  StartupGdiplus();
  CSkinManager skins;
  const char* build = std::getenv("SUITE_BINARY_DIR");
  skins.LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
  ASSERT_EQ(skins.GetThemeCount(), 6) << "the default package and its five themes";
  skins.SelectTheme(0);
  CComSkinDialog::SetSkin(&skins);
  ScriptedHost mainHost;
  mainHost.config.SetUser(L"10001");
  CTaveloDlg main(&mainHost);
  ASSERT_TRUE(main.CreateMainWindow());
  ShowWindow(main.GetHWND(), SW_SHOWNOACTIVATE);
  ScriptedThemeHost host;
  CDlgTheme chooser(main.GetHWND(), host, &main);
  ASSERT_TRUE(chooser.Create());

  // A pixel of the caption band, away from its texts and buttons.
  auto caption = [&] {
    dlgtest::PumpOnce();  // the repaint the theme asked for
    return QColor(win::SurfaceOf(main.GetHWND()).pixel(400, 4));
  };
  const QColor standard = caption();
  EXPECT_GT(standard.blue(), standard.green());
  dlgtest::SaveWindowPicture(main.GetHWND(), "SKYDESK_PICTURES", "main_theme0", false);

  TNotifyUI click;
  click.Type = NotifyClick;
  click.pSender = chooser.GetControl(1002);  // theme 1, green
  chooser.Notify(click);
  const QColor green = caption();
  EXPECT_GT(green.green(), green.blue());
  EXPECT_GT(green.green(), green.red());
  dlgtest::SaveWindowPicture(main.GetHWND(), "SKYDESK_PICTURES", "main_theme1", false);

  click.pSender = chooser.GetControl(1003);  // theme 2, orange
  chooser.Notify(click);
  const QColor orange = caption();
  EXPECT_GT(orange.red(), orange.blue());
  EXPECT_GT(orange.red(), orange.green());
  dlgtest::SaveWindowPicture(main.GetHWND(), "SKYDESK_PICTURES", "main_theme2", false);
  EXPECT_EQ(host.stored, (std::vector<int>{1, 2}));

  DestroyWindow(chooser.GetHWND());
  DestroyWindow(main.GetHWND());
  BackToTheDefaultSkin();
}

}  // namespace
}  // namespace desk
