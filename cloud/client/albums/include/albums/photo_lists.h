// The photo lists: CPhotoListCtrl shows the photos of one album (or of the all-pictures
// collection, empty album id) and CAllPictureListCtrl the time line of all pictures, grouped
// by the day, month or year they were taken, each group showing two lines and a "more" cell
// until more lines are opened. Both add dropped pictures to their album and hand rows
// dragged out to the view for download.
#pragma once
#include "albums/photo_list_ctrl.h"

namespace skydesk {

// Placeholder keys of the photo lists' empty and failure states.
enum PhotoPlaceholderKey : int {
  kPlaceholderDiskEmpty = 99984,
  kPlaceholderLoadFailed = 99985,
  kPlaceholderAlbumEmpty = 99987,
  kPlaceholderAddPhotos = 99988,
  kPlaceholderInvite = 99989,
};

class CPhotoListCtrl : public CPhotoListCtrlEx {
 public:
  CPhotoListCtrl();

  // Stores the id, then shows the empty state of that album.
  void SetAlbumId(const CString& id);
  CString GetAlbumId() const { return m_albumId; }

  // 1 empty (the placeholders of the album's type), 2 the list failed to load
  // ("更新列表失败：%s(%d)"), anything else no placeholder.
  void SetListState(int state, int code, const CString& text) override;
  // In the empty state with the add-photos placeholder shown: the placeholders again, for
  // the all-pictures collection may have changed. False without an album id.
  bool RefreshEmptyPlaceholders();
  void ShowEmptyText(int mode, const CString& text, BOOL wake) override;

  // Dropped pictures go up into the album.
  void OnDropFiles(const CString& targetKey, const std::vector<CString>& files, bool flag) override;
  void OnDownloadToFolder(const std::vector<std::pair<CString, CString>>& items, const CString& folder) override;

  // The frame of the row-frame image a photo is marked with in a draw state (-1 none):
  // small pictures (below 100 pixels) show frame 0 unless selected; with no state only the
  // multi-select mode marks the photo (frame 0, its empty check box); else the state's frame.
  int RowFrameFor(int state) const;

 protected:
  // The photo, then its mark over it: the pictures fill their cells, so a band behind them
  // would not show.
  void DrawItemContent(CBaseListRow* row, int state) override;
  // A photo's state icon (the user's own photo) only while it is selected, in the picture's
  // bottom-left corner.
  void DrawImageOverlays(CBaseListRow* row, BaseSubItem* cell, const RECT& picture) override;
  // A dragged photo: the album's id and the photo's.
  std::pair<CString, CString> DragItemOf(const CBaseListRow* row) const override;

  CString m_albumId;
};

class CAllPictureListCtrl : public CPhotoListCtrl {
 public:
  // 0 no groups (the list order), 1 year, 2 month, 3 day.
  enum Granularity : int { kUngrouped = 0, kByYear = 1, kByMonth = 2, kByDay = 3 };
  static constexpr int kDefaultShownLines = 2;

  CAllPictureListCtrl();

  void SetGroupGranularity(int value);
  int GetGroupGranularity() const { return m_granularity; }
  // Groups by taken date: keys "%04dY", "%04dY%02dM", "%04dY%02dM%02dD"; titles "%d月%d日",
  // "%d月", "%04d年" in the current year, with the year in others, "神秘时间" for no time.
  void BuildGroups() override;
  // Opens `lines` more lines of the group: the clicked "more" cell becomes a plain row and
  // the last of the rows now shown becomes the new one, unless the group shows all.
  int ShowMoreLines(int row, const CString& groupKey, int lines);
  // Hides what lies past each group's shown lines and makes its "more" cell, for the column
  // count of the last layout (2 before the first).
  void ApplyShownLines();

 protected:
  void OnDrawCycle() override;
  // Title, separator and "%d%s" count of all the group's photos, and the fold button.
  void DrawGroupHeader(CBaseListGroup* group, const RECT& update) override;
  // The "more" cell: "查看更多 " (or "更多 " when narrow) with the more-cell image after it.
  void DrawIconItem(CBaseListRow* row, const RECT& update) override;
  int Columns() const { return m_columnsPerRow > 0 ? m_columnsPerRow : 2; }
  static int TotalLines(const CBaseListGroup* group, int columns);

  int m_granularity = kUngrouped;
  int m_appliedColumns = 0;
};

}  // namespace skydesk
