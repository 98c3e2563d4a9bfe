/*
 * Builds small PE images in memory, signs them in the supported forms, damages some of them, and
 * compares the verdict, kind and status that the check reports. The helpers at the top make the
 * signed images, and a table of cases feeds them to one parameterised test. Further tests cover
 * the result record, its buffer, the file-based calls, malformed entries, raw RSA and key parsing.
 * The order of building matters throughout: a change made before signing is covered by the
 * signature, while one made after it counts as damage.
 */
#include "public/zr_cert.h"

#include <gtest/gtest.h>

#include <functional>

#include "module_signer.h"
#include "pe_fixture.h"
#include "public/zr_error.h"
#include "public/zr_image.h"
#include "win/text.h"
#include "win/time.h"

using fixture::Bytes;

namespace {

// Holds plain numbers only, so it can be returned after the run that produced it, with its result
// record, has gone.
struct Outcome {
  bool read;
  std::int32_t verdict;
  std::int32_t kind;
  std::int32_t status;
};

Outcome Check(const Bytes& image) {
  // Called for its effect, since the result is dropped: the test keys have to be in place before
  // the check looks for them.
  fixture::Keys();
  fixture::CheckRun run;
  fixture::RunCheck(image, run);
  return {run.read, run.verdict, run.result.kind, run.result.status};
}

std::uint64_t FileTimeIn(std::int64_t secondsFromNow) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // File times count 100 ns steps, 10000000 to the second. For a negative offset the cast wraps,
  // and the unsigned addition wraps back: -3600 ends up exactly one hour before now.
  return win::FileTimeToU64(now) + static_cast<std::uint64_t>(secondsFromNow * 10000000);
}

Bytes EntrySigned(std::uint16_t format, std::vector<fixture::EntryItem> items = {}) {
  Bytes image = fixture::BuildPe({});
  fixture::AppendCertificateTable(image, {fixture::MakeCustomEntry(format, items)});
  // The entry must already be in the table, because signing works on the finished image and fills
  // in the signature there.
  fixture::SignCustomEntry(image);
  return image;
}

Bytes ResourceSigned() {
  fixture::PeSpec layout;
  // The resource has to exist in the layout, since signing writes into it and does not add one.
  layout.resources = true;
  Bytes image = fixture::BuildPe(layout);
  fixture::SignResource(image);
  return image;
}

Bytes TrailerSigned() {
  Bytes image = fixture::BuildPe({});
  fixture::AddSignedTrailer(image);
  return image;
}

// A byte inside .text, the first section.
void FlipBodyByte(Bytes& image) {
  const size_t pe = fixture::PeOffset(image);
  // Section headers follow the 4-byte PE signature, the 20-byte file header and the optional
  // header, whose size is the 16-bit value at pe + 20. With 224 bytes there, the first one starts
  // at pe + 248.
  const size_t firstSection = pe + 24 + (image[pe + 20] | (image[pe + 21] << 8));
  // Offset 20 of a section header holds the file position of its raw data; 17 bytes further on is
  // still section content and no header.
  image[fixture::Le32(image, firstSection + 20) + 17] ^= 0x40;
}

// One row of the table. make is a function, so an image is built and signed when its test runs and
// not while the table is set up.
struct VerdictCase {
  const char* name;
  std::function<Bytes()> make;
  std::int32_t verdict;
  std::int32_t kind;
};

class VerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTest, GivesTheVerdictOfTheFirstSignatureFound) {
  const VerdictCase& c = GetParam();
  Outcome o = Check(c.make());
  ASSERT_TRUE(o.read);
  EXPECT_EQ(o.verdict, c.verdict);
  // Without a signature there is no kind to compare, so the 0 in those rows is only a filler.
  if (c.verdict != zr::kVerdictNone) {
    EXPECT_EQ(o.kind, c.kind);
    EXPECT_EQ(o.status, 0);
  }
}

const VerdictCase kVerdictCases[] = {
    {"Unsigned", [] { return fixture::BuildPe({}); }, zr::kVerdictNone, 0},
    {"UnsignedWithOtherCertificate",
     [] {
       Bytes i = fixture::BuildPe({});
       // A certificate table alone does not count as one of our signatures; entries of another
       // maker are passed over.
       fixture::AppendCertificateTable(i, {fixture::MakeOtherEntry(40)});
       return i;
     },
     zr::kVerdictNone, 0},
    {"TrailerValid", TrailerSigned, zr::kVerdictValid, zr::kKindTrailer},
    {"TrailerDamaged",
     [] {
       Bytes i = TrailerSigned();
       FlipBodyByte(i);
       return i;
     },
     zr::kVerdictInvalid, zr::kKindTrailer},
    {"TrailerBeforeCertificateTable",
     [] {
       Bytes i = fixture::BuildPe({});
       fixture::AppendCertificateTable(i, {fixture::MakeOtherEntry(40)});
       // The table is already at the end when the trailer is added, so the trailer goes in front
       // of it and must be found there.
       fixture::AddSignedTrailer(i);
       return i;
     },
     zr::kVerdictValid, zr::kKindTrailer},
    {"TrailerOfVersion2IsNoTrailer",
     [] {
       Bytes i = fixture::BuildPe({});
       fixture::AddSignedTrailer(i, 2);
       return i;
     },
     zr::kVerdictNone, 0},
    {"TrailerTagBrokenFallsBackToEntry",
     [] {
       Bytes i = EntrySigned(2);
       fixture::AddSignedTrailer(i);
       // Adding the trailer moved the table, so its offset is read only now. The trailer ends
       // right where the table begins, which makes table - 1 its last byte.
       size_t table = fixture::Le32(i, fixture::SecurityEntryOffset(i));
       i[table - 1] = 'x';  // last tag byte of the trailer
       // The inserted bytes changed the image, so the first entry signature no longer fits and has
       // to be made again.
       fixture::SignCustomEntry(i);
       return i;
     },
     zr::kVerdictValid, zr::kKindEntryFormat2},
    {"EntryFormat1", [] { return EntrySigned(1); }, zr::kVerdictValid, zr::kKindEntryFormat1},
    {"EntryFormat2", [] { return EntrySigned(2); }, zr::kVerdictValid, zr::kKindEntryFormat2},
    {"EntryFormat3", [] { return EntrySigned(3); }, zr::kVerdictValid, zr::kKindEntryFormat3},
    {"EntryFutureExpiry", [] { return EntrySigned(2, {fixture::ValueItem(9, FileTimeIn(3600))}); },
     zr::kVerdictValid, zr::kKindEntryFormat2},
    {"EntryExpired", [] { return EntrySigned(2, {fixture::ValueItem(9, FileTimeIn(-3600))}); },
     zr::kVerdictExpired, zr::kKindEntryFormat2},
    {"EntryDamaged",
     [] {
       Bytes i = EntrySigned(2);
       FlipBodyByte(i);
       // Repairing the checksum leaves the flipped body byte as the only fault. Otherwise a stale
       // checksum would be enough for the same verdict, as the next case shows.
       fixture::FixChecksum(i);
       return i;
     },
     zr::kVerdictInvalid, zr::kKindEntryFormat2},
    {"EntryWrongChecksum",
     [] {
       Bytes i = EntrySigned(2);
       // Only the checksum field is touched; body and entry stay as signed, and the verdict is
       // still Invalid.
       i[fixture::ChecksumOffset(i)] ^= 1;
       return i;
     },
     zr::kVerdictInvalid, zr::kKindEntryFormat2},
    {"EntryFormat1WithKeyA",
     [] {
       Bytes i = EntrySigned(2);
       size_t table = fixture::Le32(i, fixture::SecurityEntryOffset(i));
       i[table + 8] = 1;  // now format 1: verified with key B
       // The format byte changes the file sum, so it is repaired to keep a wrong checksum from
       // being the cause.
       fixture::FixChecksum(i);
       return i;
     },
     zr::kVerdictInvalid, zr::kKindEntryFormat1},
    {"EntryNonZeroPadding",
     [] {
       Bytes i = fixture::BuildPe({});
       Bytes e = fixture::MakeCustomEntry(2, {fixture::TextItem(4, u"ab")});  // 150 bytes
       fixture::AppendCertificateTable(i, {e});
       // The entry is padded from 150 to 152 bytes, so the last byte of the image is the second
       // padding byte. Signing follows the change, which shows that a fresh signature does not
       // excuse non-zero padding.
       i.back() = 0x01;  // a padding byte behind the entry
       fixture::SignCustomEntry(i);
       return i;
     },
     zr::kVerdictInvalid, zr::kKindEntryFormat2},
    {"OnlyFirstMakerEntryCounts",
     [] {
       Bytes i = fixture::BuildPe({});
       Bytes bad = fixture::MakeCustomEntry(2, {});
       // Both entries start out the same, so only their position decides which one is judged.
       fixture::AppendCertificateTable(i, {fixture::MakeCustomEntry(2, {}), bad});
       fixture::SignCustomEntry(i);  // signs the first; the second keeps a zero signature
       return i;
     },
     zr::kVerdictValid, zr::kKindEntryFormat2},
    {"EntryWinsOverResource",
     [] {
       fixture::PeSpec layout;
       layout.resources = true;
       Bytes i = fixture::BuildPe(layout);
       fixture::SignResource(i);
       fixture::AppendCertificateTable(i, {fixture::MakeCustomEntry(3, {})});
       // Both forms are present. The expected kind, format 3, proves that the entry was the one
       // judged.
       fixture::SignCustomEntry(i);
       return i;
     },
     zr::kVerdictValid, zr::kKindEntryFormat3},
    {"TrailerWinsOverDamagedEntry",
     [] {
       Bytes i = EntrySigned(2);
       size_t table = fixture::Le32(i, fixture::SecurityEntryOffset(i));
       i[table + 20] ^= 0xFF;  // the entry's signature
       // The trailer is added after the entry was damaged and therefore covers the image as it now
       // stands. The broken entry behind it is not consulted.
       fixture::AddSignedTrailer(i);
       return i;
     },
     zr::kVerdictValid, zr::kKindTrailer},
    {"ResourceValid", ResourceSigned, zr::kVerdictValid, zr::kKindResource},
    {"ResourceDamaged",
     [] {
       Bytes i = ResourceSigned();
       FlipBodyByte(i);
       return i;
     },
     zr::kVerdictInvalid, zr::kKindResource},
    {"ResourceOfOtherSize",
     [] {
       fixture::PeSpec layout;
       layout.resources = true;
       // A resource of another size is not taken for a signature at all, hence None and not
       // Invalid.
       layout.resourceSize = 127;
       return fixture::BuildPe(layout);
     },
     zr::kVerdictNone, 0},
    {"ResourceLanguageIsDirectory",
     [] {
       fixture::PeSpec layout;
       layout.resources = true;
       // The language level of the resource tree should lead to data. A directory there ends the
       // search without a signature.
       layout.resourceLanguageIsDirectory = true;
       return fixture::BuildPe(layout);
     },
     zr::kVerdictNone, 0},
    {"Pe32PlusTrailer",
     [] {
       fixture::PeSpec layout;
       // The PE32+ optional header is longer, so the data directories and section headers lie at
       // other offsets than in the cases above.
       layout.pe32Plus = true;
       Bytes i = fixture::BuildPe(layout);
       fixture::AppendCertificateTable(i, {fixture::MakeOtherEntry(24)});
       fixture::AddSignedTrailer(i);
       return i;
     },
     zr::kVerdictValid, zr::kKindTrailer},
    {"Pe32PlusEntry",
     [] {
       fixture::PeSpec layout;
       layout.pe32Plus = true;
       Bytes i = fixture::BuildPe(layout);
       fixture::AppendCertificateTable(i, {fixture::MakeCustomEntry(2, {})});
       fixture::SignCustomEntry(i);
       return i;
     },
     zr::kVerdictValid, zr::kKindEntryFormat2},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Images, VerdictTest, ::testing::ValuesIn(kVerdictCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SignatureCheck, NotAnImageFailsTheCheck) {
  Bytes text(4096, 'x');
  Outcome o = Check(text);
  EXPECT_FALSE(o.read);
  EXPECT_EQ(o.verdict, -1);  // not written
}

TEST(SignatureCheck, RecordCarriesTheEntryItems) {
  const std::uint64_t expiry = FileTimeIn(7200);
  // Type 4 appears twice, type 5 is missing and type 77 has no field in the record. The unknown
  // type must not spoil the verdict.
  Bytes image = EntrySigned(2, {fixture::TextItem(4, u"old"), fixture::TextItem(4, u"Vexa"),
                                fixture::TextItem(7, u"x"), fixture::ValueItem(8, 42), fixture::ValueItem(9, expiry),
                                fixture::ValueItem(77, 5)});
  fixture::CheckRun run;
  fixture::RunCheck(image, run);
  ASSERT_TRUE(run.read);
  EXPECT_EQ(run.verdict, zr::kVerdictValid);
  const zr::SignatureCheckResult& result = run.result;
  ASSERT_NE(result.item4, nullptr);
  EXPECT_EQ(std::u16string(result.item4), u"Vexa");  // the last item of the type
  EXPECT_EQ(result.item5, nullptr);
  EXPECT_EQ(std::u16string(result.item7), u"x");
  EXPECT_EQ(result.item8, 42u);
  EXPECT_EQ(result.expiry, expiry);
  size_t table = fixture::Le32(image, fixture::SecurityEntryOffset(image));
  const std::uint32_t length = fixture::Le32(image, table);
  // Rounds up to a multiple of 8: a length of 150 gives 157 / 8 = 19, times 8 = 152.
  EXPECT_EQ(result.entryLength, (length + 7) / 8 * 8);  // padding included
}

TEST(SignatureCheck, BufferStatuses) {
  // The 200 characters alone take 400 bytes, well beyond the 64-byte buffer below.
  Bytes image = EntrySigned(2, {fixture::TextItem(5, std::u16string(200, u'q'))});
  auto source = zr::MakeMemorySource(image.data(), image.size());
  std::uint8_t small[64];
  zr::SignatureCheckResult result;
  result.buffer = small;
  result.capacity = sizeof small;
  std::int32_t verdict = -1;
  EXPECT_FALSE(zr::CheckImageSource(*source, &result, &verdict));
  EXPECT_EQ(result.status, 2);
  size_t table = fixture::Le32(image, fixture::SecurityEntryOffset(image));
  // When the buffer is too small, the record gets the length as written in the table, without the
  // padding added on success.
  EXPECT_EQ(result.entryLength, fixture::Le32(image, table));

  // A record with no buffer set is told apart from one that is too small: status 3 and not 2. The
  // verdict keeps its starting value.
  zr::SignatureCheckResult none;
  EXPECT_FALSE(zr::CheckImageSource(*source, &none, &verdict));
  EXPECT_EQ(none.status, 3);
  EXPECT_EQ(verdict, -1);
}

TEST(SignatureCheck, FileFormAndLoaderRules) {
  fixture::Keys();
  struct Case {
    Bytes image;
    bool signedKind;
    std::int32_t kind;
    bool loadable;
  };
  // Having a signature kind and being loadable are separate questions. An expired entry still
  // counts as loadable, a resource signature does not, and an unsigned file has kind -1.
  const Case cases[] = {
      {TrailerSigned(), true, zr::kKindTrailer, true},
      {EntrySigned(1, {fixture::ValueItem(9, FileTimeIn(-10))}), true, zr::kKindEntryFormat1, true},
      {ResourceSigned(), true, zr::kKindResource, false},
      {fixture::BuildPe({}), false, -1, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::wstring path = win::Utf8ToWide(fixture::WriteTempFile("file_form_" + std::to_string(n++), c.image));
    // Starts at a value no row expects, so the test also proves that kind is written when the call
    // returns false.
    std::int32_t kind = 99;
    EXPECT_EQ(zr::GetFileSignatureKind(path.c_str(), &kind), c.signedKind) << n;
    EXPECT_EQ(kind, c.kind) << n;
    EXPECT_EQ(zr::HasLoadableSignature(path.c_str()), c.loadable) << n;
  }
  std::int32_t verdict = -1;
  zr::SignatureCheckResult result;
  std::uint8_t buffer[16];
  result.buffer = buffer;
  result.capacity = sizeof buffer;
  // A stale status must be overwritten even though the file cannot be opened.
  result.status = 7;
  EXPECT_FALSE(zr::CheckFileSignature(L"/nonexistent/file.so", &result, &verdict));
  EXPECT_EQ(result.status, 1);
  // rfind with position 0 tests for a prefix, because the system's own text follows and may vary.
  EXPECT_EQ(std::wstring(zr::GetThreadErrorRecord()->message).rfind(L"CreateFile()失败", 0), 0u);
}

TEST(SignatureCheck, MalformedEntriesAreInvalidWithTheirReason) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;  // applied to the entry before it is appended
    const wchar_t* message;
  };
  // The base entry is 150 bytes: its only item starts at 140 with type, length and then "ab" with
  // terminator. Offset 148 is that terminator, so 'z' there leaves the text open. Turning the type
  // into 9 leaves 6 bytes of value where a 64-bit time needs 8.
  const Case cases[] = {
      {"revision", [](Bytes& e) { fixture::PutLe16(e, 4, 0x0200); }, L"签名版本无效"},
      {"format", [](Bytes& e) { fixture::PutLe16(e, 8, 4); }, L"签名格式无效"},
      {"short block", [](Bytes& e) { fixture::PutLe16(e, 10, 4); }, L"签名长度无效"},
      {"long block", [](Bytes& e) { fixture::PutLe16(e, 10, static_cast<std::uint16_t>(e.size())); },
       L"签名长度无效"},
      {"item too long", [](Bytes& e) { fixture::PutLe16(e, 140 + 2, 200); }, L"签名长度无效"},
      {"item too short", [](Bytes& e) { fixture::PutLe16(e, 140 + 2, 4); }, L"签名长度无效"},
      {"text not terminated", [](Bytes& e) { e[140 + 4 + 4] = 'z'; }, L"签名格式无效"},
      {"time item length", [](Bytes& e) { fixture::PutLe16(e, 140, 9); }, L"签名格式无效"},
  };
  for (const Case& c : cases) {
    Bytes entry = fixture::MakeCustomEntry(2, {fixture::TextItem(4, u"ab")});  // item at 140, 10 bytes
    c.damage(entry);
    Bytes image = fixture::BuildPe({});
    fixture::AppendCertificateTable(image, {entry});
    // The entry is never signed, so the verdict alone would prove little. The recorded message
    // shows which rule refused it.
    Outcome o = Check(image);
    EXPECT_TRUE(o.read) << c.name;
    EXPECT_EQ(o.verdict, zr::kVerdictInvalid) << c.name;
    EXPECT_EQ(std::wstring(zr::GetThreadErrorRecord()->message), c.message) << c.name;
  }
}

TEST(SignatureCheck, RsaUnpaddingRules) {
  const fixture::TestKeys& keys = fixture::Keys();
  const zr::SignatureKeys current = zr::CurrentSignatureKeys();
  ASSERT_EQ(current.d.bits, 4096);
  std::uint8_t out[512];
  // A signature not smaller than the modulus, and one longer than it.
  std::vector<std::uint8_t> big(current.a.modulus);
  // length goes in as the room available and comes back as the number of bytes recovered, so it is
  // set again before later calls.
  DWORD length = 16;
  // The modulus itself is used as the signature: it has the right length, but its value is just
  // too large.
  EXPECT_EQ(zr::RsaPublicDecrypt(current.a, &length, big.data(), static_cast<DWORD>(big.size()), out),
            zr::kRsaDataError);
  big.push_back(0);
  EXPECT_EQ(zr::RsaPublicDecrypt(current.a, &length, big.data(), static_cast<DWORD>(big.size()), out),
            zr::kRsaLengthError);
  // More data than expected.
  std::vector<std::uint8_t> data(20, 0x33), sig;
  ASSERT_TRUE(modsign::RsaSignRaw(keys.a, data.data(), data.size(), sig));
  length = 16;
  EXPECT_EQ(zr::RsaPublicDecrypt(current.a, &length, sig.data(), static_cast<DWORD>(sig.size()), out),
            zr::kRsaLengthError);
  // The same signature passes once there is room: 20 bytes do not fit in 16 but fit in 32, and
  // length returns as 20.
  length = 32;
  EXPECT_EQ(zr::RsaPublicDecrypt(current.a, &length, sig.data(), static_cast<DWORD>(sig.size()), out), zr::kRsaOk);
  EXPECT_EQ(length, 20u);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 20), data);
  // Signed by another key: the block type is wrong.
  length = 32;
  EXPECT_EQ(zr::RsaPublicDecrypt(current.b, &length, sig.data(), static_cast<DWORD>(sig.size()), out),
            zr::kRsaDataError);
  // The 4096-bit form refuses small keys.
  length = 32;
  EXPECT_EQ(zr::RsaPublicDecrypt4096(current.a, &length, sig.data(), static_cast<DWORD>(sig.size()), out),
            zr::kRsaLengthError);
}

TEST(SignatureCheck, KeyFileReplacesKeys) {
  zr::SignatureKeys keys;
  // Comment lines are skipped and leading zero bytes dropped: 00C1 becomes the single byte C1,
  // whose top bit is set, so the key has 8 bits.
  EXPECT_TRUE(zr::ParseSignatureKeys("# keys\nD 00C1 03\n", keys));
  EXPECT_EQ(keys.d.bits, 8);
  EXPECT_EQ(keys.d.modulus, std::vector<std::uint8_t>{0xC1});
  EXPECT_EQ(keys.d.exponent, std::vector<std::uint8_t>{0x03});
  EXPECT_FALSE(zr::ParseSignatureKeys("E 00C1\n", keys));
  EXPECT_FALSE(zr::ParseSignatureKeys("A xyz\n", keys));
}

TEST(SignatureCheck, ExpiryZeroNeverExpires) {
  // Zero as a file time lies far in the past, so without a rule of its own it would count as
  // expired.
  EXPECT_FALSE(zr::IsSignatureExpired(0));
  EXPECT_TRUE(zr::IsSignatureExpired(FileTimeIn(-1)));
  EXPECT_FALSE(zr::IsSignatureExpired(FileTimeIn(600)));
}

}  // namespace
