// The task-status broadcast to the registered windows.
#include "skydesk/status_broadcast.h"

#include "win/time.h"

namespace desk {

CStatusBroadcaster::~CStatusBroadcaster() {
  if (lastRecord_ != nullptr) lastRecord_->Release();
}

void CStatusBroadcaster::RegisterStatusWindow(HWND window) {
  if (window == nullptr) return;
  std::lock_guard<std::mutex> hold(lock_);
  windows_.insert(window);
  if (lastType_ >= 0) PostTaskStatus(window, static_cast<WPARAM>(lastType_), lastRecord_);
}

void CStatusBroadcaster::UnregisterStatusWindow(HWND window) {
  std::lock_guard<std::mutex> hold(lock_);
  windows_.erase(window);
}

void CStatusBroadcaster::PostToAll(UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> hold(lock_);
  for (HWND w : windows_) PostMessageW(w, message, wParam, lParam);
}

bool CStatusBroadcaster::SetTaskStatus(int type, CTaskStatusInfo* record, bool notify) {
  std::lock_guard<std::mutex> hold(lock_);
  const unsigned long long now = GetTickCount64();
  if (type == lastType_) {
    if (now - lastTick_ < 100) return false;
    lastTick_ = now;
  } else {
    lastTick_ = now;
    lastBalloon_.clear();
  }
  if (type == kTaskStatusProgress && !syncRunning_) {
    type = kTaskStatusPaused;
    record = nullptr;
  }
  if (notify && balloon_) {
    std::wstring text;
    if (type == kTaskStatusFinished && transfersTookPlace_ && transfersTookPlace_()) {
      text = L"传输已经完成。";
    } else if (type == kTaskStatusError) {
      if (auto* error = dynamic_cast<CTaskStatusSyncErrorInfo*>(record)) text = error->text;
    }
    if (!text.empty() && text != lastBalloon_) {
      lastBalloon_ = text;
      balloon_(text, type == kTaskStatusError);
    }
  }
  for (HWND w : windows_) PostTaskStatus(w, static_cast<WPARAM>(type), record);
  if (record != nullptr) record->AddRef();
  if (lastRecord_ != nullptr) lastRecord_->Release();
  lastRecord_ = record;
  lastType_ = type;
  return true;
}

void CStatusBroadcaster::SetSyncRunning(bool running) {
  std::lock_guard<std::mutex> hold(lock_);
  syncRunning_ = running;
}

bool CStatusBroadcaster::IsSyncRunning() {
  std::lock_guard<std::mutex> hold(lock_);
  return syncRunning_;
}

void CStatusBroadcaster::SetBalloonSink(BalloonSink sink, std::function<bool()> transfersTookPlace) {
  std::lock_guard<std::mutex> hold(lock_);
  balloon_ = std::move(sink);
  transfersTookPlace_ = std::move(transfersTookPlace);
}

int CStatusBroadcaster::LastType() {
  std::lock_guard<std::mutex> hold(lock_);
  return lastType_;
}

size_t CStatusBroadcaster::WindowCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return windows_.size();
}

}  // namespace desk
