/*
 * Fills popup menus for albums and photos, deciding from the album model which entries appear, how
 * they are worded and whether they are enabled. Each public builder adds its top entries through
 * Add and hangs submenus below them by passing the parent's id, so a parent is added before its
 * children. The permission checks run through AllFound or CanRemovePhotos and read the model's
 * current records. The builders keep no state, so a menu reflects the moment it was built.
 */
#include "albums/album_menus.h"

#include "albums/album_model.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"

namespace skydesk {

namespace {

constexpr int kTop = -1;
constexpr int kKindUser = 6;  // the user's albums (and the all-photos album)
// Bounds the ids handed to target albums: they run from kMenuFirstTarget to kMenuFirstTarget +
// 59999 at most.
constexpr int kMaxTargets = 60000;

PhotoAblumEntry* Find(const CString& xid, int kind = kKindUser) {
  return GetPhotoAblumModel().FindPhotoAblum(xid, kind);
}

CUISubMenu* Add(CUIMenuButton* menu, int id, const wchar_t* text, int parent = kTop) {
  return menu->AddMenuItem(id, text, parent);
}

void Separator(CUIMenuButton* menu, int parent = kTop) { Add(menu, kMenuSeparator, L"", parent); }

// Each found album must pass `test`.
template <class Test>
bool AllFound(const std::vector<CString>& xids, int kind, Test test) {
  // Albums that the model does not know are skipped, so an empty list or one of unknown ids
  // passes. For one album that passes and one that is unknown the answer is true; callers that
  // need the record must still look it up.
  for (const CString& xid : xids)
    if (const PhotoAblumEntry* a = Find(xid, kind); a != nullptr && !test(*a)) return false;
  return true;
}

// The heading and entries of one group of target albums; `next` numbers on over the
// entries actually added.
void AddTargets(CUIMenuButton* menu, int parent, const std::vector<CString>& xids, const wchar_t* heading,
                const wchar_t* icon, int& next) {
  // An empty group leaves no separator or heading behind.
  if (xids.empty()) return;
  Separator(menu, parent);
  if (CUISubMenu* h = Add(menu, kMenuTargetHeading, heading, parent)) {
    // The heading is a disabled entry, so it labels the group without being a choice.
    h->SetEnabled(false);
    TUIImageInfo image;
    if (GetSkinManager()->GetImage(icon, image)) h->SetIconImage(image);
  }
  for (const CString& xid : xids) {
    if (next >= kMaxTargets) return;
    const PhotoAblumEntry* a = Find(xid);
    if (a == nullptr) continue;
    // The id counts entries really added, not positions in xids. Two personal and three shared
    // albums get offsets 0, 1 and then 2, 3, 4; an album that is not found uses up no number, so
    // an id maps back only if the same albums are skipped in the same order.
    Add(menu, kMenuFirstTarget + next, a->name, parent);
    ++next;
  }
}

}  // namespace

// Accepts null so that the result of Add can be passed straight in.
void CAlbumMenuBuilder::SetMenuItemEnabled(CUISubMenu* entry, bool enabled) {
  if (entry != nullptr) entry->SetEnabled(enabled);
}

bool CAlbumMenuBuilder::AreAlbumsMine(const std::vector<CString>& xids) const {
  return AllFound(xids, kKindUser, [](const PhotoAblumEntry& a) { return a.iscreater != 0; });
}

bool CAlbumMenuBuilder::AreHotAlbumsJoined(const std::vector<CString>& xids) const {
  // Popular albums are looked up under their own kind; the other checks use the user's albums.
  return AllFound(xids, kAlbumTypeHot, [](const PhotoAblumEntry& a) { return a.ismember != 0; });
}

bool CAlbumMenuBuilder::HasNoAlbumOfType(const std::vector<CString>& xids, int type) const {
  return AllFound(xids, kKindUser, [type](const PhotoAblumEntry& a) { return a.type != type; });
}

bool CAlbumMenuBuilder::CanRemovePhotos(const CString& xid, const std::vector<CString>& keys) const {
  PhotoAblumEntry* album = Find(xid);
  if (album == nullptr) return false;
  // The creator may remove any photo. Others need each photo found in the album to carry their own
  // account id in qid; one foreign photo among ten refuses all ten. Keys not in the album are
  // passed over, so an empty selection is allowed.
  if (album->iscreater != 0) return true;
  const CString& me = GetPhotoAblumModel().Environment().accountId;
  for (const CString& key : keys)
    if (const PhotoInfo* p = album->FindPhoto(key); p != nullptr && p->qid != me) return false;
  return true;
}

void CAlbumMenuBuilder::CollectTargetAlbums(const CString& xid, std::vector<CString>& personal,
                                            std::vector<CString>& shared) const {
  personal.clear();
  shared.clear();
  auto collect = [&](int type, std::vector<CString>& out) {
    // The list may be null while the model has no store. The first GetAblumList call also makes
    // the model request the lists, so opening a menu can start a fetch.
    if (const CPhotoAblumStore::EntryRefs* list = GetPhotoAblumModel().GetAblumList(type))
      for (const PhotoAblumEntry* a : *list)
        if (a != nullptr && a->xid != xid) out.push_back(a->xid);
  };
  // Fixes the order in which personal albums appear: reserved, special, then new. The album the
  // photos come from is left out of both lists.
  for (int type : {kAlbumTypeReserved, kAlbumTypeSpecial, kAlbumTypeNew}) collect(type, personal);
  collect(kAlbumTypeShared, shared);
}

CString CAlbumMenuBuilder::GetGroupModeName(int mode) {
  switch (mode) {
    case 0: return L"最近上传";
    case 1: return L"按年分组";
    case 2: return L"按月分组";
    case 3: return L"按天分组";
    default: return CString();
  }
}

void CAlbumMenuBuilder::BuildDownloadToMenu(CUIMenuButton* menu, int parent) const {
  if (menu == nullptr) return;
  Add(menu, kMenuDownloadToDesktop, L"桌面", parent);
  Separator(menu, parent);
  Add(menu, kMenuDownloadToFolder, L"指定文件夹...", parent);
}

void CAlbumMenuBuilder::BuildAddToAlbumMenu(CUIMenuButton* menu, int parent, const CString& xid) const {
  if (menu == nullptr) return;
  const PhotoAblumEntry* album = Find(xid);
  if (album == nullptr) return;
  // Only the wording depends on the current album's type; the id is the same for a personal and a
  // shared album.
  Add(menu, kMenuNewAlbum, album->type == kAlbumTypeShared ? L"新建共享相册..." : L"新建个人相册...", parent);
  std::vector<CString> personal, shared;
  CollectTargetAlbums(xid, personal, shared);
  // One counter serves both groups, which keeps the ids of the shared albums from colliding with
  // the personal ones.
  int next = 0;
  AddTargets(menu, parent, personal, L"个人相册", L"instagram\\tree_ic_ablum.png", next);
  AddTargets(menu, parent, shared, L"共享相册", L"instagram\\tree_ic_share.png", next);
}

void CAlbumMenuBuilder::AddPhotoDownload(CUIMenuButton* menu) const {
  Add(menu, kMenuPhotoDownload, L"下载到");
  BuildDownloadToMenu(menu, kMenuPhotoDownload);
}

void CAlbumMenuBuilder::AddAddToAlbum(CUIMenuButton* menu, const CString& xid) const {
  Separator(menu);
  Add(menu, kMenuAddToAlbum, L"添加到相册");
  BuildAddToAlbumMenu(menu, kMenuAddToAlbum, xid);
  Separator(menu);
}

void CAlbumMenuBuilder::BuildAllPhotoMenu(CUIMenuButton* menu, const CString& xid,
                                          const std::vector<CString>&) const {
  if (menu == nullptr) return;
  Add(menu, kMenuViewPhoto, L"查看");
  AddPhotoDownload(menu);
  AddAddToAlbum(menu, xid);
  // Uses the same command as deleting from all albums in BuildPhotoMenu, under a shorter label.
  Add(menu, kMenuDeleteEverywhere, L"删除");
}

void CAlbumMenuBuilder::BuildAlbumMenu(CUIMenuButton* menu, const std::vector<CString>& xids, int viewKind) const {
  if (menu == nullptr) return;
  const bool popular = viewKind == kAlbumTypeHot;
  const bool single = xids.size() == 1;
  const bool mine = !popular && AreAlbumsMine(xids);
  // Membership matters only in the popular view; elsewhere joined is simply true. With two popular
  // albums of which one is not joined, the first entry reads "加入" but is disabled because two are
  // selected, and the download entry is disabled too.
  const bool joined = !popular || AreHotAlbumsJoined(xids);
  SetMenuItemEnabled(Add(menu, kMenuOpenAlbum, popular && !joined ? L"加入" : L"打开"), single);
  const bool noType4 = HasNoAlbumOfType(xids, kAlbumTypeSpecial);
  const bool noType3 = HasNoAlbumOfType(xids, kAlbumTypeReserved);
  SetMenuItemEnabled(Add(menu, kMenuAlbumDownload, L"下载到"), noType4 && joined);
  BuildDownloadToMenu(menu, kMenuAlbumDownload);
  if (popular) return;
  // A shared album is disbanded by its creator and quit by a member, so this entry, unlike
  // renaming, does not require mine. A mixed selection counts as not mine and reads "退出".
  const wchar_t* remove = viewKind == kAlbumTypeShared ? (mine ? L"解散" : L"退出") : L"删除";
  SetMenuItemEnabled(Add(menu, kMenuDeleteAlbum, remove), noType3 && noType4);
  SetMenuItemEnabled(Add(menu, kMenuRenameAlbum, L"重命名"), single && mine && noType3 && noType4);
}

void CAlbumMenuBuilder::BuildPhotoMenu(CUIMenuButton* menu, const CString& xid,
                                       const std::vector<CString>& keys) const {
  if (menu == nullptr) return;
  const PhotoAblumEntry* album = Find(xid);
  if (album == nullptr) return;
  const int type = album->type;
  const bool single = keys.size() == 1;
  const bool canRemove = CanRemovePhotos(xid, keys);
  Add(menu, kMenuViewPhoto, L"查看");
  if (type == kAlbumTypeSpecial) {
    Add(menu, kMenuGoToSource, L"转到网盘原文件");
  } else {
    AddPhotoDownload(menu);
  }
  AddAddToAlbum(menu, xid);
  SetMenuItemEnabled(Add(menu, kMenuDeleteFromAlbum, L"从当前相册中删除"), canRemove);
  // For these types removal from the current album is the last entry; deleting everywhere and
  // setting a cover are not offered.
  if (type == kAlbumTypeShared || type == kAlbumTypeReserved || type == kAlbumTypeSpecial) return;
  SetMenuItemEnabled(Add(menu, kMenuDeleteEverywhere, L"从所有相册中删除"), canRemove);
  Separator(menu);
  // canRemove is also true for a member who selected only own photos, so creatorship is checked
  // separately for the cover.
  SetMenuItemEnabled(Add(menu, kMenuSetCover, L"设为封面"), single && canRemove && AreAlbumsMine({xid}));
}

void CAlbumMenuBuilder::BuildPhotoDeleteMenu(CUIMenuButton* menu, const CString& xid,
                                             const std::vector<CString>& keys) const {
  if (menu == nullptr) return;
  const PhotoAblumEntry* album = Find(xid);
  if (album == nullptr) return;
  const int type = album->type;
  const bool canRemove = CanRemovePhotos(xid, keys);
  if (!xid.IsEmpty()) SetMenuItemEnabled(Add(menu, kMenuDeleteFromAlbum, L"从当前相册中删除"), canRemove);
  // Reserved albums get this entry here, whereas BuildPhotoMenu stops before it for them.
  if (type != kAlbumTypeShared && type != kAlbumTypeSpecial)
    SetMenuItemEnabled(Add(menu, kMenuDeleteEverywhere, L"从所有相册中删除"), canRemove);
}

void CAlbumMenuBuilder::BuildAddMenu(CUIMenuButton* menu) const {
  if (menu == nullptr) return;
  Add(menu, kMenuUploadLocal, L"上传本机照片");
  CUISubMenu* stored = Add(menu, kMenuAddStored, L"添加已有照片");
  // If the lookup finds nothing, the entry keeps the state that AddMenuItem gave it.
  if (const PhotoAblumEntry* all = Find(CString())) SetMenuItemEnabled(stored, all->photo_count > 0);
}

void CAlbumMenuBuilder::BuildGroupModeMenu(CUIMenuButton* menu, int parent, int mode) const {
  if (menu == nullptr) return;
  // Display order differs from the mode numbers: day is 3, month 2 and year 1. A mode outside 0 to
  // 3 leaves all entries unchecked.
  const std::pair<int, int> entries[] = {
      {kMenuGroupRecent, 0}, {kMenuGroupByDay, 3}, {kMenuGroupByMonth, 2}, {kMenuGroupByYear, 1}};
  for (auto [id, m] : entries)
    if (CUISubMenu* e = Add(menu, id, GetGroupModeName(m), parent)) e->SetCheck(m == mode);
}

void CAlbumMenuBuilder::BuildSortMenu(CUIMenuButton* menu, int parent, int sortType) const {
  if (menu == nullptr) return;
  const std::pair<int, const wchar_t*> entries[] = {{kMenuSortByName, L"按名称排序"},
                                                    {kMenuSortByCreation, L"按创建时间排序"},
                                                    {kMenuSortByUpdate, L"按更新时间排序"},
                                                    {kMenuSortByCount, L"按照片数量排序"}};
  // The index is itself the sort type compared with sortType, so the rows of the table must stay
  // in the order of those values.
  for (int type = 0; type < 4; ++type)
    if (CUISubMenu* e = Add(menu, entries[type].first, entries[type].second, parent)) {
      e->SetCheck(type == sortType);
      if (type == kAlbumSortByUpdate) e->SetEnabled(false);  // the album records carry no update time
    }
}

void CAlbumMenuBuilder::BuildAlbumMoreMenu(CUIMenuButton* menu, const CString& xid) const {
  if (menu == nullptr) return;
  Add(menu, kMenuRefresh, L"刷新");
  Separator(menu);
  // GetMultiSelect also registers the album in the model with flag 0 if it was unknown.
  // SetMultiSelect ignores unregistered albums, so this read is what lets a later switch take
  // effect.
  if (CUISubMenu* multi = Add(menu, kMenuMultiSelect, L"多选模式"))
    multi->SetCheck(GetPhotoAblumModel().GetMultiSelect(xid));
  if (AreAlbumsMine({xid})) {
    const PhotoAblumEntry* album = Find(xid);
    // AreAlbumsMine passes unknown albums, so album can be null here, and it then gets the disband
    // wording. Own reserved and special albums get neither a delete nor a quit entry.
    if (album == nullptr || (album->type != kAlbumTypeReserved && album->type != kAlbumTypeSpecial)) {
      Separator(menu);
      Add(menu, kMenuDeleteAlbum,
          album != nullptr && album->type == kAlbumTypeNew ? L"删除本相册" : L"解散本相册");
    }
  } else {
    Separator(menu);
    Add(menu, kMenuQuitAlbum, L"退出本相册");
  }
}

}  // namespace skydesk
