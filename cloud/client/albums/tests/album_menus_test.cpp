// The album views' menus: entries, order, ids, texts, disabled and checked states, over a
// session whose albums the test puts into the store.
#include <string>
#include <vector>

#include "album_test_support.h"
#include "albums/album_menus.h"
#include "ui/menu.h"

using namespace album_test;

namespace {

// One text per entry of a level: "<id> <text>", "-" in front when disabled, "*" when checked;
// a separator is "|".
std::vector<std::string> Level(CUIMenuButton& menu, int parent = -1) {
  std::vector<std::string> out;
  for (CUISubMenu* e : menu.LevelItems(parent)) {
    if (e->GetId() == kMenuSeparator) {
      out.push_back("|");
      continue;
    }
    std::string line = (e->IsEnabled() ? "" : "-") + std::string(e->GetCheck() ? "*" : "") +
                       std::to_string(e->GetId()) + " " + win::WideToUtf8(e->GetText().GetData());
    out.push_back(line);
  }
  return out;
}

using Lines = std::vector<std::string>;

class AlbumMenusTest : public AlbumSession {
 protected:
  void SetUp() override {
    AlbumSession::SetUp();
    Start();
  }
  PhotoAblumEntry* Mine(const wchar_t* xid, const wchar_t* name, int type, bool creator = true) {
    AlbumInfo a = Album(xid, name, type);
    a.iscreater = creator ? 1 : 0;
    return store().AddAblum(a, false, 6);
  }
  PhotoAblumEntry* Hot(const wchar_t* xid, bool member) {
    AlbumInfo a = Album(xid, L"hot", kAlbumTypeHot);
    a.ismember = member ? 1 : 0;
    return store().AddAblum(a, false, kAlbumTypeHot);
  }
  CAlbumMenuBuilder builder;
};

TEST_F(AlbumMenusTest, AlbumListMenusFollowTheViewAndTheSelection) {
  Mine(L"p1", L"P1", 2);
  Mine(L"p2", L"P2", 2);
  Mine(L"fixed", L"F", 3);
  Mine(L"s-own", L"S1", 0);
  Mine(L"s-joined", L"S2", 0, false);
  Hot(L"h-out", false);
  Hot(L"h-in", true);
  struct Case {
    std::vector<CString> xids;
    int kind;
    Lines top;
  } cases[] = {
      // Two personal albums: no open, no rename; the delete stays.
      {{L"p1", L"p2"}, 2, {"-20004 打开", "20005 下载到", "20008 删除", "-20010 重命名"}},
      {{L"p1"}, 2, {"20004 打开", "20005 下载到", "20008 删除", "20010 重命名"}},
      // A special album among them: nothing that changes it.
      {{L"p1", L"fixed"}, 2, {"-20004 打开", "20005 下载到", "-20008 删除", "-20010 重命名"}},
      {{L"s-own"}, 0, {"20004 打开", "20005 下载到", "20008 解散", "20010 重命名"}},
      // Own and joined mixed: quit, and no rename.
      {{L"s-own", L"s-joined"}, 0, {"-20004 打开", "20005 下载到", "20008 退出", "-20010 重命名"}},
      // Popular: join while not a member, with the download disabled; nothing more.
      {{L"h-out"}, 7, {"20004 加入", "-20005 下载到"}},
      {{L"h-in"}, 7, {"20004 打开", "20005 下载到"}},
  };
  for (const Case& c : cases) {
    CUIMenuButton menu;
    builder.BuildAlbumMenu(&menu, c.xids, c.kind);
    EXPECT_EQ(Level(menu), c.top) << U8(c.xids[0]) << " kind " << c.kind;
    EXPECT_EQ(Level(menu, kMenuAlbumDownload), (Lines{"20007 桌面", "|", "20006 指定文件夹..."}));
  }
  builder.BuildAlbumMenu(nullptr, {L"p1"}, 2);  // nothing to fill, nothing done
}

TEST_F(AlbumMenusTest, PhotoMenusDependOnTheAlbumTypeAndWhoUploaded) {
  PhotoAblumEntry* own = Mine(L"own", L"Own", 2);
  PhotoAblumEntry* disk = Mine(L"disk", L"Disk", 4);
  PhotoAblumEntry* joined = Mine(L"joined", L"Joined", 0, false);
  for (PhotoAblumEntry* album : {own, disk, joined}) {
    PhotoInfo mine = Photo(L"m");  // uploaded by 10001, the signed-in user
    PhotoInfo theirs = Photo(L"t");
    theirs.qid = L"20002";
    album->EnsureLoaded();  // the photos' request goes out; the test answers it itself
    album->AddPhoto(std::make_unique<PhotoInfo>(mine), -1);
    album->AddPhoto(std::make_unique<PhotoInfo>(theirs), -1);
  }
  {
    CUIMenuButton menu;
    builder.BuildPhotoMenu(&menu, L"own", {L"t"});
    EXPECT_EQ(Level(menu), (Lines{"20013 查看", "20014 下载到", "|", "20017 添加到相册", "|", "20015 从当前相册中删除",
                                  "20016 从所有相册中删除", "|", "20019 设为封面"}));
  }
  {
    CUIMenuButton menu;
    builder.BuildPhotoMenu(&menu, L"own", {L"m", L"t"});
    EXPECT_EQ(Level(menu).back(), "-20019 设为封面");  // one photo only
  }
  {
    CUIMenuButton menu;  // from the net disk: its source instead of a download, no cover
    builder.BuildPhotoMenu(&menu, L"disk", {L"m"});
    EXPECT_EQ(Level(menu), (Lines{"20013 查看", "20025 转到网盘原文件", "|", "20017 添加到相册", "|",
                                  "20015 从当前相册中删除"}));
  }
  // A member of someone's album removes only what he uploaded, and not once a photo of
  // someone else is among the selection.
  struct Remove {
    std::vector<CString> keys;
    bool allowed;
  } removes[] = {{{L"m"}, true}, {{L"t"}, false}, {{L"m", L"t"}, false}, {{L"gone"}, true}};
  for (const Remove& r : removes) {
    CUIMenuButton menu;
    builder.BuildPhotoMenu(&menu, L"joined", r.keys);
    EXPECT_EQ(Level(menu).back(), std::string(r.allowed ? "" : "-") + "20015 从当前相册中删除") << r.keys.size();
  }
  {
    CUIMenuButton viewer;  // the viewer's delete menu of a shared album: only from this album
    builder.BuildPhotoDeleteMenu(&viewer, L"joined", {L"m"});
    EXPECT_EQ(Level(viewer), (Lines{"20015 从当前相册中删除"}));
    CUIMenuButton all;  // the all-photos space: only the delete everywhere
    builder.BuildPhotoDeleteMenu(&all, L"", {L"m"});
    EXPECT_EQ(Level(all), (Lines{"20016 从所有相册中删除"}));
  }
  CUIMenuButton unknown;
  builder.BuildPhotoMenu(&unknown, L"nope", {L"m"});
  EXPECT_TRUE(Level(unknown).empty());
}

TEST_F(AlbumMenusTest, TheAddToAlbumSubmenuListsEveryOtherAlbumNumberedOnce) {
  Mine(L"a", L"A", 2);
  Mine(L"b", L"B", 2);
  Mine(L"fixed", L"Fixed", 3);
  Mine(L"disk", L"Disk", 4);
  Mine(L"s", L"S", 0);
  CUIMenuButton menu;
  builder.BuildAllPhotoMenu(&menu, L"a", {});
  EXPECT_EQ(Level(menu), (Lines{"20013 查看", "20014 下载到", "|", "20017 添加到相册", "|", "20016 删除"}));
  // Personal targets in type order 3, 4, 2 without the album itself, then the shared ones.
  EXPECT_EQ(Level(menu, kMenuAddToAlbum),
            (Lines{"20026 新建个人相册...", "|", "-20027 个人相册", "20028 Fixed", "20029 Disk", "20030 B", "|",
                   "-20027 共享相册", "20031 S"}));
  std::vector<CString> personal, shared;
  builder.CollectTargetAlbums(L"a", personal, shared);
  ASSERT_EQ(personal.size(), 3u);
  EXPECT_EQ(personal[2], CString(L"b"));  // 20028 + 2
  EXPECT_EQ(shared, (std::vector<CString>{L"s"}));

  CUIMenuButton fromShared;
  builder.BuildAddToAlbumMenu(&fromShared, -1, L"s");
  EXPECT_EQ(Level(fromShared).front(), "20026 新建共享相册...");
  EXPECT_EQ(Level(fromShared).back(), "20031 B");  // no shared group: only itself was shared
}

TEST_F(AlbumMenusTest, ViewsSortAddAndMoreMenusCheckTheCurrentChoice) {
  Mine(L"own", L"Own", 2);
  Mine(L"svc", L"Svc", 3);
  Mine(L"joined", L"J", 0, false);
  Mine(L"sh", L"Sh", 0);
  CUIMenuButton group;
  builder.BuildGroupModeMenu(&group, -1, 2);
  EXPECT_EQ(Level(group), (Lines{"80030 最近上传", "80031 按天分组", "*80032 按月分组", "80033 按年分组"}));
  CUIMenuButton sort;
  builder.BuildSortMenu(&sort, -1, 3);
  EXPECT_EQ(Level(sort), (Lines{"80035 按名称排序", "80036 按创建时间排序", "-80037 按更新时间排序", "*80038 按照片数量排序"}));
  EXPECT_EQ(U8(CAlbumMenuBuilder::GetGroupModeName(9)), "");

  CUIMenuButton add;  // the all-photos album holds nothing yet
  builder.BuildAddMenu(&add);
  EXPECT_EQ(Level(add), (Lines{"20022 上传本机照片", "-20023 添加已有照片"}));
  store().FindPhotoAblum(L"", 6)->photo_count = 4;
  CUIMenuButton add2;
  builder.BuildAddMenu(&add2);
  EXPECT_EQ(Level(add2).back(), "20023 添加已有照片");

  model().GetMultiSelect(L"own");  // the view reads it first, then sets it
  model().SetMultiSelect(L"own", 1);
  struct More {
    const wchar_t* xid;
    Lines lines;
  } mores[] = {
      {L"own", {"20021 刷新", "|", "*20024 多选模式", "|", "20008 删除本相册"}},
      {L"svc", {"20021 刷新", "|", "20024 多选模式"}},
      {L"sh", {"20021 刷新", "|", "20024 多选模式", "|", "20008 解散本相册"}},
      {L"joined", {"20021 刷新", "|", "20024 多选模式", "|", "20009 退出本相册"}},
  };
  for (const More& m : mores) {
    CUIMenuButton menu;
    builder.BuildAlbumMoreMenu(&menu, m.xid);
    EXPECT_EQ(Level(menu), m.lines) << U8(m.xid);
  }
}

}  // namespace
