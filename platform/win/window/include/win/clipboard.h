// Clipboard of the window layer, on the desktop's clipboard (QClipboard).
//
// Every format a program puts on the clipboard reaches our other programs unchanged:
// the data travel under private MIME types (standard formats by number, registered ones
// by name, so that both ends agree whatever number each gave the name). Other programs
// get, and from them read:
//   CF_UNICODETEXT / CF_TEXT   plain text (UTF8_STRING, text/plain;charset=utf-8, ...)
//   CF_HDROP                   a URI list of local files, with the file managers' cut-or-copy
//                              list (a cut when "Preferred DropEffect" holds DROPEFFECT_MOVE;
//                              read back as "Preferred DropEffect")
//   CF_DIB, CF_BITMAP          image/png (read: PNG, BMP, JPEG, GIF or any picture type the
//                              toolkit reads, as a 32-bit CF_DIB); a CF_BITMAP set is kept as
//                              its CF_DIB, and CF_BITMAP is offered wherever CF_DIB is
//   "HTML Format"              text/html: the record's markup; markup read becomes a record
//                              with its fragment marked
//   registered formats         under their name when it is a MIME type, "Rich Text Format" as
//                              text/rtf and "PNG" as image/png; read back only as formats this
//                              process has registered
//
// Differences from the original that callers may notice:
// - SetClipboardData needs the data at once (no delayed rendering: a null handle fails).
// - The data a program sets reach the desktop when it calls CloseClipboard.
// - The clipboard is opened per process: a window of another thread that tries to open
//   it meanwhile fails, as on Windows.
// - The desktop's clipboard is read and written on the GUI thread: calls from another
//   thread wait for the GUI thread to run them.
#pragma once
#include "win/ole.h"
#include "win/user.h"

constexpr UINT WM_RENDERFORMAT = 0x0305;
constexpr UINT WM_DESTROYCLIPBOARD = 0x0307;
constexpr UINT WM_DRAWCLIPBOARD = 0x0308;
constexpr UINT WM_CHANGECBCHAIN = 0x030D;
constexpr UINT WM_CLIPBOARDUPDATE = 0x031D;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Takes the clipboard for the window that opened it and drops its data.
BOOL EmptyClipboard();
// The clipboard takes the global block (the caller must not free it afterwards).
HANDLE SetClipboardData(UINT format, HANDLE data);
// Needs the clipboard open. The block stays the clipboard's: valid until the clipboard
// changes; do not free it.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
DWORD GetClipboardSequenceNumber();

// The viewer chain: the newest viewer gets WM_DRAWCLIPBOARD on every change and passes it
// on to the window SetClipboardViewer answered it; ChangeClipboardChain sends
// WM_CHANGECBCHAIN (wParam the leaving window, lParam its successor) to the first viewer.
HWND SetClipboardViewer(HWND viewer);
BOOL ChangeClipboardChain(HWND remove, HWND next);
HWND GetClipboardViewer();
// Listeners get WM_CLIPBOARDUPDATE (posted) on every change.
BOOL AddClipboardFormatListener(HWND hwnd);
BOOL RemoveClipboardFormatListener(HWND hwnd);

// OLE clipboard: the data object's HGLOBAL formats are copied to the clipboard at once;
// OleGetClipboard answers a data object holding a copy of what the clipboard has now.
HRESULT OleSetClipboard(IDataObject* data);
HRESULT OleGetClipboard(IDataObject** data);
HRESULT OleFlushClipboard();
HRESULT OleIsCurrentClipboard(IDataObject* data);

namespace win {
// A data object that keeps what SetData gives it (HGLOBAL media), one medium per format,
// in the order set; GetData answers a copy. Starts with one reference.
IDataObject* NewDataObject();
}  // namespace win
