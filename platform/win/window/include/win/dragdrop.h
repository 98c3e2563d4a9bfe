// OLE drag and drop of the window layer, on Qt's drag and drop (QDrag, drop events).
//
// DoDragDrop carries every HGLOBAL format of the data object the way the clipboard does
// (win/clipboard.h): our programs get each format back unchanged, other programs get
// the standard types (text, file URIs, pictures, markup). A window registered with RegisterDragDrop gets DragEnter, DragOver,
// DragLeave and Drop for drags over it (or over a child without a target of its own),
// with a data object holding a copy of the dragged formats; a window with
// WS_EX_ACCEPTFILES and no target gets WM_DROPFILES for dropped files.
//
// Differences from the original that callers may notice:
// - The drag loop is the desktop's: IDropSource::QueryContinueDrag is asked once before
//   the drag starts (anything but S_OK, a drop included, ends it at once with
//   DRAGDROP_S_CANCEL) and GiveFeedback when the effect changes; Escape and the mouse
//   button end the drag as the desktop decides.
// - Drag images: the source's image (IDragSourceHelper) is the picture under the
//   cursor, drawn by the desktop; IDropTargetHelper has nothing left to draw and only
//   answers S_OK. Drop descriptions set on the data object are kept but not shown.
#pragma once
#include <functional>

#include "win/gdi.h"
#include "win/ole.h"
#include "win/user.h"

class QMimeData;

constexpr DWORD MK_ALT = 0x0020;

// Counted per thread; the layer needs neither, they exist for the callers' pairing.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

// The window keeps a reference on the target until RevokeDragDrop (or its destruction).
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);
// DRAGDROP_S_DROP with the effect the target took, DRAGDROP_S_CANCEL when nothing was
// dropped (or the source refused to start), E_INVALIDARG for missing arguments.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);
// Sets or clears WS_EX_ACCEPTFILES.
void DragAcceptFiles(HWND hwnd, BOOL accept);

// ---- drag images --------------------------------------------------------------------------------
struct SHDRAGIMAGE {
  SIZE sizeDragImage;
  POINT ptOffset;  // the cursor's place in the image
  HBITMAP hbmpDragImage;
  COLORREF crColorKey;  // pixels of this colour are transparent
};
using LPSHDRAGIMAGE = SHDRAGIMAGE*;

// {4657278A-411B-11D2-839A-00C04FD918D0}
inline constexpr CLSID CLSID_DragDropHelper{0x4657278A, 0x411B, 0x11D2, {0x83, 0x9A, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
// {4657278B-411B-11D2-839A-00C04FD918D0}
inline constexpr IID IID_IDropTargetHelper{0x4657278B, 0x411B, 0x11D2, {0x83, 0x9A, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
// {DE5BF786-477A-11D2-839D-00C04FD918D0}
inline constexpr IID IID_IDragSourceHelper{0xDE5BF786, 0x477A, 0x11D2, {0x83, 0x9D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};

class IDragSourceHelper : public IUnknown {
 public:
  // The image (copied; the caller keeps its bitmap) becomes the drag's picture for the
  // data object.
  virtual HRESULT InitializeFromBitmap(LPSHDRAGIMAGE image, IDataObject* data) = 0;
  virtual HRESULT InitializeFromWindow(HWND hwnd, POINT* pt, IDataObject* data) = 0;
};

class IDropTargetHelper : public IUnknown {
 public:
  virtual HRESULT DragEnter(HWND target, IDataObject* data, POINT* pt, DWORD effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT DragOver(POINT* pt, DWORD effect) = 0;
  virtual HRESULT Drop(IDataObject* data, POINT* pt, DWORD effect) = 0;
  virtual HRESULT Show(BOOL show) = 0;
};

namespace win {
// The drag-image helper object (CLSID_DragDropHelper: IDragSourceHelper and
// IDropTargetHelper); CoCreateInstance of that class id answers this.
HRESULT CreateDragDropHelper(REFIID riid, void** object);

// Tests: runs in place of the desktop's drag loop. It gets the record the drag carries
// and the allowed effects and answers the effect the drop took (DROPEFFECT_NONE for
// none); null puts the desktop's loop back.
using DragRunner = std::function<DWORD(const QMimeData& data, DWORD allowed)>;
void SetDragRunner(DragRunner runner);
}  // namespace win
