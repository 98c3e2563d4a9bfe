// The core of skyplay: its command line, the answers to skydesk's commands and the status
// line built from the player's properties. The player is libmpv; without a window to draw
// into (no SDL_WINDOWID) it runs with no video output and still answers every command.
#pragma once
#include <memory>
#include <string>

namespace skyplay {

struct Options {
  std::string source;
  int width = 0;
  int height = 0;
  bool report = false;
  int startSeconds = 0;
  bool crashTest = false;  // "-crash-test" or SKYPLAY_CRASH_TEST=1: answers the first command with a crash
};

// "<source>" -x W -y H [-report] [-ss N]; false when the source or a number is missing.
bool ParseArguments(int argc, const char* const* argv, Options& options);

// A status line from the reported values; frameCount below 0 leaves the key out.
struct Status {
  int position = 0, length = 0, volume = 100, paused = 0, frameCount = -1, width = 0, height = 0;
  bool subtitleError = false;
};
std::string FormatStatus(const Status& status);

// The seek fraction for a point x on a window of that width, 0..1.
double SeekFraction(int x, int width);

class Player {
 public:
  // windowId: the native window to draw into, 0 for no video output.
  Player(const Options& options, long long windowId);
  ~Player();
  bool Ok() const;
  // Answers one command; quit is set for "quit".
  std::string Answer(const std::string& command, bool& quit);
  Status Read();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace skyplay
