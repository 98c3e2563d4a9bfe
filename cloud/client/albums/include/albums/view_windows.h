// What the album views open beside their lists: the picture viewer, the dialogs that name a
// new album or pick photos already in the cloud, the net-disk view of a photo's source file
// (IAlbumViewWindows, which the album page fills with its windows; without one the commands
// that need them do nothing), and the questions and pickers they ask (AlbumViewPrompts:
// the skinned message boxes by default; the folder and picture pickers the program sets).
// Tests set recording ones. User-interface thread.
#pragma once
#include <functional>
#include <vector>

#include "mfc/cstring.h"
#include "win/types.h"

namespace skydesk {

class IAlbumViewWindows {
 public:
  virtual ~IAlbumViewWindows() = default;
  // The viewer, modal over the parent, on the album's photos (keys in row order) starting
  // at `key`; answers the key of the picture shown last.
  virtual CString RunPictureViewer(HWND parent, const CString& xid, const std::vector<CString>& keys,
                                   const CString& key) = 0;
  // The new-album dialog with up to three previews of the `count` photos; true and the name
  // on OK.
  virtual bool AskNewAlbumName(HWND parent, const std::vector<CString>& previews, int count, CString& name) = 0;
  // Photos of the cloud picked for the album; true and their ids on OK.
  virtual bool PickStoredPhotos(HWND parent, const CString& xid, std::vector<CString>& ids) = 0;
  // Shows the photo's file (a plain name in the mirror's root) in the net-disk view.
  virtual void ShowNetDiskFile(HWND sender, const CString& fileName) = 0;
};

void SetAlbumViewWindows(IAlbumViewWindows* windows);
IAlbumViewWindows* GetAlbumViewWindows();

struct AlbumViewPrompts {
  std::function<int(HWND owner, const CString& text, const CString& caption, const std::vector<CString>& pictures,
                    int type, bool noDefaultPicture, const wchar_t* okText)>
      imageBox;
  std::function<int(HWND owner, const CString& text, const CString& caption, int type, bool noDefaultPicture)>
      messageBox;
  // Local pictures to upload (the open dialog); false when cancelled.
  std::function<bool(HWND owner, std::vector<CString>& files)> pickPictures;
  // A download folder (refusing one inside the cloud mirror); false when cancelled.
  std::function<bool(HWND owner, CString& folder)> pickFolder;
};

// Empty members fall back to the defaults: the skinned message boxes, the open dialog, and
// no folder (a download to a picked folder then does nothing).
void SetAlbumViewPrompts(const AlbumViewPrompts& prompts);
const AlbumViewPrompts& GetAlbumViewPrompts();

}  // namespace skydesk
