// COleDataObject and COleDropTarget over the window layer's OLE drag and drop.
#include <atomic>

#include "mfc/oledrop.h"
#include "win/clipboard.h"

// ---- COleDataObject ---------------------------------------------------------------------------

void COleDataObject::Attach(IDataObject* data, BOOL autoRelease) {
  // Drops the previous object and its enumerator first. With autoRelease the wrapper takes over
  // the caller's reference and does not add one, so a caller that keeps its own must call AddRef
  // before, as DragEnter does.
  Release();
  data_ = data;
  autoRelease_ = autoRelease != FALSE;
}

// Hands the object back without releasing it; a reference held under autoRelease passes to the
// caller. The enumerator belongs to the old object and goes in any case.
IDataObject* COleDataObject::Detach() {
  IDataObject* d = data_;
  data_ = nullptr;
  if (enum_ != nullptr) {
    enum_->Release();
    enum_ = nullptr;
  }
  return d;
}

void COleDataObject::Release() {
  IDataObject* d = Detach();
  if (d != nullptr && autoRelease_) d->Release();
}

BOOL COleDataObject::AttachClipboard() {
  IDataObject* d = nullptr;
  if (FAILED(OleGetClipboard(&d)) || d == nullptr) return FALSE;
  // OleGetClipboard returned a reference of our own, which the wrapper now releases.
  Attach(d, TRUE);
  return TRUE;
}

IDataObject* COleDataObject::GetIDataObject(BOOL addRef) {
  // With addRef the caller gets a reference to release; without it the pointer is only borrowed
  // and lasts as long as the wrapper's hold on it.
  if (data_ != nullptr && addRef) data_->AddRef();
  return data_;
}

static FORMATETC FormatFor(CLIPFORMAT format, LPFORMATETC etc) {
  FORMATETC f = etc != nullptr ? *etc : FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  // The format argument wins over the cfFormat in etc; the other fields of etc are kept. Without
  // etc the request is for the whole content in a global memory block.
  f.cfFormat = format;
  return f;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format, LPFORMATETC etc) {
  if (data_ == nullptr) return FALSE;
  FORMATETC f = FormatFor(format, etc);
  // Compared with S_OK and not tested with SUCCEEDED, because S_FALSE also counts as success.
  return data_->QueryGetData(&f) == S_OK ? TRUE : FALSE;
}

BOOL COleDataObject::GetData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC etc) {
  if (data_ == nullptr || medium == nullptr) return FALSE;
  FORMATETC f = FormatFor(format, etc);
  return SUCCEEDED(data_->GetData(&f, medium)) ? TRUE : FALSE;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format, LPFORMATETC etc) {
  STGMEDIUM m{};
  if (!GetData(format, &m, etc)) return nullptr;
  // A caller's etc may ask for another medium, such as a stream. That cannot be returned as an
  // HGLOBAL, so it is released here.
  if (m.tymed != TYMED_HGLOBAL || m.hGlobal == nullptr) {
    ReleaseStgMedium(&m);
    return nullptr;
  }
  // A null pUnkForRelease means the receiver owns the medium, so the block passes to the caller,
  // who must free it.
  if (m.pUnkForRelease == nullptr) return m.hGlobal;  // ours to keep
  // The block belongs to the source: hand out a copy.
  const auto bytes = win::GlobalBytes(m.hGlobal);
  ReleaseStgMedium(&m);
  return win::MakeGlobalBytes(bytes.data(), bytes.size());
}

// Call this before GetNextFormat, which answers FALSE without an enumerator. Calling it again
// starts the list from the beginning.
void COleDataObject::BeginEnumFormats() {
  if (enum_ != nullptr) {
    enum_->Release();
    enum_ = nullptr;
  }
  if (data_ != nullptr && FAILED(data_->EnumFormatEtc(DATADIR_GET, &enum_))) enum_ = nullptr;
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC etc) {
  if (enum_ == nullptr || etc == nullptr) return FALSE;
  ULONG got = 0;
  return enum_->Next(1, etc, &got) == S_OK && got == 1 ? TRUE : FALSE;
}

// ---- COleDropTarget -----------------------------------------------------------------------------

// The IDropTarget the window is registered with: turns screen points into client points
// and filters the handlers' answers by what the source allows.
class COleDropTarget::Sink final : public IDropTarget {
 public:
  explicit Sink(COleDropTarget* owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The drop target object owns the sink; counting only keeps the registration honest.
  ULONG AddRef() override { return ++refs_; }
  // Reaching zero does not delete the sink; ~COleDropTarget does that.
  ULONG Release() override { return --refs_; }

  HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override {
    if (effect == nullptr) return E_INVALIDARG;
    CWnd* wnd = owner_->wnd_;
    // Each drag gets the other of two wrappers, so that a handler that remembers the
    // wrapper's address tells this drag from the one before.
    current_ = current_ == &slots_[0] ? &slots_[1] : &slots_[0];
    // The source's reference is only lent for the call, while the wrapper keeps the object until
    // DragLeave or Drop.
    if (data != nullptr) data->AddRef();
    data_().Attach(data, TRUE);
    // The handler's answer is cut to the effects the source allows: copy and move allowed (3) with
    // an answer of move or link (6) leaves move (2).
    last_ = owner_->OnDragEnter(wnd, &data_(), keyState, Client(pt)) & *effect;
    *effect = last_;
    return S_OK;
  }
  HRESULT DragOver(DWORD keyState, POINTL pt, DWORD* effect) override {
    if (effect == nullptr) return E_INVALIDARG;
    last_ = owner_->OnDragOver(owner_->wnd_, &data_(), keyState, Client(pt)) & *effect;
    *effect = last_;
    return S_OK;
  }
  HRESULT DragLeave() override {
    owner_->OnDragLeave(owner_->wnd_);
    // Released after the handler, which may still look at the data through its own pointer to the
    // wrapper.
    data_().Release();
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override {
    if (effect == nullptr) return E_INVALIDARG;
    COleDataObject& d = data_();
    // Usually this is the object from DragEnter, already held; attaching only a different one
    // avoids a needless release and new reference.
    if (data != nullptr && data != d.GetIDataObject(FALSE)) {
      data->AddRef();
      d.Attach(data, TRUE);
    }
    CWnd* wnd = owner_->wnd_;
    const CPoint point = Client(pt);
    // The allowed effects are saved because *effect is overwritten with the result, and both
    // handlers' answers are masked with them.
    const DWORD list = *effect;
    // The default effect is what the window says over the drop point now.
    const DROPEFFECT dropDefault = owner_->OnDragOver(wnd, &d, keyState, point) & list;
    DROPEFFECT done = owner_->OnDropEx(wnd, &d, dropDefault, list, point);
    // -1 from OnDropEx means "not handled" and sends the drop to OnDrop. It must be tested before
    // the mask below, which would turn it into the full list of allowed effects.
    if (done == static_cast<DROPEFFECT>(-1)) done = owner_->OnDrop(wnd, &d, dropDefault, point) ? dropDefault : DROPEFFECT_NONE;
    *effect = done & list;
    d.Release();
    return S_OK;
  }

 private:
  CPoint Client(POINTL pt) const {
    POINT p{pt.x, pt.y};
    // Without a window the point stays in screen coordinates.
    if (owner_->wnd_ != nullptr) ScreenToClient(owner_->wnd_->m_hWnd, &p);
    return CPoint(p);
  }
  COleDataObject& data_() { return *current_; }
  COleDropTarget* owner_;
  std::atomic<ULONG> refs_{1};
  COleDataObject slots_[2];
  COleDataObject* current_ = &slots_[0];
  DROPEFFECT last_ = DROPEFFECT_NONE;
};

COleDropTarget::COleDropTarget() : sink_(new Sink(this)) {}

COleDropTarget::~COleDropTarget() {
  // The registration points at the sink, so it must end before the sink is deleted.
  Revoke();
  delete sink_;
}

BOOL COleDropTarget::Register(CWnd* wnd) {
  // One target serves one window at a time; call Revoke before registering another.
  if (wnd == nullptr || wnd->m_hWnd == nullptr || wnd_ != nullptr) return FALSE;
  if (FAILED(RegisterDragDrop(wnd->m_hWnd, sink_))) return FALSE;
  wnd_ = wnd;
  return TRUE;
}

void COleDropTarget::Revoke() {
  if (wnd_ == nullptr) return;
  // The CWnd must still exist here, since its handle is read through wnd_. If its window is
  // already gone, only the link is dropped.
  if (IsWindow(wnd_->m_hWnd)) RevokeDragDrop(wnd_->m_hWnd);
  wnd_ = nullptr;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
  return static_cast<DROPEFFECT>(-1);
}
void COleDropTarget::OnDragLeave(CWnd*) {}
