// The open-file box: has the group API or the safe-box manager download a file that has
// no local copy yet, shows the progress with an estimate of the remaining time, and when
// the file has arrived closes, makes the copy read-only and opens it with its verb.
//
// Created -> waiting 200 ms (timer 1000) -> downloading (progress messages) -> arrived
// (IDOK, the file opened) | failed (error line; stays until cancelled) | cancelled
// (IDCANCEL). A file whose download cannot be started fails the box at once (its error
// line says so; it stays until cancelled).
#pragma once
#include <cstdint>
#include <map>

#include "dialogs/com_skin_dialog.h"
#include "foundation/posted_records.h"

// Sent by the safe-box and group pages while a transfer runs (at most every 200 ms) and when
// it ends; lParam is the number of an OpenFileProgress handed out for the time of the send
// (HandedForSend, foundation/posted_records.h), which the box takes.
constexpr UINT WM_OPENFILE_PROGRESS = WM_USER + 280;  // 1304

struct OpenFileProgress {
  std::wstring cloudPath;
  bool error = false;
  int errorCode = 0;
  int percent = 0;  // 0..100
  bool finished = false;
};

// The group API, the safe-box manager and the engine binding, as the box uses them.
class IOpenFileServices {
 public:
  virtual void AddNotifyWindow(HWND window) = 0;
  virtual void RemoveNotifyWindow(HWND window) = 0;
  // Hands one file over for download; false when its path maps to nothing the manager
  // knows (group files: a group path with a cached entry; safe-box files likewise).
  virtual bool StartDownload(const std::wstring& localPath, bool safeBox) = 0;
  // The local cache path of a transfer's cloud path.
  virtual std::wstring LocalPathOf(const std::wstring& cloudPath, bool safeBox) = 0;
  // The group API's text for an error code ("" when it has none).
  virtual std::wstring ErrorText(int code) = 0;
  // Hands the manager's queued, unfinished transfers to the engine (on cancel).
  virtual void StartQueuedTransfers(const std::wstring& firstLocalPath, bool safeBox) = 0;
  // Opens a local file with a verb (empty: the default action).
  virtual void OpenLocalFile(const std::wstring& localPath, const std::wstring& verb) = 0;

 protected:
  ~IOpenFileServices() = default;
};

class CDlgOpenFile : public CComSkinDialog {
 public:
  enum : int { kCancel = 1001, kFileLine = 1002, kBar = 1003, kBubble = 1004, kError = 1005, kRemaining = 1006 };
  enum : UINT_PTR { kStartTimer = 1000 };
  static constexpr UINT kTemplateId = 233;

  CDlgOpenFile(HWND parent, IOpenFileServices* services);

  // 0 when the path is listed already (letter case aside), else 1.
  int AddFile(const std::wstring& localPath, const std::wstring& verb);
  void SetSafeBoxMode(int flag) { m_nSafeBox = flag; }
  bool IsFailed() const { return m_nFailed != 0; }
  // The remaining-time line for a number of seconds.
  static std::wstring RemainingText(int64_t seconds);

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}  // Enter does nothing
  void OnCancel() override;

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  struct Listed {
    std::wstring path;  // as given: the file system tells letter case apart
    std::wstring verb;
  };
  void StartDownloads();
  void OnTransferProgress(const OpenFileProgress& record);
  void SetProgress(int percent, int64_t seconds);
  void FinishFile(const std::wstring& localPath);
  static std::wstring Key(const std::wstring& path);

  std::map<std::wstring, Listed> m_files;  // by upper-cased path
  int m_nSafeBox = 0;
  int m_nFailed = 0;
  uint64_t m_startTick = 0;
  IOpenFileServices* m_pServices;
};
