// The group file page's picture thumbnails, in the icon views (48, 96 and 256 pixels):
//
//   a listing with pictures (icon mode) --RequestGroupThumbs "256_256"--> WM_GROUP_THUMBS_READY
//   that, a new icon size and rows coming into view (WM_LIST_INVIEWCHANGED) -->
//     RequestVisibleThumbnails: visible picture rows not asked for yet (at most 30) are made
//     from a picture the engine stored already, else fetched (QueueGroupThumbDownloads)
//   engine worker: OnThumbnailReady(key, picture file) --WM_GROUP_THUMB_NOTICE--> the page
//     records the picture as the key's source and queues it with the group thumbnail manager
//   thumbnail worker: WM_THUMBNAIL_READY (sent) --> the row's first cell shows it
//
// The page's messages reach it through the groups view, the list's parent. A row's cell holds
// one reference on its thumbnail (the manager's count); the page lets it go when the row gets
// another image, leaves the list, or the icon size changes.
#include <atomic>

#include "groups/group_manager.h"
#include "groups_ui/group_file_list.h"
#include "lists/list_messages.h"
#include "safebox/safebox_view_common.h"
#include "shell/file_info_manager.h"
#include "shell/thumbnail_common.h"
#include "shell/thumbnail_manager.h"

namespace skydesk {

namespace {

constexpr const wchar_t* kThumbSize = L"256_256";
constexpr int kThumbSizeCode = 3;  // the manager's code of "256_256"
constexpr int kMostRequested = 30;

}  // namespace

bool CGroupFileListView::IsThumbPictureName(const std::wstring& name) {
  const std::wstring ext = shell::LowerExtension(name);
  return ext == L".bmp" || ext == L".jpg" || ext == L".jpeg" || ext == L".png" || ext == L".gif";
}

// The engine's view fan-out reaches the page here, on the engine's worker thread: the notice
// is handed to PostedRecords and its number posted to the groups view (a window gone, or a
// failed post, takes it back).
class GroupThumbRelay final : public desk::NetDiskViewHandler {
 public:
  void SetWindow(HWND window) { window_.store(window); }
  void OnThumbnailReady(const std::wstring& path, const std::wstring& picture) override {
    const HWND window = window_.load();
    if (window == nullptr || path.empty() || picture.empty()) return;
    const std::uintptr_t number =
        PostedRecords<GroupThumbNotice>::Hand(std::make_unique<GroupThumbNotice>(GroupThumbNotice{path, picture}));
    if (!PostMessageW(window, WM_GROUP_THUMB_NOTICE, 0, static_cast<LPARAM>(number)))
      PostedRecords<GroupThumbNotice>::Take(number);
  }

 private:
  std::atomic<HWND> window_{nullptr};
};

void CGroupFileListView::StartThumbnails() {
  if (m_thumbRelay) return;
  m_thumbRelay = std::make_shared<GroupThumbRelay>();
  m_thumbRelay->SetWindow(Owner());
  GetGroupThumbnailManager()->Start();
  Host().AddViewHandler(m_thumbRelay.get());
}

void CGroupFileListView::StopThumbnails() {
  if (!m_thumbRelay) return;
  m_thumbRelay->SetWindow(nullptr);
  Host().RemoveViewHandler(m_thumbRelay.get());
  ReleaseRowThumbnails();
  m_thumbRelay.reset();
}

bool CGroupFileListView::InIconMode() {
  const int size = GetIconSize();
  return size == 48 || size == 96 || size == 256;
}

void CGroupFileListView::AskForThumbnails(bool anyPictures) {
  if (!anyPictures || !InIconMode() || m_groups == nullptr || GetGroupId().empty()) return;
  // The addresses of the folder's thumbnails first; their arrival asks for the rows in view.
  if (!m_groups->RequestGroupThumbs(GetGroupId(), m_remoteFolder, kThumbSize)) RequestVisibleThumbnails();
}

void CGroupFileListView::RequestVisibleThumbnails() {
  if (!InIconMode() || m_list.GetSafeHwnd() == nullptr || m_groups == nullptr) return;
  const int size = GetIconSize();
  ThumbnailManager* thumbnails = GetGroupThumbnailManager();
  std::vector<CString> keys;
  m_list.GetVisibleItemKeys(keys, kMostRequested);
  std::vector<std::wstring> wanted;
  for (const CString& text : keys) {
    const std::wstring key = text.GetString();
    CloudFileInfo record;
    if (!IsThumbPictureName(key) || !RecordOf(key, record) || record.folder) continue;
    if (Gdiplus::Image* cached = thumbnails->FindCached(key, size)) {
      ShowThumbnail(key, cached);
      continue;
    }
    if (!m_thumbsAsked.insert(shell::Lower(key)).second) continue;
    if (thumbnails->CanMakeThumbnail(key)) {
      thumbnails->GetImage(key, size, Owner(), false);
    } else {
      const auto address = record.texts.find(kThumbSize);
      if (address != record.texts.end() && !address->second.empty()) wanted.push_back(record.path);
      else m_thumbsAsked.erase(shell::Lower(key));  // asked again once the addresses are in
    }
  }
  if (!wanted.empty()) m_groups->QueueGroupThumbDownloads(GetGroupId(), kThumbSizeCode, wanted);
}

void CGroupFileListView::OnThumbNotice(const GroupThumbNotice& notice) {
  if (m_list.GetSafeHwnd() == nullptr) return;
  ThumbnailManager* thumbnails = GetGroupThumbnailManager();
  // A picture that differs from the one recorded is made again.
  if (thumbnails->SetSource(notice.key, notice.picture) == 0 || !InIconMode()) return;
  if (m_list.FindItem(notice.key.c_str()) < 0) return;
  thumbnails->GetImage(notice.key, GetIconSize(), Owner(), true);
}

LRESULT CGroupFileListView::OnThumbnailImage(const ThumbnailReadyRecord& record) {
  if (record.image == nullptr || m_list.GetSafeHwnd() == nullptr) return 1;
  // The row the status bar shows alone: its icon there becomes the thumbnail.
  if (!m_statusKey.empty() && (record.size == 48 || record.size == GetIconSize()) && shell::Lower(record.path) == m_statusKey)
    if (HWND owner = Owner()) PostMessageW(owner, WM_LIST_SELCHANGED, 0, 0);
  if (record.size != GetIconSize()) return 1;
  return ShowThumbnail(record.path, record.image) ? 0 : 1;
}

bool CGroupFileListView::ShowThumbnail(const std::wstring& key, Gdiplus::Image* image) {
  ThumbnailManager* thumbnails = GetGroupThumbnailManager();
  m_list.Lock();
  const int row = m_list.FindItem(key.c_str());
  Gdiplus::Image* old = row >= 0 ? m_list.GetCellImage(row, kName) : nullptr;
  const bool shown = row >= 0 && old != image && m_list.SetSubItemImage(row, kName, image, false) == 1;
  m_list.Unlock();
  if (!shown) return row >= 0 && old == image;
  m_thumbRows[shell::Lower(key)] = key;
  thumbnails->AddRef(image);
  if (old != nullptr && thumbnails->GetRefCount(old) > 0) thumbnails->ReleaseImage(old);
  return true;
}

void CGroupFileListView::ReleaseThumbnailsOutOfView() {
  if (m_thumbRows.empty() || m_list.GetSafeHwnd() == nullptr) return;
  ThumbnailManager* thumbnails = GetGroupThumbnailManager();
  FileInfoManager* icons = GetFileInfoManager();
  const int size = GetIconSize();
  std::vector<std::pair<std::wstring, Gdiplus::Image*>> released;
  m_list.Lock();
  for (auto it = m_thumbRows.begin(); it != m_thumbRows.end();) {
    const int row = m_list.FindItem(it->second.c_str());
    if (row >= 0 && m_list.IsItemVisible(row, false)) {
      ++it;
      continue;
    }
    Gdiplus::Image* image = row >= 0 ? m_list.GetCellImage(row, kName) : nullptr;
    if (image != nullptr && thumbnails->GetRefCount(image) > 0) {
      const auto* record = static_cast<const FileListItem*>(m_list.GetItemData(row));
      m_list.SetSubItemImage(row, kName, record != nullptr ? icons->GetIconImage(record->iconIndex, size) : nullptr, false);
      released.emplace_back(it->second, image);
    }
    // Asked for again when it comes back into view.
    m_thumbsAsked.erase(it->first);
    it = m_thumbRows.erase(it);
  }
  m_list.Unlock();
  for (const auto& [key, image] : released) {
    thumbnails->ReleaseImage(image);
    // The cache's copy goes too, unless another holder still shows it.
    if (thumbnails->FindCached(key, size) == image && thumbnails->GetRefCount(image) == 1)
      thumbnails->DropCachedImage(key, size);
  }
}

void CGroupFileListView::ReleaseRowThumbnails(int onlyRow) {
  if (onlyRow < 0) {
    m_thumbsAsked.clear();
    m_thumbRows.clear();
  } else if (onlyRow < m_list.GetItemCount(1)) {
    m_thumbRows.erase(shell::Lower(m_list.GetItemName(onlyRow).GetString()));
  }
  ThumbnailManager* thumbnails = GetGroupThumbnailManager();
  std::vector<Gdiplus::Image*> released;
  m_list.Lock();
  const int count = m_list.GetItemCount(1);
  for (int row = onlyRow < 0 ? 0 : onlyRow; row < count && (onlyRow < 0 || row == onlyRow); ++row) {
    Gdiplus::Image* image = m_list.GetCellImage(row, kName);
    if (image == nullptr || thumbnails->GetRefCount(image) <= 0) continue;
    m_list.SetSubItemImage(row, kName, nullptr, false);
    released.push_back(image);
  }
  m_list.Unlock();
  for (Gdiplus::Image* image : released) thumbnails->ReleaseImage(image);
}

}  // namespace skydesk
