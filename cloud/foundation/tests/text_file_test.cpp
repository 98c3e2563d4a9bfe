/*
 * Checks how text files are written and read: the writer makes UTF-16 little-endian with a mark,
 * while the reader also takes files without one. The whole-text reader reports failure and clears
 * its output. The line reader appends trimmed, non-empty lines to the caller's list and returns
 * true even for files that the text reader refuses, so its result says nothing about whether a
 * file was read.
 */
#include "foundation/text_file.h"

#include <gtest/gtest.h>

#include "temp_folder.h"
#include "win/text.h"

using Lines = std::vector<CString>;

TEST(TextFile, WriteGivesUtf16LeWithMarkAndCrLf) {
  TempFolder dir;
  auto path = dir.WidePath("list.txt");
  ASSERT_TRUE(WriteUnicodeTextFile(path.c_str(), {L"a", L"中\U0001F600", L""}));
  // The length is passed because the text holds zero bytes: 2 for the mark, 6 for "a", 10 for the
  // second line with its surrogate pair, and 4 for the empty line make 22.
  EXPECT_EQ(TempFolder::ReadBytes(dir.Path("list.txt")),
            std::string("\xFF\xFE" "a\0\r\0\n\0" "\x2D\x4E\x3D\xD8\x00\xDE\r\0\n\0" "\r\0\n\0", 22));
  ASSERT_TRUE(WriteUnicodeTextFile(path.c_str(), {}));  // rewriting truncates
  EXPECT_EQ(TempFolder::ReadBytes(dir.Path("list.txt")), "\xFF\xFE");
  // Parent folders are not created by this writer.
  EXPECT_FALSE(WriteUnicodeTextFile(dir.WidePath("no/such/dir.txt").c_str(), {L"x"}));
  EXPECT_FALSE(WriteUnicodeTextFile(nullptr, {L"x"}));
}

TEST(TextFile, LinesRoundTripTrimmedAndWithoutEmptyOnes) {
  TempFolder dir;
  auto path = dir.WidePath("round.txt");
  ASSERT_TRUE(WriteUnicodeTextFile(path.c_str(), {L"  first ", L"", L"\tsecond", L"第三"}));
  Lines lines{L"kept"};
  EXPECT_TRUE(ReadLinesFromFile(path.c_str(), lines));
  EXPECT_EQ(lines, (Lines{L"kept", L"first", L"second", L"第三"}));
}

TEST(TextFile, ReadsAnsiFilesAndTreatsCrAsLineEnd) {
  TempFolder dir;
  // The blank line between the two CR LF pairs is dropped, the lone CR ends "two", and "three"
  // counts although no line end follows it.
  TempFolder::WriteBytes(dir.Path("ansi.txt"), "one\r\n\r\n  two  \rthree");
  Lines lines;
  EXPECT_TRUE(ReadLinesFromFile(dir.WidePath("ansi.txt").c_str(), lines));
  EXPECT_EQ(lines, (Lines{L"one", L"two", L"three"}));
  CString text;
  // Without a mark the bytes are taken as UTF-8 here: C3 BC is ü and C3 9F is ß.
  TempFolder::WriteBytes(dir.Path("utf8.txt"), "gr\xC3\xBC\xC3\x9F");
  EXPECT_TRUE(ReadTextFile(dir.WidePath("utf8.txt").c_str(), text));
  EXPECT_EQ(text, L"grüß");
}

TEST(TextFile, BadInputGivesEmptyResults) {
  TempFolder dir;
  // The old content makes it visible that a failed read clears the text instead of leaving it
  // alone.
  CString text = L"stale";
  EXPECT_FALSE(ReadTextFile(nullptr, text));
  EXPECT_TRUE(text.IsEmpty());
  text = L"stale";
  EXPECT_FALSE(ReadTextFile(L"", text));
  EXPECT_FALSE(ReadTextFile(dir.WidePath("missing.txt").c_str(), text));
  EXPECT_TRUE(text.IsEmpty());
  std::filesystem::create_directory(dir.Path("folder"));
  EXPECT_FALSE(ReadTextFile(dir.WidePath("folder").c_str(), text));
  EXPECT_TRUE(text.IsEmpty());

  // A UTF-16 text cut inside a character unit.
  TempFolder::WriteBytes(dir.Path("cut.txt"), std::string("\xFF\xFE" "a\0b", 5));
  text = L"stale";
  EXPECT_FALSE(ReadTextFile(dir.WidePath("cut.txt").c_str(), text));
  EXPECT_TRUE(text.IsEmpty());
  Lines lines;
  // The text reader refused this file, yet the line reader returns true and adds nothing.
  EXPECT_TRUE(ReadLinesFromFile(dir.WidePath("cut.txt").c_str(), lines));
  EXPECT_TRUE(lines.empty());

  TempFolder::WriteBytes(dir.Path("mark-only.txt"), "\xFF\xFE");
  EXPECT_TRUE(ReadTextFile(dir.WidePath("mark-only.txt").c_str(), text));
  EXPECT_TRUE(text.IsEmpty());
  TempFolder::WriteBytes(dir.Path("one-byte.txt"), "\xFF");
  EXPECT_TRUE(ReadTextFile(dir.WidePath("one-byte.txt").c_str(), text));  // an ANSI byte, replaced
  EXPECT_EQ(text, L"\xFFFD");
  EXPECT_TRUE(ReadLinesFromFile(dir.WidePath("missing.txt").c_str(), lines));
  // An empty name gives the path of the folder itself, so this reads a folder, not an empty path.
  EXPECT_TRUE(ReadLinesFromFile(dir.WidePath("").c_str(), lines));
  EXPECT_TRUE(lines.empty());
}

TEST(TextFile, AtMost65536LinesAreTaken) {
  TempFolder dir;
  std::string many;
  for (int i = 0; i < kMaxTextFileLines + 5; ++i) many += "l" + std::to_string(i) + "\n";
  TempFolder::WriteBytes(dir.Path("many.txt"), many);
  Lines lines;
  ReadLinesFromFile(dir.WidePath("many.txt").c_str(), lines);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kMaxTextFileLines));
  // Numbering starts at 0, so the first 65536 lines end with l65535 and the five after it are
  // dropped.
  EXPECT_EQ(lines.back(), L"l65535");
}
