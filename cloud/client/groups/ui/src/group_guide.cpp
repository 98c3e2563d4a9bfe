// The join guide: the recommended groups, their logos fetched by the engine, the buttons and
// the join of the checked ones.
#include "groups_ui/group_guide.h"

#include <cwctype>

#include "binding/zeroze_impl.h"
#include "groups/group_manager.h"
#include "groups_ui/group_info_list.h"
#include "ui/button.h"
#include "ui/label.h"

namespace skydesk {

namespace {

constexpr const wchar_t* kTitle = L"加入共享群";
// The buttons are 80 wide, so a step of 101 leaves 21 between them.
constexpr int kButtonStep = 101;
// The button's text: centred both ways, an ellipsis at the end.
constexpr UINT kGroupTextStyle = DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS;
// 0x1 for DT_CENTER, 0x4 for DT_VCENTER and 0x8000 for DT_END_ELLIPSIS.
static_assert(kGroupTextStyle == 0x8005);
constexpr int kIconByState = UIDRAW_STRETCH;

// Stored logo paths and the paths the engine reports both pass through here, so that a difference
// in case alone does not lose a logo.
std::wstring Upper(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// Cuts the text to N - 1 characters and ends it with a zero: "abcdef" into an array of 4 becomes
// "abc". An empty text gives just the zero.
template <size_t N>
void CopyBounded(wchar_t (&to)[N], const std::wstring& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.data(), n, to);
  to[n] = 0;
}

}  // namespace

void BindingGuideEngine::AddObserver(desk::NetDiskViewHandler* handler) { m_binding.AddObserver(handler); }
void BindingGuideEngine::RemoveObserver(desk::NetDiskViewHandler* handler) { m_binding.RemoveObserver(handler); }
void BindingGuideEngine::SetThumbSize(const std::wstring& sizeText) { m_binding.SetThumbSize(sizeText); }
// The requester kGroupGuide marks these pictures as the guide's own.
void BindingGuideEngine::AddThumbItems(const std::vector<skyapi::ThumbRequestRecord>& records) {
  m_binding.GroupEngine().RequestPictures(desk::PictureRequester::kGroupGuide, records);
}

CDlgGroupGuide::CDlgGroupGuide(HWND parent, CCloudCmdGroup& groups, IGroupGuideEngine& engine)
    : CComSkinDialog(kTemplateId, parent), m_groups(groups), m_engine(engine) {}

// OnDestroy normally takes the observer off and clears the flag. This covers a dialog that goes
// without it, so the engine must outlive the dialog.
CDlgGroupGuide::~CDlgGroupGuide() {
  if (m_bObserving) m_engine.RemoveObserver(this);
}

// Null for a button without a group. The pointer leads into m_buttons and holds only until
// OnLogosReady clears that map.
const CloudGroupInfo* CDlgGroupGuide::GroupOf(int buttonId) const {
  auto it = m_buttons.find(buttonId);
  return it == m_buttons.end() ? nullptr : &it->second;
}

size_t CDlgGroupGuide::RecommendedCount() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_recommended.size();
}

bool CDlgGroupGuide::WaitingForLogos() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_bWaitingForLogos;
}

BOOL CDlgGroupGuide::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(kWidth, kHeight, true);
  // Stored before the observer is added, so that a logo reported early finds the window to post
  // to.
  m_hSelf.store(m_hWnd);
  m_engine.AddObserver(this);
  m_bObserving = true;
  // Without a request on its way nothing would ever fill the guide.
  if (m_groups.RequestGuideGroups(m_hWnd) == 0) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  return TRUE;
}

void CDlgGroupGuide::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  const int l = client.left, t = client.top;
  AddLabel(kPicture, l + 60, t + 65, l + 60 + 414, t + 65 + 96);
  for (int id = kFirstGroup; id <= kLastGroup; ++id) {
    // The third button, for example, starts at l + 60 + 2 * 101 = l + 262.
    const int left = l + 60 + (id - kFirstGroup) * kButtonStep;
    CUIButton* button = AddButton(id, left, t + 201, left + 80, t + 201 + 108);
    if (button == nullptr) continue;
    button->SetIconRect(0, 0, 80, 80);
    button->SetOverlayRect(60, 60, 80, 80);
    button->SetTextRect(2, 83, 78, 105);
    button->SetTextStyle(kGroupTextStyle);
    button->SetShowHand(true, false);
    button->SetButtonType(UIBTN_TOGGLE);
    // Checked from the start: confirming the guide joins every group shown unless the user
    // unchecks it.
    button->SetChecked(true);
    // The check mark stays hidden until OnLogosReady gives the button a group.
    button->SetShowOverlay(false);
  }
  AddButton(kJoin, l + 217, t + 335, l + 343, t + 373);
}

void CDlgGroupGuide::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  TUIImageInfo image;
  if (auto* picture = dynamic_cast<CUILabel*>(GetControl(kPicture)); picture != nullptr &&
                                                                      LoadImage(L"NewGroup\\pic.png", image))
    picture->SetImage(image.pImage);
  if (LoadImage(L"NewGroup\\checkbox.png", image, 8)) {
    for (int id = kFirstGroup; id <= kLastGroup; ++id)
      if (auto* button = dynamic_cast<CUIButton*>(GetControl(id))) button->SetOverlay(image);
  }
  if (auto* join = dynamic_cast<CUIButton*>(GetControl(kJoin)); join != nullptr &&
                                                                 LoadImage(L"login_relate\\btn_login.png", image, 4))
    join->SetImage(image);
  SetButtonTextStyles(kJoin, L"login_btn_common", L"login_btn_common", L"login_btn_common", L"login_btn_common");
  for (int id = kFirstGroup; id <= kLastGroup; ++id) SetButtonTextStyles(id, L"default");
}

void CDlgGroupGuide::InitControlTexts() {
  SetControlText(kFrameTitle, kTitle);
  SetControlText(kJoin, L"确定");
}

void CDlgGroupGuide::OnRecommendedGroups(WPARAM success, LPARAM lParam) {
  // The manager's list, by its number: any other number shows, closes and frees nothing.
  const auto list = TakeGroupResult<std::vector<CloudGroupInfo>>(lParam);
  if (list == nullptr) return;
  std::vector<skyapi::ThumbRequestRecord> requests;
  {
    // The notification thread writes the logo files into the list.
    std::lock_guard<std::mutex> hold(m_lock);
    // The groups are copied before the manager's list is emptied on the next line.
    m_recommended.insert(m_recommended.end(), list->begin(), list->end());
    DestroyGroupInfoList(*list);
    if (success == 0 || m_recommended.empty()) {
      // Posting does not wait for the window to handle the message, so it can be done while the
      // lock is held.
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      return;
    }
    m_logoPaths.clear();
    m_logoFiles.clear();
    for (const CloudGroupInfo& group : m_recommended) {
      if (group.logo.empty()) continue;
      // "" for an id that is not one plain file name: such a group gets no logo.
      const std::wstring local = m_groups.GetLogoLocalPath(group.gid + L".jpg");
      if (local.empty()) continue;
      m_logoPaths[Upper(local)] = group.gid;
      // An empty entry means the logo is still awaited. OnThumbnailReady finishes when none is
      // left empty.
      m_logoFiles[group.gid] = L"";
      skyapi::ThumbRequestRecord record{};
      // A logo's size is not known; the engine takes 0 for an empty file, which has no picture.
      record.size = 1;
      CopyBounded(record.localPath, local);
      CopyBounded(record.source, group.logo);
      requests.push_back(record);
    }
    // Set before the requests go out, because OnThumbnailReady drops whatever comes while this is
    // false.
    if (!requests.empty()) m_bWaitingForLogos = true;
  }
  if (requests.empty()) return;
  // Called with the lock released: OnThumbnailReady takes the same mutex, which is not recursive,
  // so an answer from inside this call would block for good.
  m_engine.SetThumbSize(L"256_256");
  m_engine.AddThumbItems(requests);
}

// Leads from the requested path to the group's id and from there to its file entry. With two logos
// asked for, the first answer only fills its entry; the second finds none empty, copies the files
// into the groups and posts one message. Unknown paths are ignored.
void CDlgGroupGuide::OnThumbnailReady(const std::wstring& requestedPath, const std::wstring& file) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_bWaitingForLogos) return;
    auto path = m_logoPaths.find(Upper(requestedPath));
    if (path == m_logoPaths.end()) return;
    auto slot = m_logoFiles.find(path->second);
    if (slot == m_logoFiles.end()) return;
    slot->second = file;
    for (const auto& [gid, stored] : m_logoFiles)
      if (stored.empty()) return;
    // Later answers now stop at the test above, so the message is posted once per list.
    m_bWaitingForLogos = false;
    for (CloudGroupInfo& group : m_recommended) {
      auto got = m_logoFiles.find(group.gid);
      if (got != m_logoFiles.end()) group.logoFile = got->second;
    }
  }
  // The buttons are touched on the window's own thread only, hence a message. After OnDestroy the
  // handle is null and nothing is posted.
  if (HWND self = m_hSelf.load()) PostMessageW(self, WM_GROUP_GUIDE_LOGOS, 0, 0);
}

void CDlgGroupGuide::OnLogosReady() {
  m_buttons.clear();
  m_logos.clear();
  {
    // The groups are copied under the lock, so that the loading of the logo files below does not
    // hold up the notification thread.
    std::lock_guard<std::mutex> hold(m_lock);
    // Groups beyond the number of buttons are not offered.
    for (size_t i = 0; i < m_recommended.size() && i < static_cast<size_t>(kButtons); ++i)
      m_buttons[kFirstGroup + static_cast<int>(i)] = m_recommended[i];
  }
  for (const auto& [id, group] : m_buttons) {
    auto* button = dynamic_cast<CUIButton*>(GetControl(id));
    if (button == nullptr) continue;
    if (!group.logoFile.empty()) {
      std::unique_ptr<Gdiplus::Image> logo(Gdiplus::Bitmap::FromFile(group.logoFile.c_str(), FALSE));
      if (logo != nullptr && logo->GetLastStatus() == Gdiplus::Ok) {
        TUIImageInfo icon;
        icon.pImage = logo.get();
        button->SetIcon(icon, kIconByState);
        // The button has only the bare pointer, so m_logos must keep the image for as long as the
        // button may draw it.
        m_logos.push_back(std::move(logo));
      }
    }
    // A group whose logo is missing or unreadable still gets its name and check mark.
    button->SetText(group.name.c_str());
    button->SetToolTip(group.name.c_str());
    button->SetShowOverlay(true);
  }
  if (UseLayered()) UpdateLayered(-1, true);
}

void CDlgGroupGuide::OnOK() {
  std::vector<std::pair<std::wstring, std::wstring>> joins;
  for (int id = kFirstGroup; id <= kLastGroup; ++id) {
    const CloudGroupInfo* group = GroupOf(id);
    // The buttons without a group are checked too, so the group is tested first.
    if (group == nullptr || GetControl(id) == nullptr || !IsButtonChecked(id)) continue;
    joins.emplace_back(group->gid, group->code);
  }
  // Only queued here: the window closes after this method has returned, with the join request
  // already made.
  PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  if (!joins.empty()) m_groups.JoinGroups(joins);
}

void CDlgGroupGuide::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    case kJoin:
      OnOK();
      break;
    case kFrameClose:
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      break;
    // Clicks on the group buttons need nothing here, since OnOK reads their checked state.
    default:
      break;
  }
}

LRESULT CDlgGroupGuide::HitTest(LPARAM lParam) {
  // Screen coordinates are negative on a monitor left of or above the main one. Without the cast
  // to short, -10 would be read as 65526.
  POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ScreenToClient(m_hWnd, &pt);
  RECT band{0, 0, 0, 0};
  GetClientRect(m_hWnd, &band);
  band.bottom = band.top + kDragBand;
  // HTCAPTION lets Windows drag the dialog by its top band. Buttons there are left out, or they
  // would lose their clicks.
  if (PtInRect(&band, pt) && dynamic_cast<CUIButton*>(FindControlAt(pt)) == nullptr) return HTCAPTION;
  return HTCLIENT;
}

LRESULT CDlgGroupGuide::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GROUP_GUIDE_GROUPS:
      OnRecommendedGroups(wParam, lParam);
      return 0;
    case WM_GROUP_GUIDE_LOGOS:
      OnLogosReady();
      return 0;
    case WM_NCHITTEST:
      return HitTest(lParam);
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CDlgGroupGuide::OnClose() {
  // The guide ends with 1 however it is closed.
  if (!m_bClosing) {
    // Set before EndDialog, so that a close arriving meanwhile goes to the base class and does not
    // end the dialog twice.
    m_bClosing = true;
    EndDialog(1);
    return;
  }
  CComSkinDialog::OnClose();
}

void CDlgGroupGuide::OnDestroy() {
  // Cleared first, so that a logo reported while the window goes down is not posted to it.
  m_hSelf.store(nullptr);
  if (m_bObserving) m_engine.RemoveObserver(this);
  m_bObserving = false;
  MSG queued{};  // a list that came as the guide closed is not shown
  // Each queued message carries only the number of a list. Taking it here keeps the list from
  // staying held with nobody left to claim it.
  while (m_hWnd != nullptr && PeekMessageW(&queued, m_hWnd, WM_GROUP_GUIDE_GROUPS, WM_GROUP_GUIDE_GROUPS, PM_REMOVE))
    TakeGroupResult<std::vector<CloudGroupInfo>>(queued.lParam);
  CComSkinDialog::OnDestroy();
}

}  // namespace skydesk
