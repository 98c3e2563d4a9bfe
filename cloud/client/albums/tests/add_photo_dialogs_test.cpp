// The dialogs that pick photos from the cloud and name a new album, from the default skin
// package over a model session: what they show, what they answer, and their answers reaching
// the photo view's commands when they run modally.
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>
#include <thread>

#include "clickable_controls.h"
#include "dialogs_test_support.h"
#include "albums/add_photo_dialogs.h"
#include "albums/album_menus.h"
#include "albums/photo_lists.h"
#include "albums/photo_views.h"
#include "albums/view_windows.h"
#include "com/oleauto.h"
#include "lists/list_messages.h"
#include "ui/edit_ctrl.h"
#include "ui/image_ctrl.h"
#include "ui/skin_manager.h"
#include "ui_test_support.h"
#include "view_test_support.h"
#include "win/window.h"
#include "win/testing/pictures.h"

using namespace album_test;
namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// The modal dialogs: the hook remembers the one set up, a thread timer acts on it once its
// window shows.
CUIXmlShadowDialog* g_open = nullptr;
std::function<void(CUIXmlShadowDialog&)> g_act;

void ActOnOpenDialog(HWND, UINT, UINT_PTR id, DWORD) {
  if (g_open == nullptr || !IsWindowVisible(g_open->GetHWND())) return;
  KillTimer(nullptr, id);
  CUIXmlShadowDialog* dialog = g_open;
  g_open = nullptr;
  g_act(*dialog);
}

void Click(CUIXmlShadowDialog& dialog, const wchar_t* name) {
  CUIControl* control = dialog.FindControl(name);
  ASSERT_NE(control, nullptr) << win::WideToUtf8(name);
  if (!uitest::ExpectClickable(dialog.GetPaintManager(), control, "add photo window")) return;
  dialog.GetPaintManager().SendNotify(control, NotifyClick);
}

void TypeName(CUIXmlShadowDialog& dialog, const CString& text) {
  auto* edit = dynamic_cast<CUIEdit*>(dialog.FindControl(L"EditAblumName"));
  ASSERT_NE(edit, nullptr);
  edit->SetText(text, true, true);
}

// A name the service would have to judge: markup and 300 characters.
CString OddName() {
  std::wstring name = L"<b>旅行</b> &amp; <c #FF0000>";
  name += std::wstring(300 - name.size(), L'相');
  return CString(name.c_str());
}

class DialogWindows : public IAlbumViewWindows {
 public:
  CString RunPictureViewer(HWND, const CString&, const std::vector<CString>&, const CString&) override {
    return CString();
  }
  bool AskNewAlbumName(HWND parent, const std::vector<CString>& previews, int count, CString& name) override {
    return AskNewAlbumNameWithDialog(parent, previews, count, name);
  }
  bool PickStoredPhotos(HWND parent, const CString&, std::vector<CString>& ids) override {
    return PickStoredPhotosWithDialog(parent, ids);
  }
  void ShowNetDiskFile(HWND, const CString&) override {}
};

class AddPhotoDialogTest : public AlbumSession {
 protected:
  void SetUp() override {
    AlbumSession::SetUp();
    EnsureUiTestApp();
    GetSkinManager()->LoadSkin(BinFolder().c_str(), L"");
    Start();
    SetAddPhotoDialogHook([](CUIXmlShadowDialog& d) { g_open = &d; });
  }
  void TearDown() override {
    SetAddPhotoDialogHook({});
    SetAlbumViewWindows(nullptr);
    g_open = nullptr;
    if (view) view->Destroy();
    view.reset();
    album_test::Pump();
    AlbumSession::TearDown();
    std::error_code ec;
    fs::remove_all(pictures, ec);
  }
  // Photos A1..An in the all-pictures collection, A1 the newest, each `apart` seconds before the
  // one before it.
  void FillAllPhotos(int n, int apart = 3600) {
    PhotoAblumEntry& all = store().AllPhotoEntry();
    std::vector<std::unique_ptr<PhotoInfo>> list;
    for (int i = 1; i <= n; ++i) {
      auto p = std::make_unique<PhotoInfo>(Photo(CString(L"A") + CString(std::to_wstring(i).c_str())));
      p->ext_time = 1700000000 - i * apart;
      list.push_back(std::move(p));
    }
    all.AddPhotos(std::move(list), -1);
    all.photo_count = n;
  }
  // Opens the picker modeless over the host with its view filled.
  std::unique_ptr<CDlgAddNetPhotoToInstagram> OpenPicker() {
    auto dialog = std::make_unique<CDlgAddNetPhotoToInstagram>(host.hwnd);
    EXPECT_NE(dialog->CreateDialogWindow(host.hwnd), nullptr);
    album_test::Pump();
    return dialog;
  }
  static CAllPictureListCtrl& ListOf(CDlgAddNetPhotoToInstagram& d) { return *d.GetView()->List(); }
  // Selects the rows of these keys as a click would (each found and selected under the
  // list's lock), and tells the dialog as the list does, the lock released.
  static void Choose(CDlgAddNetPhotoToInstagram& d, std::initializer_list<const wchar_t*> keys) {
    CAllPictureListCtrl& list = ListOf(d);
    SelectKeys(list, keys);
    SendMessageW(d.GetHWND(), WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(list.GetSafeHwnd()), 0);
  }
  static std::string Text(CUIXmlShadowDialog& d, const wchar_t* name) { return U8(CString(d.GetControlText(name))); }

  PhotoAblumEntry* MakeAlbum(const wchar_t* xid, int photos) {
    AlbumInfo a = Album(xid, L"相册", 2);
    a.iscreater = 1;
    a.photo_count = photos;
    PhotoAblumEntry* entry = store().AddAblum(a, false, kPhotoKindAlbum);
    entry->EnsureLoaded();
    std::vector<std::unique_ptr<PhotoInfo>> list;
    for (int i = 1; i <= photos; ++i)
      list.push_back(std::make_unique<PhotoInfo>(Photo(CString(L"P") + CString(std::to_wstring(i).c_str()))));
    entry->AddPhotos(std::move(list), -1);
    return entry;
  }
  void OpenAlbumView(const wchar_t* xid) {
    view = std::make_shared<CViewPhotoList>();
    ASSERT_EQ(view->Create(RECT{0, 0, 600, 400}, host.hwnd, &main), 1);
    view->SetAlbum(xid);
    album_test::Pump();
  }
  // Runs the command with `act` applied to the dialog it opens.
  void WithDialog(int command, std::function<void(CUIXmlShadowDialog&)> act) {
    g_act = std::move(act);
    SetTimer(nullptr, 0, 20, ActOnOpenDialog);
    view->OnCommand(command, 0);
  }

  RecordingHost host;
  RecordingMainWnd main;
  DialogWindows windows;
  std::shared_ptr<CViewPhotoList> view;
  fs::path pictures = fs::temp_directory_path() / ("add_photo_dialogs_" + std::to_string(GetCurrentProcessId()));
};

TEST_F(AddPhotoDialogTest, ThePickerCountsTheChosenPhotosAndAnswersTheirKeysInRowOrder) {
  FillAllPhotos(5);
  auto d = OpenPicker();
  ASSERT_TRUE(d->GetView() != nullptr && d->GetView()->List() != nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ListOf(*d).GetItemCount(1, 1) == 5; }, 5000));
  EXPECT_TRUE(ListOf(*d).IsMultiSelectMode());
  EXPECT_EQ(Text(*d, L"LblFiles"), "已选中 0 张照片");
  EXPECT_FALSE(d->IsControlEnabled(L"BtnOk"));

  Choose(*d, {L"A4", L"A1", L"A2"});
  EXPECT_EQ(Text(*d, L"LblFiles"), "已选中 3 张照片");
  EXPECT_TRUE(d->IsControlEnabled(L"BtnOk"));
  Choose(*d, {L"A4", L"A1"});
  EXPECT_EQ(Text(*d, L"LblFiles"), "已选中 2 张照片");
  Choose(*d, {});
  EXPECT_EQ(Text(*d, L"LblFiles"), "已选中 0 张照片");
  EXPECT_FALSE(d->IsControlEnabled(L"BtnOk"));
  // Enter with nothing chosen does not end the dialog.
  d->OnOK();
  EXPECT_TRUE(IsWindow(d->GetHWND()));
  EXPECT_TRUE(d->GetSelectedKeys().empty());

  Click(*d, L"BtnSelAll");
  EXPECT_EQ(Text(*d, L"LblFiles"), "已选中 5 张照片");
  Click(*d, L"BtnUnSelAll");
  EXPECT_FALSE(d->IsControlEnabled(L"BtnOk"));

  Choose(*d, {L"A4", L"A2"});
  Click(*d, L"BtnOk");
  EXPECT_EQ(d->GetResult(), IDOK);
  EXPECT_EQ(d->GetSelectedKeys(), (std::vector<CString>{L"A2", L"A4"}));
}

// Every chosen photo shows its ticked box at the default size, the focus row's and the one
// chosen before it (selected alone) alike; a photo not chosen shows an empty one.
TEST_F(AddPhotoDialogTest, EveryChosenPhotoShowsItsTickedBox) {
  FillAllPhotos(5);
  auto d = OpenPicker();
  ShowWindow(d->GetHWND(), SW_SHOWNOACTIVATE);
  CAllPictureListCtrl& list = ListOf(*d);
  ASSERT_TRUE(PumpUntil([&] { return list.GetItemCount(1, 1) == 5; }, 5000));
  Choose(*d, {L"A2", L"A4"});
  // The box's blue in the top-right corner of a photo's cell, in the window's picture.
  const auto ticked = [&](const wchar_t* key) {
    // The cell's box: where the list's hit test finds the photo's row.
    RECT cell{INT_MAX, INT_MAX, -1, -1}, client{0, 0, 0, 0};
    GetClientRect(list.GetSafeHwnd(), &client);
    {
      CPhotoRowsLock hold(list);
      const int wanted = list.FindItem(key);
      for (int y = 0; y < client.bottom; y += 2)
        for (int x = 0; x < client.right; x += 2) {
          int row = -1, column = -1;
          if (list.HitTest(POINT{x, y}, &row, &column) == nullptr || row != wanted) continue;
          cell = RECT{std::min<LONG>(cell.left, x), std::min<LONG>(cell.top, y), std::max<LONG>(cell.right, x + 2),
                      std::max<LONG>(cell.bottom, y + 2)};
        }
    }
    if (cell.right < 0) return false;
    MapWindowPoints(list.GetSafeHwnd(), d->GetHWND(), reinterpret_cast<POINT*>(&cell), 2);
    const QImage picture = win::SurfaceOf(d->GetHWND()).convertToFormat(QImage::Format_RGB32);
    int blue = 0;
    for (int y = cell.top; y < cell.top + 14 && y < picture.height(); ++y)
      for (int x = std::max<int>(0, cell.right - 14); x < cell.right && x < picture.width(); ++x) {
        const QColor c = picture.pixelColor(x, y);
        blue += c.blue() > 160 && c.red() < 90 && c.green() > 90 && c.green() < 160 ? 1 : 0;
      }
    return blue >= 30;  // the ticked box's blue (the picture's own bar has about 17 such pixels)
  };
  EXPECT_TRUE(PumpUntil([&] { return ticked(L"A2") && ticked(L"A4"); }, 5000)) << "a chosen photo's box is empty";
  EXPECT_FALSE(ticked(L"A1"));
  EXPECT_FALSE(ticked(L"A3"));
}

TEST_F(AddPhotoDialogTest, ThePickerIsItsViewsHostWithOneMenuAndTheGroupingOnItsButton) {
  FillAllPhotos(3);
  auto d = OpenPicker();
  ASSERT_NE(d->GetView(), nullptr);
  CUIControl* area = d->FindControl(L"GrpInstagrams");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(d->GetViewGroup(), area);
  for (int kind = 0; kind <= 5; ++kind) EXPECT_EQ(d->GetGroup(kind), nullptr) << kind;
  ASSERT_NE(d->GetMenuButton(false), nullptr);
  EXPECT_EQ(d->GetMenuButton(true), d->GetMenuButton(false));
  EXPECT_EQ(d->GetMenuButton(true), d->FindControl(L"MenuToolbar"));

  // The view's grouping shows on "BtnViews"; the row count only for recent uploads.
  const Strings names{"最近上传", "按年分组", "按月分组", "按天分组"};
  for (int mode = 3; mode >= 0; --mode) {
    d->OnGroupModeChanged(mode);
    EXPECT_EQ(Text(*d, L"BtnViews"), names[mode]);
    EXPECT_EQ(d->IsControlVisible(L"LblFileCount"), mode == 0) << mode;
  }
  // "BtnViews" fills the dialog's menu with the groupings; a command from it regroups the
  // list and the button follows.
  d->GetView()->SetGroupMode(2, false);
  Click(*d, L"BtnViews");
  CUIMenuButton* menu = d->GetMenuButton(false);
  const Strings entries = MenuLevel(*menu);
  ASSERT_FALSE(entries.empty());
  EXPECT_NE(std::find(entries.begin(), entries.end(), "*" + std::to_string(kMenuGroupByMonth) + " 按月分组"),
            entries.end())
      << testing::PrintToString(entries);
  menu->CloseMenu();
  d->GetPaintManager().SendNotify(menu, NotifyMenuCommand, kMenuGroupByDay);
  EXPECT_EQ(ListOf(*d).GetGroupGranularity(), CAllPictureListCtrl::kByDay);
  EXPECT_EQ(Text(*d, L"BtnViews"), "按天分组");
  d->GetPaintManager().SendNotify(menu, NotifyMenuCommand, kMenuGroupRecent);
  EXPECT_EQ(Text(*d, L"BtnViews"), "最近上传");
  EXPECT_TRUE(d->IsControlVisible(L"LblFileCount"));

  // The list's rows-in-view message: thumbnails asked for, the row count shown.
  ASSERT_TRUE(PumpUntil([&] { return ListOf(*d).GetItemCount(1, 1) == 3; }, 5000));
  SendMessageW(d->GetHWND(), WM_LIST_INVIEWCHANGED, 0, 0);
  EXPECT_EQ(Text(*d, L"LblFileCount"), "3 张");
  // The view's list lies in the view area once laid out.
  SendMessageW(d->GetHWND(), kViewHostSizeMessage, SIZE_RESTORED, MAKELPARAM(700, 520));
  ASSERT_TRUE(PumpUntil([&] {
    RECT rc{};
    GetWindowRect(d->GetView()->GetListHwnd(), &rc);
    return rc.right - rc.left == area->GetPos().right - area->GetPos().left;
  }, 5000));
  // A "more" click hands its group key over; the dialog frees it (ASan would see a leak).
  SendMessageW(d->GetHWND(), WM_LIST_LINKCLICK, 0, static_cast<LPARAM>(HandListGroupKey(L"no-such-group")));
  Click(*d, L"BtnCancel");
  EXPECT_EQ(d->GetResult(), IDCANCEL);
  EXPECT_TRUE(d->GetSelectedKeys().empty());
}

TEST_F(AddPhotoDialogTest, TheNameDialogShowsUpToThreePreviewsThenTheCountAndTakesTheNameAsTyped) {
  struct Case {
    int paths;
    int undecodable;  // index of a path that is no picture, or -1
    int shown;
  };
  for (const Case c : {Case{2, -1, 2}, Case{5, -1, 3}, Case{4, 0, 3}, Case{1, 0, 0}}) {
    std::vector<CString> paths;
    for (int i = 0; i < c.paths; ++i)
      paths.push_back(PictureFile(pictures, "p" + std::to_string(i) + ".png", i != c.undecodable));
    CDlgAddPhotoToInstagram d(host.hwnd);
    d.SetImages(paths);
    d.SetCount(12);
    ASSERT_NE(d.CreateDialogWindow(host.hwnd), nullptr);
    auto* set = dynamic_cast<CUIPhotoSet*>(d.FindControl(L"Images"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(d.GetPreviewCount(), c.shown) << c.paths;
    EXPECT_EQ(set->GetPhotoCount(), c.shown) << c.paths;
    DestroyWindow(d.GetHWND());
  }

  CDlgAddPhotoToInstagram d(host.hwnd);
  d.SetCount(12);
  ASSERT_NE(d.CreateDialogWindow(host.hwnd), nullptr);
  ShowWindow(d.GetHWND(), SW_SHOW);
  EXPECT_EQ(Text(d, L"LabelTextInfo"), "");
  CUIControl* edit = d.FindControl(L"EditAblumName");
  ASSERT_TRUE(PumpUntil([&] { return Text(d, L"LabelTextInfo") == "共添加 12 张照片"; }, 5000));
  EXPECT_EQ(d.GetPaintManager().GetFocus(), edit);

  EXPECT_FALSE(d.IsControlEnabled(L"ok"));
  d.OnOK();  // Enter before a name: nothing
  EXPECT_TRUE(IsWindow(d.GetHWND()));
  TypeName(d, L"x");
  EXPECT_TRUE(d.IsControlEnabled(L"ok"));
  TypeName(d, L"");
  EXPECT_FALSE(d.IsControlEnabled(L"ok"));
  TypeName(d, OddName());
  Click(d, L"ok");
  EXPECT_EQ(d.GetResult(), IDOK);
  EXPECT_EQ(d.GetAlbumName(), OddName());
}

TEST_F(AddPhotoDialogTest, TheDialogsAnswersReachThePhotoViewsCommands) {
  SetAlbumViewWindows(&windows);
  FillAllPhotos(4);
  MakeAlbum(L"a1", 3);
  OpenAlbumView(L"a1");

  // Photos picked from the cloud are copied into the album.
  WithDialog(kMenuAddStored, [](CUIXmlShadowDialog& dialog) {
    auto& d = dynamic_cast<CDlgAddNetPhotoToInstagram&>(dialog);
    ASSERT_TRUE(PumpUntil([&] { return ListOf(d).GetItemCount(1, 1) == 4; }, 5000));
    Choose(d, {L"A1", L"A3"});
    Click(d, L"BtnOk");
  });
  ASSERT_EQ(CountOf("Photo.dumpPhotoFromAllPhoto"), 1);
  const std::string nids = Form(Last("Photo.dumpPhotoFromAllPhoto"), "all_photo_nids");
  EXPECT_NE(nids.find("A1"), std::string::npos) << nids;
  EXPECT_NE(nids.find("A3"), std::string::npos) << nids;
  EXPECT_EQ(nids.find("A2"), std::string::npos) << nids;

  // Cancelled: nothing is copied.
  WithDialog(kMenuAddStored, [](CUIXmlShadowDialog& d) { Click(d, L"BtnClose"); });
  EXPECT_EQ(CountOf("Photo.dumpPhotoFromAllPhoto"), 1);

  // The album went while the user picked: nothing is sent for it.
  WithDialog(kMenuAddStored, [this](CUIXmlShadowDialog& dialog) {
    auto& d = dynamic_cast<CDlgAddNetPhotoToInstagram&>(dialog);
    ASSERT_TRUE(PumpUntil([&] { return ListOf(d).GetItemCount(1, 1) == 4; }, 5000));
    Choose(d, {L"A2"});
    store().RemoveAblum(L"a1");
    Click(d, L"BtnOk");
  });
  EXPECT_EQ(CountOf("Photo.dumpPhotoFromAllPhoto"), 1);

  // A new album named in the dialog, markup and length as typed, for the selected photos.
  MakeAlbum(L"a2", 3);
  view->SetAlbum(L"a2");
  album_test::Pump();
  SelectKeys(*view->GetListCtrl(), {L"P1", L"P2"});
  WithDialog(kMenuNewAlbum, [](CUIXmlShadowDialog& d) {
    ASSERT_TRUE(PumpUntil([&] { return Text(d, L"LabelTextInfo") == "共添加 2 张照片"; }, 5000));
    TypeName(d, OddName());
    Click(d, L"ok");
  });
  ASSERT_EQ(CountOf("Xiangce.create"), 1);
  EXPECT_EQ(win::Utf8ToWide(Form(Last("Xiangce.create"), "name")), std::wstring(OddName().GetString()));
  EXPECT_EQ(view->PendingNewAlbums().count(OddName()), 1u);
}

// A keyboard user in the photo picker's modal run: a click on a photo gives the list the
// focus, then End, Home and the arrows move the choice from photo to photo.
TEST_F(AddPhotoDialogTest, InThePickersModalRunTheKeysMoveTheChoiceFromPhotoToPhoto) {
  FillAllPhotos(5);
  CDlgAddNetPhotoToInstagram* d = nullptr;
  HWND shown = nullptr;
  SetAddPhotoDialogHook([&](CUIXmlShadowDialog& dialog) {
    d = dynamic_cast<CDlgAddNetPhotoToInstagram*>(&dialog);
    shown = dialog.GetHWND();
  });
  const auto chosen = [&](std::vector<CString> keys) {
    std::vector<CString> now;
    d->GetView()->GetSelectedKeys(now);
    return now == keys;
  };
  bool clicked = false;
  const auto clickFirstPhoto = [&] {
    if (d == nullptr || !IsWindowVisible(shown) || ListOf(*d).GetItemCount(1, 1) != 5) return false;
    CAllPictureListCtrl& list = ListOf(*d);
    RECT row{};
    {
      skydesk::CPhotoRowsLock hold(list);
      if (!list.GetItemRect(list.FindItem(L"A1"), &row) || row.bottom <= row.top) return false;
    }
    if (!clicked) {
      // Pressed and released through the window; the run's loop takes them.
      POINT at{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
      MapWindowPoints(list.GetSafeHwnd(), shown, &at, 1);
      clicked = ClickThroughTheWindow(shown, at.x, at.y, false);
      return false;
    }
    return GetFocus() == list.GetSafeHwnd() && chosen({L"A1"});
  };
  dlgtest::ModalKeys person;
  person.Press([&] { return shown; }, clickFirstPhoto,
               {{"End chooses the last photo", Qt::Key_End, [&] { return chosen({L"A5"}); }},
                {"Home chooses the first photo", Qt::Key_Home, [&] { return chosen({L"A1"}); }},
                {"Right chooses the next photo", Qt::Key_Right, [&] { return chosen({L"A2"}); }},
                {"Left chooses the photo before", Qt::Key_Left, [&] { return chosen({L"A1"}); }}},
               [&] {
                 uitest::PressThroughTheWindow(d->GetPaintManager(), d->FindControl(L"BtnClose"), "add photo window",
                                               NotifyClick, false, false);
               });
  std::vector<CString> ids;
  EXPECT_FALSE(PickStoredPhotosWithDialog(host.hwnd, ids));
  EXPECT_TRUE(ids.empty());
}

// The picker run modally with a record of the commands its list posts to it.
class CommandsSeenPicker : public CDlgAddNetPhotoToInstagram {
 public:
  using CDlgAddNetPhotoToInstagram::CDlgAddNetPhotoToInstagram;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == kListCommandMessage) commands.push_back(static_cast<int>(wParam));
    return CDlgAddNetPhotoToInstagram::HandleMessage(msg, wParam, lParam);
  }
  std::vector<int> commands;
};

// A keyboard-only user in the picker's modal run: Tab goes from button to button into the list
// (where the photos' area lies in the window) and out of it again, the arrows choose, Delete
// leaves the choice alone and posts nothing, and Enter in the list picks as OK does; Esc cancels
// from the list and from the buttons alike.
TEST_F(AddPhotoDialogTest, AKeyboardUserTabsIntoThePickersListChoosesAndEndsTheRunWithEnterOrEsc) {
  FillAllPhotos(5);
  struct Script {
    const char* name;
    std::vector<dlgtest::ModalKey> keys;
    INT_PTR result;
    std::vector<CString> picked;
  };
  CommandsSeenPicker* d = nullptr;
  HWND shown = nullptr;
  const auto chosen = [&](std::vector<CString> keys) {
    std::vector<CString> now;
    d->GetView()->GetSelectedKeys(now);
    return now == keys;
  };
  const auto on = [&](const wchar_t* button) {
    return GetFocus() == shown && d->GetPaintManager().GetFocus() == d->FindControl(button);
  };
  const auto inList = [&] { return GetFocus() == d->GetView()->GetListHwnd() && d->GetPaintManager().GetFocus() == nullptr; };
  const auto gone = [&] { return !IsWindow(shown); };
  const std::vector<dlgtest::ModalKey> intoTheList{{"Tab to the close button", Qt::Key_Tab, [&] { return on(L"BtnClose"); }},
                                                   {"Tab to the grouping", Qt::Key_Tab, [&] { return on(L"BtnViews"); }},
                                                   {"Tab to select all", Qt::Key_Tab, [&] { return on(L"BtnSelAll"); }},
                                                   {"Tab to select none", Qt::Key_Tab, [&] { return on(L"BtnUnSelAll"); }},
                                                   {"Tab into the list", Qt::Key_Tab, inList},
                                                   {"End chooses the last photo", Qt::Key_End, [&] { return chosen({L"A5"}); }}};
  const auto then = [&](std::vector<dlgtest::ModalKey> more) {
    std::vector<dlgtest::ModalKey> keys = intoTheList;
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  const std::vector<Script> scripts{
      {"Enter in the list", then({{"Delete leaves the choice", Qt::Key_Delete, [&] { return inList() && chosen({L"A5"}); }},
                                  {"Home chooses the first photo", Qt::Key_Home, [&] { return chosen({L"A1"}); }},
                                  {"Enter picks it", Qt::Key_Return, gone}}),
       IDOK, {L"A1"}},
      {"Esc in the list", then({{"Esc cancels", Qt::Key_Escape, gone}}), IDCANCEL, {}},
      {"Esc on a button", then({{"Tab leaves the list for OK", Qt::Key_Tab, [&] { return on(L"BtnOk"); }},
                                {"Tab to cancel", Qt::Key_Tab, [&] { return on(L"BtnCancel"); }},
                                {"Tab round to the close button", Qt::Key_Tab, [&] { return on(L"BtnClose"); }},
                                {"Esc cancels", Qt::Key_Escape, gone}}),
       IDCANCEL, {}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    CommandsSeenPicker picker(host.hwnd);
    d = &picker;
    shown = nullptr;
    dlgtest::ModalKeys person;
    person.Press([&] { return picker.GetHWND(); },
                 [&] {
                   shown = picker.GetHWND();
                   return IsWindowVisible(shown) && GetFocus() == shown && picker.GetView() != nullptr &&
                          ListOf(picker).GetItemCount(1, 1) == 5;
                 },
                 script.keys);
    EXPECT_EQ(picker.DoModal(), script.result);
    EXPECT_EQ(picker.GetSelectedKeys(), script.picked);
    EXPECT_TRUE(picker.commands.empty()) << "the list posted commands nothing takes";
  }
}

// In the picker's list the list's own keys that mean something there act: Ctrl+A chooses every
// photo (the count and OK follow) and F5 fetches the collection again; F2 and the clipboard's
// Ctrl keys leave the choice alone and post no command that nothing would take.
TEST_F(AddPhotoDialogTest, InThePickersListCtrlAChoosesEveryPhotoF5RefreshesAndTheOtherKeysPostNothing) {
  FillAllPhotos(5);
  CommandsSeenPicker picker(host.hwnd);
  HWND shown = nullptr;
  const std::vector<CString> all{L"A1", L"A2", L"A3", L"A4", L"A5"};
  const auto chosen = [&](const std::vector<CString>& keys) {
    std::vector<CString> now;
    picker.GetView()->GetSelectedKeys(now);
    return now == keys;
  };
  const auto inList = [&] { return GetFocus() == picker.GetView()->GetListHwnd(); };
  const auto allChosen = [&] {
    return inList() && chosen(all) && Text(picker, L"LblFiles") == "已选中 5 张照片" && picker.IsControlEnabled(L"BtnOk");
  };
  // The collection's listing asked for again (after the one of the opening).
  int listings = 0;
  const auto refreshed = [&] { return CountOf("AllPhoto.getBgsp") > listings; };
  std::vector<dlgtest::ModalKey> keys;
  for (int i = 0; i < 4; ++i) keys.push_back({"Tab towards the list", Qt::Key_Tab, {}});  // past its four buttons
  keys.push_back({"Tab into the list", Qt::Key_Tab, inList});
  keys.push_back({"Ctrl+A chooses every photo", Qt::Key_A, allChosen, Qt::ControlModifier});
  keys.push_back({"F2 renames nothing", Qt::Key_F2, allChosen});
  for (Qt::Key key : {Qt::Key_C, Qt::Key_X, Qt::Key_V})
    keys.push_back({"a clipboard key changes nothing", key, allChosen, Qt::ControlModifier});
  keys.push_back({"F5 fetches the photos again", Qt::Key_F5, refreshed});
  keys.push_back({"Esc cancels", Qt::Key_Escape, [&] { return !IsWindow(shown); }});
  dlgtest::ModalKeys person;
  person.Press([&] { return picker.GetHWND(); },
               [&] {
                 shown = picker.GetHWND();
                 listings = CountOf("AllPhoto.getBgsp");
                 return IsWindowVisible(shown) && GetFocus() == shown && picker.GetView() != nullptr &&
                        ListOf(picker).GetItemCount(1, 1) == 5;
               },
               keys);
  EXPECT_EQ(picker.DoModal(), IDCANCEL);
  EXPECT_EQ(picker.commands, (std::vector<int>{CPhotoListCtrlEx::CommandIdOfName(L"refresh")}))
      << "only F5's command is posted, and the picker takes it";
}

// The wheel over the picker's list in its modal run scrolls the list, as it does in the album
// window's main loop.
TEST_F(AddPhotoDialogTest, TheWheelOverThePickersListScrollsItInTheModalRun) {
  FillAllPhotos(40, 2 * 86400);  // a group of its own for each photo: more than the list shows
  CDlgAddNetPhotoToInstagram picker(host.hwnd);
  HWND shown = nullptr;
  bool wheeled = false;
  int before = -1, after = -1;
  const auto wheelOverTheList = [&] {
    shown = picker.GetHWND();
    if (!IsWindowVisible(shown) || picker.GetView() == nullptr) return false;
    CAllPictureListCtrl& list = ListOf(picker);
    const HWND listWindow = list.GetSafeHwnd();
    RECT client{0, 0, 0, 0};
    GetClientRect(listWindow, &client);
    if (list.GetItemCount(1, 1) != 40 || list.GetContentHeight() <= client.bottom) return false;
    if (!wheeled) {
      // One notch down, turned through the window over the middle of the list.
      POINT at{client.right / 2, client.bottom / 2};
      MapWindowPoints(listWindow, shown, &at, 1);
      RECT frame{0, 0, 0, 0};
      GetWindowRect(shown, &frame);
      QPointer<QWidget> widget = win::WidgetOf(shown);
      if (widget.isNull()) return false;
      before = list.GetScrollY();
      QWheelEvent wheel(QPointF(at.x, at.y), QPointF(frame.left + at.x, frame.top + at.y), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(widget, &wheel);
      wheeled = true;
      return false;
    }
    after = list.GetScrollY();
    return after > before;
  };
  dlgtest::ModalKeys person;
  person.Press([&] { return picker.GetHWND(); }, wheelOverTheList,
               {{"Esc cancels", Qt::Key_Escape, [&] { return !IsWindow(shown); }}});
  EXPECT_EQ(picker.DoModal(), IDCANCEL);
  EXPECT_TRUE(wheeled);
  EXPECT_GT(after, before) << "the wheel did not scroll the list";
}

// ALBUM_TEST_SHOTS names a folder for pictures of both dialogs; on a display,
// ALBUM_TEST_HOLD keeps each up for that many seconds to be looked at.
PICTURE_F(AddPhotoDialogTest, PictureWhenAsked) {
  const char* folder = std::getenv("ALBUM_TEST_SHOTS");
  if (folder == nullptr) GTEST_SKIP() << "ALBUM_TEST_SHOTS names no folder";
  // Drawn (the picker's list draws on a thread of its own), then held up for a person.
  auto settle = [](HWND hwnd, std::vector<const CBaseListCtrl*> lists = {}) {
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_TRUE(PumpUntilDrawn(hwnd, lists));
    const int hold = std::getenv("ALBUM_TEST_HOLD") != nullptr ? std::atoi(std::getenv("ALBUM_TEST_HOLD")) : 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(hold);
    while (std::chrono::steady_clock::now() < until) {
      album_test::Pump();
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  FillAllPhotos(9);
  auto picker = OpenPicker();
  ShowWindow(picker->GetHWND(), SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return ListOf(*picker).GetItemCount(1, 1) == 9; }, 5000));
  Choose(*picker, {L"A2", L"A5"});
  settle(picker->GetHWND(), {&ListOf(*picker)});
  win::SurfaceOf(picker->GetHWND()).save(QString::fromUtf8((std::string(folder) + "/add_net_photo.png").c_str()), "PNG");
  DestroyWindow(picker->GetHWND());

  std::vector<CString> paths;
  for (int i = 0; i < 3; ++i)
    paths.push_back(PictureFile(pictures, "shot" + std::to_string(i) + ".png", true, 0xFF336699 + 0x3000 * i));
  CDlgAddPhotoToInstagram name(host.hwnd);
  name.SetImages(paths);
  name.SetCount(12);
  ASSERT_NE(name.CreateDialogWindow(host.hwnd), nullptr);
  ShowWindow(name.GetHWND(), SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return Text(name, L"LabelTextInfo") == "共添加 12 张照片"; }, 5000));
  TypeName(name, L"夏天的旅行");
  settle(name.GetHWND());
  win::SurfaceOf(name.GetHWND()).save(QString::fromUtf8((std::string(folder) + "/new_album_name.png").c_str()), "PNG");
}

}  // namespace
