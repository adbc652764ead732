// The canvas handle table and the engine's one instance of it.
#include "engine/CanvasTable.h"

#include <algorithm>
#include <memory>
#include <new>

#include "engine/EngineError.h"

namespace kobu {

namespace {

constexpr uint32_t kSlotBits = 16;
constexpr size_t kMaxSlots = (size_t{1} << kSlotBits) - 1;  // slot numbers 1..65535
// The highest generation keeps every handle at or below 0x7FFEFFFF, under 0x7FFFFFCD.
constexpr uint32_t kMaxGeneration = 0x7FFE;

// Storage for an object that is made on first use and never destroyed.
template <typename T>
class Immortal {
 public:
  Immortal() { std::construct_at(Get()); }
  T* Get() { return std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace

KobuCanvas CanvasTable::HandleOf(size_t slotIndex, uint32_t generation) {
  return (generation << kSlotBits) | static_cast<uint32_t>(slotIndex + 1);
}

const CanvasTable::Slot* CanvasTable::SlotOf(KobuCanvas handle) const {
  const size_t number = handle & kMaxSlots;
  if (number == 0 || number > slots_.size()) return nullptr;
  const Slot& slot = slots_[number - 1];
  if (!slot.Canvas || (handle >> kSlotBits) != slot.Generation) return nullptr;
  return &slot;
}

KobuCanvas CanvasTable::Add(std::unique_ptr<TVideoForm> canvas) {
  if (!canvas) throw EngineError("no canvas");
  size_t index;
  if (!free_.empty()) {
    index = free_.front();
    free_.pop_front();
  } else {
    if (slots_.size() >= kMaxSlots) throw EngineError("too many canvases");
    slots_.emplace_back();
    index = slots_.size() - 1;
  }
  Slot& slot = slots_[index];
  const KobuCanvas handle = HandleOf(index, slot.Generation);
  canvas->Handle = handle;
  slot.Canvas = std::move(canvas);
  return handle;
}

TVideoForm* CanvasTable::Find(KobuCanvas handle) const {
  const Slot* slot = SlotOf(handle);
  return slot != nullptr ? slot->Canvas.get() : nullptr;
}

std::unique_ptr<TVideoForm> CanvasTable::Remove(KobuCanvas handle) {
  if (SlotOf(handle) == nullptr) return nullptr;
  const size_t index = (handle & kMaxSlots) - 1;
  Slot& slot = slots_[index];
  std::unique_ptr<TVideoForm> canvas = std::move(slot.Canvas);
  slot.Generation = slot.Generation >= kMaxGeneration ? 1 : slot.Generation + 1;
  free_.push_back(index);
  return canvas;
}

void CanvasTable::Park(std::unique_ptr<TVideoForm> canvas) {
  if (canvas) parked_.push_back(std::move(canvas));
}

void CanvasTable::DestroyParked(const TVideoForm& canvas) {
  auto found = std::find_if(parked_.begin(), parked_.end(),
                            [&](const std::unique_ptr<TVideoForm>& p) { return p.get() == &canvas; });
  if (found == parked_.end()) return;
  // Taken out of the list first: the canvas's destruction must not find itself parked.
  std::unique_ptr<TVideoForm> doomed = std::move(*found);
  parked_.erase(found);
}

CanvasTable& Canvases() {
  static Immortal<CanvasTable> table;
  return *table.Get();
}

}  // namespace kobu
