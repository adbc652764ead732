// Fonts and text: fontconfig finds a face file for a name and style, FreeType renders its
// glyphs as one-bit bitmaps (no anti-aliasing, so text pixels have exactly the font colour).
// Faces are opened once per (file, size) and shared by every Font that names them; a Font
// made by its default constructor opens nothing until it first measures or draws.
#include "platform/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/Checked.h"
#include "platform/Error.h"
#include "platform/Region.h"

namespace kobu {

namespace {

constexpr int32_t kDefaultHeight = -11;
constexpr int32_t kMaxPixelHeight = 1000;  // larger fonts are refused, not rendered

// One glyph as a byte per pixel (1: set), placed relative to the pen on the baseline.
struct Glyph {
  int32_t Advance = 0;
  int32_t Left = 0;  // from the pen to the bitmap's left column
  int32_t Top = 0;   // from the baseline up to the bitmap's top row
  int32_t Width = 0;
  int32_t Rows = 0;
  std::vector<uint8_t> Bits;
};

struct FreeTypeLibrary {
  FT_Library Library = nullptr;
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&Library) != 0) throw PlatformError("The font library does not start.");
  }
  ~FreeTypeLibrary() { FT_Done_FreeType(Library); }
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

// Texts are in the Windows Western code page: Latin-1 apart from 0x80..0x9F.
char32_t CodePointOf(unsigned char byte) {
  static constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return (byte >= 0x80 && byte < 0xA0) ? kHigh[byte - 0x80] : byte;
}

// A face file fontconfig chose for a style (fsBold, fsItalic).
struct FaceFile {
  std::string Path;
  int Index = 0;
  int32_t Style = 0;
};

}  // namespace

struct Font::FaceData {
  std::shared_ptr<FreeTypeLibrary> Library;  // outlives every face opened with it
  FT_Face Face = nullptr;
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t Synthesised = 0;  // styles asked for that the face lacks: its outlines get them
  mutable std::array<std::optional<Glyph>, 256> Glyphs;  // filled on first use, under the lock

  FaceData(std::shared_ptr<FreeTypeLibrary> library, const FaceFile& file, int32_t height);
  ~FaceData() { FT_Done_Face(Face); }
  FaceData(const FaceData&) = delete;
  FaceData& operator=(const FaceData&) = delete;

  const Glyph& GlyphOf(unsigned char byte) const;

 private:
  void SetCharacterHeight(int32_t pixels);
  void SetCellHeight(int32_t pixels);
  bool LoadRendered(FT_UInt index) const;
};

namespace {

// The process's font state: the font library, fontconfig, and the faces opened so far, by
// request and by (file, index, height). Made on first use; one lock guards it all, since
// FreeType faces are not safe to use from two threads at once.
struct FontRegistry {
  using RequestKey = std::tuple<std::string, int32_t, int32_t>;
  using FileKey = std::tuple<std::string, int, int32_t, int32_t>;

  std::mutex Lock;
  std::shared_ptr<FreeTypeLibrary> Library;
  FcConfig* Config = nullptr;
  std::map<RequestKey, std::shared_ptr<const Font::FaceData>> ByRequest;
  std::map<FileKey, std::shared_ptr<const Font::FaceData>> ByFile;
  std::map<uint32_t, Font> Handles;
  uint32_t NextHandle = 1;

  FontRegistry() = default;
  ~FontRegistry() {
    ByRequest.clear();
    ByFile.clear();
    Handles.clear();
    if (Config) FcConfigDestroy(Config);
  }
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  std::shared_ptr<const Font::FaceData> Resolve(const std::string& name, int32_t height, int32_t style);

 private:
  void Start();
  std::optional<FaceFile> Match(const std::string& family, int32_t style, bool exact);
};

FontRegistry& Registry() {
  static FontRegistry registry;
  return registry;
}

std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

void FontRegistry::Start() {
  if (!Library) Library = std::make_shared<FreeTypeLibrary>();
  if (!Config) {
    Config = FcInitLoadConfigAndFonts();
    if (!Config) throw PlatformError("The font configuration does not load.");
  }
}

bool HasFamily(FcPattern* pattern, const std::string& family) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
    if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) return true;
  return false;
}

// The file of the best face for the family and style; with exact, only one of that family.
std::optional<FaceFile> FontRegistry::Match(const std::string& family, int32_t style, bool exact) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) throw std::bad_alloc();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, (style & fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (style & fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(Config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(Config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  std::optional<FaceFile> found;
  FcChar8* file = nullptr;
  if ((!exact || HasFamily(match, family)) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    found.emplace();
    found->Path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &found->Index);
    found->Style = style & (fsBold | fsItalic);
  }
  FcPatternDestroy(match);
  return found;
}

// Faces the system does not have ("MS Sans Serif" among them) become its sans-serif face.
std::shared_ptr<const Font::FaceData> FontRegistry::Resolve(const std::string& name, int32_t height,
                                                            int32_t style) {
  RequestKey request{LowerCase(name), height, style & (fsBold | fsItalic)};
  if (auto it = ByRequest.find(request); it != ByRequest.end()) return it->second;
  Start();
  auto file = name.empty() ? std::nullopt : Match(name, style, true);
  if (!file) file = Match("sans-serif", style, false);
  if (!file) throw PlatformError("No font is installed.");
  FileKey key{file->Path, file->Index, file->Style, height};
  auto it = ByFile.find(key);
  if (it == ByFile.end())
    it = ByFile.emplace(key, std::make_shared<const Font::FaceData>(Library, *file, height)).first;
  ByRequest.emplace(request, it->second);
  return it->second;
}

}  // namespace

Font::FaceData::FaceData(std::shared_ptr<FreeTypeLibrary> library, const FaceFile& file, int32_t height)
    : Library(std::move(library)) {
  if (FT_New_Face(Library->Library, file.Path.c_str(), file.Index, &Face) != 0) {
    Face = nullptr;
    throw PlatformError("The font file " + file.Path + " does not load.");
  }
  if ((file.Style & fsBold) && !(Face->style_flags & FT_STYLE_FLAG_BOLD)) Synthesised |= fsBold;
  if ((file.Style & fsItalic) && !(Face->style_flags & FT_STYLE_FLAG_ITALIC)) Synthesised |= fsItalic;
  try {
    if (height < 0)
      SetCharacterHeight(-height);
    else
      SetCellHeight(height);
  } catch (...) {
    FT_Done_Face(Face);
    throw;
  }
}

void Font::FaceData::SetCharacterHeight(int32_t pixels) {
  if (FT_Set_Pixel_Sizes(Face, 0, static_cast<FT_UInt>(pixels)) != 0)
    throw PlatformError("The font has no size of " + std::to_string(pixels) + " pixels.");
  Ascent = static_cast<int32_t>((Face->size->metrics.ascender + 63) >> 6);
  Descent = static_cast<int32_t>((-Face->size->metrics.descender + 63) >> 6);
}

// The largest character height whose cell fits; the cell is then exactly the asked height.
void Font::FaceData::SetCellHeight(int32_t pixels) {
  int64_t unitsHigh = int64_t{Face->ascender} - Face->descender;
  int32_t size =
      unitsHigh > 0 ? static_cast<int32_t>(int64_t{pixels} * Face->units_per_EM / unitsHigh) : pixels;
  size = std::max(size + 1, 1);
  SetCharacterHeight(size);
  while (size > 1 && Ascent + Descent > pixels) SetCharacterHeight(--size);
  Ascent = std::min(Ascent, pixels);
  Descent = pixels - Ascent;
}

// Loads the glyph into the face's slot as a one-bit bitmap, with the synthesised styles.
bool Font::FaceData::LoadRendered(FT_UInt index) const {
  if (Synthesised == 0)
    return FT_Load_Glyph(Face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0;
  if (FT_Load_Glyph(Face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return false;
  if (Face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (Synthesised & fsItalic) FT_GlyphSlot_Oblique(Face->glyph);
    if (Synthesised & fsBold) FT_GlyphSlot_Embolden(Face->glyph);
  }
  return FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_MONO) == 0;
}

const Glyph& Font::FaceData::GlyphOf(unsigned char byte) const {
  std::optional<Glyph>& slot = Glyphs[byte];
  if (slot) return *slot;
  Glyph glyph;
  FT_UInt index = FT_Get_Char_Index(Face, CodePointOf(byte));
  if (LoadRendered(index)) {
    const FT_GlyphSlot g = Face->glyph;
    const FT_Bitmap& bitmap = g->bitmap;
    glyph.Advance = static_cast<int32_t>((g->advance.x + 32) >> 6);
    glyph.Left = g->bitmap_left;
    glyph.Top = g->bitmap_top;
    glyph.Width = static_cast<int32_t>(bitmap.width);
    glyph.Rows = static_cast<int32_t>(bitmap.rows);
    glyph.Bits.resize(static_cast<size_t>(glyph.Width) * glyph.Rows);
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    for (int32_t row = 0; row < glyph.Rows; ++row) {
      const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
      for (int32_t column = 0; column < glyph.Width; ++column) {
        bool set = mono ? (line[column >> 3] & (0x80 >> (column & 7))) != 0 : line[column] >= 128;
        glyph.Bits[static_cast<size_t>(row) * glyph.Width + column] = set ? 1 : 0;
      }
    }
  }
  slot = std::move(glyph);
  return *slot;
}

Font::Font() : name_("MS Sans Serif"), height_(kDefaultHeight) {}

Font::Font(const std::string& face, int32_t height, int32_t style)
    : name_(face), height_(height == 0 ? kDefaultHeight : height), style_(style & (fsBold | fsItalic)) {
  if (height_ < -kMaxPixelHeight || height_ > kMaxPixelHeight)
    throw PlatformError("The font height " + std::to_string(height) + " is out of range.");
  Data();
}

const std::string& Font::Face() const {
  return name_;
}
int32_t Font::Height() const {
  return height_;
}
int32_t Font::Style() const {
  return style_;
}

const Font::FaceData& Font::Data() const {
  if (!face_) {
    FontRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    face_ = registry.Resolve(name_, height_, style_);
  }
  return *face_;
}

Size Font::Extent(std::string_view text) const {
  const FaceData& data = Data();
  std::lock_guard<std::mutex> guard(Registry().Lock);
  int32_t width = 0;
  for (char c : text) width = CheckedAdd(width, data.GlyphOf(static_cast<unsigned char>(c)).Advance);
  return {width, data.Ascent + data.Descent};
}

int32_t Font::Ascent() const {
  return Data().Ascent;
}
int32_t Font::Descent() const {
  return Data().Descent;
}

void Font::Render(Pixel* pixels, int32_t width, int32_t height, int32_t x, int32_t y, std::string_view text,
                  Pixel colour, const Region* clip) const {
  Render(pixels, width, height, width, x, y, text, colour, clip);
}

void Font::Render(Pixel* pixels, int32_t width, int32_t height, int32_t stride, int32_t x, int32_t y,
                  std::string_view text, Pixel colour, const Region* clip) const {
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < width) return;
  const Size extent = Extent(text);
  const FaceData& data = Data();
  // Drawn: the text cell, cut to the destination.
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + extent.Width, width);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + extent.Height, height);
  if (left >= right || top >= bottom) return;
  std::lock_guard<std::mutex> guard(Registry().Lock);
  int64_t pen = x;
  const int64_t baseline = int64_t{y} + data.Ascent;
  for (char c : text) {
    const Glyph& glyph = data.GlyphOf(static_cast<unsigned char>(c));
    for (int32_t row = 0; row < glyph.Rows; ++row) {
      const int64_t py = baseline - glyph.Top + row;
      if (py < top || py >= bottom) continue;
      Pixel* line = pixels + static_cast<size_t>(py) * stride;
      const uint8_t* bits = glyph.Bits.data() + static_cast<size_t>(row) * glyph.Width;
      for (int32_t column = 0; column < glyph.Width; ++column) {
        const int64_t px = pen + glyph.Left + column;
        if (!bits[column] || px < left || px >= right) continue;
        if (clip && !clip->Contains(static_cast<int32_t>(px), static_cast<int32_t>(py))) continue;
        line[px] = colour;
      }
    }
    pen += glyph.Advance;
  }
}

uint32_t CreateFontHandle(const std::string& face, int32_t height, int32_t style) {
  try {
    Font font(face, height, style);
    FontRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    // Handles count up and skip 0 and those still in use, so a deleted one is not soon reused.
    while (registry.NextHandle == 0 || registry.Handles.count(registry.NextHandle)) ++registry.NextHandle;
    uint32_t handle = registry.NextHandle++;
    registry.Handles.emplace(handle, std::move(font));
    return handle;
  } catch (const std::exception&) {
    return 0;
  }
}

bool DeleteFontHandle(uint32_t handle) {
  FontRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  return registry.Handles.erase(handle) != 0;
}

Font FontFromHandle(uint32_t handle) {
  FontRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  auto it = registry.Handles.find(handle);
  if (it == registry.Handles.end())
    throw PlatformError("No font has the handle " + std::to_string(handle) + ".");
  return it->second;
}

}  // namespace kobu
