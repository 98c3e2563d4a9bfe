/*
 * Exercises the Win32-style file calls on a real folder: opening, reading, seeking, listing,
 * attributes, times, copying, moving and path buffers. FileTest gives each test a fresh folder and
 * removes it afterwards, and its Write and Read helpers go through the very calls under test.
 * Results are often checked together with GetLastError, which has to be read before a later call
 * replaces it. The listing tests compare FindFirstFileW with the single-path queries and with a
 * listing that goes through a FindRecordMemo. Some tests ask XattrsWork first, because user
 * attributes depend on the file system.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "win/error.h"
#include "win/file.h"
#include "win/fs_path.h"
#include "win/pipe.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp writes the final name into this string, so it is copied to dir_ only after the call
    // has succeeded.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/winbase-file-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // Gives the owner full rights first, since a folder without write permission would not let its
    // entries be removed. A dangling link has no target to change, and that failure ends up in ec
    // instead of being thrown.
    for (auto& e : fs::recursive_directory_iterator(dir_, ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  // The name may also hold subfolders or wildcards; it is joined to dir_ as UTF-8 and widened as a
  // whole.
  std::wstring Path(const std::string& name) const { return win::Utf8ToWide(dir_ + "/" + name); }
  // CREATE_ALWAYS empties an existing file, so writing a name again replaces its content. A
  // failing ASSERT returns from this helper only, and the calling test goes on.
  void Write(const std::string& name, const std::string& content) {
    HANDLE h = CreateFileW(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
    CloseHandle(h);
  }
  // Returns at most 256 bytes, enough for the short contents used here. Any failure to open gives
  // "<missing>", not only an absent file.
  std::string Read(const std::string& name) {
    HANDLE h = CreateFileW(Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buf[256];
    DWORD n = 0;
    ReadFile(h, buf, sizeof buf, &n, nullptr);
    CloseHandle(h);
    return std::string(buf, n);
  }
  // A plain file, one with stored bits, a read-only one and a hidden name.
  void WriteFilesOfEveryKind() {
    Write("plain.txt", "12345");
    Write("stored.txt", "x");
    // Neither the name nor the permissions of this file show these two bits, so they come back
    // only if they were stored with it.
    ASSERT_TRUE(SetFileAttributesW(Path("stored.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    Write("ro.txt", "ro");
    ASSERT_TRUE(SetFileAttributesW(Path("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    Write(".dot", "d");
  }
  // Tries a user attribute on a throwaway folder inside dir_, because support depends on the file
  // system there. The probe is removed again so that it does not turn up in a listing.
  bool XattrsWork() const {
    const std::string probe = dir_ + "/.probe";
    fs::create_directory(probe);
    const bool ok = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    fs::remove(probe);
    return ok;
  }
  std::string dir_;
};

}  // namespace

// One handle goes through all the steps, so each check builds on the size and pointer that the
// step before it left.
TEST_F(FileTest, PointerSizeAndTruncate) {
  HANDLE h = CreateFileW(Path("data.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  // Starts at 7 so that the zero below shows that the high half is written.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 11u);
  EXPECT_EQ(high, 0u);

  EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
  // The file ends where the pointer stands: at 5, the 11 bytes are cut down to "hello".
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  // Two back from the end at 5 gives 3, so the read that follows gets the last two characters.
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 3u);
  char buf[16];
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "lo");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);

  // 64-bit positions through the high part; the file grows sparse.
  LONG hi = 1;
  // With a high half given, both parts form one 64-bit distance: 1 * 0x100000000 + 2 =
  // 0x100000002. The variable hi is an output as well and receives the high half of the new
  // position.
  EXPECT_EQ(SetFilePointer(h, 2, &hi, FILE_BEGIN), 2u);
  EXPECT_EQ(hi, 1);
  ASSERT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 0x100000002ll);
  LARGE_INTEGER to, pos;
  // One back from the end: 0x100000002 - 1 = 0x100000001.
  to.QuadPart = -1;
  ASSERT_TRUE(SetFilePointerEx(h, to, &pos, FILE_END));
  EXPECT_EQ(pos.QuadPart, 0x100000001ll);

  // Without a high half the distance is a signed 32-bit number, so this would land 100 bytes
  // before the start. The 9 below is none of the three known starting points and gets a different
  // error.
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 9), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(FlushFileBuffers(h));
  // A file handle counts as signalled, so the wait returns at once even with a timeout of zero.
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  CloseHandle(h);
}

// The cases run in order on shared files. CREATE_ALWAYS empties old.txt, so the cases that expect
// its content come before that, and the later cases on new1.txt need the file that OPEN_ALWAYS
// made.
TEST_F(FileTest, DispositionsAndTheirErrors) {
  Write("old.txt", "content");
  fs::create_directory(dir_ + "/folder");
  // The error is checked on success too: OPEN_ALWAYS and CREATE_ALWAYS open an existing file and
  // still report ERROR_ALREADY_EXISTS. The last field is the content expected afterwards, and null
  // leaves that check out, as for the folder.
  struct Case { const char* name; DWORD access; DWORD disposition; DWORD flags; bool opens; DWORD error; const char* after; };
  // A missing file and a missing parent folder give different errors. TRUNCATE_EXISTING is refused
  // with read access alone, 42 is no disposition at all, and a folder opens only with
  // FILE_FLAG_BACKUP_SEMANTICS.
  const Case cases[] = {
      {"old.txt", GENERIC_WRITE, CREATE_NEW, 0, false, ERROR_FILE_EXISTS, "content"},
      {"old.txt", GENERIC_READ, OPEN_ALWAYS, 0, true, ERROR_ALREADY_EXISTS, "content"},
      {"new1.txt", GENERIC_READ, OPEN_ALWAYS, 0, true, ERROR_SUCCESS, ""},
      {"old.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, true, ERROR_ALREADY_EXISTS, ""},
      {"new2.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, true, ERROR_SUCCESS, ""},
      {"missing.txt", GENERIC_READ, OPEN_EXISTING, 0, false, ERROR_FILE_NOT_FOUND, "<missing>"},
      {"nowhere/x.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, false, ERROR_PATH_NOT_FOUND, "<missing>"},
      {"new1.txt", GENERIC_READ, TRUNCATE_EXISTING, 0, false, ERROR_INVALID_PARAMETER, ""},
      {"new1.txt", GENERIC_READ, 42, 0, false, ERROR_INVALID_PARAMETER, ""},
      {"folder", GENERIC_READ, OPEN_EXISTING, 0, false, ERROR_ACCESS_DENIED, nullptr},
      {"folder", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, true, ERROR_SUCCESS, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " disposition " + std::to_string(c.disposition));
    // No case expects this value, so where ERROR_SUCCESS is expected the call itself must have
    // cleared it.
    SetLastError(12345);
    HANDLE h = CreateFileW(Path(c.name).c_str(), c.access, 0, nullptr, c.disposition, c.flags, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    // Checked before Read opens the file again, because opening a file sets the last error.
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (c.after != nullptr) { EXPECT_EQ(Read(c.name), c.after); }
  }
  Write("trunc.txt", "abc");
  HANDLE h = CreateFileW(Path("trunc.txt").c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  // A handle without read access cannot read.
  char c;
  // Starts at 5 so that the zero below shows that a refused read still resets the count.
  DWORD n = 5;
  EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(n, 0u);
  CloseHandle(h);

  // The file is there while the handle is open and disappears when it is closed; no DeleteFileW is
  // involved.
  h = CreateFileW(Path("gone.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  EXPECT_TRUE(fs::exists(dir_ + "/gone.tmp"));
  CloseHandle(h);
  EXPECT_FALSE(fs::exists(dir_ + "/gone.tmp"));
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileW(L"", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileTest, InvalidHandlesAndBuffers) {
  char buf[4];
  // Nonzero at first, so the first pass shows that a failing ReadFile clears the count.
  DWORD n = 9;
  // Null, INVALID_HANDLE_VALUE and a made-up number must all be refused with the same error, which
  // means the handle has to be checked before it is used.
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x12345)}) {
    EXPECT_FALSE(ReadFile(bad, buf, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(WriteFile(bad, buf, 4, nullptr, nullptr));
    EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(bad));
  }
  // This handle is valid but of another kind, so it is not enough for WriteFile to find that the
  // handle exists.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(WriteFile(event, buf, 4, nullptr, nullptr));  // not a file
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(event);
  Write("x", "1234");
  HANDLE h = CreateFileW(Path("x").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The handle is good here; the null buffer with a length of 4 is what makes the call fail.
  EXPECT_FALSE(ReadFile(h, nullptr, 4, &n, nullptr));
  CloseHandle(h);
}

TEST_F(FileTest, AnOverlappedReadsAndWritesAtItsOffsetAndLeavesThePointer) {
  Write("p", "0123456789");
  HANDLE h = CreateFileW(Path("p").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[8] = {};
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(h, buf, 2, &n, nullptr));  // the pointer is at 2 now
  // The offset given here stands in for the file pointer during the call, and the pointer stays at
  // 2. Of the 8 bytes asked for from offset 6, only four are left in the ten-byte file.
  OVERLAPPED at{};
  at.Offset = 6;
  ASSERT_TRUE(ReadFile(h, buf, 8, &n, &at));
  EXPECT_EQ(std::string(buf, n), "6789");  // short at the end of the file
  at.Offset = 3;
  // Overwrites offsets 3 and 4, so the file becomes 012ab56789. The plain read of three bytes then
  // starts at 2 and sees the new text.
  ASSERT_TRUE(WriteFile(h, "ab", 2, &n, &at));
  EXPECT_EQ(n, 2u);
  ASSERT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "2ab");  // from where the plain read left off
  at.Offset = 0;
  at.OffsetHigh = 0x80000000u;  // beyond what a file offset holds
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, &at));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(h);
  EXPECT_EQ(Read("p"), "012ab56789");
}

TEST_F(FileTest, FindWithWildcards) {
  for (const char* name : {"b.txt", "a.txt", "c.log", ".hidden", "ab.txt.bak"}) Write(name, "x");
  fs::create_directory(dir_ + "/sub");
  // Collects the names that a pattern finds and checks the end of each listing on the way:
  // ERROR_NO_MORE_FILES after the last entry, then one FindClose that succeeds and a second that
  // fails. The error is handed out only when the listing could not be opened.
  auto list = [&](const std::wstring& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    // FindFirstFileW already delivers the first entry, so it has to be taken before the next one
    // is asked for.
    do names.push_back(win::WideToUtf8(fd.cFileName));
    while (FindNextFileW(h, &fd));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h));
    return names;
  };
  using V = std::vector<std::string>;
  // The vectors are compared in order, so the listing must come out sorted although b.txt was
  // written before a.txt. The pattern has to fit the whole name, which leaves out ab.txt.bak.
  EXPECT_EQ(list(Path("*.txt")), (V{"a.txt", "b.txt"}));
  EXPECT_EQ(list(Path("?.log")), (V{"c.log"}));
  EXPECT_EQ(list(Path("a*")), (V{"a.txt", "ab.txt.bak"}));
  EXPECT_EQ(list(Path("*")), (V{".", "..", ".hidden", "a.txt", "ab.txt.bak", "b.txt", "c.log", "sub"}));
  // As on Windows, this pattern also finds names without a dot, such as sub.
  EXPECT_EQ(list(Path("*.*")), list(Path("*")));
  EXPECT_EQ(list(Path("A.TXT")), V{});  // names are case-sensitive here
  EXPECT_EQ(list(Path("b.txt")), (V{"b.txt"}));
  DWORD error = 0;
  // A folder without a match gives the file error, and a folder that does not exist gives the path
  // error.
  EXPECT_TRUE(list(Path("*.none"), &error).empty());
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(list(Path("nowhere/*"), &error).empty());
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);

  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(Path("s*").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
  h = FindFirstFileW(Path(".h*").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // No attribute was set on this file; the leading dot alone makes it hidden.
  EXPECT_TRUE(fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(fd.nFileSizeLow, 1u);
  FindClose(h);
  EXPECT_EQ(FindFirstFileW(nullptr, &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FindFirstFileW(Path("*").c_str(), nullptr), INVALID_HANDLE_VALUE);
}

// A listing describes each entry as the single-path queries do: stored bits, read-only,
// folders, links to files and folders, a dangling link and a hidden name.
TEST_F(FileTest, ListingMatchesThePathQueriesEntryByEntry) {
  // Brings in four files, each of which gets its attributes in a different way.
  WriteFilesOfEveryKind();
  ASSERT_TRUE(CreateDirectoryW(Path("sub").c_str(), nullptr));
  ASSERT_TRUE(SetFileAttributesW(Path("sub").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE));
  fs::create_symlink(dir_ + "/plain.txt", dir_ + "/to-file");
  fs::create_directory_symlink(dir_ + "/sub", dir_ + "/to-sub");
  fs::create_symlink(dir_ + "/missing", dir_ + "/dangling");
  // Following a new link once sets its access time (relatime); after that it stays.
  for (const char* link : {"to-file", "to-sub", "dangling"}) GetFileAttributesW(Path(link).c_str());
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(Path("*").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  int seen = 0;
  do {
    const std::string name = win::WideToUtf8(fd.cFileName);
    // The two dot entries are left out of both the comparison and the count.
    if (name == "." || name == "..") continue;
    SCOPED_TRACE(name);
    ++seen;
    WIN32_FILE_ATTRIBUTE_DATA single{};
    // The dangling link must get an answer here as well, though its target does not exist.
    ASSERT_TRUE(GetFileAttributesExW(Path(name).c_str(), GetFileExInfoStandard, &single));
    EXPECT_EQ(fd.dwFileAttributes, single.dwFileAttributes);
    EXPECT_EQ(fd.nFileSizeLow, single.nFileSizeLow);
    EXPECT_EQ(fd.nFileSizeHigh, single.nFileSizeHigh);
    EXPECT_EQ(win::FileTimeToU64(fd.ftCreationTime), win::FileTimeToU64(single.ftCreationTime));
    EXPECT_EQ(win::FileTimeToU64(fd.ftLastWriteTime), win::FileTimeToU64(single.ftLastWriteTime));
    EXPECT_EQ(win::FileTimeToU64(fd.ftLastAccessTime), win::FileTimeToU64(single.ftLastAccessTime));
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  // Four files, one folder and three links.
  EXPECT_EQ(seen, 8);
  EXPECT_TRUE(GetFileAttributesW(Path("stored.txt").c_str()) & FILE_ATTRIBUTE_SYSTEM);
  EXPECT_TRUE(GetFileAttributesW(Path("to-sub").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The memo's listing of a folder: each entry as the plain listing gives it, by name.
std::map<std::string, WIN32_FIND_DATAW> ListEntries(const std::wstring& pattern, win::FindRecordMemo* memo) {
  // Keyed by name, so two listings can be compared entry by entry whatever their order. A listing
  // that cannot be opened gives an empty map.
  std::map<std::string, WIN32_FIND_DATAW> entries;
  WIN32_FIND_DATAW fd;
  // A null memo selects the plain listing. Handles from either call are continued and closed by
  // the same functions.
  HANDLE h = memo ? win::FindFirstFileRemembering(pattern.c_str(), &fd, *memo) : FindFirstFileW(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return entries;
  do entries[win::WideToUtf8(fd.cFileName)] = fd;
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return entries;
}

// Equal sizes together with finding each wanted name prove that both sides hold the same names.
// Access times are not part of the comparison.
void ExpectSameEntries(const std::map<std::string, WIN32_FIND_DATAW>& got,
                       const std::map<std::string, WIN32_FIND_DATAW>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [name, w] : want) {
    SCOPED_TRACE(name);
    const auto g = got.find(name);
    ASSERT_NE(g, got.end());
    // The parent folder is shared with the cases running beside this one: its times move.
    if (name == "..") continue;
    EXPECT_EQ(g->second.dwFileAttributes, w.dwFileAttributes);
    EXPECT_EQ(g->second.nFileSizeLow, w.nFileSizeLow);
    EXPECT_EQ(win::FileTimeToU64(g->second.ftCreationTime), win::FileTimeToU64(w.ftCreationTime));
    EXPECT_EQ(win::FileTimeToU64(g->second.ftLastWriteTime), win::FileTimeToU64(w.ftLastWriteTime));
  }
}

// A listing with a memo reports what the plain listing does, the first time and again;
// the second time (the files unchanged and their changes two seconds back by the memo's
// clock) it reads no record.
TEST_F(FileTest, RememberingListingReportsWhatThePlainOneDoes) {
  WriteFilesOfEveryKind();
  Write("created.txt", "c");
  HANDLE h = CreateFileW(Path("created.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A moment well in the past, which a file made just now would not get by itself. Reading it back
  // therefore shows that the stored time was used.
  const FILETIME created = win::UnixSecondsToFileTime(1500000000);
  ASSERT_TRUE(SetFileTime(h, &created, nullptr, nullptr));
  CloseHandle(h);
  ASSERT_TRUE(CreateDirectoryW(Path("sub").c_str(), nullptr));
  ASSERT_TRUE(SetFileAttributesW(Path("sub").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE));
  fs::create_symlink(dir_ + "/stored.txt", dir_ + "/to-stored");
  fs::create_symlink(dir_ + "/missing", dir_ + "/dangling");
  for (const char* link : {"to-stored", "dangling"}) GetFileAttributesW(Path(link).c_str());

  const auto plain = ListEntries(Path("*"), nullptr);
  // Five files, one folder, two links and the two dot entries.
  ASSERT_EQ(plain.size(), 10u);  // with "." and ".."
  // The memo gets its clock as a function. Running 60 seconds ahead, it makes the files written a
  // moment ago look a minute old, well past the two seconds during which a change is not
  // remembered.
  win::FindRecordMemo memo([] { return static_cast<int64_t>(time(nullptr)) + 60; });
  ExpectSameEntries(ListEntries(Path("*"), &memo), plain);
  // Ten entries cost eight record reads. The second listing takes the same eight from the memo, so
  // Reads stays at 8 while Reuses goes from 0 to 8.
  EXPECT_EQ(memo.Reads(), 8u);
  EXPECT_EQ(memo.Reuses(), 0u);
  ExpectSameEntries(ListEntries(Path("*"), &memo), plain);
  EXPECT_EQ(memo.Reads(), 8u);
  EXPECT_EQ(memo.Reuses(), 8u);
  // Two listings could also agree by both losing the stored data, so the plain one is checked
  // against the values that were set.
  if (XattrsWork()) {
    EXPECT_TRUE(plain.at("stored.txt").dwFileAttributes & FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(win::FileTimeToUnixSeconds(plain.at("created.txt").ftCreationTime), 1500000000);
  }
}

// A record that changed after a listing is read again, however old the entry; one that
// changed just now is not remembered at all.
TEST_F(FileTest, RememberingListingReadsChangedAndNewRecordsAgain) {
  if (!XattrsWork()) GTEST_SKIP() << "no user extended attributes here";
  Write("a.txt", "a");
  Write("b.txt", "b");
  win::FindRecordMemo memo([] { return static_cast<int64_t>(time(nullptr)) + 60; });
  ListEntries(Path("*.txt"), &memo);
  // Asks the system directly for the change time in seconds and nanoseconds. The test depends on
  // this time moving when a record is rewritten.
  const auto changeTime = [&](const std::string& name) {
    struct statx sx {};
    EXPECT_EQ(statx(AT_FDCWD, (dir_ + "/" + name).c_str(), 0, STATX_CTIME, &sx), 0);
    return std::pair<int64_t, uint32_t>(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
  };
  const auto before = changeTime("a.txt");
  ASSERT_TRUE(SetFileAttributesW(Path("a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  // Two changes close together can carry the same change time if the file system's clock is
  // coarse. The rewritten record then cannot be told from the old one, so the test has nothing to
  // decide.
  if (changeTime("a.txt") == before) GTEST_SKIP() << "the change time did not move";
  const size_t reads = memo.Reads();
  auto listed = ListEntries(Path("*.txt"), &memo);
  EXPECT_EQ(listed.at("a.txt").dwFileAttributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(listed.at("b.txt").dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  // Exactly one more read: a.txt is read again, while b.txt still comes from the memo.
  EXPECT_EQ(memo.Reads(), reads + 1);
  const auto marked = changeTime("a.txt");
  ASSERT_TRUE(SetFileAttributesW(Path("a.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  // If the time did not move for this second change, only the last check is dropped; the ones
  // above still count.
  if (changeTime("a.txt") != marked) {
    listed = ListEntries(Path("*.txt"), &memo);
    EXPECT_EQ(listed.at("a.txt").dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  }

  // By a clock at which the files changed less than two seconds ago, each listing reads them.
  win::FindRecordMemo recent([] { return static_cast<int64_t>(time(nullptr)) - 60; });
  // Running 60 seconds behind, this clock puts the changes in its future, so they never count as
  // old enough to remember.
  ListEntries(Path("*.txt"), &recent);
  ListEntries(Path("*.txt"), &recent);
  // Two files in each of two listings: 2 * 2 = 4 reads.
  EXPECT_EQ(recent.Reads(), 4u);
  EXPECT_EQ(recent.Reuses(), 0u);
}

TEST_F(FileTest, AttributesReadOnlyAndStoredBits) {
  Write("f.txt", "x");
  const std::wstring f = Path("f.txt");
  EXPECT_EQ(GetFileAttributesW(f.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(Path("missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(Path("nowhere/missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // Where user attributes are not accepted, only the read-only bit is asked for, so the exact
  // comparison below holds on either kind of file system.
  const DWORD wanted = FILE_ATTRIBUTE_READONLY | (XattrsWork() ? FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE : 0);
  ASSERT_TRUE(SetFileAttributesW(f.c_str(), wanted));
  // FILE_ATTRIBUTE_NORMAL stands only for the absence of other bits, so it must not appear beside
  // them here.
  EXPECT_EQ(GetFileAttributesW(f.c_str()), wanted);
  EXPECT_FALSE(DeleteFileW(f.c_str()));  // read-only files stay, as on Windows
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  WIN32_FILE_ATTRIBUTE_DATA info{};
  ASSERT_TRUE(GetFileAttributesExW(f.c_str(), GetFileExInfoStandard, &info));
  EXPECT_EQ(info.dwFileAttributes, wanted);
  EXPECT_EQ(info.nFileSizeLow, 1u);
  EXPECT_FALSE(GetFileAttributesExW(f.c_str(), GetFileExInfoStandard, nullptr));

  // Clears the read-only bit along with the stored ones, and only then does the deletion go
  // through.
  ASSERT_TRUE(SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(f.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFileW(f.c_str()));
  EXPECT_FALSE(DeleteFileW(f.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  ASSERT_TRUE(CreateDirectoryW(Path("d").c_str(), nullptr));
  EXPECT_EQ(GetFileAttributesW(Path("d").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(CreateDirectoryW(Path("d").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The parent x does not exist, and the call makes one level only.
  EXPECT_FALSE(CreateDirectoryW(Path("x/y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Files and folders are kept apart: DeleteFileW refuses a folder with ERROR_ACCESS_DENIED, and
  // RemoveDirectoryW refuses a file with ERROR_DIRECTORY.
  EXPECT_FALSE(DeleteFileW(Path("d").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  Write("d/inner", "x");
  EXPECT_FALSE(RemoveDirectoryW(Path("d").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDirectoryW(Path("d/inner").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_TRUE(DeleteFileW(Path("d/inner").c_str()));
  // Succeeds only because the file inside was deleted just before.
  EXPECT_TRUE(RemoveDirectoryW(Path("d").c_str()));
}

TEST_F(FileTest, FileTimesRoundTrip) {
  Write("t.txt", "x");
  HANDLE h = CreateFileW(Path("t.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The third field is the day of the week, which SystemTimeToFileTime ignores, so zero will do.
  // The 250 milliseconds show whether fractions of a second survive the round trip.
  const SYSTEMTIME when = {2021, 6, 0, 15, 8, 30, 5, 250};
  FILETIME ft, creation, access, write;
  ASSERT_TRUE(SystemTimeToFileTime(&when, &ft));
  // The null arguments leave the creation and access times as they are.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  ASSERT_TRUE(GetFileTime(h, &creation, &access, &write));
  EXPECT_EQ(win::FileTimeToU64(write), win::FileTimeToU64(ft));
  CloseHandle(h);
  WIN32_FILE_ATTRIBUTE_DATA info{};
  ASSERT_TRUE(GetFileAttributesExW(Path("t.txt").c_str(), GetFileExInfoStandard, &info));
  EXPECT_EQ(win::FileTimeToU64(info.ftLastWriteTime), win::FileTimeToU64(ft));
}

// A set creation time is what every read reports, keeps the attribute bits beside it, goes
// with a rename, and is not given to a copy (a copy is a new file).
TEST_F(FileTest, SetCreationTimeIsReadBackByEveryCall) {
  if (!XattrsWork()) GTEST_SKIP() << "no user extended attributes here";
  Write("c.txt", "x");
  // Set before the creation time, so the check further down can show that SetFileTime kept this
  // bit.
  ASSERT_TRUE(SetFileAttributesW(Path("c.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  const FILETIME created = win::UnixSecondsToFileTime(1500000000);
  const FILETIME written = win::UnixSecondsToFileTime(1600000000);
  HANDLE h = CreateFileW(Path("c.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, &created, nullptr, &written));
  FILETIME creation{}, write{};
  // A time that is not wanted may be passed as null.
  ASSERT_TRUE(GetFileTime(h, &creation, nullptr, &write));
  EXPECT_EQ(win::FileTimeToU64(creation), win::FileTimeToU64(created));
  EXPECT_EQ(win::FileTimeToU64(write), win::FileTimeToU64(written));
  // Null and zero leave the set creation time as it is.
  const FILETIME zero{};
  // The checks by name below still expect 1500000000, so a zero that was stored as a time would
  // show up there.
  ASSERT_TRUE(SetFileTime(h, &zero, nullptr, nullptr));
  CloseHandle(h);

  const auto creationByName = [&](const std::string& name) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    EXPECT_TRUE(GetFileAttributesExW(Path(name).c_str(), GetFileExInfoStandard, &info));
    return win::FileTimeToUnixSeconds(info.ftCreationTime);
  };
  // Looks the name up in a listing instead of asking for its path directly, since both ways must
  // report the same time. The result stays at -1 if the name is not listed.
  const auto creationByFind = [&](const std::string& pattern, const std::wstring& name) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(Path(pattern).c_str(), &data);
    EXPECT_NE(find, INVALID_HANDLE_VALUE);
    std::int64_t seconds = -1;
    do {
      if (name == data.cFileName) seconds = win::FileTimeToUnixSeconds(data.ftCreationTime);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return seconds;
  };
  EXPECT_EQ(creationByName("c.txt"), 1500000000);
  EXPECT_EQ(creationByFind("*", L"c.txt"), 1500000000);  // the listing of a folder
  EXPECT_EQ(creationByFind("c.txt", L"c.txt"), 1500000000);  // one name
  EXPECT_TRUE(GetFileAttributesW(Path("c.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);

  // Changing the attribute bits keeps the creation time, and the reverse.
  ASSERT_TRUE(SetFileAttributesW(Path("c.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(creationByName("c.txt"), 1500000000);
  EXPECT_FALSE(GetFileAttributesW(Path("c.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);

  ASSERT_TRUE(MoveFileW(Path("c.txt").c_str(), Path("renamed.txt").c_str()));
  EXPECT_EQ(creationByName("renamed.txt"), 1500000000);
  // The copy is created at this moment, so its own creation time cannot be the old value set
  // above.
  ASSERT_TRUE(CopyFileW(Path("renamed.txt").c_str(), Path("copy.txt").c_str(), TRUE));
  EXPECT_NE(creationByName("copy.txt"), 1500000000);

  // A folder keeps one too.
  ASSERT_TRUE(CreateDirectoryW(Path("dir").c_str(), nullptr));
  // A folder needs FILE_FLAG_BACKUP_SEMANTICS to be opened at all. Read access is enough here to
  // set its creation time.
  HANDLE d = CreateFileW(Path("dir").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
  ASSERT_NE(d, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(d, &created, nullptr, nullptr));
  CloseHandle(d);
  EXPECT_EQ(creationByName("dir"), 1500000000);
  EXPECT_EQ(creationByFind("*", L"dir"), 1500000000);
}

// Names past ASCII meet std::filesystem through FsPath and FsWide: the same file as the file
// layer's wide calls see, and the same names back, where the locale's conversion throws.
TEST_F(FileTest, WidePathsMeetTheStandardFileSystemAsUtf8) {
  // The emoji lie beyond the 16-bit range, so a conversion that handles only 16-bit characters
  // would fail on them. The plain name is there for comparison.
  for (const std::string name : {"子 dir", "😀 smile.txt", "mixed 名字 🎉.txt", "plain.txt"}) {
    const std::wstring wide = Path(name);
    Write(name, "x");
    std::error_code ec;
    EXPECT_TRUE(fs::is_regular_file(win::FsPath(wide), ec)) << name;
    // On Linux native() gives the bytes of the path, so widening and converting back must
    // reproduce the original UTF-8 exactly.
    EXPECT_EQ(win::FsPath(wide).native(), dir_ + "/" + name);
    EXPECT_EQ(win::FsWide(win::FsPath(wide)), wide);
    bool listed = false;
    for (const auto& entry : fs::directory_iterator(dir_))
      listed = listed || win::FsWide(entry.path().filename()) == win::Utf8ToWide(name);
    EXPECT_TRUE(listed) << name;
  }
  // Bytes that are no UTF-8 in a name on the disk come back readable, not as an exception.
  EXPECT_EQ(win::FsWide(fs::path(std::string("bad\xFFname"))), L"bad\uFFFDname");
}

TEST_F(FileTest, CopyAndMove) {
  Write("a", "alpha");
  Write("b", "beta");
  // The last argument asks the call to fail if the target exists; with FALSE, below, the target is
  // overwritten.
  EXPECT_FALSE(CopyFileW(Path("a").c_str(), Path("b").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(Read("b"), "beta");
  EXPECT_TRUE(CopyFileW(Path("a").c_str(), Path("b").c_str(), FALSE));
  EXPECT_EQ(Read("b"), "alpha");
  EXPECT_FALSE(CopyFileW(Path("a").c_str(), Path("a").c_str(), FALSE));  // never onto itself
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // Opening the target for writing first would have emptied the file, so its content is checked as
  // well as the error.
  EXPECT_EQ(Read("a"), "alpha");
  EXPECT_FALSE(CopyFileW(Path("none").c_str(), Path("c").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // The copy had left "alpha" in b. With "beta" back in place, the replacing move below can show
  // whose content remains.
  Write("b", "beta");
  EXPECT_FALSE(MoveFileW(Path("a").c_str(), Path("b").c_str()));
  // A move onto an existing name reports ERROR_ALREADY_EXISTS, while the refused copy above
  // reports ERROR_FILE_EXISTS.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExW(Path("a").c_str(), Path("b").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Read("b"), "alpha");
  EXPECT_EQ(Read("a"), "<missing>");
  EXPECT_TRUE(MoveFileW(Path("b").c_str(), Path("c").c_str()));
  EXPECT_EQ(Read("c"), "alpha");

  // Across file systems a file is copied and deleted only when copying is allowed.
  struct stat here {}, shm {};
  if (stat(dir_.c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev &&
      access("/dev/shm", W_OK) == 0) {
    // This file lies outside dir_, so TearDown does not remove it and the test deletes it itself.
    // The process id keeps test processes that run at the same time from using the same name.
    const std::wstring other = win::Utf8ToWide("/dev/shm/winbase-move-" + std::to_string(getpid()));
    // With no flags MoveFileExW refuses to cross file systems, whereas MoveFileW, which takes no
    // flags, does copy and delete.
    EXPECT_FALSE(MoveFileExW(Path("c").c_str(), other.c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    EXPECT_TRUE(MoveFileW(Path("c").c_str(), other.c_str()));
    EXPECT_EQ(Read("c"), "<missing>");
    EXPECT_EQ(GetFileAttributesW(other.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(other.c_str()));
  }
}

TEST_F(FileTest, PathBuffersFollowWindowsLengthRules) {
  // GetFullPathNameW: lexical clean-up against the current folder.
  wchar_t cwd[4096];
  const DWORD cwdLen = GetCurrentDirectoryW(4096, cwd);
  ASSERT_GT(cwdLen, 0u);
  // On success the length comes back without the terminating null, and for a buffer that is too
  // small the size comes back with it. A folder path of 10 characters gives 10 or 11.
  EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), cwdLen + 1);
  EXPECT_EQ(GetCurrentDirectoryW(cwdLen, cwd), cwdLen + 1);  // too small: size needed

  // The last field is the name after the final slash, or null when the cleaned path ends in a
  // slash.
  struct Case { const wchar_t* in; std::wstring out; const wchar_t* file; };
  // The paths need not exist, since only the text is worked on. In the first case ".." removes b
  // and "." vanishes; "/.." cannot climb above the root; a relative path is put behind the current
  // folder.
  const Case cases[] = {
      {L"/a/b/../c/./d.txt", L"/a/c/d.txt", L"d.txt"},
      {L"/a//b/", L"/a/b/", nullptr},
      {L"/..", L"/", nullptr},
      {L"rel/x", std::wstring(cwd) + L"/rel/x", L"x"},
  };
  for (const auto& c : cases) {
    wchar_t buf[4096];
    LPWSTR file = nullptr;
    EXPECT_EQ(GetFullPathNameW(c.in, 4096, buf, &file), c.out.size()) << c.in;
    EXPECT_EQ(std::wstring(buf), c.out);
    EXPECT_EQ(file ? std::wstring(file) : L"<null>", c.file ? c.file : L"<null>");
    // A buffer of exactly the text's length has no room for the null: /a/c/d.txt has 10
    // characters, so the call asks for 11.
    EXPECT_EQ(GetFullPathNameW(c.in, static_cast<DWORD>(c.out.size()), buf, nullptr), c.out.size() + 1);
  }

  // The current folder belongs to the whole process, so it is set back right after the check.
  // Otherwise later tests would start in a folder that TearDown has removed.
  ASSERT_TRUE(SetCurrentDirectoryW(win::Utf8ToWide(dir_).c_str()));
  Write("rel.txt", "r");
  EXPECT_EQ(GetFileAttributesW(L"rel.txt"), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(SetCurrentDirectoryW(cwd));
  EXPECT_FALSE(SetCurrentDirectoryW(Path("nowhere").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  wchar_t name[MAX_PATH];
  // Only the first three characters of the prefix are used, so "skyx" gives "sky". The number 0
  // asks the call to pick a number itself and to create the file.
  const UINT number = GetTempFileNameW(win::Utf8ToWide(dir_).c_str(), L"skyx", 0, name);
  ASSERT_NE(number, 0u);
  const std::wstring made(name);
  EXPECT_EQ(made.rfind(Path("sky"), 0), 0u);
  EXPECT_EQ(made.substr(made.size() - 4), L".tmp");
  EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);  // created empty
  // A number other than zero is used as given and returned, and it stands in hexadecimal in the
  // name.
  EXPECT_EQ(GetTempFileNameW(win::Utf8ToWide(dir_).c_str(), L"ab", 0x1A2B, name), 0x1A2Bu);
  EXPECT_EQ(std::wstring(name), Path("ab1A2B.tmp"));
  EXPECT_EQ(GetTempFileNameW(Path("nowhere").c_str(), L"ab", 0, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);

  wchar_t temp[MAX_PATH];
  const DWORD tempLen = GetTempPathW(MAX_PATH, temp);
  ASSERT_GT(tempLen, 0u);
  // The closing slash lets a file name be appended directly, and it is included in the returned
  // length.
  EXPECT_EQ(temp[tempLen - 1], L'/');
  EXPECT_EQ(GetTempPathW(0, nullptr), tempLen + 1);

  wchar_t exe[MAX_PATH];
  const DWORD exeLen = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  ASSERT_GT(exeLen, 0u);
  // Tied to the name of the test program: renaming the executable means changing this text too.
  EXPECT_EQ(std::wstring(exe).substr(std::wstring(exe).find_last_of(L'/') + 1), L"platform_win_tests");
  wchar_t small[4];
  // This call cuts the path instead of asking for more room: it returns the buffer size of 4,
  // having stored three characters and the null.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 4u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small[3], L'\0');

  ULARGE_INTEGER freeToCaller, total, totalFree;
  ASSERT_TRUE(GetDiskFreeSpaceExW(win::Utf8ToWide(dir_).c_str(), &freeToCaller, &total, &totalFree));
  EXPECT_GT(total.QuadPart, 0u);
  // The caller may get less than the total free space, for instance where blocks are reserved for
  // root, so equality is not required.
  EXPECT_LE(freeToCaller.QuadPart, totalFree.QuadPart);
  EXPECT_LE(totalFree.QuadPart, total.QuadPart);
  EXPECT_FALSE(GetDiskFreeSpaceExW(Path("nowhere/deeper").c_str(), nullptr, nullptr, nullptr));
}
