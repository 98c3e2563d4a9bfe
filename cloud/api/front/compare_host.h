// The cloud compare as the library runs it: the pass's host over the engine, the transfer
// parts, the status cache and the views.
#pragma once
#include <string>

#include "parts/cloud_compare.h"

namespace skyapi {

class CCache;
class CLocalStoreMgr;
class CViewInterface;
class TransferParts;

class FrontCompareHost : public ICloudCompareHost {
 public:
  FrontCompareHost(CLocalStoreMgr& engine, TransferParts& parts, CCache& cache, CViewInterface& view)
      : engine_(engine), parts_(parts), cache_(cache), view_(view) {}

  // The client type the library was initialised with ("UI", "Desk", ...).
  void SetClientType(const std::wstring& type) { clientType_ = type; }
  // Engine values of the last pass.
  bool CompareDone() const { return compareDone_; }
  bool WorkPending() const { return workPending_; }

  CSyncDB& Journal() override;
  std::wstring LocalPathOf(const std::wstring& serverPath) override;
  void ScanLocalTree(std::map<std::wstring, CloudNode>& entries) override;
  bool IsStopEvent() override;
  bool IsFat32() override;
  std::wstring ClientType() override { return clientType_; }
  bool IsTempOrReservedName(const std::wstring& path) override;
  bool RenameConflictCopy(const std::wstring& localPath) override;
  void CacheClearAll() override;
  bool CacheUpdate(const std::wstring& localPath, const CloudNode& node, int state, bool notify, bool exclude,
                   bool insert) override;
  void CacheRemove(const std::wstring& localPath) override;
  void NotifyGone(const std::wstring& localPath, const CloudNode& row) override;
  void FlushView() override;
  void SetNodeCount(size_t count) override;
  void ResetTransferProgress() override;
  void SetCompareDone(bool done) override { compareDone_ = done; }
  void SetWorkPending(bool pending) override { workPending_ = pending; }
  uint32_t ServerVersion() override;
  int EngineState() override;
  void ChangeState(int state) override;
  void CountStat(int event, int state) override;
  void QueueCompareDownload(const CloudNode& node, const std::wstring& localPath) override;
  void AfterCompare() override;

 private:
  CLocalStoreMgr& engine_;
  TransferParts& parts_;
  CCache& cache_;
  CViewInterface& view_;
  std::wstring clientType_ = L"UI";
  bool compareDone_ = false;
  bool workPending_ = false;
};

}  // namespace skyapi
