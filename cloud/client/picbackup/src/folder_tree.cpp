// Folder keys and the folder tree.
#include "picbackup/folder_tree.h"

#include <algorithm>

#include "foundation/text_format.h"

namespace picbackup {
namespace {

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == L'/';
}

std::wstring Append(const std::wstring& prefix, const std::wstring& part) {
  return prefix == L"/" ? L"/" + part : prefix + L"/" + part;
}

}  // namespace

FolderKeys::FolderKeys(const std::wstring& desktop, const std::wstring& documents, std::vector<std::wstring> volumes)
    : volumes_(std::move(volumes)) {
  if (!desktop.empty()) roots_[L"A0:"] = {desktop, L"A0:", L"桌面", 2};
  if (!documents.empty()) roots_[L"A1:"] = {documents, L"A1:", L"我的文档", 3};
  volumes_.erase(std::remove(volumes_.begin(), volumes_.end(), L"/"), volumes_.end());
}

std::wstring FolderKeys::GetFolderKey(const std::wstring& picturePath) const {
  const size_t slash = picturePath.rfind(L'/');
  std::wstring folder = slash == std::wstring::npos ? picturePath : picturePath.substr(0, slash);
  if (folder.empty()) folder = L"/";
  for (const auto& [key, root] : roots_) {
    if (folder == root.path) return key;
    if (StartsWithFolder(folder, root.path)) return key + folder.substr(root.path.size());
  }
  return folder;
}

bool FolderKeys::SplitFolderKey(const std::wstring& key, std::vector<std::wstring>& chain) const {
  chain.clear();
  if (key.empty()) return false;
  std::wstring first;
  std::wstring rest;
  if (key[0] == L'/') {
    first = L"/";
    for (const std::wstring& volume : volumes_)
      if ((key == volume || StartsWithFolder(key, volume)) && volume.size() > first.size()) first = volume;
    rest = key.size() > first.size() ? key.substr(first == L"/" ? 1 : first.size() + 1) : L"";
  } else {
    const size_t slash = key.find(L'/');
    first = key.substr(0, slash);
    rest = slash == std::wstring::npos ? L"" : key.substr(slash + 1);
  }
  chain.push_back(first);
  size_t start = 0;
  while (start < rest.size()) {
    size_t slash = rest.find(L'/', start);
    if (slash == std::wstring::npos) slash = rest.size();
    if (slash > start) chain.push_back(Append(chain.back(), rest.substr(start, slash - start)));
    start = slash + 1;
  }
  return true;
}

std::wstring FolderKeys::ResolveFolderKey(const std::wstring& key) const {
  for (const auto& [rootKey, root] : roots_)
    if (key.compare(0, rootKey.size(), rootKey) == 0) return root.path + key.substr(rootKey.size());
  return key;
}

std::wstring FolderKeys::GetFolderDisplayName(const std::wstring& key) const {
  const auto root = roots_.find(key);
  if (root != roots_.end()) return root->second.displayName;
  const size_t slash = key.rfind(L'/');
  if (slash == std::wstring::npos || slash + 1 == key.size()) return key;
  return key.substr(slash + 1);
}

int FolderKeys::GetRootType(const std::wstring& key) const {
  const auto root = roots_.find(key);
  if (root != roots_.end()) return root->second.type;
  const auto volume = std::find(volumes_.begin(), volumes_.end(), key);
  if (volume == volumes_.end()) return 0;
  return std::min<int>(31, 5 + static_cast<int>(volume - volumes_.begin()));
}

void GroupByFolder(const FolderKeys& keys, const PicList& pictures, FolderGroups& groups) {
  for (const PicPtr& info : pictures)
    if (info) groups[keys.GetFolderKey(info->path)].push_back(info);
}

// ---- the tree ----

std::pair<std::string, std::wstring> CPictureFolderTree::OrderOf(const std::wstring& name) {
  return {ToLowerAsciiCopy(WideToOemString(name.c_str())), name};
}

CPictureFolderTree::Counts CPictureFolderTree::CountOf(const PicList& records) {
  Counts c;
  for (const PicPtr& info : records) {
    if (!info) continue;
    ++c.n;
    ++(info->Category() == 1 ? c.camera : c.other);
  }
  return c;
}

void CPictureFolderTree::Add(PIC_DIR_INFO& node, const Counts& c, int sign) {
  node.count += sign * c.n;
  node.cameraCount += sign * c.camera;
  node.otherCount += sign * c.other;
}

bool CPictureFolderTree::EnsureTreeRoot() {
  if (root_) return false;
  root_ = std::make_unique<PIC_DIR_INFO>();
  root_->displayName = L"所有图片";
  return true;
}

PIC_DIR_INFO* CPictureFolderTree::FindFolderNode(const std::wstring& key) {
  if (!root_) return nullptr;
  if (key.empty()) return root_.get();
  std::vector<std::wstring> chain;
  keys_.SplitFolderKey(key, chain);
  PIC_DIR_INFO* node = root_.get();
  for (const std::wstring& link : chain) {
    const auto child = node->children.find(OrderOf(link));
    if (child == node->children.end()) return nullptr;
    node = child->second.get();
  }
  return node;
}

std::set<PIC_DIR_INFO*> CPictureFolderTree::AddPictureGroups(const FolderGroups& groups) {
  const bool created = EnsureTreeRoot();
  std::set<PIC_DIR_INFO*> changed;
  for (const auto& [key, records] : groups) {
    for (const PicPtr& info : records)
      if (info) treePictures_.push_back(info);
    AddPicturesToFolder(key, records, changed);
  }
  if (created) changed = {root_.get()};
  return changed;
}

void CPictureFolderTree::AddPicturesToFolder(const std::wstring& key, const PicList& records,
                                             std::set<PIC_DIR_INFO*>& changed) {
  std::vector<std::wstring> chain;
  if (!keys_.SplitFolderKey(key, chain)) return;
  const Counts c = CountOf(records);
  PIC_DIR_INFO* node = root_.get();
  bool made = false;
  for (size_t i = 0; i < chain.size(); ++i) {
    const bool leaf = i + 1 == chain.size();
    auto& slot = node->children[OrderOf(chain[i])];
    if (!slot) {
      slot = std::make_unique<PIC_DIR_INFO>();
      slot->name = chain[i];
      slot->displayName = keys_.GetFolderDisplayName(chain[i]);
      slot->parent = node;
      if (!made) changed.insert(node);
      made = true;
    }
    Add(*node, c, 1);
    if (leaf) {
      Add(*slot, c, 1);
      for (const PicPtr& info : records)
        if (info) slot->pictureKeys.push_back(info->key);
      if (!made) changed.insert(slot.get());
    }
    node = slot.get();
  }
}

void CPictureFolderTree::RemovePictureGroups(const FolderGroups& groups) {
  for (const auto& [key, records] : groups) {
    const Counts c = CountOf(records);
    for (const PicPtr& info : records)
      std::erase_if(treePictures_, [&](const PicWeak& weak) { return weak.lock() == info; });
    PIC_DIR_INFO* node = FindFolderNode(key);
    if (node == nullptr) continue;
    Add(*node, c, -1);
    for (const PicPtr& info : records)
      if (info) std::erase(node->pictureKeys, info->key);
    for (PIC_DIR_INFO* up = node->parent; up != nullptr; up = up->parent) Add(*up, c, -1);
  }
}

void CPictureFolderTree::PruneEmptyFolders() {
  if (!root_) return;
  std::vector<PIC_DIR_INFO*> walk{root_.get()};
  while (!walk.empty()) {
    PIC_DIR_INFO* node = walk.back();
    walk.pop_back();
    std::erase_if(node->children, [](const auto& child) { return child.second->count <= 0; });
    for (auto& [order, child] : node->children) walk.push_back(child.get());
  }
}

void CPictureFolderTree::CollectKeys(const PIC_DIR_INFO& node, std::vector<std::wstring>& keys) {
  keys.insert(keys.end(), node.pictureKeys.begin(), node.pictureKeys.end());
  for (const auto& [order, child] : node.children) CollectKeys(*child, keys);
}

void CPictureFolderTree::RemoveNode(PIC_DIR_INFO* node) {
  if (node == nullptr || node->parent == nullptr) return;
  const Counts c{node->count, node->cameraCount, node->otherCount};
  for (PIC_DIR_INFO* up = node->parent; up != nullptr; up = up->parent) Add(*up, c, -1);
  node->parent->children.erase(OrderOf(node->name));
}

void CPictureFolderTree::Clear() {
  root_.reset();
  treePictures_.clear();
}

}  // namespace picbackup
