// The device import's copy: the chosen pictures are copied from the device into a staging
// folder ("ImportPic-5aaf3ed0" in the data folder), re-encoded to at most 1600 pixels on the
// longer side (mode 1, names with "_M") or byte for byte (mode 2), moved into the mirror
// folder of the target (import_target.h), where the engine uploads them, and followed until
// the engine has them in the cloud. A move never replaces a file of the mirror: a picture
// whose name is taken there by other bytes stays out of the wait and the counts. Results and progress go to the import dialog's callback.
//
//   Reset --> Enqueue (queued, or the space prompt) --> Run: staging emptied, copies (a
//   picture that fails goes to the back of the queue, dropped after its third failure),
//   OnCopyResult, moves, upload wait (OnPictureUploaded, OnBackupProgress) --> Cleanup
//
// The upload wait runs with the client's sync going (a paused sync would upload nothing)
// and ends, with its final report, when nothing moved for kUploadStallMs.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "albums/import_records.h"
#include "albums/import_target.h"
#include "mfc/cstring.h"

class CLogWriter;

namespace skydesk {

struct ImportPicUpload {
  uint64_t size = 0;   // the staged file's size
  CString finalPath;   // the picture's path in the mirror
  CString source;      // the picture towards the dialog
};

struct ImportPicMove {
  FILETIME written{};
  CString stagedPath;
  CString destinationFolder;
};

// What the space prompt shows when the pictures do not fit into the cloud.
struct ImportSpacePrompt {
  int operation = 1;
  int kind = 14;
  CString onlyName;  // the name of the picture when exactly one was chosen
  bool onePicture = false;
  uint64_t totalSize = 0;
};

class CImportPicCopier {
 public:
  enum Mode { kModeNone = 0, kModeReencode = 1, kModeCopy = 2 };
  static constexpr int kMaxSide = 1600;
  static constexpr int kMaxAttempts = 3;
  static constexpr DWORD kPollMs = 500;
  // How long the wait goes on when no picture reaches the cloud and none goes away.
  static constexpr DWORD kUploadStallMs = 10 * 60 * 1000;

  CImportPicCopier() = default;
  // The manager's scan, the engine, the import log ("importpic.log") and the data folder.
  void Configure(IImportScan* scan, IImportEngine* engine, CLogWriter* log, const CString& appDataDir);
  // The dialog's prompt for too little space (the file-operation prompt, kind 14).
  void SetSpacePrompt(std::function<void(HWND owner, const ImportSpacePrompt&)> prompt) { prompt_ = std::move(prompt); }
  void SetUploadStallMs(DWORD ms) { stallMs_ = ms; }

  void Reset();
  bool Enqueue(IBackupFolderCallback* callback, const std::vector<CString>& sources, int mode, HWND owner);
  int Run();
  void Cleanup();
  int PauseSyncWhileImporting(int flag);
  static uint64_t QueryFileSize(const CString& path);

  CString StagingFolder() const { return staging_; }
  int QueuedCount() const { return queued_; }
  int CopiedCount() const { return copied_; }
  int UploadedCount() const { return uploaded_; }
  uint64_t CopiedBytes() const { return copiedBytes_; }
  const std::vector<CString>& UploadedPaths() const { return uploadedPaths_; }

 private:
  int CopyAll();
  void PrepareStagingFolder();
  bool CopyToLocalSingleFile(const ImportPicItem& item);
  bool StreamCopy(const ImportPicItem& item, const CString& path);
  bool ReencodeCopy(const ImportPicItem& item, const CString& path);
  bool ReportCopyResult();
  void MoveStagedFiles();
  // Takes a picture that will not be uploaded out of the wait and the counts.
  std::vector<ImportPicUpload>::iterator DropWaiting(std::vector<ImportPicUpload>::iterator upload);
  void WaitForUploads();
  void Log(const CString& line);

  IImportScan* scan_ = nullptr;
  IImportEngine* engine_ = nullptr;
  CLogWriter* log_ = nullptr;
  CString appDataDir_;
  std::function<void(HWND, const ImportSpacePrompt&)> prompt_;
  DWORD stallMs_ = kUploadStallMs;

  CString staging_;
  int mode_ = kModeNone;
  IBackupFolderCallback* callback_ = nullptr;
  std::deque<ImportPicItem> queue_;
  std::vector<ImportPicUpload> waiting_;
  std::vector<ImportPicMove> moves_;
  std::vector<CString> uploadedPaths_;
  std::map<CString, int> attempts_;
  int queued_ = 0, copied_ = 0, uploaded_ = 0, remaining_ = 0;
  uint64_t copiedBytes_ = 0, uploadedBytes_ = 0;
};

}  // namespace skydesk
