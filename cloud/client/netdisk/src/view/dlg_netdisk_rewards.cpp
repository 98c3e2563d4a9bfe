// The net-disk view's reward tasks (the pane at the right edge, the tip, the prize dialog)
// and its new-user guide (the list's corner, the page turn, the guide page and its script).
#include <algorithm>
#include <cwchar>

#include "../net_paths.h"
#include "netdisk/dlg_netdisk.h"
#include "netdisk/reward_task_channel.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/skin_manager.h"
#include "win/user.h"

namespace {

using netdisk_paths::Lower;
using netdisk_paths::TrimSlashes;

// Both sizes are in pixels. PositionGuideButtons centres the cover in the list area, and the
// category page takes its right and bottom edges from the cover's corner too, so changing the
// cover's size moves the categories as well.
constexpr int kCoverWidth = 600, kCoverHeight = 320;
constexpr int kPlayWidth = 184, kPlayHeight = 42;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The guide's pictures on its controls; a picture the skin lacks leaves the control's text.
// A button's picture is its strip of four states (normal, hot, pushed, disabled), whatever
// its name says. A picture that carries its own marks replaces the caption; a plain plate
// (`caption` set) keeps it, drawn in white.
void DressGuideControl(CUIControl* control, const netdisk::GuideImageLookup& images, const wchar_t* name,
                       bool caption = false) {
  TUIImageInfo image;
  // A missing control, an unset lookup and a picture without pixels all end here with the control
  // untouched, so captions given at creation remain as the fallback.
  if (control == nullptr || !images || !images(name, image) || image.pImage == nullptr) return;
  if (auto* button = dynamic_cast<CUIButton*>(control)) {
    // The count is set before SetImage, overriding whatever the lookup filled in, because the
    // button picks its state's picture by it.
    image.nFrameCount = 4;
    button->SetImage(image);
    if (!caption) {
      button->SetText(L"");
      return;
    }
    TUIFontInfo font;
    // The colour is assigned after the skin's font is read, so the caption is white even when no
    // skin manager is there to supply the font.
    if (CSkinManager* skin = GetSkinManager()) skin->GetFont(L"white", font);
    font.crText = RGB(255, 255, 255);
    button->SetTextStyles(font, font, font, font);
  } else if (auto* label = dynamic_cast<CUILabel*>(control)) {
    label->SetImage(image.pImage);
  }
}

// The fallback applies under the same conditions in which DressGuideControl leaves a control's
// picture alone, so the slot then has a size chosen for the bare control.
SIZE GuidePictureSize(const netdisk::GuideImageLookup& images, const wchar_t* name, SIZE fallback) {
  TUIImageInfo image;
  if (!images || !images(name, image) || image.pImage == nullptr) return fallback;
  return SIZE{netdisk::GuideCellWidth(image), netdisk::GuideImageHeight(image)};
}

}  // namespace

// Ownership passes to the caller. SetupRewardsAndGuide keeps the channel in m_pRewardChannel next
// to the manager built on it, and copes with a null result by going without reward tasks.
std::unique_ptr<netdisk::IRewardTaskChannel> INetDiskViewHost::MakeRewardChannel() {
  return std::make_unique<netdisk::CRewardTaskChannel>();
}

// Both lambdas capture the host, so a GuideSetting must not be used after the host is gone. Every
// one handed out reads and writes the same m_nShowGuide; ShowEmptyState treats the value 1 as on.
netdisk::GuideSetting INetDiskViewHost::ShowGuideSetting() {
  return netdisk::GuideSetting{[this] { return m_nShowGuide; }, [this](int value) { m_nShowGuide = value; }};
}

// Returns null when the view is itself a top-level window, since GA_ROOT then yields the view.
// Callers that post to the main window must therefore test the result.
HWND INetDiskViewHost::MainWindow(HWND view) {
  HWND top = view != nullptr ? GetAncestor(view, GA_ROOT) : nullptr;
  return top == view ? nullptr : top;
}

void CDlgNetDisk::SetupRewardsAndGuide() {
  const HWND main = m_pHost->MainWindow(m_hWnd);
  // m_pRewardTasks is a plain pointer in both cases: it borrows the session's manager, or points
  // into m_pOwnRewardTasks when the session has none. If neither exists it stays null and no pane
  // is made, which is why the other reward methods test m_pRewardPane first.
  m_pRewardTasks = m_pHost->SessionRewardTasks();
  if (m_pRewardTasks == nullptr) {
    m_pRewardChannel = m_pHost->MakeRewardChannel();
    if (m_pRewardChannel) {
      m_pOwnRewardTasks = std::make_unique<netdisk::CRewardTaskMgr>(*m_pRewardChannel);
      m_pRewardTasks = m_pOwnRewardTasks.get();
    }
  }
  if (m_pRewardTasks != nullptr) {
    m_pRewardPane = std::make_unique<netdisk::CRewardPane>(m_hWnd, main, *m_pRewardTasks);
    // The handlers set here capture this, so the pane must not call them once the view is
    // destroyed.
    m_pRewardPane->SetPrizeRunner(
        [this](netdisk::CDlgPrizeInfo& dialog, HWND owner) { return m_pHost->RunPrizeDialog(dialog, owner); });
    m_pRewardPane->SetTaskButtonHandler([this](bool shown) { UpdateTaskButton(shown); });
    m_pRewardPane->SetTipRequester([this](int taskId) { ShowTaskTipFor(taskId); });
    m_pRewardPane->SetSpaceRefresher([this] { m_binding.RefreshUserInfo(); });
    // The two openers are set only if the host can carry them out; otherwise the pane is left
    // without that handler.
    if (m_pHost->CanOpenPhoneInstaller())
      m_pRewardPane->SetPhoneAppOpener([this] { m_pHost->OpenPhoneInstaller(m_hWnd); });
    if (m_pHost->CanOpenPictureBackup()) m_pRewardPane->SetPhotoBackupOpener([this] { m_pHost->OpenPictureBackup(); });
    // The task list as the service has it, once the window's messages run.
    PostMessageW(m_hWnd, netdisk::WM_REQUEST_REWARD_TASKS, 0, 0);
  }
  // The picture lookup has to be stored before CreateGuideControls runs, because every control
  // there is dressed from it.
  m_guideImages = m_pHost->GuideImages();
  m_pGuidePage = std::make_unique<netdisk::CGuidePage>(m_hWnd, main, m_pHost->ShowGuideSetting(), m_guideImages);
  CreateGuideControls();
  UpdateTaskButton(false);  // until the service's list says a task is open
}

void CDlgNetDisk::CreateGuideControls() {
  // Hidden until the guide page replaces the list; ShowEmptyState places and shows them.
  AddLabel(kGuideCover, 0, 0, 0, 0);
  AddLabel(kGuideLabel, 0, 0, 0, 0);
  AddAnimation(kGuideAnimation, 0, 0, 0, 0);
  // These captions are what the user sees if the skin lacks the picture; dressing a button without
  // the caption flag clears its text.
  AddButton(kGuidePlay, 0, 0, 0, 0, L"播放引导");
  AddButton(kGuideSkip, 0, 0, 0, 0, L"跳过");
  AddButton(kGuideReplay, 0, 0, 0, 0, L"重新播放");
  AddButton(kGuideFinish, 0, 0, 0, 0, L"完成");
  DressGuideControl(GetControl(kGuideCover), m_guideImages, L"user_guide.png");
  DressGuideControl(GetControl(kGuidePlay), m_guideImages, L"btn_play_guide.png");
  DressGuideControl(GetControl(kGuideSkip), m_guideImages, L"btn_end_play_guide.png");
  DressGuideControl(GetControl(kGuideLabel), m_guideImages, L"user_guide\\finish_figure.png");
  DressGuideControl(GetControl(kGuideFinish), m_guideImages, L"user_guide\\btn_finish_button.png", true);
  DressGuideControl(GetControl(kGuideReplay), m_guideImages, L"user_guide\\btn_finish_replay.png");
  for (int id : {kGuideCover, kGuideLabel, kGuideAnimation, kGuidePlay, kGuideSkip, kGuideReplay, kGuideFinish})
    SetControlVisible(id, false);
  // The recycle bin's and the category root's empty states.
  AddButton(kRecycleEntry, 0, 0, 0, 0, L"进入回收站");
  DressGuideControl(GetControl(kRecycleEntry), m_guideImages, L"enter_trash.png", true);
  AddLabel(kCategoryInfo, 0, 0, 0, 0);
  AddLabel(kCategoryLine, 0, 0, 0, 0);
  DressGuideControl(GetControl(kCategoryInfo), m_guideImages, L"image_catagory_info.png");
  DressGuideControl(GetControl(kCategoryLine), m_guideImages, L"image_category_line.png");
  static const struct {
    const wchar_t *text, *button, *label;
  } kCategories[] = {{L"文档", L"btn_bi_doc.png", L"image_doc_txt.png"},
                     {L"图片", L"btn_bi_pic.png", L"image_pic_txt.png"},
                     {L"音乐", L"btn_bi_music.png", L"image_music_txt.png"},
                     {L"视频", L"btn_bi_video.png", L"image_video_txt.png"}};
  // Capped at four because kCategories has four rows. Captions and pictures go by index, not by
  // the folders' names, so with two folders only the first two rows get controls.
  const size_t categories = std::min<size_t>(m_binding.GetCategoryFolders().size(), 4);
  for (size_t i = 0; i < categories; ++i) {
    AddButton(kCategoryFirst + static_cast<int>(i), 0, 0, 0, 0, kCategories[i].text);
    AddLabel(kCategoryTextFirst + static_cast<int>(i), 0, 0, 0, 0, kCategories[i].text);
    DressGuideControl(GetControl(kCategoryFirst + static_cast<int>(i)), m_guideImages, kCategories[i].button);
    DressGuideControl(GetControl(kCategoryTextFirst + static_cast<int>(i)), m_guideImages, kCategories[i].label);
  }
  SetControlVisible(kRecycleEntry, false);
  // This walks the numeric range from kCategoryInfo to the last category text, and ShowEmptyState
  // does the same. Any control given an id inside that range is hidden here and then appears with
  // the category page.
  for (int id = kCategoryInfo; id < kCategoryTextFirst + 4; ++id) SetControlVisible(id, false);
}

// Returns 2 for the recycle bin, 3 for the category root and 0 for any other path, where the list
// or the guide is shown. ShowEmptyState compares against these numbers directly.
int CDlgNetDisk::EmptyPlaceShown() {
  const std::wstring shown = CurrentPath();
  if (m_binding.IsRecycleBinPath(shown)) return 2;
  if (desk::IsCategoryRootPath(shown)) return 3;
  return 0;
}

CUIAnimation* CDlgNetDisk::GuideAnimation() { return dynamic_cast<CUIAnimation*>(GetControl(kGuideAnimation)); }

// ---- the reward tasks -------------------------------------------------------------------

RECT CDlgNetDisk::GetTaskListRect() {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  return netdisk::TaskListRect(client);
}

RECT CDlgNetDisk::GetListAreaRect() {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  // A left edge of zero or less is passed as -1 rather than as a position. The result is in client
  // coordinates.
  return netdisk::ListAreaRect(client, ListLeft() > 0 ? ListLeft() : -1, IsTaskListShown());
}

bool CDlgNetDisk::IsTaskListShown() const { return m_pRewardPane && m_pRewardPane->IsTaskListShown(); }

LRESULT CDlgNetDisk::OnShowTaskTip(WPARAM show, LPARAM mode) {
  if (!m_pRewardPane) return 0;
  RECT area = GetListAreaRect();
  // The RECT is converted as two points, hence the count of 2, and the null target means the
  // screen. With the client origin at (100, 50), an area starting at (10, 20) becomes one starting
  // at (110, 70).
  MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&area), 2);
  const bool enabled = IsWindowEnabled(m_hWnd) != FALSE;
  if (show != 0 && mode == 2 && enabled) m_wndList.SelectAllItems(false);  // the tip points at the empty list
  m_pRewardPane->OnShowTaskTip(show != 0, static_cast<int>(mode), area, enabled);
  return 0;
}

void CDlgNetDisk::ShowTaskTipFor(int taskId) {
  if (m_pRewardPane) m_pRewardPane->ShowTaskTipFor(taskId, !SelectedPaths().empty());
}

void CDlgNetDisk::FollowTaskTipSelection() {
  // The tip is asked for again only while mode 2 or 3 is up, so a changed selection updates an
  // open tip but never opens one.
  if (m_pRewardPane && (m_pRewardPane->IsTaskTipShown(2) || m_pRewardPane->IsTaskTipShown(3)))
    ShowTaskTipFor(netdisk::kTaskShare);
}

void CDlgNetDisk::UpdateTaskButton(bool show) {
  // The null test also covers the next line: open can be true only with a manager, so the
  // dereference there is not reached without one. An empty task list hides the button whatever the
  // rules say.
  const bool open = m_pRewardTasks && netdisk::RewardPaneRules::TaskButtonVisible(m_pRewardTasks->GetTaskList(), show);
  SetControlVisible(kBtnTasks, open && !m_pRewardTasks->GetTaskList().empty());
}

int CDlgNetDisk::ClaimRewardTask301() {
  if (!m_pRewardPane) return 0;
  // Dereferencing m_pRewardTasks relies on the pane being created only when a manager exists. The
  // view's window and a message id go along for the result.
  return m_pRewardPane->Rules().ClaimRewardTask301(*m_pRewardTasks, m_hWnd, netdisk::WM_TASK301_RESULT);
}

int CDlgNetDisk::ClaimRewardTask305() {
  if (!m_pRewardPane) return 0;
  return m_pRewardPane->Rules().ClaimRewardTask305(*m_pRewardTasks, m_hWnd, netdisk::WM_TASK305_RESULT);
}

void CDlgNetDisk::OnTransfersFinished() {
  // A cut pasted out of the cloud ends once its downloads are over.
  if (!m_mapPastedTargets.empty()) FinishCutMove();
  // The flag makes the claim one-shot: it is cleared before claiming, so later calls do nothing
  // here until an upload is watched again. The cut above is finished regardless of it.
  if (!m_bUploadWatched) return;
  m_bUploadWatched = false;
  ClaimRewardTask301();
}

void CDlgNetDisk::SetTask105State(int state) {
  if (m_pRewardPane) m_pRewardPane->Rules().SetTask105State(state);
}

bool CDlgNetDisk::PrizeCheckPasses() {
  if (!m_pRewardPane || !m_pHost->CanAct() || !IsWindowEnabled(m_hWnd)) return false;
  // A negative key state means the button is held down, so the check fails in the middle of a
  // click or drag.
  if (GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0) return false;
  const netdisk::CDlgTaskTip* tip = m_pRewardPane->Tip();
  if (tip != nullptr && tip->GetHWND() != nullptr && IsWindow(tip->GetHWND())) return false;
  return m_pHost->GetCurrentViewId() == 1;
}

// ---- the new-user guide -----------------------------------------------------------------

bool CDlgNetDisk::IsDiskRootShown() {
  const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
  // Without the empty test, an unset root would equal an empty current path and count as shown.
  return !root.empty() && Lower(TrimSlashes(CurrentPath())) == Lower(root);
}

LRESULT CDlgNetDisk::OnShowGuidePage() {
  if (!m_pGuidePage || m_wndList.GetSafeHwnd() == nullptr) return 0;
  // The picture is taken while the list is still on screen, before the page replaces it. The
  // unique_ptr takes over the raw image and hands it to the guide page.
  std::unique_ptr<Gdiplus::Image> snapshot(m_wndList.CaptureImage(0));
  if (!m_pGuidePage->OnShowGuidePage(m_wndList.GetSafeHwnd(), std::move(snapshot))) return 0;
  m_wndList.ShowCornerAnimation(false, 0);
  UpdateToolbar();  // with the list hidden, what needs its rows is disabled
  return 0;
}

void CDlgNetDisk::StartGuide() {
  CUIAnimation* animation = GuideAnimation();
  if (animation == nullptr) return;
  animation->Stop();
  // Old frames go before the new ones are built, so a replay does not run on top of the previous
  // set.
  animation->ClearFrames();
  netdisk::BuildGuideAnimation(m_guideImages, animation);
  animation->SetVisible(true);
  animation->Play(100);
  for (int id : {kGuideCover, kGuidePlay, kGuideReplay, kGuideFinish, kGuideLabel}) SetControlVisible(id, false);
  SetControlVisible(kGuideSkip, true);
  // Cleared so that ShowEmptyState, finding the animation stopped early, offers the cover and play
  // button instead of the finish page.
  m_bGuideFinished = false;
  // Must follow the visibility changes, because the skip button's place depends on whether the
  // animation is visible.
  PositionGuideButtons();
}

// Only moves controls and never shows or hides them; ids without a control are skipped. It can
// thus run in any state, for hidden controls too.
void CDlgNetDisk::PositionGuideButtons() {
  const RECT area = GetListAreaRect();
  const int w = Width(area), h = Height(area);
  auto place = [this](int id, const RECT& rc) {
    if (CUIControl* control = GetControl(id)) control->SetPos(rc);
  };
  // For an area of 1000 by 600 at the origin the cover is at (200, 140) to (800, 460).
  const int coverX = area.left + (w - kCoverWidth) / 2, coverY = area.top + (h - kCoverHeight) / 2;
  place(kGuideCover, RECT{coverX, coverY, coverX + kCoverWidth, coverY + kCoverHeight});
  // The offsets count from a centred box of 591 by 291, not from the cover. In a 1000 by 600 area
  // this gives 204 + 9 = 213 and 154 + 192 = 346, which falls inside the cover.
  const int playX = area.left + (w - 591) / 2 + 9, playY = area.top + (h - 291) / 2 + 192;
  const RECT play{playX, playY, playX + kPlayWidth, playY + kPlayHeight};
  place(kGuidePlay, play);
  place(kGuideAnimation, area);
  // Over the finish page where its pictures stand (the stage's left at the area's left).
  const SIZE figure = GuidePictureSize(m_guideImages, L"user_guide\\finish_figure.png", SIZE{0, 0});
  place(kGuideLabel, RECT{area.left + (w - figure.cx) / 2, area.top, area.left + (w + figure.cx) / 2,
                          area.top + figure.cy});
  const SIZE finish = GuidePictureSize(m_guideImages, L"user_guide\\btn_finish_button.png", SIZE{50, 24});
  // Anchored to the area's left and bottom, so unlike the cover these two do not move towards the
  // middle as the window widens.
  place(kGuideFinish, RECT{area.left + 215, area.bottom - 78, area.left + 215 + finish.cx, area.bottom - 78 + finish.cy});
  const SIZE replay = GuidePictureSize(m_guideImages, L"user_guide\\btn_finish_replay.png", SIZE{60, 20});
  place(kGuideReplay, RECT{area.left + 270, area.bottom - 28, area.left + 270 + replay.cx, area.bottom - 28 + replay.cy});
  place(kRecycleEntry, RECT{area.left + (w - 150) / 2, (area.top + area.bottom) / 2 + 100, area.left + (w - 150) / 2 + 150,
                            (area.top + area.bottom) / 2 + 142});
  // The categories' area, below the cover's place.
  const RECT b{area.left + (w - 640) / 2 - 12, area.top + (h - 320) / 2 + 10, coverX + 640, coverY + 320};
  place(kCategoryInfo, RECT{b.left, b.top + 5, b.left + 542, b.top + 104});
  const int lineY = b.top + static_cast<int>(0.35 * Height(b));
  place(kCategoryLine, RECT{b.left + 2, lineY, b.right - 2, lineY + 5});
  const int n = static_cast<int>(std::min<size_t>(m_binding.GetCategoryFolders().size(), 4));
  for (int i = 0; i < n; ++i) {
    // The row of 157-pixel columns is centred in b. With four folders and b 672 wide from 168, the
    // margin is (672 - 628) / 2 = 22, so the buttons start at 190, 347, 504 and 661.
    const int left = (Width(b) - 157 * n) / 2 + b.left + 157 * i, top = b.bottom - 160;
    place(kCategoryFirst + i, RECT{left, top, left + 107, top + 108});
    const int textLeft = left + (107 - 34) / 2;
    place(kCategoryTextFirst + i, RECT{textLeft, top + 108 + 5, textLeft + 34, top + 108 + 5 + 17});
  }
  RECT client{};
  GetClientRect(m_hWnd, &client);
  CUIControl* animation = GetControl(kGuideAnimation);
  // The play rectangle is passed in because the skip button's place is worked out from it, the
  // client area and the animation's visibility.
  place(kGuideSkip, netdisk::GuideSkipButtonRect(animation != nullptr && animation->IsVisible(), client, play));
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDlgNetDisk::ShowEmptyState() {
  if (!m_pGuidePage) return;
  const netdisk::GuideSetting setting = m_pHost->ShowGuideSetting();
  // A setting without a getter counts as off.
  const bool guideOn = setting.get && setting.get() == 1;
  const bool root = IsDiskRootShown();
  const bool pageShown = m_pGuidePage->IsPageShown();
  const HWND list = m_wndList.GetSafeHwnd();
  if (list == nullptr) return;
  // The corner invites to the guide while it is there to be opened.
  m_wndList.ShowCornerAnimation(guideOn && !pageShown && root && !IsTaskListShown(), 255);
  const int place = EmptyPlaceShown();
  // The recycle bin and the category root have an empty state of their own, whatever the
  // guide's setting.
  SetControlVisible(kRecycleEntry, place == 2 && m_pHost->HasWebLinks());
  for (int id = kCategoryInfo; id < kCategoryTextFirst + 4; ++id) SetControlVisible(id, place == 3);
  if (place != 0) {
    if (IsWindowVisible(list)) ::ShowWindow(list, SW_HIDE);
    // Stopping the animation also matters later: the guide branch keeps its hands off while
    // IsPlaying is true, so returning to the root finds the still page's controls set up again.
    if (CUIAnimation* animation = GuideAnimation()) {
      animation->Stop();
      animation->SetVisible(false);
    }
    for (int id : {kGuideLabel, kGuidePlay, kGuideSkip, kGuideReplay, kGuideFinish}) SetControlVisible(id, false);
    // The recycle bin's picture takes the guide's cover, which the guide dresses again.
    if (place == 2) DressGuideControl(GetControl(kGuideCover), m_guideImages, L"recycle_intro.png");
    // The cover is left out of the loop above since the recycle bin uses it; it is dressed first
    // and shown after.
    SetControlVisible(kGuideCover, place == 2);
  } else if (!(guideOn && pageShown && root)) {
    // SW_SHOWNA shows the list without activating it. IsWindowVisible is also false while a parent
    // window is hidden, so this block can run for a list that was never hidden itself.
    if (!IsWindowVisible(list)) {
      ::ShowWindow(list, SW_SHOWNA);
      m_wndList.SetDrawEnabled(true, true, false, true);
    }
    if (CUIAnimation* animation = GuideAnimation()) animation->Stop();
    for (int id : {kGuideCover, kGuideLabel, kGuideAnimation, kGuidePlay, kGuideSkip, kGuideReplay, kGuideFinish})
      SetControlVisible(id, false);
  } else {
    if (IsWindowVisible(list)) ::ShowWindow(list, SW_HIDE);
    DressGuideControl(GetControl(kGuideCover), m_guideImages, L"user_guide.png");
    CUIAnimation* animation = GuideAnimation();
    const bool playing = animation != nullptr && animation->IsPlaying();
    const int state = m_bGuideFinished ? 1 : 0;
    // While the animation runs, the controls stay as StartGuide arranged them. Otherwise state 0
    // shows cover, play and skip, and state 1 shows replay, finish and the figure.
    if (!playing) {
      if (animation != nullptr) {
        animation->Stop();
        animation->SetVisible(false);
      }
      SetControlVisible(kGuideCover, state == 0);
      SetControlVisible(kGuidePlay, state == 0);
      SetControlVisible(kGuideSkip, state == 0);
      SetControlVisible(kGuideReplay, state == 1);
      SetControlVisible(kGuideFinish, state == 1);
      SetControlVisible(kGuideLabel, state == 1);
    }
  }
  PositionGuideButtons();
  UpdateToolbar();
  // Read after the branches above have settled the list's visibility. The messages are posted, so
  // their handlers run after this method has returned, not in the middle of the layout.
  const bool listShown = IsWindowVisible(list) != FALSE;
  if (!listShown)
    PostMessageW(m_hWnd, netdisk::WM_SHOW_TASK_LIST, 0, 1);
  else if (m_pRewardPane && m_pRewardPane->TaskListWanted())
    PostMessageW(m_hWnd, netdisk::WM_SHOW_TASK_LIST, 1, 1);
  if (HWND main = m_pHost->MainWindow(m_hWnd)) PostMessageW(main, netdisk::WM_UPDATE_TASK_BUTTON, listShown ? 1 : 0, 0);
}
