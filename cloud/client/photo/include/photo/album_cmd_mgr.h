// The photo API command manager: the one process-wide object through which skydesk talks to
// the photo albums of the cloud service. A caller (the album controller) calls a request
// operation on its own thread; the operation builds one JSON command with a new sequence
// number, hands it to the worker "AlbumMgr.Cmd" and starts its HTTP task on the manager's own
// binding of the HTTP library. When the task ends, the worker runs the command's reply
// handler, which posts a reply record (photo/album_records.h) to the notify window with the
// message number the caller chose: the record is handed to PostedRecords<its type> and
// wParam carries its number, which the window takes back (a number it was not handed gives
// nothing).
//
//   request (caller) --5122--> in flight (worker) --3025 task ended--> handler --PostMessage--> window
//                                                 --5123 cancel------> released, nothing posted
//
// Every command ends in RemoveCommand (task released, command deleted), after its handler or
// its cancel; a command whose task never ends stays in flight.
#pragma once
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "commands/cloud_cmd_json.h"
#include "foundation/album_transfer_api.h"
#include "foundation/posted_records.h"
#include "foundation/sync_file.h"
#include "foundation/sign_request.h"
#include "foundation/thread.h"
#include "mfc/cstring.h"
#include "photo/album_records.h"
#include "photo/picture_backup_link.h"
#include "photo/thread_msg_queue.h"
#include "request/http_binding.h"
#include "win/types.h"

namespace skydesk {

// Messages of the worker queue.
enum AlbumMgrMessage : uint32_t {
  kAlbumMsgSchedule = 275,      // run the transfer scheduling step (WM_TIMER's number)
  kAlbumMsgCommandDone = kJsonCmdFinishedEvent,  // value: the ended HTTP task's id
  kAlbumMsgReset = 5121,        // reset the transfers
  kAlbumMsgAddCommand = 5122,   // data: a new in-flight command
  kAlbumMsgCancel = 5123,       // data: a heap set of sequence numbers
};

// Command ids of the photo API (GetAlbumCmdMethodName names them).
enum AlbumCmdId : int {
  kAlbumCreate = 1, kAlbumGetList = 2, kAlbumEdit = 3, kAlbumGetCover = 4, kPhotoGetThumb = 5,
  kAlbumDisband = 6, kAlbumEditCover = 7, kPhotoGetList = 10, kPhotoRecycle = 11, kPhotoCopy = 12,
  kPhotoDumpFromAll = 13, kAlbumDumpFromPan = 14, kAllDumpFromPan = 20, kAllGetThumb = 53,
  kAllRecycleByNid = 54, kAllRecycle = 55, kMemberQuit = 60, kAlbumGetHots = 61, kMemberApplyJoin = 62,
  kAllGetBgsp = 70, kAllGetGlobalList = 71, kAllGetIncrList = 72,
};

// Copy sources of CopyPhotos.
constexpr int kCopyFromNetDisk = 4;

// Service numbers the album code tells apart.
constexpr int kErrThumbSave = 1;        // the thumbnail could not be written whole
constexpr int kErrThumbCreate = 2;      // the thumbnail file could not be created
constexpr int kErrCopyAlreadyThere = 80558;  // a copy whose photo the album already holds
constexpr int kErrReplyUnreadable = 60001;

// Where the manager finds its library, folders and account; the program sets them after
// login (Configure), tests point them at temporary folders.
struct AlbumMgrSettings {
  CString httpLibraryPath;  // empty: "VexaNetUL.so" beside the program or above it
  CString appDataDir;       // empty: the client's per-user data folder
  CString cacheRoot;        // empty: the data folder (the default of CacheRootPath)
  CString accountId;
  CString apiHost;          // the photo API host
  // The fixed picture that stands for the cover of the service's own album (type 4).
  CString specialCoverUrl;
  // The signed-in session's transfer key (32 characters) and IV (16), for the blocks.
  std::string transferKey;
  std::string transferIv;
  // The channel id the program was started with ("/pid="), sent with picture-backup uploads.
  CString channelId;
};


class CCloudCmdAlbumMgr : public CMyThread, public IJsonCmdHost, public IAlbumTransferApi {
 public:
  // The process-wide manager, made on first use (not initialised).
  static CCloudCmdAlbumMgr& Instance();

  CCloudCmdAlbumMgr();
  ~CCloudCmdAlbumMgr() override;

  void Configure(const AlbumMgrSettings& settings);
  // A library object not owned by a module (tests); the manager does not free it.
  void AttachHttpLibrary(IHttpLibrary* library);

  // Remembers the window that receives the reply records and the progress report, and
  // starts the worker once (a later Start only replaces window and message).
  void Start(HWND notifyWindow, UINT progressMessage);
  // Nothing is posted to `notifyWindow` once this returns (a post under way has ended), so
  // its owner can free what is queued for it and destroy it.
  void DetachWindow(HWND notifyWindow);
  // Makes the manager uninitialised (the next request initialises it again and sends the
  // one-time import again) and ends the worker.
  int Stop() override;
  bool IsInitialised() const { return initialised_.load(); }

  // Cancels the in-flight commands with these numbers; they post no record.
  void CancelRequests(const std::set<uint32_t>& sequences);

  CString GetFileCacheFolder();
  CString GetThumbFolder();
  // "<thumb folder>/<size>/<last two of hash>/<hash>.Vexacache"; size "256_256" when empty.
  // Empty when the hash or size would name anything but a file of that folder (a separator,
  // "." or "..").
  CString GetThumbPath(const CString& hash, const CString& size);
  static CString GetAlbumCmdMethodName(int id);

  // ---- album commands (their records: AlbumListReply, AlbumActionReply, CoverReply) ----
  uint32_t GetAlbumList(UINT message);
  uint32_t CreateAlbum(UINT message, const CString& name, const CString& intro, uint32_t type, uint32_t join);
  uint32_t EditAlbum(UINT message, const CString& xid, const CString& name, const CString& intro, uint32_t type,
                     uint32_t join);
  uint32_t DisbandAlbum(UINT message, const CString& xid);
  uint32_t GetCover(UINT message, const CString& xid, const CString& size);
  uint32_t EditCover(UINT message, const CString& xid, const CString& nid);

  // ---- photo commands (PhotoListReply, ThumbReply, PhotoCopyReply, PhotoRecycleReply) ----
  uint32_t GetPhotoList(UINT message, const CString& xid, uint32_t start, uint32_t count);
  uint32_t GetThumb(UINT message, const CString& xid, const CString& nid, const CString& size, int type,
                    const CString& path);
  uint32_t CopyPhotos(UINT message, const CString& destXid, const std::vector<CString>& nids, const CString& srcXid,
                      int kind);
  uint32_t RecyclePhotos(UINT message, const std::vector<CString>& nids, const CString& xid);
  uint32_t RecycleAllPhotos(UINT message, const std::vector<CString>& nids, const CString& srcXid);

  // ---- all-photos space and hot albums (AllPhotoListReply, BgspReply, RecycleReply) ----
  uint32_t ReqDumpPanToAllPhoto();
  uint32_t ReqGetBgsp(UINT message);
  uint32_t ReqAllGetGlobal(UINT message, const CString& bgsp, const CString& nid);
  uint32_t ReqAllGetGlobalIncr(UINT message, const CString& bgsp, const CString& nid);
  uint32_t ReqGetHots(UINT message);
  uint32_t ReqQuitAblum(UINT message, const CString& xid);
  uint32_t ReqApplyJoin(UINT message, const CString& xid);

  // ---- photo transfers (records: TransferProgress, DownloadDoneNotice, PhotoCopyItem) ----
  // Queues the download of a photo to "<folder>/<name>" (the file cache folder when the
  // folder is empty); the task's tag, 0 when the name is no plain file name.
  uint32_t AddDownload(UINT message, const CString& xid, const CString& nid, const CString& folder,
                       const CString& name, uint64_t size);
  // Queues the upload of a local picture into the album (the all-photos space for an empty
  // xid); the task's tag, 0 when the file cannot be read.
  uint32_t AddUpload(UINT message, const CString& xid, const CString& localPath);
  // Cancels every transfer (their requests too) and clears the counters.
  int ResetTransfers();
  // The picture backup while it runs (null: not linked); the manager does not own it.
  void SetPictureBackupLink(IPictureBackupLink* link);
  // For tests: the worker's transfer lists and the upload slots in use.
  size_t UploadCountForTest();
  size_t DownloadCountForTest();
  // The tags of the uploads in the list, in the order they were added.
  std::vector<uint32_t> UploadTagsForTest();

  // The xid of the service's own album (type 4), remembered from the last album list.
  CString GetSpecialAlbumXid();

  // ---- services to the commands (any thread) ----
  IHttpTask* CreateHttpTask() override;
  void Post(UINT id, WPARAM data, LPARAM value) override;
  void DumpProtocol(int id, const char* data, uint32_t length) override;

  // ---- IAlbumTransferApi (worker thread) ----
  bool IsStopping() override { return !IsRunning(); }
  CString GetCacheFolder() override { return GetFileCacheFolder(); }
  void AddTaskTotals(const CloudFileRecord& record) override;
  void AddFinishedBytes(const CloudFileRecord& record) override;
  void OnTaskResult(::CSyncFile* task, int category, int code, const CString& message) override;
  BlockCache& GetBlockCache() override { return blockCache_; }
  std::string GetTransferKey() override { return settings_.transferKey; }
  std::string GetTransferIv() override { return settings_.transferIv; }
  int GetUploadSpeed() override;
  CLogWriter* GetLog() override { return nullptr; }
  DWORD RequestDownloadInfo(const CString& albumId, const CString& nodeId) override;
  DWORD RequestBlockList(const CString& fileHash, const CString& nodeId, const CString& token,
                         const CString& hosts) override;
  DWORD RequestBlock(const CString& path, const CString& blockHash, const CString& blockToken,
                     const CString& application, bool compressed, const CString& hosts) override;
  DWORD RequestUploadAddress(const CloudFileRecord& record, const CString& albumId) override;
  DWORD RequestBlockCompare(const CloudFileRecord& record, const std::vector<BlockInfo>& blocks,
                            const CString& token) override;
  DWORD UploadBlock(const CString& tid, const CString& blockKey, const BlockInfo& block, const BYTE* data,
                    std::uint32_t length, bool compressed) override;
  DWORD CommitUpload(const CString& tid) override;
  DWORD AddUploadedFile(const CloudFileRecord& record, const CString& token, const CString& extraToken,
                        const CString& albumId) override;
  DWORD UploadSmallFile(const CloudFileRecord& record, const CString& token, bool compressed, const BYTE* data,
                        std::uint32_t length) override;

  // The compact JSON block list of Upload.request (members in name order, a line feed at
  // the end, "boffset" as its low 32 bits).
  static std::string BlockListBody(const std::vector<BlockInfo>& blocks);

  // For tests: commands handed to the worker and not yet ended or cancelled.
  size_t InFlightCountForTest() const { return inFlightCount_.load(); }
  size_t QueueSizeForTest() const { return queue_.Size(); }

 private:
  struct InFlight {
    uint32_t sequence = 0;
    std::unique_ptr<CCloudCmdJson> command;
  };
  // One request as the operations describe it.
  struct CmdRequest {
    int id = 0;
    UINT message = 0;
    CSignRequest query{};
    CSignRequest form{};
    bool post = false;
    std::map<CString, CString> kept{};  // values for the handler only, not sent
  };

  // One transfer task with what the manager keeps of it.
  struct Transfer {
    std::unique_ptr<::CSyncFile> task;
    uint32_t tag = 0;
    UINT message = 0;
    CString xid;
    CString localPath;
    bool started = false;
  };
  // A transfer request as the tasks make them.
  struct TransferRequest {
    int id = 0;
    CString host{};  // empty: the photo API host
    CSignRequest cookies{}, form{}, query{};
    std::string body{};
    bool hasBody = false;
  };

  int Run() override;
  bool Init();
  uint32_t SendTransferCmd(TransferRequest& request);
  void ScheduleTransfers();
  void StartTransfer(std::list<Transfer>& list, Transfer& transfer);
  void ParseTransferReply(const InFlight& entry);
  void RouteTransferReply(::CCloudCmdJson& finished);
  // After a task was handed a reply or started: one that neither ended nor waits for any
  // answer has stopped for good; it fails and gives its slot back.
  void FailIfStalled(uint32_t tag);
  void FinishTransfer(std::list<Transfer>& list, std::list<Transfer>::iterator it, int category, int code,
                      const CString& message);
  void PostUploadDone(const Transfer& transfer, const CloudFileRecord& record, const CString& xid,
                      const CString& nid, int code, const CString& message);
  void ReportProgress();
  void OnResetTransfers();
  std::list<Transfer>* ListOf(uint32_t tag, std::list<Transfer>::iterator* out);
  CString HostOf(const CString& hosts);
  uint32_t Send(CmdRequest& request);
  uint32_t Hand(std::unique_ptr<CCloudCmdJson> command);
  CString GetCmdName(int id) override { return GetAlbumCmdMethodName(id); }
  bool GetLibraryValue(const char* name, int* value) override;

  // Worker side.
  void OnCommandDone(int taskId);
  void OnCancel(std::set<uint32_t>* sequences);
  void RemoveCommand(std::list<InFlight>::iterator it);
  void DrainQueue();
  void HandleReply(const InFlight& entry);
  // Posts `id` to the notify window; false when there is none or the post failed.
  bool PostToWindow(UINT message, std::uintptr_t id);
  // Hands the record to PostedRecords<Record> and posts its number in wParam; the receiver
  // takes it back by that number. A post that failed takes it back here.
  template <class Record>
  void PostRecord(UINT message, std::unique_ptr<Record> record) {
    const std::uintptr_t id = PostedRecords<Record>::Hand(std::move(record));
    if (!PostToWindow(message, id)) PostedRecords<Record>::Take(id);
  }
  // The thumbnail or cover body to `path` through "<path>.tmp"; false with errNo/errmsg set
  // when it could not be written.
  bool StoreThumb(const CString& path, const HttpTaskResult& info, int& errNo, CString& errmsg);

  void ParseGetAlbumList(const InFlight& entry);
  void ParseAlbumAction(const InFlight& entry);
  void ParseGetCover(const InFlight& entry);
  void ParseEditCover(const InFlight& entry);
  void ParseGetPhotoList(const InFlight& entry);
  void ParseGetThumb(const InFlight& entry);
  void ParseCopyPhotos(const InFlight& entry);
  void ParseRecyclePhotos(const InFlight& entry);
  void ParseRecycle(const InFlight& entry);
  void ParseDumpPanToAllPhoto(const InFlight& entry);
  void ParseGetBgsp(const InFlight& entry);
  void ParseAllGetGlobal(const InFlight& entry);
  void ParseGetHots(const InFlight& entry);

  std::recursive_mutex initLock_;
  std::recursive_mutex sendLock_;  // a command started before it is handed over, with Post
  AlbumMgrSettings settings_;
  cloudreq::CVexaNetULLoader loader_;
  std::atomic<bool> initialised_{false};
  std::atomic<bool> importRequested_{false};
  std::atomic<HWND> notify_{nullptr};
  std::mutex postLock_;  // a post to the notify window against DetachWindow
  std::atomic<UINT> progressMessage_{0};
  std::atomic<bool> protocolDump_{false};  // read by the library's threads (DumpProtocol)
  CString libraryPath_, dumpFolder_, fileCacheFolder_, thumbFolder_;
  CThreadMsgQueue queue_;
  std::list<InFlight> inFlight_;  // worker only
  std::atomic<size_t> inFlightCount_{0};
  std::atomic<uint32_t> sequence_{0};
  std::mutex specialLock_;
  CString specialAlbumXid_;

  // Transfers: the lists are changed on the worker and by AddUpload/AddDownload, always
  // under transferLock_, which is never held across a request, a hash or a post.
  std::mutex transferLock_;
  std::list<Transfer> downloads_, uploads_;
  int succeeded_ = 0, added_ = 0;
  uint64_t totalBytes_ = 0, finishedBytes_ = 0;
  std::atomic<IPictureBackupLink*> backup_{nullptr};
  BlockCache blockCache_;
  // Upload hosts by upload token and by transfer id (worker only).
  std::map<CString, CString> hostByToken_, hostByTid_;
  // What a reply needs of its request: the upload token of a block list, the node asked for.
  std::map<uint32_t, CString> tokenBySequence_, nodeBySequence_;
  // The transfer whose task the worker is calling (its requests belong to it), or null.
  Transfer* current_ = nullptr;
};

}  // namespace skydesk
