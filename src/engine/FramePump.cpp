// Kobu_Update: one frame of the current canvas, and the frame statistics with their report
// every ten seconds.
#include <string>

#include "engine/Boundary.h"
#include "platform/Clock.h"

using namespace kobu;

namespace {

// Counts the frame in its wall-clock second; a new second is counted from its first frame,
// and every tenth second reports the second that just ended.
void CountFrame(FrameStatistics& statistics, TVideoForm& canvas) {
  const int32_t second = LocalSecondOfMinute();
  if (second == statistics.LastSecond) {
    ++statistics.FramesThisSecond;
    return;
  }
  if (second % 10 == 0) {
    canvas.AddTextLine("FPS=" + std::to_string(statistics.FramesThisSecond) + " (total frames #" +
                       std::to_string(statistics.FrameCount) + ")");
  }
  statistics.FramesThisSecond = 1;
  statistics.LastSecond = second;
}

}  // namespace

extern "C" {

int32_t Kobu_Update(void) noexcept {
  return Guarded(errUpdateFailed, []() -> int32_t {
    EngineState& engine = Engine();
    ++engine.Statistics.FrameCount;  // wraps after 2^32 calls
    TVideoForm* canvas = FindCanvas(engine.CurrentCanvas);
    if (canvas == nullptr) return 0;
    CanvasCall call(*canvas);
    CountFrame(engine.Statistics, *canvas);
    canvas->RenderFrame();
    return 0;
  });
}

}  // extern "C"
