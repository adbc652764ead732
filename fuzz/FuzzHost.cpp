// Helpers of the fuzz targets.
#include "FuzzHost.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kobu::fuzz {

// Turns fuzzer bytes into host values and gives the targets their scratch files, compression and
// checks. The readers all draw on one position that only moves forward, so the order of calls
// decides which byte means what. Failed checks abort, which a fuzzer records as a crash.
uint8_t ByteReader::Byte() {
  return position_ < bytes_.size() ? bytes_[position_++] : 0;
}

uint16_t ByteReader::Le16() {
  // Read in its own statement, because the operands of | have no fixed order of evaluation.
  const uint16_t low = Byte();
  return static_cast<uint16_t>(low | (Byte() << 8));
}

uint32_t ByteReader::Le32() {
  const uint32_t low = Le16();
  return low | (uint32_t{Le16()} << 16);
}

int32_t ByteReader::Int(int32_t lowest, int32_t highest) {
  // Computed in 64 bits, since the full int32 range spans 2^32 values. Int(-1, 3) has span 5, so a
  // raw 7 gives -1 + 2 = 1. highest must not be below lowest.
  const uint64_t span = static_cast<uint64_t>(int64_t{highest} - lowest) + 1;
  return static_cast<int32_t>(lowest + static_cast<int64_t>(Le32() % span));
}

std::vector<uint8_t> ByteReader::Bytes(size_t count) {
  const size_t taken = std::min(count, Remaining());
  std::vector<uint8_t> out(bytes_.begin() + static_cast<ptrdiff_t>(position_),
                           bytes_.begin() + static_cast<ptrdiff_t>(position_ + taken));
  position_ += taken;
  return out;
}

std::vector<uint8_t> ByteReader::Rest() {
  return Bytes(Remaining());
}

int32_t HostNumber(ByteReader& in, int32_t smallLimit) {
  static constexpr int32_t kEdges[] = {0, 1, 2, -1, -5, 65535, 65536, INT32_MAX, INT32_MIN, INT32_MAX - 1};
  const uint8_t kind = in.Byte();
  // 16 of 256 kinds pick an edge, 16 any 32-bit value, the rest a small number: -16 to 64 for a
  // limit of 64.
  if (kind < 16) return kEdges[kind % std::size(kEdges)];
  if (kind < 32) return static_cast<int32_t>(in.Le32());
  return in.Int(-smallLimit / 4, smallLimit);
}

namespace {

struct Scratch {
  std::string Path;
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kobu-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable string.
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    Path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
};

}  // namespace

const std::string& ScratchDir() {
  static Scratch scratch;
  return scratch.Path;
}

void WriteFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Require(out.good(), "the fuzz target could not write its scratch file");
}

std::vector<uint8_t> Compress(std::span<const uint8_t> bytes) {
  // Starts as the worst-case size; compress2 overwrites it with the real one.
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(length);
  const int status = compress2(out.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()), 9);
  Require(status == Z_OK, "zlib could not compress the fuzz input");
  out.resize(length);
  return out;
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n", what);
  std::abort();
}

}  // namespace kobu::fuzz
