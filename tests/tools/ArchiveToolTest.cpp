// kobu-archive run as a user runs it. What it writes is read back here independently (zlib
// and a reader of the 24-bit BMP files the tool writes), and what it refuses leaves no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixture/ArchiveFixture.h"
#include "tools/ProgramRun.h"

namespace kobu {
namespace {

using Bytes = std::vector<uint8_t>;
using Colours = std::vector<uint32_t>;  // red in the low byte, row by row from the top

// Unprivileged: run as a user that file permissions bind (root gives itself up for "nobody").
ProgramRun RunTool(const std::vector<std::string>& args, bool unprivileged = false) {
  return RunProgram(KOBU_ARCHIVE_TOOL, args, unprivileged);
}

// Any failure of stat counts as absent, so a path that can't be reached looks the same as one that
// was never written.
bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// Makes one level only and ignores mkdir's result: a folder that exists already is taken as it is,
// and a nested name such as "refusals/sub" needs its parent made first.
std::string Folder(const std::string& name) {
  const std::string folder = TempDir() + "/" + name;
  ::mkdir(folder.c_str(), 0755);
  return folder;
}

// Turns each colour into the samples the format asks for (one for grey, three for RGB, one more
// where there is alpha) and lets libpng write them. `colours` must hold width * height entries,
// since libpng reads that many from the buffer. The assertion needs a void function, and a failed
// one leaves only this helper: the test is marked as failed but goes on.
void WritePng(const std::string& path, int32_t width, int32_t height, const Colours& colours,
              uint32_t format) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<uint32_t>(width);
  image.height = static_cast<uint32_t>(height);
  image.format = format;
  const size_t channels = PNG_IMAGE_SAMPLE_CHANNELS(format);
  Bytes samples;
  for (uint32_t c : colours) {
    if (channels >= 3) {
      samples.push_back(static_cast<uint8_t>(c));
      samples.push_back(static_cast<uint8_t>(c >> 8));
      samples.push_back(static_cast<uint8_t>(c >> 16));
    } else {
      samples.push_back(static_cast<uint8_t>(c));  // grey: all three channels are equal
    }
    if (channels == 4 || channels == 2) samples.push_back(0x80);  // alpha, dropped when packed
  }
  // A row stride of 0 tells libpng that the rows follow each other without padding, which is how
  // the loop laid them out.
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, samples.data(), 0, nullptr)) << image.message;
}

// A PNG file read back with libpng, as colours.
Colours ReadPngColours(const std::string& path, int32_t& width, int32_t& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // A failed read returns no colours and leaves width and height untouched, so callers set both to
  // 0 beforehand.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Set between the two calls, this makes libpng convert whatever the file stores into three bytes
  // a pixel. It must also come before PNG_IMAGE_SIZE, which works out the buffer from the format.
  image.format = PNG_FORMAT_RGB;
  Bytes rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  width = static_cast<int32_t>(image.width);
  height = static_cast<int32_t>(image.height);
  Colours colours;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    colours.push_back(rgb[i] | rgb[i + 1] << 8 | rgb[i + 2] << 16);
  return colours;
}

// Reads four bytes, lowest first: 28 00 00 00 (hex) gives 40. `at` throws when the data is too
// short, which fails the test instead of reading past the end. The top byte is made unsigned
// before its shift, because a value of 0x80 or more would not fit an int.
int32_t Le32(const Bytes& b, size_t at) {
  return static_cast<int32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 |
                              static_cast<uint32_t>(b.at(at + 3)) << 24);
}

// A pair as the engine would find it: the entries in file order and the atlas colours.
struct ReadBack {
  std::vector<std::pair<std::string, TestRect>> Entries;
  int32_t Width = 0, Height = 0;
  Colours Atlas;
  // Row 0 is the top row, so with a width of 10 the pixel (3, 2) is element 23. Nothing is checked
  // here: a caller must first know that the point lies inside the atlas.
  uint32_t At(int32_t x, int32_t y) const { return Atlas[static_cast<size_t>(y) * Width + x]; }
};

// Parses both files of a pair and checks their fixed fields on the way. It uses EXPECT throughout
// because ASSERT can't be used in a function that returns a value, so a mismatch is recorded and
// the reading goes on.
ReadBack ReadPair(const std::string& base) {
  ReadBack pair;
  const Bytes directory = ReadFileBytes(base + ".datbk");
  EXPECT_EQ(std::string(directory.begin(), directory.begin() + 32),
            "ZAREVIDOZAZUV-1000\r" + std::string(13, ' '));
  const int32_t count = Le32(directory, 32);
  // The header takes 48 bytes and so does each entry: two entries make a file of 144 bytes, with
  // nothing after them.
  EXPECT_EQ(directory.size(), 48u + 48u * count);
  // Counting from 1 skips the header, which fills the first 48 bytes. Entry 1 has its name at byte
  // 48 and its rectangle at byte 80.
  for (int32_t i = 1; i <= count; ++i) {
    const char* name = reinterpret_cast<const char*>(directory.data() + 48 * i);
    // The name's 32 bytes must include a terminating zero, which leaves 31 for the id itself.
    EXPECT_LT(strnlen(name, 32), 32u);
    const size_t at = 48 * i + 32;
    pair.Entries.push_back(
        {std::string(name, strnlen(name, 32)), TestRect{Le32(directory, at), Le32(directory, at + 4),
                                                        Le32(directory, at + 8), Le32(directory, at + 12)}});
  }
  const Bytes picture = ReadFileBytes(base + ".bmpbk");
  EXPECT_EQ(std::string(picture.begin(), picture.begin() + 19), "KOBUKEEPERBMP-1000\r");
  // After the 19 bytes of signature come four bytes with the unpacked size, then the zlib stream
  // from byte 23 to the end of the file.
  Bytes bmp(static_cast<size_t>(Le32(picture, 19)));
  // `size` goes in as the room available and comes back as the bytes produced. A stream longer
  // than the recorded size makes uncompress fail, and a shorter one fails the comparison below, so
  // the recorded size must be exact.
  uLongf size = bmp.size();
  EXPECT_EQ(uncompress(bmp.data(), &size, picture.data() + 23, picture.size() - 23), Z_OK);
  EXPECT_EQ(size, bmp.size());
  EXPECT_EQ(bmp.at(0), 'B');
  // The offsets from here on are those of the BMP headers: the size of the info header at 14, the
  // bits per pixel at 28, width and height at 18 and 22, and the start of the pixels at 10.
  EXPECT_EQ(Le32(bmp, 14), 40);
  EXPECT_EQ(bmp.at(28), 24);
  pair.Width = Le32(bmp, 18);
  pair.Height = Le32(bmp, 22);  // bottom-up
  const int32_t offset = Le32(bmp, 10);
  // BMP rows are padded to a multiple of four bytes: a width of 17 needs 51 bytes and takes 52.
  const size_t stride = (static_cast<size_t>(pair.Width) * 3 + 3) & ~size_t{3};
  for (int32_t y = 0; y < pair.Height; ++y)
    for (int32_t x = 0; x < pair.Width; ++x) {
      // The file's last row is the top one: with a height of 3, y = 0 reads row 2 of the file.
      const size_t p = offset + stride * (pair.Height - 1 - y) + 3 * x;
      // A pixel is stored as blue, green, red, so the third byte goes into the low byte of the
      // colour.
      pair.Atlas.push_back(bmp.at(p + 2) | bmp.at(p + 1) << 8 | bmp.at(p) << 16);
    }
  return pair;
}

// Repeatable colours that differ from pixel to pixel, so a shifted or swapped row shows up. Seed 1
// starts with 0x3779B1, then 0x3817E8. The arithmetic is unsigned and may wrap; the mask keeps 24
// bits.
Colours Pattern(int32_t width, int32_t height, uint32_t seed) {
  Colours colours;
  for (int32_t i = 0; i < width * height; ++i)
    colours.push_back((seed * 2654435761u + i * 40503u) & 0xFFFFFF);
  return colours;
}

// Right and Bottom are exclusive, so rectangles that only touch don't overlap: one ending at 2 and
// one starting at 2 share no column.
bool Overlap(const TestRect& a, const TestRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// A picture to pack and the id it is expected to get.
struct Source {
  std::string Id;
  int32_t Width, Height;
  Colours Pixels;
};

TEST(ArchiveTool, PacksBmpAndPngPicturesIntoOneAtlasWithoutOverlaps) {
  const std::string dir = Folder("pack");
  // The lines below refer to these by position, so their order matters. GREY gets its pixels
  // afterwards.
  std::vector<Source> sources = {
      {"WIDE", 17, 3, Pattern(17, 3, 1)}, {"TALL", 2, 11, Pattern(2, 11, 2)}, {"DOT", 1, 1, {0x123456}},
      {"SQUARE", 6, 6, Pattern(6, 6, 3)}, {"CUSTOM", 4, 5, Pattern(4, 5, 4)}, {"GREY", 3, 2, {}},
      {"RGBA", 5, 2, Pattern(5, 2, 5)},
  };
  // Six values for the 3 by 2 GREY picture. The channels are equal because WritePng stores just
  // the low byte of a grey colour.
  for (uint32_t v : {0u, 40u, 80u, 120u, 160u, 255u}) sources[5].Pixels.push_back(v | v << 8 | v << 16);
  WriteFileBytes(dir + "/wide.bmp", MakeBmp24(17, 3, sources[0].Pixels));
  WriteFileBytes(dir + "/Tall.BMP", MakeBmp24(2, 11, sources[1].Pixels));
  WritePng(dir + "/dot.png", 1, 1, sources[2].Pixels, PNG_FORMAT_RGB);
  WritePng(dir + "/square.picture.png", 6, 6, sources[3].Pixels, PNG_FORMAT_RGB);
  WriteFileBytes(dir + "/any name.bmp", MakeBmp24(4, 5, sources[4].Pixels));
  WritePng(dir + "/grey.png", 3, 2, sources[5].Pixels, PNG_FORMAT_GRAY);
  // Every pixel is written half transparent, yet the colours are expected back unchanged, so
  // blending with a background would fail here.
  WritePng(dir + "/rgba.png", 5, 2, sources[6].Pixels, PNG_FORMAT_RGBA);
  sources[3].Id = "SQUARE.PICTURE";  // only the last extension goes

  const std::string base = dir + "/atlas";
  const ProgramRun run = RunTool({"pack", base, dir + "/wide.bmp", dir + "/Tall.BMP", dir + "/dot.png",
                                  dir + "/square.picture.png", "--id", "custom=" + dir + "/any name.bmp",
                                  dir + "/grey.png", dir + "/rgba.png"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  const ReadBack pair = ReadPair(base);
  ASSERT_EQ(pair.Entries.size(), sources.size());
  // The map would hide an id listed twice. The entry count checked above and the lookup of every
  // source below together show that each id is there exactly once and no other is.
  std::map<std::string, TestRect> rects(pair.Entries.begin(), pair.Entries.end());
  for (const Source& source : sources) {
    SCOPED_TRACE(source.Id);
    ASSERT_EQ(rects.count(source.Id), 1u);
    const TestRect r = rects[source.Id];
    ASSERT_EQ(r.Right - r.Left, source.Width);
    ASSERT_EQ(r.Bottom - r.Top, source.Height);
    // This has to stop the test when it fails, because the loop below reads the atlas through the
    // unchecked At.
    ASSERT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= pair.Width && r.Bottom <= pair.Height);
    for (int32_t y = 0; y < source.Height; ++y)
      for (int32_t x = 0; x < source.Width; ++x)
        EXPECT_EQ(pair.At(r.Left + x, r.Top + y), source.Pixels[y * source.Width + x]) << x << "," << y;
    for (const auto& [other, otherRect] : rects)
      if (other != source.Id) {
        EXPECT_FALSE(Overlap(r, otherRect)) << other;
      }
  }
}

TEST(ArchiveTool, ListsEachIdWithItsRectangle) {
  const std::string dir = Folder("list");
  WriteFileBytes(dir + "/a.bmp", MakeBmp24(3, 2, Pattern(3, 2, 7)));
  WriteFileBytes(dir + "/b.bmp", MakeBmp24(1, 4, Pattern(1, 4, 8)));
  ASSERT_EQ(RunTool({"pack", dir + "/atlas", dir + "/a.bmp", dir + "/b.bmp"}).Exit, 0);
  const ProgramRun run = RunTool({"list", dir + "/atlas"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  // The expected text comes from the directory as read back, in file order, so the test fixes the
  // output format but not where the packer places pictures.
  std::ostringstream expected;
  for (const auto& [id, r] : ReadPair(dir + "/atlas").Entries)
    expected << id << '\t' << r.Left << '\t' << r.Top << '\t' << r.Right << '\t' << r.Bottom << '\n';
  EXPECT_EQ(run.Out, expected.str());
  // The ids are spelled out here because the comparison above would also hold if both sides lacked
  // them.
  EXPECT_NE(run.Out.find("A\t"), std::string::npos);
  EXPECT_NE(run.Out.find("B\t"), std::string::npos);
}

TEST(ArchiveTool, TakesFileNamesThatLookLikeOptionsAfterADoubleDash) {
  const std::string dir = Folder("dashes");
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  // The argument itself must begin with a dash, which a full path would not, so the tool has to
  // run inside the folder.
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  WriteFileBytes(dir + "/-odd.bmp", MakeBmp24(2, 1, {0xFF, 0xFF00}));
  const ProgramRun refused = RunTool({"pack", dir + "/atlas", "-odd.bmp"});
  const ProgramRun run = RunTool({"pack", dir + "/atlas", "--", "-odd.bmp"});
  // The old folder is restored before any check of the results, so that a failing ASSERT can't
  // leave later tests in the wrong one.
  EXPECT_EQ(::chdir(previous), 0);
  EXPECT_NE(refused.Exit, 0);
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(ReadPair(dir + "/atlas").Entries.at(0).first, "-ODD");
}

TEST(ArchiveTool, ListsAnArchiveWrittenByAnotherTool) {
  TestArchive archive("foreign");
  archive.AddSolid("ONE", 2, 2, 0xFF).AddSolid("Two", 3, 1, 0xFF00);
  const std::string base = archive.Write();
  const ProgramRun run = RunTool({"list", base});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  // The id "Two" keeps its case: the listing shows ids as they are stored. Its rectangle starts at
  // 3 rather than 2 because the fixture leaves a column between pictures.
  EXPECT_EQ(run.Out, "ONE\t0\t0\t2\t2\nTwo\t3\t0\t6\t1\n");
}

TEST(ArchiveTool, ExtractsOnePictureAsPng) {
  TestArchive archive("extract");
  const Colours pattern = Pattern(4, 3, 9);
  // The wanted picture lies between two others, so a wrong offset would bring in their colours or
  // the gap.
  archive.AddSolid("LEFT", 2, 3, 0x0000FF).Add("MIDDLE", 4, 3, pattern).AddSolid("RIGHT", 1, 1, 0xFF0000);
  const std::string base = archive.Write();
  const std::string out = TempDir() + "/middle.png";
  const ProgramRun run = RunTool({"extract", base, "middle", out});  // ids are upper-cased as the engine does
  ASSERT_EQ(run.Exit, 0) << run.Err;
  int32_t width = 0, height = 0;
  EXPECT_EQ(ReadPngColours(out, width, height), pattern);
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 3);
}

TEST(ArchiveTool, ExtractRefusesUnknownIdsAndMissingArchives) {
  TestArchive archive("extract-refusals");
  const std::string base = archive.AddSolid("ONLY", 1, 1, 0).Write();
  const std::string out = TempDir() + "/never.png";
  const std::string missing = TempDir() + "/no-such-archive";
  // An unknown id, a missing archive for each command, and an extract without its last two
  // arguments. All of them must fail with a message.
  for (const auto& args : std::vector<std::vector<std::string>>{{"extract", base, "OTHER", out},
                                                                {"extract", missing, "ONLY", out},
                                                                {"list", missing},
                                                                {"extract", base}}) {
    // The list case has only two arguments, hence the test before args[2] is read.
    SCOPED_TRACE(args[1] + " " + (args.size() > 2 ? args[2] : ""));
    const ProgramRun run = RunTool(args);
    EXPECT_NE(run.Exit, 0);
    EXPECT_FALSE(run.Err.empty());
  }
  EXPECT_FALSE(Exists(out));
  // Trying to open a missing archive must not create it either.
  EXPECT_FALSE(Exists(missing + ".bmpbk"));
  EXPECT_FALSE(Exists(missing + ".datbk"));
}

// A folder of its own under /tmp that every user may enter, for runs as another user.
std::string SharedFolder(const char* name) {
  std::string path = std::string("/tmp/kobu-") + name + "-XXXXXX";
  // mkdtemp fills in the X's in place and makes a folder only its owner can enter, so the mode is
  // widened afterwards. An empty result means failure, which the caller must check.
  if (::mkdtemp(path.data()) == nullptr) return "";
  ::chmod(path.c_str(), 0777);
  return path;
}

// An archive its user may only read (installed with a game, or another user's) is listed and
// its pictures are extracted as any other.
TEST(ArchiveTool, InspectsAnArchiveItsUserMayOnlyRead) {
  TestArchive archive("read-only-source");
  const Colours pattern = Pattern(3, 2, 5);
  const std::string made = archive.Add("PATTERN", 3, 2, pattern).AddSolid("DOT", 1, 1, 0xFF).Write();
  const std::string folder = SharedFolder("read-only-archive"), out = SharedFolder("read-only-out");
  ASSERT_FALSE(folder.empty() || out.empty());
  const std::string base = folder + "/atlas";
  // The files are copied and made read-only first and the folder last, since nothing can be
  // created in it once its write permission is gone.
  for (const char* suffix : {".bmpbk", ".datbk"}) {
    WriteFileBytes(base + suffix, ReadFileBytes(made + suffix));
    ::chmod((base + suffix).c_str(), 0444);
  }
  ::chmod(folder.c_str(), 0555);
  const Bytes picture = ReadFileBytes(base + ".bmpbk"), directory = ReadFileBytes(base + ".datbk");

  // Run without privileges, because root is not held back by the permission bits and the test
  // would prove nothing.
  const ProgramRun list = RunTool({"list", base}, true);
  EXPECT_EQ(list.Exit, 0) << list.Err;
  EXPECT_EQ(list.Out, "PATTERN\t0\t0\t3\t2\nDOT\t4\t0\t5\t1\n");
  const ProgramRun extract = RunTool({"extract", base, "pattern", out + "/pattern.png"}, true);
  EXPECT_EQ(extract.Exit, 0) << extract.Err;
  int32_t width = 0, height = 0;
  EXPECT_EQ(ReadPngColours(out + "/pattern.png", width, height), pattern);
  EXPECT_EQ(ReadFileBytes(base + ".bmpbk"), picture);
  EXPECT_EQ(ReadFileBytes(base + ".datbk"), directory);

  ::chmod(folder.c_str(), 0755);
  // Deleting a file needs write permission on its folder, which the chmod above gives back, and
  // rmdir only removes folders that are empty.
  for (const std::string& path : {base + ".bmpbk", base + ".datbk", out + "/pattern.png"})
    ::unlink(path.c_str());
  ::rmdir(folder.c_str());
  ::rmdir(out.c_str());
}

// Every refused pack names the problem on stderr and writes no file at all.
TEST(ArchiveTool, RefusesBadInputWithoutWritingAnything) {
  const std::string dir = Folder("refusals");
  // Both names give the id GOOD once folder and extension are dropped and the case is raised, so
  // packing them together is a clash.
  const std::string good = dir + "/good.bmp", other = dir + "/sub/GOOD.png";
  Folder("refusals/sub");
  WriteFileBytes(good, MakeBmp24(2, 2, Pattern(2, 2, 1)));
  WritePng(other, 1, 1, {0xFF}, PNG_FORMAT_RGB);
  // One character more than fits; the name of 31 made below is the longest allowed and is packed
  // at the end.
  const std::string longName = dir + "/" + std::string(32, 'x') + ".bmp";
  WriteFileBytes(longName, MakeBmp24(1, 1, {0}));
  WriteFileBytes(dir + "/" + std::string(31, 'y') + ".bmp", MakeBmp24(1, 1, {0}));
  WriteFileBytes(dir + "/text.bmp", {'h', 'e', 'l', 'l', 'o'});
  Bytes cut = MakeBmp24(4, 4, Pattern(4, 4, 2));
  // Four rows of 12 bytes make 48 bytes of pixels, of which 38 remain.
  cut.resize(cut.size() - 10);
  WriteFileBytes(dir + "/cut.bmp", cut);
  WriteFileBytes(dir + "/__private.bmp", MakeBmp24(1, 1, {0}));
  const std::string base = dir + "/atlas";
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    // Text that must appear somewhere in the error output, such as the name of the file or option
    // at fault.
    const char* Says;
  } cases[] = {
      {"an id of 32 characters", {"pack", base, good, longName}, "31"},
      {"an --id of 32 characters", {"pack", base, "--id", std::string(32, 'Z') + "=" + good}, "31"},
      {"the same id twice", {"pack", base, good, other}, "twice"},
      {"the same --id twice", {"pack", base, "--id", "x=" + good, "--id", "X=" + other}, "twice"},
      {"not a picture", {"pack", base, good, dir + "/text.bmp"}, "text.bmp"},
      {"a truncated BMP", {"pack", base, good, dir + "/cut.bmp"}, "cut.bmp"},
      {"a missing file", {"pack", base, good, dir + "/absent.png"}, "absent.png"},
      {"the reserved id", {"pack", base, dir + "/__private.bmp"}, "reserved"},
      {"no pictures", {"pack", base}, "picture"},
      {"a bad --id", {"pack", base, "--id", "NOFILE"}, "NAME=FILE"},
      {"an unknown option", {"pack", "--fast", base, good}, "--fast"},
      {"an unknown command", {"unpack", base}, "unpack"},
      {"a folder that does not exist", {"pack", dir + "/none/atlas", good}, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ProgramRun run = RunTool(c.Args);
    EXPECT_NE(run.Exit, 0);
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    // Most cases share this base, so a file left behind by one of them would show up here at once.
    EXPECT_FALSE(Exists(base + ".bmpbk"));
    EXPECT_FALSE(Exists(base + ".datbk"));
  }
  // 31 characters are fine.
  EXPECT_EQ(RunTool({"pack", base, dir + "/" + std::string(31, 'y') + ".bmp"}).Exit, 0);
  EXPECT_EQ(ReadPair(base).Entries.at(0).first, std::string(31, 'Y'));
}

TEST(ArchiveTool, ReplacesAnExistingPairOnlyWithForce) {
  const std::string dir = Folder("force");
  const std::string first = dir + "/first.bmp", second = dir + "/second.bmp";
  WriteFileBytes(first, MakeBmp24(2, 2, Pattern(2, 2, 1)));
  WriteFileBytes(second, MakeBmp24(3, 1, Pattern(3, 1, 2)));
  const std::string base = dir + "/atlas";
  ASSERT_EQ(RunTool({"pack", base, first}).Exit, 0);
  // The bytes are kept so that the refused run can be shown to have changed neither file.
  const Bytes picture = ReadFileBytes(base + ".bmpbk"), directory = ReadFileBytes(base + ".datbk");

  const ProgramRun refused = RunTool({"pack", base, second});
  EXPECT_NE(refused.Exit, 0);
  EXPECT_NE(refused.Err.find("--force"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(base + ".bmpbk"), picture);
  EXPECT_EQ(ReadFileBytes(base + ".datbk"), directory);

  // A lone directory file counts as an existing pair too.
  ::unlink((base + ".bmpbk").c_str());
  EXPECT_NE(RunTool({"pack", base, second}).Exit, 0);
  EXPECT_FALSE(Exists(base + ".bmpbk"));

  // Only the directory file is left at this point, so the forced run has to cope with half a pair.
  ASSERT_EQ(RunTool({"pack", "--force", base, second}).Exit, 0);
  const ReadBack pair = ReadPair(base);
  // The new pair replaces the old one and is not merged with it: FIRST is gone.
  ASSERT_EQ(pair.Entries.size(), 1u);
  EXPECT_EQ(pair.Entries[0].first, "SECOND");
}

// A pair held by a keeper (its directory file locked) is not replaced, not even with --force.
TEST(ArchiveTool, LeavesAPairThatAKeeperHolds) {
  const std::string dir = Folder("held");
  const std::string file = dir + "/pic.bmp";
  WriteFileBytes(file, MakeBmp24(2, 2, Pattern(2, 2, 3)));
  const std::string base = dir + "/atlas";
  ASSERT_EQ(RunTool({"pack", base, file}).Exit, 0);
  const Bytes picture = ReadFileBytes(base + ".bmpbk");
  const int held = ::open((base + ".datbk").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  // The lock belongs to this open file, so it conflicts with one the tool takes through its own
  // open, and it lasts until the descriptor is closed after the run. LOCK_NB makes the test fail
  // instead of waiting if the file is locked already.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  // The extra MORE entry makes a wrongly accepted run visible: the directory would then hold two
  // entries where the last check expects one.
  const ProgramRun run = RunTool({"pack", "--force", base, file, "--id", "MORE=" + file});
  ::close(held);
  EXPECT_NE(run.Exit, 0);
  EXPECT_NE(run.Err.find("in use"), std::string::npos) << run.Err;
  EXPECT_EQ(ReadFileBytes(base + ".bmpbk"), picture);
  EXPECT_EQ(ReadPair(base).Entries.size(), 1u);
}

}  // namespace
}  // namespace kobu
