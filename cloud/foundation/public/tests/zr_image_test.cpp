#include "public/zr_image.h"

#include <gtest/gtest.h>

#include <functional>

#include "pe_fixture.h"
#include "public/zr_error.h"

using fixture::Bytes;

namespace {

std::wstring LastMessage() { return zr::GetThreadErrorRecord()->message; }

struct Opened {
  std::unique_ptr<zr::ImageSource> source;
  std::unique_ptr<zr::ImageInfo> image;
};
Opened Open(const Bytes& bytes) {
  Opened o;
  o.source = zr::MakeMemorySource(bytes.data(), bytes.size());
  o.image = zr::OpenImage(*o.source);
  return o;
}

TEST(ImageReader, HeaderFieldsOfPe32AndPe32Plus) {
  for (bool plus : {false, true}) {
    fixture::PeSpec layout;
    layout.pe32Plus = plus;
    layout.resources = true;
    Bytes bytes = fixture::BuildPe(layout);
    fixture::AppendCertificateTable(bytes, {fixture::MakeOtherEntry(20), fixture::MakeOtherEntry(16, 0xF000)});
    Opened o = Open(bytes);
    ASSERT_TRUE(o.image) << plus;
    const zr::ImageInfo& i = *o.image;
    EXPECT_EQ(i.pe32Plus, plus);
    EXPECT_EQ(i.checksumOffset, 0x80u + 88);
    EXPECT_EQ(i.securityEntryOffset, 0x80u + (plus ? 168 : 152));
    EXPECT_EQ(i.certTableOffset, fixture::Le32(bytes, fixture::SecurityEntryOffset(bytes)));
    EXPECT_EQ(i.sectionTableEnd, 0x80u + 24 + (plus ? 240 : 224) + 80);
    ASSERT_EQ(i.certs.size(), 2u);
    EXPECT_EQ(i.certs[1].offset, 24u);  // 20 rounded up to 8
    EXPECT_EQ(i.certs[1].type, 0xF000);
    EXPECT_EQ(i.certs[1].index, 1);
    EXPECT_NE(i.resourceSigOffset, 0u);
    EXPECT_EQ(i.resourceSig[0], 0xA5);
  }
}

TEST(ImageReader, CertificateTableWalkFailures) {
  // Each case damages an image whose table holds one 24-byte entry: entry length and table size
  // (the data directory's security entry) are set as given, the file itself stays as it is.
  struct Case {
    const char* name;
    std::uint32_t entryLength;
    std::uint32_t tableSize;
    const wchar_t* message;
  };
  const Case cases[] = {
      {"zero length never advances", 0, 24, L"签名数量超过系统支持的最大值: 256"},
      {"entries overrun the table", 24, 16, L"Certificate Table大小与PE目录不符合"},
      {"an entry runs past the end of the file", 24 + 4096, 24 + 4096, L"Certificate Table大小与PE目录不符合"},
      {"the table runs past the end of the file", 24, 24 + 8, L"Certificate Table大小与PE目录不符合"},
      {"a huge table", 24, 0xFFFFFFF8u, L"Certificate Table大小与PE目录不符合"},
  };
  for (const Case& c : cases) {
    Bytes bytes = fixture::BuildPe({});
    fixture::AppendCertificateTable(bytes, {fixture::MakeOtherEntry(24)});
    const size_t sec = fixture::SecurityEntryOffset(bytes);
    fixture::PutLe32(bytes, fixture::Le32(bytes, sec), c.entryLength);
    fixture::PutLe32(bytes, sec + 4, c.tableSize);
    EXPECT_FALSE(Open(bytes).image) << c.name;
    EXPECT_EQ(LastMessage(), c.message) << c.name;
  }
}

TEST(ImageReader, UnreadableHeaders) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const wchar_t* message;
  };
  const Case cases[] = {
      {"short file", [](Bytes& b) { b.resize(100); }, L"文件缺失"},
      {"no MZ", [](Bytes& b) { b[0] = 'X'; }, L"不是一个有效的PE文件"},
      {"no PE", [](Bytes& b) { b[0x80] = 'Q'; }, L"不是一个有效的PE文件"},
      {"magic", [](Bytes& b) { fixture::PutLe16(b, 0x80 + 24, 0x107); }, L"不支持的PE文件格式"},
      {"optional header too small", [](Bytes& b) { fixture::PutLe16(b, 0x80 + 20, 119); }, L"PE文件目录不足"},
  };
  for (const Case& c : cases) {
    Bytes bytes = fixture::BuildPe({});
    c.damage(bytes);
    EXPECT_FALSE(Open(bytes).image) << c.name;
    EXPECT_EQ(LastMessage(), c.message) << c.name;
  }
}

TEST(ImageReader, ResourceSectionWithoutSignatureResource) {
  fixture::PeSpec layout;
  layout.resources = true;
  layout.resourceId = 865;
  Opened o = Open(fixture::BuildPe(layout));
  ASSERT_TRUE(o.image);
  EXPECT_EQ(o.image->resourceSigOffset, 0u);
}

TEST(ImageReader, ChecksumOfWalkMatchesPeChecksum) {
  Bytes bytes = fixture::BuildPe({});
  fixture::AppendCertificateTable(bytes, {fixture::MakeOtherEntry(40)});
  bytes.resize(bytes.size() + 40000, 0x7E);  // longer than one 32 KiB piece
  Opened o = Open(bytes);
  ASSERT_TRUE(o.image);
  const zr::DigestRange skip[] = {{o.image->checksumOffset, 4, false, true}};
  std::uint64_t size = 0;
  ASSERT_TRUE(zr::DigestImageRanges(*o.image, skip, 1, nullptr, nullptr, zr::AddToImageChecksum, &size));
  EXPECT_EQ(size, bytes.size());
  EXPECT_EQ(zr::GetImageChecksum(*o.image, size), fixture::PeChecksum(bytes));
}

TEST(ImageReader, DigestRangesLeaveOutAndZeroFill) {
  Bytes bytes = fixture::BuildPe({});
  Opened o = Open(bytes);
  ASSERT_TRUE(o.image);
  std::string fed;
  auto collect = [](void* ctx, const void* data, size_t n) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), n);
    return true;
  };
  // Given out of order: the walk takes them by offset.
  const zr::DigestRange ranges[] = {{100, 0, false, false}, {20, 4, true, false}, {10, 2, false, false}};
  ASSERT_TRUE(zr::DigestImageRanges(*o.image, ranges, 3, collect, &fed, nullptr, nullptr));
  std::string expected(bytes.begin(), bytes.begin() + 100);
  expected.replace(20, 4, 4, '\0');
  expected.erase(10, 2);
  EXPECT_EQ(fed, expected);

  const zr::DigestRange tooLong[] = {{0, 40000, true, false}};
  Bytes larger = bytes;  // a copy: `o` still reads the bytes it was opened on
  larger.resize(50000);
  Opened big = Open(larger);
  EXPECT_FALSE(zr::DigestImageRanges(*big.image, tooLong, 1, collect, &fed, nullptr, nullptr));
  EXPECT_EQ(LastMessage(), L"跳过块的长度超过缓冲区大小");

  auto refuse = [](void*, const void*, size_t) { return false; };
  EXPECT_FALSE(zr::DigestImageRanges(*o.image, nullptr, 0, refuse, nullptr, nullptr, nullptr));
  EXPECT_EQ(LastMessage(), L"签名计算被终止");
}

TEST(ImageReader, CertificateEntriesByIndex) {
  Bytes bytes = fixture::BuildPe({});
  fixture::AppendCertificateTable(bytes, {fixture::MakeOtherEntry(20), fixture::MakeOtherEntry(30, 0xF000)});
  bytes[bytes.size() - 1] = 9;  // padding behind the second entry
  Opened o = Open(bytes);
  ASSERT_TRUE(o.image);
  WORD indices[1];
  DWORD count = 0;
  EXPECT_FALSE(zr::ListCertificateIndices(*o.image, indices, 1, &count));
  EXPECT_EQ(LastMessage(), L"索引数组长度不足: 1");
  std::uint8_t buffer[64];
  DWORD capacity = 16;
  EXPECT_FALSE(zr::ReadCertificateEntryByIndex(*o.image, 1, buffer, &capacity));
  EXPECT_EQ(capacity, 30u);
  EXPECT_EQ(LastMessage(), L"缓冲区不足");
  capacity = sizeof buffer;
  ASSERT_TRUE(zr::ReadCertificateEntryByIndex(*o.image, 1, buffer, &capacity));
  EXPECT_EQ(capacity, 32u);
  EXPECT_FALSE(zr::IsPaddingZero(*o.image));
  EXPECT_FALSE(zr::ReadCertificateEntryByIndex(*o.image, 2, buffer, &capacity));
  EXPECT_EQ(LastMessage(), L"没有找到指定的签名信息");
}

}  // namespace
