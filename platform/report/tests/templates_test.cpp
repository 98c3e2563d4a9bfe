// The templates shipped in "Print": each one reads cleanly and lays out a sample bill
// without expression problems.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "report/report.h"
#include "vcl/testing/app.h"

namespace report {
namespace {

// Every dataset a shipped template reads, with one sample row whose fields answer any name.
class SampleDataSet : public DataSet {
 public:
  explicit SampleDataSet(int rows) : rows_(rows) {}
  int RecordCount() const override { return rows_; }
  QStringList FieldNames() const override { return {}; }
  // Never reports a field as absent: an unknown name is lower-cased, appended and given the next
  // index, so "SL" and "sl" share one. Value() depends on this list, so its field must be an index
  // handed out here.
  int FieldIndex(const QString& name) const override {
    int i = names_.indexOf(name.toLower());
    if (i < 0) {
      names_.append(name.toLower());
      i = names_.size() - 1;
    }
    return i;
  }
  QVariant Value(int row, int field) const override {
    const QString& n = names_[field];
    // Names with these marks yield numbers so that arithmetic on them works: row 0 gives 12.5, row
    // 11 gives 150. Other names yield text, such as "abc1" for "abc" in row 0.
    if (n.startsWith("c_") || n.startsWith("w_") || n.contains("sl") || n.contains("je") || n.contains("dj") ||
        n.contains("gs"))
      return 12.5 * (row + 1);
    return QStringLiteral("%1%2").arg(n).arg(row + 1);
  }

 private:
  int rows_;
  // Mutable because the const FieldIndex() adds to it; entries are only appended, so indexes
  // already given out stay valid.
  mutable QStringList names_;
};

TEST(ShippedTemplates, ReadAndLayOutCleanly) {
  RegisterFunction("NtoC", [](const QVariantList& a) { return QVariant("大写" + a.value(0).toString()); });
  QDir dir(REPORT_TEMPLATE_DIR);
  const QStringList files = dir.entryList({"*.fr3"}, QDir::Files, QDir::Name);
  // Without this, a folder with no templates would skip the loop and pass.
  ASSERT_FALSE(files.isEmpty());
  const QString dump = qEnvironmentVariable("REPORT_DUMP_DIR");
  for (const QString& name : files) {
    Report r;
    ASSERT_TRUE(r.LoadFromFile(dir.filePath(name))) << name.toStdString() << ": " << r.LastError().toStdString();
    // The dataset ending in "main" gets a single row, the others twelve.
    for (const char* ds : {"FR_DataSet", "FR_DataSet_main", "FR_DataSet_xm", "FR_DataSet_cl", "FR_DataSet_fj",
                              "FR_DataSet_dh", "FR_DataSet_wxxm", "FR_DataSet_wxll", "FR_DataSet_wxtc"})
      r.SetDataSet(ds, std::make_shared<SampleDataSet>(QString(ds).endsWith("main") ? 1 : 12));
    r.OnGetValue = [](const QString& n, QVariant& v) { v = n; };
    ASSERT_TRUE(r.PrepareReport()) << name.toStdString();
    EXPECT_GE(r.PageCount(), 1) << name.toStdString();
    // EXPECT rather than ASSERT, so a template with warnings still has its pages saved and the
    // remaining templates still run.
    EXPECT_TRUE(r.Warnings().isEmpty()) << name.toStdString() << ": " << r.Warnings().join("; ").toStdString();
    // Set REPORT_DUMP_DIR to look at the pages.
    if (!dump.isEmpty())
      for (int i = 0; i < r.PageCount(); ++i)
        r.RenderPage(i, 100).save(QDir(dump).filePath(QStringLiteral("%1-%2.png").arg(name).arg(i + 1)));
  }
  UnregisterFunction("NtoC");
}

}  // namespace
}  // namespace report
