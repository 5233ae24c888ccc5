// Fuzzes the key decoder: terminal bytes fed in pieces of any size, with
// partial sequences completed, cursor reports expected and the decoder
// cleared at any point. Every key taken must be a key the PC could give,
// and ordinary text must come out as it went in, whatever the pieces.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "code_page/code_page.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "host_common/key_decoder.h"
#include "machine/cell.h"

namespace nameseek {
namespace {

// One character that decodes as a whole: a key of an ordinary key press.
bool IsOneCharacter(std::string_view key) {
  size_t pos = 0;
  const char32_t ch = DecodeCharacter(key, pos);
  return pos == key.size() && (key.size() == 1 || !(ch >= kRawByte && ch <= kRawByte + 0xFF));
}

void CheckKey(const std::string& key) {
  FUZZ_CHECK(!key.empty(), "a key taken is never empty");
  if (key[0] == '\0') {
    FUZZ_CHECK(key.size() == 2, "an extended key is 0 and its scan code");
    return;
  }
  FUZZ_CHECK(IsOneCharacter(key), "an ordinary key is one character");
  FUZZ_CHECK(key != "\n", "line feed comes as Enter (13)");
  FUZZ_CHECK(key != "\x7f", "Delete comes as Backspace (8)");
}

void TakeAll(KeyDecoder& decoder) {
  while (decoder.HasKey()) CheckKey(decoder.TakeKey());
  FUZZ_CHECK(decoder.TakeKey().empty(), "with no key waiting the key is empty");
}

// Bytes in pieces, with the decoder's other operations in between.
void FeedAnyhow(fuzz::FuzzInput& in) {
  KeyDecoder decoder;
  while (!in.empty()) {
    const uint8_t op = in.Byte();
    switch (op % 8) {
      case 0:
        decoder.CompletePartial();
        FUZZ_CHECK(!decoder.HasPartial(), "nothing is left partial once completed");
        break;
      case 1:
        decoder.ExpectCursorReport();
        break;
      case 2:
        if (auto report = decoder.TakeCursorReport()) {
          FUZZ_CHECK(!decoder.TakeCursorReport(), "a report is taken once");
        }
        break;
      case 3:
        if (op & 0x80) {
          decoder.Clear();
          FUZZ_CHECK(!decoder.HasKey() && !decoder.HasPartial(), "clearing drops everything");
        }
        break;
      default:
        decoder.Feed(in.Text());
        break;
    }
    TakeAll(decoder);
  }
  decoder.CompletePartial();
  TakeAll(decoder);
  FUZZ_CHECK(!decoder.HasPartial(), "nothing is left at the end");
}

// The characters of `text` that a key press gives as themselves: printable
// ASCII and whole non-ASCII characters other than the C1 controls.
std::string OrdinaryText(std::string_view text) {
  std::string kept;
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const char32_t ch = DecodeCharacter(text, pos);
    const bool raw = ch >= kRawByte && ch <= kRawByte + 0xFF;
    if ((ch >= 0x20 && ch < 0x7F) || (ch >= 0xA0 && !raw)) {
      kept.append(text.substr(start, pos - start));
    }
  }
  return kept;
}

// Ordinary text fed in pieces split anywhere gives its characters back,
// one key each.
void FeedText(std::string_view raw, fuzz::FuzzInput& cuts) {
  const std::string text = OrdinaryText(raw);
  KeyDecoder decoder;
  std::string keys;
  for (size_t pos = 0; pos < text.size();) {
    const size_t piece = 1 + cuts.Byte() % 7;
    decoder.Feed(std::string_view(text).substr(pos, piece));
    pos += piece;
    while (decoder.HasKey()) {
      const std::string key = decoder.TakeKey();
      FUZZ_CHECK(IsOneCharacter(key), "a text key is one character");
      keys += key;
    }
  }
  FUZZ_CHECK(!decoder.HasPartial(), "whole text leaves nothing partial");
  FUZZ_CHECK(keys == text, "ordinary text comes back as it was typed");
}

// The answer to a cursor position query, cut anywhere and after any keys.
void FeedReport(fuzz::FuzzInput& in) {
  const int row = 1 + in.Byte();
  const int col = 1 + in.Byte();
  const std::string report = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "R";
  const size_t cut = in.Byte() % report.size();
  KeyDecoder decoder;
  decoder.Feed("ab");
  decoder.ExpectCursorReport();
  decoder.Feed(std::string_view(report).substr(0, cut));
  decoder.Feed(std::string_view(report).substr(cut));
  const auto got = decoder.TakeCursorReport();
  FUZZ_CHECK(got && got->row == row && got->col == col, "the cursor report is recognised");
  FUZZ_CHECK(decoder.TakeKey() == "a" && decoder.TakeKey() == "b" && !decoder.HasKey(),
             "the keys before a report stay, and the report is no key");
}

}  // namespace
}  // namespace nameseek

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  nameseek::fuzz::FuzzInput in(data, size);
  nameseek::FeedAnyhow(in);
  nameseek::fuzz::FuzzInput cuts(data, size);
  nameseek::FeedText(whole, cuts);
  nameseek::fuzz::FuzzInput report(data, size);
  nameseek::FeedReport(report);
  return 0;
}
