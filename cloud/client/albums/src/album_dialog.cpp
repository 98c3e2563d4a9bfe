/*
 * Hosts the views of the album page inside one skinned dialog, with m_current naming the view in
 * front and m_views holding the built ones by name. A switch hides the old view, loads the skin
 * that fits the new name, and then shows the cached view or builds one. The names left behind go
 * into m_recent, which drives stepping back and the choice of a view to drop when too many are
 * alive. Dropped views wait in m_closing until a timer destroys them, so a quick return finds them
 * still built. Window messages and skin notifications are mostly handed on to the current view.
 */
#include <algorithm>

#include "albums/add_photo_dialogs.h"
#include "albums/album_menus.h"
#include "albums/album_model.h"
#include "albums/album_page.h"
#include "albums/album_views.h"
#include "albums/photo_lists.h"
#include "albums/photo_views.h"
#include "com/oleauto.h"
#include "lists/inplace_edit.h"
#include "lists/list_messages.h"
#include "lists/simple_list.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"

namespace skydesk {

namespace {

// The control groups that give a view its rectangle. Each is looked up in the skin loaded at that
// moment, so the matching skin must be in place before a view is created.
constexpr const wchar_t* kMainGroup = L"GroupInstagramMainView";
constexpr const wchar_t* kTimelineGroup = L"GroupInstagramTimelineView";
constexpr const wchar_t* kPhotoGroup = L"GroupInstagramPhotoView";
constexpr int kMenuButtonId = 20002;
constexpr int kMenuItemHeight = 23;
constexpr int kMoreLinesPerClick = 4;
// Delays of the closing queue: the first applies while fewer than kManyClosing names wait, the
// second paces the one-by-one closing of a long queue, and the third precedes the final sweep
// after it.
constexpr UINT kCloseDelayMs = 2000;
constexpr UINT kCloseWaitMs = 500;
constexpr UINT kCloseAfterWaitMs = 1000;
constexpr size_t kManyClosing = 3;
// Links of the empty-list hints.
constexpr int kLinkNewAlbum = 99986;
constexpr int kLinkNewAlbumDrop = 99987;
constexpr int kLinkAddPhotos = 99988;
constexpr int kLinkPhoneApp = 99989;


// A notification without a sender matches no name, so callers need no null check of their own.
bool Named(const TNotifyUI& msg, const wchar_t* name) {
  return msg.pSender != nullptr && msg.pSender->GetName() == CStdString(name);
}

// Removes one occurrence at most. That is enough for both queues, because QueueClose refuses
// duplicates and SwitchView removes the old entry of a name before pushing it again.
void EraseFirst(std::deque<CString>& queue, const CString& name, bool* found = nullptr) {
  auto it = std::find(queue.begin(), queue.end(), name);
  if (found != nullptr) *found = it != queue.end();
  if (it != queue.end()) queue.erase(it);
}

}  // namespace

// These three names share the main skin and the main group; LoadViewSkin, AttachView and
// GetViewGroup must agree on that.
bool CInstagramDialog::IsAlbumListView(const CString& name) {
  return name == kViewAlbums || name == kViewSharedAlbums || name == kViewHotAlbums;
}

// Fixed views belong to no single album: TrimViews does not pick them for closing, and AttachView
// sets no album on them.
bool CInstagramDialog::IsFixedView(const CString& name) { return IsAlbumListView(name) || name == kViewAllPhoto; }

CInstagramDialog::CInstagramDialog() { SetSkinFile(kAlbumMainSkin); }

CInstagramDialog::~CInstagramDialog() {
  // Destroying the window runs the WM_DESTROY branch, which empties m_views itself. The loop below
  // serves the case where the window is already gone or was never created. This has to happen in
  // this destructor, while the object still is a CInstagramDialog.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  for (auto& [name, view] : m_views) view->Destroy();
  m_views.clear();
}

bool CInstagramDialog::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  // Stays hidden until SwitchView has a view to show.
  ShowWindow(m_hWnd, SW_HIDE);
  BuildMenuButton();
  return true;
}

void CInstagramDialog::BuildMenuButton() {
  // Fallback menu button for skins that define none; GetMenuButton hands it out. It has an empty
  // rectangle and takes no room in the layout.
  m_menu = std::make_unique<CUIMenuButton>();
  m_menu->SetName(L"20002");
  m_menu->SetTag(kMenuButtonId);
  m_menu->SetItemHeight(kMenuItemHeight);
  m_menu->SetPos(RECT{0, 0, 0, 0});
  m_menu->SetManager(&m_pm, m_wrapper.GetRoot());
  m_menu->SetMenuOwner(nullptr);
  CSkinManager* skin = GetSkinManager();
  // Without a skin manager the button is kept and merely goes without images.
  if (skin == nullptr) return;
  struct SkinImage {
    const wchar_t* file;
    const wchar_t* property;
    int frames;
  };
  static const SkinImage kImages[] = {
      {L"bg_menu.png", L"list_bg", 1},
      {L"menu_separator.png", L"separator", 1},
      {L"list_status_bg.png", L"item_status", 8},
      {L"checkbox.png", L"checkbox", 8},
  };
  for (const SkinImage& image : kImages) {
    TUIImageInfo info;
    // A missing image skips only its own entry; the remaining ones are still set.
    if (!skin->GetImage(image.file, info)) continue;
    info.nFrameCount = image.frames;
    // Wrapping the literal in CStdString compares the text; comparing two plain pointers would
    // depend on where the literals are stored.
    if (image.property == CStdString(L"list_bg")) {
      info.rcStyleBox = RECT{5, 4, 5, 4};
      info.nDrawMode = UIDRAW_STYLEBOX;
    }
    m_menu->SetImageAttribute(image.property, info);
  }
  TUIImageInfo arrow;
  if (skin->GetImage(L"bar\\path_ctrl_arrow.png", arrow)) {
    arrow.nFrameCount = 1;
    m_menu->SetArrowImage(arrow);
  }
}

bool CInstagramDialog::ReloadSkin() {
  const bool ok = CUIXmlSkinDialog::ReloadSkin();
  // Scroll bars are reloaded for hidden views too, and whether or not the base reload succeeded,
  // since a cached view is shown later without being built again.
  for (auto& [name, view] : m_views) view->LoadScrollBarSkin();
  return ok;
}

std::shared_ptr<IViewBase> CInstagramDialog::GetCurrentView() const {
  // Null when m_current has no built view, as with kViewNull. The shared pointer lets a caller
  // keep the view alive even if it leaves m_views during the call.
  auto it = m_views.find(m_current);
  return it != m_views.end() ? it->second : nullptr;
}

void CInstagramDialog::ReleaseThumbnails() {
  for (auto& [name, view] : m_views) view->ClearAllThumbs();
}

void CInstagramDialog::RedrawCurrentView() {
  if (auto view = GetCurrentView())
    if (auto list = view->GetListCtrl()) list->RequestRedraw(true, false, -1);
}

// ---- switching ----

void CInstagramDialog::SwitchView(const CString& name, bool notifyTree) {
  // Asking for the current name does nothing, which is why GoBack and LeaveAlbumView reset
  // m_current to kViewNull first.
  if (name == m_current) return;
  // The dialog is hidden while skin and view are exchanged, so the half-built state is not seen.
  ShowWindow(m_hWnd, SW_HIDE);
  if (auto current = GetCurrentView()) current->Show(false, false);
  if (m_current != kViewNull) {
    // TrimViews also removes the older entry of this name, so after the push each name is in
    // m_recent once, newest in front. With B, A in the queue, leaving A gives A, B.
    TrimViews(m_current);
    m_recent.push_front(m_current);
  }
  // A view about to be closed survives when it is shown again.
  EraseFirst(m_closing, name);
  m_current = name;
  // The skin comes before the view: AttachView reads the rectangle of a group that exists only in
  // the matching skin.
  LoadViewSkin(name);
  auto it = m_views.find(name);
  if (it != m_views.end()) {
    // The skin was just loaded again, so the captions and button states of a cached view have to
    // be filled in anew. For a new view AttachView does this.
    UpdateTitle(name);
    it->second->Show(true, true);
  } else if (auto view = CreateView(name)) {
    m_views[name] = view;
    AttachView(name);
    m_pm.Invalidate();
    view->Show(true, false);
  }
  HWND parent = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
  // The last argument tells the parent whether the tree has to follow. Switches the tree asked for
  // itself pass 0.
  if (parent != nullptr && IsWindow(parent)) PostPageText<kPaneViewShownMessage>(parent, m_current, true, notifyTree ? 1 : 0);
  ShowWindow(m_hWnd, SW_SHOWNA);
  RedrawCurrentView();  // shown while this dialog was hidden
}

void CInstagramDialog::LoadViewSkin(const CString& name) {
  const wchar_t* file = kAlbumMainSkin;
  if (name == kViewAllPhoto) file = kAlbumTimelineSkin;
  else if (!IsAlbumListView(name)) {
    // A name that is neither a fixed view nor a known album leaves the loaded skin as it is.
    if (FindKnownAlbum(name) == nullptr) return;
    file = kAlbumPhotosSkin;
  }
  ClearBkImages();
  if (!m_wrapper.Load(file, false)) return;
  // The paint manager must let go of the old control tree before it gets the new root. The
  // notifier is added again after Init, and the fallback menu is pointed at the new root, because
  // its previous one belonged to the replaced skin.
  m_pm.Detach();
  m_pm.Init(m_hWnd);
  m_pm.AttachRoot(m_wrapper.GetRoot());
  m_pm.AddNotifier(this);
  if (m_menu) m_menu->SetManager(&m_pm, m_wrapper.GetRoot());
  if (CUIControl* root = m_wrapper.GetRoot()) {
    RECT client{0, 0, 0, 0};
    ::GetClientRect(m_hWnd, &client);
    // No WM_SIZE follows a skin change, so the root is laid out here; AttachView needs the group
    // rectangles right afterwards.
    root->SetPos(client);
  }
  m_pm.Invalidate();
  RefreshFrame();
  PhotoAblumEntry* album = FindKnownAlbum(name);
  // Done after loading, because the buttons are looked up in the new skin.
  if (album != nullptr && album->type == 4) {
    SetVisible(L"BtnViews", false);
    SetVisible(L"BtnPhotoUpload", false);
  }
}

std::shared_ptr<IViewBase> CInstagramDialog::CreateView(const CString& name) {
  if (name == kViewAlbums) return std::make_shared<CViewInstagramList>();
  if (name == kViewSharedAlbums) return std::make_shared<CViewShareInstagramList>();
  if (name == kViewHotAlbums) return std::make_shared<CViewHotInstagramList>();
  if (name == kViewAllPhoto) return std::make_shared<CViewAllPictureList>();
  // Any other name must be the id of an album the model knows. A null result leaves SwitchView
  // with a current name but no view, and users of GetCurrentView have to expect that.
  if (name == kViewNull || name.IsEmpty() || FindKnownAlbum(name) == nullptr) return nullptr;
  return std::make_shared<CViewPhotoList>();
}

void CInstagramDialog::AttachView(const CString& name) {
  auto it = m_views.find(name);
  if (it == m_views.end()) return;
  const wchar_t* groupName = IsAlbumListView(name) ? kMainGroup : name == kViewAllPhoto ? kTimelineGroup : kPhotoGroup;
  // If the skin lacks the group, the view stays in m_views without having been created.
  if (CUIControl* group = FindControl(groupName)) {
    it->second->Create(group->GetPos(), m_hWnd, this);
    if (!IsFixedView(name))
      if (auto* photos = dynamic_cast<CViewPhotoList*>(it->second.get())) photos->SetAlbum(name);
  }
  UpdateTitle(name);
}

void CInstagramDialog::UpdateOperatesButton(IViewBase& view) {
  std::vector<CString> keys;
  view.GetSelectedKeys(keys);
  // The button is usable only while at least one item is selected.
  SetEnabled(L"BtnOperates", !keys.empty());
}

void CInstagramDialog::UpdateTitle(const CString& name) {
  // Does nothing for a name without a built view, so AttachView may call it only after the view is
  // in the table.
  auto it = m_views.find(name);
  if (it == m_views.end()) return;
  IViewBase& view = *it->second;
  if (IsAlbumListView(name)) {
    SetText(L"BtnReturnInstagram", name == kViewSharedAlbums ? L"共享相册"
                                   : name == kViewHotAlbums  ? L"热门相册"
                                                             : L"个人相册");
    SetVisible(L"BtnNewInstagram", name != kViewHotAlbums);
    // Album lists have neither a subtitle nor a count, so the rest is skipped for them.
    return;
  }
  if (name == kViewAllPhoto) {
    // The all-pictures collection is kept as an album entry of its own (no id, no name, the
    // new-album type), which is no personal album: its view is captioned as the tree names it.
    SetText(L"BtnReturnInstagram", L"所有照片");
    SetText(L"LblSubTitle", L"");
  } else if (PhotoAblumEntry* album = FindKnownAlbum(name)) {
    SetText(L"LblSubTitle", album->name.GetString());
    // Type 0 is captioned as shared and type 7 as hot; every other type counts as personal.
    if (album->type == 0) {
      SetText(L"BtnReturnInstagram", L"共享相册");
      RecordAlbumPageStat(606);
    } else if (album->type == 7) {
      SetText(L"BtnReturnInstagram", L"热门相册");
    } else {
      SetText(L"BtnReturnInstagram", L"个人相册");
      RecordAlbumPageStat(604);
    }
  }
  // Only lists of this control type have a picture count and a grouping. A count of 12 is shown as
  // "12 张".
  if (auto* all = dynamic_cast<CAllPictureListCtrl*>(view.GetListCtrl().get())) {
    CString count;
    count.Format(L"%d 张", all->GetItemCount(1, 1));
    SetText(L"LblFileCount", count.GetString());
    OnGroupModeChanged(all->GetGroupGranularity());
  }
  UpdateOperatesButton(view);
}

void CInstagramDialog::InitViews(int mode) {
  // Runs only while no view is current, so a second call cannot replace views in use.
  if (m_current != kViewNull) return;
  for (const wchar_t* name : {kViewAlbums, kViewSharedAlbums}) {
    auto view = CreateView(name);
    if (!view) continue;
    m_views[name] = view;
    // Both lists take their rectangle from the main group, so they are created before SwitchView
    // below may load a different skin.
    if (CUIControl* group = FindControl(kMainGroup)) view->Create(group->GetPos(), m_hWnd, this);
    view->Show(false, false);
  }
  SwitchView(mode == 3 ? kViewSharedAlbums : kViewAllPhoto, false);
}

bool CInstagramDialog::TrimViews(const CString& name) {
  // Views already queued for closing do not count against the limit. With two names waiting, a
  // victim is sought once the table holds at least three more views than kLiveViewLimit. A call
  // picks one victim at most.
  if (m_views.size() > m_closing.size() + kLiveViewLimit) {
    // Only views of albums the model still knows are closed this way (one whose album went
    // is closed when the tree hears of it). Such a view is passed over, not taken as the
    // victim: it would be chosen again at every switch and no view would ever be closed.
    auto candidate = [this](const CString& n) {
      return !IsFixedView(n) && m_views.count(n) != 0 &&
             std::find(m_closing.begin(), m_closing.end(), n) == m_closing.end() && FindKnownAlbum(n) != nullptr;
    };
    CString victim;
    // New names are pushed at the front, so walking from the back finds the view left longest ago.
    for (auto it = m_recent.rbegin(); it != m_recent.rend() && victim.IsEmpty(); ++it)
      if (candidate(*it)) victim = *it;
    // Catches views that are in the table but not among the recent ones, such as those left
    // through GoBack. This may pick the view about to be shown; SwitchView takes that one out of
    // the closing queue again.
    for (auto it = m_views.begin(); it != m_views.end() && victim.IsEmpty(); ++it)
      if (candidate(it->first)) victim = it->first;
    if (!victim.IsEmpty())
      SendPageText<kDialogCloseViewMessage>(m_hWnd, victim, false);
  }
  bool found = false;
  // The result tells whether the name was among the recent views, not whether a view was closed.
  EraseFirst(m_recent, name, &found);
  return found;
}

// Each tab of the main window shows the page in a mode of its own, and the recent views are
// those of both: a view the tree of this mode does not list is not stepped back to (the own
// albums' tab would show the shared albums, with no entry of the tree chosen).
bool CInstagramDialog::ListedInMode(const CString& name) const {
  // Modes other than 2 and 3 list every view.
  if (m_mode != 2 && m_mode != 3) return true;
  if (name == kViewAllPhoto || name == kViewAlbums) return m_mode == 2;
  if (name == kViewSharedAlbums || name == kViewHotAlbums) return m_mode == 3;
  const PhotoAblumEntry* album = FindKnownAlbum(name);
  if (album == nullptr) return false;
  // Both sides must agree. In mode 3 a type 7 album gives true == true and is listed, while a type
  // 2 album gives false == true and is not; in mode 2 the results are reversed.
  return (album->type == 0 || album->type == 7) == (m_mode == 3);
}

bool CInstagramDialog::GoBack(const CString& name) {
  // Takes the view being left out of the recent ones, otherwise the search below could lead
  // straight back to it.
  const bool result = TrimViews(name);
  if (auto current = GetCurrentView()) current->Show(false, false);
  // Used when no recent view belongs to the current mode: the shared list in mode 3, the personal
  // list otherwise.
  CString target = m_mode == 3 ? CString(kViewSharedAlbums) : CString(kViewAlbums);
  const auto recent = std::find_if(m_recent.begin(), m_recent.end(), [this](const CString& n) { return ListedInMode(n); });
  if (recent != m_recent.end()) target = *recent;
  // The view being left stays in the table but is not pushed onto the recent views.
  m_current = kViewNull;
  SwitchView(target, true);
  return result;
}

bool CInstagramDialog::LeaveAlbumView(const CString& xid, int type) {
  PhotoAblumEntry* album = FindKnownAlbum(xid);
  // Stays put if the album is still known but has another type. An album already gone from the
  // model passes, so its view can be left after a deletion.
  if (album != nullptr && album->type != type) return false;
  const bool result = TrimViews(xid);
  if (auto current = GetCurrentView()) current->Show(false, false);
  m_current = kViewNull;
  SwitchView(type == 0 ? kViewSharedAlbums : type == 7 ? kViewHotAlbums : kViewAlbums, true);
  return result;
}

// ---- the closing queue ----

void CInstagramDialog::QueueClose(const CString& name) {
  // Names without a built view are ignored and a name is queued once. Setting a timer with an id
  // already running restarts it, so each further short-queue request postpones the sweep by
  // another 2000 ms.
  if (m_views.count(name) == 0) return;
  if (std::find(m_closing.begin(), m_closing.end(), name) == m_closing.end()) m_closing.push_back(name);
  if (m_closing.size() >= kManyClosing) SetTimer(m_hWnd, kCloseViewsWaitTimer, kCloseWaitMs, nullptr);
  else SetTimer(m_hWnd, kCloseViewsTimer, kCloseDelayMs, nullptr);
}

void CInstagramDialog::OnCloseTimer(UINT_PTR id) {
  // Window timers repeat until killed; each run here is a single shot that is set again below if
  // needed.
  KillTimer(m_hWnd, id);
  if (id == kCloseViewsWaitTimer) {
    // While many wait, close them in steps so that the queue drains whatever its length.
    if (m_closing.size() >= kManyClosing) {
      const CString name = m_closing.front();
      m_closing.pop_front();
      auto it = m_views.find(name);
      // The current view is taken off the queue but not destroyed.
      if (it != m_views.end() && name != m_current) {
        // The local pointer keeps the view alive after it leaves the table. Erasing before Destroy
        // means that messages raised during destruction no longer find it there.
        auto view = it->second;
        m_views.erase(it);
        view->Destroy();
      }
    }
    // With five names waiting, three ticks 500 ms apart bring the queue to two, and the other
    // timer closes those together 1000 ms later.
    if (m_closing.size() >= kManyClosing) SetTimer(m_hWnd, kCloseViewsWaitTimer, kCloseWaitMs, nullptr);
    else if (!m_closing.empty()) SetTimer(m_hWnd, kCloseViewsTimer, kCloseAfterWaitMs, nullptr);
    return;
  }
  // The front is read afresh each round, so names added while a view is being destroyed are
  // handled as well.
  while (!m_closing.empty()) {
    const CString name = m_closing.front();
    m_closing.pop_front();
    auto it = m_views.find(name);
    if (it == m_views.end() || name == m_current) continue;
    auto view = it->second;
    m_views.erase(it);
    view->Destroy();
  }
}

// ---- IMainWnd ----

CUIControl* CInstagramDialog::GetViewGroup() {
  // Names that are neither an album list nor the all-pictures view get the photo group, kViewNull
  // included.
  if (IsAlbumListView(m_current)) return FindControl(kMainGroup);
  return FindControl(m_current == kViewAllPhoto ? kTimelineGroup : kPhotoGroup);
}

CUIMenuButton* CInstagramDialog::GetMenuButton(bool rightClick) {
  // A menu button defined by the skin takes precedence. The fallback is owned by the dialog and is
  // null before OnInitDialog and after WM_DESTROY, so the pointer should not be kept.
  if (auto* skinned = dynamic_cast<CUIMenuButton*>(FindControl(rightClick ? L"MenuRightClick" : L"MenuToolbar")))
    return skinned;
  return m_menu.get();
}

void CInstagramDialog::OnGroupModeChanged(int mode) {
  // The count and its separator appear only in mode 0.
  SetVisible(L"ImageToolbarSep", mode == 0);
  SetVisible(L"LblFileCount", mode == 0);
  SetText(L"BtnViews", CAlbumMenuBuilder::GetGroupModeName(mode).GetString());
  // The rectangle stays the same; setting it again lays out the bar after the changes of text and
  // visibility.
  if (CUIControl* bar = FindControl(L"BarTitle")) bar->SetPos(bar->GetPos());
}

// ---- messages ----

void CInstagramDialog::OnEmptyLink(int link, int index) {
  auto current = GetCurrentView();
  if (!current) return;
  if (auto* photos = dynamic_cast<CViewPhotoList*>(current.get())) {
    // The add-photos link has two targets: index 1 adds from the net disk, any other index goes to
    // AddNew.
    if (link == kLinkAddPhotos && index == 1) photos->AddFromNetDisk();
    else if (link == kLinkAddPhotos || link == kLinkNewAlbumDrop) photos->AddNew();
    else if (link == kLinkPhoneApp) {
      RecordAlbumPageStat(247);
      // The callback is optional; the click is counted even when none is set.
      if (const auto& open = GetPhotoAblumModel().Environment().openPhoneInstaller) open(m_hWnd);
    }
    return;
  }
  if (link == kLinkNewAlbum && dynamic_cast<CViewInstagramList*>(current.get()) != nullptr) current->AddNew();
}

LRESULT CInstagramDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Held for the whole call, so the view survives a switch or close that one of the branches sets
  // off.
  auto current = GetCurrentView();
  switch (msg) {
    case WM_SIZE:
      return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
    case WM_SHOWWINDOW:
      for (auto& [name, view] : m_views) view->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
      break;
    case WM_TIMER:
      if (wParam == kCloseViewsTimer || wParam == kCloseViewsWaitTimer) {
        OnCloseTimer(wParam);
        return 0;
      }
      break;
    case WM_DESTROY: {
      // The base class goes first and its result is kept; the menu and the views are taken down
      // after that.
      const LRESULT result = CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
      if (m_menu) {
        m_menu->CloseMenu();
        m_menu->RemoveAll();
        m_menu.reset();
      }
      m_recent.clear();
      m_closing.clear();
      // The table is emptied before any view is destroyed, so GetCurrentView returns null for
      // messages that arrive meanwhile.
      auto views = std::move(m_views);
      m_views.clear();
      for (auto& [name, view] : views) view->Destroy();
      // View switches and closes the tree posted and this window will not see: their names are freed.
      MSG queued{};
      while (PeekMessageW(&queued, GetHWND(), kDialogSwitchViewMessage, kDialogSwitchViewMessage, PM_REMOVE))
        TakePageText<kDialogSwitchViewMessage>(static_cast<std::uintptr_t>(queued.lParam));
      while (PeekMessageW(&queued, GetHWND(), kDialogCloseViewMessage, kDialogCloseViewMessage, PM_REMOVE))
        TakePageText<kDialogCloseViewMessage>(static_cast<std::uintptr_t>(queued.lParam));
      return result;
    }
    case kViewHostSizeMessage:
      // Hidden views are resized too, so they already fit when they are shown again.
      for (auto& [name, view] : m_views)
        view->OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
                     HIWORD(static_cast<DWORD_PTR>(lParam)));
      return 0;
    case kViewRowsChangedMessage:
      if (current) current->RefreshThumbs(wParam, lParam);
      return 0;
    case WM_LIST_SELCHANGED:
      if (current) {
        current->OnSelChanged(wParam, lParam);
        UpdateOperatesButton(*current);
      }
      return 0;
    case kViewOpenItemMessage: {
      if (!current) return 0;
      // The rows may have moved since the list posted the open: the row it names now.
      const auto list = current->GetListCtrl();
      const int row = list ? list->TakeOpenedRow(wParam, lParam) : static_cast<int>(lParam);
      // A negative row means there is nothing left to open.
      if (row < 0) return 0;
      // A zero result from OpenItem on an album list leads on to the album's own view; the row key
      // serves as the view name and must be a known album.
      if (current->OpenItem(static_cast<int>(wParam), row) == 0 && IsAlbumListView(m_current) && list) {
        const CString xid = list->GetRowKey(row);
        if (!xid.IsEmpty() && FindKnownAlbum(xid) != nullptr) SwitchView(xid, true);
      }
      return 0;
    }
    case WM_LIST_RENAME_DONE: {
      if (!current) return 1;
      const auto info = TakeListRename(wParam);
      // Without a rename record the view is still told, with a null pointer.
      if (info == nullptr) return current->OnItemRenamed(nullptr, lParam);
      // Sent while the edit reports its end, so it still knows whether Esc ended it.
      IViewBase::RenameRecord record{info->row, info->column, info->newText, GetInPlaceEdit()->IsCancelled() != FALSE};
      return current->OnItemRenamed(&record, lParam);
    }
    case WM_LIST_CONTEXT_MENU:
      if (current)
        current->OnContextMenu(reinterpret_cast<HWND>(wParam),
                               POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_LIST_COMMAND:
      if (current) current->OnCommand(static_cast<int>(wParam), lParam);
      return 0;
    case WM_LIST_EDIT_LABEL:
      if (current) current->OnLabelEdit(wParam, lParam);
      return 0;
    case kDialogSwitchViewMessage: {
      // The text is taken before it is examined, so an empty name is consumed as well.
      const auto name = TakePageText<kDialogSwitchViewMessage>(static_cast<std::uintptr_t>(lParam));
      if (name && !name->text.IsEmpty()) SwitchView(name->text, false);
      return 0;
    }
    case WM_LIST_LINKCLICK: {
      // Taken even when there is no current view, since the key travels with the message and would
      // otherwise stay behind.
      const auto link = TakeListGroupKey(static_cast<std::uintptr_t>(lParam));
      if (current && link)
        if (auto* all = dynamic_cast<CAllPictureListCtrl*>(current->GetListCtrl().get()))
          all->ShowMoreLines(static_cast<int>(wParam), link->key, kMoreLinesPerClick);
      return 0;
    }
    case WM_LIST_EMPTYPARTCLICK:
      OnEmptyLink(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case kViewHeaderMessage:
      UpdateTitle(m_current);
      return 0;
    case kDialogCloseViewMessage:
      if (const auto name = TakePageText<kDialogCloseViewMessage>(static_cast<std::uintptr_t>(lParam))) QueueClose(name->text);
      return 0;
    case kDialogAddNewMessage:
      if (current) current->AddNew();
      return 0;
    default:
      break;
  }
  return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CInstagramDialog::Notify(TNotifyUI& msg) {
  auto current = GetCurrentView();
  if (msg.Type == NotifyClick) {
    if (Named(msg, L"BtnReturnInstagram")) {
      // Handled before the check for a current view, so the button also works for a known album
      // whose view could not be built. Types 0 and 7 return to their own lists, types 2 to 4 to
      // the personal one; for other types or an unknown name the click has no effect.
      if (PhotoAblumEntry* album = FindKnownAlbum(m_current)) {
        if (album->type == 0) SwitchView(kViewSharedAlbums, true);
        else if (album->type == 7) SwitchView(kViewHotAlbums, true);
        else if (album->type >= 2 && album->type <= 4) SwitchView(kViewAlbums, true);
      }
      return;
    }
    if (!current) return;
    // The left and bottom edges of the button place its menu directly below it.
    const RECT pos = msg.pSender != nullptr ? msg.pSender->GetPos() : RECT{0, 0, 0, 0};
    if (Named(msg, L"BtnNewInstagram")) current->AddNew();
    else if (Named(msg, L"BtnOperates")) current->ShowOperationsMenu(msg.pSender, pos.left, pos.bottom);
    else if (Named(msg, L"BtnViews")) current->ShowViewsMenu(msg.pSender, pos.left, pos.bottom);
    else if (Named(msg, L"BtnPhotoUpload")) current->ShowAddMenu(msg.pSender, pos.left, pos.bottom);
    else if (Named(msg, L"BtnMoreOperate")) current->ShowMoreMenu(msg.pSender, pos.left, pos.bottom);
    else if (Named(msg, L"BtnRefresh")) current->Refresh();
  } else if (msg.Type == NotifyMenuCommand) {
    if (current) current->OnCommand(static_cast<int>(msg.wParam), msg.lParam);
  } else if (msg.Type == NotifyGroupResize) {
    // The rectangle of the view comes from the group, so the view is laid out again when one of
    // the three groups changes size.
    if (current && (Named(msg, kMainGroup) || Named(msg, kPhotoGroup) || Named(msg, kTimelineGroup)))
      current->Relayout();
  }
}

BOOL CInstagramDialog::PreTranslateMessage(MSG* msg) {
  // A disabled window, as under a modal dialog, must not take wheel or key input meant for the
  // window in front.
  if (m_hWnd == nullptr || !IsWindowEnabled(m_hWnd)) return FALSE;
  if (msg->message != WM_MOUSEWHEEL && msg->message != WM_KEYDOWN) return FALSE;
  auto current = GetCurrentView();
  if (!current) return FALSE;
  auto list = current->GetListCtrl();
  if (!list) return FALSE;
  // TRUE means the list has used the message, and it is then not dispatched further.
  return list->PreTranslateMessage(msg);
}

}  // namespace skydesk
