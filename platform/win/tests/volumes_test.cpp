/*
 * Checks the mount table parser against a fixed table, then the live volume list of the machine
 * that runs the test.
 */
#include "win/volumes.h"

#include <gtest/gtest.h>

TEST(Volumes, MountTableKeepsDrivesAndDecodesEscapes) {
  const std::string table =
      "overlay / overlay rw,relatime 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /dev/shm tmpfs rw 0 0\n"
      "/dev/sda1 /boot ext4 rw 0 0\n"
      "/dev/sdb1 /media/My\\040Stick vfat rw 0 0\n"
      "/dev/loop3 /snap/core squashfs ro 0 0\n"
      "/dev/sda2 /boot ext4 rw 0 0\n"
      "broken line\n";
  const std::vector<win::VolumeEntry> v = win::ParseMountTable(table);
  // The proc, tmpfs and squashfs lines and the malformed one are dropped, and the two /boot lines
  // become one entry, which leaves three.
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].mountPoint, L"/");
  EXPECT_EQ(v[1].mountPoint, L"/boot");
  EXPECT_EQ(v[1].device, L"/dev/sda2");  // mounted over the earlier one
  // The table holds \040, the octal escape for a space (32).
  EXPECT_EQ(v[2].mountPoint, L"/media/My Stick");
  EXPECT_EQ(v[2].fileSystem, L"vfat");
}

TEST(Volumes, ThisMachineHasARoot) {
  const std::vector<win::VolumeEntry> v = win::ListMountedVolumes();
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.front().mountPoint, L"/");
}
