// The archive keeper: the two files of an image archive, the lookups in its directory and the
// atlas held in memory. The directory file stays open, exclusively locked, for the keeper's
// life, so that no second keeper (in this process or another) works on the same pair. The
// picture file is only ever replaced whole: a new one is written beside it and renamed over it.
#include "imagestore/bmpkeep.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "engine/EngineError.h"
#include "platform/BmpCodec.h"
#include "platform/Colour.h"
#include "platform/Error.h"
#include "platform/Surface.h"

namespace kobu {

std::unique_ptr<TZUZIdidad> ImageArchive;
uint64_t ImageArchiveSerial = 0;

namespace {

constexpr size_t kHeaderSize = 48;
constexpr size_t kEntrySize = 48;
constexpr size_t kNameSize = 32;
constexpr size_t kPictureHeaderSize = 23;
constexpr char kDirectoryMagic[] = "ZAREVIDOZAZUV-1000\r             ";  // 32 bytes
constexpr char kPictureMagic[] = "KOBUKEEPERBMP-1000\r";                 // 19 bytes
constexpr size_t kChunk = 64 * 1024;

static_assert(sizeof(kDirectoryMagic) - 1 == kNameSize);
static_assert(sizeof(kPictureMagic) - 1 == 19);

[[noreturn]] void FailWithErrno(const std::string& what, const std::string& path) {
  throw EngineError(what + " " + path + ": " + std::strerror(errno));
}

int32_t Le32(const uint8_t* bytes) {
  return static_cast<int32_t>(uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
                              (uint32_t{bytes[3]} << 24));
}

void PutLe32(uint8_t* out, int32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// A file descriptor that closes itself.
class FileHandle {
 public:
  explicit FileHandle(int fd = -1) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : fd_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.Release();
    }
    return *this;
  }
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  // Closes now, so that a failing close is seen.
  bool Close() { return ::close(Release()) == 0; }

 private:
  int fd_;
};

void WriteAll(int fd, const uint8_t* data, size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) FailWithErrno("Cannot write", path);
    data += written;
    size -= static_cast<size_t>(written);
  }
}

// Reads up to size bytes at offset; fewer only at the end of the file.
size_t ReadAt(int fd, uint8_t* data, size_t size, off_t offset, const std::string& path) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailWithErrno("Cannot read", path);
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

// The picture file: magic, the BMP's length, then the BMP through deflate at level 9.
void WriteCompressedPicture(int fd, const std::vector<uint8_t>& bmp, const std::string& path) {
  std::array<uint8_t, kPictureHeaderSize> header{};
  std::memcpy(header.data(), kPictureMagic, 19);
  PutLe32(header.data() + 19, static_cast<int32_t>(bmp.size()));
  WriteAll(fd, header.data(), header.size(), path);

  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) throw EngineError("zlib: cannot start compressing");
  std::vector<uint8_t> out(kChunk);
  stream.next_in = const_cast<uint8_t*>(bmp.data());
  stream.avail_in = static_cast<uInt>(bmp.size());
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    status = deflate(&stream, Z_FINISH);
    if (status == Z_STREAM_ERROR) break;
    try {
      WriteAll(fd, out.data(), out.size() - stream.avail_out, path);
    } catch (...) {
      deflateEnd(&stream);
      throw;
    }
  }
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw EngineError("zlib: compressing " + path + " failed");
}

// The file that path names once the links it ends in are followed, whether that file is there
// or not (a link to a file not made yet names the file to make).
std::string FollowLinks(const std::string& path) {
  std::string target = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
    if (length < 0) FailWithErrno("Cannot read the link", target);
    link.resize(static_cast<size_t>(length));
    const size_t slash = target.find_last_of('/');
    if (link.empty() || link[0] != '/')
      link = (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + link;
    target = link;
  }
  errno = ELOOP;
  FailWithErrno("Cannot open", path);
}

// Whether a write makes its file or only writes one that is there (as the atlas's write-back
// does, which opens the existing picture file).
enum class Existing { MayBeMade, Required };

// The file that a write replaces. A link is followed, so that the file it names is written and
// the link stays a link; an existing file that may not be written is refused, as opening it for
// writing would be, rather than renamed over.
std::string FileToReplace(const std::string& path, Existing existing) {
  const std::string target = FollowLinks(path);
  if (FileExists(target)) {
    const FileHandle probe(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (probe.Get() < 0) FailWithErrno("Cannot write", target);
  } else if (existing == Existing::Required) {
    errno = ENOENT;
    FailWithErrno("Cannot open", target);
  }
  return target;
}

// Writes a file under a new name beside it and renames it over the old one only when it is
// complete; on any failure the old file stays as it was and the new one is removed.
template <typename WriteContent>
void ReplaceFile(const std::string& givenPath, Existing existing, WriteContent writeContent) {
  const std::string path = FileToReplace(givenPath, existing);
  std::string temporary;
  FileHandle file;
  for (int attempt = 0; file.Get() < 0; ++attempt) {
    temporary = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    file = FileHandle(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.Get() < 0 && (errno != EEXIST || attempt > 100)) FailWithErrno("Cannot create", temporary);
  }
  try {
    struct stat old;
    if (::stat(path.c_str(), &old) == 0) ::fchmod(file.Get(), old.st_mode & 07777);
    writeContent(file.Get(), temporary);
    if (::fsync(file.Get()) != 0) FailWithErrno("Cannot write", temporary);
    if (!file.Close()) FailWithErrno("Cannot write", temporary);
    if (::rename(temporary.c_str(), path.c_str()) != 0) FailWithErrno("Cannot replace", path);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

void ReplacePictureFile(const std::string& path, const Bitmap& picture, Existing existing) {
  if (picture.Width() > kMaxBmpSide || picture.Height() > kMaxBmpSide)
    throw EngineError("The atlas is too large to be written to " + path);
  const std::vector<uint8_t> bmp = WriteBmp(picture);
  if (bmp.size() > static_cast<size_t>(INT32_MAX)) throw EngineError("The atlas is too large for " + path);
  ReplaceFile(path, existing,
              [&](int fd, const std::string& temporary) { WriteCompressedPicture(fd, bmp, temporary); });
}

Bitmap Placeholder() {
  Bitmap picture(10, 10);
  picture.SetPixel(5, 5, ColourToPixel(0xFF0000));
  return picture;
}

std::array<uint8_t, kHeaderSize> NewDirectoryHeader() {
  std::array<uint8_t, kHeaderSize> header{};
  std::memcpy(header.data(), kDirectoryMagic, kNameSize);
  PutLe32(header.data() + 32, 0);   // EntryCount
  PutLe32(header.data() + 36, 0);   // ReservedA
  PutLe32(header.data() + 40, 0);   // ReservedB
  PutLe32(header.data() + 44, 10);  // ReservedC
  return header;
}

void LockExclusively(int fd, const std::string& path, int kind = LOCK_EX) {
  while (::flock(fd, kind | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) throw EngineError("The image archive " + path + " is in use by another keeper");
    FailWithErrno("Cannot lock", path);
  }
}

// Inflates the stream from the file into a buffer that grows with what inflate produces, up
// to rawLength bytes. A stream that ends early yields fewer bytes; a damaged one throws.
std::vector<uint8_t> InflatePicture(int fd, int32_t rawLength, const std::string& path) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw EngineError("zlib: cannot start decompressing");
  std::vector<uint8_t> input(kChunk);
  std::vector<uint8_t> output;
  const size_t limit = static_cast<size_t>(rawLength);
  off_t offset = kPictureHeaderSize;
  int status = Z_OK;
  try {
    while (output.size() < limit && status != Z_STREAM_END) {
      if (stream.avail_in == 0) {
        const size_t got = ReadAt(fd, input.data(), input.size(), offset, path);
        if (got == 0) break;  // the compressed data ends early
        offset += static_cast<off_t>(got);
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(got);
      }
      const size_t produced = output.size();
      output.resize(produced + std::min(kChunk, limit - produced));
      stream.next_out = output.data() + produced;
      stream.avail_out = static_cast<uInt>(output.size() - produced);
      status = inflate(&stream, Z_NO_FLUSH);
      output.resize(output.size() - stream.avail_out);
      if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR ||
          status == Z_STREAM_ERROR)
        throw EngineError("The picture file " + path + " holds a damaged zlib stream");
    }
  } catch (...) {
    inflateEnd(&stream);
    throw;
  }
  inflateEnd(&stream);
  return output;
}

}  // namespace

struct TZUZIdidad::Files {
  std::string BmpFileName;                    // FBmpFileName
  std::string DatFileName;                    // FDatFileName
  FileHandle Directory;                       // FDirStream
  std::array<uint8_t, kHeaderSize> Header{};  // FHeader

  int32_t EntryCount() const { return Le32(Header.data() + 32); }
};

namespace {

// A picture file without its directory is not thrown away: it is kept as <base>.bmpbk.orphan.
void MoveOrphanPictureAside(const std::string& bmpFileName) {
  if (::rename(bmpFileName.c_str(), (bmpFileName + ".orphan").c_str()) != 0 && errno != ENOENT)
    FailWithErrno("Cannot move aside", bmpFileName);
}

// False when another opener created the file first. A link to no file is followed: the file
// is made where it points.
bool CreateDirectoryFile(TZUZIdidad::Files& files) {
  MoveOrphanPictureAside(files.BmpFileName);
  const std::string path = FollowLinks(files.DatFileName);
  files.Directory = FileHandle(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (files.Directory.Get() < 0) {
    if (errno == EEXIST) return false;
    FailWithErrno("Cannot create", path);
  }
  LockExclusively(files.Directory.Get(), path);
  const auto header = NewDirectoryHeader();
  WriteAll(files.Directory.Get(), header.data(), header.size(), path);
  return true;
}

void OpenDirectoryFile(TZUZIdidad::Files& files) {
  const std::string& path = files.DatFileName;
  for (int attempt = 0; attempt < 2; ++attempt) {
    files.Directory = FileHandle(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (files.Directory.Get() >= 0) {
      LockExclusively(files.Directory.Get(), path);
      return;
    }
    if (errno != ENOENT) FailWithErrno("Cannot open", path);
    if (CreateDirectoryFile(files)) return;
  }
  throw EngineError("Cannot open " + path);
}

}  // namespace

TZUZIdidad::TZUZIdidad(const std::string& basePath) : files_(std::make_unique<Files>()), path_(basePath) {
  files_->BmpFileName = basePath + ".bmpbk";
  files_->DatFileName = basePath + ".datbk";
  // The directory is opened and locked before anything is written, so that a keeper that
  // cannot have the pair changes nothing.
  OpenDirectoryFile(*files_);
  if (ReadAt(files_->Directory.Get(), files_->Header.data(), kHeaderSize, 0, files_->DatFileName) <
      kHeaderSize)
    throw EngineError("The directory file " + files_->DatFileName + " is shorter than its header");
  if (!FileExists(files_->BmpFileName))
    ReplacePictureFile(files_->BmpFileName, Placeholder(), Existing::MayBeMade);
}

TZUZIdidad::TZUZIdidad(const std::string& basePath, ForReading)
    : files_(std::make_unique<Files>()), path_(basePath), forReading_(true) {
  files_->BmpFileName = basePath + ".bmpbk";
  files_->DatFileName = basePath + ".datbk";
  files_->Directory = FileHandle(::open(files_->DatFileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (files_->Directory.Get() < 0) FailWithErrno("Cannot open", files_->DatFileName);
  LockExclusively(files_->Directory.Get(), files_->DatFileName, LOCK_SH);
  if (ReadAt(files_->Directory.Get(), files_->Header.data(), kHeaderSize, 0, files_->DatFileName) <
      kHeaderSize)
    throw EngineError("The directory file " + files_->DatFileName + " is shorter than its header");
}

TZUZIdidad::~TZUZIdidad() = default;

int32_t TZUZIdidad::Count() const {
  return files_->EntryCount();
}

int32_t TZUZIdidad::IndexOfID(std::string_view id) {
  if (id.size() >= kNameSize) return 0;  // a stored name holds at most 31 characters
  const int32_t count = files_->EntryCount();
  std::array<uint8_t, kEntrySize> entry;
  for (int32_t i = 1; i <= count; ++i) {
    const off_t offset = static_cast<off_t>(kEntrySize) * i;
    if (ReadAt(files_->Directory.Get(), entry.data(), kEntrySize, offset, files_->DatFileName) < kEntrySize)
      return 0;  // entries beyond the end of the file are absent
    const auto* name = reinterpret_cast<const char*>(entry.data());
    if (std::string_view(name, strnlen(name, kNameSize)) == id) return i;
  }
  return 0;
}

void TZUZIdidad::GetImageRect(std::string_view id, Rect& rect) {
  rect = Rect{};
  const int32_t index = IndexOfID(id);
  if (index < 1 || index > files_->EntryCount()) return;
  std::array<uint8_t, kEntrySize> entry;
  const off_t offset = static_cast<off_t>(kEntrySize) * index;
  if (ReadAt(files_->Directory.Get(), entry.data(), kEntrySize, offset, files_->DatFileName) < kEntrySize)
    return;
  rect = Rect{Le32(entry.data() + 32), Le32(entry.data() + 36), Le32(entry.data() + 40),
              Le32(entry.data() + 44)};
}

std::vector<ArchiveEntry> TZUZIdidad::Entries() {
  std::vector<ArchiveEntry> entries;
  std::array<uint8_t, kEntrySize> entry;
  for (int32_t i = 1; i <= files_->EntryCount(); ++i) {
    const off_t offset = static_cast<off_t>(kEntrySize) * i;
    if (ReadAt(files_->Directory.Get(), entry.data(), kEntrySize, offset, files_->DatFileName) < kEntrySize)
      break;
    const auto* name = reinterpret_cast<const char*>(entry.data());
    entries.push_back({std::string(name, strnlen(name, kNameSize)),
                       Rect{Le32(entry.data() + 32), Le32(entry.data() + 36), Le32(entry.data() + 40),
                            Le32(entry.data() + 44)}});
  }
  return entries;
}

void TZUZIdidad::LoadAtlas() {
  if (loaded_) return;
  atlas_ = std::make_unique<Bitmap>();
  const std::string& path = files_->BmpFileName;
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) FailWithErrno("Cannot open", path);
  std::array<uint8_t, kPictureHeaderSize> header;
  if (ReadAt(file.Get(), header.data(), header.size(), 0, path) < header.size())
    throw EngineError("The picture file " + path + " is shorter than its header");
  const int32_t rawLength = Le32(header.data() + 19);
  if (rawLength < 0) throw EngineError("The picture file " + path + " holds a damaged zlib stream");
  const std::vector<uint8_t> bmp = InflatePicture(file.Get(), rawLength, path);
  try {
    *atlas_ = ReadBmp(bmp);
  } catch (const PlatformError&) {
    return;  // not a picture: the atlas stays empty and is never written back
  }
  loaded_ = true;
}

void TZUZIdidad::SaveAtlas() {
  if (!loaded_) return;
  if (forReading_) throw EngineError("The image archive " + path_ + " is open for reading only");
  loaded_ = false;
  // The picture file read is the one written: where it has gone since, opening it for
  // writing fails, and no new one is made.
  ReplacePictureFile(files_->BmpFileName, *atlas_, Existing::Required);
  atlas_.reset();
}

Surface* TZUZIdidad::AtlasCanvas() {
  return atlas_ ? &atlas_->Canvas() : nullptr;
}
const Bitmap* TZUZIdidad::Atlas() const {
  return atlas_.get();
}
int32_t TZUZIdidad::AtlasWidth() const {
  return atlas_ ? atlas_->Width() : 0;
}
int32_t TZUZIdidad::AtlasHeight() const {
  return atlas_ ? atlas_->Height() : 0;
}
bool TZUZIdidad::Loaded() const {
  return loaded_;
}
const std::string& TZUZIdidad::BasePath() const {
  return path_;
}

namespace {

std::vector<uint8_t> DirectoryBytes(const std::vector<ArchiveEntry>& entries) {
  if (entries.size() > static_cast<size_t>(INT32_MAX / kEntrySize))
    throw EngineError("Too many directory entries");
  std::vector<uint8_t> bytes(kHeaderSize + kEntrySize * entries.size(), 0);
  const auto header = NewDirectoryHeader();
  std::memcpy(bytes.data(), header.data(), header.size());
  PutLe32(bytes.data() + 32, static_cast<int32_t>(entries.size()));
  uint8_t* at = bytes.data() + kHeaderSize;
  for (const ArchiveEntry& entry : entries) {
    if (entry.Name.size() >= kNameSize || entry.Name.find('\0') != std::string::npos)
      throw EngineError("The image id '" + entry.Name + "' does not fit a directory entry");
    std::memcpy(at, entry.Name.data(), entry.Name.size());
    PutLe32(at + 32, entry.Area.Left);
    PutLe32(at + 36, entry.Area.Top);
    PutLe32(at + 40, entry.Area.Right);
    PutLe32(at + 44, entry.Area.Bottom);
    at += kEntrySize;
  }
  return bytes;
}

// Fails when a keeper holds the pair; otherwise holds the lock until the pair is written.
FileHandle LockExistingDirectory(const std::string& path) {
  FileHandle file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (file.Get() < 0) {
    if (errno == ENOENT) return file;
    FailWithErrno("Cannot open", path);
  }
  LockExclusively(file.Get(), path);
  return file;
}

}  // namespace

void WriteArchive(const std::string& basePath, const Bitmap& atlas,
                  const std::vector<ArchiveEntry>& entries) {
  const std::string datFileName = basePath + ".datbk";
  const std::vector<uint8_t> directory = DirectoryBytes(entries);
  const FileHandle lock = LockExistingDirectory(datFileName);
  ReplacePictureFile(basePath + ".bmpbk", atlas, Existing::MayBeMade);
  ReplaceFile(datFileName, Existing::MayBeMade, [&](int fd, const std::string& temporary) {
    WriteAll(fd, directory.data(), directory.size(), temporary);
  });
}

void SwitchImageArchive(const std::string& newPath) {
  const std::string old = ImageArchive ? ImageArchive->BasePath() : std::string();
  if (old == newPath) return;
  ++ImageArchiveSerial;
  if (ImageArchive) {
    ImageArchive->SaveAtlas();
    ImageArchive.reset();
  }
  ImageArchive = std::make_unique<TZUZIdidad>(newPath);
  ImageArchive->LoadAtlas();
}

}  // namespace kobu
