// Formatted fields: numbers and texts laid out through a mask ("#" and ","
// numeric fields, "&" string fields), and the number text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nameseek {

// One formatted output: each item takes the next field of its kind in the
// mask; the piece returned is what the statement writes at once.
class MaskFormatter {
 public:
  explicit MaskFormatter(std::string_view mask);

  // A number in the next numeric field: right-aligned and blank-filled in
  // the field's width, grouped by "," when the field has one; wider than
  // the field, "%" and the number's text.
  std::string Number(int64_t value);
  // A text in the next string field, whole.
  std::string Text(std::string_view text);

 private:
  std::string mask_;
  size_t position_ = 0;
};

// A number in a numeric field of `width` characters.
std::string FormatNumberField(int64_t value, int width, bool grouping);

// The number text: a sign character (blank or "-") and the digits.
std::string NumberText(int64_t value);

// The completion line's seconds text: 7 gives "07", 45 "45", 0 "00".
std::string SecondsText(int64_t seconds);

}  // namespace nameseek
