// Window frames of the window layer: the non-client area a window claims through
// WM_NCCALCSIZE and paints in WM_NCPAINT through GetWindowDC, size limits
// (WM_GETMINMAXINFO) and the sizing loop (WM_SIZING) that a press on a sizing edge
// starts.
//
// There is no system frame: DefWindowProc answers WM_NCCALCSIZE with the whole window
// as the client area and paints nothing in WM_NCPAINT. A window that shrinks its client
// area gets a frame: GetClientRect, client coordinates, painting and mouse messages
// follow it, the frame's points hit-test as HTBORDER unless the window answers
// otherwise, and BeginPaint sends WM_NCPAINT first whenever the frame needs painting
// (after creation, a resize, SWP_FRAMECHANGED or RedrawWindow with RDW_FRAME).
//
// Sizing by an edge runs in the layer (not the window manager's), so the window sees
// WM_ENTERSIZEMOVE, WM_SIZING for every step (after the size limits are applied, so it
// may still adjust the rectangle), and WM_EXITSIZEMOVE when the button is released.
// Maximising places the window where WM_GETMINMAXINFO says (by default the work area).
#pragma once
#include "win/user.h"

constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr LRESULT HTBORDER = 18;

// WM_SIZING's wParam: which edge is dragged.
constexpr WPARAM WMSZ_LEFT = 1;
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;       // the maximised size
  POINT ptMaxPosition;   // the maximised top-left corner, in screen coordinates
  POINT ptMinTrackSize;  // the smallest size sizing may give
  POINT ptMaxTrackSize;  // the largest size sizing may give
};
using LPMINMAXINFO = MINMAXINFO*;

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;

// WM_NCCALCSIZE with wParam TRUE: rgrc[0] comes in as the new window rectangle and goes
// out as the new client rectangle; rgrc[1] is the old window rectangle and rgrc[2] the
// old client rectangle (all in the parent's client coordinates, screen for top-level
// windows). With wParam FALSE, lParam is one RECT* treated like rgrc[0].
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};
using LPNCCALCSIZE_PARAMS = NCCALCSIZE_PARAMS*;
