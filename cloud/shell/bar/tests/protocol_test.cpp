// The bar records on their bytes, the retry rule and the older client's start command.
#include <gtest/gtest.h>

#include <cstring>

#include "bar/protocol.h"
#include "win/process.h"
#include "win/text.h"

namespace bar {
namespace {

// Checks the bar's records byte by byte, so that a changed size or offset fails here and not
// between two programs. U32, U64 and Utf16 read the encoded bytes without using Decode, which
// keeps a matching mistake in both directions from going unnoticed. Further tests cover refused
// input, the choice of codes that retry, and the older client's command line split back into its
// arguments.
uint32_t U32(const Bytes& b, size_t at) {
  uint32_t v = 0;
  // Starts at the highest byte: 34 12 00 80 gives 0x80001234.
  for (int i = 3; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}
// The low half comes first, and the high half is widened before the shift, since shifting a 32-bit
// value by 32 is undefined.
uint64_t U64(const Bytes& b, size_t at) { return static_cast<uint64_t>(U32(b, at)) | static_cast<uint64_t>(U32(b, at + 4)) << 32; }
// Counts in 2-byte units and returns raw bytes, to be compared with WideToUtf16Le's output.
std::string Utf16(const Bytes& b, size_t at, size_t units) { return std::string(b.begin() + at, b.begin() + at + 2 * units); }

TEST(BarRecords, FixedRecordsHaveTheirSizeAndFieldsAtTheirOffsets) {
  const Bytes create = Encode(CreateInfo{0xFFFFFFFF80001234ull, L"u10001", L"alice", 1, 1, 0x42});
  ASSERT_EQ(create.size(), 2136u);
  EXPECT_EQ(U64(create, 0), 0xFFFFFFFF80001234ull);
  // Seven units are the six characters and their terminator; the id field runs from 8 to 72, which
  // is 32 units.
  EXPECT_EQ(Utf16(create, 8, 7), win::WideToUtf16Le(std::wstring(L"u10001") + L'\0'));
  EXPECT_EQ(Utf16(create, 72, 6), win::WideToUtf16Le(std::wstring(L"alice") + L'\0'));
  EXPECT_EQ(U32(create, 2120), 1u);
  EXPECT_EQ(U32(create, 2124), 1u);
  EXPECT_EQ(U64(create, 2128), 0x42u);

  const Bytes move = Encode(MoveInfo{L"q", 7, 0, 0, 640, 39});
  // 64 bytes of id, 8 of dialog handle and four 4-byte edges make 88.
  ASSERT_EQ(move.size(), 88u);
  EXPECT_EQ(U64(move, 64), 7u);
  EXPECT_EQ(U32(move, 72), 0u);
  EXPECT_EQ(U32(move, 80), 640u);
  EXPECT_EQ(U32(move, 84), 39u);

  const Bytes state = Encode(StateInfo{L"q", kStateBarClosing, 0});
  ASSERT_EQ(state.size(), 2116u);
  EXPECT_EQ(U32(state, 64), 2u);
  // The 2044 bytes after the value must be zero, not leftover memory; ASSERT stops at the first
  // that is not.
  for (size_t i = 72; i < state.size(); ++i) ASSERT_EQ(state[i], 0) << i;

  const Bytes count = Encode(SelectionCount{L"q", 0x77, 3});
  // 64 + 8 + 4 with no padding at the end; a plain struct aligned to 8 would take 80.
  ASSERT_EQ(count.size(), 76u);
  EXPECT_EQ(U64(count, 64), 0x77u);
  EXPECT_EQ(U32(count, 72), 3u);

  EXPECT_EQ(Encode(DialogInfo{L"q", 5}).size(), 72u);
  EXPECT_EQ(Encode(ShowInfo{1}).size(), 68u);
  EXPECT_EQ(Encode(AccountInfo{L"q"}).size(), 64u);
  EXPECT_EQ(Encode(ProbeInfo{0}).size(), 12u);
}

TEST(BarRecords, PathRecordsCountTheirTextAndEndInOneZeroByte) {
  const std::vector<std::wstring> two = {L"/s/a", L"/s/é"};
  // Each path is 4 units, or 8 bytes, and the three NULs (one after each path, one closing the
  // list) add 6, so n is 22.
  const size_t n = win::WideToUtf16Le(L"/s/a").size() + win::WideToUtf16Le(L"/s/é").size() + 6;  // NULs
  const Bytes paths = Encode(SelectionPaths{L"q", 9, two});
  // The 81 are 64 for the id, 8 for the window, 8 for the count and the one zero byte at the end,
  // which the count leaves out.
  ASSERT_EQ(paths.size(), n + 81);
  EXPECT_EQ(U64(paths, 64), 9u);
  EXPECT_EQ(U64(paths, 72), n);
  EXPECT_EQ(paths.back(), 0);
  SelectionPaths back;
  ASSERT_TRUE(Decode(paths.data(), paths.size(), back));
  EXPECT_EQ(back.paths, two);

  const Bytes none = Encode(SelectionPaths{L"q", 9, {}});
  EXPECT_EQ(U64(none, 72), 4u) << "an empty selection is two NULs";
  EXPECT_EQ(none.size(), 85u);

  const Bytes list = EncodePathList(two);
  EXPECT_EQ(list.size(), n + 9);
  EXPECT_EQ(U64(list, 0), n);
  const Bytes share = Encode(ShareInfo{0x55, two});
  // The window's 8 bytes go before the same block EncodePathList makes, n + 9 long.
  EXPECT_EQ(share.size(), n + 17);
  EXPECT_EQ(U64(share, 0), 0x55u);
  EXPECT_EQ(U64(share, 8), n);
}

TEST(BarRecords, AccountIdsAreCutTo31CharactersAndComparedWithoutAsciiCase) {
  const std::wstring longId(40, L'a');
  const Bytes r = Encode(AccountInfo{longId});
  // 31 units fill bytes 0 to 61, so the terminator is at 62 and 63.
  EXPECT_EQ(r[62], 0);
  EXPECT_EQ(r[63], 0) << "the 32nd unit stays the terminator";
  AccountInfo back;
  ASSERT_TRUE(Decode(r.data(), r.size(), back));
  EXPECT_EQ(back.accountId, std::wstring(31, L'a'));
  // The cut id still matches its 40-character form, so the comparison looks no further than 31
  // characters.
  EXPECT_TRUE(AccountIdEquals(back.accountId, longId));
  EXPECT_TRUE(AccountIdEquals(L"U10001", L"u10001"));
  EXPECT_FALSE(AccountIdEquals(L"É1", L"é1")) << "only ASCII letters fold";
  EXPECT_FALSE(AccountIdEquals(L"u1", L"u10001"));

  // A record without a terminator in its id field: the first 31 units count.
  Bytes garbled(64, 'x');
  // Zeroing the odd bytes turns the field into 32 units of 'x' with no NUL among them.
  for (size_t i = 1; i < 64; i += 2) garbled[i] = 0;
  ASSERT_TRUE(Decode(garbled.data(), garbled.size(), back));
  EXPECT_EQ(back.accountId, std::wstring(31, L'x'));
}

TEST(BarRecords, ShortOrMissingRecordsAreRefusedAndLongerOnesReadToTheirSize) {
  const Bytes state = Encode(StateInfo{L"q", kStateHeight, 50});
  StateInfo s;
  // The size is right here, so only the null pointer can cause the refusal.
  EXPECT_FALSE(Decode(nullptr, 2116, s));
  EXPECT_FALSE(Decode(state.data(), 2115, s));
  Bytes longer = state;
  longer.resize(5000, 0xEE);
  ASSERT_TRUE(Decode(longer.data(), longer.size(), s));
  EXPECT_EQ(s.value, 50u);

  CreateInfo c;
  EXPECT_FALSE(Decode(state.data(), 100, c));
  // A path record whose count runs past its bytes, or whose text lacks the closing NUL.
  Bytes paths = Encode(SelectionPaths{L"q", 1, {L"/a"}});
  SelectionPaths p;
  // The text is 8 bytes from offset 80 and ends at 88, but only 87 of the 89 bytes are passed.
  EXPECT_FALSE(Decode(paths.data(), paths.size() - 2, p));
  // Raises the count from 8 to 255, far past the 9 bytes that follow it.
  paths[72] = 0xFF;
  EXPECT_FALSE(Decode(paths.data(), paths.size(), p));
  ShareInfo sh;
  const Bytes share = Encode(ShareInfo{1, {L"/a"}});
  // After the 8-byte window only 2 bytes are left, too few for the count.
  EXPECT_FALSE(Decode(share.data(), 10, sh));
}

TEST(BarSending, OnlyTheRequestAndSelectionCodesRetryAndNothingGoesWithoutTheClient) {
  for (ULONG_PTR code : {33777u, 33790u, 33784u, 33787u, 33788u}) EXPECT_TRUE(RetriesOnTimeout(code)) << code;
  for (ULONG_PTR code : {33776u, 33779u, 33780u, 33781u, 33786u, 33782u}) EXPECT_FALSE(RetriesOnTimeout(code)) << code;
  // A client window left open on the desktop would take the record and void the check below.
  ASSERT_EQ(FindWindowW(kClientWindowClass, nullptr), nullptr);
  EXPECT_FALSE(SendToClient(ZIZUDODU_CMD_OPEN_WEB, {}));
}

// The older client read its switches from a command line with unquoted values: a user name
// with blanks or quotes could add switches of its own.
TEST(OlderClientCommand, EachSwitchIsOneArgumentWhateverTheNameHolds) {
  const std::wstring hostile = L"bob \"/qid=evil\" /cbnw=1";
  const std::wstring line = OlderClientCommand(L"/opt/old client/VexaCloud.exe", 0xFFFFFFFF80000010ull, L"id 1", hostile);
  const std::vector<std::wstring> args = win::SplitCommandLine(line);
  ASSERT_EQ(args.size(), 6u) << win::WideToUtf8(line);
  EXPECT_EQ(args[0], L"/opt/old client/VexaCloud.exe");
  EXPECT_EQ(args[1], L"/createcloudbar");
  // The low 32 bits, 0x80000010, read as signed are -2147483648 + 16.
  EXPECT_EQ(args[2], L"/cbnw=-2147483632") << "the bar window as a signed number";
  EXPECT_EQ(args[3], L"/qid=id 1");
  EXPECT_EQ(args[4], L"/username=" + hostile);
  EXPECT_EQ(args[5], L"/usertype=1");
}

}  // namespace
}  // namespace bar
