// Process and file helpers of the demo tests. The PNG reader is written here from the format,
// so that the screenshots are checked by code that shares nothing with the engine's writer.
#include "DemoProcess.h"

#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixture/ArchiveFixture.h"

namespace kobu {

namespace {

// A single quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
// added and the word reopened: it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. With 10, 20
// and 12 the estimate is 18, the distances are 8, 2 and 6, and b wins. Ties must go to a, then b,
// as PNG encoders assume the same order.
int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the per-row filters of the PNG image data in place; false for an unknown filter.
bool Unfilter(std::vector<uint8_t>& data, size_t rowBytes, size_t rows, size_t pixelBytes,
              std::vector<uint8_t>& out) {
  // The filtered data must hold (rowBytes + 1) * rows bytes, which DecodePng checks before the
  // call. The decoded rows go to out, without their filter bytes.
  out.assign(rowBytes * rows, 0);
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t filter = data[y * (rowBytes + 1)];
    const uint8_t* in = &data[y * (rowBytes + 1) + 1];
    uint8_t* row = &out[y * rowBytes];
    const uint8_t* above = y > 0 ? &out[(y - 1) * rowBytes] : nullptr;
    for (size_t i = 0; i < rowBytes; ++i) {
      // The neighbours come from rows already decoded, not from the filtered input, so rows and
      // bytes must be handled in ascending order. Those outside the picture count as 0.
      const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
      const int b = above != nullptr ? above[i] : 0;
      const int c = (above != nullptr && i >= pixelBytes) ? above[i - pixelBytes] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          predicted = 0;
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4:
          predicted = Paeth(a, b, c);
          break;
        default:
          return false;
      }
      // The sum wraps modulo 256, as the filters require: 250 + 10 gives 4.
      row[i] = static_cast<uint8_t>(in[i] + predicted);
    }
  }
  return true;
}

}  // namespace

// The command runs through the shell, hence the quoting of each word. Only standard output is
// captured; ExitCode keeps its initial value if the process cannot be started or ends by a signal.
ProcessResult RunDemo(const std::vector<std::string>& arguments) {
  std::string command = Quoted(KOBU_DEMO_PATH);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  ProcessResult result;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Output.append(buffer, got);
  // The pipe has been read to its end by now, so the child is not cut off while writing; pclose
  // then waits for it and yields its status.
  const int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  return result;
}

// Whatever an earlier run left under this name is deleted first, so tests need distinct names to
// keep their folders apart.
std::string FreshDir(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(TempDir()) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A read past the end gives 0, which looks the same as a stored zero, so callers test the size
// where the difference matters. The top byte is cast before its shift to keep it out of the sign
// bit of an int.
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// The most significant byte comes first, as in PNG fields: 00 00 02 80 reads as 640.
uint32_t Be32(const std::vector<uint8_t>& bytes, size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return (static_cast<uint32_t>(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) |
         bytes[at + 3];
}

// Output produced before an error or a premature end is still returned; complete alone tells
// whether the stream reached its proper end.
std::vector<uint8_t> Inflate(const uint8_t* data, size_t size, bool& complete) {
  complete = false;
  std::vector<uint8_t> out;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return out;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  uint8_t chunk[65536];
  int status = Z_OK;
  // Truncated input ends the loop too: once inflate can make no progress it returns Z_BUF_ERROR
  // instead of Z_OK.
  while (status == Z_OK) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
  }
  complete = status == Z_STREAM_END;
  inflateEnd(&stream);
  return out;
}

Pixels DecodePng(const std::vector<uint8_t>& file, std::string& problem) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin())) {
    problem = "no PNG signature";
    return {};
  }
  uint32_t width = 0, height = 0, depth = 0, colourType = 0;
  std::vector<uint8_t> compressed;
  bool ended = false;
  // Each chunk has 12 bytes around its body: length, type and CRC, 4 each. The loop condition also
  // keeps the subtraction in the length check from wrapping below zero.
  for (size_t at = 8; at + 12 <= file.size() && !ended;) {
    const uint32_t length = Be32(file, at);
    if (length > file.size() - at - 12) {
      problem = "a chunk runs past the end of the file";
      return {};
    }
    const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    // The CRC covers the 4 type bytes and the body, but not the length field.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &file[at + 4], length + 4));
    if (crc != Be32(file, at + 8 + length)) {
      problem = "bad CRC in chunk " + type;
      return {};
    }
    const uint8_t* body = &file[at + 8];
    if (type == "IHDR" && length >= 13) {
      width = Be32(file, at + 8);
      height = Be32(file, at + 12);
      depth = body[8];
      colourType = body[9];
    } else if (type == "IDAT") {
      // The image data is one zlib stream that may be split at any byte, so the pieces are joined
      // before inflating.
      compressed.insert(compressed.end(), body, body + length);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  // Width and height are still 0 if no IHDR was found. The upper limit keeps the size products
  // below small.
  if (!ended || width == 0 || height == 0 || width > 16384 || height > 16384) {
    problem = "no IEND chunk or no usable IHDR";
    return {};
  }
  if (depth != 8 || (colourType != 2 && colourType != 6)) {
    problem = "not an 8-bit RGB or RGBA picture";
    return {};
  }
  const size_t pixelBytes = colourType == 6 ? 4 : 3, rowBytes = width * pixelBytes;
  bool complete = false;
  std::vector<uint8_t> data = Inflate(compressed.data(), compressed.size(), complete);
  std::vector<uint8_t> rows;
  // Each row carries one filter byte: 640 x 480 in RGB needs (1920 + 1) * 480 = 922080 bytes. The
  // size test must come before Unfilter, which does not check bounds.
  if (!complete || data.size() != (rowBytes + 1) * height ||
      !Unfilter(data, rowBytes, height, pixelBytes, rows)) {
    problem = "the image data does not inflate to the picture's size";
    return {};
  }
  Pixels pixels{static_cast<int32_t>(width), static_cast<int32_t>(height), {}};
  pixels.Colours.reserve(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    const uint8_t* p = &rows[i * pixelBytes];
    // Red goes into the low byte, and the alpha of an RGBA picture is dropped.
    pixels.Colours.push_back(p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16));
  }
  return pixels;
}

}  // namespace kobu
