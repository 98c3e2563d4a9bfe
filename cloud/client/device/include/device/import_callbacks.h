// What the device scan tells the import dialog (implemented by the dialog; called on the
// import manager's worker, so the dialog copies what it needs during the call).
#pragma once
#include <vector>

#include "albums/import_records.h"

namespace skydesk {

class IEnumFolderCallback {
 public:
  enum Result : int { kCompleted = 1, kStopped = 2, kDeviceGone = 3 };
  virtual ~IEnumFolderCallback() = default;
  // One batch of pictures; the batch is emptied after the call.
  virtual void OnEnumItems(const std::vector<ImportPicItem>& items) = 0;
  // The scan's result: kCompleted, kStopped or kDeviceGone.
  virtual void OnEnumFinished(int result) = 0;
};

}  // namespace skydesk
