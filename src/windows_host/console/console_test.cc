// The console side of the Windows host against a real console: these run
// only when the test program has one (the test command runs it in a
// terminal that Wine's console is drawn on).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "windows_host/console/console_break.h"
#include "windows_host/console/console_keys.h"
#include "windows_host/console/console_screen.h"

namespace nameseek {
namespace {

// Opens the process's console as a fresh ConsoleScreen for each test and reads back through the
// console API what was written, so the expected values do not depend on the class under test.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = ConsoleScreen::Open();
    // A skip in SetUp keeps the test body from running, so the tests can use screen_ without
    // checking it for null.
    if (!screen_) GTEST_SKIP() << "no console";
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen_->handle(), &info));
    // Taken once for each test, while ConsoleScreen looks up its origin at each operation: the two
    // agree as long as the window does not move during the test.
    origin_ = {info.srWindow.Left, info.srWindow.Top};
  }

  // The cells of screen row `row` (counted from 1), `cols` of them.
  std::vector<CHAR_INFO> Row(int row, int cols) {
    std::vector<CHAR_INFO> cells(static_cast<size_t>(cols));
    // Both corners are inclusive, hence the - 1: six columns from X 0 end at 5, and row 2 of a
    // window starting at Y 100 is buffer row 101.
    SMALL_RECT area{origin_.X, static_cast<SHORT>(origin_.Y + row - 1),
                    static_cast<SHORT>(origin_.X + cols - 1),
                    static_cast<SHORT>(origin_.Y + row - 1)};
    EXPECT_TRUE(ReadConsoleOutputW(screen_->handle(), cells.data(),
                                   COORD{static_cast<SHORT>(cols), 1}, COORD{0, 0}, &area));
    return cells;
  }

  std::wstring Text(const std::vector<CHAR_INFO>& cells) {
    std::wstring text;
    for (const CHAR_INFO& c : cells) text.push_back(c.Char.UnicodeChar);
    return text;
  }

  std::unique_ptr<ConsoleScreen> screen_;
  COORD origin_{};
};

TEST_F(ConsoleTest, TheWindowIsTheScreen) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen_->handle(), &info));
  EXPECT_EQ(screen_->Size().rows, info.srWindow.Bottom - info.srWindow.Top + 1);
  EXPECT_EQ(screen_->Size().cols, info.srWindow.Right - info.srWindow.Left + 1);
}

TEST_F(ConsoleTest, CellsAreWrittenWithTheirAttributeBytes) {
  screen_->Clear(0x07);
  // Starting at column 3 leaves two blanks in front. The cell with code 1 must reach the console
  // as the character U+263A, not as a control code.
  screen_->PutCells(2, 3, std::vector<Cell>{{U'A', 0x0E}, {1, 0x1F}, {U'\u00FC', 0x70}});
  const std::vector<CHAR_INFO> row = Row(2, 6);
  EXPECT_EQ(Text(row), L"  A\u263A\u00FC ");
  // The mask keeps the colour byte and ignores flags that the console may hold in the high byte.
  // Index 1 is column 2, which still has the attribute from Clear.
  EXPECT_EQ(row[1].Attributes & 0xFF, 0x07);
  EXPECT_EQ(row[2].Attributes & 0xFF, 0x0E);
  EXPECT_EQ(row[3].Attributes & 0xFF, 0x1F);
  EXPECT_EQ(row[4].Attributes & 0xFF, 0x70);
  // Row 1 staying blank shows that rows are counted from 1 and that the write did not spill
  // upwards.
  EXPECT_EQ(Text(Row(1, 6)), L"      ");
}

TEST_F(ConsoleTest, ScrollingMovesTheWindowsRowsUpAndBringsInABlankRow) {
  const int rows = screen_->Size().rows;
  // With only two rows, x and z would be written to the same cell.
  ASSERT_GE(rows, 3);
  screen_->Clear(0x07);
  screen_->PutCells(2, 1, std::vector<Cell>{{U'x', 0x0E}});
  screen_->PutCells(rows, 1, std::vector<Cell>{{U'z', 0x07}});
  screen_->ScrollUp(0x1E);
  EXPECT_EQ(Text(Row(1, 2)), L"x ");
  EXPECT_EQ(Row(1, 1)[0].Attributes & 0xFF, 0x0E);
  EXPECT_EQ(Text(Row(rows - 1, 2)), L"z ");
  const std::vector<CHAR_INFO> last = Row(rows, 2);
  EXPECT_EQ(Text(last), L"  ");
  // 0x1E differs from the 0x07 used by Clear, so it can only have come from the scroll's own fill.
  EXPECT_EQ(last[0].Attributes & 0xFF, 0x1E);
}

TEST_F(ConsoleTest, TheCursorIsPlacedHiddenAndGivenBack) {
  screen_->SetCursor({3, 5});
  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen_->handle(), &info));
  // Columns and rows count from 1, so column 5 lies 4 cells to the right of the origin and row 3
  // lies 2 below it.
  EXPECT_EQ(info.dwCursorPosition.X, origin_.X + 4);
  EXPECT_EQ(info.dwCursorPosition.Y, origin_.Y + 2);

  CONSOLE_CURSOR_INFO start;
  ASSERT_TRUE(GetConsoleCursorInfo(screen_->handle(), &start));
  screen_->HideCursor();
  CONSOLE_CURSOR_INFO now;
  ASSERT_TRUE(GetConsoleCursorInfo(screen_->handle(), &now));
  EXPECT_FALSE(now.bVisible);
  screen_->ShowCursor();
  ASSERT_TRUE(GetConsoleCursorInfo(screen_->handle(), &now));
  // Compared with the state read before hiding and not with TRUE, since a console may start with
  // its cursor hidden.
  EXPECT_EQ(now.bVisible, start.bVisible);
  EXPECT_EQ(now.dwSize, start.dwSize);
}

INPUT_RECORD KeyEvent(bool down, WORD virtual_key, WORD scan, wchar_t ch) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.wVirtualScanCode = scan;
  record.Event.KeyEvent.uChar.UnicodeChar = ch;
  return record;
}

TEST_F(ConsoleTest, KeysComeFromTheConsolesInputEvents) {
  std::unique_ptr<ConsoleKeyboard> keyboard = ConsoleKeyboard::Open();
  ASSERT_TRUE(keyboard);
  // Input left over from before the test would otherwise show up as a waiting key in the next two
  // checks.
  keyboard->Discard();
  EXPECT_FALSE(keyboard->KeyWaiting());
  EXPECT_EQ(keyboard->TakeKey(), "");

  // Releases give no key, so these five records make three keys: y, F1 and n.
  const INPUT_RECORD typed[] = {KeyEvent(true, 'Y', 0x15, L'y'), KeyEvent(false, 'Y', 0x15, L'y'),
                                KeyEvent(true, VK_F1, 0x3B, 0), KeyEvent(false, VK_F1, 0x3B, 0),
                                KeyEvent(true, 'N', 0x31, L'n')};
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(keyboard->handle(), typed, 5, &written));
  EXPECT_TRUE(keyboard->KeyWaiting());
  EXPECT_TRUE(keyboard->KeyWaiting()) << "a test for a key does not take it";
  EXPECT_EQ(keyboard->TakeKey(), "y");
  EXPECT_EQ(keyboard->TakeKey(), std::string("\0\x3B", 2));
  // The first KeyWaiting moved all the records into the decoder, so n now waits there and no
  // longer in the console. Flushing the console's buffer alone would leave it.
  keyboard->Discard();
  EXPECT_FALSE(keyboard->KeyWaiting());
}

TEST_F(ConsoleTest, TheInputModeIsSetForTheRunAndGivenBack) {
  // The input mode belongs to the console's input buffer and not to a handle, so this second
  // handle sees what the keyboard sets and can still be asked after the keyboard has closed its
  // own.
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  DWORD before = 0;
  ASSERT_TRUE(GetConsoleMode(input, &before));
  {
    // The inner scope destroys the keyboard before the mode is read again, as its destructor is
    // what gives the mode back.
    std::unique_ptr<ConsoleKeyboard> keyboard = ConsoleKeyboard::Open();
    ASSERT_TRUE(keyboard);
    DWORD during = 0;
    ASSERT_TRUE(GetConsoleMode(input, &during));
    EXPECT_EQ(during & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u);
    EXPECT_NE(during & ENABLE_PROCESSED_INPUT, 0u);
  }
  DWORD after = 0;
  ASSERT_TRUE(GetConsoleMode(input, &after));
  EXPECT_EQ(after, before);
  CloseHandle(input);
}

TEST_F(ConsoleTest, CtrlCSetsTheBreakLatch) {
  ConsoleBreak handler;
  // A latch already set would let the test pass without any event.
  ClearBreakLatch();
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
  // Windows runs control handlers on a separate thread, so the latch may be set only after the
  // call above has returned. The loop polls every 10 ms and gives up after 10 seconds, so a lost
  // event fails the test instead of hanging it.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!BreakLatchSet() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(BreakLatchSet());
  // Ctrl+C counts as a break and must not also ask the program to end.
  EXPECT_FALSE(EndRequested());
  ClearBreakLatch();
  EXPECT_FALSE(BreakLatchSet());
}

}  // namespace
}  // namespace nameseek
