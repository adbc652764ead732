// Opening and killing popups through the exports: the checks of the host's record, the count
// written back, the eight rows and which row a new popup takes, and the closing notice.
#include "popups/PopupScene.h"

namespace kobu::popuptest {
namespace {

// Opens menus from host records on one canvas, kills them by row number, and judges the result by
// return codes, by the record afterwards and by the calls the host's callback logged. A popup's
// number is its 1-based row in a table of eight, so the number an open returns also shows which
// rows the engine held as taken. Where a test compares pictures, it draws frames first and then
// holds the window against a model built from the expected items.
class PopupTable : public PopupScene {};

TEST_F(PopupTable, ACountAbove256IsWrittenBackAndOnlyPresentItemsAmongTheFirst256AreKept) {
  std::vector<ItemSpec> specs(300, ItemSpec{0, 1});
  MenuRecord menu(20, 5, specs);
  for (auto& item : menu.Items) item.Present = 0;
  // Ten present items among the first 256 (ids 1..10), and present ones beyond that.
  for (int32_t i = 0; i < 10; ++i) {
    // The indexes run 3, 28, 53 up to 228, so the ten items lie scattered with gaps between them
    // and all stay below 256.
    menu.Items[static_cast<size_t>(i) * 25 + 3].Present = 1;
    menu.Items[static_cast<size_t>(i) * 25 + 3].Id = i + 1;
  }
  // These 44 would add rows to the popup if the engine read past the 256th item, and the picture
  // check would fail.
  for (size_t i = 256; i < 300; ++i) menu.Items[i].Present = 1;
  menu.Info.Count = 300;
  ASSERT_EQ(Open(menu), 1);
  EXPECT_EQ(menu.Info.Count, 256);
  // Ten rows: the popup is 10 cells high, and its last row is the item with id 10.
  std::vector<ItemSpec> shown;
  for (int32_t i = 1; i <= 10; ++i) shown.push_back({i, 1});
  const PopupModel model(MenuAt(20, 5, shown), Font());
  Frames();
  EXPECT_TRUE(model.Shows(ReadWindow(canvas_), 0));
  // One pixel below the top of the tenth row, whose item sits at index 228: the logged id shows
  // that a row maps to its item and not to its array index.
  PressAt(kViewLeft + 25, model.RowTop(10) + 1);
  ASSERT_EQ(Log().Popups.size(), 1u);
  EXPECT_EQ(Log().Popups[0].Item, 10);
}

TEST_F(PopupTable, RecordsWithNothingToShowAreRefusedAndACountUpTo256IsLeftAlone) {
  struct Case {
    const char* Name;
    int32_t Count;
    bool AnyPresent;
    int32_t Expected;
  };
  const Case cases[] = {
      {"count 0", 0, true, errBadPopupInfo},
      {"count -1", -1, true, errBadPopupInfo},
      {"no present item", 3, false, errBadPopupInfo},
      {"count 256", 256, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The array holds 256 items in every case, so even the largest count stays inside it.
    MenuRecord menu(10, 10, std::vector<ItemSpec>(256, ItemSpec{1, 2}));
    for (auto& item : menu.Items) item.Present = c.AnyPresent;
    menu.Info.Count = c.Count;
    EXPECT_EQ(Open(menu), c.Expected);
    // A refused record keeps its count too: -1 is still -1 afterwards.
    EXPECT_EQ(menu.Info.Count, c.Count);
    if (c.Expected == 1) Kobu_PopupKill(canvas_, 1);
  }
  EXPECT_EQ(Kobu_PopupCreate(canvas_, nullptr), errBadPopupInfo);
  MenuRecord noItems(10, 10, {{1, 1}});
  noItems.Info.Items = nullptr;
  EXPECT_EQ(Open(noItems), errBadPopupInfo);
}

TEST_F(PopupTable, APopupThatCannotBeBuiltTakesNoRow) {
  struct Case {
    const char* Name;
    int32_t X;
    int32_t Length;  // of every one of the 256 texts
  };
  // The first case pairs short texts with an x to which no positive width can be added within
  // int32_t; the second has an ordinary place but 256 texts of length 3000.
  const Case cases[] = {
      {"a place the workspace cannot hold", 0x7FFFFFFF, 1},
      {"a picture too large to make", 10, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MenuRecord menu(c.X, 10, std::vector<ItemSpec>(256, ItemSpec{1, c.Length}));
    EXPECT_EQ(Open(menu), errBadPopupInfo);
  }
  MenuRecord small(10, 10, {{1, 2}});
  // A row kept by either failure would push this popup to a higher number.
  EXPECT_EQ(Open(small), 1);
}

TEST_F(PopupTable, ANullOrDeadCanvasFails) {
  MenuRecord menu(10, 10, {{1, 1}});
  EXPECT_EQ(Kobu_PopupCreate(0, &menu.Info), errFailed);
  EXPECT_EQ(Kobu_PopupKill(0, 1), errFailed);
  ASSERT_EQ(Kobu_CanvasKill(canvas_), 0);
  EXPECT_EQ(Kobu_PopupCreate(canvas_, &menu.Info), errFailed);
  EXPECT_EQ(Kobu_PopupKill(canvas_, 1), errFailed);
}

TEST_F(PopupTable, EightRowsANinthPopupIsRefused) {
  std::vector<MenuRecord> menus;
  for (int32_t i = 0; i < 9; ++i) menus.emplace_back(5 + 4 * i, 5 + 4 * i, std::vector<ItemSpec>{{1, 2}});
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(Open(menus[static_cast<size_t>(i)]), i + 1);
  // The code tells a full table from a bad record, which gives errBadPopupInfo.
  EXPECT_EQ(Open(menus[8]), errBadPopupSlot);
}

TEST_F(PopupTable, ANewPopupTakesTheHighestFreeRowAtOrBelowTheCount) {
  struct Case {
    const char* Name;
    int32_t Open;                 // rows 1..Open are opened
    std::vector<int32_t> Closed;  // then closed in this order
    int32_t Expected;             // the row the next popup takes
  };
  // In the second case rows 1 and 2 are free below the open row 3: the popup takes 2, neither the
  // lowest free row nor a new row 4.
  const Case cases[] = {
      {"rows 1, 2 open, 1 closed", 2, {1}, 1},
      {"rows 1, 2, 3 open, 1 and 2 closed", 3, {1, 2}, 2},
      {"rows 1, 2, 3 open, all closed: the count drops to 0", 3, {1, 2, 3}, 1},
      {"rows 1, 2, 3 open, 3 closed", 3, {3}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MenuRecord menu(10, 10, {{1, 2}});
    for (int32_t i = 1; i <= c.Open; ++i) ASSERT_EQ(Open(menu), i);
    for (int32_t p : c.Closed) ASSERT_EQ(Kobu_PopupKill(canvas_, p), 0);
    EXPECT_EQ(Open(menu), c.Expected);
    // Results are ignored because some of these rows are already free and refuse the kill.
    for (int32_t p = 1; p <= kPopupCountForTests; ++p) Kobu_PopupKill(canvas_, p);
    // With every row free again, the next popup takes row 1.
    EXPECT_EQ(Open(menu), 1);
    Kobu_PopupKill(canvas_, 1);
  }
}

TEST_F(PopupTable, KillingAFreeOrUnknownRowIsRefused) {
  MenuRecord menu(10, 10, {{1, 2}});
  ASSERT_EQ(Open(menu), 1);
  // Rows 2 and 8 exist but are free; 0, -1, 9 and 1000 lie outside the table. Both kinds give the
  // same code.
  for (int32_t p : {0, -1, 2, 8, 9, 1000}) EXPECT_EQ(Kobu_PopupKill(canvas_, p), errBadPopupSlot) << p;
  EXPECT_EQ(Kobu_PopupKill(canvas_, 1), 0);
  EXPECT_EQ(Kobu_PopupKill(canvas_, 1), errBadPopupSlot);
}

TEST_F(PopupTable, KillingAPopupSendsOneClosingNoticeWithItsUserData) {
  MenuRecord menu(10, 10, {{1, 2}}, 0x5EED);
  MenuRecord silent(60, 10, {{1, 2}}, 7, nullptr);
  ASSERT_EQ(Open(menu), 1);
  ASSERT_EQ(Open(silent), 2);
  // The popup without a callback goes first, so the empty log below can only be about it.
  ASSERT_EQ(Kobu_PopupKill(canvas_, 2), 0);
  EXPECT_TRUE(Log().Popups.empty());
  ASSERT_EQ(Kobu_PopupKill(canvas_, 1), 0);
  ASSERT_EQ(Log().Popups.size(), 1u);
  const PopupCall& call = Log().Popups[0];
  EXPECT_EQ(call.Canvas, canvas_);
  EXPECT_EQ(call.Popup, 1);
  EXPECT_TRUE(call.IsNotice());
  EXPECT_EQ(call.UserData, 0x5EED);
}

TEST_F(PopupTable, AHostThatKillsThePopupAgainFromItsNoticeIsNotCalledTwice) {
  MenuRecord menu(10, 10, {{1, 2}});
  ASSERT_EQ(Open(menu), 1);
  // Starts at -1 so that the 0 expected below must come from the nested kill.
  int32_t again = -1;
  Log().OnNotice = [&](const PopupCall& call) { again = Kobu_PopupKill(call.Canvas, call.Popup); };
  ASSERT_EQ(Kobu_PopupKill(canvas_, 1), 0);
  EXPECT_EQ(Log().Popups.size(), 1u);
  EXPECT_EQ(again, 0);  // the row was still closing
  EXPECT_EQ(Kobu_PopupKill(canvas_, 1), errBadPopupSlot);
  EXPECT_EQ(Open(menu), 1);
}

TEST_F(PopupTable, APopupOpenedFromAClosingNoticeTakesAnotherRowAndStays) {
  MenuRecord first(10, 10, {{1, 2}});
  MenuRecord second(80, 40, {{5, 3}, {6, 3}});
  ASSERT_EQ(Open(first), 1);
  int32_t opened = 0;
  Log().OnNotice = [&](const PopupCall&) {
    // Killing row 2 at the end sends a notice as well; the guard keeps that one from opening a
    // third popup.
    if (opened == 0) opened = Open(second);
  };
  ASSERT_EQ(Kobu_PopupKill(canvas_, 1), 0);
  // Row 1 is still closing while its notice runs, so it cannot be reused yet; it is free only once
  // the outer kill returns.
  EXPECT_EQ(opened, 2);
  Frames();
  EXPECT_TRUE(PopupModel(MenuAt(80, 40, {{5, 3}, {6, 3}}), Font()).Shows(ReadWindow(canvas_), 0));
  EXPECT_EQ(Kobu_PopupKill(canvas_, 1), errBadPopupSlot);
  EXPECT_EQ(Kobu_PopupKill(canvas_, 2), 0);
}

TEST_F(PopupTable, AHostThatKillsTheCanvasFromANoticeLeavesNothingBehind) {
  MenuRecord menu(10, 10, {{1, 2}});
  ASSERT_EQ(Open(menu), 1);
  ASSERT_EQ(Open(menu), 2);
  Log().OnNotice = [&](const PopupCall& call) { Kobu_CanvasKill(call.Canvas); };
  // The outer kill still reports success although its canvas went away during the notice.
  EXPECT_EQ(Kobu_PopupKill(canvas_, 2), 0);
  // Popup 1 was still open when the canvas died, and it adds no call of its own.
  EXPECT_EQ(Log().Popups.size(), 1u);
  EXPECT_EQ(Kobu_PopupKill(canvas_, 1), errFailed);
}

}  // namespace
}  // namespace kobu::popuptest
