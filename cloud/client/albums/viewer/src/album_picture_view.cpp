// CDlgPictureViewEx: the picture viewer over one album's photos in the album model.
#include "albums_viewer/album_picture_view.h"

#include <filesystem>

#include "albums/album_menus.h"
#include "albums/album_model.h"
#include "albums/album_page.h"
#include "albums/photo_downloads.h"
#include "albums/view_windows.h"
#include "binding/zeroze_impl.h"
#include "com/oleauto.h"
#include "ui/menu.h"
#include "viewer/download_loading.h"
#include "win/user.h"
#include "win/fs_path.h"

namespace skydesk {

namespace {

// OnPhotoThumbUpdate closes the viewer when the model reports this code for the viewer's own
// album.
constexpr int kErrorAlbumGone = 81000;
constexpr int kDeleteMenuItemHeight = 26;

CPhotoAblumModel& Model() { return GetPhotoAblumModel(); }

// Takes the images of decodes whose viewer stopped listening before they were answered
// and frees them. Request ids count anew in each session, so those of an earlier one are
// dropped (their images went with its photo thread's window).
class OrphanDecodes : public CPhotoAblumNotify {
 public:
  // Called after the viewer itself has stopped listening, so each id has one owner at a time. With
  // nothing pending, or no controller to answer, no listener is registered.
  void Adopt(const std::map<uint32_t, std::wstring>& pending) {
    if (pending.empty() || Model().GetController() == nullptr) return;
    // An id such as 5 kept from an earlier session could equal the id of a new decode that a live
    // viewer is waiting for, and its image would then be deleted here as well.
    if (Model().SessionSerial() != session_) {
      ids_.clear();
      session_ = Model().SessionSerial();
    }
    for (const auto& entry : pending) ids_.insert(entry.first);
    Model().AddNotify(this);
  }
  void OnPhotoImageLoaded(uint32_t requestId, Gdiplus::Image* image) override {
    // erase answers 0 for an id that was not adopted. Such an image belongs to another listener
    // and must not be touched.
    if (Model().SessionSerial() != session_ || ids_.erase(requestId) == 0) return;
    delete image;
    if (ids_.empty()) Model().RemoveNotify(this);
  }
  // Ids left from an earlier session count as none, although they stay in the set until the next
  // Adopt clears them.
  size_t Count() const { return Model().SessionSerial() == session_ ? ids_.size() : 0; }

 private:
  std::set<uint32_t> ids_;
  uint64_t session_ = 0;
};

// The collector has to outlive the viewers, which can be plain local objects as in
// MakeAlbumPictureViewerRunner.
OrphanDecodes& Orphans() {
  static OrphanDecodes orphans;
  return orphans;
}

CString Cs(const std::wstring& text) { return CString(text.c_str()); }

}  // namespace

size_t OrphanDecodeCount() { return Orphans().Count(); }

// Sharing is off and the other tools are on. SetAlbum may still switch off download and the
// full-size view, depending on the album's type.
CDlgPictureViewEx::CDlgPictureViewEx(HWND parent, desk::ZErozeimpl* binding) : CDlgPictureView(parent, binding) {
  m_bShowShare = 0;
  m_bShowDelete = 1;
  m_bShowDownload = 1;
  m_bShowViewFull = 1;
  m_bShowStrip = 1;
}

// The detaching is done here because a virtual call made from the base's destructor would no
// longer reach this class's override. If the viewer has already detached, m_listening makes this a
// no-op.
CDlgPictureViewEx::~CDlgPictureViewEx() { DetachPreviewSource(); }

const wchar_t* CDlgPictureViewEx::LargeSizeFor(int screenWidth) {
  return screenWidth <= 1280 ? L"800_600" : L"1280_1280";
}

// Both flags get the same value: 0 for a special album, 1 for other types. An album the model does
// not know leaves them as they were. The runner calls this before DoModal.
void CDlgPictureViewEx::SetAlbum(const CString& xid) {
  m_albumId = xid;
  if (PhotoAblumEntry* album = Album()) m_bShowDownload = m_bShowViewFull = album->type == kAlbumTypeSpecial ? 0 : 1;
}

PhotoAblumEntry* CDlgPictureViewEx::Album() const { return FindKnownAlbum(m_albumId); }

// Null when the album is unknown, the index is outside the list, or the album no longer has a
// photo with that key, so callers must test the result. The photo belongs to the album entry; copy
// what is needed before running anything that handles messages.
PhotoInfo* CDlgPictureViewEx::CurrentPhoto() const {
  PhotoAblumEntry* album = Album();
  if (album == nullptr || m_nCurrent < 0 || m_nCurrent >= static_cast<int>(m_pictures.size())) return nullptr;
  return album->FindPhoto(Cs(m_pictures[m_nCurrent]));
}

void CDlgPictureViewEx::CreateFrameControls() {
  CDlgPictureView::CreateFrameControls();
  RECT client{};
  GetClientRect(m_hWnd, &client);
  // The existence checks keep a second call from adding the controls twice. The third number is
  // half the client width but at least 24: a width of 1920 gives 960, a width of 0 gives 24.
  if (GetControl(kDateLabel) == nullptr) AddLabel(kDateLabel, 24, 20, std::max<int>(24, client.right / 2), 50);
  // The menu button has an empty rectangle, so it is only an anchor. ShowDeleteMenu places and
  // fills it.
  if (GetControl(kDeleteMenu) == nullptr)
    if (auto* menu = dynamic_cast<CUIMenuButton*>(AddMenuButton(kDeleteMenu, 0, 0, 0, 0)))
      menu->SetItemHeight(kDeleteMenuItemHeight);
}

// ---- the picture source ----

void CDlgPictureViewEx::AttachPreviewSource() {
  // The size is settled before listening starts, because requests, cancellations and the filter in
  // OnPhotoThumbUpdate all compare against m_largeSize.
  m_largeSize = LargeSizeFor(GetSystemMetrics(SM_CXSCREEN));
  // The flag keeps a repeated attach from registering the viewer a second time.
  if (!m_listening) Model().AddNotify(this);
  m_listening = true;
  if (CImageThumbList* strip = GetThumbStrip()) {
    strip->SetDelegate(this);
    strip->SetItems(m_pictures);
    if (m_nCurrent >= 0) strip->SetCurSel(m_nCurrent);
  }
}

// Decodes still out are handed over with the listening: their images arrive after it.
void CDlgPictureViewEx::DetachPreviewSource() {
  if (!m_listening) return;
  // Requests are cancelled first, while album and size still describe them. Once m_listening is
  // false StartDecode refuses new work, so no id can be added after the hand-over below.
  CancelPreviewRequests();
  Model().RemoveNotify(this);
  m_listening = false;
  Orphans().Adopt(m_pending);
  m_pending.clear();
}

// The requests are identified by album, size and kind, without naming photos. Large and strip
// thumbnails differ in both size and kind and therefore need a call each.
void CDlgPictureViewEx::CancelPreviewRequests() {
  Model().CancelThumbRequests(m_albumId, {}, Cs(m_largeSize), kLargeKind);
  Model().CancelThumbRequests(m_albumId, {}, kStripSize, kStripKind);
}

// Answers the photo's file name, not its key, and the album id when there is no current photo.
// Code that needs the key must call the base's version by its qualified name, as the runner does.
std::wstring CDlgPictureViewEx::GetCurrentPicture() {
  const PhotoInfo* photo = CurrentPhoto();
  return photo != nullptr ? std::wstring(photo->fname.GetString()) : std::wstring(m_albumId.GetString());
}

std::wstring CDlgPictureViewEx::DateTextOf(const std::wstring& key) {
  PhotoAblumEntry* album = Album();
  const PhotoInfo* photo = album != nullptr ? album->FindPhoto(Cs(key)) : nullptr;
  return photo != nullptr ? LocalDateText(photo->create_time) : std::wstring();
}

void CDlgPictureViewEx::ShowPicture(int index) {
  CDlgPictureView::ShowPicture(index);
  if (index < 0 || index >= static_cast<int>(m_pictures.size())) return;
  // A key the album no longer has gives an empty text, which also wipes the date of the photo
  // shown before.
  SetControlText(kDateLabel, DateTextOf(m_pictures[index]).c_str());
}

void CDlgPictureViewEx::RequestPreviews(int index, bool onlyThis) {
  std::vector<std::wstring> keys;
  CollectPreviewRequest(index, onlyThis, keys);
  if (keys.empty()) return;
  // This must come before ShowLargeThumbs, or the request just made would be cancelled with the
  // older ones. Returning early on an empty key list leaves running requests alone.
  if (onlyThis) Model().CancelThumbRequests(m_albumId, {}, Cs(m_largeSize), kLargeKind);
  ShowLargeThumbs(keys);
}

// The large thumbnails the model has go to the base's preview cache; the model asks the
// service for the others and reports them with OnPhotoThumbUpdate.
void CDlgPictureViewEx::ShowLargeThumbs(const std::vector<std::wstring>& keys) {
  std::vector<CString> nids, paths;
  for (const std::wstring& key : keys) nids.push_back(Cs(key));
  Model().GetPhotoThumbs(m_albumId, nids, paths, Cs(m_largeSize), kLargeKind);
  // paths runs parallel to keys, with an empty entry where no file is at hand yet. For keys P1 and
  // P2 with only the second path filled, just P2 is passed on now.
  for (size_t i = 0; i < keys.size() && i < paths.size(); ++i)
    if (!paths[i].IsEmpty()) OnThumbnailReady(keys[i], paths[i].GetString());
}

// ---- delete ----

bool CDlgPictureViewEx::CanDeleteCurrent() {
  PhotoAblumEntry* album = Album();
  if (album == nullptr) return false;
  // The album's creator may delete any photo, even when the current key is not found in the album.
  // Other users may delete only photos whose qid is their own account id.
  if (album->iscreater != 0) return true;
  const PhotoInfo* photo = CurrentPhoto();
  return photo != nullptr && photo->qid == Model().Environment().accountId;
}

void CDlgPictureViewEx::DeleteCurrent(bool fromKeyboard) {
  if (m_nCurrent < 0 || m_nCurrent >= static_cast<int>(m_pictures.size()) || !CanDeleteCurrent()) return;
  // Option 0 removes the photo from this album, option 1 removes it everywhere. The Delete key
  // never opens the menu: it uses 0 inside an album and 1 when the album id is empty, where there
  // is no single album to remove from.
  if (fromKeyboard || m_albumId.IsEmpty()) {
    ConfirmAndDelete(fromKeyboard, m_albumId.IsEmpty() ? 1 : 0);
    return;
  }
  const PhotoAblumEntry* album = Album();
  if (album != nullptr && (album->type == kAlbumTypeShared || album->type == kAlbumTypeHot)) {
    ConfirmAndDelete(false, 0);
    return;
  }
  ShowDeleteMenu();
}

// DeleteCurrent has already checked m_nCurrent, which is used below as an index without another
// test. The choice comes back later through Notify as a menu command.
void CDlgPictureViewEx::ShowDeleteMenu() {
  auto* menu = dynamic_cast<CUIMenuButton*>(GetControl(kDeleteMenu));
  CUIControl* button = GetControl(kDelete);
  if (menu == nullptr || button == nullptr) return;
  // The button is reused, so entries of the previous opening are removed before new ones are
  // built.
  menu->CloseMenu();
  menu->RemoveAll();
  const RECT rc = button->GetPos();
  // A rectangle without size, used as a point: a button with left 100 and bottom 40 puts the menu
  // at 98, 42.
  menu->SetPos(RECT{rc.left - 2, rc.bottom + 2, rc.left - 2, rc.bottom + 2});
  menu->SetMenuOwner(button);
  CAlbumMenuBuilder().BuildPhotoDeleteMenu(menu, m_albumId, {Cs(m_pictures[m_nCurrent])});
  if (menu->GetCount() > 0) menu->Activate();
}

void CDlgPictureViewEx::GetDeleteTexts(bool, int option, std::wstring& caption, std::wstring& question,
                                       std::wstring& failure) {
  caption = L"删除照片";
  question = option != 0 ? L"您确定要彻底删除这张照片吗？" : L"您确定要从当前相册中删除这张照片吗？";
  failure = L"删除照片失败。";
}

// Yields at most one file: the strip thumbnail if the model has it, else the large one. The list
// stays empty when neither is at hand.
void CDlgPictureViewEx::GetCurrentPreviewFiles(std::vector<std::wstring>& files) {
  files.clear();
  if (m_nCurrent < 0 || m_nCurrent >= static_cast<int>(m_pictures.size())) return;
  const std::vector<CString> nid{Cs(m_pictures[m_nCurrent])};
  std::vector<CString> paths;
  Model().GetPhotoThumbs(m_albumId, nid, paths, kStripSize, kStripKind);
  if (paths.empty() || paths.front().IsEmpty()) Model().GetPhotoThumbs(m_albumId, nid, paths, Cs(m_largeSize), kLargeKind);
  if (!paths.empty() && !paths.front().IsEmpty()) files.emplace_back(paths.front().GetString());
}

// Answers 1 as soon as the model has been told, without waiting for the service.
int CDlgPictureViewEx::DeletePicture(const std::wstring& key, int option) {
  Model().RecyclePhotos({Cs(key)}, m_albumId, option != 0);
  return 1;
}

void CDlgPictureViewEx::Notify(TNotifyUI& msg) {
  // The second argument is the delete option that GetDeleteTexts and DeletePicture receive.
  // Handled commands still go on to the base.
  if (msg.Type == NotifyMenuCommand) {
    if (msg.wParam == kMenuDeleteFromAlbum) ConfirmAndDelete(false, 0);
    else if (msg.wParam == kMenuDeleteEverywhere) ConfirmAndDelete(false, 1);
  }
  CDlgPictureView::Notify(msg);
}

// ---- download and the full-size picture ----

bool CDlgPictureViewEx::CanDownloadPicture() const {
  return static_cast<bool>(GetAlbumViewPrompts().pickFolder) || CDlgPictureView::CanDownloadPicture();
}

bool CDlgPictureViewEx::ChooseDownloadFolder(std::wstring& folder) {
  const AlbumViewPrompts& prompts = GetAlbumViewPrompts();
  // The base's folder dialog is used only when no pickFolder hook is set. A hook that answers
  // false ends the choice and leaves folder unchanged.
  if (!prompts.pickFolder) return CDlgPictureView::ChooseDownloadFolder(folder);
  CString chosen;
  if (!prompts.pickFolder(m_hWnd, chosen)) return false;
  folder = chosen.GetString();
  return true;
}

// A download of one photo as the views' batches do it: the service's name only when it is a
// plain one, and the replace question when the folder has a file of that name.
void CDlgPictureViewEx::DownloadCurrentTo(const std::wstring& folder) {
  const PhotoInfo* photo = CurrentPhoto();
  if (photo == nullptr) return;
  PhotoDownloadItem item;
  item.albumId = m_albumId;
  item.photoId = photo->nid;
  item.fileName = photo->fname;
  item.size = photo->fsize;
  DownloadPhotoBatch(m_hWnd, {item}, Cs(folder));
}

void CDlgPictureViewEx::ViewFullPicture() {
  const PhotoInfo* photo = CurrentPhoto();
  if (photo == nullptr) return;
  // The key is copied because messages are handled during the wait below, and the photo record
  // might not survive that.
  const CString nid = photo->nid;
  CString path = Model().GetOriginalPhoto(m_albumId, nid);
  std::error_code ec;
  // A remembered path may point to a file that has since been removed. The error_code form makes a
  // failing check count as missing instead of throwing.
  if (path.IsEmpty() || !std::filesystem::exists(win::FsPath(path.GetString()), ec)) {
    int errorCode = 0;
    std::wstring errorText;
    // The wait is ended from OnPhotoDownloaded, which finds the waiting window and posts the
    // outcome to it.
    const int result = WaitForFullPicture(errorCode, errorText);
    if (result == CDownloadLoadingWnd::kCancelled) {
      Model().CancelOriginalPhoto(m_albumId, nid);
      return;
    }
    if (result != CDownloadLoadingWnd::kDownloaded) {
      // The text that came with the failure has priority; the binding is asked to translate the
      // code only when there is none.
      if (errorText.empty() && m_binding != nullptr) errorText = m_binding->GetServerErrorText(errorCode);
      ShowPictureMessageBox(L"无法查看原图。\n\n<c #ff0000>" + errorText + L"</c>", L"出错", {}, MB_ICONERROR);
      return;
    }
    // The path is asked for again because it became known during the wait. If the file is still
    // not there, nothing is opened.
    path = Model().GetOriginalPhoto(m_albumId, nid);
    if (path.IsEmpty() || !std::filesystem::exists(win::FsPath(path.GetString()), ec)) return;
  }
  OpenFullPicture(path.GetString());
}

// ---- the model's reports ----

void CDlgPictureViewEx::OnPhotoThumbUpdate(const AblumNotifyRecord& r, const CString& nid, const CString& size,
                                           int kind, int code, const CString&) {
  // The album is compared before the code, so 81000 for another album does not close this viewer.
  if (r.id != m_albumId) return;
  if (code == kErrorAlbumGone) {
    // Posted rather than sent, so the window closes after this notification has returned to the
    // model.
    if (m_hWnd != nullptr) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  const bool large = kind == kLargeKind && size == m_largeSize.c_str();
  const bool small = kind == kStripKind && size == kStripSize;
  if (!large && !small) return;
  std::vector<CString> paths;
  // The report carries no path, so the model is asked for it. An empty path, as after a failed
  // request, is ignored for both sizes.
  Model().GetPhotoThumbs(m_albumId, {nid}, paths, size, kind);
  if (paths.size() != 1) return;
  if (small) {
    if (!paths.front().IsEmpty()) StartDecode(nid.GetString(), paths.front());
  } else if (!paths.front().IsEmpty()) {
    OnThumbnailReady(nid.GetString(), paths.front().GetString());
  }
}

void CDlgPictureViewEx::OnPhotoDownloaded(const AblumNotifyRecord& r, const CString& nid) {
  if (r.id != m_albumId) return;
  HWND wait = FindWindowW(kDownloadLoadingClass, nullptr);
  if (wait == nullptr) return;
  // The window takes the key and the error text by number; a key it left is taken back.
  const std::uintptr_t key = HandDownloadWaitText(nid.GetString());
  // The window is found by class alone and may be waiting for another photo, so it is asked first.
  // SendMessageW returns after the window has handled the query, which is why the key can be
  // withdrawn right afterwards.
  const LRESULT claimed = SendMessageW(wait, WM_DOWNLOADLOADING_QUERY, static_cast<WPARAM>(key), 0);
  TakeDownloadWaitText(key);
  if (claimed != 1) return;
  if (r.errorCode == 0) {
    // Success is told with a progress message; the done message below carries only failures.
    PostMessageW(wait, WM_DOWNLOADLOADING_PROGRESS, 0, 0);
    return;
  }
  const std::uintptr_t text = HandDownloadWaitText(r.errorText.GetString());
  // A posted text belongs to the receiving window. When posting fails nobody will collect it, so
  // it is taken back here.
  if (!PostMessageW(wait, WM_DOWNLOADLOADING_DONE, static_cast<WPARAM>(r.errorCode), static_cast<LPARAM>(text)))
    TakeDownloadWaitText(text);
}

// ---- the strip ----

void CDlgPictureViewEx::StartDecode(const std::wstring& key, const CString& path) {
  // Only a listening viewer hears of its decodes.
  CPhotoAblumController* controller = m_listening ? Model().GetController() : nullptr;
  // Id 0 means that no decode was started. Nothing is recorded then, so a later GetThumbImage can
  // try again.
  const uint32_t id = controller != nullptr ? controller->LoadImageAsync(path) : 0;
  if (id == 0) return;
  // The entry's presence keeps GetThumbImage from starting a second decode for the key. An image
  // already there stays in use until the new one arrives.
  m_stripImages[key];  // null until decoded
  m_pending[id] = key;
}

void CDlgPictureViewEx::OnPhotoImageLoaded(uint32_t requestId, Gdiplus::Image* image) {
  auto it = m_pending.find(requestId);
  // Decodes of other requests belong to whoever asked for them.
  if (it == m_pending.end()) return;
  // Copied because erasing the entry destroys the string it refers to.
  const std::wstring key = it->second;
  m_pending.erase(it);
  // A picture that did not decode stays empty: the strip keeps its default picture.
  std::unique_ptr<Gdiplus::Image> decoded(image);
  // The empty result is still stored, so a broken file is not decoded again at each repaint.
  if (decoded != nullptr && decoded->GetLastStatus() != Gdiplus::Ok) decoded.reset();
  m_stripImages[key] = std::move(decoded);
  // Repainting makes the strip ask GetThumbImage again, which now finds the image.
  if (CImageThumbList* strip = GetThumbStrip()) strip->Invalidate();
}

// The image stays owned by m_stripImages; the caller must not free it. Null means decoding, failed
// or not yet at hand. In the last case the query below either yields a file to decode or leads to
// a later OnPhotoThumbUpdate.
Gdiplus::Image* CDlgPictureViewEx::GetThumbImage(const std::wstring& key) {
  auto it = m_stripImages.find(key);
  if (it != m_stripImages.end()) return it->second.get();
  std::vector<CString> paths;
  Model().GetPhotoThumbs(m_albumId, {Cs(key)}, paths, kStripSize, kStripKind);
  if (paths.size() == 1 && !paths.front().IsEmpty()) StartDecode(key, paths.front());
  return nullptr;
}

bool CDlgPictureViewEx::HasStripImage(const std::wstring& key) const {
  auto it = m_stripImages.find(key);
  return it != m_stripImages.end() && it->second != nullptr;
}

AlbumViewerRunner MakeAlbumPictureViewerRunner(desk::ZErozeimpl* binding, ShareLinkHooks hooks) {
  // The hooks are copied into the runner, but binding is kept as a plain pointer and must outlive
  // it.
  return [binding, hooks](HWND parent, const CString& xid, const std::vector<CString>& keys, const CString& key) {
    CDlgPictureViewEx viewer(parent, binding);
    viewer.SetShareLinkHooks(hooks);
    viewer.SetAlbum(xid);
    std::vector<std::wstring> list;
    list.reserve(keys.size());
    for (const CString& k : keys) list.emplace_back(k.GetString());
    viewer.SetPictureList(list);
    viewer.SetCurrentPicture(key.GetString());
    viewer.DoModal();
    // Read after the modal loop has ended, while the viewer object still exists. The qualified
    // call gives the photo's key, where the override would give its file name.
    return CString(viewer.CDlgPictureView::GetCurrentPicture().c_str());
  };
}

}  // namespace skydesk
