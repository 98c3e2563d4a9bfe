// The Cool Scrollbar kit: skinnable scroll bars drawn by the window layer in the
// non-client area of the window they are installed on.
//
// InitializeCoolSB subclasses the window: shown bars take their room from the client
// area through WM_NCCALCSIZE, are painted after the window's own WM_NCPAINT, hit-test
// as HTVSCROLL/HTHSCROLL, and turn presses into WM_VSCROLL/WM_HSCROLL (SB_LINE*,
// SB_PAGE*, SB_THUMBTRACK while the thumb is dragged, SB_THUMBPOSITION and
// SB_ENDSCROLL at release). Before each part is painted the window itself is sent
// WM_NOTIFY (wParam 0) with NM_COOLSB_CUSTOMDRAW; an answer holding CDRF_SKIPDEFAULT
// leaves that part to the window. A held arrow or track repeats its step every 500 ms
// (the first time 500 ms after the press) until the button is released.
#pragma once
#include "win/user.h"


constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_BOTH = 3;

constexpr WPARAM SB_LINEUP = 0;
constexpr WPARAM SB_LINEDOWN = 1;
constexpr WPARAM SB_PAGEUP = 2;
constexpr WPARAM SB_PAGEDOWN = 3;
constexpr WPARAM SB_THUMBPOSITION = 4;
constexpr WPARAM SB_THUMBTRACK = 5;
constexpr WPARAM SB_ENDSCROLL = 8;

constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;

constexpr UINT SIF_RANGE = 0x1;
constexpr UINT SIF_PAGE = 0x2;
constexpr UINT SIF_POS = 0x4;
constexpr UINT SIF_DISABLENOSCROLL = 0x8;
constexpr UINT SIF_TRACKPOS = 0x10;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;

constexpr UINT ESB_ENABLE_BOTH = 0;
constexpr UINT ESB_DISABLE_LTUP = 1;
constexpr UINT ESB_DISABLE_RTDN = 2;
constexpr UINT ESB_DISABLE_BOTH = 3;

constexpr UINT CSBS_NORMAL = 0;
constexpr UINT CSBS_FLAT = 1;
constexpr UINT CSBS_HOTTRACKED = 2;

// Custom draw of one part.
constexpr UINT NM_COOLSB_CUSTOMDRAW = 0U - 0xfffU;  // -4095
constexpr DWORD CDDS_PREPAINT = 0x1;
constexpr DWORD CDDS_ITEMPREPAINT = 0x10001;
constexpr LRESULT CDRF_DODEFAULT = 0;
constexpr LRESULT CDRF_SKIPDEFAULT = 4;
constexpr UINT CDIS_SELECTED = 0x1;  // pressed
constexpr UINT CDIS_HOT = 0x40;

// uItem of the record.
constexpr UINT HTSCROLL_LEFT = 0;  // also up
constexpr UINT HTSCROLL_RIGHT = 1;  // also down
constexpr UINT HTSCROLL_PAGELEFT = 2;  // track before the thumb
constexpr UINT HTSCROLL_PAGERIGHT = 3;  // track after the thumb
constexpr UINT HTSCROLL_THUMB = 5;

struct NMCSBCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rect;   // in window coordinates of the DC
  UINT uItem;
  UINT uState;
  UINT nBar;   // SB_HORZ, SB_VERT, or SB_BOTH for the corner square
};

BOOL InitializeCoolSB(HWND hwnd);
BOOL UninitializeCoolSB(HWND hwnd);
BOOL CoolSB_IsCoolScrollEnabled(HWND hwnd);
BOOL CoolSB_SetStyle(HWND hwnd, int bar, UINT style);
BOOL CoolSB_ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL CoolSB_IsScrollBarVisible(HWND hwnd, int bar);
BOOL CoolSB_EnableScrollBar(HWND hwnd, int bar, UINT arrows);
// Arrow length and bar width.
BOOL CoolSB_SetSize(HWND hwnd, int bar, int length, int width);
BOOL CoolSB_SetMinThumbSize(HWND hwnd, UINT bar, UINT size);
int CoolSB_SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL CoolSB_GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
int CoolSB_GetScrollPos(HWND hwnd, int bar);
// The part's rectangle in window coordinates (empty when the bar is hidden); for tests
// and for windows that paint over a part.
RECT CoolSB_GetPartRect(HWND hwnd, int bar, UINT part);
