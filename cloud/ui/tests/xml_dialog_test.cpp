// A dialog built from a skin package made here, driven through its window: placement,
// labels with links and an ellipsis, button states and strips, check, radio and tab
// groups, dragging by the background, Esc, the popup window's close button, and the
// theme switch that re-applies the skin to an open dialog.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

#include "clickable_controls.h"
#include "modal_keys.h"
#include "skin_package_fixture.h"
#include "ui/button.h"
#include "ui/popup_window.h"
#include "ui/skin_manager.h"
#include "ui/xml_dialog.h"
#include "skin_demo.h"
#include "win/text.h"
#include "ui_test_support.h"
#include "win/window.h"

using skintest::SkinFolder;

namespace {

const char* const kDialogXml = R"(<dialoglayout name="root" pos="0,0,340,120">
  <property><bkimageinfo prop="bkimage" path="public\dlg_bg.png"/></property>
  <label name="title" pos="10,5,200,25" text="Title"><font prop="font" name="title"/></label>
  <label name="links" pos="10,30,330,50"
         text="Go &lt;a key=&quot;first&quot;&gt;one&lt;/a&gt; or &lt;a key = &quot;second&quot;&gt;two&lt;/a&gt;"/>
  <label name="path" pos="10,55,80,75" endellipse="true" text="A very long path that cannot fit in the label"/>
  <button name="btn" pos="250,90,330,114" text="OK"><imageinfo prop="image" path="public\btn_four.png"/></button>
  <button name="two" pos="160,90,240,114"><imageinfo prop="image" path="public\pair.png" count="2"/></button>
  <button name="11" id="11" pos="90,55,110,75" buttontype="radio" groupminmax="11,13" check="true"/>
  <button name="12" id="12" pos="110,55,130,75" buttontype="radio" groupminmax="11,13"/>
  <button name="13" id="13" pos="130,55,150,75" buttontype="radio" groupminmax="11,13"/>
  <button name="tab" pos="160,55,200,75" buttontype="tab" text="Tab"/>
  <button name="chk" pos="210,55,330,75" buttontype="checkbox" text="Check me"/>
</dialoglayout>)";

// Two panels of one place, of which the window's code shows one at a time; the second, later
// in the file, has nothing where the first has its button.
const char* const kPanelsXml = R"(<dialoglayout name="root" pos="0,0,300,100">
  <group name="PanelStart" pos="10,40,290,90">
    <children><button name="BtnStart" pos="110,50,190,80" text="Start"/></children>
  </group>
  <group name="PanelResult" pos="10,40,290,90">
    <children><button name="BtnAgain" pos="200,50,280,80" text="Again"/></children>
  </group>
</dialoglayout>)";

// A confirmation: a volume slider, a button of the other kind that does something and then is
// off, OK and Cancel.
// Tab walks the tab stops from the last control of the file to the first.
const char* const kConfirmXml = R"(<dialoglayout name="root" pos="0,0,300,120">
  <sliderctrl name="volume" pos="10,10,290,34"/>
  <buttonext name="other" pos="10,80,90,104" text="Other"/>
  <button name="off" pos="10,50,90,74" text="Off" enabled="false"/>
  <button name="ok" pos="110,80,190,104" text="OK"/>
  <button name="hidden" pos="110,50,190,74" text="Hidden" visible="false"/>
  <button name="cancel" pos="200,80,280,104" text="Cancel"/>
</dialoglayout>)";

// OK and Cancel end the run as their buttons do in the program's confirmations (Esc presses
// Cancel); Other turns itself off once pressed.
class ConfirmDialog : public CUIXmlSkinDialog {
 public:
  void Notify(TNotifyUI& msg) override {
    if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
    const std::wstring name(msg.pSender->GetName());
    clicks.push_back(name);
    if (name == L"ok") EndDialog(IDOK);
    if (name == L"cancel") EndDialog(IDCANCEL);
    if (name == L"other") msg.pSender->SetEnabled(false);
  }
  std::vector<std::wstring> clicks;
};

class TestDialog : public CUIXmlSkinDialog {
 public:
  void Notify(TNotifyUI& msg) override {
    seen.push_back({msg.Type, msg.pSender != nullptr ? std::wstring(msg.pSender->GetName()) : L""});
  }
  int Count(int type, const std::wstring& name) const {
    int n = 0;
    for (const auto& s : seen) n += s.first == type && s.second == name;
    return n;
  }
  std::vector<std::pair<int, std::wstring>> seen;
};

class XmlDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    folder.Package("skin_std.stg",
                   {{L"theme.xml", "<theme><fonts><font key=\"default\" fontsize=\"12\"/>"
                                   "<font key=\"title\" fontsize=\"14\" fontcolor=\"FFFFFF\"/></fonts></theme>"},
                    {L"public\\dlg_bg.png", folder.Png(16, 16, 0xFFF0F4F8)},
                    {L"public\\btn_four.png", folder.Png(80, 24, 0xFF3070C0)},
                    {L"public\\pair.png", folder.Png(40, 24, 0xFF808080)},
                    {L"public\\skin_t.xml", kDialogXml},
                    {L"public\\skin_panels.xml", kPanelsXml},
                    {L"public\\skin_confirm.xml", kConfirmXml},
                    {L"public\\skin_popup.xml",
                     "<dialoglayout pos=\"0,0,200,90\"><button name=\"BtnClose\" pos=\"170,5,195,25\"/>"
                     "<button name=\"btnclose\" pos=\"140,5,165,25\"/></dialoglayout>"}});
    folder.Load();
    Open(L"public\\skin_t.xml");
    Repaint();
  }
  // The test's dialog from a skin file of the package, shown.
  void Open(LPCWSTR skinFile) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    dlg = std::make_unique<TestDialog>();
    dlg->SetSkinFile(skinFile);
    ASSERT_NE(dlg->CreateDialogWindow(nullptr), nullptr);
    hwnd = dlg->GetHWND();
    ShowWindow(hwnd, SW_SHOWNA);
    Pump();
  }
  void TearDown() override {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    dlg.reset();
    Pump();
  }
  void Repaint() {
    dlg->GetPaintManager().Invalidate();
    dlg->RefreshFrame();
    if (!dlg->UseLayered()) UpdateWindow(hwnd);
  }
  // Mouse input as the window system delivers it (the layer turns it into messages).
  void Send(UINT msg, int x, int y, WPARAM = 0) {
    QWidget* widget = win::WidgetOf(hwnd);
    ASSERT_NE(widget, nullptr);
    const QPoint at(x, y);
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons held = held_;
    if (msg == WM_LBUTTONDOWN) {
      type = QEvent::MouseButtonPress;
      button = Qt::LeftButton;
      held = held_ = Qt::LeftButton;
    } else if (msg == WM_LBUTTONUP) {
      type = QEvent::MouseButtonRelease;
      button = Qt::LeftButton;
      held = held_ = Qt::NoButton;
    }
    QMouseEvent e(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
    Pump();
  }
  Qt::MouseButtons held_ = Qt::NoButton;
  void Click(POINT pt) {
    Send(WM_MOUSEMOVE, pt.x, pt.y);
    Send(WM_LBUTTONDOWN, pt.x, pt.y, MK_LBUTTON);
    Send(WM_LBUTTONUP, pt.x, pt.y);
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  CUIButton* Button(LPCWSTR name) { return dlg->FindButton(name); }

  SkinFolder folder;
  std::unique_ptr<TestDialog> dlg;
  HWND hwnd = nullptr;
};

TEST_F(XmlDialogTest, APopupTakesItsRootsSizeAndIsDraggedByItsBackground) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 340);
  EXPECT_EQ(rc.bottom - rc.top, 120);
  EXPECT_EQ(dlg->HitTest(POINT{5, 115}), HTCAPTION);
  EXPECT_EQ(dlg->HitTest(Centre(Button(L"btn")->GetPos())), HTCLIENT);
  EXPECT_EQ(dlg->FindLabel(L"btn"), nullptr);  // a button is not a label
  EXPECT_TRUE(dlg->SetText(L"title", L"New", true));
  EXPECT_EQ(dlg->GetControlText(L"title"), L"New");
  EXPECT_EQ(dlg->FindControl(L"title")->GetToolTip(), L"New");
  EXPECT_FALSE(dlg->SetText(L"nobody", L"x"));
  EXPECT_TRUE(dlg->GetControlText(L"nobody").IsEmpty());
}

// A dialog made as a child paints into its parent's window: it is never layered, whatever the
// display, while a pop-up is layered on a 32-bit display.
TEST_F(XmlDialogTest, OnlyAPopupIsLayered) {
  EXPECT_EQ(dlg->UseLayered(), IsDisplay32BitCached());
  TestDialog child;
  child.SetSkinFile(L"public\\skin_popup.xml");
  ASSERT_NE(child.CreateDialogWindow(hwnd, WS_CHILD), nullptr);
  EXPECT_FALSE(child.UseLayered());
  EXPECT_EQ(GetWindowLongW(child.GetHWND(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_FALSE(child.GetPaintManager().IsLayeredTransparent(true));
  DestroyWindow(child.GetHWND());
}

// Two clicks as the mouse gives them reach the control under them as a click and a double
// click: the trees and lists of skin files act on the double click.
TEST_F(XmlDialogTest, TwoClicksThroughTheWindowArriveAsADoubleClick) {
  const POINT at = Centre(Button(L"btn")->GetPos());
  ASSERT_TRUE(DoubleClickThroughTheWindow(hwnd, at.x, at.y));
  EXPECT_EQ(dlg->Count(NotifyClick, L"btn"), 1);
  EXPECT_EQ(dlg->Count(NotifyDoubleClick, L"btn"), 1);
}

TEST_F(XmlDialogTest, LabelLinksReportTheirKeysAndLongTextsEndInAnEllipsis) {
  CUILabel* links = dlg->FindLabel(L"links");
  ASSERT_NE(links, nullptr);
  ASSERT_EQ(links->GetLinkCount(), 2);
  EXPECT_EQ(links->GetControlFlags(), UIFLAG_SETCURSOR);
  const RECT second = links->GetLinkRect(1);
  EXPECT_GT(second.left, links->GetLinkRect(0).right);
  const RECT beyond = dlg->FindLabel(L"title")->GetLinkRect(10);
  EXPECT_TRUE(IsRectEmpty(&beyond));
  Click(Centre(second));
  EXPECT_EQ(dlg->Count(NotifyLink, L"links"), 1);
  EXPECT_EQ(links->GetClickedLink(), 1);
  EXPECT_EQ(links->GetClickedLinkKey(), L"second");
  Click(Centre(links->GetLinkRect(0)));
  EXPECT_EQ(links->GetClickedLinkKey(), L"first");
  Click(POINT{links->GetPos().right - 2, 40});  // beside the links: no link
  EXPECT_EQ(dlg->Count(NotifyLink, L"links"), 2);
  EXPECT_EQ(links->GetClickedLinkKey(), L"");

  CUILabel* path = dlg->FindLabel(L"path");
  EXPECT_NE(path->GetTextStyle() & DT_END_ELLIPSIS, 0u);
  EXPECT_GT(path->MeasureText(path->GetText()).cx, path->GetPos().right - path->GetPos().left);
}

TEST_F(XmlDialogTest, ButtonStripsFollowHoverPressAndDisable) {
  CUIButton* btn = Button(L"btn");
  CUIButton* two = Button(L"two");
  const POINT at = Centre(btn->GetPos());
  EXPECT_EQ(btn->GetLastImageFrame(), 0);
  Send(WM_MOUSEMOVE, at.x, at.y);
  Repaint();
  EXPECT_EQ(btn->GetLastImageFrame(), 1);
  Send(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
  Repaint();
  EXPECT_EQ(btn->GetLastImageFrame(), 2);
  Send(WM_LBUTTONUP, at.x, at.y);
  EXPECT_EQ(dlg->Count(NotifyClick, L"btn"), 1);
  EXPECT_EQ(dlg->Count(NotifyButtonUp, L"btn"), 1);
  btn->SetEnabled(false);
  Repaint();
  EXPECT_EQ(btn->GetLastImageFrame(), 3);

  // A two-frame strip shows its second frame for hot, pushed and disabled alike.
  const POINT t = Centre(two->GetPos());
  Send(WM_MOUSEMOVE, t.x, t.y);
  Repaint();
  EXPECT_EQ(two->GetLastImageFrame(), 1);
  Send(WM_LBUTTONDOWN, t.x, t.y, MK_LBUTTON);
  Repaint();
  EXPECT_EQ(two->GetLastImageFrame(), 1);
  // Moving 5 pixels or more before the release: no click, but the button-up report.
  Send(WM_MOUSEMOVE, t.x + 6, t.y, MK_LBUTTON);
  Send(WM_LBUTTONUP, t.x + 6, t.y);
  EXPECT_EQ(dlg->Count(NotifyClick, L"two"), 0);
  EXPECT_EQ(dlg->Count(NotifyButtonUp, L"two"), 1);
  two->SetEnabled(false);
  Repaint();
  EXPECT_EQ(two->GetLastImageFrame(), 1);
}

TEST_F(XmlDialogTest, RadioTabAndCheckButtonsKeepTheirGroups) {
  // Group members are named by their ids, as the manager finds them.
  CUIButton* r1 = Button(L"11");
  CUIButton* r2 = Button(L"12");
  CUIButton* r3 = Button(L"13");
  EXPECT_TRUE(r1->IsChecked());
  Click(Centre(r2->GetPos()));
  EXPECT_FALSE(r1->IsChecked());
  EXPECT_TRUE(r2->IsChecked());
  EXPECT_FALSE(r3->IsChecked());
  Click(Centre(r2->GetPos()));  // a checked radio stays checked and still clicks
  EXPECT_TRUE(r2->IsChecked());
  EXPECT_EQ(dlg->Count(NotifyClick, L"12"), 2);
  r3->SetChecked(true);
  EXPECT_FALSE(r2->IsChecked());
  // The default radio image was given to the radio buttons' icons.
  EXPECT_EQ(r1->GetIconRect().right, 15);

  CUIButton* tab = Button(L"tab");  // no group range: toggles on press, clicks when checked
  Click(Centre(tab->GetPos()));
  EXPECT_TRUE(tab->IsChecked());
  Click(Centre(tab->GetPos()));
  EXPECT_FALSE(tab->IsChecked());
  EXPECT_EQ(dlg->Count(NotifyClick, L"tab"), 1);

  CUIButton* chk = Button(L"chk");
  Click(Centre(chk->GetPos()));
  Click(Centre(chk->GetPos()));
  Click(Centre(chk->GetPos()));
  EXPECT_TRUE(chk->IsChecked());
  EXPECT_EQ(dlg->Count(NotifyClick, L"chk"), 3);
  Repaint();
  EXPECT_EQ(chk->GetStateIndex(0), 4);  // checked-normal

  chk->SetDropDown(true);  // a dropped-down button neither clicks nor toggles
  Click(Centre(chk->GetPos()));
  EXPECT_TRUE(chk->IsChecked());
  EXPECT_EQ(dlg->Count(NotifyClick, L"chk"), 3);
}

TEST_F(XmlDialogTest, EscapeEndsThePopupWithCancelAndAMissingSkinRefusesToOpen) {
  // An Esc that reaches the dialog window itself ends it through OnCancel.
  SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  Pump();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(dlg->GetResult(), IDCANCEL);

  TestDialog missing;
  missing.SetSkinFile(L"public\\nothing.xml");
  EXPECT_EQ(missing.CreateDialogWindow(nullptr), nullptr);
  EXPECT_EQ(missing.DoModal(nullptr), IDCANCEL);
  EXPECT_TRUE(folder.Reported(L"nothing.xml"));
}

// A person at the keyboard of a confirmation run modally: Enter and Space press the button that
// has the focus (Enter on Cancel cancels), a button turned off does nothing, and Enter elsewhere
// is OK; Esc is Cancel. Tab skips the hidden and the disabled button and wraps.
TEST_F(XmlDialogTest, EnterAndSpacePressTheFocusedButtonElsewhereEnterIsOK) {
  const Qt::Key tab = Qt::Key_Tab, back = Qt::Key_Backtab, enter = Qt::Key_Return, space = Qt::Key_Space,
                esc = Qt::Key_Escape;
  struct Case {
    const char* what;
    std::vector<Qt::Key> keys;
    INT_PTR result;
    std::vector<std::wstring> clicks;
  } cases[] = {
      {"Enter with nothing focused", {enter}, IDOK, {L"ok"}},
      {"Enter on Cancel", {tab, enter}, IDCANCEL, {L"cancel"}},
      {"Space on Cancel", {tab, space}, IDCANCEL, {L"cancel"}},
      {"Enter on OK presses it once", {tab, tab, enter}, IDOK, {L"ok"}},
      {"Space on OK", {tab, tab, space}, IDOK, {L"ok"}},
      {"Enter on Other, then on Other turned off", {tab, tab, tab, enter, enter, esc}, IDCANCEL,
       {L"other", L"cancel"}},
      {"Enter on the slider", {tab, tab, tab, tab, enter}, IDOK, {L"ok"}},
      {"Tab wraps from the slider to Cancel", {tab, tab, tab, tab, tab, enter}, IDCANCEL, {L"cancel"}},
      {"Shift+Tab from Cancel wraps to the slider", {tab, back, space, esc}, IDCANCEL, {L"cancel"}},
      {"Shift+Tab from the slider to Other", {back, back, space, esc}, IDCANCEL, {L"other", L"cancel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfirmDialog confirm;
    confirm.SetSkinFile(L"public\\skin_confirm.xml");
    HWND shown = nullptr;
    std::vector<uitest::ModalKey> keys;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      const bool last = i + 1 == c.keys.size();
      std::function<bool()> then;
      if (last) then = [&shown] { return !IsWindow(shown); };
      keys.push_back({c.what, c.keys[i], then, c.keys[i] == back ? Qt::ShiftModifier : Qt::NoModifier});
    }
    uitest::ModalKeys person;
    person.Press([&confirm] { return confirm.GetHWND(); },
                 [&confirm, &shown] {
                   shown = confirm.GetHWND();
                   return shown != nullptr && IsWindowVisible(shown) && win::WidgetOf(shown) != nullptr;
                 },
                 keys);
    EXPECT_EQ(confirm.DoModal(nullptr), c.result);
    EXPECT_EQ(confirm.clicks, c.clicks);
  }
}

TEST_F(XmlDialogTest, AThemeSwitchReappliesTheSkinToTheOpenDialog) {
  dlg->SetText(L"title", L"kept");
  EXPECT_EQ(dlg->FindLabel(L"title")->GetFont().nSize, 14);
  folder.Package("skin_std.stg",
                 {{L"theme.xml", "<theme><fonts><font key=\"title\" fontsize=\"22\"/></fonts></theme>"},
                  {L"public\\dlg_bg.png", folder.Png(16, 16, 0xFF000000)},
                  {L"public\\skin_t.xml", kDialogXml}});
  folder.Load();
  EXPECT_TRUE(dlg->ReloadSkin());
  EXPECT_EQ(dlg->FindLabel(L"title")->GetFont().nSize, 22);
  EXPECT_EQ(dlg->GetControlText(L"title"), L"kept");
  EXPECT_EQ(dlg->GetRootLayout()->GetBkImageCount(), 1);  // cleared, then applied once
}

TEST_F(XmlDialogTest, APopupWindowClosesOnItsCloseButtonOnlyByExactName) {
  CUIXmlSkinWindow popup;
  HWND p = popup.Init(hwnd, L"public\\skin_popup.xml", L"Notice", nullptr);
  ASSERT_NE(p, nullptr);
  Pump();
  RECT client;
  GetClientRect(p, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 90);
  TNotifyUI msg;
  msg.Type = NotifyClick;
  msg.pSender = popup.FindControl(L"btnclose");
  popup.Notify(msg);
  Pump();
  EXPECT_TRUE(IsWindow(p));
  msg.pSender = popup.FindControl(L"BtnClose");
  popup.Notify(msg);
  Pump();
  EXPECT_FALSE(IsWindow(p));

  CUIXmlSkinWindow empty;  // a missing skin file: an empty 250 x 250 window
  HWND e = empty.Init(nullptr, L"public\\none.xml", L"", nullptr);
  ASSERT_NE(e, nullptr);
  GetClientRect(e, &client);
  EXPECT_EQ(client.right, 250);
  DestroyWindow(e);
  Pump();
}

}  // namespace

namespace {

// The demo's looks from the default skin built into bin/, for one test: the manager and the
// looks it handed out go when the test ends, however it ends.
struct BuiltDemoSkin {
  BuiltDemoSkin() {
    const char* build = std::getenv("SUITE_BINARY_DIR");
    loaded = build != nullptr && LoadDemoSkin(win::Utf8ToWide(std::string(build) + "/bin"));
  }
  ~BuiltDemoSkin() { DeleteSkinManagerAndItsLooks(); }
  bool loaded = false;
};

}  // namespace

// The default skin, built from its sources into bin/, makes the demo's dialog.
TEST(DefaultSkinTest, TheDemoDialogComesFromTheBuiltPackage) {
  EnsureUiTestApp();
  const BuiltDemoSkin skin;
  ASSERT_TRUE(skin.loaded);
  SkinDemoDialog dialog;
  ASSERT_NE(dialog.CreateDialogWindow(nullptr), nullptr);
  RECT rc;
  GetWindowRect(dialog.GetHWND(), &rc);
  EXPECT_EQ(rc.right - rc.left, 460);
  EXPECT_EQ(rc.bottom - rc.top, 340);
  EXPECT_TRUE(dialog.FindButton(L"101")->IsChecked());
  EXPECT_FALSE(dialog.FindButton(L"102")->IsChecked());
  EXPECT_EQ(dialog.FindButton(L"101")->GetIcon().nFrameCount, 8);  // the skin's radio marks
  EXPECT_NE(dialog.FindLabel(L"path")->GetTextStyle() & DT_END_ELLIPSIS, 0u);
  EXPECT_NE(dialog.FindButton(L"ok")->GetImage().pImage, nullptr);
  EXPECT_NE(dialog.GetRootLayout()->GetShadowImage().pImage, nullptr);
  EXPECT_EQ(dialog.GetRootLayout()->GetBkImageCount(), 1);
  EXPECT_EQ(dialog.FindLabel(L"spinner")->IsAnimating(), true);
  DestroyWindow(dialog.GetHWND());
  Pump();
}

// The default skin's loading spinners (a strip of twelve 24 x 24 frames in one row) show a
// whole frame: the rows of the spinner's pixels span the frame's height, not the third of
// it a strip laid out four frames to a row gave.
TEST(DefaultSkinTest, TheLoadingSpinnersShowAWholeFrame) {
  EnsureUiTestApp();
  const BuiltDemoSkin skin;
  ASSERT_TRUE(skin.loaded);
  const struct {
    const wchar_t* file;
    const wchar_t* control;
  } spinners[] = {{L"public\\skin_waiting.xml", L"AnimationLoading"},
                  {L"picture_bakcup\\skin_operate.xml", L"anmOptScanIcon"},
                  {L"picture_bakcup\\skin_operate.xml", L"anmOptScanFinishIcon"},
                  {L"speed_test\\skin.xml", L"AnimationLoading"},
                  {L"duplicate_check\\skin_waiting.xml", L"AnimationLoading"},
                  {L"duplicate_check\\skin.xml", L"AnimationLoading"}};
  for (const auto& s : spinners) {
    const std::string what = win::WideToUtf8(std::wstring(s.file) + L" " + s.control);
    CUIXmlSkinWindow window;
    HWND hwnd = window.Init(nullptr, s.file, L"", nullptr);
    ASSERT_NE(hwnd, nullptr) << what;
    CUIControl* spinner = window.FindControl(s.control);
    ASSERT_NE(spinner, nullptr) << what;
    const RECT box = spinner->GetPos();
    const RECT ink = InkBox(box.right + 1, box.bottom + 1, [&](HDC dc, const RECT& all) { spinner->DoPaint(dc, all); },
                            box, 200);  // the spinner's blue dots
    DestroyWindow(hwnd);
    Pump();
    ASSERT_GT(ink.bottom, ink.top) << what << ": nothing drawn";
    EXPECT_GE(ink.bottom - ink.top, 16) << what << ": the spinner is cut";
  }
}

TEST(ShadowDialogTest, TheShadowWindowSurroundsTheDialogByTheSkinsMargins) {
  EnsureUiTestApp();
  SkinFolder folder;
  folder.Package("skin_std.stg",
                 {{L"public\\shadow.png", folder.Png(30, 30, 0x40000000)},
                  {L"public\\skin_s.xml",
                   "<dialoglayout pos=\"0,0,200,100\"><imageinfo prop=\"shadow\" path=\"public\\shadow.png\" "
                   "shadow=\"9,9,9,9\" stylebox=\"10,10,10,10\"/><label name=\"l\" pos=\"5,5,50,20\"/></dialoglayout>"}});
  folder.Load();
  if (!IsDisplay32BitCached()) GTEST_SKIP() << "shadow windows need a 32-bit display";
  CUIXmlShadowDialog dlg;
  dlg.SetSkinFile(L"public\\skin_s.xml");
  ASSERT_NE(dlg.CreateDialogWindow(nullptr), nullptr);
  HWND shadow = dlg.GetShadowWindow();
  ASSERT_NE(shadow, nullptr);
  dlg.ShowWindow(true, false);
  dlg.RefreshFrame();
  Pump();
  RECT d, s;
  GetWindowRect(dlg.GetHWND(), &d);
  GetWindowRect(shadow, &s);
  EXPECT_EQ(s.right - s.left, (d.right - d.left) + 18);
  EXPECT_EQ(s.bottom - s.top, (d.bottom - d.top) + 18);
  EXPECT_EQ(s.left, d.left - 9);
  EXPECT_EQ(s.top, d.top - 9);
  EXPECT_TRUE(IsWindowVisible(shadow));
  SetWindowPos(dlg.GetHWND(), nullptr, d.left + 30, d.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  GetWindowRect(shadow, &s);
  EXPECT_EQ(s.left, d.left + 30 - 9);
  dlg.ShowWindow(false, false);
  Pump();
  EXPECT_FALSE(IsWindowVisible(shadow));
  DestroyWindow(dlg.GetHWND());
  Pump();
  EXPECT_FALSE(IsWindow(shadow));
}

// A pop-up shadow dialog is opaque: the see-through edge of its frame picture is cut from the
// window (it showed as a white band), the body and its controls stay.
TEST(ShadowDialogTest, TheFramesClearEdgeIsCutFromThePopup) {
  EnsureUiTestApp();
  SkinFolder folder;
  folder.Package("skin_std.stg",
                 {{L"public\\frame.png", folder.Png(64, 96, 0xFFF0F4F8, 7)},
                  {L"public\\skin_f.xml",
                   "<dialoglayout pos=\"0,0,300,160\"><property><bkimageinfo prop=\"bkimage\" "
                   "path=\"public\\frame.png\" stylebox=\"12,48,12,12\" drawmode=\"stylebox\"/></property>"
                   "<label name=\"l\" pos=\"20,20,120,40\" text=\"Name\"/></dialoglayout>"}});
  folder.Load();
  CUIXmlShadowDialog dlg;
  dlg.SetSkinFile(L"public\\skin_f.xml");
  ASSERT_NE(dlg.CreateDialogWindow(nullptr), nullptr);
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(dlg.GetHWND(), shape), ERROR);
  const struct {
    POINT pt;
    bool inside;
  } cases[] = {{{3, 80}, false},  {{150, 156}, false}, {{296, 80}, false}, {{150, 2}, false},
               {{7, 80}, true},   {{150, 152}, true},  {{150, 80}, true},  {{292, 7}, true}};
  for (const auto& c : cases)
    EXPECT_EQ(PtInRegion(shape, c.pt.x, c.pt.y) != FALSE, c.inside) << c.pt.x << "," << c.pt.y;
  DeleteObject(shape);
  DestroyWindow(dlg.GetHWND());
  Pump();
}

// In a window from a skin file a group lies over what comes before it in the file; where it
// has no control of its own the hit test answers the group itself. So a panel shown over
// another one's button takes the button's clicks, and the check names the button; hidden, as
// the windows' code hides the panels of other states, it lets the mouse through.
TEST_F(XmlDialogTest, APanelShownOverAnotherOnesButtonTakesItsClicksUntilItIsHidden) {
  Open(L"public\\skin_panels.xml");
  const POINT start = Centre(Button(L"BtnStart")->GetPos());

  const std::vector<uitest::CoveredControl> covered = uitest::CoveredControls(dlg->GetPaintManager());
  ASSERT_EQ(covered.size(), 1u);
  EXPECT_EQ(covered[0].control, Button(L"BtnStart"));
  EXPECT_EQ(covered[0].answer, dlg->FindControl(L"PanelResult"));
  Click(start);
  EXPECT_EQ(dlg->Count(NotifyClick, L"BtnStart"), 0);

  dlg->SetVisible(L"PanelResult", false);
  Pump();
  EXPECT_EQ(uitest::ExpectEveryShownWindowTakesItsClicks("start panel"), 1);
  Click(start);
  EXPECT_EQ(dlg->Count(NotifyClick, L"BtnStart"), 1);
}

// A skin picture that a window failed to draw once (a strip too narrow for its frames) stays
// the one picture of the skin: a second window of the same skin gets it too, and the first
// one, repainted, still draws what it holds (a fresh copy in its place left the first window
// with a freed picture).
TEST(SkinPictureTest, APictureAWindowFailedToDrawStaysSharedWithTheNextWindow) {
  EnsureUiTestApp();
  SkinFolder folder;
  folder.Package("skin_std.stg",
                 {{L"public\\btn_narrow.png", folder.Png(3, 24, 0xFF3070C0)},
                  {L"public\\skin_n.xml",
                   "<dialoglayout pos=\"0,0,200,60\"><button name=\"go\" pos=\"10,10,90,34\" text=\"Go\">"
                   "<imageinfo prop=\"icon\" path=\"public\\btn_narrow.png\"/></button></dialoglayout>"}});
  folder.Load();
  const auto open = [](CUIXmlSkinWindow& window) {
    HWND hwnd = window.Init(nullptr, L"public\\skin_n.xml", L"", nullptr);
    if (hwnd == nullptr) return static_cast<CUIButton*>(nullptr);
    window.RefreshFrame();
    Pump();
    return dynamic_cast<CUIButton*>(window.FindControl(L"go"));
  };
  CUIXmlSkinWindow first, second;
  CUIButton* firstButton = open(first);
  ASSERT_NE(firstButton, nullptr);
  ASSERT_NE(firstButton->GetIcon().pImage, nullptr);
  ASSERT_EQ(firstButton->GetIcon().nFrameCount, 4);  // "btn": four frames of no width
  CUIButton* secondButton = open(second);
  ASSERT_NE(secondButton, nullptr);
  EXPECT_EQ(secondButton->GetIcon().pImage, firstButton->GetIcon().pImage);
  first.RefreshFrame();
  Pump();
  EXPECT_EQ(firstButton->GetIcon().pImage->GetWidth(), 3u);
  DestroyWindow(second.GetHWND());
  DestroyWindow(first.GetHWND());
  Pump();
}
