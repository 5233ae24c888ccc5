// The machine the program runs on: DOS, MSCDEX, the BIOS, the text
// display, the keyboard, the speaker and the clock.
//
// The program reaches the machine only through this interface. Four
// machines implement it: the scripted test machine (src/test_machine), the
// Linux host (src/linux_host), the Windows host (src/windows_host) and DOS
// itself (src/dos_host), which answers on the real services. The
// DOS services that the other three share (the REG block rules, the DTA, the
// find services) are written once in DosMachine
// (dos_services/dos_machine.h); what both hosts share besides is written
// once in HostCore (host_common/host_core.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "machine/cell.h"
#include "machine/far_ptr.h"
#include "machine/regs.h"
#include "machine/text_encoding.h"
#include "machine/walk_hint.h"

namespace nameseek {

// The display's geometry after it has changed during the run (a terminal
// window resized), with the screen cursor where the display has moved it
// to keep what it shows.
struct DisplayChange {
  ScreenSize size;
  CursorPos cursor;
};

class Machine {
 public:
  virtual ~Machine() = default;

  // --- DOS and MSCDEX ------------------------------------------------------

  // Issues software interrupt `vector` with AX to ES loaded from `regs`,
  // and stores the returned flags and registers back into `regs`. A vector
  // with no handler issues nothing and leaves `regs` unchanged.
  //
  // INT 21h: 02h display output, 09h print string, 1Ah set DTA, 2Fh get
  // DTA, 30h version, 36h free space, 4409h remote test, 4Ah memory block,
  // 4Eh find first, 4Fh find next, 7303h extended free space.
  // INT 2Fh: 1500h MSCDEX installation check.
  virtual void Intr(uint8_t vector, Regs& regs) = 0;

  // Does what `count` INT 21h function 4Fh calls on the current DTA would
  // do, stopping at the first that fails; true when all of them found an
  // entry. Re-positioning a scan costs no system call per skipped name
  // (the "wide" tree of bench/README.md: going back to a directory of
  // 40,000 entries after each subdirectory).
  virtual bool RepeatFindNext(uint32_t count) = 0;

  // Reserves `bytes` of the program's data area, zero-filled, for the whole
  // run. DTAs and the buffers that DOS calls point at live there. The
  // program asks for the fixed records of the run at its start (the
  // start-up's memory check leaves room for them) and for a buffer that
  // grows only after CanAllocate has said yes.
  virtual FarPtr Allocate(size_t bytes) = 0;
  // True when Allocate(bytes) would find room in the data area.
  virtual bool CanAllocate(size_t bytes) const = 0;
  virtual void ReadMemory(FarPtr at, std::span<uint8_t> out) = 0;
  virtual void WriteMemory(FarPtr at, std::span<const uint8_t> bytes) = 0;
  // The bytes from `at` up to the first 0 byte, at most `limit` of them, as
  // ReadMemory would give them: a view of the machine's memory, valid until
  // those bytes are next written (by the program or by a DOS call).
  virtual std::string_view ReadText(FarPtr at, size_t limit) = 0;

  // The command tail of the program segment prefix: the text from offset
  // 81h, without its closing carriage return (normally with a leading
  // blank).
  virtual std::string CommandTail() = 0;
  // What the walk will ask, once the program has read its command line and
  // before any drive is read. A machine that reads ahead reads by it; the
  // others need not keep it.
  virtual void HintWalk(const WalkHint& /*hint*/) {}

  // INT 21h function 02h for every byte of `bytes`, in order: the bytes go
  // to standard output.
  virtual void DisplayOutput(std::string_view bytes) = 0;

  // True when every DOS service call is a point at which a pending break
  // ends the program (DOS's BREAK ON).
  virtual bool BreakOnServiceCalls() const = 0;

  // How the machine writes its texts: every name, the command tail, every
  // key and every byte to standard output is in this encoding, and the
  // display's cells hold its characters (for code page 437, a byte below 80h
  // as itself and one above as kRawByte + byte, see cell.h). The program
  // takes its texts apart by it (code_page/code_page.h).
  virtual TextEncoding Encoding() const = 0;

  // --- BIOS: clock and speaker ---------------------------------------------

  // The tick count at 0040:006Ch: ticks since midnight, about 18.2 a second.
  virtual uint32_t TickCount() = 0;
  // Starts one tone of the beep (about 800 Hz, about 0.25 s) in the
  // background. False when nothing can sound it (no terminal, no console
  // window): then there is no tone to keep apart from the next one.
  virtual bool StartTone() = 0;
  // Returns after the tick count has changed `changes` times.
  virtual void WaitTickChanges(int changes) = 0;
  // Returns once a tone still sounding has finished.
  virtual void WaitToneEnd() = 0;
  // The program has nothing to do until a key comes (it calls this between
  // two KeyWaiting() tests): gives the processor away for a short while,
  // at most about a tick, and returns; returning sooner, when a key may
  // have come, is right too. The tick count and the keys are left alone.
  virtual void Idle() = 0;

  // --- BIOS: text display --------------------------------------------------

  // Geometry of the text mode active at start-up.
  virtual ScreenSize DisplaySize() const = 0;
  // The display's new geometry when it has changed since start-up or the
  // last call; nothing when it has not. What the display shows has been
  // kept for the new geometry.
  virtual std::optional<DisplayChange> TakeDisplayChange() { return std::nullopt; }
  // Position of the display's cursor at start-up.
  virtual CursorPos StartCursor() const = 0;
  // Stores `cells` on `row` from `col` on; they lie within that row.
  virtual void PutCells(int row, int col, std::span<const Cell> cells) = 0;
  // Moves rows 2 to R up one row; row R becomes blanks in `attr`.
  virtual void ScrollUp(uint8_t attr) = 0;
  // Every cell becomes a blank in `attr`.
  virtual void ClearDisplay(uint8_t attr) = 0;
  // Places the display's own cursor.
  virtual void SetCursor(CursorPos pos) = 0;
  // Hides the hardware cursor, and gives back its start-up shape.
  virtual void HideCursor() = 0;
  virtual void RestoreCursor() = 0;

  // --- BIOS: keyboard ------------------------------------------------------

  // True when a key is waiting in the keyboard input. Nothing waits.
  virtual bool KeyWaiting() = 0;
  // Takes the waiting key: its bytes (one byte, or where the machine's texts
  // are UTF-8 one character's sequence), or 0 and the scan code for an
  // extended key. Empty when no key is waiting.
  virtual std::string TakeKey() = 0;
  // Drops every waiting key.
  virtual void DiscardKeys() = 0;
  // The break latch: set by Ctrl+Break (on the Linux host Ctrl+C, SIGTERM
  // and SIGHUP; on the Windows host Ctrl+C and Ctrl+Break); the key press
  // never reaches the keyboard input.
  virtual bool BreakLatched() = 0;
  virtual void ClearBreak() = 0;

  // --- The end of the process ----------------------------------------------

  // Gives back what the machine took for the run (standard output flushed,
  // the terminal's or the console's modes, the signal or control
  // handlers). Called once by the program's end;
  // the machine's destructor does the same if it was not called.
  virtual void EndProcess() = 0;
};

}  // namespace nameseek
