// The DOS host: the machine of the program on DOS itself, a thin layer
// over the real services. DOS and MSCDEX are called by software
// interrupt, the display is written in its own memory, the keyboard read
// through the BIOS, the beep played by the timer and the speaker, and
// Ctrl+Break caught into the break latch. The vectors it takes (the timer,
// Ctrl+Break, Ctrl+C and the critical error) are given back at every end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dos_host/text_display.h"
#include "machine/machine.h"

namespace nameseek::dos_host {

class DosHost : public Machine {
 public:
  // Takes the vectors and reads the display's state.
  DosHost();
  ~DosHost() override;
  DosHost(const DosHost&) = delete;
  DosHost& operator=(const DosHost&) = delete;

  void Intr(uint8_t vector, Regs& regs) override;
  bool RepeatFindNext(uint32_t count) override;
  FarPtr Allocate(size_t bytes) override;
  bool CanAllocate(size_t bytes) const override;
  void ReadMemory(FarPtr at, std::span<uint8_t> out) override;
  void WriteMemory(FarPtr at, std::span<const uint8_t> bytes) override;
  std::string_view ReadText(FarPtr at, size_t limit) override;
  std::string CommandTail() override;
  void DisplayOutput(std::string_view bytes) override;
  bool BreakOnServiceCalls() const override { return break_on_; }
  // DOS writes names in its code page.
  TextEncoding Encoding() const override { return TextEncoding::kCodePage437; }

  uint32_t TickCount() override;
  bool StartTone() override;
  void WaitTickChanges(int changes) override;
  void WaitToneEnd() override;
  void Idle() override;

  ScreenSize DisplaySize() const override { return display_.size(); }
  CursorPos StartCursor() const override { return display_.start_cursor(); }
  void PutCells(int row, int col, std::span<const Cell> cells) override;
  void ScrollUp(uint8_t attr) override { display_.ScrollUp(attr); }
  void ClearDisplay(uint8_t attr) override { display_.Clear(attr); }
  void SetCursor(CursorPos pos) override { display_.SetCursor(pos); }
  void HideCursor() override;
  void RestoreCursor() override;

  bool KeyWaiting() override;
  std::string TakeKey() override;
  void DiscardKeys() override;
  bool BreakLatched() override;
  void ClearBreak() override;

  void EndProcess() override;

  // The end when the program cannot go on: `what` on standard error, what
  // the host took given back, and the process ended with status 1.
  [[noreturn]] void EndOnFailure(std::string_view what);

 private:
  // DOS's BREAK setting, and the critical-error answer its version knows.
  void ReadDosSettings();
  void TakeVectors();
  void GiveBackVectors();
  // The program segment prefix or the data segment, whichever the address
  // lies in, as an address in the data segment; nothing when it lies
  // elsewhere.
  std::optional<uint32_t> InDataSegment(FarPtr at, size_t bytes) const;

  TextDisplay display_;
  uint8_t dos_major_ = 0;
  bool break_on_ = false;
  bool cursor_hidden_ = false;
  bool ended_ = false;
  // A text read from far memory, for ReadText.
  std::string far_text_;
};

}  // namespace nameseek::dos_host
