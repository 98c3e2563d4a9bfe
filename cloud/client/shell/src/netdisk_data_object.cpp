// NetDiskDataObject: cloud files handed to other programs by paste or drag.
#include "shell/netdisk_data_object.h"

#include <cstring>
#include <fstream>
#include <memory>

#include "shell/clipboard.h"
#include "shell/drag_objects.h"
#include "win/file.h"
#include "win/shell.h"
#include "win/text.h"
#include "win/time.h"
#include "win/user.h"

namespace {

CLIPFORMAT Reg(const wchar_t* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name)); }
CLIPFORMAT FileContents() { return Reg(L"FileContents"); }
CLIPFORMAT FileGroupDescriptorW() { return Reg(L"FileGroupDescriptorW"); }
CLIPFORMAT PreferredDropEffect() { return Reg(CFSTR_PREFERREDDROPEFFECT); }
CLIPFORMAT UrlW() { return Reg(L"UniformResourceLocatorW"); }
CLIPFORMAT Url() { return Reg(L"UniformResourceLocator"); }
CLIPFORMAT UsingDefaultDragImage() { return Reg(L"UsingDefaultDragImage"); }
CLIPFORMAT DragSourceHelperFlags() { return Reg(L"DragSourceHelperFlags"); }
CLIPFORMAT Own() { return static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat()); }

void PutLe(std::vector<BYTE>& out, size_t at, unsigned long long value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
}
unsigned long long GetLe(const std::vector<BYTE>& in, size_t at, int bytes) {
  unsigned long long v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<unsigned long long>(in[at + static_cast<size_t>(i)]) << (8 * i);
  return v;
}
unsigned long long FileTimeValue(const FILETIME& ft) {
  return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
FILETIME FileTimeOf(unsigned long long v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }

bool SameStored(const FORMATETC& a, const FORMATETC& b) {
  return a.tymed == b.tymed && a.dwAspect == b.dwAspect && a.cfFormat == b.cfFormat;
}

STGMEDIUM GlobalMedium(const std::vector<BYTE>& bytes) {
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = win::MakeGlobalBytes(bytes.data(), bytes.size());
  return m;
}

// Reads a local file; writing is refused.
class FileReadStream final : public IStream {
 public:
  explicit FileReadStream(const std::wstring& path) : in_(win::WideToUtf8(path), std::ios::binary) {}
  bool ok() const { return in_.is_open(); }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Read(void* pv, ULONG cb, ULONG* read) override {
    in_.clear();
    in_.read(static_cast<char*>(pv), cb);
    if (read != nullptr) *read = static_cast<ULONG>(in_.gcount());
    return S_OK;
  }
  HRESULT Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    in_.clear();
    const auto dir = origin == 0 ? std::ios::beg : origin == 1 ? std::ios::cur : std::ios::end;
    in_.seekg(move.QuadPart, dir);
    if (!in_) return STG_E_INVALIDFUNCTION;
    if (position != nullptr) position->QuadPart = static_cast<ULONGLONG>(in_.tellg());
    return S_OK;
  }
  HRESULT SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return E_INVALIDARG;
    const auto here = in_.tellg();
    in_.seekg(0, std::ios::end);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = static_cast<ULONGLONG>(in_.tellg());
    in_.seekg(here);
    return S_OK;
  }

 private:
  std::ifstream in_;
  ULONG refs_ = 1;
};

class CNetDiskEnumFormatEtc final : public IEnumFORMATETC {
 public:
  CNetDiskEnumFormatEtc(std::vector<FORMATETC> stored, size_t position)
      : rows_(NetDiskFixedFormats()), position_(position) {
    for (const auto& f : stored) rows_.push_back(CopyFormatEtc(f));
  }
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumFORMATETC)) {
      *out = static_cast<IEnumFORMATETC*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG Release() override {
    const LONG left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT Next(ULONG count, FORMATETC* entries, ULONG* fetched) override {
    if (count == 0) return E_INVALIDARG;
    if (entries == nullptr || (fetched == nullptr && count != 1)) return E_POINTER;
    ULONG given = 0;
    for (; given < count && position_ < rows_.size(); ++given, ++position_)
      entries[given] = CopyFormatEtc(rows_[position_]);
    if (fetched != nullptr) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG n) override {
    if (position_ + n >= rows_.size()) return S_FALSE;
    position_ += n;
    return S_OK;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFORMATETC** out) override {
    if (out == nullptr) return E_POINTER;
    std::vector<FORMATETC> stored(rows_.begin() + 9, rows_.end());
    *out = new CNetDiskEnumFormatEtc(stored, position_);
    return S_OK;
  }

 private:
  ~CNetDiskEnumFormatEtc() {
    for (auto& f : rows_) FreeFormatEtc(f);
  }
  std::vector<FORMATETC> rows_;
  size_t position_;
  std::atomic<LONG> refs_{1};
};

}  // namespace

// ---- byte layouts ----

namespace netdisk_formats {

std::vector<BYTE> EncodeFileGroupDescriptor(const std::vector<DescriptorEntry>& entries) {
  std::vector<BYTE> out(4 + entries.size() * kFileDescriptorBytes, 0);
  PutLe(out, 0, entries.size(), 4);
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t at = 4 + i * kFileDescriptorBytes;
    const auto& e = entries[i];
    PutLe(out, at + 0, FD_ATTRIBUTES | FD_FILESIZE | FD_WRITESTIME, 4);  // dwFlags; clsid, sizel, pointl stay 0
    PutLe(out, at + 36, e.attributes, 4);                                // dwFileAttributes
    PutLe(out, at + 40, FileTimeValue(e.createTime), 8);                 // ftCreationTime
    PutLe(out, at + 56, FileTimeValue(e.writeTime), 8);                  // ftLastWriteTime
    PutLe(out, at + 64, static_cast<unsigned long long>(e.size) >> 32, 4);
    PutLe(out, at + 68, static_cast<unsigned long long>(e.size) & 0xFFFFFFFFu, 4);
    const std::string name = win::WideToUtf16Le(e.name.substr(0, 259));
    std::memcpy(out.data() + at + 72, name.data(), std::min<size_t>(name.size(), 518));
  }
  return out;
}

std::optional<std::vector<DescriptorEntry>> DecodeFileGroupDescriptor(const std::vector<BYTE>& bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const size_t count = GetLe(bytes, 0, 4);
  if ((bytes.size() - 4) / kFileDescriptorBytes < count) return std::nullopt;
  std::vector<DescriptorEntry> out;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 4 + i * kFileDescriptorBytes;
    DescriptorEntry e;
    e.attributes = static_cast<DWORD>(GetLe(bytes, at + 36, 4));
    e.createTime = FileTimeOf(GetLe(bytes, at + 40, 8));
    e.writeTime = FileTimeOf(GetLe(bytes, at + 56, 8));
    e.size = static_cast<long long>((GetLe(bytes, at + 64, 4) << 32) | GetLe(bytes, at + 68, 4));
    size_t end = at + 72;
    while (end + 1 < at + kFileDescriptorBytes && (bytes[end] != 0 || bytes[end + 1] != 0)) end += 2;
    e.name = win::Utf16LeToWide(std::string_view(reinterpret_cast<const char*>(bytes.data() + at + 72), end - at - 72));
    out.push_back(e);
  }
  return out;
}

std::vector<BYTE> DwordBytes(DWORD value) {
  std::vector<BYTE> out(4, 0);
  PutLe(out, 0, value, 4);
  return out;
}

namespace {
constexpr size_t kDescriptionTextUnits = 260;

std::wstring DescriptionTextAt(const std::vector<BYTE>& bytes, size_t at) {
  size_t end = at;
  while (end + 1 < at + kDescriptionTextUnits * 2 && (bytes[end] != 0 || bytes[end + 1] != 0)) end += 2;
  return win::Utf16LeToWide(std::string_view(reinterpret_cast<const char*>(bytes.data() + at), end - at));
}
}  // namespace

std::vector<BYTE> EncodeDropDescription(const DropDescriptionText& description) {
  std::vector<BYTE> out(kDropDescriptionBytes, 0);
  PutLe(out, 0, static_cast<uint32_t>(description.type), 4);
  const std::string message = win::WideToUtf16Le(description.message.substr(0, kDescriptionTextUnits - 1));
  const std::string insert = win::WideToUtf16Le(description.insert.substr(0, kDescriptionTextUnits - 1));
  std::memcpy(out.data() + 4, message.data(), std::min<size_t>(message.size(), (kDescriptionTextUnits - 1) * 2));
  std::memcpy(out.data() + 4 + kDescriptionTextUnits * 2, insert.data(),
              std::min<size_t>(insert.size(), (kDescriptionTextUnits - 1) * 2));
  return out;
}

std::optional<DropDescriptionText> DecodeDropDescription(const std::vector<BYTE>& bytes) {
  if (bytes.size() != kDropDescriptionBytes) return std::nullopt;
  DropDescriptionText d;
  d.type = static_cast<int>(static_cast<int32_t>(GetLe(bytes, 0, 4)));
  d.message = DescriptionTextAt(bytes, 4);
  d.insert = DescriptionTextAt(bytes, 4 + kDescriptionTextUnits * 2);
  return d;
}

}  // namespace netdisk_formats

std::vector<FORMATETC> NetDiskFixedFormats() {
  auto row = [](CLIPFORMAT f, DWORD tymed) { return FORMATETC{f, nullptr, DVASPECT_CONTENT, -1, tymed}; };
  return {row(PreferredDropEffect(), TYMED_HGLOBAL),
          row(UrlW(), TYMED_HGLOBAL),
          row(Url(), TYMED_HGLOBAL),
          row(FileContents(), TYMED_ISTREAM),
          row(FileGroupDescriptorW(), TYMED_HGLOBAL),
          row(Own(), TYMED_HGLOBAL),
          row(CF_HDROP, TYMED_HGLOBAL),
          row(0, 0),
          row(0, 0)};
}

IStream* OpenFileReadStream(const std::wstring& path) {
  auto* s = new FileReadStream(path);
  if (!s->ok()) {
    s->Release();
    return nullptr;
  }
  return s;
}

// ---- the object ----

NetDiskDataObject::NetDiskDataObject(INetDiskCopyHost* host, const std::vector<FileCopyItem>& items,
                                     const std::wstring& sourceFolder, int mode)
    : host_(host), items_(items), mode_(mode), sourceFolder_(sourceFolder) {
  for (const auto& item : items_)
    if (item.inGroup || item.inSafeBox || item.state != 2 || !PathFileExistsW(item.path.c_str()))
      pendingPaths_.push_back(item.path);
}

NetDiskDataObject::~NetDiskDataObject() {
  for (auto& s : stored_) {
    ReleaseStgMedium(&s.medium);
    FreeFormatEtc(s.format);
  }
}

HRESULT NetDiskDataObject::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
    *out = static_cast<IDataObject*>(this);
  } else if (IsEqualIID(riid, IID_IDataObjectAsyncCapability)) {
    *out = static_cast<IAsyncOperation*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG NetDiskDataObject::Release() {
  const LONG left = --refCount_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

bool NetDiskDataObject::IsImTarget() {
  const std::wstring name = host_->TargetProgramName(mode_);
  return name == L"QQ.exe" || name == L"TM.exe" || name == L"Fetion.exe";
}

HRESULT NetDiskDataObject::QueryGetData(FORMATETC* f) {
  if (f == nullptr) return E_INVALIDARG;
  if (!(f->dwAspect & DVASPECT_CONTENT)) return DV_E_DVASPECT;
  if (!host_->IsEngineActive()) return DV_E_TYMED;
  if (f->cfFormat == FileContents() && (f->tymed & TYMED_ISTREAM) && f->dwAspect == DVASPECT_CONTENT)
    return pendingPaths_.empty() ? DV_E_TYMED : S_OK;
  if ((f->tymed & TYMED_HGLOBAL) && f->dwAspect == DVASPECT_CONTENT) {
    const CLIPFORMAT c = f->cfFormat;
    if (c == UrlW() || c == Url() || c == PreferredDropEffect() || c == Own() || c == UsingDefaultDragImage() ||
        c == DragSourceHelperFlags())
      return S_OK;
    if (c == FileGroupDescriptorW()) return pendingPaths_.empty() ? DV_E_TYMED : S_OK;
    if (c == CF_HDROP) return !pendingPaths_.empty() && !IsImTarget() ? DV_E_TYMED : S_OK;
  }
  for (const auto& s : stored_)
    if (SameStored(s.format, *f)) return S_OK;
  return DV_E_TYMED;
}

void NetDiskDataObject::BuildDescriptors() {
  if (!descriptors_.empty()) return;
  for (const auto& item : items_) {
    descriptors_.push_back(item);
    if (item.isFolder)
      for (const auto& below : host_->ExpandFolder(item)) descriptors_.push_back(below);
  }
}

HRESULT NetDiskDataObject::GetContents(LONG index, STGMEDIUM* medium) {
  if (!inOperation_) return S_FALSE;  // contents only inside an operation
  if (index < 0 || static_cast<size_t>(index) >= descriptors_.size()) return E_UNEXPECTED;
  const FileCopyItem& item = descriptors_[static_cast<size_t>(index)];
  if (!host_->WaitForLocalFile(item, items_)) {
    failed_ = true;
    host_->CancelTransfers(items_);
    return E_UNEXPECTED;
  }
  IStream* stream = OpenFileReadStream(item.path);
  if (stream == nullptr) {
    failed_ = true;
    return E_UNEXPECTED;
  }
  ++streamsDelivered_;
  deliveredPaths_.push_back(item.path);
  bytesDelivered_ += item.size;
  medium->tymed = TYMED_ISTREAM;
  medium->pstm = stream;
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT NetDiskDataObject::GetFileList(STGMEDIUM* medium) {
  if (!host_->IsLeftButtonDown() && !pendingPaths_.empty()) {
    if (!IsImTarget() || confirmShowing_ || GetTickCount() - lastConfirmTime_ <= 100) return E_UNEXPECTED;
    confirmShowing_ = true;
    const bool ready = host_->DownloadForInstantMessaging(items_);
    lastConfirmTime_ = GetTickCount();
    confirmShowing_ = false;
    if (!ready) {
      lastConfirmTime_ = 0;
      return E_UNEXPECTED;
    }
  }
  std::vector<std::wstring> paths;
  for (const auto& item : items_) paths.push_back(item.path);
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = win::MakeDropFiles(paths);
  medium->pUnkForRelease = nullptr;
  return medium->hGlobal != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT NetDiskDataObject::GetData(FORMATETC* f, STGMEDIUM* medium) {
  if (f == nullptr) return E_INVALIDARG;
  if (medium == nullptr) return E_POINTER;
  *medium = STGMEDIUM{};
  const bool content = f->dwAspect == DVASPECT_CONTENT;
  const bool global = (f->tymed & TYMED_HGLOBAL) != 0;
  if (f->cfFormat == FileContents() && (f->tymed & TYMED_ISTREAM) && content) return GetContents(f->lindex, medium);
  if (f->cfFormat == FileGroupDescriptorW() && global && content) {
    BuildDescriptors();
    totalBytes_ = 0;
    fileCount_ = 0;
    bytesDelivered_ = 0;
    std::vector<netdisk_formats::DescriptorEntry> entries;
    for (const auto& d : descriptors_) {
      netdisk_formats::DescriptorEntry e;
      e.name = host_->GetRelativeName(d, sourceFolder_);
      e.attributes = d.isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
      e.size = static_cast<long long>(d.size);
      e.createTime = FileTimeOf(static_cast<unsigned long long>(d.time2));
      e.writeTime = FileTimeOf(static_cast<unsigned long long>(d.mtime));
      if (!d.isFolder) {
        totalBytes_ += d.size;
        ++fileCount_;
      }
      entries.push_back(e);
    }
    *medium = GlobalMedium(netdisk_formats::EncodeFileGroupDescriptor(entries));
    return S_OK;
  }
  if (f->cfFormat == PreferredDropEffect() && global) {
    *medium = GlobalMedium(netdisk_formats::DwordBytes(mode_ == kModeCut ? DROPEFFECT_MOVE : DROPEFFECT_COPY));
    return S_OK;
  }
  if (f->cfFormat == Own() && global && content) {
    std::vector<std::wstring> paths;
    for (const auto& item : items_) paths.push_back(item.path);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = MakeOwnClipboardBlock(sourceFolder_, paths);
    return S_OK;
  }
  if (f->cfFormat == CF_HDROP && global) return GetFileList(medium);
  if (f->cfFormat == UsingDefaultDragImage() && global && content) {
    *medium = GlobalMedium(netdisk_formats::DwordBytes(1));
    return S_OK;
  }
  if (f->cfFormat == DragSourceHelperFlags() && global && content) {
    *medium = GlobalMedium(netdisk_formats::DwordBytes(1));
    return S_OK;
  }
  for (const auto& s : stored_)
    if (SameStored(s.format, *f)) return CopyStgMedium(s.medium, f->cfFormat, *medium);
  return DV_E_FORMATETC;
}

HRESULT NetDiskDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  return out != nullptr ? DATA_S_SAMEFORMATETC : E_INVALIDARG;
}

HRESULT NetDiskDataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  Stored entry{CopyFormatEtc(*format), STGMEDIUM{}};
  if (release) {
    entry.medium = *medium;
  } else if (FAILED(CopyStgMedium(*medium, format->cfFormat, entry.medium))) {
    FreeFormatEtc(entry.format);
    return E_OUTOFMEMORY;
  }
  for (auto it = stored_.begin(); it != stored_.end(); ++it) {
    if (SameStored(it->format, *format)) {
      ReleaseStgMedium(&it->medium);
      FreeFormatEtc(it->format);
      stored_.erase(it);
      break;
    }
  }
  stored_.push_back(entry);
  return S_OK;
}

HRESULT NetDiskDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (direction != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> formats;
  for (const auto& s : stored_) formats.push_back(s.format);
  *out = new CNetDiskEnumFormatEtc(formats, 0);
  return S_OK;
}

HRESULT NetDiskDataObject::GetAsyncMode(BOOL* async) {
  if (async == nullptr) return E_FAIL;
  *async = asyncMode_;
  return S_OK;
}

HRESULT NetDiskDataObject::InOperation(BOOL* inOperation) {
  if (inOperation == nullptr) return E_FAIL;
  *inOperation = inOperation_;
  return S_OK;
}

HRESULT NetDiskDataObject::StartOperation(IBindCtx*) {
  streamsDelivered_ = 0;
  deliveredPaths_.clear();
  host_->CloseProgress();
  inOperation_ = TRUE;
  if (pendingPaths_.empty() || IsImTarget()) return S_OK;
  if (!host_->StartDownload(items_)) {
    items_.clear();
    descriptors_.clear();
    inOperation_ = FALSE;
    return E_UNEXPECTED;
  }
  host_->ReportUsage(mode_);
  return S_OK;
}

HRESULT NetDiskDataObject::EndOperation(HRESULT result, IBindCtx*, DWORD) {
  host_->CloseProgress();
  inOperation_ = FALSE;
  if (SUCCEEDED(result) && mode_ == kModeCut && !failed_) {
    int files = 0;
    for (const auto& d : descriptors_)
      if (!d.isFolder) ++files;
    // A paste that delivered no file (or that never asked for the list) removes nothing.
    if (files > 0 && streamsDelivered_ == files)
      host_->RemoveSources(items_, !descriptors_.empty() && descriptors_.back().inSafeBox);
  }
  host_->CancelTransfers(items_);
  return S_OK;
}
