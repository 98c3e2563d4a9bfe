// Record-file sets: header and chunk layout, chunk boundaries, and sets whose chunks are
// missing, stale or damaged.
#include "foundation/record_file_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/record_file.h"
#include "temp_folder.h"
#include "win/text.h"

namespace {

CString Set(const TempFolder& dir) { return CString(win::Utf8ToWide((dir.Path("pic_backup.dat")).string()).c_str()); }

// `count` lines of about 130 characters.
std::function<bool(std::wstring&)> Lines(int count, int* given) {
  return [count, given](std::wstring& line) {
    if (*given == count) return false;
    line = std::to_wstring((*given)++) + L"|" + std::wstring(120, L'图') + L"|1|2\n";
    return true;
  };
}

std::vector<std::wstring> ReadAll(const CString& set, bool* ok, RecordFileSetHeader* header = nullptr) {
  std::vector<std::wstring> lines;
  RecordFileSetHeader h;
  *ok = ReadRecordFileSet(set, h, [&](std::wstring_view line) { lines.emplace_back(line); });
  if (header) *header = h;
  return lines;
}

}  // namespace

TEST(RecordFileSet, LongListsSpanChunksAndEveryLineIsWrittenOnce) {
  TempFolder dir;
  const CString set = Set(dir);
  int given = 0;
  RecordFileSetHeader written;
  ASSERT_TRUE(WriteRecordFileSet(set, kPictureBackupOwner, 0, Lines(6000, &given), &written));
  EXPECT_EQ(written.chunks, 2u);
  bool ok = false;
  RecordFileSetHeader read;
  const auto lines = ReadAll(set, &ok, &read);
  ASSERT_TRUE(ok);
  ASSERT_EQ(lines.size(), 6000u);
  EXPECT_EQ(lines.front().substr(0, 2), L"0|");
  EXPECT_EQ(lines.back().substr(0, 5), L"5999|");
  EXPECT_EQ(read.owner, kPictureBackupOwner);
  EXPECT_EQ(read.generation, written.generation);

  // The header file: 36 bytes, version 1, the chunk count, the owner in words 5 and 6.
  size_t size = 0;
  auto image = ReadArchiveFile(set.GetString(), &size);
  ASSERT_TRUE(image);
  ASSERT_EQ(size, kArchiveHeaderSize + 36);
  const BYTE* p = image.get() + kArchiveHeaderSize;
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[16], 2);
  EXPECT_EQ(p[20] | p[21] << 8, 9527);
  // Each chunk's values: generation, time, owner low, owner high.
  auto chunk = ReadArchiveFile(RecordSetChunkPath(set, 2).GetString());
  const ArchiveHeader h = DecodeArchiveHeader(chunk.get());
  EXPECT_EQ(h.values[0], written.generation);
  EXPECT_EQ(h.values[1], written.time);
  EXPECT_EQ(h.values[2], 9527u);
  EXPECT_EQ(h.values[3], 0u);
}

TEST(RecordFileSet, LeftoverStaleAndMissingChunksAreJudgedByTheHeader) {
  TempFolder dir;
  const CString set = Set(dir);
  int given = 0;
  ASSERT_TRUE(WriteRecordFileSet(set, 1, 0, Lines(9000, &given)));
  ASSERT_TRUE(std::filesystem::exists(win::WideToUtf8(RecordSetChunkPath(set, 3).view())));
  given = 0;
  ASSERT_TRUE(WriteRecordFileSet(set, 1, 0, Lines(10, &given)));
  bool ok = false;
  EXPECT_EQ(ReadAll(set, &ok).size(), 10u);  // the old third chunk is ignored
  EXPECT_TRUE(ok);

  // A chunk from another write breaks the set.
  const std::string older = win::WideToUtf8(RecordSetChunkPath(set, 2).view());
  std::filesystem::copy_file(older, win::WideToUtf8(RecordSetChunkPath(set, 1).view()),
                             std::filesystem::copy_options::overwrite_existing);
  ReadAll(set, &ok);
  EXPECT_FALSE(ok);

  DeleteRecordFileSet(set);
  for (int n : {0, 1, 2, 3}) {
    const CString path = n ? RecordSetChunkPath(set, n) : set;
    EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(path.view()))) << n;
  }
  ReadAll(set, &ok);
  EXPECT_FALSE(ok);
}

TEST(RecordFileSet, AnEmptyListIsStoredAsNoFile) {
  TempFolder dir;
  const CString set = Set(dir);
  int given = 0;
  ASSERT_TRUE(WriteRecordFileSet(set, 1, 0, Lines(3, &given)));
  given = 0;
  EXPECT_FALSE(WriteRecordFileSet(set, 1, 0, Lines(0, &given)));
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(set.view())));
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(RecordSetChunkPath(set, 1).view())));
}

// Chunk text outside the Basic Multilingual Plane comes back whole; a lone surrogate and a
// dangling byte read as U+FFFD, as the UTF-16 conversion has them.
TEST(RecordFileSet, SurrogatePairsAndBrokenUnitsReadAsTheConversionHasThem) {
  TempFolder dir;
  const CString set = Set(dir);
  const std::vector<std::wstring> given = {L"1|\U0001F600 smile|2", L"2|plain|3", L"3|\U00020BB7\U0001F600|4"};
  size_t next = 0;
  RecordFileSetHeader written;
  ASSERT_TRUE(WriteRecordFileSet(
      set, kPictureBackupOwner, 0,
      [&](std::wstring& line) {
        if (next == given.size()) return false;
        line = given[next++] + L"\n";
        return true;
      },
      &written));
  bool ok = false;
  EXPECT_EQ(ReadAll(set, &ok), given);
  EXPECT_TRUE(ok);

  const auto rewrite = [&](const std::string& bytes) {
    ASSERT_EQ(WriteArchiveFile(RecordSetChunkPath(set, 1).GetString(), bytes.data(), static_cast<int>(bytes.size()),
                               written.generation, written.time, kPictureBackupOwner, 0),
              1);
  };
  rewrite(std::string("a\0\n\0\x00\xD8" "b\0\n\0", 10));  // "a", then a high surrogate with no low one
  EXPECT_EQ(ReadAll(set, &ok), (std::vector<std::wstring>{L"a", L"\uFFFDb"}));
  EXPECT_TRUE(ok);
  rewrite(std::string("x\0\n\0y\0z", 7));  // a last half unit
  EXPECT_EQ(ReadAll(set, &ok), (std::vector<std::wstring>{L"x", L"y\uFFFD"}));
  EXPECT_TRUE(ok);
}
