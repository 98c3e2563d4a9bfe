// Protected database password in "KVZDBConnect.ini": "DPAPI:" followed by the base64 of
// the data-protection blob of the UTF-8 password.
#include <QByteArray>
#include <stdexcept>

#include "dealer/settings.h"

#include "win/crypt.h"

namespace dealer {

namespace {
const QString kMarker = QStringLiteral("DPAPI:");
}

QString ProtectPassword(const QString& clear) {
  QByteArray bytes = clear.toUtf8();
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"KVZDBConnect", nullptr, nullptr, nullptr, 0, &out))
    throw std::runtime_error("data protection failed");
  QByteArray blob(reinterpret_cast<const char*>(out.pbData), static_cast<int>(out.cbData));
  LocalFree(out.pbData);
  return kMarker + QString::fromLatin1(blob.toBase64());
}

QString UnprotectPassword(const QString& stored) {
  if (!stored.startsWith(kMarker)) return stored;
  QByteArray blob = QByteArray::fromBase64(stored.mid(kMarker.size()).toLatin1());
  DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(blob.data())};
  DATA_BLOB out{};
  // Another user's or a damaged value gives no password; the login then fails with the
  // server's message.
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return QString();
  QString clear = QString::fromUtf8(reinterpret_cast<const char*>(out.pbData), static_cast<int>(out.cbData));
  LocalFree(out.pbData);
  return clear;
}

}  // namespace dealer
