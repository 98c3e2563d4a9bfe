// The staged copy of imported device pictures and the wait for their upload.
#include "albums/import_copier.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/file_util.h"
#include "foundation/log_writer.h"
#include "foundation/path_util.h"
#include "photo/picture_files.h"
#include "win/file.h"
#include "win/gdiplus.h"
#include "win/text.h"
#include "win/time.h"

namespace skydesk {

namespace {

constexpr const wchar_t* kStagingName = L"ImportPic-5aaf3ed0";
constexpr DWORD kCopyBuffer = 1048576;
// A picture fetched from a device, beside the staged copies (no picture is named so).
constexpr const wchar_t* kFetchName = L".fetching";

// Whether two files hold the same bytes.
bool SameFileBytes(const CString& a, const CString& b) {
  std::ifstream first(std::filesystem::path(win::WideToUtf8(a.view())), std::ios::binary);
  std::ifstream second(std::filesystem::path(win::WideToUtf8(b.view())), std::ios::binary);
  if (!first || !second) return false;
  return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

// The picture's bytes, exactly as many as the scan found; false on a read error or any other
// count.
bool ReadWholePicture(const ImportPicItem& item, std::string& bytes) {
  if (item.size == 0 || item.size > static_cast<uint64_t>(CImportPicTarget::kMaxSize)) return false;
  HANDLE in = OpenFileForRead(item.source);
  if (in == INVALID_HANDLE_VALUE) return false;
  bytes.assign(static_cast<size_t>(item.size) + 1, '\0');
  size_t got = 0;
  bool ok = true;
  for (;;) {
    DWORD read = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - got, kCopyBuffer));
    if (!ReadFile(in, bytes.data() + got, want, &read, nullptr)) {
      ok = false;
      break;
    }
    got += read;
    if (read == 0 || got == bytes.size()) break;
  }
  CloseHandle(in);
  bytes.resize(got);
  return ok && got == item.size;
}

void SetPictureFileTime(const CString& path, const FILETIME& written) {
  if (written.dwLowDateTime == 0 && written.dwHighDateTime == 0) return;
  HANDLE file = CreateFileW(path.GetString(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
}

}  // namespace

void CImportPicCopier::Configure(IImportScan* scan, IImportEngine* engine, CLogWriter* log, const CString& appDataDir) {
  scan_ = scan;
  engine_ = engine;
  log_ = log;
  appDataDir_ = appDataDir;
}

void CImportPicCopier::Log(const CString& line) {
  if (log_) log_->Write(0, L"%s", line.GetString());
}

void CImportPicCopier::Reset() {
  mode_ = kModeNone;
  queue_.clear();
  waiting_.clear();
  moves_.clear();
  uploadedPaths_.clear();
  attempts_.clear();
  queued_ = copied_ = uploaded_ = remaining_ = 0;
  copiedBytes_ = uploadedBytes_ = 0;
}

bool CImportPicCopier::Enqueue(IBackupFolderCallback* callback, const std::vector<CString>& sources, int mode,
                               HWND owner) {
  if (!scan_) return false;
  // The pictures must fit into the space left in the cloud, not the space used.
  const uint64_t limit = engine_ ? engine_->GetFreeSpace() : 0;
  callback_ = callback;
  mode_ = mode;
  uint64_t total = 0;
  for (const CString& source : sources) {
    for (const ImportPicItem& item : scan_->Items()) {
      if (item.source == source) {
        total += item.size;
        queue_.push_back(item);
        break;
      }
    }
  }
  if (total <= limit) {
    queued_ = remaining_ = static_cast<int>(queue_.size());
    copied_ = 0;
    return true;
  }
  ImportSpacePrompt prompt;
  prompt.onePicture = queue_.size() == 1;
  if (prompt.onePicture) prompt.onlyName = queue_.front().namePath;
  prompt.totalSize = total;
  queue_.clear();
  if (prompt_) prompt_(owner, prompt);
  return false;
}

int CImportPicCopier::Run() {
  if (!scan_ || scan_->StopRequested()) return 0;
  if (scan_->DeviceGone()) {
    ImportPicResult result;
    result.CopyToLocalRet = ImportPicResult::kDeviceGone;
    if (callback_) callback_->OnCopyResult(result);
    return 0;
  }
  return CopyAll();
}

int CImportPicCopier::CopyAll() {
  PrepareStagingFolder();
  while (!queue_.empty() && !scan_->StopRequested()) {
    ImportPicItem item = queue_.front();
    queue_.pop_front();
    if (CopyToLocalSingleFile(item)) {
      ++copied_;
      continue;
    }
    int& tries = attempts_[item.namePath];
    ++tries;
    if (tries < kMaxAttempts) {
      queue_.push_back(item);
    } else {
      CString line;
      line.Format(L"CopyToLocalSingleFile dropped strPath = %s after %d failed copies", item.namePath.GetString(), tries);
      Log(line);
    }
  }
  const bool goOn = ReportCopyResult();
  if (goOn) WaitForUploads();
  return goOn ? 1 : 0;
}

void CImportPicCopier::PrepareStagingFolder() {
  staging_ = JoinPath(appDataDir_.IsEmpty() ? GetAppDataDir(false) : appDataDir_, kStagingName);
  if (IsDirectory(staging_)) DeleteDirectoryTree(staging_);
  if (!IsDirectory(staging_)) EnsureFolderOfPath(staging_, true);
}

bool CImportPicCopier::ReportCopyResult() {
  ImportPicResult result;
  result.nCopyToLocalPicCount = copied_;
  bool goOn = false;
  if (scan_->StopRequested()) {
    result.CopyToLocalRet = ImportPicResult::kStopped;
  } else if (scan_->DeviceGone()) {
    result.CopyToLocalRet = ImportPicResult::kDeviceGone;
  } else if (copied_ > 0 && copiedBytes_ > 0) {
    result.CopyToLocalRet = ImportPicResult::kCopied;
    result.nCopyToLocalSize = static_cast<int64_t>(copiedBytes_);
    goOn = true;
  } else {
    result.CopyToLocalRet = ImportPicResult::kNothingCopied;
  }
  if (callback_) callback_->OnCopyResult(result);
  return goOn;
}

bool CImportPicCopier::CopyToLocalSingleFile(const ImportPicItem& item) {
  CImportPicTarget& target = scan_->Target();
  const CString name = target.BuildPictureName(&item, mode_ == kModeReencode ? CImportPicTarget::kReencoded
                                                                             : CImportPicTarget::kPlain);
  const int slash = name.Find(L'/');
  const CString stagedName = slash >= 0 ? name.Mid(slash + 1) : name;
  const CString staged = CombinePath(staging_, stagedName);
  bool ok = false;
  if (!FileInfoExists(staged)) {
    // The copy reads a local file: a picture of a device without a mount is fetched first.
    ImportPicItem readable = item;
    readable.source = scan_->LocalSource(item, CombinePath(staging_, kFetchName));
    if (readable.source.IsEmpty()) ok = false;
    else if (mode_ == kModeReencode) ok = ReencodeCopy(readable, staged);
    else if (mode_ == kModeCopy) ok = StreamCopy(readable, staged);
    if (!readable.source.IsEmpty() && readable.source != item.source) DeleteFileForce(readable.source);
  }
  CString line;
  line.Format(L"CopyToLocalSingleFile strPath = %s, bRet = %d", item.namePath.GetString(), ok ? 1 : 0);
  Log(line);
  if (ok) {
    const CString finalPath = CombinePath(target.TargetFolder(), name);
    moves_.push_back(ImportPicMove{item.written, staged, GetParentPath(finalPath)});
    waiting_.push_back(ImportPicUpload{QueryFileSize(staged), finalPath, item.source});
  }
  return ok;
}

bool CImportPicCopier::StreamCopy(const ImportPicItem& item, const CString& path) {
  if (!EnsureFolderOfPath(path, false)) return false;
  HANDLE in = OpenFileForRead(item.source);
  if (in == INVALID_HANDLE_VALUE) return false;
  HANDLE out = CreateFileW(path.GetString(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    return false;
  }
  auto buffer = std::make_unique<BYTE[]>(kCopyBuffer);
  uint64_t written = 0;
  for (;;) {
    std::fill(buffer.get(), buffer.get() + kCopyBuffer, BYTE{0});
    DWORD read = 0;
    // A device that goes away mid-copy fails the read: what was copied is deleted below.
    if (!ReadFile(in, buffer.get(), kCopyBuffer, &read, nullptr)) break;
    DWORD put = 0;
    const bool wrote = read == 0 || (WriteFile(out, buffer.get(), read, &put, nullptr) && put == read);
    written += put;
    if (!wrote || read < kCopyBuffer) {
      SetFileTime(out, nullptr, nullptr, &item.written);
      break;
    }
  }
  CloseHandle(out);
  CloseHandle(in);
  if (written == item.size) {
    copiedBytes_ += item.size;
    return true;
  }
  DeleteFileForce(path);
  return false;
}

bool CImportPicCopier::ReencodeCopy(const ImportPicItem& item, const CString& path) {
  if (!EnsureFolderOfPath(path, false)) return false;
  // The picture is read whole before it is decoded: the decoder fills what a read that broke
  // off left out with grey and calls the picture good.
  std::string bytes;
  if (!ReadWholePicture(item, bytes)) return false;
  std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromBytes(bytes.data(), bytes.size()));
  bytes = std::string();
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok) return false;
  Gdiplus::Bitmap* raw = picture.release();
  ApplyExifOrientation(raw, item.source);
  picture.reset(raw);
  const int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
  if (w == 0 || h == 0) return false;
  if (w <= kMaxSide && h <= kMaxSide) return StreamCopy(item, path);
  int nw = kMaxSide, nh = kMaxSide;
  if (w >= h) {
    const float factor = static_cast<float>(kMaxSide) / static_cast<float>(w);
    nh = static_cast<int>(static_cast<float>(h) * factor);
  } else {
    const float factor = static_cast<float>(kMaxSide) / static_cast<float>(h);
    nw = static_cast<int>(static_cast<float>(w) * factor);
  }
  auto reduced = OnWhite(picture.get(), std::max(1, nw), std::max(1, nh));
  CLSID jpeg{};
  if (!reduced || GetEncoderClsid(L"image/jpeg", &jpeg) < 0) return false;
  if (reduced->Save(path.GetString(), &jpeg) != Gdiplus::Ok || !FileInfoExists(path)) {
    // What was written of it goes, so that the next try can stage the picture again.
    DeleteFileForce(path);
    return false;
  }
  copiedBytes_ += QueryFileSize(path);
  SetPictureFileTime(path, item.written);
  return true;
}

void CImportPicCopier::MoveStagedFiles() {
  std::stable_sort(moves_.begin(), moves_.end(), [](const ImportPicMove& a, const ImportPicMove& b) {
    return CompareFileTime(&a.written, &b.written) < 0;
  });
  for (const ImportPicMove& move : moves_) {
    if (!IsDirectory(move.destinationFolder)) EnsureFolderOfPath(move.destinationFolder, true);
    const CString finalPath = CombinePath(move.destinationFolder, GetFileNameEx(move.stagedPath, true));
    // Never over a file of the mirror: one of that name is not in the cloud (the filter
    // offered the picture), so it may be the only copy of another picture. The mirror may
    // lie on another disk than the staging folder.
    if (MoveFileExW(move.stagedPath.GetString(), finalPath.GetString(), MOVEFILE_COPY_ALLOWED)) continue;
    if (FileInfoExists(finalPath) && SameFileBytes(move.stagedPath, finalPath)) {
      // This picture, left there by an earlier import: the engine uploads that file.
      DeleteFileForce(move.stagedPath);
      continue;
    }
    CString line;
    line.Format(L"MoveStagedFiles: %s not moved to %s (%s)", move.stagedPath.GetString(), finalPath.GetString(),
                FileInfoExists(finalPath) ? L"another file of that name is there" : L"the move failed");
    Log(line);
    // Out of the wait and the counts: what stands at its path is not this picture.
    auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                                [&](const ImportPicUpload& upload) { return upload.finalPath == finalPath; });
    if (waiting != waiting_.end()) DropWaiting(waiting);
  }
}

std::vector<ImportPicUpload>::iterator CImportPicCopier::DropWaiting(std::vector<ImportPicUpload>::iterator upload) {
  --copied_;
  --remaining_;
  copiedBytes_ -= std::min(copiedBytes_, upload->size);
  return waiting_.erase(upload);
}

void CImportPicCopier::WaitForUploads() {
  MoveStagedFiles();
  if (engine_ && engine_->IsSyncPaused()) {
    // The engine uploads nothing while the client's sync is paused.
    Log(L"WaitForUploads: sync was paused, resumed for the upload");
    engine_->ResumeSync();
  }
  const ULONGLONG start = GetTickCount64();
  ULONGLONG lastProgress = start;
  ImportPicProgress progress;
  const CString folder = scan_->Target().TargetFolder();
  for (;;) {
    // A wait with nothing left to follow (every picture taken out by the moves) still ends
    // with its final report below, so that the dialog leaves its importing view.
    if (scan_->StopRequested()) break;
    std::vector<ImportEngineEntry> entries;
    bool moved = false;
    if (engine_ && engine_->ListFolder(folder, entries)) {
      std::map<CString, const ImportEngineEntry*> byPath;
      for (const ImportEngineEntry& e : entries) byPath[e.localPath] = &e;
      bool stopped = false;
      for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (scan_->StopRequested()) {
          stopped = true;
          break;
        }
        auto found = byPath.find(it->finalPath);
        if (found == byPath.end()) {
          if (FileInfoExists(it->finalPath)) {
            ++it;
            continue;
          }
          // Gone from the mirror before it was uploaded: out of the counts.
          it = DropWaiting(it);
          moved = true;
        } else if (found->second->state == 2 || found->second->state == 10) {
          uploadedPaths_.push_back(it->finalPath);
          ++uploaded_;
          --remaining_;
          uploadedBytes_ += found->second->size;
          if (callback_) callback_->OnPictureUploaded(it->source);
          it = waiting_.erase(it);
          moved = true;
        } else {
          ++it;
        }
      }
      if (stopped) break;
      if (callback_) {
        progress = ImportPicProgress{0, static_cast<int64_t>(uploadedBytes_), remaining_, engine_->GetStatusTime(true)};
        callback_->OnBackupProgress(progress);
      }
    }
    if (moved) lastProgress = GetTickCount64();
    const bool stalled = GetTickCount64() - lastProgress >= stallMs_;
    if (uploadedBytes_ < copiedBytes_ && !stalled) {
      Sleep(kPollMs);
      continue;
    }
    if (stalled) {
      CString line;
      line.Format(L"WaitForUploads: no progress for %u ms, %d pictures not uploaded", static_cast<unsigned>(stallMs_),
                  remaining_);
      Log(line);
    }
    if (callback_) {
      progress = ImportPicProgress{1, static_cast<int64_t>(uploadedBytes_), uploaded_,
                                   static_cast<DWORD>((GetTickCount64() - start) / 1000)};
      callback_->OnBackupProgress(progress);
    }
    break;
  }
}

void CImportPicCopier::Cleanup() {
  for (const ImportPicMove& move : moves_)
    if (FileInfoExists(move.stagedPath)) DeleteFileForce(move.stagedPath);
  if (!staging_.IsEmpty() && IsDirectory(staging_)) DeleteDirectoryTree(staging_);
  for (const CString& path : uploadedPaths_)
    if (FileInfoExists(path)) DeleteFileForce(path);
}

int CImportPicCopier::PauseSyncWhileImporting(int flag) {
  if (engine_) {
    if (flag) engine_->PauseSync();
    else engine_->ResumeSync();
  }
  return 1;
}

uint64_t CImportPicCopier::QueryFileSize(const CString& path) {
  if (path.IsEmpty()) return UINT64_MAX;
  HANDLE file = CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return UINT64_MAX;
  LARGE_INTEGER size{};
  const BOOL ok = GetFileSizeEx(file, &size);
  CloseHandle(file);
  return ok ? static_cast<uint64_t>(size.QuadPart) : UINT64_MAX;
}

}  // namespace skydesk
