#include "setup/payload.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "setup/helpers.h"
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

// Every file below root, relative, with its bytes.
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& item : fs::recursive_directory_iterator(root))
    out[fs::relative(item.path(), root).string() + (item.is_directory() ? "/" : "")] =
        item.is_directory() ? "" : ReadBytes(item.path());
  return out;
}

std::map<std::string, std::string> FamilyFiles(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto& [path, bytes] : Contents(root))
    if (path.back() != '/') out[path] = bytes;
  return out;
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
  for (const char* options : {"-mx=1 -ms=off", "-mx=1"}) {  // each entry its own block; one solid block
    std::string bytes = Make7z(tree.Family(), options);
    ASSERT_GT(bytes.size(), 16u << 20) << options;
    RegisterResource(kPayloadName, kPayloadType, bytes.data(), bytes.size());
    const fs::path target = tree.Root() / "install" / "skydesk";
    CUnpacker unpacker;
    unpacker.StageUnpacker();
    UnpackRecord record;
    ASSERT_TRUE(unpacker.UnpackPayload(Wide(target), &record)) << options;
    EXPECT_EQ(FamilyFiles(target), family) << options;
    EXPECT_EQ(record.newFiles.size(), family.size());
    ASSERT_TRUE(RemoveUnpacked(record));
    EXPECT_FALSE(fs::exists(target));

    // A damaged block late in the archive fails the whole unpack and leaves nothing.
    for (size_t k = bytes.size() * 3 / 4; k < bytes.size() * 3 / 4 + 4096; ++k) bytes[k] = static_cast<char>(~bytes[k]);
    unpacker.StageUnpacker();
    EXPECT_FALSE(unpacker.UnpackPayload(Wide(target), nullptr)) << options;
    EXPECT_FALSE(fs::exists(target)) << options;
    RegisterResource(kPayloadName, kPayloadType, nullptr, 0);
  }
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
