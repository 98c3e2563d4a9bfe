/*
 * Checks the data object that offers cloud files to a paste or drop target, with a fake host in
 * place of the download engine. Items already on disk go out as a plain file list, while pending
 * ones are offered as a group descriptor plus one stream per file, which can be read only between
 * StartOperation and EndOperation. EndOperation then decides whether the sources of a cut are
 * removed. The last tests pin the byte layouts of the descriptors that other programs read.
 */
#include "shell/netdisk_data_object.h"

#include "shell/clipboard.h"
#include "shell_fixture.h"
#include "win/file.h"

using shelltest::ShellTree;

namespace {

// The public fields set the host's answers, and the counters and lists record what the data object
// asked of it. The object holds a plain pointer to it, so the host has to outlive the object.
class FakeHost : public INetDiskCopyHost {
 public:
  bool IsEngineActive() override { return active; }
  std::vector<FileCopyItem> ExpandFolder(const FileCopyItem& folder) override {
    return folder.isFolder ? below : std::vector<FileCopyItem>{};
  }
  // Relies on the path beginning with the source folder, whose closing slash is part of it:
  // "/s/disk/dir/in.bin" with "/s/disk/" gives "dir/in.bin".
  std::wstring GetRelativeName(const FileCopyItem& item, const std::wstring& source) override {
    return item.path.substr(source.size());
  }
  bool StartDownload(const std::vector<FileCopyItem>&) override {
    ++downloads;
    return downloadStarts;
  }
  // Returns at once, since the test files already exist; false stands for a download the user
  // cancelled.
  bool WaitForLocalFile(const FileCopyItem& item, const std::vector<FileCopyItem>&) override {
    waited.push_back(item.path);
    return !cancel;
  }
  void CancelTransfers(const std::vector<FileCopyItem>&) override { ++cancels; }
  void CloseProgress() override {}
  void RemoveSources(const std::vector<FileCopyItem>& items, bool safeBox) override {
    removed += static_cast<int>(items.size());
    removedFromSafeBox = safeBox;
  }
  std::wstring TargetProgramName(int) override { return target; }
  bool IsLeftButtonDown() override { return leftDown; }
  bool DownloadForInstantMessaging(const std::vector<FileCopyItem>&) override {
    ++questions;
    return imOk;
  }
  void ReportUsage(int mode) override { usage.push_back(mode); }

  bool active = true, downloadStarts = true, cancel = false, leftDown = false, imOk = true;
  std::wstring target = L"nautilus";
  std::vector<FileCopyItem> below;
  std::vector<std::wstring> waited;
  int downloads = 0, cancels = 0, removed = 0, questions = 0;
  bool removedFromSafeBox = false;
  std::vector<int> usage;
};

// Registering the same name again gives the same format number, so these requests match the
// formats the object registered by name.
FORMATETC Fe(const wchar_t* name, DWORD tymed = TYMED_HGLOBAL, LONG index = -1) {
  return FORMATETC{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name)), nullptr, DVASPECT_CONTENT, index, tymed};
}
FORMATETC Drop() { return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

class NetDiskObjectTest : public ShellTree {
 protected:
  // State 2 is an item that is on disk and 1 one still to be fetched. The file is written in
  // either case, so a pending item can be read as soon as the fake host says its download is done.
  FileCopyItem Item(const std::string& name, const std::string& bytes, int state = 2) {
    FileCopyItem item;
    item.path = File("disk/" + name, bytes);
    item.size = bytes.size();
    item.state = state;
    item.mtime = 0x01D0000011223344ll;
    item.time2 = (2ll << 32) | 1;
    return item;
  }
  // The slash ends the source folder, so relative names do not begin with one. The caller releases
  // the object.
  NetDiskDataObject* Make(const std::vector<FileCopyItem>& items, int mode) {
    auto* o = new NetDiskDataObject(&host, items, (root_ / "files" / "disk").wstring() + L"/", mode);
    o->AddRef();
    return o;
  }
  // Copies the bytes out before the medium is released, because the block is gone after that.
  std::vector<BYTE> Global(IDataObject* o, FORMATETC fe) {
    STGMEDIUM m{};
    EXPECT_EQ(o->GetData(&fe, &m), S_OK);
    auto bytes = win::GlobalBytes(m.hGlobal);
    ReleaseStgMedium(&m);
    return bytes;
  }
  FakeHost host;
};

TEST_F(NetDiskObjectTest, ItemsOnDiskAreAPlainFileList) {
  auto* o = Make({Item("a.txt", "aaa"), Item("b.txt", "bb")}, NetDiskDataObject::kModeCopy);
  // With nothing left to download, both virtual file formats are refused and only the file list is
  // offered.
  FORMATETC contents = Fe(L"FileContents", TYMED_ISTREAM, 0), group = Fe(L"FileGroupDescriptorW"), drop = Drop();
  EXPECT_EQ(o->QueryGetData(&contents), DV_E_TYMED);
  EXPECT_EQ(o->QueryGetData(&group), DV_E_TYMED);
  EXPECT_EQ(o->QueryGetData(&drop), S_OK);
  STGMEDIUM m{};
  ASSERT_EQ(o->GetData(&drop, &m), S_OK);
  const auto paths = win::DropFilePaths(m.hGlobal);
  ASSERT_TRUE(paths.has_value());
  EXPECT_EQ(paths->size(), 2u);
  ReleaseStgMedium(&m);
  EXPECT_EQ(netdisk_formats::DwordBytes(1), Global(o, Fe(CFSTR_PREFERREDDROPEFFECT)));
  EXPECT_EQ(Global(o, Fe(L"UsingDefaultDragImage")), netdisk_formats::DwordBytes(1));
  EXPECT_EQ(Global(o, Fe(L"DragSourceHelperFlags")), netdisk_formats::DwordBytes(1));
  // The own format: the source folder, then each path, as UTF-16LE lines.
  const auto own = Global(o, Fe(kOwnClipboardFormatName));
  std::vector<std::wstring> files;
  // The bytes go into a second, plain data object, so that the clipboard reader has to find the
  // files from this format alone.
  IDataObject* copy = win::NewDataObject();
  FORMATETC ownFe = Fe(kOwnClipboardFormatName);
  STGMEDIUM ownM{};
  ownM.tymed = TYMED_HGLOBAL;
  ownM.hGlobal = win::MakeGlobalBytes(own.data(), own.size());
  copy->SetData(&ownFe, &ownM, TRUE);
  EXPECT_EQ(GetClipboardFilesFromDataObject(copy, files), 1);
  EXPECT_EQ(files.size(), 2u);
  copy->Release();
  // Once the engine is inactive, even files that are on disk are no longer offered.
  host.active = false;
  EXPECT_EQ(o->QueryGetData(&drop), DV_E_TYMED);
  o->Release();
}

TEST_F(NetDiskObjectTest, PendingItemsAreVirtualFilesFetchedInsideAnOperation) {
  FileCopyItem folder;
  folder.path = (root_ / "files" / "disk" / "dir").wstring();
  folder.isFolder = 1;
  folder.state = 1;
  FileCopyItem inside = Item("dir/in.bin", "12345", 1);
  host.below = {inside};
  FileCopyItem synced = Item("top.txt", "xyz");
  auto* o = Make({folder, synced}, NetDiskDataObject::kModeCut);
  EXPECT_EQ(o->PendingPaths().size(), 1u);
  FORMATETC drop = Drop();
  EXPECT_EQ(o->QueryGetData(&drop), DV_E_TYMED);
  STGMEDIUM m{};
  EXPECT_EQ(o->GetData(&drop, &m), E_UNEXPECTED);  // after the drop: use the virtual files

  // The descriptor lists the folder, the file below it and then the synced file. A file's place in
  // this list is the index by which FileContents asks for it, so in.bin is 1 and top.txt is 2.
  const auto group = netdisk_formats::DecodeFileGroupDescriptor(Global(o, Fe(L"FileGroupDescriptorW")));
  ASSERT_TRUE(group.has_value());
  ASSERT_EQ(group->size(), 3u);
  EXPECT_EQ((*group)[0].name, L"dir");
  EXPECT_EQ((*group)[0].attributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ((*group)[1].name, L"dir/in.bin");
  EXPECT_EQ((*group)[1].size, 5);
  // The write time is the item's mtime split in two: 0x01D0000011223344 has the high half
  // 0x01D00000.
  EXPECT_EQ((*group)[2].writeTime.dwHighDateTime, 0x01D00000u);
  EXPECT_EQ(Global(o, Fe(CFSTR_PREFERREDDROPEFFECT)), netdisk_formats::DwordBytes(DROPEFFECT_MOVE));

  FORMATETC contents = Fe(L"FileContents", TYMED_ISTREAM, 1);
  EXPECT_EQ(o->GetData(&contents, &m), S_FALSE);  // not inside an operation
  ASSERT_EQ(o->StartOperation(nullptr), S_OK);
  EXPECT_EQ(host.downloads, 1);
  ASSERT_EQ(o->GetData(&contents, &m), S_OK);
  auto* stream = static_cast<IStream*>(m.pstm);
  char buffer[16] = {};
  ULONG read = 0;
  stream->Read(buffer, sizeof buffer, &read);
  EXPECT_EQ(std::string(buffer, read), "12345");
  // The stream came with a reference that belongs to the caller.
  stream->Release();
  // The three entries have the indices 0 to 2, so 3 is the first one past the end.
  FORMATETC past = Fe(L"FileContents", TYMED_ISTREAM, 3);
  EXPECT_EQ(o->GetData(&past, &m), E_UNEXPECTED);
  // Only one of the two files was pasted: the cut removes nothing.
  o->EndOperation(S_OK, nullptr, DROPEFFECT_MOVE);
  EXPECT_EQ(host.removed, 0);

  // This time both files are read within one operation, and the cut is carried through. Entry 0 is
  // the folder, which has no content to fetch.
  o->StartOperation(nullptr);
  for (LONG i : {1, 2}) {
    FORMATETC fe = Fe(L"FileContents", TYMED_ISTREAM, i);
    ASSERT_EQ(o->GetData(&fe, &m), S_OK);
    static_cast<IStream*>(m.pstm)->Release();
  }
  o->EndOperation(S_OK, nullptr, DROPEFFECT_MOVE);
  EXPECT_EQ(host.removed, 2);
  o->Release();
}

TEST_F(NetDiskObjectTest, ACancelledDownloadFailsTheFileAndKeepsTheCutSources) {
  auto* o = Make({Item("a.txt", "a", 1)}, NetDiskDataObject::kModeCut);
  Global(o, Fe(L"FileGroupDescriptorW"));
  o->StartOperation(nullptr);
  // Set after the operation has started, so it is the wait for the file that fails and not the
  // start.
  host.cancel = true;
  FORMATETC contents = Fe(L"FileContents", TYMED_ISTREAM, 0);
  STGMEDIUM m{};
  EXPECT_EQ(o->GetData(&contents, &m), E_UNEXPECTED);
  o->EndOperation(S_OK, nullptr, DROPEFFECT_MOVE);
  EXPECT_EQ(host.removed, 0);
  o->Release();

  host.downloadStarts = false;
  auto* refused = Make({Item("b.txt", "b", 1)}, NetDiskDataObject::kModeCopy);
  EXPECT_EQ(refused->StartOperation(nullptr), E_UNEXPECTED);
  // Starts as TRUE to show that InOperation writes the answer: a refused start leaves no operation
  // open.
  BOOL in = TRUE;
  refused->InOperation(&in);
  EXPECT_FALSE(in);
  refused->Release();
}

TEST_F(NetDiskObjectTest, AnInstantMessengerGetsTheFilesAfterTheQuestion) {
  // For this target name even a pending item is handed over as a file list, once the host has
  // agreed to the download.
  host.target = L"QQ.exe";
  auto* o = Make({Item("a.txt", "a", 1)}, NetDiskDataObject::kModeDrag);
  FORMATETC drop = Drop();
  EXPECT_EQ(o->QueryGetData(&drop), S_OK);
  STGMEDIUM m{};
  ASSERT_EQ(o->GetData(&drop, &m), S_OK);
  EXPECT_EQ(host.questions, 1);
  ReleaseStgMedium(&m);
  host.imOk = false;
  host.target = L"qq.exe";  // names compare with case
  EXPECT_EQ(o->GetData(&drop, &m), E_UNEXPECTED);
  // The count stays at 1: the name was turned down before the question, so imOk played no part in
  // this refusal.
  EXPECT_EQ(host.questions, 1);
  o->Release();
}

TEST_F(NetDiskObjectTest, TheEnumeratorGivesNineFixedRowsThenTheStoredFormats) {
  auto* o = Make({Item("a.txt", "a")}, NetDiskDataObject::kModeCopy);
  FORMATETC extra = Fe(L"DragWindow");
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  // The length is given because the bytes contain zeros, at which a string would end.
  m.hGlobal = win::MakeGlobalBytes(reinterpret_cast<const BYTE*>("\x01\0\0\0\0\0\0\0"), 8);
  ASSERT_EQ(o->SetData(&extra, &m, TRUE), S_OK);
  IEnumFORMATETC* e = nullptr;
  EXPECT_EQ(o->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
  ASSERT_EQ(o->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  FORMATETC rows[12]{};
  ULONG fetched = 0;
  // Twelve rows are asked for, and 9 fixed ones plus the stored one make 10, hence S_FALSE.
  EXPECT_EQ(e->Next(12, rows, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 10u);
  const auto fixed = NetDiskFixedFormats();
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(rows[i].cfFormat, fixed[i].cfFormat) << i;
  EXPECT_EQ(rows[3].tymed, TYMED_ISTREAM);
  EXPECT_EQ(rows[6].cfFormat, CF_HDROP);
  EXPECT_EQ(rows[7].cfFormat, 0);
  EXPECT_EQ(rows[9].cfFormat, extra.cfFormat);
  e->Reset();
  // Skip takes 9, the number of fixed rows, but answers S_FALSE to 10, although Next gave ten
  // rows.
  EXPECT_EQ(e->Skip(10), S_FALSE);
  EXPECT_EQ(e->Skip(9), S_OK);
  EXPECT_EQ(e->Next(0, rows, &fetched), E_INVALIDARG);
  // The fetched count may be left out only when a single row is asked for, as the caller could not
  // tell otherwise how many it got.
  EXPECT_EQ(e->Next(2, rows, nullptr), E_POINTER);
  e->Release();
  EXPECT_EQ(o->QueryGetData(&extra), S_OK);
  EXPECT_EQ(Global(o, extra).size(), 8u);
  o->Release();
}

TEST(NetDiskFormats, FileDescriptorsKeepWindowsLayout) {
  netdisk_formats::DescriptorEntry e;
  e.name = std::wstring(300, L'名');
  e.attributes = FILE_ATTRIBUTE_NORMAL;
  e.size = 0x123456789LL;
  const auto bytes = netdisk_formats::EncodeFileGroupDescriptor({e});
  // A 4-byte count comes first, then 592 bytes for each file: 72 of fixed fields and 260
  // characters of 2 bytes. The name of 300 is cut to 259 to leave room for the closing zero. The
  // size 0x123456789 is split into high 1 and low 0x23456789, whose first byte is 0x89.
  ASSERT_EQ(bytes.size(), 4u + 592u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[4], 0x64);           // FD_ATTRIBUTES | FD_WRITESTIME | FD_FILESIZE
  EXPECT_EQ(bytes[4 + 64], 0x01);      // nFileSizeHigh
  EXPECT_EQ(bytes[4 + 68], 0x89);      // nFileSizeLow, little-endian
  EXPECT_EQ(bytes[4 + 72 + 518], 0);   // the name ends within its 260 characters
  const auto back = netdisk_formats::DecodeFileGroupDescriptor(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ((*back)[0].name.size(), 259u);
  EXPECT_EQ((*back)[0].size, 0x123456789LL);
  // One byte short of 596, the single entry is no longer whole, and the decoder gives nothing
  // rather than a partial list.
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(netdisk_formats::DecodeFileGroupDescriptor(cut).has_value());
}

TEST(NetDiskFormats, DropDescriptionsKeepWindowsLayout) {
  const auto bytes = netdisk_formats::EncodeDropDescription({DROPIMAGE_MOVE, L"移动到 %1", std::wstring(300, L'夹')});
  // 4 bytes of type and two texts of 260 units at 2 bytes each: 4 + 520 + 520 = 1044. The insert
  // therefore starts at 524, and its last unit is at 1042.
  ASSERT_EQ(bytes.size(), 1044u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[4], 0xFB);  // "移" U+79FB, little-endian
  EXPECT_EQ(bytes[5], 0x79);
  EXPECT_EQ(bytes[4 + 520 + 518], 0);  // the insert ends within its 260 units
  const auto back = netdisk_formats::DecodeDropDescription(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->type, DROPIMAGE_MOVE);
  EXPECT_EQ(back->message, L"移动到 %1");
  EXPECT_EQ(back->insert, std::wstring(259, L'夹'));
  // DROPIMAGE_INVALID is -1, so the type has to come back as a signed number.
  EXPECT_EQ(netdisk_formats::DecodeDropDescription(netdisk_formats::EncodeDropDescription({DROPIMAGE_INVALID, L"", L""}))->type,
            DROPIMAGE_INVALID);
  EXPECT_FALSE(netdisk_formats::DecodeDropDescription(std::vector<BYTE>(bytes.begin(), bytes.end() - 2)).has_value());
}

}  // namespace
