#include "console/fields.h"

#include <algorithm>
#include <array>

#include "console/text.h"

namespace nameseek {
namespace {

constexpr char kDigitPosition = '#';
constexpr char kGroupSeparator = ',';
constexpr char kStringField = '&';
constexpr char kOverflowMarker = '%';
constexpr char kMinus = '-';

// The decimal digits of the magnitude of `value`, without leading zeros.
// Works on the unsigned magnitude so that the most negative value has one.
std::string MagnitudeDigits(int64_t value) {
  uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string Grouped(const std::string& digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back(kGroupSeparator);
    out.push_back(digits[i]);
  }
  return out;
}

// The number's text before it meets a field: digits, grouping, sign.
std::string SignedText(int64_t value, bool grouping) {
  std::string digits = MagnitudeDigits(value);
  std::string text = grouping ? Grouped(digits) : digits;
  if (value < 0) text.insert(text.begin(), kMinus);
  return text;
}

}  // namespace

// --- MaskFormatter -----------------------------------------------------------

// A numeric field is a run of "#" and "," that begins with "#"; a string
// field is one "&"; every other character is a literal.
namespace {

using FieldKind = MaskFormatter::FieldKind;

bool StartsField(std::string_view mask, size_t pos) {
  return mask[pos] == kDigitPosition || mask[pos] == kStringField;
}

bool StartsFieldOfKind(std::string_view mask, size_t pos, FieldKind kind) {
  return mask[pos] == (kind == FieldKind::kNumeric ? kDigitPosition : kStringField);
}

bool HasFieldOfKind(std::string_view mask, FieldKind kind) {
  for (size_t pos = 0; pos < mask.size(); ++pos) {
    if (StartsFieldOfKind(mask, pos, kind)) return true;
  }
  return false;
}

// Where the field that begins at `pos` ends (one past its last character).
size_t FieldEnd(std::string_view mask, size_t pos) {
  if (mask[pos] == kStringField) return pos + 1;
  size_t end = pos;
  while (end < mask.size() && (mask[end] == kDigitPosition || mask[end] == kGroupSeparator)) {
    ++end;
  }
  return end;
}

}  // namespace

MaskFormatter::MaskFormatter(std::string_view mask) : mask_(mask) {}

std::string MaskFormatter::Number(int64_t value) {
  std::string piece;
  AppendNumber(value, piece);
  return piece;
}

void MaskFormatter::AppendNumber(int64_t value, std::string& piece) {
  if (!HasFieldOfKind(mask_, FieldKind::kNumeric)) {
    piece += SignedText(value, false);
    return;
  }
  const size_t field = SeekField(FieldKind::kNumeric, piece);
  const size_t end = FieldEnd(mask_, field);
  const std::string_view run = std::string_view(mask_).substr(field, end - field);
  const bool grouping = run.find(kGroupSeparator) != std::string_view::npos;
  AppendNumberField(value, static_cast<int>(run.size()), grouping, piece);
  FinishPiece(end, piece);
}

std::string MaskFormatter::Text(std::string_view text) {
  if (!HasFieldOfKind(mask_, FieldKind::kString)) return std::string(text);
  std::string piece;
  const size_t field = SeekField(FieldKind::kString, piece);
  piece += text;
  FinishPiece(FieldEnd(mask_, field), piece);
  return piece;
}

// Step 1 of the walk: literals up to the next field of `kind` go into the
// piece; a field of the other kind on the way is passed over, left empty;
// the end of the mask leads back to its start. The mask is known to hold a
// field of `kind`, so the walk ends within one round.
size_t MaskFormatter::SeekField(FieldKind kind, std::string& piece) {
  size_t pos = position_;
  while (true) {
    if (pos >= mask_.size()) {
      pos = 0;
      continue;
    }
    if (StartsFieldOfKind(mask_, pos, kind)) return pos;
    if (StartsField(mask_, pos)) {
      pos = FieldEnd(mask_, pos);
    } else {
      piece.push_back(mask_[pos]);
      ++pos;
    }
  }
}

// Steps 3 and 4: the literals after the field go into the piece, and the
// mask position moves to the next field, or back to 0 at the mask's end.
void MaskFormatter::FinishPiece(size_t field_end, std::string& piece) {
  size_t pos = field_end;
  while (pos < mask_.size() && !StartsField(mask_, pos)) {
    piece.push_back(mask_[pos]);
    ++pos;
  }
  position_ = pos < mask_.size() ? pos : 0;
}

void NumberFieldMask::Append(int64_t value, std::string& out) const {
  AppendNumberField(value, width_, grouping_, out);
}

// --- Numbers -----------------------------------------------------------------

std::string FormatNumberField(int64_t value, int width, bool grouping) {
  std::string text;
  AppendNumberField(value, width, grouping, text);
  return text;
}

// The text is made from its last digit backwards in a buffer that holds
// the longest one: the sign, 19 digits and 6 separators.
void AppendNumberField(int64_t value, int width, bool grouping, std::string& out) {
  std::array<char, 32> buffer;
  char* const end = buffer.data() + buffer.size();
  char* at = end;
  uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  int digits = 0;
  do {
    if (grouping && digits != 0 && digits % 3 == 0) *--at = kGroupSeparator;
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++digits;
  } while (magnitude != 0);
  if (value < 0) *--at = kMinus;
  const auto length = static_cast<size_t>(end - at);
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  const auto room = static_cast<size_t>(at - buffer.data());
  if (length > w) {
    *--at = kOverflowMarker;
  } else if (w - length <= room) {
    // The blanks go in front in the buffer, so the field is added at once.
    at -= w - length;
    std::fill(at, at + (w - length), kBlank);
  } else {
    out.append(w - length, kBlank);
  }
  out.append(at, static_cast<size_t>(end - at));
}

std::string NumberText(int64_t value) {
  const char sign = value < 0 ? kMinus : kBlank;
  return sign + MagnitudeDigits(value);
}

std::string SecondsText(int64_t seconds) {
  const std::string number = NumberText(seconds);
  std::string text(std::string_view(number).substr(number.find_first_not_of(kBlank)));
  if (seconds < 10) text.insert(text.begin(), '0');
  return text.substr(0, 2);
}

}  // namespace nameseek
