// CAllCollectionsListCtrl: the tile list of the web collections (the files the user saved
// from a browser into the cloud folder "来自-浏览器"), in categories: the overview groups
// the items by category ("7图片", "6视频", "5其他"; each group shows two lines and a "more"
// tile when it has more), one category at a time groups them by day. It is the all-picture
// grid of the albums (day groups, shown lines, "more" tiles, newest first) with the
// category rule, the filter and the category titles on top.
//
// Rows carry their category text as their sub-text (SetItemSubText, GroupKeyOfCategory).
#pragma once
#include "albums/photo_lists.h"

class CAllCollectionsListCtrl : public skydesk::CAllPictureListCtrl {
 public:
  // Category codes; the client gives items only 2, 3 and 4.
  enum Category : int { kNotes = 0, kPages = 1, kPictures = 2, kVideos = 3, kOther = 4, kAll = 5 };
  // Groupings of SetCategory.
  enum Grouping : int { kByDay = 1, kByCategory = 2 };
  static constexpr int kTileSize = 160;
  static constexpr int kGap = 2;

  CAllCollectionsListCtrl();

  // 2 when the extension (with its dot, lower case) occurs in the picture pattern list, 3
  // in the video pattern list, else 4 (a case-sensitive substring search).
  static int CategoryOfExtension(const CString& extension);
  // "9笔记", "8网页", "7图片", "6视频", "0最近" for 0, 1, 2, 3, 5; "5其他" for any other code.
  static CString GroupKeyOfCategory(int code);
  // Back from a group key: 0, 1, 2, 3 for the first four keys above, 4 for any other text.
  static int CategoryCodeOfGroup(const CString& key);

  // Shows one category (2, 3, 4) by day, or all (5) by category; asks for a regroup.
  void SetCategory(int category, int grouping);
  int GetCategory() const { return m_category; }
  int GetGrouping() const { return m_grouping; }
  // The "more" tile of a group was clicked: `step` more lines of it show.
  int ExpandGroup(int row, const CString& groupKey, int step) { return ShowMoreLines(row, groupKey, step); }

  // The base's groups of the rows that pass the category filter; a category group is titled
  // by its key without the leading digit.
  void BuildGroups() override;

  // The empty state: 1 the empty list (placeholder kPlaceholderEmpty, "您的云盘中没有浏览器
  // 收藏。"), 2 a failed update (kPlaceholderFailed, "更新列表失败：%s(%d)"), else none.
  static constexpr int kPlaceholderEmpty = 99987, kPlaceholderFailed = 99985;
  void SetListState(int state, int code, const CString& text) override;
  // Showing the empty view again while the list is empty puts the empty state's text back.
  void ShowEmptyText(int mode, const CString& text, BOOL wake) override;

 private:
  bool PassesFilter(const CBaseListRow* row) const;

  int m_category = kAll;
  int m_grouping = kByCategory;
};
