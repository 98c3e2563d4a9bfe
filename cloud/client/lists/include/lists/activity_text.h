// The text logic of the operation history's rows: the record of one operation, the
// order of its files, whether the row can expand, the row's markup text, where its link
// leads and the text of each file line. The row widget draws what these give.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One file of an operation (fields named after the service's JSON keys).
struct ActivityEntry {
  std::wstring nid, scid, fhash;
  std::wstring dest;      // target folder of a move, new path after a new name
  std::wstring fname;     // cloud path, "\" separated
  std::wstring shorturl;  // share link of the file
  std::wstring thumb;
  std::int64_t fsize = 0;
  std::uint64_t mtime = 0;  // time of the operation on this file
};

// One file of an operation from the fields the history's rows read.
ActivityEntry MakeActivityEntry(const std::wstring& fname, std::uint64_t mtime, const std::wstring& dest = {},
                                const std::wstring& shorturl = {});

enum ActivityKind : int {
  kActivityAdd = 1,
  kActivityChange = 2,
  kActivityDelete = 3,
  kActivityRename = 4,
  kActivityMove = 5,
  kActivityShare = 6,
  kActivityShareCancel = 7,
};

struct ActivityRecord {
  int kind = 0;
  int fileCount = 0;
  std::wstring shareLink;   // the item's target; for a share, the first file's link
  std::wstring sharedPath;  // a share of one file: its cloud path
  std::wstring timeText;
  std::wstring fourth;
  std::vector<ActivityEntry> entries;
};

// Newest first (stable).
void SortActivityEntries(std::vector<ActivityEntry>* entries);
// Adds, deletes and moves of at least two files (with at least two entries).
bool IsActivityExpandable(const ActivityRecord& record);
// The row's markup; `previous` when the record gives no text (kind 7 without path or
// link, or an unknown kind). Names and links from the service cannot open a tag: a "<"
// in them is shown as "＜", so a name can add neither a link nor a colour.
std::wstring BuildActivityText(const ActivityRecord& record, const std::wstring& linkColour,
                               const std::wstring& previous = std::wstring());
// Where a click on the row's link leads (hotLink: the index of the link clicked).
std::wstring GetActivityLinkTarget(const ActivityRecord& record, int hotLink);
// The cloud path, relative to the mirror's root, whose picture stands for the row.
std::wstring GetActivityIconPath(const ActivityRecord& record);
// The full text of one file line of an expanded row.
std::wstring GetActivityEntryText(int kind, const ActivityEntry& entry);
// The last component of a path ("/" read as "\", "\" trimmed at both ends).
std::wstring ActivityLastComponent(const std::wstring& path);
