/*
 * Pins the exact strings that mask walking and number layout produce, blanks included. The walk
 * tests call one formatter several times, since each call starts at the mask position the one
 * before left; the value tables mostly build a fresh formatter for each row, so that no row
 * depends on another. Further tests check the number and seconds texts and the field layout
 * without a mask. The single-field mask is compared with the general formatter, so a change to the
 * layout rules must reach both.
 */
#include "console/fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace nameseek {
namespace {

std::string Blanks(size_t n) { return std::string(n, ' '); }

// The two numeric fields of the program that group their digits: the
// width-13 field of the size line and the width-10 field of a hit line.
TEST(MaskFormatterTest, GroupedFieldsOfWidth13And10) {
  struct Case {
    int64_t value;
    std::string width13;
    std::string width10;
  };
  // The blanks in a row are the width less the text's length, separators and sign counted:
  // 1,234,567 takes 9 characters, so 4 blanks fill width 13 and 1 fills width 10. At 123,456,789
  // the text has 11 characters, which still fits 13 but overflows 10.
  const Case cases[] = {
      {0, Blanks(12) + "0", Blanks(9) + "0"},
      {999, Blanks(10) + "999", Blanks(7) + "999"},
      {1'000, Blanks(8) + "1,000", Blanks(5) + "1,000"},
      {1'234'567, Blanks(4) + "1,234,567", Blanks(1) + "1,234,567"},
      {99'999'999, Blanks(3) + "99,999,999", "99,999,999"},
      {123'456'789, Blanks(2) + "123,456,789", "%123,456,789"},
      {2'147'483'647, "2,147,483,647", "%2,147,483,647"},
      {-1'234, Blanks(7) + "-1,234", Blanks(4) + "-1,234"},
      {-99'999'999, Blanks(2) + "-99,999,999", "%-99,999,999"},
      // Byte counts past 32 bits take the same rules.
      {5'000'000'000, "5,000,000,000", "%5,000,000,000"},
      {10'000'000'000, "%10,000,000,000", "%10,000,000,000"},
      {std::numeric_limits<int64_t>::max(), "%9,223,372,036,854,775,807",
       "%9,223,372,036,854,775,807"},
      {std::numeric_limits<int64_t>::min(), "%-9,223,372,036,854,775,808",
       "%-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) {
    // The numeric run stops at the first "&", so the field is 13 wide; the string fields after it
    // add nothing to the piece.
    EXPECT_EQ(MaskFormatter("#,###,###,###&&&").Number(c.value), c.width13) << c.value;
    EXPECT_EQ(MaskFormatter("##,###,###").Number(c.value), c.width10) << c.value;
  }
}

TEST(MaskFormatterTest, MinutesFieldOfWidth2WithoutGrouping) {
  struct Case {
    int64_t value;
    std::string piece;
  };
  // The sign takes a place in the field: -5 fills both positions, while -12 needs three and
  // overflows.
  const Case cases[] = {
      {0, " 0"}, {7, " 7"}, {59, "59"}, {100, "%100"}, {1'000, "%1000"}, {-5, "-5"}, {-12, "%-12"},
  };
  for (const Case& c : cases) {
    MaskFormatter f("&##&&");
    // Taking the first "&" leaves the walk on the "##", where the number then begins.
    EXPECT_EQ(f.Text("Complete in "), "Complete in ");
    EXPECT_EQ(f.Number(c.value), c.piece) << c.value;
  }
}

TEST(MaskFormatterTest, CompletionLine) {
  MaskFormatter f("&##&&");
  // The two blanks before the 3 come from different places: one ends this text, the other pads the
  // number to width 2.
  std::string line = f.Text("Complete in ");
  line += f.Number(3);
  line += f.Text(":");
  line += f.Text(SecondsText(7));
  EXPECT_EQ(line, "Complete in  3:07");
}

TEST(MaskFormatterTest, SizeLineFromItsTwoMasks) {
  MaskFormatter first("#,###,###,###&&&");
  std::string line = first.Number(2'147'450'880);
  line += first.Text(" total bytes on drive ");
  line += first.Text("C");
  line += first.Text(":");
  MaskFormatter second("&#,###,###,###&");
  // These four blanks are followed by two of padding, as 123,456,789 has 11 characters in a field
  // of 13; hence six blanks after the colon.
  line += second.Text("    ");
  line += second.Number(123'456'789);
  line += second.Text(" bytes available");

  EXPECT_EQ(line, "2,147,450,880 total bytes on drive C:      123,456,789 bytes available");
  EXPECT_EQ(line.size(), 70u);
}

TEST(MaskFormatterTest, TextFieldTakesTheWholeTextUnchanged) {
  // A string field has no width of its own, so nothing is padded or cut. Each call uses up one
  // "&".
  MaskFormatter f("&&&");
  EXPECT_EQ(f.Text(""), "");
  EXPECT_EQ(f.Text("  padded  "), "  padded  ");
  const std::string long_text(300, 'x');
  EXPECT_EQ(f.Text(long_text), long_text);
}

TEST(MaskFormatterTest, WalkCopiesLiteralsAndStartsAgainAfterTheLastField) {
  MaskFormatter f("[##] &!");
  // The piece holds the "[" passed on the way to the field and the "] " after it, up to the next
  // field. Literals thus go out with the item before them, and "!" comes with the text.
  EXPECT_EQ(f.Number(5), "[ 5] ");
  EXPECT_EQ(f.Text("x"), "x!");
  // The mask's end was reached: the next item uses the mask from its start.
  EXPECT_EQ(f.Number(42), "[42] ");
  EXPECT_EQ(f.Text("yz"), "yz!");
}

TEST(MaskFormatterTest, NumericFieldRuns) {
  struct Case {
    std::string mask;
    int64_t value;
    std::string piece;
  };
  // Width counts the commas of the run: "#,#" is 3 wide, too narrow for the 5 characters of 1,234.
  // In "##.##" the piece ends after the ".", because the second run is a field for the next
  // number.
  const Case cases[] = {
      // A "," anywhere in the run groups the whole field.
      {"#####,", 1234, " 1,234"},
      {"#,#", 1234, "%1,234"},
      {"####", 1234, "1234"},
      // A run begins with "#": a "," before it is a literal.
      {",##", 1, ", 1"},
      // A literal ends the run.
      {"##.##", 7, " 7."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaskFormatter(c.mask).Number(c.value), c.piece) << c.mask;
  }
}

TEST(MaskFormatterTest, EachFormattedOutputStartsAtItsOwnMasksStart) {
  MaskFormatter first("##,###,###");
  EXPECT_EQ(first.Number(1), Blanks(9) + "1");
  EXPECT_EQ(first.Number(2), Blanks(9) + "2");  // wraps to the same field
  MaskFormatter second("&##");
  EXPECT_EQ(second.Text("a"), "a");
  EXPECT_EQ(second.Number(3), " 3");
}

TEST(MaskFormatterTest, ItemsThatMeetNoFieldOfTheirKind) {
  // Passing over a field of the other kind, which stays empty.
  MaskFormatter mixed("&##&");
  // The number skips the first "&" and leaves the walk at the last one. Text "a" takes that and
  // brings the position back to 0, so "b" gets the "&" skipped before.
  EXPECT_EQ(mixed.Number(5), " 5");
  EXPECT_EQ(mixed.Text("a"), "a");
  EXPECT_EQ(mixed.Text("b"), "b");  // round the end to the first "&"
  EXPECT_EQ(mixed.Number(6), " 6");

  // No field of the kind at all: the plain text.
  MaskFormatter texts_only("&&");
  EXPECT_EQ(texts_only.Number(-1234), "-1234");
  EXPECT_EQ(texts_only.Text("t"), "t");
  MaskFormatter numbers_only("##");
  EXPECT_EQ(numbers_only.Text("plain"), "plain");
  // With no field to find, the seek would circle the mask without end; the check for a field of
  // the kind comes first and returns the plain text.
  EXPECT_EQ(MaskFormatter("").Number(0), "0");
  // The mask's literals are left out too: the result is "x", without "abc".
  EXPECT_EQ(MaskFormatter("abc").Text("x"), "x");
}

TEST(NumberTextTest, SignCharacterThenEveryDigit) {
  struct Case {
    int64_t value;
    std::string text;
  };
  // The lowest value has no positive counterpart in int64_t, so its digits are taken from an
  // unsigned magnitude. Zero gets a blank as its sign.
  const Case cases[] = {
      {0, " 0"},
      {7, " 7"},
      {32'767, " 32767"},
      {-45, "-45"},
      {1'234'567, " 1234567"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(SecondsTextTest, TwoCharacters) {
  struct Case {
    int64_t seconds;
    std::string text;
  };
  // For 7 the number text " 7" loses its blank and gains a "0"; 10 is the first value that gets no
  // "0" in front.
  const Case cases[] = {{0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {45, "45"}, {59, "59"}};
  for (const Case& c : cases) EXPECT_EQ(SecondsText(c.seconds), c.text) << c.seconds;
}

TEST(FormatNumberFieldTest, WidthAndGroupingAsGiven) {
  EXPECT_EQ(FormatNumberField(1'234'567, 10, false), "   1234567");
  EXPECT_EQ(FormatNumberField(1'234'567, 10, true), " 1,234,567");
  EXPECT_EQ(FormatNumberField(12, 1, false), "%12");
  // Zero still has one digit, so even it overflows a field of width 0.
  EXPECT_EQ(FormatNumberField(0, 0, true), "%0");
  EXPECT_EQ(FormatNumberField(-1'234, 7, true), " -1,234");
  // Grouping counts digits only, so no comma follows the sign; the sign alone makes the text 4
  // wide and overflows the field.
  EXPECT_EQ(FormatNumberField(-999, 3, true), "%-999");
  EXPECT_EQ(FormatNumberField(123'456, 7, true), "123,456");
  EXPECT_EQ(FormatNumberField(std::numeric_limits<int64_t>::min(), 10, true),
            "%-9,223,372,036,854,775,808");
  EXPECT_EQ(FormatNumberField(std::numeric_limits<int64_t>::max(), 30, false),
            "           9223372036854775807");
}

TEST(NumberFieldMaskTest, GivesWhatTheFormatterGivesForItsMask) {
  const int64_t values[] = {0,
                            7,
                            999,
                            1'000,
                            99'999'999,
                            100'000'000,
                            -5,
                            -1'234'567,
                            std::numeric_limits<int64_t>::max(),
                            std::numeric_limits<int64_t>::min()};
  for (const std::string_view mask : {"##,###,###", "#", "####", "#,#", "##,"}) {
    const NumberFieldMask field(mask);
    for (const int64_t value : values) {
      // The text already there shows that the piece is appended and does not replace it.
      std::string piece = "x";
      field.Append(value, piece);
      EXPECT_EQ(piece, "x" + MaskFormatter(mask).Number(value)) << mask << " " << value;
    }
  }
  EXPECT_THROW(NumberFieldMask("&"), std::invalid_argument);
  // MaskFormatter accepts such a mask, but this class keeps only a width and a grouping flag and
  // has nowhere to hold the literals.
  EXPECT_THROW(NumberFieldMask("(##)"), std::invalid_argument);
  EXPECT_THROW(NumberFieldMask(""), std::invalid_argument);
}

TEST(FormatNumberFieldTest, AppendingKeepsWhatIsThere) {
  std::string out = "size ";
  // One of the two blanks was there before; the other pads the 5 characters of 1,000 to width 6.
  AppendNumberField(1'000, 6, true, out);
  EXPECT_EQ(out, "size  1,000");
  MaskFormatter f("(###) ##");
  std::string piece = ">";
  f.AppendNumber(5, piece);
  EXPECT_EQ(piece, ">(  5) ");
  EXPECT_EQ(f.Number(42), "42");
}

}  // namespace
}  // namespace nameseek
