// SQLite database files as the programs of the dealership share them: whether any process
// has one open, and taking one out of use before it is removed or replaced.
#pragma once
#include <QString>

namespace dealer {

// Whether any process, this one included, has `file` open. The file is known by its identity
// (device and inode), so a descriptor opened before the file was renamed is found too.
// Processes of other users whose descriptors this one may not read are not seen.
bool FileOpenByAnyProcess(const QString& file);

// An SQLite database file taken out of use: renamed to a hidden name in its folder, so that
// nobody can open it any more, and then checked that no process had it open already (an
// idle SQLite connection holds no lock, only its descriptor). When one had, or the rename
// failed, the file is where it was and state() says why. A file taken aside goes back to its
// place when the object ends (at once when one had it open), unless Remove() removed it or
// another file has taken the place since (it then stays under its hidden name, AsidePath()).
class DatabaseFileAside {
 public:
  enum class State { Aside, Missing, InUse, Failed };
  explicit DatabaseFileAside(const QString& file);
  ~DatabaseFileAside();
  DatabaseFileAside(const DatabaseFileAside&) = delete;
  DatabaseFileAside& operator=(const DatabaseFileAside&) = delete;

  State state() const { return state_; }
  const QString& AsidePath() const { return aside_; }
  // Removes the file taken aside (the side files SQLite keeps at its name are the caller's);
  // false when it could not be removed (it then goes back at the end).
  bool Remove();

 private:
  QString file_, aside_;
  State state_ = State::Failed;
};

}  // namespace dealer
