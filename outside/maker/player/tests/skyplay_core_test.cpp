#include "skyplay_core.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "media_fixture.h"

namespace {

TEST(SkyplayArguments, TheFourFormsAndBadOnes) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    int width, height, start;
    bool report;
  } cases[] = {
      {{"skyplay", "/v/a b.mp4", "-x", "640", "-y", "480"}, true, 640, 480, 0, false},
      {{"skyplay", "http://h/p", "-x", "1", "-y", "2", "-report"}, true, 1, 2, 0, true},
      {{"skyplay", "s", "-x", "1", "-y", "2", "-ss", "125"}, true, 1, 2, 125, false},
      {{"skyplay", "s", "-x", "1", "-y", "2", "-report", "-ss", "7"}, true, 1, 2, 7, true},
      {{"skyplay", "-x", "1", "-y", "2"}, false, 0, 0, 0, false},
      {{"skyplay", "s", "-x", "1"}, false, 0, 0, 0, false},
      {{"skyplay", "s", "-x", "wide", "-y", "2"}, false, 0, 0, 0, false},
      {{"skyplay", "s", "-x", "1", "-y", "2", "extra"}, false, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    skyplay::Options options;
    const bool ok = skyplay::ParseArguments(static_cast<int>(c.args.size()), c.args.data(), options);
    EXPECT_EQ(ok, c.ok) << c.args[1];
    if (!ok || !c.ok) continue;
    EXPECT_EQ(options.width, c.width);
    EXPECT_EQ(options.height, c.height);
    EXPECT_EQ(options.startSeconds, c.start);
    EXPECT_EQ(options.report, c.report);
  }
}

TEST(SkyplayStatus, LineAndSeekPoint) {
  skyplay::Status status;
  status.position = 12;
  status.length = 300;
  status.volume = 64;
  status.paused = 1;
  status.width = 640;
  status.height = 360;
  EXPECT_EQ(skyplay::FormatStatus(status),
            "*****,-cur_pos:12,-all_size:300,-volume:64,-paused:1,-width:640,-height:360");
  status.frameCount = 0;
  status.subtitleError = true;
  EXPECT_EQ(skyplay::FormatStatus(status),
            "*****,-cur_pos:12,-all_size:300,-volume:64,-paused:1,-frame_count:0,-width:640,-height:360,"
            "-subtitle_error:1");
  EXPECT_DOUBLE_EQ(skyplay::SeekFraction(400, 800), 0.5);
  EXPECT_DOUBLE_EQ(skyplay::SeekFraction(900, 800), 1.0);
  EXPECT_DOUBLE_EQ(skyplay::SeekFraction(-5, 800), 0.0);
  EXPECT_DOUBLE_EQ(skyplay::SeekFraction(5, 0), 0.0);
}

class SkyplayPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("skyplay-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    media = (folder / "tone.wav").string();
    ASSERT_TRUE(WriteTestWav(media, 4));
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // Asks for the status until it holds, a few seconds at most.
  template <class Done>
  bool Until(skyplay::Player& player, Done done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      bool quit = false;
      if (done(player.Answer("heartbeat\n", quit))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::filesystem::path folder;
  std::string media;
};

TEST_F(SkyplayPlayer, HeadlessItPlaysPausesSeeksAndReportsTheEnd) {
  skyplay::Options options;
  options.source = media;
  options.width = 400;
  options.height = 300;
  skyplay::Player player(options, 0);
  ASSERT_TRUE(player.Ok());
  ASSERT_TRUE(Until(player, [](const std::string& s) { return s.find("-all_size:4,") != std::string::npos; }));
  bool quit = false;
  EXPECT_NE(player.Answer("volume -v 64\n", quit).find("-volume:50,"), std::string::npos);
  EXPECT_NE(player.Answer("pause\n", quit).find("-paused:1"), std::string::npos);
  EXPECT_NE(player.Answer("pause\n", quit).find("-paused:0"), std::string::npos);
  // Three quarters of the window's width: the last second of the four.
  player.Answer("pos -x 300\n", quit);
  ASSERT_TRUE(Until(player, [](const std::string& s) { return s.find("-cur_pos:3,") != std::string::npos; }));
  // At the end no frames come any more, at the end of the length.
  ASSERT_TRUE(Until(player, [](const std::string& s) {
    return s.find("-frame_count:0") != std::string::npos && s.find("-cur_pos:4,") != std::string::npos;
  }));
  EXPECT_NE(player.Answer("subtitles=/no/such.srt\n", quit).find("-subtitle_error:1"), std::string::npos);
  EXPECT_FALSE(quit);
  player.Answer("quit\n", quit);
  EXPECT_TRUE(quit);
}

// A video asked for its status faster than its frames come reports frames at every answer
// while it plays: 0 is kept for waiting and the end. Answering 0 between frames reads 0 at
// a quarter of the answers and more; on a loaded machine the player may really wait for a
// moment (the engine idles), and then 0 is the true answer, so one answer in ten may read it.
TEST_F(SkyplayPlayer, AVideoAskedBetweenItsFramesStillReportsFramesWhilePlaying) {
  skyplay::Options options;
  options.source = (folder / "slow.y4m").string();
  ASSERT_TRUE(WriteTestY4m(options.source, 3, 5));
  options.width = 400;
  options.height = 300;
  skyplay::Player player(options, 0);
  ASSERT_TRUE(player.Ok());
  ASSERT_TRUE(Until(player, [](const std::string& s) { return s.find("-cur_pos:1,") != std::string::npos; }));
  int zeros = 0, answers = 0;
  for (;;) {
    bool quit = false;
    const std::string s = player.Answer("heartbeat\n", quit);
    if (s.find("-cur_pos:2,") == std::string::npos) {
      if (answers > 0) break;  // past the third second: the end comes next
    } else {
      ++answers;
      if (s.find("-frame_count:0") != std::string::npos) ++zeros;
    }
    if (answers > 400) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(answers, 20) << "asked many times within the second";
  EXPECT_LE(zeros * 10, answers) << zeros << " answers of " << answers << " read 0 frames";
}

TEST_F(SkyplayPlayer, AStartPositionAndAnUnplayableSource) {
  skyplay::Options options;
  options.source = media;
  options.width = 400;
  options.height = 300;
  options.startSeconds = 2;
  skyplay::Player player(options, 0);
  ASSERT_TRUE(Until(player, [](const std::string& s) { return s.find("-cur_pos:2,") != std::string::npos; }));

  options.source = (folder / "missing.mp4").string();
  options.startSeconds = 0;
  skyplay::Player broken(options, 0);
  ASSERT_TRUE(Until(broken, [](const std::string& s) { return s.find("-frame_count:0") != std::string::npos; }));
}

TEST_F(SkyplayPlayer, SubtitlesInUtf16AndCodePage936AreTakenAndBinaryOnesRefused) {
  auto write = [&](const char* name, const std::string& bytes) {
    const std::string path = (folder / name).string();
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
  };
  const std::string cue = "1\r\n00:00:00,000 --> 00:00:03,000\r\nab\r\n\r\n";
  std::string utf16 = "\xff\xfe";
  for (char c : cue) utf16 += std::string{c, '\0'};
  // "字幕" in code page 936, without any mark.
  const std::string gbk = "1\r\n00:00:00,000 --> 00:00:03,000\r\n\xd7\xd6\xc4\xbb\r\n\r\n";
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 97) & 0xff);
  skyplay::Options options;
  options.source = media;
  options.width = 400;
  options.height = 300;
  skyplay::Player player(options, 0);
  ASSERT_TRUE(Until(player, [](const std::string& s) { return s.find("-all_size:4,") != std::string::npos; }));
  bool quit = false;
  EXPECT_EQ(player.Answer("subtitles=" + write("a.srt", utf16) + "\n", quit).find("-subtitle_error"), std::string::npos);
  EXPECT_EQ(player.Answer("subtitles=" + write("b.srt", gbk) + "\n", quit).find("-subtitle_error"), std::string::npos);
  EXPECT_NE(player.Answer("subtitles=" + write("c.srt", binary) + "\n", quit).find("-subtitle_error:1"),
            std::string::npos);
}

}  // namespace
