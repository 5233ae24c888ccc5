/*
 * Runs Screen against test machines and checks both sides of its operations: the cursor, attribute
 * and pending-wrap state that Screen keeps, and the cells, cursor and events that reach the
 * display. Many tests place the cursor near an edge, write a text and read the cells back. The
 * default display has 25 rows of 80 columns, and the row and column numbers in the tests rely on
 * that. Cases that need a blank display build their own machine and screen.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "console/output_stream.h"
#include "machine/program_end.h"
#include "test_machine/test_machine.h"

namespace nameseek {

// Readable cursor positions in failure messages.
void PrintTo(const CursorPos& pos, std::ostream* os) {
  *os << "(" << pos.row << "," << pos.col << ")";
}

namespace {

// Counts the display calls, to check that a row's cells go out together
// and the cursor is set once per operation.
class CountingMachine : public TestMachine {
 public:
  using TestMachine::TestMachine;
  // Counts and then calls the base, so the cells are still stored and one test can check both the
  // calls and the contents.
  void PutCells(int row, int col, std::span<const Cell> cells) override {
    ++put_cells_calls;
    TestMachine::PutCells(row, col, cells);
  }
  void SetCursor(CursorPos pos) override {
    ++set_cursor_calls;
    TestMachine::SetCursor(pos);
  }
  int put_cells_calls = 0;
  int set_cursor_calls = 0;
};

class ScreenTest : public ::testing::Test {
 protected:
  int Scrolls() const {
    const auto& e = machine.events();
    return static_cast<int>(std::count(e.begin(), e.end(), "scroll"));
  }
  char32_t Ch(int row, int col) const { return machine.CellAt(row, col).ch; }
  uint8_t Attr(int row, int col) const { return machine.CellAt(row, col).attr; }

  CountingMachine machine;
  // Declared after the machine because Screen's constructor reads the display's size and start
  // cursor.
  Screen screen{machine};
};

TEST_F(ScreenTest, TakesGeometryAndCursorFromTheDisplay) {
  TestMachine narrow(ScreenSize{43, 40}, CursorPos{5, 7});
  Screen s(narrow);
  EXPECT_EQ(s.size().rows, 43);
  EXPECT_EQ(s.size().cols, 40);
  EXPECT_EQ(s.cursor(), (CursorPos{5, 7}));
  EXPECT_EQ(s.attribute(), 0x07);

  s.Write("abc");
  EXPECT_EQ(narrow.RowTextTrimmed(5), std::string(6, ' ') + "abc");
  s.Position(1, 1);
  s.Write(std::string(41, 'x'));  // a 40-column row wraps after 40
  EXPECT_EQ(narrow.RowText(1), std::string(40, 'x'));
  EXPECT_EQ(narrow.RowTextTrimmed(2), "x");
}

TEST_F(ScreenTest, SetColoursAttribute) {
  struct Case {
    int foreground;
    int background;
    uint8_t attribute;
  };
  // Two worked cases: foreground 20 gives 20 AND 15 = 4, plus 128 for blinking, so 84h; 31 on 15
  // gives 7 * 16 + 15 + 128 = 255, so FFh.
  const Case cases[] = {
      {7, 0, 0x07},   {14, 0, 0x0E}, {15, 1, 0x1F},
      {0, 7, 0x70},   {7, 9, 0x17},  // backgrounds 8 to 15 act as 0 to 7
      {20, 0, 0x84},                 // 16 and above blink
      {31, 15, 0xFF},
  };
  for (const Case& c : cases) {
    screen.SetColours(c.foreground, c.background);
    EXPECT_EQ(screen.attribute(), c.attribute) << c.foreground << "," << c.background;
  }
}

TEST_F(ScreenTest, FullLineThenLineEndLeavesOneEmptyRow) {
  struct Case {
    int start_row;
    int row_after;
    int scrolls;
  };
  // From row 24 the 80 characters leave the cursor at row 25, column 1, and the line end scrolls
  // once. From row 25 they leave a scroll owed, so the line end makes that one and then its own.
  // Either way the full line ends up two rows above the "B".
  const Case cases[] = {
      {1, 3, 0}, {24, 25, 1}, {25, 25, 2},  // the owed scroll and the line end's own
  };
  for (const Case& c : cases) {
    CountingMachine m;
    Screen s(m);
    s.Position(c.start_row, 1);
    s.Write(std::string(80, 'A'));
    s.EndLine();
    s.Write("B");
    EXPECT_EQ(s.CursorRow(), c.row_after) << c.start_row;
    EXPECT_EQ(m.RowTextTrimmed(c.row_after), "B") << c.start_row;
    EXPECT_EQ(m.RowTextTrimmed(c.row_after - 1), "") << c.start_row;
    EXPECT_EQ(m.RowText(c.row_after - 2), std::string(80, 'A')) << c.start_row;
    const auto& e = m.events();
    EXPECT_EQ(std::count(e.begin(), e.end(), "scroll"), c.scrolls) << c.start_row;
  }
}

TEST_F(ScreenTest, FitRuleCountsCells) {
  struct Case {
    const char* what;
    int col;
    std::string text;
    CursorPos starts_at;
    CursorPos ends_at;
  };
  const std::string e_acute = "\xC3\xA9";    // é: 2 bytes, 1 cell
  const std::string kanji = "\xE6\x97\xA5";  // 日: 3 bytes, 2 cells
  // The text stays on the row when col + cells - 1 is at most 80: 71 + 10 - 1 = 80 fits, 72 + 10 -
  // 1 = 81 does not. The 85 cells of the last case fit on no row, so they start at column 75, put
  // 6 cells in row 1 and 79 in row 2, and end at column 80.
  const Case cases[] = {
      {"fits exactly", 71, "0123456789", {1, 71}, {2, 1}},
      {"one too many", 72, "0123456789", {2, 1}, {2, 11}},
      {"bytes exceed, cells fit",
       76,
       e_acute + e_acute + e_acute + e_acute + e_acute,
       {1, 76},
       {2, 1}},
      {"wide characters fit", 77, kanji + kanji, {1, 77}, {2, 1}},
      {"wide characters do not fit", 78, kanji + kanji, {2, 1}, {2, 5}},
      {"longer than a row wraps where it starts", 75, std::string(85, 'w'), {1, 75}, {2, 80}},
  };
  for (const Case& c : cases) {
    CountingMachine m;
    Screen s(m);
    s.Position(1, c.col);
    s.Write(c.text);
    EXPECT_NE(m.CellAt(c.starts_at.row, c.starts_at.col).ch, U' ') << c.what;
    // A blank just before the expected start shows that the text did not begin further left.
    if (c.starts_at.col > 1) {
      EXPECT_EQ(m.CellAt(c.starts_at.row, c.starts_at.col - 1).ch, U' ') << c.what;
    }
    // When the fit rule moved the text down, the place where the cursor stood must have stayed
    // blank.
    if (c.starts_at != CursorPos{1, c.col}) {
      EXPECT_EQ(m.CellAt(1, c.col).ch, U' ') << c.what;
    }
    EXPECT_EQ(s.cursor(), c.ends_at) << c.what;
  }
}

TEST_F(ScreenTest, WideCharacterTakesTwoCells) {
  // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
  // one.
  screen.Write(
      "a\xE6\x97\xA5"
      "b");
  EXPECT_EQ(Ch(1, 1), U'a');
  EXPECT_EQ(Ch(1, 2), U'日');
  EXPECT_EQ(Ch(1, 3), kWideTail);
  EXPECT_EQ(Ch(1, 4), U'b');
  EXPECT_EQ(screen.cursor(), (CursorPos{1, 5}));
  EXPECT_EQ(machine.RowTextTrimmed(1), "a日b");
}

TEST_F(ScreenTest, WideCharacterAtTheRightEdgeWrapsWhole) {
  // Longer than a row, so the fit rule leaves it where it starts.
  screen.Write(std::string(79, 'a') + "\xE6\x97\xA5" + "b");
  EXPECT_EQ(Ch(1, 79), U'a');
  // The 79 letters leave one column free, and the wide character needs two, so that column is
  // filled with a blank.
  EXPECT_EQ(Ch(1, 80), U' ');
  EXPECT_EQ(Ch(2, 1), U'日');
  EXPECT_EQ(Ch(2, 2), kWideTail);
  EXPECT_EQ(Ch(2, 3), U'b');
  EXPECT_EQ(screen.cursor(), (CursorPos{2, 4}));
}

TEST_F(ScreenTest, WideCharacterEndingInTheBottomRightCellOwesTheScroll) {
  screen.Position(25, 79);
  screen.Write("\xE6\x97\xA5");
  // The character covers columns 79 and 80 and nothing follows it, so the scroll is owed and not
  // made.
  EXPECT_TRUE(screen.pending_wrap());
  EXPECT_EQ(Ch(25, 79), U'日');
  EXPECT_EQ(Scrolls(), 0);
}

TEST_F(ScreenTest, ZeroWidthCharactersTakeNoCell) {
  screen.Write("e\xCC\x81x");  // e, combining acute accent, x
  EXPECT_EQ(Ch(1, 1), U'e');
  EXPECT_EQ(Ch(1, 2), U'x');
  EXPECT_EQ(screen.cursor(), (CursorPos{1, 3}));
}

TEST_F(ScreenTest, BottomRightCellScrollsOnlyWhenMoreIsWritten) {
  screen.Position(25, 71);
  screen.Write("0123456789");
  EXPECT_EQ(Scrolls(), 0);
  EXPECT_TRUE(screen.pending_wrap());
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(machine.display_cursor(), (CursorPos{25, 1}));
  EXPECT_EQ(Ch(25, 80), U'9');

  // The owed scroll is made before the "x" is stored; otherwise the "x" would overwrite column 1
  // of the full row.
  screen.Write("x");
  EXPECT_EQ(Scrolls(), 1);
  EXPECT_FALSE(screen.pending_wrap());
  EXPECT_EQ(machine.RowTextTrimmed(24), std::string(70, ' ') + "0123456789");
  EXPECT_EQ(machine.RowTextTrimmed(25), "x");
  EXPECT_EQ(screen.cursor(), (CursorPos{25, 2}));
}

TEST_F(ScreenTest, TextRunningPastTheBottomRowScrollsAtOnce) {
  screen.Position(25, 1);
  // At 82 cells the text is longer than a row, so it wraps in place; "b" still follows when the
  // last row is full, which makes the scroll due at once.
  screen.Write(std::string(80, 'a') + "bc");
  EXPECT_EQ(Scrolls(), 1);
  EXPECT_EQ(machine.RowText(24), std::string(80, 'a'));
  EXPECT_EQ(machine.RowTextTrimmed(25), "bc");
}

TEST_F(ScreenTest, ScrollBringsABlankRowInTheAttributeOfTheMoment) {
  screen.SetColours(14, 0);
  screen.Position(25, 1);
  screen.Write("abc");
  screen.EndLine();
  EXPECT_EQ(Scrolls(), 1);
  EXPECT_EQ(machine.RowTextTrimmed(24), "abc");
  EXPECT_EQ(Attr(24, 1), 0x0E);
  for (int col = 1; col <= 80; ++col) {
    ASSERT_EQ(machine.CellAt(25, col), (Cell{U' ', 0x0E})) << col;
  }
}

TEST_F(ScreenTest, ClearFillsBlanksInTheTextAttributeAndHomesTheCursor) {
  screen.SetColours(14, 1);
  screen.Position(10, 10);
  screen.Write("old text");
  screen.SetColours(7, 0);
  // The blanks must take the attribute set just before this call, not the one the old text was
  // written in.
  screen.Clear();
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(machine.CellAt(row, col), (Cell{U' ', 0x07})) << row << "," << col;
    }
  }
  EXPECT_EQ(screen.cursor(), (CursorPos{1, 1}));
  EXPECT_EQ(machine.display_cursor(), (CursorPos{1, 1}));
}

TEST_F(ScreenTest, ClearEndsThePendingWrap) {
  screen.Position(25, 80);
  screen.Write("z");
  ASSERT_TRUE(screen.pending_wrap());
  screen.Clear();
  // Had the pending wrap outlived the clear, this write would scroll the empty screen and start on
  // the last row.
  screen.Write("a");
  EXPECT_EQ(Scrolls(), 0);
  EXPECT_EQ(Ch(1, 1), U'a');
}

TEST_F(ScreenTest, ControlCodesAreStoredAsCells) {
  screen.Write("a\a\t\n\rb\x7F");
  const char32_t expected[] = {U'a', 7, 9, 10, 13, U'b', 127};
  for (int col = 1; col <= 7; ++col) EXPECT_EQ(Ch(1, col), expected[col - 1]) << col;
  EXPECT_EQ(screen.cursor(), (CursorPos{1, 8}));
  EXPECT_EQ(Scrolls(), 0);
  EXPECT_TRUE(machine.standard_output().empty());
}

TEST_F(ScreenTest, InvalidUtf8BytesKeepACellEach) {
  screen.Write(
      "\xFF\xC3"
      "a");
  // C3h opens a two-byte sequence, but "a" cannot continue it, so C3h is kept as a raw byte and
  // the "a" is not swallowed.
  EXPECT_EQ(Ch(1, 1), kRawByte + 0xFF);
  EXPECT_EQ(Ch(1, 2), kRawByte + 0xC3);
  EXPECT_EQ(Ch(1, 3), U'a');
}

TEST_F(ScreenTest, EmptyTextNeitherWritesNorMoves) {
  screen.Position(25, 80);
  screen.Write("z");
  // An empty text returns before the cursor is set, so the count must not move and the owed scroll
  // stays owed.
  const int calls = machine.set_cursor_calls;
  screen.Write("");
  EXPECT_TRUE(screen.pending_wrap());
  EXPECT_EQ(machine.set_cursor_calls, calls);
  EXPECT_EQ(Scrolls(), 0);
}

TEST_F(ScreenTest, PositionKeepsAnOmittedRowOrColumn) {
  screen.Position(5, 9);
  screen.Position(std::nullopt, 20);
  EXPECT_EQ(screen.cursor(), (CursorPos{5, 20}));
  screen.Position(12, std::nullopt);
  EXPECT_EQ(screen.cursor(), (CursorPos{12, 20}));
  EXPECT_EQ(machine.display_cursor(), (CursorPos{12, 20}));
  screen.Position(99, 0);  // beyond the screen: the nearest edge
  EXPECT_EQ(screen.cursor(), (CursorPos{25, 1}));
}

TEST_F(ScreenTest, PositionDropsTheOwedScroll) {
  screen.Position(25, 80);
  screen.Write("z");
  screen.Position(24, std::nullopt);
  EXPECT_FALSE(screen.pending_wrap());
  // While the scroll was owed the cursor read as column 1, and that is the column the omitted
  // argument keeps.
  EXPECT_EQ(screen.cursor(), (CursorPos{24, 1}));
  screen.Write("q");
  EXPECT_EQ(Scrolls(), 0);
  EXPECT_EQ(Ch(24, 1), U'q');
}

TEST_F(ScreenTest, OneCellStorePerRowAndOneCursorSetPerOperation) {
  screen.Position(1, 41);
  // Reset after Position, which sets the cursor itself.
  machine.put_cells_calls = machine.set_cursor_calls = 0;
  // From column 41 the 200 cells fill 40 of row 1, then 80 and 80, which leaves the cursor at row
  // 4, column 1.
  screen.Write(std::string(200, 'r'));  // half of row 1, rows 2 and 3
  EXPECT_EQ(machine.put_cells_calls, 3);
  EXPECT_EQ(machine.set_cursor_calls, 1);
  EXPECT_EQ(machine.display_cursor(), (CursorPos{4, 1}));

  machine.set_cursor_calls = 0;
  screen.Position(10, 75);
  // 24 cells from column 75 would reach column 98, so the text moves to row 11. That inner line
  // end does not set the display's cursor, so Position, Write and EndLine set it once each: three
  // in all.
  screen.Write("fits on a row of its own");  // the fit rule's line end
  screen.EndLine();
  EXPECT_EQ(machine.set_cursor_calls, 3);
  EXPECT_EQ(machine.display_cursor(), (CursorPos{12, 1}));
}

TEST_F(ScreenTest, StreamLinesLeaveTheCursorRow) {
  screen.Position(7, 3);
  screen.Write("x");
  OutputStream out(machine);
  out.Open("cons:", 1);
  for (int i = 0; i < 30; ++i) {
    out.Write("a stream line");
    out.EndLine();
  }
  EXPECT_EQ(screen.CursorRow(), 7);
  EXPECT_EQ(machine.display_cursor(), (CursorPos{7, 4}));
  EXPECT_EQ(Scrolls(), 0);
}

TEST_F(ScreenTest, TakesTheDisplaysNewSizeAtTheNextOperation) {
  {
    SCOPED_TRACE("narrower: text wraps at the new right edge");
    CountingMachine m;
    Screen s(m);
    s.Position(3, 1);
    m.ResizeDisplay({25, 40});
    // Write takes the new size before it measures the text: 50 cells exceed the 40 columns, so 40
    // stay in row 3 and 10 go to row 4.
    s.Write(std::string(50, 'a'));
    EXPECT_EQ(m.RowText(3), std::string(40, 'a'));
    EXPECT_EQ(m.RowTextTrimmed(4), std::string(10, 'a'));
    EXPECT_EQ(s.cursor(), (CursorPos{4, 11}));
  }
  {
    SCOPED_TRACE("fewer rows: the cursor kept in them, the new last row scrolls");
    CountingMachine m;
    Screen s(m);
    s.Position(20, 5);
    m.ResizeDisplay({10, 80});
    // Asking for the row is itself an operation that takes the new size, so 20 is already brought
    // down to 10 here.
    EXPECT_EQ(s.CursorRow(), 10);
    s.EndLine();
    EXPECT_EQ(std::count(m.events().begin(), m.events().end(), "scroll"), 1);
    EXPECT_EQ(s.cursor(), (CursorPos{10, 1}));
  }
  {
    SCOPED_TRACE("more rows while a scroll is owed: the text goes on below");
    CountingMachine m;
    Screen s(m);
    s.Position(25, 71);
    s.Write("0123456789");
    ASSERT_TRUE(s.pending_wrap());
    m.ResizeDisplay({30, 80});
    // Row 25 is no longer the last of 30, so the owed scroll is dropped and the cursor moves to
    // row 26, column 1, before the "x" is stored.
    s.Write("x");
    EXPECT_EQ(std::count(m.events().begin(), m.events().end(), "scroll"), 0);
    EXPECT_EQ(m.RowTextTrimmed(25), std::string(70, ' ') + "0123456789");
    EXPECT_EQ(m.RowTextTrimmed(26), "x");
    EXPECT_EQ(s.cursor(), (CursorPos{26, 2}));
  }
}

TEST_F(ScreenTest, BreakAtAWriteEndsTheProgramBeforeWriting) {
  // The empty text is a case of its own: Write acts on the break before it returns early for an
  // empty text.
  for (const char* text : {"x", ""}) {
    CountingMachine m;
    Screen s(m);
    m.PushKey("y");
    m.PressBreak();
    EXPECT_THROW(s.Write(text), ProgramEnd);
    EXPECT_EQ(m.CellAt(1, 1).ch, U' ');
    EXPECT_FALSE(m.BreakLatched());
    EXPECT_FALSE(m.KeyWaiting());
    EXPECT_EQ(s.cursor(), (CursorPos{1, 1}));
  }
}

// Write is the one Screen operation that looks at the latch, so a break pressed here stays pending
// through these three.
TEST_F(ScreenTest, BreakIsNotActedOnByLineEndsPositionOrClear) {
  machine.PressBreak();
  screen.EndLine();
  screen.Position(3, 3);
  screen.Clear();
  EXPECT_TRUE(machine.BreakLatched());
}

}  // namespace
}  // namespace nameseek
