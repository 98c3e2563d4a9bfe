// Texts of the operation history's rows.
#include "lists/activity_text.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>

namespace {

std::wstring Slashes(std::wstring s) {
  std::replace(s.begin(), s.end(), L'/', L'\\');
  return s;
}

std::wstring Trim(std::wstring s, const wchar_t* chars) {
  const size_t first = s.find_first_not_of(chars);
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = s.find_last_not_of(chars);
  return s.substr(first, last - first + 1);
}

std::wstring TrimEnd(std::wstring s, const wchar_t* chars) {
  const size_t last = s.find_last_not_of(chars);
  return last == std::wstring::npos ? std::wstring() : s.substr(0, last + 1);
}

// The folder part: up to and including the last "/", or when there is a "\", the last "\".
std::wstring FolderPart(const std::wstring& path) {
  size_t cut = path.rfind(L'\\');
  if (cut == std::wstring::npos) cut = path.rfind(L'/');
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

// Text from the service as markup shows it: no "<" that could open a tag.
std::wstring Plain(const std::wstring& text) {
  std::wstring out = text;
  std::replace(out.begin(), out.end(), L'<', L'\uFF1C');
  return out;
}

std::wstring Format(const wchar_t* format, ...) {
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    if (n >= 0 && static_cast<size_t>(n) < buffer.size()) return std::wstring(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 4);
  }
}

const ActivityEntry& FirstEntry(const ActivityRecord& record) {
  static const ActivityEntry kNone;
  return record.entries.empty() ? kNone : record.entries.front();
}

// A move's target: the folder without a trailing "/", then "/", then the file's name.
std::wstring MoveTarget(const ActivityEntry& entry) {
  return TrimEnd(entry.dest, L"/") + L"/" + ActivityLastComponent(entry.fname);
}

constexpr const wchar_t* kLink = L"<c #%ls><a key = \"%ls\">%ls</a></c>";

}  // namespace

std::wstring ActivityLastComponent(const std::wstring& path) {
  const std::wstring trimmed = Trim(Slashes(path), L"\\");
  const size_t cut = trimmed.rfind(L'\\');
  return cut == std::wstring::npos ? trimmed : trimmed.substr(cut + 1);
}

ActivityEntry MakeActivityEntry(const std::wstring& fname, std::uint64_t mtime, const std::wstring& dest,
                                const std::wstring& shorturl) {
  ActivityEntry e;
  e.fname = fname;
  e.mtime = mtime;
  e.dest = dest;
  e.shorturl = shorturl;
  return e;
}

void SortActivityEntries(std::vector<ActivityEntry>* entries) {
  std::stable_sort(entries->begin(), entries->end(),
                   [](const ActivityEntry& a, const ActivityEntry& b) { return a.mtime > b.mtime; });
}

bool IsActivityExpandable(const ActivityRecord& r) {
  const bool kind = r.kind == kActivityAdd || r.kind == kActivityDelete || r.kind == kActivityMove;
  return kind && r.fileCount >= 2 && r.entries.size() >= 2;
}

std::wstring BuildActivityText(const ActivityRecord& r, const std::wstring& colour, const std::wstring& previous) {
  const ActivityEntry& first = FirstEntry(r);
  std::wstring p, n;
  switch (r.kind) {
    case kActivityShare:
      p = r.sharedPath;
      n = ActivityLastComponent(r.sharedPath);
      break;
    case kActivityShareCancel:
      p = first.fname;
      n = first.shorturl;
      break;
    case kActivityMove:
      n = ActivityLastComponent(first.fname);
      break;
    default:
      p = first.fname;
      n = ActivityLastComponent(first.fname);
      break;
  }
  const std::wstring K = Plain(colour), P = Plain(p), N = Plain(n);
  const int count = r.fileCount;
  const std::wstring link = std::wstring(kLink);
  const std::wstring G = Plain(ActivityLastComponent(FolderPart(p)));
  switch (r.kind) {
    case kActivityAdd: {
      const wchar_t* v = L"添加";
      if (G.empty() && count == 1)
        return Format(L"<c #303030>您%ls了 </c><c #%ls><a key = \"%ls\">%ls</a></c>", v, K.c_str(), P.c_str(), N.c_str());
      if (G.empty())
        return Format(L"<c #303030>您%ls了 </c><c #%ls><a key = \"%ls\">%ls</a></c><c #303030>  等 %d 个文件</c>", v,
                      K.c_str(), P.c_str(), N.c_str(), count);
      if (count == 1)
        return Format(L"<c #303030>您%ls </c><c #%ls><a key = \"%ls\">%ls</a></c><c #303030> 到 </c><c #808080>%ls</c>", v,
                      K.c_str(), P.c_str(), N.c_str(), G.c_str());
      return Format(
          L"<c #303030>您%ls </c><c #%ls><a key = \"%ls\">%ls</a></c><c #303030>  等 %d 个文件到 </c><c #808080>%ls</c>", v,
          K.c_str(), P.c_str(), N.c_str(), count, G.c_str());
    }
    case kActivityChange:
      return Format(L"<c #303030>您%ls了 </c><c #%ls><a key = \"%ls\">%ls</a></c>", L"修改", K.c_str(), P.c_str(),
                    N.c_str());
    case kActivityDelete: {
      const wchar_t* v = L"删除";
      const std::wstring F = Plain(FolderPart(p));
      if (count == 1 && G.empty()) return Format(L"<c #303030>您%ls了 <c #808080>%ls</c>", v, N.c_str());
      if (count == 1)
        return Format(L"<c #303030>您%ls了 <c #%ls><a key = \"%ls\">%ls</a></c> 中的 <c #808080>%ls</c>", v, K.c_str(),
                      F.c_str(), G.c_str(), N.c_str());
      if (G.empty())
        return Format(L"<c #303030>您批量%ls了 </c><c #808080>%ls</c> <c #303030>  等 %d 个文件</c>", v, N.c_str(), count);
      return Format(
          L"<c #303030>您批量%ls了 <c #%ls><a key = \"%ls\">%ls</a></c> 中的 <c #808080>%ls</c> <c #303030>  等 %d 个文件</c>",
          v, K.c_str(), F.c_str(), G.c_str(), N.c_str(), count);
    }
    case kActivityRename: {
      const std::wstring D = Plain(first.dest), M = Plain(ActivityLastComponent(first.dest));
      return Format(L"<c #303030>您将 <c #808080>%ls</c> %ls为 </c><c #%ls><a key = \"%ls\">%ls</a></c>", N.c_str(),
                    L"重命名", K.c_str(), D.c_str(), M.c_str());
    }
    case kActivityMove: {
      const wchar_t* v = L"移动";
      const std::wstring T = Plain(ActivityLastComponent(first.dest));
      if (T.empty() && count == 1)
        return Format(L"<c #303030>您%ls了 </c><c #%ls><a key = \"%ls\">%ls</a></c>", v, K.c_str(), P.c_str(), N.c_str());
      if (T.empty())
        return Format(L"<c #303030>您批量%ls了 </c><c #%ls><a key = \"%ls\">%ls</a></c> <c #303030>等 %d 个文件</c>", v,
                      K.c_str(), P.c_str(), N.c_str(), count);
      if (count == 1)
        return Format(L"<c #303030>您将 <c #%ls><a key = \"%ls\">%ls</a></c> %ls到 </c><c #808080>%ls</c>", K.c_str(),
                      P.c_str(), N.c_str(), v, T.c_str());
      return Format(
          L"<c #303030>您批量%ls了 </c><c #%ls><a key = \"%ls\">%ls</a></c> <c #303030>等 %d 个文件到 </c><c #808080>%ls</c>",
          v, K.c_str(), P.c_str(), N.c_str(), count, T.c_str());
    }
    case kActivityShare: {
      const std::wstring S = Plain(r.shareLink);
      const std::wstring L = Format((L"分享链接是 " + link).c_str(), K.c_str(), S.c_str(), S.c_str());
      if (N.empty())
        return Format(L"<c #303030>您分享了 </c> <c #000000>%d</c> <c #303030>个文件，</c> %ls", count, L.c_str());
      return Format(L"<c #303030>您分享了 </c><c #%ls><a key = \"%ls\">%ls</a></c><c #303030> ，</c> %ls", K.c_str(),
                    P.c_str(), N.c_str(), L.c_str());
    }
    case kActivityShareCancel: {
      const wchar_t* v = L"取消分享";
      const std::wstring last = Plain(ActivityLastComponent(p));
      if (!P.empty() && !N.empty()) {
        const std::wstring L = Format((L"分享链接是 " + link).c_str(), K.c_str(), N.c_str(), N.c_str());
        return Format(L"<c #303030>您%ls了 </c><c #%ls><a key = \"%ls\">%ls</a></c><c #303030> ，</c> %ls", v, K.c_str(),
                      P.c_str(), last.c_str(), L.c_str());
      }
      if (!P.empty())
        return Format(L"<c #303030>您%ls了 </c><c #%ls><a key = \"%ls\">%ls</a></c>", v, K.c_str(), P.c_str(),
                      last.c_str());
      if (!N.empty())
        return Format(L"<c #303030>您%ls了链接 </c><c #%ls><a key = \"%ls\">%ls</a></c>", v, K.c_str(), N.c_str(),
                      N.c_str());
      return previous;
    }
    default:
      return previous;
  }
}

std::wstring GetActivityLinkTarget(const ActivityRecord& r, int hotLink) {
  const ActivityEntry& first = FirstEntry(r);
  switch (r.kind) {
    case kActivityAdd:
    case kActivityChange:
      return first.fname;
    case kActivityDelete:
      return TrimEnd(FolderPart(TrimEnd(first.fname, L"\\/")), L"\\/");
    case kActivityRename:
      return first.dest;
    case kActivityMove:
      return MoveTarget(first);
    case kActivityShare:
      return (r.fileCount != 1 || hotLink != 0) ? r.shareLink : r.sharedPath;
    case kActivityShareCancel:
      return (hotLink != 0 || first.fname.empty()) ? first.shorturl : first.fname;
    default:
      return r.shareLink;
  }
}

std::wstring GetActivityIconPath(const ActivityRecord& r) {
  if (r.entries.empty() && r.kind != kActivityShare) return std::wstring();
  const ActivityEntry& first = FirstEntry(r);
  std::wstring path;
  switch (r.kind) {
    case kActivityShare: path = r.sharedPath; break;
    case kActivityRename: path = first.dest; break;
    case kActivityMove:
      path = TrimEnd(Slashes(first.dest), L"\\") + L"\\" + ActivityLastComponent(first.fname);
      break;
    default: path = first.fname; break;
  }
  return Slashes(path);
}

std::wstring GetActivityEntryText(int kind, const ActivityEntry& entry) {
  if (kind == kActivityAdd || kind == kActivityDelete) return entry.fname;
  if (kind == kActivityMove) return MoveTarget(entry);
  return std::wstring();
}
