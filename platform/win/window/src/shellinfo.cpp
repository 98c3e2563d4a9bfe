// Shell file information over freedesktop data: the MIME database, icon themes and the
// thumbnail cache (see win/shellinfo.h).
#include "win/shellinfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QUrl>
#include <sys/stat.h>
#include <algorithm>
#include <cwchar>
#include <map>
#include <mutex>
#include <vector>

#include "gdi_internal.h"
#include "picture_file.h"
#include "shell_internal.h"
#include "thumbnail_cache.h"
#include "win/error.h"
#include "win/file.h"
#include "win/text.h"
#include "win/user.h"
#include "win/volumes.h"

using win::shell_internal::DataDirs;
using win::shell_internal::FindIcon;
using win::shell_internal::MakeCachedThumbnail;
using win::shell_internal::PngText;
using win::shell_internal::ThumbnailCacheRoot;

namespace {

QString Q(const std::wstring& s) { return QString::fromStdWString(s); }

// ---- the system icon indices ----
// Each index names the icon names to try in turn, or (for a file with an icon of its own,
// ".ico" and ".cur") the picture file itself.
struct IconEntry {
  QStringList names;
  // When this is set, FileForIndex returns it without looking at names.
  QString ownFile;
};

// Guards both Entries() and IndexByKey(). It is not recursive, so code that holds it must not call
// IndexFor or EntryOf.
std::mutex g_mu;
// The table behind the system icon indices. It only grows, so an index once handed out keeps its
// meaning while the process runs. The first two places are fixed, because SHGetFileInfoW returns 0
// and 1 without a lookup.
std::vector<IconEntry>& Entries() {
  static std::vector<IconEntry> entries = {
      {{"application-x-generic", "text-x-generic"}, {}},  // 0: a file of no known type
      {{"folder"}, {}},                                   // 1: a folder
  };
  return entries;
}
std::map<QString, int>& IndexByKey() {
  static std::map<QString, int> map;
  return map;
}

// Returns the index already given to key, or appends entry and returns its place; the first new
// key gets 2. For a known key the passed entry is ignored, so equal keys must stand for equal
// entries.
int IndexFor(const QString& key, const IconEntry& entry) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = IndexByKey().find(key);
  if (it != IndexByKey().end()) return it->second;
  Entries().push_back(entry);
  const int index = static_cast<int>(Entries().size()) - 1;
  IndexByKey()[key] = index;
  return index;
}

// Hands out a copy rather than a reference, because a later push_back in IndexFor may move the
// vector's contents once the lock is released.
bool EntryOf(int index, IconEntry& out) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (index < 0 || index >= static_cast<int>(Entries().size())) return false;
  out = Entries()[static_cast<size_t>(index)];
  return true;
}

QStringList Themes() {
  QStringList themes;
  const QByteArray chosen = qgetenv("SUITE_ICON_THEME");
  themes << (chosen.isEmpty() ? QStringLiteral("Adwaita") : QString::fromLocal8Bit(chosen));
  // hicolor is the common fallback theme of freedesktop icon lookup, so it comes last and is not
  // listed twice.
  if (!themes.contains("hicolor")) themes << "hicolor";
  return themes;
}

// Works on a copy of the entry, so the slow file lookups run without the lock. The first name with
// any picture wins, even if a later name has one closer to size.
QString FileForIndex(int index, int size) {
  IconEntry entry;
  if (!EntryOf(index, entry)) return {};
  if (!entry.ownFile.isEmpty()) return entry.ownFile;
  for (const QString& name : entry.names) {
    const QString file = FindIcon(name, size);
    if (!file.isEmpty()) return file;
  }
  return {};
}

// A view of the shared icon table at one size. It stores no pictures: each GetIcon call finds,
// reads and scales the file anew.
class ImageList final : public IImageList {
 public:
  explicit ImageList(int size) : size_(size) {}
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IImageList) || IsEqualIID(riid, IID_IUnknown)) {
      *object = static_cast<IImageList*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The lists are static objects in SHGetImageList, so the count is constant and Release frees
  // nothing.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetIcon(int index, UINT, HICON* icon) override {
    if (icon == nullptr) return E_POINTER;
    *icon = nullptr;
    const QString file = FileForIndex(index, size_);
    if (file.isEmpty()) return E_FAIL;
    // A truncated or broken file gives no icon; a scalable one is drawn at the list's size.
    QImage picture = win::picture_file::Read(file, size_);
    if (picture.isNull()) return E_FAIL;
    // Pictures are only scaled down, keeping their proportions: in the 32 pixel list a 48x24
    // picture becomes 32x16, while a 16x16 one stays as it is.
    if (picture.width() > size_ || picture.height() > size_)
      picture = picture.scaled(size_, size_, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    HBITMAP color = win::gdi::NewBitmapOf(picture);
    if (color == nullptr) return E_OUTOFMEMORY;
    ICONINFO info{TRUE, 0, 0, nullptr, color};
    *icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies the bitmaps it is given, so this one is released whether or not an
    // icon was made.
    DeleteObject(color);
    return *icon != nullptr ? S_OK : E_FAIL;
  }
  HRESULT GetIconSize(int* cx, int* cy) override {
    if (cx == nullptr || cy == nullptr) return E_POINTER;
    *cx = *cy = size_;
    return S_OK;
  }
  HRESULT GetImageCount(int* count) override {
    if (count == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(g_mu);
    *count = static_cast<int>(Entries().size());
    return S_OK;
  }

 private:
  int size_;
};

// The kind of the volume mounted at a folder (DRIVE_NO_ROOT_DIR when none is). Only a
// folder on another device than its parent (or the root) is looked up in the mount table,
// so that ordinary folders cost a stat and no more.
UINT DriveKindOf(std::wstring folder) {
  while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\')) folder.pop_back();
  // The trailing separators had to go first: for "/mnt/usb/" absolutePath() would give "/mnt/usb"
  // itself, and a comparison of the folder with itself would never show a mount point. The root
  // keeps its single slash.
  const QFileInfo info(Q(folder));
  const QByteArray self = QFile::encodeName(info.absoluteFilePath());
  const QByteArray parent = QFile::encodeName(info.absolutePath());
  struct stat a {}, b {};
  // The root has no parent to compare with and goes straight to the lookup. A failed stat counts
  // as no mount point.
  if (self != "/" && (stat(self.constData(), &a) != 0 || stat(parent.constData(), &b) != 0 || a.st_dev == b.st_dev))
    return DRIVE_NO_ROOT_DIR;
  return GetDriveTypeW(folder.c_str());
}

// The theme's names for a drive of a kind, the best first; a theme without drive icons
// shows a folder.
QStringList DriveIconNames(UINT kind) {
  switch (kind) {
    case DRIVE_REMOVABLE: return {"drive-removable-media", "drive-harddisk", "folder"};
    case DRIVE_CDROM: return {"media-optical", "drive-optical", "drive-harddisk", "folder"};
    case DRIVE_REMOTE: return {"folder-remote", "network-server", "folder"};
    default: return {"drive-harddisk", "folder"};
  }
}

}  // namespace

// Sorts the path into drive, folder, known type or unknown type, and turns that into an icon index
// and a type name. With SHGFI_USEFILEATTRIBUTES the path need not exist: attributes alone decide
// whether it is a folder, and the drive and own-icon checks are skipped. On a 0 return info is
// untouched.
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags) {
  if (path == nullptr || info == nullptr || size < sizeof(SHFILEINFOW)) return 0;
  std::wstring p(path);
  bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
    const QFileInfo fi(Q(p));
    if (!fi.exists()) return 0;
    folder = fi.isDir();
  }
  const size_t slash = p.find_last_of(L"/\\");
  const std::wstring name = slash == std::wstring::npos ? p : p.substr(slash + 1);
  const size_t dot = name.rfind(L'.');
  const std::wstring ext = dot == std::wstring::npos ? L"" : name.substr(dot);
  QString key, typeName;
  IconEntry entry;
  const UINT drive = folder && !(flags & SHGFI_USEFILEATTRIBUTES) ? DriveKindOf(p) : DRIVE_NO_ROOT_DIR;
  if (drive != DRIVE_NO_ROOT_DIR && drive != DRIVE_UNKNOWN) {
    // A mount point stands for a drive and shows the icon of its kind.
    key = "drive:" + QString::number(drive);
    entry.names = DriveIconNames(drive);
    typeName = QString::fromStdWString(L"文件夹");
  } else if (folder) {
    key = "<folder>";
    typeName = QString::fromStdWString(L"文件夹");
  } else {
    const QString lowerExt = Q(ext).toLower();
    static QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(QStringLiteral("x") + lowerExt, QMimeDatabase::MatchExtension);
    // Without a usable type the name is built from the extension: "notes.xyz" gives "XYZ 文件", and
    // a file without an extension gives just "文件".
    if (ext.empty() || !type.isValid() || type.isDefault()) {
      key = "<unknown>";
      typeName = ext.size() > 1 ? Q(ext.substr(1)).toUpper() + QString::fromStdWString(L" 文件")
                                : QString::fromStdWString(L"文件");
    } else {
      // The names run from the specific to the general, ending with a generic one that themes
      // commonly have.
      entry.names << type.iconName() << type.genericIconName() << "application-x-generic";
      key = "type:" + type.name();
      typeName = type.comment();
    }
    // Such a file shows its own picture, so its key is its absolute path and each file gets its
    // own index. The type name found above stays.
    const bool own = !(flags & SHGFI_USEFILEATTRIBUTES) && (lowerExt == ".ico" || lowerExt == ".cur");
    if (own) {
      entry.ownFile = QFileInfo(Q(p)).absoluteFilePath();
      key = "file:" + entry.ownFile;
    }
  }
  // The two reserved keys must not reach IndexFor: their entry is empty here, and the names for
  // them are already at 0 and 1 in the table.
  const int index = key == "<folder>" ? 1 : key == "<unknown>" ? 0 : IndexFor(key, entry);
  info->hIcon = nullptr;
  info->iIcon = index;
  info->dwAttributes = 0;
  std::wcsncpy(info->szDisplayName, name.c_str(), MAX_PATH - 1);
  // wcsncpy writes no terminator when it cuts a long name, so the last cell is set by hand, here
  // and for the type name.
  info->szDisplayName[MAX_PATH - 1] = 0;
  const std::wstring tn = typeName.toStdWString();
  std::wcsncpy(info->szTypeName, tn.c_str(), 79);
  info->szTypeName[79] = 0;
  // The caller owns this icon and has to destroy it. It stays null when no picture is found, while
  // the call itself still succeeds.
  if (flags & SHGFI_ICON) {
    IImageList* list = nullptr;
    SHGetImageList(SHIL_LARGE, IID_IImageList, reinterpret_cast<void**>(&list));
    list->GetIcon(index, ILD_NORMAL, &info->hIcon);
  }
  // Here the return value is the image list itself instead of 1. info->iIcon is valid in it, since
  // lists of every size share one table.
  if (flags & SHGFI_SYSICONINDEX) {
    IImageList* list = nullptr;
    SHGetImageList(SHIL_SMALL, IID_IImageList, reinterpret_cast<void**>(&list));
    return reinterpret_cast<DWORD_PTR>(list);
  }
  return 1;
}

HRESULT SHGetImageList(int list, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // These live until the program ends, so the pointers handed out stay valid without reference
  // counting.
  static ImageList large(32), small(16), extraLarge(48), jumbo(256);
  ImageList* l = nullptr;
  switch (list) {
    case SHIL_LARGE: l = &large; break;
    case SHIL_SMALL:
    case SHIL_SYSSMALL: l = &small; break;
    case SHIL_EXTRALARGE: l = &extraLarge; break;
    case SHIL_JUMBO: l = &jumbo; break;
    default: return E_INVALIDARG;
  }
  return l->QueryInterface(riid, object);
}

namespace win {

namespace shell_internal {

QStringList DataDirs() {
  QStringList dirs;
  const QByteArray home = qgetenv("XDG_DATA_HOME");
  dirs << (home.isEmpty() ? QDir::homePath() + "/.local/share" : QString::fromLocal8Bit(home));
  QByteArray sys = qgetenv("XDG_DATA_DIRS");
  if (sys.isEmpty()) sys = "/usr/local/share:/usr/share";
  // Empty parts are skipped, as in "/a::/b"; an empty folder would turn the paths built from it
  // into ones at the root, such as "/applications".
  for (const QByteArray& d : sys.split(':'))
    if (!d.isEmpty()) dirs << QString::fromLocal8Bit(d);
  return dirs;
}

QString ConfigHome() {
  const QByteArray c = qgetenv("XDG_CONFIG_HOME");
  return c.isEmpty() ? QDir::homePath() + "/.config" : QString::fromLocal8Bit(c);
}

// Searches one theme in one data folder at a time and stops at the first that has the icon in any
// form, so the chosen theme comes before hicolor even if hicolor has a closer size.
QString FindIcon(const QString& name, int size) {
  static const int kSizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256, 512};
  static const char* kContexts[] = {"mimetypes", "places", "apps", "devices", "status"};
  for (const QString& theme : Themes()) {
    for (const QString& root : DataDirs()) {
      const QString base = root + "/icons/" + theme;
      // Skipping an absent theme folder here saves up to 50 file checks for PNGs (10 sizes by 5
      // contexts) and 5 more for scalable pictures.
      if (!QFileInfo(base).isDir()) continue;
      QString best;
      int bestSize = 0;
      // The sizes must stay in ascending order for this to find the smallest sufficient one. For
      // size 40 with files at 22, 32, 48 and 64, best moves from 22 to 32 to 48 and the loop
      // stops.
      for (int s : kSizes) {
        for (const char* ctx : kContexts) {
          const QString file = QString("%1/%2x%2/%3/%4.png").arg(base).arg(s).arg(ctx).arg(name);
          if (!QFileInfo::exists(file)) continue;
          if (best.isEmpty() || (bestSize < size && s > bestSize)) {
            best = file;
            bestSize = s;
          }
          // One hit per size is enough; the order of kContexts decides between contexts that both
          // have the name.
          break;
        }
        if (!best.isEmpty() && bestSize >= size) break;
      }
      // A scalable picture serves any size that no PNG file reaches.
      if (best.isEmpty() || bestSize < size) {
        for (const char* ctx : kContexts) {
          const QString file = QString("%1/scalable/%2/%3.svg").arg(base).arg(ctx).arg(name);
          if (QFileInfo::exists(file)) return file;
        }
      }
      // Only a PNG smaller than size can be left when the scalable search has failed; it is still
      // preferred to the next folder.
      if (!best.isEmpty()) return best;
    }
  }
  return {};
}

}  // namespace shell_internal

std::wstring ShellIconFile(int index, int size) { return FileForIndex(index, size).toStdWString(); }

std::wstring ShellThumbnailCacheFile(const std::wstring& path, const std::wstring& flavour) {
  const QByteArray uri = QUrl::fromLocalFile(QFileInfo(Q(path)).absoluteFilePath()).toEncoded();
  const QString md5 = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex();
  return (ThumbnailCacheRoot() + "/" + Q(flavour) + "/" + md5 + ".png").toStdWString();
}

// Prefers a valid cached picture at least as large as asked, then a newly made one, then a smaller
// cached one. For size 200 with only "normal" cached, best holds the 128 picture while "large" is
// made, and is returned if that fails. The result is not scaled to size, and the caller owns the
// bitmap.
HBITMAP ShellThumbnailBitmap(const std::wstring& path, int size) {
  const QFileInfo fi(Q(path));
  if (!fi.isFile()) return nullptr;
  const qint64 mtime = fi.lastModified().toSecsSinceEpoch();
  static const std::pair<const wchar_t*, int> kFlavours[] = {
      {L"normal", 128}, {L"large", 256}, {L"x-large", 512}, {L"xx-large", 1024}};
  QImage best;
  int bestEdge = 0;
  for (const auto& [flavour, edge] : kFlavours) {
    const QString file = Q(ShellThumbnailCacheFile(path, flavour));
    // A cached picture is valid only for the file as it was when it was made.
    bool ok = false;
    // Missing or malformed text converts to 0, so ok is checked too; otherwise it would match a
    // file whose time is 0.
    if (PngText(file, "Thumb::MTime").toLongLong(&ok) != mtime || !ok) continue;
    QImageReader reader(file);
    QImage image;
    if (!reader.read(&image)) continue;
    best = image;
    // This records the flavour's edge, not the picture's: a small original kept in "large" counts
    // as 256 and is not made again.
    bestEdge = edge;
    if (edge >= size) break;
  }
  // Where the cache holds nothing as large, a picture Qt reads gets one made now, in the
  // smallest flavour that is large enough.
  if (bestEdge < std::min(size, 1024)) {
    for (const auto& [flavour, edge] : kFlavours) {
      // 1024 is the largest flavour, so a request for 3000 settles for it instead of finding none.
      if (edge < size && edge != 1024) continue;
      const QImage made = MakeCachedThumbnail(Q(path), mtime, edge, Q(ShellThumbnailCacheFile(path, flavour)));
      // A failed attempt leaves the smaller cached picture in place, and no other flavour is
      // tried.
      if (!made.isNull()) best = made;
      break;
    }
  }
  if (best.isNull()) return nullptr;
  return win::gdi::NewBitmapOf(best);
}

}  // namespace win
