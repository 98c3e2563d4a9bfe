#include "front/front_parts.h"

#include "front/status_cache.h"
#include "front/view.h"

namespace skyapi {

void FrontEngineParts::DropViews() { view_.PostClearView(0); }

void FrontEngineParts::ClearUserViews() {
  cache_.ClearAll();
  view_.PostClearView(1);
}

void FrontEngineParts::CacheUpdate(const std::wstring& path, const CloudNode& item, int state) {
  cache_.Update(path, item, static_cast<uint32_t>(state), true, false, true);
}

void FrontEngineParts::CacheProgress(const CloudNode& item, uint64_t bytes, int state) {
  cache_.UpdateProgress(item, static_cast<int64_t>(bytes), static_cast<uint32_t>(state));
}

void FrontEngineParts::CacheSetError(const std::wstring& path, int kind, int code) {
  cache_.SetError(path, code, kind);
}

void FrontEngineParts::CacheDelete(const std::wstring& path) { cache_.Delete(path, true); }

void FrontEngineParts::NotifyViews(const std::wstring& path, const CloudNode& item, int state, int percent) {
  FileItemRecord record;
  MakeFileItemRecord(record, path, item);
  record.state = static_cast<uint32_t>(state);
  record.progress = percent;
  view_.PostItemChange(record, 0);
}

}  // namespace skyapi
