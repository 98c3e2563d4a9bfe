/*
 * Checks that stock pictures are recognised from their bytes and can be stored, replaced, loaded
 * and deleted on a Stock row. The images are encoded in memory by Qt, so no picture files are
 * needed. The database test takes one row through these steps in order, each starting from what
 * the last one left, and follows the mark the stock search shows for it.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "dealer/rk/stock_picture.h"
#include "dealer/rk/stock_search.h"
#include "rk_fixture.h"

namespace dealer::rk {
namespace {

QByteArray Encoded(const char* format) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Saving fails if Qt has no writer for the format; this names the format at once.
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return bytes;
}

TEST(StockPictureKinds, OnlyWholeBitmapsAndJpegsAreTaken) {
  const QByteArray bmp = Encoded("BMP"), jpeg = Encoded("JPEG"), png = Encoded("PNG");
  EXPECT_EQ(PictureKindOf(bmp), PictureKind::Bitmap);
  EXPECT_EQ(PictureKindOf(jpeg), PictureKind::Jpeg);
  // The right first bytes are not enough: text starting with BM and cut-off pictures are refused
  // too.
  for (const QByteArray& bad : {png, QByteArray("BM not really a bitmap"), bmp.left(20), jpeg.left(4),
                                QByteArray("plain text"), QByteArray()})
    EXPECT_FALSE(PictureKindOf(bad).has_value()) << bad.left(12).toHex().toStdString();
}

class StockPictureTest : public testing::ReceivingTest {};

TEST_P(StockPictureTest, StoreReplaceDeleteAndTheListMark) {
  const qlonglong id = AddStock({"F-100", "机油滤清器"}, 1, 1);
  // Reads the mark through the stock search, as a list would get it.
  auto mark = [&] {
    const BoundStatement s = BuildStockSearch({.pjbm = "F-100"});
    vcl::Query q(*conn_);
    q.SetSQL(s.sql).Bind(s.params).Open();
    return q.FieldByName("isbmpN").AsString();
  };
  EXPECT_FALSE(LoadPicture(*conn_, "Stock", id).has_value());

  const QByteArray bmp = Encoded("BMP"), jpeg = Encoded("JPEG");
  ASSERT_TRUE(StorePicture(*conn_, id, bmp));
  auto stored = LoadPicture(*conn_, "Stock", id);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->kind, PictureKind::Bitmap);
  EXPECT_EQ(stored->data, bmp);
  EXPECT_EQ(mark(), "√");

  ASSERT_TRUE(StorePicture(*conn_, id, jpeg));
  stored = LoadPicture(*conn_, "Stock", id);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->kind, PictureKind::Jpeg);
  EXPECT_EQ(stored->data, jpeg);

  // A refused file leaves the stored picture as it was.
  EXPECT_FALSE(StorePicture(*conn_, id, Encoded("PNG")));
  EXPECT_FALSE(StorePicture(*conn_, id, jpeg.left(jpeg.size() / 3)));
  EXPECT_EQ(LoadPicture(*conn_, "Stock", id)->data, jpeg);
  EXPECT_FALSE(StorePicture(*conn_, id + 1000, bmp));

  DeletePicture(*conn_, id);
  EXPECT_FALSE(LoadPicture(*conn_, "Stock", id).has_value());
  // Deleting leaves isbmp at 2 rather than null, and the search shows no mark for that value.
  EXPECT_EQ(Count("select isbmp from Stock where id = :c", id), 2);
  EXPECT_EQ(mark(), "");
  EXPECT_FALSE(LoadPicture(*conn_, "Stock; drop table Stock", id).has_value());
}

INSTANTIATE_TEST_SUITE_P(Engines, StockPictureTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
