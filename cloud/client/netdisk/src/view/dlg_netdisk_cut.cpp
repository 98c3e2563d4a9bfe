// The end of a cut that a file manager pasted out of the cloud: the cut sources leave the
// cloud only once their pasted targets hold all of them.
#include <filesystem>
#include <system_error>

#include "../net_paths.h"
#include "netdisk/dlg_netdisk.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;
using netdisk_paths::Lower;
using netdisk_paths::TrimSlashes;

}  // namespace

void CDlgNetDisk::GetClipboardPaths(std::vector<std::wstring>& out) const {
  if (!m_vecClipboardPaths.empty()) out = m_vecClipboardPaths;
}

void CDlgNetDisk::NotePastedTarget(const std::wstring& source, const std::wstring& target) {
  const std::wstring key = TrimSlashes(source);
  for (const std::wstring& cut : m_vecCutPaths)
    if (Lower(TrimSlashes(cut)) == Lower(key)) m_mapPastedTargets[key] = TrimSlashes(target);
}

bool CDlgNetDisk::IsPastedTargetComplete(const std::wstring& source, const std::wstring& target) {
  desk::FileItemRecord record;
  if (!m_binding.GetFileInfo(source, record)) return false;
  // A file is complete when it is the downloaded copy: its size and modification time (a
  // file of the same name and size that was there before is no copy of it).
  if (record.isFolder == 0) return desk::ZErozeimpl::IsDownloadedCopy(record, target);
  std::error_code error;
  if (!fs::is_directory(fs::path(win::WideToUtf8(target)), error)) return false;
  // Every file below the folder, at its place below the target and of its size.
  std::vector<desk::FileItemRecord> below;
  if (!m_binding.GetPathInfoTree(source, 1, below, 0)) return false;
  const std::wstring base = TrimSlashes(source);
  for (const desk::FileItemRecord& entry : below) {
    if (entry.isFolder != 0) continue;
    const std::wstring path = TrimSlashes(std::wstring(entry.localPath, wcsnlen(entry.localPath, skyapi::kPathChars)));
    if (path.size() <= base.size() + 1 || Lower(path.substr(0, base.size() + 1)) != Lower(base + L"/")) return false;
    if (!desk::ZErozeimpl::IsDownloadedCopy(entry, target + path.substr(base.size()))) return false;
  }
  return true;
}

std::vector<std::wstring> CDlgNetDisk::FinishCutMove() {
  std::vector<std::wstring> removed;
  if (m_nClipboardMode == 2) {
    for (const std::wstring& cut : m_vecCutPaths) {
      const auto at = m_mapPastedTargets.find(TrimSlashes(cut));
      if (at == m_mapPastedTargets.end() || !IsPastedTargetComplete(at->first, at->second)) continue;
      if (m_binding.RemoveItem(at->first, 0) == desk::kFileOpOk) removed.push_back(at->first);
    }
    m_nClipboardMode = 0;
    m_vecCutPaths.clear();
    m_vecClipboardPaths.clear();
  }
  m_mapPastedTargets.clear();
  return removed;
}
