// Running kobu-demo as a separate process and reading the files it leaves behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kobu {

struct ProcessResult {
  int ExitCode = -1;   // -1 when the process did not exit normally
  std::string Output;  // standard output
};

// Runs kobu-demo with the arguments (each passed as one word); stderr goes to the test log.
ProcessResult RunDemo(const std::vector<std::string>& arguments);

// A fresh, empty folder for one test.
std::string FreshDir(const std::string& name);

std::vector<uint8_t> ReadBytes(const std::string& path);
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at);
uint32_t Be32(const std::vector<uint8_t>& bytes, size_t at);

// Inflates a zlib stream; sets complete when the stream ended properly.
std::vector<uint8_t> Inflate(const uint8_t* data, size_t size, bool& complete);

// A picture as colours with red in the low byte, row by row from the top.
struct Pixels {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Colours;
  uint32_t At(int32_t x, int32_t y) const {
    return Colours[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
  }
};

// Decodes an 8-bit RGB or RGBA PNG file, checking its signature, every chunk's CRC and the
// size of the image data; failures are reported through the message and an empty result.
Pixels DecodePng(const std::vector<uint8_t>& file, std::string& problem);

}  // namespace kobu
