// The canvas handle table. A handle is a slot number in its low 16 bits and the slot's
// generation above them, so a handle of a killed canvas, or one never issued, names no live
// canvas even when its slot has been used again. Handles are never 0 and never above
// 0x7FFFFFCD: they share one result with the error codes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "canvas/TVideoForm.h"
#include "kobuvideo/kobuvideo.h"

namespace kobu {

class CanvasTable {
 public:
  // Takes the canvas and gives it a handle (also stored in canvas->Handle).
  KobuCanvas Add(std::unique_ptr<TVideoForm> canvas);
  TVideoForm* Find(KobuCanvas handle) const;
  // The canvas leaves the table; its handle is dead from now on.
  std::unique_ptr<TVideoForm> Remove(KobuCanvas handle);

  // A canvas killed while engine calls on it still run waits here until the last one ends.
  void Park(std::unique_ptr<TVideoForm> canvas);
  void DestroyParked(const TVideoForm& canvas);

 private:
  struct Slot {
    std::unique_ptr<TVideoForm> Canvas;
    uint32_t Generation = 1;
  };
  static KobuCanvas HandleOf(size_t slotIndex, uint32_t generation);
  const Slot* SlotOf(KobuCanvas handle) const;

  std::vector<Slot> slots_;  // slot number n lives at slots_[n - 1]
  std::deque<size_t> free_;  // indices of empty slots, the longest empty reused first
  std::vector<std::unique_ptr<TVideoForm>> parked_;
};

// The engine's one table. Never destroyed: canvases still alive at exit keep their windows,
// whose backend may already be gone by then.
CanvasTable& Canvases();

// Connects the canvas window's messages to the canvas of handle: each handler finds the
// canvas again by its handle (doing nothing once it is dead) and runs inside a CanvasCall.
// Failures pass on to the platform, which shows them in a message box.
void WireWindowHandlers(TVideoForm& canvas, KobuCanvas handle);

}  // namespace kobu
