// Fuzzes the formatted fields: a mask and a run of numbers and texts laid
// out through it, and the number field, number text and seconds text on
// any 64-bit value. A number's piece must give back its value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/fields.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"

namespace nameseek {
namespace {

// The value the digits and sign of `text` spell, skipping blanks and
// commas; false when anything else is in it or it does not fit.
bool ValueOf(std::string_view text, int64_t& value) {
  bool negative = false;
  bool any_digit = false;
  uint64_t magnitude = 0;
  for (char c : text) {
    if (c == ' ' || c == ',') continue;
    if (c == '-' && !any_digit && !negative) {
      negative = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (magnitude > (UINT64_MAX - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
    any_digit = true;
  }
  if (!any_digit) return false;
  if (negative) {
    if (magnitude > uint64_t{1} << 63) return false;
    value = static_cast<int64_t>(uint64_t{0} - magnitude);
  } else {
    if (magnitude > uint64_t{INT64_MAX}) return false;
    value = static_cast<int64_t>(magnitude);
  }
  return true;
}

std::string DigitsAndSigns(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '-') kept.push_back(c);
  }
  return kept;
}

void CheckNumberField(int64_t value, int width, bool grouping) {
  const std::string piece = FormatNumberField(value, width, grouping);
  const bool overflow = piece.starts_with('%');
  const std::string_view number = overflow ? std::string_view(piece).substr(1) : piece;
  if (!overflow)
    FUZZ_CHECK(piece.size() == static_cast<size_t>(width), "a number that fits fills its field");
  if (overflow)
    FUZZ_CHECK(number.size() > static_cast<size_t>(width),
               "only a number wider than its field overflows");
  FUZZ_CHECK(number.find_first_not_of(' ') == 0 || !overflow, "an overflow has no blanks");
  int64_t back = 0;
  FUZZ_CHECK(ValueOf(number, back) && back == value, "the piece gives back the value");
  if (!grouping) FUZZ_CHECK(number.find(',') == std::string_view::npos, "no grouping, no commas");
}

void CheckNumberText(int64_t value) {
  const std::string text = NumberText(value);
  FUZZ_CHECK(text.size() >= 2 && (text[0] == ' ' || text[0] == '-'), "a sign character leads");
  FUZZ_CHECK((text[0] == '-') == (value < 0), "the sign is the value's");
  int64_t back = 0;
  FUZZ_CHECK(ValueOf(text, back) && back == value, "the number text gives back the value");
  const std::string seconds = SecondsText(value);
  FUZZ_CHECK(seconds.size() == 2, "the seconds text has two characters");
  if (value >= 0 && value < 60) {
    FUZZ_CHECK(seconds[0] == '0' + value / 10 && seconds[1] == '0' + value % 10,
               "seconds 0 to 59 are their two digits");
  }
}

// Items taken from the input: a byte's low bit says a number or a text.
void CheckMask(fuzz::FuzzInput& in) {
  const std::string mask(in.Text());
  MaskFormatter formatter(mask);
  for (int items = 0; items < 16 && !in.empty(); ++items) {
    if (in.Byte() & 1) {
      const int64_t value = in.Int64();
      const std::string piece = formatter.Number(value);
      // The piece is the mask's literals around one field; when the
      // literals hold no digit or sign, the field's value is all there is.
      if (mask.find_first_of("0123456789-") == std::string::npos) {
        int64_t back = 0;
        FUZZ_CHECK(ValueOf(DigitsAndSigns(piece), back) && back == value,
                   "a number's piece holds its value");
      }
    } else {
      const std::string_view text = in.Text();
      const std::string piece = formatter.Text(text);
      FUZZ_CHECK(piece.find(text) != std::string::npos, "a text's piece holds the whole text");
    }
  }
}

}  // namespace
}  // namespace nameseek

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nameseek::fuzz::FuzzInput in(data, size);
  const int64_t value = in.Int64();
  const int width = in.Byte() % 40;
  const bool grouping = in.Byte() & 1;
  nameseek::CheckNumberField(value, width, grouping);
  nameseek::CheckNumberText(value);
  nameseek::CheckMask(in);
  return 0;
}
