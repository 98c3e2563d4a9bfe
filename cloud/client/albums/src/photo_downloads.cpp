#include "albums/photo_downloads.h"

#include <map>

#include "albums/album_message_box.h"
#include "albums/album_model.h"
#include "albums/download_names.h"
#include "foundation/path_util.h"

namespace skydesk {

namespace {


enum Choice : int { kNoConflict = -1, kReplace = 0, kSkip = 1, kCancel = 3, kAsBefore = 4 };

}  // namespace

int DownloadPhotoBatch(HWND owner, const std::vector<PhotoDownloadItem>& items, const CString& folder,
                       const PhotoDownloadStart& start) {
  CPhotoAblumModel& model = GetPhotoAblumModel();
  if (!start && !model.IsInitialised()) return 0;
  int applyToAll = 0;
  int remembered = kNoConflict;
  std::map<CString, int> counters;  // lower-cased name -> the next number to try
  int started = 0;
  for (const PhotoDownloadItem& item : items) {
    CString name = DownloadFileName(item.fileName);
    if (name.IsEmpty()) continue;  // a name that would reach outside the folder
    CString key = name;
    key.MakeLower();
    const CString target = item.albumName.IsEmpty() ? folder : CombinePath(folder, item.albumName);
    int counter = 2;
    if (auto it = counters.find(key); it != counters.end()) {
      counter = it->second;
      name = MakeUniqueFileName(target, item.fileName, counter);
      if (name.IsEmpty()) continue;  // every number taken: this one fails, nothing is overwritten
      CString toast;
      toast.Format(L"发现这一批下载的照片中有和%s同名的文件，已为您自动重命名为%s", item.fileName, name);
      ShowToast(owner, toast, kToastMs);
    }
    // The name the photo goes to is the one asked about.
    int choice = AskReplaceDownloadedFile(owner, target, name, items.size() > 1, &applyToAll);
    if (applyToAll != 0) {
      if (choice == kAsBefore) choice = remembered;
      else remembered = choice;
    }
    if (choice == kCancel) break;
    if (choice == kSkip) continue;
    counters[key] = counter;
    if (start) start(item, target, name);
    else model.DownloadPhotos(item.albumId, item.photoId, target, name, item.size);
    ++started;
  }
  return started;
}

int DownloadPhotoPairs(HWND owner, const std::vector<std::pair<CString, CString>>& pairs, const CString& folder,
                       const PhotoDownloadStart& start) {
  std::vector<PhotoDownloadItem> items;
  for (const auto& [albumId, photoId] : pairs) {
    const PhotoInfo* photo = GetPhotoAblumModel().FindPhotoItem(albumId, photoId);
    if (photo == nullptr) continue;
    items.push_back(PhotoDownloadItem{albumId, photoId, CString(), photo->fname, photo->fsize});
  }
  if (items.empty()) return 0;
  return DownloadPhotoBatch(owner, items, folder, start);
}

}  // namespace skydesk
