// Message records and per-thread message queues. A thread gets a queue on its first
// call to PeekMessageW / GetMessageW / PostThreadMessageW target, as on Windows.
// This file covers thread messages (hwnd == nullptr); the window layer extends
// the same queues with window messages.
#pragma once
#include "win/types.h"

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Blocks until a message arrives; returns 0 for WM_QUIT, -1 on error, else non-zero.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
void PostQuitMessage(int exitCode);
// Waits for handles or for input in the calling thread's queue (QS_ALLINPUT etc. are
// accepted and treated as "any message"). Returns WAIT_OBJECT_0 + count for a message.
constexpr DWORD QS_ALLINPUT = 0x04FF;
constexpr DWORD QS_ALLEVENTS = 0x04BF;
constexpr DWORD QS_POSTMESSAGE = 0x0008;
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
