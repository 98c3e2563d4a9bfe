// Batches of album photos downloaded into a folder (the views' download commands, rows
// dragged out of a list): names settled within the batch and against the folder, one
// question for the whole batch when the user asks for it, a cancel that stops the rest.
// User-interface thread.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "mfc/cstring.h"
#include "win/types.h"

namespace skydesk {

// One photo to download.
struct PhotoDownloadItem {
  CString albumId;
  CString photoId;    // nid
  CString albumName;  // not empty: the photo goes into a sub-folder of that name
  CString fileName;   // the photo's fname
  uint64_t size = 0;
};

// Starts one download: the item into the folder under the name.
using PhotoDownloadStart =
    std::function<void(const PhotoDownloadItem& item, const CString& folder, const CString& name)>;

// The items in order. A second photo of a name already in the batch gets the next free
// "name(n).ext" (with the toast "发现这一批下载的照片中有和%s同名的文件，已为您自动重命名为%s"); a name the
// folder holds already is asked about (replace, skip, or cancel the rest; the answer may
// stand for the rest of the batch). A name from the service that is no plain file name, or
// one for which no free number is left, is not downloaded. Answers how many were started.
// `start` empty: the album model downloads them.
int DownloadPhotoBatch(HWND owner, const std::vector<PhotoDownloadItem>& items, const CString& folder,
                       const PhotoDownloadStart& start = nullptr);

// {album id, photo id} pairs (rows dragged out): the photos the model knows, as one batch.
int DownloadPhotoPairs(HWND owner, const std::vector<std::pair<CString, CString>>& pairs, const CString& folder,
                       const PhotoDownloadStart& start = nullptr);

}  // namespace skydesk
