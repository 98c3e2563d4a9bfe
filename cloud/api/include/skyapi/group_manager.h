// The client's interface to shared-group transfers and the request it queues; light enough
// for the client's headers (the engine's side is group_transfers.h).
#pragma once
#include <cstdint>
#include <string>

namespace skyapi {

// One queued request.
struct GroupQueueItem {
  std::wstring remotePath;    // the file in the group's cloud space
  std::wstring localPath;     // download: a local folder (empty: the group cache); upload: the file
  std::wstring context;       // the group's id ("gid"); also the name of its cache folder
  std::wstring groupAddress;  // the server of the group's transfer commands
  uint32_t flags = 0;         // download cancellation: not 0 deletes the resume data too
};

// The client's group interface (slot order is the client's contract). Null texts count as
// empty; results carry no meaning.
class IGroupManagerNew {
 public:
  virtual ~IGroupManagerNew() = default;
  virtual int32_t QueueDownload(const wchar_t* remotePath, const wchar_t* context, const wchar_t* groupAddress,
                                const wchar_t* localPath) = 0;
  virtual int32_t CancelDownload(const wchar_t* remotePath, const wchar_t* context, uint32_t flags) = 0;
  virtual int32_t QueueUpload(const wchar_t* remotePath, const wchar_t* context, const wchar_t* groupAddress,
                              const wchar_t* localPath) = 0;
  virtual int32_t CancelUpload(const wchar_t* remotePath, const wchar_t* context) = 0;
};

}  // namespace skyapi
