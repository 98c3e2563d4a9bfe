// The records and small operations the file views share.
#include "sharing/shared_records.h"

#include "foundation/path_util.h"
#include "lists/file_list.h"

namespace skydesk {

void RecommendedResource::Reset() {
  position = 0;
  gid.Empty();
  categoryTexts.Empty();
  categoryCode.Empty();
  cid = 0;
  name.Empty();
  showName.Empty();
  nid.Empty();
  img.Empty();
  further.Empty();
}

void RecommendedResource::Clear() {
  Reset();
  for (void*& object : objects) object = nullptr;
}

void StatusBarTexts::Assign(const StatusBarTexts& other) {
  icon = other.icon;
  for (int i = 0; i < 9; ++i) texts[i] = other.texts[i];
}

CString GetOperationTargetPath(const FileOperationResult& result) {
  CString path = JoinPath(result.folder, result.name);
  if (!result.withoutSuffix) path += result.suffix;
  return path;
}

bool LockFileList(CFileListCtrlEx* list) {
  if (!list) return false;
  list->Lock();
  return true;
}

bool UnlockFileList(CFileListCtrlEx* list) {
  if (!list) return false;
  list->Unlock();
  return true;
}

}  // namespace skydesk
