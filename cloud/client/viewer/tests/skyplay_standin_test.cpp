// skyplay plays a cloud video at the play address the cloud service stand-in gives, read
// in byte ranges over HTTP.
#ifdef SKYPLAY_PATH
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "../../../../outside/maker/player/tests/media_fixture.h"
#include "api_client.h"
#include "skyplay_starter.h"
#include "standin_upload.h"
#include "suite_roots.h"
#include "viewer/ff_player.h"
#include "win/text.h"

namespace {

using cloudservice::testing::ApiClient;
using cloudservice::testing::CloudServer;

// Notes the length and the end the player reports.
class EndWatch : public IPlayCallback {
 public:
  void OnPlayPosition(int, int length) override { lastLength = length; }
  void OnPlayEnd() override { ended = true; }
  std::atomic<int> lastLength{0};
  std::atomic<bool> ended{false};
};

TEST(SkyplayStandInTest, PlaysTheCloudVideoAtItsPlayAddress) {
  SuiteRoots roots;
  ::setenv("SKYPLAY_HEADLESS", "1", 1);
  CloudServer server;
  ASSERT_TRUE(server.running());
  ApiClient api{server};
  ASSERT_TRUE(api.Login(server.CreateAccount("10001", "pw-1")));

  const std::string local = (roots.Root("SUITE_DATA_HOME") / "film.wav").string();
  ASSERT_TRUE(WriteTestWav(local, 4));
  std::ifstream in(local, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string name = "/film.wav";
  ASSERT_TRUE(viewer_test::UploadNewFile(server, api, name, data));
  auto play = api.Call("Video.getPlayUrlByPath", {{"fname", name}});
  ASSERT_EQ(play.Errno(), "0") << play.body;

  EndWatch watch;
  CFFPlayer player;
  player.CreateEvents();
  player.AddListener(&watch);
  player.SetProgramPath(win::Utf8ToWide(SKYPLAY_PATH));
  player.SetStarter(SkyplayStarter());
  ASSERT_TRUE(player.Play(win::Utf8ToWide(play.Attr("origin")), win::Utf8ToWide(name), false));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!watch.ended && std::chrono::steady_clock::now() < until) {
    player.Heartbeat();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(watch.lastLength, 4);
  EXPECT_TRUE(watch.ended);
  player.Quit();
  player.Shutdown();
}

}  // namespace
#endif
