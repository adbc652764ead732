// Hostile archives: directories and picture files that lie about their counts and lengths,
// and pictures that lie about their size. Naming such an archive answers with a result code;
// whatever the files hold, the canvas, its objects and its controls survive, and once the
// host names a good archive again the scene is whole. A picture that could not be read is
// never written back over its file.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hostile/HostileScene.h"

namespace kobu::hostile {
namespace {

constexpr uint32_t kOtherFrameBlue = 0xFF0000;
constexpr uint32_t kOtherBackYellow = 0x00FFFF;

void PutLe32At(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// A good pair whose frame picture is blue and background yellow, written under base.
TestArchive OtherArchive(const std::string& name) {
  TestArchive archive(name);
  archive.AddSolid("FRAME", kWindowWidth, kWindowHeight, kOtherFrameBlue)
      .AddSolid("BACK", 40, 40, kOtherBackYellow);
  archive.Write();
  return archive;
}

std::string DirectoryOf(const std::string& base) {
  return base + ".datbk";
}
std::string PictureOf(const std::string& base) {
  return base + ".bmpbk";
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The atlas of OtherArchive as a BMP file, for pictures that lie.
std::vector<uint8_t> OtherAtlasBmp(const TestArchive& archive) {
  const int32_t width = archive.RectOf("BACK").Right, height = kWindowHeight;
  std::vector<uint32_t> colours(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      colours[static_cast<size_t>(y) * width + x] = archive.AtlasColour(x, y);
  return MakeBmp24(width, height, colours);
}

void WritePicture(const std::string& base, const std::vector<uint8_t>& bmp, int32_t rawLength) {
  WriteFileBytes(PictureOf(base), MakePictureFile(bmp, rawLength));
}

// A BMP with one field of its headers changed.
std::vector<uint8_t> Lying(std::vector<uint8_t> bmp, size_t offset, int32_t value) {
  PutLe32At(bmp, offset, value);
  return bmp;
}

enum class Outcome {
  PicturesShow,  // the archive's own pictures are drawn
  EmptyAtlas,    // ids resolve but the picture was not read: it must not be written back
  Refused,       // the archive could not be opened or loaded
  Either,        // the reader may take the picture (it is a picture of some sort) or refuse it
};

struct HostileArchive {
  const char* Name;
  std::function<void(const TestArchive& archive)> Spoil;  // changes the good pair's files
  std::vector<int32_t> Accepted;
  Outcome Expected;
};

// BMP header offsets: file size 2, pixel offset 10, width 18, height 22, bits 28,
// compression 30, image size 34, colours used 46.
const HostileArchive kArchives[] = {
    {"EntryCountHugeOverAShortDirectory",
     [](const TestArchive& a) {
       std::vector<uint8_t> directory = ReadFileBytes(DirectoryOf(a.BasePath()));
       PutLe32At(directory, 32, INT_MAX);
       WriteFileBytes(DirectoryOf(a.BasePath()), directory);
     },
     {0},
     Outcome::PicturesShow},
    {"EntryCountNegative",
     [](const TestArchive& a) {
       std::vector<uint8_t> directory = ReadFileBytes(DirectoryOf(a.BasePath()));
       PutLe32At(directory, 32, INT_MIN);
       WriteFileBytes(DirectoryOf(a.BasePath()), directory);
     },
     {errFailed},
     Outcome::Refused},
    {"DirectoryShorterThanItsHeader",
     [](const TestArchive& a) {
       WriteFileBytes(DirectoryOf(a.BasePath()), {'Z', 'A', 'R'});
     },
     {errFailed},
     Outcome::Refused},
    {"EntryWithoutTerminator",
     [](const TestArchive& a) {
       std::vector<uint8_t> directory = ReadFileBytes(DirectoryOf(a.BasePath()));
       std::memset(directory.data() + 48, 'F', 32);  // the first entry's name fills its field
       WriteFileBytes(DirectoryOf(a.BasePath()), directory);
     },
     {errFailed},
     Outcome::Refused},
    {"EntryRectangleOutsideTheAtlas",
     [](const TestArchive& a) {
       std::vector<uint8_t> directory = ReadFileBytes(DirectoryOf(a.BasePath()));
       PutLe32At(directory, 48 + 32, INT_MIN);
       PutLe32At(directory, 48 + 40, INT_MAX);
       WriteFileBytes(DirectoryOf(a.BasePath()), directory);
     },
     {0, errFailed},
     Outcome::Refused},
    {"RawLengthHugeOverAShortStream",
     [](const TestArchive& a) { WritePicture(a.BasePath(), OtherAtlasBmp(a), INT_MAX); },
     {0},
     Outcome::PicturesShow},
    {"RawLengthHugeOverAStreamCutShort",
     [](const TestArchive& a) {
       std::vector<uint8_t> file = MakePictureFile(OtherAtlasBmp(a), INT_MAX);
       file.resize(file.size() / 2);
       WriteFileBytes(PictureOf(a.BasePath()), file);
     },
     {0, errFailed},
     Outcome::EmptyAtlas},
    {"RawLengthNegative",
     [](const TestArchive& a) { WritePicture(a.BasePath(), OtherAtlasBmp(a), -1); },
     {errFailed},
     Outcome::EmptyAtlas},
    {"RawLengthShorterThanThePicture",
     [](const TestArchive& a) { WritePicture(a.BasePath(), OtherAtlasBmp(a), 60); },
     {0},
     Outcome::EmptyAtlas},
    {"PictureFileEmpty",
     [](const TestArchive& a) { WriteFileBytes(PictureOf(a.BasePath()), {}); },
     {errFailed},
     Outcome::EmptyAtlas},
    {"StreamDamaged",
     [](const TestArchive& a) {
       std::vector<uint8_t> file = ReadFileBytes(PictureOf(a.BasePath()));
       for (size_t i = 30; i < file.size(); i += 7) file[i] ^= 0x5A;
       WriteFileBytes(PictureOf(a.BasePath()), file);
     },
     {0, errFailed},
     Outcome::EmptyAtlas},
    {"BmpClaimsAHugePicture",
     [](const TestArchive& a) {
       const std::vector<uint8_t> bmp = Lying(Lying(OtherAtlasBmp(a), 18, 30000), 22, 30000);
       WritePicture(a.BasePath(), bmp, static_cast<int32_t>(bmp.size()));
     },
     {0},
     Outcome::EmptyAtlas},
    {"BmpClaimsTheLargestSize",
     [](const TestArchive& a) {
       const std::vector<uint8_t> bmp = Lying(Lying(OtherAtlasBmp(a), 18, INT_MAX), 22, INT_MIN);
       WritePicture(a.BasePath(), bmp, static_cast<int32_t>(bmp.size()));
     },
     {0},
     Outcome::EmptyAtlas},
    {"BmpPixelsBeyondItsEnd",
     [](const TestArchive& a) {
       const std::vector<uint8_t> bmp = Lying(OtherAtlasBmp(a), 10, INT_MAX - 8);
       WritePicture(a.BasePath(), bmp, static_cast<int32_t>(bmp.size()));
     },
     {0},
     Outcome::EmptyAtlas},
    {"BmpWithAHugeColourTable",
     [](const TestArchive& a) {
       std::vector<uint8_t> bmp = Lying(OtherAtlasBmp(a), 46, INT_MAX);
       bmp[28] = 8;  // 8 bits per pixel: the colour table counts
       WritePicture(a.BasePath(), bmp, static_cast<int32_t>(bmp.size()));
     },
     {0},
     Outcome::Either},
    {"BmpFileSizeAndImageSizeLie",
     [](const TestArchive& a) {
       const std::vector<uint8_t> bmp = Lying(Lying(OtherAtlasBmp(a), 2, INT_MAX), 34, INT_MAX);
       WritePicture(a.BasePath(), bmp, static_cast<int32_t>(bmp.size()));
     },
     {0},
     Outcome::PicturesShow},
};

void PrintTo(const HostileArchive& archive, std::ostream* out) {
  *out << archive.Name;
}

// The files of an archive as the system has them when the archive is named or replaced.
class ArchiveFilesOnDisk : public HostileScene {
 protected:
  // Names the archive with the frame and background pictures, as a host switching levels does.
  int32_t NameArchive(const std::string& base) {
    const TCanvasProperties record =
        CanvasRecord(base, "FRAME", "BACK", kWindowWidth, kWindowHeight, kViewLeft, kViewTop, 60, 40);
    return Kobu_CanvasSetProperties(canvas_, &record);
  }
};

class HostileArchives : public ArchiveFilesOnDisk, public ::testing::WithParamInterface<HostileArchive> {};

TEST_P(HostileArchives, AnswerWithTheirCodeAndTheSceneComesBack) {
  const HostileArchive& hostile = GetParam();
  const TestArchive other = OtherArchive(std::string("hostile-") + hostile.Name);
  hostile.Spoil(other);
  const std::vector<uint8_t> pictureFile = ReadFileBytes(PictureOf(other.BasePath()));

  const int32_t result = NameArchive(other.BasePath());
  EXPECT_TRUE(std::find(hostile.Accepted.begin(), hostile.Accepted.end(), result) != hostile.Accepted.end())
      << hostile.Name << " answered 0x" << std::hex << result;
  TakeMessageBoxes();
  const int32_t frame = Kobu_Update();
  EXPECT_TRUE(frame == 0 || frame == errUpdateFailed);
  if (hostile.Expected == Outcome::PicturesShow) {
    const WindowPixels window = ReadWindow(canvas_);
    EXPECT_EQ(window.At(2, 2), kOtherFrameBlue) << "the other archive's frame picture";
    EXPECT_EQ(window.At(kViewLeft + 2, kViewTop + 30), kOtherBackYellow) << "the other archive's background";
  }

  ASSERT_EQ(NameArchive(SceneArchive().BasePath()), 0) << "the good archive again";
  ExpectSceneIntact(std::string("back from ") + hostile.Name);
  if (hostile.Expected == Outcome::EmptyAtlas) {
    EXPECT_EQ(ReadFileBytes(PictureOf(other.BasePath())), pictureFile)
        << "a picture that was not read was written back";
  }
}

INSTANTIATE_TEST_SUITE_P(LyingFiles, HostileArchives, ::testing::ValuesIn(kArchives),
                         [](const ::testing::TestParamInfo<HostileArchive>& info) {
                           return std::string(info.param.Name);
                         });

// The atlas is written back into the picture file it was read from; where that file has gone,
// there is nothing to open for writing, and naming another archive fails.
TEST_F(ArchiveFilesOnDisk, APictureFileGoneBeforeTheWriteBackFailsTheSwitch) {
  const TestArchive other = OtherArchive("gone-before-write-back");
  ASSERT_EQ(NameArchive(other.BasePath()), 0);
  ASSERT_EQ(::unlink(PictureOf(other.BasePath()).c_str()), 0);

  EXPECT_EQ(NameArchive(SceneArchive().BasePath()), errFailed);
  EXPECT_FALSE(FileExists(PictureOf(other.BasePath()))) << "a picture file was made where none was left";

  ASSERT_EQ(NameArchive(SceneArchive().BasePath()), 0) << "the good archive again";
  EXPECT_FALSE(FileExists(PictureOf(other.BasePath())));
  ExpectSceneIntact("back from an archive whose picture file went");
}

// Archive files that are links to files not made yet: the pair is made where the links point,
// as for links to files that are there, and the links stay links.
struct LinkToNothing {
  const char* Name;
  const char* Suffix;  // the file of the pair that is a link
  bool WithDirectory;  // a good directory file beside a linked picture file
};

void PrintTo(const LinkToNothing& link, std::ostream* out) {
  *out << link.Name;
}

class ArchiveFileLinks : public ArchiveFilesOnDisk, public ::testing::WithParamInterface<LinkToNothing> {};

TEST_P(ArchiveFileLinks, AreFollowedToTheFileTheyName) {
  const LinkToNothing& link = GetParam();
  const std::string base = TempDir() + "/linked-" + link.Name;
  const std::string linkPath = base + link.Suffix,
                    target = TempDir() + "/link-target-" + link.Name + link.Suffix;
  if (link.WithDirectory)
    WriteFileBytes(DirectoryOf(base), ReadFileBytes(DirectoryOf(OtherArchive(link.Name).BasePath())));
  ASSERT_EQ(::symlink(target.c_str(), linkPath.c_str()), 0);

  TCanvasProperties record{};
  record.Flags = cpArchive;
  record.ArchivePath = base.c_str();
  EXPECT_EQ(Kobu_CanvasSetProperties(canvas_, &record), 0);

  struct stat info;
  ASSERT_EQ(::lstat(linkPath.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a file of its own";
  const std::vector<uint8_t> made = FileExists(target) ? ReadFileBytes(target) : std::vector<uint8_t>();
  const std::string magic = link.WithDirectory ? "KOBUKEEPERBMP-1000\r" : "ZAREVIDOZAZUV-1000\r";
  EXPECT_EQ(std::string(made.begin(), made.begin() + std::min(made.size(), magic.size())), magic)
      << "no file was made where the link points";
  if (!link.WithDirectory) {
    EXPECT_EQ(made.size(), 48u) << "a new directory is its header alone";
  }
  EXPECT_TRUE(FileExists(PictureOf(base)) && FileExists(DirectoryOf(base)));

  ASSERT_EQ(NameArchive(SceneArchive().BasePath()), 0) << "the good archive again";
  ExpectSceneIntact(std::string("back from ") + link.Name);
}

INSTANTIATE_TEST_SUITE_P(ToNothing, ArchiveFileLinks,
                         ::testing::Values(LinkToNothing{"PictureFile", ".bmpbk", true},
                                           LinkToNothing{"DirectoryFile", ".datbk", false}),
                         [](const ::testing::TestParamInfo<LinkToNothing>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace kobu::hostile
