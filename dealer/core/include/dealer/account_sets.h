// Account sets: the list in the default database (SystemAccountSet), renaming sets, making
// a new set (its own database with the schema and seed rows) and deleting one (its database
// and its row). A set made here is named "dezez4i" followed by a number one higher than the
// newest set made here; the number is drawn under the list's write lock, so two
// workstations adding at once get different sets.
#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "dealer/schema.h"
#include "vcl/data.h"

namespace dealer::accountsets {

struct AccountSet {
  QString id, ztbm, ztmc, cjsj, sjkmc, sjkbs;
};
std::vector<AccountSet> List(vcl::Connection& zt);

// Two sets of one code or one name cannot be told apart at login. The first of `others`
// whose code (else whose name) is that of `set`, both trimmed: which field clashes and the
// message saying so; none when `set` clashes with none of them.
struct Clash {
  bool code = false;  // the code clashes, else the name
  QString message;
};
std::optional<Clash> ClashWith(const AccountSet& set, const std::vector<AccountSet>& others);

// A window's rename of a listed set: the code and name the window read, and those typed.
struct Rename {
  QString id, readCode, readName, code, name;
};
struct RenameResult {
  enum class Kind {
    Renamed,
    Missing,  // the set is gone (another workstation deleted it)
    Changed,  // its code or name is no longer what the window read (renamed elsewhere)
    Clashes,  // it would share its code or name with another set (`clash`)
  } kind = Kind::Renamed;
  QString id;  // the rename refused
  Clash clash;
};
// Renames the sets, all or none, under the list's write lock. Each set must still be listed
// with the code and name its window read, and none may then share a code or a name with
// another set as the list stands with all of `renames` made (two sets may swap names).
// The first rename refused is returned, and nothing is written.
RenameResult RenameSets(vcl::Connection& zt, const std::vector<Rename>& renames);

// The number the next set gets: 1 + the number in the newest row with sjkbs "NO", 1 when
// there is none. Throws when that row's name does not end in a number.
int NextSetNumber(vcl::Connection& zt);

// Connection parameters of another database beside the default one (same server, or a
// file in the same folder with SQLite).
vcl::ConnectionParams SetParams(const vcl::ConnectionParams& zt, const QString& database);

// Makes a set: draws its number, creates its database (an existing one is an error: its
// data is never taken over), applies the schema with `seed` and adds the list row. A
// failure throws and leaves neither the row nor a new database behind. A code or name
// already listed (another workstation may have added it meanwhile) is refused before
// anything is made: `clash` says which field and the message.
struct CreateResult {
  std::optional<Clash> clash;  // refused; nothing made
  AccountSet set;              // the new row, when made
};
CreateResult CreateSet(vcl::Connection& zt, const QString& ztbm, const QString& ztmc, const schema::SeedOptions& seed);

enum class DeleteResult {
  Deleted,
  Missing,         // the row is gone (another workstation deleted the set)
  BaseSet,         // sjkbs not "NO": the base set stays
  InUse,           // the set this workstation works in (`currentDb`)
  InUseElsewhere,  // another workstation or program has the set's database open
};
// Deletes a set made here: drops its database and removes its row, both or neither. Never
// while anyone works in the set: with PostgreSQL the server refuses to drop a database that
// has a session; with SQLite the file is first renamed aside, so that no one can open it any
// more, and put back when a process had it open (dealer::DatabaseFileAside). Throws vcl::DbError
// when the engine fails.
DeleteResult DeleteSet(vcl::Connection& zt, const QString& id, const QString& currentDb);

}  // namespace dealer::accountsets
