// skyapi's journal: the shared journal "filecache.db" (engine/sync_db.h) read and written
// through the engine's CloudNode.
#pragma once
#include "engine/sync_db.h"
#include "request/cloud_node.h"

namespace skyapi {

// Maps a node to the shared journal's row and back, field by field. A field added to one direction
// needs its counterpart in the other, or it is lost on a round trip.
struct CloudNodeJournalFields {
  static void ToRow(const CloudNode& node, engine::JournalRow& row) {
    row.serverPath = node.serverPath;
    row.size = node.size;
    row.ctime = node.ctime;
    row.mtime = node.mtime;
    row.attr = node.attr;
    row.ver = node.ver;
    row.hash = node.hash;
    row.name = node.name;
    row.isFolder = node.isFolder;
  }
  // The row is taken by value so that its strings can be moved into the node, sparing a second
  // copy.
  static void FromRow(engine::JournalRow row, CloudNode& node) {
    node.serverPath = std::move(row.serverPath);
    node.size = row.size;
    node.ctime = row.ctime;
    node.mtime = row.mtime;
    node.attr = row.attr;
    node.ver = row.ver;
    node.hash = std::move(row.hash);
    node.name = std::move(row.name);
    node.isFolder = row.isFolder;
  }
};

// Joins the shared journal template to CloudNode through the mapping above and inherits its
// constructors.
class CSyncDB : public engine::JournalOf<CloudNode, CloudNodeJournalFields> {
 public:
  using JournalOf::JournalOf;
};

using engine::JournalAutoSave;

}  // namespace skyapi
