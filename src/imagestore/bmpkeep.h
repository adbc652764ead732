// The image archive: a picture file <base>.bmpbk (a zlib-compressed BMP atlas behind a 23-byte
// header) and a directory file <base>.datbk (a 48-byte header and 48-byte entries naming
// rectangles of the atlas). One keeper is open for the whole engine, in ImageArchive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Geometry.h"

namespace kobu {

class Surface;

// One directory entry: an image id (at most 31 characters) and its rectangle in the atlas.
struct ArchiveEntry {
  std::string Name;
  Rect Area;
};

class TZUZIdidad {
 public:
  // Opens or creates the pair; holds the directory file open, exclusively locked, for the
  // keeper's life (a second keeper on the same files fails to open). Throws EngineError.
  explicit TZUZIdidad(const std::string& basePath);
  // Opens an existing pair for reading only, as an outside tool inspects it: nothing is made,
  // moved or written (SaveAtlas refuses), so files its user may only read will do. The
  // directory file is held with a shared lock, which a keeper's hold still refuses.
  struct ForReading {};
  TZUZIdidad(const std::string& basePath, ForReading);
  ~TZUZIdidad();
  TZUZIdidad(const TZUZIdidad&) = delete;
  TZUZIdidad& operator=(const TZUZIdidad&) = delete;

  int32_t Count() const;                               // EntryCount of the cached header
  int32_t IndexOfID(std::string_view id);              // 1-based, first match; 0 when none
  void GetImageRect(std::string_view id, Rect& rect);  // all zero when not found
  std::vector<ArchiveEntry> Entries();                 // every entry present in the file, in file order
  void LoadAtlas();             // once; a picture that does not decode leaves an empty atlas, not loaded
  void SaveAtlas();             // if loaded: written back (beside, then renamed over), then released
  Surface* AtlasCanvas();       // null while no atlas is held
  const Bitmap* Atlas() const;  // null while no atlas is held
  int32_t AtlasWidth() const;
  int32_t AtlasHeight() const;
  bool Loaded() const;
  const std::string& BasePath() const;

  struct Files;

 private:
  std::unique_ptr<Files> files_;
  std::unique_ptr<Bitmap> atlas_;  // FAtlas
  std::string path_;               // FPath
  bool loaded_ = false;            // FLoaded
  bool forReading_ = false;
};

// Writes a new pair of files for an outside tool: the atlas as the picture file and the
// entries as the directory. Each file is written beside its old one and renamed over it. A
// keeper holding the pair, or a name of 32 or more characters, makes it fail (EngineError)
// before anything is written.
void WriteArchive(const std::string& basePath, const Bitmap& atlas, const std::vector<ArchiveEntry>& entries);

// The one open archive, shared by every canvas; null while none is open.
extern std::unique_ptr<TZUZIdidad> ImageArchive;
// Counts the archives opened: pictures drawn before a switch may look otherwise after it,
// since every picture of an archive draws from the atlas open at the time.
extern uint64_t ImageArchiveSerial;

// Replacing the archive: the open one is saved and closed when newPath differs from its base
// path (exact comparison); a keeper for newPath is then opened and loaded.
void SwitchImageArchive(const std::string& newPath);

}  // namespace kobu
