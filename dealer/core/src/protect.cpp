// Protected database password in "KVZDBConnect.ini": "DPAPI:" followed by the base64 of
// the data-protection blob of the UTF-8 password.
#include <QByteArray>
#include <stdexcept>

#include "dealer/settings.h"

#if __has_include("win/crypt.h")
#include "win/crypt.h"
#define DEALER_HAVE_PROTECT 1
#endif

namespace dealer {

namespace {
const QString kMarker = QStringLiteral("DPAPI:");
}

QString ProtectPassword(const QString& clear) {
#ifdef DEALER_HAVE_PROTECT
  QByteArray bytes = clear.toUtf8();
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"KVZDBConnect", nullptr, nullptr, nullptr, 0, &out))
    throw std::runtime_error("data protection failed");
  QByteArray blob(reinterpret_cast<const char*>(out.pbData), static_cast<int>(out.cbData));
  LocalFree(out.pbData);
  return kMarker + QString::fromLatin1(blob.toBase64());
#else
  (void)clear;
  throw std::runtime_error("data protection is not available in this build");
#endif
}

QString UnprotectPassword(const QString& stored) {
  if (!stored.startsWith(kMarker)) return stored;
#ifdef DEALER_HAVE_PROTECT
  QByteArray blob = QByteArray::fromBase64(stored.mid(kMarker.size()).toLatin1());
  DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(blob.data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return QString();
  QString clear = QString::fromUtf8(reinterpret_cast<const char*>(out.pbData), static_cast<int>(out.cbData));
  LocalFree(out.pbData);
  return clear;
#else
  return QString();
#endif
}

}  // namespace dealer
