// The picture list and hide list files.
#include "picbackup/picture_store.h"

#include <cwchar>
#include <sys/stat.h>

#include "foundation/record_file_set.h"
#include "win/text.h"

namespace picbackup {
namespace {

// Cuts at "|" into at most `most` fields, the last keeping the rest.
std::vector<std::wstring_view> SplitFields(std::wstring_view line, size_t most) {
  std::vector<std::wstring_view> fields;
  while (fields.size() + 1 < most) {
    const size_t bar = line.find(L'|');
    if (bar == std::wstring_view::npos) break;
    fields.push_back(line.substr(0, bar));
    line.remove_prefix(bar + 1);
  }
  fields.push_back(line);
  return fields;
}

long long ToNumber(std::wstring_view field) {
  const std::wstring text(field);
  return std::wcstoll(text.c_str(), nullptr, 10);
}

bool PathExists(const std::wstring& path) {
  struct stat st {};
  return !path.empty() && ::stat(win::WideToUtf8(path).c_str(), &st) == 0;
}

std::wstring Cut(std::wstring line) {
  if (line.size() > kRecordLineChars - 1) {
    line.resize(kRecordLineChars - 2);
    line.push_back(L'\n');
  }
  return line;
}

// Writes the lines `next` gives as a set of the picture backup's owner.
bool WriteLines(const std::wstring& set, const std::function<bool(std::wstring&)>& next) {
  return WriteRecordFileSet(CString(set), kPictureFileOwner, 0, next);
}

bool ReadLines(const std::wstring& set, const std::function<void(std::wstring_view)>& onLine) {
  RecordFileSetHeader header;
  return ReadRecordFileSet(CString(set), header, onLine);
}

}  // namespace

std::wstring SanitizeRecordField(std::wstring text) {
  for (wchar_t& c : text)
    if (c == L'|' || c == L'\n') c = L' ';
  return text;
}

std::wstring FormatPictureLine(const PIC_INFO& info) {
  wchar_t numbers[160];
  std::swprintf(numbers, 160, L"|%d|%lld|%u|%u|%d|%d\n", info.flags.load(), static_cast<long long>(info.size),
                info.created, info.written, info.progress.load(), info.camera);
  return Cut(info.key + L"|" + SanitizeRecordField(info.path) + numbers);
}

std::wstring FormatHideLine(const HideListRecord& record) {
  // Both texts are cleaned: a folder name holding a line feed would otherwise add a record
  // of its own making to the list.
  return Cut(std::to_wstring(record.kind) + L"|" + SanitizeRecordField(record.first) + L"|" +
             SanitizeRecordField(record.second) + L"\n");
}

PicPtr ParsePictureLine(std::wstring_view line) {
  const auto fields = SplitFields(line, 16);
  if (fields.size() < 6) return nullptr;
  auto info = std::make_shared<PIC_INFO>();
  info->key = std::wstring(fields[0]);
  info->path = std::wstring(fields[1]);
  info->flags = static_cast<int>(ToNumber(fields[2]));
  info->size = ToNumber(fields[3]);
  info->created = static_cast<uint32_t>(ToNumber(fields[4]));
  info->written = static_cast<uint32_t>(ToNumber(fields[5]));
  if (fields.size() >= 8) {
    info->progress = static_cast<int>(ToNumber(fields[6]));
    info->camera = static_cast<int>(ToNumber(fields[7]));
  }
  return info;
}

bool ParseHideLine(std::wstring_view line, HideListRecord& record) {
  const auto fields = SplitFields(line, 16);
  if (fields.size() < 3) return false;
  record.kind = static_cast<int>(ToNumber(fields[0]));
  record.first = std::wstring(fields[1]);
  record.second = std::wstring(fields[2]);
  return true;
}

bool WritePictureCache(const std::wstring& set, const PicList& pictures) {
  size_t at = 0;
  return WriteLines(set, [&](std::wstring& line) {
    while (at < pictures.size()) {
      const PicPtr& info = pictures[at++];
      if (!info || info->IsHidden()) continue;
      line = FormatPictureLine(*info);
      return true;
    }
    return false;
  });
}

bool ReadPictureCache(const std::wstring& set, PicList& pictures, const std::function<bool(const PicPtr&)>& admit) {
  pictures.clear();
  return ReadLines(set, [&](std::wstring_view line) {
    PicPtr info = ParsePictureLine(line);
    if (info && !info->IsHidden() && admit(info)) pictures.push_back(std::move(info));
  });
}

bool LoadPictureCache(const std::wstring& set, PicList& pictures, const std::function<bool(const PicPtr&)>& admit) {
  if (ReadPictureCache(set, pictures, admit)) return true;
  pictures.clear();
  DeleteRecordFileSet(CString(set));
  return false;
}

bool WriteHideFile(const std::wstring& set, const HiddenFolders& folders, const HiddenPictures& pictures) {
  auto folder = folders.begin();
  auto picture = pictures.begin();
  return WriteLines(set, [&](std::wstring& line) {
    if (folder != folders.end()) {
      line = FormatHideLine({1, *folder++, L""});
      return true;
    }
    if (picture != pictures.end()) {
      line = FormatHideLine({0, picture->first, picture->second});
      ++picture;
      return true;
    }
    return false;
  });
}

bool ReadHideFile(const std::wstring& set, std::vector<HideListRecord>& records) {
  return ReadLines(set, [&](std::wstring_view line) {
    HideListRecord record;
    if (!ParseHideLine(line, record)) return;
    const std::wstring& path = record.kind == 1 ? record.first : record.second;
    if (PathExists(path)) records.push_back(std::move(record));
  });
}

bool LoadHideFile(const std::wstring& set, HiddenFolders& folders, HiddenPictures& pictures) {
  std::vector<HideListRecord> records;
  if (!ReadHideFile(set, records)) {
    DeleteRecordFileSet(CString(set));
    return false;
  }
  for (const HideListRecord& record : records) {
    if (record.kind == 1)
      folders.insert(record.first);
    else if (record.kind == 0)
      pictures.emplace(record.first, record.second);
  }
  return true;
}

}  // namespace picbackup
