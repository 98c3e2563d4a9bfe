// CDlgPictureBackupView: the viewer over the pictures the picture backup found.
#include "picbackup_ui/backup_viewer.h"

#include <algorithm>
#include <ctime>

#include "win/file.h"
#include "win/user.h"

namespace picbackup_ui {

namespace {
// Shows the found pictures in the general picture viewer, with a list that holds the manager's
// keys instead of file paths. The runner at the end fills the viewer, runs it modally and hands
// back the key it ended on. Previews are the picture files themselves, while strip thumbnails are
// requested from the manager: GetThumbImage asks, OnPictureThumbReady fills m_stripImages and
// repaints the strip. m_listening keeps registration with the manager to one at a time.
constexpr int kMenuDelete = 20015, kMenuDeleteOption = 20016;
}  // namespace

CDlgPictureBackupView::CDlgPictureBackupView(picbackup::CPictureBackupManager& manager, HWND parent)
    : CDlgPictureView(parent, nullptr), m_manager(manager) {
  m_bShowShare = 0;
  m_bShowDownload = 0;
  m_bShowDelete = 0;
  m_bShowStrip = 1;
}

CDlgPictureBackupView::~CDlgPictureBackupView() {
  if (m_listening) m_manager.RemoveNotify(this);
}

void CDlgPictureBackupView::CreateFrameControls() {
  CDlgPictureView::CreateFrameControls();
  // A label that already exists is kept, so a repeated call does not add a second one.
  if (GetControl(kDateLabel) != nullptr) return;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  // Half the client width, but at least 24: a client 1000 wide gives 500, one 30 wide gives 24
  // instead of 15.
  AddLabel(kDateLabel, 24, 20, std::max<int>(24, client.right / 2), 50);
}

const wchar_t* CDlgPictureBackupView::PreviewSizeFor(int screenWidth) {
  // The limit itself belongs to the smaller size: 1280 gives 800_600, 1281 gives 1280_1280.
  return screenWidth <= 1280 ? L"800_600" : L"1280_1280";
}

void CDlgPictureBackupView::AttachPreviewSource() {
  m_previewSize = PreviewSizeFor(GetSystemMetrics(SM_CXSCREEN));
  // Attaching again refreshes the strip without registering a second time.
  if (!m_listening) m_manager.AddNotify(this);
  m_listening = true;
  if (skydesk::CImageThumbList* strip = GetThumbStrip()) {
    strip->SetDelegate(this);
    strip->SetItems(m_pictures);
    if (m_nCurrent >= 0) strip->SetCurSel(m_nCurrent);
  }
}

void CDlgPictureBackupView::DetachPreviewSource() {
  CancelPreviewRequests();
  if (m_listening) m_manager.RemoveNotify(this);
  m_listening = false;
}

void CDlgPictureBackupView::CancelPreviewRequests() { m_manager.CancelPictureThumb({}); }

std::wstring CDlgPictureBackupView::GetCurrentPicture() {
  const std::wstring key = CDlgPictureView::GetCurrentPicture();
  picbackup::PIC_INFO info;
  // This override yields the path, or the key itself when the manager does not know it. Code here
  // that needs the key calls the base version by its qualified name.
  return m_manager.GetPictureInfo(key, info) ? info.path : key;
}

std::wstring CDlgPictureBackupView::DateTextOf(const std::wstring& key) {
  picbackup::PIC_INFO info;
  if (!m_manager.GetPictureInfo(key, info)) return std::wstring();
  return LocalDateText(static_cast<long long>(info.created));
}

void CDlgPictureBackupView::ShowPicture(int index) {
  CDlgPictureView::ShowPicture(index);
  // The base has handled the index by now; one outside the list leaves the date label as it was.
  if (index < 0 || index >= static_cast<int>(m_pictures.size())) return;
  SetControlText(kDateLabel, DateTextOf(m_pictures[index]).c_str());
}

void CDlgPictureBackupView::RequestPreviews(int index, bool onlyThis) {
  std::vector<std::wstring> keys;
  // An index outside the list goes to CollectNeighbourhood even when one picture was asked for.
  if (onlyThis && index >= 0 && index < static_cast<int>(m_pictures.size()))
    keys.push_back(m_pictures[index]);
  else
    CollectNeighbourhood(index, keys);
  for (const std::wstring& key : keys) {
    picbackup::PIC_INFO info;
    // The file on disk serves as its own preview, so it is reported ready at once. Unknown keys
    // and records without a path are passed over.
    if (m_manager.GetPictureInfo(key, info) && !info.path.empty()) OnThumbnailReady(key, info.path);
  }
}

void CDlgPictureBackupView::GetDeleteTexts(bool, int, std::wstring& caption, std::wstring& question,
                                           std::wstring& failure) {
  caption = L"删除照片";
  question = L"您确定要删除这张照片吗？";
  failure = L"删除照片失败。";
}

// A key the manager no longer knows counts as a deleted picture.
void CDlgPictureBackupView::ViewFullPicture() {
  picbackup::PIC_INFO info;
  // The attribute query catches a file that has gone from the disk although the manager still has
  // its record.
  if (m_manager.GetPictureInfo(CDlgPictureView::GetCurrentPicture(), info) &&
      GetFileAttributesW(info.path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    OpenFullPicture(info.path);
    return;
  }
  ShowPictureMessageBox(L"无法查看原图。\n\n<c #ff0000>照片已被删除</c>", L"出错", {}, MB_ICONHAND);
}

void CDlgPictureBackupView::Notify(TNotifyUI& msg) {
  if (msg.Type == NotifyMenuCommand) {
    if (msg.wParam == kMenuDelete) ConfirmAndDelete(false, 0);
    else if (msg.wParam == kMenuDeleteOption) ConfirmAndDelete(false, 1);
  }
  CDlgPictureView::Notify(msg);
}

void CDlgPictureBackupView::OnPictureThumbReady(const std::vector<std::wstring>& keys,
                                                const std::vector<std::wstring>& thumbs) {
  bool changed = false;
  // Keys and thumbnails pair up by index, so the shorter list sets the end.
  for (size_t i = 0; i < keys.size() && i < thumbs.size(); ++i) {
    if (thumbs[i].empty()) continue;
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(thumbs[i].c_str());
    // A thumbnail that does not decode leaves the entry empty.
    m_stripImages[keys[i]] = bitmap->GetLastStatus() == Gdiplus::Ok ? std::move(bitmap) : nullptr;
    changed = true;
  }
  // One repaint serves the whole batch.
  if (changed)
    if (skydesk::CImageThumbList* strip = GetThumbStrip()) strip->Invalidate();
}

Gdiplus::Image* CDlgPictureBackupView::GetThumbImage(const std::wstring& key) {
  auto it = m_stripImages.find(key);
  if (it != m_stripImages.end()) return it->second.get();
  // The empty entry goes in before the request, so the next paint finds it and does not ask again.
  // A thumbnail that failed to decode leaves the same kind of entry.
  m_stripImages[key] = nullptr;  // asked for once
  m_manager.RequestThumbs({key});
  return nullptr;
}

PictureViewerRunner MakePictureBackupViewerRunner(picbackup::CPictureBackupManager& manager,
                                                  std::function<void(CDlgPictureBackupView&)> opened) {
  // The manager is captured by reference and has to outlive the runner.
  return [&manager, opened = std::move(opened)](HWND owner, const std::vector<CString>& keys, const CString& current) {
    CDlgPictureBackupView viewer(manager, owner);
    std::vector<std::wstring> list;
    list.reserve(keys.size());
    for (const CString& key : keys) list.emplace_back(key.GetString());
    viewer.SetPictureList(list);
    viewer.SetCurrentPicture(current.GetString());
    if (opened) opened(viewer);
    viewer.DoModal();
    // The qualified call returns the key, which the caller can match against the keys it passed
    // in; the override would return a path.
    return CString(viewer.CDlgPictureView::GetCurrentPicture().c_str());
  };
}

}  // namespace picbackup_ui
