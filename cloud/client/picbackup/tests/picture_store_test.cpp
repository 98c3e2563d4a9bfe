// The picture list and hide list files: their lines, chunks and what a damaged set leaves.
#include "picbackup/picture_store.h"

#include <gtest/gtest.h>

#include "foundation/record_file_set.h"
#include "picture_fixtures.h"
#include "temp_folder.h"
#include "win/testing/full_disk.h"

using namespace picbackup;
using picbackup_test::Wide;

namespace {

PicPtr Picture(const std::wstring& path, int flags = kPicWaiting) {
  auto info = std::make_shared<PIC_INFO>();
  info->path = path;
  info->key = MakePictureKey(path);
  info->flags = flags;
  info->size = 5000000000LL;
  info->created = 1700000000u;
  info->written = 4000000000u;
  info->progress = 100;
  info->camera = 1;
  return info;
}

bool AdmitAll(const PicPtr&) { return true; }

}  // namespace

TEST(PictureStore, LinesCarryEveryFieldAndBarsBecomeBlanks) {
  const PicPtr info = Picture(L"/home/u/a|b\nc.jpg", kPicBackedUp);
  const std::wstring line = FormatPictureLine(*info);
  EXPECT_EQ(line, info->key + L"|/home/u/a b c.jpg|4|5000000000|1700000000|4000000000|100|1\n");
  const PicPtr back = ParsePictureLine(std::wstring_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->key, info->key);
  EXPECT_EQ(back->path, L"/home/u/a b c.jpg");
  EXPECT_EQ(back->flags.load(), 4);
  EXPECT_EQ(back->size, 5000000000LL);
  EXPECT_EQ(back->created, 1700000000u);
  EXPECT_EQ(back->written, 4000000000u);
  EXPECT_EQ(back->progress.load(), 100);
  EXPECT_EQ(back->camera, 1);

  const PicPtr seven = ParsePictureLine(L"k|/p.jpg|1|10|2|3|55");
  ASSERT_TRUE(seven);
  EXPECT_EQ(seven->progress.load(), -1);
  EXPECT_EQ(seven->camera, 0);
  EXPECT_FALSE(ParsePictureLine(L"k|/p.jpg|1|10|2"));
  EXPECT_FALSE(ParsePictureLine(L""));

  HideListRecord record;
  EXPECT_EQ(FormatHideLine({1, L"/x\n0|k|/y", L""}), L"1|/x 0 k /y|\n");
  EXPECT_TRUE(ParseHideLine(L"0|key|/a/b.jpg", record));
  EXPECT_EQ(record.kind, 0);
  EXPECT_EQ(record.second, L"/a/b.jpg");
  EXPECT_FALSE(ParseHideLine(L"0|key", record));
}

TEST(PictureStore, ALongListTakesTwoChunksOfOwner9527AndReadsBackWhole) {
  TempFolder dir;
  const std::wstring set = Wide(dir.Path("pic_backup.dat"));
  PicList pictures;
  for (int i = 0; i < 6000; ++i)
    pictures.push_back(Picture(L"/home/user/Pictures/holiday-2026/some-longer-folder-name/picture-" +
                               std::to_wstring(i) + L".jpg"));
  pictures.push_back(Picture(L"/hidden.jpg", kPicHidden | kPicWaiting));
  ASSERT_TRUE(WritePictureCache(set, pictures));

  RecordFileSetHeader header;
  ASSERT_TRUE(ReadRecordSetHeader(CString(set), header));
  EXPECT_EQ(header.chunks, 2u);
  EXPECT_EQ(header.owner, 9527u);
  EXPECT_TRUE(std::filesystem::exists(dir.Path("pic_backup.dat.2")));

  PicList back;
  ASSERT_TRUE(LoadPictureCache(set, back, AdmitAll));
  ASSERT_EQ(back.size(), 6000u);
  for (size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i]->path, pictures[i]->path);

  // The manager admits each key once.
  std::set<std::wstring> seen;
  pictures.push_back(Picture(pictures[0]->path));
  ASSERT_TRUE(WritePictureCache(set, pictures));
  ASSERT_TRUE(LoadPictureCache(set, back, [&](const PicPtr& p) { return seen.insert(p->key).second; }));
  EXPECT_EQ(back.size(), 6000u);
}

TEST(PictureStore, ADamagedOrMixedSetIsDeletedAndLeavesNothing) {
  TempFolder dir;
  const std::wstring set = Wide(dir.Path("pic_backup.dat"));
  const PicList one{Picture(L"/a.jpg")};
  PicList back;

  // Header alone missing: the chunks go too.
  ASSERT_TRUE(WritePictureCache(set, one));
  std::filesystem::remove(dir.Path("pic_backup.dat"));
  EXPECT_FALSE(LoadPictureCache(set, back, AdmitAll));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("pic_backup.dat.1")));

  // A chunk of another write.
  ASSERT_TRUE(WritePictureCache(set, one));
  const std::string oldChunk = TempFolder::ReadBytes(dir.Path("pic_backup.dat.1"));
  ASSERT_TRUE(WritePictureCache(set, {Picture(L"/b.jpg")}));
  TempFolder::WriteBytes(dir.Path("pic_backup.dat.1"), oldChunk);
  back.push_back(Picture(L"/left.jpg"));
  EXPECT_FALSE(LoadPictureCache(set, back, AdmitAll));
  EXPECT_TRUE(back.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.Path("pic_backup.dat")));

  // A damaged header.
  ASSERT_TRUE(WritePictureCache(set, one));
  std::string header = TempFolder::ReadBytes(dir.Path("pic_backup.dat"));
  header[header.size() / 2] ^= 0x40;
  TempFolder::WriteBytes(dir.Path("pic_backup.dat"), header);
  EXPECT_FALSE(LoadPictureCache(set, back, AdmitAll));

  // Nothing to write leaves no file.
  EXPECT_FALSE(WritePictureCache(set, {}));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("pic_backup.dat")));
}

TEST(PictureStore, HideListKeepsOnlyWhatStillExists) {
  TempFolder dir;
  const std::wstring set = Wide(dir.Path("pic_backup_hide.dat"));
  std::filesystem::create_directories(dir.Path("kept"));
  picbackup_test::WriteFile(dir.Path("kept.jpg"), "x");
  const HiddenFolders folders{Wide(dir.Path("kept")), Wide(dir.Path("gone"))};
  const HiddenPictures pictures{{L"k1", Wide(dir.Path("kept.jpg"))}, {L"k2", Wide(dir.Path("gone.jpg"))}};
  ASSERT_TRUE(WriteHideFile(set, folders, pictures));

  HiddenFolders folderBack;
  HiddenPictures pictureBack;
  ASSERT_TRUE(LoadHideFile(set, folderBack, pictureBack));
  EXPECT_EQ(folderBack, HiddenFolders{Wide(dir.Path("kept"))});
  EXPECT_EQ(pictureBack, (HiddenPictures{{L"k1", Wide(dir.Path("kept.jpg"))}}));

  EXPECT_FALSE(WriteHideFile(set, {}, {}));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("pic_backup_hide.dat")));
}

// A write that finds the disk full fails and leaves the files as they were: the pictures the
// user hid stay hidden (and the known pictures known), instead of both files going with the
// failed write and the next backup sending the hidden pictures up.
TEST(PictureStore, AWriteThatFindsTheDiskFullKeepsTheFilesItWouldReplace) {
  TempFolder dir;
  const std::wstring hide = Wide(dir.Path("pic_backup_hide.dat"));
  const std::wstring cache = Wide(dir.Path("pic_backup.dat"));
  std::filesystem::create_directories(dir.Path("private"));
  picbackup_test::WriteFile(dir.Path("me.jpg"), "x");
  const HiddenFolders folders{Wide(dir.Path("private"))};
  const HiddenPictures pictures{{L"k1", Wide(dir.Path("me.jpg"))}};
  ASSERT_TRUE(WriteHideFile(hide, folders, pictures));
  ASSERT_TRUE(WritePictureCache(cache, {Picture(Wide(dir.Path("a.jpg")), kPicBackedUp)}));

  bool hideWritten = true, cacheWritten = true;
  ASSERT_TRUE(win::testing::WithFilesLimitedTo(16, [&] {  // no record file fits
    hideWritten = WriteHideFile(hide, {Wide(dir.Path("private")), Wide(dir.Path("more"))}, pictures);
    cacheWritten =
        WritePictureCache(cache, {Picture(Wide(dir.Path("a.jpg")), kPicBackedUp), Picture(Wide(dir.Path("b.jpg")))});
  }));
  EXPECT_FALSE(hideWritten);
  EXPECT_FALSE(cacheWritten);

  HiddenFolders folderBack;
  HiddenPictures pictureBack;
  ASSERT_TRUE(LoadHideFile(hide, folderBack, pictureBack));
  EXPECT_EQ(folderBack, folders);
  EXPECT_EQ(pictureBack, pictures);
  PicList back;
  ASSERT_TRUE(LoadPictureCache(cache, back, AdmitAll));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->flags.load(), kPicBackedUp);
}
