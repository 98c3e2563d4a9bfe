// The web collections' tile list: categories, filter and category groups.
#include "viewer/collections_list.h"

#include <algorithm>

#include "binding/virtual_paths.h"

namespace {

struct CategoryKey {
  int code;
  const wchar_t* key;
};
constexpr CategoryKey kCategoryKeys[] = {
    {CAllCollectionsListCtrl::kNotes, L"9笔记"},    {CAllCollectionsListCtrl::kPages, L"8网页"},
    {CAllCollectionsListCtrl::kPictures, L"7图片"}, {CAllCollectionsListCtrl::kVideos, L"6视频"},
    {CAllCollectionsListCtrl::kAll, L"0最近"},
};
constexpr const wchar_t* kOtherKey = L"5其他";

}  // namespace

CAllCollectionsListCtrl::CAllCollectionsListCtrl() {
  SetSpacing(kGap, kGap);
  SetGroupsDescending(true);  // pictures before videos before other; the newest day first
  SetCategory(kAll, kByCategory);
}

int CAllCollectionsListCtrl::CategoryOfExtension(const CString& extension) {
  const std::wstring ext(extension.GetString());
  if (ext.empty()) return kOther;
  if (std::wstring(desk::kPictureExtFilter).find(ext) != std::wstring::npos) return kPictures;
  if (std::wstring(desk::kVideoExtFilter).find(ext) != std::wstring::npos) return kVideos;
  return kOther;
}

CString CAllCollectionsListCtrl::GroupKeyOfCategory(int code) {
  for (const auto& c : kCategoryKeys)
    if (c.code == code) return c.key;
  return kOtherKey;
}

int CAllCollectionsListCtrl::CategoryCodeOfGroup(const CString& key) {
  for (const auto& c : kCategoryKeys)
    if (c.code != kAll && key == c.key) return c.code;
  return kOther;
}

void CAllCollectionsListCtrl::SetCategory(int category, int grouping) {
  {
    CAutoLock lock(&m_listLock);
    m_category = category;
    m_grouping = grouping;
    SetGroupingMode(grouping == kByDay ? skydesk::kTimeGroups : skydesk::kTextGroups);
    SetGroupGranularity(CAllPictureListCtrl::kByDay);
  }
  RequestRegroup();
}

bool CAllCollectionsListCtrl::PassesFilter(const CBaseListRow* row) const {
  switch (m_category) {
    case kPictures:
    case kVideos:
    case kOther:
      return row->m_subText == GroupKeyOfCategory(m_category);
    case kAll:
      return true;
    default:
      return false;
  }
}

void CAllCollectionsListCtrl::BuildGroups() {
  CAutoLock lock(&m_listLock);
  CAllPictureListCtrl::BuildGroups();
  const int columns = Columns();
  std::vector<CBaseListGroup*> kept;
  for (CBaseListGroup* group : m_groups) {
    auto& items = group->m_items;
    for (CBaseListRow* row : items)
      if (!PassesFilter(row)) row->m_shown = 0;
    items.erase(std::remove_if(items.begin(), items.end(), [this](CBaseListRow* r) { return !PassesFilter(r); }),
                items.end());
    if (items.empty()) {
      m_groupMap.erase(group->m_key);
      delete group;
      continue;
    }
    group->m_totalCount = TotalLines(group, columns);
    group->m_shownCount = std::clamp(group->m_shownCount, 1, group->m_totalCount);
    if (m_grouping == kByCategory) {
      group->m_title = group->m_key.GetLength() > 1 ? group->m_key.Mid(1) : CString();
      group->m_text3 = L"张";
    }
    kept.push_back(group);
  }
  m_groups = std::move(kept);
}

void CAllCollectionsListCtrl::SetListState(int state, int code, const CString& text) {
  CPhotoListCtrlEx::SetListState(state, code, text);
  ClearPlaceholders();
  if (state == 1) {
    SetPlaceholderText(kPlaceholderEmpty, L"您的云盘中没有浏览器收藏。");
  } else if (state == 2) {
    SetPlaceholderText(kPlaceholderFailed, m_itemColumnText.FailureText());
  }
}

void CAllCollectionsListCtrl::ShowEmptyText(int mode, const CString& text, BOOL wake) {
  const ItemColumnText last = m_itemColumnText;
  if (mode != 0 && last.nState == kListLoadedEmpty) {
    bool again = false;
    {
      CAutoLock lock(&m_listLock);
      again = m_rows.empty() && m_placeholders.count(kPlaceholderEmpty) != 0;
    }
    if (again) SetListState(last.nState, last.nCode, last.strText);
  }
  // Not the albums' own empty states: this list has no album.
  CPhotoListCtrlEx::ShowEmptyText(mode, text, wake);
}
