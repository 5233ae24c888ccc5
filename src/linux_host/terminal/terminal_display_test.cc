#include "linux_host/terminal/terminal_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "code_page/code_page.h"
#include "host_common/terminal_text.h"
#include "linux_host/terminal/pty_harness_test_util.h"

namespace nameseek {
namespace {

using testing::VirtualTerminal;

constexpr ScreenSize kSize{25, 80};

TEST(TerminalColour, PcColoursMapToTerminalColours) {
  // black blue green cyan red magenta brown light-grey, then the bright ones
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(TerminalColourOf(pc), expected[pc]) << pc;
}

std::vector<Cell> CellsOf(std::u32string_view text, uint8_t attr) {
  std::vector<Cell> cells;
  for (char32_t ch : text) cells.push_back(Cell{ch, attr});
  return cells;
}

// The terminal types the display is drawn for: the ANSI sequences that
// stand in for an unknown type, and terminfo's xterm in 256 and 8 colours
// and its "ansi" (margins that cannot be turned off, no delayed wrap).
enum class Kind { kAnsi, kXterm256, kXterm8, kAnsiTerminfo };

std::unique_ptr<TerminalControl> Terminfo(const char* type) {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  auto control = LoadTerminalControl(null, type);
  close(null);
  return control;
}

std::unique_ptr<TerminalControl> ControlOf(Kind kind) {
  switch (kind) {
    case Kind::kAnsi:
      return std::make_unique<TerminalControl>();
    case Kind::kXterm256:
      return Terminfo("xterm-256color");
    case Kind::kXterm8:
      return Terminfo("xterm");
    case Kind::kAnsiTerminfo:
      return Terminfo("ansi");
  }
  return nullptr;
}

class TerminalDisplayTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    control_ = ControlOf(GetParam());
    if (GetParam() != Kind::kAnsi && control_->colours == 16)
      GTEST_SKIP() << "terminfo lacks the type";
    display_ = std::make_unique<TerminalDisplay>(*control_, kSize);
  }
  // Sends what the display has drawn to the virtual terminal.
  void Show() { terminal_.Feed(display_->TakeOutput()); }
  void Put(int row, int col, std::u32string_view text, uint8_t attr = 0x07) {
    display_->PutCells(row, col, CellsOf(text, attr));
  }
  bool bright_by_bold() const { return control_->colours < 16; }

  std::unique_ptr<TerminalControl> control_;
  std::unique_ptr<TerminalDisplay> display_;
  VirtualTerminal terminal_{kSize.rows, kSize.cols};
};

TEST_P(TerminalDisplayTest, CellsShowTheCodePageGlyphsOfControlCodes) {
  std::u32string codes;
  for (char32_t c = 0; c < 32; ++c) codes.push_back(c);
  codes.push_back(0x7F);
  codes.push_back(kRawByte + 0xB0);  // a byte that is not UTF-8
  codes.push_back(0x9B);             // C1 CSI
  Put(3, 5, codes);
  display_->SetCursor({1, 1});
  Show();
  for (size_t i = 0; i < codes.size(); ++i) {
    const int col = 5 + static_cast<int>(i);
    EXPECT_EQ(terminal_.CharAt(3, col), VisibleGlyph(codes[i]))
        << "code " << static_cast<uint32_t>(codes[i]);
  }
  EXPECT_EQ(terminal_.CharAt(3, 5 + static_cast<int>(codes.size())), U' ');
  EXPECT_EQ(terminal_.RowText(4), "");
}

TEST_P(TerminalDisplayTest, AttributeColoursReachTheCells) {
  Put(2, 1, U"grey", 0x07);
  Put(2, 10, U"yellow", 0x0E);
  Put(2, 20, U"white on blue", 0x1F);
  Put(2, 40, U"blinking red", 0x84);
  Put(2, 60, U"normal", 0x07);
  Put(2, 70, U"on blue", 0x17);
  display_->SetCursor({5, 1});
  Show();
  EXPECT_EQ(terminal_.RowText(2).substr(0, 4), "grey");
  // Normal text is the console's own: the terminal's default colours, even
  // after other colours.
  for (int col : {1, 60}) {
    EXPECT_EQ(terminal_.ForegroundAt(2, col), std::nullopt) << col;
    EXPECT_EQ(terminal_.BackgroundAt(2, col), std::nullopt) << col;
    EXPECT_FALSE(terminal_.CellAt(2, col).attrs.bold) << col;
  }
  EXPECT_EQ(terminal_.ForegroundAt(2, 70), 7);
  EXPECT_EQ(terminal_.BackgroundAt(2, 70), 4);
  EXPECT_EQ(terminal_.ForegroundAt(2, 10), bright_by_bold() ? 3 : 11);
  EXPECT_EQ(terminal_.CellAt(2, 10).attrs.bold, bright_by_bold());
  EXPECT_EQ(terminal_.ForegroundAt(2, 20), bright_by_bold() ? 7 : 15);
  EXPECT_EQ(terminal_.BackgroundAt(2, 20), 4);
  EXPECT_EQ(terminal_.ForegroundAt(2, 40), 1);
  EXPECT_TRUE(terminal_.CellAt(2, 40).attrs.blink);
  EXPECT_FALSE(terminal_.CellAt(2, 1).attrs.blink);
}

TEST_P(TerminalDisplayTest, WideCharacterCoversItsTwoCells) {
  display_->PutCells(1, 1, std::vector<Cell>{{U'a', 7}, {U'語', 7}, {kWideTail, 7}, {U'b', 7}});
  display_->SetCursor({1, 5});
  Show();
  EXPECT_EQ(terminal_.CharAt(1, 2), U'語');
  EXPECT_EQ(terminal_.CellAt(1, 2).width, 2);
  EXPECT_EQ(terminal_.CharAt(1, 4), U'b');
  EXPECT_EQ(terminal_.Cursor(), (CursorPos{1, 5}));
}

TEST_P(TerminalDisplayTest, CursorStandsAtTheScreenCursorInDefaultColours) {
  Put(7, 3, U"question", 0x0E);
  display_->SetCursor({7, 11});
  Show();
  EXPECT_EQ(terminal_.Cursor(), (CursorPos{7, 11}));
  // What another writer adds there comes in the terminal's own colours.
  terminal_.Feed("x");
  EXPECT_EQ(terminal_.CharAt(7, 11), U'x');
  EXPECT_EQ(terminal_.ForegroundAt(7, 11), std::nullopt);
  // Cells alone leave the cursor where the screen last put it.
  Put(20, 1, U"more");
  Show();
  EXPECT_EQ(terminal_.Cursor(), (CursorPos{7, 11}));
}

TEST_P(TerminalDisplayTest, ShowingTheCursorLeavesItWhereStreamOutputPutIt) {
  Put(9, 1, U"question");
  display_->SetCursor({9, 1});
  Show();
  terminal_.Feed("Complete\r\n");
  display_->ShowCursor();
  display_->RingBell();
  Show();
  EXPECT_EQ(terminal_.Cursor(), (CursorPos{10, 1}));
  EXPECT_EQ(terminal_.RowText(9), "Complete");
}

TEST_P(TerminalDisplayTest, ScrollMovesTheTerminalAndBlanksTheBottomInTheAttribute) {
  Put(1, 1, U"first");
  Put(2, 1, U"second");
  Put(25, 1, U"last");
  display_->ScrollUp(0x1E);
  display_->SetCursor({25, 1});
  Show();
  EXPECT_EQ(terminal_.RowText(1), "second");
  EXPECT_EQ(terminal_.RowText(24), "last");
  EXPECT_EQ(terminal_.RowText(25), "");
  for (int col : {1, 40, 80}) EXPECT_EQ(terminal_.BackgroundAt(25, col), 4) << col;
}

TEST_P(TerminalDisplayTest, ClearBlanksEveryCellInTheAttribute) {
  Put(10, 10, U"gone");
  display_->Clear(0x17);
  display_->SetCursor({1, 1});
  Show();
  for (int row : {1, 10, 25}) {
    EXPECT_EQ(terminal_.RowText(row), "");
    EXPECT_EQ(terminal_.BackgroundAt(row, 80), 4);
  }
  EXPECT_EQ(terminal_.Cursor(), (CursorPos{1, 1}));
}

TEST_P(TerminalDisplayTest, BottomRightCellDoesNotScroll) {
  Put(1, 1, U"top");
  Put(25, 71, U"0123456789");
  display_->SetCursor({25, 1});
  Show();
  EXPECT_EQ(terminal_.RowText(1), "top");
  EXPECT_EQ(terminal_.CharAt(25, 80), U'9');
}

TEST_P(TerminalDisplayTest, CursorHiddenShownAndBellRung) {
  display_->HideCursor();
  Show();
  EXPECT_FALSE(terminal_.cursor_visible());
  display_->RingBell();
  Show();
  EXPECT_EQ(terminal_.bells(), 1);
  terminal_.Feed(display_->Restoration());
  EXPECT_TRUE(terminal_.cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalDisplayTest,
                         ::testing::Values(Kind::kAnsi, Kind::kXterm256, Kind::kXterm8,
                                           Kind::kAnsiTerminfo),
                         [](const ::testing::TestParamInfo<Kind>& case_info) {
                           switch (case_info.param) {
                             case Kind::kAnsi:
                               return "Ansi";
                             case Kind::kXterm256:
                               return "Xterm256";
                             case Kind::kXterm8:
                               return "Xterm8";
                             default:
                               return "AnsiTerminfo";
                           }
                         });

TEST_P(TerminalDisplayTest, ResizedWindowIsDrawnAgainWithStandardOutputsText) {
  display_->PutCells(
      5, 1,
      std::vector<Cell>{
          {U'a', 7}, {U'b', 7}, {U'c', 7}, {U'd', 7}, {U'e', 7}, {U'語', 7}, {kWideTail, 7}});
  display_->SetCursor({7, 1});
  Show();
  display_->AddStreamText("hit one\r\nhit two\r\n");
  Put(20, 1, U"question", 0x0E);
  display_->SetCursor({20, 10});
  Show();

  // Rows move up as far as the cursor's row needs; columns are cut.
  display_->Resize({16, 6});
  VirtualTerminal window(16, 6);
  window.Feed(display_->TakeOutput());
  EXPECT_EQ(window.RowText(1), "abcde");
  EXPECT_EQ(window.RowText(3), "hit on");
  EXPECT_EQ(window.RowText(4), "hit tw");
  EXPECT_EQ(window.RowText(16), "questi");
  EXPECT_EQ(window.ForegroundAt(16, 1), bright_by_bold() ? 3 : 11);
  EXPECT_EQ(window.ForegroundAt(3, 1), std::nullopt);
  EXPECT_EQ(display_->screen_cursor(), (CursorPos{16, 6}));
  // The terminal's cursor stands where it stood, moved with its row.
  EXPECT_EQ(window.Cursor(), (CursorPos{16, 6}));
}

// A terminal that inserts only in insert mode.
class InsertModeOnly : public TerminalControl {
 public:
  InsertModeOnly() {
    insert_mode_on = "\x1b[4h";
    insert_mode_off = "\x1b[4l";
  }
  std::string InsertBlanks(int) const override { return {}; }
};

// The bottom-right cell is drawn on every kind of margin: where writing it
// cannot scroll (delayed wrap), with the margins turned off for it, and
// where they cannot be turned off, one cell to the left with the cell
// before it inserted in front of it.
TEST(TerminalDisplay, BottomRightCellIsDrawnOnEveryKindOfMargin) {
  struct Case {
    const char* what;
    bool holds_wrap;
    bool margins_turn_off;
    bool insert_mode_only;
    const char* sent;  // a sequence that has to be among the bytes sent
  };
  const Case cases[] = {
      {"margins with delayed wrap", true, true, false, "xyz"},
      {"margins that can be switched off", false, true, false, "\x1b[?7lz\x1b[?7h"},
      {"margins only, inserting cells", false, false, false, "\x1b[1@y"},
      {"margins only, inserting in insert mode", false, false, true, "\x1b[4hy\x1b[4l"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TerminalControl> control = c.insert_mode_only
                                                   ? std::make_unique<InsertModeOnly>()
                                                   : std::make_unique<TerminalControl>();
    control->holds_wrap = c.holds_wrap;
    if (!c.margins_turn_off) control->margins_off = control->margins_on = "";
    for (std::u32string_view text : {std::u32string_view(U"xyz"), std::u32string_view(U"xy語")}) {
      TerminalDisplay display(*control, kSize);
      VirtualTerminal terminal(kSize.rows, kSize.cols);
      display.PutCells(1, 1, CellsOf(U"top", 7));
      std::vector<Cell> cells = CellsOf(text, 0x0E);
      if (text.back() == U'語') cells.push_back(Cell{kWideTail, 0x0E});
      display.PutCells(25, kSize.cols - static_cast<int>(cells.size()) + 1, cells);
      display.SetCursor({1, 1});
      const std::string out = display.TakeOutput();
      terminal.Feed(out);
      // The virtual terminal holds the wrap, so it shows what a terminal
      // that does not would show only if nothing scrolled it.
      EXPECT_EQ(terminal.RowText(1), "top") << c.what;
      std::string row = std::string(kSize.cols - cells.size(), ' ');
      for (char32_t ch : text) AppendUtf8(row, ch);
      EXPECT_EQ(terminal.RowText(25), row) << c.what;
      // Each cell keeps its colour, the one inserted too.
      EXPECT_EQ(terminal.ForegroundAt(25, kSize.cols - 2), 11) << c.what;
      EXPECT_EQ(terminal.ForegroundAt(25, kSize.cols - (text.back() == U'語' ? 1 : 0)), 11)
          << c.what;
      if (text.back() == U'z') {
        EXPECT_NE(out.find(c.sent), std::string::npos) << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace nameseek
