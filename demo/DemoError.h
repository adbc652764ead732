// Failures of the demo: anything the engine refuses ends the run with a message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "kobuvideo/kobuvideo.h"

namespace kobu {

class DemoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The engine's result codes lie at 0x7FFFFFF2 and above; everything below is a success value
// (0, a handle, an index or a count).
inline bool IsResultCode(int32_t result) {
  return result >= static_cast<int32_t>(errNoObject);
}

std::string DescribeResult(int32_t result);

// Returns the result when it is a success value, else throws naming the call.
inline int32_t Check(int32_t result, const std::string& what) {
  if (IsResultCode(result)) throw DemoError(what + " failed: " + DescribeResult(result));
  return result;
}

}  // namespace kobu
