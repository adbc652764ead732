// What the fuzz targets share: a reader that turns the fuzzer's bytes into values, a folder of
// the process's own for files, and the check that stops the run on a broken promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kobu::fuzz {

// Reads values from the front of the input; past its end every value is 0 and every run of
// bytes is empty, so that a short input is still a complete case.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Empty() const { return position_ >= bytes_.size(); }
  size_t Remaining() const { return bytes_.size() - position_; }
  uint8_t Byte();
  uint16_t Le16();
  uint32_t Le32();
  int32_t Int(int32_t lowest, int32_t highest);  // within [lowest, highest]
  bool Flag() { return (Byte() & 1) != 0; }
  std::vector<uint8_t> Bytes(size_t count);  // at most count, fewer at the end of the input
  std::vector<uint8_t> Rest();

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

// A size or coordinate as a host might pass it: mostly small, sometimes one of the values at
// the edges of the 32-bit range, which the engine must refuse or survive without allocating
// anything of that size.
int32_t HostNumber(ByteReader& in, int32_t smallLimit);

// A folder of this process's own under the system's temp folder, removed at exit.
const std::string& ScratchDir();
void WriteFile(const std::string& path, std::span<const uint8_t> bytes);

// zlib stream of bytes at level 9.
std::vector<uint8_t> Compress(std::span<const uint8_t> bytes);

// Stops the run with a message when a promise of the engine is broken.
void Require(bool condition, const char* what);

}  // namespace kobu::fuzz
