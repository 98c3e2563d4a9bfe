// A scripted stand-in for the photo-album command manager: it keeps cloud files in memory,
// answers the transfer tasks' requests in the order they were made (one at a time, from
// Pump), encrypts and compresses blocks as the service does, stores uploaded blocks, and
// lets a test change answers, corrupt blocks or watch every delivery.
#pragma once
#include <openssl/evp.h>
#include <zlib.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/album_transfer_api.h"
#include "foundation/block_download.h"
#include "foundation/block_upload.h"
#include "foundation/hash.h"

namespace albumfake {

inline std::string Sha1(const std::string& bytes) {
  CString hex = Md5Text(bytes.data(), bytes.size(), 1);
  return win::WideToUtf8(hex.view());
}

// AES-256-CBC with the library's default padding, which adds 1 to 16 bytes: 700 bytes become 704,
// and 16 become 32. The 32 spare bytes leave room for that. The key must hold 32 bytes and the iv
// 16, since only their pointers are passed on.
inline std::string Encrypt(const std::string& key, const std::string& iv, const std::string& plain) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string out(plain.size() + 32, '\0');
  int n = 0, last = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                    reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &last);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<size_t>(n + last));
  return out;
}

inline std::string Deflate(const std::string& plain) {
  uLongf size = compressBound(plain.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 6);
  out.resize(size);
  return out;
}

// size must be at least the unpacked length. Damaged or longer data gives an empty string, which
// UploadBlock then refuses because the hash differs.
inline std::string Inflate(const std::string& packed, size_t size) {
  std::string out(size, '\0');
  uLongf length = size;
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(packed.data()),
                 packed.size()) != Z_OK)
    return std::string();
  out.resize(length);
  return out;
}

// Bytes that do not compress (a simple generator, the same for the same seed).
inline std::string Noise(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // The seed reaches only the low 32 bits, so the state starts nonzero for any seed; from zero the
  // shifts below would yield nothing but zeros.
  unsigned long long x = 0x9E3779B97F4A7C15ull ^ seed;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    bytes[i] = static_cast<char>(x >> 24);
  }
  return bytes;
}

// Bytes that compress well.
inline std::string Text(size_t size) {
  std::string bytes;
  while (bytes.size() < size) bytes += "a line of an album description that repeats. ";
  bytes.resize(size);
  return bytes;
}

// With bytes alone, the block list, hashes and size all follow from the content. The fields size,
// blocks and sparse override the announced size, the list and the served data separately, so that
// a test can make them disagree.
struct CloudFile {
  std::string bytes;
  CString name = L"照片/a.jpg";
  std::int32_t createTime = 1600000000;
  std::int32_t modifyTime = 1650000000;
  DWORD attributes = 0;
  int compress = 1;
  std::int64_t size = -1;  // -1: the size of bytes
  // Block list to answer instead of the one made from bytes (offset, size, hash).
  std::vector<BlockListEntry> blocks;
  // Block data by offset, for files too large to hold (served before bytes).
  std::map<std::int64_t, std::string> sparse;

  // A sparse entry is returned whole and ignores length. Otherwise the part of bytes in range is
  // filled up with zeros: with 1000 bytes held, offset 800 and length 500 give 200 real bytes and
  // 300 zeros. The offset check matters because substr throws past the end.
  std::string Slice(std::int64_t offset, std::uint32_t length) const {
    auto it = sparse.find(offset);
    if (it != sparse.end()) return it->second;
    std::string plain = offset < static_cast<std::int64_t>(bytes.size())
                            ? bytes.substr(static_cast<size_t>(offset), length)
                            : std::string();
    plain.resize(length, '\0');
    return plain;
  }
};

// Category -1 means that no result was reported, which keeps it apart from 0 for success.
struct Result {
  bool done = false;
  int category = -1;
  int code = 0;
  CString message;
  int percent = 0;
};

// Each request method builds its answer at once from the fields below, queues it and returns its
// id; nothing reaches the task until Pump. Changing a field therefore affects later requests, not
// answers already queued. The manager owns the queued commands and deletes a task when it reports
// its result.
class FakeAlbumManager : public IAlbumTransferApi {
 public:
  std::string key = "0123456789abcdef0123456789abcdef";
  std::string iv = "fedcba9876543210";
  CString cacheFolder;
  bool stopping = false;
  int uploadSpeed = 0;
  CLogWriter* log = nullptr;  // the tasks' log, when a test reads it
  int totals = 0;
  int finished = 0;
  std::map<CString, CloudFile> files;  // by node id
  std::set<std::uint32_t> corruptIndexes;  // block indexes served with one byte changed
  std::map<int, std::pair<int, int>> failures;  // command id -> category, code
  std::function<void(const CCloudCmdJson&)> beforeDelivery;
  std::map<int, int> requestCounts;  // command id -> requests made
  std::vector<std::uint32_t> requestedIndexes;  // download blocks asked for, by index
  size_t maxQueued = 0;
  std::map<CSyncFile*, Result> results;

  // Upload side.
  std::set<std::string> committedHashes;   // file hashes the service holds as entries
  std::set<std::string> presentHashes;     // contents it holds but must "add"
  std::set<std::string> storedBlocks;      // block hashes it holds
  std::map<std::uint32_t, std::string> received;  // block index -> plain bytes
  std::vector<bool> compressedFlags;
  std::string smallFile;
  bool smallCompressed = false;
  int compressPermission = 1;
  bool noPrimaryHost = false;

  // ---- driving ----
  // Delivers answers in request order until none is left or the task has its result.
  // A task may reuse the address of a deleted one: its earlier result is dropped.
  void Pump(CSyncFile* task) {
    results.erase(task);
    // results[task] creates the entry, so a task that stops asking without reporting leaves done
    // false and category -1. The check comes before every delivery because a reported task is
    // already deleted and its pointer serves only as a key.
    while (!queue_.empty() && !results[task].done) {
      std::unique_ptr<CCloudCmdJson> command = std::move(queue_.front());
      queue_.pop_front();
      if (beforeDelivery) beforeDelivery(*command);
      if (auto* down = dynamic_cast<CSyncDownloadFile*>(task)) down->OnCommand(*command);
      else if (auto* up = dynamic_cast<CSyncUploadFile*>(task)) up->OnCommand(*command);
    }
  }
  // Commands left when a task ends stay queued and go to the next task pumped; ids keep counting
  // up, so they differ from that task's own.
  size_t Queued() const { return queue_.size(); }

  // ---- IAlbumTransferApi ----
  bool IsStopping() override { return stopping; }
  CString GetCacheFolder() override { return cacheFolder; }
  void AddTaskTotals(const CloudFileRecord&) override { ++totals; }
  void AddFinishedBytes(const CloudFileRecord&) override { ++finished; }
  void OnTaskResult(CSyncFile* task, int category, int code, const CString& message) override {
    // The message and percentage are copied before the delete, since both may live in the task.
    Result& r = results[task];
    r.done = true;
    r.category = category;
    r.code = code;
    r.message = message;
    r.percent = task->GetFileRecord().percent;
    delete task;
  }
  BlockCache& GetBlockCache() override { return cache_; }
  std::string GetTransferKey() override { return key; }
  std::string GetTransferIv() override { return iv; }
  int GetUploadSpeed() override { return uploadSpeed; }
  CLogWriter* GetLog() override { return log; }

  // An unknown node is no error here: the answer goes out with an empty record, and the task has
  // to notice. An empty album id selects kCmdDownloadInfoAll, which is then also the key a
  // scripted failure must use.
  DWORD RequestDownloadInfo(const CString& albumId, const CString& nodeId) override {
    auto command = Make(albumId.IsEmpty() ? kCmdDownloadInfoAll : kCmdDownloadInfo);
    auto answer = std::make_unique<DownloadInfoAnswer>();
    auto it = files.find(nodeId);
    if (it != files.end()) {
      const CloudFile& f = it->second;
      answer->record.path = f.name;
      answer->record.size = f.size >= 0 ? f.size : static_cast<std::int64_t>(f.bytes.size());
      answer->record.createTime = f.createTime;
      answer->record.modifyTime = f.modifyTime;
      answer->record.attributes = f.attributes;
      answer->record.fileHash = CString(win::Utf8ToWide(Sha1(f.bytes)).c_str());
      answer->record.nodeId = nodeId;
      answer->compress = f.compress;
      answer->downloadToken = L"dt-file";
      answer->http = L"photo.example";
      answer->addresses = {{L"a1.example", L"x", L"d"}, {L"a2.example", L"y", L"p"}};
      answer->backup = L"backup.example";
      // RequestBlock serves from the node remembered here, so downloads of different nodes cannot
      // overlap on one manager.
      node_ = nodeId;
    }
    command->answer = std::move(answer);
    return Queue(std::move(command));
  }
  DWORD RequestBlockList(const CString&, const CString& nodeId, const CString&, const CString& hosts) override {
    lastHosts = hosts;
    auto command = Make(kCmdBlockList);
    auto answer = std::make_unique<BlockListAnswer>();
    const CloudFile& f = files[nodeId];
    if (!f.blocks.empty()) {
      answer->blocks = f.blocks;
    } else {
      // Cuts the file on the block grid with a shorter last piece: two full blocks and 700 bytes
      // give entries at 0, 524288 and 1048576. An empty file gives no entries.
      for (size_t offset = 0; offset < f.bytes.size(); offset += kSyncBlockSize) {
        std::string block = f.bytes.substr(offset, kSyncBlockSize);
        answer->blocks.push_back(BlockListEntry{static_cast<std::uint32_t>(block.size()),
                                                static_cast<std::int64_t>(offset),
                                                CString(win::Utf8ToWide(Sha1(block)).c_str()), L"dt-block"});
      }
    }
    answer->fileSize = static_cast<std::int64_t>(f.bytes.size());
    answer->blockTotal = static_cast<int>(answer->blocks.size());
    command->answer = std::move(answer);
    return Queue(std::move(command));
  }
  // Looks the block up by hash, so of two blocks with equal content the first is served and
  // counted. An unknown hash gets an answer with an empty body.
  DWORD RequestBlock(const CString&, const CString& blockHash, const CString&, const CString&, bool compressed,
                     const CString&) override {
    auto command = Make(kCmdDownloadBlock);
    const CloudFile& f = files[node_];
    auto answer = std::make_unique<BlockDataAnswer>();
    for (const BlockListEntry& entry : Entries(f)) {
      if (entry.hash != blockHash) continue;
      // Indexes count from 1: offset 1048576 is block 3.
      std::uint32_t index = static_cast<std::uint32_t>(entry.offset / kSyncBlockSize + 1);
      requestedIndexes.push_back(index);
      std::string plain = f.Slice(entry.offset, entry.size);
      // Blocks of up to 1024 bytes go out unpacked even when compression was asked for, so the
      // receiver must not expect packed data for them.
      if (compressed && entry.size > 1024) plain = Deflate(plain);
      // The change is made before encryption, so the block still decrypts and the damage has to be
      // found by unpacking or by the hash.
      if (corruptIndexes.count(index)) plain[plain.size() / 2] ^= 0x40;
      answer->body = Encrypt(key, iv, plain);
      break;
    }
    command->answer = std::move(answer);
    return Queue(std::move(command));
  }

  // Three outcomes, tested in this order: a committed hash is answered with the existing node and
  // autoCommit; a present hash, or noPrimaryHost, leaves http empty; otherwise an upload host is
  // named. The token is filled in for all three.
  DWORD RequestUploadAddress(const CloudFileRecord& record, const CString& albumId) override {
    auto command = Make(albumId.IsEmpty() ? kCmdUploadAddressAll : kCmdUploadAddress);
    auto answer = std::make_unique<UploadAddressAnswer>();
    std::string hash = win::WideToUtf8(record.fileHash.view());
    lastFileHash = hash;
    if (committedHashes.count(hash)) {
      answer->autoCommit = 1;
      answer->node = record;
      answer->node.nodeId = L"node-existing";
      // Each way of finishing reports its own version (7 existing, 3 commit, 4 small file, 9 add),
      // which lets a test tell them apart.
      answer->version = 7;
    } else if (!presentHashes.count(hash) && !noPrimaryHost) {
      answer->http = L"up.example";
    }
    answer->token = L"tk-1";
    answer->compressPermission = compressPermission;
    command->answer = std::move(answer);
    return Queue(std::move(command));
  }
  // Marks a block 1 when its hash is stored and 0 when it is not. Blocks accepted by UploadBlock
  // count as stored from then on.
  DWORD RequestBlockCompare(const CloudFileRecord&, const std::vector<BlockInfo>& blocks, const CString&) override {
    auto command = Make(kCmdBlockCompare);
    auto answer = std::make_unique<BlockCompareAnswer>();
    answer->tid = L"tid-1";
    answer->blockKey = L"key-1";
    for (const BlockInfo& b : blocks)
      answer->blocks.push_back(
          BlockCompareEntry{storedBlocks.count(win::WideToUtf8(b.hash.view())) ? 1 : 0, b.index, b.hash});
    command->answer = std::move(answer);
    return Queue(std::move(command));
  }
  // Checks that the ids from the block compare come back and that the unpacked bytes have the
  // announced hash. A mismatch turns into an error answer and stores nothing. A scripted failure
  // does not prevent storing: a valid block is kept while its answer still carries the error.
  DWORD UploadBlock(const CString& tid, const CString& blockKey, const BlockInfo& block, const BYTE* data,
                    std::uint32_t length, bool compressed) override {
    auto command = Make(kCmdUploadBlock);
    std::string bytes(reinterpret_cast<const char*>(data), length);
    if (compressed) bytes = Inflate(bytes, block.size);
    if (tid != L"tid-1" || blockKey != L"key-1" || Sha1(bytes) != win::WideToUtf8(block.hash.view())) {
      command->errorCategory = kCategoryServerData;
      command->errorCode = 1;
    } else {
      received[block.index] = bytes;
      storedBlocks.insert(Sha1(bytes));
    }
    compressedFlags.push_back(compressed);
    return Queue(std::move(command));
  }
  DWORD CommitUpload(const CString&) override {
    auto command = Make(kCmdCommit);
    auto answer = std::make_unique<CommitAnswer>();
    answer->autoCommit = 1;
    answer->version = 3;
    command->answer = std::move(answer);
    return Queue(std::move(command));
  }
  DWORD AddUploadedFile(const CloudFileRecord&, const CString& token, const CString&, const CString& albumId) override {
    auto command = Make(albumId.IsEmpty() ? kCmdAddFileAll : kCmdAddFile);
    auto answer = std::make_unique<AddFileAnswer>();
    answer->node.nodeId = L"node-added";
    answer->version = 9;
    lastAddToken = token;
    command->answer = std::move(answer);
    return Queue(std::move(command));
  }
  DWORD UploadSmallFile(const CloudFileRecord& record, const CString&, bool compressed, const BYTE* data,
                        std::uint32_t length) override {
    auto command = Make(kCmdUploadSmallFile);
    smallFile.assign(reinterpret_cast<const char*>(data), length);
    smallCompressed = compressed;
    if (compressed) smallFile = Inflate(smallFile, static_cast<size_t>(record.size));
    auto answer = std::make_unique<CommitAnswer>();
    answer->autoCommit = 1;
    answer->version = 4;
    command->answer = std::move(answer);
    return Queue(std::move(command));
  }

  CString lastHosts;
  CString lastAddToken;
  std::string lastFileHash;

 private:
  // Counts the request and applies a scripted failure by command id. The entry stays in failures,
  // so later requests of that kind fail too until the test removes it.
  std::unique_ptr<CCloudCmdJson> Make(int id) {
    auto command = std::make_unique<CCloudCmdJson>();
    command->commandId = id;
    command->requestId = ++nextId_;
    ++requestCounts[id];
    auto failure = failures.find(id);
    if (failure != failures.end()) {
      command->errorCategory = failure->second.first;
      command->errorCode = failure->second.second;
      command->errorText = L"scripted failure";
    }
    return command;
  }
  DWORD Queue(std::unique_ptr<CCloudCmdJson> command) {
    DWORD id = command->requestId;
    // An error travels without data, so a task that ignores the error finds no answer to use.
    if (command->errorCategory != 0) command->answer.reset();
    queue_.push_back(std::move(command));
    size_t blocks = 0;
    for (const auto& c : queue_)
      if (c->commandId == kCmdDownloadBlock || c->commandId == kCmdUploadBlock) ++blocks;
    maxQueued = std::max(maxQueued, blocks);
    return id;
  }
  // Has to cut and hash exactly as RequestBlockList does; otherwise RequestBlock would not find
  // the hashes the task was given and would answer with empty bodies.
  std::vector<BlockListEntry> Entries(const CloudFile& f) {
    if (!f.blocks.empty()) return f.blocks;
    std::vector<BlockListEntry> list;
    for (size_t offset = 0; offset < f.bytes.size(); offset += kSyncBlockSize) {
      std::string block = f.bytes.substr(offset, kSyncBlockSize);
      list.push_back(BlockListEntry{static_cast<std::uint32_t>(block.size()), static_cast<std::int64_t>(offset),
                                    CString(win::Utf8ToWide(Sha1(block)).c_str()), L"dt-block"});
    }
    return list;
  }

  DWORD nextId_ = 0;
  CString node_;
  // Lives as long as the manager, so blocks noted by one download can serve the next one.
  BlockCache cache_;
  std::deque<std::unique_ptr<CCloudCmdJson>> queue_;
};

}  // namespace albumfake
