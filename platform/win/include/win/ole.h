// COM shapes shared by OLE data transfer and the COM layer: GUIDs, IUnknown, global
// memory blocks, FORMATETC/STGMEDIUM and the data-transfer interfaces (IDataObject,
// IEnumFORMATETC, IDropSource, IDropTarget).
//
// This header holds declarations only (plus the global-memory functions), so that it
// stands below every layer that speaks COM. The COM base types (HRESULT, GUID, IUnknown)
// come from win/unknwn.h, their one home; add only what data transfer needs here.
//
// The functions that move data between windows and programs (clipboard, DoDragDrop,
// RegisterDragDrop) live in the window layer: win/clipboard.h and win/dragdrop.h.
#pragma once
#include <atomic>
#include <cstring>

#include "win/types.h"
#include "win/unknwn.h"

// ---- GUIDs (GUID, IID, CLSID, REFIID and the comparisons come from win/unknwn.h) -----------
using LPIID = IID*;

constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
constexpr HRESULT DV_E_LINDEX = static_cast<HRESULT>(0x80040068u);
constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006Bu);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003u);
constexpr HRESULT DATA_S_SAMEFORMATETC = 0x00040130;
constexpr HRESULT CLIPBRD_E_CANT_OPEN = static_cast<HRESULT>(0x800401D0u);
constexpr HRESULT CLIPBRD_E_CANT_SET = static_cast<HRESULT>(0x800401D2u);
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);


namespace win {
// Reference counting and QueryInterface for an object of one interface I: it answers
// IUnknown and the interface's IID, starts with one reference and deletes itself when
// the last one goes.
template <class I>
class ComObject : public I {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == iid_) {
      *out = static_cast<I*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  explicit ComObject(REFIID iid) : iid_(iid) {}
  // Release deletes through this class, and interfaces have no virtual destructor.
  virtual ~ComObject() = default;

 private:
  const IID iid_;
  std::atomic<ULONG> refs_{1};
};
}  // namespace win

// ---- global memory ---------------------------------------------------------------------------
// A global block is a handle to a heap block with its size; GlobalLock gives its bytes.
// Locks are counted but blocks never move, so a pointer stays valid until GlobalFree.
using HGLOBAL = void*;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
// Null (with ERROR_NOT_ENOUGH_MEMORY) when the block cannot be had.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
SIZE_T GlobalSize(HGLOBAL mem);
// Null on success, the handle when it is not a global block.
HGLOBAL GlobalFree(HGLOBAL mem);

// ---- formats and media -----------------------------------------------------------------------
using CLIPFORMAT = WORD;
constexpr CLIPFORMAT CF_TEXT = 1;
constexpr CLIPFORMAT CF_BITMAP = 2;
constexpr CLIPFORMAT CF_DIB = 8;
constexpr CLIPFORMAT CF_UNICODETEXT = 13;
constexpr CLIPFORMAT CF_HDROP = 15;
constexpr CLIPFORMAT CF_LOCALE = 16;

constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD DVASPECT_THUMBNAIL = 2;
constexpr DWORD DVASPECT_ICON = 4;
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_FILE = 2;
constexpr DWORD TYMED_ISTREAM = 4;
constexpr DWORD TYMED_ISTORAGE = 8;
constexpr DWORD TYMED_GDI = 16;

struct DVTARGETDEVICE;
struct FORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};
using LPFORMATETC = FORMATETC*;

// Only HGLOBAL media are produced and read by the layer; the other members let callers
// name the medium they do not support.
struct STGMEDIUM {
  DWORD tymed;
  union {
    HGLOBAL hGlobal;
    LPWSTR lpszFileName;
    void* pstm;
    void* pstg;
  };
  IUnknown* pUnkForRelease;
};
using LPSTGMEDIUM = STGMEDIUM*;
// Frees the medium's block (or releases pUnkForRelease instead, when set) and clears it.
void ReleaseStgMedium(LPSTGMEDIUM medium);

struct POINTL {
  LONG x;
  LONG y;
};

// ---- data objects ------------------------------------------------------------------------------
// {00000103-0000-0000-C000-000000000046}
inline constexpr IID IID_IEnumFORMATETC{0x00000103, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
class IEnumFORMATETC : public IUnknown {
 public:
  virtual HRESULT Next(ULONG celt, FORMATETC* elements, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFORMATETC** out) = 0;
};

constexpr DWORD DATADIR_GET = 1;
constexpr DWORD DATADIR_SET = 2;
class IAdviseSink;
class IEnumSTATDATA;
// {0000010E-0000-0000-C000-000000000046}
inline constexpr IID IID_IDataObject{0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
class IDataObject : public IUnknown {
 public:
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
  // release TRUE: the object takes the medium; FALSE: it copies it.
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) = 0;
  virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** out) = 0;
};
using LPDATAOBJECT = IDataObject*;

// ---- drag and drop -------------------------------------------------------------------------------
using DROPEFFECT = DWORD;
constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
constexpr DROPEFFECT DROPEFFECT_LINK = 4;
constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000u;

// {00000121-0000-0000-C000-000000000046}
inline constexpr IID IID_IDropSource{0x00000121, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
class IDropSource : public IUnknown {
 public:
  // S_OK to go on, DRAGDROP_S_DROP to drop now, DRAGDROP_S_CANCEL to give up.
  virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
  virtual HRESULT GiveFeedback(DWORD effect) = 0;
};

// {00000122-0000-0000-C000-000000000046}
inline constexpr IID IID_IDropTarget{0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
class IDropTarget : public IUnknown {
 public:
  // pt is in screen coordinates; *effect comes in as the allowed effects and goes out
  // as the one the target would take.
  virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keyState, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) = 0;
};
using LPDROPTARGET = IDropTarget*;

// Data objects that let the drop target finish its work after the drop.
class IBindCtx;
// {3D8B0590-F691-11D2-8EA9-006097DF5BD4}
inline constexpr IID IID_IDataObjectAsyncCapability{
    0x3D8B0590, 0xF691, 0x11D2, {0x8E, 0xA9, 0x00, 0x60, 0x97, 0xDF, 0x5B, 0xD4}};
class IDataObjectAsyncCapability : public IUnknown {
 public:
  virtual HRESULT SetAsyncMode(BOOL doOpAsync) = 0;
  virtual HRESULT GetAsyncMode(BOOL* isOpAsync) = 0;
  virtual HRESULT StartOperation(IBindCtx* reserved) = 0;
  virtual HRESULT InOperation(BOOL* inAsyncOp) = 0;
  virtual HRESULT EndOperation(HRESULT result, IBindCtx* reserved, DWORD effects) = 0;
};

// Registered formats of the shell that data objects carry by name.
inline constexpr const wchar_t* CFSTR_PREFERREDDROPEFFECT = L"Preferred DropEffect";
inline constexpr const wchar_t* CFSTR_DROPDESCRIPTION = L"DropDescription";

// The text a drop target asks the source to show under its drag image (the
// "DropDescription" format). Its size follows this platform's WCHAR.
constexpr int DROPIMAGE_INVALID = -1;
constexpr int DROPIMAGE_NONE = 0;
constexpr int DROPIMAGE_COPY = 1;
constexpr int DROPIMAGE_MOVE = 2;
constexpr int DROPIMAGE_LINK = 4;
constexpr int DROPIMAGE_LABEL = 6;
constexpr int DROPIMAGE_WARNING = 7;
constexpr int DROPIMAGE_NOIMAGE = 8;
struct DROPDESCRIPTION {
  int type;
  WCHAR szMessage[MAX_PATH];
  WCHAR szInsert[MAX_PATH];
};

// ---- files on the clipboard: CF_HDROP ------------------------------------------------------------
// The header of a CF_HDROP block. In memory the file list after it is null-separated
// WCHARs when fWide is set (UTF-8 chars otherwise) and ends with an empty name; the
// list starts pFiles bytes after the block's start. Between processes the block travels
// with Windows' layout (20-byte header, UTF-16LE names), see win::EncodeDropFiles.
struct DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};
static_assert(sizeof(DROPFILES) == 20, "DROPFILES keeps its 20-byte header");
using HDROP = HGLOBAL;

// Shell functions over a CF_HDROP block. index 0xFFFFFFFF asks for the count; a null
// buffer asks for the length of one name. A malformed block (short header, list start
// outside the block, no terminating empty name) counts as no files.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT capacity);
BOOL DragQueryPoint(HDROP drop, POINT* pt);
void DragFinish(HDROP drop);
inline UINT DragQueryFile(HDROP d, UINT i, LPWSTR f, UINT c) { return DragQueryFileW(d, i, f, c); }

#include <optional>
#include <string>
#include <vector>

namespace win {
// A new CF_HDROP block (GMEM_MOVEABLE) listing the paths as wide names.
HGLOBAL MakeDropFiles(const std::vector<std::wstring>& paths, POINT pt = POINT{0, 0}, bool nonClient = false);
// The names a CF_HDROP block lists, wide or not; nullopt when the block is malformed.
std::optional<std::vector<std::wstring>> DropFilePaths(HGLOBAL drop);

// CF_HDROP between processes: Windows' bytes (20-byte header with pFiles 20, fWide 1,
// UTF-16LE names, each ending in a null, then one more null). Encoding fails (nullopt)
// for a malformed block; decoding accepts wide and narrow (UTF-8) lists, checks every
// offset against the size and gives null for a malformed record.
std::optional<std::vector<BYTE>> EncodeDropFiles(HGLOBAL drop);
HGLOBAL DecodeDropFiles(const BYTE* bytes, size_t size);

// Wide text in a global block (CF_UNICODETEXT): the text up to its first null, or to the
// block's end when it has none.
HGLOBAL MakeGlobalText(const std::wstring& text);
std::wstring GlobalText(HGLOBAL mem);
// A copy of the block's bytes, and a new block holding bytes.
std::vector<BYTE> GlobalBytes(HGLOBAL mem);
HGLOBAL MakeGlobalBytes(const BYTE* bytes, size_t size);
}  // namespace win
