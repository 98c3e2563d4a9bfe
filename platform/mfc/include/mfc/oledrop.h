// OLE drag and drop in MFC's shape: COleDataObject reads a dragged or pasted data
// object, COleDropTarget turns a CWnd into a drop target whose virtual handlers get the
// data and client coordinates.
#pragma once
#include "mfc/wnd.h"
#include "win/dragdrop.h"

class COleDataObject {
 public:
  COleDataObject() = default;
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;
  ~COleDataObject() { Release(); }

  // autoRelease: the object releases the data object when it lets it go.
  void Attach(IDataObject* data, BOOL autoRelease = TRUE);
  IDataObject* Detach();
  void Release();
  // Attaches a copy of what the clipboard holds now.
  BOOL AttachClipboard();
  IDataObject* GetIDataObject(BOOL addRef);

  BOOL IsDataAvailable(CLIPFORMAT format, LPFORMATETC etc = nullptr);
  // A new global block with the data (the caller frees it), or null.
  HGLOBAL GetGlobalData(CLIPFORMAT format, LPFORMATETC etc = nullptr);
  BOOL GetData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC etc = nullptr);
  void BeginEnumFormats();
  BOOL GetNextFormat(LPFORMATETC etc);

 private:
  IDataObject* data_ = nullptr;
  bool autoRelease_ = true;
  IEnumFORMATETC* enum_ = nullptr;
};

class COleDropTarget {
 public:
  COleDropTarget();
  COleDropTarget(const COleDropTarget&) = delete;
  COleDropTarget& operator=(const COleDropTarget&) = delete;
  virtual ~COleDropTarget();

  // Registers the window as a drop target; FALSE when it has no handle or already is one.
  BOOL Register(CWnd* wnd);
  virtual void Revoke();

  // Points are in the window's client coordinates. The answers are filtered by the
  // effects the source allows.
  virtual DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point);
  virtual BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT dropEffect, CPoint point);
  // (DROPEFFECT)-1 means "not handled": OnDrop is called with dropDefault instead.
  virtual DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                              CPoint point);
  virtual void OnDragLeave(CWnd* wnd);

 private:
  class Sink;
  friend class Sink;
  Sink* sink_;
  CWnd* wnd_ = nullptr;
};
