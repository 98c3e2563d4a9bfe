// The share callbacks' records read from bytes: results by kind, texts bounded by their
// fields, records too short, and share lists of every size.
#include <gtest/gtest.h>

#include <cstring>

#include "sharing/share_records.h"

using namespace skydesk;

namespace {

// Puts texts into a zeroed record as UTF-16LE, the form the share callbacks' decoders read from
// fixed offsets. The first test lays out bytes by literal offset, while later ones also go through
// an Encode function and back, so it is the first that would notice both sides moving together.
// Decoders take a pointer with a byte size, the list decoder one with a count of entries, and a
// missing or short record comes back as a failed state, a missing list as an empty one. PutUnits
// adds no terminator and relies on zeros already there.
void PutUnits(std::vector<unsigned char>& bytes, size_t at, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[at + 2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
    bytes[at + 2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
  }
}

void PutInt(std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
  // Lowest byte first, whatever the host's order: 31001 is 0x7919 and is stored as 19 79 00 00.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

// Written at the offsets the engine uses, not through this library's own writer.
TEST(ShareRecords, ACreatedRecordIsReadFromTheEnginesOffsets) {
  std::vector<unsigned char> bytes(4940, 0);
  PutInt(bytes, 4, 0);
  PutUnits(bytes, 412, u"车.txt");
  // The title's field ends where this one begins: 1012 - 412 = 600 bytes, or 300 UTF-16 units.
  PutUnits(bytes, 1012, u"http://s.example/s/abc?full=1");
  PutUnits(bytes, 2036, u"http://s.example/s/abc");
  PutUnits(bytes, 3060, u"x7k2");
  PutUnits(bytes, 3660, u"http://s.example/s/abc/preview");
  const ShareLinkInfo info = DecodeShareCreated(bytes.data(), 4940);
  EXPECT_EQ(info.state, kShareSucceeded);
  EXPECT_EQ(info.title, L"车.txt");
  EXPECT_EQ(info.url, L"http://s.example/s/abc?full=1");
  EXPECT_EQ(info.shortUrl, L"http://s.example/s/abc");
  EXPECT_EQ(info.password, L"x7k2");
  EXPECT_EQ(info.pictureUrl, L"http://s.example/s/abc/preview");

  // 704 begins with the short url (or the path of a cancel by path).
  std::vector<unsigned char> cancel(1688, 0);
  PutUnits(cancel, 0, u"/docs/a.txt");
  PutInt(cancel, 1024, 10);
  // In this record the kind stands at 1024, the code at 1028 and the message after them; the kind
  // of 10 makes it a failure.
  PutInt(cancel, 1028, 31001);
  PutUnits(cancel, 1032, u"不存在");
  const ShareCancelState cancelled = DecodeShareCancelled(cancel.data(), 1688);
  EXPECT_EQ(cancelled.state, kShareFailed);
  EXPECT_EQ(cancelled.code, 31001);
  EXPECT_EQ(cancelled.message, L"不存在");
  EXPECT_EQ(cancelled.shortUrl, L"/docs/a.txt");
}

TEST(ShareRecords, KindsGiveTheServicesMessageOrTheFixedOne) {
  struct Case {
    int32_t kind;
    int32_t state;
    // Null stands for the fixed text of the decoder under test. Kinds 0 and 10 pass the service's
    // message on, so a failure can carry it; 20 and the unknown -1 do not.
    const wchar_t* message;
  } cases[] = {{0, kShareSucceeded, L"ok"}, {10, kShareFailed, L"ok"}, {20, kShareFailed, nullptr}, {-1, kShareFailed, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ShareLinkInfo in;
    in.message = L"ok";
    in.title = L"t";
    auto bytes = EncodeShareCreated(c.kind, 7, in);
    ShareLinkInfo created = DecodeShareCreated(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(created.state, c.state);
    EXPECT_EQ(created.code, 7);
    EXPECT_EQ(created.message, c.message ? c.message : kShareCreateFailedText);
    EXPECT_EQ(created.title, c.state == kShareSucceeded ? L"t" : L"");  // a failure carries no link

    SharePasswordState pw;
    pw.shortUrl = L"s";
    pw.password = L"p";
    pw.message = L"ok";
    bytes = EncodeSharePassword(c.kind, 7, pw);
    SharePasswordState password = DecodeSharePassword(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(password.state, c.state);
    EXPECT_EQ(password.message, c.message ? c.message : kSharePasswordFailedText);
    EXPECT_EQ(password.password, c.state == kShareSucceeded ? L"p" : L"");

    bytes = EncodeShareCancelled(c.kind, 7, ShareCancelState{{0, 0, L"ok"}, L"s"});
    EXPECT_EQ(DecodeShareCancelled(bytes.data(), 1688).message, c.message ? c.message : kShareCancelFailedText);
    bytes = EncodeLinkSent(c.kind, 7, 0, L"ok");
    EXPECT_EQ(DecodeLinkSent(bytes.data(), 1296).message, c.message ? c.message : kShareSendFailedText);
  }
  // The service answered but did not send: a failure with its text.
  auto bytes = EncodeLinkSent(0, 0, 1, L"号码有误");
  // The third argument, 1, turns kind 0 into a failure, yet the message stays the service's own
  // and is not replaced by the fixed one.
  const ShareSendState sent = DecodeLinkSent(bytes.data(), 1296);
  EXPECT_EQ(sent.state, kShareFailed);
  EXPECT_EQ(sent.message, L"号码有误");
  bytes = EncodeLinkSent(0, 0, 0, L"已发送");
  EXPECT_EQ(DecodeLinkSent(bytes.data(), 1296).state, kShareSucceeded);
}

TEST(ShareRecords, ShortOrMissingRecordsFailAndUnterminatedTextsEndAtTheirField) {
  std::vector<unsigned char> bytes(4940, 0);
  // The size passed in decides, not the buffer behind it: one byte below 4940 already fails.
  EXPECT_EQ(DecodeShareCreated(bytes.data(), 4939).state, kShareFailed);
  EXPECT_EQ(DecodeShareCreated(nullptr, 4940).message, kShareCreateFailedText);
  EXPECT_EQ(DecodeShareCancelled(bytes.data(), 100).state, kShareFailed);
  EXPECT_EQ(DecodeSharePassword(nullptr, 0).state, kShareFailed);
  EXPECT_EQ(DecodeLinkSent(bytes.data(), 1295).state, kShareFailed);

  // Every unit of the title field set, no terminator: it stops at the url's field.
  std::fill(bytes.begin() + 412, bytes.begin() + 1012, 'a');
  PutUnits(bytes, 1012, u"U");
  const ShareLinkInfo info = DecodeShareCreated(bytes.data(), 4940);
  // 600 bytes of 'a' make 300 units without a zero; reading on would have drawn in the url's U.
  EXPECT_EQ(info.title.size(), 300u);
  EXPECT_EQ(info.url, L"U");
  // A text too long for its field is written cut, with its terminator.
  ShareLinkInfo longTitle;
  longTitle.title = std::wstring(1000, L'x');
  auto encoded = EncodeShareCreated(0, 0, longTitle);
  // The field's 300 units hold 299 characters and the terminator.
  EXPECT_EQ(DecodeShareCreated(encoded.data(), 4940).title.size(), 299u);
}

TEST(ShareRecords, ShareListsOfNoneOneAndTenThousandDecode) {
  // A null pointer wins over the count of 5.
  EXPECT_TRUE(DecodeShareList(nullptr, 5).empty());
  unsigned char none = 0;
  EXPECT_TRUE(DecodeShareList(&none, 0).empty());

  ShareListEntry entry;
  entry.path = L"/docs/报告.doc";
  // Needs more than 32 bits, as does the file size below; a decoder that cut it would give 1.
  entry.sid = 0x100000001;
  entry.nid = 42;
  entry.updateTime = 1700000000;
  entry.totalHits = 9;
  entry.usesPassword = 1;
  entry.password = L"abcdefgh";  // the field holds 4 characters
  entry.fileHash = L"h";
  entry.nodeCount = 3;
  entry.fileSize = 5'000'000'000;
  entry.status = 0;
  entry.url = L"http://s/x";
  entry.thumb = L"t";
  const std::vector<unsigned char> one = EncodeShareListEntry(entry);
  ASSERT_EQ(one.size(), 3216u);
  std::vector<unsigned char> many;
  for (int i = 0; i < 10000; ++i) many.insert(many.end(), one.begin(), one.end());
  // Only the last entry's url is changed, at 9999 strides of 3216 bytes plus the field's offset
  // 1168, so a wrong stride shows up. The new text is longer than the old and covers it fully.
  PutUnits(many, 9999 * 3216 + 1168, u"http://s/last");
  const auto entries = DecodeShareList(many.data(), 10000);
  ASSERT_EQ(entries.size(), 10000u);
  EXPECT_EQ(entries[0].path, L"/docs/报告.doc");
  EXPECT_EQ(entries[0].sid, 0x100000001);
  EXPECT_EQ(entries[0].fileSize, 5'000'000'000);
  EXPECT_EQ(entries[0].password, L"abcd");
  EXPECT_EQ(entries[0].nodeCount, 3);
  EXPECT_EQ(entries[0].totalHits, 9);
  EXPECT_EQ(entries[9999].url, L"http://s/last");
}
