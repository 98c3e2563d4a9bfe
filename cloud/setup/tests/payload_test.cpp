#include "setup/payload.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>
#include <random>

#include "../src/entry_files.h"
#include "setup/helpers.h"
#include "setup/parallel_7z.h"
#include "setup_fixture.h"
#include "win/text.h"

using namespace setup;

namespace {

struct Entry {
  std::string path;
  unsigned type;  // AE_IFREG, AE_IFDIR, AE_IFLNK
  std::string content;
};

// A 7z archive written by libarchive, which writes any name it is given.
std::string Write7z(const std::vector<Entry>& entries) {
  struct archive* a = archive_write_new();
  archive_write_set_format_7zip(a);
  std::vector<char> buffer(1 << 20);
  size_t used = 0;
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const Entry& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, 0644);
    if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.content.c_str());
    if (e.type == AE_IFREG) archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
    archive_write_header(a, entry);
    if (e.type == AE_IFREG) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

}  // namespace

TEST(PayloadUnpack, FamilyArrivesByteIdenticalWithModesAndWithoutEmptyFolders) {
  SetupTree tree;
  tree.MakeFamily(2, 0, 0, 0);
  tree.RegisterPayload();
  const fs::path target = tree.Root() / "target" / "skydesk";
  CUnpacker unpacker;
  ASSERT_TRUE(unpacker.StageUnpacker());
  UnpackRecord record;
  ASSERT_TRUE(unpacker.UnpackPayload(Wide(target), &record));
  EXPECT_FALSE(unpacker.IsStaged());
  EXPECT_EQ(FamilyFiles(target), FamilyFiles(tree.Family()));
  EXPECT_FALSE(fs::exists(target / "empty"));
  EXPECT_NE(fs::status(target / "skydesk").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_TRUE(record.madeFolder);
  EXPECT_EQ(record.newFiles.size(), FamilyFiles(tree.Family()).size());
  // The staging folder is gone from the temporary folder.
  EXPECT_TRUE(fs::is_empty(tree.Root() / "tmp"));
  // A second unpack needs the unpacker staged again.
  EXPECT_FALSE(unpacker.UnpackPayload(Wide(target), nullptr));
}

TEST(PayloadUnpack, FileInUseIsReplacedAndCancelRemovesOnlyWhatThisRunUnpacked) {
  SetupTree tree;
  tree.MakeFamily(2, 0, 0, 0);
  tree.RegisterPayload();
  const fs::path target = tree.Root() / "target";
  WriteBytes(target / "skyintro.xml", "old tour");
  WriteBytes(target / "mine.txt", "the user's own file");
  const int busy = ::open((target / "skyintro.xml").c_str(), O_RDONLY);
  ASSERT_GE(busy, 0);
  CUnpacker unpacker;
  unpacker.StageUnpacker();
  UnpackRecord record;
  ASSERT_TRUE(unpacker.UnpackPayload(Wide(target), &record));
  EXPECT_EQ(ReadBytes(target / "skyintro.xml"), ReadBytes(tree.Family() / "skyintro.xml"));
  EXPECT_FALSE(fs::exists(target / "skyintro.xml.bak"));
  char old[8] = {};
  EXPECT_EQ(::read(busy, old, 8), 8);  // the open file keeps its old bytes
  EXPECT_EQ(std::string(old, 8), "old tour");
  ::close(busy);

  EXPECT_FALSE(record.madeFolder);
  EXPECT_TRUE(RemoveUnpacked(record));
  EXPECT_EQ(FamilyFiles(target), (std::map<std::string, std::string>{{"mine.txt", "the user's own file"},
                                                                      {"skyintro.xml", ReadBytes(tree.Family() / "skyintro.xml")}}));
}

TEST(PayloadUnpack, HostileOrDamagedArchivesLeaveTheFolderAsItWas) {
  SetupTree tree;
  const fs::path target = tree.Root() / "target";
  WriteBytes(target / "mine.txt", "kept");
  const std::vector<std::pair<const char*, std::vector<Entry>>> hostile = {
      {"absolute path", {{"ok.txt", AE_IFREG, "1"}, {"/tmp/evil.txt", AE_IFREG, "x"}}},
      {"parent step", {{"ok.txt", AE_IFREG, "1"}, {"sub/../../evil.txt", AE_IFREG, "x"}}},
      {"link out", {{"ok.txt", AE_IFREG, "1"}, {"out", AE_IFLNK, "/etc"}}},
      {"link in", {{"ok.txt", AE_IFREG, "1"}, {"in", AE_IFLNK, "ok.txt"}}},
      {"dot folder", {{"./ok.txt", AE_IFREG, "1"}}},
  };
  for (const auto& [label, entries] : hostile) {
    tree.RegisterPayloadBytes(Write7z(entries));
    CUnpacker unpacker;
    unpacker.StageUnpacker();
    EXPECT_FALSE(unpacker.UnpackPayload(Wide(target), nullptr)) << label;
    EXPECT_EQ(Contents(target), (std::map<std::string, std::string>{{"mine.txt", "kept"}})) << label;
    EXPECT_FALSE(fs::exists(tree.Root().parent_path() / "evil.txt")) << label;
  }
  EXPECT_FALSE(fs::exists("/tmp/evil.txt"));

  tree.MakeFamily(2, 0, 0, 0);
  std::string good = Make7z(tree.Family());
  ASSERT_GT(good.size(), 2000u);
  std::string flipped = good;
  for (size_t i = 64; i < flipped.size() / 2; i += 97) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  for (const std::string& damaged : {flipped, good.substr(0, good.size() / 2), std::string("7z but not"), std::string()}) {
    tree.RegisterPayloadBytes(damaged);
    CUnpacker unpacker;
    unpacker.StageUnpacker();
    EXPECT_FALSE(unpacker.UnpackPayload(Wide(target), nullptr));
    EXPECT_EQ(Contents(target), (std::map<std::string, std::string>{{"mine.txt", "kept"}}));
  }
  // A missing folder that cannot be made: its place is a file.
  tree.RegisterPayloadBytes(good);
  WriteBytes(tree.Root() / "afile", "x");
  CUnpacker unpacker;
  unpacker.StageUnpacker();
  EXPECT_FALSE(unpacker.UnpackPayload(Wide((tree.Root() / "afile")), nullptr));
  EXPECT_EQ(ReadBytes(tree.Root() / "afile"), "x");
}

TEST(PayloadUnpack, LargePayloadsAreSharedBetweenReadersAndStillAllOrNothing) {
  SetupTree tree;
  // Enough bytes for several readers: files of mixed compressibility in two folders.
  std::mt19937 random(3);
  for (int i = 0; i < 48; ++i) {
    std::string data((i % 7 + 1) << 18, '\0');
    for (size_t k = 0; k < data.size(); k += 4) {
      const std::uint32_t word = i % 2 ? static_cast<std::uint32_t>(random()) : static_cast<std::uint32_t>(k / 32 % 13);
      std::memcpy(&data[k], &word, 4);
    }
    WriteBytes(tree.Family() / (i % 3 ? "lib" : ".") / ("f" + std::to_string(i)), data);
  }
  const auto family = FamilyFiles(tree.Family());
  // Each entry its own folder, one solid folder (both in LZMA2 blocks, decoded in parallel),
  // and entries of their own in LZMA, which the libarchive readers share.
  for (const char* options : {"-mx=1 -ms=off", "-mx=1", "-mx=1 -ms=off -m0=LZMA"}) {
    std::string bytes = Make7z(tree.Family(), options);
    ASSERT_GT(bytes.size(), 16u << 20) << options;
    RegisterResource(kPayloadName, kPayloadType, bytes.data(), bytes.size());
    const fs::path target = tree.Root() / "install" / "skydesk";
    CUnpacker unpacker;
    unpacker.StageUnpacker();
    UnpackRecord record;
    std::uint64_t read = 0;
    EXPECT_TRUE(VerifyArchive(bytes.data(), bytes.size(), &read)) << options;
    EXPECT_FALSE(fs::exists(target));
    ASSERT_TRUE(unpacker.UnpackPayload(Wide(target), &record)) << options;
    EXPECT_EQ(FamilyFiles(target), family) << options;
    EXPECT_EQ(record.newFiles.size(), family.size());
    ASSERT_TRUE(RemoveUnpacked(record));
    EXPECT_FALSE(fs::exists(target));

    // A damaged block late in the archive fails the whole unpack and leaves nothing.
    for (size_t k = bytes.size() * 3 / 4; k < bytes.size() * 3 / 4 + 4096; ++k) bytes[k] = static_cast<char>(~bytes[k]);
    unpacker.StageUnpacker();
    EXPECT_FALSE(VerifyArchive(bytes.data(), bytes.size(), nullptr)) << options;
    EXPECT_FALSE(unpacker.UnpackPayload(Wide(target), nullptr)) << options;
    EXPECT_FALSE(fs::exists(target)) << options;
    RegisterResource(kPayloadName, kPayloadType, nullptr, 0);
  }
}

// What the family takes unpacked is read from the payload: from its headers alone, and by
// reading it through, which writes nothing and fails on a damaged payload.
TEST(PayloadUnpack, PayloadIsMeasuredAndCheckedWithoutWritingAnything) {
  SetupTree tree;
  tree.MakeFamily(2, 0, 0, 0);
  std::uint64_t total = 0;
  for (const auto& [path, bytes] : FamilyFiles(tree.Family())) total += bytes.size();
  std::string bytes = Make7z(tree.Family());
  std::uint64_t measured = 0, read = 0;
  ASSERT_TRUE(ArchiveUnpackedSize(bytes.data(), bytes.size(), &measured));
  EXPECT_EQ(measured, total);
  ASSERT_TRUE(VerifyArchive(bytes.data(), bytes.size(), &read));
  EXPECT_EQ(read, total);
  EXPECT_TRUE(fs::is_empty(tree.Root() / "tmp"));  // not even a staging folder

  for (size_t i = bytes.size() / 3; i < bytes.size() * 2 / 3; i += 97) bytes[i] = static_cast<char>(~bytes[i]);
  EXPECT_FALSE(VerifyArchive(bytes.data(), bytes.size(), &read));
  EXPECT_FALSE(ArchiveUnpackedSize("not an archive", 14, &measured));

  // Headers that claim more than the packed data holds: measured as they say, not readable.
  const std::string claiming = Make7zClaiming("big", std::uint64_t{1} << 50);
  ASSERT_TRUE(ArchiveUnpackedSize(claiming.data(), claiming.size(), &measured));
  EXPECT_EQ(measured, std::uint64_t{1} << 50);
  EXPECT_FALSE(VerifyArchive(claiming.data(), claiming.size(), nullptr));
}

// The payload the build packs measures what its family takes in the install folder.
TEST(PayloadUnpack, BuiltPayloadMeasuresTheFamilyItInstalls) {
  const std::string bytes = ReadBytes(SETUP_BUILT_PAYLOAD);
  std::uint64_t total = 0;
  for (const auto& item : fs::recursive_directory_iterator(SETUP_BUILT_FAMILY))
    if (item.is_regular_file()) total += item.file_size();
  std::uint64_t measured = 0;
  ASSERT_TRUE(ArchiveUnpackedSize(bytes.data(), bytes.size(), &measured));
  EXPECT_EQ(measured, total);
}

TEST(PayloadUnpack, BaseLibraryComesOutOfItsCabinet) {
  SetupTree tree;
  wchar_t path[kMaxPath];
  EXPECT_FALSE(FindBaseLibraryPath(path, kMaxPath));  // no cabinet yet
  tree.RegisterBaseCabinet();
  ASSERT_TRUE(FindBaseLibraryPath(path, kMaxPath));
  EXPECT_EQ(ReadBytes(path), ReadBytes(fs::path(std::getenv("SUITE_BINARY_DIR")) / "bin" / "Vexabase.so"));
  CResourceUnpack broken;
  tree.RegisterPayloadBytes("MSCF but broken");
  ASSERT_TRUE(broken.LoadFromResource(kPayloadName, kPayloadType));
  std::wstring folder;
  EXPECT_FALSE(broken.ExtractCabinetToTemp(folder));
}

// A cabinet whose entry names lead out of the folder: those entries are skipped, the rest
// comes out. gcab itself writes only clean names, so one is renamed in the cabinet's file
// table (names carry no checksum there).
TEST(PayloadUnpack, CabinetEntriesLeadingOutOfTheFolderAreSkipped) {
  SetupTree tree;
  const fs::path source = tree.Root() / "cabsource";
  WriteBytes(source / "evil.txt", "evil");
  WriteBytes(source / "Vexabase.so", "library");
  const fs::path cab = tree.Root() / "hostile.cab";
  const std::string command = "cd '" + source.string() + "' && " SETUP_GCAB_PATH " -c '" + cab.string() +
                              "' evil.txt Vexabase.so";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string bytes = ReadBytes(cab);
  const size_t at = bytes.find(std::string("evil.txt\0", 9));
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 8, "../e.txt");
  RegisterResource(kBaseCabinetName, kCabinetType, bytes.data(), bytes.size());

  wchar_t path[kMaxPath];
  ASSERT_TRUE(FindBaseLibraryPath(path, kMaxPath));
  EXPECT_EQ(ReadBytes(path), "library");
  const fs::path folder = fs::path(win::WideToUtf8(path)).parent_path();
  EXPECT_EQ(FamilyFiles(folder), (std::map<std::string, std::string>{{"Vexabase.so", "library"}}));
  EXPECT_FALSE(fs::exists(folder.parent_path() / "e.txt"));
  RegisterResource(kBaseCabinetName, kCabinetType, nullptr, 0);
}

namespace {

// Files for a solid payload: random data (stored as copied chunks), text-like data, code-like
// data (calls and jumps that the x86 converter rewrites) and a program, an empty file and an
// empty folder, in nested folders.
void MakeSolidFamily(const fs::path& root) {
  std::mt19937 random(11);
  for (int i = 0; i < 12; ++i) {
    std::string data(static_cast<size_t>(150000 + i * 20011), '\0');
    for (size_t k = 0; k < data.size(); ++k) {
      const char code[] = {'\xE8', '\xE9', static_cast<char>(random()), '\0', '\xFF', 'H', '\x89'};
      data[k] = i % 3 == 0 ? static_cast<char>(random())
                : i % 3 == 1 ? "abcdefgh \n"[(k * k / 7 + random() % 3) % 10]
                             : code[random() % 7];
    }
    WriteBytes(root / (i % 2 ? "lib/sub" : ".") / ("f" + std::to_string(i)), data);
  }
  fs::copy_file(fs::path(std::getenv("SUITE_BINARY_DIR")) / "tests" / "setup_test_client", root / "client");
  WriteBytes(root / "empty.txt", "");
  fs::create_directories(root / "nothing");
  fs::permissions(root / "f0", fs::perms::owner_all | fs::perms::group_read);
}

}  // namespace

// The payload goes through Install's own path (the staging folder) into the install folder
// as the family.
void InstallsAs(SetupTree& tree, const std::string& bytes, const std::map<std::string, std::string>& family,
                const std::string& label) {
  tree.RegisterPayloadBytes(bytes);
  const fs::path target = tree.Root() / "install" / "skydesk";
  CUnpacker unpacker;
  unpacker.StageUnpacker();
  UnpackRecord record;
  ASSERT_TRUE(unpacker.UnpackPayload(Wide(target), &record)) << label;
  EXPECT_EQ(FamilyFiles(target), family) << label;
  EXPECT_EQ(record.newFiles.size(), family.size()) << label;
  EXPECT_TRUE(RemoveUnpacked(record)) << label;
}

// 7zz with its LZMA2 block size set low, so that a small archive holds several blocks.
constexpr const char* kSolidInBlocks = "-mx=3 -mmt=4 -m0=LZMA2:c=256k";

TEST(PayloadUnpack, SolidPayloadInBlocksIsDecodedOnSeveralThreadsByteIdentical) {
  SetupTree tree;
  MakeSolidFamily(tree.Family());
  const auto family = FamilyFiles(tree.Family());
  const auto modified = fs::last_write_time(tree.Family() / "lib" / "sub" / "f1");
  // Packed or plain header, blocks of the encoder's threads or of the fastest level, the
  // x86 converter over all files or over the program alone (as 7zz picks it).
  for (const std::string& options :
       {std::string(kSolidInBlocks), std::string(kSolidInBlocks) + " -mhc=off", std::string("-mx=1"),
        std::string("-mx=3 -mmt=4 -m0=BCJ -m1=LZMA2:c=256k"), std::string("-mx=3 -mmt=4 -ms=off -m0=LZMA2:c=64k")}) {
    const std::string bytes = Make7z(tree.Family(), options);
    const BlockCount count = CountIndependentBlocks(bytes.data(), bytes.size());
    EXPECT_GT(count.blocks, count.folders) << options;
    // The check before the install decodes it the same way (it is given no folder to write in).
    EXPECT_EQ(CheckParallel(bytes.data(), bytes.size()), ParallelUnpack::Done) << options;
    std::uint64_t read = 0;
    EXPECT_TRUE(VerifyArchive(bytes.data(), bytes.size(), &read)) << options;
    std::uint64_t total = 0;
    for (const auto& [path, content] : family) total += content.size();
    EXPECT_EQ(read, total) << options;
    const fs::path direct = tree.Root() / "direct";
    std::vector<UnpackedItem> done;
    ASSERT_EQ(ExtractParallel(bytes.data(), bytes.size(), Wide(direct), done), ParallelUnpack::Done) << options;
    EXPECT_EQ(Contents(direct), Contents(tree.Family())) << options;
    EXPECT_EQ(done.size(), Contents(tree.Family()).size()) << options;
    EXPECT_EQ(fs::status(direct / "f0").permissions(), fs::perms::owner_all | fs::perms::group_read) << options;
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(fs::last_write_time(direct / "lib" / "sub" / "f1")),
              std::chrono::floor<std::chrono::seconds>(modified)) << options;
    fs::remove_all(direct);

    // Install's own path: through the staging folder into the install folder.
    InstallsAs(tree, bytes, family, options);
  }
  // One block per folder, a filter or another coder: left to libarchive, which reads it as before.
  for (const char* options : {"-mx=3 -mmt=1", "-mx=3 -m0=Delta:4 -m1=LZMA2:c=256k -mmt=4", "-mx=3 -m0=LZMA", "-mx=3 -ms=off"}) {
    const std::string bytes = Make7z(tree.Family(), options);
    std::vector<UnpackedItem> done;
    EXPECT_EQ(ExtractParallel(bytes.data(), bytes.size(), Wide(tree.Root() / "direct"), done), ParallelUnpack::NotHandled)
        << options;
    EXPECT_EQ(CheckParallel(bytes.data(), bytes.size()), ParallelUnpack::NotHandled) << options;
    EXPECT_TRUE(done.empty());
    EXPECT_FALSE(fs::exists(tree.Root() / "direct")) << options;
    InstallsAs(tree, bytes, family, options);
  }
}

namespace {

void PutUint32(std::string& bytes, size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Rewrites the start header's CRCs after the (plain) header was changed.
void ResealHeader(std::string& bytes) {
  std::uint64_t offset = 0, length = 0;
  for (int i = 0; i < 8; ++i) offset |= std::uint64_t{static_cast<std::uint8_t>(bytes[12 + i])} << (8 * i);
  for (int i = 0; i < 8; ++i) length |= std::uint64_t{static_cast<std::uint8_t>(bytes[20 + i])} << (8 * i);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  PutUint32(bytes, 28, lzma_crc32(data + 32 + offset, static_cast<size_t>(length), 0));
  PutUint32(bytes, 8, lzma_crc32(data + 12, 20, 0));
}

}  // namespace

TEST(PayloadUnpack, SolidPayloadWithAWrongCrcOrALinkFailsAndWritesNothing) {
  SetupTree tree;
  MakeSolidFamily(tree.Family());
  const std::string good = Make7z(tree.Family(), std::string(kSolidInBlocks) + " -mhc=off");
  ASSERT_GT(CountIndependentBlocks(good.data(), good.size()).blocks, 2u);
  const std::string f0 = ReadBytes(tree.Family() / "f0"), f4 = ReadBytes(tree.Family() / "lib" / "sub" / "f5");

  // A file's bytes changed where LZMA2 stored them as they are (random data): the blocks
  // decode, only the CRC tells.
  std::string stored = good;
  const size_t at = stored.find(f0.substr(70000, 64));
  ASSERT_NE(at, std::string::npos);
  stored[at + 10] = static_cast<char>(stored[at + 10] ^ 1);
  // The CRC of a file in the (plain) header changed, the header sealed again.
  std::string listed = good;
  const std::uint32_t crc = lzma_crc32(reinterpret_cast<const std::uint8_t*>(f4.data()), f4.size(), 0);
  const size_t where = listed.rfind(std::string(reinterpret_cast<const char*>(&crc), 4));
  ASSERT_NE(where, std::string::npos);
  PutUint32(listed, where, crc ^ 0x100);
  ResealHeader(listed);
  // The header changed without sealing it again.
  std::string unsealed = good;
  PutUint32(unsealed, where, crc ^ 0x100);
  // A link among the files (stored as a link).
  fs::create_symlink("f0", tree.Family() / "lnk");
  const std::string linked = Make7z(tree.Family(), std::string(kSolidInBlocks) + " -snl");
  fs::remove(tree.Family() / "lnk");

  const fs::path target = tree.Root() / "install";
  WriteBytes(target / "mine.txt", "kept");
  for (const auto& [label, bytes] : std::vector<std::pair<const char*, std::string>>{
           {"stored bytes", stored}, {"listed crc", listed}, {"unsealed header", unsealed}, {"link", linked}}) {
    std::vector<UnpackedItem> done;
    const fs::path direct = tree.Root() / "direct";
    const ParallelUnpack result = ExtractParallel(bytes.data(), bytes.size(), Wide(direct), done);
    const ParallelUnpack checked = CheckParallel(bytes.data(), bytes.size());
    // A CRC that does not match fails here; a header that does not read is left to libarchive.
    if (std::string(label).ends_with("crc") || std::string(label) == "stored bytes") {
      EXPECT_EQ(result, ParallelUnpack::Failed) << label;
      EXPECT_EQ(checked, ParallelUnpack::Failed) << label;
    }
    EXPECT_NE(result, ParallelUnpack::Done) << label;
    EXPECT_NE(checked, ParallelUnpack::Done) << label;
    EXPECT_FALSE(VerifyArchive(bytes.data(), bytes.size(), nullptr)) << label;
    EXPECT_TRUE(done.empty()) << label;  // checked before the first file is written
    EXPECT_TRUE(!fs::exists(direct) || FamilyFiles(direct).empty()) << label;
    fs::remove_all(direct);

    tree.RegisterPayloadBytes(bytes);
    CUnpacker unpacker;
    unpacker.StageUnpacker();
    EXPECT_FALSE(unpacker.UnpackPayload(Wide(target), nullptr)) << label;
    EXPECT_EQ(Contents(target), (std::map<std::string, std::string>{{"mine.txt", "kept"}})) << label;
  }
}

// A job of the parallel decode or unpack that throws (memory ran out, on any of its threads)
// fails the run, as a job that returns false does, and ends nothing else.
TEST(PayloadUnpack, AParallelJobThatThrowsFailsTheRun) {
  EXPECT_FALSE(detail::RunParallel(64, [](size_t k) {
    if (k % 3 == 2) throw std::bad_alloc();
    return true;
  }));
  EXPECT_FALSE(detail::RunParallel(64, [](size_t) -> bool { throw std::bad_alloc(); }));
  // Without a failure every job runs, once.
  std::vector<std::atomic<int>> runs(64);
  EXPECT_TRUE(detail::RunParallel(runs.size(), [&](size_t k) { return ++runs[k] == 1; }));
  for (const std::atomic<int>& n : runs) EXPECT_EQ(n.load(), 1);
}

// The payload the build packs for Install decodes in parallel: its large programs fall into
// several blocks each.
TEST(PayloadUnpack, BuiltPayloadFallsIntoBlocks) {
  const std::string built = ReadBytes(SETUP_BUILT_PAYLOAD);
  const BlockCount count = CountIndependentBlocks(built.data(), built.size());
  EXPECT_GT(count.blocks, count.folders);
}
