// The engine's hooks into the status cache and the views. The engine's comparison and
// transfer parts derive from this class (or forward to it) so that what they book reaches
// the client's file list.
#pragma once
#include "engine/engine_parts.h"

namespace skyapi {

class CCache;
class CViewInterface;

class FrontEngineParts : public NoEngineParts {
 public:
  FrontEngineParts(CCache& cache, CViewInterface& view) : cache_(cache), view_(view) {}

  void DropViews() override;
  void ClearUserViews() override;
  void CacheUpdate(const std::wstring& path, const CloudNode& item, int state) override;
  void CacheProgress(const CloudNode& item, uint64_t bytes, int state) override;
  void CacheSetError(const std::wstring& path, int kind, int code) override;
  void CacheDelete(const std::wstring& path) override;
  void NotifyViews(const std::wstring& path, const CloudNode& item, int state, int percent) override;

 private:
  CCache& cache_;
  CViewInterface& view_;
};

}  // namespace skyapi
