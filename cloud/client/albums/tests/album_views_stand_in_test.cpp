// The album views against the service stand-in over the real HTTP library, in a host window:
// an album made from the placeholder tile, renamed, opened in its photo view, then
// dissolved; the all-pictures time line grouped by day. With ALBUM_PICTURES naming a folder, the windows are saved there as PNG
// files on the way.
#include <QImage>

#include <filesystem>
#include <set>

#include "stand_in_session.h"
#include "view_test_support.h"
#include "albums/album_list_ctrl.h"
#include "albums/album_menus.h"
#include "albums/album_views.h"
#include "albums/photo_lists.h"
#include "albums/photo_views.h"
#include "albums/view_windows.h"
#include "win/window.h"

using namespace album_test;
namespace fs = std::filesystem;

namespace {

// The page's windows as the user answers them: a name for the new album.
class AnsweringWindows : public IAlbumViewWindows {
 public:
  CString RunPictureViewer(HWND, const CString&, const std::vector<CString>&, const CString& key) override { return key; }
  bool AskNewAlbumName(HWND, const std::vector<CString>&, int, CString& out) override {
    out = name;
    return true;
  }
  bool PickStoredPhotos(HWND, const CString&, std::vector<CString>& out) override {
    out = picked;
    return !picked.empty();
  }
  void ShowNetDiskFile(HWND, const CString&) override {}
  CString name;
  std::vector<CString> picked;  // the photos chosen in the add-from-cloud dialog
};

class AlbumViewsStandInTest : public StandInAlbumSession {
 protected:
  void SetUp() override {
    StandInAlbumSession::SetUp();
    if (HasFatalFailure()) return;
    AlbumViewPrompts prompts;
    prompts.imageBox = [this](HWND, const CString& text, const CString&, const std::vector<CString>&, int, bool,
                              const wchar_t*) {
      questions.push_back(U8(text));
      return 1;
    };
    prompts.messageBox = [this](HWND, const CString& text, const CString&, int, bool) {
      questions.push_back(U8(text));
      return 1;
    };
    SetAlbumViewPrompts(prompts);
    host.onMessage = [this](const RecordingHost::Posted& p) {
      if (p.message != kViewRowsChangedMessage) return;
      for (auto& v : views) v->RefreshThumbs();
    };
    GetPhotoAblumModel().Init();
    GetPhotoAblumModel().AddNotify(&lists);
  }
  void TearDown() override {
    for (auto& v : views) v->Destroy();
    views.clear();
    SetAlbumViewPrompts({});
    GetPhotoAblumModel().RemoveNotify(&lists);
    GetPhotoAblumModel().Uninit();
    Pump();
  }
  template <class View>
  std::shared_ptr<View> Make() {
    auto v = std::make_shared<View>();
    EXPECT_EQ(v->Create(RECT{0, 0, 800, 560}, host.hwnd, &main), 1);
    views.push_back(v);
    return v;
  }
  void Picture(const char* name) {
    const char* where = std::getenv("ALBUM_PICTURES");
    if (where == nullptr) return;
    // The views' lists draw on threads of their own.
    std::vector<const CBaseListCtrl*> lists;
    for (auto& v : views)
      if (v->GetListCtrl()) lists.push_back(v->GetListCtrl().get());
    ASSERT_TRUE(PumpUntilDrawn(host.hwnd, lists));
    fs::create_directories(where);
    win::SurfaceOf(host.hwnd).save(QString::fromStdString((fs::path(where) / name).string()), "PNG");
  }
  static int Rows(IViewBase& v) { return v.GetListCtrl()->GetItemCount(1, 1); }
  // The albums' listing the model asked for at its start was answered, and the views rebuilt
  // from it. Before that an album made is lost to the listing: it was taken before the
  // creation reached the service and replaces the model's albums when it comes.
  bool AlbumsListed() {
    return PumpUntil([&] { return lists.albumLists > 0; }, 60000);
  }

  struct ListsHeard : CPhotoAblumNotify {
    void OnPhotoAblumListUpdate(UINT message, int code, const CString&) override {
      if (message == kNotifyAlbumList && code == 0) ++albumLists;
    }
    int albumLists = 0;
  } lists;

  std::vector<std::string> questions;
  std::set<CString> listings;
  RecordingHost host{800, 560};
  RecordingMainWnd main;
  std::vector<std::shared_ptr<IViewBase>> views;  // every view made, destroyed at the end
};

TEST_F(AlbumViewsStandInTest, AnAlbumIsMadeFromThePlaceholderRenamedOpenedAndDissolved) {
  auto tiles = Make<CViewInstagramList>();
  ASSERT_TRUE(AlbumsListed());
  ASSERT_FALSE(host.posted.empty());  // the tiles were shown
  tiles->AddNew();
  CBaseListCtrl& list = *tiles->GetListCtrl();
  IViewBase::RenameRecord name{list.FindItem(kPlaceholderAlbumKey), 0, L"春游"};
  ASSERT_GE(name.row, 0);
  EXPECT_EQ(tiles->OnItemRenamed(&name, 0), 0);
  ASSERT_TRUE(PumpUntil([&] { return Rows(*tiles) == 1 && list.FindItem(kPlaceholderAlbumKey) < 0; }, 60000));
  const CString xid = list.GetItemSubText(0);
  ASSERT_FALSE(xid.IsEmpty());
  EXPECT_EQ(U8(list.GetCellText(0, 0)), "春游");

  IViewBase::RenameRecord rename{0, 0, L"秋游"};
  EXPECT_EQ(tiles->OnItemRenamed(&rename, 0), 0);
  ASSERT_TRUE(PumpUntil([&] { return U8(list.GetCellText(0, 0)) == "秋游"; }, 60000));
  Picture("stand_in_tiles.png");

  // Its photo view: the album is empty, so its placeholders show once the list came.
  tiles->Show(false, false);
  auto photos = Make<CViewPhotoList>();
  photos->SetAlbum(xid);
  auto* grid = static_cast<CAllPictureListCtrl*>(photos->GetListCtrl().get());
  ASSERT_TRUE(PumpUntil([&] { return grid->Placeholders().count(kPlaceholderAddPhotos) == 1; }, 60000));
  EXPECT_EQ(Rows(*photos), 0);
  Picture("stand_in_empty_album.png");

  // Dissolved from the tiles.
  photos->Show(false, false);
  tiles->Show(true, true);
  list.SelectAllItems(TRUE);
  tiles->OnCommand(kMenuDeleteAlbum, 0);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "确定要删除这个相册吗？\r\n秋游 | 0张");
  ASSERT_TRUE(PumpUntil([&] { return Rows(*tiles) == 0; }, 60000));
}

TEST_F(AlbumViewsStandInTest, TheTimeLineOfAllPicturesIsGroupedByDay) {
  ASSERT_TRUE(standIn.server.AddAllPhotos("60001", 40));
  GetPhotoAblumModel().SetPhotoViewType(CString(), 3);
  auto all = Make<CViewAllPictureList>();
  ASSERT_TRUE(PumpUntil([&] { return Rows(*all) == 40; }, 60000));
  auto* grid = static_cast<CAllPictureListCtrl*>(all->GetListCtrl().get());
  EXPECT_EQ(grid->GetGroupGranularity(), CAllPictureListCtrl::kByDay);
  EXPECT_EQ(main.modes, (std::vector<int>{3}));
  EXPECT_TRUE(PumpUntil([&] { return grid->GetGroupCount() > 0; }, 10000));
  Picture("stand_in_all_pictures.png");
}

// Photos chosen in all pictures and named into a new album land in it, also when the album's
// view opens while the copy is out (the copy's answer was told to the views by pointers to
// photos the album's first page had freed meanwhile); photos picked from the cloud into it
// right away land beside them, also when their copy is answered while the album's listing is
// out (the listing, made before the copy reached the service, replaced the album's photos).
TEST_F(AlbumViewsStandInTest, PhotosNamedIntoANewAlbumLandInIt) {
  ASSERT_TRUE(standIn.server.AddAllPhotos("60001", 4));
  AnsweringWindows windows;
  windows.name = L"精选";
  SetAlbumViewWindows(&windows);
  // The albums whose photo listing was answered, and the additions the views heard of.
  struct Heard : CPhotoAblumNotify {
    std::set<CString>& listed;
    int additions = 0;
    explicit Heard(std::set<CString>& l) : listed(l) {}
    void OnPhotoAblumItemsLoaded(const AblumNotifyRecord& r, int, const CString&) override { listed.insert(r.id); }
    void OnPhotoAblumAddItem(const AblumNotifyRecord& r, const std::vector<PhotoInfo*>&, int kind, int code,
                             const CString&) override {
      if (!r.id.IsEmpty() && kind == 6 && code == 0) ++additions;
    }
  } heard(listings);
  GetPhotoAblumModel().AddNotify(&heard);
  auto all = Make<CViewAllPictureList>();
  ASSERT_TRUE(PumpUntil([&] { return Rows(*all) == 4; }, 60000));
  ASSERT_TRUE(AlbumsListed());  // before the new album is asked for
  // The first two rows are chosen and the two others kept for later, all by place under one
  // hold of the list's lock: its drawing thread regroups the rows of the new listing.
  CPhotoListCtrlEx& list = *all->GetListCtrl();
  std::vector<CString> chosen, others;
  {
    skydesk::CPhotoRowsLock hold(list);
    list.SelectItem(0, TRUE, FALSE);
    list.SelectItem(1, TRUE, TRUE);
    chosen = {list.GetItemSubText(0), list.GetItemSubText(1)};
    others = {list.GetItemSubText(2), list.GetItemSubText(3)};  // picked from the cloud later
  }
  // An album gives the photos copied into it ids of its own: they are known by their names.
  auto nameOf = [](const CString& nid) { return U8(GetPhotoAblumModel().FindPhotoItem(CString(), nid)->fname); };
  std::multiset<std::string> names{nameOf(chosen[0]), nameOf(chosen[1])};
  auto namesInAlbum = [](const CString& xid) {
    std::multiset<std::string> out;
    for (const auto& photo : GetPhotoAblumModel().FindPhotoAblum(xid, 6)->Photos()) out.insert(U8(photo->fname));
    return out;
  };
  auto namesInView = [](IViewBase& view, const CString& xid) {
    std::multiset<std::string> out;
    for (const CString& nid : RowSubTexts(*view.GetListCtrl()))
      if (const PhotoInfo* photo = GetPhotoAblumModel().FindPhotoItem(xid, nid)) out.insert(U8(photo->fname));
    return out;
  };
  all->OnCommand(kMenuNewAlbum, 0);
  ASSERT_TRUE(PumpUntil([&] { return GetPhotoAblumModel().GetAblumList(5) && !GetPhotoAblumModel().GetAblumList(5)->empty(); }, 60000));
  const CString xid = GetPhotoAblumModel().GetAblumList(5)->front()->xid;
  // The album's view opens while the copy is still out: its first page and the copy's answer
  // both change the album's photos, whichever comes first.
  all->Show(false, false);
  auto photos = Make<CViewPhotoList>();
  photos->SetAlbum(xid);
  // The two other photos are picked from the cloud at once, while the listing may be out.
  windows.picked = others;
  std::multiset<std::string> every = names;
  for (const CString& nid : windows.picked) every.insert(nameOf(nid));
  photos->OnCommand(kMenuAddStored, 0);
  ASSERT_TRUE(PumpUntil([&] { return listings.count(xid) != 0 && heard.additions == 2; }, 60000)) << heard.additions;
  Pump();  // the view's reload after the listing
  EXPECT_EQ(namesInAlbum(xid), every);
  EXPECT_EQ(namesInView(*photos, xid), every);
  EXPECT_EQ(Rows(*photos), 4);

  GetPhotoAblumModel().RemoveNotify(&heard);
  SetAlbumViewWindows(nullptr);
}

}  // namespace
