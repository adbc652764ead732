// Names of the engine's result codes, for the demo's messages.
#include "DemoError.h"

namespace kobu {

// Turns an engine result into text for error messages, as Check does when a call fails. Listed
// codes come back spelled like their enumerators, which makes them easy to search for.
std::string DescribeResult(int32_t result) {
  switch (result) {
    case errNoObject:
      return "errNoObject";
    case errNoImageId:
      return "errNoImageId";
    case errBadRequest:
      return "errBadRequest";
    case errRequestNotAllowed:
      return "errRequestNotAllowed";
    case errNoFreeControl:
      return "errNoFreeControl";
    case errBadControl:
      return "errBadControl";
    case errBadPopupSlot:
      return "errBadPopupSlot";
    case errBadPopupInfo:
      return "errBadPopupInfo";
    case errFailed:
      return "errFailed";
    case errUpdateFailed:
      return "errUpdateFailed";
    case errCreateFailed:
      return "errCreateFailed";
    case errBadCanvasState:
      return "errBadCanvasState";
    default:
      // Values without a case keep their number, so 7 becomes "result 7".
      return "result " + std::to_string(result);
  }
}

}  // namespace kobu
