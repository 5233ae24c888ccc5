// The DOS and MSCDEX services, written once for every machine: the REG
// block rules of each call, the program's memory, the DTA and the find
// services with their one scan state per DTA. A machine supplies only the
// facts beneath them (drives, directory entries, standard output) through
// the hooks below.
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos_services/directory_listing.h"
#include "dos_services/drive_records.h"
#include "machine/drive_number.h"
#include "machine/machine.h"

namespace nameseek {

class FindServices;

class DosMachine : public Machine {
 public:
  DosMachine();
  ~DosMachine() override;

  void Intr(uint8_t vector, Regs& regs) override;
  bool RepeatFindNext(uint32_t count) override;
  FarPtr Allocate(size_t bytes) override;
  bool CanAllocate(size_t bytes) const override;
  void ReadMemory(FarPtr at, std::span<uint8_t> out) override;
  void WriteMemory(FarPtr at, std::span<const uint8_t> bytes) override;
  std::string_view ReadText(FarPtr at, size_t limit) override;
  void DisplayOutput(std::string_view bytes) override;

 protected:
  // The classic free-space answer of drive `drive` (1 = A:; a call for
  // drive 0 asks for CurrentDrive()). Nothing for an invalid drive: AX
  // FFFFh, BX, CX and DX as passed. Values above 16 bits are clamped to
  // FFFFh.
  virtual std::optional<DriveSpace> ClassicDriveSpace(int drive) = 0;
  // The extended free-space answer; nothing when the drive is invalid.
  virtual std::optional<DriveSpace> ExtendedDriveSpace(int drive) = 0;
  // The device attribute word of IOCTL 4409h for `drive` (drive 0 of the
  // call asks for CurrentDrive()); nothing when the call fails (carry set,
  // AX 000Fh, DX unchanged).
  virtual std::optional<uint16_t> DeviceAttributes(int drive) = 0;
  // MSCDEX's answer; nothing when no handler answers (slots unchanged).
  virtual std::optional<MscdexAnswer> Mscdex() = 0;
  // DOS major and minor version.
  virtual uint16_t DosVersion() = 0;
  // The largest memory block DOS allows, in paragraphs.
  virtual uint16_t MaxMemoryParagraphs() = 0;
  // Where directory entries come from.
  virtual DirectorySource& Directories() = 0;
  // Takes the bytes of function 02h and 09h to standard output.
  virtual void WriteStandardOutput(std::string_view bytes) = 0;
  // Makes `vector` one with no handler, or gives its handler back (the
  // test machine can null one).
  void SetVectorNull(uint8_t vector, bool null) { null_vectors_[vector] = null; }
  // The current drive (1 = A:), for drive 0 and patterns without a drive.
  virtual int CurrentDrive() { return kDriveC; }

  // The word in which the host keeps its break latch (0: not latched),
  // when BreakLatched() says no more than whether it is 0: every DOS
  // service call then looks at it itself, a load where two calls of the
  // host would be made for each entry of a scan. BreakLatched() is still
  // asked once the word is set.
  void KeepBreakLatchIn(const std::atomic<int>& word) { break_latch_word_ = &word; }

  // Tells the find services that directories changed on the disk: finds
  // started from now on read them again (open scans keep what they have).
  void DirectoriesChanged();

 private:
  const std::atomic<int>* break_latch_word_ = nullptr;

  // The paragraphs that a block of `bytes` takes: at least one.
  static size_t ParagraphsFor(size_t bytes);
  // Acts on a latched break at a DOS service call when the machine has
  // BREAK ON: the latch is cleared, the keys typed ahead are dropped and
  // the program ends (ProgramEnd is thrown), as DOS ends a program at
  // Ctrl+Break.
  void CheckBreakAtServiceCall() {
    // Mostly the host's word says at once that no break is latched.
    if (break_latch_word_ != nullptr && break_latch_word_->load() == 0) return;
    ActOnLatchedBreak();
  }
  void ActOnLatchedBreak();
  // INT 21h, one function each; the flags slot gets the carry.
  // The calls of a scan, one or more per entry, take the shortest way, the
  // rest go to OtherDosService.
  void DosService(Regs& regs);
  void OtherDosService(Regs& regs);
  void PrintString(Regs& regs);
  void FreeSpace(Regs& regs);
  void Ioctl(Regs& regs);
  void ResizeMemory(Regs& regs);
  void FindFirst(Regs& regs);
  void FindNext(Regs& regs);
  void ExtendedFreeSpace(Regs& regs);
  // INT 2Fh.
  void Multiplex(Regs& regs);

  // The find services, made on first use (the directory source is the
  // machine's, known once it is built).
  FindServices& Finds() { return finds_ ? *finds_ : MakeFinds(); }
  FindServices& MakeFinds();
  // The bytes [linear, linear + n) of memory, which grows to hold them.
  std::span<uint8_t> Bytes(uint32_t linear, size_t n);
  // The bytes from `at` up to (not including) the first `end` byte, where
  // memory holds them; valid until memory is written.
  std::string_view ReadUntil(FarPtr at, char end);
  int DriveOrCurrent(uint8_t drive);

  // Grows as it is written, within storage reserved for the whole address
  // space: the bytes never move, so a span of them stays valid.
  std::vector<uint8_t> memory_;
  // The vectors with no handler; looked at on every interrupt.
  std::bitset<256> null_vectors_;
  uint32_t next_free_ = 0;
  FarPtr dta_{};
  std::unique_ptr<FindServices> finds_;
};

}  // namespace nameseek
