// The first-run tour beside the program: skydesk starts it only when the file carries the
// maker's signature. The signed stand-in package plays the tour here (started, it leaves
// "package_ran" beside itself).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "skydesk/app.h"
#include "win/sync.h"
#include "win/text.h"

namespace desk {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(IntroStart, OnlyAProgramWithTheMakersSignatureIsStartedAsTheTour) {
  char pattern[] = "/tmp/intro_start_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path temp = pattern;
  const std::string signedPackage = ReadFile(UPDATE_TEST_PACKAGE);
  ASSERT_GT(signedPackage.size(), 100u);
  std::string badlySigned = signedPackage;
  badlySigned[badlySigned.size() - 40] ^= 0x5A;  // inside the signature trailer
  struct Case {
    const char* name;
    const std::string* content;
    bool started;
  } cases[] = {
      {"the maker's", &signedPackage, true},
      {"its signature broken", &badlySigned, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = temp / c.name;
    fs::create_directories(folder);
    const fs::path program = folder / "skyintro";
    std::ofstream(program, std::ios::binary) << *c.content;
    fs::permissions(program, fs::perms::owner_all);
    HANDLE process = nullptr;
    EXPECT_EQ(CTaveloApp::StartIntroProgram(win::Utf8ToWide(folder.string()), &process), c.started);
    if (!c.started) {
      EXPECT_EQ(process, nullptr);
      EXPECT_FALSE(fs::exists(folder / "package_ran")) << "never run";
      continue;
    }
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
    CloseHandle(process);
    EXPECT_TRUE(fs::exists(folder / "package_ran")) << "it ran";
  }
  fs::remove_all(temp);
}

}  // namespace
}  // namespace desk
