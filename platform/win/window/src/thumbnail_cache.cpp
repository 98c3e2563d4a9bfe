#include "thumbnail_cache.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>
#include <unistd.h>

#include "win/shellinfo.h"

namespace win::shell_internal {
namespace {

// The folder of this program's failure records.
constexpr const char* kFailFolder = "fail/suite-thumbnailer";

// A folder of the cache, made readable by the user alone when it is new.
bool MakeFolder(const QString& folder) {
  if (QFileInfo(folder).isDir()) return true;
  const QString root = ThumbnailCacheRoot();
  if (!QDir().mkpath(folder)) return false;
  // Every folder from the cache's root down that this call made is the user's alone.
  for (QString at = folder; at.startsWith(root) && at.size() >= root.size(); at = QFileInfo(at).path()) {
    QFile::setPermissions(at, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (at == root) break;
  }
  return true;
}

uint32_t Crc32(const QByteArray& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (const char b : bytes) c = table[(c ^ static_cast<uint8_t>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void PutBigEndian(QByteArray& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}

// The PNG form of the picture with tEXt chunks of the texts right after its header chunk
// (Qt would write long texts compressed, which not every reader of the cache takes).
QByteArray PngWithTexts(const QImage& picture, const std::vector<std::pair<QByteArray, QByteArray>>& texts) {
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "PNG").write(picture)) return {};
  }
  constexpr int kAfterHeader = 8 + 4 + 4 + 13 + 4;  // signature, IHDR's length, type, data, CRC
  if (png.size() < kAfterHeader || png.mid(12, 4) != "IHDR") return {};
  QByteArray chunks;
  for (const auto& [key, text] : texts) {
    const QByteArray body = "tEXt" + key + '\0' + text;
    PutBigEndian(chunks, static_cast<uint32_t>(body.size() - 4));
    chunks += body;
    PutBigEndian(chunks, Crc32(body));
  }
  png.insert(kAfterHeader, chunks);
  return png;
}

// Writes the picture with its texts beside the target and moves it into place, so that a
// reader never sees half a file.
bool Store(const QImage& picture, const QString& target, const QByteArray& uri, qint64 mtime, qint64 size) {
  if (!MakeFolder(QFileInfo(target).path())) return false;
  std::vector<std::pair<QByteArray, QByteArray>> texts = {{"Thumb::URI", uri},
                                                          {"Thumb::MTime", QByteArray::number(mtime)}};
  if (size >= 0) texts.emplace_back("Thumb::Size", QByteArray::number(size));
  if (!picture.text("Thumb::Image::Width").isEmpty()) {
    texts.emplace_back("Thumb::Image::Width", picture.text("Thumb::Image::Width").toLatin1());
    texts.emplace_back("Thumb::Image::Height", picture.text("Thumb::Image::Height").toLatin1());
  }
  texts.emplace_back("Software", "suite-thumbnailer");
  QImage plain = picture;
  for (const QString& key : plain.textKeys()) plain.setText(key, {});
  const QByteArray png = PngWithTexts(plain, texts);
  if (png.isEmpty()) return false;
  const QString temp = target + "." + QString::number(getpid()) + "." + QString::number(quintptr(&png), 16) + ".tmp";
  {
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(png) != png.size() || !out.flush()) {
      out.close();
      QFile::remove(temp);
      return false;
    }
  }
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
    QFile::remove(temp);
    return false;
  }
  return true;
}

// The failure record of the file holds its modification time as it was when reading failed.
bool FailedBefore(const QString& record, qint64 mtime) {
  bool ok = false;
  return PngText(record, "Thumb::MTime").toLongLong(&ok) == mtime && ok;
}

}  // namespace

QByteArray PngText(const QString& file, const QByteArray& key) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  if (f.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8)) return {};
  for (;;) {
    const QByteArray head = f.read(8);
    if (head.size() != 8) return {};
    const quint32 length = (quint32(uchar(head[0])) << 24) | (quint32(uchar(head[1])) << 16) |
                           (quint32(uchar(head[2])) << 8) | quint32(uchar(head[3]));
    const QByteArray type = head.mid(4, 4);
    if (type == "IDAT" || type == "IEND" || length > (1u << 20)) return {};
    const QByteArray data = f.read(length);
    if (data.size() != static_cast<int>(length) || f.read(4).size() != 4) return {};
    if (type == "tEXt") {
      const int nul = data.indexOf('\0');
      if (nul >= 0 && data.left(nul) == key) return data.mid(nul + 1);
    }
  }
}

QString ThumbnailCacheRoot() {
  const QByteArray cache = qgetenv("XDG_CACHE_HOME");
  const QString root = cache.isEmpty() ? QDir::homePath() + "/.cache" : QString::fromLocal8Bit(cache);
  return root + "/thumbnails";
}

QImage MakeCachedThumbnail(const QString& file, qint64 mtime, int edge, const QString& cacheFile) {
  const QFileInfo source(file);
  const QString path = source.absoluteFilePath();
  const QString root = ThumbnailCacheRoot();
  // The cache's own pictures get no thumbnails.
  if (path.startsWith(root + "/")) return {};
  const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
  const QString failRecord = root + "/" + kFailFolder + "/" + QFileInfo(cacheFile).fileName();
  if (FailedBefore(failRecord, mtime)) return {};

  QImageReader reader(path);
  // A file of no picture type Qt reads is not tried (nor marked): only its first bytes are read.
  if (!reader.canRead()) return {};
  reader.setAutoTransform(true);  // EXIF orientation
  QImage picture;
  if (!win::PictureFileIsWhole(path.toStdWString()) || !reader.read(&picture) || picture.isNull()) {
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    Store(mark, failRecord, uri, mtime, -1);
    return {};
  }
  const QSize original = picture.size();
  if (original.width() > edge || original.height() > edge)
    picture = picture.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  picture.setText("Thumb::Image::Width", QString::number(original.width()));
  picture.setText("Thumb::Image::Height", QString::number(original.height()));
  // A picture that cannot be stored is shown all the same.
  Store(picture, cacheFile, uri, mtime, source.size());
  return picture;
}

}  // namespace win::shell_internal

namespace win {

bool PictureFileIsWhole(const std::wstring& path) {
  QFile f(QString::fromStdWString(path));
  if (!f.open(QIODevice::ReadOnly)) return true;
  if (f.read(2) != QByteArray("\xFF\xD8", 2)) return true;
  const qint64 size = f.size();
  const qint64 tail = std::min<qint64>(size, 4096);
  if (!f.seek(size - tail)) return false;
  return f.read(tail).contains(QByteArray("\xFF\xD9", 2));
}

}  // namespace win
