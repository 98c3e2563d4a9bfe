// The OLE objects with which skydesk starts a drag of its own: the two drop sources (they
// end the drag and keep the arrow cursor over the program's own window), the do-nothing
// notification sink, the drag-image helper wrapper, and the generic data object with its
// format enumerator. A drag: make the data object and the drop source, set the drag image
// with CDragSourceHelper, switch the data object to asynchronous mode, DoDragDrop.
#pragma once
#include <atomic>
#include <vector>

#include "win/dragdrop.h"
#include "win/ole.h"
#include "win/shobjidl.h"
#include "win/user.h"

constexpr const wchar_t* kDragWindowFormatName = L"DragWindow";

// Drops the reference and deletes the object at zero (the objects' destructors are private).
template <typename T>
ULONG ReleaseCounted(T* self, std::atomic<LONG>& count) {
  const LONG left = --count;
  if (left == 0) delete self;
  return static_cast<ULONG>(left);
}

// Step 1 and 2 of GiveFeedback shared by both drop sources: the drag-image window is told
// to repaint (WM_USER + 3); over rect with a compositor the arrow stays.
HRESULT GiveDragFeedback(IDataObject* data, const RECT& rect, HCURSOR arrow);

class CDragSourceNotify final : public IDropSourceNotify {
  template <typename T>
  friend ULONG ReleaseCounted(T*, std::atomic<LONG>&);

 public:
  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override { return ++refCount_; }
  ULONG Release() override;
  HRESULT DragEnterTarget(HWND) override { return S_OK; }
  HRESULT DragLeaveTarget() override { return S_OK; }

 private:
  std::atomic<LONG> refCount_{0};
};

class CIDropSource final : public IDropSource {
 public:
  CIDropSource();
  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override { return ++refCount_; }
  ULONG Release() override;
  HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
  HRESULT GiveFeedback(DWORD effect) override;
  void SetRect(RECT rect) { rect_ = rect; }
  // Takes a reference on the dragged data object.
  void SetDataObject(IDataObject* data);
  bool Dropped() const { return dropped_ != 0; }

 private:
  ~CIDropSource();
  LONG refCount_ = 0;
  int dropped_ = 0;
  IDataObject* dataObject_ = nullptr;
  CDragSourceNotify* notify_ = nullptr;
  HCURSOR cursor_ = nullptr;
  RECT rect_{0, 0, 0, 0};
};

class CDropSource final : public IDropSource {
  template <typename T>
  friend ULONG ReleaseCounted(T*, std::atomic<LONG>&);

 public:
  CDropSource(int button, IDataObject* data, RECT rect);
  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override { return ++refCount_; }
  ULONG Release() override;
  HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
  HRESULT GiveFeedback(DWORD) override { return GiveDragFeedback(dataObject_, rect_, cursor_); }

 private:
  ~CDropSource();
  std::atomic<LONG> refCount_{1};
  int button_;
  IDataObject* dataObject_;
  RECT rect_;
  HCURSOR cursor_;
};

HRESULT CreateDropSource(IDropSource** out, int button, IDataObject* data, LONG left, LONG top, LONG right,
                         LONG bottom);

class CDragSourceHelper {
 public:
  CDragSourceHelper();
  virtual ~CDragSourceHelper();
  CDragSourceHelper(const CDragSourceHelper&) = delete;
  CDragSourceHelper& operator=(const CDragSourceHelper&) = delete;
  HRESULT InitializeFromBitmap(HBITMAP bitmap, POINT cursor, POINT origin, IDataObject* data, bool allowDescription,
                               COLORREF colorKey);

 private:
  IDragSourceHelper2* helper2_ = nullptr;
  IDragSourceHelper* helper_ = nullptr;
};

// A copy of a format with its own target device (CoTaskMemAlloc), and its release.
FORMATETC CopyFormatEtc(const FORMATETC& format);
void FreeFormatEtc(FORMATETC& format);
// A copy of a medium for another holder: HGLOBAL blocks duplicated, the release interface
// shared with a reference. E_NOTIMPL for medium kinds this platform does not carry.
HRESULT CopyStgMedium(const STGMEDIUM& source, CLIPFORMAT format, STGMEDIUM& copy);

class CMyEnumFormatEtc final : public IEnumFORMATETC {
  template <typename T>
  friend ULONG ReleaseCounted(T*, std::atomic<LONG>&);

 public:
  explicit CMyEnumFormatEtc(const std::vector<FORMATETC>& formats);
  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override { return ++refCount_; }
  ULONG Release() override;
  HRESULT Next(ULONG count, FORMATETC* entries, ULONG* fetched) override;
  HRESULT Skip(ULONG n) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }

 private:
  ~CMyEnumFormatEtc();
  std::atomic<LONG> refCount_{1};
  std::vector<FORMATETC> formats_;
  size_t position_ = 0;
};

class CDataObject final : public IDataObject, public IAsyncOperation {
  template <typename T>
  friend ULONG ReleaseCounted(T*, std::atomic<LONG>&);

 public:
  CDataObject();
  // IDataObject (IUnknown through it)
  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override { return ++refCount_; }
  ULONG Release() override;
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_TYMED; }
  HRESULT QueryGetData(FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
  // IAsyncOperation
  HRESULT SetAsyncMode(BOOL async) override;
  HRESULT GetAsyncMode(BOOL* async) override;
  HRESULT StartOperation(IBindCtx*) override;
  HRESULT InOperation(BOOL* inOperation) override;
  HRESULT EndOperation(HRESULT result, IBindCtx*, DWORD effects) override;

 private:
  struct Entry {
    FORMATETC format;
    STGMEDIUM medium;
  };
  ~CDataObject();
  int Find(const FORMATETC& format) const;
  std::atomic<LONG> refCount_{1};
  std::vector<Entry> entries_;
  BOOL inOperation_ = FALSE;
  BOOL asyncMode_ = FALSE;
  bool selfReference_ = false;
};

HRESULT CreateDataObject(FORMATETC* formats, STGMEDIUM* media, IDataObject** out, int count);
