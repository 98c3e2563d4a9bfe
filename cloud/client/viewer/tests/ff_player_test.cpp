/*
 * Drives the video player's controller at three depths: reply texts handed straight to its parser,
 * commands read back from its queue, and whole plays over its named pipe. In the pipe tests a
 * client thread inside the test stands for the program; where SKYPLAY_PATH is defined, the real
 * program runs too. Events reach a recorder shared by the test thread and the player's threads,
 * and each check takes what has gathered since the last one. A play runs its start on another
 * thread, so tests wait for "connected" and for IsStarting() to turn false before they go on.
 */
#include "viewer/ff_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "suite_roots.h"
#include "win/error.h"
#include "win/file.h"
#include "win/pipe.h"
#include "win/process.h"
#include "win/text.h"
#include "win/time.h"

namespace {

// Records the events it gets, one text each, and lets a test wait for one.
class Recorder : public IPlayCallback {
 public:
  // Every callback becomes one text in one list, so a test can compare the order of events of
  // different kinds. Position 10 of 100 is kept as "position 10 100".
  void OnPlayPosition(int p, int l) override { Add("position " + std::to_string(p) + " " + std::to_string(l)); }
  void OnPlayVolume(int v) override { Add("volume " + std::to_string(v)); }
  void OnPlayPause(bool p) override { Add(p ? "paused" : "playing"); }
  void OnPlayWaiting(int w) override { Add("waiting " + std::to_string(w)); }
  void OnPlayerConnected() override { Add("connected"); }
  void OnPlayEnd() override { Add("end"); }
  void OnPlayerCrash() override { Add("crash"); }
  void OnSubtitleError() override { Add("subtitle error"); }

  // Hands over the events and empties the list. The clear() matters, as a moved-from vector is not
  // guaranteed to be empty.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(m_);
    auto out = std::move(events_);
    events_.clear();
    return out;
  }
  // Waits until the event is in the list but leaves it there, so one that came earlier satisfies
  // the wait at once; Take() first when waiting for a second event of the same text. The deadline
  // runs on the steady clock, so a tick that advances a win::ManualClock does not use it up.
  bool WaitFor(const std::string& event, int seconds = 10, const std::function<void()>& tick = {}) {
    std::unique_lock<std::mutex> lock(m_);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::find(events_.begin(), events_.end(), event) == events_.end()) {
      if (std::chrono::steady_clock::now() > until) return false;
      // The tick calls into the player, which may report on this very thread; Add() would then
      // lock m_ a second time and hang.
      lock.unlock();
      if (tick) tick();
      lock.lock();
      // A new event wakes this early; otherwise 5 ms pass and the tick runs again.
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  void Add(std::string e) {
    std::lock_guard<std::mutex> lock(m_);
    events_.push_back(std::move(e));
    changed_.notify_all();
  }
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

using Events = std::vector<std::string>;

// Members are destroyed in reverse order: the player first, then the recorder it reports to, then
// the roots.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player.CreateEvents();
    player.AddListener(&recorder);
  }
  SuiteRoots roots;
  Recorder recorder;  // outlives the player, whose threads report to it until Shutdown
  CFFPlayer player;
};

// Two commas in a row give an empty piece and a trailing comma gives an empty last one, so "a,,b,"
// makes four pieces. A text without the separator comes back whole.
TEST(SplitTextTest, KeepsEmptyPiecesAndTheRest) {
  std::vector<std::string> pieces;
  SplitText("a,,b,", ",", pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "", "b", ""}));
  // Cleared so that the second check holds whether SplitText appends to the vector or replaces it.
  pieces.clear();
  SplitText("*****", ",", pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"*****"}));
}

// Each reply is paired with the exact events it must fire, in order. With no frames, 10 of 100
// counts as waiting but 99 of 100 as the end; 120 of 100 is past the length and reports nothing.
// Blanks around a number are dropped, and a field with no value or no number is skipped while the
// rest of the line is still read.
TEST_F(PlayerTest, StatusLinesFireTheirEvents) {
  struct Case {
    const char* reply;
    Events events;
  } cases[] = {
      {"*****,-cur_pos:10,-all_size:100,-frame_count:0\n", {"position 10 100", "waiting 0"}},
      {"*****,-cur_pos:99,-all_size:100,-frame_count:0", {"position 99 100", "end"}},
      {"*****,-cur_pos:120,-all_size:100,-frame_count:5", {}},
      {"*****,-volume:100", {}},
      {"*****,-volume: 64 ,-paused:1", {"volume 64", "paused"}},
      {"*****", {}},
      {"*****,-paused,-cur_pos:7,-all_size:9", {"position 7 9"}},
      {"*****,-subtitle_error:1,-cur_pos:3,-all_size:9", {"subtitle error", "position 3 9"}},
      {"*****,garbage,:,-cur_pos:x,-all_size", {}},
      {"PLAYER_CRASH dump follows", {"crash"}},
      {"hello", {}},
  };
  for (const Case& c : cases) {
    // The second case reaches the end, after which positions go unreported until a reset, so
    // without this the later cases would depend on the earlier ones.
    player.ResetPlayState();
    // True means that the connection goes on, not that the reply was understood: "hello" and the
    // crash notice give true as well.
    EXPECT_TRUE(player.ParseReply(c.reply)) << c.reply;
    EXPECT_EQ(recorder.Take(), c.events) << c.reply;
  }
  player.ResetPlayState();
  // The size and the length are stored even though no position comes with them.
  player.ParseReply("*****,-width:640,-height:360,-all_size:50");
  EXPECT_EQ(player.GetVideoSize().cx, 640);
  EXPECT_EQ(player.GetVideoSize().cy, 360);
  EXPECT_EQ(player.GetLength(), 50);
}

TEST_F(PlayerTest, StatusLinesAfterTheEndOfTheMediaReportNoPositionUntilTheNextStart) {
  player.ResetPlayState();
  player.ParseReply("*****,-cur_pos:99,-all_size:100,-frame_count:0");
  EXPECT_EQ(recorder.Take(), (Events{"position 99 100", "end"}));
  // The end reset the state: the same line again (the answer to the quit) is no news.
  player.ParseReply("*****,-cur_pos:99,-all_size:100,-frame_count:0,-paused:1");
  // Position and end stay silent after the end, but a change of the pause state is still told.
  EXPECT_EQ(recorder.Take(), (Events{"paused"}));
  player.ResetPlayState();  // a new start
  player.ParseReply("*****,-cur_pos:2,-all_size:100,-frame_count:3");
  EXPECT_EQ(recorder.Take(), (Events{"position 2 100"}));
}

// Time is moved by hand, in milliseconds: 300001 is just over five minutes without frames, and
// 20001 just over twenty seconds without a status line. Both limits are checked when a reply is
// parsed, so no real waiting is needed.
TEST_F(PlayerTest, NoFramesForLongWarnsAndOldStatusEndsTheConnection) {
  win::ManualClock clock(1000);
  player.ParseReply("*****,-cur_pos:5,-all_size:100,-frame_count:0");
  recorder.Take();
  clock.Advance(300001);
  player.ParseReply("*****,-frame_count:0");
  // Both come from the one reply after the advance; what the first reply fired was dropped by the
  // Take() before it.
  EXPECT_EQ(recorder.Take(), (Events{"waiting 0", "waiting 1"}));
  player.ResetNoFrameTimer();
  player.ParseReply("*****,-frame_count:3");
  EXPECT_TRUE(recorder.Take().empty());
  // Replies go on, status lines stop: the connection ends 20 s after the last one.
  EXPECT_TRUE(player.ParseReply("ok"));
  clock.Advance(20001);
  EXPECT_FALSE(player.ParseReply("ok"));
}

// The queue holds a command once, compared without regard to case and kept in its first spelling.
// Later requests replace or cancel those still waiting, so the player does not work through
// outdated ones.
TEST_F(PlayerTest, QueueRules) {
  player.PostCommand("heartbeat\n");
  player.PostCommand("HEARTBEAT\n");
  EXPECT_EQ(player.QueuedCommands(), (std::vector<std::string>{"heartbeat\n"}));
  player.Heartbeat();  // commands wait: nothing more is queued
  EXPECT_EQ(player.QueuedCommands().size(), 1u);
  EXPECT_EQ(player.PopCommand(), "heartbeat\n");
  // An empty queue gives an empty text rather than blocking.
  EXPECT_EQ(player.PopCommand(), "");
  player.Heartbeat();
  EXPECT_EQ(player.QueuedCommands(), (std::vector<std::string>{"heartbeat\n"}));
  player.PopCommand();

  player.SetVolume(200, 0);
  player.TogglePause();
  player.SetVolume(50, 1);
  player.TogglePause();
  player.SetSubtitles(L"  /tmp/字幕 a.srt \n");
  player.SetSubtitles(L"/tmp/b.srt");
  // The second toggle undid the first one that was still waiting.
  EXPECT_EQ(player.QueuedCommands(), (std::vector<std::string>{"volume -v 0\n", "subtitles=/tmp/b.srt\n"}));
  EXPECT_EQ(player.GetVolumeLevel(), 50);
  // The toggles are told to the listener at once, both of them, although no pause command is left
  // to send.
  EXPECT_EQ(recorder.Take(), (Events{"paused", "playing"}));
  player.TogglePause();
  EXPECT_EQ(player.QueuedCommands(),
            (std::vector<std::string>{"volume -v 0\n", "subtitles=/tmp/b.srt\n", "pause\n"}));
  // The name matches without regard to case and without the closing newline; the result is the
  // number of commands removed.
  EXPECT_EQ(player.RemoveQueuedCommands("PAUSE"), 1u);
  EXPECT_EQ(player.QueuedCommands(), (std::vector<std::string>{"volume -v 0\n", "subtitles=/tmp/b.srt\n"}));
  player.PopCommand();
  // Blanks and the newline around the path go, the blank inside it stays, and the path replaces
  // /tmp/b.srt, which was still waiting.
  player.SetSubtitles(L"  /tmp/字幕 a.srt \n");
  EXPECT_EQ(player.QueuedCommands(), (std::vector<std::string>{"subtitles=/tmp/字幕 a.srt\n"}));
}

// Positions are ten-thousandths of the length. The expected points round up but stay inside the
// window: 801 * 2500 / 10000 = 200.25 gives 201, while 10 * 9900 / 10000 = 9.9 gives 9, the last
// column. A width of 0 gives 0.
TEST_F(PlayerTest, SeekGivesAPointOnTheWindowWidth) {
  struct {
    int width, position, x;
  } cases[] = {{800, 0, 0}, {800, 5000, 400}, {800, 9900, 792}, {801, 2500, 201}, {10, 9900, 9}, {0, 5000, 0}};
  for (auto& c : cases) EXPECT_EQ(CFFPlayer::SeekPoint(c.width, c.position), c.x) << c.width << " " << c.position;

  // Positions outside 0 to 10000 are dropped without a command.
  player.Seek(-1);
  player.Seek(10001);
  EXPECT_TRUE(player.QueuedCommands().empty());
  player.Seek(1000);
  player.Seek(2000);
  // Two seeks leave one waiting command, and the target is the later one. The point is 0 because
  // this player has no host window to measure.
  EXPECT_EQ(player.QueuedCommands(), (std::vector<std::string>{"pos -x 0\n"}));
  EXPECT_EQ(player.GetSeekTarget(), 2000);
  // This close to the end, a seek asks the player to quit.
  player.Seek(9950);
  EXPECT_EQ(player.QueuedCommands().back(), "quit\n");
  player.SendWindowSize();  // no host window, or one 0 wide: no size command
  EXPECT_EQ(player.QueuedCommands().back(), "quit\n");
}

// The source is quoted so that a path with blanks stays one argument. A start of 0 adds no -ss,
// and -report stands before -ss when both are given.
TEST(PlayerCommandLineTest, FourForms) {
  EXPECT_EQ(CFFPlayer::BuildParameters(L"/v/a b.mp4", 640, 480, false, 0), L"\"/v/a b.mp4\" -x 640 -y 480");
  EXPECT_EQ(CFFPlayer::BuildParameters(L"http://h/p", 1, 2, true, 0), L"\"http://h/p\" -x 1 -y 2 -report");
  EXPECT_EQ(CFFPlayer::BuildParameters(L"s", 1, 2, false, 125), L"\"s\" -x 1 -y 2 -ss 125");
  EXPECT_EQ(CFFPlayer::BuildParameters(L"s", 1, 2, true, 7), L"\"s\" -x 1 -y 2 -report -ss 7");
}

// A stand-in for skyplay inside the test: connects to the pipe, records every command
// and answers each with the reply the test sets.
class FakeClient {
 public:
  // The event is made before the thread, since Run() waits on it. It is a manual-reset event, so
  // one set before the thread gets to its wait still counts.
  explicit FakeClient(std::string reply = "ok") : reply_(std::move(reply)) {
    wake_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this] { Run(); });
  }
  // Both signals are needed: the connect loop looks at quit_ alone, and a pending read wakes by
  // the event alone. The handle is closed after the join because the thread may wait on it until
  // then.
  ~FakeClient() {
    quit_ = true;
    SetEvent(wake_);
    thread_.join();
    CloseHandle(wake_);
  }
  void SetReply(std::string reply) {
    std::lock_guard<std::mutex> lock(m_);
    reply_ = std::move(reply);
  }
  // Compares the whole text, newline included. A command is recorded before its reply is written,
  // so the player may not have the answer yet when this returns.
  bool WaitForCommand(const std::string& command, int seconds = 10) {
    std::unique_lock<std::mutex> lock(m_);
    return changed_.wait_for(lock, std::chrono::seconds(seconds), [&] {
      return std::find(commands_.begin(), commands_.end(), command) != commands_.end();
    });
  }
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> lock(m_);
    return commands_;
  }
  bool Connected() const { return connected_; }
  bool Ended() const { return ended_; }
  // Returns without waiting; Ended() tells when the pipe is closed. Before the connection this
  // does not stop the connect loop: the client still connects, then closes at once.
  void Close() {
    closeNow_ = true;
    SetEvent(wake_);
  }

 private:
  // Connects, then answers command by command until told to stop or until a read or write fails.
  void Run() {
    while (!quit_) {
      // Fails at once while no such pipe exists, hence the sleep below. This lets a test create
      // the client before or after the call to Play.
      if (WaitNamedPipeW(CFFPlayer::kPipeName, 20)) {
        pipe_ = CreateFileW(CFFPlayer::kPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe_ != INVALID_HANDLE_VALUE) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (pipe_ == INVALID_HANDLE_VALUE) return;
    // In message mode each read returns one message, so a command is not merged with the next.
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(pipe_, &mode, nullptr, nullptr);
    connected_ = true;
    while (!quit_ && !closeNow_) {
      char buffer[4096];
      DWORD got = 0;
      OVERLAPPED io{};
      io.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      BOOL done = ReadFile(pipe_, buffer, sizeof(buffer), &got, &io);
      if (!done && GetLastError() == ERROR_IO_PENDING) {
        // The read's event stands first: if both are set, the lowest index is returned, and a
        // command that has already come is still recorded and answered.
        HANDLE waits[2] = {io.hEvent, wake_};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
          CancelIo(pipe_);
          CloseHandle(io.hEvent);
          break;
        }
        done = GetOverlappedResult(pipe_, &io, &got, TRUE);
      }
      CloseHandle(io.hEvent);
      if (!done) break;
      std::string reply;
      {
        // The reply is copied under the lock and written outside it, so SetReply() and Commands()
        // never wait for the pipe.
        std::lock_guard<std::mutex> lock(m_);
        commands_.emplace_back(buffer, got);
        reply = reply_;
        changed_.notify_all();
      }
      DWORD written = 0;
      if (!WriteFile(pipe_, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr)) break;
    }
    CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
    // Set last, so whoever sees Ended() knows the pipe is already closed.
    ended_ = true;
  }

  std::string reply_;
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<std::string> commands_;
  std::atomic<bool> quit_{false}, closeNow_{false}, connected_{false}, ended_{false};
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  HANDLE wake_ = nullptr;  // set to end the client
  std::thread thread_;
};

// Calls done() again and again on the test's own thread, so a condition may also do work, such as
// advancing a clock or retrying Play.
bool WaitUntil(const std::function<bool()>& done, int seconds = 10) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Plays "a" until the fake skyplay has connected and the start is over; the events so far
// are dropped.
void PlayUntilConnected(CFFPlayer& player, Recorder& recorder) {
  // A failed ASSERT returns from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop as well.
  ASSERT_TRUE(player.Play(L"/v/a.mp4", L"a", false));
  ASSERT_TRUE(recorder.WaitFor("connected"));
  ASSERT_TRUE(WaitUntil([&] { return !player.IsStarting(); }));
  recorder.Take();
}

TEST_F(PlayerTest, CommandsGoOneAtATimeAndRepliesReport) {
  std::vector<std::wstring> started;
  // Runs on the start's thread; the test reads the list once IsStarting() is false. The null
  // handle means that no process stands behind this play.
  player.SetStarter([&](const std::wstring& file, const std::wstring& parameters, const std::wstring& folder) {
    started.push_back(parameters);
    EXPECT_NE(file.find(L"skyplay"), std::wstring::npos);
    EXPECT_EQ(folder.substr(folder.size() - 8), L"/skyplay");
    return HANDLE(nullptr);
  });
  ASSERT_TRUE(player.Play(L"/v/film.mp4", L"/cloud/film.mp4", false));
  FakeClient client("*****,-cur_pos:125,-all_size:1000,-volume:80,-paused:0,-frame_count:25");
  ASSERT_TRUE(recorder.WaitFor("connected"));
  ASSERT_TRUE(WaitUntil([&] { return !player.IsStarting(); }));
  ASSERT_EQ(started, (std::vector<std::wstring>{L"\"/v/film.mp4\" -x 0 -y 0"}));
  player.Heartbeat();
  ASSERT_TRUE(recorder.WaitFor("position 125 1000"));
  EXPECT_TRUE(recorder.WaitFor("volume 80"));
  EXPECT_TRUE(recorder.WaitFor("playing"));
  // The quit that Play posts for an older player never reaches the new one.
  EXPECT_EQ(client.Commands(), (std::vector<std::string>{"heartbeat\n"}));
  // The player leaves at 125 of 1000: the same key resumes there, another one or a
  // restart starts at the beginning.
  client.Close();
  ASSERT_TRUE(WaitUntil([&] { return client.Ended(); }));
  // The heartbeats give the server something to send, through which it finds the client gone.
  ASSERT_TRUE(recorder.WaitFor("end", 10, [&] { player.Heartbeat(); }));
  EXPECT_EQ(player.GetPosition(), 125);
  // An empty path plays the last file again. Play is refused while a start runs, so it is retried
  // until accepted.
  ASSERT_TRUE(WaitUntil([&] { return player.Play(L"", L"/cloud/film.mp4", false); }));
  ASSERT_TRUE(WaitUntil([&] { return !player.IsStarting(); }));
  EXPECT_EQ(started.back(), L"\"/v/film.mp4\" -x 0 -y 0 -ss 125");
  ASSERT_TRUE(player.Play(L"", L"/cloud/other.mp4", false));
  ASSERT_TRUE(WaitUntil([&] { return !player.IsStarting(); }));
  EXPECT_EQ(started.back(), L"\"/v/film.mp4\" -x 0 -y 0");
}

TEST_F(PlayerTest, PlayIsRefusedWhileAStartRuns) {
  std::atomic<bool> release{false};
  player.SetStarter([&](const std::wstring&, const std::wstring&, const std::wstring&) {
    WaitUntil([&] { return release.load(); });
    return HANDLE(nullptr);
  });
  ASSERT_TRUE(player.Play(L"/v/a.mp4", L"a", false));
  EXPECT_FALSE(player.Play(L"/v/b.mp4", L"b", false));
  release = true;
  // Must come before the test returns, as the starter still reads the local flag by reference.
  ASSERT_TRUE(WaitUntil([&] { return !player.IsStarting(); }));
}

TEST_F(PlayerTest, AStartWhosePlayerNeverConnectsEnds) {
  win::ManualClock clock(5000);
  player.SetStarter([](const std::wstring&, const std::wstring&, const std::wstring&) { return HANDLE(nullptr); });
  ASSERT_TRUE(player.Play(L"/v/a.mp4", L"a", false));
  // The limit on the start runs on the manual clock, so each tick takes a second off it; the 20
  // seconds here are real time.
  EXPECT_TRUE(recorder.WaitFor("end", 20, [&] { clock.Advance(1000); }));
  EXPECT_EQ(recorder.Take(), (Events{"end"}));
}

TEST_F(PlayerTest, LongRepliesAndAVanishedPlayerEndTheConnection) {
  player.SetStarter([](const std::wstring&, const std::wstring&, const std::wstring&) { return HANDLE(nullptr); });
  ASSERT_TRUE(player.Play(L"/v/a.mp4", L"a", false));
  FakeClient client(std::string(2000, '*'));
  ASSERT_TRUE(recorder.WaitFor("connected"));
  ASSERT_TRUE(WaitUntil([&] { return !player.IsStarting(); }));
  player.Heartbeat();
  EXPECT_TRUE(recorder.WaitFor("end"));
}

TEST_F(PlayerTest, APlayerThatStopsAnsweringEndsTheConnection) {
  player.SetStarter([](const std::wstring&, const std::wstring&, const std::wstring&) { return HANDLE(nullptr); });
  ASSERT_TRUE(player.Play(L"/v/a.mp4", L"a", false));
  FakeClient client("");  // reads the commands and never answers
  ASSERT_TRUE(recorder.WaitFor("connected"));
  ASSERT_TRUE(WaitUntil([&] { return !player.IsStarting(); }));
  // Taken over after the start is done, and advanced once the command has arrived, so the ticks
  // run down the wait for the reply and nothing else.
  win::ManualClock clock(1000);
  player.Heartbeat();
  ASSERT_TRUE(client.WaitForCommand("heartbeat\n"));
  EXPECT_TRUE(recorder.WaitFor("end", 10, [&] { clock.Advance(5000); }));
}

TEST_F(PlayerTest, AnOldServerLeavesTheNewerConnectionsCommand) {
  player.SetStarter([](const std::wstring&, const std::wstring&, const std::wstring&) { return HANDLE(nullptr); });
  FakeClient first;
  ASSERT_NO_FATAL_FAILURE(PlayUntilConnected(player, recorder));
  ASSERT_TRUE(player.Play(L"/v/b.mp4", L"b", false));
  ASSERT_TRUE(WaitUntil([&] { return !player.IsStarting(); }));
  FakeClient second;
  // PlayUntilConnected dropped the first client's "connected", so this one belongs to the second.
  ASSERT_TRUE(recorder.WaitFor("connected"));
  player.PostCommand("pause\n");
  ASSERT_TRUE(second.WaitForCommand("pause\n"));
  for (const std::string& command : first.Commands()) EXPECT_NE(command, "pause\n");
  // The old server ends on its next wake without reporting the newer play's end.
  player.Heartbeat();
  ASSERT_TRUE(second.WaitForCommand("heartbeat\n"));
  EXPECT_TRUE(WaitUntil([&] { return first.Ended(); }));
  for (const std::string& event : recorder.Take()) EXPECT_NE(event, "end");
}

// A program that runs on without a pipe of its own, standing for a skyplay that plays.
HANDLE StartSleep() {
  std::wstring line = L"sleep 30";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// The old skyplay answers its quit with the end of its film, then its connection ends,
// after the next Play has begun and while that start still waits (on the clock) for the
// old program to go: both are the old play's, and neither is told.
TEST_F(PlayerTest, AnOldPlaysEndAfterTheNextPlayBeganIsNotTold) {
  win::ManualClock clock(5000);
  std::atomic<int> started{0};
  // The first play gets a real process, which the second start must wait for; the second gets
  // none, hence IsPlayerRunning() is false at the end.
  player.SetStarter([&](const std::wstring&, const std::wstring&, const std::wstring&) {
    return ++started == 1 ? StartSleep() : HANDLE(nullptr);
  });
  FakeClient first;
  ASSERT_NO_FATAL_FAILURE(PlayUntilConnected(player, recorder));
  first.SetReply("*****,-cur_pos:99,-all_size:100,-frame_count:0");
  ASSERT_TRUE(player.Play(L"/v/b.mp4", L"b", false));
  ASSERT_TRUE(first.WaitForCommand("quit\n")) << "the old server still serves the old skyplay";
  first.Close();
  ASSERT_TRUE(WaitUntil([&] { return first.Ended(); }));
  player.Heartbeat();  // the old server finds its skyplay gone
  ASSERT_TRUE(WaitUntil([&] { return player.RunningServers() == 0; }));
  EXPECT_TRUE(player.IsStarting()) << "the new start still waits for the old program";
  EXPECT_EQ(recorder.Take(), Events{});
  // The new start goes on once the old program is ended.
  ASSERT_TRUE(WaitUntil([&] {
    clock.Advance(100);
    return !player.IsStarting();
  }));
  EXPECT_EQ(started, 2);
  EXPECT_FALSE(player.IsPlayerRunning());
  EXPECT_EQ(recorder.Take(), Events{});
}

// Without its pipe no skyplay is started, and the start ends at once.
TEST_F(PlayerTest, AStartThatCannotMakeItsPipeStartsNothingAndEnds) {
  std::filesystem::create_directories(roots.Root("SUITE_RUNTIME_DIR"));
  { std::ofstream blocker(roots.Root("SUITE_RUNTIME_DIR") / "pipe"); }  // a file where the pipes' folder goes
  int started = 0;
  player.SetStarter([&](const std::wstring&, const std::wstring&, const std::wstring&) {
    ++started;
    return HANDLE(nullptr);
  });
  // Play accepts the request even here; the failure shows later, as the "end" event.
  ASSERT_TRUE(player.Play(L"/v/a.mp4", L"a", false));
  ASSERT_TRUE(recorder.WaitFor("end"));
  ASSERT_TRUE(WaitUntil([&] { return !player.IsStarting(); }));
  EXPECT_EQ(started, 0);
  EXPECT_EQ(recorder.Take(), Events{"end"});
}

TEST_F(PlayerTest, ShutdownEndsOnlyThePlayerItStarted) {
  auto startSleep = StartSleep;
  // The same program as the player's own, started apart from it, so a shutdown that went by
  // program name would end this one too.
  HANDLE other = startSleep();
  player.SetStarter([&](const std::wstring&, const std::wstring&, const std::wstring&) { return startSleep(); });
  ASSERT_TRUE(player.Play(L"/v/a.mp4", L"a", false));
  ASSERT_TRUE(WaitUntil([&] { return !player.IsStarting(); }));
  EXPECT_TRUE(player.IsPlayerRunning());
  player.Shutdown();
  EXPECT_FALSE(player.IsPlayerRunning());
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(other, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  TerminateProcess(other, 0);
  CloseHandle(other);
}

TEST(StartProgramVerifiedTest, DeclinesAnUnsignedProgram) {
  // Starts as a non-null value, so the null found afterwards proves that the function cleared it.
  HANDLE process = reinterpret_cast<HANDLE>(1);
  EXPECT_EQ(StartProgramVerified(nullptr, L"/bin/true", nullptr, nullptr, SW_SHOWNORMAL, &process), nullptr);
  EXPECT_EQ(process, nullptr);
}

}  // namespace

#ifdef SKYPLAY_PATH
#include "../../../../outside/maker/player/tests/media_fixture.h"
#include "skyplay_starter.h"

namespace {

// skyplay itself, started with the controller's command line in its working folder.
class SkyplayTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    ::setenv("SKYPLAY_HEADLESS", "1", 1);
    media = roots.Root("SUITE_DATA_HOME") / "film.wav";
    ASSERT_TRUE(WriteTestWav(media.string(), 4));
    player.SetProgramPath(win::Utf8ToWide(SKYPLAY_PATH));
    // A class name can be registered once per process, while SetUp runs for each test; the static
    // keeps the first result.
    static const bool registered = [] {
      WNDCLASSW cls{};
      cls.lpfnWndProc = &DefWindowProcW;
      cls.lpszClassName = L"SkyplayTestHost";
      return RegisterClassW(&cls) != 0;
    }();
    ASSERT_TRUE(registered);
    host = CreateWindowExW(0, L"SkyplayTestHost", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    player.SetHostWindow(host);
    player.SetStarter(SkyplayStarter(&folder));
  }
  void TearDown() override {
    // Done here because the host window and this class's members go before the player, a member of
    // the base class.
    player.Shutdown();
    if (host) DestroyWindow(host);
    ::unsetenv("SKYPLAY_CRASH_TEST");
  }
  HWND host = nullptr;
  // Status comes as the answer to a command, so the waits below need steady heartbeats; the pause
  // keeps them from flooding the player.
  std::function<void()> Beat() {
    return [this] { player.Heartbeat(); std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
  }
  std::filesystem::path media;
  std::wstring folder;
};

TEST_F(SkyplayTest, PlaysPausesSeeksAndEnds) {
  ASSERT_TRUE(player.Play(win::Utf8ToWide(media.string()), L"/cloud/film.wav", false));
  ASSERT_TRUE(recorder.WaitFor("connected", 15, Beat()));
  ASSERT_TRUE(WaitUntil([&] { Beat()(); return player.GetLength() == 4; }));
  player.SetVolume(64, 0);
  ASSERT_TRUE(recorder.WaitFor("volume 50", 10, Beat()));
  player.TogglePause();
  // The empty queue shows that the pause was taken for sending. A second toggle before that would
  // cancel the first instead of resuming.
  ASSERT_TRUE(WaitUntil([&] { Beat()(); return player.GetPaused() == 1 && player.QueuedCommands().empty(); }));
  player.TogglePause();
  // Three quarters of the host window's width: the fourth second.
  player.Seek(7500);
  // 7500 of 10000 is 300 of the window's 400 pixels, and so second 3 of 4.
  ASSERT_TRUE(recorder.WaitFor("position 3 4", 10, Beat()));
  // The end: no frames at the end of the length.
  ASSERT_TRUE(recorder.WaitFor("end", 15, Beat()));
  // The end of the film leaves the program running; it goes when told to quit.
  EXPECT_TRUE(player.IsPlayerRunning());
  player.Quit();
  EXPECT_TRUE(WaitUntil([&] { Beat()(); return !player.IsPlayerRunning(); }));
}

TEST_F(SkyplayTest, ACrashIsReportedWithADump) {
  ::setenv("SKYPLAY_CRASH_TEST", "1", 1);
  // The crash variable is set before this so that the new process inherits it; TearDown removes it
  // for later tests.
  ASSERT_TRUE(player.Play(win::Utf8ToWide(media.string()), L"/cloud/film.wav", false));
  ASSERT_TRUE(recorder.WaitFor("connected", 15, Beat()));
  ASSERT_TRUE(recorder.WaitFor("crash", 10, Beat()));
  // A crash is followed by the usual end, so a listener gets both.
  ASSERT_TRUE(recorder.WaitFor("end", 10, Beat()));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "skyplay.dmp"));
}

}  // namespace
#endif
