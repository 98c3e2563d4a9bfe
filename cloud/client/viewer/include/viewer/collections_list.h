// CAllCollectionsListCtrl: the tile list of the web collections (the files the user saved
// from a browser into the cloud folder "来自-浏览器"), in categories: the overview groups
// the items by category ("7图片", "6视频", "5其他"; each group shows two lines and a "more"
// tile when it has more), one category at a time groups them by day. It is the all-picture
// grid of the albums (day groups, shown lines, "more" tiles, newest first) with the
// category rule, the filter and the category titles on top.
//
// Rows carry their category text as their sub-text (SetItemSubText, GroupKeyOfCategory).
//
// CWebCollectionsListCtrl, between the grid and the categories, draws the tiles: square
// tiles that fill the width (the album tiles' rule, 14-pixel margins), a picture filling its
// tile, a video or other file with its caption in the tile's bottom band, the type icon over
// the hot tile, the "更多" link after a category's title in the overview, and no drops.
#pragma once
#include <memory>
#include <vector>

#include "albums/photo_lists.h"

class CWebCollectionsListCtrl : public skydesk::CAllPictureListCtrl {
 public:
  // The tiles' size before they grow to fill the width, and the gap between them.
  static constexpr int kDefaultTile = 160;
  static constexpr int kDefaultGap = 1;
  // The caption bands of videos and other files, and the other files' picture inset.
  static constexpr int kVideoCaption = 36, kOtherCaption = 54, kOtherInset = 27;

  CWebCollectionsListCtrl();

  void SetTileSize(int size);
  void SetTileGap(int gap);
  int GetTileGap() const { return m_tileGap; }
  // The laid-out tile's side (the icon size), after the last layout.
  int GetTileSide() const { return m_iconWidth; }
  // Columns and the tile's side for a client width: (width - 28) div (tile + gap) columns, at
  // least 1; with 2 or more and width left over, one more, the tiles shrunk to fill it.
  struct TileGrid {
    int columns = 1;
    int side = 0;
  };
  static TileGrid ComputeTileGrid(int clientWidth, int tile, int gap);
  // Where a tile of a category (its group key) puts its picture and its caption: a picture
  // fills the tile and has none; a video gives its caption the bottom 36 pixels, another
  // file the bottom 54 and its picture 27 pixels in on each side; captions 2 in from the sides.
  static void SplitTile(const CString& category, const RECT& tile, RECT& picture, RECT& caption);
  // The square at the centre of a picture of that size, in its pixels.
  static RECT CentreSquare(int width, int height);
  static constexpr int kPictureCropInset = 6;

  // Nothing is dropped on the collections.
  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
  DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                      CPoint point) override;
  void OnDropFiles(const CString& targetKey, const std::vector<CString>& files, bool flag) override;

 protected:
  // The empty view: the no-item background (SetNoItemBackground) in the middle of the item
  // area and the list's line (its empty text, or the text for rows the filter hides) centred
  // in a 30-pixel band under it (at the area's top without one) in the placeholder style
  // (grey until the skin gives the no-item title's); placeholders as the photo lists draw them.
  void DrawEmptyText() override;
  void LayoutItems(int verticalOnly, int anchorY) override;
  void LayoutGroups(int verticalOnly, int anchorY) override;
  void SplitItemRect(CBaseListRow* row, RECT& cell, RECT& picture, RECT& label) override;
  // Videos and other files: the caption, centred and wrapped, in the tile's bottom band.
  void DrawItemLabel(CBaseListRow* row, BaseSubItem* cell, const RECT& label) override;
  // Only while the tile is hot: the icon of the cell's state, centred over the picture,
  // half opaque on a dimmed tile.
  void DrawImageOverlays(CBaseListRow* row, BaseSubItem* cell, const RECT& picture) override;
  // Fits the tiles to the width before the grid lays them out.
  void FitTiles();
  // The thumbnail cache: a picture's cell holds the square centre of its picture 6 pixels in
  // from the cell's edges, another file's the square centre over the whole cell, a video's
  // picture at its own size in the cell's centre; the cell is stretched over the tile's
  // picture place.
  void DrawCacheCell(CBaseListRow* row, Gdiplus::Image* image, const RECT& cell) override;
  bool DrawThumbnail(CBaseListRow* row, BaseSubItem* cell, RECT& picture) override;
  static bool IsTile(const CBaseListRow* row);
  // A tile (the "more" tile aside): picture and caption, then the frame of its draw state
  // from the tile frames (the list's state picture, SetStateOverlayImage) over the tile.
 public:
  // The frame a tile's draw state shows: the state's own; below 0 frame 0 in the
  // multi-select mode only, else none (-1).
  static int TileFrameFor(int state, bool multiSelect) { return state >= 0 ? state : multiSelect ? 0 : -1; }
  // The caption band's place for the caption: the measured height (22 until measured, at
  // most the band), centred in the band.
  static RECT PlaceCaption(const RECT& band, int captionHeight);
  static constexpr int kDefaultCaption = 22;
  // The state picture the tiles' frames come from.
  const TUIImageInfo& GetTileFrameImage() const { return m_stateOverlay; }

 protected:
  void DrawItemContent(CBaseListRow* row, int state) override;
  // The state picture drawn once per frame at the tile's size, at the end of a layout; made
  // again when the picture or the size changed. Under the list's lock.
  void PrepareTileFrames();
  // Measures the captions of videos and other files that lie from a tile and a caption
  // above the view to two views below it (once per row, kept in the row).
  void MeasureCaptions();

  std::vector<std::unique_ptr<Gdiplus::Bitmap>> m_tileFrames;
  Gdiplus::Image* m_tileFramesOf = nullptr;  // the state picture they were drawn from
  int m_tileFramesWidth = 0, m_tileFramesHeight = 0;
  int m_tileSize = kDefaultTile;
  int m_tileGap = kDefaultGap;
};

class CAllCollectionsListCtrl : public CWebCollectionsListCtrl {
 public:
  // Category codes; the client gives items only 2, 3 and 4.
  enum Category : int { kNotes = 0, kPages = 1, kPictures = 2, kVideos = 3, kOther = 4, kAll = 5 };
  // Groupings of SetCategory.
  enum Grouping : int { kByDay = 1, kByCategory = 2 };
  static constexpr int kTileSize = kDefaultTile;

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
  // The overview's "更多" link: normally, and while the pointer is over it.
  void SetLinkStyle(const TUIFontInfo& style, bool hot) { (hot ? m_linkHotStyle : m_linkStyle) = style; }

 protected:
  // The category's title; in the overview the separator and the link "更多" after it, whose
  // click reports the group's key (the title click of the grid); the fold button.
  void DrawGroupHeader(CBaseListGroup* group, const RECT& update) override;

 private:
  bool PassesFilter(const CBaseListRow* row) const;

  int m_category = kAll;
  int m_grouping = kByCategory;
  TUIFontInfo m_linkStyle, m_linkHotStyle;
};
