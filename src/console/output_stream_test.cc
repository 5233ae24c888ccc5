/*
 * Runs an OutputStream against a test machine and compares the bytes that reach standard output,
 * the column count and the machine's event list. Text passes through the stream's open check and
 * control-character conversion before the machine records it. A stream starts closed, so a test
 * that expects output opens it first.
 */
#include "console/output_stream.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "test_machine/test_machine.h"

namespace nameseek {
namespace {

class OutputStreamTest : public ::testing::Test {
 protected:
  // Declared before the stream, which keeps a reference to it. The start cursor is away from the
  // top-left corner.
  TestMachine machine{ScreenSize{25, 80}, CursorPos{9, 4}};
  OutputStream out{machine};
};

TEST_F(OutputStreamTest, EveryByteToStandardOutputWithCrLfLineEnds) {
  out.Open("cons:", 1);
  out.Write("C:\\AB ");
  out.Write("");
  out.Write("\xC3\xBC\xFF");
  EXPECT_EQ(out.column(), 9u);
  out.EndLine();
  EXPECT_EQ(out.column(), 0u);
  out.EndLine();
  EXPECT_EQ(machine.standard_output(), "C:\\AB \xC3\xBC\xFF\r\n\r\n");
}

// A name may hold any control character; in the stream it shows as on the
// screen, so that the line ends of the stream are its only controls.
TEST_F(OutputStreamTest, ControlCharactersOfATextAreWrittenAsTheScreenShowsThem) {
  out.Open("cons:", 1);
  out.Write("C:\\NEW\nLINE\r\x1B[31m\a\b\x7F\xC2\x9B");
  const std::string_view pieces[] = {"C:\\T\tAB\r\n", "  ", "a "};
  out.Write(pieces);
  // 35 bytes from the first write and 19 from the pieces; C2 9B goes in as two bytes and comes out
  // as three.
  EXPECT_EQ(out.column(), 54u);  // bytes, each glyph three of them
  out.EndLine();
  EXPECT_EQ(machine.standard_output(), "C:\\NEW◙LINE♪←[31m•◘⌂\uFFFDC:\\T○AB♪◙  a \r\n");
}

TEST_F(OutputStreamTest, PiecesGoOutAsOneWrite) {
  const std::string_view pieces[] = {"C:\\A", "", "  ", "ra", " "};
  out.Write(pieces);  // not open yet: nothing
  out.Open("cons:", 1);
  out.Write(pieces);
  EXPECT_EQ(out.column(), 9u);
  out.Write(std::span<const std::string_view>());
  out.EndLine();
  EXPECT_EQ(machine.standard_output(), "C:\\A  ra \r\n");
  // One event for the joined pieces, one for the line end; the empty span adds none.
  EXPECT_EQ(machine.events(), (std::vector<std::string>{"stdout", "stdout"}));
}

TEST_F(OutputStreamTest, NoLineWidth) {
  out.Open("cons:", 1);
  const std::string long_line(1000, 'x');
  out.Write(long_line);
  EXPECT_EQ(machine.standard_output(), long_line);
}

TEST_F(OutputStreamTest, DeviceNameMatchedWithoutRegardToCase) {
  for (const char* name : {"cons:", "CONS:", "Cons:", "cOnS:"}) {
    // A fresh stream for each name, since a refused Open does not close one already open.
    OutputStream s(machine);
    s.Open(name, 1);
    EXPECT_TRUE(s.is_open()) << name;
  }
  // C3h is "C" with the top bit set, and 1Ah differs from ":" only in the case bit 20h: careless
  // folding would match both.
  for (const char* name : {"cons", "con:", "cons:x", "", "\xC3ons:", "cons\x1A"}) {
    OutputStream s(machine);
    s.Open(name, 1);
    EXPECT_FALSE(s.is_open()) << name;
  }
  OutputStream other_number(machine);
  other_number.Open("cons:", 2);
  EXPECT_FALSE(other_number.is_open());
  EXPECT_TRUE(machine.standard_output().empty());
}

TEST_F(OutputStreamTest, OpenAndCloseWriteNothing) {
  out.Open("cons:", 1);
  out.Write("x");
  out.Close();
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(machine.standard_output(), "x");
}

TEST_F(OutputStreamTest, AStreamNotOpenTakesNoOutput) {
  out.Write("lost");
  out.EndLine();
  out.Open("cons:", 1);
  out.Close();
  out.Write("after");
  EXPECT_TRUE(machine.standard_output().empty());
}

TEST_F(OutputStreamTest, NeverTouchesTheScreenOrTheBreakLatch) {
  out.Open("cons:", 1);
  machine.PressBreak();
  // Forty lines would scroll a 25-row screen.
  for (int i = 0; i < 40; ++i) {
    out.Write("line");
    out.EndLine();
  }
  EXPECT_TRUE(machine.BreakLatched());
  EXPECT_EQ(machine.display_cursor(), (CursorPos{9, 4}));
  EXPECT_EQ(machine.RowTextTrimmed(9), "");
  for (const std::string& e : machine.events()) EXPECT_EQ(e, "stdout");
}

}  // namespace
}  // namespace nameseek
