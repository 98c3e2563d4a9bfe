// The small records and operations that skydesk's file views share: toolbar button
// descriptions, recommended-resource nodes, navigation-pane entries, the copy of a status
// record, the target path of a file-operation result and the guard of the net-disk file
// list. Each view fills these records itself; nothing here draws.
#pragma once
#include "mfc/cstring.h"
#include "win/gdi.h"
#include "win/types.h"

class CFileListCtrlEx;

namespace skydesk {

// One toolbar button of a file view. A fresh one is shown and has no size; the view then
// sets id, text, images, width (92 or 72) and height (24).
struct ToolbarButtonInfo {
  int id = 0;
  CString text;
  CString backgroundImage;
  CString iconImage;
  RECT rects[3]{};
  CString texts[4];
  int width = 0;
  int height = 0;
  int shown = 1;
};

// One node of the recommended resources; the three pointers are objects the resource button
// hangs on the node (not owned here).
struct RecommendedResource {
  RecommendedResource() { Clear(); }
  // Position 0, every text empty, cid 0; the pointers stay as they were.
  void Reset();
  // Reset, then the pointers null.
  void Clear();

  int position = 0;
  CString gid;
  CString categoryTexts;
  CString categoryCode;
  int cid = 0;
  CString name;
  CString showName;
  CString nid;
  CString img;
  CString further;
  void* objects[3]{};
};

// One entry of the net-disk view's navigation pane.
struct NavTreeEntry {
  int id = 0;
  int parent = 0;
  int kind = -1;
  BYTE image[16]{};  // the image description, zeroed
  CString texts[3];
  int flag = 0;
};

// The status record of a view's selection that the views send to the main window.
struct StatusBarTexts {
  // Copies `other`: the icon bitmap is shared (the same handle), the nine texts copied.
  void Assign(const StatusBarTexts& other);

  HBITMAP icon = nullptr;  // 16 x 16, owned by the view that made it
  CString texts[9];
};

// A file-operation result of the net-disk view: where the item went.
struct FileOperationResult {
  CString folder;
  CString name;
  CString suffix;
  bool withoutSuffix = false;
};

// The folder joined with the name, followed by the suffix unless the record says not.
CString GetOperationTargetPath(const FileOperationResult& result);

// The item lock of the net-disk view's file list. False, and nothing done, while the view
// has no list yet (its lock is not initialised).
bool LockFileList(CFileListCtrlEx* list);
bool UnlockFileList(CFileListCtrlEx* list);

}  // namespace skydesk
