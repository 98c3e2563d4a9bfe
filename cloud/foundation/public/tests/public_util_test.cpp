/*
 * Pins the exact results of the text, hash, path and file version helpers, including what they do
 * at their limits. Most tests call a helper with fixed input and compare with a literal. The hash
 * and version tests first write files through the fixture, because those helpers take a path. File
 * versions are read by two routes: from a resource in a PE image built here, and from the record
 * that WIN_FILE_VERSION stamps into this test program.
 */
#include "public/public_util.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pe_fixture.h"
#include "win/text.h"
#include "win/version.h"

// The test program's own version record, as our programs stamp theirs.
WIN_FILE_VERSION(7, 8, 9, 10);

namespace {

TEST(PublicUtil, FormatSizeShort) {
  // The unit changes exactly at a power of 1024: 1023 stays in bytes and 1024 becomes 1.00KB. 1536
  // / 1024 gives 1.50. Negative sizes are printed as plain bytes.
  const std::pair<std::int64_t, const wchar_t*> cases[] = {
      {0, L"0 B"},           {1023, L"1023 B"},         {1024, L"1.00KB"},
      {1536, L"1.50KB"},     {1048576, L"1.00MB"},      {1073741824, L"1.00GB"},
      {5368709120, L"5.00GB"}, {-5, L"-5 B"},
  };
  for (const auto& [size, text] : cases) EXPECT_EQ(pub::FormatSizeShort(size), text) << size;
}

TEST(PublicUtil, HexTextBothWays) {
  const std::uint8_t bytes[] = {0x0A, 0xFF};
  EXPECT_EQ(pub::ToHexString(bytes, 2, L"-"), L"0a-ff");
  EXPECT_EQ(pub::ToHexString(bytes, 2, nullptr), L"0aff");
  std::uint8_t out[4] = {};
  // The last argument is the number of separator characters between two bytes: 1 steps over the
  // colon, 0 expects the digits to follow each other directly.
  ASSERT_TRUE(pub::HexToBytes(L"0a:ff", out, sizeof out, 1));
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xFF);
  ASSERT_TRUE(pub::HexToBytes(L"A0b1", out, sizeof out, 0));
  EXPECT_EQ(out[0], 0xA0);
  EXPECT_EQ(out[1], 0xB1);
  // Ten digits make five bytes, one more than out can hold.
  EXPECT_FALSE(pub::HexToBytes(L"0102030405", out, sizeof out, 0));  // would pass the capacity
  EXPECT_FALSE(pub::HexToBytes(nullptr, out, sizeof out, 0));
}

TEST(PublicUtil, Extensions) {
  EXPECT_EQ(pub::GetExtensionWithDot(L"/a/b.tar.gz"), L".gz");
  // The search takes the last dot of the whole path and does not stop at a slash, so a dot in a
  // directory name yields ".x/file".
  EXPECT_EQ(pub::GetExtensionWithDot(L"/dir.x/file"), L".x/file");
  EXPECT_EQ(pub::GetExtensionWithDot(L"file"), L"");
  EXPECT_EQ(pub::RemoveExtension(L"a/b.txt"), L"a/b");
  EXPECT_EQ(pub::RemoveExtension(L"name"), L"name");
}

TEST(PublicUtil, Md5OfTextsAndFiles) {
  EXPECT_EQ(pub::Md5HexOfNarrowText(""), L"d41d8cd98f00b204e9800998ecf8427e");
  // This is the digest of the three single bytes "abc", so the wide text is hashed in narrow form
  // and not as wide characters.
  EXPECT_EQ(pub::Md5HexOfText(L"abc"), L"900150983cd24fb0d6963f7d28e17f72");
  std::wstring hex;
  std::wstring empty = win::Utf8ToWide(fixture::WriteTempFile("empty.bin", {}));
  ASSERT_TRUE(pub::Md5FileHex(empty.c_str(), hex));
  EXPECT_EQ(hex, L"d41d8cd98f00b204e9800998ecf8427e");
  // The 5 bytes past 3 MiB leave an uneven tail, which a reader working in blocks must hash at its
  // true length.
  fixture::Bytes big(3 * 1024 * 1024 + 5, 0x61);
  std::wstring bigPath = win::Utf8ToWide(fixture::WriteTempFile("big.bin", big));
  std::uint8_t digest[16], expected[16];
  ASSERT_TRUE(pub::Md5File(bigPath.c_str(), digest));
  pub::Md5Buffer(big.data(), big.size(), expected);
  EXPECT_EQ(0, std::memcmp(digest, expected, 16));
  EXPECT_FALSE(pub::Md5FileHex(L"/nonexistent/x", hex));
  std::uint64_t size = 7;
  ASSERT_TRUE(pub::GetFileSizeNoRedirect(bigPath.c_str(), &size));
  EXPECT_EQ(size, big.size());
  EXPECT_FALSE(pub::GetFileSizeNoRedirect(L"/nonexistent/x", &size));
  // A failed call leaves the caller's value alone, so size still holds the result of the call
  // before.
  EXPECT_EQ(size, big.size());
}

TEST(PublicUtil, AppendFormatTextAndUtf8) {
  std::wstring text = L"n=";
  // The result is the length of the whole text, not of the appended part: "n=" has 2 characters,
  // "5/x" adds 3, giving 5.
  EXPECT_EQ(pub::AppendFormatText(text, L"%d/%ls", 5, L"x"), 5u);
  EXPECT_EQ(text, L"n=5/x");
  std::wstring longText;
  pub::AppendFormatText(longText, L"%ls", std::wstring(3000, L'z').c_str());
  // One call appends at most 2046 characters; the rest of the 3000 is dropped without an error.
  EXPECT_EQ(longText.size(), 2046u);
  EXPECT_EQ(pub::Utf8ToCString("\xe4\xba\x91"), L"云");
  EXPECT_EQ(pub::Utf8ToCString(""), L"");
}

TEST(PublicUtil, FileVersionFromTheVersionResource) {
  // VS_VERSION_INFO root block: lengths, type, key, padding, then the fixed information.
  fixture::Bytes block(40 + 52, 0);
  fixture::PutLe16(block, 0, static_cast<std::uint16_t>(block.size()));
  fixture::PutLe16(block, 2, 52);
  const std::u16string key = u"VS_VERSION_INFO";
  // The key starts at offset 6 and takes 15 * 2 = 30 bytes, up to 36. Its terminator and the
  // padding stay zero and bring the fixed information to offset 40.
  for (size_t i = 0; i < key.size(); ++i) fixture::PutLe16(block, 6 + 2 * i, key[i]);
  fixture::PutLe32(block, 40, 0xFEEF04BD);
  fixture::PutLe32(block, 48, (1u << 16) | 2);   // file version, most significant half
  fixture::PutLe32(block, 52, (3u << 16) | 40);  // least significant half
  fixture::PeSpec layout;
  layout.resources = true;
  // Windows keeps the version resource under type 16 with id 1.
  layout.resourceType = 16;
  layout.resourceId = 1;
  layout.resourceData = block;
  const std::wstring path = win::Utf8ToWide(fixture::WriteTempFile("versioned.exe", fixture::BuildPe(layout)));
  wchar_t text[32];
  ASSERT_TRUE(pub::GetFileVersionText(path.c_str(), text, 32));
  EXPECT_EQ(std::wstring(text), L"1.2.3.40");
  ASSERT_TRUE(pub::GetFileVersionText(path.c_str(), text, 4));
  EXPECT_EQ(std::wstring(text), L"1.2");

  // Clearing the signature value at offset 40 makes the fixed information unrecognisable, although
  // the resource is still found.
  fixture::PutLe32(layout.resourceData, 40, 0);  // no fixed information
  const std::wstring broken = win::Utf8ToWide(fixture::WriteTempFile("broken.exe", fixture::BuildPe(layout)));
  EXPECT_FALSE(pub::GetFileVersionText(broken.c_str(), text, 32));
  const std::wstring plain = win::Utf8ToWide(fixture::WriteTempFile("plain.exe", fixture::BuildPe({})));
  EXPECT_FALSE(pub::GetFileVersionText(plain.c_str(), text, 32));
}

// Our ELF programs have no version resource: the record stamped at build time is read.
TEST(PublicUtil, FileVersionOfAStampedProgram) {
  wchar_t text[32];
  // This path names the running test program, so the expected numbers are those of
  // WIN_FILE_VERSION above and must change together with them.
  ASSERT_TRUE(pub::GetFileVersionText(L"/proc/self/exe", text, 32));
  EXPECT_EQ(std::wstring(text), L"7.8.9.10");
  ASSERT_TRUE(pub::GetFileVersionText(L"/proc/self/exe", text, 4));
  EXPECT_EQ(std::wstring(text), L"7.8");
  EXPECT_FALSE(pub::GetFileVersionText(L"/bin/sh", text, 32)) << "a program without the record";
}

}  // namespace
