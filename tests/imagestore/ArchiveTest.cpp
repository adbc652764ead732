// The archive keeper against pairs of files written by the fixture (as an outside tool writes
// them) or byte by byte here: creation of missing files, lookups, loading, writing back, and
// the exclusive hold on the directory file.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineError.h"
#include "fixture/ArchiveFixture.h"
#include "imagestore/bmpkeep.h"
#include "platform/BmpCodec.h"
#include "platform/Surface.h"

namespace kobu {
namespace {

using Bytes = std::vector<uint8_t>;

// stat follows links, so a link whose target is gone counts as absent here.
bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// A base path of its own for each test, with no files behind it yet.
std::string FreshBase(const std::string& name) {
  const std::string base = TempDir() + "/" + name;
  // The unlink results are ignored because a file that is not there is the state wanted. The
  // orphan goes too, so that a later check for it cannot be met by a file from an earlier run.
  for (const char* suffix : {".bmpbk", ".datbk", ".bmpbk.orphan"}) ::unlink((base + suffix).c_str());
  return base;
}

// Least significant byte first: 0A 00 00 00 reads as 10. The top byte is made unsigned before its
// shift, because a value of 0x80 or more moved up 24 bits does not fit an int. The caller must see
// to it that at + 3 is inside b.
int32_t Le32(const Bytes& b, size_t at) {
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                              static_cast<uint32_t>(b[at + 3]) << 24);
}

// The inverse of Le32. The shift works on the unsigned value, so negative numbers keep their bit
// pattern: INT32_MIN becomes 00 00 00 80. The bytes are overwritten in place and b never grows.
void Patch32(Bytes& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// The BMP inside a picture file, inflated here with zlib rather than by the keeper.
Bytes InflatedBmp(const Bytes& pictureFile) {
  // The layout checked here is 19 bytes of magic, a 4-byte length at 19 and the zlib stream from
  // 23 on. These are EXPECT checks because gtest's ASSERT macros return without a value and so
  // cannot be used in a function that returns one.
  EXPECT_GE(pictureFile.size(), 23u);
  EXPECT_EQ(std::string(pictureFile.begin(), pictureFile.begin() + 19), "KOBUKEEPERBMP-1000\r");
  const int32_t rawLength = Le32(pictureFile, 19);
  Bytes bmp(static_cast<size_t>(rawLength));
  // uncompress takes the room available in size and leaves the number of bytes produced there, so
  // comparing it afterwards proves that the stored length is exact and not just large enough.
  uLongf size = bmp.size();
  EXPECT_EQ(uncompress(bmp.data(), &size, pictureFile.data() + 23, pictureFile.size() - 23), Z_OK);
  EXPECT_EQ(size, bmp.size());
  return bmp;
}

Bitmap PictureInFile(const std::string& path) {
  return ReadBmp(InflatedBmp(ReadFileBytes(path)));
}

// The 48 header bytes of an empty directory: 19 of magic padded with 13 spaces to 32, then four
// little-endian integers. The first of these, at offset 32, is the picture count that other tests
// patch.
Bytes ExpectedNewDirectory() {
  Bytes header;
  const std::string magic = "ZAREVIDOZAZUV-1000\r" + std::string(13, ' ');
  header.insert(header.end(), magic.begin(), magic.end());
  for (int32_t field : {0, 0, 0, 10})
    for (int i = 0; i < 4; ++i) header.push_back(static_cast<uint8_t>(field >> (8 * i)));
  return header;
}

// The size is asserted before the loops so that no pixel outside the picture is read. A failed
// ASSERT leaves just this helper, and the calling test runs on.
void ExpectPlaceholder(const Bitmap& picture) {
  ASSERT_EQ(picture.Width(), 10);
  ASSERT_EQ(picture.Height(), 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x)
      EXPECT_EQ(picture.GetPixel(x, y), x == 5 && y == 5 ? MakePixel(0, 0, 255) : kWhite) << x << "," << y;
}

// Test colours carry red in the lowest byte: 0x123456 becomes MakePixel(0x56, 0x34, 0x12), and
// 0x0000FF is pure red.
Pixel PixelOf(uint32_t colour) {
  return MakePixel(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

class ArchiveTest : public ::testing::Test {
 protected:
  // ImageArchive is global and would outlive the test. Dropping it here, also after a failed
  // ASSERT, ends its hold on the directory file before the next test starts.
  void TearDown() override { ImageArchive.reset(); }
};

TEST_F(ArchiveTest, AMissingPairIsCreatedAsThePlaceholder) {
  const std::string base = FreshBase("missing");
  // Construction alone has to create both files, as they are checked before LoadAtlas is called.
  // The atlas itself stays null until that call.
  TZUZIdidad keeper(base);
  EXPECT_EQ(ReadFileBytes(base + ".datbk"), ExpectedNewDirectory());
  ExpectPlaceholder(PictureInFile(base + ".bmpbk"));
  EXPECT_EQ(keeper.Count(), 0);
  // Indexes count from 1, so 0 is free to mean "not found".
  EXPECT_EQ(keeper.IndexOfID(""), 0);
  EXPECT_EQ(keeper.IndexOfID("A"), 0);
  EXPECT_EQ(keeper.Atlas(), nullptr);
  keeper.LoadAtlas();
  EXPECT_TRUE(keeper.Loaded());
  ExpectPlaceholder(*keeper.Atlas());
}

TEST_F(ArchiveTest, APictureWithoutDirectoryIsMovedAside) {
  const std::string base = FreshBase("orphan");
  WriteFileBytes(base + ".bmpbk.orphan", {1, 2, 3});  // an older orphan is replaced
  // 58 is the exact BMP length: 54 header bytes and one row of 3 bytes padded to 4. No .datbk is
  // written beside this file, which is what makes it an orphan.
  const Bytes orphan = MakePictureFile(MakeBmp24(1, 1, {0x00FF00}), 58);
  WriteFileBytes(base + ".bmpbk", orphan);
  TZUZIdidad keeper(base);
  EXPECT_EQ(ReadFileBytes(base + ".bmpbk.orphan"), orphan);
  EXPECT_EQ(ReadFileBytes(base + ".datbk"), ExpectedNewDirectory());
  ExpectPlaceholder(PictureInFile(base + ".bmpbk"));
}

TEST_F(ArchiveTest, ADirectoryWithoutPictureKeepsItsEntries) {
  TestArchive archive("nopicture");
  archive.AddSolid("FIRST", 2, 2, 0x0000FF).AddSolid("SECOND", 3, 1, 0x00FF00);
  const std::string base = archive.Write();
  // Kept for a byte-for-byte comparison: making the missing picture must not cause the existing
  // directory to be rewritten.
  const Bytes directory = ReadFileBytes(base + ".datbk");
  ::unlink((base + ".bmpbk").c_str());
  TZUZIdidad keeper(base);
  EXPECT_EQ(ReadFileBytes(base + ".datbk"), directory);
  EXPECT_EQ(keeper.IndexOfID("SECOND"), 2);
  ExpectPlaceholder(PictureInFile(base + ".bmpbk"));
  EXPECT_FALSE(Exists(base + ".bmpbk.orphan"));
}

TEST_F(ArchiveTest, LookupsAreExactAndTheFirstMatchWins) {
  TestArchive archive("lookup");
  // The two DUP entries differ in width, 1 against 2, so the rectangle found later shows which of
  // them was taken.
  archive.AddSolid("DUP", 1, 1, 1)
      .AddSolid("DUP", 2, 1, 2)
      .AddSolid("Mixed", 1, 1, 3)
      .AddSolid("UPPER", 1, 1, 4)
      .AddSolid(std::string(31, 'L'), 1, 1, 5)
      .AddSolid(std::string(32, 'M'), 1, 1, 6);  // fills the name field, no terminator
  TZUZIdidad keeper(archive.Write());
  EXPECT_EQ(keeper.Count(), 6);
  const struct {
    // A std::string and not a char pointer, so that the last case can carry its embedded zero. A
    // comparison that stopped at that zero would wrongly find DUP.
    std::string Id;
    int32_t Index;
  } cases[] = {
      {"DUP", 1},
      {"DU", 0},
      {"DUPX", 0},
      {"dup", 0},
      {"Mixed", 3},
      {"MIXED", 0},
      {"mixed", 0},
      {"UPPER", 4},
      {"Upper", 0},
      {"", 0},
      {std::string(31, 'L'), 5},
      {std::string(32, 'M'), 0},
      {std::string(33, 'M'), 0},
      {std::string("DUP\0X", 5), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Id);
    EXPECT_EQ(keeper.IndexOfID(c.Id), c.Index);
    // Filled with nines first, so that an absent name is seen to clear the rectangle and not
    // merely to leave it alone.
    Rect rect{9, 9, 9, 9};
    keeper.GetImageRect(c.Id, rect);
    if (c.Index == 0) {
      EXPECT_EQ(rect, Rect{});
    }
  }
  Rect dup;
  keeper.GetImageRect("DUP", dup);
  const TestRect first = archive.RectOf("DUP");
  EXPECT_EQ(dup, (Rect{first.Left, first.Top, first.Right, first.Bottom}));
  EXPECT_EQ(dup.Width(), 1);
}

TEST_F(ArchiveTest, EntriesBeyondTheEndOfTheDirectoryAreAbsent) {
  TestArchive archive("shortdir");
  archive.AddSolid("ONE", 1, 1, 1).AddSolid("TWO", 2, 1, 2).AddSolid("THREE", 3, 1, 3);
  const std::string base = archive.Write();
  Bytes directory = ReadFileBytes(base + ".datbk");
  // An entry takes 48 bytes, 32 of name and 16 of rectangle. Keeping 40 of the third leaves its
  // name whole and half its rectangle, so a lookup that checked just the name would still find
  // THREE.
  directory.resize(48 + 48 * 2 + 40);  // THREE is cut inside its rectangle
  // Count() reports the stored number as it is, while lookups must stop at the end of the data.
  // INT32_MAX entries of 48 bytes also exceed what 32-bit size arithmetic can hold.
  for (int32_t count : {3, 1000, INT32_MAX}) {
    SCOPED_TRACE(count);
    Patch32(directory, 32, count);
    WriteFileBytes(base + ".datbk", directory);
    // The keeper lives for one round of the loop, so its hold on the directory has ended before
    // the next count is written.
    TZUZIdidad keeper(base);
    EXPECT_EQ(keeper.Count(), count);
    EXPECT_EQ(keeper.IndexOfID("ONE"), 1);
    EXPECT_EQ(keeper.IndexOfID("TWO"), 2);
    EXPECT_EQ(keeper.IndexOfID("THREE"), 0);
    EXPECT_EQ(keeper.IndexOfID("FOUR"), 0);
    Rect rect;
    keeper.GetImageRect("TWO", rect);
    EXPECT_EQ(rect.Width(), 2);
  }
}

TEST_F(ArchiveTest, ACountOfZeroOrLessFindsNothing) {
  TestArchive archive("nocount");
  archive.AddSolid("ONE", 1, 1, 1);
  const std::string base = archive.Write();
  Bytes directory = ReadFileBytes(base + ".datbk");
  // The entry for ONE stays in the file and the count alone hides it. Read as unsigned, -1 would
  // be a huge count and ONE would be found.
  for (int32_t count : {0, -1, INT32_MIN}) {
    Patch32(directory, 32, count);
    WriteFileBytes(base + ".datbk", directory);
    TZUZIdidad keeper(base);
    EXPECT_EQ(keeper.IndexOfID("ONE"), 0) << count;
  }
}

TEST_F(ArchiveTest, LoadsTheAtlasEvenWithAWrongPictureMagic) {
  TestArchive archive("magic");
  // Four different colours, one with three unequal bytes, so that flipped rows, swapped columns or
  // exchanged colour channels would show.
  archive.Add("P", 2, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0x123456});
  const std::string base = archive.Write();
  Bytes picture = ReadFileBytes(base + ".bmpbk");
  // The replacement is also 19 bytes long, so the length field and the stream stay where they were
  // and the magic is the one thing wrong.
  std::memcpy(picture.data(), "SOMETHINGELSE-9999\n", 19);
  WriteFileBytes(base + ".bmpbk", picture);
  TZUZIdidad keeper(base);
  keeper.LoadAtlas();
  ASSERT_TRUE(keeper.Loaded());
  ASSERT_EQ(keeper.AtlasWidth(), 2);
  ASSERT_EQ(keeper.AtlasHeight(), 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x)
      EXPECT_EQ(keeper.Atlas()->GetPixel(x, y), PixelOf(archive.AtlasColour(x, y)));
}

// What the picture file holds decides how loading ends: loaded, not loaded (the bytes are
// not a picture) or failed (the stream is damaged).
TEST_F(ArchiveTest, LoadingOutcomes) {
  const Bytes bmp = MakeBmp24(3, 2, std::vector<uint32_t>(6, 0x00FF00));
  const int32_t length = static_cast<int32_t>(bmp.size());
  // The declared length exceeds what the stream yields, so reading is not ended early by a filled
  // buffer. The checksum case below needs this, as its changed byte is the very last one.
  Bytes damaged = MakePictureFile(bmp, length + 1000);
  // Bytes 23 and 24 are the zlib header, so 25 is the first deflate byte, whose bits 1 and 2 hold
  // the block type. Setting both gives type 3.
  damaged[25] |= 0x06;  // the first block's type becomes the reserved one
  Bytes badChecksum = MakePictureFile(bmp, length + 1000);
  badChecksum.back() ^= 0xFF;
  Bytes presetDictionary = MakePictureFile(bmp, length);
  // Bit 0x20 announces a preset dictionary. The low five bits are cleared because they are a check
  // value that has to be worked out again for the changed byte.
  uint8_t flags = static_cast<uint8_t>((presetDictionary[24] | 0x20) & ~0x1F);
  // A zlib header read as a big-endian 16-bit number must divide by 31, or it would be refused
  // before the dictionary bit counts. For 78 9C the flags become A0; 0x78A0 leaves 4, so 27 is
  // added, giving 78 BB. The outer % 31 adds nothing when the remainder is already 0.
  flags = static_cast<uint8_t>(flags + (31 - (presetDictionary[23] * 256 + flags) % 31) % 31);
  presetDictionary[24] = flags;
  Bytes cutShort = MakePictureFile(bmp, length);
  cutShort.resize(cutShort.size() / 2);
  Bytes headerOnly = MakePictureFile(bmp, length);
  // Leaves the magic and the length field with not one byte of stream after them.
  headerOnly.resize(23);
  enum Outcome { kLoaded, kNotAPicture, kFails };
  // The BMP is 78 bytes: 54 of headers and two rows of 9 padded to 12. A length of 74 thus leaves
  // the last row 8 of its 12 bytes. Data that merely ends too soon counts as not a picture,
  // whereas data that contradicts its format makes loading fail.
  const struct {
    const char* Name;
    Bytes File;
    Outcome Expected;
  } cases[] = {
      {"exact", MakePictureFile(bmp, length), kLoaded},
      {"length larger than the stream", MakePictureFile(bmp, length + 1000), kLoaded},
      {"length cuts into the last row", MakePictureFile(bmp, length - 4), kNotAPicture},
      {"length zero", MakePictureFile(bmp, 0), kNotAPicture},
      {"stream cut short", cutShort, kNotAPicture},
      {"no stream at all", headerOnly, kNotAPicture},
      {"not a BMP", MakePictureFile(Bytes(100, 7), 100), kNotAPicture},
      {"negative length", MakePictureFile(bmp, -1), kFails},
      {"damaged deflate data", damaged, kFails},
      {"damaged checksum", badChecksum, kFails},
      {"preset dictionary", presetDictionary, kFails},
      {"shorter than its header", Bytes{'K', 'O', 'B', 'U'}, kFails},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestArchive archive("outcome");
    const std::string base = archive.AddSolid("X", 1, 1, 0).Write();
    // Only the picture file is replaced after Write, so the directory stays valid and the
    // constructor succeeds in each case. The outcome is then down to LoadAtlas.
    WriteFileBytes(base + ".bmpbk", c.File);
    TZUZIdidad keeper(base);
    if (c.Expected == kFails) {
      EXPECT_THROW(keeper.LoadAtlas(), EngineError);
    } else {
      EXPECT_NO_THROW(keeper.LoadAtlas());
    }
    EXPECT_EQ(keeper.Loaded(), c.Expected == kLoaded);
    ASSERT_NE(keeper.Atlas(), nullptr);  // an empty atlas is held after a failure
    EXPECT_EQ(keeper.AtlasWidth(), c.Expected == kLoaded ? 3 : 0);
    // Saving must be harmless after any outcome: it may not throw, and with nothing loaded it has
    // to leave the file's bytes alone, or the empty atlas would overwrite them.
    keeper.SaveAtlas();
    if (c.Expected != kLoaded) {
      EXPECT_EQ(ReadFileBytes(base + ".bmpbk"), c.File) << "written back";
    }
  }
}

TEST_F(ArchiveTest, AnUndecodablePictureIsNeverWrittenBackWhenTheArchiveIsReplaced) {
  TestArchive archive("undecodable");
  const std::string base = archive.AddSolid("X", 1, 1, 0).Write();
  const Bytes garbage = MakePictureFile(Bytes(64, 0xAB), 64);
  WriteFileBytes(base + ".bmpbk", garbage);
  SwitchImageArchive(base);
  ASSERT_NE(ImageArchive, nullptr);
  // An unreadable picture does not stop the switch: the archive is current but not loaded, and
  // this is the state in which the next switch must skip the write-back.
  EXPECT_FALSE(ImageArchive->Loaded());
  SwitchImageArchive(FreshBase("undecodable-next"));
  EXPECT_EQ(ReadFileBytes(base + ".bmpbk"), garbage);
}

TEST_F(ArchiveTest, SavingWritesTheChangedAtlasAndReleasesIt) {
  TestArchive archive("save");
  archive.AddSolid("A", 3, 2, 0x0000FF);
  const std::string base = archive.Write();
  TZUZIdidad keeper(base);
  keeper.LoadAtlas();
  keeper.AtlasCanvas()->SetPixel(1, 1, MakePixel(1, 2, 3));
  keeper.LoadAtlas();  // a second load changes nothing
  // Had the second load read the file again, this pixel would be back to (255, 0, 0).
  EXPECT_EQ(keeper.Atlas()->GetPixel(1, 1), MakePixel(1, 2, 3));
  keeper.SaveAtlas();
  // A save also lets the atlas go, so both pointers are null again, as before loading. After a
  // failed load, by contrast, Atlas() is an empty picture and not null.
  EXPECT_FALSE(keeper.Loaded());
  EXPECT_EQ(keeper.Atlas(), nullptr);
  EXPECT_EQ(keeper.AtlasCanvas(), nullptr);
  EXPECT_EQ(keeper.AtlasWidth(), 0);
  const Bitmap saved = PictureInFile(base + ".bmpbk");
  ASSERT_EQ(saved.Width(), 3);
  ASSERT_EQ(saved.Height(), 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(saved.GetPixel(x, y), x == 1 && y == 1 ? MakePixel(1, 2, 3) : MakePixel(255, 0, 0));
  keeper.SaveAtlas();  // saved already: nothing more is written
  EXPECT_EQ(PictureInFile(base + ".bmpbk").GetPixel(1, 1), MakePixel(1, 2, 3));
}

// readdir gives names in no fixed order, so they are sorted to make two listings comparable.
// Hidden files are listed too, so a leftover of a failed write would show. A folder that cannot be
// opened gives an empty list.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The directory file of an archive of one picture, for the archives below.
Bytes DirectoryOfOnePicture() {
  return ReadFileBytes(TestArchive("one-picture").AddSolid("A", 1, 1, 0).Write() + ".datbk");
}

// An archive in a folder of its own (made under parent), loaded and changed, so that a
// failing write-back can be seen to leave the folder as it was.
struct ChangedArchive {
  std::string Folder;
  std::string Base;
  Bytes Picture;
  std::unique_ptr<TZUZIdidad> Keeper;

  // The results of mkdir and chmod are not checked. The folder may remain from an earlier run, in
  // which case mkdir changes nothing and chmod sets the mode again. Both files are written before
  // the keeper is made, because its constructor would otherwise create a placeholder pair.
  ChangedArchive(const std::string& parent, const std::string& name, const Bytes& directory)
      : Folder(parent + "/" + name) {
    ::mkdir(Folder.c_str(), 0755);
    ::chmod(Folder.c_str(), 0755);
    Base = Folder + "/atlas";
    std::vector<uint32_t> noise(64 * 64);
    // The multiplier scatters the index over the 24 colour bits, so the 12288 bytes of pixels
    // hardly compress. The file size test relies on the result being well over its 1024-byte
    // limit.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    WriteFileBytes(Base + ".bmpbk", MakePictureFile(MakeBmp24(64, 64, noise), 54 + 64 * 64 * 3));
    WriteFileBytes(Base + ".datbk", directory);
    Picture = ReadFileBytes(Base + ".bmpbk");
    Keeper = std::make_unique<TZUZIdidad>(Base);
    Keeper->LoadAtlas();
    Keeper->AtlasCanvas()->SetPixel(0, 0, MakePixel(9, 9, 9));
  }
};

// Permissions that forbid writing bind every user but root. A permission test therefore runs
// body in a child process that, when this one is root, has given root up for the "nobody"
// ids; body works in a folder of its own, made for it under /tmp and removed after it. The
// result is body's, the child's exit code: a bit for each fault it saw, or
// kPermissionsDoNotBind when it found no user that they bind (or the child could not start).
constexpr int kPermissionsDoNotBind = 64;

// A child is needed because giving up root cannot be undone. Failures noted by gtest in the child
// would be lost to this process, so the body reports by bits in its exit code.
int InUnprivilegedChild(const std::function<int(const std::string& folder)>& body) {
  const pid_t child = ::fork();
  if (child < 0) return kPermissionsDoNotBind;
  if (child == 0) {
    // The group goes first: once the user id is given up, the process no longer has the right to
    // change its group.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(kPermissionsDoNotBind);
    char folder[] = "/tmp/kobu-permissions-XXXXXX";
    if (::mkdtemp(folder) == nullptr) ::_exit(kPermissionsDoNotBind);
    // A body that throws leaves this value in place, so it ends as "do not bind" and not as a
    // result without faults.
    int code = kPermissionsDoNotBind;
    try {
      code = body(folder);
    } catch (...) {
    }
    std::error_code ignored;
    // The error_code form does not throw, which matters outside the try block. The child then
    // leaves by _exit, which skips the exit handlers and buffered output copied from the parent.
    std::filesystem::remove_all(folder, ignored);
    ::_exit(code);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kPermissionsDoNotBind;
  // An exit code keeps 8 bits. The callers' fault bits 1, 2 and 4 add up to 7 at most, so they
  // cannot be mistaken for 64.
  return WEXITSTATUS(status);
}

// Whether a file may be made in folder.
bool MayCreateIn(const std::string& folder) {
  // Creating a real file is the test, because the mode bits say nothing about a user such as root
  // who is exempt from them. The probe is removed again, so folder listings taken before and after
  // still match.
  const std::string probe = folder + "/probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

TEST_F(ArchiveTest, AFailedWriteBackLeavesTheOldFileWhenTheFolderIsReadOnly) {
  enum : int { kWriteBackSucceeded = 1, kFileChanged = 2, kFolderChanged = 4 };
  // Built before the fork: the child finds these bytes in its copied memory and need not read the
  // parent's files as another user.
  const Bytes directory = DirectoryOfOnePicture();
  const int code = InUnprivilegedChild([&](const std::string& parent) {
    ChangedArchive archive(parent, "readonly", directory);
    const auto before = FolderEntries(archive.Folder);
    ::chmod(archive.Folder.c_str(), 0555);
    const bool binds = !MayCreateIn(archive.Folder);
    int faults = 0;
    if (binds) {
      try {
        archive.Keeper->SaveAtlas();
        faults |= kWriteBackSucceeded;
      } catch (const EngineError&) {
      }
    }
    ::chmod(archive.Folder.c_str(), 0755);
    // The folder is writable again by now, whatever happened above. Without that, the child could
    // not delete the files in it afterwards.
    if (!binds) return kPermissionsDoNotBind;
    if (ReadFileBytes(archive.Base + ".bmpbk") != archive.Picture) faults |= kFileChanged;
    if (FolderEntries(archive.Folder) != before) faults |= kFolderChanged;
    return faults;
  });
  if (code == kPermissionsDoNotBind)
    GTEST_SKIP() << "no user here is kept from writing into a read-only folder";
  EXPECT_FALSE(code & kWriteBackSucceeded) << "the write-back into a read-only folder succeeded";
  EXPECT_FALSE(code & kFileChanged) << "the picture file changed";
  EXPECT_FALSE(code & kFolderChanged) << "the folder's files changed";
}

TEST_F(ArchiveTest, AFailedWriteBackLeavesTheOldFileWhenTheDiskRefusesTheBytes) {
  ChangedArchive archive(TempDir(), "filesize", DirectoryOfOnePicture());
  const auto before = FolderEntries(archive.Folder);
  rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without special rights.
  rlimit small = old;
  small.rlim_cur = 1024;  // far less than the noisy atlas compresses to
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that the keeper can report.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // EXPECT and not ASSERT, so that the limit and the signal handler are put back even when this
  // check fails.
  EXPECT_THROW(archive.Keeper->SaveAtlas(), EngineError);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(ReadFileBytes(archive.Base + ".bmpbk"), archive.Picture);
  EXPECT_EQ(FolderEntries(archive.Folder), before);
}

// A picture file that is a link to an atlas kept elsewhere: the atlas is written back into
// the file the link names, and the link stays a link.
TEST_F(ArchiveTest, AWriteBackGoesThroughAPictureFileThatIsALink) {
  TestArchive archive("linked");
  const std::string base = archive.AddSolid("A", 3, 2, 0x0000FF).Write();
  const std::string shared = TempDir() + "/linked-shared.bmpbk";
  ASSERT_EQ(::rename((base + ".bmpbk").c_str(), shared.c_str()), 0);
  ASSERT_EQ(::symlink(shared.c_str(), (base + ".bmpbk").c_str()), 0);

  SwitchImageArchive(base);
  ASSERT_TRUE(ImageArchive->Loaded());
  ImageArchive->AtlasCanvas()->SetPixel(1, 1, MakePixel(1, 2, 3));
  SwitchImageArchive(FreshBase("linked-next"));

  struct stat info;
  // lstat looks at the link itself, where stat would follow it and report the shared file.
  ASSERT_EQ(::lstat((base + ".bmpbk").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a file of its own";
  EXPECT_EQ(PictureInFile(shared).GetPixel(1, 1), MakePixel(1, 2, 3)) << "the linked atlas was not written";
}

// A picture file that its permissions keep from being written, in a folder that may be
// written: the write-back fails, as opening the file for writing does, and the file stays as
// it was.
TEST_F(ArchiveTest, AReadOnlyPictureFileIsNotWrittenBack) {
  TestArchive archive("readonlyfile");
  const std::string made = archive.AddSolid("A", 3, 2, 0x0000FF).Write();
  const Bytes picture = ReadFileBytes(made + ".bmpbk"), directory = ReadFileBytes(made + ".datbk");
  enum : int { kNotLoaded = 1, kSwitchSucceeded = 2, kWrittenBack = 4 };
  const int code = InUnprivilegedChild([&](const std::string& folder) {
    const std::string base = folder + "/atlas";
    WriteFileBytes(base + ".bmpbk", picture);
    WriteFileBytes(base + ".datbk", directory);
    ::chmod((base + ".bmpbk").c_str(), 0444);
    // As with MayCreateIn, the attempt decides and not the mode: a user whom 0444 does not stop
    // can open the file, and the test then has nothing to show.
    if (const int fd = ::open((base + ".bmpbk").c_str(), O_WRONLY); fd >= 0) {
      ::close(fd);
      return kPermissionsDoNotBind;
    }
    int faults = 0;
    try {
      SwitchImageArchive(base);
      if (ImageArchive->Loaded()) {
        ImageArchive->AtlasCanvas()->SetPixel(1, 1, MakePixel(1, 2, 3));
      } else {
        faults |= kNotLoaded;
      }
      // Naming another archive first writes the open one back, so the refusal surfaces here as an
      // EngineError and the line after it is not reached.
      SwitchImageArchive(folder + "/other");
      faults |= kSwitchSucceeded;
    } catch (const EngineError&) {
    }
    if (ReadFileBytes(base + ".bmpbk") != picture) faults |= kWrittenBack;
    // The child leaves by _exit and never gets to TearDown, so the archive is let go here, before
    // its folder is deleted.
    ImageArchive.reset();
    return faults;
  });
  if (code == kPermissionsDoNotBind) GTEST_SKIP() << "no user here is kept from writing the file";
  EXPECT_FALSE(code & kNotLoaded) << "the archive did not load";
  EXPECT_FALSE(code & kSwitchSucceeded)
      << "naming another archive succeeded over a picture file that may not be written";
  EXPECT_FALSE(code & kWrittenBack) << "the read-only picture file was replaced";
}

TEST_F(ArchiveTest, ASecondKeeperOnTheSameFilesFailsAndWritesNothing) {
  TestArchive archive("twice");
  const std::string base = archive.AddSolid("A", 1, 1, 0).Write();
  // Held by pointer so that the hold can be ended in the middle of the test and the files opened
  // once more.
  auto first = std::make_unique<TZUZIdidad>(base);
  // Even with the picture file gone, the second keeper must not make a placeholder.
  const Bytes picture = ReadFileBytes(base + ".bmpbk");
  ::unlink((base + ".bmpbk").c_str());
  EXPECT_THROW(TZUZIdidad second(base), EngineError);
  EXPECT_FALSE(Exists(base + ".bmpbk"));
  WriteFileBytes(base + ".bmpbk", picture);

  // The hold is tried from another process as well as from this one, because lock kinds differ:
  // POSIX record locks, for one, do not conflict within the process that owns them.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 1 stands for "the archive opened". Only an EngineError from the constructor turns it into 0.
    int code = 1;
    try {
      TZUZIdidad other(base);
    } catch (const EngineError&) {
      code = 0;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process opened the archive";

  first.reset();
  EXPECT_NO_THROW(TZUZIdidad again(base));
  EXPECT_EQ(ReadFileBytes(base + ".bmpbk"), picture);
}

TEST_F(ArchiveTest, ADirectoryShorterThanItsHeaderIsRefused) {
  const std::string base = FreshBase("shortheader");
  // One byte short of the 48-byte header.
  WriteFileBytes(base + ".datbk", Bytes(47, 0));
  EXPECT_THROW(TZUZIdidad keeper(base), EngineError);
  // The directory has to be refused before a placeholder is made for the missing picture.
  EXPECT_FALSE(Exists(base + ".bmpbk"));
}

TEST_F(ArchiveTest, SwitchingSavesOnlyWhenThePathDiffersExactly) {
  TestArchive archive("Switch");
  const std::string base = archive.AddSolid("A", 2, 1, 0x0000FF).Write();
  SwitchImageArchive(base);
  TZUZIdidad* const opened = ImageArchive.get();
  ASSERT_TRUE(opened->Loaded());
  opened->AtlasCanvas()->SetPixel(0, 0, MakePixel(0, 0, 7));
  SwitchImageArchive(base);  // the same spelling: neither saved nor reloaded
  EXPECT_EQ(ImageArchive.get(), opened);
  // The file still has the old red although the atlas in memory has changed, which shows that the
  // second switch saved nothing.
  EXPECT_EQ(PictureInFile(base + ".bmpbk").GetPixel(0, 0), MakePixel(255, 0, 0));

  const std::string otherCase = TempDir() + "/switch";
  // Called just to clear files left at that path; the returned base is the same as otherCase.
  FreshBase("switch");
  SwitchImageArchive(otherCase);
  ASSERT_NE(ImageArchive, nullptr);
  EXPECT_EQ(ImageArchive->BasePath(), otherCase);
  EXPECT_EQ(PictureInFile(base + ".bmpbk").GetPixel(0, 0), MakePixel(0, 0, 7));
  EXPECT_EQ(ImageArchive->AtlasWidth(), 10);  // a new placeholder pair
}

// Makes folder, with no archive pair in it, the current folder; returns the one before, or
// nothing when it cannot.
std::string EnterFolderWithoutPair(const std::string& folder) {
  ::mkdir(folder.c_str(), 0755);
  // Failure is reported as an empty string, also when the current path does not fit this buffer.
  // The files are unlinked after chdir because their names are relative: an empty base path leaves
  // just the suffixes .bmpbk and .datbk.
  char previous[4096];
  if (::getcwd(previous, sizeof previous) == nullptr || ::chdir(folder.c_str()) != 0) return {};
  ::unlink(".bmpbk");
  ::unlink(".datbk");
  return previous;
}

TEST_F(ArchiveTest, AnEmptyPathOpensFilesInTheCurrentFolder) {
  SwitchImageArchive("");  // none open and an empty path: nothing happens
  EXPECT_EQ(ImageArchive, nullptr);

  const std::string folder = TempDir() + "/current";
  const std::string previous = EnterFolderWithoutPair(folder);
  ASSERT_FALSE(previous.empty());
  // An archive has to be open first, since an empty path with none open does nothing, as checked
  // above.
  SwitchImageArchive(FreshBase("beforeempty"));
  SwitchImageArchive("");
  // The result is stored and checked at the end, because a failing ASSERT at this point would
  // leave the following tests in the wrong current folder.
  const bool created = Exists(folder + "/.bmpbk") && Exists(folder + "/.datbk");
  ImageArchive.reset();
  ASSERT_EQ(::chdir(previous.c_str()), 0);
  EXPECT_TRUE(created);
}

// An empty path is another path like any: the open archive is written back and let go before
// the pair of the current folder is opened.
TEST_F(ArchiveTest, AnEmptyPathSavesAndClosesTheOpenArchive) {
  TestArchive archive("beforeempty-saved");
  const std::string base = archive.AddSolid("A", 3, 2, 0x0000FF).Write();
  SwitchImageArchive(base);
  ASSERT_TRUE(ImageArchive->Loaded());
  ImageArchive->AtlasCanvas()->SetPixel(2, 1, MakePixel(4, 5, 6));

  const std::string previous = EnterFolderWithoutPair(TempDir() + "/current-saved");
  ASSERT_FALSE(previous.empty());
  SwitchImageArchive("");
  const std::string opened = ImageArchive ? ImageArchive->BasePath() : "(none)";
  // A new keeper on the old pair can be built only if the switch has ended the earlier hold, so
  // its success is the proof. Like the path above, the answer is kept until the current folder is
  // restored.
  bool oldPairFree = false;
  try {
    TZUZIdidad again(base);
    oldPairFree = true;
  } catch (const EngineError&) {
  }
  ImageArchive.reset();
  ASSERT_EQ(::chdir(previous.c_str()), 0);

  EXPECT_EQ(opened, "");
  EXPECT_EQ(PictureInFile(base + ".bmpbk").GetPixel(2, 1), MakePixel(4, 5, 6)) << "not written back";
  EXPECT_TRUE(oldPairFree) << "the old pair is still held";
}

TEST_F(ArchiveTest, WriteArchiveWritesAPairThatAKeeperReads) {
  const std::string base = FreshBase("written");
  Bitmap atlas(5, 2);
  atlas.SetPixel(4, 1, MakePixel(1, 2, 3));
  // 31 characters is the longest name that still leaves room for a terminator in the 32-byte
  // field. The two areas split the 5-pixel width at x = 2.
  const std::vector<ArchiveEntry> entries = {{"FIRST", {0, 0, 2, 2}}, {std::string(31, 'N'), {2, 0, 5, 2}}};
  WriteArchive(base, atlas, entries);
  TZUZIdidad keeper(base);
  EXPECT_EQ(keeper.Count(), 2);
  const std::vector<ArchiveEntry> read = keeper.Entries();
  ASSERT_EQ(read.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read[i].Name, entries[i].Name);
    EXPECT_EQ(read[i].Area, entries[i].Area);
  }
  EXPECT_EQ(keeper.IndexOfID(std::string(31, 'N')), 2);
  keeper.LoadAtlas();
  ASSERT_TRUE(keeper.Loaded());
  EXPECT_EQ(keeper.Atlas()->GetPixel(4, 1), MakePixel(1, 2, 3));
  EXPECT_EQ(keeper.Atlas()->GetPixel(0, 0), kWhite);
}

TEST_F(ArchiveTest, WriteArchiveRefusesBeforeWritingAnything) {
  const std::string base = FreshBase("refused");
  const Bitmap atlas(2, 2);
  // With 32 characters there is no room for the terminator and lookups could not find the entry,
  // so the name is refused before either file exists.
  EXPECT_THROW(WriteArchive(base, atlas, {{std::string(32, 'L'), {0, 0, 1, 1}}}), EngineError);
  EXPECT_FALSE(Exists(base + ".bmpbk"));
  EXPECT_FALSE(Exists(base + ".datbk"));

  WriteArchive(base, atlas, {{"OLD", {0, 0, 1, 1}}});
  const Bytes picture = ReadFileBytes(base + ".bmpbk"), directory = ReadFileBytes(base + ".datbk");
  {
    // The holder keeps the directory file, so the write must fail before it touches the picture;
    // otherwise a new picture would stand beside the old directory. The block ends the hold before
    // the files are compared.
    TZUZIdidad holder(base);
    EXPECT_THROW(WriteArchive(base, Bitmap(3, 3), {{"NEW", {0, 0, 3, 3}}}), EngineError);
  }
  EXPECT_EQ(ReadFileBytes(base + ".bmpbk"), picture);
  EXPECT_EQ(ReadFileBytes(base + ".datbk"), directory);
}

}  // namespace
}  // namespace kobu
