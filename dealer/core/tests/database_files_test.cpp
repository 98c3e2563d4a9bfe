#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dealer/database_files.h"

namespace {

using dealer::DatabaseFileAside;

QByteArray Contents(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void Write(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A file taken aside and not removed goes back to its place; a file held open (here by this
// process) is not taken aside at all. Neither leaves anything behind.
TEST(DatabaseFileAside, AFileNotRemovedIsBackInItsPlace) {
  QTemporaryDir dir;
  const QString file = dir.filePath("set.db");
  Write(file, "old");
  {
    DatabaseFileAside aside(file);
    ASSERT_EQ(aside.state(), DatabaseFileAside::State::Aside);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Contents(aside.AsidePath()), "old");
  }
  EXPECT_EQ(Contents(file), "old");
  {
    QFile held(file);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    DatabaseFileAside aside(file);
    EXPECT_EQ(aside.state(), DatabaseFileAside::State::InUse);
    EXPECT_EQ(Contents(file), "old");
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"set.db"});
}

// A file put in the place meanwhile (a restored database whose old file could not be
// removed) is kept: the old file stays under its hidden name instead of going back over it.
TEST(DatabaseFileAside, AFileThatTookThePlaceIsNotReplacedByTheOldOne) {
  QTemporaryDir dir;
  const QString file = dir.filePath("set.db");
  Write(file, "old");
  QString aside;
  {
    DatabaseFileAside old(file);
    ASSERT_EQ(old.state(), DatabaseFileAside::State::Aside);
    aside = old.AsidePath();
    Write(file, "new");
  }
  EXPECT_EQ(Contents(file), "new");
  EXPECT_EQ(Contents(aside), "old");
}

}  // namespace
