// The photo import dialog (device/photo_import_ui.h).
#include <algorithm>

#include "device/photo_import_ui.h"
#include "foundation/ui_config.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/image_ctrl.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/progress_bar.h"
#include "ui/control_registry.h"
#include "ui/render.h"
#include "ui/skin_manager.h"

namespace skydesk {

namespace {

// A grid item: a check-box button named by the picture's path, 98 x 98.
class CUIPhotoThumbnailItem : public CUIButton {
 public:
  CUIPhotoThumbnailItem() {
    SetButtonType(UIBTN_CHECKBOX);
    SetImageRect(4, 4, 90, 90);
    SetIconRect(4, 4, 90, 90);
    SetOverlayRect(0, 0, 96, 96);
    SetShowOverlay(true);
    TUIImageInfo check = PhotoPicture(L"backup_photo\\check_box.png", 8);
    if (check.pImage == nullptr && CComSkinDialog::LoadImage(L"checkbox.png", check, 8)) {
      // The dialogs' small check mark, in the item's top right corner.
      check.nFramesPerRow = 4;
      SetIconRect(70, 6, 88, 24);
    }
    if (check.pImage != nullptr) SetIcon(check, UIDRAW_CENTER);
    const TUIImageInfo overlay = PhotoPicture(L"backup_photo\\item_bk.png", 3);
    if (overlay.pImage != nullptr) SetOverlay(overlay);
  }
  SIZE EstimateSize(SIZE) override { return SIZE{98, 98}; }
  void SetThumbnail(const ThumbImage& image) {
    thumb_ = image;  // shared with the generator's cache
    SetImageObject(image.get(), 1, 0, 0, 0, 0);
    Invalidate();
  }
  bool HasThumbnail() const { return thumb_ != nullptr; }
  void ShowCheckBox(bool show) {
    if (!show) SetIcon(TUIImageInfo{}, UIDRAW_CENTER);
  }

 private:
  ThumbImage thumb_;
};

bool ValidImage(const ThumbImage& image) { return image && image->GetLastStatus() == Gdiplus::Ok; }

CString HyperlinkHex() {
  TUIFontInfo link;
  if (CComSkinDialog::Skin() != nullptr && CComSkinDialog::Skin()->GetFont(L"hyperlink", link))
    return CSkinManager::ColorToHex(link).GetData();
  return L"0000FF";
}

}  // namespace

// ---- the roll ----

CUIPhotoRollAnimation::CUIPhotoRollAnimation() {
  const wchar_t* names[kLayers] = {L"backup_photo\\roll_image_bk_top.png", L"backup_photo\\roll_image_bk_middle.png",
                                   L"backup_photo\\roll_image_bk_bottom.png"};
  for (size_t i = 0; i < kLayers; ++i) frames_[i] = PhotoPicture(names[i]);  // a missing frame is left out
}

CUIPhotoRollAnimation::~CUIPhotoRollAnimation() = default;

void CUIPhotoRollAnimation::Register() {
  static const bool registered = [] {
    ControlRegistry::Register(kClassName, [](const char*) -> CUIControl* { return new CUIPhotoRollAnimation; });
    return true;
  }();
  (void)registered;
}

void CUIPhotoRollAnimation::AddImage(const ThumbImage& image) {
  if (!image) return;
  images_.push_back(image);
  while (images_.size() > kLayers) images_.pop_front();
  Invalidate();
}

void CUIPhotoRollAnimation::Clear() {
  images_.clear();
  Invalidate();
}

RECT CUIPhotoRollAnimation::GetLayerRect(size_t layer) const {
  if (layer >= kLayers || frames_[layer].pImage == nullptr) return RECT{0, 0, 0, 0};
  int x = 0;
  for (size_t j = 0; j < layer; ++j)
    if (frames_[j].pImage != nullptr) x += static_cast<int>(frames_[j].pImage->GetWidth()) / 3;
  const int w = static_cast<int>(frames_[layer].pImage->GetWidth());
  const int h = static_cast<int>(frames_[layer].pImage->GetHeight());
  const int top = (m_rcItem.bottom - m_rcItem.top - h) / 2;
  return RECT{x, top, x + w, top + h};
}

RECT CUIPhotoRollAnimation::GetPictureRect(size_t layer) const {
  // The frame's border, thicker at the right where it casts its shadow.
  static constexpr RECT kInsets[kLayers] = {{1, 2, 3, 2}, {1, 1, 2, 1}, {0, 1, 2, 1}};
  RECT rc = GetLayerRect(layer);
  if (::IsRectEmpty(&rc)) return rc;
  rc.left += kInsets[layer].left, rc.top += kInsets[layer].top;
  rc.right -= kInsets[layer].right, rc.bottom -= kInsets[layer].bottom;
  return rc;
}

void CUIPhotoRollAnimation::DoPaint(HDC dc, const RECT&) {
  const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  if (w <= 0 || h <= 0) return;
  if (!surface_ || static_cast<int>(surface_->GetWidth()) != w || static_cast<int>(surface_->GetHeight()) != h) {
    surface_ = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppPARGB);
    if (surface_->GetLastStatus() != Gdiplus::Ok) {
      surface_.reset();
      return;
    }
  }
  Gdiplus::Graphics g(surface_.get());
  g.Clear(Gdiplus::Color(0, 0, 0, 0));
  // The bottom layer first, the top one last.
  for (size_t layer = kLayers; layer-- > 0;) {
    if (layer >= images_.size() || !ValidImage(images_[layer]) || frames_[layer].pImage == nullptr) continue;
    CUIRender::DrawImageFrame(g, GetLayerRect(layer), frames_[layer], 0, UIDRAW_STYLEBOX);
    TUIImageInfo picture;
    picture.pImage = images_[layer].get();
    picture.nFrameCount = 1;
    picture.rcSource = RECT{0, 0, static_cast<LONG>(picture.pImage->GetWidth()), static_cast<LONG>(picture.pImage->GetHeight())};
    CUIRender::DrawImageFrame(g, GetPictureRect(layer), picture, 0, UIDRAW_STRETCH);
  }
  Gdiplus::Graphics screen(dc);
  screen.DrawImage(surface_.get(), m_rcItem.left, m_rcItem.top);
}

CPhotoBackupDialog::CPhotoBackupDialog(IPhotoImportUiHost* host, CUIConfig* config,
                                       std::function<void(const CString&)> log)
    : CComSkinDialog(kTemplateId, nullptr), host_(host), config_(config), log_(std::move(log)), resultDialog_(host) {
  m_nMarginLeft = 15, m_nMarginTop = 14, m_nMarginRight = 15, m_nMarginBottom = 18;
  m_bShowMinimize = 1;
  floatWnd_.SetOwner(this);
}

CPhotoBackupDialog::~CPhotoBackupDialog() {
  // Closes while the members are still whole: the destroy handler reads them.
  if (IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  if (IsWindow(floatWnd_.GetHWND())) DestroyWindow(floatWnd_.GetHWND());
  if (IsWindow(resultDialog_.GetHWND())) DestroyWindow(resultDialog_.GetHWND());
}

void CPhotoBackupDialog::Log(const CString& line) {
  if (log_) log_(line);
}

// ---- what the manager and the floating window call ----------------------------------------------

void CPhotoBackupDialog::CreateFloatWindow() {
  if (config_ == nullptr || !config_->GetBackupRemindAlways()) return;
  if (IsWindow(resultDialog_.GetHWND())) SendMessageW(resultDialog_.GetHWND(), WM_CLOSE, 0, 0);
  if (IsWindow(floatWnd_.GetHWND())) SendMessageW(floatWnd_.GetHWND(), WM_CLOSE, 0, 0);
  if (IsWindow(floatWnd_.GetHWND())) return;
  if (floatWnd_.Create(nullptr, CPhotoBackupFloatWnd::kTitle, WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0,
                       CPhotoBackupFloatWnd::kWidth, CPhotoBackupFloatWnd::kHeight) == nullptr)
    return;
  // The scan starts before the notice is made: what it found meanwhile was told to no window.
  size_t count = 0;
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    count = pictureMap_.size();
  }
  const HWND notice = floatWnd_.GetHWND();
  if (count > 0)
    PostMessageW(notice, CPhotoBackupFloatWnd::WM_PHOTOFLOAT_COUNT, count, 0);
  else if (scanFinished_.load())
    PostMessageW(notice, CPhotoBackupFloatWnd::WM_PHOTOFLOAT_CLOSE, 1, 0);
}

bool CPhotoBackupDialog::HasPictures() {
  std::lock_guard<std::mutex> hold(pictureLock_);
  return !pictureMap_.empty();
}

void CPhotoBackupDialog::ResetState() {
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    pictureMap_.clear();
  }
  selectedNames_.clear();
  scanFinished_ = 0;
  paused_ = 0;
  selectNewItems_ = 1;
  {
    std::lock_guard<std::mutex> hold(rollLock_);
    rollImage_.reset();
  }
  std::lock_guard<std::mutex> hold(recordLock_);
  copyResult_ = ImportPicResult{};
}

bool CPhotoBackupDialog::OpenWindow() {
  if (!IsWindow(m_hWnd) &&
      Create(nullptr, L"导入照片", WS_POPUP | WS_VISIBLE | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_APPWINDOW, 0, 0,
             575, 485) == nullptr)
    return false;
  ShowWindow(m_hWnd, SW_SHOW);
  SetForegroundWindow(m_hWnd);
  return true;
}

// ---- worker callbacks ---------------------------------------------------------------------------

void CPhotoBackupDialog::OnEnumItems(const std::vector<ImportPicItem>& items) {
  size_t count = 0;
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    for (const ImportPicItem& item : items) pictureMap_[ImportPicKey{item.source, item.written}] = nullptr;
    count = pictureMap_.size();
  }
  if (const HWND window = window_.load()) PostMessageW(window, WM_PHOTOIMPORT_REFRESH, 0, 0);
  if (const HWND notice = floatWnd_.PostTarget()) PostMessageW(notice, CPhotoBackupFloatWnd::WM_PHOTOFLOAT_COUNT, count, 0);
}

void CPhotoBackupDialog::OnEnumFinished(int result) {
  if (result == kCompleted) scanFinished_ = 1;
  const HWND window = window_.load();
  if (window != nullptr) PostMessageW(window, WM_PHOTOIMPORT_SCAN_END, static_cast<WPARAM>(result), 0);
  // UpdateFloatWindow: a notice for pictures found, or none when the scan found nothing.
  const HWND notice = floatWnd_.PostTarget();
  if (notice == nullptr) return;
  if (HasPictures()) {
    if (window == nullptr || !IsWindowVisible(window)) PostMessageW(notice, CPhotoBackupFloatWnd::WM_PHOTOFLOAT_SHOW, 0, 0);
  } else {
    PostMessageW(notice, CPhotoBackupFloatWnd::WM_PHOTOFLOAT_CLOSE, static_cast<WPARAM>(scanFinished_.load()), 0);
  }
}

HRESULT CPhotoBackupDialog::OnThumbReady(const ImportThumbItem& item) {
  if (!ValidImage(item.image)) return E_FAIL;
  if (item.kind == ImportThumbItem::kRoll) {
    if (const HWND window = window_.load()) {
      {
        std::lock_guard<std::mutex> hold(rollLock_);
        rollImage_ = item.image;
      }
      PostMessageW(window, WM_PHOTOIMPORT_ROLL_IMAGE, 0, 0);
    }
    return S_OK;
  }
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    auto it = std::find_if(pictureMap_.begin(), pictureMap_.end(), [&](const auto& e) { return e.first.path == item.path; });
    if (it == pictureMap_.end() || it->second) return E_FAIL;
    it->second = item.image;
  }
  std::lock_guard<std::mutex> hold(thumbLock_);
  arrivedThumbs_.insert(item.path);
  return S_OK;
}

void CPhotoBackupDialog::OnCopyResult(const ImportPicResult& result) {
  CString line;
  line.Format(L"\r\nCopyToLocalRet = %d, nCopyToLocalPicCount = %d, nCopyToLocalSize = %I64d\r\n", result.CopyToLocalRet,
              result.nCopyToLocalPicCount, result.nCopyToLocalSize);
  Log(line);
  {
    std::lock_guard<std::mutex> hold(recordLock_);
    copyResult_ = result;
  }
  if (const HWND window = window_.load())
    PostMessageW(window, WM_PHOTOIMPORT_COPY_RESULT, static_cast<WPARAM>(result.CopyToLocalRet), 0);
}

void CPhotoBackupDialog::OnPictureUploaded(const CString& source) {
  const HWND window = window_.load();
  if (window == nullptr) return;
  const std::uintptr_t id = PhotoImportUploadedText::Hand(source.GetString());
  if (!PostMessageW(window, WM_PHOTOIMPORT_UPLOADED, static_cast<WPARAM>(id), 0)) PhotoImportUploadedText::Take(id);
}

void CPhotoBackupDialog::OnBackupProgress(const ImportPicProgress& progress) {
  CString line;
  line.Format(L"BackupCallback bEnd = %d, nBackupSize = %I64d, nCount = %d, dwTime = %d", progress.bEnd,
              progress.nBackupSize, progress.nCount, static_cast<int>(progress.dwTime));
  Log(line);
  {
    std::lock_guard<std::mutex> hold(recordLock_);
    progress_ = progress;
  }
  const HWND window = window_.load();
  if (window == nullptr) return;
  const std::uintptr_t id = PostedRecords<ImportPicProgress>::Hand(std::make_unique<ImportPicProgress>(progress));
  if (!PostMessageW(window, WM_PHOTOIMPORT_PROGRESS, static_cast<WPARAM>(id), 0)) PostedRecords<ImportPicProgress>::Take(id);
}

// ---- the window ---------------------------------------------------------------------------------

BOOL CPhotoBackupDialog::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  window_ = m_hWnd;
  if (host_ != nullptr) host_->Statistic(261);
  SetWindowTextW(m_hWnd, L"导入照片");
  StandardStart(575, 485, true);
  SetDefaultButtons(kImport, kFrameClose);
  SetDialogTimer(kThumbTimer, 200);
  PostMessageW(m_hWnd, WM_PHOTOIMPORT_REFRESH, 0, 0);
  if (IsWindow(resultDialog_.GetHWND())) SendMessageW(resultDialog_.GetHWND(), WM_CLOSE, 0, 0);
  return TRUE;
}

void CPhotoBackupDialog::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int x0 = c.left + 20, y0 = c.top + 50, w = c.right - c.left - 40;
  // The importing header, hidden until the import starts.
  AddGroup(kImportHeader, x0, y0, x0 + w, y0 + 70);
  CUIPhotoRollAnimation::Register();
  AddByClass(CUIPhotoRollAnimation::kClassName, kRoll, RECT{x0, y0, x0 + 90, y0 + 70}, nullptr);
  if (CUIProgressBar* bar = AddProgressBar(kProgress, x0 + 100, y0 + 4, x0 + 390, y0 + 16)) {
    bar->SetRange(0, 1000, false);
    bar->SetValue(0);
  }
  if (auto* loading = dynamic_cast<CUIAnimation*>(AddAnimation(kLoading, x0 + 100, y0 + 23, x0 + 118, y0 + 49))) {
    loading->SetLoop(true);
    const TUIImageInfo frames = PhotoPicture(L"backup_photo\\loading.png", 12);
    if (frames.pImage != nullptr) loading->SetBackground(frames, UIDRAW_CENTER);
  }
  for (CUILabel* line : {AddLabel(kDestination, x0 + 120, y0 + 23, x0 + 370, y0 + 49),
                         AddLabel(kStatus, x0 + 100, y0 + 48, x0 + 290, y0 + 64, L" ")})
    if (line != nullptr) line->SetTextStyle(DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  AddButton(kPause, x0 + w - 90, y0, x0 + w, y0 + 34, L"暂停导入");
  // The scanning header. Its controls go into the importing header's group, made first over
  // the same place: a group of their own on top would be empty and take their clicks.
  AddLabel(kTotal, x0, y0, x0 + 30, y0 + 22, L"共有");
  AddLabel(kCount, x0, y0, x0 + 50, y0 + 22);
  AddLabel(kNotImported, x0 + 50, y0, x0 + 380, y0 + 22);
  AddLabel(kSubLine, x0, y0 + 24, x0 + 380, y0 + 40);
  AddButton(kImport, x0 + w - 135, y0, x0 + w, y0 + 40, L"正在扫描照片...");
  AddLabel(kListTitle, x0, y0 + 50, x0 + (c.right - c.left), y0 + 70, L"将要导入的照片:");
  AddGroup(kContainer, x0, y0 + 71, x0 + w, c.bottom - 33);
  if (auto* grid = dynamic_cast<CUITileLayout*>(AddTileLayout(kGrid, x0 + 2, y0 + 73, x0 + w - 2, c.bottom - 35))) {
    grid->SetColumns(5);
    grid->SetInset(5, 2, 2, 2);
    grid->SetChildPadding(0);
    grid->EnableScrollBar(true);
  }
  if (CUIButton* settings = AddButton(kSettings, c.right - 70, c.bottom - 25, c.right - 20, c.bottom - 7, L"设置")) {
    settings->SetIconRect(0, 1, 16, 17);
    settings->SetTextRect(18, 0, 50, 18);
    settings->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
  }
  AddLabel(kSelectAll, x0, c.bottom - 25, x0 + 30, c.bottom - 7, L"<a>全选</a>");
  AddLabel(kSelectNone, x0 + 40, c.bottom - 25, x0 + 80, c.bottom - 7, L"<a>全不选</a>");
  for (int id : {kRoll, kProgress, kLoading, kDestination, kStatus, kPause}) SetControlVisible(id, false);
  SetControlEnabled(kPause, false);
  SetControlEnabled(kImport, false);
}

void CPhotoBackupDialog::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  AddLayoutBackground(L"backup_photo\\dlg_backup_bk.png", RECT{30, 60, 30, 30});
  SetLabelFont(kTotal, L"com_dlg_14");
  SetLabelFont(kCount, L"task_complete_btn_ok_n");
  SetLabelFont(kNotImported, L"com_dlg_14");
  SetLabelFont(kStatus, L"gray");
  SetLabelFont(kListTitle, L"gray");
  SetLabelFont(kSelectAll, L"hyperlink");
  SetLabelFont(kSelectNone, L"hyperlink");
  for (int id : {kImport, kPause}) DressPhotoButton(*this, id, L"backup_photo\\backup_btn_bk.png", L"login_btn_common", true);
  if (auto* settings = dynamic_cast<CUIButton*>(GetControl(kSettings))) {
    const TUIImageInfo icon = PhotoPicture(L"backup_photo\\setting.png", 4);
    if (icon.pImage != nullptr) settings->SetIcon(icon, UIDRAW_CENTER);
  }
  SetButtonTextStyles(kSettings, L"com_dlg_btn1_n", L"com_dlg_btn1_f", L"com_dlg_btn1_f", L"com_dlg_btn1_d");
  if (auto* bar = dynamic_cast<CUIProgressBar*>(GetControl(kProgress))) {
    TUIImageInfo fore = PhotoPicture(L"prg_sync_info.png", 2);
    fore.rcStyleBox = RECT{3, 0, 3, 0};
    if (fore.pImage != nullptr) bar->SetImageAttribute(L"foreimage", fore);
  }
}

void CPhotoBackupDialog::InitControlTexts() {
  const CString account = host_ != nullptr ? host_->AccountName() : CString();
  CString title;
  title.Format(L"导入照片 - %s", account.GetString());
  SetWindowTextW(m_hWnd, title.GetString());
  SetControlText(kFrameTitle, title.GetString());
  CString line;
  line.Format(L"张照片还没有导入到 <c #f79330>%s</c> 的云盘", ShortAccountName(account).GetString());
  SetControlText(kNotImported, line.GetString());
}

void CPhotoBackupDialog::LayoutHeader() { LayoutLabelRow({kTotal, kCount, kNotImported}); }

CUIContainer* CPhotoBackupDialog::Grid() { return dynamic_cast<CUIContainer*>(GetControl(kGrid)); }

std::vector<CUIButton*> CPhotoBackupDialog::GridItems() {
  std::vector<CUIButton*> items;
  if (CUIContainer* grid = Grid())
    for (int i = 0; i < grid->GetCount(); ++i)
      if (auto* item = dynamic_cast<CUIButton*>(grid->GetItemAt(i)); item != nullptr && item->IsVisible()) items.push_back(item);
  return items;
}

CUIButton* CPhotoBackupDialog::CreateThumbnailItem(const ImportPicKey& key, const ThumbImage& image, bool withCheckBox) {
  auto* item = new CUIPhotoThumbnailItem;
  if (ValidImage(image)) item->SetThumbnail(image);
  item->SetName(key.path.GetString());
  if (!withCheckBox) {
    item->ShowCheckBox(false);
    item->SetEnabled(false);
  }
  const bool selected = std::find(selectedNames_.begin(), selectedNames_.end(), key.path) != selectedNames_.end();
  item->SetChecked(withCheckBox && (selectNewItems_ == 1 || selected));
  return item;
}

HRESULT CPhotoBackupDialog::RebuildGrid() {
  CUIContainer* grid = Grid();
  if (grid == nullptr) return E_FAIL;
  grid->RemoveAll();
  size_t count = 0;
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    for (const auto& [key, image] : pictureMap_) grid->Add(CreateThumbnailItem(key, image, true));
    count = pictureMap_.size();
  }
  grid->SetPos(grid->GetPos());
  InvalidateRect(m_hWnd, nullptr, FALSE);
  RequestVisibleThumbnails();
  CString text;
  text.Format(L"%d", static_cast<int>(count));
  SetControlText(kCount, text.GetString());
  LayoutHeader();
  UpdateImportButton();
  return S_OK;
}

void CPhotoBackupDialog::UpdateImportButton() {
  if (!scanFinished_) {
    SetControlEnabled(kImport, false);
    SetControlText(kImport, L"正在扫描照片...");
    return;
  }
  SetControlText(kImport, L"一键导入照片");
  bool any = false;
  for (CUIButton* item : GridItems()) any = any || item->IsChecked();
  SetControlEnabled(kImport, any);
}

void CPhotoBackupDialog::RequestVisibleThumbnails() {
  SetDialogTimer(kThumbTimer, 200);
  CUIContainer* grid = Grid();
  if (grid == nullptr || importInterface_ == nullptr) return;
  const RECT area = grid->GetPos();
  std::vector<ImportThumbItem> requests;
  for (CUIButton* item : GridItems()) {
    RECT rc = item->GetPos(), both{};
    if (!IntersectRect(&both, &rc, &area) || static_cast<CUIPhotoThumbnailItem*>(item)->HasThumbnail()) continue;
    ImportThumbItem request;
    request.path = item->GetName().GetData();
    request.kind = ImportThumbItem::kGrid;
    requests.push_back(request);
  }
  importInterface_->RequestThumbs(requests);
}

void CPhotoBackupDialog::ApplyArrivedThumbnails() {
  std::set<CString> arrived;
  {
    std::lock_guard<std::mutex> hold(thumbLock_);
    arrived.swap(arrivedThumbs_);
  }
  for (const CString& path : arrived) {
    ThumbImage image;
    {
      std::lock_guard<std::mutex> hold(pictureLock_);
      auto it = std::find_if(pictureMap_.begin(), pictureMap_.end(), [&](const auto& e) { return e.first.path == path; });
      if (it == pictureMap_.end() || !ValidImage(it->second)) continue;
      image = it->second;
    }
    if (auto* item = dynamic_cast<CUIPhotoThumbnailItem*>(GetPaintManager().FindControl(path.GetString())))
      item->SetThumbnail(image);
  }
  if (CUIContainer* grid = Grid()) grid->Invalidate();
}

void CPhotoBackupDialog::SelectAll(bool checked) {
  selectNewItems_ = checked ? 1 : 0;
  for (CUIButton* item : GridItems()) item->SetChecked(checked);
  UpdateImportButton();
}

void CPhotoBackupDialog::ImportSelected() {
  if (host_ != nullptr) host_->Statistic(262);
  int stored = config_ != nullptr ? config_->GetBackupFromMobileDevice() : 0;
  if (stored == 0) {
    if (host_ == nullptr || host_->RunSettings(m_hWnd, 0) != IDOK) return;
    stored = config_ != nullptr ? config_->GetBackupFromMobileDevice() : 0;
  }
  const int mode = stored == 1 ? 1 : stored == 2 ? 2 : 0;
  if (importInterface_ == nullptr) return;
  selectedNames_.clear();
  for (CUIButton* item : GridItems())
    if (item->IsChecked()) selectedNames_.push_back(item->GetName().GetData());
  if (selectedNames_.empty()) return;
  if (FAILED(importInterface_->BeginImport(this, selectedNames_, mode, m_hWnd))) {
    selectedNames_.clear();
    return;
  }
  uploadedPaths_.clear();
  ShowImportingView();
}

void CPhotoBackupDialog::ShowImportingView() {
  for (int id : {kTotal, kCount, kNotImported, kSubLine, kImport, kSelectAll, kSelectNone, kSettings})
    SetControlVisible(id, false);
  for (int id : {kRoll, kProgress, kLoading, kDestination, kStatus, kPause}) SetControlVisible(id, true);
  SetDefaultButtons(kPause, kFrameClose);
  CString text;
  text.Format(L"正在导入照片到云盘的\"<b><c #%s>%s</c></b>\"", HyperlinkHex().GetString(), sourceName_.GetString());
  SetControlText(kDestination, text.GetString());
  SetControlText(kStatus, L"正在缓存照片到本地，请稍侯...");
  RECT rc{};
  GetWindowRect(m_hWnd, &rc);
  SetWindowPos(m_hWnd, nullptr, 0, 0, 575, 505, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (int id : {kSettings, kListTitle, kContainer, kGrid})
    if (CUIControl* control = GetControl(id)) {
      RECT pos = control->GetPos();
      OffsetRect(&pos, 0, 20);
      control->SetPos(pos);
    }
  SetControlEnabled(kPause, false);
  if (auto* loading = dynamic_cast<CUIAnimation*>(GetControl(kLoading))) loading->Play(200);
  CUIContainer* grid = Grid();
  if (grid == nullptr) return;
  grid->RemoveAll();
  // The roll starts with the first three chosen pictures that have their thumbnails.
  CUIPhotoRollAnimation* roll = Roll();
  if (roll != nullptr) roll->Clear();
  size_t taken = 0;
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    for (const auto& [key, image] : pictureMap_) {
      if (std::find(selectedNames_.begin(), selectedNames_.end(), key.path) == selectedNames_.end()) continue;
      grid->Add(CreateThumbnailItem(key, image, false));
      if (ValidImage(image) && roll != nullptr && taken < CUIPhotoRollAnimation::kLayers) {
        roll->AddImage(image);
        ++taken;
      }
    }
  }
  grid->SetPos(grid->GetPos());
  InvalidateRect(m_hWnd, nullptr, FALSE);
  RequestVisibleThumbnails();
}

CUIPhotoRollAnimation* CPhotoBackupDialog::Roll() { return dynamic_cast<CUIPhotoRollAnimation*>(GetControl(kRoll)); }

size_t CPhotoBackupDialog::RollCount() const {
  auto* self = const_cast<CPhotoBackupDialog*>(this);
  CUIPhotoRollAnimation* roll = self->m_hWnd != nullptr ? self->Roll() : nullptr;
  return roll != nullptr ? roll->Count() : 0;
}

void CPhotoBackupDialog::OnProgress(const ImportPicProgress& p) {
  if (p.bEnd) {
    resultDialog_.SetResult(p, sourceName_);
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  if (!paused_) {
    CString text;
    text.Format(L"剩下%d张照片，还需要<c #f79330>%s</c>", p.nCount, ImportTimeLeftText(p.dwTime).GetString());
    SetControlText(kStatus, text.GetString());
  }
  int64_t copied = 0;
  {
    std::lock_guard<std::mutex> hold(recordLock_);
    copied = copyResult_.nCopyToLocalSize;
  }
  if (copied != 0)
    if (auto* bar = dynamic_cast<CUIProgressBar*>(GetControl(kProgress))) {
      const int64_t value = p.nBackupSize * 1000 / copied;
      bar->SetValue(static_cast<UINT>(std::clamp<int64_t>(value, 0, 1000)));
    }
}

void CPhotoBackupDialog::OnUploaded(const CString& path) {
  if (uploadedPaths_.empty()) SetDialogTimer(kUploadedTimer, 100);
  uploadedPaths_.insert(path);
  const size_t first = std::min<size_t>(3, selectedNames_.size());
  if (importInterface_ != nullptr &&
      std::find(selectedNames_.begin(), selectedNames_.begin() + static_cast<long>(first), path) ==
          selectedNames_.begin() + static_cast<long>(first)) {
    ImportThumbItem request;
    request.path = path;
    request.kind = ImportThumbItem::kRoll;
    importInterface_->RequestThumbs({request});
  }
}

void CPhotoBackupDialog::RemoveUploaded() {
  if (uploadedPaths_.empty()) {
    KillDialogTimer(kUploadedTimer);
    return;
  }
  CUIContainer* grid = Grid();
  for (CUIButton* item : GridItems()) {
    auto it = uploadedPaths_.find(CString(item->GetName().GetData()));
    if (it == uploadedPaths_.end()) continue;
    item->SetVisible(false);
    uploadedPaths_.erase(it);
    if (grid != nullptr) grid->SetPos(grid->GetPos());
  }
  RequestVisibleThumbnails();
}

void CPhotoBackupDialog::ToggleImportPause() {
  if (importInterface_ == nullptr) return;
  paused_ = paused_ ? 0 : 1;
  importInterface_->SetSyncPaused(paused_ != 0);
  SetControlText(kStatus, L"正在暂停状态中...");
  SetControlText(kPause, paused_ ? L"恢复导入" : L"暂停导入");
}

void CPhotoBackupDialog::CloseButton() {
  int32_t copied = 0;
  {
    std::lock_guard<std::mutex> hold(recordLock_);
    copied = copyResult_.CopyToLocalRet;
  }
  if (!selectedNames_.empty() && copied != ImportPicResult::kCopied) {
    if (host_ == nullptr || host_->ShowMessage(m_hWnd, L"正在导入照片，关闭窗口将中断导入操作，是否继续？",
                                               MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
      return;
  }
  PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

void CPhotoBackupDialog::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == NotifyScroll && id == kGrid) {
    RequestVisibleThumbnails();
    return;
  }
  if (msg.Type == NotifyLink) {
    if (id == kSelectAll) SelectAll(true);
    if (id == kSelectNone) SelectAll(false);
    return;
  }
  if (msg.Type != NotifyClick) return;
  switch (id) {
    case kImport:
      ImportSelected();
      return;
    case kPause:
      ToggleImportPause();
      return;
    case kSettings:
      if (host_ != nullptr) host_->RunSettings(m_hWnd, 1);
      return;
    case kFrameClose:
      CloseButton();
      return;
    case kFrameMinimize:
      ShowWindow(m_hWnd, SW_MINIMIZE);
      return;
    default:
      break;
  }
  const CString name = msg.pSender->GetName().GetData();
  bool known = false;
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    known = std::any_of(pictureMap_.begin(), pictureMap_.end(), [&](const auto& e) { return e.first.path == name; });
  }
  if (known) UpdateImportButton();
}

void CPhotoBackupDialog::OnTimer(UINT_PTR id) {
  if (id == kThumbTimer) {
    bool any = false;
    {
      std::lock_guard<std::mutex> hold(thumbLock_);
      any = !arrivedThumbs_.empty();
    }
    if (any) SendMessageW(m_hWnd, WM_PHOTOIMPORT_THUMBS, 0, 0);
  } else if (id == kUploadedTimer) {
    RemoveUploaded();
  }
}

void CPhotoBackupDialog::OnDestroyWindow() {
  window_ = nullptr;
  if (importInterface_ != nullptr) {
    // The pause stopped the client's own sync; with the import over nothing would start it
    // again, and the user's files would stop going up without a word.
    if (paused_) importInterface_->SetSyncPaused(false);
    importInterface_->CancelImport();
    importInterface_ = nullptr;
  }
  if (IsWindow(floatWnd_.GetHWND())) DestroyWindow(floatWnd_.GetHWND());
  // The import's reports still queued (posted before it was cancelled) are not shown.
  MSG queued{};
  while (m_hWnd != nullptr && PeekMessageW(&queued, m_hWnd, WM_PHOTOIMPORT_PROGRESS, WM_PHOTOIMPORT_PROGRESS, PM_REMOVE))
    PostedRecords<ImportPicProgress>::Take(static_cast<std::uintptr_t>(queued.wParam));
  while (m_hWnd != nullptr && PeekMessageW(&queued, m_hWnd, WM_PHOTOIMPORT_UPLOADED, WM_PHOTOIMPORT_UPLOADED, PM_REMOVE))
    PhotoImportUploadedText::Take(static_cast<std::uintptr_t>(queued.wParam));
  ResetState();
  if (CUIPhotoRollAnimation* roll = Roll()) roll->Clear();
  bool ended = false;
  {
    std::lock_guard<std::mutex> hold(recordLock_);
    ended = progress_.bEnd != 0;
  }
  if (ended && (host_ == nullptr || !host_->IsLocked())) {
    if (!IsWindow(resultDialog_.GetHWND()))
      resultDialog_.Create(nullptr, L"导入完成", WS_POPUP | WS_VISIBLE | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0,
                           417, 349);
    ShowWindow(resultDialog_.GetHWND(), SW_SHOW);
    SetForegroundWindow(resultDialog_.GetHWND());
  }
  {
    std::lock_guard<std::mutex> hold(recordLock_);
    progress_ = ImportPicProgress{};
  }
  if (closeReason_ != kNoReason) {
    const wchar_t* text = closeReason_ == kDeviceRemoved ? L"设备已被拔出，请插上后重试！" : L"未知错误，图片已不存在！";
    closeReason_ = kNoReason;
    if (host_ != nullptr) host_->ShowMessage(nullptr, text, MB_ICONEXCLAMATION);
  }
}

LRESULT CPhotoBackupDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PHOTOIMPORT_REFRESH:
      return RebuildGrid();
    case WM_PHOTOIMPORT_SCAN_END:
      if (wParam == kCompleted) UpdateImportButton();
      if (wParam == kDeviceGone) {
        closeReason_ = kDeviceRemoved;
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_PHOTOIMPORT_THUMBS:
      ApplyArrivedThumbnails();
      return 0;
    case WM_PHOTOIMPORT_PROGRESS:
      // A number the import did not hand out shows and closes nothing.
      if (const auto p = PostedRecords<ImportPicProgress>::Take(static_cast<std::uintptr_t>(wParam))) OnProgress(*p);
      return 0;
    case WM_PHOTOIMPORT_COPY_RESULT:
      if (wParam == ImportPicResult::kCopied) SetControlEnabled(kPause, true);
      if (wParam == ImportPicResult::kDeviceGone || wParam == ImportPicResult::kNothingCopied) {
        closeReason_ = wParam == ImportPicResult::kDeviceGone ? kDeviceRemoved : kPictureGone;
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_PHOTOIMPORT_ROLL_IMAGE: {
      ThumbImage image;
      {
        std::lock_guard<std::mutex> hold(rollLock_);
        image = rollImage_;
      }
      CUIPhotoRollAnimation* roll = Roll();
      if (roll != nullptr && roll->IsVisible() && ValidImage(image)) roll->AddImage(image);
      return 0;
    }
    case WM_PHOTOIMPORT_UPLOADED:
      if (const auto path = PhotoImportUploadedText::Take(static_cast<std::uintptr_t>(wParam)))
        OnUploaded(CString(path->text.c_str()));
      return 0;
    case WM_DESTROY:
      OnDestroyWindow();
      break;
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace skydesk
