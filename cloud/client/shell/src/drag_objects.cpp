// Drop sources, drag-image helper and the generic data object of skydesk's own drags.
#include "shell/drag_objects.h"

#include <cstring>

#include "com/objbase.h"
#include "win/compositor.h"

namespace {

// tymed is a set of bits, so one shared medium is enough: an entry of TYMED_HGLOBAL (1) matches a
// request for TYMED_HGLOBAL | TYMED_ISTREAM (5). The target device and lindex are not compared.
bool FormatsMatch(const FORMATETC& entry, const FORMATETC& asked) {
  return entry.cfFormat == asked.cfFormat && (entry.tymed & asked.tymed) != 0 && entry.dwAspect == asked.dwAspect;
}

}  // namespace

// Shared feedback of a drag. The drag window, if the data object names one, is sent a message
// first; then the cursor is chosen by where the pointer is.
HRESULT GiveDragFeedback(IDataObject* data, const RECT& rect, HCURSOR arrow) {
  if (data != nullptr) {
    FORMATETC fe{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(kDragWindowFormatName)), nullptr, DVASPECT_CONTENT,
                 -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->QueryGetData(&fe) == S_OK && SUCCEEDED(data->GetData(&fe, &medium))) {
      const auto bytes = win::GlobalBytes(medium.hGlobal);
      // The block must hold a whole window handle. It is copied out with memcpy because a byte
      // buffer promises no alignment for HWND.
      if (bytes.size() >= sizeof(HWND)) {
        HWND window = nullptr;
        std::memcpy(&window, bytes.data(), sizeof window);
        if (window != nullptr) SendMessageW(window, WM_USER + 3, 0, 0);
      }
      ReleaseStgMedium(&medium);
    }
  }
  POINT pt{};
  GetCursorPos(&pt);
  // S_OK tells OLE that the cursor has been set here, while DRAGDROP_S_USEDEFAULTCURSORS lets it
  // show its own. PtInRect leaves out the right and bottom edges of the rectangle.
  if (PtInRect(&rect, pt) && win::HasCompositor()) {
    SetCursor(arrow);
    return S_OK;
  }
  return DRAGDROP_S_USEDEFAULTCURSORS;
}

// ---- CDragSourceNotify ----

HRESULT CDragSourceNotify::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSourceNotify)) {
    *out = static_cast<IDropSourceNotify*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CDragSourceNotify::Release() { return ReleaseCounted(this, refCount_); }

// ---- CIDropSource ----

CIDropSource::CIDropSource() : notify_(new CDragSourceNotify()), cursor_(LoadCursorW(nullptr, IDC_ARROW)) {
  // This reference is held for the life of the source and given back in the destructor.
  notify_->AddRef();
}

CIDropSource::~CIDropSource() {
  if (dataObject_ != nullptr) dataObject_->Release();
  notify_->Release();
}

void CIDropSource::SetDataObject(IDataObject* data) {
  // The new object is referenced before the old one is released, so setting the same object again
  // cannot free it in between. Null just drops the object held.
  if (data != nullptr) data->AddRef();
  if (dataObject_ != nullptr) dataObject_->Release();
  dataObject_ = data;
}

HRESULT CIDropSource::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
    *out = static_cast<IDropSource*>(this);
    AddRef();
    return S_OK;
  }
  // Answered by notify_, so the reference taken is counted there and not on this object.
  if (IsEqualIID(riid, IID_IDropSourceNotify)) return notify_->QueryInterface(riid, out);
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CIDropSource::Release() {
  // The count is kept in a local because refCount_ is gone once the object has deleted itself.
  const LONG left = --refCount_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CIDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  // Escape wins here even if the buttons were let go at the same moment; CDropSource decides the
  // other way round.
  if (escapePressed) return DRAGDROP_S_CANCEL;
  if (keyState & (MK_LBUTTON | MK_RBUTTON)) return S_OK;
  // Reached when neither button is down any more; a cancelled drag leaves dropped_ as it was.
  dropped_ = 1;
  return DRAGDROP_S_DROP;
}

HRESULT CIDropSource::GiveFeedback(DWORD) { return GiveDragFeedback(dataObject_, rect_, cursor_); }

// ---- CDropSource ----

CDropSource::CDropSource(int button, IDataObject* data, RECT rect)
    : button_(button), dataObject_(data), rect_(rect), cursor_(LoadCursorW(nullptr, IDC_ARROW)) {
  // Paired with the Release in the destructor, so the data object outlives every GiveFeedback call
  // of this source.
  if (dataObject_ != nullptr) dataObject_->AddRef();
}

CDropSource::~CDropSource() {
  if (dataObject_ != nullptr) dataObject_->Release();
}

HRESULT CDropSource::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
    *out = static_cast<IDropSource*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CDropSource::Release() { return ReleaseCounted(this, refCount_); }

// The drag follows the button it began with. With button_ 0, letting the left button go drops, and
// pressing the right one as well cancels.
HRESULT CDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  if (button_ == 0 || button_ == 1) {
    const DWORD dragging = button_ == 0 ? MK_LBUTTON : MK_RBUTTON;
    const DWORD other = button_ == 0 ? MK_RBUTTON : MK_LBUTTON;
    if (!(keyState & dragging)) return DRAGDROP_S_DROP;  // a release wins over escape
    if (escapePressed || (keyState & other)) return DRAGDROP_S_CANCEL;
    return S_OK;
  }
  // For any other button_ value the key state is ignored, and only escape ends the drag from here.
  return escapePressed ? DRAGDROP_S_CANCEL : S_OK;
}

HRESULT CreateDropSource(IDropSource** out, int button, IDataObject* data, LONG left, LONG top, LONG right,
                         LONG bottom) {
  if (out == nullptr) return E_FAIL;
  *out = new CDropSource(button, data, RECT{left, top, right, bottom});
  return S_OK;
}

// ---- CDragSourceHelper ----

CDragSourceHelper::CDragSourceHelper() {
  // The class may be registered with the COM run-time; the window layer makes it in any case.
  auto make = [](REFIID riid, void** out) {
    // A success code alone is not enough: the pointer is checked as well before it is used, and is
    // set to null before each further try.
    if (SUCCEEDED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, riid, out)) && *out != nullptr)
      return true;
    *out = nullptr;
    if (SUCCEEDED(win::CreateDragDropHelper(riid, out)) && *out != nullptr) return true;
    *out = nullptr;
    return false;
  };
  // The older interface is asked for only when the newer one cannot be had, so at most one of
  // helper2_ and helper_ is set.
  if (!make(IID_IDragSourceHelper2, reinterpret_cast<void**>(&helper2_)))
    make(IID_IDragSourceHelper, reinterpret_cast<void**>(&helper_));
}

CDragSourceHelper::~CDragSourceHelper() {
  if (helper2_ != nullptr) helper2_->Release();
  if (helper_ != nullptr) helper_->Release();
}

HRESULT CDragSourceHelper::InitializeFromBitmap(HBITMAP bitmap, POINT cursor, POINT origin, IDataObject* data,
                                                bool allowDescription, COLORREF colorKey) {
  // The chosen pointer is only borrowed for the call; the references stay with the two members
  // until the destructor.
  IDragSourceHelper* helper = helper2_ != nullptr ? helper2_ : helper_;
  if (helper == nullptr) return E_FAIL;
  // Drop descriptions need the newer interface; with the older helper the wish is passed over and
  // the image is still set.
  if (allowDescription && helper2_ != nullptr) helper2_->SetFlags(DSH_ALLOWDROPDESCRIPTION);
  BITMAP bm{};
  GetObjectW(bitmap, sizeof bm, &bm);
  SHDRAGIMAGE image{};
  image.sizeDragImage = SIZE{bm.bmWidth, bm.bmHeight};
  // The offset is the pointer's place inside the picture: a cursor at (110, 60) over a picture
  // whose origin is (100, 50) gives (10, 10).
  image.ptOffset = POINT{cursor.x - origin.x, cursor.y - origin.y};
  image.hbmpDragImage = bitmap;
  image.crColorKey = colorKey;
  return helper->InitializeFromBitmap(&image, data);
}

// ---- formats and media ----

FORMATETC CopyFormatEtc(const FORMATETC& format) {
  FORMATETC copy = format;
  // The plain copy above shares the device pointer. It is cleared first, so if the allocation
  // fails the copy has no device instead of one that both sides would free.
  copy.ptd = nullptr;
  if (format.ptd != nullptr) {
    // A target device record begins with its own size.
    DWORD size = 0;
    std::memcpy(&size, format.ptd, sizeof size);
    // A size too small to cover its own field is not a usable record, and the copy then goes
    // without a device.
    if (size >= sizeof size) {
      copy.ptd = static_cast<DVTARGETDEVICE*>(CoTaskMemAlloc(size));
      if (copy.ptd != nullptr) std::memcpy(copy.ptd, format.ptd, size);
    }
  }
  return copy;
}

void FreeFormatEtc(FORMATETC& format) {
  if (format.ptd != nullptr) CoTaskMemFree(format.ptd);
  // Cleared after freeing, so a second call on the same format does nothing.
  format.ptd = nullptr;
}

// Only global memory can be copied. Any other medium gives E_NOTIMPL and leaves copy empty, which
// SetData passes on to its caller.
HRESULT CopyStgMedium(const STGMEDIUM& source, CLIPFORMAT, STGMEDIUM& copy) {
  copy = STGMEDIUM{};
  if (source.tymed != TYMED_HGLOBAL) return E_NOTIMPL;
  // The bytes go into a new block, so the copy and the source can be changed and released apart
  // from each other.
  const auto bytes = win::GlobalBytes(source.hGlobal);
  copy.tymed = TYMED_HGLOBAL;
  copy.hGlobal = win::MakeGlobalBytes(bytes.data(), bytes.size());
  if (copy.hGlobal == nullptr) return E_OUTOFMEMORY;
  copy.pUnkForRelease = source.pUnkForRelease;
  if (copy.pUnkForRelease != nullptr) copy.pUnkForRelease->AddRef();
  return S_OK;
}

// ---- CMyEnumFormatEtc ----

CMyEnumFormatEtc::CMyEnumFormatEtc(const std::vector<FORMATETC>& formats) {
  // Each format is copied along with its device record, so the list stays good when the data
  // object changes or goes away during the enumeration.
  for (const auto& f : formats) formats_.push_back(CopyFormatEtc(f));
}

CMyEnumFormatEtc::~CMyEnumFormatEtc() {
  for (auto& f : formats_) FreeFormatEtc(f);
}

HRESULT CMyEnumFormatEtc::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumFORMATETC)) {
    *out = static_cast<IEnumFORMATETC*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CMyEnumFormatEtc::Release() { return ReleaseCounted(this, refCount_); }

// Returns S_FALSE when fewer entries are left than were asked for. With three formats and
// position_ at 2, a call for two gives one entry, fetched = 1 and S_FALSE. The device record of
// each entry is a fresh copy that the caller frees with CoTaskMemFree.
HRESULT CMyEnumFormatEtc::Next(ULONG count, FORMATETC* entries, ULONG* fetched) {
  ULONG given = 0;
  if (entries != nullptr)
    for (; given < count && position_ < formats_.size(); ++given, ++position_)
      entries[given] = CopyFormatEtc(formats_[position_]);
  if (fetched != nullptr) *fetched = given;
  return given == count ? S_OK : S_FALSE;
}

HRESULT CMyEnumFormatEtc::Skip(ULONG n) {
  // The position may pass the end. With three formats, Skip(5) from the start leaves it at 5, and
  // Next then gives nothing until Reset.
  position_ += n;
  return S_OK;
}

HRESULT CMyEnumFormatEtc::Reset() {
  position_ = 0;
  return S_OK;
}

// ---- CDataObject ----

CDataObject::CDataObject() = default;

CDataObject::~CDataObject() {
  // Each entry owns its device record and its medium, whether SetData copied the medium or took it
  // over.
  for (auto& e : entries_) {
    FreeFormatEtc(e.format);
    ReleaseStgMedium(&e.medium);
  }
}

HRESULT CDataObject::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
    *out = static_cast<IDataObject*>(this);
  } else if (IsEqualIID(riid, IID_IAsyncOperation)) {
    *out = static_cast<IAsyncOperation*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // One AddRef serves both interfaces, as they share the one count; the unknown interface is
  // refused before this point.
  AddRef();
  return S_OK;
}

ULONG CDataObject::Release() { return ReleaseCounted(this, refCount_); }

// Gives the index of the first matching entry, or -1. GetData, QueryGetData and SetData all go
// through it, so they agree on what counts as the same format.
int CDataObject::Find(const FORMATETC& format) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (FormatsMatch(entries_[i].format, format)) return static_cast<int>(i);
  return -1;
}

HRESULT CDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  const int i = Find(*format);
  if (i < 0) return DV_E_FORMATETC;
  // The caller gets a copy of its own to release; the stored medium stays for later requests.
  return CopyStgMedium(entries_[static_cast<size_t>(i)].medium, format->cfFormat, *medium);
}

HRESULT CDataObject::QueryGetData(FORMATETC* format) {
  if (format == nullptr) return E_INVALIDARG;
  return Find(*format) >= 0 ? S_OK : DV_E_FORMATETC;
}

HRESULT CDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (out == nullptr) return E_INVALIDARG;
  // Cleared although the call fails, so the caller is not left with a stray pointer to free.
  out->ptd = nullptr;
  return E_NOTIMPL;
}

// With release set, a success makes the medium this object's property and the caller must not
// release it. Without it the data is copied and the caller keeps its own.
HRESULT CDataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  Entry entry{CopyFormatEtc(*format), STGMEDIUM{}};
  if (release) {
    entry.medium = *medium;
  } else {
    // The copy is made before the old entry is touched, so a failure leaves the stored data as it
    // was.
    const HRESULT hr = CopyStgMedium(*medium, format->cfFormat, entry.medium);
    if (FAILED(hr)) {
      FreeFormatEtc(entry.format);
      return hr;
    }
  }
  // An entry that matches is replaced, not doubled. The new one goes to the end, so the order in
  // which formats are enumerated can change.
  const int old = Find(*format);
  if (old >= 0) {
    auto& e = entries_[static_cast<size_t>(old)];
    FreeFormatEtc(e.format);
    ReleaseStgMedium(&e.medium);
    entries_.erase(entries_.begin() + old);
  }
  entries_.push_back(entry);
  return S_OK;
}

HRESULT CDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (direction != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> formats;
  // These copies still share the entries' device records. That holds because the enumerator makes
  // full copies in its constructor, before this vector goes.
  for (const auto& e : entries_) formats.push_back(e.format);
  *out = new CMyEnumFormatEtc(formats);
  return S_OK;
}

HRESULT CDataObject::SetAsyncMode(BOOL async) {
  asyncMode_ = async;
  // selfReference_ keeps it to one reference however often the mode is switched on. Switching it
  // off changes only the flag; the reference stays until EndOperation.
  if (async && !selfReference_) {
    // Held until EndOperation, so a target that extracts later still finds the object.
    AddRef();
    selfReference_ = true;
  }
  return S_OK;
}

HRESULT CDataObject::GetAsyncMode(BOOL* async) {
  if (async == nullptr) return E_INVALIDARG;
  *async = asyncMode_;
  return S_OK;
}

HRESULT CDataObject::StartOperation(IBindCtx*) {
  inOperation_ = TRUE;
  return S_OK;
}

HRESULT CDataObject::InOperation(BOOL* inOperation) {
  if (inOperation == nullptr) return E_INVALIDARG;
  *inOperation = inOperation_;
  return S_OK;
}

HRESULT CDataObject::EndOperation(HRESULT, IBindCtx*, DWORD) {
  inOperation_ = FALSE;
  // Only the reference SetAsyncMode took is given back: an operation that ends twice, or
  // without asynchronous mode, must not free the object under its holders.
  if (selfReference_) {
    // The flag is cleared before Release, because that call may delete the object and no member
    // may be touched afterwards.
    selfReference_ = false;
    Release();
  }
  return S_OK;
}

HRESULT CreateDataObject(FORMATETC* formats, STGMEDIUM* media, IDataObject** out, int count) {
  if (out == nullptr) return E_OUTOFMEMORY;
  auto* object = new CDataObject();
  // The media are taken over, so the caller must not release them. With either array null the
  // object starts empty, and of two matching formats the later one stays.
  for (int i = 0; i < count && formats != nullptr && media != nullptr; ++i) object->SetData(&formats[i], &media[i], TRUE);
  *out = object;
  return S_OK;
}
