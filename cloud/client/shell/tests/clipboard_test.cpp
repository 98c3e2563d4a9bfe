/*
 * Checks the clipboard code by building data objects from raw HGLOBAL blocks and reading them
 * back, either directly or through the OLE clipboard. The fixture's helpers pack the blocks and
 * place the object, and the tests then compare return codes and output arguments. They cover
 * standard file lists with a copy or move effect, the program's own text format, and file lists
 * that begin with a marker file. A last test, which needs no fixture, covers string splitting and
 * the expansion of environment variables.
 */
#include "shell/clipboard.h"

#include "shell_fixture.h"
#include "win/file.h"
#include "win/shell.h"
#include "win/text.h"

using shelltest::ShellTree;

namespace {

class ClipboardTest : public ShellTree {
 protected:
  // A data object with the given HGLOBAL formats (the object takes the blocks).
  IDataObject* Object(const std::vector<std::pair<CLIPFORMAT, HGLOBAL>>& formats) {
    IDataObject* data = win::NewDataObject();
    for (auto [format, block] : formats) {
      FORMATETC fe{};
      SetFormatEtc(&fe, format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL);
      STGMEDIUM m{};
      m.tymed = TYMED_HGLOBAL;
      m.hGlobal = block;
      EXPECT_EQ(data->SetData(&fe, &m, TRUE), S_OK);
    }
    return data;
  }
  HGLOBAL Effect(DWORD value) { return win::MakeGlobalBytes(reinterpret_cast<const BYTE*>(&value), 4); }
  void Put(IDataObject* data) {
    ASSERT_EQ(OleSetClipboard(data), S_OK);
    // The clipboard keeps its own reference, so the test's is given up here and callers must not
    // use the object after Put.
    data->Release();
  }
};

TEST_F(ClipboardTest, PastingTakesTheFileListAndCutOnlyWantsAMove) {
  FORMATETC fe{};
  STGMEDIUM m{};
  ASSERT_EQ(FillDataObjectWithFiles(&fe, &m, {L"/home/u/a.txt", L"/home/u/文件 b.doc"}), S_OK);
  EXPECT_EQ(fe.cfFormat, CF_HDROP);
  // The block is examined before Put, because the data object takes it over there.
  const auto bytes = win::EncodeDropFiles(m.hGlobal);
  ASSERT_TRUE(bytes.has_value());
  // DROPFILES is 20 bytes: the list's offset at 0, a point at 4, fNC at 12 and fWide at 16. The
  // names therefore begin at 20, and the low byte of each little-endian field is enough to check.
  EXPECT_EQ((*bytes)[0], 20);  // pFiles
  EXPECT_EQ((*bytes)[16], 1);  // fWide
  const CLIPFORMAT effect = static_cast<CLIPFORMAT>(RegisterPreferredDropEffectFormat());
  Put(Object({{CF_HDROP, m.hGlobal}, {effect, Effect(DROPEFFECT_COPY)}}));

  std::vector<std::wstring> files;
  // With the last argument true the names are wanted only for a cut. The copy effect still gives
  // 1, as a list is there, but files stays empty.
  EXPECT_EQ(PasteFilesFromClipboard(files, nullptr, true), 1);
  EXPECT_TRUE(files.empty());
  EXPECT_FALSE(IsClipboardCut(nullptr));
  EXPECT_EQ(PasteFilesFromClipboard(files, nullptr, false), 1);
  EXPECT_EQ(files, (std::vector<std::wstring>{L"/home/u/a.txt", L"/home/u/文件 b.doc"}));

  ASSERT_EQ(FillDataObjectWithFiles(&fe, &m, {L"/x/c"}), S_OK);
  Put(Object({{CF_HDROP, m.hGlobal}, {effect, Effect(DROPEFFECT_MOVE)}}));
  EXPECT_TRUE(IsClipboardCut(nullptr));
  files.clear();
  EXPECT_EQ(PasteFilesFromClipboard(files, nullptr, true), 1);
  EXPECT_EQ(files, std::vector<std::wstring>{L"/x/c"});

  EmptyClipboardFor(nullptr);
  EXPECT_EQ(PasteFilesFromClipboard(files, nullptr, false), 0);
  EXPECT_FALSE(IsClipboardCut(nullptr));

  FORMATETC untouched{};
  // A recognisable value, to show that an empty list fails before the format structure is written.
  untouched.lindex = 7;
  EXPECT_EQ(FillDataObjectWithFiles(&untouched, &m, {}), E_FAIL);
  EXPECT_EQ(untouched.lindex, 7);
  EXPECT_EQ(FillDataObjectWithFiles(nullptr, &m, {L"/a"}), E_FAIL);
}

TEST_F(ClipboardTest, TheOwnFormatIsUtf16TextWithTheFolderFirst) {
  const std::string bytes = EncodeOwnClipboardText(L"/cloud/票", {L"/cloud/票/a"});
  // The folder gets a closing slash, and each line, the last included, ends in CR LF.
  const std::string expected = win::WideToUtf16Le(L"/cloud/票/\r\n/cloud/票/a\r\n");
  EXPECT_EQ(bytes, expected);
  // The length is given because the second byte of "/" in UTF-16LE is zero and would otherwise end
  // the string.
  EXPECT_EQ(bytes.substr(0, 2), std::string("/\0", 2));

  const CLIPFORMAT own = static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat());
  std::wstring folder;
  std::vector<std::wstring> files;
  IDataObject* onlyFolder = Object({{own, MakeOwnClipboardBlock(L"/cloud/d", {})}});
  EXPECT_EQ(IsOwnDataObject(onlyFolder, folder), 1);
  EXPECT_EQ(folder, L"/cloud/d/");
  // A block with only the folder line is recognised as the program's own, yet holds no files to
  // return.
  EXPECT_EQ(GetClipboardFilesFromDataObject(onlyFolder, files), 0);
  onlyFolder->Release();

  // The blanks around the second path must be gone when it is read back.
  Put(Object({{own, MakeOwnClipboardBlock(L"/cloud/d", {L"/cloud/d/x.jpg", L" /cloud/d/y "})}}));
  folder.clear();
  EXPECT_EQ(HasOwnClipboardData(folder), 1);
  EXPECT_EQ(folder, L"/cloud/d/");
  // A leftover entry shows that the list is replaced, not appended to.
  files = {L"stale"};
  EXPECT_EQ(GetClipboardFileList(files), 1);
  EXPECT_EQ(files, (std::vector<std::wstring>{L"/cloud/d/x.jpg", L"/cloud/d/y"}));
  EXPECT_EQ(IsOwnDataObject(nullptr, folder), 0);
  EXPECT_EQ(GetClipboardFilesFromDataObject(nullptr, files), 0);
}

TEST_F(ClipboardTest, AFileListLedByTheMarkerFileIsOurs) {
  const std::wstring marker = EnsureClipboardMarkerFile();
  EXPECT_TRUE(PathFileExistsW(marker.c_str()));
  // A failed call returns all bits set and would pass this check, so the existence check above is
  // what rules that out.
  EXPECT_NE(GetFileAttributesW(marker.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(marker)), 0u);
  EXPECT_EQ(marker.rfind((root_ / "data").wstring(), 0), 0u);

  std::wstring out;
  IDataObject* alone = Object({{CF_HDROP, win::MakeDropFiles({marker})}});
  EXPECT_EQ(IsOwnDataObject(alone, out), 1);
  // With nothing after the marker, the marker's own path is returned; in the next case the entry
  // that follows it is.
  EXPECT_EQ(out, marker);
  alone->Release();
  IDataObject* standing = Object({{CF_HDROP, win::MakeDropFiles({marker, L"/cloud/big.iso"})}});
  EXPECT_EQ(IsOwnDataObject(standing, out), 1);
  EXPECT_EQ(out, L"/cloud/big.iso");
  standing->Release();

  // Foreign data: somebody's files, and a file list cut short.
  out = L"unchanged";
  // The marker counts only in first place; here it comes second, so the list is foreign.
  IDataObject* foreign = Object({{CF_HDROP, win::MakeDropFiles({L"/home/u/a", marker})}});
  EXPECT_EQ(IsOwnDataObject(foreign, out), 0);
  foreign->Release();
  // The header says the names start at byte 20, but the block has only 12 bytes.
  const BYTE shortHeader[12] = {20, 0, 0, 0};
  IDataObject* broken = Object({{CF_HDROP, win::MakeGlobalBytes(shortHeader, sizeof shortHeader)}});
  EXPECT_EQ(IsOwnDataObject(broken, out), 0);
  broken->Release();
  // Neither refusal may write to the output string.
  EXPECT_EQ(out, L"unchanged");
}

// Splitting keeps empty parts: a closing separator adds one at the end, and empty text gives a
// single empty part, not none.
TEST(ShellText, SplitAndExpand) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> parts;
  } cases[] = {
      {L"", {L""}},
      {L"a\r\nb\r\n", {L"a", L"b", L""}},
      {L"one", {L"one"}},
      {L"\r\n", {L"", L""}},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> parts;
    EXPECT_EQ(SplitString(c.text, L"\r\n", parts), c.parts) << c.text;
  }
  setenv("SHELL_TEST_DIR", "/opt/Programs (x86)", 1);
  // The lone percent sign in "%1" has no partner, so it stays for the later argument; a name with
  // no such variable also stays as written.
  EXPECT_EQ(ExpandEnvironmentPath(L"%SHELL_TEST_DIR%/app \"%1\""), L"/opt/Programs (x86)/app \"%1\"");
  EXPECT_EQ(ExpandEnvironmentPath(L"C:/Program Files (x86)/x"), L"C:/Program Files (x86)/x");
  EXPECT_EQ(ExpandEnvironmentPath(L"%NO_SUCH_VARIABLE_HERE%"), L"%NO_SUCH_VARIABLE_HERE%");
  EXPECT_EQ(ExpandEnvironmentPath(nullptr), L"");
}

}  // namespace
