// The client's safe-box interface to skyapi (the engine's side is parts/safe_box.h).
#pragma once
#include <cstdint>

namespace skyapi {

// The client's safe-box interface (slot order is the client's contract). Results: 1 queued,
// 0 refused because a required text is missing.
class ISafeBox {
 public:
  virtual ~ISafeBox() = default;
  virtual int32_t AddDownload(const wchar_t* key, const wchar_t* nid, const wchar_t* serverPath,
                              const wchar_t* targetFolder) = 0;
  virtual int32_t CancelDownload(const wchar_t* nid, const wchar_t* serverPath, uint32_t deletePartial) = 0;
  virtual int32_t AddUpload(const wchar_t* key, const wchar_t* serverPath, const wchar_t* localPath) = 0;
  virtual int32_t CancelUpload(const wchar_t* serverPath) = 0;
  // Empties the safe-box cache folder and the safe-box thumbnails; the result of the former.
  virtual int32_t CleanThumbs() = 0;
};

}  // namespace skyapi
