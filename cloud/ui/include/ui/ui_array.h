// Growable arrays of the framework: pointers, and records of a fixed size. They
// never own what the pointers point at.
#pragma once
#include "win/types.h"

class CStdPtrArray {
 public:
  explicit CStdPtrArray(int capacity = 0);
  CStdPtrArray(const CStdPtrArray& src);
  CStdPtrArray& operator=(const CStdPtrArray& src);
  virtual ~CStdPtrArray();

  int GetSize() const { return m_nCount; }
  int GetCapacity() const { return m_nAllocated; }
  bool IsEmpty() const { return m_nCount == 0; }
  LPVOID GetAt(int index) const;
  LPVOID operator[](int index) const { return GetAt(index); }
  bool SetAt(int index, LPVOID data);
  bool Add(LPVOID data);
  bool InsertAt(int index, LPVOID data);
  bool Remove(int index);
  int Find(LPVOID data) const;
  // Discards the content and holds count null entries.
  void Resize(int count);
  void Empty();
  LPVOID* GetData() { return m_ppVoid; }

 private:
  bool Grow();
  LPVOID* m_ppVoid = nullptr;
  int m_nCount = 0;
  int m_nAllocated = 0;
};

class CStdValArray {
 public:
  CStdValArray(int elementSize, int capacity = 0);
  virtual ~CStdValArray();
  CStdValArray(const CStdValArray&) = delete;
  CStdValArray& operator=(const CStdValArray&) = delete;

  int GetSize() const { return m_nCount; }
  int GetCapacity() const { return m_nAllocated; }
  bool IsEmpty() const { return m_nCount == 0; }
  // Address of the element; null outside the array.
  LPVOID GetAt(int index) const;
  LPVOID operator[](int index) const { return GetAt(index); }
  bool Add(LPCVOID data);
  bool Remove(int index);
  // Count 0; the storage is kept.
  void Empty() { m_nCount = 0; }
  LPBYTE GetData() { return m_pVoid; }

 private:
  LPBYTE m_pVoid = nullptr;
  int m_iElementSize;
  int m_nCount = 0;
  int m_nAllocated = 0;
};
