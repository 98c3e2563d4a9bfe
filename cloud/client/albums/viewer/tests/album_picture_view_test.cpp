// The album picture viewer over a model session whose service answers the test gives: the
// big picture and the strip from the album's thumbnails, the date of a photo, the keys that
// step it, deletion by button, menu and key for each kind of album and user, the full-size
// picture fetched, failed or opened, a closed album (81000), strip decodes that outlive the
// viewer, and "查看" of the photo view opening it through the album page's windows.
#include <gtest/gtest.h>

#include <QImage>

#include <ctime>
#include <filesystem>

#include "clickable_controls.h"
#include "foundation/posted_records.h"

#include "albums/album_menus.h"
#include "albums/album_page.h"
#include "albums/photo_lists.h"
#include "albums/photo_views.h"
#include "albums/view_windows.h"
#include "albums_viewer/album_picture_view.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"
#include "ui_test_support.h"
#include "view_test_support.h"
#include "viewer/download_loading.h"
#include "win/time.h"
#include "win/user.h"
#include "win/window.h"
#include "win/testing/pictures.h"

using namespace album_test;
namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

class TestViewer : public CDlgPictureViewEx {
 public:
  using CDlgPictureViewEx::CDlgPictureViewEx;
  int ShowPictureMessageBox(const std::wstring& text, const std::wstring& caption,
                            const std::vector<std::wstring>& pictures, int type) override {
    boxes.push_back(win::WideToUtf8(caption + L"|" + text));
    boxPictures = pictures;
    boxType = type;
    return IDOK;
  }
  void OpenFullPicture(const std::wstring& path) override { opened.push_back(win::WideToUtf8(path)); }
  void ShowDeleteMenu() override { ++menus; }
  void Open() {
    ASSERT_NE(Create(nullptr, kWindowTitle, WS_POPUP | WS_VISIBLE, 0, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                     GetSystemMetrics(SM_CYSCREEN)),
              nullptr);
    album_test::Pump();
  }
  void Key(WPARAM key) { SendMessageW(m_hWnd, WM_KEYDOWN, key, 0); }
  void Command(int id) {
    TNotifyUI msg{};
    msg.Type = NotifyMenuCommand;
    msg.pSender = GetControl(kDelete);
    msg.wParam = static_cast<WPARAM>(id);
    Notify(msg);
  }
  void Click(int id) {
    TNotifyUI msg{};
    msg.Type = 0;
    msg.pSender = GetControl(id);
    if (!uitest::ExpectClickable(GetPaintManager(), msg.pSender, "album picture viewer")) return;
    Notify(msg);
  }
  std::string Date() {
    CUIControl* label = GetControl(kDateLabel);
    return label != nullptr ? win::WideToUtf8(label->GetText().GetData()) : "?";
  }
  // The key of the photo shown (the base's answer; this viewer's own gives its file name).
  std::wstring ShownKey() { return CDlgPictureView::GetCurrentPicture(); }

  std::vector<std::string> boxes, opened;
  std::vector<std::wstring> boxPictures;
  int boxType = 0, menus = 0;
};

class AlbumViewerTest : public AlbumSession {
 protected:
  void SetUp() override {
    AlbumSession::SetUp();
    EnsureUiTestApp();
    const char* build = std::getenv("SUITE_BINARY_DIR");
    GetSkinManager()->LoadSkin((fs::path(build != nullptr ? build : ".") / "bin").wstring().c_str(), L"");
    Start();
    thumbs = roots.Root("SUITE_DATA_HOME") / "thumbs";
  }
  void TearDown() override {
    viewer.reset();
    AlbumSession::TearDown();
  }
  // An album with photos P1..Pn; P1 was taken at 2023-11-14 22:13 local time, each later
  // one a day before; `mine` of them uploaded by the user.
  PhotoAblumEntry* MakeAlbum(const wchar_t* xid, int type, int photos, bool creator = true, int mine = 99) {
    AlbumInfo a = Album(xid, L"相册", type);
    a.iscreater = creator ? 1 : 0;
    a.photo_count = photos;
    PhotoAblumEntry* entry = store().AddAblum(a, false, kPhotoKindAlbum);
    entry->EnsureLoaded();
    std::vector<std::unique_ptr<PhotoInfo>> list;
    for (int i = 1; i <= photos; ++i) {
      auto p = std::make_unique<PhotoInfo>(Photo(CString(L"P") + CString(std::to_wstring(i).c_str())));
      p->create_time = static_cast<int>(LocalSeconds(2023, 11, 15 - i, 22, 13));
      if (i > mine) p->qid = L"77777";
      list.push_back(std::move(p));
    }
    entry->AddPhotos(std::move(list), -1);
    return entry;
  }
  void OpenOn(const wchar_t* xid, std::vector<std::wstring> keys, const wchar_t* current) {
    viewer = std::make_unique<TestViewer>();
    viewer->SetAlbum(xid);
    viewer->SetPictureList(keys);
    viewer->SetCurrentPicture(current);
    ASSERT_NO_FATAL_FAILURE(viewer->Open());
  }
  // The sequence of the newest thumbnail request for that photo and size (0 when none).
  uint32_t ThumbRequest(const std::string& nid, const std::string& size) {
    std::lock_guard<std::mutex> hold(library.lock);
    for (size_t i = library.tasks.size(); i > 0; --i) {
      const std::string& url = library.tasks[i - 1]->startUrl;
      if (url.find("getThumb") != std::string::npos && url.find("nid=" + nid + "&") != std::string::npos &&
          url.find("size=" + size) != std::string::npos)
        return static_cast<uint32_t>(i);
    }
    return 0;
  }
  void AnswerThumb(const wchar_t* nid, const std::string& size, int kind, const CString& path, int code = 0,
                   const wchar_t* xid = L"a1") {
    const uint32_t sequence = ThumbRequest(win::WideToUtf8(nid), size);
    ASSERT_NE(sequence, 0u) << win::WideToUtf8(nid) << " " << size;
    Answer(kResultThumb, ThumbAnswer(sequence, nid, win::Utf8ToWide(size).c_str(), code, path.GetString(), xid, kind));
  }
  std::string Large() const { return win::WideToUtf8(viewer->LargeSize()); }

  fs::path thumbs;
  std::unique_ptr<TestViewer> viewer;
};

}  // namespace

TEST_F(AlbumViewerTest, TheChosenPhotoShowsItsLargeThumbnailAndDateAndTheKeysStepThroughTheAlbum) {
  MakeAlbum(L"a1", 1, 3);
  ASSERT_NO_FATAL_FAILURE(OpenOn(L"a1", {L"P1", L"P2", L"P3"}, L"P2"));
  EXPECT_EQ(Large(), GetSystemMetrics(SM_CXSCREEN) <= 1280 ? "800_600" : "1280_1280");
  EXPECT_STREQ(CDlgPictureViewEx::LargeSizeFor(1280), L"800_600");
  EXPECT_STREQ(CDlgPictureViewEx::LargeSizeFor(1281), L"1280_1280");
  EXPECT_EQ(viewer->GetCurrentIndex(), 1);
  EXPECT_EQ(viewer->Date(), "2023/11/13 22:13");
  EXPECT_EQ(win::WideToUtf8(viewer->CDlgPictureViewEx::GetCurrentPicture()), "IMG_P2.JPG");
  EXPECT_EQ(viewer->GetShownBitmap(), nullptr);

  AnswerThumb(L"P2", Large(), 2, PictureFile(thumbs, "p2.png"));
  ASSERT_TRUE(PumpUntil([&] { return viewer->GetShownBitmap() != nullptr; }, 10000));
  // A thumbnail of another album or another size is none of the viewer's.
  AnswerThumb(L"P3", Large(), 2, PictureFile(thumbs, "p3.png"), 0, L"b9");
  EXPECT_FALSE(PumpUntil([&] { return viewer->HasDecodedPreview(L"P3"); }, 300));

  viewer->Key(VK_RIGHT);
  EXPECT_EQ(viewer->GetCurrentIndex(), 2);
  EXPECT_EQ(viewer->Date(), "2023/11/12 22:13");
  viewer->Key(VK_LEFT);
  viewer->Key(VK_LEFT);
  EXPECT_EQ(viewer->GetCurrentIndex(), 0);
  EXPECT_EQ(viewer->ShownKey(), L"P1");
}

TEST_F(AlbumViewerTest, TheStripDecodesSmallThumbnailsOnThePhotoThreadAndTheStripStepsTheViewer) {
  MakeAlbum(L"a1", 1, 3);
  ASSERT_NO_FATAL_FAILURE(OpenOn(L"a1", {L"P1", L"P2", L"P3"}, L"P1"));
  CImageThumbList* strip = viewer->GetThumbStrip();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->GetItems(), (std::vector<std::wstring>{L"P1", L"P2", L"P3"}));
  EXPECT_EQ(viewer->GetThumbImage(L"P2"), nullptr);  // asked for
  AnswerThumb(L"P2", "128_128", 3, PictureFile(thumbs, "s2.png"));
  ASSERT_TRUE(PumpUntil([&] { return viewer->HasStripImage(L"P2"); }, 10000));
  EXPECT_EQ(viewer->PendingDecodeCount(), 0u);
  EXPECT_NE(viewer->GetThumbImage(L"P2"), nullptr);
  // A file that does not decode leaves the default picture and no decode waiting.
  EXPECT_EQ(viewer->GetThumbImage(L"P3"), nullptr);
  AnswerThumb(L"P3", "128_128", 3, PictureFile(thumbs, "s3.png", false));
  ASSERT_TRUE(PumpUntil([&] { return viewer->PendingDecodeCount() == 0; }, 10000));
  EXPECT_FALSE(viewer->HasStripImage(L"P3"));
  EXPECT_EQ(viewer->GetThumbImage(L"P3"), nullptr);  // not decoded again
  EXPECT_EQ(viewer->PendingDecodeCount(), 0u);

  ASSERT_TRUE(strip->SetCurSel(2));
  album_test::Pump();
  EXPECT_EQ(viewer->GetCurrentIndex(), 2);
  EXPECT_EQ(viewer->Date(), "2023/11/12 22:13");
}

TEST_F(AlbumViewerTest, DeletingAsksByAlbumKindAndRecyclesThePhotoFromTheAlbumOrEverywhere) {
  struct Case {
    const wchar_t* xid;
    int type;
    bool creator;
    int mine;          // photos P1..Pmine are the user's
    bool useKey;       // the Delete key, else the button
    int menuCommand;   // 0: no menu expected
    bool deletes;
    const char* method;  // the request that deletes
  };
  const Case cases[] = {
      {L"a1", 1, true, 99, false, kMenuDeleteFromAlbum, true, "Photo.recycle"},
      {L"a2", 1, true, 99, false, kMenuDeleteEverywhere, true, "AllPhoto.recycleByNid"},
      {L"a3", 1, true, 99, true, 0, true, "Photo.recycle"},
      {L"", 1, true, 99, false, 0, true, "AllPhoto.recycle"},  // all pictures: always completely
      {L"s1", 0, false, 99, false, 0, true, "Photo.recycle"},  // shared, own photo: from the album directly
      {L"s2", 0, false, 0, false, 0, false, ""},                // shared, someone else's photo
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win::WideToUtf8(c.xid) + (c.useKey ? " key" : " button"));
    PhotoAblumEntry* album = c.xid[0] == 0 ? &store().AllPhotoEntry() : MakeAlbum(c.xid, c.type, 2, c.creator, c.mine);
    if (c.xid[0] == 0) {
      album->EnsureLoaded();
      album->AddPhoto(std::make_unique<PhotoInfo>(Photo(L"P1")), -1);
      album->AddPhoto(std::make_unique<PhotoInfo>(Photo(L"P2")), -1);
    }
    ASSERT_NO_FATAL_FAILURE(OpenOn(c.xid, {L"P1", L"P2"}, L"P1"));
    const size_t requests = library.TaskCount();
    if (c.useKey) viewer->Key(VK_DELETE);
    else viewer->DeleteCurrent(false);
    if (c.menuCommand != 0) {
      EXPECT_EQ(viewer->menus, 1);
      EXPECT_TRUE(viewer->boxes.empty());
      viewer->Command(c.menuCommand);
    } else {
      EXPECT_EQ(viewer->menus, 0);
    }
    album_test::Pump();
    if (!c.deletes) {
      EXPECT_TRUE(viewer->boxes.empty());
      EXPECT_EQ(viewer->GetPictureList().size(), 2u);
      continue;
    }
    ASSERT_EQ(viewer->boxes.size(), 1u);
    const bool completely = std::string(c.method).rfind("AllPhoto", 0) == 0;
    EXPECT_EQ(viewer->boxes[0], completely ? "删除照片|您确定要彻底删除这张照片吗？"
                                             : "删除照片|您确定要从当前相册中删除这张照片吗？");
    EXPECT_EQ(viewer->GetPictureList(), (std::vector<std::wstring>{L"P2"}));
    EXPECT_EQ(viewer->ShownKey(), L"P2");
    Strings recycles;
    const Strings sent = Methods();
    for (size_t i = requests; i < sent.size(); ++i)
      if (sent[i].find("recycle") != std::string::npos) recycles.push_back(sent[i]);
    EXPECT_EQ(recycles, Strings{c.method});
  }
}

TEST_F(AlbumViewerTest, TheFullSizePictureIsFetchedThenOpenedAndAFailedOneSaysWhy) {
  MakeAlbum(L"a1", 1, 2);
  const CString original = PictureFile(roots.Root("SUITE_DATA_HOME") / "originals", "IMG_P1.JPG");
  ASSERT_NO_FATAL_FAILURE(OpenOn(L"a1", {L"P1", L"P2"}, L"P1"));
  // The model's answer arrives while the loading window waits for it.
  auto done = std::make_unique<DownloadDoneNotice>();
  done->xid = L"a1";
  done->nid = L"P1";
  done->localPath = original;
  ASSERT_TRUE(PostMessageW(controller().GetHWND(), kResultOriginal, static_cast<WPARAM>(PostedRecords<DownloadDoneNotice>::Hand(std::move(done))), 0));
  viewer->Click(CDlgPictureView::kViewFull);
  EXPECT_EQ(viewer->opened, Strings{U8(original)});
  EXPECT_EQ(manager.DownloadCountForTest(), 1u);
  EXPECT_TRUE(viewer->boxes.empty());
  // Known now: opened at once.
  viewer->Click(CDlgPictureView::kViewFull);
  EXPECT_EQ(viewer->opened.size(), 2u);
  EXPECT_EQ(manager.DownloadCountForTest(), 1u);

  viewer->Key(VK_RIGHT);
  auto failed = std::make_unique<DownloadDoneNotice>();
  failed->xid = L"a1";
  failed->nid = L"P2";
  failed->errorCode = 31002;
  failed->errmsg = L"网络不给力";
  ASSERT_TRUE(PostMessageW(controller().GetHWND(), kResultOriginal, static_cast<WPARAM>(PostedRecords<DownloadDoneNotice>::Hand(std::move(failed))), 0));
  viewer->Click(CDlgPictureView::kViewFull);
  EXPECT_EQ(viewer->opened.size(), 2u);
  ASSERT_EQ(viewer->boxes.size(), 1u);
  EXPECT_EQ(viewer->boxes[0], "出错|无法查看原图。\n\n<c #ff0000>网络不给力</c>");
  EXPECT_EQ(viewer->boxType, MB_ICONERROR);
}

// Esc in the wait for the full-size picture ends the wait only: nothing opened, no message,
// the viewer still up on its photo.
TEST_F(AlbumViewerTest, EscWhileTheFullSizePictureLoadsCancelsTheWaitAndKeepsTheViewer) {
  MakeAlbum(L"a1", 1, 2);
  ASSERT_NO_FATAL_FAILURE(OpenOn(L"a1", {L"P1", L"P2"}, L"P1"));
  RecordingHost host;
  constexpr UINT kEsc = WM_USER + 901;
  int tries = 0;
  bool pressed = false;
  host.onMessage = [&](const RecordingHost::Posted& p) {
    const UINT m = p.message;
    if (m != kEsc) return;
    if (HWND wait = FindWindowW(kDownloadLoadingClass, nullptr)) {
      pressed = true;
      PostMessageW(wait, WM_KEYDOWN, VK_ESCAPE, 0);
    } else if (++tries < 1000) {
      PostMessageW(host.hwnd, kEsc, 0, 0);  // the wait window is not up yet
    }
  };
  PostMessageW(host.hwnd, kEsc, 0, 0);
  viewer->Click(CDlgPictureView::kViewFull);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(FindWindowW(kDownloadLoadingClass, nullptr), nullptr);
  EXPECT_TRUE(viewer->opened.empty());
  EXPECT_TRUE(viewer->boxes.empty());
  EXPECT_TRUE(IsWindow(viewer->GetHWND()));
  EXPECT_EQ(viewer->ShownKey(), L"P1");
  EXPECT_EQ(manager.DownloadCountForTest(), 1u);
}

// The last photo deleted: the viewer closes.
TEST_F(AlbumViewerTest, DeletingTheLastPhotoClosesTheViewer) {
  MakeAlbum(L"a1", 1, 1);
  ASSERT_NO_FATAL_FAILURE(OpenOn(L"a1", {L"P1"}, L"P1"));
  viewer->Key(VK_DELETE);
  ASSERT_EQ(viewer->boxes.size(), 1u);
  EXPECT_TRUE(viewer->GetPictureList().empty());
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(viewer->GetHWND()); }, 5000));
}

TEST_F(AlbumViewerTest, AnAlbumThatWentClosesTheViewerAndDecodesStillOutAreFreedAfterIt) {
  MakeAlbum(L"a1", 1, 2);
  ASSERT_NO_FATAL_FAILURE(OpenOn(L"a1", {L"P1", L"P2"}, L"P1"));
  EXPECT_EQ(viewer->GetThumbImage(L"P2"), nullptr);
  AnswerThumb(L"P2", "128_128", 3, PictureFile(thumbs, "s2.png"));
  // Another album's 81000 leaves it open.
  AnswerThumb(L"P1", Large(), 2, CString(), 81000, L"b9");
  album_test::Pump();
  ASSERT_TRUE(IsWindow(viewer->GetHWND()));
  AnswerThumb(L"P1", Large(), 2, CString(), 81000);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(viewer->GetHWND()); }, 5000));
  // The decode of P2 may still be on the photo thread: the viewer hands it over as it stops
  // listening, and whoever gets the image frees it (the sanitizer build sees a leak).
  EXPECT_EQ(viewer->PendingDecodeCount(), 0u);
  viewer.reset();
  EXPECT_TRUE(PumpUntil([] { return OrphanDecodeCount() == 0; }, 10000));
}

TEST_F(AlbumViewerTest, ViewInThePhotoViewOpensTheViewerAndSelectsThePhotoShownLast) {
  MakeAlbum(L"a1", 1, 3);
  CAlbumPageWindows windows;
  windows.viewer = MakeAlbumPictureViewerRunner();
  SetAlbumViewWindows(&windows);
  RecordingHost host;
  RecordingMainWnd main;
  auto view = std::make_shared<CViewPhotoList>();
  ASSERT_EQ(view->Create(RECT{0, 0, 600, 400}, host.hwnd, &main), 1);
  view->SetAlbum(L"a1");
  ASSERT_TRUE(PumpUntil([&] { return view->GetListCtrl()->GetItemCount(1, 1) == 3; }, 5000));
  // The host opens the row as the album dialog does; inside the viewer's loop the test
  // steps once to the right, then closes it.
  std::vector<std::string> seen;
  constexpr UINT kStep = WM_USER + 900;
  host.onMessage = [&](const RecordingHost::Posted& p) {
    const UINT m = p.message;
    const WPARAM w = p.wParam;
    const LPARAM l = p.lParam;
    if (m == kViewOpenItemMessage) {
      PostMessageW(host.hwnd, kStep, 0, 0);
      view->OpenItem(static_cast<int>(w), static_cast<int>(l));
      seen.push_back("returned");
      return;
    }
    if (m != kStep) return;
    HWND shown = CDlgPictureView::FindPictureViewWindow();
    seen.push_back(shown != nullptr ? "open" : "none");
    if (shown == nullptr) return;
    SendMessageW(shown, WM_KEYDOWN, VK_RIGHT, 0);
    PostMessageW(shown, WM_CLOSE, 0, 0);
  };
  CBaseListCtrl& list = *view->GetListCtrl();
  // The grid laid out (its rows in the groups' order): the first photo shown is chosen, and a
  // step to the right shows the second.
  ASSERT_TRUE(PumpUntil([&] { RECT rc{}; return list.GetItemRect(0, &rc) && rc.right > rc.left; }, 5000));
  const int row = 0;
  const std::string second = U8(list.GetItemSubText(1));
  list.SelectAllItems(FALSE);
  list.SetItemSelected(row, TRUE);
  view->OnCommand(kMenuViewPhoto, 0);
  ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 2; }, 10000));
  EXPECT_EQ(seen, (Strings{"open", "returned"}));
  EXPECT_EQ(CDlgPictureView::FindPictureViewWindow(), nullptr);
  std::vector<CString> selected;
  view->GetSelectedKeys(selected);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(U8(selected[0]), second);
  view->Destroy();
  SetAlbumViewWindows(nullptr);
}

TEST_F(AlbumViewerTest, TheDeleteButtonOfAnOwnAlbumDropsItsDeleteEntriesUnderIt) {
  struct MenuViewer : TestViewer {
    void ShowDeleteMenu() override { CDlgPictureViewEx::ShowDeleteMenu(); }
  };
  MakeAlbum(L"a1", 1, 2);
  auto shown = std::make_unique<MenuViewer>();
  shown->SetAlbum(L"a1");
  shown->SetPictureList({L"P1", L"P2"});
  shown->SetCurrentPicture(L"P1");
  ASSERT_NO_FATAL_FAILURE(shown->Open());
  shown->DeleteCurrent(false);
  auto* menu = dynamic_cast<CUIMenuButton*>(shown->GetControl(CDlgPictureViewEx::kDeleteMenu));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MenuLevel(*menu), (Strings{"20015 从当前相册中删除", "20016 从所有相册中删除"}));
  const RECT button = shown->GetControl(CDlgPictureView::kDelete)->GetPos();
  EXPECT_EQ(menu->GetPos().left, button.left - 2);
  EXPECT_EQ(menu->GetPos().top, button.bottom + 2);
  EXPECT_NE(menu->GetMenuWindow(), nullptr);
  EXPECT_TRUE(shown->boxes.empty());
  menu->CloseMenu();
  album_test::Pump();
}

// With ALBUM_PICTURES naming a folder: the viewer with its big picture, date and strip as a
// PNG file there.
PICTURE_F(AlbumViewerTest, PictureWhenAsked) {
  const char* where = std::getenv("ALBUM_PICTURES");
  if (where == nullptr) GTEST_SKIP() << "set ALBUM_PICTURES to a folder to get the picture";
  MakeAlbum(L"a1", 1, 5);
  ASSERT_NO_FATAL_FAILURE(OpenOn(L"a1", {L"P1", L"P2", L"P3", L"P4", L"P5"}, L"P2"));
  AnswerThumb(L"P2", Large(), 2, PictureFile(thumbs, "big.png", true, 0xFF3A7BD5));
  const Gdiplus::ARGB colours[] = {0xFFD53A3A, 0xFF3A7BD5, 0xFF3AD57B, 0xFFD5B83A, 0xFF8E3AD5};
  for (int i = 0; i < 5; ++i) {
    const std::wstring key = L"P" + std::to_wstring(i + 1);
    viewer->GetThumbImage(key);
    AnswerThumb(key.c_str(), "128_128", 3, PictureFile(thumbs, "s" + std::to_string(i) + ".png", true, colours[i]));
  }
  // The big picture decoded and shown, the strip's pictures decoded, and all of it painted.
  ASSERT_TRUE(PumpUntil([&] {
    return viewer->GetShownBitmap() != nullptr && viewer->PendingDecodeCount() == 0 && viewer->IsLoaderIdle() &&
           Drawn(viewer->GetHWND());
  }, 60000));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(viewer->HasStripImage(L"P" + std::to_wstring(i + 1))) << i;
  fs::create_directories(where);
  win::SurfaceOf(viewer->GetHWND()).save(QString::fromStdString((fs::path(where) / "album_viewer.png").string()), "PNG");
}

TEST_F(AlbumViewerTest, TheDownloadButtonFetchesThePhotoIntoThePickedFolderUnderAPlainNameOnly) {
  PhotoAblumEntry* album = MakeAlbum(L"a1", 1, 2);
  album->FindPhoto(L"P2")->fname = L"../../evil.jpg";
  const fs::path folder = roots.Root("SUITE_DATA_HOME") / "downloads";
  fs::create_directories(folder);
  AlbumViewPrompts prompts;
  prompts.pickFolder = [&](HWND, CString& chosen) {
    chosen = folder.wstring().c_str();
    return true;
  };
  SetAlbumViewPrompts(prompts);
  ASSERT_NO_FATAL_FAILURE(OpenOn(L"a1", {L"P1", L"P2"}, L"P1"));
  viewer->Click(CDlgPictureView::kDownload);
  EXPECT_EQ(manager.DownloadCountForTest(), 1u);
  viewer->Key(VK_RIGHT);
  viewer->Click(CDlgPictureView::kDownload);  // a name that reaches outside the folder
  EXPECT_EQ(manager.DownloadCountForTest(), 1u);
  SetAlbumViewPrompts({});
}

// Keys whose photos the album no longer has: shown as nothing (no date, no picture), stepped
// over by the keys like any other, and the photos around them still shown with their dates.
TEST_F(AlbumViewerTest, KeysOfPhotosTheAlbumNoLongerHasShowNothingAndTheOthersStillStep) {
  MakeAlbum(L"a1", 1, 2);
  ASSERT_NO_FATAL_FAILURE(OpenOn(L"a1", {L"P1", L"GONE", L"P2"}, L"GONE"));
  EXPECT_EQ(viewer->GetCurrentIndex(), 1);
  EXPECT_EQ(viewer->Date(), "");
  EXPECT_EQ(viewer->GetShownBitmap(), nullptr);
  EXPECT_EQ(viewer->GetThumbImage(L"GONE"), nullptr);
  viewer->Key(VK_RIGHT);
  EXPECT_EQ(viewer->ShownKey(), L"P2");
  EXPECT_EQ(viewer->Date(), "2023/11/13 22:13");
  viewer->Key(VK_LEFT);
  viewer->Key(VK_LEFT);
  EXPECT_EQ(viewer->ShownKey(), L"P1");
  EXPECT_EQ(viewer->Date(), "2023/11/14 22:13");
}
