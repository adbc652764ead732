// A failure inside the engine: raised with a message text, turned into a result code at the
// export. The message may be empty (an unknown image id was already reported to the user).
#pragma once

#include <stdexcept>
#include <string>

namespace kobu {

class EngineError : public std::runtime_error {
 public:
  explicit EngineError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kobu
