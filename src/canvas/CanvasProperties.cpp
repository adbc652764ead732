// Applying a TCanvasProperties record, and the regions of polygon lists.
// Placeholder bodies until this group is built.
#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"

namespace kobu {

[[noreturn, maybe_unused]] static void NotBuilt() { throw EngineError("not built yet"); }

void TVideoForm::SetProperties(const TCanvasProperties&) { NotBuilt(); }
Region TVideoForm::PolygonListRegion(int32_t, const TPolygonRef*) { NotBuilt(); }

}  // namespace kobu
