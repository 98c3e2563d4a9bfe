/*
 * Runs the pane left of the albums page: a tree of titles and albums, a transfer status line, and
 * the dialog beside them that shows the chosen view. Model notifications change the tree and
 * labels, while a selected item goes through OnItemActivated to the dialog as a posted view name,
 * and the dialog's own switches come back as kPaneViewShownMessage. An album row has its xid as
 * control name and a numeric tag that m_tags maps back to that xid, which drag and drop reads. The
 * dialog is created after the first WM_SIZE, and the tree is filled once it exists.
 */
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>

#include "albums/add_photo_dialogs.h"
#include "albums/album_message_box.h"
#include "albums/album_model.h"
#include "albums/album_page.h"
#include "albums/left_tree_items.h"
#include "albums/photo_list_ctrl.h"
#include "albums/photo_lists.h"
#include "com/oleauto.h"
#include "foundation/file_util.h"
#include "lists/inplace_edit.h"
#include "lists/list_messages.h"
#include "photo/picture_files.h"
#include "shell/clipboard.h"
#include "ui/progress_bar.h"
#include "ui/skin_manager.h"
#include "win/clipboard.h"
#include "win/folders.h"
#include "win/time.h"

namespace skydesk {

namespace {

constexpr const wchar_t* kTree = L"TreeLeft";
constexpr const wchar_t* kItemAll = L"TreeTitleAllPicture";
constexpr const wchar_t* kItemOwn = L"TreeTitleMyPhotoAblum";
constexpr const wchar_t* kItemHot = L"TreeTitleHotAblum";
constexpr const wchar_t* kItemShared = L"TreeTitleSharedAblum";
// Besides being the title's text, this marks the all-pictures row as a target for
// ComputeDropEffect, where an empty target means that nothing under the pointer takes a drop.
constexpr const wchar_t* kAllPicturesText = L"所有照片";
constexpr const wchar_t* kUploadMessage = L"上传到相册";
// The four titles share this data value, so AlbumOfTag answers it with an empty xid and
// NextFreeTag never gives it to an album.
constexpr UINT_PTR kTopItemData = 35;
constexpr UINT_PTR kReloadAllTimer = 1234;
constexpr UINT kReloadAllDelayMs = 60000;
constexpr int kPaneToastMs = 3000;
constexpr int kAlbumError = 81000;
constexpr int kWheelScroll = 40;
constexpr WPARAM kRefreshCommand = 10028;

struct TopItem {
  const wchar_t* name;
  const wchar_t* text;
  const wchar_t* icon;
  bool inMode2;
};
// Mode 1 shows the four rows, mode 2 those with inMode2 set, mode 3 the other two. The order here
// is the order in the tree.
constexpr TopItem kTopItems[] = {
    {kItemAll, kAllPicturesText, L"icon_pic.png", true},
    {kItemOwn, L"个人相册", L"instagram\\tree_ic_ablum.png", true},
    {kItemHot, L"热门相册", L"instagram\\tree_ic_hot.png", false},
    {kItemShared, L"共享相册", L"instagram\\tree_ic_share.png", false},
};

bool Named(const TNotifyUI& msg, const wchar_t* name) {
  return msg.pSender != nullptr && msg.pSender->GetName() == CStdString(name);
}

// Titles and albums are looked up by control name in the same way, so code that renames or removes
// an album row asks this first to keep its hands off a title.
bool IsTopName(const CStdString& name) {
  for (const TopItem& top : kTopItems)
    if (name == CStdString(top.name)) return true;
  return false;
}

TUIFontInfo Larger(TUIFontInfo font, int points) {
  font.nSize += points;
  return font;
}

}  // namespace

void RecordAlbumPageStat(int id) {
  const auto& record = GetPhotoAblumModel().Environment().recordStat;
  if (record) record(id);
}

PhotoAblumEntry* FindKnownAlbum(const CString& xid) {
  CPhotoAblumModel& model = GetPhotoAblumModel();
  // An empty xid can match only in this first lookup, where it stands for the entry of all photos;
  // list 7 is tried for real ids alone.
  if (PhotoAblumEntry* album = model.FindPhotoAblum(xid, 6)) return album;
  return xid.IsEmpty() ? nullptr : model.FindPhotoAblum(xid, 7);
}

CInstagramLeftPane::CInstagramLeftPane() : m_dropDescription(kDropDescriptionBytes, 0) {
  SetSkinFile(kAlbumLeftPaneSkin);
  RegisterLeftTreeControl();
}

CInstagramLeftPane::~CInstagramLeftPane() {
  // The window goes first, so that WM_DESTROY can unregister and drain posted texts while the
  // members still exist. It clears m_registered, which keeps RemoveNotify from running a second
  // time below.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  if (m_registered) GetPhotoAblumModel().RemoveNotify(this);
  if (m_dropHelper != nullptr) m_dropHelper->Release();
}

HWND CInstagramLeftPane::Create(HWND parent) { return CreateDialogWindow(parent, WS_CHILD | WS_VISIBLE); }

CLeftTree* CInstagramLeftPane::Tree() { return dynamic_cast<CLeftTree*>(FindControl(kTree)); }

CUITreeElement* CInstagramLeftPane::FindItem(const CString& name) {
  if (name.IsEmpty()) return nullptr;
  return dynamic_cast<CUITreeElement*>(FindControl(name.GetString()));
}

CString CInstagramLeftPane::AlbumOfTag(UINT_PTR tag) const {
  if (tag == kTopItemData) return CString();
  auto it = m_tags.find(static_cast<int>(tag));
  return it != m_tags.end() ? it->second : CString();
}

void CInstagramLeftPane::SetMode(int mode) {
  // Without a window the mode is just stored, here and in the dialog; the tree is built from it
  // when kPaneCreateDialogMessage creates the dialog.
  if (mode == m_mode) return;
  m_mode = mode;
  m_dialog.SetMode(mode);
  if (m_hWnd == nullptr) return;
  RebuildTree();
  // A visible error or transfer pane stays as it is. The idle pane follows the new mode, and
  // SetSyncPaneState applies the same mode test once the transfer ends.
  if (!IsControlVisible(L"SyncPaneError") && !IsControlVisible(L"SyncPaneTranslate")) {
    SetVisible(L"SyncPaneNormal", m_mode == 1 || m_mode == 2);
    SetVisible(L"InfillNormal", m_mode == 1 || m_mode == 2);
  }
  if (CUIControl* layout = FindControl(L"LeftPaneLayout")) layout->SetPos(layout->GetPos());
}

bool CInstagramLeftPane::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  SetSyncPaneState(false);
  if (CLeftTree* tree = Tree()) {
    // The dialog starts one pixel right of the tree: a tree from 0 to 200 gives 201. PlaceDialog
    // reads this value, so it has to be set before the first placement.
    m_dialogLeft = tree->GetPos().right - tree->GetPos().left + 1;
    tree->SetItemPadding(0, 0, 0, 0);
    tree->SetItemHeight(30);
    tree->SetIndent(5);
    tree->SetAttribute(L"enablescrollbarbtn", L"true");
  }
  ReloadSkin();
  GetPhotoAblumModel().AddNotify(this);
  m_registered = true;
  // The empty xid in list 6 is the entry of all photos. Reload throws away what it holds and asks
  // the controller again.
  if (PhotoAblumEntry* all = GetPhotoAblumModel().FindPhotoAblum(CString(), 6)) all->Reload();
  // The storage summary from the start: the notifications only tell of changes.
  UpdateStoredInfo();
  if (m_wnd.Attach(m_hWnd)) Register(&m_wnd);
  void* helper = nullptr;
  // The shell's drag helper is optional here. If it cannot be created, m_dropHelperReady stays
  // false and OnDragEnter, OnDragOver and OnDropEx answer DROPEFFECT_NONE.
  if (SUCCEEDED(win::CreateDragDropHelper(IID_IDropTargetHelper, &helper))) {
    m_dropHelper = static_cast<IDropTargetHelper*>(helper);
    m_dropHelperReady = true;
  }
  return true;
}

// The result is that of the dialog's own reload. It is false while there is no dialog, as in the
// call from OnInitDialog, even though the tree has taken its fonts and images by then.
bool CInstagramLeftPane::ReloadSkin() {
  CSkinManager* skin = GetSkinManager();
  CLeftTree* tree = Tree();
  if (skin != nullptr && tree != nullptr) {
    TUIFontInfo fonts[4];
    const wchar_t* names[4] = {L"sidebar_tree_normal", L"sidebar_tree_hot", L"sidebar_tree_press", L"sidebar_tree_gray"};
    for (int i = 0; i < 4; ++i) skin->GetFont(names[i], fonts[i]);
    tree->SetItemTextStyles(fonts[0], fonts[1], fonts[2], fonts[3]);
    tree->SetSelectedTextStyles(Larger(fonts[0], 2), Larger(fonts[1], 2), Larger(fonts[2], 2), Larger(fonts[3], 2));
    TUIImageInfo image;
    if (skin->GetImage(L"list_scroll_v.png", image)) tree->SetImageAttribute(L"vscrollbar", image);
    TUIImageInfo state;
    if (skin->GetImage(L"instagram\\tree_select.png", state)) {
      state.nFrameCount = 3;
      tree->SetItemStatusImage(state);
    }
    TUIImageInfo album;
    if (skin->GetImage(L"instagram\\tree_ic_instagram.png", album)) {
      album.nFrameCount = 1;
      // Kept because AddAlbumItem needs the picture for rows added long after the skin was read.
      m_albumImage = album;
    }
  }
  if (m_dialog.GetHWND() != nullptr && IsWindow(m_dialog.GetHWND())) return m_dialog.ReloadSkin();
  return false;
}

// ---- the tree ----

void CInstagramLeftPane::RebuildTree() {
  CLeftTree* tree = Tree();
  if (tree == nullptr) return;
  // m_dropItem points into the tree without owning the row, so it is cleared before the rows go
  // away.
  m_dropItem = nullptr;
  tree->RemoveAll();
  CSkinManager* skin = GetSkinManager();
  for (const TopItem& top : kTopItems) {
    // In mode 2, for example, kItemHot has inMode2 false and is left out, while mode 3 takes it. A
    // mode outside 1 to 3 leaves the tree empty.
    const bool allowed = m_mode == 1 || (m_mode == 2 ? top.inMode2 : m_mode == 3 && !top.inMode2);
    if (!allowed) continue;
    auto* item = new CLeftTreeTopElement();
    item->SetName(top.name);
    item->SetText(top.text);
    TUIImageInfo icon;
    if (skin != nullptr && skin->GetImage(top.icon, icon)) item->SetImages(icon, 20, 0);
    tree->AddItem(item);
    item->SetData(kTopItemData);
    // Starts closed; AddAlbumItems opens it again when it gets at least one album.
    if (CStdString(top.name) == CStdString(kItemHot)) item->Expand(false);
  }
  RebuildAlbumItems();
}

// The size is a first guess and the loop steps past taken values. With base 100 and tags 100 to
// 102, removing 100 leaves size 2, so 102 is tried, found taken, and 103 returned. With base 30
// and five tags the guess is 35, the titles' value, and 36 is returned.
int CInstagramLeftPane::NextFreeTag() {
  // Tags stay unique after albums were removed, and apart from the top items' value.
  int tag = m_tagBase + static_cast<int>(m_tags.size());
  while (m_tags.count(tag) != 0 || tag == static_cast<int>(kTopItemData)) ++tag;
  return tag;
}

void CInstagramLeftPane::RebuildAlbumItems() {
  // Tags are handed out anew on each rebuild, so a tag read from a row must not be kept across
  // this call.
  m_tags.clear();
  m_dropItem = nullptr;
  static std::mt19937 random(static_cast<unsigned>(std::time(nullptr)));
  // The base lies between 0 and 9999; the generator is seeded once per run and moves on with each
  // rebuild.
  m_tagBase = static_cast<int>(random() % 10000);
  AddAlbumItems(kItemOwn, 2, m_tagBase);
  AddAlbumItems(kItemShared, 0, m_tagBase);
  // The popular albums under their title too (opened as an album's photos, as any album item);
  // like the others, the title is open when it has albums.
  AddAlbumItems(kItemHot, 7, m_tagBase);
  RestoreSelection();
}

int CInstagramLeftPane::AddAlbumItems(const wchar_t* title, int type, int) {
  CUITreeElement* top = FindItem(title);
  CLeftTree* tree = Tree();
  if (top == nullptr || tree == nullptr) return 0;
  // Taking the first child until none is left avoids walking a list that changes under the loop. A
  // drop target among the rows is forgotten before its row is removed.
  while (CUITreeElement* child = tree->GetFirstChild(top)) {
    if (m_dropItem == child) m_dropItem = nullptr;
    tree->RemoveItem(child);
  }
  // A selected album row, under whichever title, is deselected before the refill, while a selected
  // title keeps its mark. RebuildAlbumItems ends with RestoreSelection, which selects again by the
  // remembered name.
  CUITreeElement* selected = tree->GetSelectedItem();
  if (selected != nullptr && !IsTopName(selected->GetName())) tree->SelectItem(nullptr, false);
  // Closed while it fills: the tree lays out every row again after each item added.
  if (top->IsExpanded()) top->Expand(false);
  // Type 2 stands for the whole group under kItemOwn and reads lists 3, 4 and 2 in that order;
  // other types read the one list of their number.
  std::vector<int> types = type == 2 ? std::vector<int>{3, 4, 2} : std::vector<int>{type};
  int count = 0;
  for (int t : types) {
    const auto* list = GetPhotoAblumModel().GetAblumList(t);
    if (list == nullptr) continue;
    for (PhotoAblumEntry* album : *list) {
      if (album == nullptr) continue;
      AddAlbumItem(*album, NextFreeTag(), false);
      ++count;
    }
  }
  top->Expand(tree->GetFirstChild(top) != nullptr);
  return count;
}

void CInstagramLeftPane::AddAlbumItem(const PhotoAblumEntry& album, int tag, bool atFront) {
  // The album's type picks the title: 0 goes to kItemShared, 2 to 4 to kItemOwn, 7 to kItemHot.
  // Type 6, for one, has no title and adds no row.
  const wchar_t* title = album.type == 0                      ? kItemShared
                         : album.type >= 2 && album.type <= 4 ? kItemOwn
                         : album.type == 7                    ? kItemHot
                                                              : nullptr;
  CLeftTree* tree = Tree();
  CUITreeElement* top = title != nullptr ? FindItem(title) : nullptr;
  // The title may also be absent because the current mode leaves it out. The return is silent,
  // which is why AddNewAlbum looks the row up afterwards.
  if (tree == nullptr || top == nullptr || album.xid.IsEmpty()) return;
  auto* item = new CLeftTreeBaseElement();
  item->SetName(album.xid.GetString());
  item->SetText(album.name.GetString());
  item->SetToolTip(album.name.GetString());
  item->SetImages(m_albumImage, 25, 0);
  // The row's name leads from an xid to the row, the tag from the row back to the xid. Both are
  // needed, since row data holds just a number.
  m_tags[tag] = album.xid;
  // With no child yet there is nothing to insert before, so the front request falls back to a
  // plain add.
  CUITreeElement* first = atFront ? tree->GetFirstChild(top) : nullptr;
  if (first != nullptr) tree->InsertItemBefore(item, top, first);
  else tree->AddItem(item, top);
  item->SetData(static_cast<UINT_PTR>(tag));
}

bool CInstagramLeftPane::AddNewAlbum(const CString& xid) {
  PhotoAblumEntry* album = FindKnownAlbum(xid);
  // A row that already exists counts as not added, so a repeated creation notice makes no
  // duplicate and OnCreatePhotoAblum stops there.
  if (Tree() == nullptr || album == nullptr || xid.IsEmpty() || FindItem(xid) != nullptr) return false;
  AddAlbumItem(*album, NextFreeTag(), true);
  return FindItem(xid) != nullptr;
}

bool CInstagramLeftPane::RemoveAlbumItem(const CString& xid) {
  CUITreeElement* item = FindItem(xid);
  CLeftTree* tree = Tree();
  if (item == nullptr || tree == nullptr || IsTopName(item->GetName())) return false;
  // The tag has to lead back to the same xid. A tree element that merely has this name but no
  // matching tag is left alone.
  auto tag = m_tags.find(static_cast<int>(item->GetData()));
  if (tag == m_tags.end() || tag->second != xid) return false;
  if (m_dropItem == item) m_dropItem = nullptr;
  if (!tree->RemoveItem(item)) return false;
  // An emptied selection finds no item, so the next RestoreSelection falls back to a title instead
  // of looking for the removed album. The tag is dropped last, after the tree has really let go of
  // the row.
  auto selection = m_selection.find(m_mode);
  if (selection != m_selection.end() && selection->second == xid) selection->second.Empty();
  m_tags.erase(tag);
  return true;
}

void CInstagramLeftPane::RestoreSelection() {
  // Each mode remembers its own selection. Mode 3 has no all-pictures row, so its fallback is
  // kItemShared. Selecting with notification leads to OnItemActivated, which also switches the
  // dialog's view.
  auto selection = m_selection.find(m_mode);
  CUITreeElement* item = selection != m_selection.end() ? FindItem(selection->second) : nullptr;
  if (item == nullptr) item = FindItem(m_mode == 3 ? kItemShared : kItemAll);
  if (item != nullptr) item->Select(true, true);
}

void CInstagramLeftPane::OnItemActivated(CUITreeElement* item) {
  CLeftTree* tree = Tree();
  if (tree != nullptr) tree->EnsureVisible(item, true);
  const CString name(item->GetName().GetData());
  // Remembered even when no view follows below, so the choice outlives a rebuild of the tree or a
  // dialog that does not exist yet.
  m_selection[m_mode] = name;
  CString view;
  if (name == kItemAll) view = kViewAllPhoto;
  else if (name == kItemOwn) {
    RecordAlbumPageStat(603);
    view = kViewAlbums;
  } else if (name == kItemShared) {
    RecordAlbumPageStat(605);
    view = kViewSharedAlbums;
  } else if (name == kItemHot) view = kViewHotAlbums;
  else if (FindKnownAlbum(name) != nullptr) view = name;
  // view stays empty for a row whose album the model no longer knows; the dialog then keeps what
  // it shows.
  if (view.IsEmpty() || m_dialog.GetHWND() == nullptr) return;
  PostPageText<kDialogSwitchViewMessage>(m_dialog.GetHWND(), view, false);
}

// The reverse of OnItemActivated: a view name is turned into its row. A name that is none of the
// fixed views is an album's xid, which is also its row's name. With notify false the mark moves
// without asking the dialog to switch again.
void CInstagramLeftPane::SelectViewItem(const CString& view, bool notify) {
  const wchar_t* item = nullptr;
  if (view == kViewNull) return;
  if (view == kViewAlbums) item = kItemOwn;
  else if (view == kViewSharedAlbums) item = kItemShared;
  else if (view == kViewHotAlbums) item = kItemHot;
  else if (view == kViewAllPhoto) item = kItemAll;
  CUITreeElement* found = FindItem(item != nullptr ? CString(item) : view);
  if (found != nullptr) found->Select(true, notify);
}

// ---- the status pane ----

void CInstagramLeftPane::SetSyncPaneState(bool busy) {
  SetVisible(L"SyncPaneError", false);
  // Just the pane of the other state is hidden at this point, so a run of progress notices does
  // not hide the transfer pane between one and the next.
  if (!busy) SetVisible(L"SyncPaneTranslate", false);
  if (busy) SetVisible(L"SyncPaneNormal", false);
  SetVisible(L"InfillNormal", false);
  SetVisible(L"InfillError", false);
  if (busy) {
    SetVisible(L"SyncPaneTranslate", true);
    SetVisible(L"InfillNormal", true);
  } else {
    SetVisible(L"SyncPaneNormal", m_mode == 1 || m_mode == 2);
    SetVisible(L"InfillNormal", m_mode == 1 || m_mode == 2);
  }
  if (CUIControl* layout = FindControl(L"LeftPaneLayout")) layout->SetPos(layout->GetPos());
}

void CInstagramLeftPane::UpdateStoredInfo() {
  PhotoAblumEntry* all = GetPhotoAblumModel().FindPhotoAblum(CString(), 6);
  if (all == nullptr) return;
  CString text;
  text.Format(L"云盘总共帮您保存了 %d 张照片，不占本地空间", all->photo_count);
  SetText(L"LabelStoredInfo", text.GetString());
}

void CInstagramLeftPane::OnPhotoTransferProgress(const TransferProgress& p) {
  // A percentage outside 0 to 100, or nothing added, ends the transfer display and brings the idle
  // pane back.
  if (p.percent < 0 || p.percent > 100 || p.added == 0) {
    SetSyncPaneState(false);
    return;
  }
  if (auto* bar = dynamic_cast<CUIProgressBar*>(FindControl(L"PrgSync"))) bar->SetValue(static_cast<UINT>(p.percent));
  CString text;
  text.Format(L"传输 %d/%d", p.succeeded, p.added);
  SetText(L"LabelSyncInfo", text.GetString(), true);
  SetSyncPaneState(true);
  // This text is also state: Notify compares it to decide whether a click cancels the transfers or
  // just closes the pane.
  SetText(L"LabelCancelSync", p.percent == 100 ? L"<a>完成</a>" : L"<a>取消</a>");
}

// ---- album notifications ----

void CInstagramLeftPane::PostAlbumError(int code, const CString& text) {
  // Codes other than kAlbumError, success among them, end here, so the notification handlers can
  // call this without testing the code first.
  if (code != kAlbumError || m_hWnd == nullptr) return;
  // Posted rather than handled on the spot, so leaving the album and refreshing the list do not
  // happen inside the model's notification.
  PostPageText<kPaneAlbumErrorMessage>(m_hWnd, text, false, code);
}

void CInstagramLeftPane::OnCreatePhotoAblum(const AlbumInfo& album, const CString&, int, int code, const CString&) {
  if (code != 0 || !AddNewAlbum(album.xid)) return;
  CLeftTree* tree = Tree();
  CUITreeElement* item = FindItem(album.xid);
  if (tree == nullptr || item == nullptr) return;
  // The first album of a title opens it (the tree's ExpandItem only lays out and leaves a
  // closed title closed), then the new item is scrolled into view.
  if (CUITreeElement* title = tree->GetParentItem(item)) {
    if (!title->IsExpanded()) title->Expand(true);
    else tree->ExpandItem(title, true);
  }
  tree->EnsureVisible(item, true);
}

void CInstagramLeftPane::OnDeletePhotoAblum(const AblumNotifyRecord& r, int code, const CString& text) {
  AlbumGone(r.id, code, text);
}

void CInstagramLeftPane::OnQuitPhotoAblum(const AblumNotifyRecord& r, int code, const CString& text) {
  AlbumGone(r.id, code, text);
}

void CInstagramLeftPane::OnPhotoAblumInfoChange(const AblumNotifyRecord& r, int code, const CString& text) {
  PostAlbumError(code, text);
  if (code != 0) return;
  CUITreeElement* item = FindItem(r.id);
  PhotoAblumEntry* album = FindKnownAlbum(r.id);
  if (item == nullptr || album == nullptr || IsTopName(item->GetName())) return;
  // Only the visible text changes. The row's name and tag hang on the xid, so lookups and the
  // selection hold through a rename.
  item->SetText(album->name.GetString());
  item->SetToolTip(album->name.GetString());
}

void CInstagramLeftPane::OnPhotoAblumListUpdate(UINT, int, const CString&) { RebuildAlbumItems(); }

void CInstagramLeftPane::OnAllPhotoCountChange() { UpdateStoredInfo(); }

void CInstagramLeftPane::OnPhotoAblumAddItem(const AblumNotifyRecord& r, const std::vector<PhotoInfo*>& photos, int,
                                             int code, const CString& text) {
  // Success with no photos in hand asks for a full reload a minute later. Setting the same timer
  // again restarts it, so a burst of such notices ends in one reload, 60 seconds after the last.
  if (code == 0 && photos.empty() && m_hWnd != nullptr) SetTimer(m_hWnd, kReloadAllTimer, kReloadAllDelayMs, nullptr);
  if (code == 0 && r.id.IsEmpty()) UpdateStoredInfo();
  PostAlbumError(code, text);
}

void CInstagramLeftPane::OnPhotoAblumDeleteItem(const AblumNotifyRecord& r, const std::vector<CString>& nids,
                                                int code, const CString& text) {
  if (code == 0 && !nids.empty() && r.id.IsEmpty()) UpdateStoredInfo();
  PostAlbumError(code, text);
}

void CInstagramLeftPane::OnPhotoAblumItemsLoaded(const AblumNotifyRecord& r, int code, const CString& text) {
  if (code == 0 && r.id.IsEmpty()) UpdateStoredInfo();
  PostAlbumError(code, text);
}

void CInstagramLeftPane::OnPhotoThumbUpdate(const AblumNotifyRecord&, const CString&, const CString&, int, int code,
                                            const CString& text) {
  PostAlbumError(code, text);
}

void CInstagramLeftPane::AlbumGone(const CString& xid, int code, const CString& text) {
  PostAlbumError(code, text);
  if (code != 0) return;
  // The title must be read while the row still exists, since RemoveAlbumItem takes it away below.
  // Without a row the family stays 2; a row under kItemHot gives 7, one under kItemShared 0.
  int family = 2;
  CLeftTree* tree = Tree();
  if (CUITreeElement* item = FindItem(xid); item != nullptr && tree != nullptr) {
    if (CUITreeElement* title = tree->GetParentItem(item)) {
      if (title->GetName() == CStdString(kItemShared)) family = 0;
      else if (title->GetName() == CStdString(kItemHot)) family = 7;
    }
  }
  RemoveAlbumItem(xid);
  HWND dialog = m_dialog.GetHWND();
  if (dialog == nullptr || !IsWindow(dialog)) return;
  // With a list of albums on screen the views are trimmed for the lost xid; with the lost album
  // itself on screen the dialog leaves it for its family. In other views neither is done, but the
  // close message is posted in each case.
  if (CInstagramDialog::IsAlbumListView(m_dialog.CurrentViewName())) m_dialog.TrimViews(xid);
  else if (m_dialog.CurrentViewName() == xid) m_dialog.LeaveAlbumView(xid, family);
  PostPageText<kDialogCloseViewMessage>(dialog, xid, false);
}

bool CInstagramLeftPane::LeaveCurrentAlbum() {
  const CString& current = m_dialog.CurrentViewName();
  // The all-photos view and the album lists belong to no single album, so there is nothing to
  // leave and the caller learns that from false.
  if (current == kViewNull || current == kViewAllPhoto || CInstagramDialog::IsAlbumListView(current)) return false;
  PhotoAblumEntry* album = FindKnownAlbum(current);
  return m_dialog.LeaveAlbumView(current, album != nullptr ? album->type : 6);
}

// ---- messages ----

void CInstagramLeftPane::PlaceDialog() {
  HWND dialog = m_dialog.GetHWND();
  if (dialog == nullptr || !IsWindow(dialog)) return;
  RECT client{0, 0, 0, 0};
  ::GetClientRect(m_hWnd, &client);
  // A client width of 800 with the dialog at 201 leaves 599. The lower bound of 0 covers a pane
  // narrower than the tree.
  const int width = std::max(0, static_cast<int>(client.right) - m_dialogLeft);
  ::SetWindowPos(dialog, nullptr, m_dialogLeft, 0, width, client.bottom, SWP_NOACTIVATE | SWP_NOZORDER);
  PostMessageW(dialog, kViewHostSizeMessage, SIZE_RESTORED, MAKELPARAM(width, client.bottom));
}

LRESULT CInstagramLeftPane::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND dialog = m_dialog.GetHWND();
  const bool haveDialog = dialog != nullptr && IsWindow(dialog);
  switch (msg) {
    case WM_DESTROY: {
      if (m_registered) GetPhotoAblumModel().RemoveNotify(this);
      // Tells the destructor that the model no longer holds this pane.
      m_registered = false;
      // The drop target is revoked while m_wnd is still attached to the window it was registered
      // for.
      Revoke();
      m_wnd.Detach();
      // The names of views the dialog showed that this window will not see.
      MSG queued{};
      while (PeekMessageW(&queued, m_hWnd, kPaneViewShownMessage, kPaneViewShownMessage, PM_REMOVE))
        TakePageText<kPaneViewShownMessage>(static_cast<std::uintptr_t>(queued.wParam));
      // Here the text travels in lParam, because wParam carries the error code; the view name
      // above travels in wParam.
      while (PeekMessageW(&queued, m_hWnd, kPaneAlbumErrorMessage, kPaneAlbumErrorMessage, PM_REMOVE))
        TakePageText<kPaneAlbumErrorMessage>(static_cast<std::uintptr_t>(queued.lParam));  // an album error not yet told
      break;
    }
    case WM_SIZE:
      // Several sizes can arrive before the dialog exists, each posting a creation request. The
      // handler tests haveDialog again, so the later ones do nothing.
      if (!haveDialog) PostMessageW(m_hWnd, kPaneCreateDialogMessage, 0, 0);
      else PlaceDialog();
      break;
    case WM_TIMER:
      if (wParam == kReloadAllTimer) {
        // Windows timers repeat until killed, and one reload is wanted.
        KillTimer(m_hWnd, kReloadAllTimer);
        if (PhotoAblumEntry* all = GetPhotoAblumModel().FindPhotoAblum(CString(), 6)) all->Reload();
        return 0;
      }
      break;
    case kPaneCreateDialogMessage:
      if (!haveDialog && m_dialog.CreateDialogWindow(m_hWnd, WS_CHILD) != nullptr) {
        // The tree is filled after the dialog is there, because RestoreSelection activates a row
        // and OnItemActivated posts nothing without a dialog window.
        RebuildTree();
        UpdateWindow(m_hWnd);
        PostMessageW(m_hWnd, kViewHostSizeMessage, 0, 0);
      }
      return 0;
    case kViewHostSizeMessage:
      PlaceDialog();
      return 0;
    case kAlbumPageShownMessage:
      if (haveDialog) m_dialog.InitViews(m_mode);
      // Shown again over the tab that was on screen: the window layer repaints only the pane
      // itself, so the dialog and its view would keep the other tab's pixels, and the view
      // drew nothing of what changed while hidden.
      RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      if (haveDialog) m_dialog.RedrawCurrentView();
      return 0;
    case kPaneViewShownMessage: {
      // Taking the text also claims it from the sender, so a message can be answered once; a
      // number that matches no text is ignored.
      if (const auto view = TakePageText<kPaneViewShownMessage>(static_cast<std::uintptr_t>(wParam)))
        SelectViewItem(view->text, lParam != 0);
      return 0;
    }
    case kPaneShowEntryMessage: {
      const wchar_t* view = wParam == 1 ? kViewAllPhoto : wParam == 2 ? kViewAlbums : nullptr;
      // The final 1 arrives as lParam, so SelectViewItem notifies and the view switches along with
      // the mark. A wParam other than 1 or 2 leaves the view alone.
      if (view != nullptr) SendPageText<kPaneViewShownMessage>(m_hWnd, view, true, 1);
      // Posted after the view switch that OnItemActivated has just posted to the same dialog, so
      // the refresh reaches the new view.
      if (lParam != 0 && haveDialog) PostMessageW(dialog, WM_LIST_COMMAND, kRefreshCommand, 0);
      return 0;
    }
    case kPaneAlbumErrorMessage: {
      const auto text = TakePageText<kPaneAlbumErrorMessage>(static_cast<std::uintptr_t>(lParam));
      if (!text) return 0;  // a number of no album error of this pane
      const CString message = text->text;
      // The list refresh and the message follow only if an album was really left. On the
      // all-photos view or a list of albums the error passes without a word.
      if (static_cast<int>(wParam) == kAlbumError && LeaveCurrentAlbum()) {
        GetPhotoAblumModel().RefreshAblumList();
        if (!message.IsEmpty()) ShowToast(dialog, message, kPaneToastMs);
      }
      return 0;
    }
    default:
      break;
  }
  return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CInstagramLeftPane::Notify(TNotifyUI& msg) {
  if (msg.Type == NotifyItemArrow) {
    // The owner test keeps out elements of other trees that send the same notification.
    if (auto* item = dynamic_cast<CUITreeElement*>(msg.pSender); item != nullptr && item->GetOwner() == Tree())
      OnItemActivated(item);
    return;
  }
  if (msg.Type != NotifyLink) return;
  CPhotoAblumController* controller = GetPhotoAblumModel().GetController();
  if (Named(msg, L"LabelCancelSync")) {
    // While the link still reads as cancel, the controller clears the transfers and the pane waits
    // for the next progress notice; otherwise the work is done and the pane just returns to idle.
    if (GetControlText(L"LabelCancelSync") == CStdString(L"<a>取消</a>")) {
      if (controller != nullptr) controller->ClearTransfers(false);
    } else {
      SetSyncPaneState(false);
    }
  } else if (Named(msg, L"LabelIgnoreSync")) {
    SetSyncPaneState(false);
  }
}

// ---- keyboard ----

bool CInstagramLeftPane::HandleKey(UINT vk) {
  CLeftTree* tree = Tree();
  const bool treeReady = tree != nullptr && tree->IsVisible() && tree->GetSelectedItem() != nullptr;
  auto current = m_dialog.GetCurrentView();
  switch (vk) {
    case VK_BACK:
      return m_dialog.GoBack(m_dialog.CurrentViewName());
    case VK_ESCAPE: {
      if (m_dialog.GetHWND() == nullptr || !treeReady) return false;
      // From an album this goes up to its title, from a title to the first row of the tree.
      CUITreeElement* target = tree->GetParentItem(tree->GetSelectedItem());
      if (target == nullptr) target = tree->GetFirstItem();
      if (target != nullptr) target->Select(true, true);
      return true;
    }
    case VK_F5:
      // The key counts as handled even without a view, so it goes no further.
      if (current) current->Refresh();
      return true;
    case VK_TAB: {
      if (!treeReady) return false;
      CUITreeElement* selected = tree->GetSelectedItem();
      CUITreeElement* target = nullptr;
      if (GetKeyState(VK_SHIFT) < 0) {
        // Backwards, the row above is the last child of the previous sibling, or that sibling
        // itself when it has no children; a first child goes up to its title.
        CUITreeElement* previous = tree->GetNextSibling(selected, false);
        target = previous != nullptr && tree->GetFirstChild(previous) != nullptr ? tree->GetLastChild(previous)
                                                                                 : previous;
        if (target == nullptr) target = tree->GetParentItem(selected);
      } else {
        // Forwards, the order is first child, next sibling, then the title after the parent. From
        // the last album under kItemOwn this reaches kItemHot.
        target = tree->GetFirstChild(selected);
        if (target == nullptr) target = tree->GetNextSibling(selected, true);
        if (target == nullptr)
          if (CUITreeElement* parent = tree->GetParentItem(selected)) target = tree->GetNextSibling(parent, true);
      }
      // Either direction ends up on the first row when nothing is left, so Shift+Tab on the first
      // row stays there instead of wrapping to the bottom.
      if (target == nullptr) target = tree->GetFirstItem();
      if (target != nullptr) target->Select(true, true);
      return true;
    }
    default:
      return false;
  }
}

BOOL CInstagramLeftPane::PreTranslateMessage(MSG* msg) {
  if (m_hWnd == nullptr || !IsWindowEnabled(m_hWnd)) return FALSE;
  if (msg->message == WM_MOUSEWHEEL) {
    CLeftTree* tree = Tree();
    // The casts keep the sign, as screen coordinates left of or above the main monitor are
    // negative: a low word of 0xFFF6 is -10, not 65526.
    POINT point{static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
    ScreenToClient(m_hWnd, &point);
    const RECT treeRect = tree != nullptr ? tree->GetPos() : RECT{0, 0, 0, 0};
    if (tree != nullptr && tree->IsVisible() && PtInRect(&treeRect, point)) {
      tree->SetScrollLineSize(kWheelScroll);
      TEventUI event{};
      event.Type = EventScrollWheel;
      // The wheel distance is signed too. Turning towards the user gives a negative value and 1
      // here, the other direction 0; the size of the turn is not passed on.
      event.wParam = static_cast<short>(HIWORD(msg->wParam)) < 0 ? 1 : 0;
      event.wKeyState = LOWORD(msg->wParam);
      event.dwTimestamp = GetTickCount();
      event.ptMouse = point;
      event.pSender = tree;
      tree->DoEvent(event);
      return TRUE;
    }
    return m_dialog.PreTranslateMessage(msg);
  }
  if (msg->message == WM_KEYDOWN) {
    HWND focus = GetFocus();
    // FromHandlePermanent finds only windows that already have a lasting wrapper object, so the
    // casts below see the real class or null.
    CWnd* focused = focus != nullptr ? CWnd::FromHandlePermanent(focus) : nullptr;
    // A rename or a new album's name typed over one of this page's lists: Enter and Esc
    // end it there (the program's loop offers keys to the page, not to the edit).
    if (auto* edit = dynamic_cast<CInPlaceEdit*>(focused); edit != nullptr && IsChild(m_hWnd, focus) &&
        dynamic_cast<CPhotoListCtrlEx*>(CWnd::FromHandlePermanent(::GetParent(focus))) != nullptr)
      return edit->PreTranslateMessage(msg);
    // Keys typed in other controls, such as an edit box elsewhere in the page, are left to them.
    const bool ours = focus == m_hWnd || focus == m_dialog.GetHWND() ||
                      dynamic_cast<CPhotoListCtrlEx*>(focused) != nullptr;
    if (!ours) return FALSE;
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (vk == VK_HOME || vk == VK_END || vk == VK_PRIOR || vk == VK_NEXT) {
      // The current view's list moves through its rows, also while the tree or the dialog
      // has the focus (the list reads only the keys sent to its own window).
      auto current = m_dialog.GetCurrentView();
      auto list = current ? current->GetListCtrl() : nullptr;
      // These four keys end here whether or not a list takes them, and never reach HandleKey or
      // the dialog.
      return list != nullptr && list->GetSafeHwnd() != nullptr && list->OnNavigationKey(static_cast<int>(vk));
    }
    // The pane has the first say, so Backspace, Esc, F5 and Tab reach the dialog only when
    // HandleKey turns them down.
    if (HandleKey(vk)) return TRUE;
    return m_dialog.PreTranslateMessage(msg);
  }
  return FALSE;
}

// ---- drag and drop ----

void CInstagramLeftPane::ResetDropDescription() {
  m_dropDescription.assign(kDropDescriptionBytes, 0);
  m_dropMessage.Empty();
  m_dropInsert.Empty();
}

void CInstagramLeftPane::SetDropDescription(COleDataObject* data, int image, const CString& message,
                                            const CString& insert) {
  std::vector<BYTE> record = EncodeDropDescription(image, message, insert);
  // OnDragOver comes here again and again during a drag, so the data object is written to only
  // when the record differs from the last one.
  if (record == m_dropDescription) return;
  m_dropDescription = record;
  m_dropMessage = message;
  m_dropInsert = insert;
  WriteDropDescription(data, record);
}

void CInstagramLeftPane::ForgetDrag() {
  ResetDropDescription();
  m_lastData = nullptr;
  m_draggedFiles.clear();
}

DROPEFFECT CInstagramLeftPane::ComputeDropEffect(COleDataObject* data, const CString& target) {
  IDataObject* object = data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
  // The pointer is kept just to tell one drag from the next and is never followed. The drop and
  // leave handlers reset it, since a later object could sit at the same address.
  if (object != m_lastData) {
    m_lastData = object;
    m_draggedFiles.clear();
    if (HGLOBAL drop = data != nullptr ? data->GetGlobalData(CF_HDROP) : nullptr) {
      if (auto paths = win::DropFilePaths(drop))
        for (const std::wstring& p : *paths) m_draggedFiles.emplace_back(p.c_str());
      // GetGlobalData hands over a block that the caller has to free, once the paths have been
      // copied out.
      GlobalFree(drop);
    }
  }
  if (m_draggedFiles.empty()) {
    SetDropDescription(data, DROPIMAGE_INVALID, CString(), CString());
    return DROPEFFECT_NONE;
  }
  // From here an empty xid stands for all pictures, while an empty target still means no target,
  // so both are kept apart.
  const CString xid = target == kAllPicturesText ? CString() : target;
  bool refused = false;
  bool own = false;
  for (const CString& path : m_draggedFiles) {
    if (IsRecycleBinFolder(path)) {
      refused = true;
      break;
    }
    if (IsPictureFile(path) || IsDirectory(path)) continue;
    // A file that is neither picture nor folder is accepted only as the marker of a drag begun by
    // this program. Then own is asked of the data object itself, not of the file name.
    if (!IsOwnClipboardMarkerFile(path.str())) {
      refused = true;
      break;
    }
    std::wstring source;
    own = object != nullptr && IsOwnDataObject(object, source) != 0;
  }
  if (!own) {
    // The missing target is tested before the file type, so the message about unsupported files
    // shows only over a row that could take a drop.
    if (target.IsEmpty()) {
      SetDropDescription(data, DROPIMAGE_INVALID, CString(), CString());
      return DROPEFFECT_NONE;
    }
    if (refused) {
      SetDropDescription(data, DROPIMAGE_NONE, L"相册不支持这种文件类型", CString());
      return DROPEFFECT_NONE;
    }
    SetDropDescription(data, DROPIMAGE_COPY, kUploadMessage, CString());
    return DROPEFFECT_COPY;
  }
  auto current = m_dialog.GetCurrentView();
  auto* list = current ? dynamic_cast<CPhotoListCtrl*>(current->GetListCtrl().get()) : nullptr;
  // Photos dragged from a list need a real album as target; over the all-pictures row xid is empty
  // and the drop is turned down.
  if (xid.IsEmpty() || list == nullptr) {
    SetDropDescription(data, DROPIMAGE_INVALID, CString(), CString());
    return DROPEFFECT_NONE;
  }
  if (xid == list->GetAlbumId()) {
    SetDropDescription(data, DROPIMAGE_NONE, L"不能添加到当前相册", CString());
    return DROPEFFECT_NONE;
  }
  PhotoAblumEntry* album = FindKnownAlbum(xid);
  SetDropDescription(data, DROPIMAGE_COPY, L"添加到 %1", album != nullptr ? album->name : CString());
  // MOVE and COPY are how OnDropEx tells the two kinds of drag apart: MOVE adds stored photos to
  // an album, COPY uploads files.
  return DROPEFFECT_MOVE;
}

DROPEFFECT CInstagramLeftPane::OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint point) {
  if (!m_dropHelperReady) return DROPEFFECT_NONE;
  POINT screen{point.x, point.y};
  ClientToScreen(m_hWnd, &screen);
  m_dropHelper->DragEnter(m_hWnd, data != nullptr ? data->GetIDataObject(FALSE) : nullptr, &screen, DROPEFFECT_NONE);
  m_dropHelper->Show(FALSE);
  // Entering settles nothing yet; the effect comes from OnDragOver, which knows the row under the
  // pointer.
  return DROPEFFECT_NONE;
}

DROPEFFECT CInstagramLeftPane::OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint point) {
  if (!m_dropHelperReady) return DROPEFFECT_NONE;
  CLeftTree* tree = Tree();
  m_dropItem = tree != nullptr ? tree->HitTest(POINT{point.x, point.y}, true) : nullptr;
  DROPEFFECT effect = DROPEFFECT_NONE;
  if (m_dropItem != nullptr) {
    CString target = AlbumOfTag(m_dropItem->GetData());
    // The other titles keep an empty target, which ComputeDropEffect refuses for both kinds of
    // drag.
    if (target.IsEmpty() && m_dropItem->GetName() == CStdString(kItemAll)) target = kAllPicturesText;
    effect = ComputeDropEffect(data, target);
  }
  POINT screen{point.x, point.y};
  ClientToScreen(m_hWnd, &screen);
  m_dropHelper->DragOver(&screen, effect);
  return effect;
}

BOOL CInstagramLeftPane::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) {
  m_dropItem = nullptr;
  m_lastData = nullptr;
  m_draggedFiles.clear();
  return FALSE;
}

DROPEFFECT CInstagramLeftPane::OnDropEx(CWnd*, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT,
                                        CPoint point) {
  if (!m_dropHelperReady) return DROPEFFECT_NONE;
  m_dropItem = nullptr;
  POINT screen{point.x, point.y};
  ClientToScreen(m_hWnd, &screen);
  m_dropHelper->Drop(data != nullptr ? data->GetIDataObject(FALSE) : nullptr, &screen, dropDefault);
  m_dropHelper->DragLeave();
  CLeftTree* tree = Tree();
  // The row is looked up again at the drop point, because the tree may have been rebuilt since the
  // last OnDragOver.
  CUITreeElement* item = tree != nullptr ? tree->HitTest(POINT{point.x, point.y}, false) : nullptr;
  // The verdict of the drag over this item (the files are read once per data object).
  DROPEFFECT verdict = DROPEFFECT_NONE;
  bool allPictures = false;
  CString xid;
  if (item != nullptr) {
    xid = AlbumOfTag(item->GetData());
    allPictures = xid.IsEmpty() && item->GetName() == CStdString(kItemAll);
    if (!xid.IsEmpty() || allPictures) verdict = ComputeDropEffect(data, allPictures ? CString(kAllPicturesText) : xid);
  }
  CPhotoAblumModel& model = GetPhotoAblumModel();
  if (verdict == DROPEFFECT_MOVE && FindKnownAlbum(xid) != nullptr) {
    // Photos dragged out of the current album's list: added to the album under the pointer.
    auto current = m_dialog.GetCurrentView();
    if (auto* list = current ? dynamic_cast<CPhotoListCtrl*>(current->GetListCtrl().get()) : nullptr) {
      std::vector<CString> ids;
      CString source;
      list->GetDraggedItems(ids, source);
      // Dropping onto the album the photos came from, or with nothing dragged, does nothing.
      if (list->GetAlbumId() != xid && !ids.empty()) model.DumpFilesToAblum(xid, source, ids);
    }
  } else if (verdict == DROPEFFECT_COPY && (allPictures || FindKnownAlbum(xid) != nullptr)) {
    // Files from other programs: pictures as they are, folders by the pictures below them.
    std::vector<CString> pictures = CollectDroppedPictures(m_draggedFiles);
    // Files that went since the drag began are not sent.
    pictures.erase(std::remove_if(pictures.begin(), pictures.end(), [](const CString& p) { return !PathExists(p); }),
                   pictures.end());
    // An empty list means that the folders held no pictures or that the files have gone; the toast
    // is shown for both. With all pictures as the target, the upload gets an empty xid.
    if (pictures.empty()) ShowToast(m_dialog.GetHWND(), L"上传的文件夹中没有图片文件！", kPaneToastMs);
    else model.UploadPhotosToAblum(xid, pictures);
  }
  // Last, because the upload above still reads m_draggedFiles.
  ForgetDrag();
  return dropDefault;
}

void CInstagramLeftPane::OnDragLeave(CWnd*) {
  ForgetDrag();
  if (m_dropHelperReady) m_dropHelper->DragLeave();
  if (CLeftTree* tree = Tree()) tree->SetHotItem(nullptr);
  m_dropItem = nullptr;
}

// ---- the page's windows ----

CString CAlbumPageWindows::RunPictureViewer(HWND parent, const CString& xid, const std::vector<CString>& keys,
                                            const CString& key) {
  // Without a viewer set, the key comes back unchanged, as if the user had stayed on the same
  // picture.
  return viewer ? viewer(parent, xid, keys, key) : key;
}

bool CAlbumPageWindows::AskNewAlbumName(HWND parent, const std::vector<CString>& previews, int count, CString& name) {
  return AskNewAlbumNameWithDialog(parent, previews, count, name);
}

bool CAlbumPageWindows::PickStoredPhotos(HWND parent, const CString& xid, std::vector<CString>& ids) {
  // The album may have gone while the user picked.
  if (!PickStoredPhotosWithDialog(parent, ids)) return false;
  // An empty xid names no album and passes unchecked. ids may already hold the picks when this is
  // false, so the caller has to go by the result.
  return xid.IsEmpty() || FindKnownAlbum(xid) != nullptr;
}

void CAlbumPageWindows::ShowNetDiskFile(HWND sender, const CString& fileName) {
  if (netDiskFile) netDiskFile(sender, fileName);
}

}  // namespace skydesk
