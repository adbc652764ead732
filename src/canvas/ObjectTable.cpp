// The object table: creating and killing objects, layers, overlaps, marks.
// Placeholder bodies until this group is built.
#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"

namespace kobu {

[[noreturn, maybe_unused]] static void NotBuilt() { throw EngineError("not built yet"); }

int32_t TVideoForm::CreateObject(const TObjectInfo&, bool) { NotBuilt(); }
void TVideoForm::KillObject(int32_t) { NotBuilt(); }
void TVideoForm::MarkObjectDirty(int32_t) { NotBuilt(); }
void TVideoForm::MarkOverlapsDirty(int32_t) { NotBuilt(); }
void TVideoForm::MarkObjectAndOverlaps(int32_t) { NotBuilt(); }
void TVideoForm::BuildOverlaps(int32_t) { NotBuilt(); }
bool TVideoForm::AddOverlap(int32_t, int32_t) { NotBuilt(); }
bool TVideoForm::RemoveOverlap(int32_t, int32_t) { NotBuilt(); }
void TVideoForm::InsertInLayer(int32_t) { NotBuilt(); }
void TVideoForm::RemoveFromLayer(int32_t) { NotBuilt(); }
void TVideoForm::ResortInLayer(int32_t) { NotBuilt(); }

}  // namespace kobu
