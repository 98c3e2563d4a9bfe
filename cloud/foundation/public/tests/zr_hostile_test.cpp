// Truncated and hostile images through the reader and the check, built with
// AddressSanitizer: any read outside a buffer aborts the test.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "pe_fixture.h"
#include "public/zr_cert.h"
#include "public/zr_image.h"

using fixture::Bytes;

// This program looks for reads and writes outside buffers; leak reports of the layers
// under the reader (thread records made during exit) are not its subject.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// Runs the check: it must either refuse the image or give a verdict and kind of the
// known ranges; mustNotVerify also excludes a valid verdict.
void Judge(const Bytes& image, const std::string& what, bool mustNotVerify = false) {
  fixture::CheckRun run;
  fixture::RunCheck(image, run);
  const std::int32_t verdict = run.verdict;
  const zr::SignatureCheckResult& result = run.result;
  if (run.read) {
    EXPECT_GE(verdict, zr::kVerdictNone) << what;
    EXPECT_LE(verdict, zr::kVerdictValid) << what;
    EXPECT_GE(result.kind, 0) << what;
    EXPECT_LE(result.kind, zr::kKindTrailer) << what;
    if (mustNotVerify) { EXPECT_NE(verdict, zr::kVerdictValid) << what; }
  } else {
    EXPECT_EQ(verdict, -1) << what;
  }
}

std::vector<Bytes> SignedImages() {
  fixture::Keys();
  std::vector<Bytes> out;
  Bytes trailer = fixture::BuildPe({});
  fixture::AppendCertificateTable(trailer, {fixture::MakeOtherEntry(24)});
  fixture::AddSignedTrailer(trailer);
  out.push_back(trailer);
  Bytes entry = fixture::BuildPe({});
  fixture::AppendCertificateTable(entry, {fixture::MakeCustomEntry(2, {fixture::TextItem(4, u"Vexa"),
                                                                     fixture::ValueItem(9, 1)})});
  fixture::SignCustomEntry(entry);
  out.push_back(entry);
  fixture::PeSpec layout;
  layout.resources = true;
  Bytes resource = fixture::BuildPe(layout);
  fixture::SignResource(resource);
  out.push_back(resource);
  return out;
}

TEST(HostileImages, Truncations) {
  const std::vector<Bytes> images = SignedImages();
  for (size_t n = 0; n < images.size(); ++n) {
    // The trailer and the certificate entry sit at the end: no cut image verifies.
    const bool signedAtEnd = n < 2;
    for (size_t size = 0; size < images[n].size(); size += 29)
      Judge(Bytes(images[n].begin(), images[n].begin() + static_cast<long>(size)), "cut", signedAtEnd);
  }
}

TEST(HostileImages, FieldsPointingAnywhere) {
  const std::uint32_t values[] = {0, 1, 7, 0x7F, 0x100, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFF8u,
                                  0xFFFFFFFFu};
  for (const Bytes& image : SignedImages()) {
    const size_t pe = fixture::PeOffset(image);
    const size_t sec = fixture::SecurityEntryOffset(image);
    const size_t table = fixture::Le32(image, sec);
    const std::vector<std::pair<const char*, std::function<void(Bytes&, std::uint32_t)>>> fields = {
        {"e_lfanew", [](Bytes& b, std::uint32_t v) { fixture::PutLe32(b, 60, v); }},
        {"sections", [pe](Bytes& b, std::uint32_t v) { fixture::PutLe16(b, pe + 6, static_cast<std::uint16_t>(v)); }},
        {"optional size",
         [pe](Bytes& b, std::uint32_t v) { fixture::PutLe16(b, pe + 20, static_cast<std::uint16_t>(v)); }},
        {"table offset", [sec](Bytes& b, std::uint32_t v) { fixture::PutLe32(b, sec, v); }},
        {"table size", [sec](Bytes& b, std::uint32_t v) { fixture::PutLe32(b, sec + 4, v); }},
        {"entry length", [table](Bytes& b, std::uint32_t v) {
           if (table + 4 <= b.size()) fixture::PutLe32(b, table, v);
         }},
        {"resource rva", [pe](Bytes& b, std::uint32_t v) { fixture::PutLe32(b, pe + 24 + 112, v); }},
        {"section raw pointer",
         [pe](Bytes& b, std::uint32_t v) { fixture::PutLe32(b, pe + 24 + 224 + 40 + 20, v); }},
        {"section virtual size",
         [pe](Bytes& b, std::uint32_t v) { fixture::PutLe32(b, pe + 24 + 224 + 40 + 8, v); }},
    };
    for (const auto& [name, set] : fields)
      for (std::uint32_t v : values) {
        Bytes copy = image;
        set(copy, v);
        Judge(copy, std::string(name) + " " + std::to_string(v));
      }
  }
}

TEST(HostileImages, ResourceDirectoriesWithHugeCountsAndLoops) {
  fixture::PeSpec layout;
  layout.resources = true;
  Bytes image = fixture::BuildPe(layout);
  const size_t pe = fixture::PeOffset(image);
  const size_t rsrc = fixture::Le32(image, pe + 24 + 224 + 40 + 20);
  for (std::uint16_t count : {std::uint16_t{0xFFFF}, std::uint16_t{4097}, std::uint16_t{0}}) {
    Bytes copy = image;
    fixture::PutLe16(copy, rsrc + 12, count);
    fixture::PutLe16(copy, rsrc + 14, count);
    Judge(copy, "counts");
  }
  Bytes loop = image;
  fixture::PutLe32(loop, rsrc + 0x18 + 20, 0x80000000u);  // id directory points back at the root
  Judge(loop, "loop");
}

TEST(HostileImages, RandomByteDamage) {
  std::mt19937 random(1234);
  for (const Bytes& image : SignedImages())
    for (int round = 0; round < 400; ++round) {
      Bytes copy = image;
      const int flips = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < flips; ++i) {
        // Mostly the headers and the tail, where the structures are.
        size_t at = random() % 2 ? random() % std::min<size_t>(copy.size(), 0x400)
                                 : copy.size() - 1 - random() % std::min<size_t>(copy.size(), 1400);
        copy[at] = static_cast<std::uint8_t>(random());
      }
      Judge(copy, "random " + std::to_string(round));
    }
}

}  // namespace
