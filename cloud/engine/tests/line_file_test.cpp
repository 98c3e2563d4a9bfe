// The engines' one text-file reader, line-file writer and recursive file lister.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/file_system.h"
#include "engine/line_file.h"
#include "temp_tree.h"
#include "win/text.h"

namespace {

using enginetest::TempTree;

TEST(LineFile, WrittenAsUtf16WithMarkAndReadBackTrimmed) {
  TempTree tree;
  const std::wstring path = tree.Path("lines.dat");
  // A character beyond the basic plane is written as its surrogate pair, not cut to 16 bits.
  ASSERT_TRUE(engine::WriteLineFile(path, {L" one ", L"", L"二", L"\U0001F600"}));
  // Writing keeps the spaces and the empty line; trimming and dropping blanks happen only in
  // ReadLineFile.
  EXPECT_EQ(tree.Read("lines.dat"), "\xFF\xFE" + win::WideToUtf16Le(L" one \r\n\r\n二\r\n\U0001F600\r\n"));
  // The offset is 2 bytes of mark, 14 for " one " with its CR LF, 4 for the empty line and 6 for
  // the third. The explicit length 8 keeps the zero bytes in the expected string.
  EXPECT_EQ(tree.Read("lines.dat").substr(26), std::string("\x3D\xD8\x00\xDE\r\0\n\0", 8));
  EXPECT_EQ(engine::ReadLineFile(path), (std::vector<std::wstring>{L"one", L"二", L"\U0001F600"}));
  EXPECT_TRUE(engine::WriteLineFile(path, {}));
  EXPECT_EQ(tree.Read("lines.dat"), "\xFF\xFE");
  EXPECT_FALSE(engine::WriteLineFile(tree.Path("no/such/folder/x.dat"), {L"x"}));
}

TEST(LineFile, TextFilesByTheirMark) {
  TempTree tree;
  std::wstring text = L"old";
  // A file with only the mark is a successful read of empty text, and the old content of the
  // variable is replaced.
  EXPECT_TRUE(engine::ReadTextFile(tree.Write("bom.txt", "\xFF\xFE"), text));
  EXPECT_EQ(text, L"");
  EXPECT_TRUE(engine::ReadTextFile(tree.Write("empty.txt", ""), text));
  text = L"old";
  EXPECT_FALSE(engine::ReadTextFile(tree.Path("missing.txt"), text));
  // A failed read clears the text too, so only the return value tells a missing file from an empty
  // one.
  EXPECT_EQ(text, L"");
  EXPECT_FALSE(engine::ReadTextFile(L"", text));
  EXPECT_TRUE(engine::ReadTextFile(tree.Write("ansi.txt", " x \r\n\r\n\ty\t"), text));
  EXPECT_EQ(text, L" x \r\n\r\n\ty\t");
  EXPECT_EQ(engine::ReadLineFile(tree.Path("ansi.txt")), (std::vector<std::wstring>{L"x", L"y"}));
  EXPECT_TRUE(engine::ReadLineFile(tree.Path("missing.txt")).empty());
}

TEST(LineFile, OnlyTheFirst65536PiecesAreRead) {
  TempTree tree;
  // 65535 empty pieces (CR LF counts twice), then "a", "b": only "a" is within the limit.
  std::string text(65535 / 2 * 2, '\n');
  // The division leaves 65534 line feeds and this text starts with one more, so "a" is piece
  // 65536, the last one read, and "b" is 65537.
  text += "\na\nb\n";
  EXPECT_EQ(engine::ReadLineFile(tree.Write("many.txt", text)), (std::vector<std::wstring>{L"a"}));
}

TEST(ListFiles, FilteredBySuffixInAnyCaseSkippingDotFolders) {
  TempTree tree;
  tree.Write("t/a.txt", "1");
  tree.Write("t/sub/B.Txt", "2");
  tree.Write("t/a.txt.bak", "3");
  tree.Write("t/.Pellortmp/c.txt", "4");
  tree.Write("t/sub/.d.txt", "5");  // a file whose name begins with "." is listed
  std::vector<std::wstring> files;
  // The trailing slash must not show up doubled in the listed paths.
  engine::ListFilesRecursive(tree.Path("t") + L"/", files, L".TXT");
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::wstring>{tree.Path("t/a.txt"), tree.Path("t/sub/.d.txt"), tree.Path("t/sub/B.Txt")}));
  files.clear();
  engine::ListFilesRecursive(tree.Path("t"), files, L"");
  EXPECT_EQ(files.size(), 4u);
  // A missing folder and an empty path add nothing and leave the entries already in the list.
  engine::ListFilesRecursive(tree.Path("missing"), files, L"");
  engine::ListFilesRecursive(L"", files, L"");
  EXPECT_EQ(files.size(), 4u);
}

}  // namespace
