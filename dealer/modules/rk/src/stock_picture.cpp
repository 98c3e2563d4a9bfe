#include "dealer/rk/stock_picture.h"

#include <QImage>

namespace dealer::rk {

std::optional<PictureKind> PictureKindOf(const QByteArray& data) {
  std::optional<PictureKind> kind;
  if (data.startsWith("BM")) kind = PictureKind::Bitmap;
  if (data.startsWith("\xFF\xD8\xFF")) kind = PictureKind::Jpeg;
  if (!kind) return std::nullopt;
  // A damaged file (cut short, broken header) does not decode.
  const QImage image = QImage::fromData(data, *kind == PictureKind::Bitmap ? "BMP" : "JPEG");
  if (image.isNull()) return std::nullopt;
  return kind;
}

namespace {

bool PictureTable(const QString& table) { return table == "Stock" || table == "StorageList"; }

}  // namespace

bool StorePicture(vcl::Connection& conn, const QString& table, qlonglong id, const QByteArray& data) {
  const auto kind = PictureKindOf(data);
  if (!kind || !PictureTable(table)) return false;
  return conn.Exec("update " + table + " set photo = :p, isbmp = :k where id = :id",
                   {{"p", data}, {"k", int(*kind)}, {"id", id}}) == 1;
}

bool DeletePicture(vcl::Connection& conn, const QString& table, qlonglong id) {
  if (!PictureTable(table)) return false;
  return conn.Exec("update " + table + " set photo = :p, isbmp = 2 where id = :id",
                   {{"p", QByteArray("")}, {"id", id}}) == 1;
}

bool StorePicture(vcl::Connection& conn, qlonglong stockId, const QByteArray& data) {
  return StorePicture(conn, "Stock", stockId, data);
}

void DeletePicture(vcl::Connection& conn, qlonglong stockId) { DeletePicture(conn, "Stock", stockId); }

std::optional<StoredPicture> LoadPicture(vcl::Connection& conn, const QString& table, qlonglong id) {
  if (!PictureTable(table)) return std::nullopt;
  vcl::Query q(conn);
  q.SetSQL("select photo, isbmp from " + table + " where id = :id").Bind("id", id).Open();
  if (q.Eof()) return std::nullopt;
  const int kind = q.FieldByName("isbmp").AsInteger();
  const QVariant raw = q.FieldByName("photo").Value();
  if (raw.isNull() || (kind != 0 && kind != 1)) return std::nullopt;
  return StoredPicture{PictureKind(kind), raw.toByteArray()};
}

}  // namespace dealer::rk
