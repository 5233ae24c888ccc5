#include "host_common/key_decoder.h"

#include <charconv>
#include <cstdint>

#include "code_page/code_page.h"
#include "code_page/utf8.h"

namespace nameseek {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kEnter = '\r';
constexpr char kBackspace = '\b';
constexpr char kDeleteByte = '\x7f';
constexpr char kShiftTabScan = 15;

// Longest run of parameter bytes a key sequence is given before it is
// taken as noise.
constexpr size_t kMaxSequence = 32;

// A byte of the pending input, which a std::string holds as char.
uint8_t ByteOf(char c) { return static_cast<uint8_t>(c); }

bool IsParameterByte(char c) { return ByteOf(c) >= 0x30 && ByteOf(c) <= 0x3F; }
bool IsIntermediateByte(char c) { return ByteOf(c) >= 0x20 && ByteOf(c) <= 0x2F; }
bool IsFinalByte(char c) { return ByteOf(c) >= 0x40 && ByteOf(c) <= 0x7E; }

// The keys that "ESC [ A" and "ESC O A" name by their final byte.
std::optional<char> ScanOfFinal(char final) {
  switch (final) {
    case 'A':
      return scan_code::kUp;
    case 'B':
      return scan_code::kDown;
    case 'C':
      return scan_code::kRight;
    case 'D':
      return scan_code::kLeft;
    case 'H':
      return scan_code::kHome;
    case 'F':
      return scan_code::kEnd;
    case 'P':
      return scan_code::kF1;
    case 'Q':
      return static_cast<char>(scan_code::kF1 + 1);
    case 'R':
      return static_cast<char>(scan_code::kF1 + 2);
    case 'S':
      return static_cast<char>(scan_code::kF1 + 3);
    case 'Z':
      return kShiftTabScan;
    default:
      return std::nullopt;
  }
}

// The keys of "ESC [ n ~".
std::optional<char> ScanOfTilde(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan_code::kHome;
    case 2:
      return scan_code::kInsert;
    case 3:
      return scan_code::kDelete;
    case 4:
    case 8:
      return scan_code::kEnd;
    case 5:
      return scan_code::kPageUp;
    case 6:
      return scan_code::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<char>(scan_code::kF1 + (n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<char>(scan_code::kF1 + 5 + (n - 17));
    case 23:
      return scan_code::kF11;
    case 24:
      return scan_code::kF12;
    default:
      return std::nullopt;
  }
}

// The first number of a parameter text ("11;5" gives 11); 0 when absent.
int FirstParameter(std::string_view params) {
  int n = 0;
  std::from_chars(params.data(), params.data() + params.size(), n);
  return n;
}

// "row;col" with both numbers present.
std::optional<CursorPos> AsCursorReport(std::string_view params) {
  const size_t semicolon = params.find(';');
  if (semicolon == std::string_view::npos) return std::nullopt;
  CursorPos pos;
  const std::string_view row = params.substr(0, semicolon);
  const std::string_view col = params.substr(semicolon + 1);
  auto r = std::from_chars(row.data(), row.data() + row.size(), pos.row);
  auto c = std::from_chars(col.data(), col.data() + col.size(), pos.col);
  if (row.empty() || col.empty() || r.ptr != row.data() + row.size() ||
      c.ptr != col.data() + col.size()) {
    return std::nullopt;
  }
  return pos;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  Drain(/*complete=*/false);
}

std::string KeyDecoder::TakeKey() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::CompletePartial() { Drain(/*complete=*/true); }

void KeyDecoder::Clear() {
  pending_.clear();
  keys_.clear();
}

std::optional<CursorPos> KeyDecoder::TakeCursorReport() {
  std::optional<CursorPos> report = report_;
  report_.reset();
  return report;
}

void KeyDecoder::Drain(bool complete) {
  while (!pending_.empty()) {
    if (ParseOne(complete) == Parse::kNeedMore) return;
  }
}

KeyDecoder::Parse KeyDecoder::ParseOne(bool complete) {
  const char b = pending_[0];
  if (b == kEscape) return ParseEscape(complete);
  if (static_cast<unsigned char>(b) >= 0x80) return ParseUtf8(complete);
  Consume(1);
  if (b == '\r' || b == '\n') {
    keys_.push_back(std::string(1, kEnter));
  } else if (b == kDeleteByte) {
    keys_.push_back(std::string(1, kBackspace));
  } else if (b == '\0') {
    AddExtended(scan_code::kCtrl2);
  } else {
    keys_.push_back(std::string(1, b));
  }
  return Parse::kDone;
}

// A sequence cut short: when no more bytes are coming its ESC is the
// Escape key and the bytes after it are read as keys of their own.
KeyDecoder::Parse KeyDecoder::CutShort(bool complete) {
  if (!complete) return Parse::kNeedMore;
  keys_.push_back(std::string(1, kEscape));
  Consume(1);
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::ParseEscape(bool complete) {
  if (pending_.size() < 2) return CutShort(complete);
  if (pending_[1] == '[') return ParseCsi(complete);
  if (pending_[1] == 'O') return ParseSs3(complete);
  // ESC and another key (Alt and the key): the Escape key, then the key.
  keys_.push_back(std::string(1, kEscape));
  Consume(1);
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::ParseCsi(bool complete) {
  // The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
  if (pending_.size() >= 3 && pending_[2] == '[') {
    if (pending_.size() < 4) return CutShort(complete);
    const char letter = pending_[3];
    Consume(4);
    if (letter >= 'A' && letter <= 'E')
      AddExtended(static_cast<char>(scan_code::kF1 + (letter - 'A')));
    return Parse::kDone;
  }
  size_t i = 2;
  while (i < pending_.size() && i < kMaxSequence &&
         (IsParameterByte(pending_[i]) || IsIntermediateByte(pending_[i]))) {
    ++i;
  }
  if (i == pending_.size()) return CutShort(complete);
  if (!IsFinalByte(pending_[i])) {
    // Not a sequence: drop its start, and read on from the odd byte.
    Consume(i);
    return Parse::kDone;
  }
  const char final = pending_[i];
  const std::string params = pending_.substr(2, i - 2);
  Consume(i + 1);
  if (expect_report_ && final == 'R') {
    if (auto report = AsCursorReport(params)) {
      report_ = report;
      expect_report_ = false;
      return Parse::kDone;
    }
  }
  const std::optional<char> scan =
      final == '~' ? ScanOfTilde(FirstParameter(params)) : ScanOfFinal(final);
  if (scan) AddExtended(*scan);
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::ParseSs3(bool complete) {
  size_t i = 2;
  while (i < pending_.size() && i < kMaxSequence && IsParameterByte(pending_[i])) ++i;
  if (i == pending_.size()) return CutShort(complete);
  const char final = pending_[i];
  if (!IsFinalByte(final)) {
    Consume(i);
    return Parse::kDone;
  }
  Consume(i + 1);
  if (final == 'M') {  // Enter on the keypad
    keys_.push_back(std::string(1, kEnter));
  } else if (auto scan = ScanOfFinal(final)) {
    AddExtended(*scan);
  }
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::ParseUtf8(bool complete) {
  const size_t length = utf8::ClaimedLength(ByteOf(pending_[0]));
  size_t have = 1;
  while (have < length && have < pending_.size() && utf8::IsContinuation(ByteOf(pending_[have])))
    ++have;
  if (have < length && have == pending_.size() && !complete) return Parse::kNeedMore;
  // A byte that begins no character is a key of its own.
  size_t taken = 1;
  if (have == length) {
    size_t pos = 0;
    DecodeCharacter(std::string_view(pending_).substr(0, length), pos);
    if (pos == length) taken = length;
  }
  keys_.push_back(pending_.substr(0, taken));
  Consume(taken);
  return Parse::kDone;
}

}  // namespace nameseek
