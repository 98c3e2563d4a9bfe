/*
 * Checks the private-profile functions on ini files, down to the exact bytes they leave behind. A
 * test usually puts a file in place with WriteBytes, calls the functions with its wide path file_,
 * and compares the returned text or, through ReadBytes, the whole file. Names and keys come back
 * as lists of null-ended strings, which ListText makes printable. The last test lets several
 * processes write to one file at once.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "win/error.h"
#include "win/profile.h"
#include "win/text.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps \r\n and byte-order marks as they are in the file. A missing file reads as an
// empty string.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The unnamed stream closes at the end of the statement, so the bytes
// are there for the next call.
void WriteBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The double-null-terminated list in buf as "a|b|" (one '|' per terminated string).
std::wstring ListText(const wchar_t* buf, DWORD len) {
  // The length is passed because the nulls inside the list would end a plain string copy. Callers
  // pass n + 1 to show the list's final null as well, so two names read as "A|a||".
  std::wstring s(buf, len);
  for (auto& c : s)
    if (c == L'\0') c = L'|';
  return s;
}

// One file for the read tests: blanks around "=", both kinds of quotes, an empty value, a line
// without "=", names beyond ASCII and a section repeated in another case. The literal is split
// after \x9F because the "e" that follows would be taken as one more hex digit.
const char* const kSample =
    "; kept comment\r\n"
    "[General]\r\n"
    "Name = Alice  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Empty=\r\n"
    "Count=42\r\n"
    "Neg=-7\r\n"
    "Hex=0x10\r\n"
    "Lead=12abc\r\n"
    "NoEquals\r\n"
    "\r\n"
    "[\xC3\x84\xC3\x96\xC3\x9C]\r\n"  // [ÄÖÜ]
    "Stra\xC3\x9F" "e=1\r\n"             // Straße=1
    "\r\n"
    "[general]\r\n"
    "Late=2\r\n"
    "name=shadowed\r\n";

class Profile : public ConfigTree {
 protected:
  // The base class goes first, since root_ is used right after it. The file itself is not created
  // here; a test that needs one writes it.
  void SetUp() override {
    ConfigTree::SetUp();
    ini_ = root_ / "test.ini";
    file_ = win::Utf8ToWide(ini_.string());
  }
  fs::path ini_;
  std::wstring file_;
};

}  // namespace

TEST_F(Profile, LookupDefaultsAndTruncation) {
  WriteBytes(ini_, kSample);
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* def;
    DWORD size;
    const wchar_t* expected;
    DWORD error;  // last error expected, or ERROR_SUCCESS when not checked
  };
  // Values lose their outer blanks and then one pair of quotes, so blanks inside the quotes stay.
  // "Empty=" is a key with an empty value and does not fall back to the default. A default loses
  // its trailing blanks and is cut to the buffer too, but the error still says the key was not
  // found.
  const Case cases[] = {
      {L"general", L"NAME", nullptr, 64, L"Alice", 0},
      {L"GENERAL", L"quoted", nullptr, 64, L"  spaced  ", 0},
      {L"General", L"Single", nullptr, 64, L"x", 0},
      {L"General", L"Empty", L"def", 64, L"", 0},
      {L"General", L"NoEquals", L"def", 64, L"def", ERROR_FILE_NOT_FOUND},  // no "=": no key
      {L"General", L"Late", L"none", 64, L"none", ERROR_FILE_NOT_FOUND},  // second [general] is not read
      {L"\u00e4\u00f6\u00fc", L"STRA\u00dfE", nullptr, 64, L"1", 0},   // case folding beyond ASCII
      {L"General", L"Missing", L"fallback   ", 64, L"fallback", ERROR_FILE_NOT_FOUND},
      {L"Nowhere", L"Name", nullptr, 64, L"", ERROR_FILE_NOT_FOUND},
      {L"General", L"Name", nullptr, 4, L"Ali", ERROR_MORE_DATA},        // size - 1 characters
      {L"General", L"Missing", L"long default", 5, L"long", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    wchar_t buf[64];
    // Cleared so that an error seen below comes from this call.
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetPrivateProfileStringW(c.section, c.key, c.def, buf, c.size, file_.c_str());
    EXPECT_EQ(std::wstring(buf), c.expected) << c.section << L"/" << c.key;
    // The count leaves out the null, also when the value was cut: 3 for "Ali" in a buffer of 4.
    EXPECT_EQ(n, std::wcslen(c.expected)) << c.key;
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << c.key;
    }
  }
}

TEST_F(Profile, IntegersParseLikeWindows) {
  WriteBytes(ini_, kSample);
  struct Case { const wchar_t* key; UINT expected; };
  // Digits are read up to the first other character: "12abc" gives 12, and "0x10" stops at the x
  // and gives 0. Text without digits gives 0 as well, but an empty value gives the default 5,
  // unlike the string read. -7 comes back wrapped to unsigned.
  for (auto c : {Case{L"Count", 42}, Case{L"Neg", static_cast<UINT>(-7)}, Case{L"Hex", 0}, Case{L"Lead", 12},
                 Case{L"Name", 0}, Case{L"Empty", 5}, Case{L"Missing", 5}}) {
    EXPECT_EQ(GetPrivateProfileIntW(L"General", c.key, 5, file_.c_str()), c.expected) << c.key;
  }
}

TEST_F(Profile, ListsSectionsAndKeysInFileOrder) {
  WriteBytes(ini_, kSample);
  wchar_t buf[256];
  DWORD n = GetPrivateProfileSectionNamesW(buf, 256, file_.c_str());
  // The repeated section is listed in its own spelling, although its keys are not read.
  EXPECT_EQ(ListText(buf, n + 1), L"General|\u00c4\u00d6\u00dc|general||");
  n = GetPrivateProfileStringW(L"general", nullptr, L"ignored", buf, 256, file_.c_str());
  EXPECT_EQ(ListText(buf, n + 1), L"Name|Quoted|Single|Empty|Count|Neg|Hex|Lead||");

  // Too small: as much as fits, two nulls, and size - 2.
  n = GetPrivateProfileStringW(L"General", nullptr, nullptr, buf, 10, file_.c_str());
  // "Name", its null and "Quo" make up the 8.
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(ListText(buf, 10), L"Name|Quo||");

  n = GetPrivateProfileSectionW(L"General", buf, 256, file_.c_str());
  // This call returns lines, not keys: NoEquals is included and quotes stay, but the blanks around
  // "=" and at the line's end are gone.
  EXPECT_EQ(ListText(buf, n + 1),
            L"Name=Alice|Quoted=\"  spaced  \"|Single='x'|Empty=|Count=42|Neg=-7|Hex=0x10|Lead=12abc|NoEquals||");
  n = GetPrivateProfileSectionW(L"Nowhere", buf, 256, file_.c_str());
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(buf[0], L'\0');
}

// Where the reading once differed from Windows: a repeated section, a line without "=",
// a "[" line without "]" and blanks around the section name asked for.
TEST_F(Profile, ReadsRepeatedSectionsBareLinesAndOpenBracketsLikeWindows) {
  const char* const text =
      "[A]\r\n"
      "x=1\r\n"
      "bare\r\n"
      "[B\r\n"        // no closing bracket: an ordinary line of [A]
      "y=2\r\n"
      "[B=3\r\n"      // a key named "[B"
      "[a]\r\n"        // the same name again: listed, not read
      "x=9\r\n"
      "z=4\r\n";
  WriteBytes(ini_, text);
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;  // with the default "-"
  };
  const Case cases[] = {
      {L"A", L"x", L"1"},       // the first [A] wins over [a]
      {L"A", L"z", L"-"},       // keys of the second [a] are not seen
      {L"A", L"bare", L"-"},    // a line without "=" is no key
      {L"A", L"y", L"2"},       // "[B" opened no section
      {L"B", L"y", L"-"},
      {L"A", L"[B", L"3"},
      {L"  A\t", L"x", L"1"},  // the name asked for is trimmed
  };
  for (const Case& c : cases) {
    wchar_t buf[32];
    GetPrivateProfileStringW(c.section, c.key, L"-", buf, 32, file_.c_str());
    EXPECT_EQ(std::wstring(buf), c.expected) << L"[" << c.section << L"] " << c.key;
  }
  wchar_t buf[256];
  DWORD n = GetPrivateProfileSectionNamesW(buf, 256, file_.c_str());
  EXPECT_EQ(ListText(buf, n + 1), L"A|a||");
  n = GetPrivateProfileStringW(L" a ", nullptr, nullptr, buf, 256, file_.c_str());
  // The key list has "[B" once, from "[B=3"; the bare "[B" line shows up only in the section read
  // below.
  EXPECT_EQ(ListText(buf, n + 1), L"x|y|[B||");
  n = GetPrivateProfileSectionW(L"A ", buf, 256, file_.c_str());
  EXPECT_EQ(ListText(buf, n + 1), L"x=1|bare|[B|y=2|[B=3||");

  // Writes go to the first section too, and a new section gets the trimmed name.
  ASSERT_TRUE(WritePrivateProfileStringW(L" a", L"z", L"5", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L" C ", L"k", L"v", file_.c_str()));
  // z=5 is added at the end of the first [A], even though the second [a] already has a z, which
  // keeps its 4.
  EXPECT_EQ(ReadBytes(ini_), "[A]\r\nx=1\r\nbare\r\n[B\r\ny=2\r\n[B=3\r\nz=5\r\n[a]\r\nx=9\r\nz=4\r\n[C]\r\nk=v\r\n");
}

TEST_F(Profile, WritesKeepCommentsOrderAndLineEnds) {
  WriteBytes(ini_, "; head\r\n[A]\r\nx=1\r\n; about y\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
  // Only the value changes; the key keeps the file's spelling "x".
  EXPECT_TRUE(WritePrivateProfileStringW(L"a", L"X", L"10", file_.c_str()));   // existing, other case
  // The new key goes after the last line with text, before the blank line that separates [A] from
  // [B].
  EXPECT_TRUE(WritePrivateProfileStringW(L"A", L"w", L"new", file_.c_str()));  // appended to [A]
  EXPECT_TRUE(WritePrivateProfileStringW(L"C", L"k", L"v", file_.c_str()));    // new section at the end
  EXPECT_EQ(ReadBytes(ini_), "; head\r\n[A]\r\nx=10\r\n; about y\r\ny=2\r\nw=new\r\n\r\n[B]\r\nz=3\r\n[C]\r\nk=v\r\n");

  EXPECT_TRUE(WritePrivateProfileStringW(L"A", L"y", nullptr, file_.c_str()));      // delete key
  EXPECT_TRUE(WritePrivateProfileStringW(L"b", nullptr, nullptr, file_.c_str()));   // delete section
  EXPECT_TRUE(WritePrivateProfileStringW(L"A", L"gone", nullptr, file_.c_str()));   // absent: no change
  // The comment above the deleted y stays, and so does the blank line before [B], which belongs to
  // [A].
  EXPECT_EQ(ReadBytes(ini_), "; head\r\n[A]\r\nx=10\r\n; about y\r\nw=new\r\n\r\n[C]\r\nk=v\r\n");

  // A file with Unix line ends keeps them.
  WriteBytes(ini_, "[A]\nx=1\n");
  EXPECT_TRUE(WritePrivateProfileStringW(L"A", L"y", L"2", file_.c_str()));
  EXPECT_EQ(ReadBytes(ini_), "[A]\nx=1\ny=2\n");
}

TEST_F(Profile, CreatesFilesButNotFolders) {
  EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"k", L"v\u00e9", file_.c_str()));
  // A new file is UTF-8 without a byte-order mark and has Windows line ends.
  EXPECT_EQ(ReadBytes(ini_), "[S]\r\nk=v\xC3\xA9\r\n");
  // Deleting from a missing file does not create it.
  fs::path other = root_ / "other.ini";
  EXPECT_TRUE(WritePrivateProfileStringW(L"S", nullptr, nullptr, win::Utf8ToWide(other.string()).c_str()));
  EXPECT_FALSE(fs::exists(other));
  std::wstring deep = win::Utf8ToWide((root_ / "no/such/dir.ini").string());
  EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"k", L"v", deep.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // No temporary files are left behind.
  int files = 0;
  for (auto& e : fs::directory_iterator(root_))
    if (e.is_regular_file()) ++files;
  // The one file is test.ini.
  EXPECT_EQ(files, 1);
}

TEST_F(Profile, FileEncodingIsKept) {
  std::wstring text = L"[Setting]\r\nPath=C:\\\u6587\u4ef6\r\nEmoji=\U0001F600\r\n";
  // UTF-16LE with its byte-order mark, the mark's length given in bytes.
  WriteBytes(ini_, std::string("\xFF\xFE", 2) + win::WideToUtf16Le(text));
  wchar_t buf[64];
  GetPrivateProfileStringW(L"setting", L"path", L"", buf, 64, file_.c_str());
  EXPECT_EQ(std::wstring(buf), L"C:\\\u6587\u4ef6");
  // The emoji is a surrogate pair in the file and must come back as a single wide character.
  GetPrivateProfileStringW(L"setting", L"emoji", L"", buf, 64, file_.c_str());
  EXPECT_EQ(std::wstring(buf), L"\U0001F600");
  ASSERT_TRUE(WritePrivateProfileStringW(L"Setting", L"Name", L"\u540d\u524d", file_.c_str()));
  std::string bytes = ReadBytes(ini_);
  // Must stop the test here, as substr(2) throws on a shorter string.
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
  EXPECT_EQ(win::Utf16LeToWide(bytes.substr(2)), text + L"Name=\u540d\u524d\r\n");

  // A UTF-8 byte-order mark is not part of the first line and is kept.
  WriteBytes(ini_, "\xEF\xBB\xBF[A]\r\nk=1\r\n");
  // If the mark counted as text, the first line would not open [A] and the default 0 would come
  // back.
  EXPECT_EQ(GetPrivateProfileIntW(L"A", L"k", 0, file_.c_str()), 1u);
  ASSERT_TRUE(WritePrivateProfileStringW(L"A", L"k", L"2", file_.c_str()));
  EXPECT_EQ(ReadBytes(ini_), "\xEF\xBB\xBF[A]\r\nk=2\r\n");
}

TEST_F(Profile, DamagedOrUnreadableFilesGiveDefaultsAndAreNotRewritten) {
  struct Case { const char* what; std::string bytes; };
  // Lengths are given where the bytes contain nulls. The first case has 7 bytes after the mark, so
  // its last unit is cut in half; the second ends in 0xD800 with no partner. In the third, 0xC3
  // needs a continuation byte and 0x28 is not one.
  const Case cases[] = {
      {"odd UTF-16", std::string("\xFF\xFE[\0A\0]\0x", 9)},
      {"lone surrogate", std::string("\xFF\xFE[\0A\0]\0\n\0k\0=\0\x00\xD8", 16)},
      {"invalid UTF-8", "[A]\r\nk=\xC3\x28\r\n"},
      {"null byte", std::string("[A]\r\nk=v\0w\r\n", 12)},
  };
  for (const Case& c : cases) {
    WriteBytes(ini_, c.bytes);
    wchar_t buf[16];
    // 3 is the length of "def": the key is there in most cases, but nothing of a damaged file is
    // used.
    EXPECT_EQ(GetPrivateProfileStringW(L"A", L"k", L"def", buf, 16, file_.c_str()), 3u) << c.what;
    EXPECT_EQ(std::wstring(buf), L"def") << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.what;
    EXPECT_EQ(GetPrivateProfileIntW(L"A", L"k", 9, file_.c_str()), 9u) << c.what;
    EXPECT_FALSE(WritePrivateProfileStringW(L"A", L"k", L"new", file_.c_str())) << c.what;
    // A refused write must leave the file byte for byte as it was, or its content would be lost.
    EXPECT_EQ(ReadBytes(ini_), c.bytes) << c.what;
  }
  // A folder where the file should be cannot be read.
  fs::create_directory(root_ / "dir.ini");
  std::wstring dir = win::Utf8ToWide((root_ / "dir.ini").string());
  wchar_t buf[16];
  EXPECT_EQ(GetPrivateProfileStringW(L"A", L"k", L"def", buf, 16, dir.c_str()), 3u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(WritePrivateProfileStringW(L"A", L"k", L"v", dir.c_str()));
}

TEST_F(Profile, SectionsAreReplacedWhole) {
  WriteBytes(ini_, "[Keep]\r\na=1\r\n[Backup]\r\nold=1\r\n; note\r\n[Tail]\r\nb=2\r\n[backup]\r\nolder=0\r\n");
  // The list's second null is the literal's own. The lines are stored as given and need no "=".
  ASSERT_TRUE(WritePrivateProfileSectionW(L"BACKUP", L"x|1\0y|2\0", file_.c_str()));
  // The header keeps its spelling, the old key and the comment go, and the later [backup] is
  // removed with them.
  EXPECT_EQ(ReadBytes(ini_), "[Keep]\r\na=1\r\n[Backup]\r\nx|1\r\ny|2\r\n[Tail]\r\nb=2\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionW(L"New", L"k=v\0", file_.c_str()));
  // A null list removes the section with its header.
  ASSERT_TRUE(WritePrivateProfileSectionW(L"Keep", nullptr, file_.c_str()));
  EXPECT_EQ(ReadBytes(ini_), "[Backup]\r\nx|1\r\ny|2\r\n[Tail]\r\nb=2\r\n[New]\r\nk=v\r\n");
}

TEST_F(Profile, StructsCarryAChecksum) {
  const BYTE data[4] = {0x01, 0xAB, 0xFF, 0x10};
  ASSERT_TRUE(WritePrivateProfileStructW(L"S", L"blob", data, 4, file_.c_str()));
  wchar_t text[32];
  GetPrivateProfileStringW(L"S", L"blob", L"", text, 32, file_.c_str());
  // The last two digits are the low byte of the sum, BB.
  EXPECT_EQ(std::wstring(text), L"01ABFF10BB");  // 0x01+0xAB+0xFF+0x10 = 0x1BB
  BYTE back[4] = {};
  ASSERT_TRUE(GetPrivateProfileStructW(L"s", L"BLOB", back, 4, file_.c_str()));
  EXPECT_EQ(std::memcmp(back, data, 4), 0);

  struct Case { const wchar_t* stored; UINT size; };
  // A wrong checksum, a size of 3 for four stored bytes, and a G that is no hex digit.
  for (auto c : {Case{L"01ABFF10BC", 4}, Case{L"01ABFF10BB", 3}, Case{L"01ABFG10BB", 4}}) {
    WritePrivateProfileStringW(L"S", L"blob", c.stored, file_.c_str());
    EXPECT_FALSE(GetPrivateProfileStructW(L"S", L"blob", back, c.size, file_.c_str())) << c.stored;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.stored;
  }
  EXPECT_FALSE(GetPrivateProfileStructW(L"S", L"none", back, 4, file_.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Profile, ConcurrentWritersFromSeveralProcessesLoseNothing) {
  constexpr int kProcesses = 4;
  constexpr int kKeys = 25;
  // Each child writes 25 keys of its own into the same section. A writer that put back a file it
  // had read before another's change would drop that key, and the count below would fall short.
  ASSERT_TRUE(InChildren(kProcesses, [&](int p) {
    bool ok = true;
    for (int k = 0; k < kKeys; ++k) {
      std::wstring key = L"p" + std::to_wstring(p) + L"k" + std::to_wstring(k);
      // The write comes before "&& ok", so an earlier failure does not skip the remaining keys.
      ok = WritePrivateProfileStringW(L"S", key.c_str(), L"v", file_.c_str()) && ok;
    }
    return ok;
  }));
  std::vector<wchar_t> buf(8192);
  DWORD n = GetPrivateProfileStringW(L"S", nullptr, nullptr, buf.data(), 8192, file_.c_str());
  int count = 0;
  // Each name ends in one null and n leaves out the list's final one, so the nulls number the
  // keys: 4 * 25 = 100.
  for (DWORD i = 0; i < n; ++i) count += buf[i] == L'\0';
  EXPECT_EQ(count, kProcesses * kKeys);
}
