// The engine's safe-box transfer record (callback 4501) read on bytes; web link keys
// without an engine.
#include <gtest/gtest.h>

#include <vector>

#include "binding/zeroze_impl.h"
#include "request/byte_record.h"
#include "win/text.h"
#include "safebox/safebox_engine_link.h"

using namespace skydesk;

TEST(SafeBoxTransferRecord, FieldsAreReadAtTheirOffsetsAndDamagedFiguresStayInRange) {
  // The path takes 1280 UTF-16 units from byte 0, which is 2560 bytes; the id takes 64 units, or
  // 128 bytes, so the 32-bit figures start at 2560 + 128 = 2688.
  std::vector<unsigned char> record(2960, 0);
  cloudreq::PutUtf16Field(record.data(), 1280, L"/a/图.jpg");
  cloudreq::PutUtf16Field(record.data() + 2560, 64, L"4711");
  cloudreq::PutU32LE(record.data() + 2688, 1);
  cloudreq::PutU32LE(record.data() + 2692, 100);
  cloudreq::PutU32LE(record.data() + 2696, 3);
  cloudreq::PutU32LE(record.data() + 2700, 1002);
  SafeBoxTransferEvent event;
  ASSERT_TRUE(ReadSafeBoxTransferRecord(record.data(), static_cast<uint32_t>(record.size()), event));
  EXPECT_EQ(event.remotePath, L"/a/图.jpg");
  EXPECT_EQ(event.nid, L"4711");
  EXPECT_EQ(event.done, 1);
  EXPECT_EQ(event.percent, 100);
  EXPECT_EQ(event.errorCategory, 3);
  EXPECT_EQ(event.errorCode, 1002);

  // A path that fills its field ends there; figures beyond int stay positive.
  std::vector<unsigned char> damaged(2960, 0x41);
  // The 0x41 fill leaves no zero unit to end the path, so only the field's width can stop the
  // read. Read as signed, 0xffffffff would be -1 and 0x80000000 negative; the percentage must come
  // out as 100.
  cloudreq::PutU32LE(damaged.data() + 2692, 0xffffffffu);
  cloudreq::PutU32LE(damaged.data() + 2700, 0x80000000u);
  ASSERT_TRUE(ReadSafeBoxTransferRecord(damaged.data(), 2960, event));
  EXPECT_EQ(event.remotePath.size(), 1280u);
  EXPECT_EQ(event.percent, 100);
  EXPECT_GT(event.errorCode, 0);

  // One byte short of 2960 is refused even though the fields set above are intact.
  EXPECT_FALSE(ReadSafeBoxTransferRecord(record.data(), 2959, event));
  EXPECT_FALSE(ReadSafeBoxTransferRecord(nullptr, 2960, event));
  // The right length alone is not enough: a record with nothing filled in is refused too.
  std::vector<unsigned char> empty(2960, 0);
  EXPECT_FALSE(ReadSafeBoxTransferRecord(empty.data(), 2960, event));
}

TEST(SafeBoxWebLinks, WithoutAnEngineOnlyWebAddressesOpen) {
  desk::ZErozeimpl unbound;
  // Named keys give an empty address without an engine, http and https keys come back unchanged,
  // and another scheme such as file: is refused.
  const struct {
    const wchar_t* key;
    const wchar_t* address;
  } cases[] = {{L"sfile", L""}, {L"fhistory&nid=7&", L""}, {L"", L""},
               {L"http://vexa.example/a", L"http://vexa.example/a"}, {L"https://vexa.example/b", L"https://vexa.example/b"},
               {L"file:///etc/passwd", L""}};
  for (const auto& c : cases) EXPECT_EQ(WebLinkAddress(unbound, c.key), c.address) << win::WideToUtf8(c.key);
}
