// CInstagramListCtrl: the album tiles of the album views. One row per album (the album's xid
// as the row key, its name as cell 0's text, its cover as the picture); the band at the
// bottom of a tile shows the name on the left and the photo count with a small icon on the
// right. No groups. Pictures dropped on a tile go into that album and tiles dragged out are
// downloaded, both through the owning view.
#pragma once
#include "albums/photo_list_ctrl.h"

namespace skydesk {

// Placeholder keys of the album tiles.
enum AlbumPlaceholderKey : int {
  kPlaceholderAlbumsFailed = 99985,
  kPlaceholderNoAlbums = 99986,
};

// The tile grid for an area: columns of tiles of the item size with the horizontal spacing
// and 14-pixel margins; when more than one column fits and width is left over, one column
// more, and the tiles shrink to fill the width (their height by as much as their width).
struct AlbumGridMetrics {
  int columns = 1;
  int width = 0;
  int height = 0;
  int visibleRows = 1;
};
AlbumGridMetrics ComputeAlbumGrid(int areaWidth, int areaHeight, int itemWidth, int itemHeight, int spacingX);

class CInstagramListCtrl : public CPhotoListCtrlEx {
 public:
  static constexpr int kTextBandHeight = 40;

  CInstagramListCtrl();

  // The icon in front of the count; then the empty state until rows arrive.
  void SetCountIcon(const TUIImageInfo& image);
  // The count a tile shows: "0" for an album the model does not know, nothing for an empty
  // album, else its photo count.
  CString GetCountText(int row) const;
  // 1 the owner's text for the empty list, 2 "更新列表失败：%s(%d)"; else no placeholder.
  void SetListState(int state, int code, const CString& text) override;
  void OnDropFiles(const CString& albumKey, const std::vector<CString>& files, bool flag) override;
  void OnDownloadToFolder(const std::vector<std::pair<CString, CString>>& items, const CString& folder) override;
  // The tile size the view asked for; the layout may shrink it to fill the width.
  void SetTileSize(int width, int height);

  void LayoutItems(int verticalOnly, int anchorY) override;

 protected:
  std::pair<CString, CString> DragItemOf(const CBaseListRow* row) const override;
  void SplitItemRect(CBaseListRow* row, RECT& cell, RECT& picture, RECT& label) override;
  void DrawItemLabel(CBaseListRow* row, BaseSubItem* cell, const RECT& label) override;
  // A tile's state is drawn over it (its frame of the row-frame image after the cover and
  // the text band), not as a band behind it.
  void DrawItemState(CBaseListRow*, int) override {}
  void DrawItemContent(CBaseListRow* row, int state) override;
  // The cover's state icon: state 1 (the user's shared album) only on a selected tile, in the
  // bottom-left corner; 2 (a joined popular album) touching the top-right edges; any other
  // state 10 pixels in from the right and 7 down from the top.
  void DrawImageOverlays(CBaseListRow* row, BaseSubItem* cell, const RECT& picture) override;

  TUIImageInfo m_countIcon;
  int m_tileWidth = 128, m_tileHeight = 128;
};

}  // namespace skydesk
