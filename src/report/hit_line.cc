#include "report/hit_line.h"

#include <array>
#include <limits>
#include <span>
#include <string_view>

#include "console/fields.h"
#include "machine/dos_interface.h"
#include "machine/dta.h"
#include "machine/little_endian.h"
#include "report/date_time.h"

namespace nameseek {
namespace {

constexpr size_t kAttributeLetters = 6;
// The size column's mask, taken apart once.
constexpr NumberFieldMask kSizeField(kHitSizeMask);

// The 22 bytes of the DTA from its attribute byte on.
constexpr size_t kEntryCopyBytes = 22;
constexpr size_t kCopyTime = dta::kTime - dta::kAttribute;
constexpr size_t kCopyDate = dta::kDate - dta::kAttribute;
constexpr size_t kCopySize = dta::kSizeLow - dta::kAttribute;

FarPtr At(uint16_t segment, uint16_t offset, size_t field) {
  return FarPtr{segment, static_cast<uint16_t>(offset + field)};
}

// The path, the separator, the attribute letters of the bits set and a
// blank: what the line starts with.
size_t LineStart(Program& program, std::string_view path, std::string_view separator,
                 uint8_t attribute, std::array<std::string_view, kAttributeLetters + 3>& pieces) {
  size_t n = 0;
  pieces[n++] = path;
  pieces[n++] = separator;
  for (size_t bit = 0; bit < kAttributeLetters; ++bit) {
    if (attribute & (1u << bit)) pieces[n++] = program.state.attribute_letters[bit];
  }
  pieces[n++] = " ";
  return n;
}

int64_t HeldInRange(uint64_t size) {
  constexpr uint64_t kTop = std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(size > kTop ? kTop : size);
}

// The re-find of DateTimeOut and what it writes; the name found (empty
// when none) is the finder's, valid until its next find.
std::string_view FindAgainAndWriteDateTime(Program& program, std::string_view path, int64_t& size) {
  FindOperations& finder = program.finder;
  const std::string_view name = finder.FindEntryView(path, kFindOrdinaryFiles);
  if (name.empty()) {
    size = 0;
    return name;
  }
  uint16_t segment = 0;
  uint16_t offset = 0;
  finder.GetDTA(segment, offset);
  std::array<uint8_t, kEntryCopyBytes> entry{};
  std::array<uint8_t, 4> size_high{};
  finder.machine().ReadMemory(At(segment, offset, dta::kAttribute), entry);
  finder.machine().ReadMemory(At(segment, offset, dta::kSizeHigh), size_high);

  const uint64_t bytes = (uint64_t{Get32(size_high, 0)} << 32) | Get32(entry, kCopySize);
  size = HeldInRange(bytes);
  const auto time = Get16(entry, kCopyTime);
  const auto date = Get16(entry, kCopyDate);

  OutputStream& out = program.console.out;
  std::array<char, kDateColumnBytes> date_column;
  std::array<char, kTimeColumnBytes> time_column;
  const std::string_view columns[] = {DateColumnOf(date, date_column), " ",
                                      TimeColumnOf(time, time_column), " "};
  out.Write(columns);
  return name;
}

}  // namespace

void WriteHitLine(Program& program, std::string_view path, std::string_view separator) {
  // A file that vanished since its listing has no attributes to show; its
  // re-find fails too, so its line shows neither date nor time and size 0.
  const uint8_t attribute = program.finder.FileAttributes(path).value_or(0);
  OutputStream& out = program.console.out;
  std::array<std::string_view, kAttributeLetters + 3> pieces;
  const size_t n = LineStart(program, path, separator, attribute, pieces);
  out.Write(std::span(pieces).first(n));
  // What DateTimeOut does on a copy of the path, whose bare name is not
  // wanted here.
  FindAgainAndWriteDateTime(program, path, program.state.hit_size);
  // The column of any size below 100,000,000 fits the string's own storage.
  std::string size_column;
  kSizeField.Append(program.state.hit_size, size_column);
  out.Write(size_column);
  out.EndLine();
  program.state.output_row_counter += 1;
}

void DateTimeOut(Program& program, std::string& path, int64_t& size) {
  // The path is read before the name found replaces it.
  path.assign(FindAgainAndWriteDateTime(program, path, size));
}

}  // namespace nameseek
