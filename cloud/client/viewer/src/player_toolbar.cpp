// The player toolbar and the subtitle conversion.
#include "viewer/player_toolbar.h"

#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "binding/virtual_paths.h"
#include "binding/zeroze_impl.h"
#include "dialogs/com_skin_dialog.h"
#include "engine_reports.h"
#include "foundation/path_util.h"
#include "netdisk/cloud_dir_local.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/skin_manager.h"
#include "ui/slider.h"
#include "win/filepick.h"
#include "win/text.h"
#include "win/user.h"
#include "win/fs_path.h"

namespace {

// The converted subtitle keeps this one fixed name in the work folder, and SetSubtitles is handed
// the bare name, not the path. A new choice therefore takes the place of the last one.
constexpr const wchar_t* kSubtitleName = L"test.srt";
constexpr const wchar_t* kBadSubtitleText = L"字幕文件格式不正确";
constexpr const wchar_t* kChoiceCaption = L"Vexa云盘";
constexpr const wchar_t* kCloudSubtitlePrompt = L"请选择字幕文件：";
constexpr const wchar_t* kSubtitleExtensions = L".srt;.ass";
// The arrows move the seek slider by this many steps.
constexpr int kSeekStep = 20;

// The bytes in the given iconv encoding as UTF-8; false on an invalid sequence.
bool ToUtf8(const char* encoding, const std::string& in, std::string& out) {
  iconv_t cd = iconv_open("UTF-8", encoding);
  // iconv_open reports failure with the value -1, not null. There is no descriptor to close in
  // that case.
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Four bytes are the longest UTF-8 sequence, so four per input byte leave room for the whole
  // result: 10 bytes in give a buffer of 56. The 16 extra bytes keep the buffer non-empty for
  // empty input.
  out.assign(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  // iconv moves src and dst on as it converts and lowers both counters. It returns -1 for an
  // invalid sequence and also for one cut off at the end of the input, so a half character at the
  // end fails the whole conversion.
  const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && srcLeft == 0;
  iconv_close(cd);
  // dstLeft is the part of the buffer that was not written. With 56 bytes and 40 left, the text is
  // cut to 16. After a failure out holds what was converted up to the bad sequence, so callers
  // must go by the result.
  out.resize(out.size() - dstLeft);
  return ok;
}

}  // namespace

// Reads the source whole, turns it into UTF-8 and writes it to target with a byte order mark. The
// target is opened only after the conversion succeeded, so a source that is empty, too large or
// wrongly encoded leaves an existing target as it was. A failed write can leave a partial one.
bool ConvertSubtitle(const std::wstring& source, const std::wstring& target) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(win::FsPath(source), ec);
  // ec has to be looked at first, because file_size returns the largest possible value on an
  // error. The limit is checked here as well as by the callers, since a downloaded file was
  // measured from the engine's record and not on disk.
  if (ec || size == 0 || size > static_cast<uintmax_t>(CDlgPlayerToolbar::kMaxSubtitleBytes)) return false;
  std::ifstream in(win::FsPath(source), std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file may have changed between the size query and the read, or the read may have stopped
  // early. Half a subtitle is not converted.
  if (bytes.size() != size) return false;
  std::string text;
  // The byte order mark decides the encoding, and a file without one is read as CP936. compare
  // limits itself to the bytes present, so a file of one or two bytes is no problem here.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text = bytes.substr(3);
    std::string checked;
    // This conversion from UTF-8 to UTF-8 is made for its verdict alone: it fails on invalid
    // sequences. The text written later is the input without its mark, and checked is dropped.
    if (!ToUtf8("UTF-8", text, checked)) return false;
  } else if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
    // The mark is cut off before the conversion, otherwise it would become a character of the text
    // and stand behind the mark written below. An odd byte at the end makes the conversion fail.
    if (!ToUtf8("UTF-16LE", bytes.substr(2), text)) return false;
  } else if (!ToUtf8("CP936", bytes, text)) {
    return false;
  }
  std::ofstream out(win::FsPath(target), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << "\xEF\xBB\xBF" << text;
  // The flush brings out write errors, such as a full disk, while they can still be returned. Left
  // to the destructor they would go unnoticed.
  return static_cast<bool>(out.flush());
}

// Takes both values in seconds: 3725 of 7200 gives "01:02:05 / 02:00:00". Hours are not wrapped
// into days, they just take more digits, and even the largest int fits the 64 characters.
std::wstring FormatPlayTime(int position, int length) {
  wchar_t text[64];
  swprintf(text, 64, L"%02d:%02d:%02d / %02d:%02d:%02d", position / 3600, position % 3600 / 60, position % 60,
           length / 3600, length % 3600 / 60, length % 60);
  return text;
}

// The poster base starts with a null window because none exists yet. OnInitDialog supplies it
// before the toolbar is registered with the player.
CDlgPlayerToolbar::CDlgPlayerToolbar(CFFPlayer& player) : CSkinDialog(256), CPlayEventPoster(nullptr, false), m_player(player) {}

// The engine may still hold a pointer to m_watch and the player one to this object. Both are
// withdrawn here, before the members are destroyed.
CDlgPlayerToolbar::~CDlgPlayerToolbar() {
  StopCloudSubtitleWait();
  m_player.RemoveListener(this);
}

bool CDlgPlayerToolbar::CreateIn(HWND parent) {
  // The size is only a first one, as the player window's Layout sets the real place. WS_VISIBLE is
  // left out; the toolbar appears through the Reset at the end of OnInitDialog.
  return Create(parent, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 800, 60) != nullptr;
}

// The order matters: the controls must exist before they get pictures and texts, the window must
// be set before AddListener so that reports have a receiver, and Reset comes last because it uses
// the controls and m_subtitleFile.
BOOL CDlgPlayerToolbar::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateFrameControls();
  InitFrameSkin();
  InitControlTexts();
  SetWindow(m_hWnd);
  m_player.AddListener(this);
  m_subtitleFolder = static_cast<const wchar_t*>(CombinePath(GetAppDataDir(true), CFFPlayer::kWorkFolderName));
  std::error_code ec;
  // An existing folder is no error for create_directories. A real failure is not reported here; it
  // shows later, when a subtitle cannot be written.
  std::filesystem::create_directories(win::FsPath(m_subtitleFolder), ec);
  m_subtitleFile = win::FsWide(win::FsPath(m_subtitleFolder) / win::FsPath(kSubtitleName));
  // Besides setting the controls to their idle state, this deletes a converted subtitle that an
  // earlier run left in the work folder.
  Reset(false);
  return TRUE;
}

// The play controls are placed from the left edge and the rest from the right edge. The right-hand
// ones are anchored there further down, so they keep their distance from it when the toolbar
// grows; the seek slider is anchored on both sides and stretches.
void CDlgPlayerToolbar::CreateFrameControls() {
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  SetLayoutPos(client);
  const int l = client.left, t = client.top, r = client.right;
  auto anchorRight = [this](int id) {
    if (auto* c = GetControl(id)) SetControlStretch(c, UIANCHOR_RIGHT | UIANCHOR_TOP);
  };
  auto* seek = static_cast<CUISliderctrl*>(AddSliderCtrl(kSeek, l, t, r, t + 16));
  if (seek != nullptr) {
    seek->SetRange(0, kSeekMax);
    seek->SetPageSize(1);
    SetControlStretch(seek, UIANCHOR_LEFT | UIANCHOR_RIGHT | UIANCHOR_TOP);
  }
  AddButton(kPlay, l + 10, t + 15, l + 50, t + 55);
  AddLabel(kTime, l + 50, t + 28, l + 180, t + 46);
  AddButton(kBackward, l + 200, t + 30, l + 218, t + 44);
  AddButton(kForward, l + 230, t + 30, l + 248, t + 44);
  AddButton(kSubtitle, r - 360, t + 25, r - 290, t + 47, L"选择字幕");
  AddButton(kFull, r - 280, t + 26, r - 230, t + 46);
  AddButton(kSmooth, r - 225, t + 26, r - 175, t + 46);
  AddButton(kMute, r - 170, t + 28, r - 151, t + 44);
  auto* volume = static_cast<CUISliderctrl*>(AddSliderCtrl(kVolume, r - 145, t + 24, r - 65, t + 46));
  if (volume != nullptr) {
    // The volume scale runs from 0 to 128, and 128 counts as 100% wherever a percentage is shown.
    // The position 100 set below is a first value that Reset replaces with the player's own level.
    volume->SetRange(0, 128);
    volume->SetPageSize(1);
    volume->SetPos(100, false);
  }
  AddButton(kFullScreen, r - 50, t + 28, r - 34, t + 44);
  for (int id : {kSubtitle, kFull, kSmooth, kMute, kVolume, kFullScreen}) anchorRight(id);
  // The two quality buttons form one group. SetQuality and SetQualityAvailable check just the
  // chosen one and count on the group to clear the other.
  for (int id : {kFull, kSmooth})
    if (auto* b = dynamic_cast<CUIButton*>(GetControl(id))) b->SetGroupRange(kFull, kSmooth);
}

// Changes picture and tip together, for buttons whose meaning switches with the state. A null tip
// keeps the present one, and a picture that fails to load leaves the old one in place. An id
// without a button is ignored.
void CDlgPlayerToolbar::SetButtonImage(int id, LPCWSTR image, LPCWSTR tip) {
  auto* button = dynamic_cast<CUIButton*>(GetControl(id));
  if (button == nullptr) return;
  TUIImageInfo info;
  if (CComSkinDialog::LoadImage(image, info, 4)) button->SetImage(info);
  if (tip != nullptr) button->SetButtonToolTip(tip);
  button->Invalidate();
}

// Each picture and font is optional: when one cannot be loaded, its control keeps the look it had
// and the rest is still set. Needs the controls of CreateFrameControls.
void CDlgPlayerToolbar::InitFrameSkin() {
  SetBkColor(RGB(24, 26, 30), 255);
  SetButtonImage(kPlay, L"player\\btn_pause.png", nullptr);
  SetButtonImage(kBackward, L"player\\btn_fast_backward.png", nullptr);
  SetButtonImage(kForward, L"player\\btn_fast_forward.png", nullptr);
  SetButtonImage(kSubtitle, L"player\\btn_common_button.png", nullptr);
  SetButtonImage(kMute, L"player\\btn_volume.png", nullptr);
  SetButtonImage(kFullScreen, L"player\\btn_screen_full.png", nullptr);
  TUIImageInfo image;
  for (const auto& [id, bar, thumb] : {std::tuple{kSeek, L"player\\slider_shaft_big.png", L"player\\btn_slider_big.png"},
                                       std::tuple{kVolume, L"player\\slider_shaft_small.png", L"player\\btn_slider_small.png"}}) {
    auto* slider = dynamic_cast<CUISliderctrl*>(GetControl(id));
    if (slider == nullptr) continue;
    if (CComSkinDialog::LoadImage(bar, image, 2)) slider->SetBarImage(image);
    if (CComSkinDialog::LoadImage(thumb, image, 4)) slider->SetThumbImage(image);
  }
  TUIFontInfo font;
  CSkinManager* skin = GetSkinManager();
  if (skin != nullptr && skin->GetFont(L"player_label", font)) {
    if (auto* time = dynamic_cast<CUILabel*>(GetControl(kTime))) time->SetFont(font);
  }
  if (auto* time = dynamic_cast<CUILabel*>(GetControl(kTime))) time->SetTextStyle(DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
  TUIFontInfo grey;
  // The first three styles share the label font and the last one is grey. Both fonts must be
  // found, otherwise the buttons keep their default text.
  if (skin != nullptr && skin->GetFont(L"player_label", font) && skin->GetFont(L"gray", grey)) {
    for (int id : {kSubtitle, kFull, kSmooth})
      if (auto* button = dynamic_cast<CUIButton*>(GetControl(id))) button->SetTextStyles(font, font, font, grey);
  }
  if (CComSkinDialog::LoadImage(L"player\\radiobox.png", image, 4) && image.pImage != nullptr) {
    // Each frame a picture of its own.
    const int width = static_cast<int>(image.pImage->GetWidth()) / 4;
    const int height = static_cast<int>(image.pImage->GetHeight());
    for (int i = 0; i < 4 && width > 0 && height > 0; ++i) {
      m_radioFrames[i] = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
      Gdiplus::Graphics g(m_radioFrames[i].get());
      // The frame starts fully transparent so that the see-through parts of the strip stay
      // see-through.
      g.Clear(Gdiplus::Color(0, 0, 0, 0));
      g.DrawImage(image.pImage, Gdiplus::Rect(0, 0, width, height), i * width, 0, width, height, Gdiplus::UnitPixel);
    }
  }
  // Has to follow the cutting of the frames, since a button is skipped as long as its frame is
  // null.
  ShowQualityChoice();
}

// The radio picture's four frames: unchecked and checked, then the same disabled. The
// buttons' own rule (four frames more when checked) would never show the checked ones.
void CDlgPlayerToolbar::ShowQualityChoice() {
  for (int id : {kFull, kSmooth}) {
    auto* radio = dynamic_cast<CUIButton*>(GetControl(id));
    if (radio == nullptr) continue;
    // Checked adds 1 and disabled adds 2, so a checked but disabled button shows frame 3. The icon
    // does not follow the button by itself: this method must run after each change of the check
    // mark or the enabled state.
    const int frame = (static_cast<IUIChecked*>(radio)->IsChecked() ? 1 : 0) + (radio->IsEnabled() ? 0 : 2);
    if (m_radioFrames[frame] == nullptr) continue;
    TUIImageInfo icon;
    // The icon gets a bare pointer, while m_radioFrames goes on owning the bitmap. The frames must
    // not be replaced or freed while a button still shows one.
    icon.pImage = m_radioFrames[frame].get();
    icon.nFrameCount = icon.nFramesPerRow = 1;
    radio->SetIcon(icon, UIDRAW_LEFTMIDDLE);
  }
}

// Tells which frame a quality button shows by comparing picture addresses, or -1 for none of them.
// The null test is needed because frames that were never cut are null too, and a button without an
// icon would otherwise pass for frame 0.
int CDlgPlayerToolbar::QualityIconFrame(int id) {
  auto* radio = dynamic_cast<CUIButton*>(GetControl(id));
  if (radio == nullptr || radio->GetIcon().pImage == nullptr) return -1;
  for (int i = 0; i < 4; ++i)
    if (radio->GetIcon().pImage == m_radioFrames[i].get()) return i;
  return -1;
}

void CDlgPlayerToolbar::InitControlTexts() {
  SetControlToolTip(kMute, L"静音");
  SetControlToolTip(kFullScreen, L"全屏");
  SetControlToolTip(kPlay, L"暂停");
  SetControlToolTip(kForward, L"快进");
  SetControlToolTip(kBackward, L"后退");
  SetControlText(kFull, L"原画");
  SetControlText(kSmooth, L"流畅");
}

// ---- state ----

void CDlgPlayerToolbar::Reset(bool ended) {
  // While this is set, TogglePause does nothing. OnPosition clears it at the first position above
  // 0 and enables the same controls that are disabled below, so the two lists have to match.
  m_stopped = true;
  if (auto* seek = dynamic_cast<CUISliderctrl*>(GetControl(kSeek))) seek->SetPos(0, true);
  if (auto* volume = dynamic_cast<CUISliderctrl*>(GetControl(kVolume))) {
    volume->SetPos(m_player.GetVolumeLevel(), true);
    // Integer percent of the 128 steps: level 64 shows 50%, level 100 shows 78%.
    SetControlToolTip(kVolume, (std::to_wstring(m_player.GetVolumeLevel() * 100 / 128) + L"%").c_str());
  }
  UpdateMuteButton();
  ShowTime(0, 0);
  for (int id : {kSeek, kVolume, kMute, kPlay, kForward, kBackward, kTime}) SetControlEnabled(id, false);
  // Posted, not called, so it is handled after pause reports that are already in the queue. With 1
  // the button shows the play picture, with 0 the pause picture.
  PostMessageW(m_hWnd, WM_PLAYER_PAUSED, ended ? 1 : 0, 0);
  // After an end Play stays usable: with no player running, Notify turns the click into a request
  // to the parent to start the film again.
  if (ended) SetControlEnabled(kPlay, true);
  m_seekTarget = 0;
  // The subtitle belongs to the play that is over. A change of quality goes without Reset, which
  // is how its subtitle survives until ReapplySubtitle hands it to the new play.
  DeleteSubtitleFile();
  ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
}

void CDlgPlayerToolbar::TogglePause() {
  if (m_stopped) return;
  m_player.TogglePause();
  // The window's timer calls Heartbeat as well, every 200 ms. The extra call here does not wait
  // for the next tick.
  m_player.Heartbeat();
}

// Moves the thumb by delta steps, or with 0 takes the place the user dragged it to. The player is
// not asked yet: the target is stored and the timer sends it. Each further call restarts the 200
// ms, so a held arrow key ends in one seek.
void CDlgPlayerToolbar::SeekBy(int delta) {
  auto* seek = dynamic_cast<CUISliderctrl*>(GetControl(kSeek));
  if (seek == nullptr) return;
  if (delta != 0) seek->SetPos(std::clamp(seek->GetSliderPos() + delta, 0, kSeekMax), true);
  m_seekTarget = seek->GetSliderPos();
  SetTimer(m_hWnd, kSeekTimer, 200, nullptr);
  const int length = m_player.GetLength();
  // The slider counts ten-thousandths of the film. Position 2500 in a film of 7200 seconds shows
  // 1800 seconds, 00:30:00, before the seek has been made.
  if (length > 0 && m_seekTarget >= 1 && m_seekTarget <= 10000) ShowTime(m_seekTarget * length / 10000, length);
}

void CDlgPlayerToolbar::VolumeBy(int delta) {
  auto* volume = dynamic_cast<CUISliderctrl*>(GetControl(kVolume));
  if (volume == nullptr) return;
  const int level = volume->GetSliderPos() + delta;
  // A step that would leave the range is dropped whole, not shortened: from 126 a step of +5 would
  // give 131, so the level stays at 126.
  if (level < 0 || level > 128) return;
  volume->SetPos(level, true);
  // The mute state is passed along unchanged, so changing the level does not end a mute.
  m_player.SetVolume(level, m_player.IsMuted() ? 1 : 0);
  SetControlToolTip(kVolume, (std::to_wstring(level * 100 / 128) + L"%").c_str());
}

void CDlgPlayerToolbar::SetFullScreenMode(bool on) {
  if (on == m_fullScreen) return;
  // Besides the button's picture, this flag decides whether the hide timer may hide the toolbar.
  // The picture and tip name what the next click does, not the present state.
  m_fullScreen = on;
  SetButtonImage(kFullScreen, on ? L"player\\btn_screen_normal.png" : L"player\\btn_screen_full.png",
                 on ? L"原始尺寸" : L"全屏");
}

void CDlgPlayerToolbar::ShowAnimated() {
  if (m_hWnd == nullptr) return;
  constexpr DWORD kBottomToTop = 0x00000008;  // the slide's upward direction
  InvalidateRect(m_hWnd, nullptr, FALSE);
  AnimateWindow(m_hWnd, 200, AW_SLIDE | kBottomToTop);
  // The timer repeats until it finds the pointer away from the toolbar and hides it, or finds that
  // full screen has ended.
  SetTimer(m_hWnd, kHideTimer, kHideCheckMs, nullptr);
}

void CDlgPlayerToolbar::SetQualityAvailable(bool available) {
  SetControlEnabled(kFull, available);
  SetControlEnabled(kSmooth, available);
  // m_quality is 1 for the full picture and 0 for the smooth one. ShowQualityChoice comes last
  // because its frame depends on both the enabled state and the check mark set here.
  SetButtonChecked(m_quality == 1 ? kFull : kSmooth, true);
  ShowQualityChoice();
}

bool CDlgPlayerToolbar::IsQualityAvailable() {
  CUIControl* full = GetControl(kFull);
  return full != nullptr && full->IsEnabled();
}

void CDlgPlayerToolbar::SetQuality(int quality, bool notify) {
  SetButtonChecked(quality == 1 ? kFull : kSmooth, true);
  ShowQualityChoice();
  CUIControl* smooth = GetControl(kSmooth);
  // The mark has moved already, but the value is stored only while the choice is open. For a film
  // without a smooth address the window calls this with 1: the full button is marked, yet a stored
  // 0 survives and applies again to the next film that has both.
  if (smooth == nullptr || !smooth->IsEnabled() || quality == m_quality) return;
  m_quality = quality;
  // The parent answers with OnReplay(1), which restarts the film at the other address. With no
  // player running the value simply waits for the next play.
  if (notify && m_player.IsPlayerRunning()) PostMessageW(GetParent(m_hWnd), WM_PLAYER_FORWARD, 1, 0);
}

void CDlgPlayerToolbar::EnableSubtitleButton(bool enable) { SetControlEnabled(kSubtitle, enable); }

void CDlgPlayerToolbar::DeleteSubtitleFile() {
  if (m_subtitleFile.find(L'/') == std::wstring::npos) return;  // only a full path
  std::error_code ec;
  std::filesystem::remove(win::FsPath(m_subtitleFile), ec);
}

// Called with false when a player has connected, to give it the subtitle already converted. Called
// with true after the player window has taken a failure report: the file goes first, so the exists
// test normally finds nothing to hand over.
void CDlgPlayerToolbar::ReapplySubtitle(bool deleteFirst) {
  if (deleteFirst) DeleteSubtitleFile();
  std::error_code ec;
  if (!m_subtitleFile.empty() && std::filesystem::exists(win::FsPath(m_subtitleFile), ec)) m_player.SetSubtitles(kSubtitleName);
}

// path must not be m_subtitleFile itself, which is deleted before path is read. The early delete
// also means that a failed conversion leaves no older subtitle behind.
void CDlgPlayerToolbar::UseSubtitleFile(const std::wstring& path) {
  DeleteSubtitleFile();
  if (ConvertSubtitle(path, m_subtitleFile))
    m_player.SetSubtitles(kSubtitleName);
  else
    ReportSubtitleFailure(kBadSubtitleText);
}

void CDlgPlayerToolbar::ReportSubtitleFailure(const std::wstring& text) {
  if (m_owner == nullptr) return;
  // The message carries a number under which the text is held, not a pointer. The owner collects
  // it when it handles the message. If posting fails nobody will, so it is taken back and freed
  // here.
  const std::uintptr_t id = PostedRecords<SubtitleErrorText>::Hand(std::make_unique<SubtitleErrorText>(SubtitleErrorText{text}));
  if (!PostMessageW(m_owner, WM_PLAYER_SUBTITLE_ERROR, static_cast<WPARAM>(id), 0)) PostedRecords<SubtitleErrorText>::Take(id);
}

void CDlgPlayerToolbar::ShowChoiceMessage(const std::wstring& text) { MessageBox(text.c_str(), kChoiceCaption); }

bool CDlgPlayerToolbar::RefuseLargeSubtitle(int64_t size) {
  // A file of exactly the limit is accepted. True means refused, and the user has then been told
  // already.
  if (size <= kMaxSubtitleBytes) return false;
  ShowChoiceMessage(L"您选择的文件大小超过 500KB，请重新选择合适大小的文件。");
  return true;
}

// ---- a subtitle of the cloud space ----

void CDlgPlayerToolbar::DownloadWatch::Watch(HWND toolbar, const std::wstring& source, const std::wstring& target,
                                             WPARAM wait) {
  // The fields change together under the lock, so a report from the engine is compared with one
  // download as a whole and not with parts of two.
  std::lock_guard<std::mutex> hold(m_lock);
  m_toolbar = toolbar;
  m_source = source;
  m_target = target;
  m_wait = wait;
}

bool CDlgPlayerToolbar::DownloadWatch::IsWatched(const std::wstring& path) {
  // To be called with m_lock held. A null toolbar stands for no watch. Reports may name the file
  // by its cloud path or by its local target, so both are compared.
  return m_toolbar != nullptr && !path.empty() && (path == m_source || path == m_target);
}

// Also needs m_lock held, as it reads the watched values. It only posts: the wait itself is ended
// in the toolbar's message handling, and the number lets it recognise a report that came too late.
void CDlgPlayerToolbar::DownloadWatch::Failed() { PostMessageW(m_toolbar, WM_CLOUD_SUBTITLE_FAILED, m_wait, 0); }

int CDlgPlayerToolbar::DownloadWatch::OnDirEntry(const desk::FileItemRecord& item, uint32_t) {
  if (item.state != skyapi::kItemError) return 0;
  std::lock_guard<std::mutex> hold(m_lock);
  if (!IsWatched(item.localPath)) return 0;
  Failed();
  return 1;
}

void CDlgPlayerToolbar::DownloadWatch::OnTaskProgress(uint32_t code, const desk::SyncStatusRecord& status) {
  if (!viewer_detail::IsEngineErrorReport(code, status)) return;
  const std::wstring about = status.Text(desk::SyncStatusRecord::kErrorDetail, desk::SyncStatusRecord::kErrorDetailUnits);
  std::lock_guard<std::mutex> hold(m_lock);
  if (IsWatched(about)) Failed();
}

bool CDlgPlayerToolbar::PickCloudSubtitle(const std::wstring& startFolder, std::wstring& path) {
  if (m_engine == nullptr) return false;
  CDlgCloudDirLocal picker(m_hWnd);
  picker.SetParams(m_engine->GetDiskRoot(), m_engine, 1, nullptr, 0);
  picker.SetExtensions(kSubtitleExtensions);
  picker.SetInitialFolder(startFolder);
  picker.SetTitle(kCloudSubtitlePrompt);
  // path is written only when true is returned. A cancelled dialog and an empty selection both
  // count as no choice.
  if (picker.DoModal(m_owner != nullptr ? m_owner : GetParent(m_hWnd)) != IDOK) return false;
  std::vector<std::wstring> chosen;
  picker.GetSelectedPaths(chosen);
  if (chosen.empty()) return false;
  path = chosen.front();
  return true;
}

void CDlgPlayerToolbar::ChooseCloudSubtitle() {
  if (m_engine == nullptr) return;
  std::wstring start = m_engine->GetDiskRoot();
  desk::FileItemRecord item;
  skyapi::Zero(item);
  // The picker opens in the folder of the film being played, provided the engine knows the film's
  // key. Otherwise it opens at the root.
  if (!m_mediaKey.empty() && m_engine->GetFileInfo(m_mediaKey, item))
    start = desk::ParentPart(desk::TrimTrailingSlashes(m_mediaKey));
  std::wstring path;
  if (PickCloudSubtitle(start, path)) StartCloudSubtitle(path);
}

// Starts the download of a cloud subtitle into the work folder; the timer and m_watch then wait
// for its success or failure. The checks come before the earlier wait is stopped, so a folder, an
// unknown path or a file that is too large leaves a running download's wait untouched.
bool CDlgPlayerToolbar::StartCloudSubtitle(const std::wstring& path) {
  if (m_engine == nullptr || m_hWnd == nullptr || m_subtitleFolder.empty()) return false;
  desk::FileItemRecord item;
  skyapi::Zero(item);
  if (!m_engine->GetFileInfo(path, item) || item.isFolder != 0) return false;
  if (RefuseLargeSubtitle(item.size)) return false;
  const std::wstring name = desk::NamePart(desk::TrimTrailingSlashes(path));
  if (name.empty()) return false;
  StopCloudSubtitleWait();  // an earlier choice gives way
  DeleteSubtitleFile();
  const std::wstring target = win::FsWide(win::FsPath(m_subtitleFolder) / win::FsPath(name));
  std::error_code ec;
  std::filesystem::remove(win::FsPath(target), ec);  // an old copy would pass for the new download
  // The watch is set before the observer is added and before the download starts, so that a
  // failure right at the start is still caught. The new number makes late reports of earlier waits
  // recognisable.
  m_watch.Watch(m_hWnd, path, target, ++m_cloudWait);
  m_watching = m_engine->AddObserver(&m_watch) == 1;
  if (!m_engine->DownloadTo(path, m_subtitleFolder)) {
    StopCloudSubtitleWait();
    return false;
  }
  // A non-empty value marks a running wait. A failure reported meanwhile is only a posted message,
  // so it is handled after this line has run.
  m_downloadedSubtitle = target;
  SetTimer(m_hWnd, kCloudSubtitleTimer, kCloudSubtitleCheckMs, nullptr);
  return true;
}

// Ends the waiting, not the engine's download. It can be called with no wait running, as the
// destructor and StartCloudSubtitle do. It clears m_downloadedSubtitle, so whoever still needs the
// path must copy it first.
void CDlgPlayerToolbar::StopCloudSubtitleWait() {
  if (m_hWnd != nullptr) KillTimer(m_hWnd, kCloudSubtitleTimer);
  m_watch.Stop();
  if (m_watching && m_engine != nullptr) m_engine->RemoveObserver(&m_watch);
  m_watching = false;
  m_downloadedSubtitle.clear();
}

void CDlgPlayerToolbar::OnCloudSubtitleTimer() {
  std::error_code ec;
  if (m_downloadedSubtitle.empty()) {
    KillTimer(m_hWnd, kCloudSubtitleTimer);
    return;
  }
  // The file's appearance under its target name is taken as the end of the download. Until then
  // the timer keeps running and looks again.
  if (!std::filesystem::exists(win::FsPath(m_downloadedSubtitle), ec)) return;
  std::wstring downloaded = m_downloadedSubtitle;
  StopCloudSubtitleWait();
  // A download named like the subtitle file steps aside, since the subtitle file is made anew.
  if (downloaded == m_subtitleFile) {
    // UseSubtitleFile deletes m_subtitleFile before it reads its source. A download with that very
    // name would be lost, so it is renamed first; if that fails, nothing is loaded.
    const std::wstring aside = downloaded + L".download";
    std::filesystem::rename(win::FsPath(downloaded), win::FsPath(aside), ec);
    if (ec) return;
    downloaded = aside;
  }
  UseSubtitleFile(downloaded);
  std::filesystem::remove(win::FsPath(downloaded), ec);
}

void CDlgPlayerToolbar::OnCloudSubtitleFailed(WPARAM wait) {
  // The number settles which wait a report is about. If a second choice was made as wait 2, a
  // failure still queued from wait 1 does not end it.
  if (m_downloadedSubtitle.empty() || wait != m_cloudWait) return;  // a report after its wait ended
  StopCloudSubtitleWait();
  ReportSubtitleFailure(kSubtitleDownloadFailedText);
}

UINT CDlgPlayerToolbar::ChooseSubtitleSource(bool canRemove) {
  RECT rc{0, 0, 0, 0};
  if (CUIControl* button = GetControl(kSubtitle)) rc = button->GetPos();
  POINT pt{rc.left, rc.top};
  // The button's place is relative to the toolbar, while a popup is positioned on the screen.
  ClientToScreen(m_hWnd, &pt);
  CDlgSubtitleType menu(m_hWnd);
  menu.SetRemoveChoice(canRemove);
  menu.SetCloudChoice(m_engine != nullptr);
  // Above the button, 5 pixels clear of it.
  const int height = canRemove ? CDlgSubtitleType::kHeightWithRemove : CDlgSubtitleType::kHeight;
  menu.SetPosition(pt.x - 25, pt.y - height - 5);
  // DoModal returns false only when the popup could not be created. A click outside it returns
  // true with a result that falls to the default, so both give 0.
  if (!menu.DoModal()) return 0;
  switch (menu.GetResult()) {
    case CDlgSubtitleType::kCloud: return m_engine != nullptr ? kSubtitleCloud : 0;
    case CDlgSubtitleType::kLocal: return kSubtitleLocal;
    case CDlgSubtitleType::kRemove: return canRemove ? kSubtitleRemove : 0;
    default: return 0;
  }
}

// ---- the subtitle choice ----

bool CDlgSubtitleType::CreateAt() {
  // The height has to fit the rows that OnInitDialog builds during Create. The caller must
  // therefore set the remove and cloud choices and the position before DoModal.
  const int height = m_remove ? kHeightWithRemove : kHeight;
  return Create(m_parent, L"", WS_POPUP, WS_EX_TOOLWINDOW, m_x, m_y, kWidth, height) != nullptr;
}

bool CDlgSubtitleType::DoModal() {
  if (m_hWnd == nullptr && !CreateAt()) return false;
  ::ShowWindow(m_hWnd, SW_SHOW);
  SetCapture(m_hWnd);  // a click outside ends the choice
  ShowModal();
  if (GetCapture() == m_hWnd) ReleaseCapture();
  return true;
}

BOOL CDlgSubtitleType::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateFrameControls();
  InitFrameSkin();
  return TRUE;
}

void CDlgSubtitleType::CreateFrameControls() {
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  SetLayoutPos(client);
  // The order must match kCloud, kLocal and kRemove: a row's id is kChoiceBase plus its index, and
  // Notify subtracts the base again. The rows start at 5, 40 and 75 and are 30 high.
  const wchar_t* texts[] = {L"从网盘选择", L"从本地选择", L"取消字幕"};
  const int count = m_remove ? 3 : 2;
  for (int i = 0; i < count; ++i) {
    const int top = 5 + 35 * i;
    AddButton(kChoiceBase + i, 5, top, client.right - 5, top + 30, texts[i]);
  }
  SetControlEnabled(kChoiceBase + kCloud, m_cloud);
}

void CDlgSubtitleType::InitFrameSkin() {
  SetBkColor(RGB(24, 26, 30), 255);
  TUIImageInfo background;
  if (CComSkinDialog::LoadImage(L"player\\bg_waiting.png", background, 1) && background.pImage != nullptr) {
    const RECT all{0, 0, static_cast<LONG>(background.pImage->GetWidth()), static_cast<LONG>(background.pImage->GetHeight())};
    AddBkImage(background.pImage, all, RECT{0, 0, 0, 0}, 0, UIDRAW_STRETCH, RECT{0, 0, 0, 0});
  }
  TUIImageInfo image;
  const bool haveImage = CComSkinDialog::LoadImage(L"player\\btn_subtitle.png", image, 4);
  TUIFontInfo white, grey;
  CSkinManager* skin = GetSkinManager();
  const bool haveFonts = skin != nullptr && skin->GetFont(L"white", white) && skin->GetFont(L"gray", grey);
  // Goes through all three choices. Without the remove row its button does not exist and is
  // skipped.
  for (int i = kCloud; i <= kRemove; ++i) {
    auto* button = dynamic_cast<CUIButton*>(GetControl(kChoiceBase + i));
    if (button == nullptr) continue;
    if (haveImage) button->SetImage(image);
    if (haveFonts) button->SetTextStyles(white, white, white, grey);
  }
}

void CDlgSubtitleType::End(int result) {
  if (m_ended) return;  // clicks still queued behind the choice change nothing
  m_ended = true;
  m_result = result;
  if (GetCapture() == m_hWnd) ReleaseCapture();
  Close();
}

void CDlgSubtitleType::Notify(TNotifyUI& msg) {
  if (msg.Type != 0 || msg.pSender == nullptr) return;
  const int choice = static_cast<int>(msg.pSender->GetID()) - kChoiceBase;
  // The highest valid choice depends on whether the remove row was built, so other controls and
  // ids outside the rows do not end the popup.
  if (choice >= kCloud && choice <= (m_remove ? kRemove : kLocal)) End(choice);
}

LRESULT CDlgSubtitleType::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) {
    // Because of the capture, clicks outside arrive here too, with coordinates relative to this
    // window. They are signed: 10 pixels left of the window arrives as 65526 in the low word, and
    // the cast to short makes it -10 again.
    const POINT pt{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                   static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
    RECT client{0, 0, 0, 0};
    GetClientRect(m_hWnd, &client);
    if (!PtInRect(&client, pt)) {
      End(kNone);
      return 0;
    }
  }
  return CSkinDialog::HandleMessage(msg, wParam, lParam);
}

bool CDlgPlayerToolbar::ChooseLocalSubtitle(std::wstring& path) {
  FilePickRequest request;
  request.owner = m_hWnd;
  request.filter = L"字幕文件(*.srt;*.ass)|*.srt;*.ass||";
  request.onOk = [&path](const std::wstring& folder, const std::wstring& names) {
    if (names.empty()) return false;
    // path is written even when the check below turns the file down, so the caller may use it only
    // if the method returns true.
    path = win::FsWide(win::FsPath(folder) / win::FsPath(names));
    std::error_code ec;
    return std::filesystem::is_regular_file(win::FsPath(path), ec);
  };
  return RunFilePicker(request);
}

void CDlgPlayerToolbar::OnSubtitleButton() {
  std::error_code ec;
  // A converted file in the work folder is what counts as a loaded subtitle. It decides whether
  // the popup offers to remove one.
  const bool loaded = std::filesystem::exists(win::FsPath(m_subtitleFile), ec);
  switch (ChooseSubtitleSource(loaded)) {
    case kSubtitleLocal: {
      std::wstring path;
      if (!ChooseLocalSubtitle(path)) return;
      // The program began to close while the picker was open: the loop ends, nothing is used.
      if (m_exitEvent != nullptr && WaitForSingleObject(m_exitEvent, 0) == WAIT_OBJECT_0) {
        PostQuitMessage(0);
        return;
      }
      if (!std::filesystem::exists(win::FsPath(path), ec)) {
        ShowChoiceMessage(L"文件不存在。");
        return;
      }
      const auto size = std::filesystem::file_size(win::FsPath(path), ec);
      if (ec || RefuseLargeSubtitle(static_cast<int64_t>(size))) return;
      UseSubtitleFile(path);
      break;
    }
    case kSubtitleCloud:
      ChooseCloudSubtitle();
      break;
    case kSubtitleRemove:
      // The file has to go as well as the player's subtitle. If it stayed, ReapplySubtitle would
      // bring it back at the next connection, for instance after a change of quality.
      DeleteSubtitleFile();
      m_player.SetSubtitles(L"");
      break;
    default:
      break;
  }
}

// ---- reports ----

std::wstring CDlgPlayerToolbar::GetTimeText() {
  CUIControl* time = GetControl(kTime);
  return time != nullptr ? std::wstring(time->GetText()) : std::wstring();
}

void CDlgPlayerToolbar::ShowTime(int position, int length) { SetControlText(kTime, FormatPlayTime(position, length).c_str()); }

void CDlgPlayerToolbar::OnPosition(int position, int length) {
  // A length of 0 would divide by zero below, and positions of 0 or less do not show that the film
  // is running.
  if (length == 0 || position <= 0) return;
  if (m_stopped) {
    m_stopped = false;
    for (int id : {kSeek, kVolume, kMute, kPlay, kForward, kBackward, kTime}) SetControlEnabled(id, true);
  }
  if (GetKeyState(VK_LBUTTON) < 0) return;  // the user may be dragging
  const int value = static_cast<int>(static_cast<double>(position) / length * 10000);
  // In a film of 7200 seconds, 1800 seconds make a value of 2500, and ten seconds are 13 steps.
  // With a target of 2500 the thumb moves again once the value lies between 2488 and 2512, and the
  // target is then cleared.
  const int pending = m_player.GetSeekTarget();
  // After a seek the thumb stays at the target until the film is within ten seconds of it.
  if (pending > 0 && std::abs(value - pending) >= static_cast<int>(10000.0 / length * 10)) return;
  if (auto* seek = dynamic_cast<CUISliderctrl*>(GetControl(kSeek))) {
    seek->SetPos(std::min(value, kSeekMax), true);
    seek->SetEnabled(true);
  }
  ShowTime(position, length);
  if (pending > 0) m_player.ClearSeekTarget();
}

void CDlgPlayerToolbar::OnPaused(bool paused) {
  // Like the other switching buttons, this one shows what a click will do: the play picture while
  // paused.
  SetButtonImage(kPlay, paused ? L"player\\btn_play.png" : L"player\\btn_pause.png", paused ? L"播放" : L"暂停");
}

void CDlgPlayerToolbar::UpdateMuteButton() {
  const bool muted = m_player.IsMuted();
  SetButtonImage(kMute, muted ? L"player\\btn_volume_zero.png" : L"player\\btn_volume.png", muted ? L"取消静音" : L"静音");
}

void CDlgPlayerToolbar::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == 28) {  // a slider moved
    // The slider has moved its own thumb already, so a delta of 0 just reads the place and
    // schedules the seek.
    if (id == kSeek) SeekBy(0);
    if (id == kVolume) {
      auto* volume = dynamic_cast<CUISliderctrl*>(msg.pSender);
      m_player.SetVolume(volume->GetSliderPos(), m_player.IsMuted() ? 1 : 0);
      SetControlToolTip(kVolume, (std::to_wstring(volume->GetSliderPos() * 100 / 128) + L"%").c_str());
    }
    return;
  }
  if (msg.Type != 0) return;
  switch (id) {
    case kPlay:
      if (m_player.IsPlayerRunning())
        TogglePause();
      else
        PostMessageW(GetParent(m_hWnd), WM_PLAYER_FORWARD, 0, 0);
      break;
    case kForward: SeekBy(kSeekStep); break;
    case kBackward: SeekBy(-kSeekStep); break;
    case kFullScreen:
      if (m_owner != nullptr) PostMessageW(m_owner, WM_PLAYER_FULLSCREEN, 0, 0);
      break;
    case kMute: {
      // Ending a mute takes the level from the slider, so a level dragged to while muted is the
      // one that becomes audible. The player's own level serves if there is no slider.
      auto* volume = dynamic_cast<CUISliderctrl*>(GetControl(kVolume));
      if (m_player.IsMuted())
        m_player.SetVolume(volume != nullptr ? volume->GetSliderPos() : m_player.GetVolumeLevel(), 0);
      else
        m_player.SetVolume(m_player.GetVolumeLevel(), 1);
      UpdateMuteButton();
      break;
    }
    case kFull: SetQuality(1, true); break;
    case kSmooth: SetQuality(0, true); break;
    case kSubtitle: OnSubtitleButton(); break;
    default: break;
  }
}

LRESULT CDlgPlayerToolbar::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PLAYER_POSITION:
      OnPosition(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case WM_PLAYER_VOLUME:
      // A report of 0 leaves the thumb where it is, which keeps the level that ending a mute reads
      // from it. While the left button is down the report is ignored, so it does not pull the
      // thumb from under the user.
      if (static_cast<int>(wParam) > 0 && GetKeyState(VK_LBUTTON) >= 0) {
        if (auto* volume = dynamic_cast<CUISliderctrl*>(GetControl(kVolume))) volume->SetPos(static_cast<int>(wParam), true);
      }
      return 0;
    case WM_PLAYER_PAUSED:
      OnPaused(wParam == 1);
      return 0;
    case WM_TIMER:
      if (wParam == kSeekTimer) {
        // The timer is left running, so the seek is made at the first tick after the button has
        // been released.
        if (GetKeyState(VK_LBUTTON) < 0) return 0;  // still dragging
        KillTimer(m_hWnd, kSeekTimer);
        m_player.Seek(m_seekTarget);
        return 0;
      }
      if (wParam == kCloudSubtitleTimer) {
        OnCloudSubtitleTimer();
        return 0;
      }
      if (wParam == kHideTimer) {
        // Outside full screen the toolbar is part of the window and must stay visible, so only the
        // timer is stopped.
        if (!m_fullScreen) {
          KillTimer(m_hWnd, kHideTimer);
          return 0;
        }
        POINT cursor{0, 0};
        RECT rc{0, 0, 0, 0};
        GetCursorPos(&cursor);
        GetWindowRect(m_hWnd, &rc);
        if (PtInRect(&rc, cursor)) return 0;  // still over the toolbar: look again later
        KillTimer(m_hWnd, kHideTimer);
        ::ShowWindow(m_hWnd, SW_HIDE);
        m_player.SendWindowSize();
        return 0;
      }
      break;
    case WM_CLOUD_SUBTITLE_FAILED:
      OnCloudSubtitleFailed(wParam);
      return 0;
    case WM_KEYDOWN:
      // The player's keys work while the toolbar has the focus.
      SendMessageW(GetParent(m_hWnd), msg, wParam, lParam);
      return 0;
    default:
      break;
  }
  return CSkinDialog::HandleMessage(msg, wParam, lParam);
}
