#include "dealer/database_files.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "win/file.h"

namespace dealer {

namespace {
// A file taken aside back at its name, never over a file that took the place meanwhile (a
// restored database): the old file then stays under its hidden name. True when it is back.
bool PutBack(const QString& aside, const QString& file) {
  return MoveFileExW(aside.toStdWString().c_str(), file.toStdWString().c_str(), 0);
}
}  // namespace

bool FileOpenByAnyProcess(const QString& file) {
  struct stat target {};
  if (::stat(QFile::encodeName(file).constData(), &target) != 0) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const fs::directory_entry& proc : fs::directory_iterator("/proc", ec)) {
    const std::string pid = proc.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code fdErr;
    for (const fs::directory_entry& fd : fs::directory_iterator(proc.path() / "fd", fdErr)) {
      struct stat open {};
      if (::stat(fd.path().c_str(), &open) == 0 && open.st_dev == target.st_dev && open.st_ino == target.st_ino)
        return true;
    }
  }
  return false;
}

DatabaseFileAside::DatabaseFileAside(const QString& file) : file_(file) {
  const QFileInfo info(file);
  if (!info.exists()) {
    state_ = State::Missing;
    return;
  }
  // A station that opens the file from now on does not find it; one that had it open
  // already keeps its descriptor, which the look below finds under the new name.
  aside_ = info.dir().filePath("." + info.fileName() + "." + QUuid::createUuid().toString(QUuid::Id128) + ".aside");
  if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(aside_).constData()) != 0) {
    aside_.clear();
    state_ = State::Failed;
    return;
  }
  state_ = State::Aside;
  if (FileOpenByAnyProcess(aside_)) {
    if (PutBack(aside_, file_)) aside_.clear();
    state_ = State::InUse;
  }
}

DatabaseFileAside::~DatabaseFileAside() {
  if (state_ == State::Aside) PutBack(aside_, file_);
}

bool DatabaseFileAside::Remove() {
  if (state_ != State::Aside) return state_ == State::Missing;
  if (!QFile::remove(aside_)) return false;
  state_ = State::Missing;
  return true;
}

}  // namespace dealer
