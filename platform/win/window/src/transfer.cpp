// Clipboard formats as MIME data and back, and the layer's own data object.
#include <QUrl>
#include <atomic>
#include <cstring>
#include <mutex>

#include "transfer_internal.h"
#include "win/clipboard.h"
#include "win/text.h"

namespace win::xfer {
namespace {

// Formats our processes exchange travel under these types; registered formats by name,
// hex-encoded so that any name makes a valid type.
const QString kByNumber = QStringLiteral("application/x-suite-clipformat-");
// This prefix itself begins with kByNumber, so a check for the number prefix also matches a type
// that carries a name. Code that tells the two apart has to test for the name first.
const QString kByName = QStringLiteral("application/x-suite-clipformat-name-");

// Inverse of PrivateMimeType: gives the format number in this process, or 0 for a type that is not
// private or is malformed. A name that is new here gets registered by the lookup.
UINT FormatOfPrivateType(const QString& type) {
  if (type.startsWith(kByName)) {
    const QByteArray name = QByteArray::fromHex(type.mid(kByName.size()).toLatin1());
    if (name.isEmpty()) return 0;
    const std::wstring wide = win::Utf8ToWide(std::string_view(name.constData(), static_cast<size_t>(name.size())));
    return RegisterClipboardFormatW(wide.c_str());
  }
  if (type.startsWith(kByNumber)) {
    bool ok = false;
    const uint n = type.mid(kByNumber.size()).toUInt(&ok);
    // Numbers from 0xC000 up belong to registered formats, which travel by name, so a bare number
    // in that range is refused, as are 0 and text that does not parse.
    return ok && n > 0 && n < 0xC000 ? n : 0;
  }
  return 0;
}

// The buffer starts zeroed with room for one more wchar_t than the text, so the copy leaves the
// terminator in place: "Hi" gives 3 * sizeof(wchar_t) bytes.
std::vector<BYTE> WideBytes(const std::wstring& text) {  // with its null, in-process layout
  std::vector<BYTE> out((text.size() + 1) * sizeof(wchar_t), 0);
  std::memcpy(out.data(), text.c_str(), text.size() * sizeof(wchar_t));
  return out;
}

// Reads the text up to its first null, or all of it when there is none. CF_TEXT bytes are taken as
// UTF-8, the encoding FromMime writes for that format.
std::wstring TextOf(const FormatData& f) {
  if (f.format == CF_UNICODETEXT) {
    // The division drops an incomplete last character. Copying into a wstring avoids reading wide
    // characters straight out of a byte vector.
    std::wstring t(f.bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(t.data(), f.bytes.data(), t.size() * sizeof(wchar_t));
    return t.substr(0, t.find(L'\0'));
  }
  std::string narrow(f.bytes.begin(), f.bytes.end());
  return win::Utf8ToWide(narrow.substr(0, narrow.find('\0')));
}

bool Has(const std::vector<FormatData>& v, UINT format) {
  for (const auto& f : v)
    if (f.format == format) return true;
  return false;
}

// File managers tell a cut from a copy by this list: "cut" or "copy", then one URI a line.
const QString kCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kPng = QStringLiteral("image/png");
const QString kUtf8Text = QStringLiteral("text/plain;charset=utf-8");
constexpr UINT kDibV5 = 17;  // CF_DIBV5

UINT HtmlFormat() { return RegisterClipboardFormatW(L"HTML Format"); }

// The first picture the record offers that the toolkit reads: PNG first, then the other
// common kinds, then any other picture type.
QImage PictureOf(const QMimeData* mime) {
  // Order is preference: the first type that decodes wins, and one that is offered but does not
  // decode is passed over for the next.
  QStringList types = {kPng, QStringLiteral("image/bmp"), QStringLiteral("image/jpeg"), QStringLiteral("image/gif")};
  for (const QString& type : mime->formats())
    if (type.startsWith(QStringLiteral("image/")) && !types.contains(type)) types.push_back(type);
  for (const QString& type : types) {
    if (!mime->hasFormat(type)) continue;
    const QImage image = QImage::fromData(mime->data(type));
    if (!image.isNull()) return image;
  }
  // Last resort: a record that holds a picture object rather than encoded bytes under an image
  // type.
  return mime->hasImage() ? qvariant_cast<QImage>(mime->imageData()) : QImage();
}

// The shell's "Preferred DropEffect": one 32-bit effect; DROPEFFECT_MOVE marks a cut.
UINT PreferredEffectFormat() { return RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT); }

bool MarksCut(const std::vector<FormatData>& v) {
  const UINT pref = PreferredEffectFormat();
  for (const auto& f : v) {
    // A record shorter than the 32-bit effect is passed over; the first complete one decides.
    if (f.format != pref || f.bytes.size() < 4) continue;
    // The bytes are little-endian. The move bit alone is tested, so 3 (copy and move) counts as a
    // cut, while 1 (copy) does not.
    return (DWORD{f.bytes[0]} | DWORD{f.bytes[1]} << 8 | DWORD{f.bytes[2]} << 16 | DWORD{f.bytes[3]} << 24) &
           DROPEFFECT_MOVE;
  }
  return false;
}

}  // namespace

// For example, CF_UNICODETEXT (13) becomes "application/x-suite-clipformat-13", and a registered
// format named "PNG" becomes "application/x-suite-clipformat-name-504e47". A registered number
// whose name cannot be had falls through to the numeric form, which FormatOfPrivateType answers
// with 0.
QString PrivateMimeType(UINT format) {
  if (format >= 0xC000) {
    wchar_t name[256];
    const int n = GetClipboardFormatNameW(format, name, 256);
    if (n > 0) {
      const std::string utf8 = win::WideToUtf8(std::wstring_view(name, static_cast<size_t>(n)));
      return kByName + QString::fromLatin1(QByteArray(utf8.data(), static_cast<int>(utf8.size())).toHex());
    }
  }
  return kByNumber + QString::number(format);
}

// Works in two passes: the first stores the private types and file lists, the second adds public
// types where none is set yet. The picture and plain text follow, once it is known what the
// formats themselves supplied. The caller owns the returned object.
QMimeData* ToMime(const std::vector<FormatData>& formats) {
  auto* mime = new QMimeData();
  const FormatData* text = nullptr;
  for (const auto& f : formats) {
    // Unicode text is preferred wherever it stands in the list; CF_TEXT is taken only while
    // nothing else has been found.
    if (f.format == CF_UNICODETEXT || (f.format == CF_TEXT && text == nullptr)) text = &f;
    if (f.format == CF_UNICODETEXT) continue;  // plain text carries it whole
    QByteArray bytes(reinterpret_cast<const char*>(f.bytes.data()), static_cast<int>(f.bytes.size()));
    if (f.format == CF_HDROP) {
      // The path and wire helpers work on a global block, so the bytes are put into a temporary
      // one. It is freed before the results are checked, so the early continue leaks nothing.
      HGLOBAL block = win::MakeGlobalBytes(f.bytes.data(), f.bytes.size());
      auto paths = win::DropFilePaths(block);
      auto wire = win::EncodeDropFiles(block);
      GlobalFree(block);
      if (!paths || !wire) continue;  // a malformed list is not passed on
      bytes = QByteArray(reinterpret_cast<const char*>(wire->data()), static_cast<int>(wire->size()));
      QList<QUrl> urls;
      for (const auto& p : *paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdWString(p)));
      mime->setUrls(urls);
      // The cut mark is a separate format that may come before or after the file list, so the
      // whole list is searched. A cut of one file gives "cut", a newline and then its URI, with no
      // newline at the end.
      QByteArray copied = MarksCut(formats) ? "cut" : "copy";
      for (const QUrl& u : urls) copied += "\n" + u.toEncoded();
      mime->setData(kCopiedFiles, copied);
    }
    mime->setData(PrivateMimeType(f.format), bytes);
  }
  const UINT html = HtmlFormat();
  const FormatData* picture = nullptr;
  for (const auto& f : formats) {
    // The first DIB of either kind supplies the PNG; later ones still travel under their private
    // types. Two registered formats can share a public type ("PNG" and "image/png"), and then the
    // first one's bytes stay.
    if ((f.format == CF_DIB || f.format == kDibV5) && picture == nullptr) picture = &f;
    if (f.format == html) {
      const std::string markup = HtmlOfClipRecord(f.bytes);
      if (!markup.empty()) mime->setHtml(QString::fromUtf8(markup.data(), static_cast<qsizetype>(markup.size())));
    } else if (const QString type = PublicTypeOf(f.format); !type.isEmpty() && !mime->hasFormat(type)) {
      mime->setData(type, QByteArray(reinterpret_cast<const char*>(f.bytes.data()), static_cast<int>(f.bytes.size())));
    }
  }
  // A picture goes out as PNG, unless the program gave PNG bytes of its own.
  if (picture != nullptr && !mime->hasFormat(kPng)) {
    // A DIB that does not decode becomes a null image and then an empty array, so no image/png
    // entry is offered for it.
    const QByteArray png = PngOf(ImageFromDib(picture->bytes));
    if (!png.isEmpty()) mime->setData(kPng, png);
  }
  if (text != nullptr) {
    // Stored last, so that it replaces a text/plain entry made above from a registered format of
    // that name.
    const QString plain = QString::fromStdWString(TextOf(*text));
    mime->setText(plain);
    mime->setData(kUtf8Text, plain.toUtf8());
  }
  return mime;
}

// Private types are read first and win over anything derived: each later step adds a format only
// if it is not in the list yet or if nothing private was found. A null record gives an empty list.
std::vector<FormatData> FromMime(const QMimeData* mime) {
  std::vector<FormatData> out;
  if (mime == nullptr) return out;
  for (const QString& type : mime->formats()) {
    const UINT format = FormatOfPrivateType(type);
    if (format == 0 || Has(out, format)) continue;
    const QByteArray bytes = mime->data(type);
    FormatData f{format, std::vector<BYTE>(bytes.begin(), bytes.end())};
    if (format == CF_HDROP) {
      // CF_HDROP travels in a wire form and is turned back into the in-process block here. A list
      // that does not decode is skipped, and the URL step at the end may still build one.
      HGLOBAL local = win::DecodeDropFiles(f.bytes.data(), f.bytes.size());
      if (local == nullptr) continue;
      f.bytes = win::GlobalBytes(local);
      GlobalFree(local);
    }
    out.push_back(std::move(f));
  }
  // From another program: markup as "HTML Format", a picture of any kind the toolkit reads
  // as a DIB, registered formats this process knows under a MIME type. (A record of our
  // programs carries every format privately; its public types are made from those.)
  const bool ours = !out.empty();
  const UINT html = HtmlFormat();
  if (!ours && mime->hasHtml()) {
    const QByteArray markup = mime->html().toUtf8();
    if (!markup.isEmpty()) out.push_back({html, ClipRecordOfHtml(markup.toStdString())});
  }
  if (!ours) {
    const QImage picture = PictureOf(mime);
    if (!picture.isNull()) out.push_back({CF_DIB, DibFromImage(picture)});
  }
  for (const QString& type : ours ? QStringList() : mime->formats()) {
    // These types have steps of their own here; copying their raw bytes as registered formats
    // would offer the same content twice.
    if (type.startsWith(QStringLiteral("text/plain")) ||
        type == QStringLiteral("text/html") || type == QStringLiteral("text/uri-list") || type == kCopiedFiles)
      continue;
    const UINT format = RegisteredFormatOfType(type);
    if (format == 0 || Has(out, format)) continue;
    const QByteArray bytes = mime->data(type);
    out.push_back({format, std::vector<BYTE>(bytes.begin(), bytes.end())});
  }
  // hasText() would also answer true for a bare URI list, which is no text on Windows.
  if (mime->hasFormat(QStringLiteral("text/plain")) || mime->hasFormat(kUtf8Text)) {
    // This runs for our own records too, because ToMime sends no private copy of CF_UNICODETEXT.
    // CF_TEXT is filled in as null-terminated UTF-8 when it did not arrive privately.
    const std::wstring text = mime->text().toStdWString();
    if (!Has(out, CF_UNICODETEXT)) out.push_back({CF_UNICODETEXT, WideBytes(text)});
    if (!Has(out, CF_TEXT)) {
      const std::string utf8 = win::WideToUtf8(text);
      std::vector<BYTE> b(utf8.begin(), utf8.end());
      b.push_back(0);
      out.push_back({CF_TEXT, std::move(b)});
    }
  }
  // A file manager's cut or copy: the effect it meant, for programs that ask.
  const QByteArray copied = mime->data(kCopiedFiles);
  if (!copied.isEmpty() && !Has(out, PreferredEffectFormat())) {
    const DWORD effect = copied.startsWith("cut") ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    // The effect as four little-endian bytes, the layout MarksCut reads: 2,0,0,0 for a cut and
    // 1,0,0,0 for a copy.
    out.push_back({PreferredEffectFormat(), {static_cast<BYTE>(effect), 0, 0, 0}});
  }
  // Only local files have paths to offer. Remote URLs are dropped, and when nothing remains no
  // CF_HDROP is added, rather than an empty list.
  if (mime->hasUrls() && !Has(out, CF_HDROP)) {
    std::vector<std::wstring> paths;
    for (const QUrl& u : mime->urls())
      if (u.isLocalFile() && !u.toLocalFile().isEmpty()) paths.push_back(u.toLocalFile().toStdWString());
    if (!paths.empty()) {
      HGLOBAL block = win::MakeDropFiles(paths);
      if (block != nullptr) {
        out.push_back({CF_HDROP, win::GlobalBytes(block)});
        GlobalFree(block);
      }
    }
  }
  return out;
}

// Takes a snapshot: each format's bytes are copied out and its medium released, so the result does
// not depend on the object afterwards. A format whose GetData fails is left out and the rest still
// come through.
std::vector<FormatData> FromDataObject(IDataObject* data) {
  std::vector<FormatData> out;
  if (data == nullptr) return out;
  std::vector<FORMATETC> offered;
  IEnumFORMATETC* e = nullptr;
  if (SUCCEEDED(data->EnumFormatEtc(DATADIR_GET, &e)) && e != nullptr) {
    FORMATETC f{};
    ULONG got = 0;
    while (e->Next(1, &f, &got) == S_OK && got == 1) offered.push_back(f);
    e->Release();
  } else {
    // An object that cannot enumerate its formats is asked for the common file and text formats
    // instead; GetData then shows which of them it has.
    for (CLIPFORMAT cf : {CF_HDROP, CF_UNICODETEXT, CF_TEXT})
      offered.push_back(FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
  }
  for (FORMATETC f : offered) {
    if (!(f.tymed & TYMED_HGLOBAL) || Has(out, f.cfFormat)) continue;
    // An offer may list several media. The request is narrowed to HGLOBAL, the only kind read
    // below.
    f.tymed = TYMED_HGLOBAL;
    STGMEDIUM m{};
    if (FAILED(data->GetData(&f, &m))) continue;
    if (m.tymed == TYMED_HGLOBAL && m.hGlobal != nullptr) out.push_back({f.cfFormat, win::GlobalBytes(m.hGlobal)});
    ReleaseStgMedium(&m);
  }
  return out;
}

// ---- the layer's data object ----------------------------------------------------------------

namespace {

// Walks a list of its own, so formats added to the data object during an enumeration do not
// disturb it. Clone copies both the list and the position.
class FormatEnum final : public win::ComObject<IEnumFORMATETC> {
 public:
  explicit FormatEnum(std::vector<FORMATETC> list, size_t pos = 0)
      : ComObject(IID_IEnumFORMATETC), list_(std::move(list)), pos_(pos) {}
  HRESULT Next(ULONG celt, FORMATETC* elements, ULONG* fetched) override {
    if (elements == nullptr) return E_POINTER;
    ULONG n = 0;
    while (n < celt && pos_ < list_.size()) elements[n++] = list_[pos_++];
    if (fetched != nullptr) *fetched = n;
    // S_FALSE tells the caller that fewer elements came than it asked for; the count in fetched is
    // still valid.
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    pos_ = std::min(list_.size(), pos_ + celt);
    return pos_ < list_.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFORMATETC** out) override {
    if (out == nullptr) return E_POINTER;
    *out = new FormatEnum(list_, pos_);
    return S_OK;
  }

 private:
  std::vector<FORMATETC> list_;
  size_t pos_;
};

// Keeps each format once, as plain bytes, and serves it only as an HGLOBAL. mu_ guards the list;
// entries are replaced or added but never removed.
class StoredDataObject final : public win::ComObject<IDataObject> {
 public:
  StoredDataObject() : ComObject(IID_IDataObject) {}
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    // Called before the lock is taken, because QueryGetData locks mu_ itself and the mutex is not
    // recursive. The format found there is still present afterwards, since nothing removes
    // entries, so Find below cannot return null.
    const HRESULT ok = QueryGetData(format);
    if (FAILED(ok)) return ok;
    std::lock_guard<std::mutex> lock(mu_);
    const FormatData* f = Find(format->cfFormat);
    medium->tymed = TYMED_HGLOBAL;
    // Each call hands out a new block. With pUnkForRelease null, the receiver owns it and frees it
    // through ReleaseStgMedium.
    medium->hGlobal = win::MakeGlobalBytes(f->bytes.data(), f->bytes.size());
    medium->pUnkForRelease = nullptr;
    return medium->hGlobal != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    if (format == nullptr) return E_INVALIDARG;
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    std::lock_guard<std::mutex> lock(mu_);
    return Find(format->cfFormat) != nullptr ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out != nullptr) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    if (medium->tymed != TYMED_HGLOBAL || medium->hGlobal == nullptr) return DV_E_TYMED;
    // The bytes are copied before the medium is released. Without the release flag, or when an
    // error is returned, the medium stays the caller's.
    FormatData f{format->cfFormat, win::GlobalBytes(medium->hGlobal)};
    if (release) ReleaseStgMedium(medium);
    Put(std::move(f));
    return S_OK;
  }
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (out == nullptr) return E_POINTER;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> list;
    std::lock_guard<std::mutex> lock(mu_);
    for (const auto& f : formats_)
      list.push_back(FORMATETC{static_cast<CLIPFORMAT>(f.format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    *out = new FormatEnum(std::move(list));
    return S_OK;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

  // Replaces an existing entry in place, which keeps its position in the enumeration order.
  void Put(FormatData f) {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& e : formats_) {
      if (e.format == f.format) {
        e = std::move(f);
        return;
      }
    }
    formats_.push_back(std::move(f));
  }

 private:
  const FormatData* Find(UINT format) const {  // mu_ held
    for (const auto& f : formats_)
      if (f.format == format) return &f;
    return nullptr;
  }
  std::mutex mu_;
  std::vector<FormatData> formats_;
};

}  // namespace

IDataObject* DataObjectOf(const std::vector<FormatData>& formats) {
  auto* d = new StoredDataObject();
  // When the input names a format twice, the last one stays, as Put overwrites.
  for (const auto& f : formats) d->Put(f);
  return d;
}

}  // namespace win::xfer

IDataObject* win::NewDataObject() { return win::xfer::DataObjectOf({}); }
