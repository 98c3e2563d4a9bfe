// Image lists: images kept as premultiplied 32-bit QImages of the list's size.
#include <mutex>
#include <set>
#include <vector>

#include "gdi_internal.h"
#include "win/imagelist.h"
#include "window_internal.h"

// Keeps lists of equally sized images behind plain pointer handles, and adds, replaces, removes
// and draws them by zero-based index. A handle counts as valid only while it is in the registry
// that g_listsMu guards; ImageList_Create enters it and ImageList_Destroy takes it out. Incoming
// pictures pass through Fit, so a stored image can be drawn without further scaling. The mutex
// covers the registry, not the images inside a list.
struct _IMAGELIST {
  int cx = 0;
  int cy = 0;
  std::vector<QImage> images;
};

namespace {

std::mutex g_listsMu;
std::set<const _IMAGELIST*>& Lists() {
  static std::set<const _IMAGELIST*> lists;
  return lists;
}

bool Live(HIMAGELIST list) {
  std::lock_guard<std::mutex> hold(g_listsMu);
  return list != nullptr && Lists().count(list) != 0;
}

// The image fitted to the list's size (scaled when it differs), premultiplied.
QImage Fit(const _IMAGELIST& list, const QImage& source) {
  QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.width() != list.cx || image.height() != list.cy)
    image = image.scaled(list.cx, list.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int initial, int) {
  if (cx <= 0 || cy <= 0) return nullptr;
  auto* list = new _IMAGELIST();
  list->cx = cx;
  list->cy = cy;
  // A negative count is raised to 0 first; cast to size_t it would become a huge reservation.
  list->images.reserve(static_cast<size_t>(std::max(0, initial)));
  std::lock_guard<std::mutex> hold(g_listsMu);
  Lists().insert(list);
  return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  {
    std::lock_guard<std::mutex> hold(g_listsMu);
    // Erasing the handle decides who may delete: a second call for the same list finds nothing to
    // erase and returns FALSE instead of freeing it twice.
    if (list == nullptr || Lists().erase(list) == 0) return FALSE;
  }
  delete list;
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) { return Live(list) ? static_cast<int>(list->images.size()) : 0; }

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!Live(list)) return FALSE;
  if (cx != nullptr) *cx = list->cx;
  if (cy != nullptr) *cy = list->cy;
  return TRUE;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  if (!Live(list)) return -1;
  const QImage source = win::wnd::IconImage(icon);
  if (source.isNull()) return -1;
  if (index == -1) {
    list->images.push_back(Fit(*list, source));
    return static_cast<int>(list->images.size()) - 1;
  }
  if (index < 0 || index >= static_cast<int>(list->images.size())) return -1;
  list->images[static_cast<size_t>(index)] = Fit(*list, source);
  return index;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP) {
  if (!Live(list)) return -1;
  win::gdi::Bitmap* bitmap = win::gdi::AsBitmap(image);
  if (bitmap == nullptr || bitmap->width < list->cx || bitmap->height <= 0) return -1;
  const int first = static_cast<int>(list->images.size());
  // Cuts the bitmap into columns of the list's width and drops a narrower remainder: width 50 with
  // cx 16 gives images at x = 0, 16 and 32. A strip lower than cy is stretched to it by Fit.
  for (int x = 0; x + list->cx <= bitmap->width; x += list->cx)
    list->images.push_back(Fit(*list, bitmap->image.copy(x, 0, list->cx, std::min(list->cy, bitmap->height))));
  return first;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  if (!Live(list)) return FALSE;
  if (index == -1) {
    list->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  // Later images move down, so an index above the removed one must be lowered by 1.
  list->images.erase(list->images.begin() + index);
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT) {
  if (!Live(list) || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  auto* dc = win::gdi::AsDc(hdc);
  if (dc == nullptr) return FALSE;
  QPainter* p = win::gdi::Paint(dc);
  if (p == nullptr) return TRUE;
  p->drawImage(QPoint(x, y), list->images[static_cast<size_t>(index)]);
  return TRUE;
}
