// File associations and "New" templates over freedesktop data (see win/shellassoc.h).
#include "win/shellassoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTextStream>
#include <algorithm>
#include <map>

#include "shell_internal.h"
#include "win/folders.h"

using win::shell_internal::ConfigHome;
using win::shell_internal::DataDirs;

namespace {

// The groups of a key file: group -> key -> value (the first of a repeated key wins).
std::map<QString, std::map<QString, QString>> ReadKeyFile(const QString& file) {
  // A file that cannot be opened gives an empty map, so callers treat a missing file like one
  // without entries.
  std::map<QString, std::map<QString, QString>> groups;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return groups;
  QTextStream in(&f);
  in.setEncoding(QStringConverter::Utf8);
  QString group;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[') && line.endsWith(']')) {
      // A group that appears twice adds to the same map entry, and one without keys never gets an
      // entry.
      group = line.mid(1, line.size() - 2);
      continue;
    }
    const int eq = line.indexOf('=');
    // This skips lines without '=' (eq is -1), lines with an empty key (eq is 0) and anything
    // before the first group header.
    if (eq <= 0 || group.isEmpty()) continue;
    const QString key = line.left(eq).trimmed();
    // Only the first '=' splits the line: "Exec=env A=1 app" gives the key "Exec" and the value
    // "env A=1 app". A translated key such as "Name[de]" is a key of its own and does not replace
    // "Name".
    if (!groups[group].count(key)) groups[group][key] = line.mid(eq + 1).trimmed();
  }
  return groups;
}

// Where a desktop file id is: the first data folder that has it.
QString DesktopFile(const QString& id) {
  // DataDirs() puts the user's folder first, so a user's copy of an entry hides the system one
  // with the same id.
  for (const QString& d : DataDirs()) {
    const QString file = d + "/applications/" + id;
    if (QFileInfo::exists(file)) return file;
  }
  return {};
}

// Splits a semicolon list, keeping order and duplicates. "a.desktop;b.desktop;" gives two ids,
// because the empty piece after the last semicolon is dropped.
QStringList Ids(const QString& value) {
  QStringList ids;
  for (const QString& s : value.split(';'))
    if (!s.trimmed().isEmpty()) ids << s.trimmed();
  return ids;
}

// The mimeapps.list files in order of precedence.
QStringList MimeAppsFiles() {
  QStringList files{ConfigHome() + "/mimeapps.list"};
  for (const QString& d : DataDirs()) files << d + "/applications/mimeapps.list";
  return files;
}

}  // namespace

namespace win {

// Takes the extension with its dot and looks it up as the name of an invented file: ".TXT" becomes
// "x.txt". Only the name is matched, so no file is opened. The result is empty for "", for "." and
// for an extension the database has no type for.
std::wstring MimeTypeOfExtension(const std::wstring& extension) {
  if (extension.size() < 2) return L"";
  static QMimeDatabase db;
  const QMimeType type =
      db.mimeTypeForFile(QStringLiteral("x") + QString::fromStdWString(extension).toLower(), QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return L"";
  return type.name().toStdWString();
}

// Turns the Exec line of a desktop entry into a command with a quoted "%1" where the file goes.
// "viewer --new %U" becomes "viewer --new "%1"", and a plain "viewer" becomes "viewer "%1"".
std::wstring CommandFromExec(const std::wstring& execText) {
  const QString exec = QString::fromStdWString(execText);
  QString out;
  bool placed = false;
  for (int i = 0; i < exec.size(); ++i) {
    // A lone '%' at the very end has no code after it and is copied as it stands.
    if (exec[i] != '%' || i + 1 >= exec.size()) {
      out += exec[i];
      continue;
    }
    const QChar code = exec[++i];
    if (code == '%') {
      out += '%';
    } else if (QString("fFuU").contains(code)) {
      // Only the first file code becomes "%1"; later ones vanish, so the file is passed once.
      if (!placed) out += "\"%1\"";
      placed = true;
    }
    // %i %c %k and the deprecated codes are dropped.
  }
  // A dropped code leaves its surrounding spaces behind, and this collapses them. It runs before
  // the append, which brings its own single space.
  out = out.simplified();
  if (!placed) out += " \"%1\"";
  return out.toStdWString();
}

// Fills handler from a desktop entry. Every check comes before the first assignment, so handler is
// untouched when this returns false.
bool ReadDesktopEntry(const std::wstring& file, AssocHandler& handler) {
  auto groups = ReadKeyFile(QString::fromStdWString(file));
  auto it = groups.find("Desktop Entry");
  if (it == groups.end()) return false;
  auto& e = it->second;
  // The lookups insert an empty string for a missing key, which is why the map is held by a
  // non-const reference and absent keys need no separate test.
  if (e["Type"] != "Application" || e["Hidden"] == "true" || e["Name"].isEmpty() || e["Exec"].isEmpty()) return false;
  handler.id = QFileInfo(QString::fromStdWString(file)).fileName().toStdWString();
  handler.name = e["Name"].toStdWString();
  handler.command = CommandFromExec(e["Exec"].toStdWString());
  handler.icon = e["Icon"].toStdWString();
  handler.exec = e["Exec"].toStdWString();
  handler.file = file;
  // An entry with NoDisplay is still returned; the flag leaves the choice of showing it to the
  // caller.
  handler.noDisplay = e["NoDisplay"] == "true";
  return true;
}

std::vector<AssocHandler> AssocHandlersForExtension(const std::wstring& extension) {
  return AssocHandlersForMimeType(MimeTypeOfExtension(extension));
}

// Collects ids from the strongest source to the weakest: defaults, added associations, then
// entries that declare the type. With default a, added b and a, declared c and removed b, ordered
// is a, b, a, c and the result is a, c.
std::vector<AssocHandler> AssocHandlersForMimeType(const std::wstring& mimeType) {
  std::vector<AssocHandler> out;
  const QString mime = QString::fromStdWString(mimeType);
  if (mime.isEmpty()) return out;
  QStringList ordered, removed;
  for (const QString& file : MimeAppsFiles()) {
    auto groups = ReadKeyFile(file);
    removed << Ids(groups["Removed Associations"][mime]);
    for (const QString& id : Ids(groups["Default Applications"][mime])) ordered << id;
  }
  // This is a second pass over the same files, so that the defaults of all of them come before the
  // first added association.
  for (const QString& file : MimeAppsFiles()) {
    auto groups = ReadKeyFile(file);
    for (const QString& id : Ids(groups["Added Associations"][mime])) ordered << id;
  }
  for (const QString& d : DataDirs()) {
    QDir dir(d + "/applications");
    for (const QString& name : dir.entryList({"*.desktop"}, QDir::Files, QDir::Name)) {
      auto groups = ReadKeyFile(dir.filePath(name));
      if (Ids(groups["Desktop Entry"]["MimeType"]).contains(mime)) ordered << name;
    }
  }
  QStringList seen;
  for (const QString& id : ordered) {
    if (seen.contains(id) || removed.contains(id)) continue;
    seen << id;
    // The id is resolved again through the folder order. A user's copy marked Hidden therefore
    // takes the application off the list, even when the system copy declared the type.
    const QString file = DesktopFile(id);
    AssocHandler h;
    if (!file.isEmpty() && ReadDesktopEntry(file.toStdWString(), h)) out.push_back(h);
  }
  return out;
}

// Takes the first default whose desktop entry exists and can be used, so the id of an uninstalled
// application is passed over for the next one.
bool AssocUserChoice(const std::wstring& extension, AssocHandler& handler) {
  const QString mime = QString::fromStdWString(MimeTypeOfExtension(extension));
  if (mime.isEmpty()) return false;
  for (const QString& file : MimeAppsFiles()) {
    auto groups = ReadKeyFile(file);
    for (const QString& id : Ids(groups["Default Applications"][mime])) {
      const QString entry = DesktopFile(id);
      if (!entry.isEmpty() && ReadDesktopEntry(entry.toStdWString(), handler)) return true;
    }
  }
  return false;
}

std::vector<ShellNewTemplate> ShellNewTemplates() {
  std::vector<ShellNewTemplate> out;
  const std::wstring folder = SpecialFolder(CSIDL_TEMPLATES);
  // An empty path must stop here, since QDir would take it as the current directory.
  if (folder.empty()) return out;
  QDir dir(QString::fromStdWString(folder));
  for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
    ShellNewTemplate t;
    const QString name = fi.fileName();
    const int dot = name.lastIndexOf('.');
    // The last dot splits the name: "report.tar.gz" gives ".gz" and "report.tar". A dot in first
    // place starts no extension.
    t.extension = dot > 0 ? name.mid(dot).toStdWString() : L"";
    t.name = (dot > 0 ? name.left(dot) : name).toStdWString();
    t.path = fi.absoluteFilePath().toStdWString();
    out.push_back(t);
  }
  return out;
}

std::wstring ShellIconFileByName(const std::wstring& name, int size) {
  const QString n = QString::fromStdWString(name);
  // An absolute path bypasses the themes and ignores size; it is accepted only when it names an
  // existing ".png" file.
  if (n.startsWith('/')) return n.endsWith(".png") && QFileInfo::exists(n) ? name : L"";
  return shell_internal::FindIcon(n, size).toStdWString();
}

}  // namespace win
