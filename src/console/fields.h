// Formatted fields: numbers and texts laid out through a mask ("#" and ","
// numeric fields, "&" string fields), and the number text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/program_end.h"

namespace nameseek {

// One formatted output: each item takes the next field of its kind in the
// mask; the piece returned is what the statement writes at once.
//
// A numeric field is a run of "#" and "," that begins with "#"; its width
// is the run's length, and a "," anywhere in it groups the digits. A string
// field is one "&". Every other character is a literal, copied into the
// pieces as the walk passes it. After the mask's last field the walk starts
// again at the mask's first character.
//
// Cases the program's own masks never meet: an item that meets a field of
// the other kind passes over it (that field stays empty) to the next field
// of its own kind, round the end of the mask if need be; an item whose kind
// has no field in the mask at all is returned as its plain text (a number
// as its digits, "-" in front when negative) and leaves the walk where it
// was.
class MaskFormatter {
 public:
  // The two kinds of field.
  enum class FieldKind { kNumeric, kString };

  explicit MaskFormatter(std::string_view mask);

  // A number in the next numeric field: right-aligned and blank-filled in
  // the field's width, grouped by "," when the field has one; wider than
  // the field, "%" and the number's text.
  std::string Number(int64_t value);
  // The same piece, appended to `piece`.
  void AppendNumber(int64_t value, std::string& piece);
  // A text in the next string field, whole.
  std::string Text(std::string_view text);

 private:
  // Copies the literals up to the next field of `kind` into `piece` and
  // returns where that field begins. The mask must hold such a field.
  size_t SeekField(FieldKind kind, std::string& piece);
  // Copies the literals after a field (ending at `field_end`) into `piece`
  // and moves the mask position to the next field, or to 0 at the end.
  void FinishPiece(size_t field_end, std::string& piece);

  std::string mask_;
  size_t position_ = 0;
};

// A mask that is one numeric field and nothing else ("##,###,###"), taken
// apart once: the piece of a number is what MaskFormatter(mask).Number
// gives, at the cost of the field alone.
class NumberFieldMask {
 public:
  // `mask` is a run of "#" and "," that begins with "#".
  constexpr explicit NumberFieldMask(std::string_view mask)
      : width_(static_cast<int>(mask.size())), grouping_(mask.find(',') != std::string_view::npos) {
    if (mask.empty() || mask.front() != '#' || mask.find_first_not_of("#,") != mask.npos) {
      ProgramFault("not a single numeric field");
    }
  }

  // Appends the piece of `value` to `out`.
  void Append(int64_t value, std::string& out) const;

 private:
  int width_;
  bool grouping_;
};

// A number in a numeric field of `width` characters: "-" before the first
// digit when negative, "," between groups of three digits when `grouping`,
// right-aligned with blanks; when the text is wider than the field, "%"
// followed by the text instead.
std::string FormatNumberField(int64_t value, int width, bool grouping);
// The same text, appended to `out`.
void AppendNumberField(int64_t value, int width, bool grouping, std::string& out);

// The number text: a sign character (blank or "-") and the digits, every
// digit written.
std::string NumberText(int64_t value);

// The completion line's seconds text: the number text without its leading
// blanks, "0" in front below 10, cut to two characters: 7 gives "07", 45
// "45", 0 "00".
std::string SecondsText(int64_t seconds);

}  // namespace nameseek
