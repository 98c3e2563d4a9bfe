// skysync's journal: the shared journal "filecache.db" (engine/sync_db.h) read and written
// through the engine's SyncFileRecord. Reading a row sets the nine journal fields and leaves
// the record's node fields alone.
#pragma once
#include "engine/sync_db.h"
#include "sync/tree/file_record.h"

namespace skysync {

struct SyncRecordJournalFields {
  static void ToRow(const SyncFileRecord& record, engine::JournalRow& row) {
    row.serverPath = record.serverPath;
    row.size = static_cast<uint64_t>(record.size);
    row.ctime = record.createTime;
    row.mtime = record.modifyTime;
    row.attr = record.attributes;
    row.ver = record.version;
    row.hash = record.contentHash;
    row.name = record.name;
    row.isFolder = record.type;
  }
  static void FromRow(engine::JournalRow row, SyncFileRecord& record) {
    record.serverPath = std::move(row.serverPath);
    record.size = static_cast<int64_t>(row.size);
    record.createTime = row.ctime;
    record.modifyTime = row.mtime;
    record.attributes = row.attr;
    record.version = row.ver;
    record.contentHash = std::move(row.hash);
    record.name = std::move(row.name);
    record.type = row.isFolder;
  }
};

class SyncJournal : public engine::JournalOf<SyncFileRecord, SyncRecordJournalFields> {
 public:
  using JournalOf::JournalOf;
};

}  // namespace skysync
