// Turns the bytes that a terminal sends for key presses into the keys of
// the PC's keyboard: ordinary keys give their bytes (a UTF-8 character its
// whole sequence), Enter 13, Escape 27, Backspace 8, and the cursor and
// function keys 0 and the PC scan code (F1: 0 and 59; up arrow: 0 and 72).
// It also recognises the terminal's answer to a cursor position query.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "machine/cell.h"

namespace nameseek {

// PC scan codes of the extended keys that terminals send as sequences.
namespace scan_code {
inline constexpr char kF1 = 59;  // F1 to F10: 59 to 68
inline constexpr char kF11 = static_cast<char>(133);
inline constexpr char kF12 = static_cast<char>(134);
inline constexpr char kHome = 71;
inline constexpr char kUp = 72;
inline constexpr char kPageUp = 73;
inline constexpr char kLeft = 75;
inline constexpr char kRight = 77;
inline constexpr char kEnd = 79;
inline constexpr char kDown = 80;
inline constexpr char kPageDown = 81;
inline constexpr char kInsert = 82;
inline constexpr char kDelete = 83;
// Ctrl+2 (Ctrl+@), the key that sends NUL.
inline constexpr char kCtrl2 = 3;
}  // namespace scan_code

// The decoder keeps what it has been fed until it is taken as keys. A
// sequence that may still go on (an ESC, a CSI without its final byte, a
// UTF-8 character cut short) waits for more bytes; when none come within
// the key time-out, the caller completes it (CompletePartial).
//
// Modifiers (Shift, Ctrl, Alt in "ESC [ 1 ; 5 A") are accepted and give
// the plain key. Sequences that name no key are dropped.
class KeyDecoder {
 public:
  // Adds bytes read from the terminal.
  void Feed(std::string_view bytes);
  // True when a whole key is waiting.
  bool HasKey() const { return !keys_.empty(); }
  // Takes the next key; empty when none is waiting.
  std::string TakeKey();
  // True when bytes wait that may still become part of a longer sequence.
  bool HasPartial() const { return !pending_.empty(); }
  // The bytes that wait are taken as they stand: a lone ESC is the
  // Escape key, a cut sequence gives its bytes as ordinary keys.
  void CompletePartial();
  // Drops every waiting key and byte.
  void Clear();

  // The next "ESC [ row ; col R" is the answer to a cursor position query
  // (not Shift+F3 and the like): it is kept for TakeCursorReport.
  void ExpectCursorReport() { expect_report_ = true; }
  // The answer, once it has come.
  std::optional<CursorPos> TakeCursorReport();

 private:
  // What the bytes at the front of pending_ make.
  enum class Parse { kNeedMore, kDone };
  Parse ParseOne(bool complete);
  Parse CutShort(bool complete);
  Parse ParseEscape(bool complete);
  Parse ParseCsi(bool complete);
  Parse ParseSs3(bool complete);
  Parse ParseUtf8(bool complete);
  void Drain(bool complete);
  void Consume(size_t n) { pending_.erase(0, n); }
  void AddExtended(char scan) { keys_.push_back(std::string{'\0', scan}); }

  std::string pending_;
  std::deque<std::string> keys_;
  bool expect_report_ = false;
  std::optional<CursorPos> report_;
};

}  // namespace nameseek
