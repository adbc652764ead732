// The engine's boundary: every export checks its arguments, calls the work and turns every
// failure into its result code. Canvas handles are looked up in the handle table; a killed or
// never-issued handle finds nothing.
#pragma once

#include <cstdint>

#include "canvas/TVideoForm.h"
#include "kobuvideo/kobuvideo.h"

namespace kobu {

struct FrameStatistics {
  uint32_t FrameCount = 0;       // Kobu_Update calls since the last reset
  int32_t FramesThisSecond = 0;  // frames counted in the current wall-clock second
  int32_t LastSecond = 0;        // seconds field of the local time at the last counted frame
};

// The engine-wide state: the current canvas and the frame statistics (the image archive is
// ImageArchive, in the image store).
struct EngineState {
  KobuCanvas CurrentCanvas = 0;  // 0: none
  FrameStatistics Statistics;
};

EngineState& Engine();

// The live canvas of a handle, or null for 0, a killed handle or one never issued.
TVideoForm* FindCanvas(KobuCanvas handle);

// Marks an engine call on a canvas for as long as it lives. A canvas killed during the call
// is hidden and its handle is dead at once; it is destroyed when the outermost call on it ends.
class CanvasCall {
 public:
  explicit CanvasCall(TVideoForm& canvas);
  ~CanvasCall();
  CanvasCall(const CanvasCall&) = delete;
  CanvasCall& operator=(const CanvasCall&) = delete;

 private:
  TVideoForm& canvas_;
};

// Runs work, turning any failure into failureCode.
template <typename Work>
int32_t Guarded(int32_t failureCode, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return failureCode;
  }
}

// Runs work on the canvas of handle inside a CanvasCall; failureCode for a dead handle and for
// any failure.
template <typename Work>
int32_t WithCanvas(KobuCanvas handle, int32_t failureCode, Work&& work) noexcept {
  return Guarded(failureCode, [&]() -> int32_t {
    TVideoForm* canvas = FindCanvas(handle);
    if (canvas == nullptr) return failureCode;
    CanvasCall call(*canvas);
    return work(*canvas);
  });
}

}  // namespace kobu
