#include "setup/payload.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <thread>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <random>

#include "entry_files.h"
#include "setup/helpers.h"
#include "setup/parallel_7z.h"
#include "win/error.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

namespace setup {
namespace fs = std::filesystem;

namespace detail {

// The entry's path when it may be written below a folder: relative, no "." or ".."
// component, no empty component; empty when it is refused.
std::wstring SafeEntryPath(struct archive_entry* entry) {
  const char* utf8 = archive_entry_pathname_utf8(entry);
  if (utf8 == nullptr) utf8 = archive_entry_pathname(entry);
  if (utf8 == nullptr) return L"";
  std::wstring path = win::Utf8ToWide(utf8);
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  while (!path.empty() && path.back() == L'/') path.pop_back();
  if (path.empty() || path.front() == L'/') return L"";
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find(L'/', start);
    const std::wstring part = path.substr(start, slash == std::wstring::npos ? slash : slash - start);
    if (part.empty() || part == L"." || part == L"..") return L"";
    if (slash == std::wstring::npos) break;
    start = slash + 1;
  }
  return path;
}

bool WriteAll(int fd, const char* at, size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, at, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

bool FinishFile(int fd, mode_t mode) {
  bool ok = ::fchmod(fd, (mode & 0777) | 0600) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

int OpenForWriting(const std::wstring& file) {
  // Narrow paths are taken as bytes (UTF-8); wide ones would go through the locale.
  const std::string native = win::WideToUtf8(file);
  return ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

void SetModified(const std::wstring& file, bool isSet, long long seconds) {
  if (!isSet) return;
  std::error_code ec;
  const auto since = std::chrono::seconds(seconds);
  fs::last_write_time(fs::path(win::WideToUtf8(file)),
                      fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(since)), ec);
}

bool RunParallel(size_t count, const std::function<bool(size_t)>& job) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  // A job that throws (memory ran out) fails the run on its own thread.
  auto work = [&]() noexcept {
    try {
      for (size_t k; !failed && (k = next++) < count;)
        if (!job(k)) failed = true;
    } catch (...) {
      failed = true;
    }
  };
  const size_t threads = std::min<size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> others;
  try {
    others.reserve(threads);
    for (size_t t = 1; t < threads; ++t) others.emplace_back(work);
  } catch (const std::exception&) {
    // The system gives no more threads: those started and this one share the jobs.
  }
  work();
  for (std::thread& t : others) t.join();
  return !failed;
}

}  // namespace detail

namespace {
using detail::SafeEntryPath;


constexpr DWORD kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;

struct ArchiveReader {
  ArchiveReader() : a(archive_read_new()) {}
  ~ArchiveReader() { archive_read_free(a); }
  struct archive* a;
};

// Hands the entry's data blocks, in order, to take(block, size, offset, end so far) as the
// reader holds them (no copy into a buffer of ours); false on a read error or a wrong CRC (a
// damaged archive), a block that goes back, or a block take refused. `end` (when given)
// receives where the data ends.
template <class Take>
bool ReadEntryBlocks(struct archive* a, Take take, la_int64_t* end = nullptr) {
  la_int64_t done = 0;
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int status = archive_read_data_block(a, &block, &size, &offset);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK || offset < done) return false;
    if (!take(static_cast<const char*>(block), size, offset, done)) return false;
    done = offset + static_cast<la_int64_t>(size);
  }
  if (end != nullptr) *end = done;
  return true;
}

// Writes the entry's data straight to file; false on a read or write error.
bool WriteEntryData(struct archive* a, const std::wstring& file, mode_t mode) {
  const int fd = detail::OpenForWriting(file);
  if (fd < 0) return false;
  const bool ok = ReadEntryBlocks(a, [fd](const char* block, size_t size, la_int64_t offset, la_int64_t written) {
    return (offset == written || ::lseek(fd, offset, SEEK_SET) >= 0) && detail::WriteAll(fd, block, size);
  });
  if (!ok) {
    ::close(fd);
    return false;
  }
  return detail::FinishFile(fd, mode);
}

// Cabinet entries: skipped (not fatal) when they would land outside the folder.
bool ExtractCabinet(const ResourceBytes& bytes, const std::wstring& folder) {
  ArchiveReader r;
  archive_read_support_format_cab(r.a);
  if (archive_read_open_memory(r.a, bytes.data, bytes.size) != ARCHIVE_OK) return false;
  struct archive_entry* entry = nullptr;
  int status = ARCHIVE_FATAL;
  while ((status = archive_read_next_header(r.a, &entry)) == ARCHIVE_OK) {
    const std::wstring path = SafeEntryPath(entry);
    if (path.empty() || archive_entry_filetype(entry) != AE_IFREG) {
      archive_read_data_skip(r.a);
      continue;
    }
    const std::wstring target = JoinPath(folder, path);
    CreateParentFolders(target);
    if (!WriteEntryData(r.a, target, 0700)) return false;
  }
  return status == ARCHIVE_EOF;
}

}  // namespace

namespace {

// Payloads from this size on are read by several readers at once, each taking one run of
// consecutive entries of about equal bytes. A reader passes over the entries before its
// run without reading them (the archive reader only notes what it skipped until it first
// decodes) and stops after its run, so in a payload packed without a solid block (as the
// build packs it) the readers share the work. A solid block makes a reader decode what
// lies before its run; should the shared read fail (a damaged payload, or an archive the
// reader cannot take that way), it is undone and repeated by one reader.
constexpr size_t kParallelFrom = 16u << 20;
constexpr unsigned kMostReaders = 8;

unsigned ReaderCount(size_t size) {
  if (size < kParallelFrom) return 1;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min(cores, kMostReaders);
}

struct SharedExtract {
  const void* data;
  size_t size;
  std::wstring outputFolder;
  std::vector<std::uint32_t> starts;  // first entry of each reader's run, then the end
  std::mutex lock;  // guards done
  std::vector<UnpackedItem> done;
  std::atomic<bool> failed{false};
  bool verifyOnly = false;  // read every entry through, write nothing
  std::atomic<std::uint64_t> bytes{0};  // what the files read through took
};

// Reads the entry's data through without keeping it; false on a read error or a wrong CRC.
bool ReadEntryThrough(struct archive* a, std::uint64_t* bytes) {
  la_int64_t end = 0;
  if (!ReadEntryBlocks(a, [](const char*, size_t, la_int64_t, la_int64_t) { return true; }, &end)) return false;
  *bytes = static_cast<std::uint64_t>(end);
  return true;
}

// One reader's share of the archive; false on damage or an entry that is refused.
bool ExtractShare(SharedExtract& shared, unsigned share) {
  ArchiveReader r;
  archive_read_support_format_7zip(r.a);
  if (archive_read_open_memory(r.a, shared.data, shared.size) != ARCHIVE_OK) return false;
  struct archive_entry* entry = nullptr;
  std::uint32_t index = 0;
  int status = ARCHIVE_FATAL;
  const std::uint32_t first = shared.starts[share], end = shared.starts[share + 1];
  const bool last = share + 2 == shared.starts.size();
  while (!shared.failed && (status = archive_read_next_header(r.a, &entry)) == ARCHIVE_OK) {
    const std::uint32_t current = index++;
    if (current < first) continue;  // the next header passes over its data
    if (current >= end && !last) return true;
    const std::wstring path = SafeEntryPath(entry);
    const unsigned type = archive_entry_filetype(entry);
    const bool isFolder = type == AE_IFDIR;
    if (path.empty() || (type != AE_IFREG && !isFolder) || archive_entry_hardlink(entry) != nullptr) return false;
    if (shared.verifyOnly) {
      std::uint64_t read = 0;
      if (!isFolder && !ReadEntryThrough(r.a, &read)) return false;
      shared.bytes += read;
      continue;
    }
    const std::wstring target = JoinPath(shared.outputFolder, path);
    bool ok;
    if (isFolder) {
      ok = CreateFolderTree(target);
    } else {
      CreateParentFolders(target);
      DeleteFileW(target.c_str());
      ok = !FileExists(target) && WriteEntryData(r.a, target, archive_entry_perm(entry));
      if (ok) detail::SetModified(target, archive_entry_mtime_is_set(entry), archive_entry_mtime(entry));
    }
    std::lock_guard<std::mutex> hold(shared.lock);
    // A file written in part counts too, so that an undo removes it.
    if (!isFolder) shared.done.push_back({current, path, false});
    if (!ok) return false;
    if (isFolder) shared.done.push_back({current, path, true});
  }
  return !shared.failed && status == ARCHIVE_EOF;
}

// The first entry of each reader's run and, last, the number of entries: runs of about
// equal bytes, read from the headers alone. One run when the headers cannot be listed.
std::vector<std::uint32_t> SplitIntoRuns(const void* data, size_t size, unsigned readers) {
  std::vector<la_int64_t> sizes;
  if (readers > 1) {
    ArchiveReader r;
    archive_read_support_format_7zip(r.a);
    struct archive_entry* entry = nullptr;
    if (archive_read_open_memory(r.a, data, size) == ARCHIVE_OK)
      while (archive_read_next_header(r.a, &entry) == ARCHIVE_OK)
        sizes.push_back(std::max<la_int64_t>(0, archive_entry_size(entry)));
  }
  const auto count = static_cast<std::uint32_t>(sizes.size());
  if (count < 2) return {0, count};
  la_int64_t total = 0;
  for (la_int64_t s : sizes) total += s;
  std::vector<std::uint32_t> starts{0};
  la_int64_t sum = 0;
  for (std::uint32_t i = 0; i < count && starts.size() < readers; ++i) {
    sum += sizes[i];
    if (sum * readers >= total * static_cast<la_int64_t>(starts.size()) && i + 1 < count) starts.push_back(i + 1);
  }
  starts.push_back(count);
  return starts;
}

// Reads the archive with one reader per run; false (with what it wrote removed again
// when undo is set) on damage or a refused entry.
bool ExtractWith(SharedExtract& shared, const std::vector<std::uint32_t>& starts, bool undo) {
  shared.starts = starts;
  shared.failed = false;
  shared.done.clear();
  // A reader that fails stops the others at their next entry.
  const bool read = detail::RunParallel(starts.size() - 1, [&shared](size_t k) {
    const bool ok = ExtractShare(shared, static_cast<unsigned>(k));
    if (!ok) shared.failed = true;
    return ok;
  });
  if (!read) shared.failed = true;
  if (shared.failed && undo && !shared.verifyOnly)
    for (const UnpackedItem& item : shared.done)
      if (!item.isFolder) DeleteFileW(JoinPath(shared.outputFolder, item.path).c_str());
  return !shared.failed;
}

}  // namespace

int ExtractArchive(const void* data, size_t size, const std::wstring& outputFolder, IExtractCallback& callback) {
  if (data == nullptr || !CreateFolderTree(outputFolder)) return -1;
  {
    // The archive must open before anything is reported.
    ArchiveReader probe;
    archive_read_support_format_7zip(probe.a);
    if (archive_read_open_memory(probe.a, data, size) != ARCHIVE_OK) return -1;
  }
  callback.OnBegin(L"", outputFolder);
  SharedExtract shared{data, size, outputFolder, {}, {}, {}, {}};
  // A solid payload whose LZMA2 stream falls into blocks is decoded on several threads;
  // any other archive is read with libarchive.
  const ParallelUnpack parallel = ExtractParallel(data, size, outputFolder, shared.done);
  bool ok = parallel == ParallelUnpack::Done;
  if (parallel == ParallelUnpack::Failed)
    for (const UnpackedItem& item : shared.done)
      if (!item.isFolder) DeleteFileW(JoinPath(outputFolder, item.path).c_str());
  if (parallel == ParallelUnpack::NotHandled) {
    const std::vector<std::uint32_t> runs = SplitIntoRuns(data, size, ReaderCount(size));
    const std::uint32_t count = runs.back();
    ok = runs.size() > 2 && ExtractWith(shared, runs, true);
    if (!ok) ok = ExtractWith(shared, {0, count}, false);
  }
  if (ok) {
    // The items in archive order; the item count is known only at the end of a stream
    // read, so they are reported with the count 0.
    std::sort(shared.done.begin(), shared.done.end(),
              [](const UnpackedItem& a, const UnpackedItem& b) { return a.index < b.index; });
    for (const UnpackedItem& item : shared.done) {
      callback.OnItemStart(item.index, 0, item.path, item.isFolder);
      callback.OnItemDone(item.index, 0, item.path, item.isFolder);
    }
  }
  callback.OnEnd(ok);
  return ok ? 0 : -1;
}

bool VerifyArchive(const void* data, size_t size, std::uint64_t* bytes) {
  if (data == nullptr) return false;
  // As the unpack reads it: a payload in blocks decoded on several threads, whose CRCs then
  // all matched (its headers tell what its files take); any other with libarchive.
  const ParallelUnpack parallel = CheckParallel(data, size);
  if (parallel == ParallelUnpack::Failed) return false;
  if (parallel == ParallelUnpack::Done) {
    std::uint64_t measured = 0;
    if (!ArchiveUnpackedSize(data, size, &measured)) return false;
    if (bytes != nullptr) *bytes = measured;
    return true;
  }
  {
    ArchiveReader probe;
    archive_read_support_format_7zip(probe.a);
    if (archive_read_open_memory(probe.a, data, size) != ARCHIVE_OK) return false;
  }
  SharedExtract shared{data, size, L"", {}, {}, {}, {}};
  shared.verifyOnly = true;
  const std::vector<std::uint32_t> runs = SplitIntoRuns(data, size, ReaderCount(size));
  bool ok = runs.size() > 2 && ExtractWith(shared, runs, false);
  if (!ok) {
    // A run that failed may be a reader that cannot take the archive that way: one reader
    // over the whole, as the unpack does.
    shared.bytes = 0;
    ok = ExtractWith(shared, {0, runs.back()}, false);
  }
  if (ok && bytes != nullptr) *bytes = shared.bytes;
  return ok;
}

bool ArchiveUnpackedSize(const void* data, size_t size, std::uint64_t* bytes) {
  if (data == nullptr) return false;
  ArchiveReader r;
  archive_read_support_format_7zip(r.a);
  if (archive_read_open_memory(r.a, data, size) != ARCHIVE_OK) return false;
  struct archive_entry* entry = nullptr;
  std::uint64_t total = 0;
  int status = ARCHIVE_FATAL;
  // The next header passes over an entry's data without decoding it.
  while ((status = archive_read_next_header(r.a, &entry)) == ARCHIVE_OK)
    if (archive_entry_filetype(entry) == AE_IFREG) total += static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(entry)));
  if (status != ARCHIVE_EOF) return false;
  *bytes = total;
  return true;
}

std::uint64_t PayloadUnpackedSize() {
  ResourceBytes payload;
  std::uint64_t bytes = 0;
  if (!FindResourceBytes(kPayloadName, kPayloadType, payload) || !ArchiveUnpackedSize(payload.data, payload.size, &bytes))
    return 0;
  return bytes;
}

bool RemoveUnpacked(const UnpackRecord& record) {
  bool clean = true;
  for (const std::wstring& file : record.newFiles)
    if (!DeleteFileW(file.c_str()) && FileExists(file)) clean = false;
  for (auto it = record.newFolders.rbegin(); it != record.newFolders.rend(); ++it)
    if (!RemoveDirectoryW(it->c_str()) && FolderExists(*it)) clean = false;
  if (record.madeFolder && !RemoveDirectoryW(record.installFolder.c_str()) && FolderExists(record.installFolder))
    clean = false;
  return clean;
}

bool MoveSettingAside(const std::wstring& source, const std::wstring& target, std::wstring& aside) {
  aside.clear();
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    for (int n = 0; n < kAsideNames && aside.empty(); ++n) {
      const std::wstring name = target + L".bak" + (n == 0 ? std::wstring() : std::to_wstring(n));
      if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES && MoveFileExW(target.c_str(), name.c_str(), 0))
        aside = name;
    }
    if (aside.empty()) return false;
  }
  const bool ok = MoveFileExW(source.c_str(), target.c_str(), kMoveFlags) != FALSE && FileExists(target);
  if (!ok && !aside.empty()) {
    MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
    aside.clear();
  }
  return ok;
}

bool MakeGuidString(wchar_t* buffer, size_t capacity) {
  if (buffer == nullptr || capacity < 64) return false;
  std::random_device device;
  std::uniform_int_distribution<unsigned> byte(0, 255);
  unsigned char g[16];
  for (unsigned char& b : g) b = static_cast<unsigned char>(byte(device));
  g[6] = static_cast<unsigned char>((g[6] & 0x0F) | 0x40);
  g[8] = static_cast<unsigned char>((g[8] & 0x3F) | 0x80);
  std::swprintf(buffer, capacity, L"{%02X%02X%02X%02X-%02X%02X-%02x%02x-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[0],
                g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return true;
}

bool NewTempPath(std::wstring& out) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    wchar_t guid[64];
    if (!MakeGuidString(guid, 64)) return false;
    const std::wstring path = JoinPath(win::TempDir(), std::wstring(guid) + L".tmp");
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      out = path;
      return true;
    }
  }
  return false;
}

bool CResourceUnpack::LoadFromResource(const std::wstring& name, const std::wstring& type) {
  return FindResourceBytes(name, type, bytes_);
}

bool CResourceUnpack::WriteToFile(const std::wstring& path) const {
  DeleteFileW(path.c_str());
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes_.data, static_cast<DWORD>(bytes_.size), &written, nullptr) &&
                  written == bytes_.size;
  CloseHandle(file);
  return ok;
}

bool CResourceUnpack::ExtractCabinetToTemp(std::wstring& outFolder) const {
  std::wstring folder;
  if (bytes_.data == nullptr || !NewTempPath(folder) || !win::CreateFolderTree(folder)) return false;
  if (!ExtractCabinet(bytes_, folder)) {
    DeleteFolderTree(folder);
    return false;
  }
  outFolder = folder;
  return true;
}

bool FindBaseLibraryPath(wchar_t* buffer, size_t capacity) {
  CResourceUnpack unpack;
  if (!unpack.LoadFromResource(kBaseCabinetName, kCabinetType)) return false;
  std::wstring folder;
  if (!unpack.ExtractCabinetToTemp(folder)) return false;
  const std::wstring library = JoinPath(folder, L"Vexabase.so");
  if (!FileExists(library) || buffer == nullptr || capacity <= library.size()) {
    DeleteFolderTree(folder);
    return false;
  }
  std::wcscpy(buffer, library.c_str());
  return true;
}

namespace {

// Collects the staged items and, when the whole archive read back, moves them into
// the install folder.
class CUnzipCallback : public IExtractCallback {
 public:
  CUnzipCallback(const std::wstring& installFolder, const std::wstring& stagingFolder, UnpackRecord& record)
      : install_(installFolder), staging_(stagingFolder), record_(record) {}
  int OnBegin(const std::wstring&, const std::wstring&) override { return 0; }
  int OnItemStart(std::uint32_t, std::uint32_t, const std::wstring&, bool) override { return 0; }
  int OnItemDone(std::uint32_t, std::uint32_t, const std::wstring& path, bool isFolder) override {
    if (!isFolder) files_.push_back(path);
    return 0;
  }
  int OnEnd(bool success) override {
    moved_ = success && MoveAll();
    DeleteFolderTreeOrDefer(staging_);
    return 0;
  }
  bool Moved() const { return moved_; }

 private:
  void NoteFolders(const std::wstring& target) {
    // Parents first, so that a removal can go backwards.
    std::vector<std::wstring> missing;
    for (std::wstring f = ParentFolder(target); f.size() > install_.size() && !FolderExists(f); f = ParentFolder(f))
      missing.push_back(f);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) record_.newFolders.push_back(*it);
  }
  bool MoveAll() {
    // Each replaced file with the name its old file was set aside under.
    std::vector<std::pair<std::wstring, std::wstring>> replaced;
    bool ok = true;
    for (const std::wstring& path : files_) {
      const std::wstring target = JoinPath(install_, path);
      NoteFolders(target);
      std::wstring aside;
      if (!CreateFolderTree(ParentFolder(target)) || !MoveSettingAside(JoinPath(staging_, path), target, aside)) {
        ok = false;
        break;
      }
      if (aside.empty()) record_.newFiles.push_back(target);
      else replaced.emplace_back(target, aside);
    }
    if (!ok) {
      // A move failed part of the way (a full disk, a place that cannot be written): the
      // files already replaced get their old selves back, so that the folder does not hold
      // a client of two versions that counts as installed. The new files go with the record.
      for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
        MoveFileExW(it->second.c_str(), it->first.c_str(), MOVEFILE_REPLACE_EXISTING);
      return false;
    }
    for (const auto& [target, aside] : replaced)
      if (!DeleteFileW(aside.c_str()) && FolderExists(aside)) DeleteFolderTree(aside);
    return true;
  }

  std::wstring install_, staging_;
  UnpackRecord& record_;
  std::vector<std::wstring> files_;
  bool moved_ = false;
};

}  // namespace

bool CUnpacker::StageUnpacker() {
  std::lock_guard<std::mutex> hold(lock_);
  staged_ = true;
  return true;
}

bool CUnpacker::IsStaged() const {
  std::lock_guard<std::mutex> hold(lock_);
  return staged_;
}

bool CUnpacker::UnpackPayload(const std::wstring& installFolder, UnpackRecord* record) {
  std::lock_guard<std::mutex> hold(lock_);
  UnpackRecord local;
  UnpackRecord& made = record ? *record : local;
  made.installFolder = installFolder;
  CResourceUnpack payload;
  std::wstring staging;
  bool ok = staged_ && payload.LoadFromResource(kPayloadName, kPayloadType) && NewTempPath(staging);
  if (ok) {
    made.madeFolder = !FolderExists(installFolder);
    ok = CreateFolderTree(installFolder);
  }
  if (ok) {
    CUnzipCallback callback(installFolder, staging, made);
    ok = ExtractArchive(payload.Bytes().data, payload.Bytes().size, staging, callback) == 0 && callback.Moved();
    if (FolderExists(staging)) DeleteFolderTree(staging);
    // A failure leaves nothing of this run behind.
    if (!ok) RemoveUnpacked(made);
  }
  staged_ = false;
  return ok;
}

bool CUnpacker::VerifyPayload(std::uint64_t* bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  CResourceUnpack payload;
  return payload.LoadFromResource(kPayloadName, kPayloadType) &&
         VerifyArchive(payload.Bytes().data, payload.Bytes().size, bytes);
}

void CUnpacker::ReleaseUnpacker() {
  std::lock_guard<std::mutex> hold(lock_);
  staged_ = false;
}

}  // namespace setup
