#include "dos_host/dos_host.h"

#include <algorithm>
#include <new>

#include "dos_host/bios_keyboard.h"
#include "dos_host/far_memory.h"
#include "dos_host/pc_speaker.h"
#include "dos_host/real_mode.h"
#include "dos_host/runtime/program_heap.h"
#include "dos_host/runtime/program_memory.h"
#include "dos_host/runtime/runtime_failure.h"
#include "machine/dos_interface.h"
#include "machine/program_end.h"

namespace nameseek::dos_host {
namespace {

// INT 2Fh: give the rest of the time slice back to a multitasker.
constexpr uint16_t kReleaseTimeSlice = 0x1680;

// INT 21h functions of the host's own.
constexpr uint8_t kBreakSetting = 0x33;
constexpr uint8_t kWriteHandle = 0x40;
constexpr uint8_t kEndProcess = 0x4C;
constexpr uint16_t kStandardError = 2;
constexpr uint8_t kFailureStatus = 1;

// The program segment prefix: the command tail's length and text.
constexpr uint16_t kTailLengthAt = 0x80;
constexpr uint16_t kTailAt = 0x81;
constexpr size_t kLongestTail = 127;

// The live host, for the runtime's end when memory runs out.
DosHost* live_host = nullptr;

uint16_t DataSegment() { return runtime::DataSegment(); }

Regs DosCall(uint16_t ax, Regs regs = {}) {
  regs.ax = ax;
  DosInterrupt(dos::kServiceVector, &regs);
  return regs;
}

}  // namespace

DosHost::DosHost() {
  live_host = this;
  ReadDosSettings();
  // DOS 1 cannot tell a vector (function 35h); the program ends at its
  // version check there, before it needs one.
  if (dos_major_ >= 2) TakeVectors();
  display_.ReadStartState();
}

DosHost::~DosHost() {
  EndProcess();
  if (live_host == this) live_host = nullptr;
}

void DosHost::ReadDosSettings() {
  const Regs version = DosCall(dos::CallAx(dos::kGetVersion));
  const uint8_t major = LowByte(version.ax);
  const uint8_t minor = HighByte(version.ax);
  dos_major_ = major;
  // "Fail" is an answer from DOS 3.1 on; before it, "ignore" is the one
  // that goes on without asking.
  const bool knows_fail = major > 3 || (major == 3 && minor >= 10);
  SetCriticalErrorAnswer(knows_fail ? kAnswerFail : kAnswerIgnore);
  break_on_ = LowByte(DosCall(dos::CallAx(kBreakSetting, 0)).dx) != 0;
}

void DosHost::TakeVectors() {
  TakeVector(Vector::kCriticalError);
  TakeVector(Vector::kControlC);
  TakeVector(Vector::kBreak);
  TakeVector(Vector::kTimer);
  if (runtime::LimitsLifted()) TakeVector(Vector::kProtectionFault);
}

void DosHost::GiveBackVectors() {
  GiveBackVector(Vector::kProtectionFault);
  GiveBackVector(Vector::kTimer);
  GiveBackVector(Vector::kBreak);
  GiveBackVector(Vector::kControlC);
  GiveBackVector(Vector::kCriticalError);
}

// --- DOS and MSCDEX --------------------------------------------------------

void DosHost::Intr(uint8_t vector, Regs& regs) {
  Regs call = regs;
  if (vector == dos::kServiceVector && HighByte(call.ax) == dos::kResizeMemoryBlock) {
    // The program's memory block is the one it resizes.
    call.es = runtime::PspSegment();
  }
  const uint16_t breaks_before = nameseek_dos_breaks_at_calls;
  DosInterrupt(vector, &call);
  if (vector == dos::kServiceVector && HighByte(regs.ax) == dos::kResizeMemoryBlock) {
    call.es = regs.es;
  }
  regs = call;
  // DOS acted on a break at this call, where it would have ended the
  // program; or, under BREAK ON, Ctrl+Break came, which the program's own
  // handler keeps from DOS: either way the program ends in its own way.
  if (nameseek_dos_breaks_at_calls != breaks_before || (break_on_ && BreakLatched())) {
    ClearBreak();
    DiscardKeys();
    EndProgram();
  }
}

bool DosHost::RepeatFindNext(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    Regs next;
    next.ax = dos::CallAx(dos::kFindNext);
    Intr(dos::kServiceVector, next);
    if (next.flags & kCarryFlag) return false;
  }
  return true;
}

FarPtr DosHost::Allocate(size_t bytes) {
  auto* block = new (std::nothrow) uint8_t[std::max<size_t>(bytes, 1)]();
  if (block == nullptr) EndOnFailure(runtime::OutOfMemoryMessage());
  return FarPtrOf(block);
}

bool DosHost::CanAllocate(size_t bytes) const {
  return runtime::ProgramHeap().LargestFreeBlock() >= bytes;
}

std::optional<uint32_t> DosHost::InDataSegment(FarPtr at, size_t bytes) const {
  const uint32_t base = uint32_t{DataSegment()} << 4;
  const uint32_t linear = at.Linear();
  if (linear < base || linear - base + bytes > runtime::HeapEnd()) return std::nullopt;
  return linear - base;
}

void DosHost::ReadMemory(FarPtr at, std::span<uint8_t> out) {
  if (out.empty()) return;
  const FarPtr from = Normalised(at);
  const FarPtr to = FarPtrOf(out.data());
  FarCopy(to.segment, to.offset, from.segment, from.offset, static_cast<uint32_t>(out.size()));
}

void DosHost::WriteMemory(FarPtr at, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  const FarPtr to = Normalised(at);
  const FarPtr from = FarPtrOf(bytes.data());
  FarCopy(to.segment, to.offset, from.segment, from.offset, static_cast<uint32_t>(bytes.size()));
}

std::string_view DosHost::ReadText(FarPtr at, size_t limit) {
  if (const auto near = InDataSegment(at, limit)) {
    const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(*near));
    size_t n = 0;
    while (n < limit && text[n] != '\0') ++n;
    return std::string_view(text, n);
  }
  far_text_.resize(limit);
  ReadMemory(at, std::span(reinterpret_cast<uint8_t*>(far_text_.data()), limit));
  const size_t end = far_text_.find('\0');
  return std::string_view(far_text_).substr(0, end);
}

std::string DosHost::CommandTail() {
  uint8_t length = 0;
  ReadMemory(FarPtr{runtime::PspSegment(), kTailLengthAt}, std::span(&length, 1));
  std::string tail(std::min<size_t>(length, kLongestTail), '\0');
  ReadMemory(FarPtr{runtime::PspSegment(), kTailAt},
             std::span(reinterpret_cast<uint8_t*>(tail.data()), tail.size()));
  return tail;
}

void DosHost::DisplayOutput(std::string_view bytes) {
  for (const char byte : bytes) {
    Regs out;
    out.ax = dos::CallAx(dos::kDisplayOutput);
    out.dx = static_cast<uint8_t>(byte);
    Intr(dos::kServiceVector, out);
  }
}

// --- The clock and the speaker ---------------------------------------------

uint32_t DosHost::TickCount() { return ReadTickCount(); }

bool DosHost::StartTone() {
  StartSpeakerTone();
  return true;
}

void DosHost::WaitTickChanges(int changes) {
  uint32_t last = TickCount();
  while (changes > 0) {
    const uint32_t now = TickCount();
    if (now != last) {
      last = now;
      --changes;
    }
  }
}

void DosHost::WaitToneEnd() {
  while (SpeakerToneSounding()) {
  }
}

void DosHost::Idle() {
  if (runtime::LimitsLifted()) {
    // Real mode: until the next interrupt, the timer's tick at the latest,
    // or the key.
    asm volatile("sti\n\thlt" : : : "memory");
    return;
  }
  // In virtual 8086 mode HLT is the monitor's to allow: the time slice is
  // given back to a multitasker that takes it (Windows, a DPMI host).
  Regs release;
  release.ax = kReleaseTimeSlice;
  DosInterrupt(dos::kMultiplexVector, &release);
}

// --- The display -----------------------------------------------------------

void DosHost::PutCells(int row, int col, std::span<const Cell> cells) {
  display_.PutCells(row, col, cells);
}

void DosHost::HideCursor() {
  display_.HideCursor();
  cursor_hidden_ = true;
}

void DosHost::RestoreCursor() {
  display_.RestoreCursorShape();
  cursor_hidden_ = false;
}

// --- The keyboard ----------------------------------------------------------

bool DosHost::KeyWaiting() { return BiosKeyWaiting(); }
std::string DosHost::TakeKey() { return TakeBiosKey(); }
void DosHost::DiscardKeys() { DiscardBiosKeys(); }

bool DosHost::BreakLatched() { return nameseek_dos_break_latch != 0; }
void DosHost::ClearBreak() { nameseek_dos_break_latch = 0; }

// --- The end ---------------------------------------------------------------

void DosHost::EndProcess() {
  if (ended_) return;
  ended_ = true;
  StopSpeakerTone();
  GiveBackVectors();
}

void DosHost::EndOnFailure(std::string_view what) {
  const std::string_view name = "nameseek: ";
  const std::string_view line_end = "\r\n";
  for (const std::string_view part : {name, what, line_end}) {
    Regs write;
    write.bx = kStandardError;
    write.cx = static_cast<uint16_t>(part.size());
    const FarPtr text = FarPtrOf(part.data());
    write.ds = text.segment;
    write.dx = text.offset;
    DosCall(dos::CallAx(kWriteHandle), write);
  }
  if (cursor_hidden_) RestoreCursor();
  EndProcess();
  LeaveUnrealMode();
  DosCall(dos::CallAx(kEndProcess, kFailureStatus));
  for (;;) {
  }
}

}  // namespace nameseek::dos_host

namespace nameseek::runtime {

using dos_host::DosCall;

void EndOnRuntimeFailure(const char* what) {
  if (dos_host::live_host != nullptr) dos_host::live_host->EndOnFailure(what);
  // Before the host is made: nothing to give back.
  DosCall(dos::CallAx(dos_host::kEndProcess, dos_host::kFailureStatus));
  for (;;) {
  }
}

}  // namespace nameseek::runtime
