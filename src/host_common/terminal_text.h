// What a terminal is given to show a text: every character that would act
// on the terminal instead of showing (a control code, a C1 control, a
// bidirectional override or isolate, a byte that is not UTF-8) becomes a
// visible glyph, so that no text from outside, such as a file name, can
// move the cursor or send the terminal a sequence of its own.
#pragma once

#include <string>
#include <string_view>

#include "code_page/code_page.h"  // kControlMark, the mark of a control with no glyph

namespace nameseek {

// True for the characters that act on a terminal: C1 controls U+0080 to
// U+009F, and the bidirectional embeddings, overrides and isolates U+202A
// to U+202E and U+2066 to U+2069.
bool IsTerminalControl(char32_t ch);

// The character a terminal shows for `ch` (a Unicode scalar value, or a
// raw byte as a cell keeps it): codes 0 to 31 and 127 and raw bytes their
// code page 437 glyphs, the terminal controls above kControlMark, and
// every other character itself.
char32_t VisibleGlyph(char32_t ch);

// Turns texts written in pieces into what a terminal may be given: each
// character through VisibleGlyph, except that a CR LF that ends a piece,
// or a piece that is one line feed alone, is a line end and stays as it is. A UTF-8 sequence cut at
// the end of a piece is held until the next piece completes it.
class TerminalTextFilter {
 public:
  // The visible form of `piece`, after what was held from the last one.
  std::string Filter(std::string_view piece);
  // Gives out what is still held, each byte as its glyph.
  std::string Finish();

 private:
  std::string held_;
};

}  // namespace nameseek
