// The block work both engines' transfers share: scanning and hashing in blocks, the upload
// block list, the compression rule, decoding of downloaded blocks and the final move.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "engine/aes.h"
#include "engine/block_transfer.h"
#include "engine/file_system.h"
#include "temp_dir.h"
#include "win/error.h"
#include "win/file.h"

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

HANDLE OpenRead(const std::wstring& path) {
  return engine::CreateFileLongPath(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST(BlockTransfer, HashingGivesEveryBlockAndTheContentHashOfTheBlockTexts) {
  TempDir dir;
  const std::string bytes = RandomBytes(engine::kBlockSize * 2 + 17, 1);
  WriteFile(dir.Path("f"), bytes);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[engine::kBlockSize]);
  HANDLE file = OpenRead(dir.Wide("f"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::vector<engine::BlockPiece> pieces;
  engine::ScanHooks hooks;
  hooks.piece = [&](const engine::BlockPiece& p, const unsigned char*) { pieces.push_back(p); };
  const std::wstring hash = engine::HashBlocks(file, bytes.size(), buffer.get(), hooks);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[2].index, 3u);
  EXPECT_EQ(pieces[2].size, 17u);
  EXPECT_EQ(pieces[2].offset, 2ull * engine::kBlockSize);
  EXPECT_EQ(hash, engine::HashFileBlocks(dir.Wide("f")));

  // A size that no longer matches (the file changed) and a stop both give no hash.
  EXPECT_EQ(engine::HashBlocks(file, bytes.size() + 1, buffer.get(), {}), L"");
  int asked = 0;
  engine::ScanHooks stopping;
  stopping.stop = [&] { return ++asked == 2; };
  EXPECT_EQ(engine::HashBlocks(file, bytes.size(), buffer.get(), stopping), L"");
  CloseHandle(file);

  // An empty file: no blocks, the digest of no bytes.
  WriteFile(dir.Path("e"), "");
  file = OpenRead(dir.Wide("e"));
  EXPECT_EQ(engine::HashBlocks(file, 0, buffer.get(), {}), L"da39a3ee5e6b4b0d3255bfef95601890afd80709");
  CloseHandle(file);
}

TEST(BlockTransfer, BlockListDocumentIsOneLineOfUtf8) {
  EXPECT_EQ(engine::BlockListDocument({{1, L"ab", 524288, 0}, {2, L"cd", 3, 524288}}),
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?><request totalblock=\"2\">"
            "<block_info bidx=\"1\" bsize=\"524288\" boffset=\"0\" bhash=\"ab\"/>"
            "<block_info bidx=\"2\" bsize=\"3\" boffset=\"524288\" bhash=\"cd\"/></request>");
}

TEST(BlockTransfer, OneBlockNotWorthCompressingTurnsCompressionOffForTheTask) {
  engine::CompressionRule rule;
  rule.blacklist = L"|.mp4|";
  const std::string text(100000, 'a');
  const std::string noise = RandomBytes(100000, 2);
  std::vector<unsigned char> out(engine::kBlockSize + 1024);
  auto attempt = [&](const std::string& data, const std::wstring& path, bool& off) {
    uint32_t length = static_cast<uint32_t>(out.size());
    std::wstring ratio;
    return engine::CompressIfWorth(rule, off, reinterpret_cast<const unsigned char*>(data.data()),
                                   static_cast<uint32_t>(data.size()), out.data(), length, path, ratio);
  };
  bool off = false;
  EXPECT_TRUE(attempt(text, L"\\a.TXT", off));
  EXPECT_FALSE(off);
  EXPECT_FALSE(attempt(noise, L"\\a.txt", off));
  EXPECT_TRUE(off);
  EXPECT_FALSE(attempt(text, L"\\a.txt", off));  // off for the rest of the task
  off = false;
  EXPECT_FALSE(attempt(text, L"\\Film.MP4", off));  // black-listed, whatever the letter case
  EXPECT_TRUE(off);
  off = false;
  rule.level = 12;  // counts as 9
  EXPECT_TRUE(attempt(text, L"\\b", off));
  rule.level = 0;
  off = false;
  EXPECT_FALSE(attempt(text, L"\\b", off));
  EXPECT_FALSE(off);  // never tried
  EXPECT_FALSE(attempt(std::string(100, 'a'), L"\\b", off));  // below the minimum size
}

// What a block goes out as under the rule of deflating every block whole and keeping the
// result when it is at most minRate percent of the block: the bytes sent, and whether they
// are deflated.
struct Sent {
  bool deflated = false;
  std::string bytes;
};

Sent WholeBlockRule(const std::string& block, int level, int minRate) {
  uLongf out = compressBound(block.size());
  std::string zipped(out, '\0');
  if (compress2(reinterpret_cast<unsigned char*>(zipped.data()), &out, reinterpret_cast<const unsigned char*>(block.data()),
                block.size(), level) == Z_OK &&
      out * 100 / block.size() <= static_cast<uLongf>(minRate)) {
    zipped.resize(out);
    return {true, zipped};
  }
  return {false, block};
}

Sent SampledRule(const std::string& block, const engine::CompressionRule& rule) {
  std::string out(engine::kUploadBufferSize, '\0');
  uint32_t length = static_cast<uint32_t>(out.size());
  bool off = false;
  std::wstring ratio;
  if (engine::CompressIfWorth(rule, off, reinterpret_cast<const unsigned char*>(block.data()),
                              static_cast<uint32_t>(block.size()), reinterpret_cast<unsigned char*>(out.data()), length,
                              L"\\b.bin", ratio)) {
    out.resize(length);
    return {true, out};
  }
  return {false, block};
}

// A large block is sampled before it is deflated whole. Whenever the sample lets the trial
// run, what is sent is what deflating every block whole sent; a sample that shows no gain
// sends the block plain, which for every block below is also what the whole-block rule sent.
// The last case is built to fall between the slices, the sample's blind spot: it goes plain,
// which costs bytes, never the content.
TEST(BlockTransfer, ASampledBlockGoesOutAsTheWholeBlockRuleSendsItWheneverTheSampleShrinks) {
  constexpr size_t kSize = 100 * 1024;
  const std::string noise = RandomBytes(kSize, 5);
  std::string words;
  for (int i = 0; words.size() < kSize; ++i) words += "line " + std::to_string(i * 7919 % 100003) + " of a file; ";
  words.resize(kSize);
  std::string sparse = noise;
  for (size_t i = 0; i < sparse.size(); i += 4) sparse[i] = 0;
  const std::string piece = RandomBytes(16 * 1024, 6);
  std::string near;
  while (near.size() < kSize) near += piece;
  near.resize(kSize);
  const std::string far = RandomBytes(50 * 1024, 7);
  std::string copied = noise;
  std::copy(noise.begin() + 36 * 1024, noise.begin() + 56 * 1024, copied.begin() + 60 * 1024);
  // 2 KiB of zeros in the middle of each gap between the slices of the default rule.
  std::string between = noise;
  const uint32_t slices = engine::SampleSlices(kSize, 85);
  for (uint32_t i = 0; i + 1 < slices; ++i) {
    const size_t gapEnd = (kSize - engine::kSampleSlice) * (i + 1) / (slices - 1);
    const size_t gapBegin = (kSize - engine::kSampleSlice) * i / (slices - 1) + engine::kSampleSlice;
    const size_t middle = (gapBegin + gapEnd) / 2;
    std::fill(between.begin() + static_cast<std::ptrdiff_t>(middle - 1024), between.begin() + static_cast<std::ptrdiff_t>(middle + 1024), '\0');
  }
  auto withZeros = [&](size_t at, size_t count) {
    std::string s = noise;
    std::fill(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + static_cast<std::ptrdiff_t>(at + count), '\0');
    return s;
  };
  auto withText = [&](size_t at, size_t count) {
    std::string s = noise;
    std::copy(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(count), s.begin() + static_cast<std::ptrdiff_t>(at));
    return s;
  };
  const struct {
    const char* name;
    std::string data;
    bool wholeDeflates;  // under the whole-block rule
    bool sampleShrinks;
  } cases[] = {
      {"random", noise, false, false},
      {"zeros", std::string(kSize, '\0'), true, true},
      {"text", words, true, true},
      {"half random, half zeros", withZeros(kSize / 2, kSize / 2), true, true},
      {"random with 20 KiB of zeros at its end", withZeros(kSize - 20 * 1024, 20 * 1024), true, true},
      {"random with 30 KiB of text at its end", withText(kSize - 30 * 1024, 30 * 1024), true, true},
      {"random with 8 KiB of zeros at its end (too few)", withZeros(kSize - 8 * 1024, 8 * 1024), false, true},
      {"random, every fourth byte zero", sparse, true, true},
      {"50 KiB of random bytes twice (beyond deflate's window)", far + far, false, false},
      {"16 KiB of random bytes over and over", near, true, true},
      {"random with 20 KiB copied from 24 KiB before", copied, true, true},
      {"random with zeros only between the slices", between, true, false},
  };
  engine::CompressionRule rule;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.data.size(), kSize);
    int ratio = -1;
    EXPECT_EQ(engine::BlockMayShrink(reinterpret_cast<const unsigned char*>(c.data.data()), kSize, rule.minRate, ratio),
              c.sampleShrinks);
    EXPECT_GE(ratio, 0);
    EXPECT_LE(ratio, 100);
    const Sent whole = WholeBlockRule(c.data, rule.level, rule.minRate);
    const Sent sampled = SampledRule(c.data, rule);
    EXPECT_EQ(whole.deflated, c.wholeDeflates);
    if (c.sampleShrinks || !c.wholeDeflates) {
      EXPECT_EQ(sampled.deflated, whole.deflated);
      EXPECT_TRUE(sampled.bytes == whole.bytes) << "the same bytes go out";
    } else {
      EXPECT_FALSE(sampled.deflated);
      EXPECT_TRUE(sampled.bytes == c.data) << "a missed block goes plain";
    }
  }
}

// The slices are spread so that a run of bytes that alone takes the block to the rule's
// rate holds one of them wherever it lies: a run of zeros of 15 % of the block (85 % is the
// rule) or of 5 % (95 %), at every KiB of the block, in blocks of the smallest sampled size,
// of 100 KiB and of a whole upload block. Where the rule leaves no room for a sample of less
// than half the block (a 32 KiB block at 95 %), every block goes to the whole trial.
TEST(BlockTransfer, ARunThatAloneMakesTheBlockDeflateWellEnoughIsAlwaysSampled) {
  for (const uint32_t size : {engine::kSampledBlock, uint32_t{100 * 1024}, engine::kBlockSize}) {
    const std::string noise = RandomBytes(size, 11);
    for (const int minRate : {85, 95}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, rate " << minRate);
      const size_t run = size * static_cast<size_t>(100 - minRate) / 100;
      const size_t step = size == engine::kBlockSize ? 4096 : 1024;
      int ratio = 0;
      const bool sampled = engine::SampleSlices(size, minRate) != 0;
      EXPECT_EQ(engine::BlockMayShrink(reinterpret_cast<const unsigned char*>(noise.data()), size, minRate, ratio),
                !sampled)
          << "random bytes shrink in no sample";
      if (!sampled) continue;
      for (size_t at = 0; at + run <= size; at += step) {
        std::string block = noise;
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(at), block.begin() + static_cast<std::ptrdiff_t>(at + run), '\0');
        if (at == 0) ASSERT_TRUE(WholeBlockRule(block, 6, minRate).deflated) << "the run alone is enough";
        ASSERT_TRUE(engine::BlockMayShrink(reinterpret_cast<const unsigned char*>(block.data()), size, minRate, ratio))
            << "run at " << at;
      }
    }
  }
  int ratio = 0;
  const std::string noise = RandomBytes(100 * 1024, 12);
  EXPECT_EQ(engine::SampleSlices(engine::kSampledBlock, 95), 0u);
  EXPECT_EQ(engine::SampleSlices(100 * 1024, 98), 0u);
  EXPECT_TRUE(engine::BlockMayShrink(reinterpret_cast<const unsigned char*>(noise.data()), 100 * 1024, 98, ratio))
      << "no sample: the whole trial decides";
}

// The trial of a large block whose sample does not shrink ends as a failed one without
// deflating it; a smaller block is always deflated.
TEST(BlockTransfer, OnlyLargeBlocksAreSampled) {
  const std::string noise = RandomBytes(100 * 1024, 5);
  engine::CompressionRule rule;
  std::vector<unsigned char> out(engine::kBlockSize + 1024);
  auto untouched = [&] { return std::all_of(out.begin(), out.end(), [](unsigned char b) { return b == 0xAA; }); };
  for (const size_t size : {size_t{engine::kSampledBlock}, size_t{engine::kSampledBlock - 1}}) {
    SCOPED_TRACE(size);
    std::fill(out.begin(), out.end(), 0xAA);
    bool off = false;
    uint32_t length = static_cast<uint32_t>(out.size());
    std::wstring ratio;
    EXPECT_FALSE(engine::CompressIfWorth(rule, off, reinterpret_cast<const unsigned char*>(noise.data()),
                                         static_cast<uint32_t>(size), out.data(), length, L"\\r.bin", ratio));
    EXPECT_TRUE(off) << "a failed trial turns compression off for the task";
    EXPECT_NE(ratio.find(L"rate:"), std::wstring::npos);
    EXPECT_EQ(untouched(), size >= engine::kSampledBlock) << "deflated, or not, against the look";
  }
}

TEST(BlockTransfer, DecodingDecryptsInflatesCutsAndChecksTheDigest) {
  const std::string block = std::string(300000, 'x') + RandomBytes(1000, 3);
  const std::wstring hash = engine::HashBuffer(block.data(), block.size(), engine::kHashSha1);
  uLongf zipped = compressBound(block.size());
  std::vector<unsigned char> deflated(zipped);
  ASSERT_EQ(compress2(deflated.data(), &zipped, reinterpret_cast<const unsigned char*>(block.data()), block.size(), 6), Z_OK);
  deflated.resize(zipped);
  engine::BlockCoding coding;
  coding.key = std::string(32, 'k');
  coding.iv = std::string(16, 'i');
  std::vector<unsigned char> cipher(deflated.size() + 32);
  engine::CAesCipher aes;
  ASSERT_EQ(aes.Init(engine::CAesCipher::kCbc, engine::CAesCipher::kEncrypt, reinterpret_cast<const unsigned char*>(coding.key.data()),
                     engine::CAesCipher::kKey256, reinterpret_cast<const unsigned char*>(coding.iv.data())), 0);
  cipher.resize(aes.PadEncrypt(deflated.data(), static_cast<int>(deflated.size()), cipher.data()));
  engine::BlockScratch scratch;
  const auto size = static_cast<uint32_t>(block.size());

  coding.encrypted = coding.compressed = true;
  engine::DecodedBlock d = engine::DecodeBlock(coding, cipher.data(), cipher.size(), size, hash, scratch);
  EXPECT_TRUE(d.hashOk);
  ASSERT_EQ(d.length, size);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data), d.length), block);

  // Upper-case digests match too; a wrong hash, a short body or garbage do not.
  std::wstring upper = hash;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  EXPECT_TRUE(engine::DecodeBlock(coding, cipher.data(), cipher.size(), size, upper, scratch).hashOk);
  EXPECT_FALSE(engine::DecodeBlock(coding, cipher.data(), cipher.size(), size, std::wstring(40, L'0'), scratch).hashOk);
  coding.encrypted = coding.compressed = false;
  const auto* plain = reinterpret_cast<const unsigned char*>(block.data());
  d = engine::DecodeBlock(coding, plain, size - 1, size, hash, scratch);
  EXPECT_FALSE(d.hashOk);
  EXPECT_EQ(d.receivedLength, size - 1);
  const std::string longer = block + "tail";
  d = engine::DecodeBlock(coding, reinterpret_cast<const unsigned char*>(longer.data()), longer.size(), size, hash, scratch);
  EXPECT_TRUE(d.hashOk);  // cut to the block's size
  coding.encrypted = coding.compressed = true;
  const std::string garbage = RandomBytes(1000, 4);
  d = engine::DecodeBlock(coding, reinterpret_cast<const unsigned char*>(garbage.data()), garbage.size(), size, hash, scratch);
  EXPECT_FALSE(d.hashOk);
  EXPECT_LT(d.decryptResult, 0);
  // Without the transfer key the body cannot be decrypted either.
  coding.key.clear();
  EXPECT_FALSE(engine::DecodeBlock(coding, cipher.data(), cipher.size(), size, hash, scratch).hashOk);
}

TEST(BlockTransfer, TheMoveReplacesTheTargetOrSaysWhyNot) {
  TempDir dir;
  WriteFile(dir.Path("t"), "new");
  WriteFile(dir.Path("target"), "old");
  std::vector<DWORD> errors;
  int waits = 0;
  engine::MovePolicy policy;
  policy.failed = [&](DWORD e) { errors.push_back(e); };
  policy.wait = [&](uint32_t) { ++waits; };
  EXPECT_EQ(engine::MoveIntoPlace(dir.Wide("t"), dir.Wide("target"), policy), engine::kMoved);
  EXPECT_EQ(TempDir::Read(dir.Path("target")), "new");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("t")));

  // The temporary file is gone: ten attempts, each followed by its wait.
  EXPECT_EQ(engine::MoveIntoPlace(dir.Wide("t"), dir.Wide("target2"), policy), engine::kMoveNoSource);
  EXPECT_EQ(errors.size(), 10u);
  EXPECT_EQ(waits, 10);
  // With the stop set the first failure ends it.
  WriteFile(dir.Path("t"), "x");
  errors.clear();
  policy.stop = [] { return true; };
  EXPECT_EQ(engine::MoveIntoPlace(dir.Wide("t"), dir.Wide("no/such/dir/f"), policy), engine::kMoveNoFolder);
  EXPECT_EQ(errors.size(), 1u);
}

TEST(BlockTransfer, TheCacheKeepsFullBlocksAndFallsBackToTheTemporaryFile) {
  TempDir dir;
  WriteFile(dir.Path("final"), "x");
  WriteFile(dir.Path("temp"), "x");
  engine::LocalBlockCache cache;
  cache.Add(L"short", engine::kBlockSize - 1, 0, dir.Wide("final"), dir.Wide("temp"));
  cache.Add(L"h", engine::kBlockSize, 5, dir.Wide("final"), dir.Wide("temp"));
  cache.Add(L"h", engine::kBlockSize, 9, L"/elsewhere", L"/elsewhere.tmp");
  std::wstring path;
  uint64_t offset = 0;
  EXPECT_FALSE(cache.Find(L"short", path, offset));
  ASSERT_TRUE(cache.Find(L"h", path, offset));
  EXPECT_EQ(path, dir.Wide("final"));
  EXPECT_EQ(offset, 5u);
  std::filesystem::remove(dir.Path("final"));
  ASSERT_TRUE(cache.Find(L"h", path, offset));
  EXPECT_EQ(path, dir.Wide("temp"));
  std::filesystem::remove(dir.Path("temp"));
  EXPECT_FALSE(cache.Find(L"h", path, offset));
}

}  // namespace
