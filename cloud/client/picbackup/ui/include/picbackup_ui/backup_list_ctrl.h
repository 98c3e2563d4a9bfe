// CPictureBackupListCtrl: the picture grid of the picture backup window. It is the album's
// all-pictures list with its own rules on top:
//   - one group per group key in list order ("9999", captioned "扫描到的照片", holds every
//     picture row), rows ordered by their time ascending, then by their caption's sort text;
//     every group shows all its rows;
//   - a grid of square tiles that fills each line edge to edge (ComputePictureGrid);
//   - a group header with the count of the shown pictures and of those not yet backed up
//     (GroupCountText) and the caption of the kind filter at its right;
//   - the upload state drawn over a picture: the progress background, a frame of the
//     progress strip with "正在上传..." and the percentage, or the uploaded mark;
//   - the arrow and page keys scroll the view (the selection stays);
//   - placeholders 99988 (the empty text) and 99985 (a failed update);
//   - ApplyFilter, which shows a row only when its picture lies below the filter folder and
//     is of the filter kind (RowPassesFilter).
//
// Rows carry a netdisk FileListItem as their data (the view owns it): its name is the
// picture's path and its `extra` field the picture's kind (1 with camera data, 2 without).
// A row's check mark is its selection; a row that cannot take one is disabled.
#pragma once
#include <set>
#include <vector>

#include "albums/photo_lists.h"
#include "netdisk/file_records.h"

namespace picbackup_ui {

inline constexpr wchar_t kPathSeparator = L'/';
inline constexpr wchar_t kPictureGroupKey[] = L"9999";
inline constexpr wchar_t kPictureGroupCaption[] = L"扫描到的照片";
inline constexpr int kPlaceholderEmpty = 99988;
inline constexpr int kPlaceholderUpdateFailed = 99985;

// What one layout of the grid works out of the item area and the icon size.
struct PictureGrid {
  int columns = 1;
  int itemWidth = 0;   // items are square when the icon is
  int itemHeight = 0;
  int visibleLines = 1;
  bool operator==(const PictureGrid&) const = default;
};
inline constexpr int kGridMarginX = 14;
inline constexpr int kGridMarginY = 7;
// As many icon-sized columns as fit in the width less both margins; when that leaves any
// space over, one column more, and every item shrinks (both ways) so the line is filled.
PictureGrid ComputePictureGrid(int areaWidth, int areaHeight, int iconWidth, int iconHeight, int gapX, int gapY);

// "（共%d张）" when every shown picture is backed up, else "（共%d张，其中%d张未备份）".
CString GroupCountText(int shown, int notBackedUp);

// The one folder rule of the filter, on arrival and at every re-filter: the path lies
// below the folder, that is it begins (case-sensitive) with the folder followed by the
// separator. A folder that already ends with the separator is taken as it is. An empty
// folder holds nothing.
bool PathInFolder(const CString& path, const CString& folder);

// The picture kinds of the filter and their captions (empty for 0 and unknown kinds).
enum PictureKind : int { kKindAll = 0, kKindCamera = 1, kKindOther = 2 };
CString FilterCaptionOfKind(int kind);

struct PictureFilter {
  CString folder;  // empty: any folder
  int kind = kKindAll;
  bool Active() const { return !folder.IsEmpty() || kind != kKindAll; }
  bool operator==(const PictureFilter&) const = default;
};
// Whether a picture of that path and kind is shown under the filter.
bool PictureVisible(const PictureFilter& filter, const CString& path, int kind);

// The row data's fields as this list reads them.
inline int RowKind(const FileListItem& item) { return item.extra; }
inline void SetRowKind(FileListItem& item, int kind) { item.extra = kind; }

class CPictureBackupListCtrl : public skydesk::CAllPictureListCtrl {
 public:
  CPictureBackupListCtrl();

  // ---- filter and state ----
  // Shows the rows that pass the filter (rows without data stay shown); a new caption is
  // drawn at the right of the group headers.
  void ApplyFilter(const PictureFilter& filter, const CString& caption);
  CString GetFilterCaption() const;
  // Some row (shownOnly: some shown row) can take a check mark.
  bool HasCheckableRow(bool shownOnly) const;
  // The group's shown rows and, of them, those backed up (progress 100).
  void CountGroupRows(const CBaseListGroup* group, int* shown, int* done) const;
  // Keys of the shown rows in the order they are drawn.
  std::vector<CString> ShownKeys() const;
  // The group a row goes to at the next regroup.
  void SetRowGroupKey(int row, const CString& key);
  // The row's upload state: off (no overlay), or on with its progress (0..100).
  void SetRowUploadState(int row, bool on, int progress);
  bool GetRowUploadState(int row, int* progress) const;

  // ---- placeholders ----
  // 1 the empty text (placeholder 99988), 2 "更新列表失败：%s(%d)" (99985), other states none.
  void SetListState(int state, int code, const CString& text) override;
  // The number of rows; with none and the empty state shown, the placeholder again with the
  // current empty text.
  int RefreshPlaceholder();
  // The text placeholder 99988 shows.
  void SetEmptyListText(const CString& text);
  CString GetEmptyListText() const;
  // The status text: the placeholder is refreshed first.
  void ShowEmptyText(int mode, const CString& text, BOOL wake) override;
  int GetListState() const { return GetListOutcome().nState; }

  // ---- skin ----
  void SetProgressStrip(const TUIImageInfo& image) { m_progressStrip = image; }
  void SetProgressBackground(const TUIImageInfo& image) { m_progressBackground = image; }
  void SetUploadedMark(const TUIImageInfo& image) { m_uploadedMark = image; }
  void SetProgressTextStyle(const TUIFontInfo& style) { m_progressStyle = style; }
  void SetTitleStyle(const TUIFontInfo& style) { m_titleStyle = style; }
  void SetInfoStyle(const TUIFontInfo& style) { m_infoStyleText = style; }

  // ---- grid ----
  void LayoutGroups(int verticalOnly, int anchorY) override;
  PictureGrid GetGrid() const;
  // Page Up/Down one page, Home/End the whole height, the arrows one line; other keys
  // nothing. Always handled.
  BOOL OnNavigationKey(int vk) override;
  void BuildGroups() override;
  // The strip frame for a progress of 1..99: p * 12 / 100, at most 11.
  static int ProgressFrame(int progress);
  // The percentage drawn for a progress (0 for 1).
  static int ProgressShown(int progress) { return progress == 1 ? 0 : progress; }

 protected:
  void OnDrawCycle() override;
  void DrawGroupHeader(CBaseListGroup* group, const RECT& update) override;
  void DrawIconItem(CBaseListRow* row, const RECT& update) override;
  void SplitItemRect(CBaseListRow* row, RECT& cell, RECT& picture, RECT& label) override;
  bool DrawThumbnail(CBaseListRow* row, BaseSubItem* cell, RECT& picture) override;
  void DrawUploadState(CBaseListRow* row, const RECT& picture);
  void PlaceGrid(const PictureGrid& grid);

  static const FileListItem* DataOf(const CBaseListRow* row) {
    return row != nullptr ? reinterpret_cast<const FileListItem*>(row->m_data) : nullptr;
  }

  CString m_filterCaption;
  // Keys of the rows whose upload state is on (queued, uploading or backed up).
  std::set<CString> m_uploadRows;
  CString m_emptyListText;
  PictureGrid m_grid;
  int m_pageHeight = 0;
  TUIImageInfo m_progressStrip, m_progressBackground, m_uploadedMark;
  TUIFontInfo m_progressStyle, m_titleStyle, m_infoStyleText;
};

}  // namespace picbackup_ui
