/*
 * Writes record files into a temporary folder, then checks their raw bytes and what the reader
 * gives back. A 28-byte header holds a magic, the CRC-32 of the plain payload, four caller values
 * and the payload length, and the scrambled payload follows it. Because the sum covers the
 * unscrambled bytes, it can expose both a changed payload and a wrong key. The key is process-wide
 * state, so the fixture sets it before each of its tests. The INI section tests at the end need no
 * key and run without the fixture.
 */
#include "foundation/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "foundation/hash.h"
#include "foundation/client_secrets.h"
#include "suite_roots.h"
#include "temp_folder.h"
#include "win/file.h"
#include "win/profile.h"

namespace {

// The pattern starts 7, 38, 69 and, since 31 is odd, does not repeat within 256 bytes, so a
// shifted or swapped payload cannot compare equal by chance.
std::string Payload(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  return bytes;
}

// Builds the value from the highest byte down: 64 00 00 00 reads as 100. The cast to unsigned char
// keeps bytes above 0x7F from being sign-extended into the upper bits.
DWORD Le32(const std::string& bytes, size_t at) {
  DWORD v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Record files use the built-in key unless a deployment sets another one.
class RecordFileTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so a key that one test sets cannot carry over into the
  // next.
  void SetUp() override { SetRecordFileKey("Ar0#kz2"); }
  SuiteRoots roots_;
};

}  // namespace

TEST_F(RecordFileTest, WritesTheHeaderLayoutAndScramblesThePayload) {
  TempFolder dir;
  auto path = dir.WidePath("deep/er/cache.dat");  // parent folders are made
  std::string payload = Payload(100);
  ASSERT_EQ(WriteArchiveFile(path.c_str(), payload.data(), 100, 1, 0xA0B0C0D0, 3, 0xFFFFFFFF), 1);
  std::string bytes = TempFolder::ReadBytes(dir.Path("deep/er/cache.dat"));
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(bytes.substr(0, 4), "AR02");
  // The stored sum is that of the payload before scrambling, so a reader has to unscramble first
  // and compare afterwards.
  EXPECT_EQ(Le32(bytes, 4), Crc32(payload.data(), payload.size()));
  EXPECT_EQ(Le32(bytes, 8), 1u);
  EXPECT_EQ(Le32(bytes, 12), 0xA0B0C0D0u);
  EXPECT_EQ(Le32(bytes, 16), 3u);
  EXPECT_EQ(Le32(bytes, 20), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(bytes, 24), 100u);
  EXPECT_NE(bytes.substr(28), payload);
  // no temporary file is left beside it
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("deep/er")), {}), 1);
}

TEST_F(RecordFileTest, ReadsBackValuesPayloadAndFourZeroBytes) {
  TempFolder dir;
  auto path = dir.WidePath("r.dat");
  std::u16string text = u"历史记录";
  ASSERT_EQ(WriteArchiveFile(path.c_str(), text.data(), static_cast<int>(text.size() * 2), 9, 8, 7, 6), 1);
  size_t size = 0;
  auto image = ReadArchiveFile(path.c_str(), &size);
  ASSERT_TRUE(image);
  // Four UTF-16 units make 8 bytes, so the size is 36; it leaves out the zero bytes that follow
  // the payload in memory.
  ASSERT_EQ(size, 28 + text.size() * 2);
  ArchiveHeader header = DecodeArchiveHeader(image.get());
  EXPECT_EQ(header.values[0], 9u);
  EXPECT_EQ(header.values[3], 6u);
  EXPECT_EQ(std::memcmp(image.get() + 28, text.data(), text.size() * 2), 0);
  // These bytes lie past the reported size. They let a text payload be read in place as a
  // terminated string, narrow or wide.
  EXPECT_EQ(std::memcmp(image.get() + size, "\0\0\0\0", 4), 0);
  // Writing again replaces the whole file, even a read-only one.
  chmod(dir.Path("r.dat").c_str(), 0444);
  std::string other = Payload(40);
  ASSERT_EQ(WriteArchiveFile(path.c_str(), other.data(), 40, 0, 0, 0, 0), 1);
  image = ReadArchiveFile(path.c_str(), &size);
  ASSERT_TRUE(image);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image.get()) + 28, 40), other);
}

TEST_F(RecordFileTest, EmptyPayloadDeletesTheFile) {
  TempFolder dir;
  auto path = dir.WidePath("gone.dat");
  std::string payload = Payload(10);
  ASSERT_EQ(WriteArchiveFile(path.c_str(), payload.data(), 10, 0, 0, 0, 0), 1);
  chmod(dir.Path("gone.dat").c_str(), 0444);
  EXPECT_EQ(WriteArchiveFile(path.c_str(), payload.data(), 0, 0, 0, 0, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("gone.dat")));
  // A null payload is treated like an empty one whatever its length says. The file is already gone
  // here, so this shows that none is created.
  EXPECT_EQ(WriteArchiveFile(path.c_str(), nullptr, 10, 0, 0, 0, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("gone.dat")));
}

TEST_F(RecordFileTest, DamagedForeignAndTruncatedFilesReadAsAbsent) {
  TempFolder dir;
  auto path = dir.WidePath("good.dat");
  std::string payload = Payload(64);
  ASSERT_EQ(WriteArchiveFile(path.c_str(), payload.data(), 64, 1, 2, 3, 4), 1);
  const std::string good = TempFolder::ReadBytes(dir.Path("good.dat"));
  ASSERT_TRUE(ReadArchiveFile(path.c_str()));

  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string flipped = good;
  // Offset 40 is payload byte 12, behind the 28 header bytes.
  flipped[40] ^= 0x01;
  std::string shortLength = good;
  // Byte 24 is the lowest byte of the length. The payload has 64 bytes, so the upper three are
  // zero and this one byte alone makes the length 63, or 65 below.
  shortLength[24] = static_cast<char>(63);
  std::string longLength = good;
  longLength[24] = static_cast<char>(65);
  std::string foreign = good;
  foreign[3] = '3';
  std::string badSum = good;
  badSum[4] ^= 0x80;
  const Case cases[] = {
      {"flipped payload byte", flipped},
      {"length one short", shortLength},
      {"length one long", longLength},
      {"foreign magic", foreign},
      {"checksum changed", badSum},
      {"truncated", good.substr(0, good.size() - 1)},
      {"header only", good.substr(0, 31)},
      {"empty", std::string()},
  };
  for (const Case& c : cases) {
    // The same file is overwritten for each case, so a case must not depend on what the previous
    // one left.
    TempFolder::WriteBytes(dir.Path("bad.dat"), c.bytes);
    EXPECT_FALSE(ReadArchiveFile(dir.WidePath("bad.dat").c_str())) << c.name;
  }
  EXPECT_FALSE(ReadArchiveFile(dir.WidePath("missing.dat").c_str()));
}

TEST_F(RecordFileTest, FailedWriteLeavesNothing) {
  TempFolder dir;
  TempFolder::WriteBytes(dir.Path("blocker"), "x");
  std::string payload = Payload(8);
  auto path = dir.WidePath("blocker/child.dat");  // a file stands where the folder should be
  EXPECT_EQ(WriteArchiveFile(path.c_str(), payload.data(), 8, 0, 0, 0, 0), 0);
  EXPECT_EQ(TempFolder::ReadBytes(dir.Path("blocker")), "x");
}

TEST(IniSection, CreatesUnicodeFileAndRoundTripsSections) {
  TempFolder dir;
  CIniFile ini;
  auto path = dir.WidePath("backup.ini");
  SetIniFile(ini, path.c_str());
  // Setting the path already creates the file, holding nothing but the UTF-16 little-endian mark.
  // The profile calls then keep writing UTF-16, which the Chinese value needs.
  EXPECT_EQ(TempFolder::ReadBytes(dir.Path("backup.ini")), "\xFF\xFE");
  std::map<CString, CString> entries{{L"/home/b", L"2"}, {L"/home/a", L"相册"}};
  ASSERT_TRUE(WriteIniSection(ini, L"folders", entries, L"|"));
  WritePrivateProfileStringW(L"other", L"k", L"v", ini.path);
  // Lines come back in key order, as the map hands them out, not in the order of the initializer.
  // The separator given when writing is part of the line.
  EXPECT_EQ(ReadIniSection(ini, L"folders"), (std::vector<CString>{L"/home/a|相册", L"/home/b|2"}));
  std::string bytes = TempFolder::ReadBytes(dir.Path("backup.ini"));
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");  // still UTF-16
  // replacing the section drops the old lines
  ASSERT_TRUE(WriteIniSection(ini, L"folders", {{L"x", L"y"}}, L"="));
  EXPECT_EQ(ReadIniSection(ini, L"folders"), (std::vector<CString>{L"x=y"}));
  EXPECT_EQ(ReadIniSection(ini, L"other"), (std::vector<CString>{L"k=v"}));
  EXPECT_TRUE(ReadIniSection(ini, L"absent").empty());
}

TEST(IniSection, RefusesASectionLargerThanTheBlock) {
  TempFolder dir;
  CIniFile ini;
  SetIniFile(ini, dir.WidePath("big.ini").c_str());
  ASSERT_TRUE(WriteIniSection(ini, L"s", {{L"keep", L"1"}}, L"="));
  std::map<CString, CString> big;
  // Keys of one to four digits, the separator and 20 characters of value come to 48,890 characters
  // over the 2000 lines.
  for (int i = 0; i < 2000; ++i) big[CString(std::to_wstring(i).c_str())] = CString(L'v', 20);
  EXPECT_FALSE(WriteIniSection(ini, L"s", big, L"="));
  // The old line survives, so the size has to be checked before the section is replaced.
  EXPECT_EQ(ReadIniSection(ini, L"s"), (std::vector<CString>{L"keep=1"}));
}

TEST_F(RecordFileTest, AnotherKeyCannotReadTheFile) {
  TempFolder dir;
  auto path = dir.WidePath("k.dat");
  std::string payload = Payload(50);
  ASSERT_EQ(WriteArchiveFile(path.c_str(), payload.data(), 50, 0, 0, 0, 0), 1);
  SetRecordFileKey("Zq9!pL0");
  EXPECT_FALSE(ReadArchiveFile(path.c_str()));
  // The same file reads again once the key is back, so the refused read did not alter it.
  SetRecordFileKey("Ar0#kz2");
  EXPECT_TRUE(ReadArchiveFile(path.c_str()));
}
