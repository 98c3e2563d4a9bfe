// CDlgPlayerToolbar: the control bar along the bottom of the player window: the seek
// slider, play/pause, seek back and forward, the time text, the subtitle choice, the
// quality choice (full or smooth stream), mute, the volume slider and full screen. It
// hears position, volume and pause from the controller (posted to itself) and sends the
// user's actions through it.
//
// Subtitles: whatever their encoding, chosen subtitle files are converted to UTF-8 with a
// byte-order mark into "test.srt" in skyplay's working folder ("skyplay" in the client's
// data folder), and skyplay is told that name. A subtitle of the cloud space (the mirror
// picker, with the engine given by SetEngine) is downloaded into that folder first: its
// arrival is looked for every 500 ms, and the engine's report of a failed download ends
// the wait with a subtitle failure.
#pragma once
#include <mutex>
#include <memory>
#include <string>

#include "binding/view_handler.h"
#include "ui/skin_dialog.h"
#include "viewer/play_messages.h"
#include "win/gdiplus.h"

namespace desk {
class ZErozeimpl;
}

// Converts a subtitle file to UTF-8 with a byte-order mark: a UTF-8 mark keeps the text,
// a UTF-16 little-endian mark (FF FE) converts it, anything else is read as code page 936;
// a source of 0 or more than 512000 bytes, or text invalid in its encoding, fails. True
// when the target was written.
bool ConvertSubtitle(const std::wstring& source, const std::wstring& target);
// "%02d:%02d:%02d / %02d:%02d:%02d" of a position and a length in seconds.
std::wstring FormatPlayTime(int position, int length);

// CDlgSubtitleType: the small pop-up the subtitle button opens above itself: "从网盘选择",
// "从本地选择" and, with a subtitle loaded, "取消字幕". A click on a choice ends it with that
// choice; a left or right click outside it ends it with none.
class CDlgSubtitleType : public CSkinDialog {
 public:
  enum Result : int { kNone = -1, kCloud = 0, kLocal = 1, kRemove = 2 };
  // The choices' control ids: kChoiceBase + result.
  static constexpr int kChoiceBase = 1000;
  static constexpr int kWidth = 100, kHeight = 85, kHeightWithRemove = 120;

  explicit CDlgSubtitleType(HWND parent) : CSkinDialog(224, parent), m_parent(parent) {}
  LPCWSTR GetWindowClassName() const override { return L"PlayerSubtitleType"; }
  void SetRemoveChoice(bool on) { m_remove = on; }
  void SetCloudChoice(bool enabled) { m_cloud = enabled; }
  void SetPosition(int x, int y) { m_x = x; m_y = y; }
  // Makes the window at its position; DoModal shows it and runs it until it ends.
  bool CreateAt();
  bool DoModal();
  int GetResult() const { return m_result; }

 protected:
  // The choices are made in code and take their look from the skin.
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void Notify(TNotifyUI& msg) override;
  void InitFrameSkin() override;
  bool UseLayered() override { return false; }
  void InitControlTexts() override {}  // each choice has its text when it is made

 private:
  void End(int result);
  HWND m_parent;
  int m_result = kNone;
  bool m_ended = false;
  int m_x = 0, m_y = 0;
  bool m_remove = false;
  bool m_cloud = true;
};

class CDlgPlayerToolbar : public CSkinDialog, public CPlayEventPoster {
 public:
  enum : int {
    kSeek = 1001, kVolume = 1002, kMute = 1003, kPlay = 1004, kFullScreen = 1005, kTime = 1006, kForward = 1007,
    kBackward = 1008, kFull = 1009, kSmooth = 1010, kSubtitle = 1011
  };
  enum : UINT_PTR { kSeekTimer = 1000, kHideTimer = 1001, kCloudSubtitleTimer = 1002 };
  static constexpr UINT kCloudSubtitleCheckMs = 500;
  // Posted to the toolbar by the engine's observer: the cloud subtitle's download failed
  // (wParam: the number of the wait it failed).
  static constexpr UINT WM_CLOUD_SUBTITLE_FAILED = WM_USER + 3012;
  static constexpr const wchar_t* kSubtitleDownloadFailedText = L"字幕文件下载失败";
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
  // The frame of the radio picture a quality button shows (0 unchecked, 1 checked, 2 and 3
  // the same disabled); -1 without the picture.
  int QualityIconFrame(int id);
  int GetQuality() const { return m_quality; }
  void EnableSubtitleButton(bool enable);
  void ReapplySubtitle(bool deleteFirst);
  void SetMediaKey(const std::wstring& key) { m_mediaKey = key; }
  // The engine of the cloud space; without one "从网盘选择" is not offered.
  void SetEngine(desk::ZErozeimpl* engine) { m_engine = engine; }
  // The application's exit event (set while the program closes): a local subtitle chosen
  // after it was set ends the window thread's loop instead of being used.
  void SetExitEvent(HANDLE exitEvent) { m_exitEvent = exitEvent; }
  // The subtitle menu's choice from the cloud space: the mirror picker opens at the media
  // key's folder (when the engine knows the key) or the mirror's root, then
  // StartCloudSubtitle with the first chosen file.
  void ChooseCloudSubtitle();
  // Downloads a subtitle file of the cloud space into the subtitle folder and waits for it.
  // False when nothing started: no engine, a file the engine does not know, one too large
  // (the size message), or a download the engine refused.
  bool StartCloudSubtitle(const std::wstring& path);
  bool IsWaitingForCloudSubtitle() const { return !m_downloadedSubtitle.empty(); }
  const std::wstring& GetDownloadedSubtitle() const { return m_downloadedSubtitle; }
  // The engine observer of the wait (a read-out for tests).
  desk::NetDiskViewHandler& EngineWatch() { return m_watch; }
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
  // A subtitle file of the cloud space (the mirror picker, ".srt" and ".ass" files, from
  // startFolder); false when none was chosen.
  virtual bool PickCloudSubtitle(const std::wstring& startFolder, std::wstring& path);
  // The choice's messages (caption "Vexa云盘").
  virtual void ShowChoiceMessage(const std::wstring& text);

 private:
  void OnPosition(int position, int length);
  void OnPaused(bool paused);
  void ShowTime(int position, int length);
  void UpdateMuteButton();
  void ShowQualityChoice();
  void DeleteSubtitleFile();
  void OnSubtitleButton();
  void SetButtonImage(int id, LPCWSTR image, LPCWSTR tip);
  void OnCloudSubtitleTimer();
  void OnCloudSubtitleFailed(WPARAM wait);
  // A subtitle failure for the owner player window to show.
  void ReportSubtitleFailure(const std::wstring& text);
  void StopCloudSubtitleWait();
  // A file too large for a subtitle shows the size message; true when it is.
  bool RefuseLargeSubtitle(int64_t size);

  // Hears the engine while a cloud subtitle downloads (on the engine's threads): a failed
  // item or an error report about the chosen file or its download posts
  // WM_CLOUD_SUBTITLE_FAILED to the toolbar.
  class DownloadWatch : public desk::NetDiskViewHandler {
   public:
    void Watch(HWND toolbar, const std::wstring& source, const std::wstring& target, WPARAM wait);
    void Stop() { Watch(nullptr, L"", L"", 0); }
    int OnDirEntry(const desk::FileItemRecord& item, uint32_t flags) override;
    void OnTaskProgress(uint32_t code, const desk::SyncStatusRecord& status) override;

   private:
    bool IsWatched(const std::wstring& path);
    void Failed();
    std::mutex m_lock;
    HWND m_toolbar = nullptr;
    std::wstring m_source, m_target;
    WPARAM m_wait = 0;
  };

  CFFPlayer& m_player;
  bool m_fullScreen = false;
  int m_seekTarget = 0;
  HWND m_owner = nullptr;
  bool m_stopped = true;
  int m_quality = 0;  // 1 full quality, 0 smooth
  // The quality buttons' radio picture, a picture a frame (they point at them).
  std::unique_ptr<Gdiplus::Bitmap> m_radioFrames[4];
  std::wstring m_mediaKey;
  std::wstring m_subtitleFolder;
  std::wstring m_subtitleFile;
  // The cloud subtitle being downloaded: its place in the subtitle folder, empty when none.
  std::wstring m_downloadedSubtitle;
  desk::ZErozeimpl* m_engine = nullptr;  // not owned
  HANDLE m_exitEvent = nullptr;           // not owned
  DownloadWatch m_watch;
  // Numbers the waits, so that a failure still queued from an earlier one ends no later one.
  WPARAM m_cloudWait = 0;
  bool m_watching = false;
};
