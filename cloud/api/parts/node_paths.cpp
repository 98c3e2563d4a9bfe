#include "parts/node_paths.h"

#include "engine/file_system.h"
#include "engine/record_text.h"
#include "engine/sync_log.h"
#include "win/time.h"

namespace skyapi {

bool IsUsableNodeName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return name.find_first_of(L"\\/") == std::wstring::npos;
}

bool BuildServerPath(NodeMap& nodes, NodeMap::iterator node) {
  CloudNode& v = node->second;
  v.serverPath = v.name;
  if (!IsUsableNodeName(v.name)) return false;
  std::wstring cur = v.pid;
  // Every step climbs to a different node, so a chain longer than the map went round a
  // cycle (A's parent B, B's parent A): the walk ends there and the node is bad.
  size_t steps = 0;
  while (!cur.empty() && cur != kRootNodeId) {
    if (++steps > nodes.size()) {
      engine::WriteSyncLog(engine::kLogAlways, L"Allnode Error, parent cycle:%s,%s\r\n", cur, v.serverPath);
      return false;
    }
    auto parent = nodes.find(cur);
    if (parent == nodes.end()) return false;
    const CloudNode& q = parent->second;
    if (q.pid == cur) {
      engine::WriteSyncLog(engine::kLogAlways, L"Allnode Error, nid = pid:%s,%s\r\n", cur, q.name + L"\\" + v.serverPath);
      return false;
    }
    if (!IsUsableNodeName(q.name)) return false;
    cur = q.pid;
    v.serverPath = q.name + L"\\" + v.serverPath;
  }
  v.serverPath = L"\\" + v.serverPath;
  return true;
}

// The file of the remembered downloads holds, for each, its local path and its output folder
// (the item's name field), each field as its length, ':' and its text, so that any character
// of a path reads back as it was.
namespace {

void PutField(std::wstring& text, const std::wstring& field) { text += std::to_wstring(field.size()) + L":" + field; }

bool TakeField(const std::wstring& text, size_t& at, std::wstring& field) {
  const size_t colon = text.find(L':', at);
  if (colon == std::wstring::npos || colon == at || colon - at > 9) return false;
  size_t length = 0;
  for (size_t i = at; i < colon; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    length = length * 10 + static_cast<size_t>(text[i] - L'0');
  }
  if (length > text.size() - colon - 1) return false;
  field = text.substr(colon + 1, length);
  at = colon + 1 + length;
  return true;
}

}  // namespace

void TransferPaths::KeepRememberedDownloadsIn(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(rememberedLock_);
  rememberedFile_ = path;
  remembered_.clear();
  ++rememberedRevision_;
  unwritten_ = false;
  doneUnwritten_ = false;
  std::wstring text;
  if (path.empty() || !engine::PathExists(path) || !engine::ReadTextRecord(path, text)) return;
  // A damaged end keeps the requests read before it.
  for (size_t at = 0; at < text.size() && text[at] != L'\n';) {
    RememberedDownload request;
    if (!TakeField(text, at, request.localPath) || !TakeField(text, at, request.item.name) || request.localPath.empty())
      break;
    remembered_[request.localPath] = request;
  }
  engine::WriteSyncLog(0, L"[UI] download requests loaded: %d\r\n", static_cast<int>(remembered_.size()));
}

void TransferPaths::LeaveRememberedDownloads(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(rememberedLock_);
  if (!path.empty() && path != rememberedFile_) return;
  // A sign-out keeps in the file what the open step had changed; a clear writes nothing.
  if (path.empty() && (unwritten_ || doneUnwritten_)) WriteRemembered();
  rememberedFile_.clear();
  remembered_.clear();
  ++rememberedRevision_;
  unwritten_ = false;
  doneUnwritten_ = false;
}

void TransferPaths::SaveRemembered() {
  if (writeHolds_ > 0) unwritten_ = true;
  else WriteRemembered();
}

void TransferPaths::WriteRemembered() {
  unwritten_ = false;
  doneUnwritten_ = false;
  lastWriteTick_ = GetTickCount64();
  if (rememberedFile_.empty()) return;
  std::wstring text;
  for (const auto& [path, request] : remembered_) {
    PutField(text, path);
    PutField(text, request.item.name);
  }
  if (!engine::WriteTextRecord(rememberedFile_, text + L"\n"))
    engine::WriteSyncLog(engine::kLogAlways, L"[UI] download requests not saved: %s\r\n", rememberedFile_);
}

void TransferPaths::RememberDownloads(const std::vector<RememberedDownload>& requests) {
  std::lock_guard<std::mutex> hold(rememberedLock_);
  bool changed = unwritten_;
  for (const RememberedDownload& request : requests) {
    auto it = remembered_.find(request.localPath);
    if (it == remembered_.end() || it->second.item.name != request.item.name) changed = true;
    remembered_[request.localPath] = request;
  }
  ++rememberedRevision_;
  if (changed) WriteRemembered();
}

void TransferPaths::ForgetDownload(const std::wstring& requestPath) {
  std::lock_guard<std::mutex> hold(rememberedLock_);
  if (remembered_.erase(requestPath) == 0) return;
  ++rememberedRevision_;
  SaveRemembered();
}

void TransferPaths::ForgetDoneDownload(const std::wstring& requestPath) {
  std::lock_guard<std::mutex> hold(rememberedLock_);
  if (remembered_.erase(requestPath) == 0) return;
  ++rememberedRevision_;
  doneUnwritten_ = true;
  WriteDoneIfDue();
}

void TransferPaths::WriteDoneIfDue() {
  if (writeHolds_ == 0 && doneUnwritten_ && GetTickCount64() - lastWriteTick_ >= kDoneWriteMs) WriteRemembered();
}

void TransferPaths::HoldRememberedWrites() {
  std::lock_guard<std::mutex> hold(rememberedLock_);
  ++writeHolds_;
}

void TransferPaths::ReleaseRememberedWrites() {
  std::lock_guard<std::mutex> hold(rememberedLock_);
  if (writeHolds_ == 0 || --writeHolds_ > 0) return;
  if (unwritten_) {
    WriteRemembered();
  } else {
    WriteDoneIfDue();
  }
}

TransferPaths::WriteHold::WriteHold(TransferPaths& paths) : paths_(paths) { paths_.HoldRememberedWrites(); }

TransferPaths::WriteHold::~WriteHold() { paths_.ReleaseRememberedWrites(); }

std::map<std::wstring, RememberedDownload> TransferPaths::CopyRememberedDownloads() {
  std::lock_guard<std::mutex> hold(rememberedLock_);
  return remembered_;
}

uint64_t TransferPaths::RememberedRevision() {
  std::lock_guard<std::mutex> hold(rememberedLock_);
  return rememberedRevision_;
}

std::vector<std::wstring> TransferPaths::RememberedPaths(uint64_t& revision) {
  std::lock_guard<std::mutex> hold(rememberedLock_);
  std::vector<std::wstring> paths;
  paths.reserve(remembered_.size());
  for (const auto& entry : remembered_) paths.push_back(entry.first);
  revision = rememberedRevision_;
  return paths;
}

}  // namespace skyapi
