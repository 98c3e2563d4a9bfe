#include "win/storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using win::StgPtr;

namespace {

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("stg_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::wstring PathOf(const char* name) const { return (dir_ / name).wstring(); }

  fs::path dir_;
};

std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::mt19937 rng(seed);
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

void WriteStream(IStorage* parent, const wchar_t* name, const std::string& bytes) {
  StgPtr<IStream> s;
  ASSERT_EQ(parent->CreateStream(name, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.put()), S_OK);
  ULONG written = 0;
  ASSERT_EQ(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
  ASSERT_EQ(written, bytes.size());
}

std::string ReadAll(IStream* s) {
  STATSTG st;
  EXPECT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
  std::string out(static_cast<size_t>(st.cbSize.QuadPart), '\0');
  ULONG got = 0;
  EXPECT_EQ(s->Read(out.data(), static_cast<ULONG>(out.size()), &got), S_OK);
  out.resize(got);
  return out;
}

// theme.xml (small stream), images\btn_ok.png (big stream), images\set\1.png (nested).
void MakeSample(const std::wstring& path, const std::string& small, const std::string& big) {
  StgPtr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.put()), S_OK);
  WriteStream(root.get(), L"theme.xml", small);
  StgPtr<IStorage> images;
  ASSERT_EQ(root->CreateStorage(L"images", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, images.put()), S_OK);
  WriteStream(images.get(), L"btn_ok.png", big);
  StgPtr<IStorage> set;
  ASSERT_EQ(images->CreateStorage(L"set", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, set.put()), S_OK);
  WriteStream(set.get(), L"1.png", "one");
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

TEST_F(StorageTest, WrittenFileReadsBackWithNestedStoragesAndCaseInsensitiveNames) {
  const std::string small = "<theme/>";
  const std::string big = Pattern(70000, 7);  // past the small-block limit
  const auto path = PathOf("skin.stg");
  MakeSample(path, small, big);
  EXPECT_EQ(StgIsStorageFile(path.c_str()), S_OK);

  StgPtr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, root.put()), S_OK);
  StgPtr<IStream> theme;
  ASSERT_EQ(root->OpenStream(L"THEME.XML", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, theme.put()), S_OK);
  EXPECT_EQ(ReadAll(theme.get()), small);

  StgPtr<IStorage> images;
  ASSERT_EQ(root->OpenStorage(L"Images", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, images.put()), S_OK);
  StgPtr<IStream> btn;
  ASSERT_EQ(images->OpenStream(L"btn_ok.png", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, btn.put()), S_OK);
  EXPECT_EQ(ReadAll(btn.get()), big);

  StgPtr<IStorage> set;
  ASSERT_EQ(images->OpenStorage(L"set", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, set.put()), S_OK);
  StgPtr<IStream> one;
  ASSERT_EQ(set->OpenStream(L"1.png", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, one.put()), S_OK);
  EXPECT_EQ(ReadAll(one.get()), "one");

  // Streams and storages are told apart; missing names fail.
  StgPtr<IStream> wrongKind;
  EXPECT_EQ(root->OpenStream(L"images", nullptr, STGM_READ, 0, wrongKind.put()), STG_E_FILENOTFOUND);
  StgPtr<IStorage> wrongKind2;
  EXPECT_EQ(root->OpenStorage(L"theme.xml", nullptr, STGM_READ, nullptr, 0, wrongKind2.put()), STG_E_FILENOTFOUND);
  EXPECT_EQ(root->OpenStream(L"nothing", nullptr, STGM_READ, 0, wrongKind.put()), STG_E_FILENOTFOUND);

  // A read-only file refuses writes.
  StgPtr<IStream> created;
  EXPECT_EQ(root->CreateStream(L"x", STGM_CREATE | STGM_WRITE, 0, 0, created.put()), STG_E_ACCESSDENIED);
  ULONG written = 7;
  EXPECT_EQ(theme->Write("x", 1, &written), STG_E_ACCESSDENIED);
  EXPECT_EQ(written, 0u);
}

TEST_F(StorageTest, EnumElementsListsNamesKindsAndSizes) {
  const auto path = PathOf("enum.stg");
  MakeSample(path, "abc", Pattern(5000, 1));
  StgPtr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, root.put()), S_OK);
  StgPtr<IEnumSTATSTG> en;
  ASSERT_EQ(root->EnumElements(0, nullptr, 0, en.put()), S_OK);
  std::map<std::wstring, std::pair<DWORD, ULONGLONG>> seen;  // name -> (type, size)
  STATSTG st;
  ULONG fetched = 0;
  while (en->Next(1, &st, &fetched) == S_OK && fetched == 1) seen[st.pwcsName] = {st.type, st.cbSize.QuadPart};
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[L"theme.xml"].first, STGTY_STREAM);
  EXPECT_EQ(seen[L"theme.xml"].second, 3u);
  EXPECT_EQ(seen[L"images"].first, STGTY_STORAGE);
  // Asking for more than is left reports S_FALSE with the count fetched.
  STATSTG batch[4];
  ASSERT_EQ(en->Reset(), S_OK);
  EXPECT_EQ(en->Next(4, batch, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
}

TEST_F(StorageTest, SeekAndReadFollowStreamRules) {
  const auto path = PathOf("seek.stg");
  MakeSample(path, "0123456789", "x");
  StgPtr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ, nullptr, 0, root.put()), S_OK);
  StgPtr<IStream> s;
  ASSERT_EQ(root->OpenStream(L"theme.xml", nullptr, STGM_READ, 0, s.put()), S_OK);

  LARGE_INTEGER move{};
  ULARGE_INTEGER pos{};
  ASSERT_EQ(s->Seek(move, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 10u);
  char buf[8] = {};
  ULONG got = 99;
  EXPECT_EQ(s->Read(buf, sizeof buf, &got), S_OK);  // at the end: nothing, no error
  EXPECT_EQ(got, 0u);

  move.QuadPart = -3;
  ASSERT_EQ(s->Seek(move, STREAM_SEEK_CUR, &pos), S_OK);
  EXPECT_EQ(s->Read(buf, sizeof buf, &got), S_OK);
  EXPECT_EQ(std::string(buf, got), "789");

  move.QuadPart = -1;
  EXPECT_EQ(s->Seek(move, STREAM_SEEK_SET, &pos), STG_E_INVALIDFUNCTION);
  move.QuadPart = 2;
  EXPECT_EQ(s->Seek(move, 7, &pos), STG_E_INVALIDFUNCTION);
}

TEST_F(StorageTest, CreateRulesForNamesAndExistingElements) {
  const auto path = PathOf("names.stg");
  StgPtr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, root.put()), S_OK);
  struct Case {
    const wchar_t* name;
    HRESULT expected;
  } cases[] = {
      {L"", STG_E_INVALIDNAME},
      {L"a\\b", STG_E_INVALIDNAME},
      {L"a/b", STG_E_INVALIDNAME},
      {L"a:b", STG_E_INVALIDNAME},
      {L"a!b", STG_E_INVALIDNAME},
      {L"0123456789012345678901234567890", S_OK},  // 31 characters
      {L"01234567890123456789012345678901", STG_E_INVALIDNAME},
  };
  for (const auto& c : cases) {
    StgPtr<IStream> s;
    EXPECT_EQ(root->CreateStream(c.name, STGM_CREATE | STGM_WRITE, 0, 0, s.put()), c.expected) << c.name;
  }
  WriteStream(root.get(), L"data", "first");
  StgPtr<IStream> again;
  EXPECT_EQ(root->CreateStream(L"DATA", STGM_WRITE, 0, 0, again.put()), STG_E_FILEALREADYEXISTS);
  WriteStream(root.get(), L"Data", "second");  // STGM_CREATE replaces
  root.reset();                                // the last release writes the file

  StgPtr<IStorage> back;
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ, nullptr, 0, back.put()), S_OK);
  StgPtr<IStream> s;
  ASSERT_EQ(back->OpenStream(L"data", nullptr, STGM_READ, 0, s.put()), S_OK);
  EXPECT_EQ(ReadAll(s.get()), "second");

  // Without STGM_CREATE an existing file is kept; read access is refused for opening to write.
  StgPtr<IStorage> other;
  EXPECT_EQ(StgCreateDocfile(path.c_str(), STGM_WRITE, 0, other.put()), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READWRITE, nullptr, 0, other.put()), STG_E_INVALIDFLAG);
}

TEST_F(StorageTest, DamagedAndMissingFilesFailWithoutCrashing) {
  const auto missing = PathOf("missing.stg");
  StgPtr<IStorage> root;
  EXPECT_EQ(StgOpenStorage(missing.c_str(), nullptr, STGM_READ, nullptr, 0, root.put()), STG_E_FILENOTFOUND);
  EXPECT_EQ(StgIsStorageFile(missing.c_str()), STG_E_FILENOTFOUND);

  const auto text = PathOf("text.stg");
  std::ofstream(fs::path(text)) << "this is not a compound file";
  EXPECT_EQ(StgOpenStorage(text.c_str(), nullptr, STGM_READ, nullptr, 0, root.put()), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(StgIsStorageFile(text.c_str()), S_FALSE);

  // A good file cut short, and the same file with its bytes flipped here and there:
  // every step may fail, none may crash, and what is read back is never more than was written.
  const auto good = PathOf("good.stg");
  const std::string big = Pattern(50000, 3);
  MakeSample(good, "<theme/>", big);
  std::string bytes;
  {
    std::ifstream in(fs::path(good), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
  }
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    std::string damaged = bytes;
    if (round % 2 == 0) {
      damaged.resize(rng() % damaged.size());
    } else {
      for (int k = 0; k < 8; ++k) damaged[rng() % damaged.size()] = static_cast<char>(rng());
    }
    const auto path = PathOf("damaged.stg");
    std::ofstream(fs::path(path), std::ios::binary | std::ios::trunc) << damaged;
    StgPtr<IStorage> r;
    if (FAILED(StgOpenStorage(path.c_str(), nullptr, STGM_READ, nullptr, 0, r.put()))) {
      continue;
    }
    StgPtr<IStorage> images;
    StgPtr<IStream> s;
    if (FAILED(r->OpenStorage(L"images", nullptr, STGM_READ, nullptr, 0, images.put())) ||
        FAILED(images->OpenStream(L"btn_ok.png", nullptr, STGM_READ, 0, s.put()))) {
      continue;
    }
    std::string out(big.size() + 100, '\0');
    ULONG got = 0;
    if (FAILED(s->Read(out.data(), static_cast<ULONG>(out.size()), &got))) {
      continue;
    }
    EXPECT_LE(got, big.size());
  }
  // Only the header left: nothing opens.
  const auto header = PathOf("header.stg");
  std::ofstream(fs::path(header), std::ios::binary) << bytes.substr(0, 512);
  StgPtr<IStorage> r;
  EXPECT_FALSE(SUCCEEDED(StgOpenStorage(header.c_str(), nullptr, STGM_READ, nullptr, 0, r.put())) &&
               SUCCEEDED(r->OpenStream(L"theme.xml", nullptr, STGM_READ, 0, StgPtr<IStream>().put())));
}

}  // namespace
