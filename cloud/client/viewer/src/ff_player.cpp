/*
 * Plays films in a separate skyplay process and steers it over a named pipe. Play starts a worker
 * thread that ends the old process, opens a pipe with its own server thread and launches the new
 * process. Commands from callers wait in one queue; the server sends one per wake and reads one
 * reply, which ParseReply turns into play state and listener calls. m_generation numbers the
 * starts and m_plays the plays, and older threads compare their own numbers with them to stay
 * silent. Separate locks guard the listeners, the queue, the process with its servers, and the
 * reports.
 */
#include "viewer/ff_player.h"
#include "win/native_surface.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "foundation/path_util.h"
#include "public/public_dll.h"
#include "win/error.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/pipe.h"
#include "win/process.h"
#include "win/profile.h"
#include "win/shell.h"
#include "win/text.h"
#include "win/time.h"

namespace {

// ServeConnection reads one byte less than this, so the zeroed reply buffer keeps its ending null.
constexpr DWORD kReplyBufferSize = 1024;
// A reply that does not come within this time ends the connection (a stalled player).
constexpr DWORD kReplyWaitMs = 20000;
// Once the latest status is older than this, ParseReply returns false and the connection ends.
constexpr DWORD kStatusAgeMs = 20000;
// After five minutes without a frame the listeners are told of a long wait.
constexpr DWORD kLongWaitMs = 300000;
// How long a seek target outlives incoming positions, counted from the last seek.
constexpr DWORD kSeekHoldMs = 20000;
// Applies to each thread that Shutdown waits for, not to the whole shutdown.
constexpr DWORD kThreadJoinMs = 3000;

// An empty word matches any text. The casts are needed because std::tolower is undefined for
// negative char values, which UTF-8 bytes can be.
bool StartsWithNoCase(const std::string& text, const std::string& word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  }
  return true;
}

bool EqualsNoCase(const std::string& a, const std::string& b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Leading digits with an optional sign; no digits read as 0.
int ReadInt(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Capped at every digit, so even a very long number cannot overflow the long long:
    // "99999999999" gives 2147483647.
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  }
  return static_cast<int>(negative ? -value : value);
}

// A null handle counts as not running, so m_process can be passed before anything has started.
bool ProcessRuns(HANDLE process) {
  DWORD code = 0;
  return process && GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
}

// Writes or reads one message with the wait bounded by the stop event and a time-out.
bool PipeIo(HANDLE pipe, bool write, void* buffer, DWORD size, DWORD* transferred, HANDLE stop, DWORD waitMs) {
  OVERLAPPED io{};
  io.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!io.hEvent) return false;
  BOOL done = write ? WriteFile(pipe, buffer, size, transferred, &io) : ReadFile(pipe, buffer, size, transferred, &io);
  bool ok = done != FALSE;
  if (!done && GetLastError() == ERROR_IO_PENDING) {
    // The I/O event comes first because the lowest signalled index is returned: a finished
    // transfer still counts when the stop event is set at the same moment.
    HANDLE waits[2] = {io.hEvent, stop};
    DWORD woke = WaitForMultipleObjects(2, waits, FALSE, waitMs);
    if (woke == WAIT_OBJECT_0) {
      ok = GetOverlappedResult(pipe, &io, transferred, TRUE) != FALSE;
    } else {
      CancelIo(pipe);
      ok = false;
    }
  }
  CloseHandle(io.hEvent);
  return ok;
}

}  // namespace

// Adds to the pieces already in the vector and keeps empty ones: "a,,b" split at "," adds "a", ""
// and "b". Even an empty text adds one piece.
void SplitText(const std::string& text, const std::string& separator, std::vector<std::string>& pieces) {
  // An empty separator would be found at the same place again and again, and the loop would not
  // end.
  if (separator.empty()) {
    pieces.push_back(text);
    return;
  }
  size_t start = 0;
  for (size_t found = text.find(separator); found != std::string::npos; found = text.find(separator, start)) {
    pieces.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  pieces.push_back(text.substr(start));
}

// Returns null on failure and a non-null value on success. The file must pass pub::IsModuleTrusted
// before it is started. If the caller asks for the process handle it has to close it; otherwise it
// is closed here.
HINSTANCE StartProgramVerified(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, int show,
                               HANDLE* process) {
  // Set first, so the caller finds null after any failure.
  if (process) *process = nullptr;
  if (!file || !pub::IsModuleTrusted(file)) return nullptr;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.lpDirectory = folder;
  info.nShow = show;
  if (!ShellExecuteExW(&info)) return nullptr;
  if (process) *process = info.hProcess;
  else if (info.hProcess) CloseHandle(info.hProcess);
  // ShellExecute's convention is that values above 32 mean success, so 33 stands in when hInstApp
  // is empty.
  return info.hInstApp ? info.hInstApp : reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
}

CFFPlayer& CFFPlayer::Instance() {
  static CFFPlayer player;
  return player;
}

CFFPlayer::CFFPlayer() {
  InitializeCriticalSection(&m_listenerLock);
  InitializeCriticalSection(&m_queueLock);
  InitializeCriticalSection(&m_processLock);
  InitializeCriticalSection(&m_reportLock);
}

CFFPlayer::~CFFPlayer() {
  // Comes before the locks are deleted, because the threads it waits for use them.
  Shutdown();
  DeleteCriticalSection(&m_reportLock);
  DeleteCriticalSection(&m_processLock);
  DeleteCriticalSection(&m_queueLock);
  DeleteCriticalSection(&m_listenerLock);
}

// The command event resets itself, so one signal wakes one server. The stop event stays set and
// reaches every waiting thread. ServeConnection sends nothing unless both exist. Calling this
// again leaves existing events as they are.
void CFFPlayer::CreateEvents() {
  if (!m_commandEvent) m_commandEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!m_stopEvent) m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// Listeners go first, so the teardown calls none of them. The threads are told to stop and waited
// for before the event handles they wait on are closed.
void CFFPlayer::Shutdown() {
  EnterCriticalSection(&m_listenerLock);
  m_listeners.clear();
  LeaveCriticalSection(&m_listenerLock);
  // Every server sees its start as over and lets go before the events are closed.
  ++m_generation;
  if (m_stopEvent) SetEvent(m_stopEvent);
  EndOwnPlayer();
  RetireServers(true, kThreadJoinMs);
  if (m_stopEvent) CloseHandle(m_stopEvent);
  m_stopEvent = nullptr;
  if (m_commandEvent) CloseHandle(m_commandEvent);
  m_commandEvent = nullptr;
  if (m_startThread) CloseHandle(m_startThread);
  m_startThread = nullptr;
}

// Does nothing if no process was started. If it has already exited, this just lets go of the
// handle.
void CFFPlayer::EndOwnPlayer() {
  EnterCriticalSection(&m_processLock);
  if (ProcessRuns(m_process)) TerminateProcess(m_process, 0);
  if (m_process) CloseHandle(m_process);
  m_process = nullptr;
  LeaveCriticalSection(&m_processLock);
}

// Signals every server to let go. With join it also waits for the threads; without it, servers
// still running go back into the list and are looked at again at the next call.
void CFFPlayer::RetireServers(bool join, DWORD waitMs) {
  // The start thread may still add a server, so it is waited for before the list is taken.
  if (join && m_startThread) WaitForSingleObject(m_startThread, waitMs);
  EnterCriticalSection(&m_processLock);
  std::vector<Server> servers;
  // The list is taken out so that the waiting happens without m_processLock, which a server needs
  // while it waits for its player to connect.
  servers.swap(m_servers);
  for (Server& server : servers) SetEvent(server.retire);
  LeaveCriticalSection(&m_processLock);
  std::vector<Server> running;
  for (Server& server : servers) {
    DWORD code = 0;
    if (join) WaitForSingleObject(server.thread, waitMs);
    if (!join && GetExitCodeThread(server.thread, &code) && code == STILL_ACTIVE) {
      running.push_back(server);
      continue;
    }
    CloseHandle(server.thread);
    CloseHandle(server.retire);
  }
  EnterCriticalSection(&m_processLock);
  // Put in front, so that older servers stay ahead of any added in the meantime.
  m_servers.insert(m_servers.begin(), running.begin(), running.end());
  LeaveCriticalSection(&m_processLock);
}

bool CFFPlayer::IsStarting() {
  DWORD code = 0;
  return m_startThread && GetExitCodeThread(m_startThread, &code) && code == STILL_ACTIVE;
}

// Starts a film in the background; true means that the start thread is running, not that the film
// plays. It refuses while an earlier start is still under way. An empty source plays the previous
// one again, and with no source at all the old player is told to quit.
bool CFFPlayer::Play(const std::wstring& source, const std::wstring& key, bool restart) {
  if (IsStarting()) return false;
  if (!source.empty()) m_mediaSource = source;
  if (m_mediaSource.empty()) {
    PostCommand("quit\n");
    return false;
  }
  // Resuming needs the same non-empty key, a position of at least 1 and no restart: stopped at 95,
  // the film starts again at 95. The position must be read here, before ResetPlayState sets it to
  // 0.
  const bool resume = !key.empty() && key == m_mediaKey && m_position >= 1 && !restart;
  m_startPosition = resume ? m_position.load() : 0;
  m_mediaKey = key;
  // From here on the older starts' servers report no end: this play has begun, and the
  // end of the one before (its skyplay quitting, or never connecting) is not this one's.
  // The play begins before the old skyplay is told to quit, so that its answer (the end
  // of its film) is never taken for this play's.
  EnterCriticalSection(&m_reportLock);
  m_startPlay = ++m_plays;
  LeaveCriticalSection(&m_reportLock);
  ResetPlayState();
  PostCommand("quit\n");
  if (m_startThread) CloseHandle(m_startThread);
  m_startThread = CreateThread(nullptr, 0, &CFFPlayer::StartThreadProc, this, 0, nullptr);
  return m_startThread != nullptr;
}

// Listeners hear of the change at once, before skyplay confirms it. The unknown state -1 counts as
// playing, so the first toggle pauses.
void CFFPlayer::TogglePause() {
  m_paused = m_paused != 1 ? 1 : 0;
  OnPlayPause(m_paused != 0);
  // A toggle still waiting to be sent is undone by this one: neither goes out (sending one
  // of them would leave skyplay paused while the window shows it playing).
  if (RemoveQueuedCommands("pause") == 0) PostCommand("pause\n");
}

void CFFPlayer::Quit() { PostCommand("quit\n"); }

// Muting sends volume 0 but keeps the level in m_volumeLevel. A level of 200 is sent as 128. Older
// volume commands still in the queue are dropped, so a dragged slider sends its latest value.
void CFFPlayer::SetVolume(int level, int muted) {
  level = std::clamp(level, 0, 128);
  m_muted = muted;
  m_volumeLevel = level;
  char command[64];
  std::snprintf(command, sizeof(command), "volume -v %d\n", muted == 1 ? 0 : level);
  RemoveQueuedCommands("volume");
  PostCommand(command);
}

// Turns a position in ten-thousandths into a pixel: width 640 and position 5000 give 320.8, cut to
// 320. Position 10000 gives 640 and is held at 639, the last pixel; a width of 0 gives 0.
int CFFPlayer::SeekPoint(int width, int position) {
  int x = static_cast<int>(static_cast<double>(width) * position / 10000.0 + 0.8);
  return std::max(0, std::min(x, width - 1));
}

// Positions run from 0 to 10000, and others are ignored. Anything above 9900, the last hundredth
// of the film, quits instead of seeking.
void CFFPlayer::Seek(int position) {
  if (position < 0 || position > 10000) return;
  if (position > 9900) {
    PostCommand("quit\n");
    return;
  }
  RECT client{};
  if (m_hostWindow) GetClientRect(m_hostWindow, &client);
  char command[64];
  std::snprintf(command, sizeof(command), "pos -x %d\n", SeekPoint(client.right - client.left, position));
  RemoveQueuedCommands("pos");
  PostCommand(command);
  // The time is set before the target. The other way round, a status read in between could see the
  // new target with an old time and clear it at once.
  m_lastSeekTime = GetTickCount();
  m_seekTarget = position;
}

void CFFPlayer::SetHostWindow(HWND window) {
  // An invalid window leaves the earlier host in place.
  if (!window || !IsWindow(window)) return;
  m_hostWindow = window;
  // skyplay draws into the display's window of the host; without one (headless, or the
  // window not on screen) it plays without a picture.
  const uintptr_t native = win::NativeWindowId(window);
  // A process gets its environment when it starts, so this reaches the next skyplay and not one
  // already running.
  if (native != 0)
    ::setenv("SDL_WINDOWID", std::to_string(native).c_str(), 1);
  else
    ::unsetenv("SDL_WINDOWID");
}

bool CFFPlayer::IsPlayerRunning() {
  EnterCriticalSection(&m_processLock);
  bool runs = ProcessRuns(m_process);
  LeaveCriticalSection(&m_processLock);
  return runs;
}

// The list holds plain pointers and owns none of them, so a listener must be removed before it is
// destroyed. Adding one twice has no effect, which is why RemoveListener erases a single entry.
void CFFPlayer::AddListener(IPlayCallback* listener) {
  if (!listener) return;
  EnterCriticalSection(&m_listenerLock);
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
  LeaveCriticalSection(&m_listenerLock);
}

// FanOut holds the same lock during its calls, so a removal from another thread waits until a
// callback in progress has returned.
void CFFPlayer::RemoveListener(IPlayCallback* listener) {
  if (!listener) return;
  EnterCriticalSection(&m_listenerLock);
  auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
  if (found != m_listeners.end()) m_listeners.erase(found);
  LeaveCriticalSection(&m_listenerLock);
}

// A command equal to the last one queued is not added again, so two "quit" in a row go out as one.
// The event is set either way, so a waiting server is woken.
void CFFPlayer::PostCommand(const std::string& command) {
  EnterCriticalSection(&m_queueLock);
  if (m_queue.empty() || !EqualsNoCase(m_queue.back(), command)) m_queue.push_back(command);
  if (m_commandEvent) SetEvent(m_commandEvent);
  LeaveCriticalSection(&m_queueLock);
}

// Matches the start of a command: "volume" removes "volume -v 50". A command already taken by
// PopCommand is not affected; TogglePause relies on the count to tell the two cases apart.
size_t CFFPlayer::RemoveQueuedCommands(const std::string& word) {
  EnterCriticalSection(&m_queueLock);
  const auto from = std::remove_if(m_queue.begin(), m_queue.end(),
                                   [&](const std::string& queued) { return StartsWithNoCase(queued, word); });
  const size_t removed = static_cast<size_t>(m_queue.end() - from);
  m_queue.erase(from, m_queue.end());
  LeaveCriticalSection(&m_queueLock);
  return removed;
}

// An empty string means that nothing is queued.
std::string CFFPlayer::PopCommand() {
  EnterCriticalSection(&m_queueLock);
  std::string command;
  if (!m_queue.empty()) {
    command = m_queue.front();
    m_queue.erase(m_queue.begin());
  }
  LeaveCriticalSection(&m_queueLock);
  return command;
}

std::vector<std::string> CFFPlayer::QueuedCommands() {
  EnterCriticalSection(&m_queueLock);
  std::vector<std::string> copy = m_queue;
  LeaveCriticalSection(&m_queueLock);
  return copy;
}

// The command event does not count its signals, so two quick posts may wake the server once, and
// it takes one command per wake. The beat wakes it for what is left; with an empty queue it posts
// a heartbeat, whose reply can bring a fresh status.
void CFFPlayer::Heartbeat() {
  EnterCriticalSection(&m_queueLock);
  if (!m_queue.empty()) {
    if (m_commandEvent) SetEvent(m_commandEvent);
  } else {
    // PostCommand enters m_queueLock again, which a critical section allows on the same thread.
    PostCommand("heartbeat\n");
  }
  LeaveCriticalSection(&m_queueLock);
}

void CFFPlayer::SendWindowSize() {
  RECT client{};
  if (!m_hostWindow || !GetClientRect(m_hostWindow, &client)) return;
  const int width = client.right - client.left, height = client.bottom - client.top;
  // A window without an area sends no size, so the player keeps its last one.
  if (width == 0 || height == 0) return;
  char command[64];
  std::snprintf(command, sizeof(command), "size -x %d, -y %d\n", width, height);
  PostCommand(command);
}

void CFFPlayer::SetSubtitles(const std::wstring& path) {
  // The player reads the name as UTF-8; a line feed would end the command early.
  std::string name = Trim(win::WideToUtf8(path));
  name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }), name.end());
  // Just the newest choice is worth sending; one still waiting is replaced.
  RemoveQueuedCommands("subtitles");
  PostCommand("subtitles=" + name + "\n");
}

// The pause state -1 matches no reported value, so the first status that carries one reaches the
// listeners. The length 0 holds back positions above 0 until a length is known.
void CFFPlayer::ResetPlayState() {
  m_position = 0;
  m_length = 0;
  m_videoWidth = 0;
  m_videoHeight = 0;
  m_seekTarget = 0;
  m_lastSeekTime = 0;
  m_paused = -1;
  m_volume = 100;
  m_endOfMedia = false;
}

// A missing file or entry reads as 0, and any value other than 1 leaves the log off.
bool CFFPlayer::IsPlayLogEnabled() {
  CString file = CombinePath(GetAppDataDir(false), L"uiconfig.ini");
  return GetPrivateProfileIntW(L"setting", L"WritePlayLog", 0, file) == 1;
}

DWORD CFFPlayer::StartThreadProc(LPVOID controller) {
  static_cast<CFFPlayer*>(controller)->LaunchPlayer();
  return 0;
}

// The quotes keep a path with spaces in one argument. Film "a.mp4" at 640 by 480 from position 95
// gives "a.mp4" -x 640 -y 480 -ss 95; a start position of 0 adds no -ss.
std::wstring CFFPlayer::BuildParameters(const std::wstring& source, int width, int height, bool report,
                                        int startPosition) {
  std::wstring parameters = L"\"" + source + L"\" -x " + std::to_wstring(width) + L" -y " + std::to_wstring(height);
  if (report) parameters += L" -report";
  if (startPosition > 0) parameters += L" -ss " + std::to_wstring(startPosition);
  return parameters;
}

// The starter takes the place of StartProgramVerified. The handle it returns belongs to the
// controller, which closes it.
void CFFPlayer::SetStarter(Starter starter) { m_starter = std::move(starter); }

std::wstring CFFPlayer::ProgramPath() const {
  return m_programPath.empty() ? win::ProgramDir() + L"/" + kProgramName : m_programPath;
}

// Runs on the start thread. The pipe and its server exist before skyplay is launched, so the
// player finds something to connect to. Each failure before the launch reports the play's end, so
// listeners are not left waiting.
void CFFPlayer::LaunchPlayer() {
  // The old player gets about a second to quit by itself, then it is ended.
  for (int pass = 1; pass <= 20; ++pass) {
    if (!IsPlayerRunning()) break;
    if (m_stopEvent) WaitForSingleObject(m_stopEvent, 100);
    // The first ten passes wait 100 ms each; from the eleventh on the process is ended.
    if (pass >= 11) EndOwnPlayer();
  }
  EndOwnPlayer();
  // What was posted for the old player (its quit among it) is dropped before the new one
  // can connect, so the new player never gets the old one's quit.
  EnterCriticalSection(&m_queueLock);
  m_queue.clear();
  LeaveCriticalSection(&m_queueLock);

  // The new instance is made before the old servers close theirs, so the name stays
  // served from one start to the next.
  HANDLE pipe = CreateNamedPipeW(kPipeName, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                                 kReplyBufferSize, kReplyBufferSize, 0, nullptr);
  // Raised before the old servers are signalled, so that they already count as outdated when they
  // wake.
  const LONG generation = ++m_generation;
  const LONG play = m_startPlay;
  RetireServers(false, 0);
  // Without a pipe no skyplay is started (nothing could talk to it): the start ends.
  if (pipe == INVALID_HANDLE_VALUE || !pipe) {
    ReportEnd(play);
    return;
  }

  Server server;
  server.generation = generation;
  server.retire = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!server.retire) {
    CloseHandle(pipe);
    ReportEnd(play);
    return;
  }
  // PipeServerThread deletes this record and ServeConnection closes the pipe. The retire event
  // stays with the entry in m_servers and is closed by RetireServers. If the thread cannot be
  // made, all three are released here.
  auto* start = new ServerStart{this, generation, play, server.retire, pipe};
  server.thread = CreateThread(nullptr, 0, &CFFPlayer::PipeServerThread, start, 0, nullptr);
  if (!server.thread) {
    delete start;
    CloseHandle(server.retire);
    CloseHandle(pipe);
    ReportEnd(play);
    return;
  }
  EnterCriticalSection(&m_processLock);
  m_servers.push_back(server);
  LeaveCriticalSection(&m_processLock);

  if (m_stopEvent) ResetEvent(m_stopEvent);
  // Without this the old player's last status could make the new connection look stalled at its
  // first reply.
  m_lastStatusTime = 0;
  m_noFrameSince = 0;

  RECT outer{};
  if (m_hostWindow) GetWindowRect(m_hostWindow, &outer);
  const std::wstring parameters = BuildParameters(m_mediaSource, outer.right - outer.left, outer.bottom - outer.top,
                                                  IsPlayLogEnabled(), m_startPosition);
  std::wstring folder = static_cast<const wchar_t*>(CombinePath(GetAppDataDir(true), kWorkFolderName));
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  HANDLE process = nullptr;
  if (m_starter) {
    process = m_starter(ProgramPath(), parameters, folder);
  } else {
    StartProgramVerified(nullptr, ProgramPath().c_str(), parameters.c_str(), folder.c_str(), SW_SHOWNORMAL, &process);
  }
  EnterCriticalSection(&m_processLock);
  if (m_process) CloseHandle(m_process);
  // Null if the launch failed. The server then waits until its connect time runs out and reports
  // the end.
  m_process = process;
  LeaveCriticalSection(&m_processLock);

}

bool CFFPlayer::IsCurrent(LONG generation) const { return m_generation == generation; }

// The test and the report share one lock, so Play cannot begin a new play between them. Listeners
// run with the lock held, so they must not wait for another thread that is inside Play.
void CFFPlayer::ReportEnd(LONG play) {
  EnterCriticalSection(&m_reportLock);
  if (play == m_plays) OnPlayEnd();
  LeaveCriticalSection(&m_reportLock);
}

// Counts retired servers too, as long as their threads have not ended.
size_t CFFPlayer::RunningServers() {
  EnterCriticalSection(&m_processLock);
  size_t running = 0;
  for (const Server& server : m_servers) {
    DWORD code = 0;
    if (GetExitCodeThread(server.thread, &code) && code == STILL_ACTIVE) ++running;
  }
  LeaveCriticalSection(&m_processLock);
  return running;
}

DWORD CFFPlayer::PipeServerThread(LPVOID start) {
  ServerStart facts = *static_cast<ServerStart*>(start);
  delete static_cast<ServerStart*>(start);
  facts.player->ServeConnection(facts.generation, facts.play, facts.retire, facts.pipe);
  return 0;
}

// Owns the pipe and closes it on every way out. After the connection it works in step: wait for a
// wake, send one command, read one reply. A failed transfer or an outdated status ends the
// connection.
void CFFPlayer::ServeConnection(LONG generation, LONG play, HANDLE retire, HANDLE pipe) {
  // Waits for the player, no longer than the bound, nor once the player it waits for has
  // gone or a newer start has taken over.
  bool connected = false;
  OVERLAPPED connect{};
  connect.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (connect.hEvent) {
    if (ConnectNamedPipe(pipe, &connect)) {
      // The player may connect between the creation of the pipe and this call, which then reports
      // ERROR_PIPE_CONNECTED; that counts as connected.
      connected = true;
    } else if (GetLastError() == ERROR_PIPE_CONNECTED) {
      connected = true;
    } else if (GetLastError() == ERROR_IO_PENDING) {
      const DWORD began = GetTickCount();
      HANDLE waits[3] = {connect.hEvent, retire, m_stopEvent};
      for (;;) {
        // The stop event is last in the array, so it can be left out when it does not exist. The
        // 100 ms steps let the loop check the generation and the process.
        DWORD woke = WaitForMultipleObjects(m_stopEvent ? 3 : 2, waits, FALSE, 100);
        if (woke == WAIT_OBJECT_0) {
          DWORD ignored = 0;
          connected = GetOverlappedResult(pipe, &connect, &ignored, TRUE) != FALSE;
          break;
        }
        if (woke != WAIT_TIMEOUT || !IsCurrent(generation)) break;
        EnterCriticalSection(&m_processLock);
        // m_process is null until LaunchPlayer has stored the new handle, so null must not be
        // taken as a player that has gone.
        const bool gone = m_process && !ProcessRuns(m_process);
        LeaveCriticalSection(&m_processLock);
        // The unsigned difference stays right when the tick count wraps to 0.
        if (gone || GetTickCount() - began > kConnectWaitMs) break;
      }
      if (!connected) CancelIo(pipe);
    }
    CloseHandle(connect.hEvent);
  }
  if (!connected) {
    CloseHandle(pipe);
    if (IsCurrent(generation)) ReportEnd(play);
    return;
  }
  if (IsCurrent(generation)) OnPlayerConnected();

  bool current = true;
  // If the command event and the retire event are both set, the command event wins as the lower
  // index. That is why the generation is checked again after a command wake.
  HANDLE waits[3] = {m_commandEvent, retire, m_stopEvent};
  while (m_commandEvent && m_stopEvent) {
    const DWORD woke = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + 1) {
      current = false;
      break;
    }
    if (woke != WAIT_OBJECT_0) break;
    if (!IsCurrent(generation)) {
      // The wake was meant for the newer connection: hand it on.
      SetEvent(m_commandEvent);
      current = false;
      break;
    }
    std::string command = PopCommand();
    // A wake can find the queue empty, for example when the command was removed before it was
    // sent.
    if (command.empty()) continue;
    DWORD count = 0;
    if (!PipeIo(pipe, true, command.data(), static_cast<DWORD>(command.size()), &count, m_stopEvent, kReplyWaitMs))
      break;
    char reply[kReplyBufferSize] = {};
    count = 0;
    if (!PipeIo(pipe, false, reply, kReplyBufferSize - 1, &count, m_stopEvent, kReplyWaitMs) || count == 0) break;
    // Once a newer Play has begun the old skyplay's statuses are its own: the play state
    // and the reports are the new play's.
    EnterCriticalSection(&m_reportLock);
    // A reply for an older play is read but not parsed and counts as good, so the old connection
    // lasts long enough to deliver its quit.
    const bool parsed = play != m_plays || ParseReply(std::string(reply, count));
    LeaveCriticalSection(&m_reportLock);
    if (!parsed) break;
  }
  // Waits until the player has read everything, because disconnecting throws unread data away.
  FlushFileBuffers(pipe);
  DisconnectNamedPipe(pipe);
  CloseHandle(pipe);
  if (current && IsCurrent(generation)) ReportEnd(play);
}

// Reads a status such as "*****,-cur_pos:95,-all_size:600,-paused:0" and passes on what changed.
// It returns false when the latest status is too old; before the first status it returns true.
bool CFFPlayer::ParseReply(const std::string& text) {
  std::string reply = text;
  while (!reply.empty() && reply.back() == '\n') reply.pop_back();
  if (StartsWithNoCase(reply, "*****")) {
    m_lastStatusTime = GetTickCount();
    // 0 means that there has been no status, so a tick count of exactly 0 is stored as 1.
    if (m_lastStatusTime == 0) m_lastStatusTime = 1;
    // -1 marks a value the reply did not contain, which leaves the stored one alone.
    int position = -1, length = -1, volume = -1, paused = -1, frames = -1;
    std::vector<std::string> pieces;
    SplitText(reply, ",", pieces);
    for (size_t i = 1; i < pieces.size(); ++i) {
      const size_t colon = pieces[i].find(':');
      if (colon == std::string::npos) continue;
      const std::string key = Trim(pieces[i].substr(0, colon));
      const int value = ReadInt(Trim(pieces[i].substr(colon + 1)));
      if (EqualsNoCase(key, "-cur_pos")) position = value;
      else if (EqualsNoCase(key, "-all_size")) length = value;
      else if (EqualsNoCase(key, "-volume")) volume = value;
      else if (EqualsNoCase(key, "-paused")) paused = value;
      else if (EqualsNoCase(key, "-width")) m_videoWidth = value;
      else if (EqualsNoCase(key, "-height")) m_videoHeight = value;
      else if (EqualsNoCase(key, "-frame_count")) {
        frames = value;
        if (value == 0) {
          // Keeps the time of the first status without frames, so the wait is measured from its
          // beginning.
          if (m_noFrameSince == 0) m_noFrameSince = m_lastStatusTime.load();
        } else {
          m_noFrameSince = 0;
        }
      } else if (EqualsNoCase(key, "-subtitle_error") && value == 1) {
        OnSubtitleError();
      }
    }
    // Stored before the position is checked, because a position beyond m_length is refused.
    if (length != -1 && length != m_length) m_length = length;
    // After the end of the media the reset state would take the last position as news:
    // the film stays ended until the next start.
    if (position != -1 && position != m_position && position <= m_length && !m_endOfMedia) {
      m_position = position;
      // For 20 seconds after a seek the target stays, whatever positions come in.
      if (GetTickCount() - m_lastSeekTime > kSeekHoldMs) m_seekTarget = 0;
      OnPlayPosition(m_position, m_length);
    }
    if (volume != -1 && volume != m_volume) {
      m_volume = volume;
      OnPlayVolume(volume);
    }
    if (paused != -1 && paused != m_paused) {
      m_paused = paused;
      OnPlayPause(paused != 0);
    }
    if (frames == 0) {
      // Without frames, 598 of 600 is the end, while 597 still counts as waiting.
      if (m_position >= 1 && m_length >= 1 && std::abs(m_length - m_position) < 3) {
        OnPlayEnd();
        // Set after OnPlayEnd, which may reset the play state and this flag with it.
        m_endOfMedia = true;
      } else if (!m_endOfMedia) {
        OnPlayWaiting(0);
      }
    }
    if (m_noFrameSince != 0 && GetTickCount() - m_noFrameSince > kLongWaitMs) OnPlayWaiting(1);
  } else if (StartsWithNoCase(reply, "player_crash")) {
    OnPlayerCrash();
  }
  // Replies other than a status do not renew the time, so a player that sends just those is
  // dropped in the end.
  return !(m_lastStatusTime != 0 && GetTickCount() - m_lastStatusTime > kStatusAgeMs);
}

// Runs on the caller's thread, which may be a server thread or the one that called TogglePause.
// The lock is held through the calls but lets the same thread in again, so a callback must not add
// or remove listeners: that would change the list under the loop.
void CFFPlayer::FanOut(const std::function<void(IPlayCallback*)>& call) {
  EnterCriticalSection(&m_listenerLock);
  for (IPlayCallback* listener : m_listeners) {
    if (listener) call(listener);
  }
  LeaveCriticalSection(&m_listenerLock);
}

void CFFPlayer::OnPlayPosition(int position, int length) {
  FanOut([&](IPlayCallback* l) { l->OnPlayPosition(position, length); });
}
void CFFPlayer::OnPlayVolume(int volume) {
  FanOut([&](IPlayCallback* l) { l->OnPlayVolume(volume); });
}
void CFFPlayer::OnPlayPause(bool paused) {
  FanOut([&](IPlayCallback* l) { l->OnPlayPause(paused); });
}
void CFFPlayer::OnPlayWaiting(int longWait) {
  FanOut([&](IPlayCallback* l) { l->OnPlayWaiting(longWait); });
}
void CFFPlayer::OnPlayerConnected() {
  FanOut([](IPlayCallback* l) { l->OnPlayerConnected(); });
}
void CFFPlayer::OnPlayEnd() {
  // Within 30 of the end the film counts as seen: at 580 of 600 the position is reset and the next
  // Play with the same key starts from the beginning. At 300 it is kept and Play resumes there.
  // The reset comes before the listeners are called, so they find the final state.
  if (m_position > 0 && m_length > 0 && std::abs(m_length - m_position) < 30) ResetPlayState();
  FanOut([](IPlayCallback* l) { l->OnPlayEnd(); });
}
void CFFPlayer::OnPlayerCrash() {
  FanOut([](IPlayCallback* l) { l->OnPlayerCrash(); });
}
void CFFPlayer::OnSubtitleError() {
  FanOut([](IPlayCallback* l) { l->OnSubtitleError(); });
}
