// CStringArray: the MFC growable array of strings, over std::vector. Indexes out of range
// throw std::out_of_range instead of asserting.
#pragma once
#include <algorithm>
#include <vector>

#include "mfc/cstring.h"

class CStringArray {
 public:
  CStringArray() = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(items_.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return items_.empty(); }
  // The growth step only tunes allocation in MFC; here it changes nothing.
  void SetSize(INT_PTR size, INT_PTR growBy = -1) {
    (void)growBy;
    items_.resize(size > 0 ? static_cast<size_t>(size) : 0);
  }

  const CString& GetAt(INT_PTR index) const { return items_.at(static_cast<size_t>(index)); }
  void SetAt(INT_PTR index, const CString& value) { items_.at(static_cast<size_t>(index)) = value; }
  CString& ElementAt(INT_PTR index) { return items_.at(static_cast<size_t>(index)); }
  CString& operator[](INT_PTR index) { return ElementAt(index); }
  const CString& operator[](INT_PTR index) const { return GetAt(index); }
  CString* GetData() { return items_.data(); }

  INT_PTR Add(const CString& value) {
    items_.push_back(value);
    return GetUpperBound();
  }
  // Puts `count` copies at `index`; an index past the end grows the array to reach it.
  void InsertAt(INT_PTR index, const CString& value, INT_PTR count = 1) {
    if (index < 0 || count <= 0) return;
    if (static_cast<size_t>(index) > items_.size()) items_.resize(static_cast<size_t>(index));
    items_.insert(items_.begin() + index, static_cast<size_t>(count), value);
  }
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    if (index < 0 || count <= 0 || static_cast<size_t>(index) >= items_.size()) return;
    size_t end = std::min(items_.size(), static_cast<size_t>(index + count));
    items_.erase(items_.begin() + index, items_.begin() + static_cast<std::ptrdiff_t>(end));
  }
  void RemoveAll() { items_.clear(); }
  INT_PTR Append(const CStringArray& other) {
    INT_PTR first = GetSize();
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    return first;
  }
  void Copy(const CStringArray& other) { items_ = other.items_; }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<CString> items_;
};
