// The image archive on any pair of files: the directory bytes and the picture bytes are
// written to a scratch folder, then the pair is opened, looked up, loaded, drawn from and
// saved, as a canvas's properties would do. Whatever the files hold, each step succeeds or
// fails with an exception; a loaded atlas that is saved reads back pixel for pixel.
//
// Input: one byte of choices, the directory's length (2 bytes) and bytes, then the picture.
// The picture bytes are the whole picture file, or (to reach the BMP reader through the
// archive) a BMP that the target compresses behind the picture file's header, with its own
// length or a length from the input, whole or cut short.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "imagestore/bkbitmap2.h"
#include "imagestore/bmpkeep.h"
#include "kobuvideo/headless.h"
#include "kobuvideo/platform.h"
#include "platform/Bitmap.h"
#include "platform/Surface.h"

namespace {

using kobu::fuzz::ByteReader;
using kobu::fuzz::Require;

constexpr int64_t kMostCopiedPixels = int64_t{1} << 20;  // larger pictures are not copied whole
constexpr size_t kMostHandles = 8;

enum Choice : uint8_t {
  kRawPictureFile = 1,
  kLengthFromInput = 2,
  kCutStreamShort = 4,
  kSaveAndReload = 8,
};

std::vector<uint8_t> PictureFile(ByteReader& in, uint8_t choices) {
  if (choices & kRawPictureFile) return in.Rest();
  const uint32_t givenLength = (choices & kLengthFromInput) ? in.Le32() : 0;
  const std::vector<uint8_t> bmp = in.Rest();
  std::vector<uint8_t> stream = kobu::fuzz::Compress(bmp);
  if (choices & kCutStreamShort) stream.resize(stream.size() / 2);
  const uint32_t length = (choices & kLengthFromInput) ? givenLength : static_cast<uint32_t>(bmp.size());
  std::vector<uint8_t> file(reinterpret_cast<const uint8_t*>("KOBUKEEPERBMP-1000\r"),
                            reinterpret_cast<const uint8_t*>("KOBUKEEPERBMP-1000\r") + 19);
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(length >> (8 * i)));
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

int64_t AreaOf(const kobu::Rect& r) {
  return (int64_t{r.Right} - r.Left) * (int64_t{r.Bottom} - r.Top);
}

// Draws from the handle as the renderer and the hit test do: a frame of it stretched onto a
// small picture, a pixel test, and (when small) a stand-alone copy.
void UseHandle(kobu::TBitmap2& handle, ByteReader& in) {
  kobu::Bitmap target(16, 16);
  const kobu::Rect source{kobu::fuzz::HostNumber(in, 64), kobu::fuzz::HostNumber(in, 64),
                          kobu::fuzz::HostNumber(in, 64), kobu::fuzz::HostNumber(in, 64)};
  handle.Draw(target.Bounds(), target.Canvas(), source);
  handle.IsTransparentAt(kobu::fuzz::HostNumber(in, 64), kobu::fuzz::HostNumber(in, 64));
  handle.GetWidth();
  const kobu::Rect& area = handle.ImageRect();
  if (area.Left <= area.Right && area.Top <= area.Bottom && AreaOf(area) <= kMostCopiedPixels) {
    handle.GetBitmap();
    handle.ReleaseCopy();
  }
}

void LookUpAndDraw(kobu::TZUZIdidad& archive, ByteReader& in) {
  archive.Count();
  const std::vector<kobu::ArchiveEntry> entries = archive.Entries();
  size_t handles = 0;
  for (const kobu::ArchiveEntry& entry : entries) {
    const int32_t index = archive.IndexOfID(entry.Name);
    Require(index >= 0 && index <= archive.Count(), "a lookup answered an index outside the directory");
    // Handles upper-case their id, and the reserved id names a picture of the handle's own.
    if (index == 0 || handles == kMostHandles || kobu::UpperCaseId(entry.Name) != entry.Name ||
        entry.Name == kobu::kPrivateImageId)
      continue;
    kobu::Rect rect;
    archive.GetImageRect(entry.Name, rect);
    ++handles;
    try {
      kobu::TBitmap2 handle(entry.Name);
      Require(handle.ImageRect() == rect, "a handle holds another rectangle than its directory entry");
      UseHandle(handle, in);
    } catch (const std::exception&) {
    }
  }
  try {
    // Directory names hold at most 31 characters, so this id is in no directory: it shows its
    // message box and fails.
    kobu::TBitmap2 unknown("NO SUCH PICTURE IN ANY DIRECTORY AT ALL");
    Require(false, "a handle was made for an id the directory does not hold");
  } catch (const std::exception&) {
  }
  char boxes[256];
  KobuHeadless_TakeMessageBoxes(boxes, sizeof boxes);
}

// A loaded atlas written back and read again is the same picture.
void SaveAndReload(const std::string& base) {
  const kobu::Bitmap* atlas = kobu::ImageArchive->Atlas();
  if (!kobu::ImageArchive->Loaded() || atlas == nullptr ||
      int64_t{atlas->Width()} * atlas->Height() > kMostCopiedPixels)
    return;
  const kobu::Bitmap before = *atlas;
  kobu::ImageArchive->SaveAtlas();
  kobu::ImageArchive.reset();
  kobu::SwitchImageArchive(base);
  const kobu::Bitmap* after = kobu::ImageArchive->Atlas();
  Require(kobu::ImageArchive->Loaded() && after != nullptr, "a saved atlas does not load again");
  Require(after->Width() == before.Width() && after->Height() == before.Height(),
          "a saved atlas loads again with another size");
  Require(std::memcmp(after->Data(), before.Data(),
                      sizeof(kobu::Pixel) * static_cast<size_t>(before.Width()) * before.Height()) == 0,
          "a saved atlas loads again with other pixels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = KobuPlatform_SelectBackend(KOBU_BACKEND_HEADLESS) == 0;
  Require(started, "the headless backend did not start");
  ByteReader in(std::span<const uint8_t>(data, size));
  const uint8_t choices = in.Byte();
  const std::vector<uint8_t> directory = in.Bytes(in.Le16());
  const uint8_t drawing = in.Byte();  // how many bytes of drawing choices follow
  const std::vector<uint8_t> draws = in.Bytes(drawing);
  const std::vector<uint8_t> picture = PictureFile(in, choices);

  const std::string base = kobu::fuzz::ScratchDir() + "/pair";
  kobu::ImageArchive.reset();
  kobu::fuzz::WriteFile(base + ".datbk", directory);
  kobu::fuzz::WriteFile(base + ".bmpbk", picture);
  try {
    kobu::SwitchImageArchive(base);
  } catch (const std::exception&) {
    // An atlas that fails to load leaves the keeper open with an empty atlas: still usable.
  }
  if (kobu::ImageArchive) {
    try {
      ByteReader drawInput(draws);
      LookUpAndDraw(*kobu::ImageArchive, drawInput);
      if (choices & kSaveAndReload) SaveAndReload(base);
    } catch (const std::exception&) {
    }
  }
  kobu::ImageArchive.reset();
  return 0;
}
