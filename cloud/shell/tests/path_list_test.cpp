// The PathListBlock record and the path-list file, on their bytes and their refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/path_list.h"
#include "shell_fixture.h"
#include "win/profile.h"

namespace {

// Checks the two ways a list of paths is handed over: a memory block with an 8-byte count ahead of
// NUL-terminated UTF-16 text, and a file in the temporary folder. The helper here builds raw
// blocks without the encoder, so a count can disagree with its text. Malformed input must be
// refused with an empty result, while an overlong path is dropped from the file and the rest kept.
std::vector<uint8_t> Block(uint64_t n, const std::string& text, size_t extra = 0) {
  std::vector<uint8_t> b(8 + text.size() + extra, 0);
  std::memcpy(b.data(), &n, 8);
  std::memcpy(b.data() + 8, text.data(), text.size());
  return b;
}

TEST(PathListBlock, TwoPathsMakeTheDocumentedByteCount) {
  // "C:\a" and "C:\bb": N = 2 x (4 + 1) + 2 x (5 + 1) + 2 = 24, cbData 40.
  const std::vector<uint8_t> block = shell::EncodePathListBlock({L"C:\\a", L"C:\\bb"}, 8);
  ASSERT_EQ(block.size(), 40u);
  EXPECT_EQ(block[0], 24);
  // The count is a 64-bit little-endian number, so 24 fills the first byte and leaves seven zeros.
  EXPECT_TRUE(std::all_of(block.begin() + 1, block.begin() + 8, [](uint8_t b) { return b == 0; }));
  std::vector<std::wstring> paths;
  ASSERT_TRUE(shell::DecodePathListBlock(block.data(), block.size(), paths));
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\a", L"C:\\bb"}));
}

TEST(PathListBlock, MalformedBlocksAreRefused) {
  // "/a" takes 4 bytes and its NUL 2; the final NUL brings the text to 8. The cases below
  // therefore claim 10 (too many) and 7 (odd).
  const std::string a = win::WideToUtf16Le(L"/a") + std::string(2, '\0');
  const std::string text = a + std::string(2, '\0');
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
  } cases[] = {
      {"shorter than a count", std::vector<uint8_t>(7, 0)},
      {"a count beyond the bytes", Block(text.size() + 2, text)},
      {"an odd count", Block(text.size() - 1, text)},
      {"no final NUL", Block(4, win::WideToUtf16Le(L"/a"))},
      {"the count limit", Block(shell::kPathListLimit, text, 0)},
      {"no path at all", Block(2, std::string(2, '\0'))},
  };
  for (const Case& c : cases) {
    // The old entry shows that a refusal also clears the caller's list.
    std::vector<std::wstring> paths{L"stale"};
    EXPECT_FALSE(shell::DecodePathListBlock(c.block.data(), c.block.size(), paths)) << c.what;
    EXPECT_TRUE(paths.empty()) << c.what;
  }
  std::vector<std::wstring> paths;
  EXPECT_FALSE(shell::DecodePathListBlock(nullptr, 40, paths));
  // Bytes after 8 + N are not read.
  std::vector<uint8_t> trailing = Block(text.size(), text, 5);
  trailing.back() = 0x7F;
  EXPECT_TRUE(shell::DecodePathListBlock(trailing.data(), trailing.size(), paths));
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"/a"}));
}

class PathListFile : public ShellTree {};

TEST_F(PathListFile, PathsTooLongForTheReaderAreLeftOutNotCut) {
  const std::wstring longPath = L"/sync/" + std::wstring(1994, L'x');
  ASSERT_TRUE(shell::WritePathListFile({L"/sync/a", longPath, L"/sync/b"}));
  std::vector<std::wstring> paths;
  // The reader is given the folder, which is where the fixture points TMPDIR.
  ASSERT_TRUE(shell::ReadPathListFile(win::Utf8ToWide((root_ / "tmp").string()), paths));
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"/sync/a", L"/sync/b"}));
  EXPECT_FALSE(shell::WritePathListFile({})) << "nothing to hand over";
}

}  // namespace
