// Control of the outside video player program "skyplay": its start (command line,
// environment, working folder), the pipe "\\.\pipe\VerudedeDari" it connects to, the
// command queue sent over it one command at a time, the status lines it answers with and
// the play state they report, told to the listeners through IPlayCallback.
//
// Every skyplay this controller deals with is the one it started itself: an old one is
// waited for and ended by its process handle, and so is the one running at Shutdown, so
// other programs that happen to share the name are never touched. A start whose skyplay
// never connects (missing, declined by the signature check, gone before connecting) ends
// after kConnectWaitMs with OnPlayEnd. The server of each start serves only as long as its
// start is the newest: a newer start retires the older servers, which leave the queued
// commands to the newer one and end without reporting. Once a Play has begun no end of an
// older start is reported (it would be taken for the new play's), nor are its statuses read
// into the play state, and a start that cannot make its pipe ends at once with OnPlayEnd.
#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "win/sync.h"
#include "win/types.h"
#include "win/user.h"

// Listener of the player's events; every operation has an empty body here.
class IPlayCallback {
 public:
  virtual ~IPlayCallback() = default;
  virtual void OnPlayPosition(int position, int length) { (void)position, (void)length; }
  virtual void OnPlayVolume(int volume) { (void)volume; }
  virtual void OnPlayPause(bool paused) { (void)paused; }
  virtual void OnPlayWaiting(int longWait) { (void)longWait; }
  virtual void OnPlayerConnected() {}
  virtual void OnPlayEnd() {}
  virtual void OnPlayerCrash() {}
  virtual void OnSubtitleError() {}
};

// Appends every piece of text between occurrences of separator (empty ones too) and the
// rest after the last one.
void SplitText(const std::string& text, const std::string& separator, std::vector<std::string>& pieces);

// Starts a program through the shell only when its file passes the client's signature
// check; the instance handle, or none when the check declines or the start fails. With
// process non-null the started program's process handle is handed back (the caller closes
// it).
HINSTANCE StartProgramVerified(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, int show,
                               HANDLE* process = nullptr);

class CFFPlayer : public IPlayCallback {
 public:
  static constexpr const wchar_t* kPipeName = L"\\\\.\\pipe\\VerudedeDari";
  static constexpr const wchar_t* kProgramName = L"skyplay";
  static constexpr const wchar_t* kWorkFolderName = L"skyplay";
  // How long a start waits for its skyplay to connect.
  static constexpr DWORD kConnectWaitMs = 15000;

  // Starts the program (file, parameters, working folder) and answers its process
  // handle, or null when nothing was started. The default goes through
  // StartProgramVerified; tests put their own in.
  using Starter = std::function<HANDLE(const std::wstring& file, const std::wstring& parameters,
                                       const std::wstring& folder)>;

  static CFFPlayer& Instance();
  CFFPlayer();
  ~CFFPlayer() override;
  CFFPlayer(const CFFPlayer&) = delete;
  CFFPlayer& operator=(const CFFPlayer&) = delete;

  void CreateEvents();
  void Shutdown();
  bool Play(const std::wstring& source, const std::wstring& key, bool restart);
  void TogglePause();
  void Quit();
  void SetVolume(int level, int muted);
  void Seek(int position);
  void SetHostWindow(HWND window);
  bool IsPlayerRunning();
  // Whether the start thread of the last Play still runs (a further Play is refused).
  bool IsStarting();
  // The pipe server threads still running (a read-out for tests).
  size_t RunningServers();
  int GetLength() const { return m_length; }
  int GetPosition() const { return m_position; }
  int GetPaused() const { return m_paused; }
  int GetVolume() const { return m_volume; }

  void AddListener(IPlayCallback* listener);
  void RemoveListener(IPlayCallback* listener);
  void PostCommand(const std::string& command);
  // The number of commands removed.
  size_t RemoveQueuedCommands(const std::string& word);
  std::string PopCommand();
  std::vector<std::string> QueuedCommands();
  void Heartbeat();
  void SendWindowSize();
  void SetSubtitles(const std::wstring& path);
  SIZE GetVideoSize() const { return SIZE{m_videoWidth.load(), m_videoHeight.load()}; }
  int GetSeekTarget() const { return m_seekTarget; }
  void ClearSeekTarget() { m_seekTarget = 0; }
  int GetVolumeLevel() const { return m_volumeLevel; }
  bool IsMuted() const { return m_muted != 0; }
  void ResetNoFrameTimer() { m_noFrameSince = 0; }
  void ResetPlayState();
  static bool IsPlayLogEnabled();

  static DWORD StartThreadProc(LPVOID controller);
  void LaunchPlayer();
  bool ParseReply(const std::string& reply);

  // The parameters of skyplay's command line.
  static std::wstring BuildParameters(const std::wstring& source, int width, int height, bool report,
                                      int startPosition);
  // The point on a window of that width that stands for position (ten-thousandths).
  static int SeekPoint(int width, int position);
  void SetStarter(Starter starter);
  // The program file started (skyplay beside the running program unless set).
  void SetProgramPath(const std::wstring& path) { m_programPath = path; }
  std::wstring ProgramPath() const;

  // IPlayCallback: fan-out to the listeners.
  void OnPlayPosition(int position, int length) override;
  void OnPlayVolume(int volume) override;
  void OnPlayPause(bool paused) override;
  void OnPlayWaiting(int longWait) override;
  void OnPlayerConnected() override;
  void OnPlayEnd() override;
  void OnPlayerCrash() override;
  void OnSubtitleError() override;

 private:
  // One pipe server: its thread, the start it serves and the event that retires it when
  // a newer start begins.
  struct Server {
    HANDLE thread = nullptr;
    HANDLE retire = nullptr;
    LONG generation = 0;
  };
  struct ServerStart {
    CFFPlayer* player;
    LONG generation;
    LONG play;
    HANDLE retire;
    HANDLE pipe;
  };
  static DWORD PipeServerThread(LPVOID start);
  void ServeConnection(LONG generation, LONG play, HANDLE retire, HANDLE pipe);
  // The end of the start made by that Play, told unless a later Play has begun.
  void ReportEnd(LONG play);
  void RetireServers(bool join, DWORD waitMs);
  bool IsCurrent(LONG generation) const;
  void FanOut(const std::function<void(IPlayCallback*)>& call);
  void EndOwnPlayer();

  HANDLE m_commandEvent = nullptr;
  HANDLE m_stopEvent = nullptr;
  HANDLE m_startThread = nullptr;
  HWND m_hostWindow = nullptr;
  std::atomic<int> m_volume = 0;
  std::atomic<int> m_length = 0;
  std::atomic<int> m_position = 0;
  std::atomic<int> m_paused = 0;
  std::atomic<int> m_videoWidth = 0;
  std::atomic<int> m_videoHeight = 0;
  std::wstring m_mediaSource;
  CRITICAL_SECTION m_listenerLock;
  std::vector<IPlayCallback*> m_listeners;
  CRITICAL_SECTION m_queueLock;
  std::vector<std::string> m_queue;
  std::atomic<DWORD> m_lastSeekTime = 0;
  std::atomic<int> m_seekTarget = -1;
  std::atomic<DWORD> m_noFrameSince = 0;
  std::atomic<DWORD> m_lastStatusTime = 0;
  std::atomic<bool> m_endOfMedia = false;  // the end was reported on this start
  int m_volumeLevel = 100;
  int m_muted = 0;
  std::wstring m_mediaKey;
  int m_startPosition = 0;

  // The process of the skyplay last started, its server threads and the start count
  // that tells a server whether its start is still the newest.
  CRITICAL_SECTION m_processLock;
  HANDLE m_process = nullptr;
  std::vector<Server> m_servers;
  std::atomic<LONG> m_generation{0};
  // The Plays made, counted under m_reportLock, and the one the start thread serves: an
  // end is told only for the latest Play, and a Play counts under the same lock, so no
  // older start's end is told once Play has returned.
  CRITICAL_SECTION m_reportLock;
  LONG m_plays = 0;
  LONG m_startPlay = 0;
  Starter m_starter;
  std::wstring m_programPath;
};
