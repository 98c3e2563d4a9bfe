// The picture viewer: controls and skin, the preview cache with its loader thread, paging,
// zones, turns and deletion. The full-size path (button 1010) is in picture_full.cpp.
#include "viewer/picture_view.h"

#include <algorithm>
#include <ctime>
#include <cwctype>
#include <filesystem>
#include <set>

#include "albums/album_message_box.h"
#include "albums/thumb_strip.h"
#include "binding/zeroze_impl.h"
#include "groups/group_manager.h"
#include "safebox/safebox_manager.h"
#include "safebox/safebox_view_common.h"
#include "sharing/share_link_dialog.h"
#include "sharing/sharing_engine.h"
#include "dialogs/com_skin_dialog.h"
#include "photo/picture_files.h"
#include "ui/button.h"
#include "ui/image_ctrl.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "viewer/download_loading.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "foundation/ui_config.h"
#include "ui/skin_manager.h"
#include "win/user.h"

namespace {

// The keys of m_cache, m_listed and m_decodedKeys are paths passed through here, so a lookup with
// a path in its own case would miss its entry. The text keeps its length, as each character is
// replaced by one character.
std::wstring Upper(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// Comparing the sizes first spares two upper-case copies for most unequal paths; it loses no
// match, because Upper never changes the length.
bool SameNoCase(const std::wstring& a, const std::wstring& b) { return a.size() == b.size() && Upper(a) == Upper(b); }

// Stored as the preview file of a picture reported without a thumbnail. DecodeInto compares with
// it and does not try to open it, so such an entry ends up with decodeFailed set and the error
// picture is shown.
constexpr const wchar_t* kNoPreviewFile = L"error";
constexpr int kTopBarHeight = 62;

bool LoadSkinImage(LPCWSTR name, TUIImageInfo& image, int frames = 1) {
  return CComSkinDialog::LoadImage(name, image, frames);
}

}  // namespace

// The strip takes its thumbnails from the preview cache; a picture without a decoded
// preview shows the strip's default picture.
class CDlgPictureView::StripImages : public skydesk::CImageThumbList::Delegate {
 public:
  explicit StripImages(CDlgPictureView& view) : view_(view) {}
  // The pointer is used after m_cacheLock is released. That works because the loader only fills
  // entries that have no bitmap, and a bitmap is freed by EvictPreviews, which ShowPicture and the
  // destructor call. The strip must therefore ask again at each use and not keep the pointer.
  Gdiplus::Image* GetThumbImage(const std::wstring& key) override {
    std::lock_guard<std::mutex> hold(view_.m_cacheLock);
    auto it = view_.m_cache.find(Upper(key));
    return it == view_.m_cache.end() ? nullptr : it->second.bitmap.get();
  }

 private:
  CDlgPictureView& view_;
};

CDlgPictureView::CDlgPictureView(HWND parent, desk::ZErozeimpl* binding)
    : CSkinDialog(200, parent), m_binding(binding), m_stripImages(std::make_unique<StripImages>(*this)) {}

// The order matters. The loader is joined first, since it reads members and fills the cache. The
// window is destroyed here rather than left to the base destructor, because only now does its
// WM_DESTROY still reach this class's HandleMessage, which detaches the observer and the notices.
CDlgPictureView::~CDlgPictureView() {
  StopLoader();
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  EvictPreviews(-1);
}

void CDlgPictureView::StopLoader() {
  {
    // m_quit is set under the same lock the loader holds while it tests its wait condition. Set
    // without it, the change could fall between the test and the sleep, the notify would be lost
    // and the join would not end.
    std::lock_guard<std::mutex> hold(m_queueLock);
    m_quit = true;
  }
  m_wake.notify_all();
  // The loader only posts to the window, so the join ends; the cache is freed only after it.
  if (m_loader.joinable()) m_loader.join();
}

// ---- list and current picture ----

void CDlgPictureView::SetPictureList(const std::vector<std::wstring>& paths) {
  m_pictures = paths;
  {
    // m_listed is the set OnThumbnailReady checks for each report, so it is rebuilt under the
    // cache lock. m_pictures itself has no lock and belongs to the window's thread.
    std::lock_guard<std::mutex> hold(m_cacheLock);
    m_listed.clear();
    for (const auto& p : paths) m_listed.insert(Upper(p));
  }
  m_nCurrent = FindCurrentIndex();
}

// This and SetPictureList both work out m_nCurrent again, so they can be called in either order. A
// path that is not in the list is kept, with index -1.
void CDlgPictureView::SetCurrentPicture(const std::wstring& path) {
  {
    std::lock_guard<std::mutex> hold(m_pathLock);
    m_currentPath = path;
  }
  m_nCurrent = FindCurrentIndex();
}

// Returns a copy, so that no caller holds a reference into m_currentPath once the lock is gone.
// Some callers already hold m_cacheLock; m_pathLock is the inner one of the two.
std::wstring CDlgPictureView::CurrentPathCopy() {
  std::lock_guard<std::mutex> hold(m_pathLock);
  return m_currentPath;
}

std::wstring CDlgPictureView::GetCurrentPicture() { return CurrentPathCopy(); }

// A linear search without regard to case. If the list holds the same path twice, the first place
// is returned; -1 means the current picture is not listed.
int CDlgPictureView::FindCurrentIndex() {
  const std::wstring current = CurrentPathCopy();
  for (size_t i = 0; i < m_pictures.size(); ++i)
    if (SameNoCase(m_pictures[i], current)) return static_cast<int>(i);
  return -1;
}

// Collects up to seven paths in order of need: the picture itself, the three after it, then the
// three before it. For index 4 of 5 pictures the result is 4, 3, 2, 1; for index 0 it is 0, 1, 2,
// 3. An index outside the list adds nothing.
void CDlgPictureView::CollectNeighbourhood(int index, std::vector<std::wstring>& paths) const {
  const int n = static_cast<int>(m_pictures.size());
  if (index < 0 || index >= n) return;
  for (int offset : {0, 1, 2, 3, -1, -2, -3}) {
    const int i = index + offset;
    if (i >= 0 && i < n) paths.push_back(m_pictures[i]);
  }
}

void CDlgPictureView::CollectPreviewRequest(int index, bool onlyThis, std::vector<std::wstring>& paths) const {
  if (!onlyThis) {
    CollectNeighbourhood(index, paths);
    return;
  }
  if (index >= 0 && index < static_cast<int>(m_pictures.size())) paths.push_back(m_pictures[index]);
}

// tm_year counts from 1900 and tm_mon from 0, hence the two additions. The result has the form
// year/month/day hour:minute in local time, 16 characters for a four-digit year.
std::wstring CDlgPictureView::LocalDateText(long long seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  wchar_t text[32];
  std::swprintf(text, 32, L"%04d/%02d/%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  return text;
}

// Searches the top-level windows by title alone, so it depends on OnInitDialog and DoModal giving
// the window exactly kWindowTitle.
HWND CDlgPictureView::FindPictureViewWindow() { return FindWindowW(nullptr, kWindowTitle); }

// Creates the window only if there is none yet, covering the primary screen, and then runs it
// modally. -1 means it could not be created; any finished run gives IDCANCEL, so the result says
// nothing about what the user did.
int CDlgPictureView::DoModal() {
  if (m_hWnd == nullptr &&
      Create(GetParentWindow(), kWindowTitle, WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, GetSystemMetrics(SM_CXSCREEN),
             GetSystemMetrics(SM_CYSCREEN)) == nullptr)
    return -1;
  ShowModal();
  return IDCANCEL;
}

// ---- opening, controls and skin ----

skydesk::CCloudSafeBoxMgr& CDlgPictureView::SafeBox() {
  // An explicitly set manager wins over the shared instance. All safe box calls of the viewer go
  // through here so that they reach the same one.
  return m_safeBoxMgr != nullptr ? *m_safeBoxMgr : skydesk::CCloudSafeBoxMgr::Instance();
}

// The steps build on each other: the controls give m_rcArea, which the loader reads without a
// lock, and the loader and preview source are up before ShowPicture makes its first request.
BOOL CDlgPictureView::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  if (InSafeBoxMode()) {
    SafeBox().AddNotifyWindow(m_hWnd);
    m_safeBoxNotified = true;
  }
  if (InGroupMode()) {
    // The answers to its deletes reach the viewer as the group view relays them.
    m_groups->AddNotifyWindow(m_hWnd);
    // Remembers that the window is registered. WM_GROUP_RECYCLED is ignored without this flag, and
    // WM_DESTROY unregisters only when it is set.
    m_groupNotified = true;
  }
  SetWindowTextW(m_hWnd, kWindowTitle);
  {
    std::lock_guard<std::mutex> hold(m_windowLock);
    // The loader's own view of the window handle, kept apart from m_hWnd and under its own lock.
    // WM_DESTROY clears it, after which DecodeInto posts nothing.
    m_hShownWindow = m_hWnd;
  }
  CreateFrameControls();
  // After the picture area is known: the loader fits into it.
  if (!m_loader.joinable()) m_loader = std::thread([this] { LoaderLoop(); });
  InitFrameSkin();
  AttachPreviewSource();
  UpdateButtons();
  ShowPicture(m_nCurrent);
  // Set only after AttachPreviewSource has run, so that WM_DESTROY restores the thumbnail size and
  // removes the observer only if they were set up here.
  m_dialogOpen = true;
  // Until this timer fires m_layoutReady is false and a click in the paging zones does nothing,
  // though the hover cursor already follows the mouse.
  SetTimer(m_hWnd, kLayoutReadyTimer, kLayoutReadyMs, nullptr);
  SetTimer(m_hWnd, kInstallPromptTimer, kInstallPromptMs, nullptr);
  return TRUE;
}

namespace {
std::mutex g_installPromptLock;
CDlgPictureView::InstallPrompt g_installPrompt;
}  // namespace

void CDlgPictureView::SetInstallPrompt(InstallPrompt prompt) {
  std::lock_guard<std::mutex> hold(g_installPromptLock);
  g_installPrompt = std::move(prompt);
}

CDlgPictureView::InstallPrompt CDlgPictureView::GetInstallPrompt() {
  // Hands out a copy, so the timer handler runs the prompt without holding the lock. A prompt that
  // itself calls SetInstallPrompt would otherwise block on it.
  std::lock_guard<std::mutex> hold(g_installPromptLock);
  return g_installPrompt;
}

// Places everything in client coordinates for the whole screen. Optional controls are simply not
// created, so other code must expect GetControl or m_pStrip to give null for them.
void CDlgPictureView::CreateFrameControls() {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  SetWindowPos(m_hWnd, nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  SetLayoutPos(client);
  const int cw = client.right, ch = client.bottom;
  // The rectangle the loader fits previews into. It is set before the loader thread starts and not
  // changed here afterwards; collapsing the strip leaves it as it is.
  m_rcArea = RECT{kAreaSide, kAreaTop, cw - kAreaSide, ch - kAreaBottom};
  if (m_bShowStrip) {
    // The strip band takes the lowest 85 pixels and the status band the 30 above it. With a client
    // height of 1080 that is 995 to 1080 and 965 to 995.
    AddGroup(kStripBand, 0, ch - 85, cw, ch);
    AddGroup(kStatusBand, 0, ch - 115, cw, ch - 85);
  }
  AddImage(kPicture, m_rcArea.left, m_rcArea.top, m_rcArea.right, m_rcArea.bottom);
  AddLabel(kLoading, (cw - 32) / 2, (ch - 32) / 2, (cw + 32) / 2, (ch + 32) / 2);
  if (m_bShowStrip) AddLabel(kCounter, 80, ch - 115, 280, ch - 85);
  AddButton(kNext, cw - 80, (ch - 64) / 2, cw - 52, (ch - 64) / 2 + 64);
  AddButton(kPrevious, 50, (ch - 64) / 2, 78, (ch - 64) / 2 + 64);
  // The top bar, right to left.
  int right = cw - 66;
  // Each call places one button and moves the right edge on, so the order of the calls is the
  // order on screen and a button left out leaves no gap. With a client width of 1920, the edge
  // starts at 1854: delete takes 1764 to 1854, then share 1674 to 1764.
  auto topButton = [&](int id, int width) {
    AddButton(id, right - width, 0, right, kTopBarHeight);
    right -= width;
  };
  if (m_bShowDelete) topButton(kDelete, 90);
  // Left out for pictures of a group or of the safe box, the same condition under which
  // CanSharePicture refuses.
  if (m_bShowShare && m_groupId.empty() && m_safeBox == 0) topButton(kShare, 90);
  if (m_bShowViewFull) topButton(kViewFull, 110);
  if (m_bShowDownload) topButton(kDownload, 90);
  topButton(kTurnRight, 60);
  topButton(kTurnLeft, 60);
  AddButton(kClose, cw - 60, 0, cw, kTopBarHeight);
  if (m_bShowStrip) {
    AddButton(kStripBack, 30, ch - 57, 41, ch - 35);
    AddButton(kStripForward, cw - 41, ch - 57, cw - 30, ch - 35);
    AddButton(kCollapse, 54, ch - 109, 73, ch - 90);
    AddButton(kExpand, 54, ch - 109, 73, ch - 90);
    // Expand and collapse share one place. Only one of the two is visible at a time, and
    // SetStripCollapsed swaps them.
    SetControlVisible(kExpand, false);
    if (auto* band = dynamic_cast<CUIGroup*>(GetControl(kStripBand))) {
      m_pStrip = new skydesk::CImageThumbList;
      m_pStrip->SetID(kStrip);
      m_pStrip->SetName(std::to_wstring(kStrip).c_str());
      band->Add(m_pStrip);
      m_pStrip->SetPos(RECT{54, ch - 80, cw - 54, ch});
      // The strip gets its pictures from the view's cache through this delegate, which the view
      // owns. The delegate is set before the items so that the strip has a source as soon as it
      // has something to draw.
      m_pStrip->SetDelegate(m_stripImages.get());
      m_pStrip->SetItems(m_pictures);
      if (m_nCurrent >= 0) m_pStrip->SetCurSel(m_nCurrent);
    }
  }
}

void CDlgPictureView::InitFrameSkin() {
  ClearBkImages();
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  TUIImageInfo image;
  if (LoadSkinImage(L"pic_view\\body_bg.png", image)) {
    const RECT source{0, 0, static_cast<LONG>(image.pImage->GetWidth()), static_cast<LONG>(image.pImage->GetHeight())};
    AddBkImage(image.pImage, source, client, 0, UIBKDRAW_STRETCH, RECT{0, 0, 0, 0});
  }
  if (LoadSkinImage(L"pic_view\\bg_title.png", image)) {
    const RECT source{0, 0, static_cast<LONG>(image.pImage->GetWidth()), static_cast<LONG>(image.pImage->GetHeight())};
    AddBkImage(image.pImage, source, RECT{0, 0, client.right, kAreaTop}, 0, UIBKDRAW_STRETCH, RECT{0, 0, 0, 0});
  }
  const std::pair<int, const wchar_t*> buttons[] = {
      {kNext, L"pic_view\\btn_next_image.png"},       {kPrevious, L"pic_view\\btn_pre_image.png"},
      {kDelete, L"pic_view\\btn_delete_image.png"},   {kShare, L"pic_view\\btn_share_image.png"},
      {kDownload, L"pic_view\\btn_download_image.png"}, {kViewFull, L"pic_view\\btn_browse_image.png"},
      {kTurnRight, L"pic_view\\left_roate.png"},      {kTurnLeft, L"pic_view\\right_roate.png"},
      {kClose, L"pic_view\\btn_view_close.png"},      {kStripBack, L"pic_view\\thumb_pre.png"},
      {kStripForward, L"pic_view\\thumb_next.png"},   {kCollapse, L"pic_view\\photo_down.png"},
      {kExpand, L"pic_view\\photo_up.png"}};
  for (const auto& [id, file] : buttons) {
    auto* button = dynamic_cast<CUIButton*>(GetControl(id));
    // Buttons that CreateFrameControls left out because of their flags are not found here and are
    // passed over.
    if (button == nullptr) continue;
    button->SetFocusable(false);
    // The picture file holds four frames in one image; a file that does not load leaves the button
    // without this skin but still working.
    if (LoadSkinImage(file, image, 4)) button->SetImage(image);
  }
  TUIFontInfo font;
  CSkinManager* skin = GetSkinManager();
  for (int id : {kTitle, kCounter}) {
    auto* label = dynamic_cast<CUILabel*>(GetControl(id));
    if (label == nullptr) continue;
    if (skin != nullptr && skin->GetFont(L"pic_view_title", font)) label->SetFont(font);
    label->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
  }
  if (auto* loading = dynamic_cast<CUILabel*>(GetControl(kLoading))) {
    if (LoadSkinImage(L"waiting3.png", image)) {
      loading->SetImage(image.pImage);
      loading->SetFrameCount(10);
      loading->SetFrameSize(128, 128);
      loading->StartAnimation(40);
    }
  }
  for (int id : {kStripBand, kStatusBand}) {
    auto* band = dynamic_cast<CUIGroup*>(GetControl(id));
    if (band != nullptr && LoadSkinImage(L"pic_view\\bg_title.png", image)) band->SetImage(image, UIDRAW_STYLEBOX);
  }
  if (m_pStrip != nullptr) {
    TUIImageInfo mask, highlight, thumb;
    // The three images are set together or not at all: if one fails to load, the strip keeps what
    // it had.
    if (LoadSkinImage(L"pic_view\\picview_itemmask.png", mask) &&
        LoadSkinImage(L"pic_view\\highlight.png", highlight) && LoadSkinImage(L"pic_view\\default_thumb.png", thumb))
      m_pStrip->SetImages(mask, highlight, thumb);
  }
}

// ---- the preview source ----

namespace {

// The limit is above 1280, so a screen exactly 1280 wide still asks for the smaller 800_600
// previews. PreviewSizeText and the group size codes both follow this test, which keeps the two
// ways of naming a size in step.
bool WideScreen() { return GetSystemMetrics(SM_CXSCREEN) >= 1281; }
std::wstring PreviewSizeText() { return WideScreen() ? L"1280_1280" : L"800_600"; }
// The group manager's size codes of the two preview sizes.
constexpr int kGroupPreviewCode = 4, kGroupWidePreviewCode = 5;

// Accepts both kinds of slash. "/a/b.jpg" gives "/a"; "/b.jpg" and a bare "b.jpg" both give "/",
// so the result is never empty.
std::wstring RemoteParent(const std::wstring& remote) {
  const size_t slash = remote.find_last_of(L"/\\");
  return slash == std::wstring::npos || slash == 0 ? std::wstring(L"/") : remote.substr(0, slash);
}

}  // namespace

// For a group or the safe box, first asks for the thumbnails of the current picture's whole
// folder. Then, if there is a binding, it switches the engine to the preview size and registers
// for OnThumbnailReady. DetachPreviewSource is its counterpart.
void CDlgPictureView::AttachPreviewSource() {
  CancelPreviewRequests();
  if (InGroupMode()) {
    std::wstring gid, remote;
    if (skydesk::CCloudCmdGroup::SplitGroupLocalPath(CurrentPathCopy(), gid, remote))
      m_groups->RequestGroupThumbs(m_groupId, RemoteParent(remote), PreviewSizeText());
  } else if (InSafeBoxMode()) {
    std::wstring remote;
    if (SafeBox().LocalToRemotePath(CurrentPathCopy(), remote)) SafeBox().GetThumbnails(RemoteParent(remote), PreviewSizeText());
  }
  if (m_binding == nullptr) return;
  // The size in force is read before it is replaced, because the setting belongs to the binding
  // and not to the viewer. DetachPreviewSource puts it back.
  m_savedThumbSize = m_binding->GetThumbSize();
  m_binding->SetThumbSize(PreviewSizeText());
  m_binding->AddObserver(this);
}

void CDlgPictureView::DetachPreviewSource() {
  CancelPreviewRequests();
  if (m_binding == nullptr) return;
  m_binding->SetThumbSize(m_savedThumbSize);
  m_binding->RemoveObserver(this);
}

void CDlgPictureView::CancelPreviewRequests() {
  if (m_binding != nullptr) m_binding->RequestThumbnails({});
}

// Called twice for a picture: ShowPicture asks for that picture alone, so nothing stands in front
// of it, and OnPictureLoaded asks for the neighbourhood once it is settled. The answers arrive
// through OnThumbnailReady.
void CDlgPictureView::RequestPreviews(int index, bool onlyThis) {
  std::vector<std::wstring> paths;
  CollectPreviewRequest(index, onlyThis, paths);
  if (InGroupMode() || InSafeBoxMode()) {
    // The group (or safe-box) manager fetches a preview into the picture's own path of the group cache;
    // the engine reports it like any other (OnThumbnailReady).
    std::vector<std::wstring> remotes;
    for (const auto& path : paths) {
      {
        // The lock covers only the lookup and is released before the managers are called. An entry
        // counts as known even if its bitmap was evicted or it has no preview, so the same file is
        // not fetched again.
        std::lock_guard<std::mutex> hold(m_cacheLock);
        if (m_cache.count(Upper(path)) != 0) continue;
      }
      std::wstring gid, remote;
      // Either call fills `remote`; a path that does not belong to the group or safe box is left
      // out of the request.
      if (InGroupMode() ? skydesk::CCloudCmdGroup::SplitGroupLocalPath(path, gid, remote) != 0
                        : SafeBox().LocalToRemotePath(path, remote))
        remotes.push_back(remote);
    }
    if (remotes.empty()) return;
    if (InGroupMode())
      m_groups->QueueGroupThumbDownloads(m_groupId, WideScreen() ? kGroupWidePreviewCode : kGroupPreviewCode, remotes);
    else
      SafeBox().RequestThumbnailFiles(remotes, PreviewSizeText());
    return;
  }
  if (m_binding != nullptr && !paths.empty()) m_binding->RequestThumbnails(paths);
}

void CDlgPictureView::OnThumbnailReady(const std::wstring& path, const std::wstring& thumbnail) {
  // The first report for a picture fixes its preview file and later ones do not change it. The
  // path is queued in either case, and DecodeInto returns at once if the bitmap is already there.
  // The cache lock is released before the queue lock is taken.
  const std::wstring key = Upper(path);
  {
    std::lock_guard<std::mutex> hold(m_cacheLock);
    // The engine reports the previews of every view; only the listed pictures are kept.
    if (m_listed.count(key) == 0) return;
    if (m_cache.find(key) == m_cache.end()) {
      CacheEntry entry;
      entry.previewFile = thumbnail.empty() ? kNoPreviewFile : thumbnail;
      m_cache.emplace(key, std::move(entry));
    }
  }
  {
    std::lock_guard<std::mutex> hold(m_queueLock);
    m_queue.push_back(path);
    m_workSet = true;
  }
  m_wake.notify_one();
}

// ---- the loader thread ----

SIZE CDlgPictureView::FitInto(int w, int h, const RECT& area) {
  // A picture that already fits, or has no size, is returned unchanged; nothing is enlarged. For
  // an area of 1000 x 600, 4000 x 3000 gives a height-bound width of 800 and so 800 x 600, while
  // 3000 x 1000 would need 1800 and so becomes 1000 x 333. The lower limit of 1 keeps very narrow
  // pictures from getting a side of 0.
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  if (w <= 0 || h <= 0 || (w <= aw && h <= ah)) return SIZE{w, h};
  const double ratio = static_cast<double>(w) / h;
  const int byHeight = static_cast<int>(ah * ratio);
  if (byHeight < aw) return SIZE{std::max(1, byHeight), ah};
  return SIZE{aw, std::max(1, static_cast<int>(aw / ratio))};
}

// The body of the one decoding thread. It sleeps until there is work or an end, takes a single
// path, and decodes it with no queue lock held, so ShowPicture can clear and refill the queue
// meanwhile. On quit, paths still waiting are dropped, but a decode already begun is finished.
void CDlgPictureView::LoaderLoop() {
  for (;;) {
    std::wstring path;
    {
      std::unique_lock<std::mutex> hold(m_queueLock);
      m_wake.wait(hold, [this] { return m_quit || m_workSet; });
      if (m_quit) return;
      m_workSet = false;
      if (!m_queue.empty()) {
        path = m_queue.front();
        m_queue.pop_front();
      }
      // One path per wake: more waiting sets the work event again.
      if (!m_queue.empty()) m_workSet = true;
      // Set under the same lock that removed the path. IsLoaderIdle therefore cannot see an empty
      // queue and an idle loader while a path is in hand.
      m_decoding = !path.empty();
    }
    if (path.empty()) continue;
    DecodeInto(Upper(path));
    std::lock_guard<std::mutex> hold(m_queueLock);
    m_decoding = false;
  }
}

bool CDlgPictureView::IsLoaderIdle() {
  std::lock_guard<std::mutex> hold(m_queueLock);
  return m_queue.empty() && !m_decoding;
}

// Works in three steps: reads the file name under the cache lock, decodes without it, then takes
// it again to store the result. Holding the lock throughout would stall the window, which needs it
// for painting the strip and for paging.
void CDlgPictureView::DecodeInto(const std::wstring& key) {
  std::wstring file;
  {
    std::lock_guard<std::mutex> hold(m_cacheLock);
    auto it = m_cache.find(key);
    // A neighbour may be queued before its preview has been reported; it has no entry then and is
    // passed over. OnThumbnailReady queues it again when the file is known.
    if (it == m_cache.end() || it->second.bitmap) return;
    file = it->second.previewFile;
  }
  std::unique_ptr<Gdiplus::Bitmap> fitted;
  if (file != kNoPreviewFile) {
    auto* decoded = Gdiplus::Bitmap::FromFile(file.c_str(), FALSE);
    if (decoded != nullptr && decoded->GetLastStatus() == Gdiplus::Ok && decoded->GetWidth() > 0) {
      // A local picture is its own preview and may carry an orientation; the engine's
      // previews are already upright.
      if (SameNoCase(file, key)) skydesk::ApplyExifOrientation(decoded, CString(file.c_str()));
      // Measured after the orientation was applied, since a quarter turn exchanges width and
      // height. The cache then holds only a copy of screen size, not the full decoded picture.
      const SIZE size = FitInto(static_cast<int>(decoded->GetWidth()), static_cast<int>(decoded->GetHeight()), m_rcArea);
      fitted = std::make_unique<Gdiplus::Bitmap>(size.cx, size.cy, Gdiplus::PixelFormat32bppPARGB);
      Gdiplus::Graphics g(fitted.get());
      g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
      g.SetCompositingQuality(Gdiplus::CompositingQualityHighSpeed);
      g.SetSmoothingMode(Gdiplus::SmoothingModeHighSpeed);
      g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighSpeed);
      g.SetInterpolationMode(Gdiplus::InterpolationModeLowQuality);
      g.DrawImage(decoded, Gdiplus::Rect(0, 0, size.cx, size.cy));
    }
    // GDI+ keeps a file open for as long as the bitmap made from it lives. Freeing it here, after
    // the scaled copy is drawn, lets the file be deleted or replaced while its preview is shown. A
    // null pointer is fine for delete.
    delete decoded;
  }
  {
    std::lock_guard<std::mutex> hold(m_cacheLock);
    // Looked up again, because the lock was released during the decoding and the old iterator must
    // not be relied on.
    auto it = m_cache.find(key);
    if (it == m_cache.end()) return;
    // Must come before the move on the next line, which empties `fitted`; after it every picture
    // would count as failed.
    it->second.decodeFailed = fitted == nullptr;
    it->second.bitmap = std::move(fitted);
    // Failed pictures are noted too, so that the window learns of them and can show the error
    // picture. The posted message carries no path; OnPreviewsDecoded reads this set instead.
    m_decodedKeys.insert(key);
  }
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_windowLock);
    window = m_hShownWindow;
  }
  // Posted: the window may be busy for longer than any time-out, and the note waits for it.
  if (window != nullptr) PostMessageW(window, WM_PICTURE_LOADED, 0, kPreviewsDecoded);
}

// Frees the bitmaps outside the neighbourhood of `index`. For index 10 in a long list, 7 to 13
// stay. With -1, or any index outside the list, all of them go.
void CDlgPictureView::EvictPreviews(int index) {
  std::set<std::wstring> keep;
  if (index != -1) {
    std::vector<std::wstring> around;
    CollectNeighbourhood(index, around);
    for (const auto& p : around) keep.insert(Upper(p));
  }
  std::lock_guard<std::mutex> hold(m_cacheLock);
  // Only the bitmap is dropped. The entry keeps its preview file, so coming back to the picture
  // needs another decode but no new request to the engine.
  for (auto& [key, entry] : m_cache)
    if (keep.count(key) == 0) entry.bitmap.reset();
}

bool CDlgPictureView::HasDecodedPreview(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(m_cacheLock);
  auto it = m_cache.find(Upper(path));
  return it != m_cache.end() && it->second.bitmap != nullptr;
}

size_t CDlgPictureView::DecodedPreviewCount() {
  std::lock_guard<std::mutex> hold(m_cacheLock);
  // Counts bitmaps and not entries, since evicted and failed pictures stay in the cache without
  // one.
  return static_cast<size_t>(std::count_if(m_cache.begin(), m_cache.end(), [](const auto& e) { return e.second.bitmap != nullptr; }));
}

// ---- showing ----

void CDlgPictureView::ShowPicture(int index) {
  // Also the way an empty list is shown: the picture goes, the counter says there is nothing to
  // preview, and empty zones make clicks do nothing. m_nCurrent is left as the caller set it.
  if (index < 0 || index >= static_cast<int>(m_pictures.size())) {
    if (auto* picture = dynamic_cast<CUIImage*>(GetControl(kPicture))) picture->SetImage(nullptr);
    SetControlText(kCounter, L"没有图片可以预览");
    SetControlVisible(kLoading, false);
    m_rcLeftZone = m_rcRightZone = RECT{0, 0, 0, 0};
    EnableRotation(false);
    EnableDelete(false);
    return;
  }
  RequestPreviews(index, true);
  {
    std::lock_guard<std::mutex> hold(m_pathLock);
    m_currentPath = m_pictures[index];
  }
  m_nCurrent = index;
  // Starts the wait for a preview; using the same timer id restarts a wait that is still running.
  // If it runs out, the error picture appears. OnPictureLoaded stops it for anything but the
  // loading state.
  if (m_hWnd != nullptr) SetTimer(m_hWnd, kLoadTimeoutTimer, kLoadTimeoutMs, nullptr);
  {
    std::lock_guard<std::mutex> hold(m_queueLock);
    // The previous neighbourhood's paths are dropped before the eviction, otherwise the loader
    // would go on to decode pictures that were just freed. The new neighbourhood is queued further
    // down.
    m_queue.clear();
  }
  EvictPreviews(index);
  bool loaded = false, failed = false;
  {
    std::lock_guard<std::mutex> hold(m_cacheLock);
    auto it = m_cache.find(Upper(m_pictures[index]));
    if (it != m_cache.end()) {
      loaded = it->second.bitmap != nullptr;
      failed = it->second.decodeFailed;
    }
  }
  SetControlVisible(kLoading, !loaded);
  EnableRotation(loaded);
  EnableDelete(loaded && CanDeleteCurrent());
  // A known failure takes the same way as a decoded picture, because OnPictureLoaded finds
  // decodeFailed in the cache and shows the error at once instead of waiting for the time-out.
  if (loaded || failed)
    OnPictureLoaded(0, kPictureFromCache);
  else
    OnPictureLoaded(0, kPictureLoading);
  std::vector<std::wstring> around;
  CollectNeighbourhood(index, around);
  {
    std::lock_guard<std::mutex> hold(m_queueLock);
    // The order from CollectNeighbourhood is kept, so the current picture is decoded before its
    // neighbours. Setting m_workSet is what wakes the loader; the notify alone would leave its
    // condition false.
    m_queue.insert(m_queue.end(), around.begin(), around.end());
    if (!m_queue.empty()) m_workSet = true;
  }
  m_wake.notify_one();
  wchar_t counter[64];
  swprintf(counter, 64, L"第 %d/%d 张", index + 1, static_cast<int>(m_pictures.size()));
  SetControlText(kCounter, counter);
}

void CDlgPictureView::ShowImageIn(int id, LPCWSTR imageName) {
  auto* picture = dynamic_cast<CUIImage*>(GetControl(id));
  if (picture == nullptr) return;
  TUIImageInfo image;
  // A null name, or an image that does not load, clears the control, so the former picture does
  // not remain under the new state.
  picture->SetImage(imageName != nullptr && LoadSkinImage(imageName, image) ? image.pImage : nullptr);
  picture->Invalidate();
}

void CDlgPictureView::ShowBitmap(Gdiplus::Bitmap* bitmap, LPARAM flags) {
  auto* picture = dynamic_cast<CUIImage*>(GetControl(kPicture));
  if (bitmap != nullptr) {
    // The control shows a copy that the view owns. Evicting the cache entry cannot take the bitmap
    // away from the screen, and turning the picture does not alter the cached one.
    m_shown.reset(bitmap->Clone(0, 0, static_cast<INT>(bitmap->GetWidth()), static_cast<INT>(bitmap->GetHeight()),
                                Gdiplus::PixelFormat32bppPARGB));
    if (picture != nullptr) {
      picture->SetImage(m_shown.get());
      picture->Invalidate();
    }
  } else if ((flags & kPictureLoading) != 0) {
    // While a preview is awaited the control is emptied; without the loading flag a missing bitmap
    // means failure and gives the error picture.
    if (picture != nullptr) {
      picture->SetImage(nullptr);
      picture->Invalidate();
    }
  } else {
    ShowImageIn(kPicture, kErrorImage);
  }
}

void CDlgPictureView::OnPreviewsDecoded() {
  std::set<std::wstring> decoded;
  {
    std::lock_guard<std::mutex> hold(m_cacheLock);
    // Takes the whole set at once. The loader posts one notice per picture, so if three are
    // decoded before the window gets to them, the first notice handles all three and the other two
    // find the set empty.
    decoded.swap(m_decodedKeys);
  }
  if (decoded.empty()) return;  // an earlier notice took them
  if (m_pStrip != nullptr)
    for (size_t i = 0; i < m_pictures.size(); ++i)
      if (decoded.count(Upper(m_pictures[i])) != 0) m_pStrip->InvalidateItem(static_cast<int>(i));
  // Neighbours only refresh their strip items; the large picture is touched only when the current
  // one is among the decoded.
  if (decoded.count(Upper(CurrentPathCopy())) != 0) OnPictureLoaded(0, kPictureFromCache);
}

LRESULT CDlgPictureView::OnPictureLoaded(WPARAM, LPARAM lParam) {
  // lParam selects the case: kPictureLoading empties the picture, kPictureFromCache takes it from
  // the cache, and another value, such as the 0 of the time-out, shows the error picture.
  const bool loading = lParam == kPictureLoading;
  if (!loading && m_hWnd != nullptr) KillTimer(m_hWnd, kLoadTimeoutTimer);
  if (lParam == kPictureFromCache) {
    // The loader's notice: the current picture's bitmap, taken from the cache here; a
    // picture that did not decode (or has no preview) shows the error picture.
    std::unique_ptr<Gdiplus::Bitmap> copy;
    {
      // CurrentPathCopy takes m_pathLock while this lock is held, as it does in
      // GetCurrentPreviewFiles. Code that holds m_pathLock must therefore not ask for m_cacheLock,
      // or two threads could wait for each other.
      std::lock_guard<std::mutex> hold(m_cacheLock);
      auto it = m_cache.find(Upper(CurrentPathCopy()));
      if (it == m_cache.end() || (!it->second.bitmap && !it->second.decodeFailed)) return 0;  // not ready yet
      if (it->second.bitmap) copy.reset(it->second.bitmap->Clone(0, 0, static_cast<INT>(it->second.bitmap->GetWidth()),
                                                                  static_cast<INT>(it->second.bitmap->GetHeight()),
                                                                  Gdiplus::PixelFormat32bppPARGB));
    }
    ShowBitmap(copy.get(), 0);
  } else {
    ShowBitmap(nullptr, lParam);
  }
  if (m_nLaidOut == -1) {
    // Only for the first picture, while m_nLaidOut is still -1. Later changes of picture lay the
    // zones out at the next real mouse move.
    LayoutClickZones();
    m_nLaidOut = m_nCurrent;
  }
  if (!loading) {
    // The current picture is settled, so the previews around it are asked for now and paging on
    // finds them ready.
    RequestPreviews(m_nCurrent, false);
    SetControlVisible(kLoading, false);
    EnableRotation(m_shown != nullptr);
    EnableDelete(m_nCurrent >= 0 && CanDeleteCurrent());
  }
  return 0;
}

// Splits the picture area between the top bar and the strip into two halves. A width of 1920 gives
// 0 to 960 and 960 to 1920. With 1921 each half is still 960 wide and the single column in the
// middle belongs to neither.
void CDlgPictureView::LayoutClickZones() {
  RECT client{0, 0, 0, 0};
  if (m_hWnd != nullptr) GetClientRect(m_hWnd, &client);
  client.top += kAreaTop;
  client.bottom -= kAreaBottom;
  const int half = (client.right - client.left) / 2;
  m_rcLeftZone = RECT{client.left, client.top, client.left + half, client.bottom};
  m_rcRightZone = RECT{client.right - half, client.top, client.right, client.bottom};
}

// ---- navigation ----

void CDlgPictureView::SelectInStrip(int index) {
  // The strip's selection notice (27) shows the picture.
  if (m_pStrip != nullptr && m_pStrip->SetCurSel(index)) return;
  // As the strip's notice does: the buttons follow the picture about to be shown.
  if (index >= 0 && index < static_cast<int>(m_pictures.size())) m_nCurrent = index;
  // Reached when there is no strip or its SetCurSel returned false. It then does itself what
  // Notify does on the strip's selection notice.
  UpdateButtons();
  if (m_hWnd != nullptr) KillTimer(m_hWnd, kLoadTimeoutTimer);
  ShowPicture(index);
}

void CDlgPictureView::ShowPrevious() {
  // Covers both the first picture and an index of -1. Paging stops at the ends and does not wrap
  // round.
  if (m_nCurrent < 1) return;
  SelectInStrip(m_nCurrent - 1);
}

void CDlgPictureView::ShowNext() {
  if (m_nCurrent < 0 || m_nCurrent >= static_cast<int>(m_pictures.size()) - 1) return;
  SelectInStrip(m_nCurrent + 1);
}

// Reads m_nCurrent, so callers set the new index first. Shown again after paging, scrolling and
// deletion, since each can change what is possible.
void CDlgPictureView::UpdateButtons() {
  const bool valid = m_nCurrent >= 0 && m_nCurrent < static_cast<int>(m_pictures.size());
  SetControlEnabled(kPrevious, m_nCurrent > 0);
  SetControlEnabled(kNext, m_nCurrent < static_cast<int>(m_pictures.size()) - 1);
  SetControlEnabled(kDelete, valid && CanDeleteCurrent());
  // The full-size picture, downloads and sharing go through the engine binding.
  SetControlEnabled(kViewFull, valid && CanViewFullPicture());
  SetControlEnabled(kDownload, valid && CanDownloadPicture());
  SetControlEnabled(kShare, valid && CanSharePicture());
  if (m_pStrip != nullptr) {
    SetControlEnabled(kStripBack, m_pStrip->CanScroll(true));
    SetControlEnabled(kStripForward, m_pStrip->CanScroll(false));
  }
}

void CDlgPictureView::EnableRotation(bool enable) {
  SetControlEnabled(kTurnRight, enable);
  SetControlEnabled(kTurnLeft, enable);
}

void CDlgPictureView::EnableDelete(bool enable) { SetControlEnabled(kDelete, enable); }

// Sets the cursor and lights the paging button for a point, and returns 1 only inside a zone. On
// the first of several pictures the left half gives 210 and the "no" cursor, the right half gives
// 207, the hand and a lit next button.
int CDlgPictureView::UpdateHover(int x, int y) {
  const POINT pt{x, y};
  auto light = [this](int id, bool on) {
    if (auto* button = dynamic_cast<CUIButton*>(GetControl(id))) button->SetHighlight(on);
  };
  if (PtInRect(&m_rcLeftZone, pt)) {
    m_nHoverCursor = m_nCurrent <= 0 ? 210 : 208;
    light(kPrevious, m_nCurrent > 0);
    light(kNext, false);
  } else if (PtInRect(&m_rcRightZone, pt)) {
    const bool next = m_nCurrent < static_cast<int>(m_pictures.size()) - 1;
    m_nHoverCursor = next ? 207 : 209;
    light(kNext, next);
    light(kPrevious, false);
  } else {
    m_nHoverCursor = 0;
    light(kPrevious, false);
    light(kNext, false);
    return 0;
  }
  // The zone cursors: a pointing hand where paging goes on, "no" at either end.
  const bool end = m_nHoverCursor == 209 || m_nHoverCursor == 210;
  SetCursor(LoadCursorW(nullptr, end ? IDC_NO : IDC_HAND));
  return 1;
}

// Reached by two ways: PreTranslateMessage for keys from the message loop, and HandleMessage for
// keys that come straight to the window procedure. A true result stops the message there, so one
// key press does not page twice.
bool CDlgPictureView::TakeViewerKey(const MSG& msg) {
  if (msg.message == WM_KEYDOWN) {
    switch (msg.wParam) {
      // Taken: the modal run gives the window the key only once, here or in its procedure.
      case VK_LEFT: case VK_UP: case VK_PRIOR: ShowPrevious(); return true;
      case VK_RIGHT: case VK_DOWN: case VK_NEXT: case VK_SPACE: ShowNext(); return true;
      case VK_DELETE: DeleteCurrent(true); return true;
      default: break;
    }
  } else if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_MENU) {
    // The press of Alt is swallowed, so default handling does not get to see it.
    return true;
  }
  return false;
}

// The keys the viewer does not take go to the skinned windows' step (Tab between the
// buttons), as in every loop.
bool CDlgPictureView::PreTranslateMessage(const MSG* msg) {
  return msg != nullptr && (TakeViewerKey(*msg) || TranslateUIMessage(msg));
}

// ---- clicks, turns, the strip ----

void CDlgPictureView::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (id == kStrip) {
    if (msg.Type == skydesk::CImageThumbList::kNotifySelect) {
      // The index must be stored before UpdateButtons, which judges the buttons by it. The old
      // picture's time-out is stopped before the new one starts its own.
      m_nCurrent = static_cast<int>(msg.wParam);
      UpdateButtons();
      if (m_hWnd != nullptr) KillTimer(m_hWnd, kLoadTimeoutTimer);
      ShowPicture(m_nCurrent);
    } else if (msg.Type == skydesk::CImageThumbList::kNotifyScroll) {
      UpdateButtons();
    }
    return;
  }
  // Type 0 is the click. The enabled state is checked here once more, so OnClick can rely on the
  // button having been available.
  if (msg.Type == 0 && msg.pSender->IsEnabled()) OnClick(id);
}

void CDlgPictureView::OnClick(int id) {
  switch (id) {
    case kDelete: DeleteCurrent(false); break;
    case kDownload: {
      std::wstring folder;
      if (ChooseDownloadFolder(folder)) DownloadCurrentTo(folder);
      break;
    }
    case kViewFull: ViewFullPicture(); break;
    case kShare: ShareCurrent(); break;
    // Posted, so that the click's own call chain through the button is finished before the window
    // and its controls go.
    case kClose: PostMessageW(m_hWnd, WM_CLOSE, 0, 0); break;
    case kStripBack:
    case kStripForward:
      if (m_pStrip != nullptr) m_pStrip->ScrollPage(id == kStripBack);
      UpdateButtons();
      break;
    case kTurnRight: RotateCurrent(false); break;
    case kTurnLeft: RotateCurrent(true); break;
    case kCollapse: SetStripCollapsed(true); break;
    case kExpand: SetStripCollapsed(false); break;
    default: break;
  }
}

// Does nothing until a picture has been shown. Since m_shown is a copy, showing the picture again
// brings back the unturned one from the cache.
void CDlgPictureView::RotateCurrent(bool counterClockwise) {
  if (!m_shown) return;
  // The shown bitmap itself turns, so turns add up; no file changes.
  m_shown.reset(skydesk::RotateQuarterTurn(counterClockwise, m_shown.get()));
  if (auto* picture = dynamic_cast<CUIImage*>(GetControl(kPicture))) {
    picture->SetImage(m_shown.get());
    picture->Invalidate();
  }
}

// Hides the strip with its buttons and moves the status line to the bottom edge. With a height of
// 1080 the status band goes from 965 to 995 down to 1050 to 1080. The controls are looked up one
// by one because a viewer without a strip has none of them.
void CDlgPictureView::SetStripCollapsed(bool collapsed) {
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  const int w = client.right, h = client.bottom;
  if (m_pStrip != nullptr) m_pStrip->SetVisible(!collapsed);
  for (int id : {kStripBack, kStripForward, kCollapse}) SetControlVisible(id, !collapsed);
  if (auto* band = GetControl(kStripBand)) band->SetVisible(!collapsed);
  if (auto* status = GetControl(kStatusBand)) status->SetPos(collapsed ? RECT{0, h - 30, w, h} : RECT{0, h - 115, w, h - 85});
  if (auto* counter = GetControl(kCounter)) counter->SetPos(collapsed ? RECT{80, h - 30, w, h} : RECT{80, h - 115, w, h - 85});
  if (auto* expand = GetControl(kExpand)) {
    expand->SetPos(collapsed ? RECT{54, h - 25, 73, h - 6} : RECT{54, h - 109, 73, h - 90});
    expand->SetVisible(collapsed);
  }
}

// ---- delete and download ----

void CDlgPictureView::GetCurrentPreviewFiles(std::vector<std::wstring>& files) {
  // Gives at most one file, the preview of the current picture for the message box; the list stays
  // empty when no preview has been reported or no picture is current.
  files.clear();
  if (m_nCurrent < 0 || m_nCurrent >= static_cast<int>(m_pictures.size())) return;
  std::lock_guard<std::mutex> hold(m_cacheLock);
  auto it = m_cache.find(Upper(CurrentPathCopy()));
  if (it != m_cache.end()) files.push_back(it->second.previewFile);
}

void CDlgPictureView::GetDeleteTexts(bool, int, std::wstring& caption, std::wstring& question,
                                     std::wstring& failure) {
  caption = L"删除图片";
  question = L"您确定要删除这张图片吗？";
  failure = m_groupId.empty() ? L"删除图片失败。" : L"删除图片失败，您无权删除该图片。";
}

void CDlgPictureView::DeleteCurrent(bool fromKeyboard) { ConfirmAndDelete(fromKeyboard, 0); }

// Asks, deletes and then updates the view. What follows the delete differs: the engine's and the
// safe box's deletes remove the picture at once, a group's delete waits for OnGroupRecycled.
void CDlgPictureView::ConfirmAndDelete(bool fromKeyboard, int option) {
  if (m_nCurrent < 0 || m_nCurrent >= static_cast<int>(m_pictures.size()) || !CanDeleteCurrent()) return;
  // Copied before the question is shown, as the message box handles messages while it is open and
  // the viewer's state can change under it.
  const std::wstring current = CurrentPathCopy();
  std::wstring gid, remote;
  const bool waitForService = InGroupMode() && skydesk::CCloudCmdGroup::SplitGroupLocalPath(current, gid, remote);
  if (waitForService && m_pendingGroupDeletes.count(remote) != 0) return;  // asked already, not answered yet
  std::vector<std::wstring> previews;
  GetCurrentPreviewFiles(previews);
  std::wstring caption, question, failure;
  GetDeleteTexts(fromKeyboard, option, caption, question, failure);
  if (ShowPictureMessageBox(question, caption, previews, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  if (DeletePicture(m_pictures[m_nCurrent], option) != 1) {
    ShowPictureMessageBox(failure, caption, previews, MB_ICONQUESTION);
    return;
  }
  // A group's delete is only sent: the picture stays until the service took it.
  if (waitForService) m_pendingGroupDeletes[remote] = current;
  else RemovePictureFromView(current);
}

// Sorts out whether an answer belongs to this viewer: the group must match and at least one sent
// path must be pending here. False tells the caller that it was someone else's delete.
bool CDlgPictureView::OnGroupRecycled(bool parsed, const skydesk::GroupRecycleRequest& request) {
  if (request.gid != m_groupId) return false;
  std::vector<std::wstring> answered;
  for (const std::wstring& remote : request.sentPaths) {
    auto pending = m_pendingGroupDeletes.find(remote);
    if (pending == m_pendingGroupDeletes.end()) continue;
    answered.push_back(pending->second);
    // Removed whether the delete worked or not. After a refusal the user can thus try again, which
    // ConfirmAndDelete would block while the path was still pending.
    m_pendingGroupDeletes.erase(pending);
  }
  if (answered.empty()) return false;  // another window's delete
  if (parsed && request.result == 0) {
    for (const std::wstring& path : answered) RemovePictureFromView(path);
    return true;
  }
  // The failure text for a group speaks of missing rights, which fits a refusal only; for a
  // network error it is replaced below by the plain one.
  std::wstring caption, question, failure;
  GetDeleteTexts(false, 0, caption, question, failure);
  // No answer from the service (network, server): not a refusal.
  if (request.result == skydesk::GROUP_ERR_NETWORK) failure = L"删除图片失败。";
  std::vector<std::wstring> previews;
  {
    std::lock_guard<std::mutex> hold(m_cacheLock);
    auto it = m_cache.find(Upper(answered.front()));
    if (it != m_cache.end() && !it->second.previewFile.empty()) previews.push_back(it->second.previewFile);
  }
  ShowPictureMessageBox(failure, caption, previews, MB_ICONQUESTION);
  return true;
}

// Takes one entry out of the list and keeps the picture on screen where possible. The path is
// passed in because the answer to a group's delete can come when another picture is already shown.
void CDlgPictureView::RemovePictureFromView(const std::wstring& current) {
  auto it = std::find_if(m_pictures.begin(), m_pictures.end(), [&](const std::wstring& p) { return SameNoCase(p, current); });
  if (it == m_pictures.end()) return;
  const int removed = static_cast<int>(it - m_pictures.begin());
  const bool wasShown = removed == m_nCurrent;
  m_pictures.erase(it);
  {
    std::lock_guard<std::mutex> hold(m_cacheLock);
    // The same path may be listed more than once; reports for it are still wanted as long as one
    // entry is left.
    if (std::none_of(m_pictures.begin(), m_pictures.end(), [&](const std::wstring& p) { return SameNoCase(p, current); }))
      m_listed.erase(Upper(current));
  }
  // With 5 pictures and number 3 shown, removing 1 moves the index to 2 and the same picture
  // stays. Removing the shown one keeps the index, so the next picture slides in; if it was the
  // last, 4 becomes 3. An emptied list ends at -1.
  if (removed < m_nCurrent) --m_nCurrent;
  m_nCurrent = std::min(m_nCurrent, static_cast<int>(m_pictures.size()) - 1);
  if (m_pStrip != nullptr) {
    m_pStrip->SetItems(m_pictures);
    if (m_nCurrent >= 0) m_pStrip->SetCurSel(m_nCurrent);
  }
  // The picture is loaded again only if it was the one removed, so deleting another leaves the
  // view, with its turns, alone. For an empty list this shows the notice before the window closes.
  if (wasShown || m_pictures.empty()) ShowPicture(m_nCurrent);
  UpdateButtons();
  if (m_pictures.empty() && m_hWnd != nullptr) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

CUIMenuButton* CDlgPictureView::GetDeleteMenu() {
  // The menu is made at the first call and found by its id afterwards, so it is skinned once. It
  // has no size of its own in the window.
  if (auto* made = dynamic_cast<CUIMenuButton*>(GetControl(kDeleteMenu))) return made;
  auto* menu = dynamic_cast<CUIMenuButton*>(AddMenuButton(kDeleteMenu, 0, 0, 0, 0));
  if (menu == nullptr) return nullptr;
  menu->SetItemHeight(62);
  menu->SetSpanSize(0, 0, 0, 0);
  menu->SetIconSize(16, 16);
  struct Picture {
    const wchar_t* file;
    const wchar_t* property;
    int frames;
  };
  static const Picture kPictures[] = {{L"pic_view\\bg_title.png", L"list_bg", 1},
                                      {L"menu_separator.png", L"separator", 1},
                                      {L"pic_view\\menu_item_bk.png", L"item_status", 2},
                                      {L"checkbox.png", L"checkbox", 8}};
  TUIImageInfo image;
  for (const Picture& p : kPictures)
    if (LoadSkinImage(p.file, image, p.frames)) menu->SetImageAttribute(p.property, image);
  if (LoadSkinImage(L"bar\\path_ctrl_arrow.png", image, 1)) menu->SetArrowImage(image);
  TUIFontInfo font;
  if (GetSkinManager() != nullptr && GetSkinManager()->GetFont(L"pic_view_menu_normal", font))
    menu->SetItemTextStyles(font, font, font, font);
  return menu;
}

// Besides the mode and the index, the engine must know the file: a local picture that GetFileInfo
// does not find cannot be shared.
bool CDlgPictureView::CanSharePicture() const {
  if (m_binding == nullptr || !m_groupId.empty() || m_safeBox != 0) return false;
  if (m_nCurrent < 0 || m_nCurrent >= static_cast<int>(m_pictures.size())) return false;
  desk::FileItemRecord item;
  skyapi::Zero(item);
  return m_binding->GetFileInfo(m_pictures[static_cast<size_t>(m_nCurrent)], item);
}

void CDlgPictureView::ShareCurrent() {
  const std::wstring path = CurrentPathCopy();
  if (path.empty() || !CanSharePicture()) return;
  RunShareDialog({path});
}

void CDlgPictureView::RunShareDialog(const std::vector<std::wstring>& paths) {
  if (m_binding == nullptr) return;
  // The adapter lives only for the length of this call and refers to the view's binding.
  skydesk::BindingSharingEngine engine(*m_binding);
  RunShareLinkDialog(m_hWnd, engine, paths, ShareDialogHooks());
}

ShareLinkHooks CDlgPictureView::ShareDialogHooks() const {
  ShareLinkHooks hooks = m_shareHooks != nullptr ? *m_shareHooks : ShareLinkHooks{};
  // The user folder is filled in from the configuration only when the hooks leave it empty, so a
  // folder set by the caller wins.
  if (hooks.userFolder.empty() && m_uiConfig != nullptr) hooks.userFolder = m_uiConfig->GetUserFolder().GetString();
  return hooks;
}

void CDlgPictureView::SetShareLinkHooks(const ShareLinkHooks& hooks) {
  m_shareHooks = std::make_shared<ShareLinkHooks>(hooks);
}

// Brings three ways of deleting to one result, 1 for success and 0 for failure. For a group 1
// means only that the request was sent; the outcome comes later with WM_GROUP_RECYCLED.
int CDlgPictureView::DeletePicture(const std::wstring& path, int) {
  if (InGroupMode()) {
    std::wstring gid, remote;
    if (!skydesk::CCloudCmdGroup::SplitGroupLocalPath(path, gid, remote)) return 0;
    return m_groups->RecycleFiles(gid, {remote}) == 1 ? 1 : 0;
  }
  if (InSafeBoxMode()) {
    std::wstring remote;
    if (!SafeBox().LocalToRemotePath(path, remote)) return 0;
    return SafeBox().Recycle({remote}) ? 1 : 0;
  }
  if (m_binding == nullptr) return 0;
  // The binding reports success as 0, which is turned round here to match the other two branches.
  return m_binding->RemoveItem(path, 0) == 0 ? 1 : 0;
}

int CDlgPictureView::ShowPictureMessageBox(const std::wstring& text, const std::wstring& caption,
                                           const std::vector<std::wstring>& pictures, int type) {
  std::vector<CString> paths;
  for (const auto& p : pictures) paths.emplace_back(p.c_str());
  return skydesk::ShowAlbumImageMessageBox(m_hWnd, CString(text.c_str()), CString(caption.c_str()), paths, type, false);
}

bool CDlgPictureView::ChooseDownloadFolder(std::wstring& folder) {
  // Both are needed by the folder dialog. False also stands for a dialog the user left, and
  // OnClick starts no download then.
  if (m_binding == nullptr || m_uiConfig == nullptr) return false;
  CString chosen;
  if (!skydesk::PickDownloadFolder(m_hWnd, chosen, *m_uiConfig, *m_binding)) return false;
  folder = std::wstring(chosen.GetString());
  return true;
}

void CDlgPictureView::DownloadCurrentTo(const std::wstring& folder) {
  RequestPictureDownload(CurrentPathCopy(), folder);
}

// An empty folder means the cache, which ViewFullPicture uses; a named folder comes from the
// download button. 1 says that the download was started, not that it is finished.
int CDlgPictureView::RequestPictureDownload(const std::wstring& path, const std::wstring& folder) {
  if (InGroupMode()) {
    std::wstring gid, remote;
    if (!skydesk::CCloudCmdGroup::SplitGroupLocalPath(path, gid, remote)) return 0;
    std::vector<skydesk::CloudFileInfo> found;
    skydesk::CloudFileInfo record;
    if (m_groups->GetGroupCacheFileInfo(gid, remote, record)) found.push_back(record);
    return m_groups->DownloadFiles(gid, found, folder) == 1 ? 1 : 0;
  }
  if (InSafeBoxMode()) {
    std::wstring remote;
    skydesk::CloudFileInfo record;
    if (!SafeBox().LocalToRemotePath(path, remote) || !SafeBox().GetCachedFileInfo(remote, record) || record.folder)
      return 0;
    // Into the chosen folder (empty: the safe box's cache folder, for the full-size view).
    return SafeBox().DownloadFiles({record}, folder) ? 1 : 0;
  }
  if (m_binding == nullptr) return 0;
  desk::FileItemRecord item;
  skyapi::Zero(item);
  // A record without an id counts as unknown to the engine, and no download is started for it.
  if (!m_binding->GetFileInfo(path, item) || item.id == 0) return 0;
  return folder.empty() ? (m_binding->DownloadToCache(path) ? 1 : 0) : (m_binding->DownloadTo(path, folder) ? 1 : 0);
}

// ---- messages ----

LRESULT CDlgPictureView::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PICTURE_LOADED:
      // The notice carries no picture.
      if (lParam == kPreviewsDecoded) {
        OnPreviewsDecoded();
        return 0;
      }
      return OnPictureLoaded(0, lParam);
    case WM_GROUP_PREVIEWS_READY: {
      // The number in lParam is redeemed once; with nothing behind it the message is answered with
      // -1 and the view stays as it is.
      if (skydesk::TakeGroupThumbsReady(lParam) == nullptr) return -1;
      // Showing the same index again repeats the request for its preview, now that the thumbnails
      // of the folder are reported ready.
      ShowPicture(m_nCurrent);
      return 0;
    }
    case WM_SAFEBOX_PREVIEWS_READY:
      ShowPicture(m_nCurrent);
      return 0;
    case skydesk::WM_GROUP_RECYCLED: {
      // Lent by the group view for the time of its send; a number it did not hand out is none.
      const auto recycled = skydesk::TakeGroupResult<skydesk::GroupRecycleRequest>(lParam);
      if (recycled == nullptr || !m_groupNotified) return 0;
      return OnGroupRecycled(wParam != 0, *recycled) ? 1 : 0;
    }
    case skydesk::WM_SAFEBOX_LOCKED:
      // The safe box was locked: its pictures leave the screen. A full-size wait ends first
      // as cancelled, which stops its download.
      if (m_safeBoxNotified && SafeBox().IsLocked()) {
        // The wait window runs its own modal loop inside ViewFullPicture, on this window's call
        // stack. Ending it first lets that call return and stop the download before the posted
        // WM_CLOSE takes the viewer down.
        if (m_pWait != nullptr) m_pWait->Cancel();
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kLoadTimeoutTimer) {
        // Window timers repeat until they are killed, so each of the three is stopped at its first
        // tick and acts once.
        KillTimer(m_hWnd, kLoadTimeoutTimer);
        OnPictureLoaded(0, 0);
        return 0;
      }
      if (wParam == kInstallPromptTimer) {
        KillTimer(m_hWnd, kInstallPromptTimer);
        if (InstallPrompt prompt = GetInstallPrompt()) prompt(m_hWnd);
        return 0;
      }
      if (wParam == kLayoutReadyTimer) {
        KillTimer(m_hWnd, kLayoutReadyTimer);
        m_layoutReady = true;
        LayoutClickZones();
        return 0;
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Rebuilt as a message so that keys sent directly to the window go through the same
      // TakeViewerKey as those from the loop.
      MSG m{m_hWnd, msg, wParam, lParam, 0, {0, 0}};
      if (TakeViewerKey(m)) return 0;
      break;
    }
    case WM_MOUSEWHEEL: {
      const DWORD now = GetTickCount();
      // Turns of the wheel that follow within kWheelStepMs are dropped, so a quick spin pages step
      // by step. The unsigned difference stays right when the tick count wraps: from 0xFFFFFFFB to
      // 5 it gives 10.
      if (now - m_lastWheel > kWheelStepMs) {
        m_lastWheel = now;
        // The high word is signed; a positive value means the wheel was turned away from the user,
        // which goes back.
        if (static_cast<short>(HIWORD(wParam)) > 0)
          ShowPrevious();
        else
          ShowNext();
      }
      break;
    }
    case WM_LBUTTONUP: {
      // The coordinates are signed 16-bit values and can be negative, for instance left of the
      // window; without the casts they would turn into large positive numbers.
      const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (m_layoutReady) {
        if (PtInRect(&m_rcLeftZone, pt))
          ShowPrevious();
        else if (PtInRect(&m_rcRightZone, pt))
          ShowNext();
      }
      // After the paging, because reaching either end changes the cursor and the lit button under
      // a mouse that has not moved.
      UpdateHover(pt.x, pt.y);
      break;
    }
    case WM_MOUSEMOVE: {
      const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      // Windows also sends this message when the mouse has not moved, so the position is compared.
      // The zones are laid out again only at the first real move after a change of picture.
      if (m_nLaidOut != -1 && m_nCurrent != m_nLaidOut && (pt.x != m_lastMouse.x || pt.y != m_lastMouse.y)) {
        LayoutClickZones();
        m_nLaidOut = m_nCurrent;
      }
      m_lastMouse = pt;
      UpdateHover(pt.x, pt.y);
      break;
    }
    case WM_DESTROY: {
      // With the results still queued for it: the viewer never reads them.
      if (m_safeBoxNotified) skydesk::LeaveSafeBoxNotices(SafeBox(), m_hWnd);
      // Cleared along with the registration, so that messages handled later in the teardown no
      // longer count as the viewer's own.
      m_safeBoxNotified = false;
      if (m_groupNotified) m_groups->RemoveNotifyWindow(m_hWnd);
      m_groupNotified = false;
      {
        std::lock_guard<std::mutex> hold(m_windowLock);
        m_hShownWindow = nullptr;
      }
      {
        std::lock_guard<std::mutex> hold(m_queueLock);
        // Only tells the loader to end; it is joined in StopLoader. A decode still running may
        // finish after this, but finds m_hShownWindow cleared and posts nothing.
        m_quit = true;
      }
      m_wake.notify_all();
      if (m_dialogOpen) DetachPreviewSource();
      m_dialogOpen = false;
      // The control holds a plain pointer to m_shown, so it has to let go before the bitmap is
      // freed on the next line.
      if (auto* picture = dynamic_cast<CUIImage*>(GetControl(kPicture))) picture->SetImage(nullptr);
      m_shown.reset();
      // Later calls test this pointer before using the strip, which goes with the window's
      // controls.
      m_pStrip = nullptr;
      break;
    }
    default:
      // The safe box posts its results, each with a payload of the window's own, to every
      // window that listens to it: the viewer acts on none of them but its previews.
      if (m_safeBoxNotified && skydesk::FreeUnhandledResult(msg, wParam, lParam)) return 0;
      break;
  }
  return CSkinDialog::HandleMessage(msg, wParam, lParam);
}
