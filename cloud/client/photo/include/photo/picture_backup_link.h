// What the photo transfers tell the picture backup while it is linked (its manager
// implements this; the album command manager holds it while the backup runs): the transfers
// were reset, an upload ended, and which uploads are running now. Calls come from the
// manager's worker thread.
#pragma once
#include <memory>
#include <vector>

#include "mfc/cstring.h"
#include "photo/album_records.h"

namespace skydesk {

// The message number under which the picture backup adds its uploads (AddUpload).
constexpr unsigned kPictureBackupUploadMessage = 5125;

class IPictureBackupLink {
 public:
  virtual ~IPictureBackupLink() = default;
  // 5124: the transfers were reset; every upload the backup waited for is gone.
  virtual void OnTransfersReset() = 0;
  // 5125: the upload of the local file ended (error 0: it is in the cloud).
  virtual void OnUploadEnded(const CString& localPath, int error) = 0;
  // The uploads that have started, each with its percent done; the receiver owns the list.
  virtual void OnPendingUploads(std::unique_ptr<std::vector<UploadStateItem>> uploads) = 0;
};

}  // namespace skydesk
