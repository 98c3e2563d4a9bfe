// The first-run tour beside the program: skydesk starts it only when the file carries the
// maker's signature. The signed stand-in package plays the tour here (started, it leaves
// "package_ran" beside itself).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "skydesk/app.h"
#include "win/sync.h"
#include "win/text.h"

namespace desk {
namespace {

namespace fs = std::filesystem;

TEST(IntroStart, OnlyAProgramWithTheMakersSignatureIsStartedAsTheTour) {
  char pattern[] = "/tmp/intro_start_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path temp = pattern;
  struct Case {
    const char* name;
    bool broken, started;
  } cases[] = {
      {"the maker's", false, true},
      {"its signature broken", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = temp / c.name;
    fs::create_directories(folder);
    const fs::path program = folder / "skyintro";
    fs::copy_file(UPDATE_TEST_PACKAGE, program);
    if (c.broken) {  // a byte inside the signature trailer
      std::fstream file(program, std::ios::in | std::ios::out | std::ios::binary);
      file.seekg(-40, std::ios::end);
      const char byte = static_cast<char>(file.get() ^ 0x5A);
      file.seekp(-40, std::ios::end);
      file.put(byte);
      ASSERT_TRUE(file.good());
    }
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
