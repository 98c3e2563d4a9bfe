#include "extras/dup_cleanup.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "foundation/path_util.h"
#include "win/fs_path.h"

namespace extras {

namespace {

std::wstring Combine(const std::wstring& folder, const std::wstring& name) {
  return static_cast<LPCWSTR>(CombinePath(CString(folder.c_str()), CString(name.c_str())));
}

std::wstring NameOf(const std::wstring& path) {
  return static_cast<LPCWSTR>(GetFileNameWithExt(CString(path.c_str())));
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

bool DiskFolderHoldsOnlyListed(const std::wstring& folder, const std::vector<CatalogueEntry>& entries) {
  std::set<std::wstring> listed;
  for (const CatalogueEntry& entry : entries) listed.insert(NameOf(entry.path));
  std::error_code error;
  std::filesystem::directory_iterator it(win::FsPath(folder), error);
  if (error) return !std::filesystem::exists(win::FsPath(folder));
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return false;
    if (!listed.count(win::FsWide(it->path().filename()))) return false;
  }
  return true;
}

void CDeletePlan::AddPath(const std::wstring& relative) {
  size_t first = 0, last = relative.size();
  while (first < last && IsSeparator(relative[first])) ++first;
  while (last > first && IsSeparator(relative[last - 1])) --last;
  if (first == last) return;
  std::vector<std::wstring> parts;
  size_t start = first;
  for (size_t i = first; i <= last; ++i) {
    if (i == last || IsSeparator(relative[i])) {
      if (i > start) parts.push_back(relative.substr(start, i - start));
      start = i + 1;
    }
  }
  DeleteTreeNode* node = &root_;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    auto& child = node->children[parts[i]];
    if (!child) {
      child = std::make_unique<DeleteTreeNode>();
      child->name = parts[i];
      child->parent = node;
    }
    node = child.get();
  }
  auto file = std::make_unique<DeleteTreeNode>();
  file->count = 1;
  file->name = parts.back();
  file->selected = 1;
  file->file = true;
  file->parent = node;
  node->children[parts.back()] = std::move(file);
}

int CDeletePlan::MarkFolder(const std::wstring& folder, DeleteTreeNode& node, IMirrorCatalogue& catalogue,
                            const std::atomic<bool>& stop) {
  if (stop) return 0;
  std::vector<CatalogueEntry> entries;
  if (!catalogue.ListFolder(folder, &entries)) entries.clear();
  for (const CatalogueEntry& entry : entries) {
    if (stop) break;
    auto found = node.children.find(NameOf(entry.path));
    if (found == node.children.end()) continue;
    DeleteTreeNode& child = *found->second;
    // An entry stands for what was checked only when it is of the same kind: a checked file
    // that is a folder now, or a folder that is a file now, counts as unchecked.
    if (entry.folder == child.file) continue;
    if (entry.folder) {
      std::wstring path = Combine(folder, child.name);
      int n = MarkFolder(path, child, catalogue, stop);
      if (n > 0 && child.count == n && !stop) {
        child.selected = 1;
        ++node.count;
      }
    } else {
      ++node.count;
    }
  }
  // A disk folder with files the catalogue does not know can never be whole: its count is
  // kept below the number of entries.
  if (!entries.empty() && !DiskFolderHoldsOnlyListed(folder, entries)) return static_cast<int>(entries.size()) + 1;
  return static_cast<int>(entries.size());
}

void CDeletePlan::MarkWholeFolders(const std::wstring& mirrorRoot, IMirrorCatalogue& catalogue,
                                   const std::atomic<bool>& stop) {
  MarkFolder(mirrorRoot, root_, catalogue, stop);
}

void CDeletePlan::CollectDeletePaths(const std::wstring& parent, const DeleteTreeNode& node, bool wholeFolders,
                                     std::vector<std::wstring>* out, size_t* folders,
                                     const std::atomic<bool>& stop) const {
  if (stop) return;
  std::wstring path = node.name.empty() ? parent : Combine(parent, node.name);
  if (node.selected && (node.file || wholeFolders)) {
    out->push_back(path);
    if (!node.file && folders != nullptr) ++*folders;
    return;
  }
  // A whole folder taken by its files is counted once, not again for its whole sub-folders.
  if (node.selected && folders != nullptr) ++*folders;
  for (const auto& [name, child] : node.children)
    CollectDeletePaths(path, *child, wholeFolders, out, node.selected ? nullptr : folders, stop);
}

std::vector<std::wstring> CDeletePlan::Collect(const std::wstring& mirrorRoot, bool wholeFolders, size_t* folders,
                                               const std::atomic<bool>& stop) const {
  std::vector<std::wstring> paths;
  size_t whole = 0;
  CollectDeletePaths(mirrorRoot, root_, wholeFolders, &paths, &whole, stop);
  if (folders != nullptr) *folders = stop ? 0 : whole;
  if (stop) return {};
  return paths;
}

namespace {

// The local path of a file relative to the mirror root.
std::wstring LocalOf(const std::wstring& mirrorRoot, const std::wstring& relative) {
  std::wstring local = mirrorRoot;
  size_t start = 0;
  while (start < relative.size() && IsSeparator(relative[start])) ++start;
  if (start < relative.size()) local += L'/';
  for (size_t i = start; i < relative.size(); ++i) local += IsSeparator(relative[i]) ? L'/' : relative[i];
  return local;
}

}  // namespace

std::vector<std::wstring> CopiesStillDuplicated(const std::vector<ListedCopy>& checked,
                                                const std::vector<ListedCopy>& kept, const std::wstring& mirrorRoot,
                                                IMirrorCatalogue& catalogue, const std::atomic<bool>& stop,
                                                size_t* skipped) {
  *skipped = 0;
  auto unchanged = [&](const ListedCopy& copy) {
    CopyStamp now;
    return catalogue.FileStamp(LocalOf(mirrorRoot, copy.relative), &now) && now == copy.stamp;
  };
  // Per content: whether it had unchecked copies, and whether one of them is still there.
  std::map<std::wstring, bool> survives;
  for (const ListedCopy& copy : kept) {
    if (stop) return {};
    bool& any = survives[copy.hash];
    if (!any && copy.onService && unchanged(copy)) any = true;
  }
  std::vector<std::wstring> out;
  size_t left = 0;
  for (const ListedCopy& copy : checked) {
    if (stop) return {};
    const auto group = survives.find(copy.hash);
    if ((group != survives.end() && !group->second) || !unchanged(copy)) {
      ++left;
      continue;
    }
    out.push_back(copy.relative);
  }
  *skipped = left;  // a stopped check left nothing out: it deletes nothing
  return out;
}

std::function<bool(const std::wstring&)> RecycledTest(const std::wstring& mirrorRoot, std::vector<std::wstring> removed) {
  return [mirrorRoot, removed = std::move(removed)](const std::wstring& relative) {
    const std::wstring local = LocalOf(mirrorRoot, relative);
    for (const std::wstring& path : removed)
      if (IsSubPath(CString(path.c_str()), CString(local.c_str()))) return true;
    return false;
  };
}

namespace {

void AppendIfRecorded(const std::wstring& folder, size_t rootLength, IMirrorCatalogue& catalogue,
                      std::vector<EmptyFolderEntry>* out) {
  uint64_t time = 0;
  if (!catalogue.FolderRecord(folder, &time)) return;
  out->push_back({folder.size() > rootLength ? folder.substr(rootLength) : std::wstring(), time});
}

}  // namespace

bool FindEmptyFolders(const std::wstring& folder, size_t rootLength, IMirrorCatalogue& catalogue,
                      const std::atomic<bool>& stop, std::vector<EmptyFolderEntry>* found) {
  if (stop) return false;
  std::vector<CatalogueEntry> entries;
  if (!catalogue.ListFolder(folder, &entries)) return false;
  // Local files the engine has not listed make the folder not empty.
  bool diskClean = DiskFolderHoldsOnlyListed(folder, entries);
  if (entries.empty()) {
    if (!diskClean) return false;
    AppendIfRecorded(folder, rootLength, catalogue, found);
    return true;
  }
  std::vector<EmptyFolderEntry> local;
  size_t empty = 0;
  for (const CatalogueEntry& entry : entries) {
    if (stop) return false;
    if (entry.folder && FindEmptyFolders(entry.path, rootLength, catalogue, stop, &local)) ++empty;
  }
  if (empty == entries.size() && diskClean) {
    AppendIfRecorded(folder, rootLength, catalogue, found);
    return true;
  }
  found->insert(found->end(), local.begin(), local.end());
  return false;
}

std::vector<EmptyFolderEntry> ScanEmptyFolders(const std::wstring& mirrorRoot, IMirrorCatalogue& catalogue,
                                               const std::atomic<bool>& stop) {
  std::vector<EmptyFolderEntry> found;
  FindEmptyFolders(mirrorRoot, mirrorRoot.size(), catalogue, stop, &found);
  return found;
}

bool FolderStillEmpty(const std::wstring& folder, IMirrorCatalogue& catalogue) {
  const std::atomic<bool> neverStopped{false};
  std::vector<EmptyFolderEntry> ignored;
  return FindEmptyFolders(folder, folder.size(), catalogue, neverStopped, &ignored);
}

}  // namespace extras
