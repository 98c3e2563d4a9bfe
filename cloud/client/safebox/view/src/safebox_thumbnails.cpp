// The safe-box file page's picture thumbnails, in the icon views (48, 96 and 256 pixels):
//
//   fill (icon mode, pictures listed) --GetThumbnails "256_256"--> WM_SAFEBOX_THUMBS_LISTED
//   that, and rows coming into view (WM_LIST_INVIEWCHANGED), --timer 1001, 50 ms-->
//     RequestThumbnailFiles (visible picture rows not asked for yet, at most 30)
//     --> the engine fetches them
//   engine worker: OnThumbnailReady(key, picture file) --posted--> the page records the
//     picture as the key's source and queues it with the safe-box thumbnail manager
//   thumbnail worker: WM_THUMBNAIL_READY (sent) --> the row's first cell shows it
//
// A row's cell holds one reference on its thumbnail (the manager's count); the page lets it
// go when the row gets another image and when the rows are cleared.
#include "safebox/dlg_safebox.h"
#include "safebox_file_page_internal.h"
#include "shell/file_info_manager.h"
#include "shell/thumbnail_common.h"
#include "shell/thumbnail_manager.h"

namespace skydesk {

namespace {

constexpr const wchar_t* kThumbSize = L"256_256";
constexpr int kMostRequested = 30;

}  // namespace

bool CSafeBoxChildOfFileDlg::HasThumbnailAddress(const std::wstring& remote) {
  CloudFileInfo info;
  if (!m_owner.Manager().GetCachedFileInfo(remote, info)) return false;
  const auto address = info.texts.find(kThumbSize);
  return address != info.texts.end() && !address->second.empty();
}

void CSafeBoxChildOfFileDlg::StartThumbnails() {
  if (!m_thumbRelay) m_thumbRelay = std::make_unique<ThumbnailRelay>();
  m_thumbRelay->SetWindow(m_hWnd);
  GetSafeBoxThumbnailManager()->Start();
  m_owner.Host().AddViewHandler(m_thumbRelay.get());
}

void CSafeBoxChildOfFileDlg::StopThumbnails() {
  if (!m_thumbRelay) return;
  m_thumbRelay->SetWindow(nullptr);
  m_owner.Host().RemoveViewHandler(m_thumbRelay.get());
  GetSafeBoxThumbnailManager()->StopWorker();
  ForgetThumbnails();
}

void CSafeBoxChildOfFileDlg::ForgetThumbnails() {
  ReleaseRowThumbnails();
  GiveRowIcons();
  ThumbnailManager* thumbnails = GetSafeBoxThumbnailManager();
  thumbnails->ClearSources();
  thumbnails->Purge();
}

bool CSafeBoxChildOfFileDlg::InIconMode() {
  int width = 16, height = 16;
  m_list.GetIconSize(&width, &height);
  return width == 48 || width == 96 || width == 256;
}

void CSafeBoxChildOfFileDlg::AskForThumbnails() {
  if (!InIconMode()) return;
  std::vector<CloudFileInfo> entries;
  if (!m_owner.Manager().GetCachedChildren(m_strCurFolder, entries)) return;
  for (const CloudFileInfo& entry : entries) {
    if (!entry.folder && IsPictureKey(entry.name)) {
      m_owner.Manager().GetThumbnails(m_strCurFolder, kThumbSize);
      return;
    }
  }
}

void CSafeBoxChildOfFileDlg::RequestVisibleThumbnails() {
  if (!InIconMode() || m_list.GetSafeHwnd() == nullptr) return;
  int size = 16, height = 16;
  m_list.GetIconSize(&size, &height);
  ThumbnailManager* thumbnails = GetSafeBoxThumbnailManager();
  std::vector<CString> keys;
  m_list.GetVisibleItemKeys(keys, kMostRequested);
  std::vector<std::wstring> wanted;
  for (const CString& key : keys) {
    std::wstring remote;
    if (!IsPictureKey(key.GetString()) || !m_owner.Manager().LocalToRemotePath(key.GetString(), remote)) continue;
    // One the manager holds is shown at once; one whose picture the engine stored already
    // is made at this size; the others are fetched once the folder's thumbnail addresses
    // have come (a row can come into view before them: their arrival asks again).
    if (Gdiplus::Image* cached = thumbnails->FindCached(key.GetString(), size)) {
      ShowThumbnail(key.GetString(), cached);
    } else if (const std::wstring lower = LowerText(key.GetString()); m_thumbsAsked.count(lower) == 0) {
      if (thumbnails->CanMakeThumbnail(key.GetString())) {
        thumbnails->GetImage(key.GetString(), size, m_hWnd, false);
        m_thumbsAsked.insert(lower);
      } else if (HasThumbnailAddress(remote)) {
        wanted.push_back(remote);
        m_thumbsAsked.insert(lower);
      }
    }
  }
  if (!wanted.empty()) m_owner.Manager().RequestThumbnailFiles(wanted, kThumbSize);
}

void CSafeBoxChildOfFileDlg::OnThumbnailNotice(LPARAM lParam) {
  const std::unique_ptr<ThumbnailNotice> notice = PostedRecords<ThumbnailNotice>::Take(static_cast<std::uintptr_t>(lParam));
  if (notice == nullptr || m_list.GetSafeHwnd() == nullptr) return;
  ThumbnailManager* thumbnails = GetSafeBoxThumbnailManager();
  // A picture that differs from the one recorded is made again.
  if (thumbnails->SetSource(notice->key, notice->picture) == 0 || !InIconMode()) return;
  if (m_list.FindItem(notice->key.c_str()) < 0) return;
  int size = 16, height = 16;
  m_list.GetIconSize(&size, &height);
  thumbnails->GetImage(notice->key, size, m_hWnd, true);
}

LRESULT CSafeBoxChildOfFileDlg::OnThumbnailImage(WPARAM wParam) {
  const std::unique_ptr<ThumbnailReadyRecord> record = TakeThumbnailReady(wParam);
  if (record == nullptr || record->image == nullptr || m_list.GetSafeHwnd() == nullptr) return 1;
  // The selected picture's thumbnail came: the status bar shows it in place of the type icon.
  if (!m_statusKey.empty() && EqualsIgnoringCase(record->path, m_statusKey)) {
    if (Gdiplus::Image* icon = DrawStatusThumbnail(record->image)) {
      m_owner.UpdateStatusTexts(m_statusName, m_statusText, icon);
      m_oldStatusThumb.reset();
    }
  }
  int width = 16, height = 16;
  m_list.GetIconSize(&width, &height);
  if (record->size != width && record->size != height) return 1;
  return ShowThumbnail(record->path, record->image) ? 0 : 1;
}

bool CSafeBoxChildOfFileDlg::ShowThumbnail(const std::wstring& key, Gdiplus::Image* image) {
  ThumbnailManager* thumbnails = GetSafeBoxThumbnailManager();
  m_list.Lock();
  const int row = m_list.FindItem(key.c_str());
  Gdiplus::Image* old = row >= 0 ? m_list.GetCellImage(row, 0) : nullptr;
  const bool shown = row >= 0 && old != image && m_list.SetSubItemImage(row, 0, image, false) == 1;
  m_list.Unlock();
  if (!shown) return row >= 0 && old == image;
  thumbnails->AddRef(image);
  if (old != nullptr && thumbnails->GetRefCount(old) > 0) thumbnails->ReleaseImage(old);
  return true;
}

Gdiplus::Image* CSafeBoxChildOfFileDlg::StatusThumbnail(const std::wstring& key) {
  if (!IsPictureKey(key)) return nullptr;
  ThumbnailManager* thumbnails = GetSafeBoxThumbnailManager();
  Gdiplus::Image* source = thumbnails->FindCached(key, 16);
  if (source == nullptr) {
    // The row's thumbnail (its reference keeps it while it is drawn here).
    m_list.Lock();
    const int row = m_list.FindItem(key.c_str());
    Gdiplus::Image* cell = row >= 0 ? m_list.GetCellImage(row, 0) : nullptr;
    m_list.Unlock();
    if (cell != nullptr && thumbnails->GetRefCount(cell) > 0) source = cell;
  }
  if (source == nullptr) {
    // None held: one is made at 16 pixels when the engine has the picture stored.
    if (thumbnails->CanMakeThumbnail(key)) thumbnails->GetImage(key, 16, m_hWnd, false);
    return nullptr;
  }
  return DrawStatusThumbnail(source);
}

Gdiplus::Image* CSafeBoxChildOfFileDlg::DrawStatusThumbnail(Gdiplus::Image* source) {
  const int w = static_cast<int>(source->GetWidth()), h = static_cast<int>(source->GetHeight());
  if (w <= 0 || h <= 0) return nullptr;
  auto icon = std::make_unique<Gdiplus::Bitmap>(16, 16, Gdiplus::PixelFormat32bppARGB);
  {
    // The whole picture, its sides kept, centred in the square.
    Gdiplus::Graphics g(icon.get());
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    const double scale = std::min(16.0 / w, 16.0 / h);
    const int dw = std::max(1, static_cast<int>(w * scale)), dh = std::max(1, static_cast<int>(h * scale));
    g.DrawImage(source, (16 - dw) / 2, (16 - dh) / 2, dw, dh);
  }
  // The one the status bar shows stays until it shows the new one.
  m_oldStatusThumb = std::move(m_statusThumb);
  m_statusThumb = std::move(icon);
  return m_statusThumb.get();
}

void CSafeBoxChildOfFileDlg::ReleaseRowThumbnails() {
  m_thumbsAsked.clear();
  if (m_list.GetSafeHwnd() == nullptr) return;
  ThumbnailManager* thumbnails = GetSafeBoxThumbnailManager();
  std::vector<Gdiplus::Image*> released;
  m_list.Lock();
  const int count = m_list.GetItemCount(1);
  for (int row = 0; row < count; ++row) {
    Gdiplus::Image* image = m_list.GetCellImage(row, 0);
    if (image == nullptr || thumbnails->GetRefCount(image) <= 0) continue;
    m_list.SetSubItemImage(row, 0, nullptr, false);
    released.push_back(image);
  }
  m_list.Unlock();
  for (Gdiplus::Image* image : released) thumbnails->ReleaseImage(image);
}

void CSafeBoxChildOfFileDlg::GiveRowIcons() {
  if (m_list.GetSafeHwnd() == nullptr) return;
  FileInfoManager* icons = GetFileInfoManager();
  int width = 16, height = 16;
  m_list.GetIconSize(&width, &height);
  m_list.Lock();
  const int count = m_list.GetItemCount(1);
  for (int row = 0; row < count; ++row) {
    const auto* record = static_cast<const FileListItem*>(m_list.GetItemData(row));
    if (record != nullptr && m_list.GetCellImage(row, 0) == nullptr)
      m_list.SetSubItemImage(row, 0, icons->GetIconImage(record->iconIndex, width), false);
  }
  m_list.Unlock();
}

}  // namespace skydesk
