// Picture makers: cases that save pictures of windows to be looked at, not tests (they check
// nothing). A test program marked PICTURES (suite_add_test) compiles them with its tests but
// does not register them; its tool <program>_pictures (the target "skydesk_pictures") runs
// them: `<program>_pictures DIR` writes the pictures into DIR.
//
//   PICTURE_F(Fixture, PictureWhenAsked) { ... }   // like TEST_F
//   PICTURE(Suite, PictureWhenAsked) { ... }       // like TEST
#pragma once
#include <gtest/gtest.h>

#ifdef SUITE_PICTURES
#define PICTURE_F(fixture, name) TEST_F(fixture, name)
#define PICTURE(suite, name) TEST(suite, name)
#else
#define PICTURE_F(fixture, name)                      \
  class fixture##_##name##_Picture : public fixture { \
   public:                                            \
    [[maybe_unused]] void TestBody() override;        \
  };                                                  \
  void fixture##_##name##_Picture::TestBody()
#define PICTURE(suite, name)                               \
  class suite##_##name##_Picture : public ::testing::Test { \
   public:                                                  \
    [[maybe_unused]] void TestBody() override;              \
  };                                                        \
  void suite##_##name##_Picture::TestBody()
#endif
