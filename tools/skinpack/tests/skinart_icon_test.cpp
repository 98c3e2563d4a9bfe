// skinart --icon SIZE FILE, run as the build runs it: the file lands where it is named, a
// bare name in the folder skinart runs in, and is a SIZE x SIZE PNG.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs skinart in `folder` with the arguments; answers its exit code (-1 when it did not
// exit normally, an abort included).
int RunSkinart(const fs::path& folder, const std::string& size, const std::string& file) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    execl(SKINART_PROGRAM, SKINART_PROGRAM, "--icon", size.c_str(), file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint32_t Be32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

class SkinartIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "skinart_icon_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
};

TEST_F(SkinartIcon, WritesASquarePngWhereTheNameSaysABareNameInTheCurrentFolder) {
  const struct {
    const char* name;
    int side;
  } cases[] = {{"icon.png", 32}, {"deep/er/icon.png", 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RunSkinart(folder_, std::to_string(c.side), c.name), 0);
    std::ifstream in(folder_ / c.name, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(Be32(png, 16), uint32_t(c.side));
    EXPECT_EQ(Be32(png, 20), uint32_t(c.side));
  }
}

TEST_F(SkinartIcon, AFolderThatCannotBeMadeFailsWithoutAnAbort) {
  // A plain file stands where the folder would go.
  std::ofstream(folder_ / "taken") << "x";
  EXPECT_EQ(RunSkinart(folder_, "32", "taken/icon.png"), 1);
  EXPECT_FALSE(fs::exists(folder_ / "taken" / "icon.png"));
}

}  // namespace
