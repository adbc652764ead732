// Ctrl+Alt+D, R and V typed on the keyboard of the X server act on the canvas as the same
// keys posted to a headless canvas do.
#include <gtest/gtest.h>

#include <string>

#include "e2e/E2eSupport.h"
#include "e2e/Scenes.h"
#include "kobuvideo/platform.h"

namespace kobu {
namespace {

using ShortcutTest = SdlTest;

// Ctrl and Alt held down around the key, released after it.
bool TypeWithCtrlAlt(char key) {
  const std::string name(1, static_cast<char>(key - 'A' + 'a'));
  return Xdo("keydown ctrl keydown alt key " + name + " keyup alt keyup ctrl");
}

bool KeyArrived(char key) {
  for (const KeyCall& call : Log().Keys)
    if (call.Key == key && call.Shift == (ksCtrl | ksAlt)) return true;
  return false;
}

// As the headless reference does: the key, then three frames (none after R).
void Type(char key) {
  ASSERT_TRUE(TypeWithCtrlAlt(key));
  ASSERT_TRUE(PumpUntil([key] { return KeyArrived(key); }, key != 'R'));
  if (key != 'R') RunFrames(3);
}

// The lines go to the floating text, which shows once the host has shown a line of its own.
TEST_F(ShortcutTest, CtrlAltVShowsTheVersionLines) {
  const Picture reference = Reference("texted;V");
  const Picture before = Reference("plain");  // as "texted" looks: no line left
  ASSERT_FALSE(SamePicture(before, reference.Colours)) << "the lines must show in the picture";
  const KobuCanvas canvas = BuildScene("texted");
  ASSERT_NE(canvas, 0u);
  RunFrames(5);
  Type('V');
  EXPECT_TRUE(SamePicture(reference, Screen().ReadScreen(kPlace)));
  Kobu_CanvasKill(canvas);
}

// With redraws shown, a frame blanks the window but for what it transfers; Ctrl+Alt+R then
// transfers the whole picture once.
TEST_F(ShortcutTest, CtrlAltDShowsRedrawsAndCtrlAltRRedrawsEverything) {
  const Picture redraws = Reference("plain;D");
  const Picture redrawn = Reference("plain;D;R");
  ASSERT_FALSE(SamePicture(redraws, redrawn.Colours));
  const KobuCanvas canvas = BuildScene("plain");
  ASSERT_NE(canvas, 0u);
  RunFrames(5);
  Type('D');
  EXPECT_TRUE(SamePicture(redraws, Screen().ReadScreen(kPlace)));
  Type('R');
  EXPECT_TRUE(SamePicture(redrawn, Screen().ReadScreen(kPlace)));
  Kobu_CanvasKill(canvas);
}

}  // namespace
}  // namespace kobu
