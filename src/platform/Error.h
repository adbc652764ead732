// Failures of the platform layer: a message text for the user, raised as an exception and
// turned into a result code at the engine's boundary.
#pragma once

#include <stdexcept>
#include <string>

namespace kobu {

class PlatformError : public std::runtime_error {
 public:
  explicit PlatformError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kobu
