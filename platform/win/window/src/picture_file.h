// Reading a picture file for the layer's bitmaps and icons: what Qt reads, and SVG pictures
// (the icon themes' scalable icons) drawn by librsvg.
#pragma once
#include <QImage>
#include <QString>

namespace win::picture_file {
// Whether the file is an SVG picture by its name (".svg", ".svgz", any case).
bool IsSvg(const QString& file);
// The picture of the file; an SVG picture is drawn to fit edge x edge (its own size when edge
// is 0, at most 4096 pixels a side). Null for a file that cannot be read whole.
QImage Read(const QString& file, int edge = 0);
}  // namespace win::picture_file
