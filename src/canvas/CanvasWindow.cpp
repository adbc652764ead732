// The canvas window: creation, destruction, showing, hiding, closing and key releases.
// Placeholder bodies until this group is built.
#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"

namespace kobu {

[[noreturn, maybe_unused]] static void NotBuilt() { throw EngineError("not built yet"); }

TVideoForm::TVideoForm() {}
TVideoForm::~TVideoForm() = default;
void TVideoForm::Show() { NotBuilt(); }
void TVideoForm::Hide() { NotBuilt(); }
bool TVideoForm::IsVisible() const { return false; }
void TVideoForm::FormShow() {}
void TVideoForm::FormHide() {}
void TVideoForm::FormClose() {}
void TVideoForm::FormKeyUp(int32_t, int32_t) {}
void TVideoForm::SetCursor(int16_t) {}
int16_t TVideoForm::GetCursor() const { return 0; }

}  // namespace kobu
