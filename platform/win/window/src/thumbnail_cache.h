// Making thumbnails into the freedesktop thumbnail cache for the pictures Qt reads, where
// the desktop has made none (used by shellinfo.cpp).
#pragma once
#include <QImage>
#include <QString>

namespace win::shell_internal {
// The text of a PNG file's tEXt chunk with this key ("Thumb::URI", "Thumb::MTime": Qt's own
// reader splits keys at ':'), empty when there is none. Chunks after the first IDAT are not
// read.
QByteArray PngText(const QString& file, const QByteArray& key);
// $XDG_CACHE_HOME/thumbnails (else ~/.cache/thumbnails).
QString ThumbnailCacheRoot();
// The thumbnail of the file (last modified at mtime, Unix seconds) in the cache's flavour of
// this edge (128, 256, 512 or 1024), made now and stored there as the cache's readers expect:
// a PNG fitted into edge x edge (never enlarged) with the file's URI and modification time in
// tEXt chunks, readable by the user alone. A file of a picture type that cannot be read (cut
// short, broken) gets a record in the cache's "fail" folder and is not tried again until it
// changes; a file of no picture type is only looked at. Null when none is made.
QImage MakeCachedThumbnail(const QString& file, qint64 mtime, int edge, const QString& cacheFile);
}  // namespace win::shell_internal
