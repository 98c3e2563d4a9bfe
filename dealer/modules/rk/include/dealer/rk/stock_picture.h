// Part pictures of stock rows: `photo` holds the image data and `isbmp` its kind (1 a
// Windows bitmap, 0 JPEG, 2 deleted). Only bitmaps and JPEG pictures that decode are
// stored; the kind is taken from the data itself, not from the file name.
#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

#include "vcl/data.h"

namespace dealer::rk {

enum class PictureKind { Jpeg = 0, Bitmap = 1 };

// The kind of `data` when it is a whole bitmap or JPEG picture, nothing otherwise.
std::optional<PictureKind> PictureKindOf(const QByteArray& data);

// The message for a file that is no bitmap or JPEG picture, or is damaged.
inline QString BadPictureMessage() { return "只能上传BMP或JPG格式的图片，此文件不是有效的图片！"; }

// Stores `data` as the picture of Stock row `stockId`. False (nothing written) for data
// that is no whole bitmap or JPEG picture, or when there is no such row.
bool StorePicture(vcl::Connection& conn, qlonglong stockId, const QByteArray& data);

// Drops the picture of Stock row `stockId`: `photo` empty, `isbmp` 2.
void DeletePicture(vcl::Connection& conn, qlonglong stockId);

// The same for a row of "Stock" or of "StorageList" (a receiving line); any other table
// is refused (false, nothing written).
bool StorePicture(vcl::Connection& conn, const QString& table, qlonglong id, const QByteArray& data);
bool DeletePicture(vcl::Connection& conn, const QString& table, qlonglong id);

// The stored picture of a Stock row or of a receiving line (table "Stock" or
// "StorageList"), nothing when the row has none.
struct StoredPicture {
  PictureKind kind;
  QByteArray data;
};
std::optional<StoredPicture> LoadPicture(vcl::Connection& conn, const QString& table, qlonglong id);

}  // namespace dealer::rk
