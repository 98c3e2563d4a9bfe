// NetDiskDataObject: cloud files copied, cut or dragged out of skydesk. Items not on the
// disk are offered as virtual files (a file group descriptor, and contents fetched when the
// target asks for them, inside an asynchronous operation); when every item is on the disk,
// a plain file list. Instant-messaging programs, which take file lists only, get the items
// downloaded first. After a paste of a cut that delivered every file the cloud sources are
// removed.
//
// Bytes are Windows' own: FILEGROUPDESCRIPTORW with 592-byte FILEDESCRIPTORW records,
// 4-byte DWORD blocks, the own format in UTF-16LE, DROPFILES, 1044-byte DROPDESCRIPTIONs. The window layer carries the
// HGLOBAL formats between processes; file contents (streams) stay inside the process.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "netdisk/file_records.h"
#include "win/ole.h"
#include "win/shobjidl.h"
#include "win/storage.h"

// What the data object asks of the application: the engine, the downloads with their
// progress window, the removal of cut sources and the instant-messaging question.
class INetDiskCopyHost {
 public:
  virtual bool IsEngineActive() = 0;
  // Every item below a folder, in order.
  virtual std::vector<FileCopyItem> ExpandFolder(const FileCopyItem& folder) = 0;
  // The item's path relative to the source folder.
  virtual std::wstring GetRelativeName(const FileCopyItem& item, const std::wstring& sourceFolder) = 0;
  virtual bool StartDownload(const std::vector<FileCopyItem>& items) = 0;
  // Shows the progress of the copy and waits (pumping the calling thread's messages) until
  // the item is on the disk; false when the user cancelled or the program is closing.
  virtual bool WaitForLocalFile(const FileCopyItem& item, const std::vector<FileCopyItem>& all) = 0;
  virtual void CancelTransfers(const std::vector<FileCopyItem>& items) = 0;
  virtual void CloseProgress() = 0;
  // Removes cut sources from the cloud (safe-box items go to its recycle bin).
  virtual void RemoveSources(const std::vector<FileCopyItem>& items, bool safeBox) = 0;
  // The program file name of the drop target: the window under the cursor (mode 0) or the
  // foreground window (modes 1 and 2).
  virtual std::wstring TargetProgramName(int mode) = 0;
  virtual bool IsLeftButtonDown() = 0;
  // Asks whether to download the items and send them, and downloads them into the disk
  // root; true when the items are there.
  virtual bool DownloadForInstantMessaging(const std::vector<FileCopyItem>& items) = 0;
  virtual void ReportUsage(int mode) = 0;

 protected:
  ~INetDiskCopyHost() = default;
};

namespace netdisk_formats {
constexpr DWORD FD_ATTRIBUTES = 0x00000004;
constexpr DWORD FD_WRITESTIME = 0x00000020;
constexpr DWORD FD_FILESIZE = 0x00000040;
constexpr size_t kFileDescriptorBytes = 592;
// A FILEGROUPDESCRIPTORW: the count, then one record per entry.
struct DescriptorEntry {
  std::wstring name;  // cut to 259 characters
  DWORD attributes = 0;
  long long size = 0;
  FILETIME createTime{};
  FILETIME writeTime{};
};
std::vector<BYTE> EncodeFileGroupDescriptor(const std::vector<DescriptorEntry>& entries);
// nullopt for a block too short for its count.
std::optional<std::vector<DescriptorEntry>> DecodeFileGroupDescriptor(const std::vector<BYTE>& bytes);
std::vector<BYTE> DwordBytes(DWORD value);
// A DROPDESCRIPTION as Windows lays it out: the image type, then the message and the insert
// as 260 UTF-16 units each (1044 bytes); texts are cut to 259 characters.
constexpr size_t kDropDescriptionBytes = 1044;
struct DropDescriptionText {
  int type = DROPIMAGE_INVALID;
  std::wstring message;
  std::wstring insert;
};
std::vector<BYTE> EncodeDropDescription(const DropDescriptionText& description);
// nullopt for a block of another size.
std::optional<DropDescriptionText> DecodeDropDescription(const std::vector<BYTE>& bytes);
}  // namespace netdisk_formats

class NetDiskDataObject final : public IDataObject, public IAsyncOperation {
 public:
  static constexpr int kModeDrag = 0, kModeCopy = 1, kModeCut = 2;
  NetDiskDataObject(INetDiskCopyHost* host, const std::vector<FileCopyItem>& items, const std::wstring& sourceFolder,
                    int mode);
  void SetExtraText(const std::wstring& text) { extraText_ = text; }
  const std::vector<std::wstring>& PendingPaths() const { return pendingPaths_; }

  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override { return static_cast<ULONG>(++refCount_); }
  ULONG Release() override;
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT SetAsyncMode(BOOL async) override {
    asyncMode_ = async;
    return S_OK;
  }
  HRESULT GetAsyncMode(BOOL* async) override;
  HRESULT StartOperation(IBindCtx*) override;
  HRESULT InOperation(BOOL* inOperation) override;
  HRESULT EndOperation(HRESULT result, IBindCtx*, DWORD effects) override;

 private:
  struct Stored {
    FORMATETC format;
    STGMEDIUM medium;
  };
  ~NetDiskDataObject();
  bool IsImTarget();
  void BuildDescriptors();
  HRESULT GetContents(LONG index, STGMEDIUM* medium);
  HRESULT GetFileList(STGMEDIUM* medium);

  INetDiskCopyHost* host_;
  std::vector<FileCopyItem> items_;
  std::vector<FileCopyItem> descriptors_;
  int mode_;
  std::atomic<LONG> refCount_{0};
  BOOL inOperation_ = FALSE;
  BOOL asyncMode_ = TRUE;
  std::vector<Stored> stored_;
  std::vector<std::wstring> pendingPaths_;
  std::wstring sourceFolder_;
  bool failed_ = false;
  int streamsDelivered_ = 0;
  long long bytesDelivered_ = 0;
  std::vector<std::wstring> deliveredPaths_;
  long long totalBytes_ = 0;
  int fileCount_ = 0;
  std::wstring extraText_;
  bool confirmShowing_ = false;
  DWORD lastConfirmTime_ = 0;
};

// The nine fixed rows the object's enumerator gives before the stored formats.
std::vector<FORMATETC> NetDiskFixedFormats();
// A read stream over a local file; null when it cannot be opened.
IStream* OpenFileReadStream(const std::wstring& path);
