/*
 * Runs one CStringArray through growing and shrinking edits, so the expectations depend on the
 * edits before them; a second array then takes its contents by copy and by append.
 */
#include "mfc/coll.h"

#include <gtest/gtest.h>

TEST(CStringArray, AddInsertRemoveAndBounds) {
  CStringArray a;
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.GetUpperBound(), -1);
  EXPECT_EQ(a.Add(L"b"), 0);
  EXPECT_EQ(a.Add(L"d"), 1);
  a.InsertAt(0, L"a");
  a.InsertAt(2, L"c", 2);
  a.InsertAt(7, L"g");  // past the end: filled up with empty texts
  std::vector<CString> got(a.begin(), a.end());
  EXPECT_EQ(got, (std::vector<CString>{L"a", L"b", L"c", L"c", L"d", L"", L"", L"g"}));
  a.RemoveAt(2, 1);
  // Seven elements are left here, so the count of 100 is cut to the three from index 4 on.
  a.RemoveAt(4, 100);
  EXPECT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a[3], L"d");
  a[3] = L"D";
  a.SetAt(0, L"A");
  EXPECT_EQ(a.GetAt(3), L"D");
  EXPECT_EQ(a.ElementAt(0), L"A");
  EXPECT_THROW(a.GetAt(4), std::out_of_range);
  EXPECT_THROW(a.GetAt(-1), std::out_of_range);

  CStringArray b;
  b.Copy(a);
  EXPECT_EQ(b.Append(a), 4);
  EXPECT_EQ(b.GetCount(), 8);
  b.SetSize(2, 10);
  EXPECT_EQ(b.GetSize(), 2);
  b.RemoveAll();
  EXPECT_TRUE(b.IsEmpty());
}
