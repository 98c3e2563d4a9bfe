#include "ui/ui_array.h"

#include <cstdlib>
#include <cstring>

CStdPtrArray::CStdPtrArray(int capacity) {
  if (capacity > 0) {
    m_ppVoid = static_cast<LPVOID*>(std::calloc(static_cast<size_t>(capacity), sizeof(LPVOID)));
    if (m_ppVoid != nullptr) m_nAllocated = capacity;
  }
}

CStdPtrArray::CStdPtrArray(const CStdPtrArray& src) {
  for (int i = 0; i < src.GetSize(); ++i) Add(src.GetAt(i));
}

CStdPtrArray& CStdPtrArray::operator=(const CStdPtrArray& src) {
  if (this != &src) {
    Empty();
    for (int i = 0; i < src.GetSize(); ++i) Add(src.GetAt(i));
  }
  return *this;
}

CStdPtrArray::~CStdPtrArray() { std::free(m_ppVoid); }

void CStdPtrArray::Empty() {
  std::free(m_ppVoid);
  m_ppVoid = nullptr;
  m_nCount = 0;
  m_nAllocated = 0;
}

void CStdPtrArray::Resize(int count) {
  Empty();
  if (count <= 0) return;
  m_ppVoid = static_cast<LPVOID*>(std::calloc(static_cast<size_t>(count), sizeof(LPVOID)));
  if (m_ppVoid == nullptr) return;
  m_nAllocated = count;
  m_nCount = count;
}

// Grows when one more element would make the count reach the capacity.
bool CStdPtrArray::Grow() {
  if (m_nCount + 1 < m_nAllocated) return true;
  const int capacity = m_nAllocated == 0 ? 11 : m_nAllocated * 2;
  auto* data = static_cast<LPVOID*>(std::realloc(m_ppVoid, static_cast<size_t>(capacity) * sizeof(LPVOID)));
  if (data == nullptr) return false;
  m_ppVoid = data;
  m_nAllocated = capacity;
  return true;
}

bool CStdPtrArray::Add(LPVOID data) {
  if (!Grow()) return false;
  m_ppVoid[m_nCount++] = data;
  return true;
}

bool CStdPtrArray::InsertAt(int index, LPVOID data) {
  if (index == m_nCount) return Add(data);
  if (index < 0 || index > m_nCount) return false;
  if (!Grow()) return false;
  std::memmove(&m_ppVoid[index + 1], &m_ppVoid[index], static_cast<size_t>(m_nCount - index) * sizeof(LPVOID));
  m_ppVoid[index] = data;
  ++m_nCount;
  return true;
}

LPVOID CStdPtrArray::GetAt(int index) const {
  if (index < 0 || index >= m_nCount) return nullptr;
  return m_ppVoid[index];
}

bool CStdPtrArray::SetAt(int index, LPVOID data) {
  if (index < 0 || index >= m_nCount) return false;
  m_ppVoid[index] = data;
  return true;
}

bool CStdPtrArray::Remove(int index) {
  if (index < 0 || index >= m_nCount) return false;
  if (index < --m_nCount)
    std::memmove(&m_ppVoid[index], &m_ppVoid[index + 1], static_cast<size_t>(m_nCount - index) * sizeof(LPVOID));
  return true;
}

int CStdPtrArray::Find(LPVOID data) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_ppVoid[i] == data) return i;
  return -1;
}

CStdValArray::CStdValArray(int elementSize, int capacity) : m_iElementSize(elementSize) {
  if (capacity > 0 && elementSize > 0) {
    m_pVoid = static_cast<LPBYTE>(std::malloc(static_cast<size_t>(capacity) * static_cast<size_t>(elementSize)));
    if (m_pVoid != nullptr) m_nAllocated = capacity;
  }
}

CStdValArray::~CStdValArray() { std::free(m_pVoid); }

bool CStdValArray::Add(LPCVOID data) {
  if (m_nCount + 1 >= m_nAllocated) {
    const int capacity = m_nAllocated == 0 ? 11 : m_nAllocated * 2;
    auto* grown =
        static_cast<LPBYTE>(std::realloc(m_pVoid, static_cast<size_t>(capacity) * static_cast<size_t>(m_iElementSize)));
    if (grown == nullptr) return false;
    m_pVoid = grown;
    m_nAllocated = capacity;
  }
  std::memcpy(m_pVoid + static_cast<size_t>(m_nCount) * m_iElementSize, data, static_cast<size_t>(m_iElementSize));
  ++m_nCount;
  return true;
}

bool CStdValArray::Remove(int index) {
  if (index < 0 || index >= m_nCount) return false;
  if (index < --m_nCount)
    std::memmove(m_pVoid + static_cast<size_t>(index) * m_iElementSize,
                 m_pVoid + static_cast<size_t>(index + 1) * m_iElementSize,
                 static_cast<size_t>(m_nCount - index) * m_iElementSize);
  return true;
}

LPVOID CStdValArray::GetAt(int index) const {
  if (index < 0 || index >= m_nCount) return nullptr;
  return m_pVoid + static_cast<size_t>(index) * m_iElementSize;
}
