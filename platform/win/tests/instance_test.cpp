#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "config_fixture.h"
#include "win/instance.h"

namespace {
// Whether a new process would be the first instance of name.
bool FirstInChild(const std::wstring& name) {
  return InChild([&] { return win::SingleInstance(name).IsFirst(); });
}
}  // namespace

using Instance = ConfigTree;

TEST_F(Instance, HeldUntilReleased) {
  auto first = std::make_unique<win::SingleInstance>(L"Local\\skydesk/main");
  EXPECT_TRUE(first->IsFirst());
  EXPECT_FALSE(FirstInChild(L"Local\\skydesk/main"));
  EXPECT_FALSE(FirstInChild(L"Global\\skydesk/main"));  // the scope prefix names the same lock
  EXPECT_FALSE(win::SingleInstance(L"skydesk/main").IsFirst());
  EXPECT_TRUE(FirstInChild(L"skydesk_main"));           // another name is another lock
  first.reset();
  EXPECT_TRUE(FirstInChild(L"skydesk/main"));
}

TEST_F(Instance, EndsWithTheProcess) {
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    ::close(done[1]);
    win::SingleInstance held(L"smsgate");
    char c = held.IsFirst() ? '1' : '0';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(done[0], &c, 1);  // until the parent lets go; then exit without cleanup
    ::_exit(0);
  }
  ::close(done[0]);
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, '1');
  EXPECT_FALSE(win::SingleInstance(L"smsgate").IsFirst());
  ::close(done[1]);
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_TRUE(win::SingleInstance(L"smsgate").IsFirst());
}

// A lock that cannot be made (the lock folder's place taken by a file) lets the program run
// as first, but holds nothing: the caller can tell it from a lock held.
TEST_F(Instance, ALockThatCannotBeMadeCountsAsFirstAndIsNotHeld) {
  {
    win::SingleInstance held(L"skydesk/main");
    EXPECT_TRUE(held.IsFirst());
    EXPECT_TRUE(held.Held());
  }
  const std::filesystem::path folder = std::filesystem::path(::getenv("SUITE_RUNTIME_DIR")) / "instance";
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "not a folder";
  win::SingleInstance unmade(L"skydesk/main");
  EXPECT_TRUE(unmade.IsFirst());
  EXPECT_FALSE(unmade.Held());
  EXPECT_TRUE(win::SingleInstance(L"skydesk/main").IsFirst()) << "nothing guards the name";
}
