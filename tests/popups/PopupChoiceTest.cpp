// Choosing from popup menus with the pointer: the callback's arguments, what closes a menu,
// which item each line of a menu chooses, menus on top of menus, the item cursor, and
// presses elsewhere in the view.
#include "popups/PopupScene.h"

namespace kobu::popuptest {
namespace {

class PopupChoice : public PopupScene {};

const std::vector<ItemSpec> kMenu{
    {101, 6, Checked}, {0, 4, Separator}, {103, 5, Disabled}, {104, 8}, {0, 3}, {65536 + 104, 4},
    {-5, 4},           {108, 2}};

TEST_F(PopupChoice, TheCallbackGetsTheItemThePressAndTheCheckValue) {
  MenuRecord menu(30, 20, kMenu, 0xC0FFEE);
  ASSERT_EQ(Open(menu), 1);
  const PopupModel model(MenuAt(30, 20, kMenu), Font());
  struct Case {
    int32_t Item;
    int32_t Button;  // 0 left, 1 right, 2 middle
    int32_t Buttons;
    int32_t Check;
  };
  const Case cases[] = {{1, 0, 4, 0}, {4, 0, 4, 1}, {8, 1, 8, 1}, {1, 2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("item " + std::to_string(c.Item) + " button " + std::to_string(c.Button));
    Log().Popups.clear();
    const int32_t x = kViewLeft + 30 + 12;
    const int32_t y = model.RowTop(c.Item) + 3;
    PressAt(x, y, c.Button);
    ASSERT_EQ(Log().Popups.size(), 1u);
    const PopupCall& call = Log().Popups[0];
    EXPECT_EQ(call.Canvas, canvas_);
    EXPECT_EQ(call.Popup, 1);
    EXPECT_EQ(call.Item, kMenu[static_cast<size_t>(c.Item) - 1].Id);
    EXPECT_EQ(call.X, x);  // window coordinates of the press
    EXPECT_EQ(call.Y, y);
    EXPECT_EQ(call.Buttons, c.Buttons);
    EXPECT_EQ(call.Check, c.Check);
    EXPECT_EQ(call.UserData, 0xC0FFEE);
  }
  EXPECT_TRUE(Log().Pointers.empty());  // a press on a menu is not a press in the view
}

TEST_F(PopupChoice, RowsThatCannotBeChosenDoNothing) {
  MenuRecord menu(30, 20, kMenu);
  ASSERT_EQ(Open(menu), 1);
  const PopupModel model(MenuAt(30, 20, kMenu), Font());
  // The separator, the disabled row, id 0, and ids outside 1..65535.
  for (int32_t item : {2, 3, 5, 6, 7}) {
    PressAt(kViewLeft + 40, model.RowTop(item) + 2);
    EXPECT_TRUE(Log().Popups.empty()) << "item " << item;
  }
  EXPECT_TRUE(Log().Pointers.empty());
  Frames();
  // Still open; rows with an id that cannot be chosen are highlighted like any item.
  EXPECT_TRUE(model.Shows(ReadWindow(canvas_), 7));
}

TEST_F(PopupChoice, AResultOf1ClosesTheMenuAfterTheChoiceAnythingElseKeepsIt) {
  MenuRecord menu(30, 20, kMenu, 9);
  ASSERT_EQ(Open(menu), 1);
  const PopupModel model(MenuAt(30, 20, kMenu), Font());
  Log().OnChoice = [](const PopupCall& call) { return call.Item == 108 ? 1 : 2; };
  PressAt(kViewLeft + 40, model.RowTop(4) + 2);
  EXPECT_EQ(Log().Events, (std::vector<std::string>{"popup 1 item 104"}));
  PressAt(kViewLeft + 40, model.RowTop(8) + 2);
  EXPECT_EQ(Log().Events, (std::vector<std::string>{"popup 1 item 104", "popup 1 item 108", "notice 1"}));
  EXPECT_EQ(Log().Popups.back().UserData, 9);
  Frames();
  const WindowPixels pixels = ReadWindow(canvas_);
  EXPECT_EQ(pixels.At(kViewLeft + 40, model.RowTop(4) + 2), kBackColour);
  EXPECT_EQ(Kobu_PopupKill(canvas_, 1), errBadPopupSlot);
}

TEST_F(PopupChoice, EveryLineOfAMenuChoosesTheItemDrawnThereAndTheMarginsTheFirstAndLast) {
  const std::vector<ItemSpec> menus[] = {
      {{1, 5}},
      {{1, 5}, {2, 9}},
      {{1, 5}, {2, 9}, {0, 3, Separator}, {4, 6}},
  };
  for (const std::vector<ItemSpec>& items : menus) {
    SCOPED_TRACE(std::to_string(items.size()) + " items");
    MenuRecord menu(30, 20, items);
    ASSERT_EQ(Open(menu), 1);
    const PopupModel model(MenuAt(30, 20, items), Font());
    const int32_t h = Font().Cell;
    const int32_t n = static_cast<int32_t>(items.size());
    // The menu's rectangle starts one pixel above and left of its picture.
    const int32_t top = kViewTop + 20;
    for (int32_t y = top; y < top + model.Height(); ++y) {
      int32_t expected = 1;  // the top margin
      if (y >= model.RowTop(1)) expected = std::min((y - model.RowTop(1)) / h + 1, n);
      Log().Popups.clear();
      PressAt(kViewLeft + 30, y);                           // the rectangle's left column
      PressAt(kViewLeft + 30 + model.FrameWidth() - 1, y);  // and its right one
      const int32_t id = items[static_cast<size_t>(expected) - 1].Id;
      ASSERT_EQ(Log().Popups.size(), id == 0 ? 0u : 2u) << "line " << y;
      for (const PopupCall& call : Log().Popups) EXPECT_EQ(call.Item, id) << "line " << y;
    }
    // Just outside the rectangle the press is a press in the view: it closes the menu.
    Log() = HostLog{};
    PressAt(kViewLeft + 30, top + model.Height());
    EXPECT_EQ(Log().Events, (std::vector<std::string>{"notice 1", "pointer 0"}));
    EXPECT_EQ(Kobu_PopupKill(canvas_, 1), errBadPopupSlot);
  }
}

TEST_F(PopupChoice, AMenuOnTopAnswersForItsWholeRectangle) {
  const std::vector<ItemSpec> below{{1, 12}, {2, 12}, {3, 12}, {4, 12}};
  const std::vector<ItemSpec> above{{0, 4, Separator}, {12, 4, Disabled}, {13, 4}};
  MenuRecord under(30, 20, below);
  MenuRecord over(45, 25, above);
  ASSERT_EQ(Open(under), 1);
  ASSERT_EQ(Open(over), 2);
  const PopupModel top(MenuAt(45, 25, above), Font());
  const int32_t x = kViewLeft + 50;  // over both menus
  for (int32_t item : {1, 2}) {
    PressAt(x, top.RowTop(item) + 2);
    EXPECT_TRUE(Log().Popups.empty())
        << "row " << item << " of the menu on top chose " << Log().Popups.size();
  }
  // Pointing there highlights nothing underneath either.
  PointAt(x, top.RowTop(2) + 2);
  const PopupModel bottom(MenuAt(30, 20, below), Font());
  const WindowPixels pixels = ReadWindow(canvas_);
  EXPECT_EQ(pixels.At(kViewLeft + 33, top.RowTop(2) + 2), kLight);  // the lower menu, not covered
  PressAt(x, top.RowTop(3) + 2);
  ASSERT_EQ(Log().Popups.size(), 1u);
  EXPECT_EQ(Log().Popups[0].Popup, 2);
  EXPECT_EQ(Log().Popups[0].Item, 13);
  // Beside the menu on top, the one below answers.
  Log().Popups.clear();
  PressAt(kViewLeft + 32, bottom.RowTop(4) + 2);
  ASSERT_EQ(Log().Popups.size(), 1u);
  EXPECT_EQ(Log().Popups[0].Popup, 1);
  EXPECT_EQ(Log().Popups[0].Item, 4);
}

// The menu that answers for a point is the one the user sees there: where menus overlap,
// the one opened in the higher row is drawn over the others, whatever their sizes.
TEST_F(PopupChoice, TheMenuThatAnswersWhereMenusOverlapIsTheOneShownThere) {
  struct Case {
    const char* Name;
    int32_t UnderX, UnderY;
    std::vector<ItemSpec> Under;
    int32_t OverX, OverY;
    std::vector<ItemSpec> Over;
  };
  const Case cases[] = {
      {"a short menu over the middle of a taller one",
       30,
       20,
       {{1, 12}, {2, 12}, {3, 12}, {4, 12}},
       45,
       25,
       {{11, 12}, {12, 12}}},
      {"two menus of one size side by side", 30, 20, {{1, 12}, {2, 12}}, 45, 20, {{11, 12}, {12, 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MenuRecord under(c.UnderX, c.UnderY, c.Under);
    MenuRecord over(c.OverX, c.OverY, c.Over);
    ASSERT_EQ(Open(under), 1);
    ASSERT_EQ(Open(over), 2);
    const PopupModel top(MenuAt(c.OverX, c.OverY, c.Over), Font());
    // Left of its text, inside its panel: these columns lie inside the menu below as well.
    const int32_t left = kViewLeft + c.OverX + 1;
    PointAt(left + 5, top.RowTop(1) + 2);
    const WindowPixels pixels = ReadWindow(canvas_);
    int32_t bar = 0, face = 0;
    for (int32_t y = top.RowTop(1); y < top.RowTop(1) + Font().Cell; ++y)
      for (int32_t x = left + 1; x < left + 10; ++x) bar += pixels.At(x, y) == kDark ? 1 : 0;
    for (int32_t y = top.RowTop(2); y < top.RowTop(2) + Font().Cell; ++y)
      for (int32_t x = left + 1; x < left + 10; ++x) face += pixels.At(x, y) == kLight ? 1 : 0;
    EXPECT_EQ(bar, 9 * Font().Cell) << "the highlight bar of the item pointed at";
    EXPECT_EQ(face, 9 * Font().Cell) << "the face beside its other item";
    PressAt(left + 5, top.RowTop(1) + 2);
    ASSERT_EQ(Log().Popups.size(), 1u);
    EXPECT_EQ(Log().Popups[0].Popup, 2);
    EXPECT_EQ(Log().Popups[0].Item, 11);
    Kobu_PopupKill(canvas_, 2);
    Kobu_PopupKill(canvas_, 1);
    Log() = HostLog{};
  }
}

// The tracking of every frame takes each menu's rectangle in the window: where its right edge
// is no number, the frame fails as any overflow does, until the host kills the menu.
TEST_F(PopupChoice, FramesFailWhileAMenusRectangleInTheWindowCannotBeExpressed) {
  const std::vector<ItemSpec> items{{1, 1}};
  // The menu's object ends exactly at the largest number; the view's corner lies right of
  // the workspace's, so the menu's rectangle in the window ends past it.
  const int32_t width = Font().Width(items[0]) + 17;
  MenuRecord menu(INT32_MAX - width - 1, 0, items);
  ASSERT_EQ(Open(menu), 1);
  KobuPlatform_ProcessMessages();
  EXPECT_EQ(Kobu_Update(), errUpdateFailed);
  EXPECT_EQ(Kobu_Update(), errUpdateFailed);
  ASSERT_EQ(Kobu_PopupKill(canvas_, 1), 0);
  EXPECT_EQ(Kobu_Update(), 0);
}

TEST_F(PopupChoice, TheItemCursorShowsOverItemsAndTheHostsCursorComesBack) {
  struct Case {
    int16_t HostCursor;
    int16_t ItemCursor;
  };
  for (const Case c :
       {Case{crHourGlass, crHandPoint}, Case{crHandPoint, crHandPoint}, Case{crDefault, crHourGlass}}) {
    SCOPED_TRACE("host cursor " + std::to_string(c.HostCursor));
    TCanvasProperties cursors{};
    cursors.Flags = cpCursors;
    cursors.Cursor = c.HostCursor;
    cursors.ItemCursor = c.ItemCursor;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &cursors), 0);
    PointAt(5, 5);
    EXPECT_EQ(Cursor(), c.HostCursor);
    MenuRecord menu(30, 20, kMenu);
    ASSERT_EQ(Open(menu), 1);
    const PopupModel model(MenuAt(30, 20, kMenu), Font());
    PointAt(kViewLeft + 40, model.RowTop(4) + 1);
    EXPECT_EQ(Cursor(), c.ItemCursor);
    PointAt(kViewLeft + 40, model.RowTop(2) + 1);  // the separator
    EXPECT_EQ(Cursor(), c.HostCursor);
    PointAt(kViewLeft + 40, model.RowTop(1) + 1);
    EXPECT_EQ(Cursor(), c.ItemCursor);
    PointAt(5, 5);
    EXPECT_EQ(Cursor(), c.HostCursor);
    Kobu_PopupKill(canvas_, 1);
  }
}

// The cursor a host sets while the pointer is over an item is the one the window shows once
// the pointer leaves the items, also when it is the item cursor itself.
TEST_F(PopupChoice, ACursorTheHostSetsOverAnItemIsTheOneThatComesBack) {
  struct Case {
    const char* Name;
    int16_t Before;       // the host's cursor when the pointer comes over the item
    int16_t SetOverItem;  // the one it sets while the pointer is there
  };
  const Case cases[] = {
      {"another cursor", crDefault, crHourGlass},
      {"the item cursor", crHourGlass, crHandPoint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TCanvasProperties cursors{};
    cursors.Flags = cpCursors;
    cursors.Cursor = c.Before;
    cursors.ItemCursor = crHandPoint;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &cursors), 0);
    PointAt(5, 5);
    MenuRecord menu(30, 20, kMenu);
    ASSERT_EQ(Open(menu), 1);
    const PopupModel model(MenuAt(30, 20, kMenu), Font());
    PointAt(kViewLeft + 40, model.RowTop(4) + 1);
    ASSERT_EQ(Cursor(), crHandPoint);
    cursors.Cursor = c.SetOverItem;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &cursors), 0);
    PointAt(kViewLeft + 40, model.RowTop(1) + 1);
    EXPECT_EQ(Cursor(), crHandPoint);
    PointAt(5, 5);
    EXPECT_EQ(Cursor(), c.SetOverItem);
    ASSERT_EQ(Kobu_PopupKill(canvas_, 1), 0);
  }
}

TEST_F(PopupChoice, APressInTheViewClosesEveryMenuBeforeThePointerCallback) {
  MenuRecord first(10, 10, {{1, 3}}, 1);
  MenuRecord second(100, 60, {{2, 3}}, 2);
  ASSERT_EQ(Open(first), 1);
  ASSERT_EQ(Open(second), 2);
  // On the frame, outside the view: nothing happens.
  PressAt(5, 5);
  EXPECT_TRUE(Log().Events.empty());
  PressAt(kViewLeft + 150, kViewTop + 130);
  EXPECT_EQ(Log().Events, (std::vector<std::string>{"notice 2", "notice 1", "pointer 0"}));
  EXPECT_EQ(Kobu_PopupKill(canvas_, 1), errBadPopupSlot);
  EXPECT_EQ(Kobu_PopupKill(canvas_, 2), errBadPopupSlot);
}

TEST_F(PopupChoice, ANoticeThatKillsTheCanvasEndsTheClosingOfTheMenus) {
  MenuRecord first(10, 10, {{1, 3}});
  MenuRecord second(100, 60, {{2, 3}});
  ASSERT_EQ(Open(first), 1);
  ASSERT_EQ(Open(second), 2);
  Log().OnNotice = [](const PopupCall& call) { Kobu_CanvasKill(call.Canvas); };
  PressAt(kViewLeft + 150, kViewTop + 130);
  EXPECT_EQ(Log().Events, (std::vector<std::string>{"notice 2"}));
  EXPECT_EQ(Kobu_PopupKill(canvas_, 1), errFailed);
}

TEST_F(PopupChoice, AChoiceThatClosesItsOwnMenuAndOpensAnotherInItsRowKeepsTheNewOne) {
  MenuRecord menu(30, 20, kMenu);
  const std::vector<ItemSpec> nextItems{{7, 7}, {8, 7}};
  MenuRecord next(60, 70, nextItems);
  ASSERT_EQ(Open(menu), 1);
  const PopupModel model(MenuAt(30, 20, kMenu), Font());
  int32_t reopened = 0;
  Log().OnChoice = [&](const PopupCall& call) {
    Kobu_PopupKill(call.Canvas, call.Popup);
    reopened = Open(next);
    return 1;
  };
  PressAt(kViewLeft + 40, model.RowTop(4) + 2);
  EXPECT_EQ(reopened, 1);
  EXPECT_EQ(Log().Events, (std::vector<std::string>{"popup 1 item 104", "notice 1"}));
  Frames();
  EXPECT_TRUE(PopupModel(MenuAt(60, 70, nextItems), Font()).Shows(ReadWindow(canvas_), 0));
  EXPECT_EQ(Kobu_PopupKill(canvas_, 1), 0);
}

TEST_F(PopupChoice, AChoiceThatKillsTheCanvasEndsThePress) {
  MenuRecord menu(30, 20, kMenu);
  ASSERT_EQ(Open(menu), 1);
  const PopupModel model(MenuAt(30, 20, kMenu), Font());
  Log().OnChoice = [](const PopupCall& call) {
    Kobu_CanvasKill(call.Canvas);
    return 1;
  };
  PressAt(kViewLeft + 40, model.RowTop(4) + 2);
  EXPECT_EQ(Log().Events, (std::vector<std::string>{"popup 1 item 104"}));
  EXPECT_EQ(Kobu_PopupKill(canvas_, 1), errFailed);
}

// A full redraw draws the menu under a resting pointer with the rest and leaves it there: the
// tracking that follows in the same frame does not restore the background under it.
TEST_F(PopupChoice, AFullRedrawShowsTheMenuUnderARestingPointer) {
  const std::vector<ItemSpec> items{{1, 12}, {2, 12}};
  const PopupModel model(MenuAt(30, 20, items), Font());
  MenuRecord menu(30, 20, items);
  ASSERT_EQ(Open(menu), 1);
  PointAt(kViewLeft + 40, model.RowTop(1) + 2);
  ASSERT_TRUE(model.Shows(ReadWindow(canvas_), 1));
  ASSERT_EQ(KobuHeadless_PostKeyUp(canvas_, 'R', KOBU_CTRL | KOBU_ALT), 0);
  KobuPlatform_ProcessMessages();
  EXPECT_TRUE(model.Shows(ReadWindow(canvas_), 1)) << "the frame of the full redraw";
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_TRUE(model.Shows(ReadWindow(canvas_), 1)) << "the frame after it";
}

// The tracking of every frame shows the item under a resting pointer again, which restores
// and redraws the menu: what a frame repaints shows it, and it is drawn again over a control
// that was drawn over it in the view.
TEST_F(PopupChoice, AMenuUnderARestingPointerIsDrawnAgainEveryFrame) {
  const std::vector<ItemSpec> items{{1, 12}, {2, 12}};
  const PopupModel model(MenuAt(30, 20, items), Font());
  struct Case {
    const char* Name;
    void (*Then)(KobuCanvas canvas, int32_t x, int32_t y);
    void (*Undo)(KobuCanvas canvas);
  };
  const Case cases[] = {
      {"redraws shown (Ctrl+Alt+D)",
       [](KobuCanvas canvas, int32_t, int32_t) {
         ASSERT_EQ(KobuHeadless_PostKeyUp(canvas, 'D', KOBU_CTRL | KOBU_ALT), 0);
       },
       [](KobuCanvas canvas) { ASSERT_EQ(KobuHeadless_PostKeyUp(canvas, 'D', KOBU_CTRL | KOBU_ALT), 0); }},
      {"a label drawn over the menu",
       [](KobuCanvas canvas, int32_t x, int32_t y) {
         TControlInfo label{};
         label.Kind = ckTextLabel;
         label.X = x;
         label.Y = y;
         label.u1.Text = "IIIIII";
         label.TextColour = 0x0000FFFF;
         ASSERT_EQ(Kobu_ControlCreate(canvas, &label), 1);
       },
       [](KobuCanvas canvas) { ASSERT_EQ(Kobu_ControlKill(canvas, 1), 0); }},
  };
  // The menu's own rectangle: the pixels around it are not the menu's, and a frame that shows
  // what it repaints leaves them white.
  const auto shown = [&](const WindowPixels& window) {
    WindowPixels pixels = window;
    const int32_t left = kViewLeft + 30 + 1, top = kViewTop + 20 + 1;
    for (int32_t y = top - 1; y <= top + model.Height(); ++y)
      for (int32_t x = left - 1; x <= left + model.FrameWidth(); ++x)
        if (x == left - 1 || y == top - 1 || x == left + model.FrameWidth() || y == top + model.Height())
          pixels.Colours[static_cast<size_t>(y) * pixels.Width + x] = kBackColour;
    return model.Shows(pixels, 1);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MenuRecord menu(30, 20, items);
    ASSERT_EQ(Open(menu), 1);
    PointAt(kViewLeft + 40, model.RowTop(1) + 2);
    ASSERT_TRUE(shown(ReadWindow(canvas_)));
    c.Then(canvas_, kViewLeft + 34, model.RowTop(2));
    Frames();
    EXPECT_TRUE(shown(ReadWindow(canvas_)));
    Frames();
    EXPECT_TRUE(shown(ReadWindow(canvas_)));
    c.Undo(canvas_);
    Kobu_PopupKill(canvas_, 1);
    ASSERT_EQ(KobuHeadless_PostKeyUp(canvas_, 'R', KOBU_CTRL | KOBU_ALT), 0);  // a window as new
    Frames();
    Log() = HostLog{};
  }
}

}  // namespace
}  // namespace kobu::popuptest
