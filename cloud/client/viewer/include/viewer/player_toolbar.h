// CDlgPlayerToolbar: the control bar along the bottom of the player window: the seek
// slider, play/pause, seek back and forward, the time text, the subtitle choice, the
// quality choice (full or smooth stream), mute, the volume slider and full screen. It
// hears position, volume and pause from the controller (posted to itself) and sends the
// user's actions through it.
//
// Subtitles: whatever their encoding, chosen subtitle files are converted to UTF-8 with a
// byte-order mark into "test.srt" in skyplay's working folder ("skyplay" in the client's
// data folder), and skyplay is told that name.
#pragma once
#include <string>

#include "ui/skin_dialog.h"
#include "viewer/play_messages.h"

// Converts a subtitle file to UTF-8 with a byte-order mark: a UTF-8 mark keeps the text,
// a UTF-16 little-endian mark (FF FE) converts it, anything else is read as code page 936;
// a source of 0 or more than 512000 bytes, or text invalid in its encoding, fails. True
// when the target was written.
bool ConvertSubtitle(const std::wstring& source, const std::wstring& target);
// "%02d:%02d:%02d / %02d:%02d:%02d" of a position and a length in seconds.
std::wstring FormatPlayTime(int position, int length);

class CDlgPlayerToolbar : public CSkinDialog, public CPlayEventPoster {
 public:
  enum : int {
    kSeek = 1001, kVolume = 1002, kMute = 1003, kPlay = 1004, kFullScreen = 1005, kTime = 1006, kForward = 1007,
    kBackward = 1008, kFull = 1009, kSmooth = 1010, kSubtitle = 1011
  };
  enum : UINT_PTR { kSeekTimer = 1000, kHideTimer = 1001 };
  static constexpr int kSeekMax = 9990;
  static constexpr int kMaxSubtitleBytes = 512000;
  // Menu ids of the subtitle choice.
  enum : UINT { kSubtitleCloud = 1, kSubtitleLocal = 2, kSubtitleRemove = 3 };

  explicit CDlgPlayerToolbar(CFFPlayer& player);
  ~CDlgPlayerToolbar() override;

  LPCWSTR GetWindowClassName() const override { return L"PlayerToolbar"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  bool UseLayered() override { return false; }
  void Notify(TNotifyUI& msg) override;

  bool CreateIn(HWND parent);
  void SetOwnerPlayer(HWND player) { m_owner = player; }
  void Reset(bool ended);
  void TogglePause();
  void SeekBy(int delta);
  void VolumeBy(int delta);
  void SetFullScreenMode(bool on);
  // Full screen: slides the hidden toolbar in from the bottom and starts the hide timer,
  // which hides it again (and resizes the picture) once the pointer has left it.
  void ShowAnimated();
  static constexpr UINT kHideCheckMs = 2000;
  void SetQualityAvailable(bool available);
  bool IsQualityAvailable();
  void SetQuality(int quality, bool notify);
  int GetQuality() const { return m_quality; }
  void EnableSubtitleButton(bool enable);
  void ReapplySubtitle(bool deleteFirst);
  void SetMediaKey(const std::wstring& key) { m_mediaKey = key; }
  // Converts the file into the subtitle file and tells skyplay; a file that does not
  // convert goes to the owner as a subtitle failure.
  void UseSubtitleFile(const std::wstring& path);
  const std::wstring& GetSubtitleFile() const { return m_subtitleFile; }
  bool IsStopped() const { return m_stopped; }
  int GetSeekTarget() const { return m_seekTarget; }
  std::wstring GetTimeText();

 protected:
  // The subtitle choice (a menu at the button); one of the kSubtitle* ids or 0.
  virtual UINT ChooseSubtitleSource(bool canRemove);
  // A local subtitle file; false when none was chosen.
  virtual bool ChooseLocalSubtitle(std::wstring& path);

 private:
  void OnPosition(int position, int length);
  void OnPaused(bool paused);
  void ShowTime(int position, int length);
  void UpdateMuteButton();
  void DeleteSubtitleFile();
  void OnSubtitleButton();
  void SetButtonImage(int id, LPCWSTR image, LPCWSTR tip);

  CFFPlayer& m_player;
  bool m_fullScreen = false;
  int m_seekTarget = 0;
  HWND m_owner = nullptr;
  bool m_stopped = true;
  int m_quality = 0;  // 1 full quality, 0 smooth
  std::wstring m_mediaKey;
  std::wstring m_subtitleFolder;
  std::wstring m_subtitleFile;
};
