// The promises a canvas's tables keep between engine calls, checked from outside by the fuzz
// targets and the soak program.
#pragma once

#include "canvas/TVideoForm.h"

namespace kobu::fuzz {

// Stops the run when the object table, its layers, its overlap lists, or the popups and the
// floating text that stand on objects break a promise.
void CheckCanvasTables(const TVideoForm& canvas);

// Every live canvas among handles, and the engine's current canvas being live or none.
void CheckEngine(const KobuCanvas* handles, size_t count);

}  // namespace kobu::fuzz
