// kobu-archive: makes and inspects image archives, which the engine itself only reads.
//   pack [--force] BASE FILE... [--id NAME=FILE]...   BMP and PNG pictures into a new pair
//   list BASE                                         each id with its rectangle
//   extract BASE ID OUT.png                           one picture as a PNG file
// Everything is checked before the first byte is written, so a refused pack writes nothing.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "imagestore/bkbitmap2.h"
#include "imagestore/bmpkeep.h"
#include "platform/BmpCodec.h"
#include "platform/PngCodec.h"
#include "platform/Surface.h"

namespace kobu {
namespace {

// The refusal in CheckIds spells this number out in its text, so the two change together.
constexpr size_t kMaxIdLength = 31;

// A refusal of the user's input: reported as it stands, with exit code 1.
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A command line that cannot be followed: main adds the usage and exits with 2. It is a sibling of
// ToolError, not a kind of it, and main must catch it before std::exception or it would end in
// exit code 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr const char* kUsage =
    "usage: kobu-archive pack [--force] BASE FILE... [--id NAME=FILE]...\n"
    "       kobu-archive list BASE\n"
    "       kobu-archive extract BASE ID OUT.png\n"
    "Pictures are BMP or PNG files; an image id is the file name without its extension,\n"
    "upper-cased, or NAME of --id. BASE names BASE.bmpbk and BASE.datbk.\n";

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// An empty file gives an empty vector and no error; ReadPicture then refuses it as neither format.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot read " + path);
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw ToolError("cannot read " + path);
  return bytes;
}

// The first bytes choose the decoder, not the extension, so a PNG named x.bmp still loads. What a
// decoder throws is rethrown as ToolError with the path in front, so the user sees which of many
// files was refused.
Bitmap ReadPicture(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  try {
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ReadBmp(bytes);
    if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
      return ReadPng(path);
  } catch (const std::exception& error) {
    throw ToolError(path + ": " + error.what());
  }
  throw ToolError(path + " is neither a BMP nor a PNG picture");
}

// "art/photo.old.png" gives PHOTO.OLD, since only the last extension goes. A leading dot is kept
// as part of the name. Without a slash, npos + 1 wraps to 0 and the whole path is the name.
std::string IdFromFileName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return UpperCaseId(name);
}

// Filled in stages: ParsePack sets Id and Path, Pack reads Pixels, and PlacePictures sets Area,
// for which it needs the size of every picture.
struct Picture {
  std::string Id;
  std::string Path;
  Bitmap Pixels;
  Rect Area;  // where it lies in the atlas
};

struct PackRequest {
  bool Force = false;
  std::string Base;
  std::vector<Picture> Pictures;
};

// The first argument that is no option is BASE, the later ones are pictures; options may stand
// between them. After "--" even a name that starts with a dash is a file, and a lone "-" is one
// anywhere. Pictures keep the order of the command line, whether named by --id or not.
PackRequest ParsePack(const std::vector<std::string>& args) {
  PackRequest request;
  std::vector<std::pair<std::string, std::string>> named;  // id, file
  bool options = true;                                     // until "--"
  auto positional = [&](const std::string& arg) {
    if (request.Base.empty())
      request.Base = arg;
    else
      named.emplace_back(IdFromFileName(arg), arg);
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "--") {
      options = false;
    } else if (!options) {
      positional(arg);
    } else if (arg == "--force") {
      request.Force = true;
    } else if (arg == "--id" || arg.rfind("--id=", 0) == 0) {
      // The separate form consumes the next argument through ++i. If there is none, the value is
      // empty and fails the check for "=" below.
      std::string value = arg == "--id" ? (i + 1 < args.size() ? args[++i] : "") : arg.substr(5);
      // The first "=" splits, so a file name may hold more of them: "A=b=c.png" is id A and file
      // b=c.png.
      const size_t equals = value.find('=');
      if (equals == std::string::npos || equals == 0 || equals + 1 == value.size())
        throw UsageError("--id takes NAME=FILE");
      named.emplace_back(UpperCaseId(value.substr(0, equals)), value.substr(equals + 1));
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option " + arg);
    } else {
      positional(arg);
    }
  }
  if (request.Base.empty()) throw UsageError("pack needs BASE");
  if (named.empty()) throw UsageError("pack needs at least one picture");
  for (auto& [id, file] : named) request.Pictures.push_back({id, file, Bitmap(), Rect{}});
  return request;
}

// Ids arrive here already upper-cased, so a.bmp and A.png count as the same id given twice.
void CheckIds(const std::vector<Picture>& pictures) {
  std::set<std::string> seen;
  for (const Picture& picture : pictures) {
    const std::string& id = picture.Id;
    if (id.empty()) throw ToolError("the picture " + picture.Path + " has an empty image id");
    if (id.size() > kMaxIdLength)
      throw ToolError("the image id " + id + " (" + picture.Path + ") is longer than 31 characters");
    if (id.find('\0') != std::string::npos)
      throw ToolError("the image id of " + picture.Path + " holds a zero byte");
    if (id == kPrivateImageId) throw ToolError("the image id " + id + " is reserved");
    if (!seen.insert(id).second) throw ToolError("the image id " + id + " is given twice");
  }
}

// Shelves: the pictures, highest first, left to right in rows about as wide as the atlas would
// be if it were square. No two rectangles overlap.
Size PlacePictures(std::vector<Picture>& pictures) {
  uint64_t area = 0;
  int32_t widest = 0;
  for (const Picture& p : pictures) {
    area += static_cast<uint64_t>(p.Pixels.Width()) * p.Pixels.Height();
    widest = std::max(widest, p.Pixels.Width());
  }
  // Never narrower than the widest picture, so each one fits on an empty shelf. Pictures of 7x25,
  // 30x20, 12x9 and 1x1 cover 884 pixels; the root rounds up to 30, which is also the widest.
  const int64_t target = std::max<int64_t>(widest, static_cast<int64_t>(std::ceil(std::sqrt(double(area)))));
  const int32_t shelfWidth = static_cast<int32_t>(std::min<int64_t>(target, kMaxBmpSide));
  std::vector<Picture*> order;
  for (Picture& p : pictures) order.push_back(&p);
  // Pointers are sorted, so the caller's vector keeps its order and the archive entries follow the
  // command line. With heights falling, the first picture on a shelf sets its height.
  std::stable_sort(order.begin(), order.end(), [](const Picture* a, const Picture* b) {
    return a->Pixels.Height() > b->Pixels.Height();
  });
  // The sums are kept in 64 bits so that the height check below comes before any narrowing to 32.
  int64_t x = 0, y = 0, shelfHeight = 0, width = 0;
  for (Picture* p : order) {
    // Without x > 0, a picture wider than the shelf would open a new shelf even when the current
    // one is empty.
    if (x > 0 && x + p->Pixels.Width() > shelfWidth) {
      y += shelfHeight;
      x = 0;
      shelfHeight = 0;
    }
    if (y + p->Pixels.Height() > kMaxBmpSide) throw ToolError("the pictures do not fit one atlas");
    // Right and bottom are exclusive: the next picture on the shelf starts at this one's right
    // edge.
    p->Area = Rect{static_cast<int32_t>(x), static_cast<int32_t>(y),
                   static_cast<int32_t>(x + p->Pixels.Width()), static_cast<int32_t>(y + p->Pixels.Height())};
    x += p->Pixels.Width();
    shelfHeight = std::max<int64_t>(shelfHeight, p->Pixels.Height());
    width = std::max(width, x);
  }
  // The width is that of the fullest shelf, not the target. The last shelf is not yet in y, so its
  // height is added here.
  return {static_cast<int32_t>(width), static_cast<int32_t>(y + shelfHeight)};
}

// The refusals that need no decoding come first: ids, then an existing pair, where one file of the
// two is enough to refuse. The pictures must all be read before they can be placed, and
// WriteArchive comes last.
int Pack(const std::vector<std::string>& args) {
  PackRequest request = ParsePack(args);
  CheckIds(request.Pictures);
  const std::string bmpFile = request.Base + ".bmpbk", datFile = request.Base + ".datbk";
  if (!request.Force && (Exists(bmpFile) || Exists(datFile)))
    throw ToolError("an archive exists at " + request.Base + " (--force replaces it)");
  for (Picture& picture : request.Pictures) picture.Pixels = ReadPicture(picture.Path);
  const Size size = PlacePictures(request.Pictures);
  Bitmap atlas(size.Width, size.Height);
  // Shelves leave gaps beside and below shorter pictures; the fill gives those pixels a defined
  // colour before the copies.
  atlas.Canvas().SetBrushColour(kBlack);
  atlas.Canvas().FillRect(atlas.Bounds());
  std::vector<ArchiveEntry> entries;
  for (const Picture& picture : request.Pictures) {
    atlas.Canvas().CopyRect(picture.Area, picture.Pixels, picture.Pixels.Bounds());
    entries.push_back({picture.Id, picture.Area});
  }
  WriteArchive(request.Base, atlas, entries);
  return 0;
}

// Opens an existing pair only, for reading: list and extract change no file, so a pair that
// may only be read is inspected as any other.
std::unique_ptr<TZUZIdidad> OpenExistingArchive(const std::string& base) {
  for (const char* suffix : {".bmpbk", ".datbk"})
    if (!Exists(base + suffix))
      throw ToolError("no archive at " + base + " (" + base + suffix + " is missing)");
  return std::make_unique<TZUZIdidad>(base, TZUZIdidad::ForReading{});
}

// One line per picture, tab-separated: id, left, top, right, bottom.
int List(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError("list takes BASE");
  auto keeper = OpenExistingArchive(args[0]);
  for (const ArchiveEntry& entry : keeper->Entries()) {
    std::printf("%s\t%d\t%d\t%d\t%d\n", entry.Name.c_str(), entry.Area.Left, entry.Area.Top, entry.Area.Right,
                entry.Area.Bottom);
  }
  // Output is buffered, so a failed write may only surface at this flush; it then becomes exit
  // code 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// The id is upper-cased as it was when packed, so any case finds it. An unknown id or an empty
// rectangle is refused before the atlas is decoded.
int Extract(const std::vector<std::string>& args) {
  if (args.size() != 3) throw UsageError("extract takes BASE ID OUT.png");
  auto keeper = OpenExistingArchive(args[0]);
  const std::string id = UpperCaseId(args[1]);
  // Index 0 stands for an id that is not found.
  if (keeper->IndexOfID(id) == 0) throw ToolError("the archive has no picture " + id);
  Rect area;
  keeper->GetImageRect(id, area);
  if (area.IsEmpty()) throw ToolError("the picture " + id + " has no pixels");
  keeper->LoadAtlas();
  // A failed decode is seen through Loaded(), which must be tested before Atlas() is dereferenced.
  if (!keeper->Loaded()) throw ToolError("the atlas of " + args[0] + " cannot be decoded");
  Bitmap picture(area.Width(), area.Height());
  picture.Canvas().CopyRect(picture.Bounds(), *keeper->Atlas(), area);
  WritePng(picture, args[2]);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  // The empty message makes main print the usage alone, without a complaint line above it.
  if (args.empty()) throw UsageError("");
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "pack") return Pack(rest);
  if (args[0] == "list") return List(rest);
  if (args[0] == "extract") return Extract(rest);
  throw UsageError("unknown command " + args[0]);
}

}  // namespace
}  // namespace kobu

int main(int argc, char** argv) {
  try {
    // The program name is dropped here, so args[0] in Run is the command.
    return kobu::Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const kobu::UsageError& error) {
    if (error.what()[0]) std::fprintf(stderr, "kobu-archive: %s\n", error.what());
    std::fputs(kobu::kUsage, stderr);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kobu-archive: %s\n", error.what());
    return 1;
  }
}
