// Protected passwords as text: "DPAPI:" followed by the base64 of the data-protection
// blob of the UTF-8 password. "KVZDBConnect.ini" seals for the user; the SMS programs'
// stored gateway and login passwords for the machine.
#include <QByteArray>
#include <optional>
#include <stdexcept>

#include "dealer/settings.h"

#include "win/crypt.h"

namespace dealer {

namespace {
const QString kMarker = QStringLiteral("DPAPI:");


QString Protect(const QString& clear, const wchar_t* description, DWORD flags) {
  QByteArray bytes = clear.toUtf8();
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, description, nullptr, nullptr, nullptr, flags, &out))
    throw std::runtime_error("data protection failed");
  QByteArray blob(reinterpret_cast<const char*>(out.pbData), static_cast<int>(out.cbData));
  LocalFree(out.pbData);
  return kMarker + QString::fromLatin1(blob.toBase64());
}

// The clear text of a protected value; nothing when it is not one or cannot be opened.
std::optional<QString> Unprotect(const QString& stored) {
  if (!stored.startsWith(kMarker)) return std::nullopt;
  QByteArray blob = QByteArray::fromBase64(stored.mid(kMarker.size()).toLatin1());
  DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(blob.data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return std::nullopt;
  QString clear = QString::fromUtf8(reinterpret_cast<const char*>(out.pbData), static_cast<int>(out.cbData));
  LocalFree(out.pbData);
  return clear;
}
}  // namespace

QString ProtectPassword(const QString& clear) { return Protect(clear, L"KVZDBConnect", 0); }

QString UnprotectPassword(const QString& stored) {
  if (!stored.startsWith(kMarker)) return stored;
  // Another user's or a damaged value gives no password; the login then fails with the
  // server's message.
  return Unprotect(stored).value_or(QString());
}

QString ProtectForMachine(const QString& clear) { return Protect(clear, L"dealer", CRYPTPROTECT_LOCAL_MACHINE); }

QString UnprotectForMachine(const QString& stored, bool* wasProtected) {
  std::optional<QString> clear = Unprotect(stored);
  if (wasProtected) *wasProtected = clear.has_value();
  return clear.value_or(stored);
}

}  // namespace dealer
