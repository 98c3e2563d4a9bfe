// librsvg's GLib headers come before Qt's, whose keyword macros they would meet.
#include <librsvg/rsvg.h>

#include "picture_file.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace win::picture_file {
namespace {

constexpr int kMostEdge = 4096;
// An SVG picture without a size of its own is drawn this large.
constexpr double kDefaultEdge = 128;

QImage RenderSvg(const QString& file, int edge) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(QFile::encodeName(file).constData(), &error);
  if (handle == nullptr) {
    if (error != nullptr) g_error_free(error);
    return {};
  }
  double width = 0, height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || !(width > 0) || !(height > 0)) {
    // Only a view box (or nothing): its shape at the default size.
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength w{}, h{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &viewBox);
    width = hasViewBox && viewBox.width > 0 ? viewBox.width : kDefaultEdge;
    height = hasViewBox && viewBox.height > 0 ? viewBox.height : kDefaultEdge;
  }
  double scale = 1;
  if (edge > 0) scale = std::min(edge / width, edge / height);
  scale = std::min(scale, std::min(kMostEdge / width, kMostEdge / height));
  const int w = std::max(1, static_cast<int>(std::lround(width * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(height * scale)));

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, static_cast<double>(w), static_cast<double>(h)};
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error) != FALSE;
  if (error != nullptr) g_error_free(error);
  cairo_destroy(cr);
  g_object_unref(handle);
  QImage out;
  if (drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface);
    // Cairo's ARGB32 is premultiplied 32-bit words in the machine's order, as is Qt's.
    out = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) std::memcpy(out.scanLine(y), data + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(w) * 4);
  }
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace

bool IsSvg(const QString& file) {
  return file.endsWith(".svg", Qt::CaseInsensitive) || file.endsWith(".svgz", Qt::CaseInsensitive);
}

QImage Read(const QString& file, int edge) {
  if (IsSvg(file)) return RenderSvg(file, edge);
  QImageReader reader(file);
  QImage image;
  if (!reader.read(&image)) return {};
  return image;
}

}  // namespace win::picture_file
