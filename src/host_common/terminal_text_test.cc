/*
 * Checks the mapping of single characters to visible ones, then the filter that applies it to text
 * arriving in pieces. Filter may hold back an unfinished UTF-8 sequence at the end of a piece, so
 * the tests also call Finish to see what remains.
 */
#include "host_common/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/cell.h"

namespace nameseek {
namespace {

TEST(VisibleGlyph, ControlsShowGlyphsAndOtherCharactersThemselves) {
  struct Case {
    char32_t ch;
    char32_t shown;
  };
  // 0xA0 and 0x2029 lie just outside the control ranges and must come through unchanged.
  const Case cases[] = {
      {0x00, U' '},
      {0x01, U'☺'},
      {0x07, U'•'},
      {0x09, U'○'},
      {0x0A, U'◙'},
      {0x0D, U'♪'},
      {0x1B, U'←'},
      {0x1F, U'▼'},
      {0x7F, U'⌂'},
      {U'A', U'A'},
      {U'é', U'é'},
      {U'語', U'語'},
      {0x80, kControlMark},
      {0x9B, kControlMark},
      {0x9F, kControlMark},
      {0xA0, 0xA0},
      {0x202A, kControlMark},
      {0x202E, kControlMark},
      {0x2066, kControlMark},
      {0x2069, kControlMark},
      {0x2029, 0x2029},
      {kRawByte + 0x80, U'Ç'},
      {kRawByte + 0xFF, 0xA0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VisibleGlyph(c.ch), c.shown) << std::hex << static_cast<uint32_t>(c.ch);
  }
}

TEST(TerminalTextFilter, NoTextCanActOnTheTerminal) {
  struct Case {
    std::string piece;
    std::string shown;
  };
  // A CR LF is kept only at the end of a piece; the one between TWO and LINES shows as glyphs, as
  // does the lone LF after NAME.
  const Case cases[] = {
      {"C:\\PLAIN.TXT", "C:\\PLAIN.TXT"},
      {"A\x1b[31MB", "A←[31MB"},
      {"BEL\x07TAB\tCR\rLF\nDEL\x7f", "BEL•TAB○CR♪LF◙DEL⌂"},
      {"\r\n", "\r\n"},
      {"LINE\r\n", "LINE\r\n"},
      {"TWO\r\nLINES\r\n", "TWO♪◙LINES\r\n"},
      {"\n", "\n"},
      {"NAME\n", "NAME◙"},
      {"C1\xC2\x9B"
       "2J",
       "C1\xEF\xBF\xBD"
       "2J"},
      {"BIDI\xE2\x80\xAEGNP.EXE", "BIDI\xEF\xBF\xBDGNP.EXE"},
      {"ISOLATE\xE2\x81\xA6X\xE2\x81\xA9", "ISOLATE\xEF\xBF\xBDX\xEF\xBF\xBD"},
      {"BAD\x80\xFF", "BADÇ\xC2\xA0"},
      {"\xC3\xBC\xE8\xAA\x9E", "\xC3\xBC\xE8\xAA\x9E"},
  };
  for (const Case& c : cases) {
    // A fresh filter per case keeps held bytes from leaking into the next.
    TerminalTextFilter filter;
    EXPECT_EQ(filter.Filter(c.piece) + filter.Finish(), c.shown) << c.piece;
  }
}

TEST(TerminalTextFilter, CharacterCutBetweenPiecesIsKeptWhole) {
  TerminalTextFilter filter;
  EXPECT_EQ(filter.Filter("A\xE2\x82"), "A");
  EXPECT_EQ(filter.Filter("\xAC"
                          "B"),
            "\xE2\x82\xAC"
            "B");
  // A cut sequence that never goes on shows its bytes.
  EXPECT_EQ(filter.Filter("\xC3"), "");
  // A piece ending in CR LF holds nothing back, so the pending C3 comes out as a glyph before the
  // line end.
  EXPECT_EQ(filter.Filter("\r\n"), "├\r\n");
  EXPECT_EQ(filter.Filter("\xE2"), "");
  EXPECT_EQ(filter.Finish(), "Γ");
}

}  // namespace
}  // namespace nameseek
