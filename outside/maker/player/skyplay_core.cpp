/*
 * Turns the program's arguments and text commands into libmpv calls and reports the playback state
 * as one line of text. Constructing a Player sets up mpv and starts loading the source; from then
 * on each command goes through Answer, which acts on it, calls Read for a fresh Status and formats
 * that with FormatStatus. Impl carries what must outlast a call: the mpv handle, the window width
 * used for seeking, the last frame number seen and whether loading failed. A null handle means mpv
 * could not be set up, and Answer still replies then.
 */
#include "skyplay_core.h"

#include <mpv/client.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace skyplay {

namespace {

// Accepts a whole decimal number from 0 to 1000000000; trailing text, as in "12a", makes it fail.
// On failure value keeps what it held.
bool ReadNumber(const char* text, int& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  long parsed = std::strtol(text, &end, 10);
  if (*end != '\0' || parsed < 0 || parsed > 1000000000) return false;
  value = static_cast<int>(parsed);
  return true;
}

// The number after "-x" (or any option word) in a command such as "size -x 10, -y 20".
bool NumberAfter(const std::string& command, const char* word, int& value) {
  // The first occurrence of the word counts. Parsing stops at the first non-digit, so the comma in
  // "-x 10, -y 20" does no harm and yields 10.
  size_t at = command.find(word);
  if (at == std::string::npos) return false;
  const char* text = command.c_str() + at + std::strlen(word);
  while (*text == ' ') ++text;
  char* end = nullptr;
  long parsed = std::strtol(text, &end, 10);
  if (end == text) return false;
  value = static_cast<int>(std::clamp(parsed, -1000000L, 1000000L));
  return true;
}

bool StartsWith(const std::string& text, const char* word) { return text.compare(0, std::strlen(word), word) == 0; }

}  // namespace

// A bad number after "-ss" ends parsing at once, while one after "-x" or "-y" only clears its flag
// and fails the final check. The first word that is no option becomes the source; a second one is
// an error.
bool ParseArguments(int argc, const char* const* argv, Options& options) {
  const char* crash = std::getenv("SKYPLAY_CRASH_TEST");
  options.crashTest = crash && std::strcmp(crash, "1") == 0;
  bool haveX = false, haveY = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-x" && i + 1 < argc) haveX = ReadNumber(argv[++i], options.width);
    else if (arg == "-y" && i + 1 < argc) haveY = ReadNumber(argv[++i], options.height);
    else if (arg == "-ss" && i + 1 < argc) {
      if (!ReadNumber(argv[++i], options.startSeconds)) return false;
    } else if (arg == "-report") options.report = true;
    else if (arg == "-crash-test") options.crashTest = true;
    else if (options.source.empty() && !arg.empty()) options.source = arg;
    else return false;
  }
  return !options.source.empty() && haveX && haveY;
}

// A negative frameCount leaves its field out. With 32-bit values the longest line has 170
// characters, so used stays below the buffer size and the remaining size passed to snprintf cannot
// wrap around.
std::string FormatStatus(const Status& s) {
  char line[256];
  int used = std::snprintf(line, sizeof(line), "*****,-cur_pos:%d,-all_size:%d,-volume:%d,-paused:%d", s.position,
                           s.length, s.volume, s.paused);
  if (s.frameCount >= 0) used += std::snprintf(line + used, sizeof(line) - used, ",-frame_count:%d", s.frameCount);
  used += std::snprintf(line + used, sizeof(line) - used, ",-width:%d,-height:%d", s.width, s.height);
  if (s.subtitleError) std::snprintf(line + used, sizeof(line) - used, ",-subtitle_error:1");
  return line;
}

// Maps a horizontal position to a share of the width: 160 of 640 gives 0.25, and positions outside
// the window stop at 0 or 1.
double SeekFraction(int x, int width) {
  if (width <= 0) return 0;
  return std::clamp(static_cast<double>(x) / width, 0.0, 1.0);
}

struct Player::Impl {
  mpv_handle* mpv = nullptr;
  int width = 0;
  long long lastFrame = -1;
  double lastTime = -1;
  // Stays set once true, since a player loads a single source in its lifetime.
  bool loadFailed = false;

  double Double(const char* name, double fallback) {
    double value = fallback;
    return mpv_get_property(mpv, name, MPV_FORMAT_DOUBLE, &value) >= 0 ? value : fallback;
  }
  long long Int(const char* name, long long fallback) {
    int64_t value = fallback;
    return mpv_get_property(mpv, name, MPV_FORMAT_INT64, &value) >= 0 ? value : fallback;
  }
  bool Flag(const char* name) {
    int value = 0;
    return mpv_get_property(mpv, name, MPV_FORMAT_FLAG, &value) >= 0 && value != 0;
  }
  // Empties mpv's event queue without blocking (timeout 0). This is how a load that fails after
  // "loadfile" was accepted gets noticed.
  void Drain() {
    while (mpv) {
      mpv_event* event = mpv_wait_event(mpv, 0);
      if (event->event_id == MPV_EVENT_NONE) break;
      if (event->event_id == MPV_EVENT_END_FILE) {
        auto* end = static_cast<mpv_event_end_file*>(event->data);
        if (end && end->reason == MPV_END_FILE_REASON_ERROR) loadFailed = true;
      }
    }
  }
};

Player::Player(const Options& options, long long windowId) : impl_(std::make_unique<Impl>()) {
  impl_->width = options.width;
  mpv_handle* mpv = mpv_create();
  if (!mpv) return;
  impl_->mpv = mpv;
  if (windowId > 0) {
    mpv_set_option_string(mpv, "wid", std::to_string(windowId).c_str());
    // Only outputs that draw into the given window: SDL's would open a window of its own
    // where the GPU output is not available (a virtual display).
    mpv_set_option_string(mpv, "vo", "gpu,x11");
  } else {
    // The null outputs still keep time, so the position advances and status replies stay
    // meaningful.
    mpv_set_option_string(mpv, "vo", "null");
    mpv_set_option_string(mpv, "ao", "null");
  }
  // Keeps the source loaded at its end, so that position and length can still be read and
  // "eof-reached" can be seen.
  mpv_set_option_string(mpv, "keep-open", "yes");
  mpv_set_option_string(mpv, "input-default-bindings", "no");
  mpv_set_option_string(mpv, "osc", "no");
  mpv_set_option_string(mpv, "terminal", "no");
  mpv_set_option_string(mpv, "config", "no");
  mpv_set_option_string(mpv, "ytdl", "no");
  mpv_set_option_string(mpv, "sub-codepage", "cp936");
  // Subtitles come only as the window chooses them ("subtitles="), never a file that
  // happens to lie beside the source.
  mpv_set_option_string(mpv, "sub-auto", "no");
  if (options.report) mpv_set_option_string(mpv, "log-file", "skyplay.log");
  if (options.startSeconds > 0) mpv_set_option_string(mpv, "start", std::to_string(options.startSeconds).c_str());
  if (mpv_initialize(mpv) < 0) {
    mpv_terminate_destroy(mpv);
    impl_->mpv = nullptr;
    return;
  }
  const char* load[] = {"loadfile", options.source.c_str(), nullptr};
  // Covers only a command refused at once. Opening runs asynchronously, and its errors arrive
  // later through Drain.
  if (mpv_command(mpv, load) < 0) impl_->loadFailed = true;
}

Player::~Player() {
  if (impl_->mpv) mpv_terminate_destroy(impl_->mpv);
}

bool Player::Ok() const { return impl_->mpv != nullptr; }

// Drains events first so that loadFailed is current before the frame count is chosen.
Status Player::Read() {
  Impl& p = *impl_;
  p.Drain();
  Status s;
  if (!p.mpv) return s;
  const double time = p.Double("time-pos", 0);
  s.position = static_cast<int>(time);
  s.length = static_cast<int>(p.Double("duration", 0));
  s.volume = static_cast<int>(std::lround(p.Double("volume", 100)));
  s.paused = p.Flag("pause") ? 1 : 0;
  s.width = static_cast<int>(p.Int("width", 0));
  s.height = static_cast<int>(p.Int("height", 0));
  // While paused, lastFrame is left alone, so the first answer after resuming counts from the last
  // one given while playing.
  if (!s.paused) {
    // Frames shown since the last answer: 0 while data is awaited or the media has ended.
    const bool waiting = p.Flag("paused-for-cache") || p.Flag("eof-reached") || p.loadFailed ||
                         p.Flag("idle-active") || (p.Flag("core-idle") && !p.Flag("seeking"));
    const long long frame = p.Int("estimated-frame-number", -1);
    if (waiting) {
      s.frameCount = 0;
    } else if (frame >= 0 && p.lastFrame >= 0 && frame != p.lastFrame) {
      // From frame 100 to 130 this gives 30. After a seek back from 100 to 40 the difference is
      // -60, and the lower limit makes it 1, which still says that playback moves.
      s.frameCount = static_cast<int>(std::max(1LL, frame - p.lastFrame));
    } else {
      // Playing, asked again before the next frame (or audio only): 0 would tell the
      // window that data is awaited.
      s.frameCount = 1;
    }
    p.lastFrame = frame;
  }
  p.lastTime = time;
  return s;
}

// A command that is unknown or lacks its number changes nothing and simply gets the current
// status. "quit" gets a status too; the caller ends after sending it.
std::string Player::Answer(const std::string& command, bool& quit) {
  Impl& p = *impl_;
  std::string text = command;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  quit = false;
  bool subtitleError = false;
  int value = 0;
  if (!p.mpv) {
    // Nothing plays: every command gets the status of a player that waits.
  } else if (text == "quit") {
    quit = true;
  } else if (text == "pause") {
    const char* cycle[] = {"cycle", "pause", nullptr};
    mpv_command(p.mpv, cycle);
  } else if (StartsWith(text, "volume") && NumberAfter(text, "-v", value)) {
    // Commands use a scale of 0 to 128 and mpv uses percent: 64 becomes 50. The status reports
    // mpv's percentage, not the command's scale.
    double volume = std::clamp(value, 0, 128) * 100.0 / 128.0;
    mpv_set_property(p.mpv, "volume", MPV_FORMAT_DOUBLE, &volume);
  } else if (StartsWith(text, "pos") && NumberAfter(text, "-x", value)) {
    const std::string percent = std::to_string(SeekFraction(value, p.width) * 100.0);
    const char* seek[] = {"seek", percent.c_str(), "absolute-percent", nullptr};
    mpv_command(p.mpv, seek);
  } else if (StartsWith(text, "size") && NumberAfter(text, "-x", value)) {
    // Later "pos" commands are measured against this width, so it has to follow the window's size;
    // zero and negative values are ignored.
    if (value > 0) p.width = value;
  } else if (StartsWith(text, "subtitles=")) {
    const std::string path = text.substr(std::strlen("subtitles="));
    const char* add[] = {"sub-add", path.c_str(), "select", nullptr};
    subtitleError = path.empty() || mpv_command(p.mpv, add) < 0;
  }
  Status status = Read();
  // Set after Read, which builds a new Status; the error therefore shows only in the reply to the
  // "subtitles=" command that failed.
  status.subtitleError = subtitleError;
  return FormatStatus(status);
}

}  // namespace skyplay
